/*
 * Runs a custom slider that paints and drives itself. A press, drag and release set the position
 * either from the pointer's x over the track or, in jog mode, from the horizontal distance dragged
 * times a sensitivity. Keys step the value and wrap it round the range, and the wheel steps it by
 * one and starts a timer that commits after eleven ticks. A change in progress posts SB_THUMBTRACK
 * and sets m_bPending, and a commit posts SB_ENDSCROLL and clears it. SetPos clamps the value,
 * writes the buddy and repaints at once, and Paint draws either a grooved track with a thumb or a
 * shaded jog drum.
 */
#include "ui/controls/BlackSlider.h"

#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"
#include "ui/controls/Palette.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Each tick of this timer advances m_nCountdown and the eleventh tick commits, so with an 80 ms
// tick a wheel change commits about 880 ms after the last turn.
constexpr UINT_PTR kCommitTimer = 0;
constexpr UINT kCommitTick = 80;
constexpr double kPi = 3.14159265358979323846;

// Draws only a non-empty rectangle, so edges computed from a zero-width track, bar or thumb draw
// nothing instead of an inverted area.
void Fill(CDC* dc, int l, int t, int r, int b, COLORREF c)
{
    if (r > l && b > t)
        dc->FillSolidRect(l, t, r - l, b - t, c);
}

void Frame(CDC* dc, const RECT& r, COLORREF c)
{
    CBrush brush;
    brush.Attach(CreateSolidBrush(c));
    dc->FrameRect(&r, &brush);
}

void VLine(CDC* dc, int x, int top, int bottom, COLORREF c)
{
    Fill(dc, x, top, x + 1, bottom, c);
}
} // namespace

BEGIN_MESSAGE_MAP(CBlackSlider, CSliderCtrl)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnErase)
ON_MESSAGE(WM_LBUTTONDOWN, OnButtonDown)
ON_MESSAGE(WM_MOUSEMOVE, OnMove)
ON_MESSAGE(WM_LBUTTONUP, OnButtonUp)
ON_MESSAGE(WM_SETFOCUS, OnFocus)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocusMessage)
ON_MESSAGE(WM_KEYDOWN, OnKeyDownMessage)
ON_MESSAGE(WM_KEYUP, OnKeyUpMessage)
ON_MESSAGE(WM_MOUSEWHEEL, OnWheel)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
END_MESSAGE_MAP()

void CBlackSlider::NotifyParent(int code)
{
    HWND parent = ::GetParent(m_hWnd);
    if (!parent)
        return;
    // The code goes in the low word and the position's low 16 bits in the high word, masked to 32
    // bits: position 300 with code 5 gives 0x012C0005. The message is posted, so the parent reads
    // it after the current handler returns.
    const WPARAM w = (static_cast<WPARAM>(static_cast<UINT>(m_nPos)) << 16 | static_cast<UINT>(code)) & 0xFFFFFFFFu;
    ::PostMessage(parent, WM_HSCROLL, w, reinterpret_cast<LPARAM>(m_hWnd));
}

void CBlackSlider::SetRange(int min, int max, int mode)
{
    m_nMin = min;
    m_nMax = max;
    m_nMode = mode;
}

