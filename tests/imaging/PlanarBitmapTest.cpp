/*
 * Tests CPlanarBitmap, a float image whose channels sit side by side per pixel, with rows stored
 * top-down. It checks creating and reusing storage, converting to and from bottom-up BGRA byte
 * buffers, per-pixel arithmetic, clamping, channel extraction and rectangle extremes. Each test
 * builds its own planes, often with Row for a single one-channel row, and compares exact float
 * results. The last test checks both conversions against UnitToByte and kByteToUnit at every level
 * ForEachSimdLevel runs, so each code path must match those byte rules bit for bit.
 */
#include "imaging/PlanarBitmap.h"

#include "platform/base/Exceptions.h"
#include "tests/support/SimdLevels.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// A one-channel w x 1 plane holding the given values.
void Row(CPlanarBitmap& p, const std::vector<float>& values)
{
    // Calling Row on a plane of another shape reshapes it, so later calls in a test replace the
    // whole contents.
    p.Create(static_cast<int>(values.size()), 1, 1);
    for (size_t i = 0; i < values.size(); ++i)
        p.GetData()[i] = values[i];
}
} // namespace

TEST(PlanarBitmap, NewPlaneIsEmptyWithThreeChannelsAndFreeKeepsChannelCount)
{
    CPlanarBitmap p;
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(p.GetWidth(), 0);
    EXPECT_EQ(p.GetHeight(), 0);
    EXPECT_EQ(p.GetChannels(), 3);
    // A default plane reports 3 channels, but Create sets the count to 1, and Free keeps that
    // count while dropping width and data.
    p.Create(4, 2, 1);
    EXPECT_EQ(p.GetSize(), 8);
    p.Free();
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(p.GetWidth(), 0);
    EXPECT_EQ(p.GetChannels(), 1);
}

TEST(PlanarBitmap, CreateAtSameShapeKeepsStorageAndZeroes)
{
    CPlanarBitmap p;
    p.Create(3, 2, 3);
    float* data = p.GetData();
    data[5] = 7.0f;
    p.Create(3, 2, 3);
    // Re-creating at the same shape keeps the same pointer and still zeroes the old contents.
    EXPECT_EQ(p.GetData(), data);
    EXPECT_EQ(p.GetData()[5], 0.0f);
    p.Create(2, 3, 3);
    EXPECT_EQ(p.GetWidth(), 2);
    EXPECT_EQ(p.GetHeight(), 3);
}

TEST(PlanarBitmap, CreateBeyondThirtyOneBitsRaisesAndLeavesEmpty)
{
    CPlanarBitmap p;
    p.Create(2, 2, 1);
    // 50000 x 50000 x 3 is 7.5e9 floats, past a 31-bit element count, so Create throws, and the
    // earlier 2 x 2 contents are gone too.
    EXPECT_THROW(p.Create(50000, 50000, 3), CMemoryException);
    EXPECT_TRUE(p.IsEmpty());
    EXPECT_EQ(p.GetWidth(), 0);
}

TEST(PlanarBitmap, BgraRoundTripFlipsRowsAndKeepsAlpha)
{
    // 2 x 2, bottom-up: the first buffer pixel is the bottom-left one.
    std::vector<BYTE> bgra = {255, 0, 0, 11, 1, 2, 3, 22, 4, 5, 6, 33, 7, 8, 9, 44};
    CPlanarBitmap p;
    CPlanarBitmap::SetFromBGRA(&p, bgra.data(), 2, 2);
    ASSERT_EQ(p.GetChannels(), 3);
    // Plane row 1 is the bottom row, filled from the first buffer pixel. Its B byte of 255 becomes
    // channel 2 = 1.0, and R and G stay 0.
    const float* bottomLeft = p.GetData() + (1 * 2 + 0) * 3;
    EXPECT_EQ(bottomLeft[0], 0.0f);
    EXPECT_EQ(bottomLeft[1], 0.0f);
    EXPECT_EQ(bottomLeft[2], 1.0f);
    // Top-right pixel is the last buffer pixel: R 9, G 8, B 7.
    const float* topRight = p.GetData() + 1 * 3;
    // The expected value multiplies by 1/255 in double before narrowing to float, since EXPECT_EQ
    // needs the float to match exactly.
    EXPECT_EQ(topRight[0], static_cast<float>(9 * (1.0 / 255)));
    EXPECT_EQ(topRight[2], static_cast<float>(7 * (1.0 / 255)));

    std::vector<BYTE> out(16, 0xAA);
    p.ToBGRA(out.data(), 2, 2);
    // Alpha bytes keep the 0xAA fill, so ToBGRA writes only B, G and R.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], (i % 4 == 3) ? 0xAA : bgra[i]) << i;
    // A buffer of another size is left alone.
    std::vector<BYTE> other(4 * 6, 0x11);
    // The plane is 2 x 2 and this buffer is 3 x 2, so nothing is written.
    p.ToBGRA(other.data(), 3, 2);
    EXPECT_EQ(other, std::vector<BYTE>(4 * 6, 0x11));
}

