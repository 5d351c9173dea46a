// Edges, morphology and stylise objects: identity, rows, a run in a flow and their
// records, and what each computes.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "imaging/AnisotropicSmoothing.h"
#include "imaging/QuickBitmap8.h"
#include "objects/adjust/filters/GraphEdges.h"
#include "imaging/FloatImg.h"
#include "objects/common/BitmapResize.h"
#include "objects/adjust/filters/GraphGradientNorm.h"
#include "objects/adjust/filters/GraphMorpho.h"
#include "objects/adjust/filters/GraphSobel.h"
#include "objects/adjust/filters/GraphThinExpand.h"
#include "objects/adjust/filters/GraphThining.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace objtest;
using namespace filtertest;

namespace
{
// Each entry pairs a type id with a check that the created object is of the right class.
const ObjectEntry kEdgeObjects[] = {
    {.type = NODE_EDGES, .isClass = IsA<CGraphEdges>},
    {.type = NODE_GRADIENTNORM, .isClass = IsA<CGraphGradientNorm>},
    {.type = NODE_SOBEL, .isClass = IsA<CGraphSobel>},
};

TEST(EdgeObjects, PassTheHarness)
{
    CheckObjects(kEdgeObjects);
}

// Sets B, G, R of every pixel to f(x, y), alpha to 7 + x.
template <class F> void Grey(CQuickBitmap& image, int w, int h, F f)
{
    image.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = At(image, x, y);
            p[0] = p[1] = p[2] = static_cast<BYTE>(f(x, y));
            // Alpha changes with x, so a test can tell the input's alpha from a constant one.
            p[3] = static_cast<BYTE>(7 + x);
        }
}

TEST(SimpleEdgeDetection, UniformImageGivesBlackAndAlphaStays)
{
    CQuickBitmap uniform;
    // One colour over 9 x 7 = 63 pixels has no gradient. Each method must give 0 in B, G and R and
    // copy the input alpha.
    Fill(uniform, 9, 7, 90, 140, 33, 61);
    auto sobel = Make<CGraphSobel>(NODE_SOBEL);
    for (int method : {CGraphSobel::kSobel, CGraphSobel::kPrewitt, CGraphSobel::kEigen})
    {
        SCOPED_TRACE(testing::Message() << "method " << method);
        sobel->SetParamValue(CGraphSobel::kRowMethod, method);
        ASSERT_EQ(sobel->Process(&uniform), 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Channel(sobel->m_bmpOutput, c), std::vector<BYTE>(63, 0));
        EXPECT_EQ(Channel(sobel->m_bmpOutput, 3), Channel(uniform, 3));
    }
}

TEST(SimpleEdgeDetection, SobelAndPrewittOnOnePixelWideImages)
{
    // A column: no horizontal neighbours, so gx = 0 and gy = (1 + k + 1) x (below - above)
    // with the border rows repeating themselves. A row: the same along x.
    const int values[] = {10, 40, 45, 200, 0};
    auto sobel = Make<CGraphSobel>(NODE_SOBEL);
    for (int method : {CGraphSobel::kSobel, CGraphSobel::kPrewitt})
        for (bool column : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "method " << method << " column " << column);
            // The outer weights are 1 and the centre weight k is 2 for Sobel and 1 for Prewitt,
            // giving 4 and 3.
            const int weight = method == CGraphSobel::kSobel ? 4 : 3;
            CQuickBitmap line;
            Grey(line, column ? 1 : 5, column ? 5 : 1, [&](int x, int y) { return values[x + y]; });
            sobel->SetParamValue(CGraphSobel::kRowMethod, method);
            ASSERT_EQ(sobel->Process(&line), 1);
            for (int i = 0; i < 5; ++i)
            {
                // Neighbours are clamped to the ends, so the border repeats itself. With Sobel at
                // i = 0, 4 * (40 - 10) = 120, and 120 * 0.5556 = 66.7 truncates to 66.
                const int before = values[std::max(i - 1, 0)], after = values[std::min(i + 1, 4)];
                const float mag = std::sqrt(float(weight * (after - before) * weight * (after - before)));
                const int want = std::min(255, int(mag * 0.5555555555555556));
                // Only B and R are checked, since the grey input is the same in every channel.
                const BYTE* p = column ? At(sobel->m_bmpOutput, 0, i) : At(sobel->m_bmpOutput, i, 0);
                EXPECT_EQ(p[0], want) << i;
                EXPECT_EQ(p[2], want) << i;
            }
        }
}

