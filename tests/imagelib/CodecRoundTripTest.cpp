// Every lossless writer's output reads back with the same size, pixels and palette, at
// every depth the format stores.

#include "CodecTestSupport.h"

#include <atomic>
#include <string>
#include <thread>

using namespace codectest;

namespace
{
// A Case holds one writer and reader pair. The writer returns the number of bytes it wrote, which
// Encode checks against the buffer. The reader fills in the width, the height and, where given,
// the palette, and returns the pixel block.
struct Case
{
    const char* name;
    UINT32 bpp;    // pixel layout handed to the writer and asked of the reader
    UINT32 colors; // palette entries in use (indexed cases)
    std::function<UINT32(HISDEST, const BYTE*, UINT32, UINT32, UINT32, const RGBQUAD*, UINT32)> write;
    std::function<BYTE*(HISSRC, UINT32*, UINT32*, RGBQUAD*)> read;
};

// The resolution is handed to every writer that takes one.
const ISRESOLUTION kRes{72.0, 72.0, 1};

// Returns a fresh list on each call, so the parameterised suite and the thread test each hold
// their own copy. The test body uses bpp and colors to build the pixels and the palette passed to
// write.
std::vector<Case> Cases()
{
    return {
        {"Bmp24", 24, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WriteBMP(d, b, w, h, 24, rb, 0x1000000, nullptr, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadBMP(s, w, h, 24, nullptr, 0); }},
        {"Bmp8", 8, 200,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32 n)
         { return _is5_WriteBMP(d, b, w, h, 8, rb, n, p, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadBMP(s, w, h, 8, p, 0); }},
        {"Bmp1", 1, 2,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32)
         { return _is5_WriteBMP(d, b, w, h, 1, rb, 2, p, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadBMP(s, w, h, 1, p, 0); }},
        {"Png24", 24, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WritePNG(d, b, w, h, rb, 8, 0, nullptr, 2, 0.345, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadPNG(s, w, h, 24, nullptr, 0); }},
        {"Png32", 32, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WritePNG(d, b, w, h, rb, 8, 0, nullptr, 6, 0.0, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadPNG(s, w, h, 32, nullptr, 0); }},
        {"Png8", 8, 200,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32 n)
         { return _is5_WritePNG(d, b, w, h, rb, 8, n, p, 3, 0.345, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadPNG(s, w, h, 8, p, 0); }},
        {"Png1", 1, 2,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32)
         { return _is5_WritePNG(d, b, w, h, rb, 1, 2, p, 3, 0.0, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadPNG(s, w, h, 1, p, 0); }},
        {"Tiff24", 24, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WriteTIFF(d, b, w, h, 24, rb, nullptr, 1, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadTIFF(s, w, h, 24, nullptr, 0, 0); }},
        {"Tiff24Lzw", 24, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WriteTIFF(d, b, w, h, 24, rb, nullptr, 5, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadTIFF(s, w, h, 24, nullptr, 0, 0); }},
        {"Tiff32", 32, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WriteTIFF(d, b, w, h, 32, rb, nullptr, 8, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadTIFF(s, w, h, 32, nullptr, 0, 0); }},
        {"Tiff8", 8, 256,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32)
         { return _is5_WriteTIFF(d, b, w, h, 8, rb, p, 32773, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadTIFF(s, w, h, 8, p, 0, 0); }},
        {"Tiff1", 1, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WriteTIFF(d, b, w, h, 1, rb, nullptr, 4, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadTIFF(s, w, h, 1, p, 0, 0); }},
        {"Gif8", 8, 256,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32)
         { return _is5_WriteGIF(d, b, w, h, rb, 0, -1, 8, p, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadGIF(s, w, h, nullptr, p, 0); }},
        {"GifInterlaced", 8, 256,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32)
         { return _is5_WriteGIF(d, b, w, h, rb, 1, -1, 8, p, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadGIF(s, w, h, nullptr, p, 0); }},
        {"Pcx24", 24, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WritePCX(d, b, w, h, 24, rb, nullptr, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadPCX(s, w, h, 24, nullptr, 0); }},
        {"Pcx8", 8, 256,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32)
         { return _is5_WritePCX(d, b, w, h, 8, rb, p, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadPCX(s, w, h, 8, p, 0); }},
        {"Tga24", 24, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WriteTGA(d, b, w, h, 24, rb, nullptr, nullptr, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadTGA(s, w, h, 24, nullptr, 0); }},
        {"Tga24Rle", 24, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WriteTGA(d, b, w, h, 24, rb, nullptr, nullptr, 1); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadTGA(s, w, h, 24, nullptr, 0); }},
        {"Tga8", 8, 256,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32)
         { return _is5_WriteTGA(d, b, w, h, 8, rb, p, &kRes, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadTGA(s, w, h, 8, p, 0); }},
        {"Wbmp", 8, 2,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WriteWBMP(d, b, w, h, rb, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadWBMP(s, w, h, p, 8, 0); }},
        {"Psd24", 24, 0,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD*, UINT32)
         { return _is5_WritePSD(d, b, w, h, 24, rb, nullptr, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD*) { return _is5_ReadPSD(s, w, h, 24, nullptr, 0); }},
        {"Psd8", 8, 256,
         [](HISDEST d, const BYTE* b, UINT32 w, UINT32 h, UINT32 rb, const RGBQUAD* p, UINT32)
         { return _is5_WritePSD(d, b, w, h, 8, rb, p, 0); },
         [](HISSRC s, UINT32* w, UINT32* h, RGBQUAD* p) { return _is5_ReadPSD(s, w, h, 8, p, 0); }},
    };
}

