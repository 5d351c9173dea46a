/*
 * Checks how synthetic mouse and keyboard input reaches windows. The gf::testing helpers queue
 * input against a window, RunUntilIdle dispatches it, and each test then searches the shared probe
 * Log of Seen records for what arrived, where, and with which parameters. The Input fixture builds
 * a small tree of probe windows and finds the first logged message of a kind. ContextMenu reuses
 * it with windows whose procedure leaves everything to DefWindowProc, so the default handling of
 * right clicks and menu keys can be followed up the parent chain.
 */
#include "ProbeWindow.h"

namespace
{
using probe::Log;
using probe::MessagesOf;

class Input : public probe::Fixture
{
protected:
    // Top-level window at (30, 40) on the screen, 200 x 200; child c at (20, 20) 100 x 100 holding
    // g (10, 10)-(40, 40), a hidden h (60, 60)-(80, 80) and a disabled d (10, 60)-(30, 80).
    void MakeTree()
    {
        // Child rectangles are in the parent's client coordinates, so c's client origin is (20,
        // 20) in top and g's is (20 + 10, 20 + 10) = (30, 30). The log is cleared after the
        // creation messages have run.
        top = Make(nullptr, {30, 40, 230, 240});
        c = Make(top, {20, 20, 120, 120});
        g = Make(c, {10, 10, 40, 40});
        h = Make(c, {60, 60, 80, 80}, 0);
        d = Make(c, {10, 60, 30, 80}, WS_VISIBLE | WS_DISABLED);
        gf::testing::RunUntilIdle();
        Log().clear();
    }
    // The first message of the kind and where it went.
    const probe::Seen* First(UINT message)
    {
        // The returned pointer is into Log, so it is valid only until the log changes.
        for (const probe::Seen& s : Log())
        {
            if (s.message == message)
                return &s;
        }
        return nullptr;
    }

public:
    HWND top = nullptr, c = nullptr, g = nullptr, h = nullptr, d = nullptr;
};

TEST_F(Input, AClickReachesTheDeepestEnabledVisibleChildInClientCoordinates)
{
    MakeTree();
    // Expected client points subtract the receiver's origin: (35, 35) − (30, 30) = (5, 5) in g;
    // (85, 85) − (20, 20) = (65, 65) in c, past hidden h; (35, 85) − (20, 20) = (15, 65) in c,
    // past disabled d.
    struct Case
    {
        POINT at; // top-level client coordinates
        // A pointer to member, since the windows exist only once MakeTree has run on the fixture.
        HWND Input::*target;
        POINT client;
    } cases[] = {
        {{35, 35}, &Input::g, {5, 5}},       // inside the grandchild
        {{85, 85}, &Input::c, {65, 65}},     // on the hidden child: its parent
        {{35, 85}, &Input::c, {15, 65}},     // on the disabled child: its parent
        {{150, 150}, &Input::top, {150, 150}}, // on no child
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.at.x);
        Log().clear();
        gf::testing::ResetInput();
        gf::testing::Click(top, k.at);
        gf::testing::RunUntilIdle();
        const probe::Seen* down = First(WM_LBUTTONDOWN);
        const probe::Seen* up = First(WM_LBUTTONUP);
        ASSERT_TRUE(down && up);
        EXPECT_EQ(down->hwnd, this->*k.target);
        EXPECT_EQ(GET_X_LPARAM(down->lParam), k.client.x);
        EXPECT_EQ(GET_Y_LPARAM(down->lParam), k.client.y);
        // On the press the left button is down, so MK_LBUTTON; on the release no button is down
        // any more, so 0.
        EXPECT_EQ(down->wParam, static_cast<WPARAM>(MK_LBUTTON));
        EXPECT_EQ(up->hwnd, this->*k.target);
        EXPECT_EQ(up->wParam, 0u);
    }
}

TEST_F(Input, KeyStateFlagsGoWithMouseMessages)
{
    MakeTree();
    // Shift and the right button stay down, so the move after them carries both flags. Once the
    // messages are retrieved, GetKeyState reports the right button down.
    gf::testing::KeyDown(VK_SHIFT);
    gf::testing::MouseDown(top, {150, 150}, VK_RBUTTON);
    gf::testing::MouseMove(top, {151, 150});
    gf::testing::RunUntilIdle();
    const probe::Seen* move = First(WM_MOUSEMOVE);
    ASSERT_TRUE(move);
    EXPECT_EQ(move->wParam, static_cast<WPARAM>(MK_RBUTTON | MK_SHIFT));
    EXPECT_LT(GetKeyState(VK_RBUTTON), 0);
}

