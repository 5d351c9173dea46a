/*
 * Tests a segmentation run. It takes a three-byte image and a stroke image marking object and
 * background pixels, plus separate sampling images from which colour centres are taken, and writes
 * a mask with 0 for object and 255 for background. The second stroke byte marks object and the
 * third marks background: 200 or 255 counts, exactly 128 does not, and object wins when both are
 * set. The tests check the mask, the returned flow, both centre tables, and the error path taken
 * when block storage runs out.
 */
#include "imaging/LazySnapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// One pixel's three bytes in storage order. In stroke images, g marks object and b marks
// background.
struct Rgb
{
    BYTE r, g, b;
};

// A w x h image of 3-byte pixels filled by fn(x, y).
template <class Fn> std::vector<BYTE> Image(int w, int h, Fn fn)
{
    std::vector<BYTE> v(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const Rgb c = fn(x, y);
            // Rows are packed with no padding, 3 * w bytes each.
            BYTE* p = &v[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
        }
    return v;
}

// kObject sets only the second byte, kBackground only the third, and kNone neither.
const Rgb kNone = {0, 0, 0}, kObject = {0, 255, 0}, kBackground = {0, 0, 255};

// Runs with the graph images doubling as sampling images.
float Snap(CLazySnapping& ls, const std::vector<BYTE>& image, const std::vector<BYTE>& strokes, int w, int h,
           std::vector<BYTE>& mask)
{
    // Filling with 77, which is neither 0 nor 255, shows whether the run wrote the mask at all.
    mask.assign(static_cast<size_t>(w) * h, 77);
    return ls.Run(image.data(), w, h, strokes.data(), mask.data(), image.data(), w, h, strokes.data());
}
} // namespace

// With no object or background sample, every pixel becomes background, both centre tables stay
// zero, and the flow must still be finite.
TEST(LazySnapping, WithoutStrokesEverythingIsBackground)
{
    const int w = 7, h = 5;
    const auto image = Image(w, h, [](int x, int y) { return Rgb{BYTE(x * 30), BYTE(y * 50), 90}; });
    // Stroke bytes of exactly 128 mark nothing either.
    for (Rgb stroke : {kNone, Rgb{0, 128, 0}, Rgb{0, 0, 128}, Rgb{255, 128, 128}})
    {
        const auto strokes = Image(w, h, [&](int, int) { return stroke; });
        CLazySnapping ls;
        std::vector<BYTE> mask;
        const float flow = Snap(ls, image, strokes, w, h, mask);
        EXPECT_TRUE(std::isfinite(flow));
        EXPECT_EQ(mask, std::vector<BYTE>(w * h, 255)) << int(stroke.r) << " " << int(stroke.g);
        for (int i = 0; i < CLazySnapping::kCentres * 3; ++i)
        {
            ASSERT_EQ(ls.GetObjectCentres()[i], 0);
            ASSERT_EQ(ls.GetBackgroundCentres()[i], 0);
        }
    }
}

