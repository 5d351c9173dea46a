// TIFF files opened as the program opens pictures: by the file's extension and by its
// content, with alpha (as the main image and the Image objects ask) and without, at the
// thumbnail loader's preview size. Damaged files are refused as damaged by every road
// without the memory they declare; valid ones give one picture, whatever the road.

#include "imaging/FileProblem.h"
#include "imaging/ISImageEx.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "tests/imaging/TiffDataFiles.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace
{
std::vector<BYTE> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// One way into a file: its type from the extension or from its content, alpha asked for
// or not, the preview size the thumbnail loader sets, or all of the file read into memory
// first and read from there by its extension, as the thumbnail loader reads it.
struct Road
{
    bool byExtension;
    bool alpha;
    bool preview;
    bool fromMemory = false;

    std::string Name() const
    {
        if (fromMemory)
            return "as the thumbnail loader reads it";
        return std::string(byExtension ? "by extension" : "by content") + (alpha ? ", with alpha" : "") +
               (preview ? ", at thumbnail size" : "");
    }
};

std::vector<Road> Roads()
{
    std::vector<Road> roads;
    for (bool byExtension : {true, false})
        for (bool alpha : {false, true})
            for (bool preview : {false, true})
                roads.push_back({byExtension, alpha, preview});
    roads.push_back({true, false, true, true});
    return roads;
}

int LoadBy(const Road& road, const CString& path, CISImageEx& image, bool autoOrient = false)
{
    image.m_bWantAlpha = road.alpha ? 1 : 0;
    image.m_bAutoOrient = autoOrient ? 1 : 0;
    if (road.preview)
        image.SetPreviewSize(140, 92);
    const int type = road.byExtension ? CISImageEx::FileTypeFromExtension(path) : IMAGEFILE_AUTO;
    if (!road.fromMemory)
        return image.Load(path, type, 0);
    const std::vector<BYTE> bytes = ReadBytes(path.ToUtf8());
    HISSRC src = _is5_OpenMemorySource(bytes.data(), UINT32(bytes.size()));
    const int code = image.ReadFromSource(src, type, 0);
    _is5_CloseSource(src);
    return code;
}

// The R, G, B (and A) bytes of pixel (x, y) of a 24- or 32-bit image.
const BYTE* PixelAt(const CISImageEx& image, int x, int y)
{
    return image.GetBits() + size_t(y) * image.GetRowBytes() + size_t(x) * (image.m_nBpp / 8);
}

// Sets the orientation tag (a SHORT of the first directory) of a little-endian file.
bool SetOrientation(std::vector<BYTE>& file, uint16_t value)
{
    auto le16 = [&](size_t at) { return unsigned(file[at] | file[at + 1] << 8); };
    const size_t ifd = le16(4) | size_t(le16(6)) << 16;
    for (unsigned i = 0, n = le16(ifd); i < n; ++i)
    {
        const size_t e = ifd + 2 + 12 * i;
        if (le16(e) == 274 && le16(e + 2) == 3)
        {
            file[e + 8] = BYTE(value), file[e + 9] = BYTE(value >> 8);
            return true;
        }
    }
    return false;
}
} // namespace

// The damaged files of tests/data/tiff, opened every way a picture is opened: each is
// refused with the damaged file's code, which the program reports as a damaged file,
// the image stays empty, and the refusal costs no memory of the size the file declares.
TEST(ISImageExTiff, DamagedFilesAreRefusedAsDamagedByEveryRoad)
{
    for (const tiffdata::Damaged& d : tiffdata::DamagedFiles())
        for (const Road& road : Roads())
        {
            SCOPED_TRACE(std::string(d.file) + " (" + d.declares + "), " + road.Name());
            const CString path = CString::FromUtf8(tiffdata::PathOf(d.file));
            tiffdata::PeakMemory peak;
            CISImageEx image;
            const int code = LoadBy(road, path, image);
            EXPECT_EQ(code, int(IS_ERR_BADFILE));
            EXPECT_TRUE(image.IsEmpty());
            EXPECT_EQ(DiagnosePictureFile(path, code), FileProblem::Damaged);
            if (peak.Ok())
            {
                EXPECT_LT(peak.Growth(), tiffdata::kRefusalBytes);
            }
        }
}

