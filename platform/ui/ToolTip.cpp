// The tooltip control "tooltips_class32".

#include "platform/ui/ToolTip.h"

#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char16_t kTip[] = u"GfToolTip";
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kHideTimer = 2;
constexpr int kPadX = 4;
constexpr int kPadY = 2;

// One registered tool, identified by its window and id together, as Same compares them.
struct Tool
{
    UINT flags;
    HWND hwnd;
    UINT_PTR id;
    RECT rect;
    std::u16string text;
};

struct TipState
{
    std::vector<Tool> tools;
    bool active = true;
    // Delays in milliseconds; maxWidth -1 keeps the text on one line.
    int initial = 500;
    int autopop = 5000;
    int maxWidth = -1;
    // An index into tools, or -1; TTM_DELTOOL keeps it pointing at the same tool.
    int current = -1;   // the tool under the mouse
    bool spent = false; // a button was pressed on the current tool
    bool shown = false;
    HFONT font = nullptr; // made with the state, deleted with it

    TipState() = default;
    TipState(const TipState&) = delete;
    TipState& operator=(const TipState&) = delete;
    ~TipState() { DeleteObject(font); }
};

bool Same(const Tool& t, const TOOLINFO& ti)
{
    return t.hwnd == ti.hwnd && t.id == ti.uId;
}

// A null TOOLINFO or an unknown (hwnd, id) pair both give -1.
int Find(const TipState& s, const TOOLINFO* ti)
{
    if (!ti)
        return -1;
    for (size_t i = 0; i < s.tools.size(); ++i)
        if (Same(s.tools[i], *ti))
            return static_cast<int>(i);
    return -1;
}

// The tool under a point of a window's client area.
int ToolAt(const TipState& s, HWND hwnd, POINT pt)
{
    // The first matching tool in the order added wins. A TTF_IDISHWND tool covers its whole window
    // whatever its rect; the others match a half-open rect in hwnd.
    for (size_t i = 0; i < s.tools.size(); ++i)
    {
        const Tool& t = s.tools[i];
        if (t.flags & TTF_IDISHWND)
        {
            if (reinterpret_cast<HWND>(t.id) == hwnd)
                return static_cast<int>(i);
        }
        else if (t.hwnd == hwnd && pt.x >= t.rect.left && pt.x < t.rect.right && pt.y >= t.rect.top &&
                 pt.y < t.rect.bottom)
            return static_cast<int>(i);
    }
    return -1;
}

// Both timers die here, so a pending show never fires after a hide.
void Hide(HWND h, TipState& s)
{
    KillTimer(h, kShowTimer);
    KillTimer(h, kHideTimer);
    if (s.shown)
    {
        s.shown = false;
        ShowWindow(h, SW_HIDE);
    }
}

