// Simple Shape and Draw Text.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "SourceTestSupport.h"
#include "objects/compose/sources/GraphDrawText.h"
#include "objects/compose/sources/GraphPrimitive.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace objtest;
using namespace sourcetest;

namespace
{
const ObjectEntry kShapeAndText[] = {
    {.type = NODE_PRIMITIVE, .isClass = IsA<CGraphPrimitive>},
    {.type = NODE_DRAWTEXT, .isClass = IsA<CGraphDrawText>},
};

// A w x h white opaque picture.
void White(CQuickBitmap& image, int w, int h)
{
    image.Create(w, h);
    image.Fill(0xFFFFFF, 255);
}

bool IsColour(const BYTE* p, BYTE b, BYTE g, BYTE r, BYTE a)
{
    return p[0] == b && p[1] == g && p[2] == r && p[3] == a;
}
} // namespace

TEST(ShapeAndText, PassTheHarness)
{
    CheckObjects(kShapeAndText);
}

TEST(SimpleShape, DefaultsDrawTheBoxRowsFromTheBottom)
{
    auto shape = MakeObjectAs<CGraphPrimitive>(NODE_PRIMITIVE);
    CQuickBitmap input;
    White(input, 1000, 500);
    shape->OnSizeInfo(1000, 500, 1000, 500, 0, 0, 1, 1, 1.0);
    ASSERT_EQ(shape->Process(&input), 1);
    const CQuickBitmap& out = shape->m_bmpOutput;
    EXPECT_TRUE(IsColour(Pixel(out, 300, 200), 0, 0, 0, 255));
    EXPECT_TRUE(IsColour(Pixel(out, 699, 299), 0, 0, 0, 255));
    EXPECT_TRUE(IsColour(Pixel(out, 299, 250), 255, 255, 255, 255));
    EXPECT_TRUE(IsColour(Pixel(out, 700, 250), 255, 255, 255, 255));
    EXPECT_TRUE(IsColour(Pixel(out, 500, 199), 255, 255, 255, 255));
    EXPECT_TRUE(IsColour(Pixel(out, 500, 300), 255, 255, 255, 255));

    shape->SetParamValue(CGraphPrimitive::kRowOpacity, 0);
    ASSERT_EQ(shape->Process(&input), 1);
    EXPECT_TRUE(IsColour(Pixel(out, 500, 250), 255, 255, 255, 255)) << "opacity 0 leaves the picture";
}

TEST(SimpleShape, PreviewRegionAndScaleMapTheBox)
{
    auto shape = MakeObjectAs<CGraphPrimitive>(NODE_PRIMITIVE);
    CQuickBitmap input;
    White(input, 250, 250);
    // The right half of a 1000 x 500 image at scale 0.5.
    shape->OnSizeInfo(1000, 500, 250, 250, 0.5, 0, 1, 1, 0.5);
    ASSERT_EQ(shape->Process(&input), 1);
    const CQuickBitmap& out = shape->m_bmpOutput;
    // Full-size columns 300..699 become -100..99, rows 200..299 become 100..149.
    EXPECT_EQ(Pixel(out, 0, 120)[0], 0);
    EXPECT_EQ(Pixel(out, 99, 149)[0], 0);
    EXPECT_EQ(Pixel(out, 100, 120)[0], 255);
    EXPECT_EQ(Pixel(out, 50, 99)[0], 255);
}