TEST_F(Input, ACapturedWindowGetsMovesOutsideItself)
{
    MakeTree();
    // SetCapture returns the earlier holder, none here.
    EXPECT_EQ(SetCapture(g), nullptr);
    EXPECT_EQ(GetCapture(), g);
    gf::testing::MouseMove(top, {190, 190});
    gf::testing::MouseMove(top, {-5, 300}); // outside the top-level window too
    gf::testing::RunUntilIdle();
    ASSERT_EQ(MessagesOf(g, {WM_MOUSEMOVE}).size(), 2u);
    std::vector<POINT> at;
    for (const auto& s : Log())
    {
        if (s.message == WM_MOUSEMOVE)
            at.push_back({GET_X_LPARAM(s.lParam), GET_Y_LPARAM(s.lParam)});
    }
    // g's client origin is at (30, 30) in the top-level window.
    EXPECT_EQ(at[0].x, 160);
    EXPECT_EQ(at[0].y, 160);
    // (-5, 300) − (30, 30) = (-35, 270): points outside the window, even negative ones, still go
    // to g in its own coordinates.
    EXPECT_EQ(at[1].x, -35);
    EXPECT_EQ(at[1].y, 270);
    Log().clear();
    ReleaseCapture();
    // ReleaseCapture tells g with WM_CAPTURECHANGED at once, before any loop runs. Afterwards the
    // same point goes to top, which has no child there.
    EXPECT_EQ(MessagesOf(g), (std::vector<UINT>{WM_CAPTURECHANGED}));
    gf::testing::MouseMove(top, {190, 190});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(top, {WM_MOUSEMOVE}).size(), 1u);
}

TEST_F(Input, DoubleClicksReachOnlyWindowsOfDoubleClickClasses)
{
    // The manual clock decides the gap between the two clicks: 100 ms counts as a double click,
    // 600 ms does not.
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    HWND plain = Make(nullptr, {0, 0, 50, 50});
    HWND dbl = Make(nullptr, {100, 0, 150, 50}, WS_VISIBLE, u"ProbeDbl");
    gf::testing::RunUntilIdle();
    const UINT buttons[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    struct Case
    {
        HWND w;
        uint64_t gapMs;
        std::vector<UINT> want;
    } cases[] = {
        {dbl, 100, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}},
        {plain, 100, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}},
        {dbl, 600, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}}, // too slow
    };
    for (const Case& k : cases)
    {
        Log().clear();
        gf::testing::ResetInput();
        // The second click is a pixel away and still pairs with the first. Only the ProbeDbl
        // window turns its second press into WM_LBUTTONDBLCLK; the plain window gets two ordinary
        // presses.
        gf::testing::Click(k.w, {10, 10});
        clock.Advance(k.gapMs);
        gf::testing::Click(k.w, {11, 10});
        gf::testing::RunUntilIdle();
        EXPECT_EQ(MessagesOf(k.w, {buttons[0], buttons[1], buttons[2]}), k.want);
    }
    // A third quick click starts over.
    Log().clear();
    gf::testing::ResetInput();
    // Three clicks with no clock advance: the third press is an ordinary WM_LBUTTONDOWN again.
    for (int i = 0; i < 3; ++i)
        gf::testing::Click(dbl, {10, 10});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(dbl, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONDOWN}));
}

