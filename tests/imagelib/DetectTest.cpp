// Format detection by content, with the extension deciding only for formats without a
// signature.

#include "CodecTestSupport.h"

#include "platform/imagelib/ImageLibIo.h"

using namespace codectest;

namespace
{
// Checks that _is5_GuessFileType recognises formats from their bytes. The output of each writer is
// recognised under a neutral .dat name. A TGA whose footer has been cut off is recognised only
// through its .TGA extension, and a Photo CD image through the string written at offset 0x800.
// Guess wraps a buffer in a memory source, asks for the format code and checks that the read
// position is back at 0 before the source is closed.
UINT32 Guess(const Bytes& b, const char16_t* path)
{
    HISSRC s = _is5_OpenMemorySource(b.data(), UINT32(b.size()));
    const UINT32 code = _is5_GuessFileType(s, path);
    EXPECT_EQ(s->Tell(), 0u) << "the source is left at its start";
    _is5_CloseSource(s);
    return code;
}
} // namespace

TEST(Detect, WrittenFilesAreRecognisedWhateverTheirName)
{
    const Bytes rgb = Pattern(4, 3, 3);
    const Bytes idx = IndexPattern(4, 3, 2);
    const std::vector<RGBQUAD> pal = Palette(256);
    struct Row
    {
        const char* name;
        UINT32 code;
        Bytes file;
    };
    const Row rows[] = {
        {"jpeg", IS_FMT_JPG,
         Encode([&](HISDEST d) { return _is5_WriteJPG(d, rgb.data(), 4, 3, 24, 12, 90, nullptr, 0); })},
        {"png", IS_FMT_PNG,
         Encode([&](HISDEST d)
                { return _is5_WritePNG(d, rgb.data(), 4, 3, 12, 8, 0, nullptr, 2, 0, nullptr, 0); })},
        {"gif", IS_FMT_GIF,
         Encode([&](HISDEST d) { return _is5_WriteGIF(d, idx.data(), 4, 3, 4, 0, -1, 8, pal.data(), 0); })},
        {"tiff", IS_FMT_TIFF,
         Encode([&](HISDEST d)
                { return _is5_WriteTIFF(d, rgb.data(), 4, 3, 24, 12, nullptr, 1, nullptr, 0); })},
        {"bmp", IS_FMT_BMP,
         Encode([&](HISDEST d)
                { return _is5_WriteBMP(d, rgb.data(), 4, 3, 24, 12, 0, nullptr, nullptr, 0); })},
        {"pcx", IS_FMT_PCX,
         Encode([&](HISDEST d) { return _is5_WritePCX(d, rgb.data(), 4, 3, 24, 12, nullptr, nullptr, 0); })},
        {"psd", IS_FMT_PSD,
         Encode([&](HISDEST d) { return _is5_WritePSD(d, rgb.data(), 4, 3, 24, 12, nullptr, 0); })},
        {"tga with footer", IS_FMT_TGA,
         Encode([&](HISDEST d) { return _is5_WriteTGA(d, rgb.data(), 4, 3, 24, 12, nullptr, nullptr, 0); })},
        {"wbmp of exact size", IS_FMT_WBMP,
         Encode([&](HISDEST d) { return _is5_WriteWBMP(d, idx.data(), 4, 3, 4, 0); })},
        {"wmf", IS_FMT_WMF,
         Encode([&](HISDEST d) { return _is5_WriteRGBToMetafile(d, rgb.data(), 4, 3, 12, 0, 0); })},
        {"emf", IS_FMT_EMF,
         Encode([&](HISDEST d) { return _is5_WriteRGBToMetafile(d, rgb.data(), 4, 3, 12, 1, 0); })},
    };
    for (const Row& r : rows)
    {
        ASSERT_FALSE(r.file.empty()) << r.name;
        // The path ends in .dat, so each match can only come from the bytes the writer produced.
        EXPECT_EQ(Guess(r.file, u"/some/file.dat"), r.code) << r.name;
    }
}

TEST(Detect, TgaWithoutFooterNeedsItsExtension)
{
    const Bytes rgb = Pattern(4, 3, 3);
    Bytes tga =
        Encode([&](HISDEST d) { return _is5_WriteTGA(d, rgb.data(), 4, 3, 24, 12, nullptr, nullptr, 0); });
    // A TGA footer is 26 bytes long, so removing it leaves the file with nothing in its content to
    // recognise.
    tga.resize(tga.size() - 26); // drop the footer
    EXPECT_EQ(Guess(tga, u"x.dat"), IS_FMT_UNKNOWN);
    // The same bytes pass once the extension names the format, and the uppercase .TGA must still
    // match.
    EXPECT_EQ(Guess(tga, u"x.TGA"), IS_FMT_TGA);
}

TEST(Detect, PhotoCdSignatureAndUnknownContent)
{
    Bytes pcd(0x900, 0);
    // Every byte apart from this string is zero, so only the string at 0x800 can produce the
    // match.
    std::memcpy(pcd.data() + 0x800, "PCD_IPI", 7);
    EXPECT_EQ(Guess(pcd, u"img0001.pcd"), IS_FMT_PCD);
    // The extension does not rescue content that fails its own format's signature: text named .jpg
    // and an empty buffer named .png both stay unknown.
    EXPECT_EQ(Guess(Bytes{'h', 'e', 'l', 'l', 'o'}, u"x.jpg"), IS_FMT_UNKNOWN);
    EXPECT_EQ(Guess(Bytes{}, u"x.png"), IS_FMT_UNKNOWN);
}
