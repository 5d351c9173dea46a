/*
 * Exercises the window layer through its Win32-style calls, building windows with the fixture's
 * Make and checking z-order, enumeration, visibility, enabling, focus, geometry, hit testing,
 * text, properties, styles, activation and owned popups. Children walks one level of the child
 * list with GetWindow. Collect is the enumeration callback that appends each handle to the vector
 * whose address travels in LPARAM. Message checks read the shared Log, directly or through
 * MessagesOf, after the call under test. Most tests that inspect messages clear the log first so
 * that creation traffic does not count.
 */
#include "ProbeWindow.h"

namespace
{
using probe::Log;
using probe::MessagesOf;

// Adds nothing to probe::Fixture; it only names the test group.
class WindowTree : public probe::Fixture
{
};

// Lists the direct children of parent from the top of the z-order down, following GW_HWNDNEXT
// until it returns null. A window without children gives an empty vector, and grandchildren are
// not included.
std::vector<HWND> Children(HWND parent)
{
    std::vector<HWND> out;
    for (HWND h = GetWindow(parent, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT))
        out.push_back(h);
    return out;
}

// Callback shared by EnumChildWindows and EnumWindows: l carries the address of a
// std::vector<HWND>, and returning TRUE lets the enumeration run to the end.
BOOL Collect(HWND h, LPARAM l)
{
    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
    return TRUE;
}

TEST_F(WindowTree, ChildrenKeepZOrderAndEnumerateDepthFirst)
{
    HWND top = Make(nullptr, {0, 0, 100, 100});
    HWND a = Make(top, {0, 0, 10, 10});
    HWND b = Make(top, {0, 0, 10, 10});
    HWND c = Make(top, {0, 0, 10, 10});
    HWND gb = Make(b, {0, 0, 5, 5});
    // Each new child goes in on top, so creation order a, b, c lists as c, b, a.
    EXPECT_EQ(Children(top), (std::vector<HWND>{c, b, a})) << "newest on top";
    // GW_HWNDPREV looks one step toward the top, while GW_HWNDFIRST and GW_HWNDLAST give the ends
    // of the sibling list from any member.
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDFIRST), c);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
    std::vector<HWND> all;
    EnumChildWindows(top, Collect, reinterpret_cast<LPARAM>(&all));
    // Enumeration is depth first: gb, b's child, comes right after b and before b's next sibling
    // a.
    EXPECT_EQ(all, (std::vector<HWND>{c, b, gb, a}));
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Children(top), (std::vector<HWND>{a, c, b}));
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Children(top), (std::vector<HWND>{c, b, a}));
    // With a window as the insert-after argument, c is placed directly below b, which leaves b at
    // the top.
    SetWindowPos(c, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(Children(top), (std::vector<HWND>{b, c, a})) << "inserted after b";
    // IsChild accepts any descendant, not only a direct child, but gb is not under its uncle a.
    EXPECT_TRUE(IsChild(top, gb));
    EXPECT_FALSE(IsChild(a, gb));
    // GA_ROOT climbs past b to the top-level window.
    EXPECT_EQ(GetAncestor(gb, GA_ROOT), top);
    DestroyWindow(c);
    EXPECT_EQ(Children(top), (std::vector<HWND>{b, a}));
}

