// The dark scroll bar: layout, hit test, tracking loop and painting.

#include "ui/controls/BlackScrollBar.h"

#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>
#include <climits>

namespace
{
constexpr COLORREF kSizeBox = RGB(80, 85, 100);
constexpr COLORREF kBackFrom = RGB(115, 117, 132);
constexpr COLORREF kBackTo = RGB(156, 158, 173);
constexpr COLORREF kArrowFrom = RGB(173, 182, 189);
constexpr COLORREF kArrowTo = RGB(140, 150, 156);
constexpr COLORREF kEdge = RGB(57, 69, 82);
constexpr COLORREF kArrowInner = RGB(156, 158, 173);
constexpr COLORREF kGlyph = RGB(64, 64, 64);
constexpr COLORREF kGlyphInactive = RGB(70, 75, 100);
constexpr COLORREF kThumb = RGB(86, 152, 233);
constexpr COLORREF kThumbLight = RGB(132, 168, 199);
constexpr COLORREF kThumbCorner = RGB(115, 125, 140);
constexpr COLORREF kGrip = RGB(80, 85, 100);

void Fill(HDC dc, const RECT& r, COLORREF c)
{
    // Empty rectangles draw nothing. Each call creates its own brush and deletes it afterwards.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH b = CreateSolidBrush(c);
    FillRect(dc, &r, b);
    DeleteObject(b);
}

void FrameIn(HDC dc, const RECT& r, COLORREF c)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    HBRUSH b = CreateSolidBrush(c);
    FrameRect(dc, &r, b);
    DeleteObject(b);
}

RECT Deflated(RECT r, int d)
{
    // A negative inflate shrinks the rectangle by d on every side.
    InflateRect(&r, -d, -d);
    return r;
}

// The rectangle from along a to along b, across the whole bar.
RECT Span(const CBlackScrollBar::Layout& l, int a, int b)
{
    return l.vertical ? RECT{l.crossStart, a, l.crossEnd, b} : RECT{a, l.crossStart, b, l.crossEnd};
}

// A filled triangle pointing away from the bar's middle: up/left for the first arrow.
void Glyph(HDC dc, const RECT& arrow, bool vertical, bool first, COLORREF colour)
{
    const int w = arrow.right - arrow.left, h = arrow.bottom - arrow.top;
    const int side = std::min(w, h);
    // Arrows shorter than 6 pixels get no glyph. A side of 16 gives size 12 and half 4, so the
    // first arrow's tip sits 3 above the centre with an 8-wide base 4 below it.
    if (side < 6)
        return;
    const int size = side - 4;
    const int cx = (arrow.left + arrow.right) / 2, cy = (arrow.top + arrow.bottom) / 2;
    const int half = std::max(1, size / 3); // the triangle's height; its base is twice that
    POINT p[3];
    if (vertical)
    {
        const int tip = first ? cy - half / 2 - 1 : cy + half / 2 + 1;
        const int base = first ? tip + half : tip - half;
        p[0] = {cx, tip};
        p[1] = {cx - half, base};
        p[2] = {cx + half, base};
    }
    else
    {
        const int tip = first ? cx - half / 2 - 1 : cx + half / 2 + 1;
        const int base = first ? tip + half : tip - half;
        p[0] = {tip, cy};
        p[1] = {base, cy - half};
        p[2] = {base, cy + half};
    }
    HBRUSH b = CreateSolidBrush(colour);
    // A pen of the same colour makes the outline match the fill.
    HPEN pen = CreatePen(PS_SOLID, 1, colour);
    HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, pen);
    Polygon(dc, p, 3);
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(pen);
}
} // namespace

// Range and position messages are intercepted so this code controls redrawing and can report the
// drag position. A double click is handled like a press.
BEGIN_MESSAGE_MAP(CBlackScrollBar, CScrollBar)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgndMessage)
ON_MESSAGE(WM_ENABLE, OnEnableMessage)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenuMessage)
ON_MESSAGE(WM_SETFOCUS, OnSetFocusMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnButtonDown)
ON_MESSAGE(SBM_SETSCROLLINFO, OnSetScrollInfo)
ON_MESSAGE(SBM_GETSCROLLINFO, OnGetScrollInfo)
ON_MESSAGE(WM_REFLECT_BASE + WM_HSCROLL, OnReflectedScroll)
ON_MESSAGE(WM_REFLECT_BASE + WM_VSCROLL, OnReflectedScroll)
END_MESSAGE_MAP()