TEST(SimpleEdgeDetection, SobelOfOnePixelReadsTheInputPerChannel)
{
    // Centre of a 3 x 3 image: rows are buffer rows, kernel row 0 on row y - 1.
    CQuickBitmap image;
    Fill(image, 3, 3, 0, 0, 0, 255);
    // Green is 255 minus blue, so its gradients are the negated blue ones.
    const int blue[3][3] = {{1, 2, 3}, {4, 5, 6}, {70, 80, 90}}; // [y][x]
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
        {
            At(image, x, y)[0] = BYTE(blue[y][x]);
            At(image, x, y)[1] = BYTE(255 - blue[y][x]);
        }
    auto sobel = Make<CGraphSobel>(NODE_SOBEL);
    ASSERT_EQ(sobel->Process(&image), 1);
    const int gx = (3 + 2 * 6 + 90) - (1 + 2 * 4 + 70);  // 26
    const int gy = (70 + 2 * 80 + 90) - (1 + 2 * 2 + 3); // 312
    // sqrt(26^2 + 312^2) = 313.08, and 313.08 * 0.5556 = 173.9, which gives 173.
    const int want = std::min(255, int(std::sqrt(float(gx * gx + gy * gy)) * 0.5555555555555556));
    EXPECT_EQ(At(sobel->m_bmpOutput, 1, 1)[0], want);
    EXPECT_EQ(At(sobel->m_bmpOutput, 1, 1)[1], want); // the negated channel has the same magnitude
    // Red is 0 everywhere, so its gradient and output are 0.
    EXPECT_EQ(At(sobel->m_bmpOutput, 1, 1)[2], 0);
}

TEST(SimpleEdgeDetection, EigenIsTheGradientEnergyOfTheGrey)
{
    // A ramp of 3 levels per column in every channel: gx = 8 x 3 / 255 inside.
    CQuickBitmap ramp;
    // Columns run 0, 3, 6 and so on up to 15.
    Grey(ramp, 6, 4, [](int x, int) { return 3 * x; });
    auto sobel = Make<CGraphSobel>(NODE_SOBEL);
    sobel->SetParamValue(CGraphSobel::kRowMethod, CGraphSobel::kEigen);
    ASSERT_EQ(sobel->Process(&ramp), 1);
    const double gx = 8 * 3 / 255.0;
    // (24 / 255)^2 * 255 = 2.26, so the pixel must read 2 or 3 within the tolerance of 1.
    EXPECT_NEAR(At(sobel->m_bmpOutput, 2, 1)[0], gx * gx * 255, 1.0);
    EXPECT_EQ(Channel(sobel->m_bmpOutput, 3), Channel(ramp, 3));
}

