// The script console: colour codes, the palette at the text's cells, the line limit and
// the follow-the-end rule, its own scrolling, font and cursor.

#include "scripting/OutputWnd.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

namespace
{
// Marker that starts a colour code inside a console line. ParseColorCode expects the text to begin
// with it and removes it along with the code.
const CString kConsoleMark(u"\x07");

// A visible popup host with the console as a 240 x 120 child, so that painted pixels, scroll
// ranges and offsets can be read back after messages are pumped.
class OutputWndTest : public ::testing::Test
{
protected:
    // Input state is reset first. The final pump lets the creation messages finish before any test
    // reads line height or pixels.
    void SetUp() override
    {
        gf::testing::ResetInput();
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
        ASSERT_TRUE(
            m_console.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, kW, kH}, &m_host, 5));
        gf::testing::RunUntilIdle();
    }
    // The console is destroyed before its host, and the pump processes the resulting messages.
    void TearDown() override
    {
        m_console.DestroyWindow();
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    gf::Pixels Paint()
    {
        // TRUE also erases the background. The pump then delivers WM_PAINT before the client
        // pixels are captured.
        m_console.Invalidate(TRUE);
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(m_console);
    }
    // The width of a text in the console's font.
    int TextWidth(const CString& text)
    {
        // A fresh font built from the console's own LOGFONT is selected into a screen DC, so
        // widths match the cells the console draws. The previous object is selected back before
        // the DC is released.
        HDC screen = ::GetDC(nullptr);
        CFont font;
        font.CreateFontIndirect(&m_console.GetLogFont());
        HGDIOBJ old = ::SelectObject(screen, font.m_hObject);
        const int w = CDC::FromHandle(screen)->GetTextExtent(text).cx;
        ::SelectObject(screen, old);
        ::ReleaseDC(nullptr, screen);
        return w;
    }
    // Counts of pixels in columns [x0, x1) of the row band [y0, y1) that have colour c, and
    // that are near it (anti-aliased glyph pixels blend toward the background).
    static int Count(const gf::Pixels& px, int x0, int x1, int y0, int y1, COLORREF c)
    {
        // Counts exact matches only, for cell backgrounds drawn in a solid colour.
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += px.At(x, y) == c;
        return n;
    }
    static bool IsTextLike(COLORREF p, COLORREF c)
    {
        // Each channel must be within 59 of c. For example, RGB(200, 40, 30) is near RGB(255, 0,
        // 0) because the differences 55, 40 and 30 are all under 60.
        return std::abs(int(GetRValue(p)) - GetRValue(c)) < 60 &&
               std::abs(int(GetGValue(p)) - GetGValue(c)) < 60 &&
               std::abs(int(GetBValue(p)) - GetBValue(c)) < 60;
    }
    static int CountNear(const gf::Pixels& px, int x0, int x1, int y0, int y1, COLORREF c)
    {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++)
                n += IsTextLike(px.At(x, y), c);
        return n;
    }
    // The console draws its last line flush with the bottom edge. With a line height of 16 the
    // last row is the band [104, 120).
    int BottomTop() const { return kH - m_console.GetLineHeight(); }

    // The client width is kept small so that an 80-character line overflows and creates a
    // horizontal range.
    static constexpr int kW = 240, kH = 120;
    CWnd m_host;
    TOutputWnd m_console;
};

// The window background, expected wherever no code sets a background.
const COLORREF kConsoleCream = RGB(255, 255, 240);
} // namespace

