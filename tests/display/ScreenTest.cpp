// The SDL2 back end on a private Xvfb server: the demo window appears on the
// screen with its tiles and a click on a tile changes what the screen shows; a
// window dragged by the mouse moves on the screen; a window with a caption shows
// its client area.
#include "platform/display/Display.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Sound.h"
#include "tools/demo/WindowDemo.h"
#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/PaintSolid.h"
#include "tests/support/TempDir.h"
#include "tests/support/PrivateScreenTest.h"
#include "tests/display/OnScreen.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/support/XScreen.h"
#include "tests/support/PumpUntil.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& os, const RECT& r)
{
    return os << "{" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << "}";
}

namespace
{
// Handles the loop's messages.
void PumpMessages()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Pumps the loop until the screen shows `color` at a point (or the deadline passes);
// the colour last seen.
COLORREF WaitForPixel(Display* x, POINT pt, COLORREF color)
{
    COLORREF seen = CLR_INVALID;
    gf::testing::PumpUntil(x, nullptr, PumpMessages, [&] { return (seen = ScreenPixel(x, pt.x, pt.y)) == color; });
    return seen;
}

void PushMotion(uint32_t windowId, int x, int y)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = windowId;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}
// A window class of a test's, registered for as long as it lives, and its windows.
class TestClass
{
public:
    TestClass(const char16_t* name, WNDPROC proc, HCURSOR cursor = nullptr) : m_name(name)
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = proc;
        wc.hCursor = cursor;
        wc.lpszClassName = name;
        m_registered = RegisterClass(&wc) != 0;
    }
    ~TestClass()
    {
        if (m_registered)
            UnregisterClass(m_name, nullptr);
    }
    TestClass(const TestClass&) = delete;
    TestClass& operator=(const TestClass&) = delete;
    bool Registered() const { return m_registered; }
    // A top-level window of the class (shown unless style says otherwise).
    HWND Window(const char16_t* title, DWORD style, int x, int y, int w, int h, HWND owner = nullptr,
                DWORD exStyle = 0) const
    {
        return CreateWindowEx(exStyle, m_name, title, style, x, y, w, h, owner, nullptr, nullptr, nullptr);
    }
    // A visible child window of the class.
    HWND Child(HWND parent, int x, int y, int w, int h) const
    {
        return CreateWindowEx(0, m_name, u"", WS_CHILD | WS_VISIBLE, x, y, w, h, parent, nullptr, nullptr, nullptr);
    }
    // A shown 200 x 80 pop-up at (60, 60) whose left and right halves are children of the class.
    struct Halves
    {
        HWND window = nullptr, left = nullptr, right = nullptr;
    };
    Halves TwoHalves() const
    {
        Halves h;
        h.window = Window(u"", WS_POPUP | WS_VISIBLE, 60, 60, 200, 80);
        if (h.window)
        {
            h.left = Child(h.window, 0, 0, 100, 80);
            h.right = Child(h.window, 100, 0, 100, 80);
        }
        return h;
    }

private:
    const char16_t* m_name;
    bool m_registered = false;
};

} // namespace

