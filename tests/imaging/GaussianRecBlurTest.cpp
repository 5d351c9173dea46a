/*
 * Checks the blurs of CGaussianRecBlur against plain one-line reference filters kept in the ref
 * namespace. One reference is a third-order recursive filter run forward and then backward. The
 * other is a stack blur kept as running sums. Separable applies either of them to rows and then to
 * columns of each blurred channel. Parameterised cases compare the plane, interleaved and BGRA
 * entry points against these references, and the stack blur is checked under ForEachSimdLevel.
 * Other tests pin the stack division tables, the edge cases of radius, sigma and narrow images,
 * impulse responses, and how BlurReducedPlane reads back against a full-size blur.
 */
#include "imaging/GaussianRecBlur.h"
#include "tests/support/TestPixels.h"
#include "tests/support/SimdLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace
{
// Straightforward one-line-at-a-time versions, written directly from the rules, to
// check the lane-blocked and threaded implementation against.
namespace ref
{
// Filters the line in place in three steps: a causal pass into w, an anticausal pass over w into
// y, then truncation to bytes. Both passes start from edge values. It reads indices 0..2 and
// n-3..n-1 with no guard, so n must be at least 3. Recursive keeps to this by skipping images
// narrower than 3 and columns shorter than 3.
void YvvLine(std::vector<BYTE>& x, double sigma)
{
    const int n = static_cast<int>(x.size());
    // The q formula switches branch at s = 2.5, which is sigma 5. The cases with sigma 4.99 and
    // 5.0 sit on either side of it.
    const double s = sigma / 2;
    const double q = s >= 2.5 ? 0.98711 * s - 0.9633 : 3.97156 - 4.14554 * std::sqrt(1 - 0.26891 * s);
    const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
    const double b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q;
    const double b2 = -(1.4281 * q * q + 1.26661 * q * q * q);
    const double b3 = 0.422205 * q * q * q;
    const double c1 = b1 / b0, c2 = b2 / b0, c3 = b3 / b0;
    // B = 1 - (c1 + c2 + c3), so B + c1 + c2 + c3 is 1. The filter therefore has unit gain, and a
    // constant line stays constant apart from rounding.
    const double B = 1 - (b1 + b2 + b3) / b0;
    // u is that same sum, 1 in exact arithmetic. w[0] = u * x[0] starts the recursion as though
    // x[0] repeated forever to the left.
    const double u = B + c1 + c2 + c3;
    std::vector<double> w(n), y(n);
    w[0] = u * x[0];
    // The missing w[-1] and w[-2] are taken as w[0]. On the next line w[-1] is likewise taken as
    // w[0].
    w[1] = B * x[1] + (c1 + c2 + c3) * w[0];
    w[2] = B * x[2] + c1 * w[1] + (c2 + c3) * w[0];
    for (int i = 3; i < n; ++i)
        w[i] = B * x[i] + c1 * w[i - 1] + c2 * w[i - 2] + c3 * w[i - 3];
    // The backward pass mirrors the forward one, with y[n-1] standing in for the values past the
    // end.
    y[n - 1] = u * w[n - 1];
    y[n - 2] = B * w[n - 2] + (c1 + c2 + c3) * y[n - 1];
    y[n - 3] = B * w[n - 3] + c1 * y[n - 2] + (c2 + c3) * y[n - 1];
    for (int i = n - 4; i >= 0; --i)
        y[i] = B * w[i] + c1 * y[i + 1] + c2 * y[i + 2] + c3 * y[i + 3];
    // The cast truncates, so 127.9 gives 127, and the clamp keeps any overshoot within 0..255.
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<BYTE>(std::clamp(static_cast<int>(y[i]), 0, 255));
}

// Each output is the sum of the 2r + 1 neighbours weighted 1..r+1..1, which is (r+1)^2 in total.
// The sum is divided by multiplying by StackMul(r) and shifting by StackShr(r). Past each end, the
// first or last pixel repeats. The window sits in a circular stack of div bytes. sumOut holds its
// left half including the centre, and sumIn holds its right half.
void StackLine(std::vector<BYTE>& x, unsigned r)
{
    const unsigned n = static_cast<unsigned>(x.size());
    const unsigned div = 2 * r + 1;
    const UINT32 mul = CGaussianRecBlur::StackMul(r), shr = CGaussianRecBlur::StackShr(r);
    std::vector<BYTE> stack(div);
    // The window centred on x[0] has x[0] in the centre and in every slot to its left. So sum = x0
    // * (1 + 2 + ... + (r+1)) and sumOut = x0 * (r+1). For r = 1 and x0 = 10, sum = 30 and sumOut
    // = 20.
    UINT32 sum = x[0] * (r + 1) * (r + 2) / 2, sumOut = x[0] * (r + 1), sumIn = 0;
    for (unsigned i = 0; i <= r; ++i)
        stack[i] = x[0];
    for (unsigned i = 1; i <= r; ++i)
    {
        // The pixel at distance i gets weight r + 1 - i. If the line is shorter than r + 1, its
        // last pixel repeats.
        const BYTE p = x[std::min(i, n - 1)];
        stack[r + i] = p;
        sum += p * (r + 1 - i);
        sumIn += p;
    }
    // sp is the stack slot of the centre pixel, and xp is the index of the newest pixel read.
    unsigned sp = r, xp = std::min(r, n - 1);
    for (unsigned i = 0; i < n; ++i)
    {
        // Impulse {0,0,255,0,0} with r = 1 gives sum 510 at the centre, and (510 * 512) >> 11 =
        // 127. Its neighbours have sum 255, which gives 63.
        x[i] = static_cast<BYTE>((sum * mul) >> shr);
        // Moving right takes one weight from every pixel on the left side. The oldest slot, o,
        // then leaves sumOut. The new pixel replaces it and joins sumIn, and adding sumIn gives
        // one more weight to every pixel on the right. Finally the new centre moves from sumIn to
        // sumOut.
        sum -= sumOut;
        const unsigned o = (sp + r + 1) % div;
        sumOut -= stack[o];
        // xp stops at n - 1, so the last pixel repeats past the end.
        if (xp < n - 1)
            ++xp;
        const BYTE p = x[xp];
        stack[o] = p;
        sumIn += p;
        sum += sumIn;
        sp = (sp + 1) % div;
        sumOut += stack[sp];
        sumIn -= stack[sp];
    }
}

// Applies a line filter to rows, then to columns, of channels 0..channels-1.
template <class LineFn>
void Separable(std::vector<BYTE>& img, int w, int h, int bpp, int channels, bool doRows, bool doCols,
               LineFn fn)
{
    // All rows are done for every channel before any column. Channel c is byte c of each bpp-byte
    // pixel. Bytes at or beyond `channels`, such as the fourth byte of a four-byte pixel, are
    // never touched. The bool tells fn whether the line is a row.
    for (int c = 0; c < channels; ++c)
    {
        if (!doRows)
            break;
        for (int y = 0; y < h; ++y)
        {
            std::vector<BYTE> line(w);
            for (int x = 0; x < w; ++x)
                line[x] = img[(y * w + x) * bpp + c];
            fn(line, true);
            for (int x = 0; x < w; ++x)
                img[(y * w + x) * bpp + c] = line[x];
        }
    }
    for (int c = 0; c < channels; ++c)
    {
        if (!doCols)
            break;
        for (int x = 0; x < w; ++x)
        {
            std::vector<BYTE> line(h);
            for (int y = 0; y < h; ++y)
                line[y] = img[(y * w + x) * bpp + c];
            fn(line, false);
            for (int y = 0; y < h; ++y)
                img[(y * w + x) * bpp + c] = line[y];
        }
    }
}

// If the width is below 3, nothing is done, even for tall images. Columns are blurred only when
// the height is at least 3.
void Recursive(std::vector<BYTE>& img, int w, int h, int bpp, int channels, double sigma)
{
    if (w < 3)
        return;
    Separable(img, w, h, bpp, channels, true, h >= 3, [&](std::vector<BYTE>& l, bool) { YvvLine(l, sigma); });
}

// Radii are capped at 254, and a zero radius skips that direction.
void Stack(std::vector<BYTE>& img, int w, int h, int bpp, int channels, unsigned rx, unsigned ry)
{
    rx = std::min(rx, 254u);
    ry = std::min(ry, 254u);
    Separable(img, w, h, bpp, channels, rx > 0, ry > 0,
              [&](std::vector<BYTE>& l, bool row) { StackLine(l, row ? rx : ry); });
}
} // namespace ref
} // namespace

