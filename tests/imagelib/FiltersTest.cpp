#include "platform/imagelib/ImageLibFilters.h"
#include "platform/imagelib/MotionBlurKernel.h"

#include "tests/support/SimdLevels.h"
#include "tests/support/ThreadCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace filters_test
{
namespace
{

// A pixel buffer with padded rows; the padding holds a marker that no filter may touch.
struct Image
{
    int w, h, bpp, stride;
    std::vector<BYTE> px;

    Image(int width, int height, int bytesPerPixel, int padding = 3, BYTE fill = 0)
        : w(width), h(height), bpp(bytesPerPixel), stride(width * bytesPerPixel + padding),
          px(size_t(stride) * height, 0xEE)
    {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp; ++x)
                px[size_t(y) * stride + x] = fill;
    }

    BYTE& at(int x, int y, int c = 0) { return px[size_t(y) * stride + size_t(x) * bpp + c]; }
    BYTE at(int x, int y, int c = 0) const { return px[size_t(y) * stride + size_t(x) * bpp + c]; }
    BYTE* data() { return px.data(); }
    const BYTE* data() const { return px.data(); }

    bool PaddingIntact() const
    {
        for (int y = 0; y < h; ++y)
            for (int x = w * bpp; x < stride; ++x)
                if (px[size_t(y) * stride + x] != 0xEE)
                    return false;
        return true;
    }

    void Randomize(unsigned seed)
    {
        std::mt19937 rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * bpp; ++x)
                px[size_t(y) * stride + x] = BYTE(rng() & 0xFF);
    }
};

int Clamp(int v, int lo, int hi)
{
    return std::max(lo, std::min(hi, v));
}

// The window of channel c around (x, y), border pixels repeated, as the filters define it.
// The values of an n x n window (n up to 7), held in place: the references call this for
// every byte, and a heap block each time dominated the tests' time under the sanitizers.
struct WindowValues
{
    std::array<int, 49> values;
    size_t count = 0;
    int* begin() { return values.data(); }
    int* end() { return values.data() + count; }
    size_t size() const { return count; }
    int operator[](size_t i) const { return values[i]; }
    int front() const { return values[0]; }
    int back() const { return values[count - 1]; }
};

WindowValues Window(const Image& im, int x, int y, int c, int n)
{
    WindowValues v;
    for (int dy = -(n - 1) / 2; dy <= n / 2; ++dy)
        for (int dx = -(n - 1) / 2; dx <= n / 2; ++dx)
            v.values.at(v.count++) = im.at(Clamp(x + dx, 0, im.w - 1), Clamp(y + dy, 0, im.h - 1), c);
    return v;
}

using SrcDstFilter = std::function<BOOL(const Image&, Image&, UINT32 flags)>;

struct SrcDstCase
{
    const char* name;
    SrcDstFilter run;
};

const SrcDstCase kSmoothingFilters[] = {
    {"mean 3", [](const Image& s, Image& d, UINT32 f)
     { return _is5_ArithmeticMeanFilter(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 3, f); }},
    {"mean 4", [](const Image& s, Image& d, UINT32 f)
     { return _is5_ArithmeticMeanFilter(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 4, f); }},
    {"median 3", [](const Image& s, Image& d, UINT32 f)
     { return _is5_MedianFilterImage(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 3, 1.0, f); }},
    {"sharpen 3", [](const Image& s, Image& d, UINT32 f)
     { return _is5_SharpenImage(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 3, 1.0, f); }},
    {"motion gaussian", [](const Image& s, Image& d, UINT32 f)
     { return _is5_MotionBlur(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 0.7, 3.0, f); }},
    {"motion linear",
     [](const Image& s, Image& d, UINT32 f)
     {
         return _is5_MotionBlur(s.data(), s.w, s.h, s.bpp, s.stride, d.data(), d.stride, 2.0, 2.5,
                                f | IS_MOTIONBLUR_LINEAR);
     }},
};

TEST(FiltersTest, ConstantImageStaysConstantAndUnselectedAlphaIsUntouched)
{
    const std::pair<int, int> sizes[] = {{5, 4}, {1, 1}, {1, 6}, {7, 1}};
    for (const auto& tc : kSmoothingFilters)
        for (const auto& [w, h] : sizes)
        {
            SCOPED_TRACE(testing::Message() << tc.name << " " << w << "x" << h);
            Image src(w, h, 4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    src.at(x, y, 0) = 10;
                    src.at(x, y, 1) = 200;
                    src.at(x, y, 2) = 77;
                    src.at(x, y, 3) = BYTE(x * 50 + y); // varying alpha, must not leak into anything
                }
            Image dst(w, h, 4, 3, 0xAB);
            ASSERT_TRUE(tc.run(src, dst, 7));
            EXPECT_EQ(_is5_GetLastError(), IS_ERR_OK);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    EXPECT_EQ(dst.at(x, y, 0), 10);
                    EXPECT_EQ(dst.at(x, y, 1), 200);
                    EXPECT_EQ(dst.at(x, y, 2), 77);
                    EXPECT_EQ(dst.at(x, y, 3), 0xAB) << "alpha written with flags 7";
                }
            EXPECT_TRUE(dst.PaddingIntact());
        }
}

TEST(FiltersTest, OnlySelectedBytesAreFiltered)
{
    // Flags 5 on 3-byte pixels: the first and third byte filtered, the middle one not written.
    Image src(30, 20, 3);
    src.Randomize(4);
    for (const auto& tc : kSmoothingFilters)
    {
        SCOPED_TRACE(tc.name);
        Image all(30, 20, 3), some(30, 20, 3, 3, 0x11);
        ASSERT_TRUE(tc.run(src, all, 7));
        ASSERT_TRUE(tc.run(src, some, 5));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
            {
                ASSERT_EQ(some.at(x, y, 0), all.at(x, y, 0));
                ASSERT_EQ(some.at(x, y, 1), 0x11);
                ASSERT_EQ(some.at(x, y, 2), all.at(x, y, 2));
            }
    }
}

TEST(FiltersTest, MeanFilterRoundsToNearestWithRepeatedBorders)
{
    struct Case
    {
        std::vector<BYTE> row;
        int window;
        std::vector<BYTE> expected;
    };
    // One row: the repeated border rows make every column sum window times the row's.
    const Case cases[] = {
        {{0, 3, 9}, 3, {1, 4, 7}}, // border column repeated: (0+0+3)/3, (3+9+9)/3
        {{0, 0, 1}, 3, {0, 0, 1}}, // 1/3 rounds down, 2/3 rounds up
        {{0, 1, 1, 0}, 3, {0, 1, 1, 0}},
        {{0, 3, 10}, 2, {2, 7, 10}}, // even window: the extra column lies after the pixel, 1.5 rounds up
        {{5, 6, 7}, 1, {5, 6, 7}},   // window 1 copies
        {{5, 6, 7}, 0, {5, 6, 7}},   // so does 0 (a small preview scale)
        {{0, 255, 0, 255}, 9, {85, 113, 142, 170}}, // window far wider than the image
    };
    for (const auto& tc : cases)
    {
        const int w = int(tc.row.size());
        Image src(w, 1, 1);
        for (int x = 0; x < w; ++x)
            src.at(x, 0) = tc.row[x];
        Image dst(w, 1, 1);
        ASSERT_TRUE(
            _is5_ArithmeticMeanFilter(src.data(), w, 1, 1, src.stride, dst.data(), dst.stride, tc.window, 1));
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(dst.at(x, 0), tc.expected[x]) << "window " << tc.window << " x " << x;
    }
}

