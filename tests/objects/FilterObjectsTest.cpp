// The fourteen blur, noise, sharpening and smoothing objects: identity, rows, a run in
// a flow and their records, the processing template and the titles they draw.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/adjust/GraphNoiseReduction.h"
#include "objects/adjust/GraphFastBilateral.h"
#include "objects/adjust/GraphGausianRecBlur.h"
#include "objects/adjust/GraphGaussianBlur.h"
#include "objects/adjust/GraphHighPass.h"
#include "objects/adjust/GraphMean.h"
#include "objects/adjust/GraphMeanShift.h"
#include "objects/adjust/GraphMedian.h"
#include "objects/adjust/GraphMotionBlur.h"
#include "objects/adjust/GraphSharpenInv.h"
#include "objects/adjust/GraphSharpenSimple.h"
#include "objects/adjust/GraphStackBlur.h"
#include "objects/adjust/GraphThresholdBlur.h"
#include "objects/adjust/GraphUnsharpMask.h"

#include <gtest/gtest.h>

using namespace objtest;
using namespace filtertest;

namespace
{
const char16_t* const kZoomNote = u"Note: Zoom to 1:1 to correctly evaluate the sharpening level";

const ObjectEntry kFilterObjects[] = {
    {.type = NODE_GAUSSIANBLUR,
     .name = u"Gaussian Blur",
     .description = u"Blurs image using Gaussian Kernels.",
     .keyword = u"gaussian",
     .width = 70,
     .box = 0x48383A,
     .rows = {{u"Blur Radius", TYPE_LOGSLIDER, 2.5, 0.1, 250, 0}, {u"Preserve Transparency", TYPE_CHECKBOX, 1, 0, 1, 0}},
     .isClass = IsA<CGraphGaussianBlur>},
    {.type = NODE_GAUSIANRECBLUR,
     .name = u"Recursive Blur",
     .description =
         u"This is a fast recursive algorithm allowing for extreme blur values. Not as precise as Gaussian Blur.",
     .keyword = u"gaussian2",
     .rows = {{u"Radius", TYPE_LOGSLIDER, 3.223, 0.5, 500, 43.57}, {u"Preserve Transparency", TYPE_CHECKBOX, 1, 0, 1, 0}},
     .isClass = IsA<CGraphGausianRecBlur>},
    {.type = NODE_STACKBLUR,
     .name = u"Stack Blur",
     .description = u"Stack Blur is a simple but fast blur method with separable axis",
     .keyword = u"stackblur",
     .width = 70,
     .flags = kUpdateImmediately,
     .rows = {{u"Separate Axis", TYPE_CHECKBOX, 0, 0, 1, 3},
              {u"Blur in X", TYPE_LOGSLIDER, 100, 0, 255, 0},
              {u"Blur in Y", TYPE_LOGSLIDER, 100, 0, 255, 0},
              {u"Preserve Transparency", TYPE_CHECKBOX, 1, 0, 1, 0}},
     .isClass = IsA<CGraphStackBlur>},
    {.type = NODE_THRESHOLDBLUR,
     .name = u"Threshold Blur",
     .description = u"Blurs image with Threshold. Essentially remove image details while keeping edges sharp.",
     .keyword = u"thblur",
     .width = 70,
     .rows = {{u"Radius", TYPE_SLIDER, 25, 0, 80, 0},
              {u"Threshold", TYPE_SLIDER, 25, 0, 80, 0},
              {u"You need to Zoom in to see the effect of this filter", TYPE_TEXT, 0, 0, 0, 0}},
     .isClass = IsA<CGraphThresholdBlur>},
    {.type = NODE_MOTIONBLUR,
     .name = u"Motion Blur",
     .description = u"Apply Motion Blur to image",
     .keyword = u"motionblur",
     .width = 80,
     .flags = kUpdateImmediately,
     .rows = {{u"Gaussian Blur|Linear Blur", TYPE_ONEOFMANY, 0, 0, 1, 0},
              {u"Angle", TYPE_SLIDER, 0, 0, 360, 0},
              {u"Blur radius", TYPE_SLIDER, 30, 0, 100, 0}},
     .isClass = IsA<CGraphMotionBlur>},
    {.type = NODE_MEAN,
     .name = u"Mean Filter",
     .description = u"Arithmetic Mean Filter",
     .keyword = u"mean",
     .width = 60,
     .rows = {{u"Arithmetic Mean Filter", TYPE_LABEL, 0, 0, 2, 0},
              {u"Filter Size", TYPE_SLIDER, 3, 3, 50, 1},
              {u"Apply to Alpha", TYPE_CHECKBOX, 0, 0, 1, 0}},
     .isClass = IsA<CGraphMean>},
    {.type = NODE_MEDIAN,
     .name = u"Median Filter",
     .description = u"Apply Median Filter to Image",
     .keyword = u"median",
     .width = 60,
     .box = 0x384842,
     .rows = {{u"Median Filter", TYPE_LABEL, 0, 0, 1, 0},
              {u"Filter Size", TYPE_SLIDER, 30, 1, 50, 1},
              {u"Apply to Alpha", TYPE_CHECKBOX, 0, 0, 1, 0}},
     .isClass = IsA<CGraphMedian>},
    {.type = NODE_DESPECKLE,
     .name = u"Noise Reduction",
     .description = u"Reduce noise on the image",
     .keyword = u"noisered",
     .tags = u"denoise",
     .width = 50,
     .box = 0x21110D,
     .rows = {{u"Salt and Pepper|Despeckle|Wavelet Medium|Wavelet Strong", TYPE_ONEOFMANY, 1, 0, 3, 0},
              {u"Zoom In to see the exact NR effect", TYPE_TEXT, 0, 0, 0, 0}},
     .isClass = IsA<CGraphDespeckle>},
    {.type = NODE_UNSHARPMASK,
     .name = u"Unsharp Mask",
     .description = u"Sharpening based on removing the Gaussian Blur from an image. Very effective tool",
     .keyword = u"unsharp",
     .tags = u"sharpen",
     .rows = {{u"Amount", TYPE_SLIDER, 1, 0, 2, 0},
              {u"Radius", TYPE_LOGSLIDER, 4.153, 0.1, 250, 19.733},
              {u"Threshold", TYPE_SLIDER, 0, 0, 255, 0},
              {kZoomNote, TYPE_TEXT, 0, 0, 255, 0}},
     .isClass = IsA<CGraphUnsharpMask>},
    {.type = NODE_SHARPENSIMPLE,
     .name = u"Sharpen",
     .description = u"Simple Convolution Sharpening",
     .keyword = u"sharpen",
     .width = 70,
     .flags = kUpdateImmediately,
     .rows = {{u"Amount", TYPE_SLIDER, 21.875, 0, 100, 0}, {kZoomNote, TYPE_TEXT, 0, 0, 255, 0}},
     .isClass = IsA<CGraphSharpenSimple>},
    {.type = NODE_SHARPENINV,
     .name = u"Matrix Sharpen",
     .description = u"Sharpen using Inverse Diffusion matrix, can very quickly get granular result by "
                    u"super-sharpening. A good starting filter for special effects, Brush stroke quantization or "
                    u"noise generation",
     .keyword = u"matrixsharp",
     .tags = u"DMXS diffusion",
     .width = 70,
     .box = 0xBB7C06,
     .text = 0x202020,
     .rows = {{u"H-F Amplitude", TYPE_SLIDER, 50, 0, 100, 0},
              {u"Multiply by 1x|Multiply by 10x|Multiply by 100x", TYPE_ONEOFMANY, 0, 0, 2, 0}},
     .isClass = IsA<CGraphSharpenInv>},
    {.type = NODE_HIGHPASS,
     .name = u"High Pass",
     .description = u"High Pass Filter, remowe low frequency from the image",
     .keyword = u"highpass",
     .width = 70,
     .box = 0x00CC99,
     .text = 0x000000,
     .flags = kUpdateImmediately,
     .rows = {{u"Radius", TYPE_SLIDER, 3, 0, 20, 0},
              {u"Normalize", TYPE_CHECKBOX, 1, 0, 1, 0},
              {u"Desaturate", TYPE_CHECKBOX, 0, 0, 1, 0}},
     .isClass = IsA<CGraphHighPass>},
    {.type = NODE_FASTBILATERAL,
     .name = u"Smooth Bilateral",
     .description = u"Bilateral Filter for edge preserving smoothing and noise removal",
     .keyword = u"bilateral",
     .tags = u"noise",
     .width = 70,
     .rows = {{u"Radius", TYPE_SLIDER, 80, 0, 100, 0},
              {u"Strength", TYPE_SLIDER, 0.3, 0, 1, 0},
              {u"Gaussian Weighting|Triangular Weighting|Uniform Weighting", TYPE_COMBO, 0, 0, 2, 0},
              {u"Note: Zoom to 1:1 to correctly evaluate the smoothing level", TYPE_TEXT, 0, 0, 255, 0}},
     .isClass = IsA<CGraphFastBilateral>},
    {.type = NODE_MEANSHIFT,
     .name = u"Mean Shift",
     .description = u"Smoothing image using mean shift",
     .keyword = u"meanshift",
     .tags = u"smoothing",
     .width = 80,
     .box = 0x26BDDB,
     .text = 0x202020,
     .flags = kLongProcess,
     .rows = {{u"Radius", TYPE_SLIDER, 50, 0, 100, 0},
              {u"Pixel Distance", TYPE_SLIDER, 50, 0, 100, 0},
              {u"You need to Zoom to 1:1 to correctly see the effect of segmentation", TYPE_TEXT, 0, 0, 0, 0}},
     .isClass = IsA<CGraphMeanShift>},
};

TEST(FilterObjects, PassTheHarness)
{
    CheckObjects(kFilterObjects);
}

TEST(FilterObjects, FollowTheProcessTemplate)
{
    CQuickBitmap empty, input, previous;
    Noise(input, 9, 7, 5);
    Fill(previous, 2, 2, 1, 2, 3, 4);
    const std::vector<BYTE> before = Pixels(input);
    for (const ObjectEntry& entry : kFilterObjects)
    {
        SCOPED_TRACE(testing::Message() << "type id " << entry.type);
        std::unique_ptr<CGraphNode> node(MakeObject(entry.type));
        node->m_bmpOutput.CopyFrom(&previous);
        EXPECT_EQ(node->Process(nullptr), 0);
        EXPECT_EQ(node->m_strError, u"Serious Error");
        EXPECT_EQ(node->Process(&empty), 0);
        EXPECT_EQ(node->m_strError, u"No Valid Input");
        EXPECT_EQ(Pixels(node->m_bmpOutput), Pixels(previous));

        input.m_nColorModel = COLORMODEL_LAB;
        ASSERT_EQ(node->Process(&input), 1);
        EXPECT_EQ(Pixels(input), before) << "the input is never changed";
        EXPECT_EQ(node->m_bmpOutput.GetWidth(), 9);
        EXPECT_EQ(node->m_bmpOutput.GetHeight(), 7);
        EXPECT_EQ(node->m_bmpOutput.m_nColorModel, COLORMODEL_LAB);
    }
}

TEST(FilterObjects, ResetsPutTheirRowsBack)
{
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
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type id " << c.type);
        std::unique_ptr<CGraphNode> node(MakeObject(c.type));
        for (int row = 0; row < node->GetParamCount(); ++row)
            node->SetParamValue(row, node->GetParamRecord(row)->dMax);
        node->ResetParams();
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
        node->m_bShowTitle = 0;
        DrawOnCanvas(*node);
        EXPECT_EQ(node->m_strName, c.after);
        DrawOnCanvas(*node);
        EXPECT_EQ(node->m_strName, c.after);
    }
    std::unique_ptr<CGraphNode> nr(MakeObject(NODE_DESPECKLE));
    nr->m_bShowTitle = 0;
    DrawOnCanvas(*nr);
    EXPECT_EQ(nr->m_bShowTitle, 1) << "Noise Reduction shows its title";
}
} // namespace
