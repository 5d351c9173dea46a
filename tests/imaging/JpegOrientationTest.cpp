// EXIF orientation of JPEG files, and Load turning camera pictures upright.

#include "imaging/ISImageEx.h"
#include "imaging/JpegOrientation.h"
#include "tests/DataFiles.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// A tag and its SHORT value, written by ExifSegment as an entry with a count of 1.
struct Entry
{
    uint16_t tag;
    uint16_t value;
};

// Intel order ("II") puts the low byte first, Motorola order ("MM") the high byte first.
void Put16(Bytes& b, bool intel, unsigned v)
{
    if (intel)
        b.insert(b.end(), {BYTE(v), BYTE(v >> 8)});
    else
        b.insert(b.end(), {BYTE(v >> 8), BYTE(v)});
}

// Two Put16 calls in the order of the byte order give the whole word in that order: 8 becomes 08
// 00 00 00 for II and 00 00 00 08 for MM.
void Put32(Bytes& b, bool intel, uint32_t v)
{
    Put16(b, intel, intel ? v & 0xFFFF : v >> 16);
    Put16(b, intel, intel ? v >> 16 : v & 0xFFFF);
}

// An APP1 segment holding TIFF data with one directory at offset 8 (the header may claim
// another offset); `cut` bytes are dropped from the end of the data.
Bytes ExifSegment(bool intel, const std::vector<Entry>& entries, uint32_t claimedOffset = 8, size_t cut = 0)
{
    // Header of 8 bytes: byte order, the magic 42 and the offset of the directory, which is
    // written right after at offset 8 whatever offset is claimed.
    Bytes tiff = intel ? Bytes{'I', 'I'} : Bytes{'M', 'M'};
    Put16(tiff, intel, 42);
    Put32(tiff, intel, claimedOffset);
    Put16(tiff, intel, unsigned(entries.size()));
    // Each entry takes 12 bytes: tag, type, count, then the value in the first two bytes of the
    // four-byte value field and zero padding.
    for (const Entry& e : entries)
    {
        Put16(tiff, intel, e.tag);
        Put16(tiff, intel, 3); // SHORT
        Put32(tiff, intel, 1);
        Put16(tiff, intel, e.value);
        Put16(tiff, intel, 0);
    }
    // The offset of a next directory is zero, so the data ends after one directory; one entry
    // makes it 8 + 2 + 12 + 4 = 26 bytes.
    Put32(tiff, intel, 0);
    tiff.resize(tiff.size() - cut);
    Bytes seg = {0xFF, 0xE1};
    // The JPEG length is always big-endian and counts itself (2) and "Exif\0\0" (6) besides the
    // TIFF data. In the returned bytes the marker is at 0, the length at 2, "Exif" at 4, the byte
    // order at 10 and the magic at 12, which the "bad magic", "not Exif" and "segment longer"
    // cases below change in place.
    Put16(seg, false, unsigned(tiff.size() + 8));
    seg.insert(seg.end(), {'E', 'x', 'i', 'f', 0, 0});
    seg.insert(seg.end(), tiff.begin(), tiff.end());
    return seg;
}

Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const Bytes kSoi = {0xFF, 0xD8};
const Bytes kJfif = {0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0};
const Bytes kEoi = {0xFF, 0xD9};
// An APP1 segment that is not EXIF (XMP), a comment and the start of the scan.
const Bytes kXmp = {0xFF, 0xE1, 0x00, 0x0E, 'h', 't', 't', 'p', ':', '/', '/', 'n', 's', '.', 0, 0};
// Length 5 counts its own two bytes and the three characters.
const Bytes kComment = {0xFF, 0xFE, 0x00, 0x05, 'h', 'i', '!'};
// A start-of-scan header; a segment placed after it stands inside the image data.
const Bytes kScan = {0xFF, 0xDA, 0x00, 0x08, 1, 1, 0, 0, 63, 0};

