// A script inverting the 24-megapixel photo pixel by pixel through the image accessors,
// beside the same loop in C++: through the same accessors, and over the plain bytes.
// Each run includes taking the input and writing the output.
#include "scripting/AngelScriptEngine.h"
#include "scripting/ScriptFastPath.h"
#include "scripting/ByteImage.h"

#include "imaging/QuickBitmap.h"

#include "BenchPhoto.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
const char kInvert[] = "void main()\n"
                       "{\n"
                       "  image img(INPUT1);\n"
                       "  uint w = img.width, h = img.height;\n"
                       "  for (uint y = 0; y < h; y++)\n"
                       "    for (uint x = 0; x < w; x++)\n"
                       "    {\n"
                       "      img.Red(x, y) = 255 - img.Red(x, y);\n"
                       "      img.Green(x, y) = 255 - img.Green(x, y);\n"
                       "      img.Blue(x, y) = 255 - img.Blue(x, y);\n"
                       "    }\n"
                       "  img.SetOutput();\n"
                       "}\n";

void LoadPhoto(CQuickBitmap& bmp)
{
    bmp.Create(bench::kPhotoWidth, bench::kPhotoHeight);
    std::memcpy(bmp.GetBits(), bench::Photo().data(), bench::Photo().size());
}

void BM_InvertScript(benchmark::State& state)
{
    // Argument 1: with the loop guard that preview runs turn on (checked on every loop pass);
    // argument 2: on the script fast path (as the program runs scripts) or the library's VM alone.
    const bool guard = state.range(0) != 0;
    CQuickBitmap input, output;
    LoadPhoto(input);
    gf::script::SetFastPathWanted(state.range(1) != 0);
    CAngelScriptEngine host;
    host.Create();
    gf::script::SetFastPathWanted(true);
    host.m_bGuard = guard;
    host.m_nTimeOut = 3600;
    host.m_pInput1 = &input;
    host.m_pOutput = &output;
    if (host.Compile(CString(kInvert)) < 0)
    {
        state.SkipWithError("the script did not build");
        return;
    }
    for (auto _ : state)
    {
        if (host.Run() != 0)
            state.SkipWithError("the script did not finish");
        benchmark::DoNotOptimize(output.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * bench::kPhotoWidth * bench::kPhotoHeight);
}
BENCHMARK(BM_InvertScript)
    ->ArgNames({"guard", "fast"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The script's loop in C++: the same input, accessors and output.
void BM_InvertAccessors(benchmark::State& state)
{
    CQuickBitmap input, output;
    LoadPhoto(input);
    CAngelScriptEngine host;
    host.m_pInput1 = &input;
    host.m_pOutput = &output;
    for (auto _ : state)
    {
        CByteImage img;
        host.GetInputImage(&img, 1);
        const UINT w = img.GetWidth(), h = img.GetHeight();
        for (UINT y = 0; y < h; y++)
            for (UINT x = 0; x < w; x++)
            {
                *img.Red(x, y) = BYTE(255 - *img.Red(x, y));
                *img.Green(x, y) = BYTE(255 - *img.Green(x, y));
                *img.Blue(x, y) = BYTE(255 - *img.Blue(x, y));
            }
        host.SetOutputImage(&img);
        benchmark::DoNotOptimize(output.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * bench::kPhotoWidth * bench::kPhotoHeight);
}
BENCHMARK(BM_InvertAccessors)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same work over the plain bytes, as an image operation would do it.
void BM_InvertPlain(benchmark::State& state)
{
    CQuickBitmap input, output;
    LoadPhoto(input);
    CAngelScriptEngine host;
    host.m_pInput1 = &input;
    host.m_pOutput = &output;
    for (auto _ : state)
    {
        CByteImage img;
        host.GetInputImage(&img, 1);
        BYTE* p = img.GetBits();
        const size_t n = size_t(img.GetWidth()) * img.GetHeight();
        for (size_t i = 0; i < n; i++, p += 4)
        {
            p[0] = BYTE(255 - p[0]);
            p[1] = BYTE(255 - p[1]);
            p[2] = BYTE(255 - p[2]);
        }
        host.SetOutputImage(&img);
        benchmark::DoNotOptimize(output.GetBits());
    }
    state.SetItemsProcessed(state.iterations() * bench::kPhotoWidth * bench::kPhotoHeight);
}
BENCHMARK(BM_InvertPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