TEST(SimpleShape, RemovedInputStartsBlackAndAlphaRowChangesNothing)
{
    auto shape = MakeObjectAs<CGraphPrimitive>(NODE_PRIMITIVE);
    shape->SetParamValue(CGraphPrimitive::kRowRemoveInput, 1);
    shape->OnParamChanged(CGraphPrimitive::kRowRemoveInput);
    EXPECT_EQ(shape->GetNumInputs(), 0);
    shape->SetParamValue(CGraphPrimitive::kRowColor, 0x00FF00);
    CQuickBitmap input;
    White(input, 200, 100);
    for (const int solid : {0, 1})
    {
        shape->SetParamValue(CGraphPrimitive::kRowSolidBackground, solid);
        shape->SetParamValue(CGraphPrimitive::kRowBackground, 0x0000FF);
        ASSERT_EQ(shape->Process(&input), 1);
        const BYTE alpha = solid ? 255 : 0;
        EXPECT_TRUE(IsColour(Pixel(shape->m_bmpOutput, 5, 5), 0, 0, BYTE(solid ? 255 : 0), alpha))
            << "outside: black, or the background colour with Solid Background";
        EXPECT_TRUE(IsColour(Pixel(shape->m_bmpOutput, 100, 50), 0, 255, 0, alpha));

        std::vector<BYTE> first(shape->m_bmpOutput.GetBits(), shape->m_bmpOutput.GetBits() + 200 * 100 * 4);
        shape->SetParamValue(CGraphPrimitive::kRowAlpha, 1);
        shape->SetParamValue(CGraphPrimitive::kRowShape, 1);
        ASSERT_EQ(shape->Process(&input), 1);
        std::vector<BYTE> circleWithAlpha(shape->m_bmpOutput.GetBits(), shape->m_bmpOutput.GetBits() + 200 * 100 * 4);
        shape->SetParamValue(CGraphPrimitive::kRowAlpha, 0);
        ASSERT_EQ(shape->Process(&input), 1);
        EXPECT_TRUE(std::equal(circleWithAlpha.begin(), circleWithAlpha.end(), shape->m_bmpOutput.GetBits()))
            << "row 6 changes no pixel";
        shape->SetParamValue(CGraphPrimitive::kRowShape, 0);
        EXPECT_NE(first, circleWithAlpha);
    }
}

TEST(SimpleShape, ResetRows)
{
    auto shape = MakeObjectAs<CGraphPrimitive>(NODE_PRIMITIVE);
    shape->ResetParams();
    const double expected[] = {0, 86, 40, 20, 0, 100, 1};
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(shape->GetParamValue(row), expected[row]) << row;
}

TEST(DrawText, FontHeightFollowsTheMainImageAndTheScale)
{
    auto text = MakeObjectAs<CGraphDrawText>(NODE_DRAWTEXT);
    text->m_Params.SetLabel(CGraphDrawText::kRowText, u"Hello");
    CQuickBitmap input;
    struct Case
    {
        int w, h;
        double scale;
        double size;
        int height;
    } cases[] = {{1500, 200, 1.0, 10, 150}, {375, 50, 0.25, 10, 37}, {100, 50, 1.0, 1, 5}};
    for (const Case& c : cases)
    {
        White(input, c.w, c.h);
        text->SetParamValue(CGraphDrawText::kRowFontSize, c.size);
        text->OnSizeInfo(c.w == 375 ? 1500 : c.w, c.w == 375 ? 200 : c.h, c.w, c.h, 0, 0, 1, 1, c.scale);
        ASSERT_EQ(text->Process(&input), 1);
        EXPECT_EQ(text->m_nFontHeight, c.height);
        ASSERT_TRUE(text->m_Glyphs.IsValid());
    }
}

TEST(DrawText, DrawsCentredTextAndShadowAndCachesTheGlyphs)
{
    auto text = MakeObjectAs<CGraphDrawText>(NODE_DRAWTEXT);
    text->m_Params.SetLabel(CGraphDrawText::kRowText, u"MMMM");
    text->m_Params.SetLabel(CGraphDrawText::kRowFace, u" DEFAULT ");
    text->SetParamValue(CGraphDrawText::kRowPosition, 50);
    text->m_Params.SetSpecial(CGraphDrawText::kRowPosition, 50);
    text->SetParamValue(CGraphDrawText::kRowColor, 0x0000FF);
    CQuickBitmap input;
    White(input, 400, 200);
    text->OnSizeInfo(400, 200, 400, 200, 0, 0, 1, 1, 1.0);
    ASSERT_EQ(text->Process(&input), 1);
    EXPECT_EQ(text->m_strFace, CString(u"default"));
    const CQuickBitmap& out = text->m_bmpOutput;
    int red = 0, dark = 0;
    for (int i = 0; i < 400 * 200; ++i)
    {
        const BYTE* p = out.GetBits() + i * 4;
        red += p[2] == 255 && p[0] < 40;
        dark += p[2] < 100;
        EXPECT_EQ(p[3], 255);
    }
    EXPECT_GT(red, 100) << "glyphs in the text colour";
    EXPECT_GT(dark, 0) << "a dark shadow";
    EXPECT_TRUE(IsColour(Pixel(out, 2, 2), 255, 255, 255, 255));

    // A change of colour or position uses the glyphs as they are.
    text->m_Glyphs.GetData()[0] = 77;
    text->SetParamValue(CGraphDrawText::kRowColor, 0x00FF00);
    text->SetParamValue(CGraphDrawText::kRowPosition, 40);
    ASSERT_EQ(text->Process(&input), 1);
    EXPECT_EQ(text->m_Glyphs.GetData()[0], 77);
    text->SetParamValue(CGraphDrawText::kRowBold, 1);
    ASSERT_EQ(text->Process(&input), 1);
    EXPECT_NE(text->m_Glyphs.GetData()[0], 77) << "a change of font renders again";

    text->SetParamValue(CGraphDrawText::kRowOpacity, 0);
    ASSERT_EQ(text->Process(&input), 1);
    EXPECT_TRUE(std::equal(input.GetBits(), input.GetBits() + 400 * 200 * 4, out.GetBits()))
        << "opacity 0 leaves the picture, also under the shadow";
}