TEST(StackBlur, DivisionTables)
{
    // These values are pinned for radii 0..7. The loop below checks the bound for all 255 radii.
    const UINT32 mul[8] = {512, 512, 456, 512, 328, 456, 335, 512};
    const UINT32 shr[8] = {9, 11, 12, 13, 13, 14, 14, 15};
    for (unsigned r = 0; r < 8; ++r)
    {
        EXPECT_EQ(CGaussianRecBlur::StackMul(r), mul[r]) << r;
        EXPECT_EQ(CGaussianRecBlur::StackShr(r), shr[r]) << r;
    }
    EXPECT_EQ(CGaussianRecBlur::StackMul(254), 259u);
    EXPECT_EQ(CGaussianRecBlur::StackShr(254), 24u);
    // Never below the true quotient, and less than 1/256 above it, for every radius.
    for (unsigned r = 0; r < 255; ++r)
    {
        // area = (r+1)^2 is the total of the triangle weights. For r = 2, 456 / 4096 = 0.11133
        // against 1/9 = 0.11111, a ratio of about 1.002, below 1 + 1/256.
        const double area = double(r + 1) * (r + 1);
        const double q = CGaussianRecBlur::StackMul(r) / std::ldexp(1.0, CGaussianRecBlur::StackShr(r));
        EXPECT_GE(q, 1 / area) << r;
        EXPECT_LT(q, 1 / area * (1 + 1.0 / 256)) << r;
    }
}

