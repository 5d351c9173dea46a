// Simple Shape and Draw Text.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "SourceTestSupport.h"
#include "imaging/GaussianRecBlur.h"
#include "objects/compose/sources/GraphDrawText.h"
#include "objects/compose/sources/GraphPrimitive.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/imagelib/ImageLibOps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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

namespace
{
// Draw Text's settings for one case.
struct TextLook
{
    const char16_t* text = u"WWWWWWWWWWWWWWWWWWWW";
    double size = 30, x = 49, y = 47;
    int bold = 0, italic = 0;
    bool shadow = true;
    double blur = 5, offset = 5, opacity = 100;
};

void Apply(CGraphDrawText& t, const TextLook& look)
{
    t.m_Params.SetLabel(CGraphDrawText::kRowText, look.text);
    t.SetParamValue(CGraphDrawText::kRowFontSize, look.size);
    t.SetParamValue(CGraphDrawText::kRowPosition, look.x);
    t.m_Params.SetSpecial(CGraphDrawText::kRowPosition, look.y);
    t.SetParamValue(CGraphDrawText::kRowBold, look.bold);
    t.SetParamValue(CGraphDrawText::kRowItalic, look.italic);
    t.SetParamValue(CGraphDrawText::kRowShadow, look.shadow ? 1 : 0);
    t.SetParamValue(CGraphDrawText::kRowShadowBlur, look.blur);
    t.SetParamValue(CGraphDrawText::kRowShadowOffset, look.offset);
    t.SetParamValue(CGraphDrawText::kRowOpacity, look.opacity);
    t.SetParamValue(CGraphDrawText::kRowColor, 0x20E0FF);
    t.SetParamValue(CGraphDrawText::kRowShadowColor, 0x401008);
}

// What a preview run hands the object: the part (left, top, w, h) of the main image
// (W x H) at scale s, in pixels of the scaled picture, and its colourful pixels.
struct PreviewRun
{
    int W = 800, H = 500;
    double s = 1;
    int left = 0, top = 0, w = 0, h = 0;
};

void Picture(CQuickBitmap& image, const PreviewRun& r)
{
    image.Create(r.w, r.h);
    for (int y = 0; y < r.h; ++y) // rows bottom-up; the pattern follows the scaled picture
        for (int x = 0; x < r.w; ++x)
        {
            BYTE* p = image.GetBits() + (static_cast<size_t>(r.h - 1 - y) * r.w + x) * 4;
            const int px = r.left + x, py = r.top + y;
            p[0] = static_cast<BYTE>(px * 3 + py);
            p[1] = static_cast<BYTE>(py * 5 / 2);
            p[2] = static_cast<BYTE>(255 - (px + py) / 3);
            p[3] = static_cast<BYTE>(200 + px % 50);
        }
}

void SizeInfo(CGraphDrawText& t, const PreviewRun& r)
{
    const double sw = r.W * r.s, sh = r.H * r.s;
    t.OnSizeInfo(r.W, r.H, r.w, r.h, r.left / sw, r.top / sh, (r.left + r.w) / sw, (r.top + r.h) / sh, r.s);
}

// The steps with the whole line's plane, however large: the glyphs of the whole line,
// their shadow blurred whole, placed and drawn over the input. The object's planes hold
// parts of these.
void WholeRender(const TextLook& look, const PreviewRun& r, const CQuickBitmap& input, CQuickBitmap& out)
{
    out.CopyFrom(&input);
    const double sw = r.W * r.s, sh = r.H * r.s;
    const double left = r.left / sw, top = r.top / sh, W = r.W, H = r.H, s = r.s;
    const int u = static_cast<int>(std::max(5.0, look.size * 0.01 * W * s));
    LOGFONTW font;
    GetMenuFont(font);
    font.lfHeight = -u;
    font.lfWidth = 0;
    font.lfWeight = look.bold ? 700 : 400;
    font.lfItalic = look.italic ? 1 : 0;
    const RECT measure = {0, 0, 100000, 100000};
    int tw = 0, th = 0;
    ASSERT_TRUE(_is5_GetTextLineSize2(look.text, &font, &measure, 32, 4, &tw, &th));
    const int b = static_cast<int>(0.2 * u);
    const int pw = tw + 6 * b, ph = th + b;
    const double g = look.blur * 0.1;
    // The planes of the last call, kept for the next with the same text, font and blur.
    static struct
    {
        CString text;
        int u = 0, bold = -1, italic = -1;
        bool shadow = false;
        double g = -1;
        std::vector<BYTE> glyphs, shadowPlane;
    } kept;
    if (kept.text != CString(look.text) || kept.u != u || kept.bold != look.bold || kept.italic != look.italic ||
        kept.shadow != look.shadow || kept.g != g)
    {
        kept.glyphs.assign(static_cast<size_t>(pw) * ph, 0);
        const RECT box = {0, 0, pw, ph};
        ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(kept.glyphs.data() + static_cast<size_t>(ph - 1) * pw, pw, ph,
                                              -ptrdiff_t(pw), look.text, &font, 2, &box, 37));
        kept.shadowPlane.clear();
        if (look.shadow)
        {
            kept.shadowPlane = kept.glyphs;
            if (g > 0.1)
                CGaussianRecBlur().BlurPlane(kept.shadowPlane.data(), pw, ph, 0.2 * u * g);
        }
        kept.text = look.text, kept.u = u, kept.bold = look.bold, kept.italic = look.italic;
        kept.shadow = look.shadow, kept.g = g;
    }
    const std::vector<BYTE>& glyphs = kept.glyphs;
    const std::vector<BYTE>& shadow = kept.shadowPlane;
    const int x0 = static_cast<int>((static_cast<int>(look.x * 0.01 * W) - static_cast<int>(pw / s) / 2) * s -
                                    static_cast<int>(W * left) * s);
    const int y0 = static_cast<int>((static_cast<int>(look.y * 0.01 * H) - static_cast<int>(ph / s) / 2) * s -
                                    static_cast<int>(H * top) * s);
    const int n = static_cast<int>(u * look.offset * 0.1 * 0.09);
    const double o = look.opacity / 100;
    const double text3[3] = {0x20, 0xE0, 0xFF}, shadow3[3] = {0x40, 0x10, 0x08}; // B, G, R
    for (int gy = 0; gy < ph; ++gy)
        for (int gx = 0; gx < pw; ++gx)
        {
            const long long ox = static_cast<long long>(x0) + gx, oy = static_cast<long long>(y0) + gy;
            if (ox < 0 || oy < 0 || ox >= r.w || oy >= r.h)
                continue;
            BYTE* d = out.GetBits() + (static_cast<size_t>(r.h - 1 - oy) * r.w + ox) * 4;
            double c[3] = {double(d[0]), double(d[1]), double(d[2])};
            const int sx = gx - n, sy = gy - n;
            if (!shadow.empty() && sx >= 0 && sy >= 0 && sx < pw && sy < ph)
            {
                const double as = shadow[static_cast<size_t>(ph - 1 - sy) * pw + sx] * o * o / 255;
                for (int k = 0; k < 3; ++k)
                    c[k] = std::min(255.0, c[k] * (1 - as) + shadow3[k] * as);
            }
            const double at = glyphs[static_cast<size_t>(ph - 1 - gy) * pw + gx] * o / 255;
            for (int k = 0; k < 3; ++k)
                d[k] = static_cast<BYTE>(static_cast<int>(std::min(255.0, c[k] * (1 - at) + text3[k] * at)));
        }
}

