// The preview input of a 24-megapixel main image: what every scroll and zoom of
// the preview view costs before the flow runs. A 1600 x 1000 view at zoom 0.25
// shows the whole 6000 x 4000 image, which is cut out (rows flipped, B and R
// exchanged) and reduced to 1500 x 1000. libvips' vips_resize of the same crop
// is timed beside it when libvips is there.
#include "BenchPhoto.h"

#include "document/GlowFurnaceDoc.h"

#include <benchmark/benchmark.h>

#ifdef GF_HAVE_VIPS
#include <vips/vips.h>
#endif

#include <cstring>

namespace
{
constexpr int kViewWidth = 1600, kViewHeight = 1000;
constexpr double kZoom = 0.25;

void BM_SetPreviewRegion_6000x4000_Zoom025(benchmark::State& state)
{
    CGlowFurnaceDoc doc;
    doc.m_MainImage.SetFromBGRA(bench::Photo().data(), bench::kPhotoWidth, bench::kPhotoHeight);
    const int right = static_cast<int>(kViewWidth / kZoom), bottom = static_cast<int>(kViewHeight / kZoom);
    for (auto _ : state)
    {
        doc.SetPreviewRegion(0, 0, right, bottom, kZoom);
        benchmark::DoNotOptimize(doc.m_OutputImage.GetBits());
        benchmark::ClobberMemory();
    }
    if (doc.m_OutputImage.GetWidth() != 1500 || doc.m_OutputImage.GetHeight() != 1000)
        state.SkipWithError("unexpected preview size");
    state.SetItemsProcessed(state.iterations() * int64_t(bench::kPhotoWidth) * bench::kPhotoHeight);
}
BENCHMARK(BM_SetPreviewRegion_6000x4000_Zoom025)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef GF_HAVE_VIPS
// The same crop reduced by vips_resize, read into memory: its default kernel
// (argument 0) or the linear one (1), the triangle filter the preview uses.
void BM_VipsResize_6000x4000_Zoom025(benchmark::State& state)
{
    const bool linear = state.range(0) == 1;
    if (VIPS_INIT("bench_document_preview"))
    {
        state.SkipWithError("libvips did not start");
        return;
    }
    // Every iteration computes: no operation cache.
    vips_cache_set_max(0);
    // The main image as a libvips image in memory, made once, as the document holds its own.
    const std::vector<BYTE>& photo = bench::Photo();
    VipsImage* wrapped = vips_image_new_from_memory(photo.data(), photo.size(), bench::kPhotoWidth,
                                                    bench::kPhotoHeight, 4, VIPS_FORMAT_UCHAR);
    VipsImage* in = wrapped ? vips_image_copy_memory(wrapped) : nullptr;
    if (wrapped)
        g_object_unref(wrapped);
    if (!in)
    {
        state.SkipWithError(vips_error_buffer());
        return;
    }
    for (auto _ : state)
    {
        VipsImage* crop = nullptr;
        VipsImage* out = nullptr;
        size_t size = 0;
        void* pixels = nullptr;
        if (!vips_extract_area(in, &crop, 0, 0, bench::kPhotoWidth, bench::kPhotoHeight, nullptr) &&
            !(linear ? vips_resize(crop, &out, kZoom, "kernel", VIPS_KERNEL_LINEAR, nullptr)
                     : vips_resize(crop, &out, kZoom, nullptr)))
            pixels = vips_image_write_to_memory(out, &size);
        if (!pixels)
            state.SkipWithError(vips_error_buffer());
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        if (out)
            g_object_unref(out);
        if (crop)
            g_object_unref(crop);
    }
    g_object_unref(in);
    state.SetItemsProcessed(state.iterations() * int64_t(bench::kPhotoWidth) * bench::kPhotoHeight);
}
BENCHMARK(BM_VipsResize_6000x4000_Zoom025)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
} // namespace

BENCHMARK_MAIN();
