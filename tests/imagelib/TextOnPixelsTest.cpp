// Text drawn on pixel buffers.

#include "platform/imagelib/ImageLibOps.h"

#include "platform/base/ThreadPool.h"
#include "platform/gdi/GdiTypes.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
LOGFONTW Font(int height, const char16_t* face = u"Arial", LONG weight = 400)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::memcpy(lf.lfFaceName, face, (std::char_traits<char16_t>::length(face) + 1) * sizeof(char16_t));
    return lf;
}

// Bounding box of the pixels that differ from zero; false when none does.
bool Changed(const std::vector<BYTE>& img, int w, int h, int bpp, RECT& box)
{
    box = RECT{w, h, -1, -1};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < bpp; ++c)
                if (img[(y * w + x) * bpp + c])
                {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
    return box.right > 0;
}
} // namespace

TEST(ImageLibText, LineSizeGrowsWithTextAndFont)
{
    const LOGFONTW f = Font(-20);
    const RECT big{0, 0, 100000, 100000};
    int w1 = 0, h1 = 0, w2 = 0, h2 = 0, w3 = 0, h3 = 0;
    ASSERT_TRUE(_is5_GetTextLineSize2("Hi", &f, &big, 32, 4, &w1, &h1));
    ASSERT_TRUE(_is5_GetTextLineSize2("Hi there", &f, &big, 32, 4, &w2, &h2));
    const LOGFONTW f2 = Font(-40);
    ASSERT_TRUE(_is5_GetTextLineSize2(u"Hi", &f2, &big, 32, 4, &w3, &h3));
    EXPECT_GT(w1, 5);
    EXPECT_GT(w2, w1);
    EXPECT_EQ(h1, h2);
    EXPECT_GE(h1, 20); // the cell holds at least the em height
    EXPECT_NEAR(double(w3) / w1, 2.0, 0.25);
    int we = -1, he = -1;
    ASSERT_TRUE(_is5_GetTextLineSize2("", &f, &big, 32, 4, &we, &he));
    EXPECT_EQ(we, 0);
    EXPECT_EQ(he, 0);
}

TEST(ImageLibText, SmoothTextStaysInsideItsMeasuredLine)
{
    const int W = 200, H = 60;
    const LOGFONTW f = Font(-24);
    const RECT rect{0, 0, W, H};
    int tw = 0, th = 0;
    ASSERT_TRUE(_is5_GetTextLineSize2("Sample", &f, &rect, 32, 4, &tw, &th));
    // Format 37: centred horizontally and vertically on one line.
    std::vector<BYTE> img(W * H * 3, 0);
    ASSERT_TRUE(_is5_DrawSmoothTextOnRGB2(img.data(), W, H, W * 3, "Sample", &f, 2, &rect, 37, 0xFFFFFF, 0));
    RECT box;
    ASSERT_TRUE(Changed(img, W, H, 3, box));
    const LONG left = (W - tw) / 2, top = (H - th) / 2;
    EXPECT_GE(box.left, left);
    EXPECT_LE(box.right, left + tw);
    EXPECT_GE(box.top, top);
    EXPECT_LE(box.bottom, top + th);
    // Anti-aliased: some pixels partly covered, white ones fully.
    int partial = 0, full = 0;
    for (BYTE v : img)
    {
        partial += v > 0 && v < 255;
        full += v == 255;
    }
    EXPECT_GT(partial, 0);
    EXPECT_GT(full, 0);
}

TEST(ImageLibText, WideAndNarrowTextDrawTheSame)
{
    const int W = 120, H = 30;
    const LOGFONTW f = Font(-16);
    const RECT rect{2, 3, W, H};
    std::vector<BYTE> a(W * H * 3, 0), b(W * H * 3, 0);
    ASSERT_TRUE(_is5_DrawSmoothTextOnRGB2(a.data(), W, H, W * 3, "Grüße", &f, 2, &rect, 0, 0x00FF00, 0));
    ASSERT_TRUE(_is5_DrawSmoothTextOnRGB2(b.data(), W, H, W * 3, u"Grüße", &f, 2, &rect, 0, 0x00FF00, 0));
    EXPECT_EQ(a, b);
    for (size_t i = 0; i < a.size(); i += 3) // green text: red and blue stay 0
    {
        ASSERT_EQ(a[i], 0);
        ASSERT_EQ(a[i + 2], 0);
    }
}