// Short strokes in each half must label every pixel, with the cut falling exactly on the colour
// edge at x = 6.
TEST(LazySnapping, StrokesSeparateTwoColourRegions)
{
    const int w = 12, h = 8;
    // Red left half, blue right half, a little texture in each.
    const auto image = Image(w, h,
                             [](int x, int y)
                             { return x < 6 ? Rgb{BYTE(200 + y), 30, 20} : Rgb{20, BYTE(40 + x), 210}; });
    const auto strokes = Image(w, h,
                               [](int x, int y)
                               {
                                   if (y == 3 && x >= 1 && x <= 3)
                                       return kObject;
                                   if (y == 5 && x >= 8 && x <= 10)
                                       return kBackground;
                                   return kNone;
                               });
    CLazySnapping ls;
    std::vector<BYTE> mask;
    const float flow = Snap(ls, image, strokes, w, h, mask);
    EXPECT_GT(flow, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(mask[y * w + x], x < 6 ? 0 : 255) << x << "," << y;
}

// Pixel 0 carries both markings and is treated as object. Every object centre therefore takes its
// colour (0, 100, 100), and with no background sample the background centres stay zero.
TEST(LazySnapping, DoubleMarkedPixelCountsAsObject)
{
    const int w = 4, h = 1;
    const auto image = Image(w, h, [](int x, int) { return Rgb{BYTE(10 * x), 100, 100}; });
    const auto strokes = Image(w, h, [](int x, int) { return x == 0 ? Rgb{0, 200, 200} : kNone; });
    CLazySnapping ls;
    std::vector<BYTE> mask;
    Snap(ls, image, strokes, w, h, mask);
    EXPECT_EQ(mask[0], 0);
    for (int i = 0; i < 3 * CLazySnapping::kCentres; i += 3)
    {
        EXPECT_EQ(ls.GetObjectCentres()[i], 0);
        EXPECT_EQ(ls.GetObjectCentres()[i + 1], 100);
        EXPECT_EQ(ls.GetBackgroundCentres()[i + 1], 0);
    }
}

// With one object sample, all kCentres object centres end at that sample's colour: 2 * 11 + 7 =
// 29, 1 * 13 + 3 = 16, and 99.
TEST(LazySnapping, OneSampleGivesSixtyFourEqualCentres)
{
    const int w = 5, h = 3;
    const auto image = Image(w, h, [](int x, int y) { return Rgb{BYTE(x * 11 + 7), BYTE(y * 13 + 3), 99}; });
    const auto strokes = Image(w, h, [](int x, int y) { return x == 2 && y == 1 ? kObject : kNone; });
    CLazySnapping ls;
    std::vector<BYTE> mask;
    Snap(ls, image, strokes, w, h, mask);
    for (int k = 0; k < CLazySnapping::kCentres; ++k)
    {
        EXPECT_EQ(ls.GetObjectCentres()[k * 3], 2 * 11 + 7);
        EXPECT_EQ(ls.GetObjectCentres()[k * 3 + 1], 1 * 13 + 3);
        EXPECT_EQ(ls.GetObjectCentres()[k * 3 + 2], 99);
    }
    EXPECT_EQ(mask[1 * w + 2], 0);
}

TEST(LazySnapping, SixtyThreeSamplesStayInsideTheSamples)
{
    // 63 distinct object colours (and 126 background ones): the spread of the initial
    // centres ends exactly at the sample count.
    for (int n : {63, 126})
    {
        const int w = n, h = 2;
        const auto image = Image(w, h, [](int x, int y) { return Rgb{BYTE(x * 2), BYTE(255 - x * 2), BYTE(y)}; });
        const auto strokes = Image(w, h, [&](int, int y) { return y == 0 ? kObject : kBackground; });
        CLazySnapping ls;
        std::vector<BYTE> mask;
        EXPECT_TRUE(std::isfinite(Snap(ls, image, strokes, w, h, mask)));
        // Only the 63-sample case has its centres checked; the 126-sample case needs only a finite
        // flow.
        if (n != 63)
            continue;
        // Every sample keeps its own centre; the last centre repeats the last sample.
        for (int k = 0; k < 63; ++k)
        {
            EXPECT_EQ(ls.GetObjectCentres()[k * 3], k * 2) << k;
            EXPECT_EQ(ls.GetObjectCentres()[k * 3 + 1], 255 - k * 2) << k;
        }
        // Centre 63 repeats sample 62: first byte 124, third byte 0.
        EXPECT_EQ(ls.GetObjectCentres()[63 * 3], 62 * 2);
        EXPECT_EQ(ls.GetObjectCentres()[63 * 3 + 2], 0);
    }
}

TEST(LazySnapping, PixelOnBothNearestCentresGetsFiniteEqualWeights)
{
    // Object and background samples share one colour; the unmarked graph pixel has it
    // too, so it lies at distance 0 from both sets.
    const auto sample = Image(2, 1, [](int, int) { return Rgb{100, 100, 100}; });
    const auto sampleStrokes = Image(2, 1, [](int x, int) { return x == 0 ? kObject : kBackground; });
    const auto image = Image(1, 1, [](int, int) { return Rgb{100, 100, 100}; });
    const auto strokes = Image(1, 1, [](int, int) { return kNone; });
    CLazySnapping ls;
    BYTE mask = 77;
    const float flow =
        ls.Run(image.data(), 1, 1, strokes.data(), &mask, sample.data(), 2, 1, sampleStrokes.data());
    // The expected flow is (0.5 * 0.5 + 0.25), that is half of 16777215, and the mask expects the
    // pixel on this tie to be background.
    EXPECT_EQ(flow, static_cast<float>((0.5 * 0.5 + 0.25) * 16777215));
    EXPECT_EQ(mask, 255);
}

TEST(LazySnapping, StorageFailureWritesNoMaskAndReports)
{
    const int w = 40, h = 30; // three node blocks
    const auto image = Image(w, h, [](int x, int y) { return Rgb{BYTE(x * 6), BYTE(y * 8), 50}; });
    const auto strokes = Image(w, h, [](int x, int) { return x == 0 ? kObject : x == w - 1 ? kBackground : kNone; });
    // The allocator hands out the first allowed blocks and then returns null, so storage fails at
    // the start, partway through or late. Each time, Run must return a negative value, leave every
    // mask byte at 77 and report the error exactly once.
    for (int allowed : {0, 2, 5})
    {
        std::vector<std::string> errors;
        CLazySnapping ls;
        ls.SetErrorFunction([&](const char* text) { errors.push_back(text); });
        int calls = 0;
        ls.SetBlockAllocator([&](size_t bytes) { return calls++ < allowed ? std::malloc(bytes) : nullptr; });
        std::vector<BYTE> mask;
        EXPECT_LT(Snap(ls, image, strokes, w, h, mask), 0) << allowed;
        EXPECT_EQ(mask, std::vector<BYTE>(w * h, 77));
        EXPECT_EQ(errors, std::vector<std::string>{"Not enough memory!"});
    }
    // With storage the same run completes.
    CLazySnapping ls;
    std::vector<BYTE> mask;
    EXPECT_GT(Snap(ls, image, strokes, w, h, mask), 0);
    EXPECT_EQ(mask[0], 0);
    EXPECT_EQ(mask[w - 1], 255);
}