// Large enough to be split between threads; compared with a plain per-pixel evaluation.
TEST(FiltersTest, MeanMedianAndSharpenMatchDirectEvaluation)
{
    Image src(301, 257, 3, 5);
    src.Randomize(7);
    for (int window : {3, 4, 7, 10, 12})
    {
        SCOPED_TRACE(window);
        Image mean(301, 257, 3, 5), median(301, 257, 3, 5), sharp(301, 257, 3, 5);
        ASSERT_TRUE(_is5_ArithmeticMeanFilter(src.data(), src.w, src.h, 3, src.stride, mean.data(),
                                              mean.stride, window, 7));
        ASSERT_TRUE(_is5_MedianFilterImage(src.data(), src.w, src.h, 3, src.stride, median.data(),
                                           median.stride, window, 1.0, 7));
        ASSERT_TRUE(_is5_SharpenImage(src.data(), src.w, src.h, 3, src.stride, sharp.data(), sharp.stride,
                                      window, 0.3, 7));
        int wrongMean = 0, wrongMedian = 0, wrongSharp = 0;
        const int n = window * window;
        std::vector<int> v;
        for (int y = 0; y < src.h; ++y)
            for (int x = 0; x < src.w; ++x)
                for (int c = 0; c < 3; ++c)
                {
                    v.clear();
                    for (int dy = -(window - 1) / 2; dy <= window / 2; ++dy)
                        for (int dx = -(window - 1) / 2; dx <= window / 2; ++dx)
                            v.push_back(src.at(Clamp(x + dx, 0, src.w - 1), Clamp(y + dy, 0, src.h - 1), c));
                    int sum = 0;
                    for (int a : v)
                        sum += a;
                    wrongMean += mean.at(x, y, c) != (sum + n / 2) / n;
                    std::nth_element(v.begin(), v.begin() + (n - 1) / 2, v.end());
                    wrongMedian += median.at(x, y, c) != v[(n - 1) / 2];
                    const int s = src.at(x, y, c);
                    const double step = 0.3 * (n * s - sum);
                    const int want = Clamp(s + int(step < 0 ? step - 0.5 : step + 0.5), 0, 255);
                    wrongSharp += sharp.at(x, y, c) != want;
                }
        EXPECT_EQ(wrongMean, 0);
        EXPECT_EQ(wrongMedian, 0);
        EXPECT_EQ(wrongSharp, 0);
        EXPECT_TRUE(mean.PaddingIntact() && median.PaddingIntact() && sharp.PaddingIntact());
    }
}

// The vector medians against a plain per-byte evaluation: odd sizes (narrower than the
// window, shorter and longer than a vector), every pixel size, partial channel masks and
// partial strength, on every instruction set.
TEST(FiltersTest, SmallMediansMatchDirectEvaluationOnEveryInstructionSet)
{
    struct Case
    {
        int w, h, bpp;
        UINT32 flags;
        double strength;
    };
    const Case cases[] = {
        {1, 1, 3, 7, 1.0},   {2, 3, 1, 1, 1.0},   {4, 6, 4, 15, 1.0},  {5, 5, 2, 3, 0.4},
        {7, 2, 3, 5, 1.0},   {37, 9, 4, 7, 1.0},  {101, 13, 1, 1, 0.7}, {67, 33, 3, 7, 1.0},
        {53, 11, 4, 11, 0.25}, {45, 7, 2, 2, 1.0},
    };
    ForEachSimdLevel(
        [&]
        {
            unsigned seed = 1;
            for (const Case& tc : cases)
                for (int window : {3, 5})
                {
                    SCOPED_TRACE(testing::Message() << tc.w << "x" << tc.h << " bpp " << tc.bpp << " flags "
                                                    << tc.flags << " strength " << tc.strength << " window "
                                                    << window);
                    Image src(tc.w, tc.h, tc.bpp);
                    src.Randomize(seed++);
                    Image dst(tc.w, tc.h, tc.bpp, 5, 0x5A);
                    ASSERT_TRUE(_is5_MedianFilterImage(src.data(), tc.w, tc.h, tc.bpp, src.stride, dst.data(),
                                                       dst.stride, window, tc.strength, tc.flags));
                    const int blend = int(std::lround(tc.strength * 65536.0));
                    int wrong = 0;
                    for (int y = 0; y < tc.h; ++y)
                        for (int x = 0; x < tc.w; ++x)
                            for (int c = 0; c < tc.bpp; ++c)
                            {
                                int want = 0x5A;
                                if (tc.flags & (1u << c))
                                {
                                    WindowValues v = Window(src, x, y, c, window);
                                    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
                                    const int m = v[v.size() / 2], s = src.at(x, y, c);
                                    want = s + (((m - s) * blend + 32768) >> 16);
                                }
                                wrong += dst.at(x, y, c) != want;
                            }
                    EXPECT_EQ(wrong, 0);
                    EXPECT_TRUE(dst.PaddingIntact());
                }
        });
}

TEST(FiltersTest, SmallMediansGiveTheSameBytesOnAnyThreadCount)
{
    Image src(203, 151, 4);
    src.Randomize(21);
    for (int window : {3, 5})
        ExpectSameBytesForEveryThreadCount("median",
                                           [&]
                                           {
                                               Image dst(203, 151, 4);
                                               EXPECT_TRUE(_is5_MedianFilterImage(src.data(), 203, 151, 4,
                                                                                  src.stride, dst.data(),
                                                                                  dst.stride, window, 1.0, 7));
                                               return dst.px;
                                           });
}