TEST(StackBlur, RadiusOneOnImpulseRowAndColumn)
{
    const std::vector<BYTE> expected = {0, 63, 127, 63, 0};
    std::vector<BYTE> row = {0, 0, 255, 0, 0};
    // The same impulse is run as a 5x1 row with rx 1 and as a 1x5 column with ry 1. Both must give
    // the same bytes.
    CGaussianRecBlur().StackBlurPlane(row.data(), 5, 1, 1, 0);
    EXPECT_EQ(row, expected);
    std::vector<BYTE> column = {0, 0, 255, 0, 0};
    CGaussianRecBlur().StackBlurPlane(column.data(), 1, 5, 0, 1);
    EXPECT_EQ(column, expected);
}

// Given the bound in DivisionTables, v * area * mul >> shr lies in [v, v + v/256). That is below v
// + 1 for any byte v, so truncation gives v back.
TEST(StackBlur, ConstantStaysConstantForEveryRadius)
{
    for (unsigned r = 1; r < 255; ++r)
        for (BYTE v : {BYTE(1), BYTE(128), BYTE(255)})
        {
            std::vector<BYTE> line(7, v);
            CGaussianRecBlur().StackBlurPlane(line.data(), 7, 1, r, 0);
            ASSERT_EQ(line, std::vector<BYTE>(7, v)) << "radius " << r << " value " << int(v);
        }
}

TEST(StackBlur, ZeroRadiiHugeRadiiAndSingleColumn)
{
    const auto src = RandomBytes(9 * 7, 1);
    auto img = src;
    CGaussianRecBlur().StackBlurPlane(img.data(), 9, 7, 0, 0);
    EXPECT_EQ(img, src);

    auto big = src, clamped = src;
    CGaussianRecBlur().StackBlurPlane(big.data(), 9, 7, 1000, 1000);
    CGaussianRecBlur().StackBlurPlane(clamped.data(), 9, 7, 254, 254);
    EXPECT_EQ(big, clamped);
    EXPECT_NE(big, src);

    auto narrow = RandomBytes(6, 2), narrowSrc = narrow;
    // With a single column, every slot of the row window holds the same pixel, so rx = 5 changes
    // nothing.
    CGaussianRecBlur().StackBlurPlane(narrow.data(), 1, 6, 5, 0);
    EXPECT_EQ(narrow, narrowSrc);
}

TEST(StackBlur, ColumnsOnlyWhenRadiusXIsZero)
{
    // Each row constant: a row blur would change nothing, a column blur changes rows.
    const int w = 4, h = 6;
    std::vector<BYTE> img(w * h);
    for (int y = 0; y < h; ++y)
        std::fill(img.begin() + y * w, img.begin() + (y + 1) * w, BYTE(y * 40));
    auto expected = img;
    ref::Stack(expected, w, h, 1, 1, 0, 3);
    CGaussianRecBlur().StackBlurPlane(img.data(), w, h, 0, 3);
    EXPECT_EQ(img, expected);
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x)
            EXPECT_EQ(img[y * w + x], img[y * w]);
    // The top row was 0. The column blur mixes in the rows below, which hold 40, 80 and so on.
    EXPECT_NE(img[0], 0); // the top row took some of the rows below
}