CBlackScrollBar::~CBlackScrollBar()
{
    // A tracking loop still running up the stack must not touch this object again.
    if (m_alive)
        *m_alive = false;
    // The tracking state is owned here and may still be set if the object goes while a loop runs.
    delete m_tracking;
    m_tracking = nullptr;
}

BOOL CBlackScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    // The system scroll bar class keeps the range, page and position, which DefWindowProc reads
    // and writes for this code.
    return CWnd::Create(u"ScrollBar", nullptr, style | WS_CHILD, rect, parent, id);
}

int CBlackScrollBar::MulDiv(int a, int b, int c)
{
    // A zero divisor gives -1. Otherwise the magnitudes are divided with rounding half away from
    // zero: 7·1/2 gives 4 and −7·1/2 gives −4. A magnitude above INT_MAX also gives -1.
    if (c == 0)
        return -1;
    long long num = static_cast<long long>(a) * b;
    long long den = c;
    const bool negative = (num < 0) != (den < 0);
    num = num < 0 ? -num : num;
    den = den < 0 ? -den : den;
    const long long q = (num + den / 2) / den;
    if (q > INT_MAX)
        return -1;
    return static_cast<int>(negative ? -q : q);
}

CBlackScrollBar::Layout CBlackScrollBar::Calc(const RECT& client, bool vertical, int min, int max, int page, int pos)
{
    Layout l;
    l.client = client;
    l.vertical = vertical;
    // Sound ranges only: an inverted range is empty, a page never exceeds the range.
    if (max < min)
        max = min;
    const long long range = static_cast<long long>(max) - min + 1;
    page = static_cast<int>(std::clamp<long long>(page, 0, std::min<long long>(range, INT_MAX)));
    l.min = min;
    l.max = max;
    l.page = page;
    l.pos = pos;
    l.start = vertical ? client.top : client.left;
    l.end = vertical ? client.bottom : client.right;
    l.crossStart = vertical ? client.left : client.top;
    l.crossEnd = vertical ? client.right : client.bottom;
    // For example, a vertical bar 200 high with a = 17: each arrow is 17 long, with arrow1End 17
    // and arrow2Start 183.
    const int a = GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    l.thumbLength = 2 * a;
    // A bar shorter than two arrows splits its length evenly between them.
    const int h = std::max(0, std::min((l.end - l.start) / 2, a));
    l.arrow1End = l.start + h;
    l.arrow2Start = l.end - h;
    const int r = static_cast<int>(std::min<long long>(range, INT_MAX));
    if (page && r)
        l.thumbLength = std::max(MulDiv(l.end - l.start - 2 * h, page, r), a);
    l.travelStart = l.start + h;
    // In the example the track is 200 − (17 + 17 + 17) = 149.
    l.trackLength = l.end - (l.thumbLength + l.travelStart + h);
    const int pageOrOne = std::max(page, 1);
    // When the page covers the whole range, the thumb sits one pixel before the travel start.
    if (r == pageOrOne)
        l.thumbStart = l.travelStart - 1;
    else
    {
        const long long offset = std::clamp<long long>(static_cast<long long>(pos) - min, 0, INT_MAX);
        // In the example, pos 45 gives MulDiv(45, 149, 90) = 75 (74.5 rounded up), and 17 more
        // makes 92. A pos below min counts as min.
        l.thumbStart = MulDiv(static_cast<int>(offset), l.trackLength, r - pageOrOne) + l.travelStart;
    }
    l.thumbEnd = l.thumbStart + l.thumbLength;
    l.savedThumbStart = l.thumbStart;
    return l;
}

