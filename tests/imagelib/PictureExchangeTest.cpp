// Pictures for the desktop's clipboard: the program's DIBs as PNG and BMP files and such
// files as DIBs again, with the same pixels; files of other programs in the forms they
// come in; damaged files and DIBs give nothing and leak nothing.

#include "CodecTestSupport.h"
#include "tests/DataFiles.h"

#include "platform/imagelib/GdiBridge.h"
#include "platform/imagelib/PictureExchange.h"

using namespace codectest;

namespace
{
// A packed bottom-up 24-bit DIB of top-down R, G, B rows.
Bytes Dib24(const Bytes& rgb, UINT32 w, UINT32 h)
{
    // Rows are padded to a multiple of four bytes: width 5 takes 15 bytes and pads to (15 + 3) / 4
    // * 4 = 16.
    const size_t row = (size_t(w) * 3 + 3) / 4 * 4;
    // Padding is 0xEE rather than zero, so a reader that took padding as pixels would give wrong
    // colours.
    Bytes dib(sizeof(BITMAPINFOHEADER) + row * h, 0xEE); // the padding is not picture
    // A positive height marks the rows as stored bottom-up.
    BITMAPINFOHEADER header{sizeof header, LONG(w), LONG(h), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(dib.data(), &header, sizeof header);
    for (UINT32 y = 0; y < h; ++y)
        for (UINT32 x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                dib[sizeof header + (h - 1 - y) * row + x * 3 + c] = rgb[(size_t(y) * w + x) * 3 + 2 - c];
    return dib;
}

// A DIB's pixels as top-down R, G, B rows; empty when it has none.
Bytes RgbOf(const void* dib)
{
    const UINT w = _is5_DIBWidth(dib), h = _is5_DIBHeight(dib);
    Bytes rgb(size_t(w) * h * 3);
    // A zero width or a failed conversion gives an empty result instead of a buffer of zeros.
    if (w == 0 || !_is5_DIBToRGB(dib, rgb.data()))
        return {};
    return rgb;
}

// The pixels of the DIB a file gives, and its size; empty when none.
Bytes RgbOfFile(const Bytes& file, UINT* w = nullptr, UINT* h = nullptr)
{
    // The DIB is a global block the caller frees.
    HGLOBAL dib = gf::imagelib::PictureFileToDib(file.data(), file.size());
    if (!dib)
        return {};
    if (w)
        *w = _is5_DIBWidth(dib);
    if (h)
        *h = _is5_DIBHeight(dib);
    Bytes rgb = RgbOf(dib);
    const auto* header = static_cast<const BITMAPINFOHEADER*>(dib);
    // Whatever the file held, the DIB it gives is 24-bit with bottom-up rows.
    EXPECT_EQ(header->biBitCount, 24);
    EXPECT_GT(header->biHeight, 0) << "rows bottom-up";
    GlobalFree(dib);
    return rgb;
}
} // namespace

TEST(PictureExchange, TheProgramsDibGoesRoundThroughPngAndBmp)
{
    // An odd width: every row of the DIB has padding.
    const UINT32 w = 5, h = 3;
    const Bytes rgb = Pattern(w, h, 3);
    const Bytes dib = Dib24(rgb, w, h);
    // The count of live global blocks is taken before any conversion and checked at the end, so
    // nothing may leak.
    const long live = gf::testing::GlobalBlocksLive();
    const Bytes png = gf::imagelib::DibToPngFile(dib.data(), dib.size());
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(0, std::memcmp(png.data(), "\x89PNG", 4));
    UINT gotW = 0, gotH = 0;
    EXPECT_EQ(RgbOfFile(png, &gotW, &gotH), rgb);
    EXPECT_EQ(gotW, w);
    EXPECT_EQ(gotH, h);

    const Bytes bmp = gf::imagelib::DibToBmpFile(dib.data(), dib.size());
    // The BMP file is the DIB unchanged behind a 14-byte file header.
    ASSERT_EQ(bmp.size(), 14 + dib.size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // The pixel offset is 14 + 40 = 54 because a 24-bit DIB here has no colour table.
    EXPECT_EQ(bmp[10] | bmp[11] << 8, 14 + 40) << "the rows right after the header";
    EXPECT_EQ(0, std::memcmp(bmp.data() + 14, dib.data(), dib.size()));
    EXPECT_EQ(RgbOfFile(bmp), rgb);
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
}

TEST(PictureExchange, APaletteDibKeepsItsColoursAndATopDownOneItsRowOrder)
{
    const UINT32 w = 6, h = 2;
    const Bytes idx = IndexPattern(w, h, 4);
    const RGBQUAD palette[4] = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 250, 0}};
    HGLOBAL dib = _is5_8BitToDIB(idx.data(), w, h, w, 4, 8, palette, 0, 0);
    ASSERT_NE(dib, nullptr);
    // 40 header bytes, four palette entries of 4 bytes, and two 6-pixel rows padded to 8 bytes: 72
    // bytes in all.
    const size_t size = sizeof(BITMAPINFOHEADER) + 4 * sizeof(RGBQUAD) + 8 * h;
    Bytes want(size_t(w) * h * 3);
    for (size_t i = 0; i < idx.size(); ++i)
    {
        want[3 * i] = palette[idx[i]].rgbRed;
        want[3 * i + 1] = palette[idx[i]].rgbGreen;
        want[3 * i + 2] = palette[idx[i]].rgbBlue;
    }
    EXPECT_EQ(RgbOfFile(gf::imagelib::DibToBmpFile(dib, size)), want);
    EXPECT_EQ(RgbOfFile(gf::imagelib::DibToPngFile(dib, size)), want);
    GlobalFree(dib);

    // Rows stored top-down (a negative height) stay in their order.
    const Bytes rgb = Pattern(3, 2, 3);
    Bytes down = Dib24(rgb, 3, 2);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(down.data());
    // A negative height marks the rows as stored top-down.
    header->biHeight = -2;
    // Three pixels of 3 bytes take 9 bytes, padded to 12.
    const size_t row = 12;
    Bytes swapped(down);
    // Swapping the two bottom-up rows puts them in top-down order, matching the negative height,
    // so the picture must read back as rgb.
    std::memcpy(swapped.data() + 40, down.data() + 40 + row, row);
    std::memcpy(swapped.data() + 40 + row, down.data() + 40, row);
    EXPECT_EQ(RgbOfFile(gf::imagelib::DibToPngFile(swapped.data(), swapped.size())), rgb);
}

TEST(PictureExchange, OtherProgramsPngFilesOfEveryKindGiveTheirColours)
{
    const UINT32 w = 3, h = 2;
    const Bytes rgb = Pattern(w, h, 3);
    const Bytes rgba = Pattern(w, h, 4);
    const Bytes grey = Pattern(w, h, 1);
    const RGBQUAD palette[2] = {{0, 0, 255, 0}, {0, 255, 0, 0}};
    const Bytes idx = {0, 1, 1, 1, 0, 0};
    struct Case
    {
        const char* name;
        Bytes file;
        Bytes want;
    };
    Bytes fromRgba, fromGrey, fromPalette;
    // Expected colours per case: alpha dropped, grey copied into all three channels, palette
    // entries looked up.
    for (size_t i = 0; i < size_t(w) * h; ++i)
    {
        fromRgba.insert(fromRgba.end(), {rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]});
        fromGrey.insert(fromGrey.end(), {grey[i], grey[i], grey[i]});
        const RGBQUAD& q = palette[idx[i]];
        fromPalette.insert(fromPalette.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
    // The ninth argument is PNG's colour type: 2 RGB, 6 RGBA, 0 grey, 3 palette.
    const Case cases[] = {
        {"rgb", Encode([&](HISDEST d) { return _is5_WritePNG(d, rgb.data(), w, h, w * 3, 8, 0, nullptr, 2, 0, nullptr, 0); }),
         rgb},
        {"rgba", Encode([&](HISDEST d) { return _is5_WritePNG(d, rgba.data(), w, h, w * 4, 8, 0, nullptr, 6, 0, nullptr, 0); }),
         fromRgba},
        {"grey", Encode([&](HISDEST d) { return _is5_WritePNG(d, grey.data(), w, h, w, 8, 0, nullptr, 0, 0, nullptr, 0); }),
         fromGrey},
        {"palette", Encode([&](HISDEST d) { return _is5_WritePNG(d, idx.data(), w, h, w, 8, 2, palette, 3, 0, nullptr, 0); }),
         fromPalette},
    };
    for (const Case& c : cases)
    {
        ASSERT_FALSE(c.file.empty()) << c.name;
        EXPECT_EQ(RgbOfFile(c.file), c.want) << c.name;
    }
}

TEST(PictureExchange, DamagedFilesAndDibsGiveNothing)
{
    const long live = gf::testing::GlobalBlocksLive();
    const Bytes rgb = Pattern(4, 4, 3);
    const Bytes png = Encode([&](HISDEST d) { return _is5_WritePNG(d, rgb.data(), 4, 4, 12, 8, 0, nullptr, 2, 0, nullptr, 0); });
    const Bytes dib = Dib24(rgb, 4, 4);
    const Bytes text = {'h', 'e', 'l', 'l', 'o'};
    // Half a valid PNG, so the stream ends partway.
    const Bytes cut(png.begin(), png.begin() + long(png.size() / 2));
    EXPECT_EQ(gf::imagelib::PictureFileToDib(text.data(), text.size()), nullptr);
    EXPECT_EQ(gf::imagelib::PictureFileToDib(cut.data(), cut.size()), nullptr);
    EXPECT_EQ(gf::imagelib::PictureFileToDib(nullptr, 0), nullptr);
    const Bytes jpeg = Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), 4, 4, 24, 12, 90, nullptr, 0); });
    // A valid JPEG is refused all the same.
    EXPECT_EQ(gf::imagelib::PictureFileToDib(jpeg.data(), jpeg.size()), nullptr) << "only PNG and BMP files";
    // A DIB shorter than its header says, or with a damaged header.
    EXPECT_TRUE(gf::imagelib::DibToBmpFile(dib.data(), dib.size() - 1).empty());
    EXPECT_TRUE(gf::imagelib::DibToPngFile(dib.data(), dib.size() - 1).empty());
    EXPECT_TRUE(gf::imagelib::DibToBmpFile(dib.data(), 20).empty());
    Bytes absurd = dib;
    // A width of 0x7FFFFFFF asks for rows far beyond the buffer, so no file may come out.
    reinterpret_cast<BITMAPINFOHEADER*>(absurd.data())->biWidth = 0x7FFFFFFF;
    EXPECT_TRUE(gf::imagelib::DibToPngFile(absurd.data(), absurd.size()).empty());
    EXPECT_EQ(gf::testing::GlobalBlocksLive(), live);
}

TEST(PictureExchange, TheDamagedPngAndBmpFilesGiveABoundedPictureOrNothing)
{
    for (const char* folder : {"png", "bmp"})
        for (const auto& f : datafiles::FilesOf(folder))
        {
            const long live = gf::testing::GlobalBlocksLive();
            HGLOBAL dib = gf::imagelib::PictureFileToDib(f.bytes.data(), f.bytes.size());
            if (dib)
            {
                // Files marked to fail must not decode and files marked to read must; any other
                // file may go either way.
                EXPECT_NE(f.expect, datafiles::Expect::Fail) << f.name;
                // A picture that decodes is bounded to 2^24 pixels.
                EXPECT_LE(uint64_t(_is5_DIBWidth(dib)) * _is5_DIBHeight(dib), uint64_t(1) << 24) << f.name;
                GlobalFree(dib);
            }
            else
                EXPECT_NE(f.expect, datafiles::Expect::Read) << f.name;
            EXPECT_EQ(gf::testing::GlobalBlocksLive(), live) << f.name;
        }
}