// The largest difference of two pictures of one size, where it is (from the top left),
// and how many bytes differ.
struct Difference
{
    int most = 0, x = -1, y = -1;
    long long bytes = 0;
};

Difference Compare(const CQuickBitmap& a, const CQuickBitmap& b)
{
    Difference d;
    const int w = a.GetWidth(), h = a.GetHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 4; ++x)
        {
            const size_t i = static_cast<size_t>(h - 1 - y) * w * 4 + x;
            const int diff = std::abs(int(a.GetBits()[i]) - int(b.GetBits()[i]));
            d.bytes += diff != 0;
            if (diff > d.most)
                d = {diff, x / 4, y, d.bytes};
        }
    return d;
}

// Sets the plane budget for one test.
struct PlaneBudget
{
    explicit PlaneBudget(long long pixels) : saved(CGraphDrawText::s_nPlanePixels)
    {
        CGraphDrawText::s_nPlanePixels = pixels;
    }
    ~PlaneBudget() { CGraphDrawText::s_nPlanePixels = saved; }
    long long saved;
};

struct ClipCase
{
    TextLook look;
    PreviewRun run;
};

long long Pixels(const CQuickBitmap8& plane)
{
    return static_cast<long long>(plane.GetWidth()) * plane.GetHeight();
}
} // namespace