TEST_F(OnScreen, DemoAppearsAndAClickChangesIt)
{
    {
        const POINT at{40, 30};
        gf::demo::DemoWindow demo;
        ASSERT_TRUE(demo.Create(at.x, at.y));
        auto screenPoint = [&](int tile) {
            const RECT r = gf::demo::DemoWindow::TileRect(tile);
            return POINT{at.x + (r.left + r.right) / 2, at.y + (r.top + r.bottom) / 2};
        };
        // Every tile and the background between them are on the screen.
        for (int i = 0; i < gf::demo::TileCount; ++i)
            EXPECT_EQ(WaitForPixel(x, screenPoint(i), gf::demo::TileOff), gf::demo::TileOff) << "tile " << i;
        EXPECT_EQ(WaitForPixel(x, POINT{at.x + 5, at.y + 5}, gf::demo::Background), gf::demo::Background);

        // A click on tile 2 turns it on; its neighbours stay as they were.
        const uint32_t id = gf::display::ScreenWindowId(demo.GetSafeHwnd());
        ASSERT_NE(id, 0u);
        const RECT r = gf::demo::DemoWindow::TileRect(2);
        PushButton(id, SDL_MOUSEBUTTONDOWN, r.left + 3, r.top + 3);
        PushButton(id, SDL_MOUSEBUTTONUP, r.left + 3, r.top + 3);
        EXPECT_EQ(WaitForPixel(x, screenPoint(2), gf::demo::TileOn), gf::demo::TileOn);
        EXPECT_TRUE(demo.tiles[2]->on);
        EXPECT_FALSE(demo.tiles[1]->on);
        EXPECT_EQ(ScreenPixel(x, screenPoint(1).x, screenPoint(1).y), gf::demo::TileOff);

        // Closing the SDL window asks the window to close, which destroys it.
        SDL_Event close{};
        close.type = SDL_WINDOWEVENT;
        close.window.event = SDL_WINDOWEVENT_CLOSE;
        close.window.windowID = id;
        SDL_PushEvent(&close);
        int got = -1;
        gf::testing::PumpUntil(
            x, "WM_QUIT after closing the SDL window",
            [&]
            {
                MSG msg;
                while (got != 0 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                {
                    if (msg.message == WM_QUIT)
                        got = 0;
                    DispatchMessage(&msg);
                }
            },
            [&] { return got == 0; });
        EXPECT_EQ(got, 0);
        EXPECT_FALSE(IsWindow(demo.GetSafeHwnd()));
    }
}

namespace
{
// A borderless window that paints itself green, shows the hand cursor, and lets a press in its
// client area drag it (as windows that paint their own title do).
constexpr COLORREF DragColour = RGB(30, 160, 90);
uint32_t g_dragWindowId = 0;

LRESULT DragProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    switch (m)
    {
    case WM_PAINT:
        PaintSolid(h, DragColour);
        return 0;
    case WM_LBUTTONDOWN:
        PostMessage(h, WM_NCLBUTTONDOWN, HTCAPTION, l);
        return 0;
    case WM_ENTERSIZEMOVE:
        // The mouse goes on 40 right and 30 down, relative to where the window was.
        PushMotion(g_dragWindowId, 20, 15);
        PushMotion(g_dragWindowId, 50, 40);
        PushButton(g_dragWindowId, SDL_MOUSEBUTTONUP, 50, 40);
        return 0;
    default:
        return DefWindowProc(h, m, w, l);
    }
}
} // namespace

TEST_F(OnScreen, DraggingAWindowMovesItOnTheScreenAndTheCursorShows)
{
    const TestClass cls(u"ScreenDrag", DragProc, LoadCursor(nullptr, IDC_HAND));
    ASSERT_TRUE(cls.Registered());
    HWND win = cls.Window(u"drag", WS_POPUP | WS_VISIBLE, 100, 80, 120, 90);
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(WaitForPixel(x, POINT{160, 120}, DragColour), DragColour);
    g_dragWindowId = gf::display::ScreenWindowId(win);
    ASSERT_NE(g_dragWindowId, 0u);

    PushMotion(g_dragWindowId, 10, 10);
    PushButton(g_dragWindowId, SDL_MOUSEBUTTONDOWN, 10, 10);
    // The window's far corner moves from (219, 169) to (259, 199).
    EXPECT_EQ(WaitForPixel(x, POINT{255, 195}, DragColour), DragColour);
    RECT r;
    GetWindowRect(win, &r);
    EXPECT_EQ(r, (RECT{140, 110, 260, 200}));
    SDL_Window* sdl = SDL_GetWindowFromID(g_dragWindowId);
    ASSERT_NE(sdl, nullptr);
    int sx = 0, sy = 0;
    SDL_GetWindowPosition(sdl, &sx, &sy);
    EXPECT_EQ(sx, 140);
    EXPECT_EQ(sy, 110);
    EXPECT_NE(ScreenPixel(x, 105, 85), DragColour); // uncovered

    // The class cursor was set over the window and is the one SDL shows.
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
    EXPECT_NE(SDL_GetCursor(), SDL_GetDefaultCursor());

    DestroyWindow(win);
}

