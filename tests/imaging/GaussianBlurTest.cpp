#include "imaging/GaussianBlur.h"
#include "tests/support/TestPixels.h"

#include "platform/base/ThreadPool.h"
#include "tests/support/SimdLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using gf::gauss::ComputeDericheCoefficients;
using gf::gauss::MakeRunLengthCurve;
using gf::gauss::SigmaForRadius;

namespace
{
// Plain one-line-at-a-time versions written from the rules.
namespace ref
{
void DericheLine(std::vector<BYTE>& x, double radius)
{
    const auto c = ComputeDericheCoefficients(SigmaForRadius(radius));
    const int n = static_cast<int>(x.size());
    std::vector<double> yp(n, 0.0), ym(n, 0.0);
    for (int i = 0; i < n; ++i)
    {
        const int t = std::min(i, 4);
        for (int k = 0; k <= t; ++k)
            yp[i] += c.n_p[k] * x[i - k] - c.d_p[k] * yp[i - k];
        for (int k = t + 1; k <= 4; ++k)
            yp[i] += (c.n_p[k] - c.bd_p[k]) * x[0];
    }
    for (int i = n - 1; i >= 0; --i)
    {
        const int t = std::min(n - 1 - i, 4);
        for (int k = 0; k <= t; ++k)
            ym[i] += c.n_m[k] * x[i + k] - c.d_m[k] * ym[i + k];
        for (int k = t + 1; k <= 4; ++k)
            ym[i] += (c.n_m[k] - c.bd_m[k]) * x[n - 1];
    }
    for (int i = 0; i < n; ++i)
    {
        double v = yp[i] + ym[i];
        if (v > 255)
            v = 255;
        if (!(v >= 0))
            v = 0;
        x[i] = static_cast<BYTE>(static_cast<int>(v));
    }
}

// Direct convolution over offsets -L .. last with the integer kernel.
int KernelSum(const gf::gauss::RunLengthCurve& k, const std::vector<BYTE>& x, int i, int last)
{
    const int n = static_cast<int>(x.size());
    int acc = k.total / 2;
    for (int j = -k.L; j <= last; ++j)
        acc += k.curve[j + k.L] * x[std::clamp(i + j, 0, n - 1)];
    return std::min(acc / k.total, 255);
}

void KernelLine(std::vector<BYTE>& x, double radius)
{
    const auto k = MakeRunLengthCurve(SigmaForRadius(radius));
    const int n = static_cast<int>(x.size());
    int same = 1;
    for (int p = 0; p + 1 < n; ++p)
        same += x[p] == x[p + 1];
    const int last = same > 3 * n / 4 ? k.L - 1 : k.L;
    std::vector<BYTE> out(n);
    for (int i = 0; i < n; ++i)
        out[i] = static_cast<BYTE>(KernelSum(k, x, i, last));
    x = out;
}

template <class LineFn> void Columns(std::vector<BYTE>& img, int w, int h, int bpp, LineFn fn)
{
    for (int x = 0; x < w; ++x)
        for (int c = 0; c < bpp; ++c)
        {
            std::vector<BYTE> line(h);
            for (int y = 0; y < h; ++y)
                line[y] = img[(y * w + x) * bpp + c];
            fn(line);
            for (int y = 0; y < h; ++y)
                img[(y * w + x) * bpp + c] = line[y];
        }
}

template <class LineFn> void Rows(std::vector<BYTE>& img, int w, int h, int bpp, LineFn fn)
{
    for (int y = 0; y < h; ++y)
        for (int c = 0; c < bpp; ++c)
        {
            std::vector<BYTE> line(w);
            for (int x = 0; x < w; ++x)
                line[x] = img[(y * w + x) * bpp + c];
            fn(line);
            for (int x = 0; x < w; ++x)
                img[(y * w + x) * bpp + c] = line[x];
        }
}

void Blur(std::vector<BYTE>& img, int w, int h, double rx, double ry, int bpp)
{
    if (rx > 1 && ry > 1)
    {
        Columns(img, w, h, bpp, [&](std::vector<BYTE>& l) { DericheLine(l, ry); });
        Rows(img, w, h, bpp, [&](std::vector<BYTE>& l) { DericheLine(l, rx); });
        return;
    }
    if (ry > 0)
        Columns(img, w, h, bpp, [&](std::vector<BYTE>& l) { KernelLine(l, ry); });
    if (rx > 0)
        Rows(img, w, h, bpp, [&](std::vector<BYTE>& l) { KernelLine(l, rx); });
}

void Sharpen(std::vector<BYTE>& img, int w, int h, int bpp, int strength)
{
    const int f = std::max(1, 100 - strength);
    auto pos = [&](int v) { return 800 * v / f; };
    auto neg = [&](int v) { return (pos(v) - 8 * v + 4) >> 3; };
    std::vector<BYTE> out = img;
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x)
            for (int c = 0; c < (bpp == 4 ? 3 : bpp); ++c)
            {
                auto at = [&](int xx, int yy) { return img[(yy * w + xx) * bpp + c]; };
                int sum = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dx != 0 || dy != 0)
                            sum += neg(at(x + dx, y + dy));
                const int v = pos(at(x, y)) - sum + 4;
                out[(y * w + x) * bpp + c] = v < 0 ? 0 : std::min(v >> 3, 255);
            }
    img = out;
}