TEST_F(Input, TheWheelGoesToTheWindowUnderThePointerWithASignedDelta)
{
    MakeTree();
    HWND other = Make(top, {150, 150, 190, 190});
    struct Case
    {
        POINT at;      // in the top window
        HWND capture;  // a window holding the mouse, or none
        bool topOff;   // the top window disabled, as under a modal dialog
        HWND expected; // none: the turn is dropped
    };
    // The focus is set to g each time, yet the turn goes to the window under the pointer. d spans
    // (30, 80)–(50, 100) in top, so (40, 90) lands on it and c gets the turn. Only while a window
    // holds the mouse does the focus g take it, and with top disabled no window gets it.
    const Case cases[] = {
        {{160, 160}, nullptr, false, other}, // not the focus window
        {{35, 35}, nullptr, false, g},
        {{40, 90}, nullptr, false, c},       // over a disabled child: the window below it
        {{5, 5}, nullptr, false, top},
        {{160, 160}, c, false, g},           // a window holds the mouse: the focus takes it
        {{160, 160}, nullptr, true, nullptr},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(testing::Message() << k.at.x << "," << k.at.y);
        SetFocus(g);
        if (k.capture)
            SetCapture(k.capture);
        EnableWindow(top, !k.topOff);
        gf::testing::RunUntilIdle();
        Log().clear();
        gf::testing::Wheel(top, k.at, -WHEEL_DELTA);
        gf::testing::RunUntilIdle();
        // Capture and enabling are undone after each case so that nothing carries over to the next
        // one.
        ReleaseCapture();
        EnableWindow(top, TRUE);
        const probe::Seen* wheel = First(WM_MOUSEWHEEL);
        if (!k.expected)
        {
            EXPECT_EQ(wheel, nullptr);
            continue;
        }
        ASSERT_TRUE(wheel);
        EXPECT_EQ(wheel->hwnd, k.expected);
        EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheel->wParam), -WHEEL_DELTA);
        // The point is in screen coordinates: top's client origin (30, 40) plus the point, so
        // (160, 160) gives (190, 200).
        EXPECT_EQ(GET_X_LPARAM(wheel->lParam), 30 + k.at.x) << "screen coordinates";
        EXPECT_EQ(GET_Y_LPARAM(wheel->lParam), 40 + k.at.y);
    }
}

// A window that leaves the wheel to the default procedure passes it to its parent.
LRESULT PassWheel(HWND h, UINT m, WPARAM w, LPARAM l)
{
    Log().push_back({h, m, w, l, false});
    return DefWindowProc(h, m, w, l);
}

TEST_F(Input, AnUnhandledWheelGoesUpToTheParent)
{
    MakeTree();
    // Only g's procedure is swapped; c and top keep their own, so the wheel that DefWindowProc
    // passes up from g stops at c.
    SetWindowLongPtr(g, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PassWheel));
    Log().clear();
    gf::testing::Wheel(top, {35, 35}, 2 * WHEEL_DELTA);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(g, {WM_MOUSEWHEEL}).size(), 1u);
    const auto atC = MessagesOf(c, {WM_MOUSEWHEEL});
    ASSERT_EQ(atC.size(), 1u);
    EXPECT_TRUE(MessagesOf(top, {WM_MOUSEWHEEL}).empty()) << "the parent handled it";
}

TEST_F(Input, MouseLeaveFollowsTrackMouseEvent)
{
    MakeTree();
    HWND other = Make(top, {150, 150, 190, 190});
    gf::testing::MouseMove(top, {35, 35}); // over g
    gf::testing::RunUntilIdle();
    // The fields are size, flags, the tracked window and the hover time, which is unused with
    // TME_LEAVE alone.
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, g, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    gf::testing::MouseMove(top, {36, 36});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(MessagesOf(g, {WM_MOUSELEAVE}).empty()) << "still inside";
    // Moving over other ends the request with one WM_MOUSELEAVE. The return to g and the second
    // exit bring none, since nothing asked again.
    gf::testing::MouseMove(top, {160, 160});
    gf::testing::MouseMove(top, {35, 35});
    gf::testing::MouseMove(top, {160, 160});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(g, {WM_MOUSELEAVE}).size(), 1u) << "once per request";
    // Asking while the mouse is elsewhere gives the message at once.
    Log().clear();
    tme.hwndTrack = g;
    // The pointer is over other now, so this request for g is answered straight away, and other is
    // never told.
    ASSERT_TRUE(TrackMouseEvent(&tme));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(g, {WM_MOUSELEAVE}).size(), 1u);
    EXPECT_TRUE(MessagesOf(other, {WM_MOUSELEAVE}).empty());
}