int CBlackScrollBar::HitTest(const Layout& l, int v)
{
    // Arrows are tested first, so any overlap with the thumb counts as an arrow.
    if (v < l.arrow1End)
        return HitArrow1;
    if (v >= l.arrow2Start)
        return HitArrow2;
    if (v < l.thumbStart)
        return HitPageBefore;
    if (v < l.thumbEnd)
        return HitThumb;
    return HitPageAfter;
}

int CBlackScrollBar::PositionAt(const Layout& l, int p)
{
    if (p < l.travelStart)
        return l.min;
    if (p < l.travelStart + l.trackLength)
        return l.min + MulDiv(l.max - l.min - (l.page ? l.page - 1 : 0), p - l.travelStart, l.trackLength);
    return l.page ? l.max - l.page + 1 : l.max;
}

void CBlackScrollBar::RecalcLayout()
{
    if (!m_hWnd)
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The values come from the system scroll bar through DefWindowProc, bypassing
    // OnGetScrollInfo's drag override.
    DefWindowProc(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(&si));
    RECT client;
    GetClientRect(&client);
    // Calc returns a fresh layout, so the last hit is carried across by hand.
    const int lastHit = m_layout.lastHit;
    m_layout = Calc(client, (GetWindowLong(m_hWnd, GWL_STYLE) & SBS_VERT) != 0, si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos);
    m_layout.lastHit = lastHit;
}

void CBlackScrollBar::Notify(int code, int pos)
{
    const UINT message = m_layout.vertical ? WM_VSCROLL : WM_HSCROLL;
    ::SendMessage(::GetParent(m_hWnd), message, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CBlackScrollBar::OnSetScrollInfo(WPARAM wParam, LPARAM lParam)
{
    // The system is told not to redraw, so the bar only ever shows its own painting, and only when
    // redrawing was asked for.
    const LRESULT result = DefWindowProc(SBM_SETSCROLLINFO, FALSE, lParam);
    if (wParam)
    {
        Invalidate(FALSE);
        UpdateWindow();
    }
    return result;
}

LRESULT CBlackScrollBar::OnGetScrollInfo(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(SBM_GETSCROLLINFO, wParam, lParam);
    auto* si = reinterpret_cast<SCROLLINFO*>(lParam);
    // During a thumb drag the track position reported is the one the drag has reached.
    if (si && (si->fMask & SIF_TRACKPOS) && m_tracking && m_tracking->thumbDrag)
        si->nTrackPos = m_tracking->newPos;
    return result;
}

LRESULT CBlackScrollBar::OnEnableMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_ENABLE, wParam, lParam);
    // After the default handling the bar repaints with its own look.
    Invalidate(FALSE);
    return result;
}

LRESULT CBlackScrollBar::OnContextMenuMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProc(WM_CONTEXTMENU, wParam, lParam);
    Invalidate(FALSE);
    return result;
}

void CBlackScrollBar::RepaintNow()
{
    // Repaints synchronously, so the thumb keeps up inside the modal loop.
    Invalidate(FALSE);
    UpdateWindow();
}

LRESULT CBlackScrollBar::OnButtonDown(WPARAM wParam, LPARAM lParam)
{
    // wParam carries the key flags, so Shift can change how the thumb is grabbed.
    RunTracking(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), static_cast<UINT>(wParam));
    return 0;
}

void CBlackScrollBar::MoveThumb(int p, bool& alive)
{
    Tracking& t = *m_tracking;
    // An unchanged thumb start sends and repaints nothing.
    if (p == t.prevThumbStart)
        return;
    t.prevThumbStart = p;
    m_layout.thumbStart = p;
    m_layout.thumbEnd = p + m_layout.thumbLength;
    // Back at the start the thumb stands for the position the drag began with.
    const int pos = p == m_layout.savedThumbStart ? t.startPos : PositionAt(m_layout, p);
    t.newPos = pos;
    // Parents are told only when the position actually changes, and after that call the object may
    // be gone.
    if (pos != t.prevPos)
    {
        t.prevPos = pos;
        Notify(SB_THUMBTRACK, pos);
        if (!alive)
            return;
    }
    RepaintNow();
}

