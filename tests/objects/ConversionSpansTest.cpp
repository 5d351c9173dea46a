// The conversions' runs of pixels against their one-pixel functions: every colour, on
// every instruction set, and the objects' output over whole images.
#include "SimdLevels.h"
#include "imaging/ColorModel.h"
#include "imaging/QuickBitmap.h"
#include "objects/compose/channels/ConversionSpans.h"
#include "objects/compose/channels/GraphConversions.h"
#include "platform/base/Parallel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace
{
using PixelFn = void (*)(const BYTE*, BYTE*);

// A span function converting a run of pixels, paired with the one-pixel function it must match
// byte for byte.
struct SpanCase
{
    const char* name;
    convert::SpanFn span;
    PixelFn pixel;
};

const SpanCase kSpanCases[] = {
    {"RGB to HSV", convert::RgbToHsvSpan, convert::RgbToHsv},
    {"RGB to Lab", convert::RgbToLabSpan, convert::RgbToLab},
};

// All 2^24 colours, a red value per block of 65536 pixels, alpha varying; the one-pixel
// results are worked out once and compared on every instruction set.
TEST(ColorConversionLanes, EveryColourMatchesTheOnePixelForm)
{
    // Each case needs two 64 MiB buffers: 256 blocks of 65536 four-byte pixels.
    for (const SpanCase& c : kSpanCases)
    {
        SCOPED_TRACE(c.name);
        constexpr size_t kBlock = 65536;
        std::vector<BYTE> in(256 * kBlock * 4), expected(in.size());
        // Threads split the 256 red values. Each thread fills and converts only its own blocks, so
        // no two threads write the same bytes.
        gf::ParallelFor(256, gf::MaxThreads(),
                        [&](long long r0, long long r1)
                        {
                            for (long long r = r0; r < r1; ++r)
                                for (size_t gb = 0; gb < kBlock; ++gb)
                                {
                                    BYTE* p = &in[(r * kBlock + gb) * 4];
                                    // Blue is the low byte and green the high byte of the index
                                    // within a block, and red is the block number, so every colour
                                    // appears exactly once.
                                    p[0] = static_cast<BYTE>(gb & 0xFF);
                                    p[1] = static_cast<BYTE>(gb >> 8);
                                    p[2] = static_cast<BYTE>(r);
                                    // Alpha is mixed from the index and red, so it varies along
                                    // the run instead of staying fixed.
                                    p[3] = static_cast<BYTE>(gb * 7 + r);
                                    c.pixel(p, &expected[(r * kBlock + gb) * 4]);
                                }
                        });
        // The lambda runs once per instruction set, each time against the same expected bytes.
        ForEachSimdLevel(
            [&]
            {
                std::vector<BYTE> out(in.size());
                // Each thread converts its whole range of blocks in one span call of (r1 - r0) *
                // 65536 pixels, so runs are long and cross block boundaries.
                gf::ParallelFor(256, gf::MaxThreads(),
                                [&](long long r0, long long r1)
                                { c.span(&in[r0 * kBlock * 4], &out[r0 * kBlock * 4], (r1 - r0) * kBlock); });
                size_t mismatches = 0, first = 0;
                for (size_t i = 0; i < in.size(); i += 4)
                    if (std::memcmp(&out[i], &expected[i], 4) != 0 && mismatches++ == 0)
                        first = i / 4;
                EXPECT_EQ(mismatches, 0u) << "first at B, G, R = " << int(in[first * 4]) << ", "
                                          << int(in[first * 4 + 1]) << ", " << int(in[first * 4 + 2]);
            });
    }
}

// Runs of every length up to 9 from an odd start, into another buffer and in place.
TEST(ColorConversionLanes, ShortRunsAndInPlace)
{
    // A fixed seed gives the same random bytes on every run of the test.
    std::mt19937 rng(7);
    std::vector<BYTE> pixels(4 * 64);
    for (BYTE& v : pixels)
        v = static_cast<BYTE>(rng());
    for (const SpanCase& c : kSpanCases)
        ForEachSimdLevel(
            [&]
            {
                SCOPED_TRACE(c.name);
                for (size_t n = 0; n <= 9; ++n)
                {
                    // Expected, out and same start as copies of the same bytes, and only pixels 3
                    // to 3 + n - 1 of expected are converted. Any byte a span writes outside its
                    // run therefore shows up as a mismatch.
                    std::vector<BYTE> expected = pixels, out = pixels, same = pixels;
                    for (size_t i = 0; i < n; ++i)
                        c.pixel(&pixels[(3 + i) * 4], &expected[(3 + i) * 4]);
                    // The run starts three pixels (12 bytes) into the buffer. With n = 0 the span
                    // must write nothing at all.
                    c.span(&pixels[3 * 4], &out[3 * 4], n);
                    // Source and destination are the same pointer here, so the span must work in
                    // place.
                    c.span(&same[3 * 4], &same[3 * 4], n);
                    EXPECT_EQ(out, expected) << n << " pixels";
                    EXPECT_EQ(same, expected) << n << " pixels in place";
                }
            });
}

// Each object in each direction writes every byte of its reused output as the one-pixel
// function gives it, with the colour tags of its direction.
TEST(ColorConversionLanes, ObjectsWriteEveryPixel)
{
    // An owned object, the one-pixel functions of its two directions, and the colour model its
    // forward output is tagged with.
    struct ObjectCase
    {
        std::unique_ptr<CGraphConversion> node;
        PixelFn forward, inverse;
        int model;
    };
    ObjectCase cases[] = {
        {std::make_unique<CGraphHSL>(), convert::RgbToHsl, convert::HslToRgb, COLORMODEL_HSL},
        {std::make_unique<CGraphHSV>(), convert::RgbToHsv, convert::HsvToRgb, COLORMODEL_HSV},
        {std::make_unique<CGraphXYZ>(), convert::RgbToLab, convert::LabToRgb, COLORMODEL_LAB},
        {std::make_unique<CGraphCMYK>(), convert::RgbToCmyk, convert::CmykToRgb, COLORMODEL_CMYK},
    };
    constexpr int kWidth = 301, kHeight = 233; // enough pixels for several threads, odd count
    std::mt19937 rng(11);
    for (ObjectCase& c : cases)
        for (int direction = 0; direction < 2; ++direction)
            for (int run = 0; run < 2; ++run) // the second run reuses the output block
            {
                SCOPED_TRACE(testing::Message() << c.model << " direction " << direction << " run " << run);
                std::vector<BYTE> bytes(size_t(kWidth) * kHeight * 4);
                for (BYTE& v : bytes)
                    v = static_cast<BYTE>(rng());
                CQuickBitmap input;
                input.SetFromBGRA(bytes.data(), kWidth, kHeight);
                // The input's tag picks the direction: RGB runs forward, and the object's own
                // model runs the inverse.
                input.m_nColorModel = direction == 0 ? COLORMODEL_RGB : c.model;
                ASSERT_EQ(c.node->Process(&input), 1);
                const CQuickBitmap& out = c.node->m_bmpOutput;
                ASSERT_EQ(out.GetWidth(), kWidth);
                ASSERT_EQ(out.GetHeight(), kHeight);
                // The output must be tagged with the destination's model.
                EXPECT_EQ(out.m_nColorModel, direction == 0 ? c.model : COLORMODEL_RGB);
                std::vector<BYTE> expected(bytes.size());
                for (size_t i = 0; i < bytes.size(); i += 4)
                    (direction == 0 ? c.forward : c.inverse)(&bytes[i], &expected[i]);
                // Every byte of the output, alpha included, must match the one-pixel function,
                // including on the second run where the output block is reused.
                EXPECT_EQ(std::memcmp(out.GetBits(), expected.data(), expected.size()), 0);
            }
}
} // namespace