TEST(DrawText, PlanesCutToTheOutputGiveTheBytesOfTheWholeLine)
{
    // Preview runs at several zooms and regions, one after another through one object so
    // that the planes kept from the last run are reused or made again as the region, the
    // zoom or the settings change: every output must be the whole line's render there.
    const TextLook walk{.text = u"WWWWWWWWWW"};         // "Font Size" 30, the shadow's defaults
    TextLook word{.text = u"MWg Furnace", .size = 10};  // wholly inside the picture at full size
    TextLook wide{.text = u"MW", .size = 30, .x = 40}; // two glyphs zoomed far in
    TextLook hard = wide;
    hard.blur = 10, hard.offset = 10, hard.bold = 1, hard.italic = 1;
    TextLook sharp = walk;
    sharp.blur = 1, sharp.offset = 10;
    TextLook plain = walk;
    plain.shadow = false;
    TextLook faint = wide;
    faint.opacity = 40, faint.blur = 3;
    const ClipCase cases[] = {
        {word, {.s = 1, .w = 800, .h = 500}},                              // full size, nothing cut
        {walk, {.s = 1, .w = 800, .h = 500}},                              // the line wider than the picture
        {walk, {.s = 0.5, .w = 400, .h = 250}},                            // fit
        {walk, {.s = 1.5, .left = 500, .top = 250, .w = 360, .h = 250}},   // 150 %
        {walk, {.s = 1.5, .left = 640, .top = 270, .w = 360, .h = 250}},   // scrolled right
        {walk, {.s = 1.5, .left = 600, .top = 290, .w = 300, .h = 200}},   // back, inside the planes
        {sharp, {.s = 1.5, .left = 600, .top = 290, .w = 300, .h = 200}},  // only the shadow's settings
        {plain, {.s = 1.5, .left = 600, .top = 290, .w = 300, .h = 200}},  // no shadow
        {walk, {.s = 2.25, .left = 800, .top = 380, .w = 300, .h = 400}},  // 225 %
        {walk, {.s = 2.25, .left = 900, .top = 560, .w = 300, .h = 300}},  // the lower edge of the line
        {walk, {.s = 2.25, .left = 0, .top = 400, .w = 250, .h = 250}},    // the picture's left edge
        {walk, {.s = 2.25, .left = 700, .top = 0, .w = 300, .h = 150}},    // above the line: untouched
        {wide, {.s = 4.5, .left = 1200, .top = 900, .w = 400, .h = 300}},  // glyphs 1080 pixels high
        {hard, {.s = 4.5, .left = 1400, .top = 950, .w = 250, .h = 350}},  // bold, italic, widest shadow
        {faint, {.s = 4.5, .left = 1600, .top = 1000, .w = 300, .h = 300}}, // opacity below 1
        {word, {.s = 4, .left = 1400, .top = 850, .w = 400, .h = 300}},    // small text at 400 %
    };
    auto text = MakeObjectAs<CGraphDrawText>(NODE_DRAWTEXT);
    CQuickBitmap input, expected;
    for (const ClipCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.run.s << " at " << c.run.left << "," << c.run.top << " text "
                                        << CString(c.look.text).ToUtf8() << " blur " << c.look.blur);
        Picture(input, c.run);
        WholeRender(c.look, c.run, input, expected);
        Apply(*text, c.look);
        SizeInfo(*text, c.run);
        ASSERT_EQ(text->Process(&input), 1);
        const Difference d = Compare(text->m_bmpOutput, expected);
        EXPECT_EQ(d.most, 0) << d.bytes << " bytes differ, most at " << d.x << "," << d.y;
        if (text->m_Glyphs.IsValid())
        {
            EXPECT_LE(Pixels(text->m_Glyphs), 4LL * c.run.w * c.run.h + CGraphDrawText::s_nPlanePixels);
        }
    }
    EXPECT_GT(Compare(text->m_bmpOutput, input).bytes, 1000) << "the last region shows text";
}

