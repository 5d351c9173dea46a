// The archive image record: byte layout, JPEG round trip, damaged records.

#include "imaging/ISImageEx.h"

#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "platform/imagelib/ImageLibFiles.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace
{
using Bytes = std::vector<BYTE>;

// Stores CISImageEx through CISImageEx::Serialize into an in-memory CArchive and checks the record
// that results: a has-image int, then width, height, pixel size 3, JPEG length, the JPEG bytes and
// an end mark of -1. Store and LoadRecord wrap Serialize in store and load archives over a
// CMemFile. Int reads four bytes back, and Append builds ints least-significant byte first, so
// records can be inspected or forged by hand. The cases cover empty and 8-bit images, a lossy
// round trip, zero-length and mismatched JPEG data, and damaged records that must throw
// CArchiveException.
Bytes Store(CISImageEx& image)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CISImageEx::Serialize(image, ar);
        // Closing flushes the archive's buffer into the file before GetData copies it; the inner
        // scope ends the archive before that copy.
        ar.Close();
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

// Loads a record from bytes; returns the bytes consumed.
ULONGLONG LoadRecord(const Bytes& bytes, CISImageEx& image)
{
    CMemFile file(bytes.data(), UINT(bytes.size()));
    CArchive ar(&file, CArchive::load);
    CISImageEx::Serialize(image, ar);
    // Flush puts the file position back to what Serialize actually read, not how far the archive
    // buffered ahead, so GetPosition counts the bytes the record used.
    ar.Flush();
    return file.GetPosition();
}

int32_t Int(const Bytes& b, size_t at)
{
    int32_t v;
    // memcpy avoids an unaligned read and takes the bytes in host order.
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

Bytes Append(Bytes b, std::initializer_list<int32_t> ints)
{
    for (int32_t v : ints)
        for (int i = 0; i < 4; ++i)
            b.push_back(BYTE(uint32_t(v) >> (8 * i)));
    return b;
}
} // namespace

TEST(ISImageExArchive, EmptyAndNon24BitImagesStoreZeroAndEndMark)
{
    CISImageEx empty;
    // An empty image and an 8-bit one both store only has-image 0 and the end mark, 8 bytes in
    // all.
    EXPECT_EQ(Store(empty), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
    CISImageEx eight;
    ASSERT_EQ(eight.Create(3, 2, 8), 0);
    std::memset(eight.GetBits(), 1, 6);
    EXPECT_EQ(Store(eight), (Bytes{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(ISImageExArchive, TwoByTwoImageRoundTripsWithinJpegError)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(2, 2, 24), 0);
    const BYTE px[12] = {200, 30, 40, 20, 180, 60, 10, 20, 220, 250, 250, 250};
    std::memcpy(image.GetBits(), px, 12);
    const Bytes rec = Store(image);
    ASSERT_GE(rec.size(), 28u);
    EXPECT_EQ(Int(rec, 0), 1);
    EXPECT_EQ(Int(rec, 4), 2);
    EXPECT_EQ(Int(rec, 8), 2);
    EXPECT_EQ(Int(rec, 12), 3);
    const int32_t n = Int(rec, 16);
    // The JPEG length n accounts for every byte between the 20-byte header and the 4-byte end
    // mark.
    ASSERT_EQ(rec.size(), size_t(20 + n + 4));
    EXPECT_EQ(rec[20], 0xFF);
    EXPECT_EQ(rec[21], 0xD8) << "a complete JPEG file follows the length";
    EXPECT_EQ(Int(rec, 20 + size_t(n)), -1);

    // A reduction chosen for an earlier preview read must not shrink the record.
    _is5_SetJPGDCTScaleFactors(1, 8);
    CISImageEx back;
    EXPECT_EQ(LoadRecord(rec, back), rec.size());
    ASSERT_FALSE(back.IsEmpty());
    EXPECT_EQ(back.m_nWidth, 2);
    EXPECT_EQ(back.m_nHeight, 2);
    EXPECT_EQ(back.m_nBpp, 24);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(back.GetBits()[i], px[i], 10) << i;
}

TEST(ISImageExArchive, ZeroLengthRecordGivesStoredSizeWithBlackPixelsAndConsumes24Bytes)
{
    // Six ints make 24 bytes: has-image 1, 3 wide, 2 high, pixel size 3, length 0, end mark; 3 x 2
    // x 3 gives the 18 zero bytes checked below.
    const Bytes rec = Append({}, {1, 3, 2, 3, 0, -1});
    CISImageEx image;
    EXPECT_EQ(LoadRecord(rec, image), 24u);
    EXPECT_EQ(image.m_nWidth, 3);
    EXPECT_EQ(image.m_nHeight, 2);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(image.GetBits()[i], 0);
}

TEST(ISImageExArchive, JpegOfAnotherSizeLeavesBlackPixelsAndKeepsPosition)
{
    CISImageEx small;
    ASSERT_EQ(small.Create(2, 2, 24), 0);
    std::memset(small.GetBits(), 200, 12);
    Bytes rec = Store(small);
    // Byte 4 is the low byte of the stored width, so the header now says 4 x 2 while the JPEG is 2
    // x 2; the stored size wins and pixels stay black.
    rec[4] = 4; // the stored width no longer matches the JPEG
    CISImageEx image;
    EXPECT_EQ(LoadRecord(rec, image), rec.size());
    EXPECT_EQ(image.m_nWidth, 4);
    EXPECT_EQ(image.GetBits()[0], 0);
}

TEST(ISImageExArchive, HasImageZeroLeavesTheImageAsItWas)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(1, 1, 24), 0);
    image.GetBits()[0] = 77;
    // Has-image 0 and the end mark are 8 bytes, and the existing 1 x 1 image keeps its pixel.
    EXPECT_EQ(LoadRecord(Append({}, {0, -1}), image), 8u);
    EXPECT_EQ(image.m_nWidth, 1);
    EXPECT_EQ(image.GetBits()[0], 77);
}

TEST(ISImageExArchive, DamagedSizesAndTruncationThrowWithoutHugeAllocations)
{
    struct Case
    {
        const char* name;
        Bytes rec;
    };
    // Each record must throw before any allocation: 100000 x 100000 x 3 would need 30 gigabytes,
    // and the last three cases end early or claim more bytes than exist.
    const Case cases[] = {
        {"giant dimensions", Append({}, {1, 100000, 100000, 3, 10, -1})},
        {"20000 x 20000 without JPEG bytes", Append({}, {1, 20000, 20000, 3, 0, -1})},
        {"20000 x 20000 from 12 JPEG bytes", Append({}, {1, 20000, 20000, 3, 12, 0, 0, 0, -1})},
        {"negative width", Append({}, {1, -5, 2, 3, 0, -1})},
        {"pixel size 7", Append({}, {1, 2, 2, 7, 0, -1})},
        {"negative length", Append({}, {1, 2, 2, 3, -8, -1})},
        {"length beyond the data", Append({}, {1, 2, 2, 3, 0x7FFFFFF0, 1, 2, 3})},
        {"no end mark", Append({}, {1, 2, 2, 3, 0})},
        {"nothing after has-image", Append({}, {1})},
    };
    for (const Case& c : cases)
    {
        CISImageEx image;
        EXPECT_THROW(LoadRecord(c.rec, image), CArchiveException) << c.name;
    }
}

TEST(ISImageExArchive, ImageTooWideForJpegFailsTheStore)
{
    CISImageEx image;
    // 70000 is beyond the 65535-pixel width a JPEG frame can hold, so the store throws instead of
    // writing a record.
    ASSERT_EQ(image.Create(70000, 1, 24), 0);
    std::memset(image.GetBits(), 0, 70000 * 3);
    EXPECT_THROW(Store(image), CArchiveException) << "no record of undefined pixels is written";
}