void CBlackSlider::RepaintNow()
{
    // RDW_UPDATENOW paints before returning, so each value of a drag shows at once; the handle
    // check lets the setters run before the window exists.
    if (m_hWnd)
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CBlackSlider::SetPos(int pos)
{
    // An unbounded slider stores any value; otherwise the value is clamped to [min, max], and
    // max(min, max) keeps an upside-down range valid for std::clamp, pinning it at the minimum.
    m_nPos = m_bUnbounded ? pos : std::clamp(pos, m_nMin, std::max(m_nMin, m_nMax));
    if (m_pBuddy && ::IsWindow(m_pBuddy->m_hWnd))
    {
        // The shown number truncates toward zero: with scale 0.5 and offset 0, position 255 shows
        // 127. The digits are ASCII, so widening each char builds the UTF-16 text.
        const int shown = static_cast<int>((m_nPos - m_nBuddyOffset) * m_dBuddyScale);
        const std::string text = std::to_string(shown);
        ::SetWindowText(m_pBuddy->m_hWnd, std::u16string(text.begin(), text.end()).c_str());
        ::RedrawWindow(m_pBuddy->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    RepaintNow();
}

void CBlackSlider::SetEnabled(int enabled)
{
    // No change returns early. Otherwise stopping the timer and zeroing the countdown means a
    // wheel change still counting down is not committed by the timer.
    if (enabled == m_bEnabled)
        return;
    if (m_hWnd)
        KillTimer(kCommitTimer);
    m_nCountdown = 0;
    m_bEnabled = enabled;
    if (m_hWnd)
        Invalidate(TRUE);
}

void CBlackSlider::SetBuddy(CWnd* edit, double scale, int offset)
{
    m_pBuddy = edit;
    m_dBuddyScale = scale;
    m_nBuddyOffset = offset;
}

void CBlackSlider::SetJogMode(int jog, int unbounded, float sensitivity)
{
    m_bJog = jog;
    m_bUnbounded = unbounded;
    m_fSensitivity = sensitivity;
}

void CBlackSlider::SetPosAndCommit(int pos)
{
    // This stores the value directly rather than through SetPos, so the buddy's text is not
    // rewritten; the value is committed at once and nothing stays pending.
    m_nPos = m_bUnbounded ? pos : std::clamp(pos, m_nMin, std::max(m_nMin, m_nMax));
    RepaintNow();
    NotifyParent(SB_ENDSCROLL);
    m_bPending = 0;
}

bool CBlackSlider::TakeValueFrom(int x)
{
    RECT client;
    GetClientRect(&client);
    const int lo = m_nMin;
    const int hi = m_nMax + 1;
    // The track keeps a 10-pixel margin on each side. For example, a client width of 219 with
    // range 0..99 gives width 200, hi 100 and step 2.0; x = 110 gives 100 / 2 = 50, plus one is
    // 51, and SetPos then clamps against the maximum.
    const int width = client.right - client.left - 20 + 1;
    const float step = static_cast<float>(width) / static_cast<float>(std::max(1, hi - lo));
    int value = static_cast<int>(static_cast<float>(x - 10) / step + static_cast<float>(lo));
    value = std::clamp(value + 1, lo, hi);
    if (value == GetPos())
        return false;
    SetPos(value);
    return true;
}

bool CBlackSlider::TakeJogValue()
{
    RECT client;
    GetClientRect(&client);
    // Dragging the whole width covers the range times the sensitivity. With range 0..255,
    // sensitivity 1 and a width of 255, perPixel is 256 / 256 = 1, so dragging 30 pixels right
    // from a press at 100 gives 130.
    const float perPixel = static_cast<float>(m_nMax + 1 - m_nMin) * m_fSensitivity /
                           static_cast<float>(std::max(1, static_cast<int>(client.right - client.left) + 1));
    // The value is measured from the press position and the press point, not accumulated per move,
    // so rounding cannot drift over a long drag.
    const int value = m_nPressPos + static_cast<int>(perPixel * static_cast<float>(m_ptCurrent.x - m_ptPress.x));
    if (value == GetPos())
        return false;
    SetPos(value);
    return true;
}

LRESULT CBlackSlider::OnButtonDown(WPARAM wParam, LPARAM lParam)
{
    if (!m_bEnabled)
        return 0;
    // A second press while a drag is still running goes to the default procedure.
    if (m_nDragState)
        return DefWindowProc(WM_LBUTTONDOWN, wParam, lParam);
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_nDragState = 1;
    m_bPending = 0;
    m_nPressPos = GetPos();
    m_ptPress = m_ptCurrent = pt;
    // The capture keeps moves and the release arriving when the pointer leaves the slider. A jog
    // press changes nothing until the pointer moves.
    SetCapture();
    SetFocus();
    if (m_bJog)
        return 0;
    // A track press jumps straight to the pointer and reports the change as in progress.
    if (TakeValueFrom(pt.x))
    {
        m_bPending = 1;
        NotifyParent(SB_THUMBTRACK);
    }
    RepaintNow();
    return 0;
}

LRESULT CBlackSlider::OnMove(WPARAM, LPARAM lParam)
{
    // Moves count only between an enabled press and its release, that is, while the drag state is
    // 1.
    if (!m_bEnabled || m_nDragState != 1)
        return 0;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    bool changed;
    if (m_bJog)
    {
        m_ptCurrent = pt;
        changed = TakeJogValue();
    }
    else
        changed = TakeValueFrom(pt.x);
    if (changed)
    {
        m_bPending = 1;
        NotifyParent(SB_THUMBTRACK);
    }
    RepaintNow();
    return 0;
}

LRESULT CBlackSlider::OnButtonUp(WPARAM wParam, LPARAM lParam)
{
    // The capture is released before the enabled check, so a disabled slider never keeps the
    // pointer captured.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (!m_bEnabled)
    {
        m_nDragState = 0;
        return 0;
    }
    if (!m_nDragState)
    {
        Invalidate(TRUE);
        return DefWindowProc(WM_LBUTTONUP, wParam, lParam);
    }
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_nPressPos = -1;
    m_ptCurrent = pt;
    // A track release takes one last value from the pointer. A jog release always commits, even
    // when the value did not change, and either way at most one SB_ENDSCROLL follows.
    if (!m_bJog)
    {
        if (TakeValueFrom(pt.x))
        {
            NotifyParent(SB_THUMBTRACK);
            m_bPending = 1;
        }
    }
    else
        m_bPending = 1;
    if (m_bPending)
    {
        NotifyParent(SB_ENDSCROLL);
        m_bPending = 0;
    }
    m_nDragState = 0;
    RepaintNow();
    return 0;
}

LRESULT CBlackSlider::OnFocus(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_SETFOCUS, wParam, lParam);
    // It repaints only when the focus really changes; Paint shows the focus as a rectangle when
    // m_bShowFocusRect is set.
    if (!m_bHasFocus)
    {
        m_bHasFocus = 1;
        RepaintNow();
    }
    return r;
}

LRESULT CBlackSlider::OnKillFocusMessage(WPARAM wParam, LPARAM lParam)
{
    const LRESULT r = DefWindowProc(WM_KILLFOCUS, wParam, lParam);
    if (m_bHasFocus)
    {
        m_bHasFocus = 0;
        RepaintNow();
    }
    return r;
}

namespace
{
// A key's step and its code; false for keys the slider leaves alone.
bool KeyStep(WPARAM vk, int line, int page, int* step, int* code)
{
    // Left and Up step down by the line size, Right and Down step up by it, and Page Up and Page
    // Down step by the page size.
    switch (vk)
    {
    case VK_LEFT:
    case VK_UP:
        *step = -line;
        *code = SB_LINELEFT;
        return true;
    case VK_RIGHT:
    case VK_DOWN:
        *step = line;
        *code = SB_LINERIGHT;
        return true;
    case VK_PRIOR:
        *step = -page;
        *code = SB_PAGELEFT;
        return true;
    case VK_NEXT:
        *step = page;
        *code = SB_PAGERIGHT;
        return true;
    default:
        return false;
    }
}
} // namespace

LRESULT CBlackSlider::OnKeyDownMessage(WPARAM wParam, LPARAM lParam)
{
    // Home and End are swallowed and change nothing.
    if (wParam == VK_HOME || wParam == VK_END)
        return 0;
    // The step sizes are the trackbar's own line and page sizes, read from the default procedure.
    const int line = static_cast<int>(DefWindowProc(TBM_GETLINESIZE, 0, 0));
    const int page = static_cast<int>(DefWindowProc(TBM_GETPAGESIZE, 0, 0));
    int step = 0;
    int code = 0;
    if (!KeyStep(wParam, line, page, &step, &code))
        return DefWindowProc(WM_KEYDOWN, wParam, lParam);
    // The keys wrap round the range; an empty or upside-down range holds the minimum.
    const long long span = static_cast<long long>(m_nMax) + 1 - m_nMin;
    // With range 0..9 (span 10), position 8 plus a page of 5 gives 13, and one span less is 3;
    // position 1 minus 5 gives -4, and one span more is 6. The 64-bit math keeps extreme ranges
    // from overflowing.
    long long value = static_cast<long long>(m_nPos) + step;
    if (span <= 1)
        value = m_nMin;
    else if (value < m_nMin)
        value += ((m_nMin - value + span - 1) / span) * span;
    else if (value > m_nMax)
        value -= ((value - m_nMax + span - 1) / span) * span;
    SetPos(static_cast<int>(value));
    RepaintNow();
    // The key's own code reports the step, and the matching key-up commits it.
    NotifyParent(code);
    return 0;
}

LRESULT CBlackSlider::OnKeyUpMessage(WPARAM wParam, LPARAM lParam)
{
    int step = 0;
    int code = 0;
    // A line and page size of 1 only classify the key here, so every stepping key commits with
    // SB_ENDSCROLL when it is released.
    if (!KeyStep(wParam, 1, 1, &step, &code))
        return DefWindowProc(WM_KEYUP, wParam, lParam);
    NotifyParent(SB_ENDSCROLL);
    return 0;
}

LRESULT CBlackSlider::OnWheel(WPARAM wParam, LPARAM lParam)
{
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    RECT r;
    GetWindowRect(&r);
    // Wheel points are in screen coordinates, like the window rectangle. A turn with the pointer
    // outside the slider moves the focus to the parent and is dropped.
    if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom)
    {
        if (HWND parent = ::GetParent(m_hWnd))
            ::SetFocus(parent);
        return 0;
    }
    const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
    if (!IsWindowVisible() || !m_bEnabled || delta == 0)
        return 0;
    // A positive delta lowers the value by one. It is clamped to one past the maximum unless the
    // slider is jog and unbounded, and SetPos clamps it again when bounded.
    int value = m_nPos + (delta > 0 ? -1 : 1);
    if (!(m_bJog && m_bUnbounded))
        value = std::clamp(value, m_nMin, std::max(m_nMin, m_nMax + 1));
    SetPos(value);
    RepaintNow();
    m_bPending = 1;
    NotifyParent(SB_THUMBTRACK);
    RepaintNow();
    // Every turn restarts the timer and zeroes the countdown, so a quick run of turns commits only
    // once, after the last one.
    SetTimer(kCommitTimer, kCommitTick, nullptr);
    m_nCountdown = 0;
    return 0;
}

LRESULT CBlackSlider::OnTimerMessage(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kCommitTimer)
        return DefWindowProc(WM_TIMER, wParam, lParam);
    // Paint draws the countdown as a red bar that grows in tenths, and the eleventh tick commits
    // and stops the timer.
    if (++m_nCountdown > 10)
    {
        KillTimer(kCommitTimer);
        NotifyParent(SB_ENDSCROLL);
        m_bPending = 0;
        m_nCountdown = 0;
    }
    RepaintNow();
    return 0;
}

