// The fourteen blur, noise, sharpening and smoothing objects: identity, rows, a run in
// a flow and their records, the processing template and the titles they draw.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/adjust/filters/GraphNoiseReduction.h"
#include "objects/adjust/filters/GraphFastBilateral.h"
#include "objects/adjust/filters/GraphGausianRecBlur.h"
#include "objects/adjust/filters/GraphGaussianBlur.h"
#include "objects/adjust/filters/GraphHighPass.h"
#include "objects/adjust/filters/GraphMean.h"
#include "objects/adjust/filters/GraphMeanShift.h"
#include "objects/adjust/filters/GraphMedian.h"
#include "objects/adjust/filters/GraphMotionBlur.h"
#include "objects/adjust/filters/GraphSharpenInv.h"
#include "objects/adjust/filters/GraphSharpenSimple.h"
#include "objects/adjust/filters/GraphStackBlur.h"
#include "objects/adjust/filters/GraphThresholdBlur.h"
#include "objects/adjust/filters/GraphUnsharpMask.h"

#include <gtest/gtest.h>

using namespace objtest;
using namespace filtertest;

namespace
{

// Each entry pairs a type id with a class check, and the same table drives both the harness test
// and the process-template loop, so an object added here goes through both.
const ObjectEntry kFilterObjects[] = {
    {.type = NODE_GAUSSIANBLUR, .isClass = IsA<CGraphGaussianBlur>},
    {.type = NODE_GAUSIANRECBLUR, .isClass = IsA<CGraphGausianRecBlur>},
    {.type = NODE_STACKBLUR, .isClass = IsA<CGraphStackBlur>},
    {.type = NODE_THRESHOLDBLUR, .isClass = IsA<CGraphThresholdBlur>},
    {.type = NODE_MOTIONBLUR, .isClass = IsA<CGraphMotionBlur>},
    {.type = NODE_MEAN, .isClass = IsA<CGraphMean>},
    {.type = NODE_MEDIAN, .isClass = IsA<CGraphMedian>},
    {.type = NODE_DESPECKLE, .isClass = IsA<CGraphDespeckle>},
    {.type = NODE_UNSHARPMASK, .isClass = IsA<CGraphUnsharpMask>},
    {.type = NODE_SHARPENSIMPLE, .isClass = IsA<CGraphSharpenSimple>},
    {.type = NODE_SHARPENINV, .isClass = IsA<CGraphSharpenInv>},
    {.type = NODE_HIGHPASS, .isClass = IsA<CGraphHighPass>},
    {.type = NODE_FASTBILATERAL, .isClass = IsA<CGraphFastBilateral>},
    {.type = NODE_MEANSHIFT, .isClass = IsA<CGraphMeanShift>},
};

TEST(FilterObjects, PassTheHarness)
{
    // The whole table is handed to the shared harness in one call, and the harness reports on
    // every entry it is given.
    CheckObjects(kFilterObjects);
}

TEST(FilterObjects, FollowTheProcessTemplate)
{
    // empty is never created, so it serves as an input with no pixels. previous is a 2 x 2 image
    // that shows whether a failed run leaves the old output in place.
    CQuickBitmap empty, input, previous;
    // The input is 9 x 7 with seed 5, and Noise fills alpha as well. The before snapshot is taken
    // once because the same input is reused by all fourteen objects, and each one must leave it
    // untouched.
    Noise(input, 9, 7, 5);
    Fill(previous, 2, 2, 1, 2, 3, 4);
    const std::vector<BYTE> before = Pixels(input);
    for (const ObjectEntry& entry : kFilterObjects)
    {
        SCOPED_TRACE(testing::Message() << "type id " << entry.type);
        std::unique_ptr<CGraphNode> node(MakeObject(entry.type));
        // The output is seeded with previous so that the pixel comparison below shows that neither
        // failing call overwrote it.
        node->m_bmpOutput.CopyFrom(&previous);
        // A null input and an image with no pixels both return 0, but they must give different
        // messages: "Serious Error" for null and "No Valid Input" for empty.
        EXPECT_EQ(node->Process(nullptr), 0);
        EXPECT_EQ(node->m_strError, u"Serious Error");
        EXPECT_EQ(node->Process(&empty), 0);
        EXPECT_EQ(node->m_strError, u"No Valid Input");
        EXPECT_EQ(Pixels(node->m_bmpOutput), Pixels(previous));

        // The colour model is set inside the loop but stays LAB for every later entry. Using LAB
        // rather than a default shows that the output takes its colour model from the input.
        input.m_nColorModel = COLORMODEL_LAB;
        // This is an ASSERT inside the loop, so one object that fails here ends the whole test and
        // skips the entries after it.
        ASSERT_EQ(node->Process(&input), 1);
        EXPECT_EQ(Pixels(input), before) << "the input is never changed";
        // The output must take the input's odd 9 x 7 size.
        EXPECT_EQ(node->m_bmpOutput.GetWidth(), 9);
        EXPECT_EQ(node->m_bmpOutput.GetHeight(), 7);
        EXPECT_EQ(node->m_bmpOutput.m_nColorModel, COLORMODEL_LAB);
    }
}

TEST(FilterObjects, ResetsPutTheirRowsBack)
{
    // Each case lists the expected value of every row after a reset, by row index.
    struct Case
    {
        int type;
        std::vector<std::pair<int, double>> after; // every row's value after the reset
    };
    // Every row is first moved to its maximum; rows the reset does not name stay there.
    const Case cases[] = {
        {NODE_GAUSSIANBLUR, {{0, 250}, {1, 1}}},
        {NODE_GAUSIANRECBLUR, {{0, 3.223}, {1, 0}}},
        {NODE_STACKBLUR, {{0, 0}, {1, 0}, {2, 0}, {3, 1}}},
        {NODE_THRESHOLDBLUR, {{0, 0}, {1, 0}}},
        {NODE_MOTIONBLUR, {{0, 0}, {1, 0}, {2, 7.5}}},
        {NODE_MEAN, {{0, 0}, {1, 3}, {2, 1}}},
        {NODE_MEDIAN, {{0, 1}, {1, 1}, {2, 0}}},
        {NODE_DESPECKLE, {{0, 3}}},
        {NODE_UNSHARPMASK, {{0, 2}, {1, 250}, {2, 255}}},
        {NODE_SHARPENSIMPLE, {{0, 21.875}}},
        {NODE_SHARPENINV, {{0, 0}, {1, 2}}},
        {NODE_HIGHPASS, {{0, 0}, {1, 1}, {2, 1}}},
        {NODE_FASTBILATERAL, {{0, 38.1}, {1, 0.113}, {2, 0}}},
        {NODE_MEANSHIFT, {{0, 3.125}, {1, 28.125}}},
    };
    // The loop leans on the order of steps: all rows are moved first, then ResetParams runs once,
    // then every listed row is read back.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type id " << c.type);
        std::unique_ptr<CGraphNode> node(MakeObject(c.type));
        // Each row's maximum comes from the object's own parameter record, so the test needs no
        // limits of its own.
        for (int row = 0; row < node->GetParamCount(); ++row)
            node->SetParamValue(row, node->GetParamRecord(row)->dMax);
        node->ResetParams();
        // EXPECT_DOUBLE_EQ allows only a few units in the last place. Fractional values such as
        // 3.223 or 0.113 must therefore match what the object stores exactly, not a rounded
        // display value.
        for (const auto& [row, value] : c.after)
            EXPECT_DOUBLE_EQ(node->GetParamValue(row), value) << "row " << row;
    }
}

