/*
 * Checks CQuickBitmap, a 32-bit BGRA image behind a BITMAPINFOHEADER whose stored row 0 is the
 * bottom line of the picture, and the free function AllOpaque. It covers how Create, CreateLike,
 * Attach, Free and CopyFrom treat blocks, sizes and tags, the size limit and failed allocations,
 * and conversions to and from top-down buffers. It also covers placement, checkerboards, alpha
 * operations, drawing, cropping, resizing and fitting. At and Put address a pixel by column and
 * stored row, and MakeIndexed gives every pixel values that name its position. Tests that change
 * the thread limit or vector width through the gf hooks set them back at the end.
 */
#include "imaging/QuickBitmap.h"

#include "tests/support/AddressSpaceCap.h"
#include "tests/support/HugePages.h"
#include "imaging/QuickBitmap24.h"
#include "imaging/QuickBitmap8.h"

#include "platform/base/Exceptions.h"
#include "platform/base/Simd.h"
#include "platform/base/ThreadPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
// Holding the channels as ints lets gtest compare whole pixels and print them as numbers.
typedef std::array<int, 4> QbPx; // B, G, R, A

QbPx At(const CQuickBitmap& img, int x, int storedRow)
{
    // The offset is formed in size_t, so it does not overflow int on large images; there is no
    // bounds check.
    const BYTE* p = img.GetBits() + ((size_t)storedRow * img.GetWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

void Put(CQuickBitmap& img, int x, int storedRow, QbPx v)
{
    // Same layout as At: 4 bytes per pixel, rows packed without padding; each value keeps only its
    // low byte.
    BYTE* p = img.GetBits() + ((size_t)storedRow * img.GetWidth() + x) * 4;
    for (int c = 0; c < 4; c++)
        p[c] = (BYTE)v[c];
}

// A w x h image whose pixel (x, stored row y) is (x, y, 10 * x + y, 200 + x).
void MakeIndexed(CQuickBitmap& img, int w, int h)
{
    // Pixel (2, stored row 1) becomes B 2, G 1, R 21, A 202, the value later tests check after
    // failed operations. The bytes stay exact only while 10 * x + y and 200 + x fit in a byte.
    img.Create(w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            Put(img, x, y, {x, y, 10 * x + y, 200 + x});
}

// B, G, R of a row of pixels, as 0 (second colour) or 1 (first colour) per pixel.
std::vector<int> PhaseRow(const CQuickBitmap& img, int storedRow, COLORREF first)
{
    // Only the red byte is compared, so the two colours must differ in red.
    std::vector<int> out;
    for (int x = 0; x < img.GetWidth(); x++)
        out.push_back(At(img, x, storedRow)[2] == GetRValue(first) ? 1 : 0);
    return out;
}

// Turns a row of phases into the lengths of its runs: {0, 0, 1, 1, 1} gives {2, 3}, and an empty
// row gives no runs.
std::vector<int> Bands(const std::vector<int>& phases)
{
    std::vector<int> bands;
    for (size_t i = 0; i < phases.size(); i++)
    {
        // A run begins at the first element and wherever the phase changes; back() is then the run
        // being counted.
        if (i == 0 || phases[i] != phases[i - 1])
            bands.push_back(0);
        bands.back()++;
    }
    return bands;
}
} // namespace

// A default image has no bits and no header, and reports 32 bits per pixel, tint 0, caching off
// (m_bNoCache 1), the RGB model and channel 0.
TEST(QuickBitmap, ConstructedEmpty)
{
    CQuickBitmap img;
    EXPECT_FALSE(img.IsValid());
    EXPECT_EQ(img.GetBits(), nullptr);
    EXPECT_EQ(img.m_pInfoHeader, nullptr);
    EXPECT_EQ(img.GetWidth(), 0);
    EXPECT_EQ(img.GetHeight(), 0);
    EXPECT_EQ(img.m_nBitCount, 32);
    EXPECT_EQ(img.m_crTint, 0u);
    EXPECT_EQ(img.m_bNoCache, 1);
    EXPECT_EQ(img.m_nColorModel, COLORMODEL_RGB);
    EXPECT_EQ(img.m_nChannel, 0);
}

TEST(QuickBitmap, CreateZeroFillsAndBuildsTheHeader)
{
    CQuickBitmap img;
    img.Create(3, 2);
    ASSERT_TRUE(img.IsValid());
    for (int i = 0; i < 3 * 2 * 4; i++)
        ASSERT_EQ(img.GetBits()[i], 0);
    const BITMAPINFOHEADER* h = img.m_pInfoHeader;
    ASSERT_NE(h, nullptr);
    // 40 is sizeof(BITMAPINFOHEADER). A positive biHeight marks a bottom-up DIB, matching stored
    // row 0 being the bottom, and BI_RGB allows biSizeImage 0.
    EXPECT_EQ(h->biSize, 40u);
    EXPECT_EQ(h->biWidth, 3);
    EXPECT_EQ(h->biHeight, 2);
    EXPECT_EQ(h->biPlanes, 1);
    EXPECT_EQ(h->biBitCount, 32);
    EXPECT_EQ(h->biCompression, (DWORD)BI_RGB);
    EXPECT_EQ(h->biSizeImage, 0u);
}

TEST(QuickBitmap, CreateAtTheSameSizeReusesTheBlock)
{
    CQuickBitmap img;
    img.Create(3, 2);
    img.Fill(RGB(1, 2, 3), 4);
    BYTE* block = img.GetBits();
    // Same size: the block is kept and zeroed again, unlike with CreateLike, which keeps the
    // bytes.
    img.Create(3, 2);
    EXPECT_EQ(img.GetBits(), block);
    for (int i = 0; i < 3 * 2 * 4; i++)
        ASSERT_EQ(block[i], 0);
    // 2 x 3 has the same 24 bytes as 3 x 2, yet the header still takes the new width and height.
    img.Create(2, 3);
    EXPECT_EQ(img.m_pInfoHeader->biWidth, 2);
    EXPECT_EQ(img.m_pInfoHeader->biHeight, 3);
}

TEST(QuickBitmap, LargeBlocksLieOnHugePageBoundariesAndStartZeroed)
{
    // 2000 x 1500 x 4 bytes: past the size from which blocks are aligned to huge pages.
    CQuickBitmap img;
    img.Create(2000, 1500);
    const BYTE* bits = img.GetBits();
    // 2u << 20 is 2 MiB, and the block's address must be a multiple of it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bits) % (2u << 20), 0u);
    const size_t bytes = size_t(2000) * 1500 * 4;
    EXPECT_EQ(std::count(bits, bits + bytes, BYTE(0)), ptrdiff_t(bytes));
    img.Fill(RGB(1, 2, 3), 4);
    // Recreating at the same size keeps the aligned block and zeroes all 12,000,000 bytes again.
    img.Create(2000, 1500);
    EXPECT_EQ(img.GetBits(), bits);
    EXPECT_EQ(std::count(bits, bits + bytes, BYTE(0)), ptrdiff_t(bytes));

    // Copies onto a new size and resized blocks are aligned too, and fully written.
    CQuickBitmap small, copy;
    MakeIndexed(small, 3, 2);
    // copy first holds a 3 x 2 block, so copying the large image into it needs a new block.
    copy.CopyFrom(&small);
    img.Fill(RGB(9, 8, 7), 6);
    copy.CopyFrom(&img);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(copy.GetBits()) % (2u << 20), 0u);
    EXPECT_EQ(std::memcmp(copy.GetBits(), img.GetBits(), bytes), 0);
    // 1800 x 1700 x 4 = 12,240,000 bytes; the resized block must be aligned as well.
    small.Resize(1800, 1700);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small.GetBits()) % (2u << 20), 0u);
}