// One case serves both tests: the stack blur reads rx and ry, and the recursive blur reads sigma.
struct BlurCase
{
    int w, h, bpp;
    unsigned rx, ry;
    double sigma;
};

class BlurMatchesReference : public ::testing::TestWithParam<BlurCase>
{
};

TEST_P(BlurMatchesReference, StackBlur)
{
    const BlurCase c = GetParam();
    const auto src = RandomBytes(size_t(c.w) * c.h * c.bpp, 7 + c.w);
    auto expected = src;
    // Planes blur one channel, and every other layout blurs three. The fourth byte of BGRA pixels,
    // and bytes past the third, keep their source values.
    ref::Stack(expected, c.w, c.h, c.bpp, c.bpp == 1 ? 1 : 3, c.rx, c.ry);
    ForEachSimdLevel(
        [&]
        {
            auto fast = src;
            if (c.bpp == 1)
                CGaussianRecBlur().StackBlurPlane(fast.data(), c.w, c.h, c.rx, c.ry);
            else if (c.bpp == 4)
                CGaussianRecBlur().StackBlurBGRA(fast.data(), c.w, c.h, c.rx, c.ry);
            else
                CGaussianRecBlur().StackBlurInterleaved(fast.data(), c.w, c.h, c.rx, c.ry, c.bpp);
            ASSERT_EQ(fast, expected);
        });
}

TEST_P(BlurMatchesReference, RecursiveGaussian)
{
    const BlurCase c = GetParam();
    const auto src = RandomBytes(size_t(c.w) * c.h * c.bpp, 11 + c.h);
    auto fast = src, expected = src;
    if (c.bpp == 1)
        CGaussianRecBlur().BlurPlane(fast.data(), c.w, c.h, c.sigma);
    else
        CGaussianRecBlur().BlurInterleaved(fast.data(), c.w, c.h, c.sigma, c.bpp);
    ref::Recursive(expected, c.w, c.h, c.bpp, c.bpp == 1 ? 1 : 3, c.sigma);
    ASSERT_EQ(fast, expected);
    // In four-byte pixels the recursive blur must also leave every fourth byte, starting at index
    // 3, unchanged.
    if (c.bpp == 4)
    {
        for (size_t i = 3; i < fast.size(); i += 4)
            ASSERT_EQ(fast[i], src[i]);
    }
}

// Width 1 and height 2 exercise the w < 3 and h < 3 rules of Recursive. Sigma 0.62 is the smallest
// sigma shown to blur. 4.99 and 5.0 straddle the branch in YvvLine.
INSTANTIATE_TEST_SUITE_P(OddSizes, BlurMatchesReference,
                         ::testing::Values(BlurCase{13, 7, 1, 2, 3, 0.62}, BlurCase{3, 3, 1, 5, 5, 4.99},
                                           BlurCase{67, 5, 3, 1, 7, 5.0}, BlurCase{5, 71, 4, 9, 2, 12.3},
                                           BlurCase{131, 2, 4, 3, 3, 3.0}, BlurCase{1, 9, 1, 4, 4, 2.0},
                                           // Large enough to run on several threads.
                                           BlurCase{301, 257, 1, 30, 17, 25.0},
                                           BlurCase{173, 129, 4, 254, 40, 50.0},
                                           BlurCase{151, 149, 3, 6, 6, 1.5}));

// Sigma 0.61 and NaN must leave the plane unchanged, while 0.62 changes it. A width of 2 leaves
// even a large sigma without effect, matching the w < 3 rule of Recursive.
TEST(RecursiveGaussian, SigmaThresholdAndNarrowImages)
{
    const auto src = RandomBytes(8 * 8, 3);
    auto a = src;
    CGaussianRecBlur().BlurPlane(a.data(), 8, 8, 0.61);
    EXPECT_EQ(a, src);
    CGaussianRecBlur().BlurPlane(a.data(), 8, 8, std::nan(""));
    EXPECT_EQ(a, src);
    CGaussianRecBlur().BlurPlane(a.data(), 8, 8, 0.62);
    EXPECT_NE(a, src);

    auto narrow = RandomBytes(2 * 10, 4), narrowSrc = narrow;
    CGaussianRecBlur().BlurPlane(narrow.data(), 2, 10, 30.0);
    EXPECT_EQ(narrow, narrowSrc);
}

