/*
 * Exercises window creation, destruction, class registration, subclassing and extra window bytes
 * through the class GfRecord, whose procedure logs each message with its window in g_log.
 * WM_CREATE and WM_NCCREATE are answered from two globals that tests change to make creation fail.
 * SetUp clears the log and resets both answers before each test, and registers the class once per
 * process behind a static flag, since a name cannot be registered twice.
 */
#include "platform/ui/Window.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// Messages seen by the recording class, as "name:hwnd-index" texts.
std::vector<std::pair<UINT, HWND>> g_log;
// A result of -1 makes creation fail after WM_CREATE.
LRESULT g_createResult = 0;
// FALSE makes creation fail at WM_NCCREATE.
LRESULT g_nccreateResult = TRUE;

LRESULT CALLBACK_Record(HWND h, UINT m, WPARAM w, LPARAM l)
{
    g_log.emplace_back(m, h);
    if (m == WM_CREATE)
        return g_createResult;
    if (m == WM_NCCREATE)
        return g_nccreateResult;
    return DefWindowProc(h, m, w, l);
}

class WindowRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_log.clear();
        g_createResult = 0;
        g_nccreateResult = TRUE;
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = CALLBACK_Record;
            wc.lpszClassName = u"GfRecord";
            // Sixteen extra bytes per window; the extra-bytes test writes at offset 8 and expects
            // offset 9 to run past their end.
            wc.cbWndExtra = 16;
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
    }
    HWND Make(HWND parent = nullptr, DWORD style = 0, UINT_PTR id = 0)
    {
        return CreateWindowEx(0, u"GfRecord", u"w", style, 1, 2, 30, 40, parent, reinterpret_cast<HMENU>(id),
                              nullptr, nullptr);
    }
};

TEST_F(WindowRegistry, CreationSendsNcCreateThenCreateAndHandleIsLive)
{
    HWND h = Make();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(IsWindow(h));
    // Creation sends exactly these three messages, in this order.
    ASSERT_EQ(g_log.size(), 3u);
    EXPECT_EQ(g_log[0], std::make_pair(static_cast<UINT>(WM_NCCREATE), h));
    EXPECT_EQ(g_log[1], std::make_pair(static_cast<UINT>(WM_NCCALCSIZE), h));
    EXPECT_EQ(g_log[2], std::make_pair(static_cast<UINT>(WM_CREATE), h));
    EXPECT_TRUE(DestroyWindow(h));
    EXPECT_FALSE(IsWindow(h));
    // A second destroy of a dead handle fails.
    EXPECT_FALSE(DestroyWindow(h));
}

TEST_F(WindowRegistry, HandlesAreNeverReused)
{
    std::set<HWND> seen;
    // Over 200 create and destroy cycles every handle is new, so an old handle never reaches a
    // later window.
    for (int i = 0; i < 200; ++i)
    {
        HWND h = Make();
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(seen.insert(h).second) << "handle given out twice";
        DestroyWindow(h);
    }
    for (HWND h : seen)
        EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowRegistry, FailedCreationLeavesNoWindow)
{
    g_createResult = -1;
    EXPECT_EQ(Make(), nullptr);
    ASSERT_FALSE(g_log.empty());
    // The first logged message names the window that creation built and then tore down.
    HWND dead = g_log[0].second;
    EXPECT_FALSE(IsWindow(dead));
    EXPECT_EQ(g_log.back().first, static_cast<UINT>(WM_NCDESTROY));

    g_log.clear();
    g_createResult = 0;
    g_nccreateResult = FALSE;
    EXPECT_EQ(Make(), nullptr);
    ASSERT_FALSE(g_log.empty());
    EXPECT_FALSE(IsWindow(g_log[0].second));
}

TEST_F(WindowRegistry, UnknownClassOrDeadParentFails)
{
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    HWND p = Make();
    DestroyWindow(p);
    EXPECT_EQ(Make(p, WS_CHILD, 5), nullptr);
}