class JpegOrientation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the Xs with a new, unique directory per test, removed again by
        // TearDown.
        char tmpl[] = "/tmp/gf_orient_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    // Every case writes to the same name, so each write replaces the file of the case before.
    CString Write(const std::string& name, const Bytes& b) const
    {
        std::ofstream(m_dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        return CString::FromUtf8(m_dir + "/" + name);
    }

    std::string m_dir;
};
} // namespace

TEST_F(JpegOrientation, ReadsTheFirstExifSegmentBeforeTheImageData)
{
    // The first tag is not orientation (0x0112); it stands in front of the orientation entry or
    // alone in the segment.
    const Entry other{0x010F, 5}, six{0x0112, 6};
    struct Case
    {
        const char* what;
        Bytes file;
        int expected;
    };
    // Only an orientation of 0 to 8 in the first EXIF segment before the scan or the end of the
    // image is returned; a value past 8 or with its high byte set, a segment or length that does
    // not fit the file, or a directory or entry not wholly inside the segment gives 0. With offset
    // 30 the directory starts past the 26 bytes of data; with the cut of 6 the second entry ends 2
    // bytes past the data.
    const Case cases[] = {
        {"MM, 6", Cat({kSoi, ExifSegment(false, {six}), kEoi}), 6},
        {"II, 6", Cat({kSoi, ExifSegment(true, {six}), kEoi}), 6},
        {"II, after another entry", Cat({kSoi, ExifSegment(true, {other, {0x0112, 8}})}), 8},
        {"MM, 1", Cat({kSoi, ExifSegment(false, {{0x0112, 1}})}), 1},
        {"stored 0", Cat({kSoi, ExifSegment(true, {{0x0112, 0}})}), 0},
        {"JFIF APP0 first", Cat({kSoi, kJfif, ExifSegment(false, {six}), kEoi}), 6},
        {"JFIF, XMP APP1, comment, then EXIF", Cat({kSoi, kJfif, kXmp, kComment, ExifSegment(true, {{0x0112, 8}})}), 8},
        {"fill bytes and a restart marker before it", Cat({kSoi, {0xFF, 0xFF, 0xD0}, kJfif, ExifSegment(false, {six})}), 6},
        {"the first EXIF segment decides", Cat({kSoi, ExifSegment(false, {other}), ExifSegment(false, {six})}), 0},
        {"EXIF after the image data starts", Cat({kSoi, kJfif, kScan, ExifSegment(false, {six})}), 0},
        {"EXIF after the end of the image", Cat({kSoi, kEoi, ExifSegment(false, {six})}), 0},
        {"JFIF longer than the file", Cat({kSoi, {0xFF, 0xE0, 0xFF, 0xF0}, ExifSegment(false, {six})}), 0},
        {"segment length 1", Cat({kSoi, {0xFF, 0xE0, 0x00, 0x01}, ExifSegment(false, {six})}), 0},
        {"no marker after JFIF", Cat({kSoi, kJfif, {0x00}, ExifSegment(false, {six})}), 0},
        {"MM, 3 after JFIF", Cat({kSoi, kJfif, ExifSegment(false, {{0x0112, 3}})}), 3},
        {"value 9", Cat({kSoi, ExifSegment(true, {{0x0112, 9}})}), 0},
        {"high byte set (II)", Cat({kSoi, ExifSegment(true, {{0x0112, 0x0106}})}), 0},
        {"high byte set (MM)", Cat({kSoi, ExifSegment(false, {{0x0112, 0x0106}})}), 0},
        {"offset 70000", Cat({kSoi, ExifSegment(true, {six}, 70000)}), 0},
        {"offset past the entry count", Cat({kSoi, ExifSegment(true, {six}, 30)}), 0},
        {"entry cut by the segment end", Cat({kSoi, ExifSegment(false, {other, six}, 8, 6)}), 0},
        {"no tag", Cat({kSoi, ExifSegment(false, {other})}), 0},
        {"bad magic", Cat({kSoi, [] { Bytes s = ExifSegment(true, {{0x0112, 6}}); s[12] = 43; return s; }()}), 0},
        {"not Exif", Cat({kSoi, [] { Bytes s = ExifSegment(true, {{0x0112, 6}}); s[4] = 'e'; return s; }()}), 0},
        {"segment longer than the file", [] { Bytes s = Cat({kSoi, ExifSegment(false, {{0x0112, 6}})}); s[5] += 40; return s; }(), 0},
        {"segment length 7", Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0, 7, 'E', 'x', 'i', 'f', 0, 0, 0, 0, 0, 0}, 0},
    };
    // One reader serves every case, so nothing from an earlier file may carry into the next.
    CJpegOrientation reader;
    for (const Case& c : cases)
        EXPECT_EQ(reader.ReadOrientation(Write("case.jpg", c.file)), c.expected) << c.what;
}

