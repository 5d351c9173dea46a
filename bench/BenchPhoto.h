#pragma once
// The 24-megapixel image of the image benchmarks: smooth gradients with noise, like a
// photo (not all runs, not all noise). B, G, R, A pixels, alpha 255.

#include "flow/GraphNode.h"
#include "imaging/QuickBitmap.h"
#include "platform/base/LargeBlocks.h"
#include "platform/base/Parallel.h"
#include "platform/base/Types.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace bench
{
constexpr int kPhotoWidth = 6000, kPhotoHeight = 4000;

// A zeroed buffer of `bytes` on huge pages where the system offers them, as the program's
// images lie (AllocImageBlock): a kernel timed on small pages would also be timed on the
// misses of the address translation that the program does not have.
inline std::vector<BYTE> ImageBuffer(size_t bytes)
{
    std::vector<BYTE> v;
    v.reserve(bytes);
    gf::AdviseHugePages(v.data(), bytes);
    v.resize(bytes);
    return v;
}

inline const std::vector<BYTE>& Photo()
{
    static const std::vector<BYTE> pixels = []
    {
        std::vector<BYTE> v = ImageBuffer(size_t(kPhotoWidth) * kPhotoHeight * 4);
        std::mt19937 rng(42);
        for (int y = 0; y < kPhotoHeight; ++y)
            for (int x = 0; x < kPhotoWidth; ++x)
            {
                BYTE* p = &v[(size_t(y) * kPhotoWidth + x) * 4];
                const unsigned n = rng() & 15;
                p[0] = static_cast<BYTE>((x / 24 + n) & 0xFF);
                p[1] = static_cast<BYTE>((y / 16 + n) & 0xFF);
                p[2] = static_cast<BYTE>(((x + y) / 40 + n) & 0xFF);
                p[3] = 255;
            }
        return v;
    }();
    return pixels;
}

// The photo without its fourth byte: B, G, R pixels.
inline const std::vector<BYTE>& PhotoBgr()
{
    static const std::vector<BYTE> pixels = []
    {
        const std::vector<BYTE>& bgra = Photo();
        std::vector<BYTE> v = ImageBuffer(size_t(kPhotoWidth) * kPhotoHeight * 3);
        for (size_t i = 0, n = size_t(kPhotoWidth) * kPhotoHeight; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                v[i * 3 + c] = bgra[i * 4 + c];
        return v;
    }();
    return pixels;
}

// The photo as a bitmap, made once; objects take it as their input.
inline CQuickBitmap& PhotoAsBitmap()
{
    static CQuickBitmap* image = []
    {
        auto* b = new CQuickBitmap;
        b->Create(kPhotoWidth, kPhotoHeight);
        std::memcpy(b->GetBits(), Photo().data(), Photo().size());
        return b;
    }();
    return *image;
}

// Runs fn as the first slice of a two-slice loop: every loop inside it then runs on
// this thread, as all loops do under GF_THREADS=1.
template <class Fn> void OnThisThreadOnly(Fn&& fn)
{
    gf::ParallelFor(2, 2,
                    [&](int b, int)
                    {
                        if (b == 0)
                            fn();
                    });
}

// Times op on every thread the pool allows, or on this thread alone when `serial`;
// items are the pixels op goes through.
template <class Op> void TimeLoop(benchmark::State& state, bool serial, size_t pixels, Op&& op)
{
    for (auto _ : state)
    {
        if (serial)
            OnThisThreadOnly(op);
        else
            op();
    }
    state.counters["threads"] = serial ? 1 : gf::MaxThreads();
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pixels));
}

// Times node->Process of the photo: on every thread the pool allows when the
// benchmark's argument is 1, on this thread alone when it is 0.
inline void TimeProcessPhoto(benchmark::State& state, CGraphNode& node)
{
    CQuickBitmap& input = PhotoAsBitmap();
    node.Process(&input); // the output's pages are mapped before timing
    TimeLoop(state, state.range(0) == 0, size_t(kPhotoWidth) * kPhotoHeight,
             [&]
             {
                 node.Process(&input);
                 benchmark::DoNotOptimize(node.m_bmpOutput.GetBits());
             });
}
} // namespace bench
