/*
 * Replaces the painting of a standard progress control. The constructor derives lighter and darker
 * shades from m_crColor in steps of 51 per channel and creates one pen per shade. WM_PAINT draws
 * through an off-screen CMemDC2 into Paint. Paint fills the panel, frames it in black, asks
 * BarRect for the filled part, fills that with the lightest shade and then draws the bevel lines
 * for the PBS_VERTICAL style in use. The shades and pens come from m_crColor's initial value in
 * the constructor, so assigning m_crColor later changes neither.
 */
#include "ui/controls/MacProgressCtrl.h"

#include "ui/controls/MemDC2.h"
#include "ui/controls/Palette.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace
{
// The system's 3-D shadow colours of the standard light scheme.
constexpr COLORREF kSystemDarkShadow = RGB(105, 105, 105); // COLOR_3DDKSHADOW
constexpr COLORREF kSystemButtonShadow = RGB(160, 160, 160); // COLOR_BTNSHADOW

COLORREF ShadeShifted(COLORREF c, int delta)
{
    // Each channel is shifted and clamped to 0..255. Example: blue RGB(0,0,255) shifted by +51
    // gives (51,51,255).
    auto channel = [delta](int v) { return static_cast<BYTE>(std::clamp(v + delta, 0, 255)); };
    return RGB(channel(GetRValue(c)), channel(GetGValue(c)), channel(GetBValue(c)));
}

// Per channel: b + (a − b) / 2, the difference halved toward zero.
COLORREF ShadeHalfWay(COLORREF a, COLORREF b)
{
    // Example: (105,105,105) and (160,160,160) give 160 + (−55)/2 = 160 − 27 = 133 per channel.
    auto channel = [](int x, int y) { return static_cast<BYTE>(y + (x - y) / 2); };
    return RGB(channel(GetRValue(a), GetRValue(b)), channel(GetGValue(a), GetGValue(b)),
               channel(GetBValue(a), GetBValue(b)));
}

// BevelLines from each point to the next, the last point not drawn.
void BevelLines(CDC* dc, std::initializer_list<POINT> points)
{
    // The first point is only the start, so at least one point is needed.
    auto it = points.begin();
    dc->MoveTo(it->x, it->y);
    for (++it; it != points.end(); ++it)
        dc->LineTo(it->x, it->y);
}
} // namespace

BEGIN_MESSAGE_MAP(CMacProgressCtrl, CProgressCtrl)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
END_MESSAGE_MAP()

CMacProgressCtrl::CMacProgressCtrl()
{
    // With the default blue: Light1 (51,51,255), Light2 (102,102,255), Light3 (153,153,255), Dark1
    // (0,0,204), Dark2 (0,0,153).
    m_crLight1 = ShadeShifted(m_crColor, 51);
    m_crLight2 = ShadeShifted(m_crLight1, 51);
    m_crLight3 = ShadeShifted(m_crLight2, 51);
    m_crDark1 = ShadeShifted(m_crColor, -51);
    m_crDark2 = ShadeShifted(m_crDark1, -51);
    m_crOuterShadow = kSystemDarkShadow;
    m_crButtonShadow = kSystemButtonShadow;
    m_crMiddleShadow = ShadeHalfWay(m_crOuterShadow, m_crButtonShadow);
    // The order of this array must match the Pen enum, since each pen is indexed by its enum
    // value.
    const COLORREF colours[kPenCount] = {m_crColor, m_crLight1,        m_crLight2,       m_crDark1,
                                         m_crDark2, m_crMiddleShadow, m_crButtonShadow, m_crOuterShadow};
    for (int i = 0; i < kPenCount; ++i)
        m_pens[i].CreatePen(PS_SOLID, 1, colours[i]);
}

CMacProgressCtrl::~CMacProgressCtrl()
{
    // Each pen is deleted here; the paint code restores the DC's original pen before this runs.
    for (CPen& pen : m_pens)
        pen.DeleteObject();
}

