// Fonts and text layout.

#include "GdiTestSupport.h"

#include <cstring>

namespace
{
// A Canvas with a font selected and a transparent background. The destructor runs before the
// members are destroyed, so the previous font is selected again before this font goes.
struct FontCanvas : Canvas
{
    FontCanvas(int w, int h, int height = -14, LPCTSTR face = _T("Arial")) : Canvas(w, h)
    {
        // A negative height asks for that character height in pixels, and a positive one asks for
        // that cell height (see the next tests).
        font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, face);
        old = dc().SelectObject(&font);
        dc().SetBkMode(TRANSPARENT);
    }
    ~FontCanvas() { dc().SelectObject(old); }
    CFont font;
    CFont* old;
};

// Face names match without regard to case ("segoe ui"). A face that has no mapping, such as
// "DejaVu Serif", is returned unchanged. The weight selects the file, so FW_BOLD resolves to the
// bold file.
TEST(GdiFonts, WindowsFacesMapToInstalledMetricCompatibleFonts)
{
    EXPECT_EQ(gf::MapFaceName(_T("Arial")), "Liberation Sans");
    EXPECT_EQ(gf::MapFaceName(_T("MS Sans Serif")), "Liberation Sans");
    EXPECT_EQ(gf::MapFaceName(_T("segoe ui")), "Liberation Sans");
    EXPECT_EQ(gf::MapFaceName(_T("Courier New")), "Liberation Mono");
    EXPECT_EQ(gf::MapFaceName(_T("DejaVu Serif")), "DejaVu Serif");
    const std::string file = gf::ResolveFontFile(_T("Arial"), FW_NORMAL, false);
    EXPECT_NE(file.find("LiberationSans-Regular"), std::string::npos) << file;
    const std::string bold = gf::ResolveFontFile(_T("Tahoma"), FW_BOLD, false);
    EXPECT_NE(bold.find("LiberationSans-Bold"), std::string::npos) << bold;
}

TEST(GdiFonts, NegativeHeightIsCharacterHeightPositiveIsCellHeight)
{
    FontCanvas a(10, 10, -20);
    TEXTMETRIC tm{};
    ASSERT_TRUE(a.dc().GetTextMetrics(&tm));
    // With -20 the character height, that is the cell less its internal leading, is exactly 20
    // pixels.
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 20);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    FontCanvas b(10, 10, 20);
    ASSERT_TRUE(b.dc().GetTextMetrics(&tm));
    // With +20 the whole cell is 20 pixels, and the leading comes out of it.
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_GT(tm.tmInternalLeading, 0);
    EXPECT_GT(tm.tmAveCharWidth, 3);
}

TEST(GdiFonts, PointFontsUseNinetySixDotsPerInch)
{
    CFont f;
    ASSERT_TRUE(f.CreatePointFont(90, _T("Tahoma")));
    LOGFONT lf{};
    f.GetLogFont(&lf);
    // 90 tenths of a point is 9 points, and 9 × 96 / 72 = 12 pixels, stored negative as a
    // character height.
    EXPECT_EQ(lf.lfHeight, -12);
}

