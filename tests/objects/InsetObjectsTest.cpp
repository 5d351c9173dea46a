// Picture in Picture and Displacement Map.
#include "ObjectHarness.h"
#include "objects/compose/geometry/GraphDisplacement.h"
#include "objects/compose/compositing/GraphGradientBlend.h"
#include "objects/compose/compositing/GraphPip.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace objtest;

namespace
{
// Each entry pairs a node type with the class the factory must create for it, and CheckObjects
// runs the shared harness checks over both.
const ObjectEntry kInsetObjects[] = {
    {.type = NODE_PIP, .isClass = IsA<CGraphPip>},
    {.type = NODE_DISPLACEMENT, .isClass = IsA<CGraphDisplacement>},
};

TEST(InsetObjects, PassTheHarness)
{
    CheckObjects(kInsetObjects);
}

// Recreates the image at w x h and paints every pixel one colour, bytes in blue, green, red, alpha
// order, so the inset fill (10, 200, 30) puts green 200 in byte 1.
void Fill(CQuickBitmap& image, int w, int h, BYTE b, BYTE g, BYTE r, BYTE a)
{
    image.Create(w, h);
    for (int i = 0; i < w * h; ++i)
    {
        BYTE* p = image.GetBits() + static_cast<size_t>(i) * 4;
        p[0] = b, p[1] = g, p[2] = r, p[3] = a;
    }
}

const BYTE* At(const CQuickBitmap& image, int x, int y)
{
    // Rows are packed without padding, so pixel (x, y) starts (y * width + x) * 4 bytes from the
    // start of the bits.
    return image.GetBits() + (static_cast<size_t>(y) * image.GetWidth() + x) * 4;
}

enum Kind
{
    kMain,
    kFrame,
    kInset,
};

// Blue and green both 128 mean the grey main image, and opaque black means the frame. Anything
// else must be inset, and its green is checked against 200 within 2 so that rounding at the
// inset's edge still passes.
Kind KindAt(const CQuickBitmap& image, int x, int y)
{
    const BYTE* p = At(image, x, y);
    if (p[0] == 128 && p[1] == 128)
        return kMain;
    if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 255)
        return kFrame;
    EXPECT_NEAR(p[1], 200, 2) << x << "," << y;
    return kInset;
}

TEST(PictureInPicture, DefaultsPlaceTheFramedInset)
{
    auto node = MakeObjectAs<CGraphPip>(NODE_PIP);
    CQuickBitmap main, pip;
    Fill(main, 1000, 800, 128, 128, 128, 255);
    Fill(pip, 100, 100, 10, 200, 30, 255);
    ASSERT_EQ(node->ProcessTwo(&main, &pip), 1);
    const CQuickBitmap& out = node->m_bmpOutput;
    // The inset covers columns 650..949 and rows 39..278, which is 300 x 240, three tenths of 1000
    // x 800. A 15-pixel frame rings it, from column 635 to 964 and row 24 to 293, and the pairs
    // below probe both sides of each border.
    EXPECT_EQ(KindAt(out, 650, 39), kInset);
    EXPECT_EQ(KindAt(out, 949, 278), kInset);
    EXPECT_EQ(KindAt(out, 649, 39), kFrame);
    EXPECT_EQ(KindAt(out, 950, 278), kFrame);
    EXPECT_EQ(KindAt(out, 635, 24), kFrame);
    EXPECT_EQ(KindAt(out, 964, 293), kFrame);
    // One pixel past the frame on each side is the main image again.
    EXPECT_EQ(KindAt(out, 634, 100), kMain);
    EXPECT_EQ(KindAt(out, 965, 100), kMain);
    EXPECT_EQ(KindAt(out, 700, 23), kMain);
    EXPECT_EQ(KindAt(out, 700, 294), kMain);
}

TEST(PictureInPicture, PreviewOfARegionPutsTheInsetOnTheSameSpot)
{
    auto node = MakeObjectAs<CGraphPip>(NODE_PIP);
    // The node is told it renders a 250 x 400 region of a 1000 x 800 image at half scale; with the
    // frame row at 0, the inset borders the main image directly.
    node->OnSizeInfo(1000, 800, 250, 400, 0.5, 0, 1, 1, 0.5);
    node->SetParamValue(CGraphPip::kRowFrame, 0);
    CQuickBitmap main, pip;
    Fill(main, 250, 400, 128, 128, 128, 255);
    Fill(pip, 100, 100, 10, 200, 30, 255);
    ASSERT_EQ(node->ProcessTwo(&main, &pip), 1);
    // Full-size x 650..949, rows 39..278 seen from x 500 at half scale.
    const CQuickBitmap& out = node->m_bmpOutput;
    EXPECT_EQ(KindAt(out, 75, 19), kInset);
    EXPECT_EQ(KindAt(out, 224, 138), kInset);
    EXPECT_EQ(KindAt(out, 74, 50), kMain);
    EXPECT_EQ(KindAt(out, 225, 50), kMain);
    EXPECT_EQ(KindAt(out, 100, 18), kMain);
    EXPECT_EQ(KindAt(out, 100, 139), kMain);
}

