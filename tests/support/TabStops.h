#pragma once
// A dialog's Tab ring as the user walks it, and whether each stop shows that it has the
// focus: its pixels (with a frame drawn just outside) differ with the focus and without.

#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace gf::testing
{
// The controls of dlg a user can Tab onto now: Tab stops shown and enabled, in order.
inline std::vector<HWND> ShownTabStops(HWND dlg)
{
    std::vector<HWND> stops;
    for (HWND h = ::GetWindow(dlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
    {
        const LONG style = GetWindowLong(h, GWL_STYLE);
        if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED))
            stops.push_back(h);
    }
    return stops;
}

// The pixels of the dialog around one control, two pixels beyond its edges.
inline std::vector<COLORREF> PixelsAround(HWND dlg, HWND control)
{
    RunUntilIdle();
    const gf::Pixels px = WindowPixels(dlg);
    RECT r{};
    ::GetWindowRect(control, &r);
    ::MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    std::vector<COLORREF> out;
    for (int y = std::max(0, static_cast<int>(r.top) - 2);
         y < std::min(px.height, static_cast<int>(r.bottom) + 2); ++y)
        for (int x = std::max(0, static_cast<int>(r.left) - 2);
             x < std::min(px.width, static_cast<int>(r.right) + 2); ++x)
            out.push_back(px.At(x, y));
    return out;
}

// Tab pressed on the stop before `stop`, through the dialog's own keys, as the user comes.
inline void TabOnto(HWND dlg, HWND stop)
{
    ::SetFocus(::GetNextDlgTabItem(dlg, stop, TRUE));
    PressKey(VK_TAB);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!::IsDialogMessage(dlg, &msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
}

// Whether the control looks otherwise with the focus given by `focus` than with the
// focus on the dialog itself.
template <typename Focus>::testing::AssertionResult ShowsTheFocus(HWND dlg, HWND control, Focus focus)
{
    ::SetFocus(dlg);
    const std::vector<COLORREF> without = PixelsAround(dlg, control);
    focus();
    if (::GetFocus() != control)
        return ::testing::AssertionFailure()
               << "control " << GetDlgCtrlID(control) << " did not take the focus";
    if (PixelsAround(dlg, control) == without)
        return ::testing::AssertionFailure()
               << "control " << GetDlgCtrlID(control) << " shows nothing of the focus";
    return ::testing::AssertionSuccess();
}

// Every stop of dlg's Tab ring, reached by Tab, shows the focus; the number of stops.
inline int ExpectEveryTabStopShowsTheFocus(HWND dlg)
{
    const std::vector<HWND> stops = ShownTabStops(dlg);
    for (HWND h : stops)
        EXPECT_TRUE(ShowsTheFocus(dlg, h, [&] { TabOnto(dlg, h); }));
    return static_cast<int>(stops.size());
}
} // namespace gf::testing