TEST_F(JpegOrientation, ShortOrMissingFilesSetEof)
{
    CJpegOrientation reader;
    // An empty file, a file ending right after a marker's first byte and one ending inside a
    // length each run out of bytes.
    for (const Bytes& file : {Bytes{}, Bytes{0xFF, 0xD8, 0xFF}, Bytes{0xFF, 0xD8, 0xFF, 0xE1, 0x00}})
    {
        EXPECT_EQ(reader.ReadOrientation(Write("short.jpg", file)), 0) << file.size();
        EXPECT_TRUE(reader.m_bEof) << file.size();
    }
    EXPECT_EQ(reader.ReadOrientation(CString::FromUtf8(m_dir + "/missing.jpg")), 0);
    EXPECT_TRUE(reader.m_bEof);
    // A complete file clears the flag again.
    EXPECT_EQ(reader.ReadOrientation(Write("ok.jpg", Cat({kSoi, ExifSegment(true, {{0x0112, 3}})}))), 3);
    EXPECT_FALSE(reader.m_bEof);
}

TEST_F(JpegOrientation, ReadWordIsBigEndian)
{
    const CString path = Write("w.bin", {0x12, 0x34, 0x56});
    CJpegOrientation reader;
    // The file is opened here directly so that ReadWord and ReadByte can be called without
    // ReadOrientation.
    reader.m_pFile = std::fopen(path.ToUtf8().c_str(), "rb");
    ASSERT_NE(reader.m_pFile, nullptr);
    EXPECT_EQ(reader.ReadWord(), 0x1234);
    EXPECT_FALSE(reader.m_bEof);
    // With one byte left the word reads as 0 and sets m_bEof; the following ReadByte also gives 0.
    EXPECT_EQ(reader.ReadWord(), 0); // one byte left
    EXPECT_TRUE(reader.m_bEof);
    EXPECT_EQ(reader.ReadByte(), 0);
}