TEST(DrawText, AVisibleRegionShowsWhatTheWholePictureShowsThere)
{
    // A 400 x 200 picture with text far larger than the regions cut from it; each region's
    // output must be that part of the whole picture's output, text and shadow alike.
    constexpr int kW = 400, kH = 200;
    CQuickBitmap whole;
    whole.Create(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            BYTE* p = whole.GetBits() + (static_cast<size_t>(y) * kW + x) * 4;
            p[0] = static_cast<BYTE>(x / 2);
            p[1] = static_cast<BYTE>(y);
            p[2] = static_cast<BYTE>(255 - x / 2);
            p[3] = 255;
        }
    auto text = MakeObjectAs<CGraphDrawText>(NODE_DRAWTEXT);
    text->m_Params.SetLabel(CGraphDrawText::kRowText, u"MWMW");
    text->SetParamValue(CGraphDrawText::kRowFontSize, 30);
    text->SetParamValue(CGraphDrawText::kRowPosition, 45);
    text->m_Params.SetSpecial(CGraphDrawText::kRowPosition, 55);
    text->OnSizeInfo(kW, kH, kW, kH, 0, 0, 1, 1, 1.0);
    ASSERT_EQ(text->Process(&whole), 1);
    CQuickBitmap expected;
    expected.CopyFrom(&text->m_bmpOutput);

    struct Region
    {
        int left, top, width, height; // pixels from the top left; edges at exact binary fractions
    } regions[] = {{100, 50, 200, 100}, {0, 0, 60, 50}, {350, 150, 50, 50}, {150, 100, 10, 10}};
    for (const Region& r : regions)
    {
        SCOPED_TRACE(testing::Message() << r.left << ", " << r.top);
        CQuickBitmap part;
        part.Create(r.width, r.height);
        for (int y = 0; y < r.height; ++y) // rows are stored bottom-up
            std::memcpy(part.GetBits() + static_cast<size_t>(r.height - 1 - y) * r.width * 4,
                        whole.GetBits() + (static_cast<size_t>(kH - 1 - (r.top + y)) * kW + r.left) * 4,
                        static_cast<size_t>(r.width) * 4);
        text->OnSizeInfo(kW, kH, r.width, r.height, double(r.left) / kW, double(r.top) / kH,
                         double(r.left + r.width) / kW, double(r.top + r.height) / kH, 1.0);
        ASSERT_EQ(text->Process(&part), 1);
        for (int y = 0; y < r.height; ++y)
            ASSERT_EQ(std::memcmp(text->m_bmpOutput.GetBits() + static_cast<size_t>(r.height - 1 - y) * r.width * 4,
                                  expected.GetBits() + (static_cast<size_t>(kH - 1 - (r.top + y)) * kW + r.left) * 4,
                                  static_cast<size_t>(r.width) * 4),
                      0)
                << "row " << y;
    }
}

TEST(DrawText, LongFaceNamesAndEmptyTextAndTheShortName)
{
    auto text = MakeObjectAs<CGraphDrawText>(NODE_DRAWTEXT);
    CQuickBitmap input;
    White(input, 300, 100);
    text->m_Params.SetLabel(CGraphDrawText::kRowText, u"");
    ASSERT_EQ(text->Process(&input), 1);
    EXPECT_FALSE(text->m_Glyphs.IsValid());
    text->m_Params.SetLabel(CGraphDrawText::kRowText, u"Wide text");
    text->m_Params.SetLabel(CGraphDrawText::kRowFace, u"A face name that runs well beyond thirty-one characters");
    ASSERT_EQ(text->Process(&input), 1);
    EXPECT_TRUE(text->m_Glyphs.IsValid());
    DrawOnCanvas(*text);
    EXPECT_EQ(text->m_strName, CString(u"Text"));
}
