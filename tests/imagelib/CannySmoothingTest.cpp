// The Canny detector's streamed smoothing and suppression: the same edges on every
// instruction set, for widths that end inside and outside a vector, and the same as the
// detector computed plane by plane.
#include "SimdLevels.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace
{
// Builds a checkerboard of 9 x 7 cells at levels 0 or 140, plus noise of 0 to 31 taken from the
// top 5 state bits, so the largest value is 171. For example, x = 9, y = 0 gives cell (1 + 0) % 2
// = 1, which is 140 plus noise. The seed comes from w and h, so each size gets its own noise.
std::vector<BYTE> Checks(int w, int h)
{
    std::vector<BYTE> plane(size_t(w) * h);
    uint32_t seed = uint32_t(w * 131 + h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            seed = seed * 1664525u + 1013904223u;
            plane[size_t(y) * w + x] = BYTE(((x / 9 + y / 7) % 2) * 140 + (seed >> 27));
        }
    return plane;
}

// Widths 5 and 37 end inside a vector-sized block, while 16 and 130 test the other cases. Sigma 0
// exercises the path with no smoothing.
TEST(CannySmoothing, SameEdgesOnEveryInstructionSet)
{
    for (int w : {5, 16, 37, 130})
        for (double sigma : {0.0, 1.2, 3.5})
        {
            SCOPED_TRACE(testing::Message() << "width " << w << " sigma " << sigma);
            const int h = 29;
            const std::vector<BYTE> src = Checks(w, h);
            std::vector<std::vector<BYTE>> results;
            ForEachSimdLevel(
                [&]
                {
                    std::vector<BYTE> dst(src.size(), 7);
                    ASSERT_TRUE(
                        _is5_CannyEdgeDetector(src.data(), w, h, w, dst.data(), w, sigma, 0.3, 0.7, 0));
                    results.push_back(dst);
                });
            ASSERT_FALSE(results.empty());
            int edges = 0;
            for (BYTE v : results[0])
            {
                ASSERT_TRUE(v == 0 || v == 255);
                edges += v == 255;
            }
            EXPECT_GT(edges, 0);
            for (const auto& r : results)
                EXPECT_EQ(r, results[0]);
        }
}

TEST(CannySmoothing, SigmaBelowATenthDoesNotSmooth)
{
    const std::vector<BYTE> src = Checks(40, 30);
    std::vector<BYTE> none(src.size()), tiny(src.size()), some(src.size());
    ASSERT_TRUE(_is5_CannyEdgeDetector(src.data(), 40, 30, 40, none.data(), 40, 0.0, 0.3, 0.7, 0));
    ASSERT_TRUE(_is5_CannyEdgeDetector(src.data(), 40, 30, 40, tiny.data(), 40, 0.09, 0.3, 0.7, 0));
    ASSERT_TRUE(_is5_CannyEdgeDetector(src.data(), 40, 30, 40, some.data(), 40, 1.5, 0.3, 0.7, 0));
    EXPECT_EQ(tiny, none);
    EXPECT_NE(some, none);
}

// The detector step by step over whole planes: smoothing (rows, then columns, borders
// repeated, sums in tap order), Sobel gradient, suppression along the quantised
// direction, thresholds relative to the largest magnitude, hysteresis.
std::vector<BYTE> PlaneByPlaneCanny(const std::vector<BYTE>& src, int w, int h, int stride, double sigma,
                                    double lo, double hi)
{
    // The radius is max(1, ceil(3 sigma)). Sigma 1.2 gives ceil(3.6) = 4, or 9 taps, and sigma 0.7
    // gives 3, or 7 taps. The weights are normalised in double and only then rounded to float.
    std::vector<float> k{1.0f};
    if (sigma >= 0.1)
    {
        const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
        std::vector<double> wd(2 * radius + 1);
        double total = 0.0;
        for (int i = -radius; i <= radius; ++i)
            total += wd[i + radius] = std::exp(-double(i) * i / (2.0 * sigma * sigma));
        k.assign(wd.size(), 0.0f);
        for (size_t i = 0; i < wd.size(); ++i)
            k[i] = float(wd[i] / total);
    }
    const int r = int(k.size() / 2);
    // Clamping the coordinates repeats the border pixels for taps that fall outside the plane.
    auto at = [&](const std::vector<float>& plane, int x, int y)
    { return plane[size_t(std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1)]; };
    std::vector<float> grey(size_t(w) * h), rows(grey.size()), smooth(grey.size()), mag(grey.size());
    std::vector<int> dir(grey.size());
    // Copies the strided source into a packed plane of width w, so the smoothing passes ignore the
    // row padding.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            grey[size_t(y) * w + x] = src[size_t(y) * stride + x];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float sum = 0.0f;
            // Float addition is not associative, and the detector must match bit for bit, so the
            // taps are summed in the same order, j from 0 upward.
            for (int j = 0; j < int(k.size()); ++j)
                sum += k[j] * at(grey, x + j - r, y);
            rows[size_t(y) * w + x] = sum;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float sum = 0.0f;
            for (int j = 0; j < int(k.size()); ++j)
                sum += k[j] * at(rows, x, y + j - r);
            smooth[size_t(y) * w + x] = sum;
        }
    float biggest = 0.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto s = [&](int dx, int dy) { return at(smooth, x + dx, y + dy); };
            const float gx = (s(1, -1) + 2.0f * s(1, 0) + s(1, 1)) - (s(-1, -1) + 2.0f * s(-1, 0) + s(-1, 1));
            const float gy = (s(-1, 1) + 2.0f * s(0, 1) + s(1, 1)) - (s(-1, -1) + 2.0f * s(0, -1) + s(1, -1));
            const float v = gx * gx + gy * gy;
            mag[size_t(y) * w + x] = v;
            biggest = std::max(biggest, v);
            const float ax = std::fabs(gx), ay = std::fabs(gy);
            const int diagonal = (gx > 0) == (gy > 0) ? 1 : 3;
            // The two constants are tan 22.5 and tan 67.5 degrees. For gx = 10, gy = 3: 3 <= 4.14,
            // so the direction is 0. For gx = 10, gy = 30: 30 >= 24.1, so it is 2. Otherwise the
            // signs choose between 1 (same sign) and 3 (opposite signs).
            dir[size_t(y) * w + x] = ay <= ax * 0.41421356f ? 0 : (ay >= ax * 2.41421356f ? 2 : diagonal);
        }
    std::vector<BYTE> out(src.size(), 0);
    // A flat image has every magnitude zero, so it has no edges and the output stays all 0.
    if (!(biggest > 0.0f))
        return out;
    // The thresholds are clamped to [0, 1] and swapped when reversed. lo = 0.3 then becomes 0.09
    // times the largest squared magnitude, which is 0.3 times the largest magnitude.
    lo = std::clamp(lo, 0.0, 1.0);
    hi = std::clamp(hi, 0.0, 1.0);
    if (lo > hi)
        std::swap(lo, hi);
    const float lowT = float(lo * lo * biggest), highT = float(hi * hi * biggest);
    // These are the neighbour offsets behind the pixel along each direction. The pixel ahead is
    // the negated offset, so direction 0 compares left and right, and direction 2 compares up and
    // down.
    static const int kBehind[4][2] = {{-1, 0}, {-1, -1}, {0, -1}, {-1, 1}};
    // Positions outside the plane count as magnitude 0, so a border pixel competes only with the
    // neighbours that exist.
    auto m = [&](int x, int y) { return x < 0 || y < 0 || x >= w || y >= h ? 0.0f : mag[size_t(y) * w + x]; };
    std::vector<int> label(grey.size(), 0); // 0 none, 1 weak, 2 strong
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int bx = kBehind[dir[size_t(y) * w + x]][0], by = kBehind[dir[size_t(y) * w + x]][1];
            const float v = m(x, y);
            // The comparison is strict behind and non-strict ahead. On a plateau of two equal
            // magnitudes along the direction, the first one is kept and the second fails v >
            // behind, so only one pixel of the pair survives.
            if (v > m(x + bx, y + by) && v >= m(x - bx, y - by))
                label[size_t(y) * w + x] = v >= highT ? 2 : (v >= lowT ? 1 : 0);
            if (label[size_t(y) * w + x] == 2)
                stack.push_back({x, y});
        }
    // Starting from every strong pixel, this floods through 8-connected weak pixels. Each pixel is
    // relabelled strong before it is pushed, so no pixel enters the stack twice.
    while (!stack.empty())
    {
        const auto [x, y] = stack.back();
        stack.pop_back();
        // Output is written at stride, so the padding bytes stay 0, and the test compares those
        // bytes too.
        out[size_t(y) * stride + x] = 255;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = x + dx, ny = y + dy;
                if (nx >= 0 && ny >= 0 && nx < w && ny < h && label[size_t(ny) * w + nx] == 1)
                {
                    label[size_t(ny) * w + nx] = 2;
                    stack.push_back({nx, ny});
                }
            }
    }
    return out;
}