TEST_F(Input, FocusMovesWithKillThenSet)
{
    MakeTree();
    SetFocus(g);
    Log().clear();
    // SetFocus returns the old focus. Both notices are sent within the call, so the log is read
    // without running the loop: WM_KILLFOCUS to g naming c, then WM_SETFOCUS to c naming g.
    EXPECT_EQ(SetFocus(c), g);
    ASSERT_EQ(Log().size(), 2u);
    EXPECT_EQ(Log()[0].hwnd, g);
    EXPECT_EQ(Log()[0].message, static_cast<UINT>(WM_KILLFOCUS));
    EXPECT_EQ(Log()[0].wParam, reinterpret_cast<WPARAM>(c));
    EXPECT_EQ(Log()[1].hwnd, c);
    EXPECT_EQ(Log()[1].message, static_cast<UINT>(WM_SETFOCUS));
    EXPECT_EQ(Log()[1].wParam, reinterpret_cast<WPARAM>(g));
    EXPECT_EQ(GetFocus(), c);
    // The active window stays top, the top-level parent of both.
    EXPECT_EQ(GetActiveWindow(), top);
}

TEST_F(Input, KeysGiveKeyDownThenTheCharacterOfAUsLayout)
{
    MakeTree();
    SetFocus(g);
    struct Case
    {
        std::vector<std::pair<UINT, bool>> keys;
        std::vector<std::pair<UINT, WPARAM>> want;
    } cases[] = {
        {{{'A', true}, {'A', false}}, {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
        {{{VK_SHIFT, true}, {'A', true}, {'A', false}, {VK_SHIFT, false}},
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, 'A'}, {WM_CHAR, 'A'}, {WM_KEYUP, 'A'}, {WM_KEYUP, VK_SHIFT}}},
        {{{VK_RETURN, true}, {VK_RETURN, false}}, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYUP, VK_RETURN}}},
        {{{VK_SHIFT, true}, {'2', true}, {'2', false}, {VK_SHIFT, false}},
         {{WM_KEYDOWN, VK_SHIFT}, {WM_KEYDOWN, '2'}, {WM_CHAR, '@'}, {WM_KEYUP, '2'}, {WM_KEYUP, VK_SHIFT}}},
        {{{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYDOWN, 'F'}, {WM_SYSCHAR, 'f'}, {WM_SYSKEYUP, 'F'},
          {WM_SYSKEYUP, VK_MENU}}},
        {{{VK_LEFT, true}, {VK_LEFT, false}}, {{WM_KEYDOWN, VK_LEFT}, {WM_KEYUP, VK_LEFT}}},
    };
    // Each case feeds its keys in order, and only key messages to the focused g are compared.
    // Under the US layout, unshifted 'A' gives 'a', Shift+'2' gives '@', Return gives 13, Alt
    // turns every message into its WM_SYS form, and an arrow gives no character.
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.keys[0].first);
        Log().clear();
        for (auto [vk, down] : k.keys)
            gf::ui::KeyInput(vk, down);
        gf::testing::RunUntilIdle();
        std::vector<std::pair<UINT, WPARAM>> got;
        for (const auto& s : Log())
        {
            if (s.hwnd == g && s.message >= WM_KEYFIRST && s.message <= WM_KEYLAST)
                got.emplace_back(s.message, s.wParam);
        }
        EXPECT_EQ(got, k.want);
    }
}

TEST_F(Input, ADisplaysCharacterTypedWithAltIsACommandOnlyForLettersAndDigits)
{
    MakeTree();
    SetFocus(g);
    // Characters arrive whole through CharInput here rather than from keys. The setting is turned
    // off again at the end so it does not reach later tests.
    gf::ui::SetDisplayTextInput(true);
    struct Case
    {
        std::vector<UINT> held;
        char16_t typed;
        UINT message;
    } cases[] = {
        {{}, u'n', WM_CHAR},
        {{VK_MENU}, u'n', WM_SYSCHAR},
        {{VK_MENU}, u'7', WM_SYSCHAR},
        {{VK_MENU}, u'@', WM_CHAR},            // a layout's third level
        {{VK_CONTROL, VK_MENU}, u'q', WM_CHAR}, // Ctrl+Alt stands for AltGr
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<char>(c.typed));
        for (UINT vk : c.held)
            gf::ui::KeyInput(vk, true);
        gf::testing::RunUntilIdle();
        Log().clear();
        gf::ui::CharInput(c.typed);
        gf::testing::RunUntilIdle();
        for (UINT vk : c.held)
            gf::ui::KeyInput(vk, false);
        gf::testing::RunUntilIdle();
        std::vector<std::pair<UINT, WPARAM>> got;
        for (const auto& s : Log())
            if (s.hwnd == g && (s.message == WM_CHAR || s.message == WM_SYSCHAR))
                got.emplace_back(s.message, s.wParam);
        EXPECT_EQ(got, (std::vector<std::pair<UINT, WPARAM>>{{c.message, c.typed}}));
    }
    gf::ui::SetDisplayTextInput(false);
}