TEST(QuickBitmap, LargeBlocksAreMarkedForHugePages)
{
    CQuickBitmap img;
    img.Create(2000, 1500);
    // Probed at the block's first byte, which the alignment checked in the test above places on a
    // huge-page boundary.
    const auto marked = MarkedForHugePages(img.GetBits());
    if (!marked)
        GTEST_SKIP() << "the kernel does not tell which mappings are marked for huge pages "
                        "(no /proc/self/smaps or no transparent huge pages)";
    EXPECT_TRUE(*marked);
}

TEST(QuickBitmap, CreateLikeTakesSizeAndTagsAndKeepsABlockOfTheSameSize)
{
    CQuickBitmap src, out;
    MakeIndexed(src, 5, 3);
    src.m_nColorModel = COLORMODEL_LAB;
    src.m_nChannel = 2;
    // Takes the width, height, m_nColorModel and m_nChannel from src.
    out.CreateLike(&src);
    ASSERT_TRUE(out.IsValid());
    EXPECT_EQ(out.GetWidth(), 5);
    EXPECT_EQ(out.GetHeight(), 3);
    EXPECT_EQ(out.m_pInfoHeader->biWidth, 5);
    EXPECT_EQ(out.m_nColorModel, COLORMODEL_LAB);
    EXPECT_EQ(out.m_nChannel, 2);
    // At the same size the block and its bytes stay: the caller overwrites them.
    out.Fill(RGB(1, 2, 3), 4);
    BYTE* block = out.GetBits();
    src.m_nColorModel = COLORMODEL_RGB;
    out.CreateLike(&src);
    EXPECT_EQ(out.GetBits(), block);
    // Fill(RGB(1, 2, 3), 4) stored B 3, G 2, R 1, A 4. The second CreateLike leaves those bytes as
    // they were while taking the new model.
    EXPECT_EQ(At(out, 4, 2), (QbPx{3, 2, 1, 4}));
    EXPECT_EQ(out.m_nColorModel, COLORMODEL_RGB);
    // An invalid source or the image itself changes nothing.
    CQuickBitmap empty;
    out.CreateLike(&empty);
    out.CreateLike(&out);
    out.CreateLike(nullptr);
    EXPECT_EQ(out.GetBits(), block);
    EXPECT_EQ(out.GetWidth(), 5);
}

TEST(QuickBitmap, CreateWithAZeroSideLeavesAnInvalidImage)
{
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-3, 4}})
    {
        CQuickBitmap img;
        img.Create(2, 2);
        img.m_nColorModel = COLORMODEL_LAB;
        // Zero or negative sides do not throw: the old 2 x 2 block is released, while the tag set
        // before it survives.
        EXPECT_NO_THROW(img.Create(w, h));
        EXPECT_FALSE(img.IsValid());
        EXPECT_EQ(img.GetBits(), nullptr);
        EXPECT_EQ(img.m_nColorModel, COLORMODEL_LAB);
    }
}

TEST(QuickBitmap, SizesBeyondThirtyOneBitsRaiseMemoryException)
{
    // 23171^2 * 4 is just over 2^31; 100000^2 * 4 overflows 32 bits altogether.
    for (auto [w, h] : {std::pair{23171, 23171}, {100000, 100000}, {65536, 8192}, {INT32_MAX, 2}})
    {
        CQuickBitmap img;
        img.Create(2, 2);
        // 65536 x 8192 x 4 is exactly 2^31 and still raises, so the limit lies below 2^31 bytes;
        // INT32_MAX x 2 overflows even as a pixel count. Each failure leaves the image invalid,
        // not at its old 2 x 2 size.
        EXPECT_THROW(img.Create(w, h), CMemoryException) << w << "x" << h;
        EXPECT_FALSE(img.IsValid());
    }
    // Conversions create the image and so raise the same way.
    CQuickBitmap img;
    img.Create(4, 4);
    // The oversized request raises although the source is null, and the old 4 x 4 pixels are gone
    // afterwards.
    EXPECT_THROW(img.SetFromBGRA(nullptr, 65536, 8192), CMemoryException);
    EXPECT_FALSE(img.IsValid());
}

TEST(QuickBitmap, ResizeBeyondTheLimitRaisesAndLeavesTheImage)
{
    CQuickBitmap img;
    MakeIndexed(img, 3, 2);
    BYTE* block = img.GetBits();
    // 50000^2 * 4 = 10^10 bytes. Afterwards the block, the width and indexed pixel (2, 1) are all
    // unchanged.
    EXPECT_THROW(img.Resize(50000, 50000), CMemoryException);
    EXPECT_EQ(img.GetBits(), block);
    EXPECT_EQ(img.GetWidth(), 3);
    EXPECT_EQ(At(img, 2, 1), (QbPx{2, 1, 21, 202}));
}

TEST(QuickBitmap, ExhaustedAllocationRaisesAndLeavesNoPixels)
{
#if defined(GF_ASAN)
    GTEST_SKIP() << "AddressSanitizer aborts on a failed allocation instead of returning null";
#else
    // Every request below fits in 31 bits, so only the allocation itself can fail.
    CQuickBitmap img, resized;
    img.Create(3, 2);
    img.m_nColorModel = COLORMODEL_HSV;
    MakeIndexed(resized, 3, 2);
    BYTE* block = resized.GetBits();
    CQuickBitmap8 plane;
    plane.Create(2, 2);
    CQuickBitmap24 buf;
    buf.Create(2, 2);
    {
        // The cap holds at 64 MiB while cap is alive. 8192^2 * 4 and 16384^2 bytes are both 256
        // MiB, and 10000^2 * 3 is 300,000,000 bytes: all past the cap but under 2^31.
        AddressSpaceCap cap(64u << 20);
        ASSERT_TRUE(cap.Ok());
        EXPECT_THROW(img.Create(8192, 8192), CMemoryException); // 256 MB
        EXPECT_THROW(plane.Create(16384, 16384), CMemoryException);
        EXPECT_THROW(buf.Create(10000, 10000), CMemoryException);
        // Resize asks for its block before scaling: the image stays as it was.
        EXPECT_THROW(resized.Resize(8192, 8192), CMemoryException);
    }
    // A failed Create leaves no pixels but keeps the HSV tag set before it.
    EXPECT_FALSE(img.IsValid());
    EXPECT_EQ(img.GetBits(), nullptr);
    EXPECT_EQ(img.m_nColorModel, COLORMODEL_HSV);
    EXPECT_FALSE(plane.IsValid());
    EXPECT_EQ(plane.GetData(), nullptr);
    EXPECT_FALSE(buf.IsValid());
    // Resize failed before touching the image, so the old block and pixel (2, 1) remain.
    EXPECT_EQ(resized.GetBits(), block);
    EXPECT_EQ(resized.GetWidth(), 3);
    EXPECT_EQ(At(resized, 2, 1), (QbPx{2, 1, 21, 202}));
    // Once memory is there again the same images work.
    img.Create(4, 4);
    EXPECT_TRUE(img.IsValid());
#endif
}