TEST(SimpleEdgeDetection, CannyLevelsUseTheLibraryAndGiveBlackEdgesOnWhite)
{
    CQuickBitmap image;
    // A disc of radius 10 at 220 on a background of 30 gives a closed edge.
    Grey(image, 40, 30,
         [](int x, int y) { return (x - 20) * (x - 20) + (y - 15) * (y - 15) < 100 ? 220 : 30; });
    auto sobel = Make<CGraphSobel>(NODE_SOBEL);
    // Low and high thresholds for the three Canny methods, indexed by method minus kCannyLow.
    const double thresholds[3][2] = {{0.5, 0.9}, {0.4, 0.8}, {0.2, 0.6}};
    for (int level = 0; level < 3; ++level)
    {
        sobel->SetParamValue(CGraphSobel::kRowMethod, CGraphSobel::kCannyLow + level);
        ASSERT_EQ(sobel->Process(&image), 1);
        CQuickBitmap8 grey, edges;
        grey.SetGrayFromBGRA(image.GetBits(), 40, 30);
        edges.Create(40, 30);
        // The reference runs the library detector on the same grey with sigma 3.5 and strides of
        // 40.
        _is5_CannyEdgeDetector(grey.GetData(), 40, 30, 40, edges.GetData(), 40, 3.5, thresholds[level][0],
                               thresholds[level][1], 0);
        int black = 0;
        for (int i = 0; i < 40 * 30; ++i)
        {
            const BYTE* p = sobel->m_bmpOutput.GetBits() + i * 4;
            // Library edge values are inverted, so edges come out black on white, and all three
            // colour channels are equal.
            ASSERT_EQ(p[0], 255 - edges.GetData()[i]) << i;
            ASSERT_EQ(p[1], p[0]);
            ASSERT_EQ(p[2], p[0]);
            black += p[0] == 0;
        }
        // More than 10 black pixels shows the disc's edge was found and the output is not plain
        // white.
        EXPECT_GT(black, 10);
        EXPECT_EQ(Channel(sobel->m_bmpOutput, 3), Channel(image, 3));
    }
}

TEST(EdgesObject, WidthFollowsTheScaleAndDensityGivesTheThreshold)
{
    CQuickBitmap input;
    Noise(input, 24, 18, 71);
    auto edges = Make<CGraphEdges>(NODE_EDGES);
    struct Case
    {
        double width, density, scale;
        float sigma, threshold;
    } cases[] = {{5.625, 30, 1, 5.625f, 0}, {4, 0, 0.5, 2, 30}, {3, 15, 1, 3, 15}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "density " << c.density << " scale " << c.scale);
        edges->SetParamValue(CGraphEdges::kRowWidth, c.width);
        edges->SetParamValue(CGraphEdges::kRowDensity, c.density);
        SetScale(*edges, c.scale);
        ASSERT_EQ(edges->Process(&input), 1);
        std::vector<BYTE> want = Pixels(input);
        CAnisotropicSmoothing().EdgeMapBGRA(want.data(), 24, 18, c.sigma, c.threshold);
        EXPECT_EQ(Pixels(edges->m_bmpOutput), want);
        EXPECT_EQ(Channel(edges->m_bmpOutput, 3), Channel(input, 3));
    }
    edges->ResetParams();
    // Reset restores width 5.625 and density 25.
    EXPECT_EQ(edges->GetParamValue(CGraphEdges::kRowWidth), 5.625);
    EXPECT_EQ(edges->GetParamValue(CGraphEdges::kRowDensity), 25);
}

TEST(NormalizedGradientObject, ClipWindowIsCappedAndShownAsMarkers)
{
    CQuickBitmap input;
    Noise(input, 21, 17, 72);
    auto grad = Make<CGraphGradientNorm>(NODE_GRADIENTNORM);
    struct Case
    {
        double position, width, scale;
        int low, high;
    } cases[] = {{200, 100, 1, 200, 255}, {73, 80, 0.5, 73, 153}, {0, 255, 1, 0, 255}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "position " << c.position << " width " << c.width);
        grad->SetParamValue(CGraphGradientNorm::kRowClipPosition, c.position);
        grad->SetParamValue(CGraphGradientNorm::kRowClipWidth, c.width);
        SetScale(*grad, c.scale);
        ASSERT_EQ(grad->Process(&input), 1);
        EXPECT_EQ(grad->m_nLevelLow, c.low);
        EXPECT_EQ(grad->m_nLevelHigh, c.high);
        std::vector<BYTE> want = Pixels(input);
        // The levels go to the reference as percentages: 73 / 255 * 100 = 28.6. Only the 4.5
        // argument follows the scale.
        CAnisotropicSmoothing().GradientNormBGRA(want.data(), 21, 17, 0.5f, float(4.5 * c.scale),
                                                 float(c.low / 255.0 * 100), float(c.high / 255.0 * 100));
        EXPECT_EQ(Pixels(grad->m_bmpOutput), want);
        EXPECT_EQ(Channel(grad->m_bmpOutput, 3), Channel(input, 3));
    }
    grad->ResetParams();
    // Reset restores blur 0.5 and clip width 255.
    EXPECT_EQ(grad->GetParamValue(CGraphGradientNorm::kRowBlur), 0.5);
    EXPECT_EQ(grad->GetParamValue(CGraphGradientNorm::kRowClipWidth), 255);
}