TEST(RecursiveGaussian, SpreadsAnImpulseSymmetrically)
{
    std::vector<BYTE> line(41, 0);
    line[20] = 255;
    std::vector<BYTE> plane = line;
    // The impulse sits at index 20 of a 41-wide line, so there are 20 pixels on each side for the
    // symmetry check.
    CGaussianRecBlur().BlurPlane(plane.data(), 41, 1, 6.0);
    EXPECT_LT(plane[20], 255);
    EXPECT_GT(plane[20], 0);
    for (int d = 1; d < 20; ++d)
        EXPECT_NEAR(plane[20 - d], plane[20 + d], 1) << d; // only truncation differs
    // The response must not rise away from the centre.
    EXPECT_GE(plane[20], plane[22]);
    EXPECT_GE(plane[22], plane[26]);
}

// A plane of bars and blocks the size of a few sigmas, blurred whole, and its copy
// reduced f times (each pixel the mean of f x f) blurred by BlurReducedPlane: read back
// bilinearly at the large plane's pixels and cut into bytes, it must give the whole
// plane's bytes within one level. Large sigmas too, where the recursion's response is
// no longer the Gaussian it stands for and a reduced copy blurred with sigma / f is
// tens of levels off.
TEST(RecursiveGaussian, AReducedPlaneIsBlurredAsTheLargeOne)
{
    struct Case
    {
        double sigma;
        int f;
    };
    for (const Case c : {Case{40, 2}, Case{120, 3}, Case{400, 5}, Case{400, 16}})
    {
        SCOPED_TRACE(testing::Message() << "sigma " << c.sigma << " reduced " << c.f);
        // Blank for two sigmas around the shapes, as around a line of text.
        const int rw = static_cast<int>(c.sigma * 6) / c.f, rh = static_cast<int>(c.sigma * 5) / c.f;
        const int w = rw * c.f, h = rh * c.f;
        std::vector<BYTE> large(static_cast<size_t>(w) * h, 0);
        // For sigma 40, bars are 11 pixels wide and the margin is 81. Every third bar-wide stripe
        // is lit, and so is the upper-right quadrant inside the margins.
        const int bar = static_cast<int>(c.sigma / 4) + 1, left = static_cast<int>(c.sigma * 2) + 1;
        for (int y = static_cast<int>(c.sigma * 2) + 1; y < h - static_cast<int>(c.sigma * 2); ++y)
            for (int x = left; x < w - left; ++x)
                if (((x - left) / bar) % 3 == 1 || (x > w / 2 && y < h / 2))
                    large[static_cast<size_t>(y) * w + x] = 255;
        std::vector<BYTE> small(static_cast<size_t>(rw) * rh);
        for (int y = 0; y < rh; ++y)
            for (int x = 0; x < rw; ++x)
            {
                int sum = 0;
                for (int k = 0; k < c.f * c.f; ++k)
                    sum += large[static_cast<size_t>(y * c.f + k / c.f) * w + x * c.f + k % c.f];
                // Adding half of f * f before dividing rounds the mean to nearest.
                small[static_cast<size_t>(y) * rw + x] = static_cast<BYTE>((sum + c.f * c.f / 2) / (c.f * c.f));
            }
        CGaussianRecBlur().BlurPlane(large.data(), w, h, c.sigma);
        std::vector<BYTE> naive = small;
        std::vector<float> values(small.size()), naiveValues(small.size());
        CGaussianRecBlur().BlurReducedPlane(small.data(), rw, rh, c.sigma, c.f, values.data());
        // The naive copy is blurred at sigma / f with factor 1. It is kept only to show how far
        // off that approach is.
        CGaussianRecBlur().BlurReducedPlane(naive.data(), rw, rh, c.sigma / c.f, 1, naiveValues.data());
        auto at = [&](const std::vector<float>& v, int x, int y)
        {
            auto cell = [&](int p, int n, int& c0, double& t)
            {
                // The centre of large pixel p lies at (p + 0.5) / f - 0.5 in reduced pixels,
                // clamped to the plane. c0 stops at n - 2 so that c0 + 1 stays inside, and t then
                // reaches 1 at the last cell. For f 2 and p 3, q = 1.25, which gives c0 1 and t
                // 0.25.
                const double q = std::clamp((p + 0.5) / c.f - 0.5, 0.0, double(n - 1));
                c0 = std::min(static_cast<int>(q), n - 2);
                t = q - c0;
            };
            int cx = 0, cy = 0;
            double tx = 0, ty = 0;
            cell(x, rw, cx, tx);
            cell(y, rh, cy, ty);
            auto p = [&](int i, int j) { return double(v[static_cast<size_t>(j) * rw + i]); };
            const double top = p(cx, cy) + (p(cx + 1, cy) - p(cx, cy)) * tx;
            const double bottom = p(cx, cy + 1) + (p(cx + 1, cy + 1) - p(cx, cy + 1)) * tx;
            const double value = top + (bottom - top) * ty;
            // The value is truncated and clamped to 0..255 the way the blur's byte output is.
            return value >= 255 ? 255 : value > 0 ? static_cast<int>(value) : 0;
        };
        int most = 0, naiveMost = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                const int want = large[static_cast<size_t>(y) * w + x];
                most = std::max(most, std::abs(at(values, x, y) - want));
                naiveMost = std::max(naiveMost, std::abs(at(naiveValues, x, y) - want));
            }
        EXPECT_LE(most, 1) << "sigma / f below: " << naiveMost;
        // Only the sigma 400 cases require the naive copy to be more than ten levels off.
        if (c.sigma >= 400)
        {
            EXPECT_GT(naiveMost, 10) << "the case does not show the recursion's own response";
        }
    }
}

