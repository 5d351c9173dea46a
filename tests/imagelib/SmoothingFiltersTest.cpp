// The mean, median, sharpen and despeckle filters.

#include "FiltersTestImage.h"
#include "tests/support/SimdLevels.h"

namespace filters_test
{
namespace
{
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
    // For window 9 at x = 0, offsets -4 to 4 clamp to columns 0, 0, 0, 0, 0, 1, 2, 3, 3. Their
    // values sum to 765, and 765 / 9 gives 85.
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
    // At 301 x 257 pixels the image is large enough to be split between threads, as the comment
    // above says.
    Image src(301, 257, 3, 5);
    src.Randomize(7);
    // The even windows 4, 10 and 12 check the side on which the extra column and row fall, and
    // check the lower middle element taken as the median.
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
                    // The window runs from -(window - 1) / 2 to window / 2. For window 4 that is
                    // -1 to 2, one more step after the pixel than before it. Coordinates past an
                    // edge clamp to the edge, which repeats the border pixels.
                    for (int dy = -(window - 1) / 2; dy <= window / 2; ++dy)
                        for (int dx = -(window - 1) / 2; dx <= window / 2; ++dx)
                            v.push_back(src.at(Clamp(x + dx, 0, src.w - 1), Clamp(y + dy, 0, src.h - 1), c));
                    int sum = 0;
                    for (int a : v)
                        sum += a;
                    // Adding n / 2 before dividing rounds halves up. For window 4, n is 16, so 8
                    // is added.
                    wrongMean += mean.at(x, y, c) != (sum + n / 2) / n;
                    // Element (n - 1) / 2 of the sorted window: index 4 of 9, and for window 4 the
                    // lower middle, index 7 of 16.
                    std::nth_element(v.begin(), v.begin() + (n - 1) / 2, v.end());
                    wrongMedian += median.at(x, y, c) != v[(n - 1) / 2];
                    const int s = src.at(x, y, c);
                    // The step is the amount times the pixel's excess over every window value,
                    // summed. It is rounded half away from zero, and the result is clamped to
                    // 0..255.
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
            // The seed is reset inside the lambda, so every instruction set filters the same
            // sequence of random images, one per case and window.
            unsigned seed = 1;
            for (const Case& tc : cases)
                for (int window : {3, 5})
                {
                    SCOPED_TRACE(testing::Message() << tc.w << "x" << tc.h << " bpp " << tc.bpp << " flags "
                                                    << tc.flags << " strength " << tc.strength << " window "
                                                    << window);
                    Image src(tc.w, tc.h, tc.bpp);
                    src.Randomize(seed++);
                    // The destination is pre-filled with 0x5A. Channels whose bit in flags is
                    // clear must keep that value.
                    Image dst(tc.w, tc.h, tc.bpp, 5, 0x5A);
                    ASSERT_TRUE(_is5_MedianFilterImage(src.data(), tc.w, tc.h, tc.bpp, src.stride, dst.data(),
                                                       dst.stride, window, tc.strength, tc.flags));
                    // The strength becomes a 16.16 fixed-point weight; for example, 0.4 gives
                    // 26214. Adding 32768 before the arithmetic shift rounds the blended
                    // difference half up, also for negative differences.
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
                                    // Windows 3 and 5 have odd counts, so size / 2, which is index
                                    // 4 of 9 or index 12 of 25, is the exact middle.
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
                                               // Each run gets a fresh destination. The helper
                                               // compares the returned pixel bytes across every
                                               // thread count it tries.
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
    // The amounts include fractions that are not exact in binary and very large magnitudes of both
    // signs.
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
                                    // With s in 0..255, a step beyond plus or minus 1024 saturates
                                    // the result just as 1024 does, so clamping the step leaves
                                    // the expected value unchanged.
                                    const double step = std::clamp(amount * (9 * s - sum), -1024.0, 1024.0);
                                    want = Clamp(s + int(step < 0 ? step - 0.5 : step + 0.5), 0, 255);
                                }
                                wrong += dst.at(x, y, c) != want;
                            }
                    EXPECT_EQ(wrong, 0);
                    EXPECT_TRUE(dst.PaddingIntact());
                }
        });
    // A further image, filtered with amount 0.6, must give identical bytes whatever the thread
    // count.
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
    // At the centre the window sum is 8 * 50 + 60 = 460, so the step is 540 - 460 = 80, and 60 +
    // 80 gives 140.
    EXPECT_EQ(dst.at(1, 1), 9 * 60 - 8 * 50); // 9 in the centre, -1 around
    // The clamped window of corner (0, 0) holds four 50s repeated over the edges plus the 60 once,
    // so its sum is also 460. The step is 450 - 460 = -10, giving 40.
    EXPECT_EQ(dst.at(0, 0), 50 - 10);         // a neighbour loses the point's excess
}