TEST_F(WindowTree, TopmostWindowsStayAboveTheOthers)
{
    HWND plain1 = Make(nullptr, {0, 0, 10, 10});
    // It is created after plain1 and before plain2, yet WS_EX_TOPMOST must put it ahead of plain2
    // in the EnumWindows order.
    HWND topmost = CreateWindowEx(WS_EX_TOPMOST, u"Probe", u"", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    HWND plain2 = Make(nullptr, {0, 0, 10, 10});
    std::vector<HWND> order;
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&order));
    // Index of h in the top-to-bottom order; a missing handle yields order.size().
    auto pos = [&](HWND h) { return std::find(order.begin(), order.end(), h) - order.begin(); };
    EXPECT_LT(pos(topmost), pos(plain2));
    // Among ordinary top-level windows the newer one, plain2, is listed first.
    EXPECT_LT(pos(plain2), pos(plain1));
    // HWND_NOTOPMOST clears the extended style bit, which the next line reads back.
    SetWindowPos(topmost, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_FALSE(GetWindowLong(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
    DestroyWindow(topmost);
}

TEST_F(WindowTree, ShowAndEnableReportThePreviousStateAndNotify)
{
    // A style of 0 leaves the parent hidden; the child keeps the default style, which the later
    // checks show makes it visible once its parent is.
    HWND top = Make(nullptr, {0, 0, 100, 100}, 0);
    HWND child = Make(top, {0, 0, 10, 10});
    EXPECT_FALSE(IsWindowVisible(child)) << "its parent is hidden";
    // ShowWindow returns the earlier visibility: false now, true on the repeated call below.
    EXPECT_FALSE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(child));
    EXPECT_TRUE(ShowWindow(top, SW_SHOW));
    EXPECT_TRUE(ShowWindow(child, SW_HIDE));
    EXPECT_FALSE(IsWindowVisible(child));
    // The parent's show and the child's own hide together give the child exactly one
    // WM_SHOWWINDOW.
    EXPECT_EQ(MessagesOf(child, {WM_SHOWWINDOW}).size(), 1u);

    Log().clear();
    // EnableWindow returns nonzero when the window was already disabled before the call, so the
    // first disable reports FALSE and the repeated one TRUE.
    EXPECT_FALSE(EnableWindow(child, FALSE));
    EXPECT_TRUE(EnableWindow(child, FALSE)) << "already disabled";
    EXPECT_FALSE(IsWindowEnabled(child));
    EXPECT_TRUE(EnableWindow(child, TRUE));
    EXPECT_TRUE(IsWindowEnabled(child));
    std::vector<WPARAM> enables;
    // The wParam of WM_ENABLE carries the new state; the repeated disable must add no entry.
    for (const auto& s : Log())
    {
        if (s.message == WM_ENABLE)
            enables.push_back(s.wParam);
    }
    EXPECT_EQ(enables, (std::vector<WPARAM>{FALSE, TRUE})) << "only on a change";
}

TEST_F(WindowTree, DisablingTheFocusWindowTakesItsFocusAndCapture)
{
    HWND top = Make(nullptr, {0, 0, 100, 100});
    HWND child = Make(top, {0, 0, 10, 10});
    SetFocus(child);
    SetCapture(child);
    // Disabling the window that holds focus and capture releases both, leaving no window with
    // either.
    EnableWindow(child, FALSE);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(GetCapture(), nullptr);
}

// Changing the size in WM_WINDOWPOSCHANGING: the window keeps at least 20 x 20.
LRESULT MinSizeProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Raising cx and cy in the WINDOWPOS before forwarding makes the raised size the one applied.
    // Every message still goes on to probe::Proc, so logging continues after the procedure is
    // replaced.
    if (m == WM_WINDOWPOSCHANGING)
    {
        auto* wp = reinterpret_cast<WINDOWPOS*>(l);
        wp->cx = std::max(wp->cx, 20);
        wp->cy = std::max(wp->cy, 20);
    }
    return probe::Proc(h, m, w, l);
}