TEST_F(OnScreen, AWindowWithACaptionShowsItsClientAreaForTheDesktopToDecorate)
{
    const TestClass cls(u"ScreenCaption", DragProc);
    ASSERT_TRUE(cls.Registered());
    HWND win = cls.Window(u"caption", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 80, 200, 150);
    ASSERT_NE(win, nullptr);
    RECT client;
    GetClientRect(win, &client);
    POINT at{0, 0};
    ClientToScreen(win, &at);
    // Without a window manager the SDL window stands exactly where the client area is.
    EXPECT_EQ(WaitForPixel(x, at, DragColour), DragColour);
    SDL_Window* sdl = SDL_GetWindowFromID(gf::display::ScreenWindowId(win));
    ASSERT_NE(sdl, nullptr);
    int sx = 0, sy = 0, sw = 0, sh = 0;
    SDL_GetWindowPosition(sdl, &sx, &sy);
    SDL_GetWindowSize(sdl, &sw, &sh);
    EXPECT_EQ(sx, at.x);
    EXPECT_EQ(sy, at.y);
    EXPECT_EQ(sw, client.right);
    EXPECT_EQ(sh, client.bottom);

    // Moving the window moves its SDL window along.
    SetWindowPos(win, nullptr, 150, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    at = POINT{0, 0};
    ClientToScreen(win, &at);
    EXPECT_EQ(WaitForPixel(x, POINT{at.x + client.right - 1, at.y + client.bottom - 1}, DragColour), DragColour);
    SDL_GetWindowPosition(sdl, &sx, &sy);
    EXPECT_EQ(sx, at.x);
    EXPECT_EQ(sy, at.y);

    DestroyWindow(win);
}

TEST(ScreenDisplay, NoDisplayFailsWithAReason)
{
    EnvVar display("DISPLAY", std::nullopt);
    EnvVar wayland("WAYLAND_DISPLAY", std::nullopt);
    std::string error;
    EXPECT_FALSE(gf::display::Start(gf::display::Mode::Screen, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(gf::display::CurrentMode(), gf::display::Mode::Headless);
}

namespace
{
int g_mouseLeaves = 0;

LRESULT LeaveProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_MOUSEMOVE)
    {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, h, 0};
        TrackMouseEvent(&tme);
    }
    else if (m == WM_MOUSELEAVE)
        ++g_mouseLeaves;
    return DefWindowProc(h, m, w, l);
}

// Hands the pushed SDL events to the layer and dispatches what they post.
void Pump()
{
    for (int round = 0; round < 3; ++round)
    {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}
} // namespace

// The pointer leaving a window for one that covers it (the picture dragged along with the
// pointer appears under it) tells the window the mouse is gone, but the pointer has not
// moved, and the picture it is now over says nothing of where it is: a drop handled just
// after reads the cursor where the pointer is.
TEST_F(OnScreen, LeavingAWindowKeepsTheCursorWhereThePointerIs)
{
    const TestClass cls(u"ScreenLeave", LeaveProc);
    ASSERT_TRUE(cls.Registered());
    HWND win = cls.Window(u"leave", WS_POPUP | WS_VISIBLE, 100, 80, 120, 90);
    ASSERT_NE(win, nullptr);
    Pump();
    const uint32_t id = gf::display::ScreenWindowId(win);
    ASSERT_NE(id, 0u);
    SDL_Window* sdl = SDL_GetWindowFromID(id);
    ASSERT_NE(sdl, nullptr);
    int sx = 0, sy = 0;
    SDL_GetWindowPosition(sdl, &sx, &sy);

    PushMotion(id, 30, 20);
    Pump();
    POINT at{};
    ASSERT_TRUE(GetCursorPos(&at));
    ASSERT_EQ(at.x, sx + 30);
    ASSERT_EQ(at.y, sy + 20);

    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    leave.window.windowID = id;
    SDL_PushEvent(&leave);
    Pump();
    EXPECT_EQ(g_mouseLeaves, 1) << "the window hears that the mouse left";
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, sx + 30);
    EXPECT_EQ(at.y, sy + 20);

    // The mouse passes through the dragged picture: what the pointer does over it moves nothing.
    HWND picture = cls.Window(u"", WS_POPUP | WS_VISIBLE, 110, 90, 40, 30, nullptr,
                              WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT);
    ASSERT_NE(picture, nullptr);
    Pump();
    const uint32_t pictureId = gf::display::ScreenWindowId(picture);
    ASSERT_NE(pictureId, 0u);
    PushMotion(pictureId, 5, 7);
    Pump();
    ASSERT_TRUE(GetCursorPos(&at));
    EXPECT_EQ(at.x, sx + 30);
    EXPECT_EQ(at.y, sy + 20);

    DestroyWindow(picture);
    DestroyWindow(win);
}