TEST(PictureInPicture, ShadowDarkensTransparentPixelsAndResetEmptiesTheInset)
{
    auto node = MakeObjectAs<CGraphPip>(NODE_PIP);
    node->SetParamValue(CGraphPip::kRowFrame, 0);
    node->SetParamValue(CGraphPip::kRowShadow, 1);
    CQuickBitmap main, pip;
    // The main image is fully transparent, so any alpha above 0 in the output comes from the inset
    // or its shadow.
    Fill(main, 200, 100, 200, 200, 200, 0);
    Fill(pip, 10, 10, 10, 200, 30, 255);
    ASSERT_EQ(node->ProcessTwo(&main, &pip), 1);
    // The inset spans x 130..189 and rows 4..33; the shadow, 30 wide, falls from
    // factor 102 at the inset's edge by 5.1 a row: 107 one row below it.
    const BYTE* below = At(node->m_bmpOutput, 170, 3);
    // Worked number: 200 * 107 >> 8 = 83 for the blue byte.
    EXPECT_EQ(below[0], (200 * 107) >> 8);
    // The transparent pixel gains opacity 255 - 107 = 148 where the shadow falls.
    EXPECT_EQ(below[3], 255 - 107);
    EXPECT_EQ(At(node->m_bmpOutput, 170, 4)[3], 255);
    // Pixels away from the inset and its shadow keep the main image's alpha 0.
    EXPECT_EQ(At(node->m_bmpOutput, 100, 3)[3], 0);
    EXPECT_EQ(At(node->m_bmpOutput, 20, 50)[3], 0);
    node->ResetParams();
    // After ResetParams the size row is 0, and a zero-size inset leaves the output byte for byte
    // equal to the main image.
    EXPECT_EQ(node->GetParamValue(CGraphPip::kRowSize), 0);
    ASSERT_EQ(node->ProcessTwo(&main, &pip), 1);
    EXPECT_EQ(0, std::memcmp(node->m_bmpOutput.GetBits(), main.GetBits(), 200 * 100 * 4));
    DrawOnCanvas(*node);
}

TEST(DisplacementMap, OnlyTheMapAverageCounts)
{
    auto node = MakeObjectAs<CGraphDisplacement>(NODE_DISPLACEMENT);
    node->SetParamValue(CGraphDisplacement::kRowStrength, 80);
    CQuickBitmap image, map1, map2, first;
    image.Create(40, 30);
    map1.Create(40, 30);
    map2.Create(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            BYTE* p = image.GetBits() + (y * 40 + x) * 4;
            // Blue grows with x and green with y, so any displacement moves visibly different
            // values.
            p[0] = static_cast<BYTE>(x * 6), p[1] = static_cast<BYTE>(y * 8), p[2] = 50, p[3] = 255;
            // v = (x - 20)² / 8 runs from 50 at x = 0 down to 0 at the centre column. map1 puts v
            // in all three colour channels, and map2 puts 3v (at most 150, so it fits a byte) in
            // blue alone, with alpha 7. The two maps share the same channel average while
            // differing in every byte.
            const int v = (x - 20) * (x - 20) / 8;
            BYTE* m = map1.GetBits() + (y * 40 + x) * 4;
            m[0] = m[1] = m[2] = static_cast<BYTE>(v), m[3] = 255;
            BYTE* n = map2.GetBits() + (y * 40 + x) * 4;
            n[0] = static_cast<BYTE>(v * 3), n[1] = 0, n[2] = 0, n[3] = 7;
        }
    ASSERT_EQ(node->ProcessTwo(&image, &map1), 1);
    first.CopyFrom(&node->m_bmpOutput);
    // The strength-80 pass over map1 must move something, or the comparison with map2 would prove
    // nothing.
    EXPECT_NE(0, std::memcmp(first.GetBits(), image.GetBits(), 40 * 30 * 4));
    ASSERT_EQ(node->ProcessTwo(&image, &map2), 1);
    // map2 gives the same bytes as map1: only the average of blue, green and red counts, and the
    // map's alpha does not.
    EXPECT_EQ(0, std::memcmp(first.GetBits(), node->m_bmpOutput.GetBits(), 40 * 30 * 4));
    node->SetParamValue(CGraphDisplacement::kRowStrength, 0);
    ASSERT_EQ(node->ProcessTwo(&image, &map1), 1);
    // At strength 0 the output equals the input whatever the map.
    EXPECT_EQ(0, std::memcmp(image.GetBits(), node->m_bmpOutput.GetBits(), 40 * 30 * 4));
    DrawOnCanvas(*node);
}
} // namespace