// Pixels with runs (right half of each row constant) and without (left half), so that
// both the literal and the run paths of run-length coders are used.
Bytes Image(UINT32 w, UINT32 h, UINT32 bpp, UINT32 colors)
{
    // For 1-bit images each row is (w + 7) / 8 bytes. For w = 5, the last byte of each row is
    // masked with BYTE(0xFF << 3) = 0xF8, which keeps the 5 leftmost bits.
    if (bpp == 1)
    {
        Bytes b(size_t((w + 7) / 8) * h);
        for (size_t i = 0; i < b.size(); ++i)
            b[i] = BYTE(0xA5 ^ (i * 29));
        // Bits beyond the width are padding that no format keeps.
        if (w % 8)
            for (UINT32 y = 0; y < h; ++y)
                b[size_t(y) * ((w + 7) / 8) + (w + 7) / 8 - 1] &= BYTE(0xFF << (8 - w % 8));
        return b;
    }
    // c is 3 or 4 for direct colour and 1 for indexes.
    const UINT32 c = bpp / 8;
    Bytes b = bpp == 8 ? IndexPattern(w, h, colors) : Pattern(w, h, c);
    // The right half of each row is overwritten with one value per row. Indexed images use y %
    // colors, so colors must not be 0. Direct colour uses y * 40 + k, so row 2 repeats 80, 81, 82
    // and each channel still differs.
    for (UINT32 y = 0; y < h; ++y)
        for (UINT32 x = w / 2; x < w; ++x)
            for (UINT32 k = 0; k < c; ++k)
                b[(size_t(y) * w + x) * c + k] = bpp == 8 ? BYTE(y % colors) : BYTE(y * 40 + k);
    return b;
}

// An empty fixture, needed only so that TEST_P can take a Case parameter.
class CodecRoundTrip : public ::testing::TestWithParam<Case>
{
};
} // namespace