namespace
{
int g_focusLosses = 0;
LRESULT FocusChildProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_KILLFOCUS)
        ++g_focusLosses;
    return DefWindowProc(h, m, w, l);
}

// Pumps the loop until `done` holds (or the screen tests' deadline passes).
bool PumpUntil(Display* x, const std::function<bool()>& done)
{
    return gf::testing::PumpUntil(x, nullptr, PumpMessages, done);
}
} // namespace

TEST_F(OnScreen, AnotherProgramsWindowTakingTheKeyboardTakesTheFocusAndGivesItBack)
{
    const TestClass cls(u"ScreenFocusChild", FocusChildProc);
    ASSERT_TRUE(cls.Registered());
    HWND top = cls.Window(u"top", WS_POPUP | WS_VISIBLE, 50, 50, 200, 150);
    HWND field = cls.Child(top, 10, 10, 100, 20);
    ASSERT_TRUE(top && field);
    SetActiveWindow(top);
    SetFocus(field);
    SDL_Window* sdl = nullptr;
    ASSERT_TRUE(PumpUntil(x, [&] { return (sdl = SDL_GetWindowFromID(gf::display::ScreenWindowId(top))) != nullptr; }));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(sdl, &info));
    const Window ours = info.info.x11.window;
    // The keyboard on our window, then on another program's.
    XSetInputFocus(x, ours, RevertToParent, CurrentTime);
    ASSERT_TRUE(PumpUntil(x, [&] { return SDL_GetKeyboardFocus() == sdl; }));
    g_focusLosses = 0;
    const Window other = XCreateSimpleWindow(x, DefaultRootWindow(x), 400, 400, 50, 50, 0, 0, 0);
    XMapWindow(x, other);
    XSync(x, False);
    ASSERT_TRUE(PumpUntil(x, [&] {
        XSetInputFocus(x, other, RevertToParent, CurrentTime);
        return g_focusLosses > 0;
    })) << "the field never heard that the keyboard went elsewhere";
    EXPECT_EQ(g_focusLosses, 1);
    EXPECT_EQ(GetFocus(), nullptr);
    // Back to the program: the field has the focus again.
    XSetInputFocus(x, ours, RevertToParent, CurrentTime);
    EXPECT_TRUE(PumpUntil(x, [&] { return GetFocus() == field; }));
    XDestroyWindow(x, other);
    DestroyWindow(top);
}