TEST(EdgeObjects, DrawTheirTitles)
{
    auto grad = Make<CGraphGradientNorm>(NODE_GRADIENTNORM);
    DrawOnCanvas(*grad);
    EXPECT_EQ(grad->m_strName, u"Normalized Gradient");
    auto sobel = Make<CGraphSobel>(NODE_SOBEL);
    // All six methods keep the same drawn title.
    for (int method = 0; method < 6; ++method)
    {
        sobel->SetParamValue(CGraphSobel::kRowMethod, method);
        DrawOnCanvas(*sobel);
        EXPECT_EQ(sobel->m_strName, u"Simple Edge Detection");
    }
}

// The harness table for the three morphology kinds.
const ObjectEntry kMorphologyObjects[] = {
    {.type = NODE_MORPHO, .isClass = IsA<CGraphMorpho>},
    {.type = NODE_THINEXPAND, .isClass = IsA<CGraphThinExpand>},
    {.type = NODE_THINING, .isClass = IsA<CGraphThining>},
};

TEST(MorphologyObjects, PassTheHarness)
{
    CheckObjects(kMorphologyObjects);
}

TEST(MorphoObject, ElementSizeScaledAndZeroLeavesTheImage)
{
    CQuickBitmap input;
    Noise(input, 23, 17, 81);
    auto morpho = Make<CGraphMorpho>(NODE_MORPHO);
    struct Case
    {
        int operation;
        double size, scale;
        int element; // 1: unchanged
    } cases[] = {{0, 0, 1, 1}, {1, 0, 1, 1}, {0, 10, 0.05, 1}, {0, 4, 1, 4}, {1, 5, 1, 5}, {1, 10, 0.3, 3}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "operation " << c.operation << " size " << c.size);
        morpho->SetParamValue(CGraphMorpho::kRowOperation, c.operation);
        morpho->SetParamValue(CGraphMorpho::kRowSize, c.size);
        SetScale(*morpho, c.scale);
        ASSERT_EQ(morpho->Process(&input), 1);
        std::vector<BYTE> want = Pixels(input);
        // Operation 0 is checked against a square erosion and operation 1 against a square
        // dilation of that element size.
        if (c.element > 1)
        {
            CFloatImg image;
            image.SetFromBGRA(want.data(), 23, 17);
            if (c.operation == 0)
                image.Erode(c.element, c.element, 1);
            else
                image.Dilate(c.element, c.element, 1);
            image.ToBGRA(want.data(), 23, 17);
            // This guards against a reference that changes nothing and so would match an untouched
            // output.
            EXPECT_NE(want, Pixels(input));
        }
        EXPECT_EQ(Pixels(morpho->m_bmpOutput), want);
    }
}

TEST(ShrinkExpandObject, ZeroPixelsReturnTheInputElseTheGreyBlueMorphology)
{
    CQuickBitmap input;
    Noise(input, 19, 15, 82);
    auto shrink = Make<CGraphThinExpand>(NODE_THINEXPAND);
    // Zero pixels must return the input bytes exactly.
    shrink->SetParamValue(CGraphThinExpand::kRowPixels, 0);
    ASSERT_EQ(shrink->Process(&input), 1);
    EXPECT_EQ(Pixels(shrink->m_bmpOutput), Pixels(input));
    for (int operation : {0, 1})
    {
        SCOPED_TRACE(testing::Message() << "operation " << operation);
        shrink->SetParamValue(CGraphThinExpand::kRowOperation, operation);
        shrink->SetParamValue(CGraphThinExpand::kRowPixels, 4);
        // 4 pixels at scale 0.5 give the 2 passed to the reference.
        SetScale(*shrink, 0.5);
        ASSERT_EQ(shrink->Process(&input), 1);
        std::vector<BYTE> want = Pixels(input);
        // Operation 0 matches the reference Expand and operation 1 matches Thin.
        if (operation == 0)
            CAnisotropicSmoothing().Expand(want.data(), 19, 15, 2, 1, 4);
        else
            CAnisotropicSmoothing().Thin(want.data(), 19, 15, 2, 1, 4);
        // The result is grey: blue is copied into green and red for every pixel.
        for (size_t i = 0; i < want.size(); i += 4)
            want[i + 1] = want[i + 2] = want[i];
        EXPECT_EQ(Pixels(shrink->m_bmpOutput), want);
    }
    DrawOnCanvas(*shrink);
    EXPECT_EQ(shrink->m_strName, u"Shrink");
}