TEST_F(WindowTree, SetWindowPosSendsWhatChanged)
{
    HWND top = Make(nullptr, {0, 0, 200, 200});
    HWND child = Make(top, {10, 10, 60, 60});
    SetWindowLongPtr(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MinSizeProc));
    // The to field holds x, y, cx and cy in RECT fields, as SetWindowPos takes them. The want
    // field is the resulting screen rectangle, which equals the parent-relative one because top
    // sits at 0, 0.
    struct Case
    {
        RECT to;
        UINT flags;
        RECT want;
        std::vector<UINT> messages;
    } cases[] = {
        {{20, 30, 0, 0}, SWP_NOSIZE | SWP_NOZORDER, {20, 30, 70, 80},
         {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE}},
        {{0, 0, 40, 45}, SWP_NOMOVE | SWP_NOZORDER, {20, 30, 60, 75},
         {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE}},
        {{5, 5, 5, 5}, SWP_NOZORDER, {5, 5, 25, 25}, // held at 20 x 20
         {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}},
        {{5, 5, 20, 20}, SWP_NOZORDER, {5, 5, 25, 25}, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}},
    };
    // The child starts at 50 x 50 at (10, 10). A move to (20, 30) keeps 50 x 50 and sends only
    // WM_MOVE, and a resize to 40 x 45 sends only WM_SIZE. A 5 x 5 request is raised to 20 x 20 by
    // MinSizeProc, so both change. The last request matches the current rectangle and sends just
    // the changing and changed pair.
    for (const Case& k : cases)
    {
        Log().clear();
        ASSERT_TRUE(SetWindowPos(child, nullptr, k.to.left, k.to.top, k.to.right, k.to.bottom, k.flags));
        EXPECT_EQ(MessagesOf(child, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}), k.messages);
        RECT r;
        GetWindowRect(child, &r);
        EXPECT_EQ(r.left, k.want.left);
        EXPECT_EQ(r.top, k.want.top);
        EXPECT_EQ(r.right, k.want.right);
        EXPECT_EQ(r.bottom, k.want.bottom);
    }
    Log().clear();
    // MoveWindow takes the same path; the last WM_SIZE logged carries the new width in the low
    // word and the height in the high word of lParam.
    MoveWindow(child, 1, 2, 30, 40, TRUE);
    const probe::Seen* size = nullptr;
    for (const auto& s : Log())
    {
        if (s.message == WM_SIZE)
            size = &s;
    }
    ASSERT_TRUE(size);
    EXPECT_EQ(LOWORD(size->lParam), 30);
    EXPECT_EQ(HIWORD(size->lParam), 40);
    // A client rectangle equal to the window size shows these probe windows have no non-client
    // frame.
    RECT client;
    GetClientRect(child, &client);
    EXPECT_EQ(client.right, 30);
    EXPECT_EQ(client.bottom, 40);
}

TEST_F(WindowTree, CenterWindowCentresOnTheOwnerOrTheScreen)
{
    HWND owner = Make(nullptr, {100, 100, 300, 200});
    HWND popup = CreateWindowEx(0, u"Probe", u"", WS_POPUP, 0, 0, 50, 40, owner, nullptr, nullptr, nullptr);
    HWND lone = Make(nullptr, {0, 0, 20, 10});
    // popup has owner as its owner and centres on it: left 100 + (200 - 50) / 2 = 175, top 100 +
    // (100 - 40) / 2 = 130.
    CenterWindow(popup);
    CenterWindow(lone);
    RECT r;
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.left, 175);
    EXPECT_EQ(r.top, 130);
    GetWindowRect(lone, &r);
    // With no owner, lone centres on the 1920 x 1080 screen that SystemMetricsFollowTheScreen
    // checks.
    EXPECT_EQ(r.left, (1920 - 20) / 2);
    EXPECT_EQ(r.top, (1080 - 10) / 2);
}