TEST(QuickBitmap, AttachTakesTheBufferAndKeepsTags)
{
    CQuickBitmap img;
    img.Create(5, 5);
    img.m_nColorModel = COLORMODEL_HSV;
    img.m_nChannel = 2;
    // A malloc'd buffer of 2 x 1 x 4 bytes; the test does not free it after handing it to Attach.
    BYTE* buf = (BYTE*)std::malloc(2 * 1 * 4);
    std::memset(buf, 7, 8);
    img.Attach(buf, 2, 1);
    // Attach replaces the pixels and header but keeps both tags.
    EXPECT_EQ(img.GetBits(), buf);
    EXPECT_EQ(img.GetWidth(), 2);
    EXPECT_EQ(img.m_pInfoHeader->biWidth, 2);
    EXPECT_EQ(img.m_pInfoHeader->biHeight, 1);
    EXPECT_EQ(img.m_nColorModel, COLORMODEL_HSV);
    EXPECT_EQ(img.m_nChannel, 2);

    // A null buffer raises CMemoryException and leaves the image without pixels.
    EXPECT_THROW(img.Attach(nullptr, 2, 1), CMemoryException);
    EXPECT_FALSE(img.IsValid());
}

TEST(QuickBitmap, FreeAndClear)
{
    CQuickBitmap img;
    img.Create(2, 2);
    img.Fill(RGB(9, 9, 9), 9);
    // Clear zeroes all four channels and keeps the size.
    img.Clear();
    EXPECT_EQ(At(img, 1, 1), (QbPx{0, 0, 0, 0}));
    img.m_nChannel = 3;
    // Free drops the pixels and the header but not m_nChannel.
    img.Free();
    EXPECT_FALSE(img.IsValid());
    EXPECT_EQ(img.GetWidth(), 0);
    EXPECT_EQ(img.m_pInfoHeader, nullptr);
    EXPECT_EQ(img.m_nChannel, 3);
    img.Clear(); // nothing to clear
    EXPECT_FALSE(img.IsValid());
}

TEST(QuickBitmap, CopyFromCopiesPixelsAndTags)
{
    CQuickBitmap src, dst;
    MakeIndexed(src, 3, 2);
    src.m_nColorModel = COLORMODEL_CMYK;
    src.m_nChannel = 4;
    // dst gets a block of its own holding the same 24 bytes, plus both tags.
    dst.CopyFrom(&src);
    ASSERT_TRUE(dst.IsValid());
    EXPECT_NE(dst.GetBits(), src.GetBits());
    EXPECT_EQ(0, std::memcmp(dst.GetBits(), src.GetBits(), 3 * 2 * 4));
    EXPECT_EQ(dst.m_nColorModel, COLORMODEL_CMYK);
    EXPECT_EQ(dst.m_nChannel, 4);
}

TEST(QuickBitmap, LargeCopiesInSlicesMatchByteForByte)
{
    // Large enough to be copied on several threads; the target already has the size, so
    // it is overwritten without being cleared first.
    const int w = 3001, h = 2999;
    CQuickBitmap src, dst, alpha;
    src.Create(w, h);
    dst.Create(w, h);
    BYTE* s = src.GetBits();
    for (size_t k = 0; k < (size_t)w * h * 4; k++)
        s[k] = (BYTE)(k * 2654435761u >> 13);
    // 0x5A in every target byte exposes any byte the copy skips.
    std::memset(dst.GetBits(), 0x5A, (size_t)w * h * 4);
    dst.CopyFrom(&src);
    ASSERT_EQ(0, std::memcmp(dst.GetBits(), s, (size_t)w * h * 4));
    // A freshly created image is all zero, so after CopyAlphaFrom only every fourth byte, the
    // alpha, may differ from 0.
    alpha.Create(w, h);
    alpha.CopyAlphaFrom(&src);
    const BYTE* a = alpha.GetBits();
    for (size_t k = 0; k < (size_t)w * h * 4; k++)
        ASSERT_EQ(a[k], k % 4 == 3 ? s[k] : 0) << k;
}

TEST(QuickBitmap, CopyFromAnInvalidSourceChangesNothing)
{
    CQuickBitmap empty, dst;
    MakeIndexed(dst, 2, 2);
    dst.m_nColorModel = COLORMODEL_HSL;
    dst.m_nChannel = 1;
    // Neither an invalid source nor a null one changes the size, pixels or tags.
    dst.CopyFrom(&empty);
    dst.CopyFrom(nullptr);
    EXPECT_EQ(dst.GetWidth(), 2);
    EXPECT_EQ(At(dst, 1, 1), (QbPx{1, 1, 11, 201}));
    EXPECT_EQ(dst.m_nColorModel, COLORMODEL_HSL);
    EXPECT_EQ(dst.m_nChannel, 1);
}

TEST(QuickBitmap, ConversionsFromTopDownBuffersFlipRows)
{
    // 1 x 2, top pixel first.
    const BYTE rgb[] = {1, 2, 3, 4, 5, 6};
    const BYTE rgba[] = {1, 2, 3, 40, 4, 5, 6, 50};
    CQuickBitmap img;
    // rgb lists the top pixel (1, 2, 3) first. It lands in stored row 1, with R and B swapped into
    // BGR order and alpha 255.
    img.SetFromRGB24(rgb, 1, 2);
    EXPECT_EQ(At(img, 0, 0), (QbPx{6, 5, 4, 255})); // stored row 0 is the bottom
    EXPECT_EQ(At(img, 0, 1), (QbPx{3, 2, 1, 255}));
    // RGBA keeps the source alpha: 40 for the top pixel and 50 for the bottom.
    img.SetFromRGBA(rgba, 1, 2);
    EXPECT_EQ(At(img, 0, 0), (QbPx{6, 5, 4, 50}));
    EXPECT_EQ(At(img, 0, 1), (QbPx{3, 2, 1, 40}));

    BYTE back[6] = {};
    img.SetFromRGB24(rgb, 1, 2);
    // ToRGB24 undoes both the flip and the channel swap, giving back rgb byte for byte.
    img.ToRGB24(back, 1, 2);
    EXPECT_EQ(0, std::memcmp(back, rgb, 6));
    BYTE untouched[6] = {9, 9, 9, 9, 9, 9};
    // 2 x 1 has the same area as 1 x 2 but is still refused.
    img.ToRGB24(untouched, 2, 1); // not the image's size
    EXPECT_EQ(untouched[0], 9);
}