TEST(OutputWndParse, ReadsCodesByTheirRules)
{
    // The text after the marker, the expected foreground and background, and the text that should
    // remain. A value of -1 means that part of the code is absent.
    struct Case
    {
        const char16_t* text; // after the marker
        int fg, bg;
        const char16_t* rest;
    } cases[] = {
        {u"04,00Error", 4, 0, u"Error"},
        {u"12Text", 12, -1, u"Text"},
        {u"x", 0, -1, u""},
        {u"xyz", 0, -1, u"yz"},
        {u"", -1, -1, u""},
        {u"4,12ab", 4, 12, u"ab"},
        {u"3,5x", 3, 5, u"x"},
        {u"14,0", 14, 0, u""},
        {u"5,", 5, -1, u""},
        {u"1x", 1, -1, u"x"},
        {u"123", 12, -1, u"3"},
        {u"99,99z", 99, 99, u"z"},
        {u"x5,7q", 5, 7, u"q"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        // Expected results: a bare marker gives -1 and -1. A single letter selects foreground 0.
        // At most two digits are read, so "123" leaves "3". A comma with no digits after it is
        // consumed with background -1. Digits after a letter are still read.
        CString text = kConsoleMark + CString(c.text);
        // Both values start at -2, so the checks show that ParseColorCode writes -1 itself for an
        // absent part.
        int fg = -2, bg = -2;
        TOutputWnd::ParseColorCode(text, fg, bg);
        EXPECT_EQ(fg, c.fg);
        EXPECT_EQ(bg, c.bg);
        EXPECT_EQ(text, CString(c.rest));
    }
}

TEST_F(OutputWndTest, ErrorCodeDrawsRedOnWhiteThenPlainLineIsBlackOnBackground)
{
    m_console.AddLine(kConsoleMark + u"04,00Error");
    m_console.AddLine(u"Plain");
    const gf::Pixels px = Paint();
    const int lh = m_console.GetLineHeight();
    const int errorW = TextWidth(u"Error"), plainW = TextWidth(u"Plain");
    // Line 0 is one row above the bottom.
    const int y0 = kH - 2 * lh, y1 = kH - lh;
    // Glyph pixels blend with their cell, so the red count is loose. Exact white pixels must cover
    // at least a third of the band, because the coded background fills the cells behind the text.
    EXPECT_GT(CountNear(px, 0, errorW, y0, y1, RGB(255, 0, 0)), 5);
    EXPECT_GT(Count(px, 0, errorW, y0, y1, RGB(255, 255, 255)), errorW * lh / 3) << "white cells";
    EXPECT_EQ(Count(px, 0, errorW, y0, y1, kConsoleCream), 0);
    // One pixel column at the boundary is skipped; after it, every pixel to the edge is the window
    // background.
    EXPECT_EQ(Count(px, errorW + 1, kW, y0, y1, kConsoleCream), (kW - errorW - 1) * lh)
        << "background after the text";
    // The plain line starts again with colour 1 on the window background.
    EXPECT_GT(CountNear(px, 0, plainW, y1, kH, RGB(0, 0, 0)), 3);
    // The colours do not carry over to the next line.
    EXPECT_EQ(CountNear(px, 0, plainW, y1, kH, RGB(255, 0, 0)), 0);
    EXPECT_EQ(Count(px, 0, plainW, y1, kH, RGB(255, 255, 255)), 0);
    EXPECT_GT(Count(px, 0, plainW, y1, kH, kConsoleCream), plainW * lh / 3);
}

TEST_F(OutputWndTest, TwoCodesSwitchTwiceAndForegroundOnlyKeepsTheBackground)
{
    m_console.AddLine(kConsoleMark + u"00,04Red" + kConsoleMark + u"12Blue");
    const gf::Pixels px = Paint();
    const int y0 = BottomTop();
    const int redW = TextWidth(u"Red"), blueW = TextWidth(u"Blue");
    // White text on red, then blue text on the kept red.
    EXPECT_GT(Count(px, 0, redW, y0, kH, RGB(255, 0, 0)), redW * (kH - y0) / 3);
    EXPECT_GT(CountNear(px, 0, redW, y0, kH, RGB(255, 255, 255)), 3);
    // The second code gives only a foreground, so "Blue" switches to blue glyphs but keeps the red
    // background from the first code.
    EXPECT_EQ(CountNear(px, 0, redW, y0, kH, RGB(0, 0, 255)), 0);
    EXPECT_GT(CountNear(px, redW, redW + blueW, y0, kH, RGB(0, 0, 255)), 3);
    EXPECT_GT(Count(px, redW, redW + blueW, y0, kH, RGB(255, 0, 0)), blueW * (kH - y0) / 3);
    EXPECT_EQ(Count(px, redW, redW + blueW, y0, kH, RGB(255, 255, 255)), 0);
}

TEST_F(OutputWndTest, ForegroundOnlyCodeOnAPlainLineKeepsTheWindowBackground)
{
    m_console.AddLine(kConsoleMark + u"12Text");
    const gf::Pixels px = Paint();
    const int w = TextWidth(u"Text");
    EXPECT_GT(CountNear(px, 0, w, BottomTop(), kH, RGB(0, 0, 255)), 3);
    EXPECT_GT(Count(px, 0, w, BottomTop(), kH, kConsoleCream), w * m_console.GetLineHeight() / 3);
    // A foreground-only code at the start of a line leaves the cells on the window background.
    EXPECT_EQ(Count(px, 0, w, BottomTop(), kH, RGB(0, 0, 0)), 0);
}

TEST_F(OutputWndTest, NumbersAboveFifteenChangeNothingAndALetterSelectsWhite)
{
    m_console.AddLine(kConsoleMark + u"99,99Big");
    m_console.AddLine(kConsoleMark + u"xZed");
    const gf::Pixels px = Paint();
    const int lh = m_console.GetLineHeight();
    const int bigW = TextWidth(u"Big"), zedW = TextWidth(u"Zed");
    EXPECT_GT(CountNear(px, 0, bigW, kH - 2 * lh, kH - lh, RGB(0, 0, 0)), 3) << "colour 1 kept";
    // Codes of 99 are above fifteen and ignored, so the line is drawn in the plain colours.
    EXPECT_GT(Count(px, 0, bigW, kH - 2 * lh, kH - lh, kConsoleCream), bigW * lh / 3) << "background kept";
    // White glyphs on the cream background: only the blue channel tells them apart.
    int whiter = 0;
    // The cream background has blue 240 and white has 255, while red and green are 255 in both. A
    // blue above 244 therefore picks out white glyph pixels.
    for (int y = kH - lh; y < kH; y++)
        for (int x = 0; x < zedW; x++)
            whiter += GetBValue(px.At(x, y)) > 244;
    EXPECT_GT(whiter, 3) << "colour 0";
    EXPECT_EQ(CountNear(px, 0, zedW, kH - lh, kH, RGB(0, 0, 0)), 0);
}

TEST_F(OutputWndTest, ThousandAndFirstLineDropsTheFirst)
{
    for (int i = 0; i <= TOutputWnd::kLineLimit; i++)
    {
        CString line;
        line.Format(u"line %d", i);
        m_console.AddLine(line);
    }
    EXPECT_EQ(m_console.GetLineCount(), 1000);
    EXPECT_EQ(m_console.GetLine(0), CString(u"line 1"));
    EXPECT_EQ(m_console.GetBottomLine(), 999) << "the view follows the end";
    int min = 0, max = 0, pos = 0;
    // The vertical range is counted in line indices, so with 1000 lines the maximum and the thumb
    // are both 999.
    m_console.GetVertScroll(min, max, pos);
    EXPECT_EQ(max, 999);
    EXPECT_EQ(pos, 999);
}

TEST_F(OutputWndTest, ViewScrolledBackKeepsShowingTheSameLine)
{
    for (int i = 0; i < TOutputWnd::kLineLimit; i++)
    {
        CString line;
        line.Format(u"line %d", i);
        m_console.AddLine(line);
    }
    m_console.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 500), 0);
    ASSERT_EQ(m_console.GetBottomLine(), 500);
    m_console.AddLine(u"new");
    EXPECT_EQ(m_console.GetLine(m_console.GetBottomLine()), CString(u"line 500"));
    m_console.AddLine(u"newer");
    EXPECT_EQ(m_console.GetLine(m_console.GetBottomLine()), CString(u"line 500"));

    // Back at the end, the view follows again.
    m_console.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    // SB_BOTTOM puts the view back at the end, so the new line becomes the bottom line.
    m_console.AddLine(u"last");
    EXPECT_EQ(m_console.GetLine(m_console.GetBottomLine()), CString(u"last"));
}