TEST(DrawText, KeptPlanesServeNewColoursAndMovedRegionsRenderAgain)
{
    const TextLook walk{.text = u"WWWWWWWWWW"};
    auto text = MakeObjectAs<CGraphDrawText>(NODE_DRAWTEXT);
    Apply(*text, walk);
    CQuickBitmap input, expected;
    auto run = [&](const PreviewRun& r)
    {
        Picture(input, r);
        SizeInfo(*text, r);
        ASSERT_EQ(text->Process(&input), 1);
        WholeRender(walk, r, input, expected);
    };
    const PreviewRun at225{.s = 2.25, .left = 800, .top = 380, .w = 300, .h = 400};
    run(at225);
    ASSERT_TRUE(text->m_Glyphs.IsValid());
    EXPECT_LT(text->m_Glyphs.GetWidth(), text->m_nPlaneWidth) << "zoomed in, the glyph plane holds a part of the line";

    // A new colour, and the same region again: the planes serve as they are.
    text->m_Glyphs.GetData()[0] = 77;
    text->SetParamValue(CGraphDrawText::kRowColor, 0x00FF00);
    run(at225);
    EXPECT_EQ(text->m_Glyphs.GetData()[0], 77);
    text->SetParamValue(CGraphDrawText::kRowColor, 0x20E0FF);

    // Planes emptied behind the object's back would show in any output drawn from them:
    // each of these must render what it shows again.
    const PreviewRun moved[] = {
        {.s = 2.25, .left = 1400, .top = 380, .w = 300, .h = 400},  // scrolled along the line
        {.s = 3.375, .left = 2000, .top = 600, .w = 300, .h = 400}, // zoomed in
        {.s = 2.25, .left = 200, .top = 400, .w = 300, .h = 400},   // far back
    };
    for (const PreviewRun& r : moved)
    {
        SCOPED_TRACE(testing::Message() << r.s << " " << r.left);
        std::memset(text->m_Glyphs.GetData(), 0, static_cast<size_t>(Pixels(text->m_Glyphs)));
        std::memset(text->m_Shadow.GetData(), 0, static_cast<size_t>(Pixels(text->m_Shadow)));
        run(r);
        EXPECT_EQ(Compare(text->m_bmpOutput, expected).most, 0);
        EXPECT_GT(Compare(text->m_bmpOutput, input).bytes, 1000) << "the region shows text";
    }
}