RECT CMacProgressCtrl::BarRect(const RECT& client) const
{
    // The upper limit is read as two 16-bit halves; below 65536 the high half is 0
    // and the bar is the plain proportion. Larger limits draw as this arithmetic
    // gives, and equal halves divide by 1.
    const auto upper = static_cast<DWORD>(SendMessage(PBM_GETRANGE, FALSE, 0));
    const int u = static_cast<int>(upper & 0xFFFF);
    const int v = static_cast<int>((upper >> 16) & 0xFFFF);
    // Example: range 0..100 gives u = 100, v = 0, divisor 100. Position 25 on a 200-pixel-wide
    // client then gives bar.right = 50.
    const int divisor = u == v ? 1 : u - v;
    // PBM_DELTAPOS with a step of 0 returns the current position without changing it.
    const int pos = static_cast<int>(SendMessage(PBM_DELTAPOS, 0, 0));
    RECT bar = client;
    if (GetWindowLong(m_hWnd, GWL_STYLE) & PBS_VERTICAL)
    {
        // A vertical bar fills from the bottom up. Example: an 80-pixel height at 25 of 100 fills
        // 20 pixels, so top = bottom − 20.
        const float filled = static_cast<float>(pos - v) * static_cast<float>(client.bottom - client.top) /
                             static_cast<float>(divisor);
        bar.top = client.bottom - static_cast<int>(filled);
        // A position below the low half clamps the bar to empty.
        if (bar.top >= bar.bottom)
            bar.top = bar.bottom;
    }
    else
    {
        bar.right = static_cast<int>(static_cast<float>(pos - v) * static_cast<float>(client.right - client.left) /
                                     static_cast<float>(divisor));
        // Same clamp for a horizontal bar: a non-positive width becomes empty.
        if (bar.right <= bar.left)
            bar.right = bar.left;
    }
    return bar;
}