// The 24-bit conversions of large images run in bands of rows on the pool and 16 pixels a
// step where the processor allows: the bytes are those of the pixel-by-pixel rule for every
// width (tails of 0 to 15 pixels), thread count and vector form.
TEST(QuickBitmap, LargeRgb24ConversionsMatchThePixelRule)
{
    // The current thread limit is saved here and restored after the loops, and vector lanes are
    // set back on.
    const int policy = gf::MaxThreads();
    // Widths around the 16-pixel step (1, 15, 16, 17, 31) plus two larger ones; only the larger
    // ones get 911 rows.
    for (const int w : {1, 15, 16, 17, 31, 600, 1203})
    {
        const int h = w < 100 ? 3 : 911;
        std::vector<BYTE> bgra(size_t(w) * h * 4), rgb(size_t(w) * h * 3);
        // Both buffers come from one sequence seeded with the width, so every thread and vector
        // setting of a width sees the same data.
        uint32_t seed = uint32_t(w);
        for (BYTE& b : bgra)
            b = BYTE((seed = seed * 1664525u + 1013904223u) >> 24);
        for (BYTE& b : rgb)
            b = BYTE((seed = seed * 1664525u + 1013904223u) >> 24);
        std::vector<BYTE> wantRgb(rgb.size()), wantBgra(bgra.size());
        // The reference applies the rule one pixel at a time. Stored row y of the image is
        // top-down row h - 1 - y of the RGB buffer, bytes 0 and 2 swap, and alpha becomes 255.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const BYTE* s = &bgra[(size_t(y) * w + x) * 4];
                BYTE* d = &wantRgb[(size_t(h - 1 - y) * w + x) * 3];
                d[0] = s[2], d[1] = s[1], d[2] = s[0];
                const BYTE* r = &rgb[(size_t(h - 1 - y) * w + x) * 3];
                BYTE* q = &wantBgra[(size_t(y) * w + x) * 4];
                q[0] = r[2], q[1] = r[1], q[2] = r[0], q[3] = 255;
            }
        for (const int threads : {1, 3, 8})
            for (const bool vectors : {false, true})
            {
                SCOPED_TRACE(testing::Message() << w << " wide, " << threads << " threads, vectors " << vectors);
                gf::SetMaxThreadsForTesting(threads);
                gf::SetAvx512LanesForTesting(vectors);
                CQuickBitmap img;
                img.SetFromBGRA(bgra.data(), w, h);
                // Prefilled with 0xA5, so any byte ToRGB24 fails to write breaks the comparison.
                std::vector<BYTE> out(rgb.size(), 0xA5);
                img.ToRGB24(out.data(), w, h);
                EXPECT_TRUE(out == wantRgb);
                img.SetFromRGB24(rgb.data(), w, h);
                EXPECT_EQ(0, std::memcmp(img.GetBits(), wantBgra.data(), wantBgra.size()));
            }
    }
    gf::SetAvx512LanesForTesting(true);
    gf::SetMaxThreadsForTesting(policy);
}

// A conversion without a source leaves the image cleared at the asked size, as Create does,
// also where the image had pixels of that size before.
TEST(QuickBitmap, ConversionsWithoutASourceLeaveAClearedImage)
{
    CQuickBitmap img;
    img.Create(3, 2);
    img.Fill(RGB(9, 9, 9), 9);
    // A null source clears the image at 3 x 2 even though it already had that size, rather than
    // keeping the 9s.
    img.SetFromRGB24(nullptr, 3, 2);
    ASSERT_TRUE(img.IsValid());
    EXPECT_EQ(At(img, 2, 1), (QbPx{0, 0, 0, 0}));
    img.Fill(RGB(9, 9, 9), 9);
    img.SetFromBGRA(nullptr, 3, 2);
    EXPECT_EQ(At(img, 0, 0), (QbPx{0, 0, 0, 0}));
}

TEST(QuickBitmap, ConversionsInSameRowOrder)
{
    const BYTE bgra[] = {10, 20, 31, 77, 0, 0, 3, 200};
    const BYTE gray[] = {5, 250};
    CQuickBitmap img;
    // Same row order here: source pixel 1, bytes 4..7, becomes pixel 1 of stored row 0 with its
    // alpha 200.
    img.SetFromBGRA(bgra, 2, 1);
    EXPECT_EQ(At(img, 1, 0), (QbPx{0, 0, 3, 200}));
    // Gray8 keeps row order too: the second source row, 250, goes to stored row 1 with alpha 255.
    img.SetFromGray8(gray, 1, 2);
    EXPECT_EQ(At(img, 0, 1), (QbPx{250, 250, 250, 255}));
    img.SetGrayFromBGRA(bgra, 2, 1, FALSE);
    EXPECT_EQ(At(img, 0, 0), (QbPx{20, 20, 20, 255})); // (10 + 20 + 31) / 3
    // (0 + 0 + 3) / 3 = 1.
    EXPECT_EQ(At(img, 1, 0), (QbPx{1, 1, 1, 255}));
    // With TRUE the grey comes from the alpha byte: 77 for pixel 0.
    img.SetGrayFromBGRA(bgra, 2, 1, TRUE);
    EXPECT_EQ(At(img, 0, 0), (QbPx{77, 77, 77, 255}));
    img.SetGrayFromAlpha(bgra, 2, 1);
    EXPECT_EQ(At(img, 1, 0), (QbPx{200, 200, 200, 255}));
}

TEST(QuickBitmap, CentredPlacementPutsTheOddRowAtTheTop)
{
    // 1 x 2 source, top-down: red above blue, on a 4 x 3 green canvas.
    const BYTE rgb[] = {255, 0, 0, 0, 0, 255};
    CQuickBitmap img;
    // RGB24 source pixels come in with alpha 255, while the canvas gets alpha 0.
    img.SetFromRGB24Centered(4, 3, rgb, 1, 2, RGB(0, 128, 0));
    // Column (4 - 1) / 2 = 1, bottom row at stored row (3 - 2) / 2 = 0.
    EXPECT_EQ(At(img, 1, 0), (QbPx{255, 0, 0, 255}));
    // 3 - 2 leaves one spare row, and (3 - 2) / 2 = 0 puts it above the picture.
    EXPECT_EQ(At(img, 1, 1), (QbPx{0, 0, 255, 255}));
    EXPECT_EQ(At(img, 1, 2), (QbPx{0, 128, 0, 0}));
    EXPECT_EQ(At(img, 0, 0), (QbPx{0, 128, 0, 0}));

    const BYTE bgra[] = {1, 2, 3, 4};
    // With FALSE the background RGB(9, 8, 7) is stored as B 7, G 8, R 9 with alpha 255, and TRUE
    // gives it alpha 0. The 1 x 1 source sits at ((3 - 1) / 2, (3 - 1) / 2) = (1, 1) with its own
    // alpha 4.
    img.SetFromBGRACentered(3, 3, bgra, 1, 1, RGB(9, 8, 7), FALSE);
    EXPECT_EQ(At(img, 1, 1), (QbPx{1, 2, 3, 4}));
    EXPECT_EQ(At(img, 0, 0), (QbPx{7, 8, 9, 255}));
    img.SetFromBGRACentered(3, 3, bgra, 1, 1, RGB(9, 8, 7), TRUE);
    EXPECT_EQ(At(img, 2, 2), (QbPx{7, 8, 9, 0}));
}

