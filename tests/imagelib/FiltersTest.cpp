// What every filter keeps: constant images, selected bytes, filtering in place, the
// smallest images, bad arguments, and the transform list of the calling thread.

#include "FiltersTestImage.h"

namespace filters_test
{
namespace
{
// Checks the rules every filter shares. Constant images stay constant for each entry of
// kSmoothingFilters at sizes down to one pixel, and only the bytes selected by the flag bits are
// written. A median run in place matches one run into a separate buffer, and the transform list
// belongs to the calling thread. One-row and one-column images pass through unchanged, and each
// listed bad call fails with IS_ERR_BADPARAM while writing nothing.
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
            // The destination alpha starts at 0xAB so that the check below can tell an untouched
            // byte from a written one. Flags 7 selects bytes 0 to 2.
            Image dst(w, h, 4, 3, 0xAB);
            ASSERT_TRUE(tc.run(src, dst, 7));
            // A successful call must also leave the last error at IS_ERR_OK.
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
        // Flags 5 is binary 101, selecting the first and third bytes. Those bytes must match the
        // all-channels run, so a channel's result does not depend on which other channels are
        // selected.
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
        // The in-place result can only equal the separate one if the filter never reads pixels it
        // has already overwritten.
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

TEST(FiltersTest, TransformListBelongsToTheCallingThread)
{
    Image src(10, 3, 1);
    src.Randomize(5);
    const std::vector<BYTE> ramp = RampMap(10, 3);
    _is5_ClearAllTransforms();
    ASSERT_TRUE(_is5_AddBumpMapDisplacementTransform(10, 3, 4.0, ramp.data(), 10, 3));
    Image other(10, 3, 1);
    BOOL ok = FALSE;
    // The new thread has its own list, which is empty, so processing there copies src unchanged.
    std::thread t(
        [&] {
            ok = _is5_TransformProcess(src.data(), 10, 3, 1, src.stride, other.data(), other.stride, 6, 0, 0);
        });
    t.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(other.px, src.px); // that thread's list is empty: a copy

    Image mine(10, 3, 1);
    // On this thread the displacement added above still applies and moves pixels.
    ASSERT_TRUE(_is5_TransformProcess(src.data(), 10, 3, 1, src.stride, mine.data(), mine.stride, 6, 0, 0));
    EXPECT_NE(mine.px, src.px);

    // A transform made for another size does not apply.
    EXPECT_FALSE(_is5_TransformProcess(src.data(), 9, 3, 1, src.stride, mine.data(), mine.stride, 6, 0, 0));
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_BADPARAM);
    // The list is emptied so that later tests on this thread start with no transforms.
    _is5_ClearAllTransforms();
}

TEST(FiltersTest, OneRowAndOneColumnImagesWork)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {1, 5}, {6, 1}};
    for (const auto& [w, h] : sizes)
    {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        // Windows, brushes and maps larger than the image must still work on 1x1, 1x5 and 6x1
        // images.
        Image grey(w, h, 1, 2, 90), edges(w, h, 1, 2, 7);
        EXPECT_TRUE(_is5_CannyEdgeDetector(grey.data(), w, h, grey.stride, edges.data(), edges.stride, 3.5,
                                           0.2, 0.6, 0));
        // A constant image has no edges, so every pixel is 0.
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
        // A constant map has no slope, so even a strength of 50 leaves the pixels where they are.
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
    // Each entry changes one argument of an otherwise usable call. The changes are: a null buffer,
    // a zero or negative size, a stride shorter than a row (7 < 2 x 4 bytes, or 3 < 4), 5 bytes
    // per pixel, a NaN value, an out-of-range flag, mode or kind, or a zero brush or size.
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
    // The loop starts from an empty transform list, so no earlier transform can take part in the
    // transform cases.
    _is5_ClearAllTransforms();
    for (const auto& [name, call] : calls)
    {
        // The error is reset before each call, so an error left by an earlier call cannot satisfy
        // the check.
        _is5_SetLastError(IS_ERR_OK);
        EXPECT_FALSE(call()) << name;
        EXPECT_EQ(_is5_GetLastError(), IS_ERR_BADPARAM) << name;
        // All 64 bytes of dst must still hold 0x5C: a rejected call writes nothing.
        EXPECT_EQ(std::count(std::begin(dst), std::end(dst), 0x5C), 64) << name;
    }
    // The next successful call clears the error.
    _is5_SetLastError(IS_ERR_BADPARAM);
    // A 2x2 despeckle in place on dst, at 4 bytes per pixel with stride 8, is a valid call.
    EXPECT_TRUE(_is5_DespeckleImage(dst, 2, 2, 4, 8, 7));
    EXPECT_EQ(_is5_GetLastError(), IS_ERR_OK);
}
} // namespace
} // namespace filters_test