// The unsharp mask of src against its blurred copy: s + diff * amount with diff = s - b
// (0 where |2 diff| < threshold), truncated and limited to 0..255.
std::vector<BYTE> Unsharpened(const std::vector<BYTE>& src, std::vector<BYTE> blurred, double amount,
                              int threshold)
{
    for (size_t t = 0; t < src.size(); ++t)
    {
        int diff = src[t] - blurred[t];
        if (std::abs(2 * diff) < threshold)
            diff = 0;
        const double v = diff * amount + src[t];
        blurred[t] = v >= 256 ? 255 : v >= 0 ? static_cast<BYTE>(static_cast<int>(v)) : 0;
    }
    return blurred;
}
} // namespace ref
} // namespace

TEST(GaussianBlurBuffer, RunLengthCurveForHalfRadius)
{
    // r' = 1.5: the curve reaches 1/255 at 1.5, so two taps each side.
    const auto k = MakeRunLengthCurve(SigmaForRadius(0.5));
    ASSERT_EQ(k.L, 2);
    EXPECT_EQ(k.curve[2], 255);
    EXPECT_EQ(k.curve[0], k.curve[4]);
    EXPECT_EQ(k.curve[1], k.curve[3]);
    EXPECT_LE(k.curve[4], 1);
    EXPECT_EQ(k.total, k.curve[0] + k.curve[1] + k.curve[2] + k.curve[3]); // last tap excluded
}

TEST(GaussianBlurBuffer, IntegerKernelValues)
{
    // Hand-derived: b = 2 sigma^2 = r'^2 / ln 255, curve[j] = int(255 exp(-j^2 / b)).
    struct Case
    {
        double radius;
        std::vector<int> curve;
        int total;
    };
    const Case cases[] = {{0.5, {0, 21, 255, 21, 0}, 297}, {2, {1, 21, 137, 255, 137, 21, 1}, 572}};
    for (const Case& c : cases)
    {
        const auto k = MakeRunLengthCurve(SigmaForRadius(c.radius));
        EXPECT_EQ(k.curve, c.curve) << c.radius;
        EXPECT_EQ(k.total, c.total) << c.radius;
    }
}

TEST(GaussianBlurBuffer, RecursiveImpulseFollowsTheGaussian)
{
    // Checks the recursive coefficients against the sampled Gaussian of the same
    // sigma, independently of their formulas: only the final truncation differs.
    for (double radius : {4.0, 9.0})
    {
        std::vector<BYTE> line(61, 0);
        line[30] = 255;
        GaussianBlurBuffer(line.data(), 61, 1, radius, radius, 1);
        const double sigma = (radius + 1) / std::sqrt(2 * std::log(255.0));
        for (int d = 0; d <= 12; ++d)
        {
            const double g = 255 * std::exp(-d * d / (2 * sigma * sigma)) / (std::sqrt(2 * M_PI) * sigma);
            EXPECT_NEAR(line[30 + d], g, 1.0) << radius << " at " << d;
            EXPECT_EQ(line[30 + d], line[30 - d]);
        }
    }
}

TEST(GaussianBlurBuffer, RunLengthPathDropsTheLastTap)
{
    // Radius 3 has a last tap of 1, so the two line filters can differ by one.
    const auto k = MakeRunLengthCurve(SigmaForRadius(3));
    ASSERT_EQ(k.curve[2 * k.L], 1);
    struct Case
    {
        std::vector<BYTE> line;
        bool runLength;
    };
    // same = 7 > floor(3 * 8 / 4) = 6: run-length; same = 6: full convolution.
    const Case cases[] = {{{10, 10, 10, 10, 10, 10, 10, 250}, true},
                          {{10, 10, 10, 10, 10, 10, 250, 250}, true},
                          {{130, 250, 250, 250, 10, 10, 10, 10}, false}};
    for (const Case& c : cases)
    {
        std::vector<BYTE> out(8);
        gf::gauss::BlurLine(k, c.line.data(), out.data(), 8);
        bool differs = false;
        for (int i = 0; i < 8; ++i)
        {
            const int partial = ref::KernelSum(k, c.line, i, k.L - 1);
            const int full = ref::KernelSum(k, c.line, i, k.L);
            differs |= partial != full;
            EXPECT_EQ(out[i], c.runLength ? partial : full) << i;
        }
        EXPECT_TRUE(differs) << "fixture does not tell the paths apart";
    }
}