TEST(FilterObjects, DrawTheirTitles)
{
    struct Case
    {
        int type;
        const char16_t* after; // the name after drawing
    };
    // Only nine of the fourteen objects have their drawn name checked here.
    const Case cases[] = {
        {NODE_GAUSSIANBLUR, u"Gaussian Blur"},  {NODE_THRESHOLDBLUR, u"Threshold Blur"},
        {NODE_MEAN, u"Mean"},                    {NODE_MEDIAN, u"Median"},
        {NODE_DESPECKLE, u"Noise Reduction"},    {NODE_SHARPENINV, u"Diffusion Matrix Sharpen"},
        {NODE_FASTBILATERAL, u"Smooth Bilateral"}, {NODE_MEANSHIFT, u"Mean Shift"},
        {NODE_STACKBLUR, u"Stack Blur"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type id " << c.type);
        std::unique_ptr<CGraphNode> node(MakeObject(c.type));
        // The title flag is cleared before drawing. Each object is drawn twice with the same
        // expected name, so the name a draw sets must not change on a second draw.
        node->m_bShowTitle = 0;
        DrawOnCanvas(*node);
        EXPECT_EQ(node->m_strName, c.after);
        DrawOnCanvas(*node);
        EXPECT_EQ(node->m_strName, c.after);
    }
    // Despeckle is the only object whose title flag is checked after drawing, and the draw must
    // set it back to 1.
    std::unique_ptr<CGraphNode> nr(MakeObject(NODE_DESPECKLE));
    nr->m_bShowTitle = 0;
    DrawOnCanvas(*nr);
    EXPECT_EQ(nr->m_bShowTitle, 1) << "Noise Reduction shows its title";
}
} // namespace