// Sizes are odd, from 1 to 79 by 1 to 71, with 0 to 2 bytes of row padding. Random thresholds may
// arrive reversed, which exercises the swap. Every third case is pure noise, and the rest are 4 x
// 3 checkerboards with noise.
TEST(CannySmoothing, StreamedBandsEqualThePlaneByPlaneDetector)
{
    std::mt19937 rng(28);
    long long edges = 0;
    ForEachSimdLevel(
        [&]
        {
            for (int c = 0; c < 24; ++c)
            {
                // The last case is large enough to be cut into bands.
                const int w = c == 23 ? 251 : 1 + 2 * int(rng() % 40),
                          h = c == 23 ? 163 : 1 + 2 * int(rng() % 36), stride = w + int(rng() % 3);
                // Sigma cycles through the four values, so each one meets several sizes.
                const double sigma = std::vector<double>{0.0, 0.7, 1.5, 3.5}[c % 4];
                const double lo = c == 23 ? 0.1 : (rng() % 100) / 100.0,
                             hi = c == 23 ? 0.3 : (rng() % 100) / 100.0;
                SCOPED_TRACE(testing::Message()
                             << w << " x " << h << " sigma " << sigma << " thresholds " << lo << ", " << hi);
                std::vector<BYTE> src(size_t(stride) * h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        src[size_t(y) * stride + x] =
                            BYTE(c % 3 == 0 || c == 23 ? rng() : ((x / 4 + y / 3) % 2) * 180 + (rng() & 31));
                std::vector<BYTE> dst(src.size(), 0);
                ASSERT_TRUE(
                    _is5_CannyEdgeDetector(src.data(), w, h, stride, dst.data(), stride, sigma, lo, hi, 0));
                ASSERT_EQ(dst, PlaneByPlaneCanny(src, w, h, stride, sigma, lo, hi));
                edges += std::count(dst.begin(), dst.end(), 255);
            }
        });
    // The total across all levels and cases must be large, so the equality checks are not passing
    // on images with no edges.
    EXPECT_GT(edges, 1000);
}
} // namespace