TEST(DrawText, ZoomedFarInThePlanesStayNearTheOutputsSize)
{
    // The walk: twenty W at "Font Size" 30 on a camera-sized photo, seen at 506 % and at
    // the deepest zoom: the whole line would be a plane of gigabytes. What is kept follows
    // the output, and the output shows the text with its shadow.
    const TextLook walk;
    for (const double s : {5.0625, 17.0859375})
    {
        SCOPED_TRACE(s);
        auto text = MakeObjectAs<CGraphDrawText>(NODE_DRAWTEXT);
        Apply(*text, walk);
        // A region at the middle of the line's height, wide enough to take in a stroke of
        // a W and the gap beside it.
        const PreviewRun r{.W = 6000, .H = 4000, .s = s, .left = static_cast<int>(6000 * s * 0.3),
                    .top = static_cast<int>(4000 * s * 0.47 - 600), .w = 2000, .h = 1200};
        CQuickBitmap input;
        Picture(input, r);
        SizeInfo(*text, r);
        ASSERT_EQ(text->Process(&input), 1);
        EXPECT_GT(text->m_nFontHeight, 9000);
        EXPECT_GT(static_cast<long long>(text->m_nPlaneWidth) * text->m_nPlaneHeight, 1LL << 31);
        const long long budget = std::max(CGraphDrawText::s_nPlanePixels, 4LL * r.w * r.h);
        EXPECT_LE(Pixels(text->m_Glyphs), budget);
        EXPECT_LE(Pixels(text->m_Shadow), budget);
        // Text-coloured pixels, and pixels darkened by the shadow alone.
        int glyph = 0, shade = 0;
        for (int i = 0; i < r.w * r.h; ++i)
        {
            const BYTE* p = text->m_bmpOutput.GetBits() + i * 4;
            const BYTE* q = input.GetBits() + i * 4;
            glyph += p[0] == 0x20 && p[1] == 0xE0 && p[2] == 0xFF;
            shade += p[0] + p[1] + p[2] + 30 < q[0] + q[1] + q[2] && p[2] < 0xC0;
        }
        EXPECT_GT(glyph, 1000) << "text";
        EXPECT_GT(shade, 1000) << "shadow";
    }
}

TEST(DrawText, ShadowsOfPlanesOverTheBudgetStayWithinALevel)
{
    // With the budget lowered the shadow's blur runs over a plane cut four sigmas beyond
    // what the output reads, or over a reduced copy of that; the output may then differ
    // from the whole line's render, in the shadow only, by one level at most.
    struct Case
    {
        TextLook look;
        PreviewRun run;
        long long budget;
        bool reduced;
    };
    const TextLook walk;
    TextLook soft = walk;
    soft.blur = 3, soft.offset = 2;
    const TextLook wide{.text = u"MW", .size = 30, .x = 40, .blur = 10, .offset = 10};
    const TextLook wider{.text = u"MW", .size = 30, .x = 40, .bold = 1};
    const Case cases[] = {
        // Glyphs from the glyph cache (540 and 360 pixels high), cut four sigmas out.
        {walk, {.s = 2.25, .left = 800, .top = 380, .w = 300, .h = 400}, 1200000, false},
        {walk, {.s = 2.25, .left = 900, .top = 560, .w = 300, .h = 300}, 800000, false},
        {soft, {.s = 1.5, .left = 600, .top = 290, .w = 300, .h = 200}, 300000, false},
        // Glyphs 1080 pixels high, cut, and reduced 2 to 11 times.
        {wide, {.s = 4.5, .left = 1200, .top = 900, .w = 400, .h = 300}, 4000000, false},
        {wide, {.s = 4.5, .left = 1200, .top = 900, .w = 400, .h = 300}, 0, true},
        {wide, {.s = 4.5, .left = 1400, .top = 950, .w = 150, .h = 150}, 0, true},
        {wider, {.s = 4.5, .left = 1300, .top = 1050, .w = 300, .h = 200}, 0, true},
        {wider, {.s = 4.5, .left = 1300, .top = 1050, .w = 300, .h = 200}, 1000000, true},
    };
    CQuickBitmap input, expected;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "scale " << c.run.s << " at " << c.run.left << "," << c.run.top
                                        << " budget " << c.budget);
        PlaneBudget budget(c.budget);
        auto text = MakeObjectAs<CGraphDrawText>(NODE_DRAWTEXT);
        Apply(*text, c.look);
        Picture(input, c.run);
        SizeInfo(*text, c.run);
        ASSERT_EQ(text->Process(&input), 1);
        WholeRender(c.look, c.run, input, expected);
        EXPECT_EQ(text->m_nShadowReduction > 1, c.reduced) << text->m_nShadowReduction;
        const Difference d = Compare(text->m_bmpOutput, expected);
        EXPECT_LE(d.most, 1) << d.bytes << " bytes differ, most at " << d.x << "," << d.y;
        EXPECT_GT(Compare(text->m_bmpOutput, input).bytes, 1000) << "the region shows text";
    }
}