void CBlackScrollBar::RunTracking(CPoint pt, UINT flags)
{
    if (m_tracking)
        return; // one tracking loop per bar
    // The layout is refreshed from the current scroll info before the press is classified.
    RecalcLayout();
    Layout& l = m_layout;
    const int v = l.vertical ? pt.y : pt.x;
    const int hit = HitTest(l, v);
    l.lastHit = hit;
    HWND self = m_hWnd;
    bool alive = true;
    // m_alive always points at the innermost running loop's flag. The destructor clears it, and
    // leave restores the outer one.
    bool* outerAlive = m_alive;
    m_alive = &alive;
    auto leave = [&] {
        // Only while the object lives: its members and the outer loop's flag are its own.
        if (alive)
            m_alive = outerAlive;
    };
    // The window went while the object stays: the loop's state goes, nothing more is sent.
    auto abandon = [&] {
        if (!alive)
            return;
        // The nesting count never drops below zero.
        m_nesting = std::max(0, m_nesting - 1);
        delete m_tracking;
        m_tracking = nullptr;
        leave();
    };
    m_tracking = new Tracking;
    Tracking& t = *m_tracking;
    t.hwnd = self;
    t.layout = &m_layout;
    t.rect = l.client;
    t.startPos = l.pos;
    t.prevPos = t.newPos = l.pos;
    if (hit == HitArrow1 || hit == HitArrow2)
    {
        t.command = hit == HitArrow1 ? SB_LINEUP : SB_LINEDOWN;
        // The arrow's span is the area where the repeat continues.
        t.rect = hit == HitArrow1 ? Span(l, l.start, l.arrow1End) : Span(l, l.arrow2Start, l.end);
    }
    else
    {
        // On a track press the thumb's start is placed one thumb metric before the pointer and
        // clamped to the travel. For example, with a metric of 17, v = 120 gives 103.
        const int thumbMetric = GetSystemMetrics(l.vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
        const int travelEnd = l.travelStart + std::max(0, l.trackLength);
        l.savedThumbStart = l.thumbStart;
        bool jumped = false;
        if (hit != HitThumb && l.thumbLength < l.arrow2Start - l.arrow1End)
        {
            // A press on the track never pages: the thumb jumps under the pointer and the drag starts there.
            const int p = std::clamp(v - thumbMetric, l.travelStart, travelEnd);
            l.thumbStart = p;
            l.thumbEnd = p + l.thumbLength;
            t.newPos = t.prevPos = PositionAt(l, p);
            jumped = true;
        }
        if (l.thumbLength >= l.arrow2Start - l.arrow1End)
        {
            // A thumb filling the track cannot be dragged.
            delete m_tracking;
            m_tracking = nullptr;
            leave();
            return;
        }
        t.command = 4;
        t.thumbDrag = TRUE;
        const int thickness = l.crossEnd - l.crossStart;
        // The drag area is the bar grown by two thumb metrics along it and eight thicknesses
        // across it. Beyond it the thumb returns to where the drag began.
        t.rect = l.client;
        if (l.vertical)
            InflateRect(&t.rect, 8 * thickness, 2 * thumbMetric);
        else
            InflateRect(&t.rect, 2 * thumbMetric, 8 * thickness);
        t.prevThumbStart = l.thumbStart;
        // Normally the grab point is kept: a thumb at 75 grabbed at 80 gives −5. With Shift held,
        // the thumb centres on the pointer.
        t.offset = (flags & MK_SHIFT) ? -l.thumbLength / 2 : l.thumbStart - v;
        if (jumped)
            t.startPos = l.pos; // taken back beyond the drag rectangle: where it stood before the press
        // The first track notification goes out before the loop, and it may destroy the object.
        Notify(SB_THUMBTRACK, t.newPos);
        if (!alive)
            return;
        RepaintNow();
    }
    ++m_nesting;
    SetCapture();
    // The first repeat comes after four fifths of the double-click time, and later ones every
    // tenth of it: 400 ms and then 50 ms for 500 ms.
    const UINT doubleClick = GetDoubleClickTime();
    if (!t.thumbDrag)
    {
        // A press on an arrow sends its command once at once, and only if the press lies within
        // the arrow's span.
        t.inside = PtInRect(&t.rect, pt);
        if (t.inside)
        {
            t.timer = SetTimer(kRepeatTimer, doubleClick * 4 / 5, nullptr);
            Notify(t.command, 0);
            if (!alive)
                return;
            RepaintNow();
        }
    }
    MSG msg;
    // The loop ends when this object dies or the bar loses capture.
    while (alive && ::GetCapture() == self)
    {
        const BOOL got = ::GetMessage(&msg, nullptr, 0, 0);
        if (got == 0)
        {
            // The program is ending: the outer loop must see the quit too.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A GetMessage failure ends tracking as if the button had been released.
        if (got < 0)
            break;
        bool ended = false;
        if (msg.hwnd == self && msg.message == WM_TIMER && msg.wParam == kRepeatTimer)
        {
            // The timer repeats the command only while the pointer is on the arrow.
            if (!t.thumbDrag && t.inside)
            {
                Notify(t.command, 0);
                if (!alive)
                    return;
                t.timer = SetTimer(kRepeatTimer, doubleClick / 10, nullptr);
            }
        }
        else if (msg.hwnd == self && (msg.message == WM_MOUSEMOVE || msg.message == WM_LBUTTONUP ||
                                      msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK))
            ended = t.thumbDrag ? TrackThumb(msg, alive) : TrackArrow(msg, alive);
        else
        {
            // Other messages are dispatched normally, so painting and other windows keep working
            // during the drag.
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // Each message is followed by checks that both the object and its window still exist.
        if (!alive || !::IsWindow(self))
        {
            abandon(); // destroyed meanwhile: nothing of the bar's window is left to touch
            return;
        }
        if (ended)
            break;
    }
    if (!alive)
        return;
    if (::GetCapture() == self)
        ReleaseCapture();
    // A drag ends with the final position. Arrow tracking stops its timer. Both then send
    // SB_ENDSCROLL, even when capture was lost.
    if (t.thumbDrag)
    {
        Notify(SB_THUMBPOSITION, t.newPos);
        if (!alive)
            return;
    }
    else
        KillTimer(kRepeatTimer);
    Notify(SB_ENDSCROLL, 0);
    if (!alive)
        return;
    --m_nesting;
    delete m_tracking;
    m_tracking = nullptr;
    leave();
    // The layout is read again so the thumb shows whatever position the parent set.
    RecalcLayout();
    RepaintNow();
}

bool CBlackScrollBar::TrackArrow(const MSG& msg, bool& alive)
{
    Tracking& t = *m_tracking;
    if (msg.message == WM_LBUTTONUP)
        return true;
    const POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    const BOOL inside = PtInRect(&t.rect, pt);
    // Moves within the same side of the arrow's span change nothing.
    if (inside == t.inside)
        return false;
    t.inside = inside;
    if (inside)
    {
        // Back on the arrow: the repeat resumes, and the command goes once at once.
        const UINT doubleClick = GetDoubleClickTime();
        // Coming back with a move uses the short repeat; any other message uses the long first
        // delay.
        t.timer = SetTimer(kRepeatTimer, msg.message == WM_MOUSEMOVE ? doubleClick / 10 : doubleClick * 4 / 5,
                           nullptr);
        Notify(t.command, 0);
        if (!alive)
            return true;
    }
    else
        KillTimer(kRepeatTimer);
    RepaintNow();
    return false;
}

bool CBlackScrollBar::TrackThumb(const MSG& msg, bool& alive)
{
    Tracking& t = *m_tracking;
    const POINT pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
    if (msg.message != WM_LBUTTONUP && msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK)
    {
        const Layout& l = m_layout;
        int p = l.savedThumbStart;
        // Inside the drag area the thumb follows the pointer plus the grab offset. Outside it, it
        // snaps back to its start.
        if (PtInRect(&t.rect, pt))
            p = std::clamp((l.vertical ? pt.y : pt.x) + t.offset, l.travelStart,
                           l.travelStart + std::max(0, l.trackLength));
        MoveThumb(p, alive);
        if (!alive)
            return true;
    }
    // The drag also ends if the left button is found up without a WM_LBUTTONUP having arrived.
    return msg.message == WM_LBUTTONUP || (GetKeyState(VK_LBUTTON) & 0x8000) == 0;
}

LRESULT CBlackScrollBar::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    Paint(hdc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CBlackScrollBar::OnPrintClient(WPARAM wParam, LPARAM)
{
    // WM_PRINTCLIENT passes the target DC in wParam.
    Paint(reinterpret_cast<HDC>(wParam));
    return 0;
}

void CBlackScrollBar::Paint(HDC hdc)
{
    if (!hdc)
        return;
    // During a thumb drag the layout is kept as it is, since it holds the dragged thumb that the
    // stored position does not yet reflect.
    if (!m_tracking || !m_tracking->thumbDrag)
        RecalcLayout();
    RECT client;
    GetClientRect(&client);
    CMemDC2 mem(CDC::FromHandle(hdc), client);
    HDC dc = mem.m_hDC;
    // A size box is a plain filled block.
    if (GetWindowLong(m_hWnd, GWL_STYLE) & SBS_SIZEBOX)
    {
        Fill(dc, client, kSizeBox);
        return;
    }
    const Layout& l = m_layout;
    // The bar is active only when enabled and the range exceeds the page. For example, range 0..99
    // with page 100 gives 0, which is inactive.
    const bool active = static_cast<long long>(l.max) - l.page - l.min + 1 > 0 && ::IsWindowEnabled(m_hWnd);
    DrawGradient(&mem, client, kBackFrom, kBackTo, l.vertical ? 1 : 0);
    if (l.crossEnd <= l.crossStart)
        return;
    for (int i = 0; i < 2; ++i)
    {
        const RECT arrow = i == 0 ? Span(l, l.start, l.arrow1End) : Span(l, l.arrow2Start, l.end);
        if (arrow.right <= arrow.left || arrow.bottom <= arrow.top)
            continue;
        // Inactive arrows keep the bar's background and show a dimmer glyph.
        if (active)
            DrawGradient(&mem, arrow, kArrowFrom, kArrowTo, l.vertical ? 1 : 0);
        FrameIn(dc, arrow, kEdge);
        Glyph(dc, arrow, l.vertical, i == 0, active ? kGlyph : kGlyphInactive);
        if (active)
            FrameIn(dc, Deflated(arrow, 1), kArrowInner);
    }
    // The thumb is drawn only if it ends before the second arrow.
    if (active && l.thumbEnd <= l.arrow2Start)
    {
        const RECT thumb = Span(l, l.thumbStart, l.thumbEnd);
        const bool dragging = m_tracking && m_tracking->thumbDrag;
        // A dragged thumb is a flat light block. Otherwise a one-pixel highlight runs along the
        // inner top and left.
        if (dragging)
            Fill(dc, thumb, kThumbLight);
        else
        {
            Fill(dc, thumb, kThumb);
            const RECT in = Deflated(thumb, 1);
            Fill(dc, RECT{in.left, in.top, in.right, in.top + 1}, kThumbLight);
            Fill(dc, RECT{in.left, in.top, in.left + 1, in.bottom}, kThumbLight);
        }
        FrameIn(dc, thumb, kEdge);
        const RECT in = Deflated(thumb, 1);
        for (const POINT p : {POINT{in.left, in.top}, POINT{in.right - 1, in.top}, POINT{in.left, in.bottom - 1},
                              POINT{in.right - 1, in.bottom - 1}})
            SetPixelV(dc, p.x, p.y, kThumbCorner);
        const int cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
        // The grip is two rows of six dots, two pixels either side of the centre line, running
        // along the bar.
        for (int across : {-2, 2})
            for (int along : {-5, -3, -1, 1, 3, 5})
            {
                if (l.vertical)
                    SetPixelV(dc, cx + across, cy + along, kGrip);
                else
                    SetPixelV(dc, cx + along, cy + across, kGrip);
            }
    }
    // The outer frame is drawn last, over the arrows and thumb.
    FrameIn(dc, client, kEdge);
}