// The 3 x 3 sharpening against a plain evaluation of the rounded step, for amounts whose
// steps the fast form reproduces and for ones it leaves to the table (huge amounts), on
// odd sizes, every pixel size and partial masks, on every instruction set.
TEST(FiltersTest, SharpenThreeMatchesDirectEvaluationOnEveryInstructionSet)
{
    struct Case
    {
        int w, h, bpp;
        UINT32 flags;
    };
    // The wider rows span several of the kernel's 1024-byte blocks and end in a short one.
    const Case cases[] = {{1, 1, 1, 1},    {2, 5, 3, 7},   {3, 3, 4, 15},   {19, 4, 2, 3},
                          {41, 7, 3, 5},   {33, 9, 4, 7},  {70, 3, 1, 1},   {347, 5, 3, 7},
                          {1031, 4, 4, 7}, {517, 3, 2, 3}, {1029, 6, 1, 1}, {683, 5, 3, 5}};
    const double amounts[] = {0.21875, 1.0, 1.0 / 3.0, -0.7, 2.5, 0.001, 0.4999, 123.456, 1.0e6, -3.0e5};
    ForEachSimdLevel(
        [&]
        {
            unsigned seed = 100;
            for (const Case& tc : cases)
                for (double amount : amounts)
                {
                    SCOPED_TRACE(testing::Message() << tc.w << "x" << tc.h << " bpp " << tc.bpp << " flags "
                                                    << tc.flags << " amount " << amount);
                    Image src(tc.w, tc.h, tc.bpp);
                    src.Randomize(seed++);
                    Image dst(tc.w, tc.h, tc.bpp, 4, 0x33);
                    ASSERT_TRUE(_is5_SharpenImage(src.data(), tc.w, tc.h, tc.bpp, src.stride, dst.data(),
                                                  dst.stride, 3, amount, tc.flags));
                    int wrong = 0;
                    for (int y = 0; y < tc.h; ++y)
                        for (int x = 0; x < tc.w; ++x)
                            for (int c = 0; c < tc.bpp; ++c)
                            {
                                int want = 0x33;
                                if (tc.flags & (1u << c))
                                {
                                    int sum = 0;
                                    for (int v : Window(src, x, y, c, 3))
                                        sum += v;
                                    const int s = src.at(x, y, c);
                                    const double step = std::clamp(amount * (9 * s - sum), -1024.0, 1024.0);
                                    want = Clamp(s + int(step < 0 ? step - 0.5 : step + 0.5), 0, 255);
                                }
                                wrong += dst.at(x, y, c) != want;
                            }
                    EXPECT_EQ(wrong, 0);
                    EXPECT_TRUE(dst.PaddingIntact());
                }
        });
    Image src(211, 97, 3);
    src.Randomize(5);
    ExpectSameBytesForEveryThreadCount("sharpen",
                                       [&]
                                       {
                                           Image dst(211, 97, 3);
                                           EXPECT_TRUE(_is5_SharpenImage(src.data(), 211, 97, 3, src.stride,
                                                                         dst.data(), dst.stride, 3, 0.6, 7));
                                           return dst.px;
                                       });
}

TEST(FiltersTest, ClassicSharpenKernelOnASinglePoint)
{
    Image src(3, 3, 1, 0, 50);
    src.at(1, 1) = 60;
    Image dst(3, 3, 1);
    ASSERT_TRUE(_is5_SharpenImage(src.data(), 3, 3, 1, src.stride, dst.data(), dst.stride, 3, 1.0, 1));
    EXPECT_EQ(dst.at(1, 1), 9 * 60 - 8 * 50); // 9 in the centre, -1 around
    EXPECT_EQ(dst.at(0, 0), 50 - 10);         // a neighbour loses the point's excess
}