TEST_F(WindowRegistry, DestroyOrderFollowsParentAndChildren)
{
    HWND parent = Make();
    HWND child = Make(parent, WS_CHILD, 7);
    HWND grandchild = Make(child, WS_CHILD, 8);
    // Without WS_CHILD the parent argument makes an owner, not a parent.
    HWND owned = Make(parent); // top-level window owned by parent
    EXPECT_EQ(GetParent(child), parent);
    EXPECT_EQ(GetWindowLongPtr(child, GWLP_ID), 7);
    g_log.clear();
    ASSERT_TRUE(DestroyWindow(parent));
    // The owned window is destroyed first; then WM_DESTROY runs from parent to grandchild and
    // WM_NCDESTROY from grandchild back to parent.
    std::vector<std::pair<UINT, HWND>> expected = {
        {WM_DESTROY, owned},      {WM_NCDESTROY, owned},      {WM_DESTROY, parent},  {WM_DESTROY, child},
        {WM_DESTROY, grandchild}, {WM_NCDESTROY, grandchild}, {WM_NCDESTROY, child}, {WM_NCDESTROY, parent},
    };
    EXPECT_EQ(g_log, expected);
    for (HWND h : {parent, child, grandchild, owned})
        EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowRegistry, ClassNamesIgnoreCaseAndCannotBeTakenTwice)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = u"gfrecord";
    // Fails because GfRecord already exists and names are compared without case.
    EXPECT_EQ(RegisterClass(&wc), 0);
    HWND h = CreateWindowEx(0, u"GFRECORD", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    EXPECT_FALSE(UnregisterClass(u"GfRecord", nullptr)) << "a class in use stays";
    DestroyWindow(h);
}

LRESULT Subclass(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // The previous procedure is read from GWLP_USERDATA, so it must be stored there before any
    // message reaches Subclass.
    auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (m == WM_USER)
        return 100 + CallWindowProc(old, h, m, w, l);
    return CallWindowProc(old, h, m, w, l);
}

LRESULT Answer(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER)
        return static_cast<LRESULT>(w);
    return DefWindowProc(h, m, w, l);
}

TEST_F(WindowRegistry, SubclassingKeepsTheOldProcedureToCallOn)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = Answer;
    wc.lpszClassName = u"GfAnswer";
    // Static, so the class is registered only once even if the test runs again.
    static ATOM atom = RegisterClass(&wc);
    (void)atom;
    HWND h = CreateWindowEx(0, u"GfAnswer", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(SendMessage(h, WM_USER, 5, 0), 5);
    LONG_PTR old = SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Subclass));
    EXPECT_EQ(old, reinterpret_cast<LONG_PTR>(Answer));
    EXPECT_EQ(SetWindowLongPtr(h, GWLP_USERDATA, old), 0);
    // Answer returns wParam 5, and Subclass adds 100.
    EXPECT_EQ(SendMessage(h, WM_USER, 5, 0), 105);
    DestroyWindow(h);
    // Both sending to a destroyed window and reading its data give 0.
    EXPECT_EQ(SendMessage(h, WM_USER, 5, 0), 0) << "a dead window answers nothing";
    EXPECT_EQ(GetWindowLongPtr(h, GWLP_USERDATA), 0);
}

TEST_F(WindowRegistry, ExtraWindowBytesHoldValuesWithinTheirSize)
{
    HWND h = Make();
    EXPECT_EQ(SetWindowLongPtr(h, 8, 1234), 0);
    EXPECT_EQ(GetWindowLongPtr(h, 8), 1234);
    // A value at offset 9 runs past the 16 bytes: nothing is stored, and reading it back gives 0.
    EXPECT_EQ(SetWindowLongPtr(h, 9, 1), 0) << "beyond the 16 extra bytes";
    EXPECT_EQ(GetWindowLongPtr(h, 9), 0);
    DestroyWindow(h);
}

TEST_F(WindowRegistry, CloseDestroysThroughTheDefaultProcedure)
{
    HWND h = Make();
    // The procedure hands WM_CLOSE to DefWindowProc, which destroys the window.
    SendMessage(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(WindowRegistry, DestroyingDropsPostedMessagesAndTimers)
{
    HWND h = Make();
    PostMessage(h, WM_USER, 0, 0);
    SetTimer(h, 1, 10, nullptr);
    DestroyWindow(h);
    // Clearing after the destroy drops its own messages, so only later deliveries would show.
    g_log.clear();
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    // 100 ms covers ten 10 ms intervals, yet neither the timer nor the posted WM_USER reaches the
    // procedure.
    gf::testing::AdvanceClock(clock, 100);
    EXPECT_TRUE(g_log.empty());
}
} // namespace