TEST_F(OutputWndTest, VerticalRequests)
{
    for (const char16_t* s : {u"a", u"b", u"c"})
        m_console.AddLine(s);
    struct Step
    {
        int code, thumb, bottom;
    } steps[] = {
        {SB_LINEDOWN, 0, 2},  {SB_PAGEUP, 0, 1},        {SB_LINEUP, 0, 0}, {SB_LINEUP, 0, 0},
        {SB_PAGEDOWN, 0, 1},  {SB_BOTTOM, 0, 2},        {SB_TOP, 0, 0},    {SB_THUMBTRACK, 1, 1},
        {SB_ENDSCROLL, 0, 1}, {SB_THUMBPOSITION, 9, 2},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "code " << s.code);
        m_console.SendMessage(WM_VSCROLL, MAKEWPARAM(s.code, s.thumb), 0);
        EXPECT_EQ(m_console.GetBottomLine(), s.bottom);
    }
}

TEST_F(OutputWndTest, TopShowsLineZeroAtTheBottomEdge)
{
    m_console.AddLine(u"first line");
    m_console.AddLine(u"second line");
    m_console.SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(m_console.GetBottomLine(), 0);
    const gf::Pixels px = Paint();
    const int y0 = BottomTop();
    EXPECT_EQ(Count(px, 0, kW, 0, y0, kConsoleCream), kW * y0) << "empty above line 0";
    EXPECT_GT(CountNear(px, 0, kW, y0, kH, RGB(0, 0, 0)), 3);

    m_console.Clear();
    // After Clear there is no line to show, so the bottom index is -1 and the whole client is
    // background.
    m_console.SendMessage(WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(m_console.GetBottomLine(), -1);
    const gf::Pixels empty = Paint();
    EXPECT_EQ(Count(empty, 0, kW, 0, kH, kConsoleCream), kW * kH);
}

TEST_F(OutputWndTest, HorizontalRangeFollowsTheWidestLine)
{
    CString wide;
    for (int i = 0; i < 80; i++)
        wide += u"W";
    m_console.AddLine(wide);
    Paint();
    const int widest = m_console.GetWidestLine();
    EXPECT_EQ(widest, TextWidth(wide));
    ASSERT_GT(widest, kW);
    int min = -1, max = -1, pos = -1;
    m_console.GetHorzScroll(min, max, pos);
    EXPECT_EQ(min, 0);
    // The horizontal range is in pixels: the widest line minus the client width.
    EXPECT_EQ(max, widest - kW);

    const int step = m_console.GetCharWidth();
    struct Step
    {
        int code, thumb, offset;
    } steps[] = {
        {SB_LINELEFT, 0, 0},    {SB_LINERIGHT, 0, step},    {SB_PAGERIGHT, 0, 2 * step},
        {SB_PAGELEFT, 0, step}, {SB_RIGHT, 0, widest - kW}, {SB_LINERIGHT, 0, widest - kW},
        {SB_THUMBTRACK, 7, 7},  {SB_ENDSCROLL, 0, 7},       {SB_LEFT, 0, 0},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << "code " << s.code);
        m_console.SendMessage(WM_HSCROLL, MAKEWPARAM(s.code, s.thumb), 0);
        EXPECT_EQ(m_console.GetHorzOffset(), s.offset);
        m_console.GetHorzScroll(min, max, pos);
        EXPECT_EQ(pos, s.offset);
    }

    // Shifted left by the offset: the first character's cell starts left of the edge.
    m_console.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    // Wider than the widest line: nothing to scroll, the offset back to 0.
    m_console.MoveWindow(0, 0, widest + 20, kH);
    gf::testing::RunUntilIdle();
    m_console.GetHorzScroll(min, max, pos);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(m_console.GetHorzOffset(), 0);

    m_console.MoveWindow(0, 0, kW, kH);
    m_console.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    // Clear also resets the widest line, the range and the offset.
    m_console.Clear();
    m_console.GetHorzScroll(min, max, pos);
    EXPECT_EQ(max, 0);
    EXPECT_EQ(m_console.GetHorzOffset(), 0);
    EXPECT_EQ(m_console.GetWidestLine(), 0);
}

