/*
 * Stores, draws and scrolls the lines of the script editor's console. AddLine and Clear change the
 * stored lines and the bottom-line index, then repaint. OnPaint walks upward from the bottom line,
 * and DrawLine splits each line at its colour codes through ParseColorCode, measures each piece
 * with PieceWidth and grows the widest-line width that UpdateHorzScroll turns into the horizontal
 * range. The scroll ranges and positions live only in fields, which GetVertScroll and
 * GetHorzScroll read back; the scroll handlers change the bottom line or the pixel offset and
 * repaint. Line height and character width match the font only after SetTextFont, which OnCreate
 * calls.
 */
#include "scripting/OutputWnd.h"

#include "platform/gdi/DC.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace
{
// The colour codes' numbers index this table. Entry 1 (black) is the default text colour, and
// PaletteColor falls back to it for an index outside 0..15.
const COLORREF kOwPalette[16] = {
    RGB(255, 255, 255), RGB(0, 0, 0),     RGB(0, 0, 128),     RGB(0, 128, 0),
    RGB(255, 0, 0),     RGB(128, 0, 0),   RGB(128, 0, 128),   RGB(128, 128, 0),
    RGB(255, 255, 0),   RGB(0, 255, 0),   RGB(0, 128, 128),   RGB(0, 255, 255),
    RGB(0, 0, 255),     RGB(255, 0, 255), RGB(128, 128, 128), RGB(192, 192, 192),
};

bool OwIsDigit(TCHAR c)
{
    return c >= '0' && c <= '9';
}

// The decimal value of the characters; a character that is not a digit counts as 0.
int OwNumber(const CString& text, int count)
{
    int value = 0;
    // Stops at count or at the end of the text, whichever comes first; for example "12a" with
    // count 2 gives 12.
    for (int i = 0; i < count && i < text.GetLength(); i++)
        value = value * 10 + (OwIsDigit(text[i]) ? text[i] - '0' : 0);
    return value;
}
} // namespace

BEGIN_MESSAGE_MAP(TOutputWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
END_MESSAGE_MAP()

TOutputWnd::TOutputWnd() : m_clrBackground(RGB(255, 255, 240))
{
    // OnSetCursor shows this I-beam everywhere outside the scroll bars.
    m_hCursor = LoadCursor(nullptr, IDC_IBEAM);
}

TOutputWnd::~TOutputWnd() = default;

COLORREF TOutputWnd::PaletteColor(int index)
{
    return index >= 0 && index < 16 ? kOwPalette[index] : kOwPalette[1];
}

int TOutputWnd::OnCreate(LPCREATESTRUCT)
{
    // Starts from the stock GUI font, which SetTextFont measures, and clears the scroll state.
    LOGFONT font{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(LOGFONT), &font);
    SetTextFont(font);
    SetVertRange(0, 0);
    SetVertPos(0);
    SetHorzRange(0, 0);
    SetHorzPos(0);
    return 0;
}

void TOutputWnd::SetTextFont(const LOGFONT& font)
{
    m_Font.DeleteObject();
    m_Font.CreateFontIndirect(&font);
    m_LogFont = font;
    // The metrics come from the screen DC with the new font selected. When the DC or the metrics
    // cannot be had, they keep their previous values (8 and 16 at first). Each is at least 1
    // pixel, so OnPaint's upward step always moves.
    HDC screen = ::GetDC(nullptr);
    if (screen)
    {
        HGDIOBJ old = ::SelectObject(screen, m_Font.m_hObject);
        TEXTMETRIC tm{};
        if (::GetTextMetrics(screen, &tm))
        {
            m_nCharWidth = std::max<int>(1, tm.tmAveCharWidth);
            m_nLineHeight = std::max<int>(1, tm.tmHeight);
        }
        ::SelectObject(screen, old);
        ::ReleaseDC(nullptr, screen);
    }
    // Before the window exists only the font and metrics are stored; after that the horizontal
    // range and the whole window are redone.
    if (m_hWnd)
    {
        UpdateHorzScroll();
        Invalidate(TRUE);
    }
}

void TOutputWnd::AddLine(const CString& text)
{
    m_Lines.Add(text);
    // Past kLineLimit the oldest line is dropped, which shifts every index down by one.
    if (m_Lines.GetSize() > kLineLimit)
    {
        // The same line stays at the bottom.
        m_Lines.RemoveAt(0);
        m_nBottomLine--;
    }
    const int count = GetLineCount();
    if (m_hWnd)
        SetVertRange(0, count - 1);
    // Follows new lines only when the bottom line was the last one before this add (now count - 2)
    // or the console was empty (-1). Example: 1000 lines with bottom 999; the add makes 1001, the
    // drop brings it back to 1000 and the bottom to 998, which is count - 2, so the bottom becomes
    // 999 and the new line shows. A console scrolled up stays where it is.
    if (m_nBottomLine == count - 2 || m_nBottomLine == -1)
    {
        m_nBottomLine = std::min(count - 1, m_nBottomLine + 1);
        if (m_hWnd)
            SetVertPos(m_nBottomLine);
    }
    // Paints at once instead of waiting for the message loop, so each line shows as soon as it is
    // added.
    if (m_hWnd)
        RepaintNow();
}

void TOutputWnd::Clear()
{
    m_Lines.RemoveAll();
    // Later paints rebuild the widest width from nothing, so the horizontal range can shrink
    // again.
    m_nWidestLine = 0;
    m_nBottomLine = -1;
    if (!m_hWnd)
        return;
    UpdateHorzScroll();
    // A range of 0..-1 means no lines.
    SetVertRange(0, -1);
    Invalidate(TRUE);
    UpdateWindow();
}

void TOutputWnd::ScrollToLine(int line)
{
    // -1 is allowed and paints an empty console.
    m_nBottomLine = std::clamp(line, -1, GetLineCount() - 1);
    SetVertPos(m_nBottomLine);
    if (m_hWnd)
        RepaintNow();
}

void TOutputWnd::UpdateHorzScroll()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    // Example: a widest line of 900 pixels in a 600-pixel client gives a range of 0..300. Text
    // narrower than the client resets the offset to 0.
    const int max = m_nWidestLine - (client.right - client.left);
    if (max <= 0)
        m_nHorzOffset = 0;
    SetHorzRange(0, std::max(max, 0));
    SetHorzPos(m_nHorzOffset);
}