TEST(ImageLibText, LargeTextDrawsTheSameOnOneThreadAndOnMany)
{
    // A line box this large is blended row by row on several threads; over a picture
    // with content (and a transparency below one) every byte must equal the one-thread
    // result.
    const int W = 900, H = 260;
    const LOGFONTW f = Font(-200);
    const RECT rect{0, 0, W, H};
    std::vector<BYTE> base(W * H * 3);
    for (size_t i = 0; i < base.size(); ++i)
        base[i] = BYTE(i * 7 % 251);
    auto draw = [&](int threads, double transparency)
    {
        const int before = gf::MaxThreads();
        gf::SetMaxThreadsForTesting(threads);
        _is5_SetTextTransparency(transparency);
        std::vector<BYTE> img = base;
        EXPECT_TRUE(_is5_DrawSmoothTextOnRGB2(img.data(), W, H, W * 3, "Wide text", &f, 2, &rect, 0, 0x3080FF, 0));
        _is5_SetTextTransparency(1.0);
        gf::SetMaxThreadsForTesting(before);
        return img;
    };
    for (double transparency : {1.0, 0.6})
    {
        const std::vector<BYTE> one = draw(1, transparency);
        EXPECT_NE(one, base);
        EXPECT_EQ(draw(8, transparency), one) << "transparency " << transparency;
    }
}

TEST(ImageLibText, TextIsClippedToTheRectangle)
{
    const int W = 100, H = 40;
    const RECT rect{10, 5, 30, 40};
    std::vector<BYTE> img(W * H * 3, 0);
    ASSERT_TRUE(
        _is5_DrawTextOnRGB(img.data(), W, H, W * 3, u"WWWWWWWW", "Arial", 20, &rect, 0, 68, 0xFFFFFF));
    RECT box;
    ASSERT_TRUE(Changed(img, W, H, 3, box));
    EXPECT_GE(box.left, 10);
    EXPECT_LE(box.right, 30);
    EXPECT_GE(box.top, 5);
}

TEST(ImageLibText, PaletteAndBilevelTextSetOnlyTheGivenIndex)
{
    const int W = 80, H = 24;
    const RECT rect{0, 0, W, H};
    std::vector<BYTE> idx(W * H, 0);
    ASSERT_TRUE(_is5_DrawTextOn8Bit(idx.data(), W, H, W, u"Text", "Arial", 18, &rect, 0, 4, 3, nullptr, 0));
    int set = 0;
    for (BYTE v : idx)
    {
        ASSERT_TRUE(v == 0 || v == 3);
        set += v == 3;
    }
    EXPECT_GT(set, 10);

    std::vector<BYTE> bits((W / 8) * H, 0);
    ASSERT_TRUE(_is5_DrawTextOn1Bit(bits.data(), W, H, W / 8, u"Text", "Arial", 18, &rect, 0, 4, 1));
    int ones = 0;
    for (BYTE b : bits)
        ones += __builtin_popcount(b);
    EXPECT_EQ(ones, set); // the same half-coverage rule
}

TEST(ImageLibText, TransparencyBelowOneDarkensTheLineBox)
{
    const int W = 60, H = 30;
    const LOGFONTW f = Font(-14);
    const RECT rect{0, 0, W, H};
    std::vector<BYTE> img(W * H * 3, 200);
    _is5_SetTextTransparency(0.5);
    ASSERT_TRUE(_is5_DrawSmoothTextOnRGB2(img.data(), W, H, W * 3, "ab", &f, 2, &rect, 0, 0xFFFFFF, 0));
    _is5_SetTextTransparency(1.0);
    EXPECT_EQ(img[0], 100);               // top-left of the line box, no glyph there
    EXPECT_EQ(img[(H - 1) * W * 3], 200); // below the line: untouched
}