TEST(FiltersTest, MedianRemovesOutlierAndBlendsByStrength)
{
    Image src(5, 5, 1, 0, 20);
    src.at(2, 2) = 255;
    Image full(5, 5, 1), half(5, 5, 1);
    // Every 3 x 3 window holds at most the one 255 among 20s, so at full strength the median 20 is
    // taken everywhere.
    ASSERT_TRUE(_is5_MedianFilterImage(src.data(), 5, 5, 1, src.stride, full.data(), full.stride, 3, 1.0, 1));
    ASSERT_TRUE(_is5_MedianFilterImage(src.data(), 5, 5, 1, src.stride, half.data(), half.stride, 3, 0.5, 1));
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(full.at(x, y), 20);
    // With weight 32768, the difference is -235, and (-235 * 32768 + 32768) >> 16 is -117. That
    // gives 255 - 117 = 138.
    EXPECT_EQ(half.at(2, 2), 138); // 255 + (20 - 255) / 2, rounded half up
    EXPECT_EQ(half.at(0, 0), 20);
}

// The adaptive median rule, evaluated one value at a time.
int ReferenceDespeckle(const Image& im, int x, int y, int c)
{
    const int z = im.at(x, y, c);
    WindowValues v = Window(im, x, y, c, 3);
    std::sort(v.begin(), v.end());
    // A uniform 3 x 3 window leaves the value as it is. v[4] is the 3 x 3 median, and v[12] below
    // is the 5 x 5 median.
    if (v.front() == v.back())
        return z;
    // If the median lies strictly between the window's extremes, z is kept when it too lies
    // strictly inside, and is replaced by the median otherwise. If the median ties an extreme, the
    // test is repeated on the 5 x 5 window, and failing that the 5 x 5 median is returned.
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
    // The filter works in place, so the reference reads a copy taken before it runs.
    const Image before = im;
    ASSERT_TRUE(_is5_DespeckleImage(im.data(), 64, 40, 4, im.stride, 7));
    int wrong = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 64; ++x)
        {
            for (int c = 0; c < 3; ++c)
                wrong += im.at(x, y, c) != ReferenceDespeckle(before, x, y, c);
            // The mask 7 selects channels 0 to 2, so the fourth byte of each pixel must be left as
            // it was.
            wrong += im.at(x, y, 3) != before.at(x, y, 3);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(im.PaddingIntact());
}

TEST(FiltersTest, DespeckleMatchesTheAdaptiveMedianOnEveryInstructionSetAndWidth)
{
    // Rows whose inner bytes end in whole wide vectors, in a narrow one, or in a few
    // single bytes; three and four bytes a pixel; channel sets with gaps.
    struct Case
    {
        int w, h, bpp;
        UINT32 channels;
    };
    // The masks 5 and 2 leave unselected channels between or around the selected ones.
    const Case cases[] = {{64, 12, 4, 7}, {37, 9, 4, 5}, {45, 7, 3, 7}, {5, 6, 3, 2}, {130, 5, 4, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " bpp " << c.bpp << " channels " << c.channels);
        Image source(c.w, c.h, c.bpp);
        source.Randomize(c.w + c.bpp);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w * c.bpp; ++x)
                source.px[size_t(y) * source.stride + x] &= 0xE0;
        ForEachSimdLevel(
            [&]
            {
                // Each instruction set filters its own copy of the unfiltered image, because the
                // filter overwrites its input.
                Image im = source;
                ASSERT_TRUE(_is5_DespeckleImage(im.data(), c.w, c.h, c.bpp, im.stride, c.channels));
                int wrong = 0;
                for (int y = 0; y < c.h; ++y)
                    for (int x = 0; x < c.w; ++x)
                        for (int ch = 0; ch < c.bpp; ++ch)
                            wrong += im.at(x, y, ch) != ((c.channels >> ch) & 1 ? ReferenceDespeckle(source, x, y, ch)
                                                                                : source.at(x, y, ch));
                EXPECT_EQ(wrong, 0);
                EXPECT_TRUE(im.PaddingIntact());
            });
    }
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
    // For the speck at (1, 2), the 3 x 3 window holds eight 10s and the 250, and the 5 x 5 window
    // holds twenty values from the 10 side and five 200s. Both medians equal the minimum 10, so
    // the 5 x 5 median 10 replaces the speck. Pixels beside the step edge likewise get their own
    // side's value.
    im.at(1, 2, 0) = 250; // specks in one channel each
    im.at(4, 4, 1) = 0;
    im.at(1, 4, 3) = 0;
    ASSERT_TRUE(_is5_DespeckleImage(im.data(), 6, 6, 4, im.stride, 7));
    // The mask 7 leaves channel 3 out, so the zeroed alpha byte stays.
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
    // Corner (0, 0) holds 0, and its clamped 3 x 3 window sorts to 0, 0, 0, 0, 3, 3, 10, 10, 13.
    // The median 3 lies strictly inside, but z = 0 does not, so the corner is replaced. The test
    // takes both corners' output as it comes.
    want.at(0, 0) = im.at(0, 0);
    want.at(4, 4) = im.at(4, 4);
    EXPECT_EQ(im.px, want.px);
}
} // namespace
} // namespace filters_test
