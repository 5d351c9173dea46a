// The Image object building its full-size output from a 6000 x 4000 JPEG (Fit
// Outside onto a main image of the same size), against a plain libjpeg-turbo
// decode of the same file.
#include "flow/GraphConstants.h"
#include "flow/NodeRegistry.h"
#include "objects/compose/sources/GraphInput.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <vector>

// INT32 is the platform's (platform/base/Types.h); libjpeg must not declare its own.
#define XMD_H
#include <jpeglib.h>

namespace
{
const char* const kPhoto = "/tmp/gf-peers/img/photo_6000x4000.jpg";

bool HavePhoto(benchmark::State& state)
{
    if (FILE* f = std::fopen(kPhoto, "rb"))
    {
        std::fclose(f);
        return true;
    }
    state.SkipWithError("the 6000 x 4000 peer photo is missing");
    return false;
}

void BM_LibjpegTurboDecode(benchmark::State& state)
{
    if (!HavePhoto(state))
        return;
    for (auto _ : state)
    {
        FILE* f = std::fopen(kPhoto, "rb");
        jpeg_decompress_struct cinfo;
        jpeg_error_mgr err;
        cinfo.err = jpeg_std_error(&err);
        jpeg_create_decompress(&cinfo);
        jpeg_stdio_src(&cinfo, f);
        jpeg_read_header(&cinfo, TRUE);
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        const size_t row = size_t(cinfo.output_width) * cinfo.output_components;
        // A new output block per decode, as a program reading the file gets.
        std::unique_ptr<unsigned char[]> rgb(new unsigned char[row * cinfo.output_height]);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            JSAMPROW line = rgb.get() + row * cinfo.output_scanline;
            jpeg_read_scanlines(&cinfo, &line, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        std::fclose(f);
        benchmark::DoNotOptimize(rgb.get());
    }
}

// Each iteration rebuilds the output: the cached one is dropped first.
void ImageObjectRun(benchmark::State& state, int w, int h, double scale)
{
    if (!HavePhoto(state))
        return;
    std::unique_ptr<CGraphInput> image(static_cast<CGraphInput*>(FindNodeClass(NODE_INPUT)()));
    image->m_Params.SetLabel(CGraphInput::kRowFile, CString::FromUtf8(kPhoto));
    for (auto _ : state)
    {
        image->m_bmpOutput.Free();
        if (!image->OnSizeInfo(6000, 4000, w, h, 0, 0, 1, 1, scale))
        {
            state.SkipWithError("the photo did not load");
            return;
        }
        benchmark::DoNotOptimize(image->m_bmpOutput.GetBits());
    }
}

void BM_ImageObjectFullSize(benchmark::State& state)
{
    ImageObjectRun(state, 6000, 4000, 1.0);
}

void BM_ImageObjectPreviewQuarter(benchmark::State& state)
{
    ImageObjectRun(state, 1500, 1000, 0.25);
}
} // namespace

BENCHMARK(BM_LibjpegTurboDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageObjectFullSize)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageObjectPreviewQuarter)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