TEST_F(OutputWndTest, DefaultGuiFontAtCreationAndSetTextFontReplacesIt)
{
    LOGFONT stock{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONT), &stock);
    EXPECT_EQ(m_console.GetLogFont().lfHeight, stock.lfHeight);
    EXPECT_EQ(CString(m_console.GetLogFont().lfFaceName), CString(stock.lfFaceName));
    const int before = m_console.GetLineHeight();

    LOGFONT big = stock;
    // lfHeight may be negative. Multiplying by 3 keeps its sign, and the line height must more
    // than double.
    big.lfHeight = stock.lfHeight * 3;
    m_console.SetTextFont(big);
    EXPECT_EQ(m_console.GetLogFont().lfHeight, big.lfHeight);
    EXPECT_GT(m_console.GetLineHeight(), before * 2);
}

TEST_F(OutputWndTest, IBeamOverTheText)
{
    const HCURSOR ibeam = LoadCursor(nullptr, IDC_IBEAM);
    // The arrow is set first, so the I-beam can only come from the console's WM_SETCURSOR
    // handling, which returns TRUE.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(
        m_console.SendMessage(WM_SETCURSOR, WPARAM(m_console.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
        TRUE);
    EXPECT_EQ(GetCursor(), ibeam);
}

TEST(OutputWndDetached, AddAndClearBeforeTheWindowExistOnlyChangeTheLines)
{
    // No window is created. The line list still fills and clears, and the bottom line follows the
    // end.
    TOutputWnd console;
    console.AddLine(u"one");
    console.AddLine(u"two");
    EXPECT_EQ(console.GetLineCount(), 2);
    EXPECT_EQ(console.GetBottomLine(), 1);
    console.Clear();
    EXPECT_EQ(console.GetLineCount(), 0);
    EXPECT_EQ(console.GetBottomLine(), -1);
}