TEST_F(JpegOrientation, LoadTurnsTaggedJpegsUpright)
{
    // 16 x 8, left half dark, right half light.
    CISImageEx src;
    ASSERT_EQ(src.Create(16, 8, 24), 0);
    // 16 pixels of 3 bytes make rows of 48 bytes, a multiple of 4, so (y * 16 + x) * 3 assumes no
    // row padding.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            std::memset(src.GetBits() + (y * 16 + x) * 3, x < 8 ? 30 : 220, 3);
    const CString plain = CString::FromUtf8(m_dir + "/plain.jpg");
    ASSERT_EQ(src.Save(plain, IMAGEFILE_JPG), 0);
    std::ifstream in(plain.ToUtf8(), std::ios::binary);
    const Bytes jpeg((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GT(jpeg.size(), 2u);

    struct Case
    {
        int orientation;
        int autoOrient;
        int width, height;
        // The halves are 30 and 220; after JPEG coding the checks accept below 100 as dark and
        // above 150 as light.
        bool darkFirst; // dark at the top (tall results) or the left (wide results)
    };
    // Only 3, 6 and 8 turn the picture, and only with m_bAutoOrient set: 6 turns 90 degrees
    // clockwise, putting the left (dark) half on top of an 8 x 16 picture, 8 puts it at the bottom
    // and 3 on the right. Mirrored orientations 2, 5 and 7 keep the stored picture.
    const Case cases[] = {
        {6, 1, 8, 16, true}, {8, 1, 8, 16, false}, {3, 1, 16, 8, false},
        {6, 0, 16, 8, true}, {2, 1, 16, 8, true}, {5, 1, 16, 8, true}, {7, 1, 16, 8, true},
    };
    // The EXIF segment right after the start, and after the JFIF segment the encoder wrote,
    // as most cameras and editors place it.
    const size_t jfifEnd = 4 + size_t(jpeg[4]) * 256 + jpeg[5];
    ASSERT_EQ(jpeg[3], 0xE0) << "the encoder writes a JFIF segment first";
    for (bool afterJfif : {false, true})
        for (const Case& c : cases)
        {
            const Bytes exif = ExifSegment(false, {{0x0112, uint16_t(c.orientation)}});
            // Before the JFIF segment the tagged file takes the place of the encoder's start
            // marker (its first two bytes); after it the segment is spliced in at jfifEnd, the 4
            // bytes of marker and APP0 marker plus the big-endian APP0 length.
            const Bytes tagged =
                afterJfif ? Cat({Bytes(jpeg.begin(), jpeg.begin() + long(jfifEnd)), exif, Bytes(jpeg.begin() + long(jfifEnd), jpeg.end())})
                          : Cat({kSoi, exif, Bytes(jpeg.begin() + 2, jpeg.end())});
            SCOPED_TRACE(::testing::Message() << "orientation " << c.orientation << (afterJfif ? " after JFIF" : ""));
            CISImageEx img;
            img.m_bAutoOrient = c.autoOrient;
            ASSERT_EQ(img.Load(Write("tagged.jpg", tagged), IMAGEFILE_AUTO, 0), 0);
            ASSERT_EQ(img.m_nWidth, c.width);
            ASSERT_EQ(img.m_nHeight, c.height);
            const BYTE* px = img.GetBits();
            // First pixel against the pixel at the far end of the axis that carries the halves.
            const int farIndex = c.height > c.width ? (c.height - 1) * c.width : c.width - 1;
            const int first = px[0], far = px[farIndex * 3];
            EXPECT_EQ(first < 100, c.darkFirst) << " first " << first;
            EXPECT_EQ(far > 150, c.darkFirst) << " far " << far;
        }
}

// The files of tests/data/exif end their names with the orientation they carry, before the
// image data: 0 where there is none. A quarter turn opens them 8 x 16 instead of 16 x 8.
TEST(JpegOrientationDataFiles, OrientationsAreReadWhereverTheExifSegmentStands)
{
    const auto files = datafiles::FilesOf("exif");
    ASSERT_FALSE(files.empty());
    CJpegOrientation reader;
    for (const auto& f : files)
    {
        const size_t dot = f.name.rfind('.');
        ASSERT_NE(dot, std::string::npos) << f.name;
        ASSERT_GT(dot, 0u) << f.name;
        // The digit just before the extension is the expected orientation, so a name ending
        // "6.jpg" expects 6.
        const int expected = f.name[dot - 1] - '0';
        const CString path = CString::FromUtf8(f.path);
        EXPECT_EQ(reader.ReadOrientation(path), expected) << f.name;

        CISImageEx img;
        img.m_bAutoOrient = 1;
        ASSERT_EQ(img.Load(path, IMAGEFILE_AUTO, 0), 0) << f.name;
        // A quarter turn either way, 6 or 8, swaps width and height of the 16 x 8 picture.
        const bool turned = expected == 6 || expected == 8;
        EXPECT_EQ(img.m_nWidth, turned ? 8 : 16) << f.name;
        EXPECT_EQ(img.m_nHeight, turned ? 16 : 8) << f.name;
    }
}