TEST(GaussianBlurBuffer, ColumnsOnlyWithZeroRadiusX)
{
    // Constant columns are left alone by a column pass; constant rows are not.
    const int w = 5, h = 5;
    std::vector<BYTE> vertical(w * h), horizontal(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            vertical[y * w + x] = static_cast<BYTE>(x * 60);
            horizontal[y * w + x] = static_cast<BYTE>(y * 60);
        }
    auto v = vertical, hz = horizontal;
    GaussianBlurBuffer(v.data(), w, h, 0, 0.5, 1);
    GaussianBlurBuffer(hz.data(), w, h, 0, 0.5, 1);
    EXPECT_EQ(v, vertical);
    EXPECT_NE(hz, horizontal);
    auto expected = horizontal;
    ref::Blur(expected, w, h, 0, 0.5, 1);
    EXPECT_EQ(hz, expected);
}

TEST(GaussianBlurBuffer, PathChoiceByBothRadii)
{
    const int w = 9, h = 7;
    const auto src = RandomBytes(w * h, 5);
    // 2 and 1: integer kernel both ways; 1.5 and 1.5: recursive both ways.
    auto a = src, kernelOnly = src;
    GaussianBlurBuffer(a.data(), w, h, 2, 1, 1);
    ref::Columns(kernelOnly, w, h, 1, [](std::vector<BYTE>& l) { ref::KernelLine(l, 1); });
    ref::Rows(kernelOnly, w, h, 1, [](std::vector<BYTE>& l) { ref::KernelLine(l, 2); });
    EXPECT_EQ(a, kernelOnly);
    auto b = src, recursive = src;
    GaussianBlurBuffer(b.data(), w, h, 1.5, 1.5, 1);
    ref::Columns(recursive, w, h, 1, [](std::vector<BYTE>& l) { ref::DericheLine(l, 1.5); });
    ref::Rows(recursive, w, h, 1, [](std::vector<BYTE>& l) { ref::DericheLine(l, 1.5); });
    EXPECT_EQ(b, recursive);
}

TEST(GaussianBlurBuffer, ConstantImageStaysNearlyConstant)
{
    std::vector<BYTE> img(11 * 9 * 4, 200);
    GaussianBlurBuffer(img.data(), 11, 9, 8, 8, 4);
    for (BYTE b : img)
        EXPECT_NEAR(b, 200, 1);
}

struct GaussCase
{
    int w, h, bpp;
    double rx, ry;
    int levels; // few levels make long runs of equal values
};

class GaussianMatchesReference : public ::testing::TestWithParam<GaussCase>
{
};

TEST_P(GaussianMatchesReference, Blur)
{
    const GaussCase c = GetParam();
    const auto src = RandomBytes(size_t(c.w) * c.h * c.bpp, 17 + c.w, c.levels);
    auto expected = src;
    ref::Blur(expected, c.w, c.h, c.rx, c.ry, c.bpp);
    ForEachSimdLevel(
        [&]
        {
            auto fast = src;
            GaussianBlurBuffer(fast.data(), c.w, c.h, c.rx, c.ry, c.bpp);
            ASSERT_EQ(fast, expected);
            // From a separate source into a buffer holding other bytes.
            std::vector<BYTE> into(src.size(), 7);
            GaussianBlurBuffer(src.data(), into.data(), c.w, c.h, c.rx, c.ry, c.bpp);
            ASSERT_EQ(into, expected);
            // Keeping the alpha of four-byte pixels (elsewhere nothing changes), also in place.
            auto kept = expected;
            for (size_t t = 3; c.bpp == 4 && t < kept.size(); t += 4)
                kept[t] = src[t];
            std::fill(into.begin(), into.end(), BYTE(7));
            GaussianBlurBuffer(src.data(), into.data(), c.w, c.h, c.rx, c.ry, c.bpp, true);
            ASSERT_EQ(into, kept);
            auto inPlace = src;
            GaussianBlurBuffer(inPlace.data(), inPlace.data(), c.w, c.h, c.rx, c.ry, c.bpp, true);
            ASSERT_EQ(inPlace, kept);
            // From a separate source, as the unsharp mask blurs: amount -1 gives
            // s - (s - blurred), the blurred copy itself.
            auto blurred = src;
            ref::Blur(blurred, c.w, c.h, c.rx, c.rx, c.bpp);
            std::vector<BYTE> dst(src.size(), 7);
            UnsharpMaskBuffer(src.data(), dst.data(), c.w, c.h, c.rx, -1.0, 0, c.bpp);
            ASSERT_EQ(dst, blurred);
        });
}