TEST(QuickBitmap, CentringALargerSourceCropsIt)
{
    CQuickBitmap src, img;
    MakeIndexed(src, 5, 4);
    // The source is another image's bits, read in the same row order. Both offsets are negative,
    // so the source is cropped rather than placed.
    img.SetFromBGRACentered(3, 2, src.GetBits(), 5, 4, 0, TRUE);
    // Offsets (3 - 5) / 2 = -1 and (2 - 4) / 2 = -1.
    EXPECT_EQ(At(img, 0, 0), At(src, 1, 1));
    EXPECT_EQ(At(img, 2, 1), At(src, 3, 2));
}

TEST(QuickBitmap, AlphaPreviewCheckerboard)
{
    // 10 x 1: pixels 0..7 in the first cell (grey 244), 8 and 9 in the second (204).
    std::vector<BYTE> px(10 * 4, 0);
    // Pixel 9 gets B 100 and alpha 128; the other pixels stay all zero and so show the bare grey.
    px[9 * 4 + 0] = 100;
    px[9 * 4 + 3] = 128; // half-transparent blue-ish pixel
    CQuickBitmap img;
    img.SetFromBGRAOnCheckerboard(px.data(), 10, 1);
    EXPECT_EQ(At(img, 0, 0), (QbPx{243, 243, 243, 0})); // 255 * 244 >> 8
    EXPECT_EQ(At(img, 8, 0), (QbPx{203, 203, 203, 0}));
    // c = 127 * 204; B = (c + 100 * 128) >> 8
    EXPECT_EQ(At(img, 9, 0), (QbPx{(127 * 204 + 12800) >> 8, (127 * 204) >> 8, (127 * 204) >> 8, 128}));

    img.SetFromBGRAOnCheckerboard(nullptr, 4, 4);
    EXPECT_EQ(img.GetWidth(), 10); // a null buffer changes nothing

    // Every cell 8 pixels wide and high.
    px.assign(24 * 17 * 4, 0);
    // 24 x 17 spans three cells across and crosses two cell borders upward, at rows 8 and 16.
    img.SetFromBGRAOnCheckerboard(px.data(), 24, 17);
    for (int x : {0, 7, 16, 23})
        EXPECT_EQ(At(img, x, 0)[0], 243) << x;
    for (int x : {8, 15})
        EXPECT_EQ(At(img, x, 0)[0], 203) << x;
    EXPECT_EQ(At(img, 0, 8)[0], 203);
    EXPECT_EQ(At(img, 0, 15)[0], 203);
    EXPECT_EQ(At(img, 0, 16)[0], 243);
}

TEST(QuickBitmap, AlphaPreviewCheckerboardOfLargeImagesInBands)
{
    // Images large enough to be composited in bands of rows on several threads: every
    // pixel as the formula gives it over the cell's grey.
    for (const auto& [w, h] : {std::pair{613, 301}, std::pair{2048, 97}, std::pair{5, 1500}})
    {
        std::vector<BYTE> px(size_t(w) * h * 4);
        for (size_t t = 0; t < px.size(); ++t)
            px[t] = static_cast<BYTE>(t * 2654435761u >> 13);
        CQuickBitmap img;
        img.SetFromBGRAOnCheckerboard(px.data(), w, h);
        ASSERT_EQ(img.GetWidth(), w);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const BYTE* s = &px[(size_t(y) * w + x) * 4];
                // Cells are 8 x 8, counted from stored row 0 and column 0: grey 244 where x / 8 +
                // y / 8 is even, 204 where it is odd.
                const int grey = ((x / 8) + (y / 8)) % 2 ? 204 : 244;
                const int c = (255 - s[3]) * grey;
                const QbPx expected{static_cast<BYTE>((c + s[0] * s[3]) >> 8),
                                    static_cast<BYTE>((c + s[1] * s[3]) >> 8),
                                    static_cast<BYTE>((c + s[2] * s[3]) >> 8), s[3]};
                // Mismatches are counted rather than asserted pixel by pixel, giving one failure
                // line per size.
                wrong += At(img, x, y) != expected;
            }
        EXPECT_EQ(wrong, 0) << w << " x " << h;
    }
}

TEST(QuickBitmap, CheckerboardBandsAreAllOneCellWide)
{
    const COLORREF first = RGB(200, 0, 0), second = RGB(50, 0, 0);
    CQuickBitmap img;
    img.Create(20, 20);
    img.SetAlpha(33);
    img.FillCheckerboard(4, first, second);
    // Cell 4 across 20 columns gives five runs of 4.
    EXPECT_EQ(Bands(PhaseRow(img, 0, first)), (std::vector<int>{4, 4, 4, 4, 4}));
    EXPECT_EQ(PhaseRow(img, 0, first)[0], 0); // bottom-left gets the second colour
    // Rows band the same way: stored rows 4 and 8 start bands, each with the phase flipped.
    EXPECT_EQ(PhaseRow(img, 3, first)[0], 0);
    EXPECT_EQ(PhaseRow(img, 4, first)[0], 1);
    EXPECT_EQ(PhaseRow(img, 7, first)[0], 1);
    EXPECT_EQ(PhaseRow(img, 8, first)[0], 0);
    EXPECT_EQ(Bands(PhaseRow(img, 5, first)), (std::vector<int>{4, 4, 4, 4, 4}));
    // Row 5 lies in the second row band and column 4 in the second column band; two flips bring
    // back the second colour.
    EXPECT_EQ(PhaseRow(img, 5, first)[4], 0);
    EXPECT_EQ(At(img, 5, 0), (QbPx{0, 0, 200, 33})); // alpha untouched
    // A width that is no multiple of the cell ends on a short band.
    img.Create(11, 1);
    img.FillCheckerboard(3, first, second);
    EXPECT_EQ(Bands(PhaseRow(img, 0, first)), (std::vector<int>{3, 3, 3, 2}));
}

TEST(QuickBitmap, ALargeCheckerboardIsFilledAlikeOnOneThreadAndOnMany)
{
    // Large enough to be filled in row bands on several threads: every pixel has the
    // colour its row and column phases give it, and every alpha stays as it was.
    const int w = 700, h = 500, cell = w / 15;
    // cell = 700 / 15 = 46, so the 700 columns end on a short band of 700 - 15 * 46 = 10.
    const COLORREF first = RGB(0x64, 0x64, 0x64), second = RGB(0x82, 0x10, 0x20);
    const int policy = gf::MaxThreads();
    std::vector<BYTE> one;
    // The first pass, on one thread, records the bytes that the later pass must equal.
    for (const int threads : {1, 8})
    {
        gf::SetMaxThreadsForTesting(threads);
        CQuickBitmap img;
        img.Create(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                img.GetBits()[(size_t(y) * w + x) * 4 + 3] = BYTE(x + y);
        img.FillCheckerboard(cell, first, second);
        std::vector<BYTE> bytes(img.GetBits(), img.GetBits() + size_t(w) * h * 4);
        if (one.empty())
            one = bytes;
        EXPECT_TRUE(bytes == one) << threads << " threads";
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // A pixel takes the first colour where its row band and column band differ in
                // parity, so stored row 0, column 0 gets the second colour.
                const bool firstCell = ((y / cell) ^ (x / cell)) & 1;
                const COLORREF c = firstCell ? first : second;
                wrong += At(img, x, y) != QbPx{GetBValue(c), GetGValue(c), GetRValue(c), BYTE(x + y)};
            }
        EXPECT_EQ(wrong, 0) << threads << " threads";
    }
    gf::SetMaxThreadsForTesting(policy);
}

