// TIFF reads of 6000 x 4000 pictures, as a photo saved as TIFF is opened: each file is
// written once into a temporary folder at start (by libtiff, in the layouts other programs
// write), then read through _is5_ReadTIFF from a file source, at 24 bits and, for the file
// with alpha, at 32; the grey file at 8 bits too. MP/s is megapixels read a second of
// wall time.
//
// Beside ours, the same files through plain libtiff: TIFFReadRGBAImage (its RGBA reader)
// and a TIFFReadEncodedStrip/Tile loop (the decode alone, samples left as stored), on one
// thread; and, when built with libvips, libvips' decode of the whole picture into memory
// (samples as stored). Every read, ours and the peers', fills a block of its own, as a
// picture opened does. GF_THREADS sets our threads, VIPS_CONCURRENCY libvips'.
//
// GF_BENCH_TIFF_DIR names a folder to write the files into and keep (so that other
// programs can read the same files); without it they go into a temporary folder that is
// removed at the end.

#include "platform/base/String.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <tiffio.h>
#include <unistd.h>
#include <vector>
#ifdef GF_HAVE_VIPS
#include <vips/vips.h>
#endif

namespace
{
constexpr uint32_t kW = 6000, kH = 4000;

enum class Case
{
    Rgb8,             // 8-bit RGB, uncompressed strips
    Rgb8Lzw,          // 8-bit RGB, LZW strips with horizontal differencing
    Rgb8DeflateTiles, // 8-bit RGB, Deflate tiles of 256 x 256
    Rgba16,           // 16-bit RGBA (unassociated alpha), uncompressed strips
    Grey8,            // 8-bit grey, uncompressed strips
};

const char* NameOf(Case c)
{
    switch (c)
    {
    case Case::Rgb8:
        return "rgb8.tif";
    case Case::Rgb8Lzw:
        return "rgb8_lzw.tif";
    case Case::Rgb8DeflateTiles:
        return "rgb8_deflate_tiles.tif";
    case Case::Rgba16:
        return "rgba16.tif";
    case Case::Grey8:
        return "grey8.tif";
    }
    return "";
}

// Smooth gradients with a little noise: compresses like a photograph.
uint16_t Sample(uint32_t x, uint32_t y, unsigned c, uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    const int noise = int(seed >> 24) - 128;
    int v = 0;
    switch (c)
    {
    case 0:
        v = int(uint64_t(x) * 65535 / kW);
        break;
    case 1:
        v = int(uint64_t(y) * 65535 / kH);
        break;
    case 2:
        v = int(uint64_t(x + y) * 65535 / (kW + kH));
        break;
    default:
        v = 32768 + int((x / 50 + y / 50) % 2) * 24000;
        break;
    }
    return uint16_t(std::clamp(v + noise * 8, 0, 65535));
}

bool WriteCase(Case c, const std::string& path)
{
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    const bool wide = c == Case::Rgba16;
    const uint16_t spp = c == Case::Grey8 ? 1 : c == Case::Rgba16 ? 4 : 3;
    const uint16_t bps = wide ? 16 : 8;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spp == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    if (spp == 4)
    {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    const bool tiled = c == Case::Rgb8DeflateTiles;
    if (c == Case::Rgb8Lzw)
    {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
        TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    }
    else if (tiled)
    {
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
        TIFFSetField(t, TIFFTAG_TILEWIDTH, 256u);
        TIFFSetField(t, TIFFTAG_TILELENGTH, 256u);
    }
    else
        TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    if (!tiled)
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    const size_t rowSamples = size_t(kW) * spp;
    std::vector<uint16_t> row(rowSamples);
    std::vector<BYTE> packed(rowSamples * (bps / 8));
    uint32_t seed = 1;
    auto fillRow = [&](uint32_t y)
    {
        for (uint32_t x = 0; x < kW; ++x)
            for (unsigned s = 0; s < spp; ++s)
                row[size_t(x) * spp + s] = Sample(x, y, spp == 1 ? 2 : s, seed);
        for (size_t i = 0; i < rowSamples; ++i)
            if (wide)
                std::memcpy(&packed[2 * i], &row[i], 2);
            else
                packed[i] = BYTE(row[i] >> 8);
    };
    bool ok = true;
    if (!tiled)
        for (uint32_t y = 0; y < kH && ok; ++y)
        {
            fillRow(y);
            ok = TIFFWriteScanline(t, packed.data(), y, 0) >= 0;
        }
    else
    {
        constexpr uint32_t kTile = 256;
        const size_t tileRow = size_t(kTile) * spp;
        std::vector<BYTE> band(rowSamples * kTile), tile(tileRow * kTile);
        const uint32_t across = (kW + kTile - 1) / kTile;
        for (uint32_t y0 = 0; y0 < kH && ok; y0 += kTile)
        {
            std::fill(band.begin(), band.end(), BYTE(0));
            for (uint32_t r = 0; r < kTile && y0 + r < kH; ++r)
            {
                fillRow(y0 + r);
                std::memcpy(&band[rowSamples * r], packed.data(), rowSamples);
            }
            for (uint32_t i = 0; i < across && ok; ++i)
            {
                std::fill(tile.begin(), tile.end(), BYTE(0));
                const size_t x0 = size_t(i) * kTile, n = std::min<size_t>(kTile, kW - x0) * spp;
                for (uint32_t r = 0; r < kTile; ++r)
                    std::memcpy(&tile[tileRow * r], &band[rowSamples * r + x0 * spp], n);
                ok = TIFFWriteTile(t, tile.data(), uint32_t(x0), y0, 0, 0) >= 0;
            }
        }
    }
    ok = ok && TIFFWriteDirectory(t);
    TIFFClose(t);
    return ok;
}

// The folder the files are in, each written when first asked for.
class Files
{
public:
    Files()
    {
        const char* keep = getenv("GF_BENCH_TIFF_DIR");
        if (keep && *keep)
        {
            m_dir = keep;
            m_keep = true;
            return;
        }
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/gf_bench_tiff_XXXXXX";
        if (mkdtemp(pattern.data()))
            m_dir = pattern;
    }
    ~Files()
    {
        if (m_keep || m_dir.empty())
            return;
        for (const std::string& p : m_made)
            unlink(p.c_str());
        rmdir(m_dir.c_str());
    }
    // The file's path; empty when it cannot be written.
    std::string Path(Case c)
    {
        if (m_dir.empty())
            return {};
        const std::string path = m_dir + "/" + NameOf(c);
        if (m_keep && access(path.c_str(), R_OK) == 0)
            return path;
        if (std::find(m_made.begin(), m_made.end(), path) != m_made.end())
            return path;
        if (!WriteCase(c, path))
        {
            unlink(path.c_str());
            return {};
        }
        m_made.push_back(path);
        return path;
    }

private:
    std::string m_dir;
    bool m_keep = false;
    std::vector<std::string> m_made;
};

Files& TheFiles()
{
    static Files files;
    return files;
}

void Report(benchmark::State& state)
{
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * kW * kH / 1e6, benchmark::Counter::kIsRate);
}

void BM_Ours(benchmark::State& state, Case c, UINT32 bpp)
{
    const std::string path = TheFiles().Path(c);
    if (path.empty())
        return state.SkipWithError("the file could not be written");
    const CString wpath = CString::FromUtf8(path);
    for (auto _ : state)
    {
        HISSRC s = _is5_OpenFileSourceW(wpath);
        UINT32 w = 0, h = 0;
        BYTE* bits = s ? _is5_ReadTIFF(s, &w, &h, bpp, nullptr, 0, 0) : nullptr;
        if (s)
            _is5_CloseSource(s);
        if (!bits || w != kW || h != kH)
            return state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(bits);
        GlobalFree(bits);
    }
    Report(state);
}

void Quiet(const char*, const char*, va_list) {}

void BM_LibtiffRgba(benchmark::State& state, Case c)
{
    const std::string path = TheFiles().Path(c);
    if (path.empty())
        return state.SkipWithError("the file could not be written");
    for (auto _ : state)
    {
        std::unique_ptr<uint32_t[]> raster(new uint32_t[size_t(kW) * kH]);
        TIFF* t = TIFFOpen(path.c_str(), "r");
        const bool ok = t && TIFFReadRGBAImageOriented(t, kW, kH, raster.get(), ORIENTATION_TOPLEFT, 1);
        if (t)
            TIFFClose(t);
        if (!ok)
            return state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(raster.get());
    }
    Report(state);
}

void BM_LibtiffDecode(benchmark::State& state, Case c)
{
    const std::string path = TheFiles().Path(c);
    if (path.empty())
        return state.SkipWithError("the file could not be written");
    for (auto _ : state)
    {
        TIFF* t = TIFFOpen(path.c_str(), "r");
        if (!t)
            return state.SkipWithError("the file could not be opened");
        const bool tiled = TIFFIsTiled(t);
        const uint32_t n = tiled ? TIFFNumberOfTiles(t) : TIFFNumberOfStrips(t);
        const tmsize_t chunk = tiled ? TIFFTileSize(t) : TIFFStripSize(t);
        std::unique_ptr<BYTE[]> out(new BYTE[size_t(chunk) * n]);
        bool ok = true;
        for (uint32_t i = 0; i < n && ok; ++i)
            ok = (tiled ? TIFFReadEncodedTile(t, i, &out[size_t(chunk) * i], chunk)
                        : TIFFReadEncodedStrip(t, i, &out[size_t(chunk) * i], chunk)) > 0;
        TIFFClose(t);
        if (!ok)
            return state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(out.get());
    }
    Report(state);
}

#ifdef GF_HAVE_VIPS
void BM_Vips(benchmark::State& state, Case c)
{
    const std::string path = TheFiles().Path(c);
    if (path.empty())
        return state.SkipWithError("the file could not be written");
    static const bool started = []
    {
        if (VIPS_INIT("bench_tiff_read"))
            return false;
        vips_cache_set_max(0);
        return true;
    }();
    if (!started)
        return state.SkipWithError("libvips did not start");
    for (auto _ : state)
    {
        VipsImage* in = vips_image_new_from_file(path.c_str(), "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
        size_t size = 0;
        void* bits = in ? vips_image_write_to_memory(in, &size) : nullptr;
        if (in)
            g_object_unref(in);
        if (!bits)
            return state.SkipWithError("the read failed");
        benchmark::DoNotOptimize(bits);
        g_free(bits);
    }
    Report(state);
}
#endif

const bool kQuiet = []
{
    TIFFSetWarningHandler(Quiet);
    return true;
}();
} // namespace

#define GF_TIFF_CASE(name, c, bpp)                                                                           \
    BENCHMARK_CAPTURE(BM_Ours, name, c, bpp)->Unit(benchmark::kMillisecond)->UseRealTime()
GF_TIFF_CASE(rgb8_24, Case::Rgb8, 24);
GF_TIFF_CASE(rgb8_lzw_24, Case::Rgb8Lzw, 24);
GF_TIFF_CASE(rgb8_deflate_tiles_24, Case::Rgb8DeflateTiles, 24);
GF_TIFF_CASE(rgba16_24, Case::Rgba16, 24);
GF_TIFF_CASE(rgba16_32, Case::Rgba16, 32);
GF_TIFF_CASE(grey8_24, Case::Grey8, 24);
// Grey kept grey, as libvips keeps it.
GF_TIFF_CASE(grey8_8, Case::Grey8, 8);

#define GF_TIFF_PEER(bm, name, c) BENCHMARK_CAPTURE(bm, name, c)->Unit(benchmark::kMillisecond)->UseRealTime()
GF_TIFF_PEER(BM_LibtiffRgba, rgb8, Case::Rgb8);
GF_TIFF_PEER(BM_LibtiffRgba, rgb8_lzw, Case::Rgb8Lzw);
GF_TIFF_PEER(BM_LibtiffRgba, rgb8_deflate_tiles, Case::Rgb8DeflateTiles);
GF_TIFF_PEER(BM_LibtiffRgba, rgba16, Case::Rgba16);
GF_TIFF_PEER(BM_LibtiffRgba, grey8, Case::Grey8);
GF_TIFF_PEER(BM_LibtiffDecode, rgb8, Case::Rgb8);
GF_TIFF_PEER(BM_LibtiffDecode, rgb8_lzw, Case::Rgb8Lzw);
GF_TIFF_PEER(BM_LibtiffDecode, rgb8_deflate_tiles, Case::Rgb8DeflateTiles);
GF_TIFF_PEER(BM_LibtiffDecode, rgba16, Case::Rgba16);
GF_TIFF_PEER(BM_LibtiffDecode, grey8, Case::Grey8);
#ifdef GF_HAVE_VIPS
GF_TIFF_PEER(BM_Vips, rgb8, Case::Rgb8);
GF_TIFF_PEER(BM_Vips, rgb8_lzw, Case::Rgb8Lzw);
GF_TIFF_PEER(BM_Vips, rgb8_deflate_tiles, Case::Rgb8DeflateTiles);
GF_TIFF_PEER(BM_Vips, rgba16, Case::Rgba16);
GF_TIFF_PEER(BM_Vips, grey8, Case::Grey8);
#endif
BENCHMARK_MAIN();