INSTANTIATE_TEST_SUITE_P(OddSizes, GaussianMatchesReference,
                         ::testing::Values(GaussCase{7, 5, 1, 2.5, 3.5, 256}, GaussCase{3, 2, 4, 5, 5, 256},
                                           GaussCase{1, 13, 3, 4, 9, 256}, GaussCase{17, 1, 4, 6, 2, 256},
                                           GaussCase{23, 19, 4, 1, 1, 256}, GaussCase{23, 19, 4, 3, 0.5, 2},
                                           GaussCase{31, 9, 1, 0, 7, 2}, GaussCase{29, 33, 3, 25, 25, 256},
                                           // Several threads.
                                           GaussCase{301, 263, 4, 5, 5, 256},
                                           GaussCase{403, 77, 3, 7, 3, 256},
                                           GaussCase{263, 301, 1, 1, 12, 3},
                                           GaussCase{257, 255, 3, 0.9, 0.9, 256},
                                           // Kernel far wider than the line.
                                           GaussCase{9, 40, 1, 30, 0.5, 256},
                                           GaussCase{40, 9, 3, 0.5, 30, 2}));

// Radii whose integer kernels have outer taps of 0 and reach at most 4 pixels (0.05,
// 0.31 and 0.9 reach 1; 1.8 reaches 2; 2.329 reaches 3): the blur of these takes both
// passes in one sweep of the rows. Lines narrower or lower than the kernel, widths that
// leave a tail after whole vectors, lines of long runs, one pass alone, and a mix with
// a long kernel.
INSTANTIATE_TEST_SUITE_P(ShortKernels, GaussianMatchesReference,
                         ::testing::Values(GaussCase{1, 1, 4, 0.31, 0.31, 256}, GaussCase{2, 3, 4, 2.329, 0.9, 256},
                                           GaussCase{1, 17, 3, 0.9, 1.8, 256}, GaussCase{19, 1, 1, 1.8, 0.05, 256},
                                           GaussCase{5, 4, 3, 2.329, 2.329 - 1.5, 256},
                                           GaussCase{37, 11, 4, 0.31, 0.31, 2}, GaussCase{13, 29, 1, 0.9, 0.05, 3},
                                           GaussCase{23, 7, 4, 0, 0.31, 256}, GaussCase{23, 7, 3, 0.9, 0, 256},
                                           GaussCase{41, 9, 4, 0.5, 30, 256}, GaussCase{9, 41, 1, 30, 0.5, 2},
                                           // Several threads.
                                           GaussCase{788, 541, 4, 0.31, 0.31, 256},
                                           GaussCase{301, 263, 3, 1.8, 0.9, 4}));

TEST(GaussianBlurBuffer, MixedRunLengthAndFullColumns)
{
    // Flat columns take the run-length form, noisy ones the full convolution, side
    // by side in the same pass.
    const int w = 37, h = 23;
    auto img = RandomBytes(size_t(w) * h, 50);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; x += 2)
            img[y * w + x] = static_cast<BYTE>(y < 20 ? 40 * (x % 5) : 255);
    auto expected = img;
    GaussianBlurBuffer(img.data(), w, h, 0, 3, 1);
    ref::Blur(expected, w, h, 0, 3, 1);
    EXPECT_EQ(img, expected);
}

TEST(UnsharpMaskBuffer, AmountZeroIsIdentity)
{
    const auto src = RandomBytes(9 * 8 * 4, 21);
    std::vector<BYTE> dst(src.size());
    UnsharpMaskBuffer(src.data(), dst.data(), 9, 8, 3, 0.0, 0, 4);
    EXPECT_EQ(dst, src);
}

TEST(UnsharpMaskBuffer, ThresholdAndFormulaAgainstBlurredCopy)
{
    const int w = 41, h = 37, bpp = 4;
    const auto src = RandomBytes(size_t(w) * h * bpp, 22);
    const auto before = src;
    // 2.2: recursive blur; 0.8: integer kernel.
    for (auto [amount, radius] : {std::pair{0.5, 2.2}, {1.7, 2.2}, {-0.8, 2.2}, {1.2, 0.8}})
    {
        std::vector<BYTE> dst(src.size());
        UnsharpMaskBuffer(src.data(), dst.data(), w, h, radius, amount, 10, bpp);
        EXPECT_EQ(src, before);
        auto blurred = src;
        GaussianBlurBuffer(blurred.data(), w, h, radius, radius, bpp);
        int seen4 = 0, seen5 = 0;
        for (size_t t = 0; t < src.size(); ++t)
        {
            const int diff = src[t] - blurred[t];
            seen4 += std::abs(diff) == 4;
            seen5 += std::abs(diff) == 5;
            if (std::abs(diff) <= 4)
            {
                ASSERT_EQ(dst[t], src[t]) << t;
                continue;
            }
            const int v = static_cast<int>(diff * amount + src[t]);
            ASSERT_EQ(dst[t], std::clamp(v, 0, 255)) << t;
        }
        EXPECT_GT(seen4, 0);
        EXPECT_GT(seen5, 0);
    }
}