void CMacProgressCtrl::DrawHorizontalBevel(CDC* dc, const RECT& bar)
{
    const int l = bar.left, t = bar.top, r = bar.right, b = bar.bottom;
    // Light lines make the top and bottom highlights, dark lines the lower and right edges.
    // SetPixel adds the single corner pixels at the rounded left end.
    dc->SelectObject(m_pens[kPenLight1].m_hObject);
    BevelLines(dc, {{l + 2, b - 4}, {r - 2, b - 4}});
    BevelLines(dc, {{l + 2, t + 2}, {r - 2, t + 2}});
    dc->SetPixel(l + 1, b - 3, m_crLight1);
    dc->SetPixel(l + 1, t + 1, m_crLight1);
    dc->SelectObject(m_pens[kPenLight2].m_hObject);
    BevelLines(dc, {{l + 2, b - 5}, {r - 3, b - 5}, {r - 3, t + 3}, {l + 1, t + 3}});
    dc->SetPixel(l + 1, b - 4, m_crLight2);
    dc->SetPixel(l + 1, t + 2, m_crLight2);
    dc->SelectObject(m_pens[kPenColor].m_hObject);
    BevelLines(dc, {{l, b - 1}, {l, t}, {l + 2, t}});
    dc->SetPixel(l + 1, b - 2, m_crColor);
    BevelLines(dc, {{l + 2, b - 3}, {r - 2, b - 3}});
    BevelLines(dc, {{l + 2, t + 1}, {r - 1, t + 1}});
    dc->SelectObject(m_pens[kPenDark1].m_hObject);
    BevelLines(dc, {{l + 2, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
    BevelLines(dc, {{l + 2, t}, {r, t}});
    dc->SetPixel(l + 1, b - 1, m_crDark1);
    dc->SelectObject(m_pens[kPenDark2].m_hObject);
    BevelLines(dc, {{l + 2, b - 1}, {r - 1, b - 1}, {r - 1, t}});
    dc->SelectObject(m_pens[kPenMiddleShadow].m_hObject);
    // These two columns lie right of the bar's right edge, at r and r+1, and draw a shadow past
    // the filled end.
    BevelLines(dc, {{r, t}, {r, b}});
    dc->SelectObject(m_pens[kPenButtonShadow].m_hObject);
    BevelLines(dc, {{r + 1, t}, {r + 1, b}});
}

void CMacProgressCtrl::DrawVerticalBevel(CDC* dc, const RECT& bar)
{
    const int l = bar.left, t = bar.top, r = bar.right, b = bar.bottom;
    // A bar of 3 pixels or less in height has no room for the bevel. It is drawn as a plain
    // rectangle, with a Dark1 outline and a colour fill.
    if (b - t <= 3)
    {
        CBrush body(m_crColor);
        dc->SelectObject(m_pens[kPenDark1].m_hObject);
        HGDIOBJ old = dc->SelectObject(body.m_hObject);
        dc->Rectangle(&bar);
        // Only the brush is restored here; Paint restores the pen when this returns.
        dc->SelectObject(old);
        return;
    }
    // Colour, Light1 and Light2 columns run up both sides; Dark1 and Dark2 close the bottom and
    // right edges.
    dc->SelectObject(m_pens[kPenColor].m_hObject);
    BevelLines(dc, {{l, t + 1}, {l, t}, {r, t}});
    BevelLines(dc, {{l + 1, b - 2}, {l + 1, t + 1}});
    BevelLines(dc, {{r - 3, b - 3}, {r - 3, t + 1}});
    dc->SetPixel(r - 2, t + 1, m_crColor);
    dc->SelectObject(m_pens[kPenLight1].m_hObject);
    BevelLines(dc, {{l + 2, b - 3}, {l + 2, t + 1}});
    BevelLines(dc, {{r - 4, b - 3}, {r - 4, t + 1}});
    dc->SetPixel(l + 1, t + 1, m_crLight1);
    dc->SetPixel(r - 3, t + 1, m_crLight1);
    dc->SelectObject(m_pens[kPenLight2].m_hObject);
    BevelLines(dc, {{l + 3, b - 3}, {l + 3, t + 1}});
    BevelLines(dc, {{r - 5, b - 3}, {r - 5, t + 1}});
    dc->SetPixel(l + 2, t + 1, m_crLight2);
    dc->SetPixel(r - 4, t + 1, m_crLight2);
    dc->SelectObject(m_pens[kPenDark1].m_hObject);
    BevelLines(dc, {{l, b - 1}, {l, t + 1}});
    BevelLines(dc, {{l + 2, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
    dc->SetPixel(r - 1, t + 1, m_crDark1);
    dc->SelectObject(m_pens[kPenDark2].m_hObject);
    BevelLines(dc, {{l + 1, b - 1}, {r - 1, b - 1}, {r - 1, t + 1}});
}

void CMacProgressCtrl::Paint(CDC* dc, const RECT& client)
{
    // The panel and its black frame are drawn even when nothing is filled.
    dc->FillSolidRect(&client, gf::theme::kPanel);
    {
        CBrush black(RGB(0, 0, 0));
        ::FrameRect(dc->m_hDC, &client, static_cast<HBRUSH>(black.m_hObject));
    }
    const RECT bar = BarRect(client);
    const bool vertical = GetWindowLong(m_hWnd, GWL_STYLE) & PBS_VERTICAL;
    if (vertical ? bar.top == bar.bottom : bar.right == bar.left)
        return;
    dc->FillSolidRect(&bar, m_crLight3);
    // The previous pen is kept, so the bevel functions can switch pens freely; it is restored
    // afterwards.
    HGDIOBJ oldPen = dc->SelectObject(m_pens[kPenColor].m_hObject);
    if (vertical)
        DrawVerticalBevel(dc, bar);
    else
        DrawHorizontalBevel(dc, bar);
    dc->SelectObject(oldPen);
}

LRESULT CMacProgressCtrl::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        Paint(&dc, client);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