LRESULT CBlackSlider::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        // The inner block ends dc's lifetime before EndPaint. WM_ERASEBKGND returns 1, so the
        // background is never erased on its own.
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        Paint(&dc);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

void CBlackSlider::PaintJog(CDC* dc, const RECT& client)
{
    const int width = client.right - client.left;
    const RECT face{client.left, client.top + 4, client.right, client.bottom - 5};
    const int mid = (face.left + face.right) / 2;
    if (m_bEnabled)
    {
        // The two mirrored gradients meet at the middle, bright in the centre and dark at the
        // ends, like a drum. The 2-pixel rows at the top are lighter and the bottom row is darker.
        DrawGradient(dc, RECT{face.left, face.top, mid, face.bottom}, RGB(78, 85, 101), RGB(185, 188, 200), 1);
        DrawGradient(dc, RECT{mid, face.top, face.right, face.bottom}, RGB(185, 188, 200), RGB(78, 85, 101), 1);
        DrawGradient(dc, RECT{face.left, face.top, mid, face.top + 2}, RGB(118, 125, 141), RGB(205, 208, 220), 1);
        DrawGradient(dc, RECT{mid, face.top, face.right, face.top + 2}, RGB(205, 208, 220), RGB(118, 125, 141), 1);
        DrawGradient(dc, RECT{face.left, face.bottom - 1, mid, face.bottom}, RGB(58, 65, 81), RGB(145, 148, 160), 1);
        DrawGradient(dc, RECT{mid, face.bottom - 1, face.right, face.bottom}, RGB(145, 148, 160), RGB(58, 65, 81),
                     1);
        if (m_nCountdown > 0)
            Fill(dc, face.left, face.top, face.left + width * m_nCountdown / 10, face.top + 2, RGB(192, 128, 128));
        // C++ keeps the sign in %, so the phase runs from -9 to 9 degrees. Dragging right makes it
        // negative, and the smaller angles move the ticks right with the pointer.
        const int phase = (m_ptPress.x - m_ptCurrent.x) % 10;
        for (int angle = 5; angle <= 165; angle += 10)
        {
            const double a = (angle + phase) * kPi / 180.0;
            // The 17 ticks, at 5 to 165 degrees, are projected with cosine, so they crowd toward
            // the ends; sine shades them darker there, with grey 0 at the edge and about 127 in
            // the middle.
            const int x = static_cast<int>(std::cos(a) * width / 2 + width / 2);
            const int grey = std::max(0, static_cast<int>(std::sin(a) * 128));
            VLine(dc, x, face.top + 1, face.bottom - 1, RGB(grey, grey, grey));
        }
    }
    // With range 0..255 and a width of 258, position 128 maps to 128 × 256 / 256 + 1 = 129. The
    // 64-bit product avoids overflow, and an unbounded position that falls outside the face is not
    // drawn.
    const int x = static_cast<int>(static_cast<long long>(m_nPos - m_nMin) * (width - 2) /
                                   std::max(1, m_nMax + 1 - m_nMin)) +
                  1;
    if (x > 0 && x < client.right)
        VLine(dc, x, face.top, face.bottom, m_bEnabled ? RGB(255, 0, 0) : RGB(98, 105, 121));
    Frame(dc, RECT{face.left, face.top - 1, face.right, face.bottom + 1},
          m_bEnabled ? RGB(28, 25, 25) : RGB(155, 158, 170));
}