TEST(UnsharpMaskBuffer, MatchesBlurAndFormulaOnEveryInstructionSet)
{
    struct Case
    {
        int w, h, bpp;
        double radius, amount;
        int threshold;
    };
    // The recursive blur with four-byte pixels sharpens in its last pass; the others
    // (integer kernel, one or three bytes) in a pass of their own.
    const Case cases[] = {{37, 29, 4, 2.2, 1.0, 0},   {203, 151, 4, 4.153, 2.5, 8}, {19, 5, 4, 7, -0.7, 6},
                          {1, 23, 4, 3, 1.5, 0},      {23, 1, 4, 3, 1.5, 0},        {31, 17, 3, 5, 1.2, 4},
                          {33, 21, 1, 2.5, 0.9, 255}, {41, 13, 4, 0.8, 1.7, 10}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp << " r " << c.radius);
        const auto src = RandomBytes(size_t(c.w) * c.h * c.bpp, 60 + c.w);
        auto blurred = src;
        ref::Blur(blurred, c.w, c.h, c.radius, c.radius, c.bpp);
        const auto expected = ref::Unsharpened(src, blurred, c.amount, c.threshold);
        ForEachSimdLevel(
            [&]
            {
                std::vector<BYTE> dst(src.size(), 3);
                UnsharpMaskBuffer(src.data(), dst.data(), c.w, c.h, c.radius, c.amount, c.threshold, c.bpp);
                ASSERT_EQ(dst, expected);
            });
    }
}

TEST(UnsharpMaskBuffer, OpaqueImagesMatchTheFormulaOnEveryInstructionSet)
{
    // Opaque sources let the recursive blur skip the alpha columns: the alpha stays 255
    // for amounts of 0 and up. A single translucent pixel or a negative amount filters
    // them as before.
    struct Case
    {
        int w, h;
        double amount;
        int threshold;
        int translucent; // index of a pixel with alpha 254, or -1
    };
    const Case cases[] = {{37, 29, 1.0, 0, -1},  {203, 51, 2.5, 8, -1}, {19, 5, 0.0, 0, -1},
                          {31, 17, 0.6, 0, -1},  {33, 21, -0.7, 6, -1}, {29, 23, 1.5, 0, 28 * 23},
                          {45, 11, 1.2, 0, 0},   {7, 7, 1.0, 255, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " amount " << c.amount);
        auto src = RandomBytes(size_t(c.w) * c.h * 4, 70 + c.w);
        for (size_t t = 3; t < src.size(); t += 4)
            src[t] = 255;
        if (c.translucent >= 0)
            src[size_t(c.translucent) * 4 + 3] = 254;
        auto blurred = src;
        ref::Blur(blurred, c.w, c.h, 4.153, 4.153, 4);
        const auto expected = ref::Unsharpened(src, blurred, c.amount, c.threshold);
        ForEachSimdLevel(
            [&]
            {
                std::vector<BYTE> dst(src.size(), 3);
                UnsharpMaskBuffer(src.data(), dst.data(), c.w, c.h, 4.153, c.amount, c.threshold, 4);
                ASSERT_EQ(dst, expected);
            });
    }
}

TEST(UnsharpMaskBuffer, OpaqueRowsInBandsOfEightOnEveryInstructionSet)
{
    // The rows of an opaque image are filtered eight at a time, turned into columns of
    // eight pixels: widths around multiples of 8 leave 0 to 7 pixels after the last whole
    // column block, heights 0 to 7 rows after the last whole band. Amounts up to 40 drive
    // the mask past both limits; a translucent pixel takes the four-lane form instead.
    // Three-byte pixels, which have no alpha, take the same bands. 0.7 is an amount the
    // mask in whole numbers refuses (1.3 splits its floats by sign), so both row forms run.
    // Without AVX-512 the colours of opaque pixels go down the columns eight pixels at a
    // time, rows of 4 or 12 pixels past a multiple of 8 ending in a group of four.
    struct Setting
    {
        double amount;
        int threshold;
    };
    const Setting settings[] = {{1.3, 0}, {0.8, 8}, {40.0, 5}, {2.0, 3}, {0.7, 2}};
    for (int bpp : {4, 3})
        for (int w : {1, 4, 5, 8, 9, 12, 13, 16, 23, 28, 33})
            for (int h : {1, 3, 8, 9, 15, 16, 17, 26})
                for (bool opaque : {true, false})
                {
                    if (bpp == 3 && !opaque)
                        continue;
                    auto src = RandomBytes(size_t(w) * h * bpp, 110 + w * h);
                    if (bpp == 4)
                        for (size_t t = 3; t < src.size(); t += 4)
                            src[t] = 255;
                    if (!opaque)
                        src[src.size() / 2 / 4 * 4 + 3] = 17;
                    auto blurred = src;
                    ref::Blur(blurred, w, h, 2.7, 2.7, bpp);
                    for (const Setting& s : settings)
                    {
                        SCOPED_TRACE(testing::Message() << bpp << " bytes " << w << "x" << h
                                                        << (opaque ? " opaque" : " translucent") << " amount "
                                                        << s.amount << " threshold " << s.threshold);
                        const auto expected = ref::Unsharpened(src, blurred, s.amount, s.threshold);
                        ForEachSimdLevel(
                            [&]
                            {
                                std::vector<BYTE> dst(src.size(), 5);
                                UnsharpMaskBuffer(src.data(), dst.data(), w, h, 2.7, s.amount, s.threshold, bpp);
                                ASSERT_EQ(dst, expected);
                            });
                    }
                }
}