TEST(ImageLibText, GreyTextIsEveryChannelOfWhiteTextOnTheSameGreys)
{
    // Over a background of varied greys, each pixel of the grey plane equals all three
    // channels of the 24-bit drawing: one line and several, at full and partial
    // transparency (the line boxes darkened), the plane top-down and bottom-up.
    const int W = 160, H = 70;
    const LOGFONTW f = Font(-22);
    const RECT rect{3, 2, W - 5, H};
    struct Case
    {
        const char16_t* text;
        UINT format;
        double transparency;
    };
    const Case cases[] = {{u"Furnace 26", 37, 1.0}, {u"Grey\nlines", 0, 1.0}, {u"Dim box", 37, 0.6},
                          {u"Two\nboxes", 0, 0.35}};
    for (const Case& c : cases)
        for (const bool bottomUp : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.format << " " << c.transparency << " " << bottomUp);
            std::vector<BYTE> rgb(W * H * 3), grey(W * H);
            for (int i = 0; i < W * H; ++i)
            {
                const BYTE v = BYTE(i * 7 % 251);
                rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = v;
                grey[bottomUp ? (H - 1 - i / W) * W + i % W : i] = v;
            }
            _is5_SetTextTransparency(c.transparency);
            ASSERT_TRUE(_is5_DrawSmoothTextOnRGB2(rgb.data(), W, H, W * 3, c.text, &f, 2, &rect, c.format, 0xFFFFFF, 0));
            BYTE* top = bottomUp ? grey.data() + (H - 1) * W : grey.data();
            ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(top, W, H, bottomUp ? -W : W, c.text, &f, 2, &rect, c.format));
            _is5_SetTextTransparency(1.0);
            int drawn = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x)
                {
                    const BYTE g = grey[(bottomUp ? H - 1 - y : y) * W + x];
                    const BYTE* p = &rgb[(y * W + x) * 3];
                    ASSERT_TRUE(p[0] == g && p[1] == g && p[2] == g) << x << "," << y;
                    drawn += g != BYTE((y * W + x) * 7 % 251);
                }
            EXPECT_GT(drawn, 50) << "the text changed too few pixels to show anything";
        }
}

TEST(ImageLibText, APlaneDrawnInPartsHasTheBytesOfTheWholePlane)
{
    // A line centred in a large rectangle is drawn whole, then part by part, each part's
    // plane given the rectangle moved by its top left: every part must hold the whole
    // plane's bytes there. Small and large glyphs, and a line of many glyphs most of
    // which lie outside every part.
    struct Case
    {
        int em;
        const char16_t* text;
    };
    const Case cases[] = {{60, u"WAVE glow"}, {1100, u"MWg"}, {1500, u"WWWWWW"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.em);
        const LOGFONTW f = Font(-c.em);
        int tw = 0, th = 0;
        const RECT big{0, 0, 100000, 100000};
        ASSERT_TRUE(_is5_GetTextLineSize2(c.text, &f, &big, 32, 4, &tw, &th));
        const int W = tw + 40, H = th + 10;
        std::vector<BYTE> whole(size_t(W) * H, 0);
        const RECT rect{0, 0, W, H};
        ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(whole.data(), W, H, W, c.text, &f, 2, &rect, 37));
        long long ink = 0;
        for (BYTE v : whole)
            ink += v;
        ASSERT_GT(ink, 255LL * W * H / 50) << "the line is drawn";
        // Parts at the edges, inside, across glyph edges, and one pixel.
        const RECT parts[] = {{0, 0, 97, 61},
                              {W / 2 - 150, H / 3, W / 2 + 171, H / 3 + 129},
                              {W - 203, H - 77, W, H},
                              {W / 3, 0, W / 3 + 1, H},
                              {W / 5 + 7, H / 2, W / 5 + 8, H / 2 + 1}};
        for (RECT p : parts)
        {
            p = RECT{std::max<LONG>(p.left, 0), std::max<LONG>(p.top, 0), std::min<LONG>(p.right, W),
                     std::min<LONG>(p.bottom, H)};
            const int pw = p.right - p.left, ph = p.bottom - p.top;
            std::vector<BYTE> part(size_t(pw) * ph, 0);
            const RECT moved{-p.left, -p.top, W - p.left, H - p.top};
            ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(part.data(), pw, ph, pw, c.text, &f, 2, &moved, 37));
            for (int y = 0; y < ph; ++y)
                ASSERT_EQ(std::memcmp(&part[size_t(y) * pw], &whole[size_t(p.top + y) * W + p.left], pw), 0)
                    << "part " << p.left << "," << p.top << " row " << y;
        }
    }
}