namespace stackcheck
{
struct StackCase
{
    int w, h, bpp;
    unsigned rx, ry;
};

// Runs every entry point that takes this layout.
void BlurEachWay(const StackCase& c, const std::vector<BYTE>& src, const std::vector<BYTE>& expected)
{
    // Each form starts from a fresh copy of src. An ASSERT_EQ failure leaves only this lambda, so
    // the caller checks HasFatalFailure.
    auto run = [&](const char* form, auto blur)
    {
        SCOPED_TRACE(form);
        auto fast = src;
        blur(fast.data());
        ASSERT_EQ(fast, expected);
    };
    // Planes go only through StackBlurPlane. Three or more bytes per pixel go through
    // StackBlurInterleaved. Four bytes also go through the three BGRA forms.
    if (c.bpp == 1)
        run("plane", [&](BYTE* p) { CGaussianRecBlur().StackBlurPlane(p, c.w, c.h, c.rx, c.ry); });
    if (c.bpp >= 3)
        run("interleaved", [&](BYTE* p) { CGaussianRecBlur().StackBlurInterleaved(p, c.w, c.h, c.rx, c.ry, c.bpp); });
    if (c.bpp == 4)
    {
        run("bgra", [&](BYTE* p) { CGaussianRecBlur().StackBlurBGRA(p, c.w, c.h, c.rx, c.ry); });
        // The two-pointer form, given the same buffer for source and destination, must match the
        // in-place result.
        run("bgra, source is the output", [&](BYTE* p)
            { CGaussianRecBlur().StackBlurBGRA(p, p, c.w, c.h, c.rx, c.ry); });
        // Into a buffer of other bytes: every byte written, the source left alone.
        run("bgra from a source", [&](BYTE* p)
            {
                const std::vector<BYTE> source(p, p + src.size());
                // Overwriting the destination first means that expected, with its source alpha,
                // can only be matched if every byte, alpha included, is written from the source.
                std::fill(p, p + src.size(), BYTE(0xA5));
                CGaussianRecBlur().StackBlurBGRA(source.data(), p, c.w, c.h, c.rx, c.ry);
                ASSERT_EQ(source, src);
            });
    }
}
} // namespace stackcheck