TEST(UnsharpMaskBuffer, WholeNumberMaskGivesTheDoubleFormulaForEveryByte)
{
    // Where the mask in whole numbers is taken, it must give the double formula's byte for
    // every source byte and every blurred byte. Some amounts need another float for the
    // negative differences than for the others (split); amounts whose products fall just
    // below a whole number, products too large and amounts that are no number are refused
    // and keep the doubles.
    struct Case
    {
        double amount;
        bool usable, split;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {{0.8, true, false},   {1.0, true, false},    {2.0, true, false},   {40.0, true, false},
                          {0.9, true, false},   {1.0 / 3, true, false}, {0.1, true, false},  {4.153, true, false},
                          {1e-9, true, false},  {-0.5, true, false},   {1.3, true, true},    {0.6, true, true},
                          {0.7, false, false},  {0.07, false, false},  {3e5, false, false},  {inf, false, false},
                          {std::nan(""), false, false}};
    std::vector<BYTE> src(256 * 256), blurred(256 * 256);
    for (int t = 0; t < 256 * 256; ++t)
        src[t] = static_cast<BYTE>(t / 256), blurred[t] = static_cast<BYTE>(t % 256);
    for (const Case& c : cases)
        for (int threshold : {0, 1, 2, 9})
        {
            SCOPED_TRACE(testing::Message() << "amount " << c.amount << " threshold " << threshold);
            const int ignored = threshold > 0 ? (threshold + 1) / 2 : 0;
            const gf::gauss::WholeMask mask = gf::gauss::WholeMaskFor(c.amount, ignored);
            ASSERT_EQ(mask.usable, c.usable);
            if (!mask.usable)
                continue;
            EXPECT_EQ(mask.negative != mask.amount, c.split);
            const auto expected = ref::Unsharpened(src, blurred, c.amount, threshold);
            for (int t = 0; t < 256 * 256; ++t)
            {
                int d = src[t] - blurred[t];
                if (std::abs(d) < ignored)
                    d = 0;
                const float product = static_cast<float>(d) * (d < 0 ? mask.negative : mask.amount);
                const int v = std::clamp(src[t] + static_cast<int>(std::floor(product)), 0, 255);
                ASSERT_EQ(v, expected[t]) << "source " << int(src[t]) << " blurred " << int(blurred[t]);
            }
        }
}

TEST(GaussianBlurBuffer, TallImagesOnEveryInstructionSet)
{
    // The column pass walks copies of column blocks as wide as the image's height and the
    // thread count allow, narrower ones for taller images and none for the tallest; each
    // width leaves a partial block. On one thread and on all.
    struct Case
    {
        int w, h;
    };
    const int allThreads = gf::MaxThreads();
    for (const Case c : {Case{203, 40}, Case{96, 11000}, Case{3, 44000}})
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto src = RandomBytes(size_t(c.w) * c.h * 4, 130 + c.w);
        for (size_t t = 3; t < src.size(); t += 4)
            src[t] = 255;
        auto blurred = src;
        ref::Blur(blurred, c.w, c.h, 2.7, 2.7, 4);
        const auto sharpened = ref::Unsharpened(src, blurred, 0.9, 4);
        for (int threads : {1, allThreads})
        {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            gf::SetMaxThreadsForTesting(threads);
            ForEachSimdLevel(
                [&]
                {
                    std::vector<BYTE> dst(src.size(), 5);
                    GaussianBlurBuffer(src.data(), dst.data(), c.w, c.h, 2.7, 2.7, 4);
                    ASSERT_EQ(dst, blurred);
                    UnsharpMaskBuffer(src.data(), dst.data(), c.w, c.h, 2.7, 0.9, 4, 4);
                    ASSERT_EQ(dst, sharpened);
                });
        }
        gf::SetMaxThreadsForTesting(allThreads);
    }
}

TEST(GaussianBlurBuffer, RecursiveFormsOnEveryLaneCountAndShortLines)
{
    // Four-byte pixels: the column pass filters 4 w lanes in blocks, the row pass 4 lanes a
    // row in blocks of rows, so these widths and heights give every count of lanes left
    // over (8 to 104, whole blocks and parts) and lines of 1 to 26 samples, where the
    // recursion's first and last samples meet. Each is blurred, blurred keeping alpha and
    // sharpened.
    for (int w : {2, 4, 6, 10, 14, 21, 26})
        for (int h : {1, 2, 4, 5, 6, 9, 14, 18, 26})
        {
            SCOPED_TRACE(testing::Message() << w << "x" << h);
            const auto src = RandomBytes(size_t(w) * h * 4, 90 + w * h);
            auto blurred = src;
            ref::Blur(blurred, w, h, 3.5, 3.5, 4);
            auto kept = blurred;
            for (size_t t = 3; t < kept.size(); t += 4)
                kept[t] = src[t];
            const auto sharpened = ref::Unsharpened(src, blurred, 1.3, 3);
            ForEachSimdLevel(
                [&]
                {
                    std::vector<BYTE> dst(src.size(), 9);
                    GaussianBlurBuffer(src.data(), dst.data(), w, h, 3.5, 3.5, 4);
                    ASSERT_EQ(dst, blurred);
                    GaussianBlurBuffer(src.data(), dst.data(), w, h, 3.5, 3.5, 4, true);
                    ASSERT_EQ(dst, kept);
                    UnsharpMaskBuffer(src.data(), dst.data(), w, h, 3.5, 1.3, 3, 4);
                    ASSERT_EQ(dst, sharpened);
                });
        }
}