TEST_F(OnScreen, APopUpWithAThickFrameAndNoCaptionIsBareButStillSizable)
{
    const TestClass cls(u"ScreenBareFrame", DragProc);
    ASSERT_TRUE(cls.Registered());
    // A themed dialog: its own title strip, the desktop's caption taken away.
    HWND bare = cls.Window(u"own title", WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 60, 60, 200, 150);
    HWND framed = cls.Window(u"caption", WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_VISIBLE, 300, 60, 200, 150);
    ASSERT_TRUE(bare && framed);
    SDL_Window* bareSdl = nullptr;
    SDL_Window* framedSdl = nullptr;
    ASSERT_TRUE(PumpUntil(x, [&] {
        bareSdl = SDL_GetWindowFromID(gf::display::ScreenWindowId(bare));
        framedSdl = SDL_GetWindowFromID(gf::display::ScreenWindowId(framed));
        return bareSdl && framedSdl;
    }));
    EXPECT_NE(SDL_GetWindowFlags(bareSdl) & SDL_WINDOW_BORDERLESS, 0u) << "one caption: its own";
    EXPECT_NE(SDL_GetWindowFlags(bareSdl) & SDL_WINDOW_RESIZABLE, 0u);
    EXPECT_EQ(SDL_GetWindowFlags(framedSdl) & SDL_WINDOW_BORDERLESS, 0u);
    DestroyWindow(bare);
    DestroyWindow(framed);
}

namespace
{
constexpr COLORREF kSplashColour = RGB(0x20, 0xC0, 0x40);

LRESULT SplashProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_PAINT)
        return DefWindowProc(hwnd, message, wParam, lParam);
    PaintSolid(hwnd, kSplashColour);
    return 0;
}

::Window XWindowOf(HWND hwnd)
{
    SDL_Window* w = SDL_GetWindowFromID(gf::display::ScreenWindowId(hwnd));
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return w && SDL_GetWindowWMInfo(w, &info) && info.subsystem == SDL_SYSWM_X11 ? info.info.x11.window : 0;
}
} // namespace

// A window painted by UpdateWindow before long work on the window's thread (the splash screen
// while the main window is made) is on the screen when UpdateWindow returns, with no message
// handled in between; its owner, shown later, keeps it above itself.
TEST_F(OnScreen, AWindowUpdatedBeforeLongWorkIsOnTheScreenAtOnce)
{
    const TestClass cls(u"ScreenSplash", SplashProc);
    ASSERT_TRUE(cls.Registered());
    HWND owner = cls.Window(u"owner", WS_OVERLAPPED | WS_CAPTION, 20, 20, 400, 300);
    ASSERT_NE(owner, nullptr);
    HWND splash = cls.Window(u"", WS_POPUP | WS_VISIBLE, 120, 100, 160, 90, owner);
    ASSERT_NE(splash, nullptr);
    // Black before: nothing of ours is on the screen yet.
    ASSERT_NE(ScreenPixel(x, 200, 145), kSplashColour);
    UpdateWindow(splash);
    XSync(x, False);
    EXPECT_EQ(ScreenPixel(x, 200, 145), kSplashColour) << "not on the screen when UpdateWindow returned";
    EXPECT_EQ(ScreenPixel(x, 121, 101), kSplashColour);
    // The owner is not shown yet: it has no window on the screen.
    EXPECT_EQ(gf::display::ScreenWindowId(owner), 0u);

    ShowWindow(owner, SW_SHOW);
    ::Window transientFor = 0;
    EXPECT_TRUE(PumpUntil(x, [&] {
        const ::Window mine = XWindowOf(splash), ownerWindow = XWindowOf(owner);
        return mine && ownerWindow && XGetTransientForHint(x, mine, &transientFor) && transientFor == ownerWindow;
    })) << "the owner shown later is not its owner on the desktop";
    DestroyWindow(splash);
    DestroyWindow(owner);
}

namespace
{
size_t ThreadsOfThisProcess()
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}
} // namespace