namespace
{
// The line as cairo_show_text draws it over a zeroed A8 surface of w x h pixels, the
// line's box: set at the box's left edge (less any ink left of its origin) on the
// ascent, in grey antialiasing with unhinted metrics, as the library sets its fonts.
// The surface's rows are `stride` bytes apart in `plane`.
void CairoLine(const char* family, bool bold, bool italic, int em, const char* text, int w, int h, int stride,
               std::vector<BYTE>& plane)
{
    plane.assign(size_t(stride) * h, 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(plane.data(), CAIRO_FORMAT_A8, w, h, stride);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, family, italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_set_font_size(cr, em);
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    cairo_text_extents_t ink;
    cairo_text_extents(cr, text, &ink);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_move_to(cr, -std::min(0.0, ink.x_bearing), font.ascent);
    cairo_show_text(cr, text);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

LOGFONTW FaceFont(int em, bool bold, bool italic)
{
    LOGFONTW f = Font(-em, u"Liberation Sans", bold ? 700 : 400);
    f.lfItalic = italic ? 1 : 0;
    return f;
}
} // namespace

TEST(ImageLibText, CutLinesHoldTheBytesCairoDrawsForTheWholeLine)
{
    // A line drawn whole into its own box gives the bytes of cairo_show_text; drawn into a
    // plane that shows a part of it (its rectangle moved by the part's top left), every
    // byte of the part is the whole line's. Sizes from 197 to 12000, on both sides of
    // where Cairo turns from its glyph cache to filling paths (above 10240); sizes whose
    // scale Cairo turns into a transform a 65536th short of one (197, 3098, 9104);
    // regular, bold and italic faces; glyphs whose boxes overlap (italic f, j) and
    // straight-edged ones Cairo fills as boxes.
    struct Case
    {
        int em;
        const char* text;
        bool bold, italic;
    };
    const Case cases[] = {
        {200, "WAVE glow fj", false, false}, {197, "WAVE glow fj", true, false}, {200, "ffj Wave", false, true},
        {1023, "MWg", false, false},         {1024, "MWg", false, false},        {1024, "ffj", true, true},
        {3098, "Wfj", false, true},          {9104, "l", false, true},           {10240, "l.", false, false},
        {10241, "l.", false, false},         {12000, "o", false, false},         {12000, "I", true, false},
    };
    std::vector<BYTE> cairo, whole;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.em << " " << c.text << (c.bold ? " bold" : "") << (c.italic ? " italic" : ""));
        const LOGFONTW f = FaceFont(c.em, c.bold, c.italic);
        int W = 0, H = 0;
        const RECT big{0, 0, 1000000, 1000000};
        ASSERT_TRUE(_is5_GetTextLineSize2(c.text, &f, &big, 32, 4, &W, &H));
        // Both planes with the rows of a Cairo surface of the line's box.
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, W);
        CairoLine("Liberation Sans", c.bold, c.italic, c.em, c.text, W, H, stride, cairo);
        long long ink = 0;
        for (BYTE v : cairo)
            ink += v;
        ASSERT_GT(ink, 255LL * W * H / 40) << "the line is drawn";
        const std::u16string text(c.text, c.text + std::strlen(c.text));
        if (c.em < 9000) // drawing whole glyphs that large takes seconds
        {
            whole.assign(cairo.size(), 0);
            const RECT box{0, 0, W, H};
            ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(whole.data(), W, H, stride, text.c_str(), &f, 2, &box, 32));
            ASSERT_TRUE(whole == cairo) << "the line drawn whole";
        }
        // Parts against each side of the box and in its middle, a column and a pixel.
        const int w = std::min(W / 3, 640), h = std::min(H / 3, 480);
        const RECT parts[] = {{0, H / 3, w, H / 3 + h},          {W - w, H / 2, W, H / 2 + h},
                              {W / 3, 0, W / 3 + w, h},          {W / 2 - w / 2, H - h, W / 2 + w - w / 2, H},
                              {W / 3, H / 3, W / 3 + w, H / 3 + h}, {W / 5, 0, W / 5 + 1, H},
                              {W / 2, H / 2, W / 2 + 1, H / 2 + 1}};
        for (const RECT& p : parts)
        {
            const int pw = p.right - p.left, ph = p.bottom - p.top;
            std::vector<BYTE> part(size_t(pw) * ph, 0);
            const RECT moved{-p.left, -p.top, W - p.left, H - p.top};
            ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(part.data(), pw, ph, pw, text.c_str(), &f, 2, &moved, 32));
            for (int y = 0; y < ph; ++y)
                ASSERT_EQ(std::memcmp(&part[size_t(y) * pw], &cairo[size_t(p.top + y) * stride + p.left], pw), 0)
                    << "part " << p.left << "," << p.top << " " << pw << "x" << ph << " row " << y;
        }
    }
}