TEST(SharpenBuffer, StrengthZeroAndShortImagesAreIdentity)
{
    const auto src = RandomBytes(7 * 6 * 3, 31);
    auto a = src;
    SharpenBuffer(a.data(), 7, 6, 3, 0);
    EXPECT_EQ(a, src);
    for (int h : {1, 2})
    {
        auto b = RandomBytes(7 * h * 4, 32), bSrc = b;
        SharpenBuffer(b.data(), 7, h, 4, 80);
        EXPECT_EQ(b, bSrc);
    }
}

TEST(SharpenBuffer, MatchesKernelAndKeepsBordersAndAlpha)
{
    struct Case
    {
        int w, h, bpp, strength;
    };
    for (const Case c : {Case{5, 4, 1, 50}, Case{6, 5, 3, 30}, Case{7, 7, 4, 90}, Case{9, 3, 4, -20},
                         Case{2, 5, 1, 60}, Case{301, 260, 4, 75}, Case{203, 41, 3, 40}})
    {
        const auto src = RandomBytes(size_t(c.w) * c.h * c.bpp, 33 + c.w);
        auto expected = src;
        ref::Sharpen(expected, c.w, c.h, c.bpp, c.strength);
        ForEachSimdLevel(
            [&]
            {
                auto fast = src;
                SharpenBuffer(fast.data(), c.w, c.h, c.bpp, c.strength);
                ASSERT_EQ(fast, expected) << c.w << "x" << c.h;
                for (int x = 0; x < c.w * c.bpp; ++x)
                    EXPECT_EQ(fast[x], src[x]);
                if (c.bpp == 4)
                {
                    for (size_t t = 3; t < fast.size(); t += 4)
                        ASSERT_EQ(fast[t], src[t]);
                }
            });
    }
    // Strength 100 and above all divide by 1.
    const auto src = RandomBytes(6 * 6, 40);
    auto s100 = src, s250 = src;
    SharpenBuffer(s100.data(), 6, 6, 1, 100);
    SharpenBuffer(s250.data(), 6, 6, 1, 250);
    EXPECT_EQ(s100, s250);
}

TEST(SharpenBuffer, EveryByteValueAtEveryStrength)
{
    // The weights of all 256 values (computed eight at a time where the processor allows)
    // against the kernel written out, for strengths down to a divisor above 2^16.
    const int w = 37, h = 11;
    auto src = RandomBytes(size_t(w) * h, 70);
    for (int i = 0; i < 256; ++i)
        src[w + 1 + i] = static_cast<BYTE>(i);
    for (int strength = -300; strength <= 101; ++strength)
    {
        auto expected = src;
        ref::Sharpen(expected, w, h, 1, strength);
        ForEachSimdLevel(
            [&]
            {
                auto fast = src;
                SharpenBuffer(fast.data(), w, h, 1, strength);
                ASSERT_EQ(fast, expected) << "strength " << strength;
            });
    }
    for (int strength : {-65437, -65436, -100000})
    {
        auto expected = src, fast = src;
        ref::Sharpen(expected, w, h, 1, strength);
        SharpenBuffer(fast.data(), w, h, 1, strength);
        ASSERT_EQ(fast, expected) << "strength " << strength;
    }
}