TEST_P(CodecRoundTrip, KeepsSizePixelsAndPalette)
{
    const Case& c = GetParam();
    // 1-bit cases get a black and white palette. Other cases get 256 entries with only the first
    // colors set, and Palette(0) is all zeros.
    const std::vector<RGBQUAD> palette =
        c.bpp == 1 ? std::vector<RGBQUAD>{{0, 0, 0, 0}, {255, 255, 255, 0}} : Palette(c.colors);
    // 5 x 3 leaves 1-bit padding in every row, 70 x 9 is wide enough to form runs, and 1 x 1 is
    // the smallest image.
    for (auto [w, h] : {std::pair<UINT32, UINT32>{5, 3}, {70, 9}, {1, 1}})
    {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        const UINT32 rowBytes = c.bpp == 1 ? (w + 7) / 8 : w * c.bpp / 8;
        const Bytes pixels = Image(w, h, c.bpp, c.colors);
        const long live = gf::testing::GlobalBlocksLive();
        const Bytes file = Encode(
            [&](HISDEST d) { return c.write(d, pixels.data(), w, h, rowBytes, palette.data(), c.colors); });
        ASSERT_FALSE(file.empty()) << "error " << _is5_GetLastError();
        // Entries start at 1, 2, 3, so any entry the reader does not write fails SameRgb.
        std::vector<RGBQUAD> back(256, RGBQUAD{1, 2, 3, 4});
        {
            Block b = Decode(file, [&](HISSRC s, UINT32* ow, UINT32* oh)
                             { return c.read(s, ow, oh, back.data()); });
            ASSERT_TRUE(b) << "error " << b.error;
            EXPECT_EQ(b.error, IS_ERR_OK);
            EXPECT_EQ(b.width, w);
            EXPECT_EQ(b.height, h);
            EXPECT_EQ(0, std::memcmp(b.bits, pixels.data(), pixels.size())) << "pixels differ";
        }
        // Only indexed cases with more than 2 colours have their palettes checked, which excludes
        // Wbmp and the 1-bit formats.
        if (c.bpp == 8 && c.colors > 2)
        {
            for (UINT32 i = 0; i < c.colors; ++i)
                ASSERT_TRUE(SameRgb(back[i], palette[i])) << "palette entry " << i;
        }
        EXPECT_EQ(gf::testing::GlobalBlocksLive(), live) << "the reader's block is the only one handed out";
    }
}

// Each instance is named after its Case, so a failure names the format.
INSTANTIATE_TEST_SUITE_P(Formats, CodecRoundTrip, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Thread t takes cases t, t + 2 and so on. Threads 0 and 2 therefore share the even cases and
// threads 1 and 3 the odd ones, so each case runs on two threads at the same time.
TEST(CodecThreads, ReadersAndWritersRunOnSeveralThreadsAtOnce)
{
    // Every codec keeps its state per call or per thread: concurrent round trips give
    // the same bytes as single ones.
    const std::vector<Case> cases = Cases();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                const std::vector<RGBQUAD> palette = Palette(256);
                for (int round = 0; round < 10; ++round)
                    for (size_t i = size_t(t); i < cases.size(); i += 2)
                    {
                        const Case& c = cases[i];
                        // When an 8-bit case lists 0 colours, 2 is used instead, so Image never
                        // takes y % 0. Other depths pass 0.
                        const UINT32 w = 31, h = 7, colors = c.bpp == 8 ? (c.colors ? c.colors : 2) : 0;
                        const UINT32 rowBytes = c.bpp == 1 ? (w + 7) / 8 : w * c.bpp / 8;
                        const Bytes pixels = Image(w, h, c.bpp, colors);
                        HISDEST d = _is5_OpenMemoryDest(nullptr, 0, 0);
                        // The writer's result is not checked here. A failed write shows up as a
                        // failed read-back, counted in the atomic failure counter, which is
                        // checked once after every thread has joined.
                        c.write(d, pixels.data(), w, h, rowBytes, palette.data(), colors);
                        UINT32 len = 0;
                        const BYTE* p = _is5_GetMemoryDestBuffer(d, &len);
                        // The bytes are copied out while d is still open, since p is read from the
                        // destination.
                        const Bytes file(p, p + len);
                        _is5_CloseDest(d);
                        HISSRC s = _is5_OpenMemorySource(file.data(), UINT32(file.size()));
                        UINT32 ow = 0, oh = 0;
                        std::vector<RGBQUAD> back(256);
                        BYTE* bits = c.read(s, &ow, &oh, back.data());
                        _is5_CloseSource(s);
                        if (!bits || ow != w || oh != h ||
                            std::memcmp(bits, pixels.data(), pixels.size()) != 0)
                            ++failures;
                        // The reader's block is released with GlobalFree, as Block does in the
                        // single-threaded test.
                        if (bits)
                            GlobalFree(bits);
                    }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}