void CBlackSlider::Paint(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    // The thumb uses a clamped copy, so an unbounded position is drawn at one end while m_nPos
    // keeps its value.
    const int shown = std::clamp(m_nPos, m_nMin, std::max(m_nMin, m_nMax));
    dc->FillSolidRect(&client, gf::theme::kPanel);
    if (m_bJog)
    {
        PaintJog(dc, client);
    }
    else
    {
        const int track = client.right;
        const int d = m_bEnabled ? 0 : 30;
        Fill(dc, 0, 10, track, 15, RGB(98 + d, 105 + d, 121 + d));
        Fill(dc, 0, 10, track, 11, m_bEnabled ? RGB(61, 66, 78) : RGB(112, 117, 130));
        Fill(dc, 0, 14, track, 15, RGB(185 - d, 188 - d, 200 - d));
        // With a track of 219 and range 0..100, the travel is 200, so a value of 50 puts the
        // thumb's left edge at 100.
        const int travel = track - 19;
        const int span = m_nMax - m_nMin;
        // An empty range keeps the thumb at the left end.
        const int m = span > 0 ? static_cast<int>(static_cast<float>(shown - m_nMin) *
                                                  (static_cast<float>(travel) / static_cast<float>(span)))
                               : 0;
        if (m_bEnabled)
        {
            // A symmetric range such as -50..50 fills from the centre to the thumb, in red when
            // the thumb lies left of the centre.
            if (m_nMin == -m_nMax && m_nMax != 0)
            {
                const int centre = track / 2;
                const COLORREF c = m + 1 < centre ? RGB(201, 129, 131) : m_crFill;
                Fill(dc, std::min(centre, m + 1), 11, std::max(centre, m + 1), 14, c);
            }
            else
                Fill(dc, 0, 11, m + 1, 14, m_crFill);
        }
        const RECT thumb{m, 7, std::min(m + 20, static_cast<int>(track)), 18};
        // Excluding the four corner pixels rounds the thumb, and RestoreDC removes that clipping
        // again before the focus rectangle is drawn.
        const int saved = dc->SaveDC();
        for (POINT corner : {POINT{thumb.left, thumb.top}, POINT{thumb.right - 1, thumb.top},
                             POINT{thumb.left, thumb.bottom - 1}, POINT{thumb.right - 1, thumb.bottom - 1}})
            dc->ExcludeClipRect(corner.x, corner.y, corner.x + 1, corner.y + 1);
        if (m_bEnabled)
        {
            dc->FillSolidRect(&thumb, RGB(224, 230, 236));
            Frame(dc, thumb, RGB(28, 25, 25));
            const RECT inner{thumb.left + 2, thumb.top + 3, thumb.right - 2, thumb.bottom - 1};
            DrawGradient(dc, inner, RGB(211, 217, 223), RGB(177, 186, 194), 0);
            if (m_nCountdown > 0)
            {
                const RECT bar{inner.left - 1, inner.top - 2, inner.right + 1, inner.bottom};
                Fill(dc, bar.left, bar.top, bar.left + (bar.right - bar.left) * m_nCountdown / 10, bar.bottom,
                     RGB(224, 128, 128));
            }
        }
        else
        {
            dc->FillSolidRect(&thumb, RGB(112, 117, 130));
            Frame(dc, thumb, RGB(99, 105, 124));
        }
        // Three grip grooves sit at 6, 9 and 12 pixels; their highlight is left out while the
        // countdown bar is showing.
        for (int dx : {6, 9, 12})
        {
            VLine(dc, thumb.left + dx, thumb.top + 3, thumb.top + 8, RGB(99, 105, 124));
            if (m_bEnabled && m_nCountdown == 0)
                VLine(dc, thumb.left + dx + 1, thumb.top + 4, thumb.top + 9, RGB(184, 193, 202));
        }
        dc->RestoreDC(saved);
    }
    if (m_bHasFocus && m_bShowFocusRect)
    {
        // DrawFocusRect XORs a dotted pattern built from the text and background colours, so these
        // two colours fix how it looks.
        dc->SetTextColor(RGB(255, 255, 255));
        dc->SetBkColor(RGB(0, 0, 0));
        dc->DrawFocusRect(&client);
    }
}