// Sizes around the blocks the passes work in (64 bytes of a row, 16 rows of four-byte
// pixels, 21 rows of three-byte pixels, 64 rows of a plane, 8 pixels a transpose), radii
// on both sides of the switch from 16-bit to 32-bit sums, and radii beyond the image.
TEST(StackBlur, MatchesOneLineFormOnEveryLayoutAndInstructionSet)
{
    using stackcheck::StackCase;
    // The cases include a single pixel, single rows and columns, five-byte pixels, radii past both
    // the image and the 254 cap, and both radii zero.
    const StackCase cases[] = {
        {1, 1, 4, 3, 3},      {1, 37, 1, 5, 0},     {37, 1, 3, 0, 5},    {16, 16, 4, 1, 1},
        {33, 17, 4, 15, 16},  {47, 35, 4, 16, 15},  {24, 48, 4, 2, 14},  {129, 65, 1, 2, 7},
        {64, 130, 1, 15, 16}, {67, 43, 3, 11, 4},   {22, 23, 3, 1, 17},  {23, 29, 5, 3, 6},
        {19, 11, 4, 300, 300}, {50, 40, 4, 40, 60}, {31, 100, 4, 0, 9},  {100, 31, 4, 9, 0},
        {201, 151, 4, 5, 5},  {301, 203, 3, 25, 2}, {257, 263, 1, 6, 254}, {40, 30, 4, 0, 0},
    };
    for (const StackCase& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h << " bpp " << c.bpp << " radii " << c.rx << ", "
                                          << c.ry);
        // The seed depends on the size, so each case gets different bytes.
        const auto src = RandomBytes(size_t(c.w) * c.h * c.bpp, 31 * c.w + c.h);
        auto expected = src;
        ref::Stack(expected, c.w, c.h, c.bpp, c.bpp == 1 ? 1 : 3, c.rx, c.ry);
        ForEachSimdLevel([&] { stackcheck::BlurEachWay(c, src, expected); });
        // Only the first case that fails fatally is reported, because ASSERT inside the lambdas
        // does not end the test.
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

// Every stack sum a radius up to 16 can produce, at the middle of a line 2r + 1 long, on
// rows (blocks of transposed lines) and on columns (straight on the image): the lanes'
// quotient equals (sum * StackMul) >> StackShr for each.
TEST(StackBlur, QuotientOfEverySumUpToRadiusSixteen)
{
    for (unsigned r = 1; r <= 16; ++r)
    {
        SCOPED_TRACE(::testing::Message() << "radius " << r);
        const int len = int(2 * r + 1);
        // top = 255 * (r+1)^2 is the largest weighted sum. For r = 16 that is 73695, so there are
        // 73696 lines of 33 bytes.
        const UINT32 top = 255 * (r + 1) * (r + 1);
        const int lines = int(top) + 1;
        // Line s (sum s): the largest weights filled first, 255 at a time.
        std::vector<BYTE> rows(size_t(lines) * len);
        std::vector<BYTE> want(lines);
        for (UINT32 s = 0; s <= top; ++s)
        {
            BYTE* line = &rows[size_t(s) * len];
            UINT32 left = s;
            // Greedy filling gives the centre, weight r + 1, up to 255 first, then both sides at
            // each distance. For r = 1 and s = 600, the centre takes 255, leaving 90, and the
            // right neighbour takes 90.
            for (unsigned d = 0; d <= r; ++d)
                for (int side : {1, -1})
                {
                    if (d == 0 && side == -1)
                        continue;
                    const UINT32 weight = r + 1 - d;
                    const UINT32 x = std::min<UINT32>(255, left / weight);
                    line[int(r) + side * int(d)] = BYTE(x);
                    left -= x * weight;
                }
            // Every s up to top can be reached this way, so nothing is left over.
            ASSERT_EQ(left, 0u);
            want[s] = BYTE((s * CGaussianRecBlur::StackMul(r)) >> CGaussianRecBlur::StackShr(r));
        }
        // The transpose turns line s into column s, so the column pass sees the same sums.
        std::vector<BYTE> columns(rows.size());
        for (int s = 0; s < lines; ++s)
            for (int k = 0; k < len; ++k)
                columns[size_t(k) * lines + s] = rows[size_t(s) * len + k];
        ForEachSimdLevel(
            [&]
            {
                auto a = rows;
                // Each row is exactly 2r + 1 long. The centre output at index r therefore sees the
                // whole row with no edge repeats, and its sum is s.
                CGaussianRecBlur().StackBlurPlane(a.data(), len, lines, r, 0);
                auto b = columns;
                CGaussianRecBlur().StackBlurPlane(b.data(), lines, len, 0, r);
                std::vector<BYTE> gotRows(lines), gotColumns(lines);
                for (int s = 0; s < lines; ++s)
                {
                    gotRows[s] = a[size_t(s) * len + r];
                    gotColumns[s] = b[size_t(r) * lines + s];
                }
                ASSERT_EQ(gotRows, want);
                ASSERT_EQ(gotColumns, want);
            });
        if (HasFatalFailure())
            return;
    }
}