namespace
{
TEST(GradientBlend, PassesTheHarness)
{
    // Gradient Blend goes through the same harness checks on its own.
    const ObjectEntry entry[] = {
        {.type = NODE_GRADIENTBLEND, .isClass = IsA<CGraphGradientBlend>},
    };
    CheckObjects(entry);
}

TEST(GradientBlend, LinearRampFromTheCentreLine)
{
    auto node = MakeObjectAs<CGraphGradientBlend>(NODE_GRADIENTBLEND);
    CQuickBitmap one, two;
    // Input #1 is black with alpha 77 and input #2 is opaque grey 200, so the blue byte reads off
    // input #2's share directly as share * 200.
    Fill(one, 100, 20, 0, 0, 0, 77);
    Fill(two, 100, 20, 200, 200, 200, 255);
    ASSERT_EQ(node->ProcessTwo(&one, &two), 1);
    const CQuickBitmap& out = node->m_bmpOutput;
    // Left of the centre column 50 the output is all input #1.
    EXPECT_EQ(At(out, 10, 5)[0], 0);
    EXPECT_EQ(At(out, 50, 5)[0], 0);
    EXPECT_EQ(At(out, 75, 5)[0], 100); // halfway along the 50-pixel ramp
    // 49 pixels along the 50-pixel ramp: 200 * 49 / 50 = 196.
    EXPECT_EQ(At(out, 99, 5)[0], 196);
    // Alpha stays 77 even where the colour is almost all input #2.
    EXPECT_EQ(At(out, 99, 5)[3], 77);
    // For a 100 x 20 input the icon is made at once at 40 x 8, two fifths of each side, and
    // nothing is left pending.
    EXPECT_EQ(node->m_bPreviewPending, 0);
    EXPECT_EQ(node->m_bmpIcon.GetWidth(), 40);
    EXPECT_EQ(node->m_bmpIcon.GetHeight(), 8);

    node->SetParamValue(CGraphGradientBlend::kRowShape, 1); // mirrored: input #2 at both sides
    ASSERT_EQ(node->ProcessTwo(&one, &two), 1);
    // Mirrored, the ramp runs from the centre out to both edges: 25 pixels left of it gives 100,
    // and the left edge gives the full 200.
    EXPECT_EQ(At(out, 50, 5)[0], 0);
    EXPECT_EQ(At(out, 25, 5)[0], 100);
    EXPECT_EQ(At(out, 0, 5)[0], 200);
}

TEST(GradientBlend, RadialOfLengthZeroGivesInputTwoAndABlackPreview)
{
    auto node = MakeObjectAs<CGraphGradientBlend>(NODE_GRADIENTBLEND);
    CQuickBitmap one, two;
    // Each input has its own colour and alpha, so any mixing shows up in the byte comparison.
    Fill(one, 60, 30, 1, 2, 3, 255);
    Fill(two, 60, 30, 9, 8, 7, 100);
    node->SetParamValue(CGraphGradientBlend::kRowShape, 2);
    node->SetParamValue(CGraphGradientBlend::kRowLength, 0);
    ASSERT_EQ(node->ProcessTwo(&one, &two), 1);
    // With the radial shape and length 0, the output is input #2 unchanged, alpha 100 included.
    EXPECT_EQ(0, std::memcmp(node->m_bmpOutput.GetBits(), two.GetBits(), 60 * 30 * 4));
    ASSERT_TRUE(node->m_bmpIcon.IsValid());
    // The icon's first pixel is opaque black here; once the inputs are swapped, its blue turns
    // 255.
    EXPECT_EQ(node->m_bmpIcon.GetBits()[0], 0);
    EXPECT_EQ(node->m_bmpIcon.GetBits()[3], 255);
    node->SetParamValue(CGraphGradientBlend::kRowSwap, 1);
    ASSERT_EQ(node->ProcessTwo(&one, &two), 1);
    // Swapping exchanges the roles of the inputs, so the output is then input #1 unchanged.
    EXPECT_EQ(0, std::memcmp(node->m_bmpOutput.GetBits(), one.GetBits(), 60 * 30 * 4));
    EXPECT_EQ(node->m_bmpIcon.GetBits()[0], 255);
    DrawOnCanvas(*node);
}

TEST(GradientBlend, WideInputsMakeNoPreview)
{
    auto node = MakeObjectAs<CGraphGradientBlend>(NODE_GRADIENTBLEND);
    CQuickBitmap one, two;
    Fill(one, 800, 4, 0, 0, 0, 255);
    Fill(two, 800, 4, 200, 200, 200, 255);
    // For inputs 800 wide the node reports its preview pending and leaves the icon invalid, yet it
    // still writes the full output.
    ASSERT_EQ(node->ProcessTwo(&one, &two), 1);
    EXPECT_EQ(node->m_bPreviewPending, 1);
    EXPECT_FALSE(node->m_bmpIcon.IsValid());
    // The last column still falls just short of full input #2.
    EXPECT_EQ(At(node->m_bmpOutput, 799, 0)[0], 199);
}
} // namespace