TEST(QuickBitmap, CheckerboardCellZeroAndNegative)
{
    CQuickBitmap img, ref;
    img.Create(64, 3);
    img.Fill(RGB(1, 2, 3), 4);
    // Cell 0 leaves the pixels as Fill left them: B 3, G 2, R 1, A 4.
    img.FillCheckerboard(0, RGB(200, 0, 0), RGB(50, 0, 0));
    EXPECT_EQ(At(img, 10, 1), (QbPx{3, 2, 1, 4}));

    // Cell -1 gives the same bytes as cell 8: eight runs of 8 across 64 columns.
    img.FillCheckerboard(-1, RGB(200, 0, 0), RGB(50, 0, 0));
    ref.Create(64, 3);
    ref.Fill(RGB(1, 2, 3), 4);
    ref.FillCheckerboard(8, RGB(200, 0, 0), RGB(50, 0, 0));
    EXPECT_EQ(0, std::memcmp(img.GetBits(), ref.GetBits(), 64 * 3 * 4));
    EXPECT_EQ(Bands(PhaseRow(img, 0, RGB(200, 0, 0))), (std::vector<int>{8, 8, 8, 8, 8, 8, 8, 8}));
}

TEST(QuickBitmap, CompositeOverCheckerboard)
{
    // Narrower than 15 pixels: the board is black; opaque 255 becomes 254.
    CQuickBitmap img;
    img.Create(14, 1);
    img.Fill(RGB(255, 255, 255), 255);
    Put(img, 1, 0, {200, 100, 0, 0});
    // At 14 columns the board is black: an opaque white channel gives 255 * 255 >> 8 = 254, and
    // the transparent pixel 1 gives 0.
    img.CompositeOverCheckerboard();
    EXPECT_EQ(At(img, 0, 0), (QbPx{254, 254, 254, 255}));
    EXPECT_EQ(At(img, 1, 0), (QbPx{0, 0, 0, 0}));

    // 30 wide: cell 2, greys 0x82 (bottom-left band) and 0x64.
    img.Create(30, 1);
    // Create leaves every byte 0, alpha included, so each output is the band's grey times 255 >>
    // 8; the cell is 30 / 15 = 2.
    img.CompositeOverCheckerboard();                    // all transparent
    EXPECT_EQ(At(img, 0, 0), (QbPx{129, 129, 129, 0})); // 130 * 255 >> 8
    EXPECT_EQ(At(img, 2, 0), (QbPx{99, 99, 99, 0}));    // 100 * 255 >> 8
    EXPECT_EQ(At(img, 3, 0), (QbPx{99, 99, 99, 0}));
    EXPECT_EQ(At(img, 4, 0), (QbPx{129, 129, 129, 0})); // every band 2 wide
    EXPECT_EQ(At(img, 5, 0), (QbPx{129, 129, 129, 0}));
    EXPECT_EQ(At(img, 27, 0), (QbPx{99, 99, 99, 0}));
    EXPECT_EQ(At(img, 28, 0), (QbPx{129, 129, 129, 0})); // the fifteenth band
}

TEST(QuickBitmap, AlphaOperations)
{
    CQuickBitmap img, other, small;
    img.Create(2, 1);
    Put(img, 0, 0, {1, 2, 3, 10});
    Put(img, 1, 0, {4, 5, 6, 250});
    // InvertAlpha gives 255 - 10 = 245 and 255 - 250 = 5.
    img.InvertAlpha();
    EXPECT_EQ(At(img, 0, 0), (QbPx{1, 2, 3, 245}));
    // AlphaToGray copies each alpha into B, G and R and keeps the alpha.
    img.AlphaToGray();
    EXPECT_EQ(At(img, 1, 0), (QbPx{5, 5, 5, 5}));
    img.SetAlpha(77);
    EXPECT_EQ(At(img, 1, 0)[3], 77);
    other.Create(2, 1);
    other.Fill(0, 99);
    // Only alpha moves; pixel 0 keeps the grey 245 it got from AlphaToGray.
    img.CopyAlphaFrom(&other);
    EXPECT_EQ(At(img, 0, 0), (QbPx{245, 245, 245, 99}));
    small.Create(1, 1);
    img.CopyAlphaFrom(&small); // size differs: nothing
    EXPECT_EQ(At(img, 0, 0)[3], 99);
    // ClearAlpha zeroes the alpha only.
    img.ClearAlpha();
    EXPECT_EQ(At(img, 1, 0), (QbPx{5, 5, 5, 0}));
    img.Fill(RGB(10, 20, 30), 40);
    // Fill stores the COLORREF as B 30, G 20, R 10, with the given alpha 40.
    EXPECT_EQ(At(img, 1, 0), (QbPx{30, 20, 10, 40}));
}

TEST(QuickBitmap, DrawImageAtCountsRowsFromTheTopAndClips)
{
    CQuickBitmap dst, src;
    dst.Create(4, 3);
    MakeIndexed(src, 2, 2);
    // The arguments are the source, x, a y counted from the top, and mode 0. Source column 1 would
    // fall at x = 4, outside the 4-wide target.
    dst.DrawImageAt(&src, 3, 0, 0);
    // Source column 0 lands in column 3; its top row (stored 1) in the top row (stored 2).
    EXPECT_EQ(At(dst, 3, 2), At(src, 0, 1));
    EXPECT_EQ(At(dst, 3, 1), At(src, 0, 0));
    EXPECT_EQ(At(dst, 3, 0), (QbPx{0, 0, 0, 0}));
    EXPECT_EQ(At(dst, 2, 2), (QbPx{0, 0, 0, 0}));

    dst.Create(3, 3);
    // Placed at x = -1 and 2 rows from the top of 3: source column 0 is left of the target and the
    // source's bottom row is below it.
    dst.DrawImageAt(&src, -1, 2, 0); // only the source's top-right pixel is inside
    EXPECT_EQ(At(dst, 0, 0), At(src, 1, 1));
    EXPECT_EQ(At(dst, 0, 1), (QbPx{0, 0, 0, 0}));
    EXPECT_EQ(At(dst, 1, 0), (QbPx{0, 0, 0, 0}));
}

TEST(QuickBitmap, DrawImageAtBlendsByBrightnessInModeOne)
{
    CQuickBitmap dst, black, white;
    dst.Create(2, 1);
    dst.Fill(RGB(255, 100, 1), 255);
    black.Create(2, 1); // black, transparent
    // Mode 1 over a source of zero pixels with alpha 0; the target's alpha becomes the source's.
    dst.DrawImageAt(&black, 0, 0, 1);
    EXPECT_EQ(At(dst, 0, 0), (QbPx{0, 99, 254, 0})); // value * 255 >> 8, alpha replaced

    dst.Fill(RGB(0, 0, 0), 255);
    white.Create(1, 1);
    white.Fill(RGB(30, 30, 30), 128); // g = 30, then min(255, 900 >> 1) = 255
    // The result alpha is again the source's, 128.
    dst.DrawImageAt(&white, 1, 0, 1);
    EXPECT_EQ(At(dst, 1, 0), (QbPx{29, 29, 29, 128})); // 30 * 255 >> 8
    white.Fill(RGB(12, 12, 12), 7);                    // g = 72
    dst.DrawImageAt(&white, 0, 0, 1);
    EXPECT_EQ(At(dst, 0, 0), (QbPx{(12 * 72) >> 8, (12 * 72) >> 8, (12 * 72) >> 8, 7}));
}