TEST(GdiFonts, SystemFontsComeFromTheNonClientMetrics)
{
    NONCLIENTMETRICS ncm{};
    ncm.cbSize = sizeof ncm;
    ASSERT_TRUE(::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
    EXPECT_EQ(ncm.lfMenuFont.lfHeight, -12);
    EXPECT_EQ(CString(ncm.lfMenuFont.lfFaceName), _T("Segoe UI"));
    CFont menu;
    // The menu font's LOGFONT must also be usable to create a font.
    ASSERT_TRUE(menu.CreateFontIndirect(&ncm.lfMenuFont));
}

TEST(GdiText, ExtentGrowsWithTheTextAndPrefixesAreNotMeasured)
{
    FontCanvas c(10, 10);
    const CSize one = c.dc().GetTextExtent(CString(_T("File")));
    const CSize two = c.dc().GetTextExtent(CString(_T("FileFile")));
    EXPECT_GT(one.cx, 10);
    // Widths add up with no kerning across the join, so "FileFile" is exactly twice "File".
    EXPECT_EQ(two.cx, 2 * one.cx);
    TEXTMETRIC tm{};
    c.dc().GetTextMetrics(&tm);
    EXPECT_EQ(one.cy, tm.tmHeight);
    CRect plain(0, 0, 200, 50), prefixed(0, 0, 200, 50), doubled(0, 0, 200, 50), raw(0, 0, 200, 50);
    c.dc().DrawText(CString(_T("File")), &plain, DT_CALCRECT | DT_SINGLELINE);
    c.dc().DrawText(CString(_T("&File")), &prefixed, DT_CALCRECT | DT_SINGLELINE);
    c.dc().DrawText(CString(_T("a&&b")), &doubled, DT_CALCRECT | DT_SINGLELINE);
    c.dc().DrawText(CString(_T("a&b")), &raw, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    // "&File" marks the F as a prefix, and the '&' itself takes no width.
    EXPECT_EQ(prefixed.Width(), plain.Width());
    // "&&" draws one '&', so it measures the same as "a&b" drawn with DT_NOPREFIX.
    EXPECT_EQ(doubled.Width(), raw.Width());
}

TEST(GdiText, CalcRectIsTheRectangleThatCentredTextFills)
{
    FontCanvas c(200, 60);
    const CString text(_T("Hello Wg"));
    CRect r(20, 10, 20, 10);
    // DT_CALCRECT only measures. It keeps the top-left corner (20,10), grows the right and bottom
    // edges to fit the text, and returns the height.
    const int h = c.dc().DrawText(text, &r, DT_CALCRECT | DT_SINGLELINE);
    EXPECT_EQ(h, r.Height());
    EXPECT_EQ(r.TopLeft(), CPoint(20, 10));
    EXPECT_GT(r.Width(), 30);
    c.dc().SetTextColor(kBlack);
    c.dc().DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    const CRect ink = c.InkBox(kWhite);
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.left, r.left);
    EXPECT_GE(ink.top, r.top);
    // The extra pixel lets a glyph overhang the measured advance.
    EXPECT_LE(ink.right, r.right + 1);
    EXPECT_LE(ink.bottom, r.bottom);
    // The ink spans most of the measured width.
    EXPECT_GT(ink.Width(), r.Width() * 8 / 10);
    // Drawn opaque, the text cell is exactly the calculated rectangle.
    FontCanvas o(200, 60);
    o.dc().SetBkMode(OPAQUE);
    o.dc().SetBkColor(RGB(255, 0, 0));
    CRect again = r;
    o.dc().DrawText(text, &again, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The opaque background paints the text cell, so the red ink is exactly the calculated
    // rectangle.
    EXPECT_EQ(o.InkBox(kWhite), r);
}

TEST(GdiText, EndEllipsisKeepsLongTextInsideItsRectangle)
{
    FontCanvas c(200, 40);
    const CRect r(10, 5, 70, 30);
    CRect draw = r;
    // DT_NOCLIP turns off clipping, so only the ellipsis can keep the ink inside the 60-pixel-wide
    // rectangle. The second drawing shows that the text overflows without it.
    c.dc().DrawText(CString(_T("A rather long caption that cannot fit")), &draw,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOCLIP);
    const CRect ink = c.InkBox(kWhite);
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.left, r.left);
    EXPECT_LE(ink.right, r.right);
    // Without the ellipsis (and without clipping) the text runs out.
    FontCanvas d(200, 40);
    CRect draw2 = r;
    d.dc().DrawText(CString(_T("A rather long caption that cannot fit")), &draw2,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(d.InkBox(kWhite).right, r.right);
}

TEST(GdiText, PathEllipsisShortensInTheMiddleKeepingTheFileName)
{
    FontCanvas c(400, 40);
    HDC dc = c.dc().GetSafeHdc();
    // Measures UTF-16 text with the font currently selected in the canvas's DC.
    auto width = [dc](const std::u16string& s)
    {
        SIZE size{};
        GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
        return static_cast<int>(size.cx);
    };
    const std::u16string path = u"/home/someone/.local/share/GlowFurnace/Plugins/libWatercolour.so";
    const std::u16string plain = u"Averyveryverylongwordwithoutanyseparatorinit";
    const struct
    {
        std::u16string text;
        int room;
        std::u16string begins, ends; // what stays of the text's two ends
    } cases[] = {
        {path, width(path), path, path},                              // fits: whole
        {path, width(path) / 2, u"/home", u".../libWatercolour.so"},  // the file name stays whole
        {path, width(u"...libWatercolour.so"), u"/ho", u"r.so"},         // the name alone does not fit
        {plain, width(plain) / 2, u"Avery", u"rinit"},                // no separator: both ends
    };
    for (const auto& k : cases)
    {
        const std::u16string shown = gf::CompactPath(dc, k.text, k.room);
        SCOPED_TRACE(std::string(shown.begin(), shown.end()));
        EXPECT_LE(width(shown), k.room);
        EXPECT_EQ(shown.substr(0, k.begins.size()), k.begins);
        ASSERT_GE(shown.size(), k.ends.size());
        EXPECT_EQ(shown.substr(shown.size() - k.ends.size()), k.ends);
        // The text is left unchanged exactly when its full width fits the room.
        EXPECT_EQ(shown == k.text, k.room >= width(k.text));
        if (shown != k.text)
        {
            EXPECT_NE(shown.find(u"..."), std::u16string::npos);
        }
        // Drawn with the path ellipsis, the text is that line, inside its rectangle.
        FontCanvas drawn(400, 40), expected(400, 40);
        CRect r(10, 5, 10 + k.room, 30);
        // Drawing with DT_PATH_ELLIPSIS must give the same ink as drawing the CompactPath result
        // unshortened.
        drawn.dc().DrawText(CString(k.text.c_str()), &r, DT_LEFT | DT_SINGLELINE | DT_PATH_ELLIPSIS | DT_NOCLIP);
        CRect r2(10, 5, 400, 30);
        expected.dc().DrawText(CString(shown.c_str()), &r2, DT_LEFT | DT_SINGLELINE | DT_NOCLIP);
        EXPECT_EQ(drawn.InkBox(kWhite), expected.InkBox(kWhite));
        EXPECT_LE(drawn.InkBox(kWhite).right, 10 + k.room);
    }
}

TEST(GdiText, ClippingKeepsTextInsideTheRectangle)
{
    FontCanvas c(200, 40);
    const CRect r(10, 5, 50, 30);
    CRect draw = r;
    // Without DT_NOCLIP the drawing is clipped to the rectangle, so the long caption is cut at
    // r.right.
    c.dc().DrawText(CString(_T("Clipped caption text")), &draw, DT_LEFT | DT_TOP | DT_SINGLELINE);
    const CRect ink = c.InkBox(kWhite);
    EXPECT_LE(ink.right, r.right);
    EXPECT_GE(ink.left, r.left);
}

TEST(GdiText, WordBreakWrapsIntoLinesOfTheRectangleWidth)
{
    FontCanvas c(200, 200);
    TEXTMETRIC tm{};
    c.dc().GetTextMetrics(&tm);
    const int wordW = c.dc().GetTextExtent(CString(_T("word word"))).cx;
    // The width fits "word word" and 2 pixels more, so five words wrap as two, two and one, making
    // 3 lines. The bottom of 0 grows to fit them.
    CRect r(0, 0, wordW + 2, 0);
    const int h = c.dc().DrawText(CString(_T("word word word word word")), &r, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(h, 3 * tm.tmHeight);
    EXPECT_EQ(r.bottom, 3 * tm.tmHeight);
    EXPECT_LE(r.Width(), wordW + 2);
    // Explicit line breaks split lines too.
    CRect r2(0, 0, 500, 0);
    // "\r\n" and a lone "\n" each end a line, giving 3 lines.
    EXPECT_EQ(c.dc().DrawText(CString(_T("a\r\nb\nc")), &r2, DT_CALCRECT), 3 * tm.tmHeight);
}

TEST(GdiText, TextOutAlignmentAndOpaqueBackground)
{
    FontCanvas c(120, 30);
    c.dc().SetBkMode(OPAQUE);
    c.dc().SetBkColor(RGB(255, 0, 0));
    const CString t(_T("Mm"));
    const CSize ext = c.dc().GetTextExtent(t);
    c.dc().SetTextAlign(TA_RIGHT | TA_TOP);
    c.dc().TextOut(100, 2, t);
    // The opaque cell ends at the reference point.
    EXPECT_EQ(c.InkBox(kWhite), CRect(100 - ext.cx, 2, 100, 2 + ext.cy));
    EXPECT_EQ(c.At(100 - ext.cx, 2), RGB(255, 0, 0));
}
TEST(GdiText, TextOutAlignmentPlacesTheOpaqueCell)
{
    const COLORREF red = RGB(255, 0, 0);
    const CString t(_T("Mg"));
    struct Case
    {
        UINT align;
        int dx, dy; // cell offset from the reference point, in extents: 0, -1/2 or -1; dy -2 = ascent
    } cases[] = {
        {TA_LEFT | TA_TOP, 0, 0},       {TA_CENTER | TA_TOP, -1, 0},       {TA_RIGHT | TA_TOP, -2, 0},
        {TA_LEFT | TA_BASELINE, 0, -3}, {TA_CENTER | TA_BASELINE, -1, -3}, {TA_RIGHT | TA_BOTTOM, -2, -2},
        {TA_LEFT | TA_BOTTOM, 0, -2},
    };
    for (const Case& k : cases)
    {
        FontCanvas c(120, 60);
        c.dc().SetBkMode(OPAQUE);
        c.dc().SetBkColor(red);
        TEXTMETRIC tm{};
        c.dc().GetTextMetrics(&tm);
        const CSize ext = c.dc().GetTextExtent(t);
        // dx -1 moves the cell left by half the extent and -2 by all of it. For example, TA_CENTER
        // with ext.cx 20 gives left 50.
        const int left = 60 + (k.dx == 0 ? 0 : k.dx == -1 ? -ext.cx / 2 : -ext.cx);
        // dy -2 lifts the cell by its full height (TA_BOTTOM), and -3 lifts it by the ascent
        // (TA_BASELINE), which puts the baseline on y 30.
        const int top = 30 + (k.dy == 0 ? 0 : k.dy == -2 ? -tm.tmHeight : -tm.tmAscent);
        c.dc().SetTextAlign(k.align);
        c.dc().TextOut(60, 30, t);
        EXPECT_EQ(c.InkBox(kWhite), CRect(left, top, left + ext.cx, top + tm.tmHeight))
            << "align " << k.align;
        EXPECT_EQ(c.At(left, top), red) << "align " << k.align;
    }
}

TEST(GdiText, SingleLinePlacementFillsOnlyTheTextCell)
{
    const COLORREF red = RGB(255, 0, 0);
    const CString t(_T("Mg"));
    const CRect box(10, 10, 110, 50);
    struct Case
    {
        UINT fmt;
        int hx, vy; // 0 start, 1 centre, 2 end of the box
    } cases[] = {{DT_LEFT | DT_TOP, 0, 0}, {DT_CENTER | DT_VCENTER, 1, 1}, {DT_RIGHT | DT_BOTTOM, 2, 2}};
    for (const Case& k : cases)
    {
        FontCanvas c(120, 60);
        c.dc().SetBkMode(OPAQUE);
        c.dc().SetBkColor(red);
        TEXTMETRIC tm{};
        c.dc().GetTextMetrics(&tm);
        const CSize ext = c.dc().GetTextExtent(t);
        // hx 0, 1 or 2 gives the start, centre or end. For example, with a box 100 wide and ext.cx
        // 20, the centre is 10 + 1 × 80 / 2 = 50 and the end is 10 + 80 = 90.
        const int left = box.left + k.hx * (box.Width() - ext.cx) / 2;
        const int top = box.top + k.vy * (box.Height() - tm.tmHeight) / 2;
        CRect r = box;
        const int h = c.dc().DrawText(t, &r, k.fmt | DT_SINGLELINE);
        // The result is the height from the box's top to the bottom of the text.
        EXPECT_EQ(h, top + tm.tmHeight - box.top) << "format " << k.fmt;
        // The opaque background marks the cell alone, not the whole box.
        EXPECT_EQ(c.InkBox(kWhite), CRect(left, top, left + ext.cx, top + tm.tmHeight)) << "format " << k.fmt;
    }
}
} // namespace