TEST_F(Input, ShiftIsDownOnlyBetweenItsDownAndUp)
{
    MakeTree();
    SetFocus(g);
    gf::testing::PressKey('A');
    gf::testing::KeyDown(VK_SHIFT);
    // Before the loop runs, GetAsyncKeyState already sees Shift down while GetKeyState does not,
    // because GetKeyState follows messages as they are retrieved.
    EXPECT_LT(GetAsyncKeyState(VK_SHIFT), 0) << "as the input arrived";
    EXPECT_GE(GetKeyState(VK_SHIFT), 0) << "not before its message is retrieved";
    gf::testing::PressKey('B');
    gf::testing::KeyUp(VK_SHIFT);
    gf::testing::PressKey('C');
    gf::testing::RunUntilIdle();
    std::vector<std::pair<WPARAM, bool>> got;
    for (const auto& s : Log())
    {
        if (s.hwnd == g && (s.message == WM_KEYDOWN || s.message == WM_KEYUP))
            got.emplace_back(s.wParam, s.shiftDown);
    }
    // shiftDown is the state recorded in each Seen. Shift's own key-down already sees it down and
    // its key-up sees it up, while A and C on either side see it up.
    const std::vector<std::pair<WPARAM, bool>> want = {{'A', false},      {'A', false},     {VK_SHIFT, true},
                                                       {'B', true},       {'B', true},      {VK_SHIFT, false},
                                                       {'C', false},      {'C', false}};
    EXPECT_EQ(got, want);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    EXPECT_GE(GetAsyncKeyState(VK_SHIFT), 0);
}

TEST_F(Input, KeyMessagesCarryScanCodeAndTransitionBits)
{
    MakeTree();
    SetFocus(g);
    gf::testing::KeyDown('A');
    gf::testing::KeyDown('A'); // auto-repeat
    gf::testing::KeyUp('A');
    gf::testing::RunUntilIdle();
    std::vector<LPARAM> lp;
    for (const auto& s : Log())
    {
        if (s.message == WM_KEYDOWN || s.message == WM_KEYUP)
            lp.push_back(s.lParam);
    }
    ASSERT_EQ(lp.size(), 3u);
    // lParam holds the repeat count 1 in bits 0–15 and the scan code 0x1E in bits 16–23. Bit 30
    // marks the key as down before, so the repeat adds 0x40000000, and the release also sets bit
    // 31 for the up transition, giving 0xC01E0001.
    EXPECT_EQ(static_cast<DWORD>(lp[0]), 0x001E0001u);
    EXPECT_EQ(static_cast<DWORD>(lp[1]), 0x401E0001u) << "was down before";
    EXPECT_EQ(static_cast<DWORD>(lp[2]), 0xC01E0001u);
}

TEST_F(Input, MapVirtualKeyTranslatesKeysScanCodesAndCharacters)
{
    struct Case
    {
        UINT code, type, want;
    } cases[] = {
        {'A', MAPVK_VK_TO_VSC, 0x1E},       {VK_RETURN, MAPVK_VK_TO_VSC, 0x1C}, {VK_SHIFT, MAPVK_VK_TO_VSC, 0x2A},
        {0x1E, MAPVK_VSC_TO_VK, 'A'},       {0x36, MAPVK_VSC_TO_VK, VK_SHIFT},  {0x36, MAPVK_VSC_TO_VK_EX, VK_RSHIFT},
        {'A', MAPVK_VK_TO_CHAR, 'A'},       {VK_OEM_2, MAPVK_VK_TO_CHAR, '/'},  {VK_F5, MAPVK_VK_TO_CHAR, 0},
        {0x7F, MAPVK_VSC_TO_VK, 0},
    };
    // Scan code 0x36 maps to the plain VK_SHIFT unless MAPVK_VSC_TO_VK_EX asks for the side,
    // VK_RSHIFT; F5 has no character and maps to 0.
    for (const Case& k : cases)
        EXPECT_EQ(MapVirtualKey(k.code, k.type), k.want) << k.code << " " << k.type;
}
} // namespace