TEST(ImageLibText, AReducedPlaneHoldsTheCoverageOfItsCells)
{
    // Drawn at 1/4 scale, each pixel holds about the mean of the 4 x 4 pixels it stands for
    // in the full drawing: glyph edges fall at slightly different places (the full drawing
    // stands small glyphs on whole pixels), so single pixels may differ, the mean barely.
    for (int em : {200, 1200})
    {
        SCOPED_TRACE(em);
        const LOGFONTW f = Font(-em);
        int tw = 0, th = 0;
        const RECT big{0, 0, 100000, 100000};
        ASSERT_TRUE(_is5_GetTextLineSize2(u"WAgo", &f, &big, 32, 4, &tw, &th));
        const int W = (tw + 43) / 4 * 4, H = (th + 17) / 4 * 4;
        const RECT rect{0, 0, W, H};
        std::vector<BYTE> full(size_t(W) * H, 0), small(size_t(W / 4) * (H / 4), 0);
        ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(full.data(), W, H, W, u"WAgo", &f, 2, &rect, 37));
        ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(small.data(), W / 4, H / 4, W / 4, u"WAgo", &f, 2, &rect, 37, 0.25));
        double sumFull = 0, sumSmall = 0, sumDiff = 0;
        for (int y = 0; y < H / 4; ++y)
            for (int x = 0; x < W / 4; ++x)
            {
                int cell = 0;
                for (int k = 0; k < 16; ++k)
                    cell += full[size_t(y * 4 + k / 4) * W + x * 4 + k % 4];
                const double mean = cell / 16.0, got = small[size_t(y) * (W / 4) + x];
                sumFull += mean;
                sumSmall += got;
                sumDiff += std::abs(mean - got);
            }
        const double cells = double(W / 4) * (H / 4);
        EXPECT_GT(sumFull / cells, 10.0) << "the line is drawn";
        EXPECT_NEAR(sumSmall / sumFull, 1.0, 0.02);
        EXPECT_LT(sumDiff / cells, 3.0) << "mean difference per pixel";
    }
    const LOGFONTW f = Font(-20);
    const RECT rect{0, 0, 10, 10};
    BYTE plane[100] = {};
    EXPECT_FALSE(_is5_DrawSmoothTextOnGrey(plane, 10, 10, 10, u"a", &f, 2, &rect, 37, 0.0));
    EXPECT_FALSE(_is5_DrawSmoothTextOnGrey(plane, 10, 10, 10, u"a", &f, 2, &rect, 37, 2.0));
}

TEST(ImageLibText, LinesWiderThanACairoSurfaceAreDrawn)
{
    // A line over 32767 pixels wide (the widest surface Cairo makes), of glyphs 900 and
    // 1100 pixels high, drawn into a few rows across its middle: drawn at all, drawn alike
    // whole and in two halves, and as the line drawn whole has those rows (Cairo draws it
    // in strips, each placing and combining its glyphs on its own).
    for (int em : {900, 1100})
    {
        SCOPED_TRACE(em);
        const LOGFONTW f = Font(-em);
        const std::u16string text(40, u'W');
        int tw = 0, th = 0;
        const RECT big{0, 0, 1000000, 1000000};
        ASSERT_TRUE(_is5_GetTextLineSize2(text.c_str(), &f, &big, 32, 4, &tw, &th));
        ASSERT_GT(tw, 33000);
        const int W = tw + 40, H = th + 10, rows = 3, top = H / 2;
        const RECT rect{0, -top, W, H - top};
        std::vector<BYTE> whole(size_t(W) * rows, 0);
        ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(whole.data(), W, rows, W, text.c_str(), &f, 2, &rect, 37));
        int covered = 0;
        for (BYTE v : whole)
            covered += v == 255;
        EXPECT_GT(covered, W / 20) << "the line is drawn";
        {
            std::vector<BYTE> all(size_t(W) * H, 0);
            const RECT box{0, 0, W, H};
            ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(all.data(), W, H, W, text.c_str(), &f, 2, &box, 37));
            ASSERT_EQ(std::memcmp(whole.data(), &all[size_t(top) * W], whole.size()), 0) << "rows of the whole line";
        }
        for (const int left : {0, W / 2 + 13})
        {
            const int w = left == 0 ? W / 2 + 13 : W - left;
            std::vector<BYTE> part(size_t(w) * rows, 0);
            const RECT moved{-left, -top, W - left, H - top};
            ASSERT_TRUE(_is5_DrawSmoothTextOnGrey(part.data(), w, rows, w, text.c_str(), &f, 2, &moved, 37));
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ(std::memcmp(&part[size_t(y) * w], &whole[size_t(y) * W + left], w), 0) << left << " row " << y;
        }
    }
}
