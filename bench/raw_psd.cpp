// Camera-RAW developing of a 3000 x 2000 DNG (16-bit RGGB) and PSD layer
// import of one 4000 x 3000 RGBA layer, PackBits-compressed or raw. Files are written
// once into the temporary folder.

#include "imaging/PSDRead.h"
#include "imaging/RawDecoder.h"
#include "tests/imaging/DngWriter.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Builds a per-process name under TMPDIR, or under /tmp when TMPDIR is unset or empty, so runs
// started at the same time write separate files.
std::string TempPath(const char* name)
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/gf_bench_" + std::to_string(getpid()) + "_" + name;
}

const std::string& Dng()
{
    // The file is written on the first call only; later calls return the same path.
    static const std::string path = [] {
        const std::string p = TempPath("raw.dng");
        DngLayout dng;
        dng.width = 3000;
        dng.height = 2000;
        dng.orientation = 6;
        // The modulo 4096 keeps every sample within 0..4095.
        dng.sample = [](int x, int y) { return uint16_t((x * 7 + y * 3 + (x * y) % 97) % 4096); };
        WriteDng(p, dng);
        return p;
    }();
    return path;
}

// Appends the low n bytes of v, most significant first: Be(b, 0x0102, 2) pushes 0x01 then 0x02.
void Be(std::vector<BYTE>& b, uint32_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        b.push_back(BYTE(v >> (8 * i)));
}

// One RGBA layer; PackBits rows alternate runs of 16 and literals of 16.
std::string Psd(bool packed)
{
    const int w = 4000, h = 3000;
    std::vector<std::vector<BYTE>> channels;
    for (int c = 0; c < 4; ++c)
    {
        std::vector<BYTE> d;
        // Each channel starts with its 2-byte compression code: 1 for PackBits, 0 for raw.
        Be(d, packed ? 1 : 0, 2);
        if (!packed)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    d.push_back(BYTE(x + y * c));
        else
        {
            std::vector<BYTE> row;
            // 4000 / 32 gives 125 groups of 3 + 16 bytes, so each packed row holds 2375 bytes and
            // decodes to exactly 4000 pixels.
            for (int x = 0; x < w; x += 32)
            {
                row.push_back(BYTE(-15));
                row.push_back(BYTE(x + c));
                row.push_back(15);
                for (int k = 0; k < 16; ++k)
                    row.push_back(BYTE(k * c));
            }
            // All of the channel's row byte counts come before its rows.
            for (int y = 0; y < h; ++y)
                Be(d, uint32_t(row.size()), 2);
            for (int y = 0; y < h; ++y)
                d.insert(d.end(), row.begin(), row.end());
        }
        channels.push_back(std::move(d));
    }
    std::vector<BYTE> info;
    Be(info, 1, 2);
    Be(info, 0, 4);
    Be(info, 0, 4);
    Be(info, h, 4);
    Be(info, w, 4);
    Be(info, 4, 2);
    // The first channel gets id -1, which the 2-byte cast writes as 0xFFFF.
    const int ids[4] = {-1, 0, 1, 2};
    for (int c = 0; c < 4; ++c)
    {
        Be(info, uint16_t(ids[c]), 2);
        Be(info, uint32_t(channels[c].size()), 4);
    }
    for (char ch : std::string("8BIMnorm"))
        info.push_back(BYTE(ch));
    info.insert(info.end(), {255, 0, 0, 0});
    // The extra data is 12 bytes long: two empty 4-byte lengths plus the 4-byte name.
    Be(info, 12, 4);
    Be(info, 0, 4);
    Be(info, 0, 4);
    info.insert(info.end(), {3, 'b', 'i', 'g'});
    for (const auto& d : channels)
        info.insert(info.end(), d.begin(), d.end());

    std::vector<BYTE> f = {'8', 'B', 'P', 'S'};
    Be(f, 1, 2);
    Be(f, 0, 4);
    Be(f, 0, 2);
    Be(f, 4, 2);
    Be(f, h, 4);
    Be(f, w, 4);
    Be(f, 8, 2);
    Be(f, 3, 2);
    Be(f, 0, 4);
    Be(f, 0, 4);
    // The section length adds 8: the 4-byte layer-info length written next, and the 4 zero bytes
    // written after the data.
    Be(f, uint32_t(info.size() + 8), 4);
    Be(f, uint32_t(info.size()), 4);
    f.insert(f.end(), info.begin(), info.end());
    Be(f, 0, 4);
    const std::string path = TempPath(packed ? "packed.psd" : "raw.psd");
    FILE* out = std::fopen(path.c_str(), "wb");
    std::fwrite(f.data(), 1, f.size(), out);
    std::fclose(out);
    return path;
}

void BM_DecodeRawFile(benchmark::State& state)
{
    const std::string& path = Dng();
    for (auto _ : state)
    {
        int w = 0, h = 0;
        // free() on a null buffer does nothing, so a failed decode still reaches the next
        // iteration.
        BYTE* buf = DecodeRawFile(path.c_str(), &w, &h);
        if (!buf)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(buf);
        std::free(buf);
    }
}
BENCHMARK(BM_DecodeRawFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PSDLoad(benchmark::State& state)
{
    // Both files are built on the first run of either argument and kept for the rest of the
    // program; argument 0 picks the raw file, 1 the packed one.
    static const std::string paths[2] = {Psd(false), Psd(true)};
    const std::string& path = paths[state.range(0)];
    for (auto _ : state)
    {
        PSDRead r;
        r.Load(path.c_str());
        // A load counts as good only when it yields exactly one layer.
        if (r.m_LayerList.GetCount() != 1)
            state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_PSDLoad)->Arg(0)->Arg(1)->ArgName("packbits")->Unit(benchmark::kMillisecond)->UseRealTime();

// The files live as long as the program.
struct Cleanup
{
    ~Cleanup()
    {
        // Runs at program exit; these names must match the ones given to TempPath above.
        for (const char* name : {"raw.dng", "raw.psd", "packed.psd"})
            std::remove(TempPath(name).c_str());
    }
} g_cleanup;
} // namespace

BENCHMARK_MAIN();