TEST(FiltersTest, MedianRemovesOutlierAndBlendsByStrength)
{
    Image src(5, 5, 1, 0, 20);
    src.at(2, 2) = 255;
    Image full(5, 5, 1), half(5, 5, 1);
    ASSERT_TRUE(_is5_MedianFilterImage(src.data(), 5, 5, 1, src.stride, full.data(), full.stride, 3, 1.0, 1));
    ASSERT_TRUE(_is5_MedianFilterImage(src.data(), 5, 5, 1, src.stride, half.data(), half.stride, 3, 0.5, 1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(full.at(x, y), 20);
    EXPECT_EQ(half.at(2, 2), 138); // 255 + (20 - 255) / 2, rounded half up
    EXPECT_EQ(half.at(0, 0), 20);
}

TEST(FiltersTest, FilteringInPlaceEqualsFilteringIntoAnotherBuffer)
{
    for (int window : {3, 5})
    {
        SCOPED_TRACE(window);
        Image src(40, 30, 4);
        src.Randomize(3);
        const Image before = src;
        Image apart(40, 30, 4, 3, 0x77);
        ASSERT_TRUE(_is5_MedianFilterImage(src.data(), 40, 30, 4, src.stride, apart.data(), apart.stride,
                                           window, 1.0, 7));
        ASSERT_TRUE(_is5_MedianFilterImage(src.data(), 40, 30, 4, src.stride, src.data(), src.stride, window,
                                           1.0, 7));
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
            {
                for (int c = 0; c < 3; ++c)
                    ASSERT_EQ(src.at(x, y, c), apart.at(x, y, c));
                ASSERT_EQ(src.at(x, y, 3), before.at(x, y, 3)); // alpha unselected
                ASSERT_EQ(apart.at(x, y, 3), 0x77);
            }
    }
}

TEST(FiltersTest, MotionBlurSpreadsAlongItsDirectionOnly)
{
    // A vertical line blurred horizontally spreads sideways; blurred vertically it stays a line.
    Image src(9, 5, 1);
    for (int y = 0; y < 5; ++y)
        src.at(4, y) = 255;
    Image across(9, 5, 1), along(9, 5, 1), gauss(9, 5, 1);
    ASSERT_TRUE(_is5_MotionBlur(src.data(), 9, 5, 1, src.stride, across.data(), across.stride, 0.0, 2.0,
                                1 | IS_MOTIONBLUR_LINEAR));
    ASSERT_TRUE(_is5_MotionBlur(src.data(), 9, 5, 1, src.stride, along.data(), along.stride, M_PI / 2, 2.0,
                                1 | IS_MOTIONBLUR_LINEAR));
    ASSERT_TRUE(_is5_MotionBlur(src.data(), 9, 5, 1, src.stride, gauss.data(), gauss.stride, 0.0, 2.0, 1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 9; ++x)
        {
            EXPECT_EQ(across.at(x, y), (x >= 2 && x <= 6) ? 51 : 0) << x << "," << y; // 255 / 5 taps
            EXPECT_EQ(along.at(x, y), src.at(x, y)) << x << "," << y;
        }
    // Gaussian weights favour the centre over the linear ones, and still reach the sides.
    EXPECT_GT(gauss.at(4, 2), across.at(4, 2));
    EXPECT_GT(gauss.at(3, 2), 0);
    EXPECT_LT(gauss.at(3, 2), gauss.at(4, 2));
}

TEST(FiltersTest, LinearMotionBlurAlongRowsIsARoundedBoxAverage)
{
    Image src(40, 30, 4);
    src.Randomize(9);
    Image dst(40, 30, 4);
    ASSERT_TRUE(_is5_MotionBlur(src.data(), 40, 30, 4, src.stride, dst.data(), dst.stride, M_PI, 2.0,
                                15 | IS_MOTIONBLUR_LINEAR));
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 4; ++c)
            {
                int sum = 0;
                for (int dx = -2; dx <= 2; ++dx)
                    sum += src.at(Clamp(x + dx, 0, 39), y, c);
                wrong += dst.at(x, y, c) != (2 * sum + 5) / 10; // sum / 5, never halfway
            }
    EXPECT_EQ(wrong, 0);
}

// The motion blur's plain form: every byte summed over the kernel one tap at a time.
Image PlainMotionBlur(const Image& src, double angle, double radius, UINT32 flags)
{
    Image out = src;
    const auto taps = gf::filters::MotionBlurKernel(angle, radius, (flags & IS_MOTIONBLUR_LINEAR) != 0);
    for (int y = 0; y < src.h; ++y)
        for (int x = 0; x < src.w; ++x)
            for (int c = 0; c < src.bpp; ++c)
            {
                if (!(flags & (1u << c)))
                    continue;
                float sum = 0.0f;
                for (const auto& t : taps)
                {
                    const float v = float(src.at(Clamp(x + t.dx, 0, src.w - 1), Clamp(y + t.dy, 0, src.h - 1), c));
                    const float product = t.weight * v;
                    sum += product;
                }
                out.at(x, y, c) = BYTE(Clamp(int(sum + 0.5f), 0, 255));
            }
    return out;
}

TEST(FiltersTest, MotionBlurMatchesItsPlainFormOnEveryInstructionSet)
{
    struct Case
    {
        int w, h, bpp;
        double angle, radius;
        UINT32 flags;
    };
    const Case cases[] = {
        {61, 23, 4, 0.0, 7.0, 7},                          // along rows, alpha kept
        {45, 37, 4, 0.5, 9.5, 15},                         // steep share across rows
        {29, 50, 4, M_PI / 2, 12.0, 7 | IS_MOTIONBLUR_LINEAR}, // along columns
        {70, 19, 4, 2.4, 4.3, 15 | IS_MOTIONBLUR_LINEAR},
        {12, 12, 4, 0.3, 3.0, 15},                          // fewer than eight inner pixels
        {9, 30, 4, 0.1, 6.0, 7},                            // no inner pixel at all
        {33, 21, 3, 1.1, 5.0, 7},
        {40, 17, 1, -0.7, 8.0, 1},
    };
    ForEachSimdLevel(
        [&]
        {
            for (const Case& tc : cases)
            {
                SCOPED_TRACE(testing::Message() << tc.w << "x" << tc.h << "x" << tc.bpp << " angle " << tc.angle);
                Image src(tc.w, tc.h, tc.bpp);
                src.Randomize(unsigned(tc.w * 7 + tc.h));
                const Image want = PlainMotionBlur(src, tc.angle, tc.radius, tc.flags);
                Image got = src;
                ASSERT_TRUE(_is5_MotionBlur(src.data(), tc.w, tc.h, tc.bpp, src.stride, got.data(), got.stride,
                                            tc.angle, tc.radius, tc.flags));
                EXPECT_TRUE(got.px == want.px);
                Image inPlace = src;
                ASSERT_TRUE(_is5_MotionBlur(inPlace.data(), tc.w, tc.h, tc.bpp, inPlace.stride, inPlace.data(),
                                            inPlace.stride, tc.angle, tc.radius, tc.flags));
                EXPECT_TRUE(inPlace.px == want.px);
            }
        });
}

// The adaptive median rule, evaluated one value at a time.
int ReferenceDespeckle(const Image& im, int x, int y, int c)
{
    const int z = im.at(x, y, c);
    WindowValues v = Window(im, x, y, c, 3);
    std::sort(v.begin(), v.end());
    if (v.front() == v.back())
        return z;
    if (v.front() < v[4] && v[4] < v.back())
        return (v.front() < z && z < v.back()) ? z : v[4];
    v = Window(im, x, y, c, 5);
    std::sort(v.begin(), v.end());
    if (v.front() < v[12] && v[12] < v.back())
        return (v.front() < z && z < v.back()) ? z : v[12];
    return v[12];
}

TEST(FiltersTest, DespeckleMatchesTheAdaptiveMedianEverywhere)
{
    Image im(64, 40, 4);
    im.Randomize(21);
    for (int y = 0; y < 40; ++y) // coarse levels, so that medians often tie with the extremes
        for (int x = 0; x < 64 * 4; ++x)
            im.px[size_t(y) * im.stride + x] &= 0xE0;
    const Image before = im;
    ASSERT_TRUE(_is5_DespeckleImage(im.data(), 64, 40, 4, im.stride, 7));
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
        {
            for (int c = 0; c < 3; ++c)
                wrong += im.at(x, y, c) != ReferenceDespeckle(before, x, y, c);
            wrong += im.at(x, y, 3) != before.at(x, y, 3);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(im.PaddingIntact());
}

TEST(FiltersTest, DespeckleRemovesSpecksKeepsEdgesAndAlpha)
{
    Image im(6, 6, 4);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const BYTE v = x < 3 ? 10 : 200; // a vertical step edge
            im.at(x, y, 0) = im.at(x, y, 1) = im.at(x, y, 2) = v;
            im.at(x, y, 3) = 255; // opaque, and a speck in alpha below
        }
    Image want = im;
    im.at(1, 2, 0) = 250; // specks in one channel each
    im.at(4, 4, 1) = 0;
    im.at(1, 4, 3) = 0;
    ASSERT_TRUE(_is5_DespeckleImage(im.data(), 6, 6, 4, im.stride, 7));
    want.at(1, 4, 3) = 0; // alpha is not a selected channel
    EXPECT_EQ(im.px, want.px);
}

TEST(FiltersTest, DespeckleKeepsDetailThatIsNoOutlier)
{
    // A smooth ramp: every pixel but the two extreme corners lies between its neighbours.
    Image im(5, 5, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            im.at(x, y) = BYTE(10 * x + 3 * y);
    Image want = im;
    ASSERT_TRUE(_is5_DespeckleImage(im.data(), 5, 5, 1, im.stride, 1));
    want.at(0, 0) = im.at(0, 0);
    want.at(4, 4) = im.at(4, 4);
    EXPECT_EQ(im.px, want.px);
}

TEST(FiltersTest, BrightnessContrastZeroIsIdentityInBothModes)
{
    for (UINT32 mode : {1u, 9u})
    {
        Image im(256, 2, 4);
        for (int x = 0; x < 256; ++x)
        {
            im.at(x, 0, 0) = BYTE(x);
            im.at(x, 0, 1) = BYTE(255 - x);
            im.at(x, 0, 2) = BYTE(x * 7);
            im.at(x, 1, 0) = im.at(x, 1, 1) = im.at(x, 1, 2) = BYTE(x);
            im.at(x, 0, 3) = im.at(x, 1, 3) = BYTE(x ^ 0x5A);
        }
        const Image before = im;
        ASSERT_TRUE(_is5_AdjustBrightnessContrast2(im.data(), 256, 2, 4, im.stride, 0.0, 0.0, 0.5, mode));
        EXPECT_EQ(im.px, before.px) << "mode " << mode;
    }
}

TEST(FiltersTest, BrightnessContrastExtremesAndAlpha)
{
    struct Case
    {
        double b, c;
        BYTE in, out;
    };
    const Case cases[] = {
        {1.0, 0.0, 37, 255},   {-1.0, 0.0, 200, 0},  {0.5, 0.0, 0, 128},    {0.5, 0.0, 255, 255},
        {-0.5, 0.0, 200, 100}, {0.0, -1.0, 10, 128}, {0.0, -1.0, 250, 128}, {0.0, 1.0, 127, 0},
        {0.0, 1.0, 128, 255},  {0.0, 0.5, 64, 0},    {0.0, -0.5, 0, 75},
    };
    for (const auto& tc : cases)
    {
        Image im(1, 1, 4);
        im.at(0, 0, 0) = im.at(0, 0, 1) = im.at(0, 0, 2) = tc.in;
        im.at(0, 0, 3) = 99;
        ASSERT_TRUE(_is5_AdjustBrightnessContrast2(im.data(), 1, 1, 4, im.stride, tc.b, tc.c, 0.5, 1));
        EXPECT_EQ(im.at(0, 0, 0), tc.out) << "b " << tc.b << " c " << tc.c << " in " << int(tc.in);
        EXPECT_EQ(im.at(0, 0, 1), tc.out);
        EXPECT_EQ(im.at(0, 0, 3), 99);
    }
}

TEST(FiltersTest, BrightnessLuminanceModeShiftsChannelsAlikeInEitherByteOrder)
{
    Image rgb(2, 1, 3), bgr(2, 1, 3);
    const BYTE colour[3] = {30, 90, 160};
    for (int c = 0; c < 3; ++c)
    {
        rgb.at(0, 0, c) = colour[c];
        bgr.at(0, 0, c) = colour[2 - c];
        rgb.at(1, 0, c) = bgr.at(1, 0, c) = 100; // grey: the same as the per-channel mode
    }
    Image grey = rgb;
    ASSERT_TRUE(_is5_AdjustBrightnessContrast2(rgb.data(), 2, 1, 3, rgb.stride, 0.2, 0.3, 0.5, 9));
    ASSERT_TRUE(_is5_AdjustBrightnessContrast2(bgr.data(), 2, 1, 3, bgr.stride, 0.2, 0.3, 0.5, 9));
    ASSERT_TRUE(_is5_AdjustBrightnessContrast2(grey.data(), 2, 1, 3, grey.stride, 0.2, 0.3, 0.5, 1));
    const int shift = rgb.at(0, 0, 0) - colour[0];
    EXPECT_NE(shift, 0);
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(rgb.at(0, 0, c), colour[c] + shift);
        EXPECT_EQ(bgr.at(0, 0, c), rgb.at(0, 0, 2 - c));
        EXPECT_EQ(rgb.at(1, 0, c), grey.at(1, 0, c));
    }
}

// The luminance shift on four-byte pixels has vector forms; the three-byte layout runs
// the plain loop. Both must give the same colour bytes, leave alpha and padding alone, at
// every width remainder and on every instruction set.
TEST(FiltersTest, BrightnessLuminanceOnFourBytesMatchesThreeBytesOnEveryLevel)
{
    const double settings[][2] = {{0.1, 0.1}, {0.3, -0.2},  {-0.6, 0.8},
                                  {1.0, 1.0}, {-1.0, -1.0}, {0.0, 0.95}};
    for (int w : {1, 7, 8, 15, 16, 17, 33, 256})
    {
        Image four(w, 6, 4);
        four.Randomize(unsigned(w) * 31u);
        for (int x = 0; x < w; ++x) // a grey ramp and the extremes beside the noise
        {
            four.at(x, 0, 0) = four.at(x, 0, 1) = four.at(x, 0, 2) = BYTE(x * 255 / std::max(w - 1, 1));
            for (int c = 0; c < 3; ++c)
                four.at(x, 1, c) = (x & 1) ? 255 : 0;
        }
        Image three(w, 6, 3);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    three.at(x, y, c) = four.at(x, y, c);
        for (const auto& bc : settings)
        {
            SCOPED_TRACE(testing::Message() << "width " << w << " b " << bc[0] << " c " << bc[1]);
            Image want = three;
            ASSERT_TRUE(
                _is5_AdjustBrightnessContrast2(want.data(), w, 6, 3, want.stride, bc[0], bc[1], 0.5, 9));
            ForEachSimdLevel(
                [&]
                {
                    Image got = four;
                    ASSERT_TRUE(_is5_AdjustBrightnessContrast2(got.data(), w, 6, 4, got.stride, bc[0], bc[1],
                                                               0.5, 9));
                    ASSERT_TRUE(got.PaddingIntact());
                    for (int y = 0; y < 6; ++y)
                        for (int x = 0; x < w; ++x)
                        {
                            for (int c = 0; c < 3; ++c)
                                ASSERT_EQ(got.at(x, y, c), want.at(x, y, c)) << "x " << x << " y " << y;
                            ASSERT_EQ(got.at(x, y, 3), four.at(x, y, 3)) << "x " << x << " y " << y;
                        }
                });
        }
    }
}

Image Step(int w, int h, bool vertical, BYTE a, BYTE b)
{
    Image im(w, h, 1, 2);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.at(x, y) = (vertical ? x < w / 2 : y < h / 2) ? a : b;
    return im;
}

TEST(FiltersTest, CannyFindsOneLineAtAStepAndNothingOnAFlatPlane)
{
    for (bool vertical : {true, false})
    {
        SCOPED_TRACE(vertical ? "vertical step" : "horizontal step");
        const int w = vertical ? 16 : 12, h = vertical ? 12 : 16;
        Image src = Step(w, h, vertical, 20, 220);
        Image dst(w, h, 1, 2, 77);
        ASSERT_TRUE(
            _is5_CannyEdgeDetector(src.data(), w, h, src.stride, dst.data(), dst.stride, 3.5, 0.5, 0.9, 0));
        // Every line across the step holds exactly one edge pixel, all at the same place next to the step.
        const int lines = vertical ? h : w, across = vertical ? w : h;
        int where = -1;
        for (int i = 0; i < lines; ++i)
        {
            int count = 0;
            for (int j = 0; j < across; ++j)
            {
                const BYTE v = vertical ? dst.at(j, i) : dst.at(i, j);
                ASSERT_TRUE(v == 0 || v == 255);
                if (v == 255)
                {
                    ++count;
                    if (where < 0)
                        where = j;
                    EXPECT_EQ(j, where);
                }
            }
            EXPECT_EQ(count, 1) << "line " << i;
        }
        EXPECT_TRUE(where == across / 2 - 1 || where == across / 2) << where;
        EXPECT_TRUE(dst.PaddingIntact());
    }
    Image flat(8, 8, 1, 0, 123), out(8, 8, 1, 0, 9);
    ASSERT_TRUE(_is5_CannyEdgeDetector(flat.data(), 8, 8, 8, out.data(), 8, 3.5, 0.2, 0.6, 0));
    EXPECT_EQ(std::count(out.px.begin(), out.px.end(), 0), 64);
}

TEST(FiltersTest, CannyKeepsAWeakEdgeOnlyWhenItReachesTheHighThreshold)
{
    // A strong step (0 -> 200) and, apart from it, a weak one (200 -> 230): 15 % of the strongest gradient.
    Image src(16, 6, 1);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            src.at(x, y) = x < 4 ? 0 : (x < 12 ? 200 : 230);
    auto columns = [&](double low, double high)
    {
        Image dst(16, 6, 1);
        EXPECT_TRUE(
            _is5_CannyEdgeDetector(src.data(), 16, 6, src.stride, dst.data(), dst.stride, 0.0, low, high, 0));
        std::vector<int> cols;
        for (int x = 0; x < 16; ++x)
        {
            int n = 0;
            for (int y = 0; y < 6; ++y)
                n += dst.at(x, y) == 255;
            if (n)
            {
                EXPECT_EQ(n, 6) << "column " << x;
                cols.push_back(x);
            }
        }
        return cols;
    };
    EXPECT_EQ(columns(0.1, 0.5), std::vector<int>({3}));      // weak and unconnected: dropped
    EXPECT_EQ(columns(0.1, 0.14), std::vector<int>({3, 11})); // above the high threshold: kept
    EXPECT_EQ(columns(0.14, 0.1), std::vector<int>({3, 11})); // thresholds given in the wrong order
}

TEST(FiltersTest, OilPaintTakesTheDominantLevelsColour)
{
    Image src(5, 5, 3, 1);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
        {
            src.at(x, y, 0) = 10;
            src.at(x, y, 1) = 20;
            src.at(x, y, 2) = 30;
        }
    for (UINT32 flags : {0u, 1u, 2u, 3u})
    {
        Image flat(5, 5, 3, 1);
        ASSERT_TRUE(_is5_OilPaintRGB(src.data(), 5, 5, src.stride, flat.data(), flat.stride, 2, 42, flags));
        EXPECT_EQ(flat.px, src.px) << "flags " << flags; // a flat area keeps its colour
    }
    Image speck = src;
    speck.at(2, 2, 0) = speck.at(2, 2, 1) = speck.at(2, 2, 2) = 240;
    speck.at(0, 0, 0) = 14; // same level as its neighbours: averaged in
    Image dst(5, 5, 3, 1);
    ASSERT_TRUE(_is5_OilPaintRGB(speck.data(), 5, 5, speck.stride, dst.data(), dst.stride, 1, 16, 0));
    EXPECT_EQ(dst.at(2, 2, 0), 10);
    EXPECT_EQ(dst.at(2, 2, 2), 30);
    EXPECT_EQ(dst.at(1, 1, 0), 11); // the level's eight pixels: (14 + 7 x 10) / 8, rounded
    EXPECT_EQ(dst.at(1, 1, 1), 20);
    EXPECT_EQ(dst.at(0, 0, 0), 12); // repeated border: four copies of 14, five of 10
}

// The oil-paint rule, one pixel at a time.
void ReferenceOilPaint(const Image& src, int brush, int levels, UINT32 flags, int x, int y, BYTE out[3])
{
    std::vector<int> count(levels, 0), sum(size_t(levels) * 3, 0);
    int total[3] = {};
    for (int dy = -brush; dy <= brush; ++dy)
        for (int dx = -brush; dx <= brush; ++dx)
        {
            const int xx = Clamp(x + dx, 0, src.w - 1), yy = Clamp(y + dy, 0, src.h - 1);
            const int l = ((src.at(xx, yy, 0) + src.at(xx, yy, 1) + src.at(xx, yy, 2)) / 3) * levels / 256;
            ++count[l];
            for (int c = 0; c < 3; ++c)
            {
                sum[size_t(l) * 3 + c] += src.at(xx, yy, c);
                total[c] += src.at(xx, yy, c);
            }
        }
    const int best =
        int(std::max_element(count.begin(), count.end()) - count.begin()); // first of the largest
    int n = 0, s[3] = {};
    const int reach = (flags & IS_OILPAINT_BLEND_EDGES) ? 1 : 0;
    for (int l = std::max(0, best - reach); l <= std::min(levels - 1, best + reach); ++l)
    {
        n += count[l];
        for (int c = 0; c < 3; ++c)
            s[c] += sum[size_t(l) * 3 + c];
    }
    const int area = (2 * brush + 1) * (2 * brush + 1);
    for (int c = 0; c < 3; ++c)
    {
        int v = (s[c] + n / 2) / n;
        if (flags & IS_OILPAINT_CONTRAST)
            v += (v - (total[c] + area / 2) / area) / 2;
        out[c] = BYTE(Clamp(v, 0, 255));
    }
}

TEST(FiltersTest, OilPaintMatchesDirectEvaluation)
{
    struct Case
    {
        int w, h, brush, levels;
    };
    // Small brushes and very wide images with many levels take the one-histogram path, the
    // rest the per-column histograms.
    const Case cases[] = {{60, 40, 3, 16}, {60, 40, 2, 42}, {2100, 3, 3, 256}, {33, 70, 9, 128}};
    for (const Case& tc : cases)
    {
        Image src(tc.w, tc.h, 3, 1);
        src.Randomize(unsigned(tc.w + tc.levels));
        for (size_t i = 0; i < src.px.size(); ++i) // clustered colours, so levels repeat
            src.px[i] &= 0xF0;
        for (UINT32 flags : {0u, 1u, 2u, 3u})
        {
            SCOPED_TRACE(testing::Message()
                         << tc.w << "x" << tc.h << " brush " << tc.brush << " flags " << flags);
            Image dst(tc.w, tc.h, 3, 1);
            ASSERT_TRUE(_is5_OilPaintRGB(src.data(), tc.w, tc.h, src.stride, dst.data(), dst.stride, tc.brush,
                                         tc.levels, flags));
            int wrong = 0;
            for (int y = 0; y < tc.h; ++y)
                for (int x = 0; x < tc.w; ++x)
                {
                    BYTE want[3];
                    ReferenceOilPaint(src, tc.brush, tc.levels, flags, x, y, want);
                    for (int c = 0; c < 3; ++c)
                        wrong += dst.at(x, y, c) != want[c];
                }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// Map with a horizontal slope of 8 levels per pixel.
std::vector<BYTE> RampMap(int w, int h)
{
    std::vector<BYTE> m(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m[size_t(y) * w + x] = BYTE(8 * x);
    return m;
}

TEST(FiltersTest, DisplacementIsIdentityForFlatMapOrZeroStrength)
{
    Image src(7, 5, 4);
    src.Randomize(11);
    const std::vector<BYTE> grey(35, 128);
    const std::vector<BYTE> ramp = RampMap(7, 5);
    struct Case
    {
        const std::vector<BYTE>* map;
        double strength;
    };
    for (const Case& tc : {Case{&grey, 20.0}, Case{&ramp, 0.0}})
    {
        Image dst(7, 5, 4);
        ASSERT_TRUE(_is5_ClearAllTransforms());
        ASSERT_TRUE(_is5_AddBumpMapDisplacementTransform(7, 5, tc.strength, tc.map->data(), 7, 5));
        ASSERT_TRUE(_is5_TransformProcess(src.data(), 7, 5, 4, src.stride, dst.data(), dst.stride, 6, 0, 0));
        EXPECT_EQ(dst.px, src.px);
    }
}

TEST(FiltersTest, DisplacementFollowsTheMapsSlope)
{
    Image src(10, 3, 1);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 10; ++x)
            src.at(x, y) = BYTE(10 * x + y);
    const std::vector<BYTE> ramp = RampMap(10, 3);
    Image dst(10, 3, 1);
    _is5_ClearAllTransforms();
    ASSERT_TRUE(
        _is5_AddBumpMapDisplacementTransform(10, 3, 4.0, ramp.data(), 10, 3)); // 4 / 16 x 8 = 2 pixels
    ASSERT_TRUE(_is5_TransformProcess(src.data(), 10, 3, 1, src.stride, dst.data(), dst.stride, 6, 0, 0));
    for (int y = 0; y < 3; ++y)
        for (int x = 1; x < 9; ++x)
            EXPECT_EQ(dst.at(x, y), src.at(std::min(x + 2, 9), y)) << x << "," << y;

    // Without clamping, points beyond the right border read zero bytes.
    ASSERT_TRUE(_is5_TransformProcess(src.data(), 10, 3, 1, src.stride, dst.data(), dst.stride, 2, 0, 0));
    EXPECT_EQ(dst.at(8, 1), 0);
    EXPECT_EQ(dst.at(7, 1), src.at(9, 1));
}

TEST(FiltersTest, TransformListBelongsToTheCallingThread)
{
    Image src(10, 3, 1);
    src.Randomize(5);
    const std::vector<BYTE> ramp = RampMap(10, 3);
    _is5_ClearAllTransforms();
    ASSERT_TRUE(_is5_AddBumpMapDisplacementTransform(10, 3, 4.0, ramp.data(), 10, 3));
    Image other(10, 3, 1);
    BOOL ok = FALSE;
    std::thread t(
        [&] {
            ok = _is5_TransformProcess(src.data(), 10, 3, 1, src.stride, other.data(), other.stride, 6, 0, 0);
        });
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(other.px, src.px); // that thread's list is empty: a copy

    Image mine(10, 3, 1);
    ASSERT_TRUE(_is5_TransformProcess(src.data(), 10, 3, 1, src.stride, mine.data(), mine.stride, 6, 0, 0));
    EXPECT_NE(mine.px, src.px);

    // A transform made for another size does not apply.
    EXPECT_FALSE(_is5_TransformProcess(src.data(), 9, 3, 1, src.stride, mine.data(), mine.stride, 6, 0, 0));
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_BADPARAM);
    _is5_ClearAllTransforms();
}

Image Noise(int w, int h, COLORREF colour, int size, int kind)
{
    Image im(w, h, 3, 2);
    EXPECT_TRUE(_is5_GenerateColoredNoise(im.data(), w, h, im.stride, colour, size, kind));
    EXPECT_TRUE(im.PaddingIntact());
    return im;
}

TEST(FiltersTest, NoiseRepeatsForTheSameArgumentsAndDiffersOtherwise)
{
    for (int kind : {0, 2, 3, 4, 5})
    {
        SCOPED_TRACE(kind);
        const Image a = Noise(64, 48, 0xFFFFFF, 20, kind);
        EXPECT_EQ(Noise(64, 48, 0xFFFFFF, 20, kind).px, a.px);
        EXPECT_NE(Noise(64, 48, 0xFFFFFF, 21, kind).px, a.px);
        // A smaller call gives the top-left part of a larger one.
        const Image small = Noise(20, 10, 0xFFFFFF, 20, kind);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(small.at(x, y, 1), a.at(x, y, 1));
        // Channels are scaled by the colour: R full, G a quarter, B none.
        const Image tinted = Noise(64, 48, RGB(255, 64, 0), 20, kind);
        int maxG = 0, maxB = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
            {
                maxG = std::max<int>(maxG, tinted.at(x, y, 1));
                maxB = std::max<int>(maxB, tinted.at(x, y, 2));
            }
        EXPECT_LE(maxG, 64);
        EXPECT_GT(maxG, 0);
        EXPECT_EQ(maxB, 0);
    }
}

TEST(FiltersTest, NoiseKindsHaveTheirCharacter)
{
    auto stats = [](const Image& im, double& mean, double& sd, double& step)
    {
        double s = 0, s2 = 0, d = 0;
        int n = 0;
        for (int y = 0; y < im.h; ++y)
            for (int x = 0; x < im.w; ++x)
            {
                const int v = im.at(x, y, 0);
                s += v;
                s2 += double(v) * v;
                if (x > 0)
                    d += std::abs(v - im.at(x - 1, y, 0));
                ++n;
            }
        mean = s / n;
        sd = std::sqrt(s2 / n - mean * mean);
        step = d / (n - im.h);
    };
    double mean, sd, step;
    stats(Noise(128, 128, 0xFFFFFF, 20, IS_NOISE_GAUSSIAN), mean, sd, step);
    EXPECT_NEAR(mean, 127.5, 3.0);
    EXPECT_NEAR(sd, 51.0, 3.0); // 0.2 x 255
    stats(Noise(128, 128, 0xFFFFFF, 100, IS_NOISE_UNIFORM), mean, sd, step);
    EXPECT_NEAR(mean, 127.5, 3.0);
    EXPECT_NEAR(sd, 73.6, 3.0); // 255 / sqrt(12)
    stats(Noise(128, 128, 0xFFFFFF, 20, IS_NOISE_NEGEXP), mean, sd, step);
    EXPECT_NEAR(mean, 51.0, 3.0);
    stats(Noise(128, 128, 0xFFFFFF, 20, IS_NOISE_PERLIN), mean, sd, step);
    EXPECT_GT(sd, 8.0);
    EXPECT_LT(step, 6.0); // smooth at the scale of a pixel
}

TEST(FiltersTest, OneRowAndOneColumnImagesWork)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {6, 1}};
    for (const auto& [w, h] : sizes)
    {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        Image grey(w, h, 1, 2, 90), edges(w, h, 1, 2, 7);
        EXPECT_TRUE(_is5_CannyEdgeDetector(grey.data(), w, h, grey.stride, edges.data(), edges.stride, 3.5,
                                           0.2, 0.6, 0));
        EXPECT_EQ(std::count(edges.px.begin(), edges.px.end(), 0), w * h);

        Image rgb(w, h, 3, 2, 90), painted(w, h, 3, 2);
        EXPECT_TRUE(_is5_OilPaintRGB(rgb.data(), w, h, rgb.stride, painted.data(), painted.stride, 3, 42, 3));
        EXPECT_EQ(painted.px, rgb.px);

        Image speckled = rgb;
        EXPECT_TRUE(_is5_DespeckleImage(speckled.data(), w, h, 3, speckled.stride, 7));
        EXPECT_EQ(speckled.px, rgb.px);

        const std::vector<BYTE> map(size_t(w) * h, 200);
        Image moved(w, h, 3, 2);
        _is5_ClearAllTransforms();
        EXPECT_TRUE(_is5_AddBumpMapDisplacementTransform(w, h, 50.0, map.data(), w, h));
        EXPECT_TRUE(
            _is5_TransformProcess(rgb.data(), w, h, 3, rgb.stride, moved.data(), moved.stride, 6, 0, 0));
        EXPECT_EQ(moved.px, rgb.px);
        _is5_ClearAllTransforms();

        EXPECT_TRUE(
            _is5_GenerateColoredNoise(moved.data(), w, h, moved.stride, 0xFFFFFF, 20, IS_NOISE_PERLIN));
        EXPECT_TRUE(moved.PaddingIntact());
    }
}

TEST(FiltersTest, BadArgumentsSetTheLastErrorAndWriteNothing)
{
    BYTE src[64] = {1, 2, 3};
    BYTE dst[64];
    std::fill(std::begin(dst), std::end(dst), 0x5C);
    const std::vector<std::pair<const char*, std::function<BOOL()>>> calls = {
        {"mean null", [&] { return _is5_ArithmeticMeanFilter(nullptr, 2, 2, 4, 8, dst, 8, 3, 7); }},
        {"mean width 0", [&] { return _is5_ArithmeticMeanFilter(src, 0, 2, 4, 8, dst, 8, 3, 7); }},
        {"mean short rows", [&] { return _is5_ArithmeticMeanFilter(src, 2, 2, 4, 7, dst, 8, 3, 7); }},
        {"mean negative window", [&] { return _is5_ArithmeticMeanFilter(src, 2, 2, 4, 8, dst, 8, -1, 7); }},
        {"mean no channel", [&] { return _is5_ArithmeticMeanFilter(src, 2, 2, 4, 8, dst, 8, 3, 0); }},
        {"median null dest", [&] { return _is5_MedianFilterImage(src, 2, 2, 4, 8, nullptr, 8, 3, 1.0, 7); }},
        {"median height 0", [&] { return _is5_MedianFilterImage(src, 2, 0, 4, 8, dst, 8, 3, 1.0, 7); }},
        {"sharpen size 0", [&] { return _is5_SharpenImage(src, 2, 2, 4, 8, dst, 8, 0, 0.5, 7); }},
        {"sharpen 5 bytes", [&] { return _is5_SharpenImage(src, 2, 2, 5, 10, dst, 10, 3, 0.5, 7); }},
        {"motion NaN", [&] { return _is5_MotionBlur(src, 2, 2, 4, 8, dst, 8, NAN, 3.0, 7); }},
        {"motion null", [&] { return _is5_MotionBlur(nullptr, 2, 2, 4, 8, dst, 8, 0.0, 3.0, 7); }},
        {"despeckle null", [&] { return _is5_DespeckleImage(nullptr, 2, 2, 4, 8, 7); }},
        {"despeckle width -1", [&] { return _is5_DespeckleImage(dst, -1, 2, 4, 8, 7); }},
        {"bc mode 0", [&] { return _is5_AdjustBrightnessContrast2(dst, 2, 2, 4, 8, 0.5, 0, 0.5, 0); }},
        {"bc mode 2", [&] { return _is5_AdjustBrightnessContrast2(dst, 2, 2, 4, 8, 0.5, 0, 0.5, 2); }},
        {"bc null", [&] { return _is5_AdjustBrightnessContrast2(nullptr, 2, 2, 4, 8, 0.5, 0, 0.5, 1); }},
        {"canny null", [&] { return _is5_CannyEdgeDetector(nullptr, 4, 4, 4, dst, 4, 1.0, 0.2, 0.6, 0); }},
        {"canny short rows", [&] { return _is5_CannyEdgeDetector(src, 4, 4, 4, dst, 3, 1.0, 0.2, 0.6, 0); }},
        {"oil brush 0", [&] { return _is5_OilPaintRGB(src, 2, 2, 6, dst, 6, 0, 42, 0); }},
        {"oil flags", [&] { return _is5_OilPaintRGB(src, 2, 2, 6, dst, 6, 1, 42, 4); }},
        {"map null", [&] { return _is5_AddBumpMapDisplacementTransform(2, 2, 1.0, nullptr, 2, 2); }},
        {"map size 0", [&] { return _is5_AddBumpMapDisplacementTransform(0, 2, 1.0, src, 2, 2); }},
        {"transform mode", [&] { return _is5_TransformProcess(src, 2, 2, 4, 8, dst, 8, 64, 0, 0); }},
        {"transform null", [&] { return _is5_TransformProcess(src, 2, 2, 4, 8, nullptr, 8, 6, 0, 0); }},
        {"noise kind 1", [&] { return _is5_GenerateColoredNoise(dst, 2, 2, 6, 0xFFFFFF, 20, 1); }},
        {"noise size 0", [&] { return _is5_GenerateColoredNoise(dst, 2, 2, 6, 0xFFFFFF, 0, 2); }},
        {"noise null", [&] { return _is5_GenerateColoredNoise(nullptr, 2, 2, 6, 0xFFFFFF, 20, 2); }},
    };
    _is5_ClearAllTransforms();
    for (const auto& [name, call] : calls)
    {
        _is5_SetLastError(IS_ERR_OK);
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(_is5_GetLastError(), IS_ERR_BADPARAM) << name;
        EXPECT_EQ(std::count(std::begin(dst), std::end(dst), 0x5C), 64) << name;
    }
    // The next successful call clears the error.
    _is5_SetLastError(IS_ERR_BADPARAM);
    EXPECT_TRUE(_is5_DespeckleImage(dst, 2, 2, 4, 8, 7));
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_OK);
}

} // namespace
} // namespace filters_test