TEST(QuickBitmap, CropFromCountsFromTheTopAndZeroesOutside)
{
    CQuickBitmap src, dst;
    MakeIndexed(src, 4, 4);
    src.m_nColorModel = COLORMODEL_HSV;
    // The arguments are width, height, x, and a y counted from the top; dst becomes 2 x 2 with the
    // RGB model, whatever src holds.
    dst.CropFrom(&src, 2, 2, 1, 0); // top two rows (stored 3 and 2), columns 1 and 2
    EXPECT_EQ(At(dst, 0, 1), At(src, 1, 3));
    EXPECT_EQ(At(dst, 1, 0), At(src, 2, 2));
    EXPECT_EQ(dst.m_nColorModel, COLORMODEL_RGB); // tags do not travel

    // 3 x 2 at x 2, row 3 from the top: only source stored row 0, columns 2 and 3, falls inside,
    // and it fills dst's top row.
    dst.CropFrom(&src, 3, 2, 2, 3); // overlaps the source's bottom-right pixels only
    EXPECT_EQ(At(dst, 0, 1), At(src, 2, 0));
    EXPECT_EQ(At(dst, 1, 1), At(src, 3, 0));
    EXPECT_EQ(At(dst, 2, 1), (QbPx{0, 0, 0, 0}));
    EXPECT_EQ(At(dst, 0, 0), (QbPx{0, 0, 0, 0}));

    CQuickBitmap empty;
    // An invalid source still gives dst the requested 2 x 3 size, all zero.
    dst.CropFrom(&empty, 2, 3, 0, 0);
    EXPECT_EQ(dst.GetWidth(), 2);
    EXPECT_EQ(At(dst, 1, 2), (QbPx{0, 0, 0, 0}));

    // Cropping from itself reads the old pixels: (3, 1, 31, 203) is old pixel (3, stored row 1).
    src.CropFrom(&src, 2, 2, 2, 2); // in place: the bottom-right quarter
    EXPECT_EQ(src.GetWidth(), 2);
    EXPECT_EQ(At(src, 1, 1), (QbPx{3, 1, 31, 203}));
}

TEST(QuickBitmap, ExpandToAspectCentresTheOldPixels)
{
    CQuickBitmap img;
    MakeIndexed(img, 4, 2);
    img.m_nChannel = 2;
    // 4 x 2 at aspect 1.0 grows to 4 x 4 with one new row above and one below. Old stored rows 0
    // and 1 land in 1 and 2, and the channel tag stays.
    img.ExpandToAspect(1.0);
    ASSERT_EQ(img.GetWidth(), 4);
    ASSERT_EQ(img.GetHeight(), 4);
    EXPECT_EQ(At(img, 3, 1), (QbPx{3, 0, 30, 203}));
    EXPECT_EQ(At(img, 3, 2), (QbPx{3, 1, 31, 203}));
    EXPECT_EQ(At(img, 3, 0), (QbPx{0, 0, 0, 0}));
    EXPECT_EQ(At(img, 0, 3), (QbPx{0, 0, 0, 0}));
    EXPECT_EQ(img.m_nChannel, 2);

    MakeIndexed(img, 2, 4);
    // 2 x 4 grows sideways: old columns 0 and 1 land in 1 and 2, so (1, 3) is old (0, 3) and (2,
    // 0) is old (1, 0).
    img.ExpandToAspect(1.0);
    ASSERT_EQ(img.GetWidth(), 4);
    ASSERT_EQ(img.GetHeight(), 4);
    EXPECT_EQ(At(img, 1, 3), (QbPx{0, 3, 3, 200}));
    EXPECT_EQ(At(img, 2, 0), (QbPx{1, 0, 10, 201}));
    EXPECT_EQ(At(img, 0, 0), (QbPx{0, 0, 0, 0}));
    EXPECT_EQ(At(img, 3, 3), (QbPx{0, 0, 0, 0}));

    // An odd surplus goes to the top: 4 x 1 becomes 4 x 4 with the row at stored row 1.
    MakeIndexed(img, 4, 1);
    img.ExpandToAspect(1.0);
    ASSERT_EQ(img.GetHeight(), 4);
    EXPECT_EQ(At(img, 2, 1), (QbPx{2, 0, 20, 202}));
    EXPECT_EQ(At(img, 2, 2), (QbPx{0, 0, 0, 0}));

    MakeIndexed(img, 3, 3);
    // Zero, negative and NaN aspects leave the image as it is.
    for (double bad : {0.0, -1.0, std::nan("")})
    {
        img.ExpandToAspect(bad);
        EXPECT_EQ(img.GetWidth(), 3) << bad;
        EXPECT_EQ(img.GetHeight(), 3) << bad;
    }
    EXPECT_THROW(img.ExpandToAspect(1e-12), CMemoryException); // 3e12 pixels wide
}

TEST(QuickBitmap, ResizeIsBilinearAndKeepsTags)
{
    CQuickBitmap img;
    img.Create(2, 1);
    Put(img, 0, 0, {10, 0, 0, 255});
    Put(img, 1, 0, {11, 100, 0, 255});
    img.m_nColorModel = COLORMODEL_LAB;
    // Unlike the 8-bit plane, which truncates, this resize rounds: B halfway between 10 and 11
    // becomes 11, and G halfway between 0 and 100 is 50.
    img.Resize(4, 1);
    ASSERT_EQ(img.GetWidth(), 4);
    EXPECT_EQ(img.m_pInfoHeader->biWidth, 4);
    EXPECT_EQ(At(img, 1, 0), (QbPx{11, 50, 0, 255})); // 10.5 rounds to nearest
    // The last column is held at the source's edge value.
    EXPECT_EQ(At(img, 3, 0), (QbPx{11, 100, 0, 255}));
    EXPECT_EQ(img.m_nColorModel, COLORMODEL_LAB);

    BYTE* block = img.GetBits();
    // A resize to the same size and one with a zero width both keep the block.
    img.Resize(4, 1);
    img.Resize(0, 3);
    EXPECT_EQ(img.GetBits(), block);
}