TEST(SharpenBuffer, MatchesKernelOnOddSizesOnEveryInstructionSet)
{
    // Smooth rows with a little noise (results inside 0..255) and rows of pure noise
    // (results clamped), as one, three and four bytes per pixel.
    auto photoLike = [](int w, int h, int bpp, unsigned seed)
    {
        std::mt19937 rng(seed);
        std::vector<BYTE> v(size_t(w) * h * bpp);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp; ++x)
                v[size_t(y) * w * bpp + x] =
                    static_cast<BYTE>(y % 5 == 3 ? rng() : (x * 3 + y * 5) / 4 % 200 + 20 + rng() % 7);
        return v;
    };
    // Divisors 50, 7 and 180 (16-bit lanes), 6 and 1 (32-bit lanes), 800 and far beyond.
    const int strengths[] = {50, 93, 94, 99, -80, -700, -5000, -400000};
    struct Size
    {
        int w, h;
    };
    const Size sizes[] = {{3, 3}, {4, 9}, {11, 7}, {37, 29}, {203, 151}, {1001, 67}};
    for (int bpp : {1, 3, 4})
        for (const Size size : sizes)
        {
            const auto src = photoLike(size.w, size.h, bpp, unsigned(size.w * 7 + bpp));
            for (int strength : strengths)
            {
                SCOPED_TRACE(testing::Message()
                             << size.w << "x" << size.h << " bpp " << bpp << " strength " << strength);
                auto expected = src;
                ref::Sharpen(expected, size.w, size.h, bpp, strength);
                ForEachSimdLevel(
                    [&]
                    {
                        auto fast = src;
                        SharpenBuffer(fast.data(), size.w, size.h, bpp, strength);
                        ASSERT_EQ(fast, expected);
                    });
            }
        }
}

TEST(SharpenBuffer, LiftsAPeak)
{
    // A single bright pixel in grey gets brighter, its neighbours darker.
    std::vector<BYTE> img(5 * 5, 100);
    img[12] = 150;
    SharpenBuffer(img.data(), 5, 5, 1, 50);
    EXPECT_GT(img[12], 150);
    EXPECT_LT(img[11], 100);
    EXPECT_EQ(img[0], 100);
}

TEST(GaussianBlurBuffer, DegenerateSizesKeepConstantImages)
{
    struct Size
    {
        int w, h;
    };
    const Size sizes[] = {{1, 1}, {1, 7}, {7, 1}, {2, 2}};
    const std::pair<double, double> radii[] = {{0.5, 0.5}, {3, 3}, {40, 0.2}, {-2, -2}, {2, 1}};
    for (const Size s : sizes)
        for (const auto& [rx, ry] : radii)
            for (int bpp : {1, 3, 4})
            {
                std::vector<BYTE> img(size_t(s.w) * s.h * bpp, 100);
                GaussianBlurBuffer(img.data(), s.w, s.h, rx, ry, bpp);
                for (BYTE b : img)
                    ASSERT_NEAR(b, 100, 1) << s.w << "x" << s.h << " r " << rx << "," << ry << " bpp " << bpp;
                std::vector<BYTE> dst(img.size());
                UnsharpMaskBuffer(img.data(), dst.data(), s.w, s.h, rx, 1.0, 0, bpp);
                for (BYTE b : dst)
                    ASSERT_NEAR(b, 100, 2);
            }
    GaussianBlurBuffer(nullptr, 5, 5, 3, 3, 4);
    UnsharpMaskBuffer(nullptr, nullptr, 5, 5, 3, 1, 0, 4);
    SharpenBuffer(nullptr, 5, 5, 4, 50);
}

// A buffer the filters cannot take is refused with false and left as it was, so that
// the objects calling them can report it; a buffer they take gives true.
TEST(GaussianBlurBuffer, RefusedBuffersAreReportedAndLeftAlone)
{
    struct Case
    {
        const char* what;
        bool nullBuffer;
        int w, h, bpp;
        bool taken;
    } const cases[] = {
        {"null buffer", true, 5, 5, 4, false},
        {"no width", false, 0, 5, 4, false},
        {"negative height", false, 5, -1, 4, false},
        {"two bytes a pixel", false, 5, 5, 2, false},
        {"five bytes a pixel", false, 5, 5, 5, false},
        {"grey", false, 5, 5, 1, true},
        {"colour", false, 5, 5, 3, true},
        {"colour and alpha", false, 5, 5, 4, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto src = RandomBytes(5 * 5 * 5, 41);
        auto a = src, b = src, dst = src;
        BYTE* pa = c.nullBuffer ? nullptr : a.data();
        const BYTE* ps = c.nullBuffer ? nullptr : src.data();
        EXPECT_EQ(GaussianBlurBuffer(pa, c.w, c.h, 3, 3, c.bpp), c.taken);
        EXPECT_EQ(GaussianBlurBuffer(ps, dst.data(), c.w, c.h, 3, 3, c.bpp, true), c.taken);
        EXPECT_EQ(UnsharpMaskBuffer(ps, b.data(), c.w, c.h, 3, 1, 0, c.bpp), c.taken);
        auto s = src;
        EXPECT_EQ(SharpenBuffer(c.nullBuffer ? nullptr : s.data(), c.w, c.h, c.bpp, 50), c.taken);
        if (!c.taken)
        {
            EXPECT_EQ(a, src);
            EXPECT_EQ(b, src);
            EXPECT_EQ(dst, src);
            EXPECT_EQ(s, src);
        }
    }
    // An image too small to sharpen is all border: taken, unchanged.
    auto tiny = RandomBytes(4 * 2 * 4, 42), tinySrc = tiny;
    EXPECT_TRUE(SharpenBuffer(tiny.data(), 4, 2, 4, 50));
    EXPECT_EQ(tiny, tinySrc);
}