// An open audio device keeps a thread of SDL's at work, feeding it silence: once the
// sound has played the device is closed, and the program rests again.
TEST_F(OnScreen, TheAudioDeviceClosesOnceItsSoundHasPlayed)
{
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    const size_t before = ThreadsOfThisProcess();
    Beep(880, 50);
    ASSERT_GT(ThreadsOfThisProcess(), before) << "no audio device was opened";
    EXPECT_TRUE(gf::testing::PumpUntil(x, "the audio device to close", PumpMessages,
                                       [&] { return ThreadsOfThisProcess() == before; }));
    // The next sound opens it again.
    Beep(440, 50);
    EXPECT_GT(ThreadsOfThisProcess(), before);
    EXPECT_TRUE(gf::testing::PumpUntil(x, "the audio device to close again", PumpMessages,
                                       [&] { return ThreadsOfThisProcess() == before; }));
}

namespace
{
// A WAVE file of 16-bit mono samples at 22050 Hz, length ms long.
std::string WaveBytes(int lengthMs)
{
    const uint32_t samples = 22050u * static_cast<uint32_t>(lengthMs) / 1000u, data = samples * 2;
    std::string out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out += "RIFF";
    put(36 + data, 4);
    out += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
    out += "data";
    put(data, 4);
    for (uint32_t i = 0; i < samples; ++i)
        put((i / 25) % 2 ? 0x1800 : 0xE800, 2);
    return out;
}

bool AudioUp()
{
    return SDL_WasInit(SDL_INIT_AUDIO) != 0;
}
} // namespace

// SDL's audio keeps threads awake while it is up (its ALSA back end looks for new sound
// cards a few times a second even with no device open): after each sound it is shut.
TEST_F(OnScreen, SdlAudioIsShutOnceEachKindOfSoundHasPlayed)
{
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    TempDir dir;
    const std::string wave = dir.Path() + "/short.wav", broken = dir.Path() + "/broken.wav";
    WriteFileBytes(wave, WaveBytes(60));
    // A file that says it is a WAVE file and holds no sound: the device it opened is closed too.
    WriteFileBytes(broken, "RIFFxxxxWAVEjunkjunkjunk");
    struct Case
    {
        const char* what;
        std::function<void()> sound;
    };
    const Case cases[] = {
        {"a tone", [] { Beep(660, 40); }},
        {"a message box's sound", [] { MessageBeep(MB_ICONINFORMATION); }},
        {"a sound file", [&] { ASSERT_TRUE(PlaySoundFile(CString::FromUtf8(wave))); }},
        {"a sound file without sound", [&] { ASSERT_TRUE(PlaySoundFile(CString::FromUtf8(broken))); }},
    };
    ASSERT_FALSE(AudioUp());
    for (const Case& c : cases)
    {
        c.sound();
        EXPECT_TRUE(AudioUp()) << c.what << ": no sound was played";
        EXPECT_TRUE(gf::testing::PumpUntil(x, c.what, PumpMessages, [] { return !AudioUp(); }));
    }
}