namespace
{
// A window that leaves every message it gets, input included, to the default handling.
LRESULT PassOnProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Shift's state at handling time goes into the record, for tests that compare it.
    Log().push_back({h, m, w, l, GetKeyState(VK_SHIFT) < 0});
    return DefWindowProc(h, m, w, l);
}

class ContextMenu : public Input
{
protected:
    // The tree of MakeTree, of windows that pass everything on.
    void MakePassOnTree()
    {
        // Registered once per process by the static's initializer; the same class serves every
        // window of the tree.
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = PassOnProc;
            wc.lpszClassName = u"ProbePassOn";
            return RegisterClass(&wc) != 0;
        }();
        ASSERT_TRUE(registered);
        // Only top, c and g are made; h and d stay null in this fixture.
        top = Make(nullptr, {30, 40, 230, 240}, WS_VISIBLE, u"ProbePassOn");
        c = Make(top, {20, 20, 120, 120}, WS_VISIBLE, u"ProbePassOn");
        g = Make(c, {10, 10, 40, 40}, WS_VISIBLE, u"ProbePassOn");
        gf::testing::RunUntilIdle();
        Log().clear();
    }
};

// The windows that were asked for a context menu, in order, with what they were told.
std::vector<probe::Seen> ContextMenus()
{
    // Copies are returned, so they stay valid after Log is cleared.
    std::vector<probe::Seen> out;
    for (const probe::Seen& s : Log())
        if (s.message == WM_CONTEXTMENU)
            out.push_back(s);
    return out;
}
} // namespace

TEST_F(ContextMenu, ARightClickAsksTheWindowUnderThePointerThenItsParentsForAContextMenu)
{
    MakePassOnTree();
    gf::testing::Click(top, {35, 35}, VK_RBUTTON);
    gf::testing::RunUntilIdle();
    // g passes the request to DefWindowProc, which asks c, then top. In every request wParam names
    // g, the window clicked, and lParam is the point on the screen, found with ClientToScreen.
    const std::vector<probe::Seen> asked = ContextMenus();
    ASSERT_EQ(asked.size(), 3u);
    const HWND order[] = {g, c, top};
    POINT screen{35, 35};
    ClientToScreen(top, &screen);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(asked[i].hwnd, order[i]);
        EXPECT_EQ(asked[i].wParam, reinterpret_cast<WPARAM>(g));
        EXPECT_EQ(GET_X_LPARAM(asked[i].lParam), screen.x);
        EXPECT_EQ(GET_Y_LPARAM(asked[i].lParam), screen.y);
    }
    // The press came first, and was the window's own to handle.
    const probe::Seen* down = First(WM_RBUTTONDOWN);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->hwnd, g);
}

TEST_F(ContextMenu, ShiftF10AndTheMenuKeyAskTheFocusedWindowAtMinusOne)
{
    MakePassOnTree();
    SetFocus(g);
    gf::testing::RunUntilIdle();
    struct Case
    {
        const char* name;
        std::vector<UINT> keys; // pressed in order, released in reverse
    } cases[] = {{"Shift+F10", {VK_SHIFT, VK_F10}}, {"menu key", {VK_APPS}}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        Log().clear();
        // Keys go down in order and come up in reverse, so Shift is still held when F10 goes down.
        for (UINT vk : k.keys)
            gf::testing::KeyDown(vk);
        for (auto it = k.keys.rbegin(); it != k.keys.rend(); ++it)
            gf::testing::KeyUp(*it);
        gf::testing::RunUntilIdle();
        const std::vector<probe::Seen> asked = ContextMenus();
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0].hwnd, g);
        EXPECT_EQ(asked[2].hwnd, top);
        // -1, -1 in lParam marks a request made from the keyboard, with no pointer position.
        EXPECT_EQ(GET_X_LPARAM(asked[0].lParam), -1);
        EXPECT_EQ(GET_Y_LPARAM(asked[0].lParam), -1);
    }
    // F10 alone asks for nothing.
    Log().clear();
    gf::testing::PressKey(VK_F10);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(ContextMenus().empty());
}