TEST_F(WindowTree, PointsMapBetweenScreenAndClients)
{
    HWND top = Make(nullptr, {100, 50, 300, 250});
    HWND child = Make(top, {10, 20, 110, 120});
    HWND grand = Make(child, {5, 5, 50, 50});
    HWND hidden = Make(child, {60, 60, 90, 90}, 0);
    HWND disabled = Make(child, {60, 5, 90, 30}, WS_VISIBLE | WS_DISABLED);
    // Offsets add up through the chain: top at (100, 50), child at (10, 20) inside it and grand at
    // (5, 5) inside that put grand's client origin at (115, 75). This only holds because client
    // and window origins coincide.
    POINT p{0, 0};
    ClientToScreen(grand, &p);
    EXPECT_EQ(p.x, 115);
    EXPECT_EQ(p.y, 75);
    ScreenToClient(child, &p);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 5);
    POINT pts[2] = {{0, 0}, {1, 1}};
    // Going from grand into top, (1, 1) gains 5 + 10 and 5 + 20 to become (16, 26).
    MapWindowPoints(grand, top, pts, 2);
    EXPECT_EQ(pts[1].x, 16);
    EXPECT_EQ(pts[1].y, 26);
    RECT r;
    // grand is 45 pixels high, so its screen bottom is 75 + 45 = 120.
    GetWindowRect(grand, &r);
    EXPECT_EQ(r.left, 115);
    EXPECT_EQ(r.bottom, 120);

    // The screen point (120, 80) lies in grand. (180, 150) falls in hidden and (180, 80) in
    // disabled, which WindowFromPoint passes over for child. (250, 200) is in top outside child,
    // and (99, 80) is one pixel left of top.
    struct Case
    {
        POINT screen;
        HWND want;
    } cases[] = {
        {{120, 80}, grand}, {{180, 150}, child}, {{180, 80}, child}, {{250, 200}, top}, {{99, 80}, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(WindowFromPoint(k.screen), k.want) << k.screen.x << "," << k.screen.y;
    // ChildWindowFromPoint takes child's client coordinates and, unlike WindowFromPoint, returns
    // hidden and disabled children unless a CWP flag skips them. A skipped hit yields the parent
    // itself, and a point outside the parent yields null.
    EXPECT_EQ(ChildWindowFromPoint(child, {70, 70}), hidden);
    EXPECT_EQ(ChildWindowFromPointEx(child, {70, 70}, CWP_SKIPINVISIBLE), child);
    EXPECT_EQ(ChildWindowFromPointEx(child, {70, 10}, CWP_SKIPDISABLED), child);
    EXPECT_EQ(ChildWindowFromPoint(child, {70, 10}), disabled);
    EXPECT_EQ(ChildWindowFromPoint(child, {500, 10}), nullptr);
}

TEST_F(WindowTree, TextGoesThroughItsMessagesAndIsCutToTheBuffer)
{
    HWND top = Make(nullptr, {0, 0, 10, 10});
    Log().clear();
    ASSERT_TRUE(SetWindowText(top, u"Furnace"));
    EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_SETTEXT}));
    EXPECT_EQ(GetWindowTextLength(top), 7);
    // With room for 5 characters, only 4 are copied and a terminator is added; the return counts
    // the copied characters, not the full length of 7.
    char16_t buf[5] = u"xxxx";
    EXPECT_EQ(GetWindowText(top, buf, 5), 4);
    EXPECT_EQ(std::u16string(buf), u"Furn");
    // A one-character buffer holds just the terminator, and the call returns 0.
    char16_t one[1] = {u'x'};
    EXPECT_EQ(GetWindowText(top, one, 1), 0);
    EXPECT_EQ(one[0], 0);
}

TEST_F(WindowTree, PropertiesAreSetReadAndRemoved)
{
    HWND top = Make(nullptr, {0, 0, 10, 10});
    // These values are distinct markers that are only compared, never used as handles.
    HANDLE v1 = reinterpret_cast<HANDLE>(11), v2 = reinterpret_cast<HANDLE>(22);
    EXPECT_TRUE(SetProp(top, u"one", v1));
    EXPECT_TRUE(SetProp(top, u"two", v2));
    // Setting an existing name replaces its value and still succeeds.
    EXPECT_TRUE(SetProp(top, u"one", v2));
    EXPECT_EQ(GetProp(top, u"one"), v2);
    EXPECT_EQ(RemoveProp(top, u"one"), v2);
    EXPECT_EQ(GetProp(top, u"one"), nullptr);
    EXPECT_EQ(GetProp(top, u"two"), v2);
    // Removing a name that was never set returns null.
    EXPECT_EQ(RemoveProp(top, u"missing"), nullptr);
}