// A device that cannot be opened leaves SDL's audio shut at once; later sounds go to the
// desktop's bell without bringing it up again.
TEST_F(OnScreen, SdlAudioIsShutWhenItsDeviceCannotBeOpened)
{
    // SDL's disk driver writes the sound to a file: one in a folder that does not exist
    // cannot be opened, while the driver itself comes up.
    TempDir dir;
    EnvVar driver("SDL_AUDIODRIVER", "disk");
    EnvVar file("SDL_DISKAUDIOFILE", dir.Path() + "/no/such/folder/out.raw");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ASSERT_FALSE(AudioUp());

    for (int i = 0; i < 2; ++i)
    {
        MessageBeep(MB_ICONWARNING);
        EXPECT_FALSE(AudioUp()) << "sound " << i;
        PumpMessages();
        EXPECT_FALSE(AudioUp()) << "sound " << i;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/no"));
}

// A sound asked for on another thread is played by the screen's thread, which alone
// brings SDL's audio up and shuts it.
TEST_F(OnScreen, ASoundOfAnotherThreadIsPlayedByTheScreensThread)
{
    EnvVar driver("SDL_AUDIODRIVER", "dummy");
    std::thread worker([] { Beep(523, 40); });
    worker.join();
    EXPECT_FALSE(AudioUp()) << "the worker brought SDL's audio up";
    EXPECT_TRUE(gf::testing::PumpUntil(x, "the worker's sound to play", PumpMessages, [] { return AudioUp(); }));
    EXPECT_TRUE(gf::testing::PumpUntil(x, "SDL's audio to be shut", PumpMessages, [] { return !AudioUp(); }));
}

namespace
{
// Two halves of a window, each holding the mouse from its button's press to its release, as
// the workspace does; which half got each press and release, in order.
std::vector<std::pair<HWND, UINT>> g_buttons;
LRESULT HoldingHalfProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_LBUTTONDOWN)
        SetCapture(h);
    if (m == WM_LBUTTONUP)
        ReleaseCapture();
    if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP)
        g_buttons.emplace_back(h, m);
    return DefWindowProc(h, m, w, l);
}
} // namespace

// The program comes late to a click on one half (its press handled, its release still
// queued) while a click on the other half comes in: the second click goes to the half it was
// made on, since the first half let go of the mouse before the second press is addressed.
TEST_F(OnScreen, AClickThatComesWhileTheLastReleaseWaitsGoesWhereItWasMade)
{
    const TestClass cls(u"ScreenHoldingHalf", HoldingHalfProc);
    ASSERT_TRUE(cls.Registered());
    const auto [win, left, right] = cls.TwoHalves();
    ASSERT_TRUE(win && left && right);
    Pump();
    const uint32_t id = gf::display::ScreenWindowId(win);
    ASSERT_NE(id, 0u);
    g_buttons.clear();

    PushButton(id, SDL_MOUSEBUTTONDOWN, 40, 40);
    PushButton(id, SDL_MOUSEBUTTONUP, 40, 40);
    // The left half's press is handled; then the second click comes, before the release.
    MSG msg;
    while (g_buttons.empty() && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    ASSERT_EQ(g_buttons.size(), 1u);
    ASSERT_EQ(GetCapture(), left);
    PushButton(id, SDL_MOUSEBUTTONDOWN, 150, 40);
    PushButton(id, SDL_MOUSEBUTTONUP, 150, 40);
    Pump();

    const std::vector<std::pair<HWND, UINT>> expected{
        {left, WM_LBUTTONDOWN}, {left, WM_LBUTTONUP}, {right, WM_LBUTTONDOWN}, {right, WM_LBUTTONUP}};
    EXPECT_EQ(g_buttons, expected);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(win);
}

namespace
{
// Fields that take the focus on a press, as edit boxes do; the keys and characters each
// got, in order.
std::vector<std::pair<HWND, UINT>> g_keys;
LRESULT FieldProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_LBUTTONDOWN && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD))
        SetFocus(h);
    if (m == WM_KEYDOWN || m == WM_KEYUP || m == WM_CHAR || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP)
        g_keys.emplace_back(h, m == WM_CHAR ? static_cast<UINT>(w) : m);
    return DefWindowProc(h, m, w, l);
}

// What SDL hands over for an event of the X server's: the raw event first (a key press,
// a release, the keyboard coming to a window), then the events SDL makes of it. The raw
// events stay alive until the test's end.
std::deque<SDL_SysWMmsg> g_rawEvents;
void PushRaw(int xType, Time time = 0)
{
    SDL_SysWMmsg& raw = g_rawEvents.emplace_back();
    SDL_VERSION(&raw.version);
    raw.subsystem = SDL_SYSWM_X11;
    raw.msg.x11.event.type = xType;
    if (xType == KeyPress || xType == KeyRelease)
        raw.msg.x11.event.xkey.time = time;
    SDL_Event e{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &raw;
    SDL_PushEvent(&e);
}

void PushKey(Uint32 type, SDL_Keycode key)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void PushText(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}
} // namespace