// A plane from rows of '#' (1) and '.' (0), the first text row being buffer row 0.
std::vector<BYTE> Plane(std::initializer_list<const char*> rows)
{
    std::vector<BYTE> plane;
    for (const char* r : rows)
        for (; *r; ++r)
            plane.push_back(*r == '#');
    return plane;
}

TEST(Skeleton, ZhangSuenThinsABarToALineAndKeepsTheBorder)
{
    std::vector<BYTE> bar = Plane({
        ".........",
        ".#######.",
        ".#######.",
        ".#######.",
        ".........",
    });
    // The 7 x 3 bar thins to a line four pixels long on its middle row, at columns 2 to 5.
    CGraphThining::ZhangSuen(bar, 9, 5);
    EXPECT_EQ(bar, Plane({
                       ".........",
                       ".........",
                       "..####...",
                       ".........",
                       ".........",
                   }));
    // Border pixels never change; a single pixel and a one-pixel line stay.
    std::vector<BYTE> border = Plane({
        "####",
        "#..#",
        "#.##",
        "####",
    });
    const std::vector<BYTE> before = border;
    CGraphThining::ZhangSuen(border, 4, 4);
    // These are the twelve indices of the outer ring of the 4 x 4 plane. The four inside pixels
    // are not checked.
    for (int i : {0, 1, 2, 3, 4, 7, 8, 11, 12, 13, 14, 15})
        EXPECT_EQ(border[i], before[i]) << i;
}

TEST(Skeleton, BlackForThresholdZeroAlsoAfterReset)
{
    CQuickBitmap input;
    Grey(input, 30, 20, [](int x, int y) { return x > 5 && x < 25 && y > 6 && y < 14 ? 0 : 255; });
    auto skeleton = Make<CGraphThining>(NODE_THINING);
    // Threshold 0 makes B, G and R black in all 600 pixels.
    skeleton->SetParamValue(CGraphThining::kRowThreshold, 0);
    ASSERT_EQ(skeleton->Process(&input), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(skeleton->m_bmpOutput, c), std::vector<BYTE>(600, 0));
    skeleton->SetParamValue(CGraphThining::kRowThreshold, 200);
    skeleton->SetParamValue(CGraphThining::kRowMaxSize, 700);
    skeleton->SetParamValue(CGraphThining::kRowPatterns, 1);
    // Reset sets max size, threshold and patterns to 0, so the next run is black again.
    skeleton->ResetParams();
    EXPECT_EQ(skeleton->GetParamValue(CGraphThining::kRowMaxSize), 0);
    EXPECT_EQ(skeleton->GetParamValue(CGraphThining::kRowThreshold), 0);
    EXPECT_EQ(skeleton->GetParamValue(CGraphThining::kRowPatterns), 0);
    ASSERT_EQ(skeleton->Process(&input), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(skeleton->m_bmpOutput, c), std::vector<BYTE>(600, 0));
    EXPECT_EQ(Channel(skeleton->m_bmpOutput, 3), Channel(input, 3));
}

