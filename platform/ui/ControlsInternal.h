#pragma once
// Helpers the standard control classes share.

#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <optional>
#include <string>

namespace gf::ui::detail
{
inline LONG StyleOf(HWND h)
{
    return GetWindowLong(h, GWL_STYLE);
}

// WM_COMMAND with the control's id and the code to its parent.
inline void NotifyParent(HWND h, WORD code)
{
    if (HWND parent = GetParent(h))
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(h), code), reinterpret_cast<LPARAM>(h));
}

inline std::u16string TextOf(HWND h)
{
    const int n = GetWindowTextLength(h);
    std::u16string s(static_cast<size_t>(n) + 1, u'\0');
    GetWindowText(h, s.data(), n + 1);
    s.resize(static_cast<size_t>(n));
    return s;
}

// Answers WM_GETTEXT from text: as much as the buffer of wParam units holds,
// ended by a zero; the count copied.
inline LRESULT CopyText(const std::u16string& text, WPARAM wParam, LPARAM lParam)
{
    if (!lParam || wParam == 0)
        return 0;
    const size_t n = std::min(text.size(), static_cast<size_t>(wParam) - 1);
    auto* out = reinterpret_cast<LPTSTR>(lParam);
    std::copy_n(text.begin(), n, out);
    out[n] = 0;
    return static_cast<LRESULT>(n);
}

// Registers a control class (double-clicks, the parent's clipping) unless it exists.
inline void RegisterControlClass(const char16_t* name, WNDPROC proc)
{
    WNDCLASS wc{};
    if (GetClassInfo(nullptr, name, &wc))
        return;
    wc.style = CS_DBLCLKS | CS_PARENTDC;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

// The colours a control paints with: the parent answers WM_CTLCOLOR* (message)
// by setting the text and background colours of dc and returning the brush to
// fill with; a parent that does not answer leaves the control's own colours.
class ParentColours
{
public:
    ParentColours(HWND h, HDC dc, UINT message, COLORREF text, COLORREF back)
    {
        SetTextColor(dc, text);
        SetBkColor(dc, back);
        HWND parent = GetParent(h);
        if (parent)
            m_brush = reinterpret_cast<HBRUSH>(
                SendMessage(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
        if (!m_brush)
        {
            m_brush = CreateSolidBrush(back);
            m_owned = true;
        }
    }
    ~ParentColours()
    {
        if (m_owned)
            DeleteObject(m_brush);
    }
    ParentColours(const ParentColours&) = delete;
    ParentColours& operator=(const ParentColours&) = delete;
    HBRUSH Brush() const { return m_brush; }
    void Fill(HDC dc, const RECT& r) const { FillRect(dc, &r, m_brush); }

private:
    HBRUSH m_brush = nullptr;
    bool m_owned = false;
};

// Where a key moves the choice of a list of `count` entries from `at` (-1 for none): the
// arrows one entry (none chosen: the first), Home and End to the ends, and, when `page`
// is 0 or more, Page Up and Page Down that many entries. The result stays in the list
// (-1 when it is empty); nullopt for any other key.
inline std::optional<int> ListKeyTarget(WPARAM vk, int at, int count, int page)
{
    int to = at;
    switch (vk)
    {
    case VK_UP:
    case VK_LEFT:
        to = at < 0 ? 0 : at - 1;
        break;
    case VK_DOWN:
    case VK_RIGHT:
        to = at < 0 ? 0 : at + 1;
        break;
    case VK_PRIOR:
    case VK_NEXT:
        if (page < 0)
            return std::nullopt;
        to = std::max(at, 0) + (vk == VK_PRIOR ? -page : page);
        break;
    case VK_HOME:
        to = 0;
        break;
    case VK_END:
        to = count - 1;
        break;
    default:
        return std::nullopt;
    }
    return count > 0 ? std::clamp(to, 0, count - 1) : -1;
}

// Answers WM_PAINT with paint(dc).
template <typename Paint> LRESULT PaintWith(HWND h, Paint paint)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    paint(dc);
    EndPaint(h, &ps);
    return 0;
}

// The end of a painted control's message switch: no background erase, WM_PAINT
// by paint(dc), every other message to DefWindowProc.
template <typename Paint>
LRESULT PaintOrDefault(HWND h, UINT message, WPARAM wParam, LPARAM lParam, Paint paint)
{
    switch (message)
    {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        return PaintWith(h, paint);
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

// A control's procedure around its State, kept as the window property name.
// Until the state exists every message but create goes to DefWindowProc; create
// makes and keeps it, and made(h, state, lParam) answers it. WM_NCDESTROY
// removes the property, then deletes the state. Every other message goes to
// handle(h, state, message, wParam, lParam).
template <typename State, typename Made, typename Handle>
LRESULT StateProc(const char16_t* name, UINT create, HWND h, UINT message, WPARAM wParam, LPARAM lParam,
                  Made made, Handle handle)
{
    auto* s = static_cast<State*>(GetProp(h, name));
    if (!s)
    {
        if (message != create)
            return DefWindowProc(h, message, wParam, lParam);
        s = new State;
        SetProp(h, name, s);
        return made(h, *s, lParam);
    }
    if (message == WM_NCDESTROY)
    {
        RemoveProp(h, name);
        delete s;
        return 0;
    }
    return handle(h, *s, message, wParam, lParam);
}
} // namespace gf::ui::detail