void TOutputWnd::ParseColorCode(CString& text, int& fg, int& bg)
{
    fg = -1;
    bg = -1;
    text.Delete(0); // the marker
    const int n = text.GetLength();
    if (n == 0)
        return;
    // Looks for a comma after one or two digits to tell "fg,bg" from a bare "fg". Example: after
    // the marker, "4,12abc" gives fg 4 and drops "4,", then bg 12, leaving "abc"; "12abc" gives fg
    // 12 and leaves "abc".
    int before = -1; // characters before a comma
    if (n >= 2 && text[1] == ',')
        before = 1;
    else if (n >= 3 && OwIsDigit(text[1]) && text[2] == ',')
        before = 2;
    if (before > 0)
    {
        fg = OwNumber(text, before);
        text.Delete(0, before + 1);
        const int rest = text.GetLength();
        if (rest == 0)
            return;
        // The background takes two characters when the second is a digit, otherwise one.
        const int take = rest >= 2 && OwIsDigit(text[1]) ? 2 : 1;
        bg = OwNumber(text, take);
        text.Delete(0, take);
        return;
    }
    // Without a comma the foreground is read the same way and bg stays -1.
    const int take = n >= 2 && OwIsDigit(text[1]) ? 2 : 1;
    fg = OwNumber(text, take);
    text.Delete(0, take);
}

int TOutputWnd::PieceWidth(CDC* dc, const CString& piece) const
{
    // The low two bits of lfPitchAndFamily hold the pitch. A fixed-pitch piece is its character
    // count times the average width; other fonts are measured on the DC.
    if ((m_LogFont.lfPitchAndFamily & 0x03) == FIXED_PITCH)
        return piece.GetLength() * m_nCharWidth;
    return dc->GetTextExtent(piece).cx;
}

void TOutputWnd::DrawLine(CDC* dc, const CString& line, int x, int y)
{
    CString text = line;
    const int startX = x;
    // Each pass draws the text before the next marker, then parses the code at the front of what
    // remains and sets the colours for what follows. Numbers outside 0..15 leave the colour
    // unchanged.
    for (int marker = text.Find(kMarker); marker >= 0; marker = text.Find(kMarker))
    {
        if (marker > 0)
        {
            const CString piece = text.Left(marker);
            dc->TextOut(x, y, piece);
            x += PieceWidth(dc, piece);
            text.Delete(0, marker);
        }
        int fg = -1, bg = -1;
        ParseColorCode(text, fg, bg);
        if (fg >= 0 && fg < 16)
            dc->SetTextColor(kOwPalette[fg]);
        if (bg >= 0 && bg < 16)
            dc->SetBkColor(kOwPalette[bg]);
    }
    // Draws the text after the last code, then fills the rest of the row with the background,
    // because OPAQUE text covers only its own extent.
    dc->TextOut(x, y, text);
    x += PieceWidth(dc, text);
    RECT client;
    GetClientRect(&client);
    if (x < client.right)
        dc->FillSolidRect(x, y, client.right - x, m_nLineHeight, m_clrBackground);

    // Widths are learned only while lines are painted, so the horizontal range grows as wider
    // lines come into view.
    const int width = x - startX;
    if (width > m_nWidestLine)
    {
        m_nWidestLine = width;
        UpdateHorzScroll();
    }
}

void TOutputWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CDC* dc = CDC::FromHandle(hdc);
    RECT client;
    GetClientRect(&client);
    CFont* oldFont = dc->SelectObject(&m_Font);
    dc->SetBkMode(OPAQUE);
    // An empty console (bottom -1), or a bottom index past the lines, paints only the background.
    if (m_nBottomLine < 0 || m_nBottomLine >= GetLineCount())
    {
        dc->FillSolidRect(&client, m_clrBackground);
    }
    else
    {
        // Lines are laid bottom-up from the client's bottom edge and shifted left by the
        // horizontal offset.
        const int x = client.left - m_nHorzOffset;
        int y = client.bottom;
        int i = m_nBottomLine;
        for (; i >= 0; i--)
        {
            // The colours are reset for each line, so a code never carries into the next line.
            dc->SetTextColor(kOwPalette[m_nDefaultColor]);
            dc->SetBkColor(m_clrBackground);
            y -= m_nLineHeight;
            DrawLine(dc, m_Lines[i], x, y);
            // The line that crosses the top edge is still drawn, and then drawing stops.
            if (y < 0)
                break;
        }
        // When the lines run out before the top, the gap above the first line is filled.
        if (i < 0 && y >= 0 && y > client.top)
            dc->FillSolidRect(client.left, client.top, client.right - client.left, y - client.top,
                              m_clrBackground);
    }
    dc->SelectObject(oldFont);
    ::EndPaint(m_hWnd, &ps);
}

void TOutputWnd::OnSize(UINT, int, int)
{
    UpdateHorzScroll();
    SetVertRange(0, GetLineCount() - 1);
}

LRESULT TOutputWnd::OnVScroll(WPARAM wParam, LPARAM)
{
    const int count = GetLineCount();
    switch (LOWORD(wParam))
    {
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        // Line steps and page steps both move the bottom line by one.
        if (m_nBottomLine < count - 1)
            ScrollToLine(m_nBottomLine + 1);
        break;
    case SB_LINEUP:
    case SB_PAGEUP:
        if (m_nBottomLine > 0)
            ScrollToLine(m_nBottomLine - 1);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        // The thumb position is the signed 16-bit high word of wParam.
        ScrollToLine(short(HIWORD(wParam)));
        break;
    case SB_TOP:
        ScrollToLine(count > 0 ? 0 : -1);
        break;
    case SB_BOTTOM:
        ScrollToLine(count - 1);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT TOutputWnd::OnHScroll(WPARAM wParam, LPARAM)
{
    const int max = m_nHorzMax;
    switch (LOWORD(wParam))
    {
    case SB_LINERIGHT:
    case SB_PAGERIGHT:
        // Line and page steps move by one average character width, kept between 0 and the range's
        // maximum.
        m_nHorzOffset = std::min(m_nHorzOffset + m_nCharWidth, max);
        break;
    case SB_LINELEFT:
    case SB_PAGELEFT:
        m_nHorzOffset = std::max(m_nHorzOffset - m_nCharWidth, 0);
        break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION:
        m_nHorzOffset = short(HIWORD(wParam));
        break;
    case SB_LEFT:
        m_nHorzOffset = 0;
        break;
    case SB_RIGHT:
        m_nHorzOffset = max;
        break;
    default:
        break;
    }
    SetHorzPos(m_nHorzOffset);
    Invalidate(TRUE);
    return 0;
}

LRESULT TOutputWnd::OnSetCursor(WPARAM wParam, LPARAM lParam)
{
    // Over the scroll bars, or when no cursor was loaded, the default handling chooses the cursor.
    const int hit = short(LOWORD(lParam));
    if (hit == HTVSCROLL || hit == HTHSCROLL || !m_hCursor)
        return DefWindowProc(WM_SETCURSOR, wParam, lParam);
    SetCursor(m_hCursor);
    return TRUE;
}

// RDW_UPDATENOW paints before returning, unlike Invalidate.
void TOutputWnd::RepaintNow()
{
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

// The scroll setters only store values; no scroll bar is touched here.
void TOutputWnd::SetVertRange(int min, int max)
{
    m_nVertMin = min;
    m_nVertMax = max;
}

void TOutputWnd::SetVertPos(int pos)
{
    m_nVertPos = pos;
}

void TOutputWnd::SetHorzRange(int min, int max)
{
    m_nHorzMin = min;
    m_nHorzMax = max;
}

void TOutputWnd::SetHorzPos(int pos)
{
    m_nHorzPos = pos;
}

void TOutputWnd::GetVertScroll(int& min, int& max, int& pos) const
{
    min = m_nVertMin;
    max = m_nVertMax;
    pos = m_nVertPos;
}

void TOutputWnd::GetHorzScroll(int& min, int& max, int& pos) const
{
    min = m_nHorzMin;
    max = m_nHorzMax;
    pos = m_nHorzPos;
}
