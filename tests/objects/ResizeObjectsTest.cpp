// Resize, Scale and Scale If, and the resize functions under them.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/common/BitmapResize.h"
#include "objects/compose/geometry/GraphRescale.h"
#include "objects/compose/geometry/GraphResize.h"
#include "objects/compose/geometry/GraphScaleIf.h"
#include "objects/compose/geometry/ResizeFilters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace objtest;

namespace
{

// The three geometry objects checked by the shared harness.
const ObjectEntry kResizeObjects[] = {
    {.type = NODE_RESIZE, .isClass = IsA<CGraphResize>},
    {.type = NODE_RESCALE, .isClass = IsA<CGraphRescale>},
    {.type = NODE_SCALEIF, .isClass = IsA<CGraphScaleIf>},
};

TEST(ResizeObjects, PassTheHarness)
{
    CheckObjects(kResizeObjects);
}

// A w x h image, every pixel holding its own position.
void Fill(CQuickBitmap& image, int w, int h)
{
    image.Create(w, h);
    BYTE* p = image.GetBits();
    for (int i = 0; i < w * h; ++i, p += 4)
    {
        // Low byte, next byte and the index times three, each wrapping mod 256: pixel 300 holds
        // 44, 1 and 132.
        p[0] = static_cast<BYTE>(i);
        p[1] = static_cast<BYTE>(i >> 8);
        p[2] = static_cast<BYTE>(i * 3);
        p[3] = 255;
    }
}

CSize SizeOf(const CQuickBitmap& image)
{
    return CSize(image.GetWidth(), image.GetHeight());
}

TEST(ResizeFunctions, SizesBelowOneOrUnchangedLeaveTheImage)
{
    CQuickBitmap image;
    Fill(image, 6, 4);
    const BYTE* before = image.GetBits();
    // A zero or negative side, or the current size, leaves the image alone: both calls return 1,
    // the buffer pointer and the 6 x 4 size stay.
    for (CSize s : {CSize(0, 3), CSize(3, 0), CSize(-2, 5), CSize(6, 4)})
    {
        EXPECT_EQ(ResizeBitmapInPlaceWithFilter(nullptr, &image, s.cx, s.cy, 17), 1);
        EXPECT_EQ(ResizeBitmapInPlace(nullptr, &image, s.cx, s.cy), 1);
        EXPECT_EQ(image.GetBits(), before);
        EXPECT_EQ(SizeOf(image), CSize(6, 4));
    }
    // A real change does take effect, here with mode 18.
    ASSERT_EQ(ResizeBitmapInPlaceWithFilter(nullptr, &image, 3, 2, 18), 1);
    EXPECT_EQ(SizeOf(image), CSize(3, 2));

    CQuickBitmap empty;
    // An empty bitmap is accepted with 1 and stays invalid; nothing is created.
    EXPECT_EQ(ResizeBitmapInPlace(nullptr, &empty, 3, 3), 1);
    EXPECT_FALSE(empty.IsValid());
}

TEST(ResizeFunctions, CopyResizedIsAPlainCopyAtTheSameSize)
{
    CQuickBitmap source, copy;
    Fill(source, 5, 3);
    source.m_nColorModel = COLORMODEL_HSV;
    // At the source's own size the copy matches byte for byte and keeps the HSV colour model.
    ASSERT_EQ(CopyBitmapResized(&copy, &source, 5, 3), 1);
    EXPECT_EQ(0, std::memcmp(copy.GetBits(), source.GetBits(), 5 * 3 * 4));
    EXPECT_EQ(copy.m_nColorModel, COLORMODEL_HSV);
    ASSERT_EQ(CopyBitmapResized(&copy, &source, 10, 6), 1);
    EXPECT_EQ(SizeOf(copy), CSize(10, 6));
    CQuickBitmap untouched;
    // A zero width returns 1 but leaves the destination uncreated.
    EXPECT_EQ(CopyBitmapResized(&untouched, &source, 0, 6), 1);
    EXPECT_FALSE(untouched.IsValid());
}

TEST(ResizeFunctions, AreaAverageHasALibraryModeOfItsOwn)
{
    // Filter numbers map onto library modes: 0 to 17, 2 to 18, 16 to 14, 17 to 15.
    EXPECT_EQ(ResizeModeOfFilter(0), 17);
    EXPECT_EQ(ResizeModeOfFilter(2), 18);
    EXPECT_EQ(ResizeModeOfFilter(16), 14);
    EXPECT_EQ(ResizeModeOfFilter(17), 15);
    // A 2 x 1 block averaged into one pixel: exactly the mean of the two.
    CQuickBitmap image;
    image.Create(2, 1);
    BYTE px[8] = {10, 20, 30, 255, 30, 40, 50, 255};
    std::memcpy(image.GetBits(), px, 8);
    ASSERT_EQ(ResizeBitmapInPlaceWithFilter(nullptr, &image, 1, 1, ResizeModeOfFilter(17)), 1);
    // (10 + 30) / 2 = 20 for blue, (30 + 50) / 2 = 40 for red.
    EXPECT_EQ(image.GetBits()[0], 20);
    EXPECT_EQ(image.GetBits()[2], 40);
}

TEST(Resize, FollowsTheMainImageNotItsInput)
{
    auto resize = MakeObjectAs<CGraphResize>(NODE_RESIZE);
    // Full size 4000 x 3000 and a 400 x 300 main image at preview scale 0.1; the default 50 % of
    // the main image is 200 x 150, while 50 % of this input would be 100 x 75.
    resize->OnSizeInfo(4000, 3000, 400, 300, 0, 0, 1, 1, 0.1);
    CQuickBitmap input;
    Fill(input, 200, 150); // what a Resize at 50 % before it gave
    ASSERT_EQ(resize->Process(&input), 1);
    EXPECT_EQ(SizeOf(resize->m_bmpOutput), CSize(200, 150)) << "50 % of the Main Image, not 25 %";

    for (int filter : {0, 1, 11, 17, kFilterTwoPassSmooth})
    {
        resize->SetParamValue(CGraphResize::kRowFilter, filter);
        resize->SetParamValue(CGraphResize::kRowPercent, 33);
        ASSERT_EQ(resize->Process(&input), 1);
        // 33 % of 400 x 300 is 132 x 99, whatever the filter.
        EXPECT_EQ(SizeOf(resize->m_bmpOutput), CSize(132, 99)) << "filter " << filter;
    }

    resize->OnSizeInfo(4000, 3000, 2, 1, 0, 0, 1, 1, 0.001);
    resize->SetParamValue(CGraphResize::kRowPercent, 10);
    ASSERT_EQ(resize->Process(&input), 1);
    // 10 % of 2 x 1 is 0.2 x 0.1, both truncating to 0 and raised to 1.
    EXPECT_EQ(SizeOf(resize->m_bmpOutput), CSize(1, 1)) << "sizes that come out 0 become 1";
}

TEST(Resize, BehindAnotherResizeInAFlowIsStillAShareOfTheMainImage)
{
    CGraphMaster flow;
    SetTestMainImage(flow, 40, 30);
    CGraphNode* first = flow.CreateNode(NODE_RESIZE, 1);
    CGraphNode* second = flow.CreateNode(NODE_RESIZE, 1);
    flow.AddNode(first);
    flow.AddNode(second);
    first->m_nInput1 = flow.m_nMainImageID;
    second->m_nInput1 = first->m_nID;
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = second->m_nID;
    // 40 x 30 halves to 20 x 15 at the first Resize; the second gives 50 % of the main image
    // again, not 10 x 7.
    flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    RunAndWait(flow, true);
    const CQuickBitmap* out = flow.GetOutputImage();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(SizeOf(*out), CSize(20, 15));
}

TEST(Resize, HundredPercentOfAnEqualMainImageKeepsThePixels)
{
    auto resize = MakeObjectAs<CGraphResize>(NODE_RESIZE);
    resize->OnSizeInfo(30, 20, 30, 20, 0, 0, 1, 1, 1);
    resize->SetParamValue(CGraphResize::kRowPercent, 100);
    CQuickBitmap input;
    Fill(input, 30, 20);
    for (int filter : {0, kFilterTwoPassSmooth})
    {
        resize->SetParamValue(CGraphResize::kRowFilter, filter);
        ASSERT_EQ(resize->Process(&input), 1);
        ASSERT_EQ(SizeOf(resize->m_bmpOutput), CSize(30, 20));
        // At 100 % of an equal main image both filters hand the pixels back unchanged.
        EXPECT_EQ(0, std::memcmp(resize->m_bmpOutput.GetBits(), input.GetBits(), 30 * 20 * 4)) << filter;
    }
}

// A button pressed in the parameter panel, which writes its number unclamped.
void Press(CGraphNode& node, int row)
{
    node.GetParamRecord(row)->dValue = 1;
    // The value goes straight into the record, then FirePendingButtons runs the press.
    node.FirePendingButtons();
}

TEST(Resize, RangeButtonsResetAndTitle)
{
    auto resize = MakeObjectAs<CGraphResize>(NODE_RESIZE);
    resize->SetParamValue(CGraphResize::kRowRange, 1);
    // Range 1 moves the default percent of 50 up to the bottom of its range, and the preset label
    // follows the range.
    EXPECT_EQ(resize->OnParamChanged(CGraphResize::kRowRange), 0);
    EXPECT_EQ(resize->GetParamValue(CGraphResize::kRowPercent), 100) << "50 clamped into 100..200";
    EXPECT_EQ(resize->GetParamLabel(CGraphResize::kRowPreset), u"200% of Main Image");
    resize->SetParamValue(CGraphResize::kRowPercent, 150);
    // Reset returns the percent to the bottom of the current range but keeps the range itself.
    resize->ResetParams();
    EXPECT_EQ(resize->GetParamValue(CGraphResize::kRowPercent), 100);
    EXPECT_EQ(resize->GetParamValue(CGraphResize::kRowRange), 1) << "the range stays";
    // Under range 1 button row 2 sets 200; under range 2 it sets 400, and row 1 sets 100.
    Press(*resize, 2);
    EXPECT_EQ(resize->GetParamValue(CGraphResize::kRowPercent), 200);
    resize->SetParamValue(CGraphResize::kRowRange, 2);
    resize->OnParamChanged(CGraphResize::kRowRange);
    Press(*resize, 2);
    EXPECT_EQ(resize->GetParamValue(CGraphResize::kRowPercent), 400);
    Press(*resize, 1);
    EXPECT_EQ(resize->GetParamValue(CGraphResize::kRowPercent), 100);
    resize->SetParamValue(CGraphResize::kRowRange, 0);
    resize->OnParamChanged(CGraphResize::kRowRange);
    // Back on range 0 the preset label reads 50 %.
    EXPECT_EQ(resize->GetParamLabel(CGraphResize::kRowPreset), u"50% of Main Image");
    DrawOnCanvas(*resize);
    EXPECT_EQ(resize->m_strName, u"Resize") << "the percentage is only the caption";
}

TEST(Scale, CropIntoCoversTheBoxAndCutsEvenly)
{
    auto scale = MakeObjectAs<CGraphRescale>(NODE_RESCALE);
    // Mode 3 crops into the box: 1600 x 1200 scaled by 1000 / 1200 becomes 1333 x 1000, and the
    // 333 extra columns are cut evenly, 166 on the left.
    scale->OnSizeInfo(1600, 1200, 1600, 1200, 0, 0, 1, 1, 1.0);
    scale->SetParamValue(CGraphRescale::kRowMode, 3);
    scale->SetParamValue(CGraphRescale::kRowWidth, 1000);
    scale->SetParamValue(CGraphRescale::kRowHeight, 1000);
    scale->SetParamValue(CGraphRescale::kRowFilter, 2); // nearest neighbour: columns stay recognisable
    CQuickBitmap input;
    Fill(input, 1600, 1200);
    ASSERT_EQ(scale->Process(&input), 1);
    ASSERT_EQ(SizeOf(scale->m_bmpOutput), CSize(1000, 1000));

    // The same input resized alone to 1333 x 1000 shows where the cut lies.
    CQuickBitmap reference;
    reference.CopyFrom(&input);
    // Mode 18 is what filter 2 maps to, so the reference uses the same resampling as the object.
    ResizeBitmapInPlaceWithFilter(nullptr, &reference, 1333, 1000, 18);
    for (int row : {0, 500, 999})
    {
        const BYTE* out = scale->m_bmpOutput.GetBits() + row * 1000 * 4;
        // Each output row must equal the reference row starting at column 166.
        const BYTE* ref = reference.GetBits() + (row * 1333 + 166) * 4;
        EXPECT_EQ(0, std::memcmp(out, ref, 1000 * 4)) << "row " << row;
    }
}

TEST(Scale, ModesAtFullSizeAndInPreview)
{
    struct Case
    {
        int mode;
        int transparent;
        int fullW, fullH; // broadcast full size
        int inW, inH;     // input
        double scale;     // 1: full-size run with the whole region
        CSize expected;
    } cases[] = {
        // W x H is 125 x 80 throughout.
        {0, 1, 400, 300, 400, 300, 1.0, CSize(125, 93)}, // W and W / (inW / inH)
        {0, 1, 400, 300, 40, 30, 0.1, CSize(12, 9)},     // trunc(inW * W / 400)
        {1, 1, 400, 300, 400, 300, 1.0, CSize(106, 80)},
        {2, 1, 400, 300, 400, 300, 1.0, CSize(106, 80)}, // fits, no canvas
        {2, 0, 400, 300, 400, 300, 1.0, CSize(125, 80)}, // opaque canvas W x H
        {2, 1, 400, 300, 100, 100, 1.0, CSize(106, 80)}, // the Main Image's aspect, not the input's
        {4, 1, 400, 300, 400, 300, 1.0, CSize(125, 80)},
        {4, 1, 400, 300, 40, 30, 0.1, CSize(12, 8)},
        {4, 1, 400, 300, 4, 3, 0.001, CSize(1, 1)}, // sizes that come out 0 become 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " input " << c.inW << "x" << c.inH);
        auto scale = MakeObjectAs<CGraphRescale>(NODE_RESCALE);
        const bool whole = c.scale == 1.0;
        // A full-size case passes 1 in the seventh argument and a preview case 0.5.
        scale->OnSizeInfo(c.fullW, c.fullH, c.inW, c.inH, 0, 0, whole ? 1 : 0.5, 1, c.scale);
        scale->SetParamValue(CGraphRescale::kRowMode, c.mode);
        scale->SetParamValue(CGraphRescale::kRowWidth, 125);
        scale->SetParamValue(CGraphRescale::kRowHeight, 80);
        scale->SetParamValue(CGraphRescale::kRowTransparent, c.transparent);
        scale->SetParamValue(CGraphRescale::kRowColor, RGB(10, 20, 30));
        CQuickBitmap input;
        Fill(input, c.inW, c.inH);
        ASSERT_EQ(scale->Process(&input), 1);
        EXPECT_EQ(SizeOf(scale->m_bmpOutput), c.expected);
        // The opaque canvas corner holds RGB(10, 20, 30) stored as blue, green, red, then alpha
        // 255.
        if (c.mode == 2 && !c.transparent)
        {
            const BYTE* corner = scale->m_bmpOutput.GetBits();
            EXPECT_EQ(corner[0], 30);
            EXPECT_EQ(corner[1], 20);
            EXPECT_EQ(corner[2], 10);
            EXPECT_EQ(corner[3], 255);
        }
    }
}

TEST(Scale, FitInsideOfAnExactRatioFillsTheWholeSide)
{
    struct Case
    {
        int fullW, fullH;
        CSize expected;
    } cases[] = {
        {400, 300, CSize(100, 75)}, // 100 / (400 x (1/300)) alone would give 74
        {300, 400, CSize(75, 100)},
        {1600, 1200, CSize(100, 75)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.fullW << "x" << c.fullH);
        auto scale = MakeObjectAs<CGraphRescale>(NODE_RESCALE);
        // Input and full size are the same here, so the fit depends only on the 4 : 3 or 3 : 4
        // ratio.
        scale->OnSizeInfo(c.fullW, c.fullH, c.fullW, c.fullH, 0, 0, 1, 1, 1.0);
        scale->SetParamValue(CGraphRescale::kRowMode, 2);
        scale->SetParamValue(CGraphRescale::kRowWidth, 100);
        scale->SetParamValue(CGraphRescale::kRowHeight, 100);
        scale->SetParamValue(CGraphRescale::kRowTransparent, 1);
        CQuickBitmap input;
        Fill(input, c.fullW, c.fullH);
        ASSERT_EQ(scale->Process(&input), 1);
        EXPECT_EQ(SizeOf(scale->m_bmpOutput), c.expected);
    }
}

TEST(Scale, ButtonTakesTheFullSizeAndResetRestoresCropInto)
{
    auto scale = MakeObjectAs<CGraphRescale>(NODE_RESCALE);
    // A preview of 300 x 200 at 0.1 of a 3000 x 2000 image; the button must take the full size,
    // not the preview's.
    scale->OnSizeInfo(3000, 2000, 300, 200, 0, 0, 1, 1, 0.1);
    scale->SetParamValue(CGraphRescale::kRowSetCurrent, 1);
    scale->FirePendingButtons();
    EXPECT_EQ(scale->GetParamValue(CGraphRescale::kRowWidth), 3000);
    EXPECT_EQ(scale->GetParamValue(CGraphRescale::kRowHeight), 2000);
    scale->SetParamValue(CGraphRescale::kRowFilter, 5);
    scale->SetParamValue(CGraphRescale::kRowColor, 12345);
    // Reset brings back crop-into mode 3, 1250 x 800 and colour 0, and leaves the filter at 5.
    scale->ResetParams();
    EXPECT_EQ(scale->GetParamValue(CGraphRescale::kRowMode), 3);
    EXPECT_EQ(scale->GetParamValue(CGraphRescale::kRowWidth), 1250);
    EXPECT_EQ(scale->GetParamValue(CGraphRescale::kRowHeight), 800);
    EXPECT_EQ(scale->GetParamValue(CGraphRescale::kRowColor), 0);
    EXPECT_EQ(scale->GetParamValue(CGraphRescale::kRowFilter), 5) << "the filter keeps its value";
}

TEST(ScaleIf, ScalesDownOnlyAboveTheLimit)
{
    struct Case
    {
        int side;
        int limit;
        int inW, inH;
        CSize expected;
    } cases[] = {
        {0, 1080, 1920, 1080, CSize(1080, 607)}, {0, 1080, 1000, 1000, CSize(1000, 1000)},
        {0, 1080, 1080, 1920, CSize(607, 1080)}, {1, 500, 1920, 1080, CSize(888, 500)},
        {1, 500, 1080, 1920, CSize(500, 888)},   {0, 0, 20, 10, CSize(20, 10)}, // 0 x 0: the copy stays
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.inW << "x" << c.inH << " limit " << c.limit);
        auto scaleIf = MakeObjectAs<CGraphScaleIf>(NODE_SCALEIF);
        scaleIf->SetParamValue(CGraphScaleIf::kRowSide, c.side);
        scaleIf->SetParamValue(CGraphScaleIf::kRowLimit, c.limit);
        CQuickBitmap input;
        Fill(input, c.inW, c.inH);
        ASSERT_EQ(scaleIf->Process(&input), 1);
        EXPECT_EQ(SizeOf(scaleIf->m_bmpOutput), c.expected);
    }
}

