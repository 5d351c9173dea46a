// Keys typed ahead on a private Xvfb server: keys the server gave a window of the program
// that is gone by the time the program reads them (a dialog closed while the program was
// busy, the keys typed after it still on their way) are the program's all the same. They
// reach, in the order they were typed, the window that has the focus when the program
// comes to them.
#include "platform/display/Display.h"
#include "platform/ui/Input.h"
#include "platform/ui/Window.h"
#include "tests/display/OnScreen.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/PumpUntil.h"
#include "tests/support/XScreen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <string>
#include <tuple>
#include <vector>

namespace
{
// The keys and characters each window got, in order: (window, message, key or character).
using Heard = std::tuple<HWND, UINT, WPARAM>;
std::vector<Heard> g_heard;

LRESULT KeysProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR)
        g_heard.emplace_back(h, m, w);
    return DefWindowProc(h, m, w, l);
}

void PumpMessages()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class TypedAhead : public OnScreen
{
protected:
    void SetUp() override
    {
        OnScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        WNDCLASS wc{};
        wc.lpfnWndProc = KeysProc;
        wc.lpszClassName = u"TypedAheadKeys";
        ASSERT_NE(RegisterClass(&wc), 0);
        registered = true;
    }
    void TearDown() override
    {
        if (registered)
            UnregisterClass(u"TypedAheadKeys", nullptr);
        OnScreen::TearDown();
    }
    // The X server's window that shows a top-level window of ours.
    ::Window XWindowOf(HWND hwnd) const
    {
        SDL_Window* w = SDL_GetWindowFromID(gf::display::ScreenWindowId(hwnd));
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        return w && SDL_GetWindowWMInfo(w, &info) ? info.info.x11.window : 0;
    }
    // The server hands the window a key going down or up, as it does to the window that has
    // the keyboard.
    void ServerKey(::Window to, KeySym sym, bool down, unsigned state, Time time)
    {
        XEvent e{};
        e.xkey.type = down ? KeyPress : KeyRelease;
        e.xkey.display = x;
        e.xkey.window = to;
        e.xkey.root = DefaultRootWindow(x);
        e.xkey.time = time;
        e.xkey.state = state;
        e.xkey.keycode = XKeysymToKeycode(x, sym);
        e.xkey.same_screen = True;
        XSendEvent(x, to, False, down ? KeyPressMask : KeyReleaseMask, &e);
    }
    bool registered = false;
};
} // namespace

TEST_F(TypedAhead, KeysTypedToADialogThatClosedBeforeTheyWereReadReachTheFocusInOrder)
{
    // The main window with a field that had the focus before the dialog, and the dialog.
    HWND main = CreateWindowEx(0, u"TypedAheadKeys", u"Main", WS_POPUP | WS_VISIBLE, 40, 40, 300, 200, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    HWND field = CreateWindowEx(0, u"TypedAheadKeys", u"", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30, main, nullptr,
                                nullptr, nullptr);
    HWND dialog = CreateWindowEx(0, u"TypedAheadKeys", u"Dialog", WS_POPUP | WS_VISIBLE, 100, 100, 160, 80, main,
                                 nullptr, nullptr, nullptr);
    ASSERT_TRUE(field && dialog);
    gf::testing::PumpUntil(x, "the windows on the screen", PumpMessages,
                           [&] { return XWindowOf(main) && XWindowOf(dialog); });
    const ::Window shown = XWindowOf(dialog);
    ASSERT_NE(shown, 0u);
    SetActiveWindow(dialog);
    PumpMessages();
    g_heard.clear();

    // The user answers the dialog and, while the program is still busy with the answer,
    // types Shift+A and then "b": the server gives them to the dialog, which the program
    // closes before it reads them. The focus is back in the field by then.
    ServerKey(shown, XK_Shift_L, true, 0, 1000);
    ServerKey(shown, XK_a, true, ShiftMask, 1010);
    ServerKey(shown, XK_a, false, ShiftMask, 1020);
    ServerKey(shown, XK_Shift_L, false, ShiftMask, 1030);
    ServerKey(shown, XK_b, true, 0, 1040);
    ServerKey(shown, XK_b, false, 0, 1050);
    XSync(x, False);
    DestroyWindow(dialog);
    SetFocus(field);

    const std::vector<Heard> expected{
        {field, WM_KEYDOWN, VK_SHIFT}, {field, WM_KEYDOWN, 'A'}, {field, WM_CHAR, u'A'}, {field, WM_KEYUP, 'A'},
        {field, WM_KEYUP, VK_SHIFT},   {field, WM_KEYDOWN, 'B'}, {field, WM_CHAR, u'b'}, {field, WM_KEYUP, 'B'},
    };
    gf::testing::PumpUntil(x, nullptr, PumpMessages, [&] { return g_heard.size() >= expected.size(); },
                           std::chrono::seconds(5));
    EXPECT_EQ(g_heard, expected);
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0) << "Shift is still down";
    DestroyWindow(main);
}