// Tiled files, without compression and with tiles larger than the picture, open by every
// road with their pixels.
TEST(ISImageExTiff, TiledFilesOpenWithTheirPixelsByEveryRoad)
{
    for (const tiffdata::Tiled& t : tiffdata::TiledFiles())
        for (const Road& road : Roads())
        {
            SCOPED_TRACE(std::string(t.file) + ", " + road.Name());
            CISImageEx image;
            ASSERT_EQ(LoadBy(road, CString::FromUtf8(tiffdata::PathOf(t.file)), image), 0);
            ASSERT_EQ(image.m_nWidth, int(t.bilevel ? tiffdata::kBilevelW : tiffdata::kW));
            ASSERT_EQ(image.m_nHeight, int(t.bilevel ? tiffdata::kBilevelH : tiffdata::kH));
            ASSERT_EQ(image.m_nBpp, road.alpha ? 32 : 24);
            int wrong = 0;
            for (int y = 0; y < image.m_nHeight; ++y)
                for (int x = 0; x < image.m_nWidth; ++x)
                {
                    BYTE want[3];
                    tiffdata::ExpectedRgb(t, uint32_t(x), uint32_t(y), want);
                    const BYTE* p = PixelAt(image, x, y);
                    wrong += std::memcmp(p, want, 3) != 0 || (road.alpha && p[3] != 255);
                }
            EXPECT_EQ(wrong, 0);
        }
}

// RGB with unassociated alpha in 16 bits is one picture by every road: its stored
// colours, with its alpha where alpha is asked for.
TEST(ISImageExTiff, SixteenBitRgbaGivesItsStoredColoursByEveryRoad)
{
    for (const Road& road : Roads())
    {
        SCOPED_TRACE(road.Name());
        CISImageEx image;
        ASSERT_EQ(LoadBy(road, CString::FromUtf8(tiffdata::PathOf("ok-rgba16.tif")), image), 0);
        ASSERT_EQ(image.m_nWidth, int(tiffdata::kW));
        ASSERT_EQ(image.m_nHeight, int(tiffdata::kH));
        int wrong = 0;
        for (uint32_t y = 0; y < tiffdata::kH; ++y)
            for (uint32_t x = 0; x < tiffdata::kW; ++x)
            {
                const BYTE* p = PixelAt(image, int(x), int(y));
                for (int c = 0; c < image.m_nBpp / 8; ++c)
                    wrong += p[c] != tiffdata::Sample(x, y, 1 + c);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// A Group 4 file with each orientation tag is one picture by every road: its rows as
// stored, and, where orientation is asked for, turned as a JPEG file's EXIF orientation
// turns it (3 by 180 degrees, 6 by 90 clockwise, 8 by 270; the mirrored ones as stored).
TEST(ISImageExTiff, OrientationTagIsTreatedAlikeByEveryRoad)
{
    TempDir dir;
    const std::vector<BYTE> g4 = ReadBytes(tiffdata::PathOf("ok-fax-g4.tif"));
    ASSERT_FALSE(g4.empty());
    CISImageEx stored;
    ASSERT_EQ(stored.Load(CString::FromUtf8(tiffdata::PathOf("ok-fax-g4.tif")), IMAGEFILE_TIFF, 0), 0);
    const int w = stored.m_nWidth, h = stored.m_nHeight;
    for (uint16_t orientation = 1; orientation <= 8; ++orientation)
    {
        std::vector<BYTE> file = g4;
        ASSERT_TRUE(SetOrientation(file, orientation));
        const std::string name = "g4-orientation-" + std::to_string(orientation) + ".tif";
        std::ofstream(dir.Utf8(name.c_str()), std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
        for (bool autoOrient : {false, true})
            for (const Road& road : Roads())
            {
                SCOPED_TRACE(name + ", " + road.Name() + (autoOrient ? ", turned" : ""));
                CISImageEx image;
                ASSERT_EQ(LoadBy(road, dir / name.c_str(), image, autoOrient), 0);
                // Only Load turns a picture; a read from a source gives it as stored.
                const int turn = autoOrient && !road.fromMemory ? orientation : 1;
                const bool across = turn == 6 || turn == 8;
                ASSERT_EQ(image.m_nWidth, across ? h : w);
                ASSERT_EQ(image.m_nHeight, across ? w : h);
                int wrong = 0;
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        // Where stored pixel (x, y) lands.
                        int tx = x, ty = y;
                        if (turn == 3)
                            tx = w - 1 - x, ty = h - 1 - y;
                        else if (turn == 6)
                            tx = h - 1 - y, ty = x;
                        else if (turn == 8)
                            tx = y, ty = w - 1 - x;
                        wrong += std::memcmp(PixelAt(image, tx, ty), PixelAt(stored, x, y), 3) != 0;
                    }
                EXPECT_EQ(wrong, 0);
            }
    }
}