TEST(ScaleIf, ButtonTakesTheTestedSideOfTheLastInput)
{
    auto scaleIf = MakeObjectAs<CGraphScaleIf>(NODE_SCALEIF);
    CQuickBitmap input;
    Fill(input, 300, 200);
    // Process records the size of the last input that the button reads from.
    scaleIf->Process(&input);
    scaleIf->SetParamValue(CGraphScaleIf::kRowSetCurrent, 1);
    scaleIf->FirePendingButtons();
    // Side 0 takes 300, the longer side of 300 x 200; side 1 below takes 200.
    EXPECT_EQ(scaleIf->GetParamValue(CGraphScaleIf::kRowLimit), 300);
    scaleIf->SetParamValue(CGraphScaleIf::kRowSide, 1);
    scaleIf->SetParamValue(CGraphScaleIf::kRowSetCurrent, 1);
    scaleIf->FirePendingButtons();
    EXPECT_EQ(scaleIf->GetParamValue(CGraphScaleIf::kRowLimit), 200);
    scaleIf->ResetParams();
    // Reset gives side 0 and a limit of 500.
    EXPECT_EQ(scaleIf->GetParamValue(CGraphScaleIf::kRowSide), 0);
    EXPECT_EQ(scaleIf->GetParamValue(CGraphScaleIf::kRowLimit), 500);
}

TEST(ScaleIf, PreviewCorrelationOfALimitOfZeroOnATinyImageIsOne)
{
    CGraphMaster flow;
    CGraphNode* scaleIf = flow.CreateNode(NODE_SCALEIF, 1);
    flow.AddNode(scaleIf);
    scaleIf->SetParamValue(CGraphScaleIf::kRowLimit, 0);
    // A limit of 0 on a 3 x 2 image keeps the preview scale at 1.0.
    EXPECT_EQ(flow.GetPreviewScale(0.25, 3, 2), 1.0);
    scaleIf->SetParamValue(CGraphScaleIf::kRowLimit, 1000);
    EXPECT_EQ(flow.GetPreviewScale(0.25, 4000, 3000), 1.0);
    // With a limit of 1000 on 4000 x 3000, scale 0.25 gives 1.0 and 0.1 gives 0.4, which equals
    // 0.1 x 4000 / 1000.
    EXPECT_EQ(flow.GetPreviewScale(0.1, 4000, 3000), 0.4);
}
} // namespace
