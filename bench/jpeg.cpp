// JPEG load and save of a 6000 x 4000 picture at quality 92: encoding into memory,
// decoding from a memory source, and the same through a temporary file with CISImageEx.
// BM_JpegDecodePeerPhoto decodes the file named by GF_BENCH_JPEG (by default the peers'
// photo, /tmp/gf-peers/img/photo_6000x4000.jpg), so that libjpeg-turbo's own decode of the
// same file can be set beside it; it is skipped when the file is missing.

#include "imaging/ISImageEx.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr UINT32 kW = 6000, kH = 4000;

// Smooth gradients with a little texture: compresses like a photograph, not like a
// flat test card.
const std::vector<BYTE>& Picture()
{
    static const std::vector<BYTE> pixels = []
    {
        std::vector<BYTE> p(size_t(kW) * kH * 3);
        uint32_t seed = 1;
        for (UINT32 y = 0; y < kH; ++y)
            for (UINT32 x = 0; x < kW; ++x)
            {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                BYTE* q = &p[(size_t(y) * kW + x) * 3];
                q[0] = BYTE(std::clamp(int(x * 255 / kW) + noise, 0, 255));
                q[1] = BYTE(std::clamp(int(y * 255 / kH) + noise, 0, 255));
                q[2] = BYTE(std::clamp(int((x + y) * 255 / (kW + kH)) + noise, 0, 255));
            }
        return p;
    }();
    return pixels;
}

const std::vector<BYTE>& JpegBytes()
{
    static const std::vector<BYTE> bytes = []
    {
        HISDEST d = _is5_OpenMemoryDest(nullptr, 8u << 20, 0);
        _is5_WriteJPG(d, Picture().data(), kW, kH, 24, kW * 3, 92, nullptr, 0);
        UINT32 n = 0;
        const BYTE* p = _is5_GetMemoryDestBuffer(d, &n);
        std::vector<BYTE> out(p, p + n);
        _is5_CloseDest(d);
        return out;
    }();
    return bytes;
}

// One decode of the bytes from a memory source, at the scale last set.
void DecodeFromMemory(const std::vector<BYTE>& jpeg)
{
    HISSRC s = _is5_OpenMemorySource(jpeg.data(), UINT32(jpeg.size()));
    UINT32 w = 0, h = 0;
    BYTE* bits = _is5_ReadJPG(s, &w, &h, 24, 0);
    benchmark::DoNotOptimize(bits);
    GlobalFree(bits);
    _is5_CloseSource(s);
}

std::string TempFile()
{
    const char* dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/gf_bench_jpeg_XXXXXX.jpg";
    const int fd = mkstemps(path.data(), 4);
    if (fd >= 0)
        close(fd);
    return path;
}

void BM_JpegSaveToMemory(benchmark::State& state)
{
    const std::vector<BYTE>& px = Picture();
    for (auto _ : state)
    {
        HISDEST d = _is5_OpenMemoryDest(nullptr, 8u << 20, 0);
        benchmark::DoNotOptimize(_is5_WriteJPG(d, px.data(), kW, kH, 24, kW * 3, 92, nullptr, 0));
        _is5_CloseDest(d);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void BM_JpegLoadFromMemory(benchmark::State& state)
{
    const std::vector<BYTE>& jpeg = JpegBytes();
    for (auto _ : state)
        DecodeFromMemory(jpeg);
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void BM_JpegSaveToFile(benchmark::State& state)
{
    CISImageEx img;
    img.Create(int(kW), int(kH), 24);
    std::copy(Picture().begin(), Picture().end(), img.GetBits());
    const std::string path = TempFile();
    const CString p = CString::FromUtf8(path);
    for (auto _ : state)
        benchmark::DoNotOptimize(img.Save(p, IMAGEFILE_JPG));
    unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

void BM_JpegLoadFromFile(benchmark::State& state)
{
    const std::string path = TempFile();
    {
        HISDEST d = _is5_OpenFileDestW(CString::FromUtf8(path), 0);
        d ? (void)_is5_WriteJPG(d, Picture().data(), kW, kH, 24, kW * 3, 92, nullptr, 0) : (void)0;
        if (d)
            _is5_CloseDest(d);
    }
    const CString p = CString::FromUtf8(path);
    for (auto _ : state)
    {
        CISImageEx img;
        benchmark::DoNotOptimize(img.Load(p, IMAGEFILE_AUTO, 0));
    }
    unlink(path.c_str());
    state.SetItemsProcessed(state.iterations() * int64_t(kW) * kH);
}

// The bytes of the file to decode beside the peers; empty when it cannot be read.
const std::vector<BYTE>& PeerJpeg()
{
    static const std::vector<BYTE> bytes = []
    {
        const char* name = getenv("GF_BENCH_JPEG");
        std::ifstream f(name && *name ? name : "/tmp/gf-peers/img/photo_6000x4000.jpg", std::ios::binary);
        return std::vector<BYTE>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

void BM_JpegDecodePeerPhoto(benchmark::State& state)
{
    const std::vector<BYTE>& jpeg = PeerJpeg();
    UINT32 w = 0, h = 0;
    if (!jpeg.empty())
    {
        HISSRC s = _is5_OpenMemorySource(jpeg.data(), UINT32(jpeg.size()));
        if (!_is5_GetJPGDims(s, &w, &h, nullptr, nullptr))
            w = h = 0;
        _is5_CloseSource(s);
    }
    if (!w)
    {
        state.SkipWithError("no JPEG file to decode");
        return;
    }
    for (auto _ : state)
        DecodeFromMemory(jpeg);
    state.SetItemsProcessed(state.iterations() * int64_t(w) * h);
}

void BM_JpegLoadPreviewEighth(benchmark::State& state)
{
    const std::vector<BYTE>& jpeg = JpegBytes();
    for (auto _ : state)
    {
        _is5_SetJPGDCTScaleFactors(1, 8);
        DecodeFromMemory(jpeg);
    }
}
} // namespace

BENCHMARK(BM_JpegSaveToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadFromMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegSaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegDecodePeerPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_JpegLoadPreviewEighth)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