TEST(Skeleton, ThinsBlackOrWhitePatternsAtTheImageSize)
{
    // A black bar on white (mode 0) and its negative (mode 1) give the same line.
    for (int mode : {0, 1})
    {
        SCOPED_TRACE(testing::Message() << "mode " << mode);
        CQuickBitmap input;
        Grey(input, 30, 20,
             [&](int x, int y)
             {
                 const bool bar = x > 5 && x < 25 && y > 6 && y < 14;
                 // The bar reads 10 and the rest 245 in mode 0; mode 1 swaps them.
                 return (bar == (mode == 0)) ? 10 : 245;
             });
        auto skeleton = Make<CGraphThining>(NODE_THINING);
        skeleton->SetParamValue(CGraphThining::kRowPatterns, mode);
        ASSERT_EQ(skeleton->Process(&input), 1);
        std::vector<BYTE> plane(600);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x)
                plane[y * 30 + x] = x > 5 && x < 25 && y > 6 && y < 14;
        CGraphThining::ZhangSuen(plane, 30, 20);
        int lit = 0;
        for (int i = 0; i < 600; ++i)
        {
            // Mode 0 gives a white line on black, and mode 1 the negative.
            const BYTE want = mode == 0 ? BYTE(255 * plane[i]) : BYTE(255 - 255 * plane[i]);
            ASSERT_EQ(skeleton->m_bmpOutput.GetBits()[i * 4], want) << i;
            lit += plane[i];
        }
        // The bar covers 19 * 7 = 133 pixels. Between 10 and 40 lit pixels means it was thinned to
        // a line but not erased.
        EXPECT_GT(lit, 10);
        EXPECT_LT(lit, 40);
    }
}

TEST(Skeleton, LargeImagesAreThinnedAtTheCalcSizeAndResizedBack)
{
    CQuickBitmap input;
    Grey(input, 80, 40, [](int x, int y) { return x > 10 && x < 70 && y > 12 && y < 28 ? 0 : 255; });
    auto skeleton = Make<CGraphThining>(NODE_THINING);
    // A max size of 40 thins the 80 x 40 image at 40 x 20, keeping its aspect, and resizes the
    // result back.
    skeleton->SetParamValue(CGraphThining::kRowMaxSize, 40);
    ASSERT_EQ(skeleton->Process(&input), 1);
    ASSERT_EQ(skeleton->m_bmpOutput.GetWidth(), 80);
    ASSERT_EQ(skeleton->m_bmpOutput.GetHeight(), 40);
    // The reference: thinned at 40 x 20 and resized back.
    CQuickBitmap small;
    small.CopyFrom(&input);
    ResizeBitmapInPlaceWithFilter(nullptr, &small, 40, 20, kResizeModeBicubic);
    std::vector<BYTE> plane(800);
    for (int i = 0; i < 800; ++i)
    {
        const BYTE* p = small.GetBits() + i * 4;
        // Pixels with a mean below 128 count as pattern, which matches the dark bar in the default
        // pattern mode.
        plane[i] = (p[0] + p[1] + p[2]) / 3 < 128;
    }
    CGraphThining::ZhangSuen(plane, 40, 20);
    for (int i = 0; i < 800; ++i)
    {
        BYTE* p = small.GetBits() + i * 4;
        // The skeleton is written white on black before the bicubic resize back to 80 x 40.
        p[0] = p[1] = p[2] = BYTE(255 * plane[i]);
    }
    ResizeBitmapInPlaceWithFilter(nullptr, &small, 80, 40, kResizeModeBicubic);
    EXPECT_EQ(Pixels(skeleton->m_bmpOutput), Pixels(small));
}

TEST(MorphologyObjects, DrawTheirTitles)
{
    auto morpho = Make<CGraphMorpho>(NODE_MORPHO);
    // With operation 1 the title still reads "Basic Morphological Functions".
    morpho->SetParamValue(CGraphMorpho::kRowOperation, 1);
    DrawOnCanvas(*morpho);
    EXPECT_EQ(morpho->m_strName, u"Basic Morphological Functions");
    auto expand = Make<CGraphThinExpand>(NODE_THINEXPAND);
    // In its default state this object is titled "Expand", while the earlier test, left at
    // operation 1, saw "Shrink".
    DrawOnCanvas(*expand);
    EXPECT_EQ(expand->m_strName, u"Expand");
}
} // namespace