SIZE Measure(HWND h, const TipState& s, const std::u16string& text)
{
    HDC dc = GetDC(h);
    HGDIOBJ old = SelectObject(dc, s.font);
    // With no maximum width, a 4000-pixel box holds one line; with one, the text wraps at that
    // width.
    RECT r{0, 0, s.maxWidth > 0 ? s.maxWidth : 4000, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
             DT_CALCRECT | DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(h, dc);
    // Padding on both sides plus 2 for the one-pixel frame; text 60 x 13 gives 70 x 19.
    return SIZE{r.right - r.left + 2 * kPadX + 2, r.bottom - r.top + 2 * kPadY + 2};
}

void Show(HWND h, TipState& s)
{
    // With no current tool or an empty text nothing is shown, and no hide timer starts.
    if (s.current < 0 || s.tools[static_cast<size_t>(s.current)].text.empty())
        return;
    const Tool& tool = s.tools[static_cast<size_t>(s.current)];
    const SIZE size = Measure(h, s, tool.text);
    POINT at{};
    GetCursorPos(&at);
    SetWindowText(h, tool.text.c_str());
    // The tip goes 20 pixels below the cursor in screen coordinates, top-most and without taking
    // activation.
    SetWindowPos(h, HWND_TOPMOST, at.x, at.y + 20, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(h, nullptr, TRUE);
    s.shown = true;
    // An autopop of 0 or less keeps the tip up until the mouse leaves the tool or a button is
    // pressed.
    if (s.autopop > 0)
        SetTimer(h, kHideTimer, static_cast<UINT>(s.autopop), nullptr);
}

void Relay(HWND h, TipState& s, const MSG& m)
{
    if (!s.active)
        return;
    switch (m.message)
    {
    case WM_MOUSEMOVE:
    {
        const int tool = ToolAt(s, m.hwnd, POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)});
        // Moves within the same tool neither hide the tip nor restart the show timer.
        if (tool == s.current)
            return;
        Hide(h, s);
        s.current = tool;
        s.spent = false;
        if (tool >= 0)
            SetTimer(h, kShowTimer, static_cast<UINT>(std::max(s.initial, 1)), nullptr);
        return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
        Hide(h, s);
        // spent is cleared again only when the mouse reaches a different tool, so pressing on a
        // tool keeps its tip away until then.
        s.spent = s.current >= 0;
        return;
    default:
        return;
    }
}

void Paint(HWND h, const TipState& s, HDC dc)
{
    RECT r;
    GetClientRect(h, &r);
    HBRUSH back = CreateSolidBrush(RGB(255, 255, 225));
    FillRect(dc, &r, back);
    DeleteObject(back);
    HBRUSH edge = CreateSolidBrush(RGB(0, 0, 0));
    FrameRect(dc, &r, edge);
    DeleteObject(edge);
    const std::u16string text = gf::ui::detail::TextOf(h);
    HGDIOBJ old = SelectObject(dc, s.font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    RECT t{r.left + kPadX + 1, r.top + kPadY + 1, r.right - kPadX - 1, r.bottom - kPadY - 1};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t,
             DT_NOPREFIX | (s.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
}

LRESULT TipCreated(HWND, TipState& s, LPARAM)
{
    // A negative height asks for that character height in pixels, under the GDI convention.
    s.font = CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                        u"MS Sans Serif");
    return TRUE;
}

LRESULT TipMessage(HWND h, TipState& s, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* ti = reinterpret_cast<TOOLINFO*>(lParam);
    switch (message)
    {
    case TTM_ACTIVATE:
        s.active = wParam != 0;
        if (!s.active)
        {
            Hide(h, s);
            s.current = -1;
        }
        return 0;
    case TTM_SETDELAYTIME:
    {
        // The delay is the signed low word, so -1 fits in it.
        const int ms = static_cast<short>(LOWORD(lParam));
        if (wParam == TTDT_INITIAL)
            s.initial = ms;
        else if (wParam == TTDT_AUTOPOP)
            s.autopop = ms;
        else if (wParam == TTDT_AUTOMATIC)
        {
            // Example: 200 gives initial 200 and autopop 2000; a negative value restores 500 and
            // 5000.
            s.initial = ms < 0 ? 500 : ms;
            s.autopop = ms < 0 ? 5000 : ms * 10;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        // Every other code, TTDT_RESHOW included, answers with the initial delay.
        return wParam == TTDT_AUTOPOP ? s.autopop : s.initial;
    case TTM_SETMAXTIPWIDTH:
        // Answers the previous width.
        return std::exchange(s.maxWidth, static_cast<int>(lParam));
    case TTM_ADDTOOL:
        // A second tool with the same window and id is refused.
        if (!ti || Find(s, ti) >= 0)
            return FALSE;
        // The text is copied in; a null text is stored as empty.
        s.tools.push_back({ti->uFlags, ti->hwnd, ti->uId, ti->rect, ti->lpszText ? ti->lpszText : u""});
        return TRUE;
    case TTM_DELTOOL:
    {
        const int i = Find(s, ti);
        if (i < 0)
            return 0;
        if (i == s.current)
            Hide(h, s);
        s.tools.erase(s.tools.begin() + i);
        // Example: current 3, delete 1, current becomes 2; deleting the current tool leaves none.
        s.current = i == s.current ? -1 : s.current > i ? s.current - 1 : s.current;
        return 0;
    }
    case TTM_NEWTOOLRECT:
        if (const int i = Find(s, ti); i >= 0)
            s.tools[static_cast<size_t>(i)].rect = ti->rect;
        return 0;
    case TTM_UPDATETIPTEXT:
        if (const int i = Find(s, ti); i >= 0)
        {
            s.tools[static_cast<size_t>(i)].text = ti->lpszText ? ti->lpszText : u"";
            // A visible tip is shown again, so it is resized to fit the new text.
            if (i == s.current && s.shown)
                Show(h, s);
        }
        return 0;
    case TTM_GETTEXT:
        if (const int i = Find(s, ti); i >= 0 && ti->lpszText)
            gf::ui::detail::CopyText(s.tools[static_cast<size_t>(i)].text, wParam ? wParam : 80,
                                     reinterpret_cast<LPARAM>(ti->lpszText));
        return 0;
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s.tools.size());
    case TTM_RELAYEVENT:
        if (const MSG* m = reinterpret_cast<const MSG*>(lParam))
            Relay(h, s, *m);
        return 0;
    case TTM_POP:
        Hide(h, s);
        return 0;
    case WM_TIMER:
        if (wParam == kShowTimer)
        {
            KillTimer(h, kShowTimer);
            // The show timer is one-shot; it is killed before showing, and a spent tool shows
            // nothing.
            if (!s.spent)
                Show(h, s);
        }
        else if (wParam == kHideTimer)
            Hide(h, s);
        return 0;
    case WM_SETFONT:
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s.font);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        // The mouse reached the tip itself: it gets out of the way.
        Hide(h, s);
        return 0;
    default:
        // Painting and all other messages go through the shared paint-or-default handler.
        return gf::ui::detail::PaintOrDefault(h, message, wParam, lParam, [&](HDC dc) { Paint(h, s, dc); });
    }
}

LRESULT TipProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    return gf::ui::detail::StateProc<TipState>(kTip, WM_NCCREATE, h, message, wParam, lParam, TipCreated,
                                               TipMessage);
}
} // namespace

namespace gf::ui
{
void RegisterToolTipClass()
{
    detail::RegisterControlClass(TOOLTIPS_CLASS, TipProc);
}
} // namespace gf::ui