TEST(PlanarBitmap, ToBgraClampsTruncatesAndZeroesNaN)
{
    struct Case
    {
        float value;
        BYTE byte;
    } cases[] = {{1.5f, 255}, {-0.2f, 0}, {0.999f, 254}, {kNaN, 0}, {kInf, 255}, {-kInf, 0}, {0.5f, 127}};
    for (const Case& c : cases)
    {
        CPlanarBitmap p;
        // A one-channel value goes to all three colour bytes, and alpha stays 4.
        Row(p, {c.value});
        BYTE px[4] = {1, 2, 3, 4};
        p.ToBGRA(px, 1, 1);
        EXPECT_EQ(px[0], c.byte) << c.value;
        EXPECT_EQ(px[1], c.byte);
        EXPECT_EQ(px[2], c.byte);
        EXPECT_EQ(px[3], 4);
    }
}

TEST(PlanarBitmap, LuminanceAndChannelExtraction)
{
    std::vector<BYTE> bgra = {30, 20, 10, 0, 255, 255, 255, 0};
    CPlanarBitmap rgb, lum, ch;
    CPlanarBitmap::SetFromBGRA(&rgb, bgra.data(), 2, 1);
    lum.SetLuminanceFrom(&rgb);
    ASSERT_EQ(lum.GetChannels(), 1);
    const float* p = rgb.GetData();
    // Plane channels are R, G, B. The expected sum is written in this exact order because the
    // comparison is bit-exact.
    EXPECT_EQ(lum.GetData()[0], p[1] * 0.587f + p[0] * 0.299f + p[2] * 0.114f);
    ch.ExtractChannel(&rgb, 2);
    EXPECT_EQ(ch.GetChannels(), 1);
    EXPECT_EQ(ch.GetData()[0], p[2]);
    // A one-channel source is refused by both.
    CPlanarBitmap keep;
    Row(keep, {0.25f});
    // Both calls are refused, so keep still holds its 1 x 1 value of 0.25.
    keep.SetLuminanceFrom(&lum);
    keep.ExtractChannel(&lum, 0);
    EXPECT_EQ(keep.GetWidth(), 1);
    EXPECT_EQ(keep.GetData()[0], 0.25f);
}

TEST(PlanarBitmap, ArithmeticAndClamp)
{
    CPlanarBitmap a, b;
    Row(a, {1.0f, kNaN, kInf, -2.0f});
    a.MulScalar(1.0f);
    EXPECT_TRUE(std::isnan(a.GetData()[1]));
    EXPECT_EQ(a.GetData()[2], kInf);
    // Multiplying by NaN leaves the data unchanged, so element 0 stays 1.0.
    a.MulScalar(kNaN);
    EXPECT_EQ(a.GetData()[0], 1.0f);

    // Clamp sends NaN and +inf to the upper bound and -2 to the lower bound.
    a.Clamp(0.001f, 1.0f);
    EXPECT_EQ(a.GetData()[0], 1.0f);
    EXPECT_EQ(a.GetData()[1], 1.0f); // NaN becomes the upper bound
    EXPECT_EQ(a.GetData()[2], 1.0f);
    EXPECT_EQ(a.GetData()[3], 0.001f);

    Row(a, {1.0f, 2.0f});
    Row(b, {0.5f, 0.25f});
    a.Add(&b);
    a.MulScalar(2.0f);
    a.SubtractFromScalar(10.0f);
    // (1 + 0.5) * 2 = 3, then 10 - 3 = 7; (2 + 0.25) * 2 = 4.5, then 10 - 4.5 = 5.5.
    EXPECT_EQ(a.GetData()[0], 7.0f);
    EXPECT_EQ(a.GetData()[1], 5.5f);
    CPlanarBitmap wrong;
    Row(wrong, {1, 1, 1});
    // Width 3 does not match width 2, so Add leaves a unchanged.
    a.Add(&wrong);
    EXPECT_EQ(a.GetData()[0], 7.0f);
    a.Fill(-3.0f);
    EXPECT_EQ(a.GetData()[1], -3.0f);
}

TEST(PlanarBitmap, ChannelMinMaxAndCopy)
{
    std::vector<BYTE> bgra = {200, 100, 50, 0, 0, 255, 10, 0};
    CPlanarBitmap rgb, lo, hi, copy;
    CPlanarBitmap::SetFromBGRA(&rgb, bgra.data(), 2, 1);
    // Channel 0 is R: 50/255 for pixel 0 and 10/255 for pixel 1. Taking the min and max over G and
    // B gives 50/255 and 200/255 for pixel 0, and 0 and 1.0 for pixel 1.
    lo.ExtractChannel(&rgb, 0);
    hi.ExtractChannel(&rgb, 0);
    for (int c = 1; c < 3; ++c)
    {
        lo.MinWithChannel(&rgb, c);
        hi.MaxWithChannel(&rgb, c);
    }
    EXPECT_EQ(lo.GetData()[0], static_cast<float>(50 / 255.0));
    EXPECT_EQ(hi.GetData()[0], static_cast<float>(200 / 255.0));
    EXPECT_EQ(lo.GetData()[1], 0.0f);
    EXPECT_EQ(hi.GetData()[1], 1.0f);
    // A three-channel destination is refused.
    CPlanarBitmap::CopyFrom(&copy, &rgb);
    // A three-channel destination makes MaxWithChannel a no-op, so copy still equals rgb.
    copy.MaxWithChannel(&rgb, 0);
    EXPECT_EQ(copy.GetChannels(), 3);
    EXPECT_EQ(0, std::memcmp(copy.GetData(), rgb.GetData(), sizeof(float) * 6));
    // Copying from an empty plane keeps what the destination held.
    CPlanarBitmap empty;
    CPlanarBitmap::CopyFrom(&copy, &empty);
    EXPECT_EQ(copy.GetWidth(), 2);
}

