// Compositing objects on two 24-megapixel images: Blend Layers (Normal and Soft
// Light), RGB -> HSV and RGB -> Lab, and Picture in Picture at its defaults. The
// object's whole processing is timed, the copy of its input included.
#include "BenchPhoto.h"
#include "imaging/QuickBitmap.h"
#include "objects/compose/compositing/GraphBlend.h"
#include "objects/compose/channels/GraphConversions.h"
#include "objects/compose/compositing/GraphPip.h"

#include <benchmark/benchmark.h>

namespace
{
// Returns one of two bitmaps made from the shared photo: the plain one, or one with every byte
// inverted. The first call builds both, since both statics are declared in this function; later
// calls return the same pointers, and the bitmaps are never freed.
CQuickBitmap* Photo(bool mirrored)
{
    auto make = [](bool flip)
    {
        auto* b = new CQuickBitmap;
        b->SetFromBGRA(bench::Photo().data(), bench::kPhotoWidth, bench::kPhotoHeight);
        if (flip)
        {
            BYTE* p = b->GetBits();
            // n counts bytes, four per pixel, so B, G, R and alpha are all inverted. The OR with 1
            // makes every byte odd: 0 becomes 255 and 255 becomes 0|1 = 1.
            for (size_t i = 0, n = size_t(bench::kPhotoWidth) * bench::kPhotoHeight * 4; i < n; ++i)
                p[i] = static_cast<BYTE>(255 - p[i]) | 1; // alpha stays non-zero
        }
        return b;
    };
    static CQuickBitmap* plain = make(false);
    static CQuickBitmap* other = make(true);
    return mirrored ? other : plain;
}

template <class Fn> void Time(benchmark::State& state, Fn&& fn)
{
    // Both inputs are built here, before the timed loop, so the first iteration does not pay for
    // making them.
    Photo(false);
    Photo(true);
    fn(); // the output block, made once
    for (auto _ : state)
    {
        int result = 0;
        // With argument 1 the call goes through bench::OnThisThreadOnly; with argument 0 it is
        // made directly.
        if (state.range(0) == 1)
            bench::OnThisThreadOnly([&] { result = fn(); });
        else
            result = fn();
        // A zero result from the object counts as a failure.
        if (!result)
            state.SkipWithError("processing failed");
        benchmark::ClobberMemory();
    }
    // Items are the photo's pixels, counted once per iteration.
    state.SetItemsProcessed(state.iterations() * int64_t(bench::kPhotoWidth) * bench::kPhotoHeight);
}

void BM_Blend(benchmark::State& state, int mode)
{
    CGraphBlend node;
    // Parameter 3 takes the mode: BM_BlendNormal passes 0 and BM_BlendSoftLight passes 11.
    node.SetParamValue(3, mode);
    // The plain photo is the first input and the inverted one the second.
    Time(state, [&] { return node.ProcessTwo(Photo(false), Photo(true)); });
}
void BM_BlendNormal(benchmark::State& state)
{
    BM_Blend(state, 0);
}
void BM_BlendSoftLight(benchmark::State& state)
{
    BM_Blend(state, 11);
}

template <class Node> void BM_Convert(benchmark::State& state)
{
    Node node;
    // Instantiated below for CGraphHSV and CGraphXYZ; each is given the plain photo alone.
    Time(state, [&] { return node.Process(Photo(false)); });
}

void BM_PictureInPicture(benchmark::State& state)
{
    CGraphPip node;
    node.OnSizeInfo(bench::kPhotoWidth, bench::kPhotoHeight, bench::kPhotoWidth, bench::kPhotoHeight, 0, 0, 1, 1,
                    1.0);
    Time(state, [&] { return node.ProcessTwo(Photo(false), Photo(true)); });
}

// Each benchmark runs with arguments 0 and 1 (see Time), timed in real milliseconds.
BENCHMARK(BM_BlendNormal)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BlendSoftLight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert<CGraphHSV>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert<CGraphXYZ>)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PictureInPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