// The program is busy (earlier mouse input still queued) when a click on the second field
// comes, and a key typed at once after it: the click is held back until the program takes
// what came before, and the key and its character wait behind it, reaching the field the
// click gave the focus, not the field that had it.
TEST_F(OnScreen, KeysTypedRightAfterAClickOnABusyProgramGoWhereTheClickPutTheFocus)
{
    const TestClass cls(u"ScreenField", FieldProc);
    ASSERT_TRUE(cls.Registered());
    const auto [win, first, second] = cls.TwoHalves();
    ASSERT_TRUE(win && first && second);
    Pump();
    const uint32_t id = gf::display::ScreenWindowId(win);
    ASSERT_NE(id, 0u);
    SetActiveWindow(win);
    SetFocus(first);
    g_keys.clear();

    // The pointer moves (its message not taken yet), a click on the second field, then "x".
    PushRaw(MotionNotify, 100);
    PushMotion(id, 150, 40);
    PushRaw(ButtonPress, 110);
    PushButton(id, SDL_MOUSEBUTTONDOWN, 150, 40);
    PushRaw(ButtonRelease, 120);
    PushButton(id, SDL_MOUSEBUTTONUP, 150, 40);
    PushRaw(KeyPress, 130);
    PushKey(SDL_KEYDOWN, SDLK_x);
    PushText("x");
    PushRaw(KeyRelease, 140);
    PushKey(SDL_KEYUP, SDLK_x);
    Pump();

    const std::vector<std::pair<HWND, UINT>> expected{
        {second, WM_KEYDOWN}, {second, u'x'}, {second, WM_KEYUP}};
    EXPECT_EQ(g_keys, expected);
    EXPECT_EQ(GetFocus(), second);
    DestroyWindow(win);
    g_rawEvents.clear();
}

// Alt held as a window of the program gets the keyboard back (it took part in a mnemonic
// that closed a dialog): SDL reports it down with no key press of the server's behind it.
// It is down, but no window hears it go down, so that its release is no Alt pressed alone;
// a key the server reports pressed is heard as ever.
TEST_F(OnScreen, AKeyFoundHeldAsAWindowGetsTheKeyboardIsDownButNotHeardGoingDown)
{
    const TestClass cls(u"ScreenFoundKey", FieldProc);
    ASSERT_TRUE(cls.Registered());
    HWND win = cls.Window(u"", WS_POPUP | WS_VISIBLE, 60, 60, 200, 80);
    ASSERT_NE(win, nullptr);
    Pump();
    SetActiveWindow(win);
    SetFocus(win);
    struct Case
    {
        const char* what;
        int rawBefore; // the server's event SDL passed on before the key
        std::vector<std::pair<HWND, UINT>> heard;
    };
    const Case cases[] = {
        {"pressed", KeyPress, {{win, WM_SYSKEYDOWN}, {win, WM_SYSKEYUP}}},
        {"found held as the keyboard came", FocusIn, {{win, WM_SYSKEYUP}}},
    };
    for (const Case& c : cases)
    {
        g_keys.clear();
        PushRaw(c.rawBefore, 200);
        PushKey(SDL_KEYDOWN, SDLK_LALT);
        Pump();
        EXPECT_LT(GetAsyncKeyState(VK_MENU), 0) << c.what;
        PushRaw(KeyRelease, 210);
        PushKey(SDL_KEYUP, SDLK_LALT);
        Pump();
        EXPECT_EQ(GetAsyncKeyState(VK_MENU), 0) << c.what;
        EXPECT_EQ(g_keys, c.heard) << c.what;
    }
    DestroyWindow(win);
    g_rawEvents.clear();
}