TEST(PlanarBitmap, RectExtremes)
{
    CPlanarBitmap p;
    p.Create(3, 2, 1);
    const float values[] = {-5, -1, -2, -3, -0.5f, -4};
    std::copy(values, values + 6, p.GetData());
    const RECT all = {0, 0, 3, 2}, empty = {1, 1, 1, 2}, right = {1, 0, 3, 2};
    // Every value is negative, yet the maximum is 0. Over the zero-width rect the minimum is
    // FLT_MAX and the maximum is 0. Columns 1 to 2 give a minimum of -4, and setting element 4
    // (row 1, column 1) to 0.75 makes it the maximum.
    EXPECT_EQ(CPlanarBitmap::GetMaxInRect(&p, &all), 0.0f);
    EXPECT_EQ(CPlanarBitmap::GetMinInRect(&p, &all), -5.0f);
    EXPECT_EQ(CPlanarBitmap::GetMinInRect(&p, &right), -4.0f);
    EXPECT_EQ(CPlanarBitmap::GetMinInRect(&p, &empty), 3.4028235e38f);
    EXPECT_EQ(CPlanarBitmap::GetMaxInRect(&p, &empty), 0.0f);
    p.GetData()[4] = 0.75f;
    EXPECT_EQ(CPlanarBitmap::GetMaxInRect(&p, &right), 0.75f);
}

TEST(PlanarBitmap, BgraConversionsOfWholeRowsMatchTheByteRules)
{
    // Widths below, at and past the conversions' blocks of pixels; values at and beyond
    // the ends of the range, NaN and infinities among ordinary ones.
    const float specials[] = {kNaN, kInf, -kInf, -0.0f, 0.0f, -0.2f, 1.0f, 1.5f, 0.999f, 254.5f / 255, 0.5f,
                              1.0f / 255, 0.99999994f, 1.00000012f, 128.0f / 255, 3e38f};
    for (int w : {1, 3, 4, 5, 15, 16, 17, 31, 33, 40})
        for (int channels : {1, 3})
        {
            SCOPED_TRACE(testing::Message() << w << " wide, " << channels << " channels");
            const int h = 3;
            CPlanarBitmap p;
            p.Create(w, h, channels);
            for (int i = 0; i < p.GetSize(); ++i)
                p.GetData()[i] = i % 3 == 0 ? specials[(i / 3) % 16] : static_cast<float>((i * 37) % 300) / 256.0f;
            std::vector<BYTE> expected(static_cast<size_t>(w) * h * 4);
            for (size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<BYTE>(i * 13 + 5);
            std::vector<BYTE> start = expected;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const float* v = p.GetData() + (static_cast<size_t>(y) * w + x) * channels;
                    // Float row y lands in buffer row h-1-y, with R at byte 2 and B at byte 0.
                    BYTE* d = &expected[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
                    for (int c = 0; c < 3; ++c)
                        d[2 - c] = gf::planar::UnitToByte(v[channels == 3 ? c : 0]);
                }
            // Every byte in every place back into floats.
            std::vector<BYTE> bytes(static_cast<size_t>(w) * h * 4);
            for (size_t i = 0; i < bytes.size(); ++i)
                bytes[i] = static_cast<BYTE>(i * 7 + i / 256);
            ForEachSimdLevel(
                [&]
                {
                    // Each SIMD level starts from a fresh copy, so one level's output cannot hide
                    // another level's missed writes.
                    std::vector<BYTE> out = start;
                    p.ToBGRA(out.data(), w, h);
                    EXPECT_EQ(out, expected);
                    CPlanarBitmap back;
                    CPlanarBitmap::SetFromBGRA(&back, bytes.data(), w, h);
                    // SetFromBGRA always yields 3 channels, even when p has only 1.
                    ASSERT_EQ(back.GetSize(), w * h * 3);
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            for (int c = 0; c < 3; ++c)
                                ASSERT_EQ(back.GetData()[(static_cast<size_t>(y) * w + x) * 3 + c],
                                          gf::planar::kByteToUnit[bytes[(static_cast<size_t>(h - 1 - y) * w + x) * 4 +
                                                                        2 - c]])
                                    << x << ", " << y << " channel " << c;
                });
        }
}