TEST(QuickBitmap, ResizeFromTagsFollowSizeRule)
{
    CQuickBitmap src, dst;
    MakeIndexed(src, 4, 4);
    src.m_nColorModel = COLORMODEL_HSL;
    src.m_nChannel = 3;
    dst.m_nColorModel = COLORMODEL_CMYK;
    // Another size: dst keeps its own CMYK model, and its channel reads 0.
    dst.ResizeFrom(&src, 2, 2);
    EXPECT_EQ(dst.GetWidth(), 2);
    EXPECT_EQ(dst.m_nColorModel, COLORMODEL_CMYK);
    EXPECT_EQ(dst.m_nChannel, 0);
    // Same size: both tags come from src, and the bytes are copied unchanged.
    dst.ResizeFrom(&src, 4, 4);
    EXPECT_EQ(dst.m_nColorModel, COLORMODEL_HSL);
    EXPECT_EQ(dst.m_nChannel, 3);
    EXPECT_EQ(0, std::memcmp(dst.GetBits(), src.GetBits(), 4 * 4 * 4));
    // Bilinear halving of column 0, stored rows 0..3 (G = row): (2*0 + 1) / 3 rounds to 0.
    dst.ResizeFrom(&src, 2, 2);
    EXPECT_EQ(At(dst, 0, 0)[1], 0);
    EXPECT_EQ(At(dst, 0, 1)[1], 2); // (1 + 4 + 3) / 4
    // Resizing from itself works like Resize.
    src.ResizeFrom(&src, 2, 2);
    EXPECT_EQ(0, std::memcmp(dst.GetBits(), src.GetBits(), 2 * 2 * 4));
}

TEST(QuickBitmap, FitRules)
{
    struct Case
    {
        int sw, sh, box, w, h;
    } a[] = {{400, 200, 100, 100, 50},
             {200, 400, 100, 50, 100},
             {1000, 1, 100, 100, 0},
             {300, 300, 64, 64, 64},
             {3, 1000000, 100, 0, 100},
             // 100 / 0.995 = 100.5: the truncated quotient is not above the box.
             {995, 1000, 100, 100, 100}};
    for (const Case& c : a)
    {
        int w, h;
        // The longer side becomes box and the other side is truncated. 400 x 200 in 100 gives a
        // height of 200 * 100 / 400 = 50, and 1000 x 1 gives a height of 0.1, truncated to 0.
        CQuickBitmap::FitRuleA(c.sw, c.sh, c.box, w, h);
        EXPECT_EQ(w, c.w) << c.sw << "x" << c.sh;
        EXPECT_EQ(h, c.h) << c.sw << "x" << c.sh;
    }
    struct CaseB
    {
        int sw, sh, mw, mh, w, h;
    } b[] = {{400, 200, 100, 100, 100, 50}, {400, 200, 100, 30, 60, 30}, {200, 400, 100, 100, 50, 100}};
    for (const CaseB& c : b)
    {
        int w, h;
        // Fits inside mw x mh: 400 x 200 in 100 x 30 is limited by height, with a scale of 30 /
        // 200 = 0.15, so the width is 400 * 0.15 = 60.
        CQuickBitmap::FitRuleB(c.sw, c.sh, c.mw, c.mh, w, h);
        EXPECT_EQ(w, c.w) << c.mw << "x" << c.mh;
        EXPECT_EQ(h, c.h) << c.mw << "x" << c.mh;
    }
}

TEST(QuickBitmap, FitInSquareBoxScalesAndResetsTags)
{
    CQuickBitmap img;
    img.Create(400, 200);
    img.Fill(RGB(10, 20, 30), 200);
    img.m_nColorModel = COLORMODEL_LAB;
    img.m_nChannel = 1;
    // 400 x 200 into a square of 100 gives 100 x 50. A uniform fill keeps its colour through
    // scaling, and both tags reset to RGB and 0.
    img.FitInSquare(100);
    EXPECT_EQ(img.GetWidth(), 100);
    EXPECT_EQ(img.GetHeight(), 50);
    EXPECT_EQ(At(img, 99, 49), (QbPx{30, 20, 10, 200}));
    EXPECT_EQ(img.m_nColorModel, COLORMODEL_RGB);
    EXPECT_EQ(img.m_nChannel, 0);

    img.Create(1000, 1);
    img.m_nChannel = 2;
    img.FitInSquare(100); // fitted height 0: unchanged
    EXPECT_EQ(img.GetWidth(), 1000);
    EXPECT_EQ(img.m_nChannel, 2);
}

TEST(QuickBitmap, FitFromBGRABoxAveragesAndEnlargesWithoutDarkEdges)
{
    // 4 x 2 (two equal rows) to a box of 2: (s0 + s1) / 2 and (s1 + s2 + s3) / 3, rounded
    // to nearest.
    const BYTE row[] = {10, 0, 0, 255, 11, 0, 0, 255, 0, 0, 0, 255, 2, 0, 0, 255,
                        10, 0, 0, 255, 11, 0, 0, 255, 0, 0, 0, 255, 2, 0, 0, 255};
    CQuickBitmap img;
    // Box 2 for the 4 x 2 source gives 2 x 1. Row values 10, 11, 0, 2 become (10 + 11) / 2 = 10.5,
    // rounded to 11, and (11 + 0 + 2) / 3 = 4.33, rounded to 4.
    img.FitFromBGRA(row, 4, 2, 2);
    ASSERT_EQ(img.GetWidth(), 2);
    ASSERT_EQ(img.GetHeight(), 1);
    EXPECT_EQ(At(img, 0, 0), (QbPx{11, 0, 0, 255}));
    EXPECT_EQ(At(img, 1, 0), (QbPx{4, 0, 0, 255}));

    // A 2 x 1 thumbnail enlarged to 10 x 5: every pixel comes from the source.
    const BYTE two[] = {50, 60, 70, 255, 50, 60, 70, 255};
    img.FitFromBGRA(two, 2, 1, 10);
    ASSERT_EQ(img.GetWidth(), 10);
    ASSERT_EQ(img.GetHeight(), 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 10; x++)
            ASSERT_EQ(At(img, x, y), (QbPx{50, 60, 70, 255})) << x << "," << y;

    // 2 x 1 into 100 x 30 is limited by height: the scale is 30 / 1 = 30, so the width is 2 * 30 =
    // 60.
    img.FitFromBGRAInRect(two, 2, 1, 100, 30);
    EXPECT_EQ(img.GetWidth(), 60);
    EXPECT_EQ(img.GetHeight(), 30);
    // A null source leaves the previous 60 x 30 image.
    img.FitFromBGRA(nullptr, 2, 1, 10);
    EXPECT_EQ(img.GetWidth(), 60);
}

TEST(QuickBitmapAlpha, AllOpaqueFindsAnyOtherAlpha)
{
    // Counts around the two-pixel step and the scan's chunks of 65536 pixels, with one
    // alpha below 255 at the first, a middle and the last pixel.
    for (size_t count : {size_t(1), size_t(2), size_t(7), size_t(65536), size_t(65537), size_t(200001)})
    {
        std::vector<BYTE> bgra(count * 4, 0);
        for (size_t p = 0; p < count; ++p)
            bgra[4 * p + 3] = 255;
        // True only when every alpha byte is 255.
        EXPECT_TRUE(AllOpaque(bgra.data(), count)) << count;
        for (size_t at : {size_t(0), count / 2, count - 1})
        {
            // Each position is lowered to 254 on its own and restored before the next, so each
            // check sees exactly one non-opaque pixel.
            bgra[4 * at + 3] = 254;
            EXPECT_FALSE(AllOpaque(bgra.data(), count)) << count << " at " << at;
            bgra[4 * at + 3] = 255;
        }
    }
    // Zero pixels with a null buffer count as opaque.
    EXPECT_TRUE(AllOpaque(nullptr, 0));
}