TEST_F(WindowTree, StyleChangesAreAnnouncedAndReturnTheOldStyle)
{
    HWND top = Make(nullptr, {0, 0, 10, 10});
    Log().clear();
    const LONG old = GetWindowLong(top, GWL_STYLE);
    // SetWindowLong returns the previous style and brackets the change with WM_STYLECHANGING and
    // WM_STYLECHANGED, with no other message.
    EXPECT_EQ(SetWindowLong(top, GWL_STYLE, old | WS_CLIPCHILDREN), old);
    EXPECT_EQ(MessagesOf(top), (std::vector<UINT>{WM_STYLECHANGING, WM_STYLECHANGED}));
    EXPECT_TRUE(GetWindowLong(top, GWL_STYLE) & WS_CLIPCHILDREN);
}

TEST_F(WindowTree, ActivationNotifiesBothWindowsAndMovesTheFocus)
{
    HWND one = Make(nullptr, {0, 0, 10, 10});
    HWND two = Make(nullptr, {0, 0, 10, 10});
    SetActiveWindow(one);
    Log().clear();
    // SetActiveWindow returns the window that was active before.
    EXPECT_EQ(SetActiveWindow(two), one);
    EXPECT_EQ(GetActiveWindow(), two);
    EXPECT_EQ(GetFocus(), two);
    std::vector<std::pair<HWND, WPARAM>> got;
    // The low word of WM_ACTIVATE's wParam is the state; the old window is told it is inactive
    // before the new one is told it is active.
    for (const auto& s : Log())
    {
        if (s.message == WM_ACTIVATE)
            got.emplace_back(s.hwnd, LOWORD(s.wParam));
    }
    EXPECT_EQ(got, (std::vector<std::pair<HWND, WPARAM>>{{one, WA_INACTIVE}, {two, WA_ACTIVE}}));
    EXPECT_EQ(GetTopWindow(nullptr), two) << "the active window comes to the top";
    DestroyWindow(two);
    // Destroying the active window does not hand activation back to one.
    EXPECT_EQ(GetActiveWindow(), nullptr);
}

TEST_F(WindowTree, SystemMetricsFollowTheScreen)
{
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    EXPECT_GT(GetSystemMetrics(SM_CXVSCROLL), 0);
    // An unknown index yields 0 rather than failing.
    EXPECT_EQ(GetSystemMetrics(9999), 0);
}
} // namespace

namespace
{
TEST_F(WindowTree, TheOwnerRemembersItsLastActivePopupAndHelpIdsStay)
{
    HWND main = Make(nullptr, {0, 0, 100, 100});
    auto popup = [&](HWND owner) {
        return CreateWindowEx(0, u"Probe", u"", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, owner, nullptr, nullptr,
                              nullptr);
    };
    HWND tool = popup(main);
    HWND nested = popup(tool); // owned by an owned window
    // Before any popup has been active, main reports itself.
    EXPECT_EQ(GetLastActivePopup(main), main);
    SetActiveWindow(tool);
    EXPECT_EQ(GetLastActivePopup(main), tool);
    SetActiveWindow(main);
    EXPECT_EQ(GetLastActivePopup(main), main); // the owner itself was active last
    SetActiveWindow(nested);
    // Deactivating everything does not clear the record, as the next checks show.
    SetActiveWindow(nullptr);
    EXPECT_EQ(GetLastActivePopup(main), nested); // the first owner in the chain keeps it
    // tool's own record stays at itself even though nested, which it owns, was active.
    EXPECT_EQ(GetLastActivePopup(tool), tool);
    // Destroying the recorded popup makes main report itself again.
    DestroyWindow(nested);
    EXPECT_EQ(GetLastActivePopup(main), main);
    EXPECT_EQ(GetLastActivePopup(nullptr), nullptr);

    // The help id is stored per window and starts at 0.
    EXPECT_EQ(GetWindowContextHelpId(tool), 0u);
    EXPECT_TRUE(SetWindowContextHelpId(tool, 0x20086));
    EXPECT_EQ(GetWindowContextHelpId(tool), 0x20086u);
    DestroyWindow(tool);
    // After the window is destroyed, setting fails and reading returns 0.
    EXPECT_FALSE(SetWindowContextHelpId(tool, 1));
    EXPECT_EQ(GetWindowContextHelpId(tool), 0u);
}
} // namespace
