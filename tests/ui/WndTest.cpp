/*
 * Tests the CWnd wrapper over the window layer: message maps, subclassing, modal loops and the
 * link between a handle and its C++ object. BaseWnd and DerivedWnd form a two-level map in which
 * DerivedWnd replaces one entry and adds another. This lets dispatch be checked for
 * class-before-base lookup and for fall-through to the default procedure. ModalWnd drives its own
 * modal loop through posted messages. The last tests check which windows an object destroys and
 * how CWndHandle lends an object for a scope.
 */
#include "ProbeWindow.h"
#include "platform/ui/Wnd.h"

namespace
{
using probe::Log;

// Records what reached it: clicks and lastClick from WM_LBUTTONDOWN, and one name in calls for
// each OnOne or OnTwo handler run.
class BaseWnd : public CWnd
{
public:
    int clicks = 0;
    CPoint lastClick;
    std::vector<std::string> calls;

protected:
    // Returns wParam + 1, so a result of 2 for wParam 1 shows that this entry handled the message.
    LRESULT OnOne(WPARAM w, LPARAM) { calls.push_back("base one"); return static_cast<LRESULT>(w) + 1; }
    void OnLButtonDown(UINT, CPoint p)
    {
        ++clicks;
        lastClick = p;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BaseWnd, CWnd)
ON_MESSAGE(WM_APP + 1, OnOne)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

class DerivedWnd : public BaseWnd
{
protected:
    // Multiplies instead of adding, so wParam 4 gives 40 from this entry but would give 5 from
    // BaseWnd's.
    LRESULT OnOne(WPARAM w, LPARAM) { calls.push_back("derived one"); return static_cast<LRESULT>(w) * 10; }
    LRESULT OnTwo(WPARAM, LPARAM) { calls.push_back("derived two"); return 2; }
    DECLARE_MESSAGE_MAP()
};

// DerivedWnd's map is searched before BaseWnd's. WM_APP + 1 stops here, while WM_LBUTTONDOWN,
// which has no entry here, falls through to BaseWnd's map.
BEGIN_MESSAGE_MAP(DerivedWnd, BaseWnd)
ON_MESSAGE(WM_APP + 1, OnOne)
ON_MESSAGE(WM_APP + 2, OnTwo)
END_MESSAGE_MAP()

class Wnd : public probe::Fixture
{
};

TEST_F(Wnd, MessageMapsTakeTheClassEntryBeforeTheBaseAndPassTheRestOn)
{
    DerivedWnd w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, u"x", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    // While the window lives, its handle maps back to this object.
    EXPECT_EQ(CWnd::FromHandlePermanent(w.m_hWnd), &w);
    EXPECT_EQ(w.SendMessage(WM_APP + 1, 4), 40);
    EXPECT_EQ(w.SendMessage(WM_APP + 2), 2);
    EXPECT_EQ(w.calls, (std::vector<std::string>{"derived one", "derived two"}));
    gf::testing::Click(w.m_hWnd, {7, 8});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(w.clicks, 1) << "the base class's entry";
    EXPECT_EQ(w.lastClick, CPoint(7, 8));
    // Unhandled messages reach the default procedure.
    w.SetWindowText(u"title");
    EXPECT_EQ(GetWindowTextLength(w.m_hWnd), 5);
    HWND h = w.m_hWnd;
    // Destroying clears m_hWnd and removes the handle mapping.
    ASSERT_TRUE(w.DestroyWindow());
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

TEST_F(Wnd, SubclassingRoutesToTheObjectAndUnsubclassingRestores)
{
    HWND plain = Make(nullptr, {0, 0, 50, 50});
    BaseWnd w;
    // After subclassing, messages in the map go to the object and all others go to the window's
    // earlier procedure.
    ASSERT_TRUE(w.SubclassWindow(plain));
    Log().clear();
    EXPECT_EQ(::SendMessage(plain, WM_APP + 1, 1, 0), 2);
    EXPECT_TRUE(probe::MessagesOf(plain, {WM_APP + 1}).empty()) << "taken by the object";
    ::SendMessage(plain, WM_APP + 3, 0, 0);
    EXPECT_EQ(probe::MessagesOf(plain, {WM_APP + 3}).size(), 1u) << "passed on to the old procedure";
    EXPECT_EQ(w.UnsubclassWindow(), plain);
    // Once restored, WM_APP + 1 reaches the plain procedure again, which logs it and returns 0.
    EXPECT_EQ(::SendMessage(plain, WM_APP + 1, 1, 0), 0);
    EXPECT_EQ(probe::MessagesOf(plain, {WM_APP + 1}).size(), 1u);
    EXPECT_EQ(w.m_hWnd, nullptr);
}

// Ends its modal loop on WM_APP + 5 with the value in wParam, after a click on its owner
// made while the loop runs.
class ModalWnd : public CWnd
{
public:
    // OnClickOwner dereferences owner, so it must be set before WM_APP + 4 is handled.
    BaseWnd* owner = nullptr;
    bool ownerEnabledInLoop = true;

protected:
    // Runs inside the loop: it records whether the owner was disabled and sends the owner a click
    // that must be dropped. It then posts the end message with 42, so the loop finishes after the
    // click is processed.
    LRESULT OnClickOwner(WPARAM, LPARAM)
    {
        ownerEnabledInLoop = owner->IsWindowEnabled() != FALSE;
        gf::testing::Click(owner->m_hWnd, {5, 5});
        PostMessage(WM_APP + 5, 42);
        return 0;
    }
    LRESULT OnEnd(WPARAM w, LPARAM)
    {
        EndModalLoop(static_cast<int>(w));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ModalWnd, CWnd)
ON_MESSAGE(WM_APP + 4, OnClickOwner)
ON_MESSAGE(WM_APP + 5, OnEnd)
END_MESSAGE_MAP()

TEST_F(Wnd, AModalLoopReturnsTheEndValueAndEnablesItsOwnerAgain)
{
    BaseWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    ModalWnd dlg;
    dlg.owner = &owner;
    ASSERT_TRUE(dlg.CreateEx(0, nullptr, u"dlg", WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100}, &owner, 0));
    EXPECT_EQ(GetWindow(dlg.m_hWnd, GW_OWNER), owner.m_hWnd);
    // Posted before the loop starts, so RunModalLoop finds it in the queue.
    dlg.PostMessage(WM_APP + 4);
    EXPECT_EQ(dlg.RunModalLoop(), 42);
    EXPECT_FALSE(dlg.ownerEnabledInLoop);
    EXPECT_EQ(owner.clicks, 0) << "a disabled owner gets no clicks";
    EXPECT_TRUE(owner.IsWindowEnabled());
    gf::testing::Click(owner.m_hWnd, {5, 5});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(owner.clicks, 1);
}

TEST_F(Wnd, QuitEndsAModalLoopAndStaysForTheOuterLoop)
{
    BaseWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"owner", WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, 0));
    ModalWnd dlg;
    ASSERT_TRUE(dlg.CreateEx(0, nullptr, u"dlg", WS_POPUP | WS_VISIBLE, RECT{200, 0, 300, 100}, &owner, 0));
    PostQuitMessage(3);
    // A WM_QUIT ends the loop with -1, and the owner is enabled again.
    EXPECT_EQ(dlg.RunModalLoop(), -1);
    EXPECT_TRUE(owner.IsWindowEnabled());
    MSG msg;
    // The quit is put back in the queue, so an outer loop still sees it with its exit code 3.
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 3u);
}
} // namespace

namespace
{
TEST_F(Wnd, AnObjectDestroysOnlyTheWindowItCreated)
{
    HWND attached = Make(nullptr, {0, 0, 10, 10});
    HWND created;
    {
        CWnd a;
        ASSERT_TRUE(a.Attach(attached));
        // A second object cannot attach to a handle that already has one.
        EXPECT_FALSE(CWnd().Attach(attached)) << "one object per window";
        CWnd c;
        ASSERT_TRUE(c.CreateEx(0, nullptr, u"", 0, RECT{0, 0, 10, 10}, nullptr, 0));
        created = c.m_hWnd;
    }
    // Only the window made by CreateEx dies with its object; the attached one survives and just
    // loses its mapping.
    EXPECT_TRUE(IsWindow(attached));
    EXPECT_EQ(CWnd::FromHandlePermanent(attached), nullptr);
    EXPECT_FALSE(IsWindow(created));
}

TEST_F(Wnd, AHandleLendsTheWindowsOwnObjectOrOneForItsScope)
{
    HWND bare = Make(nullptr, {0, 0, 10, 10});
    {
        // With no object on the window, the handle makes one and registers it for its own
        // lifetime.
        CWndHandle handle(bare);
        ASSERT_NE(handle.Get(), nullptr);
        EXPECT_EQ(handle.Get()->m_hWnd, bare);
        EXPECT_EQ(CWnd::FromHandlePermanent(bare), handle.Get());
    }
    EXPECT_TRUE(IsWindow(bare)) << "the window stays";
    EXPECT_EQ(CWnd::FromHandlePermanent(bare), nullptr) << "and has no object again";

    CWnd own;
    ASSERT_TRUE(own.Attach(bare));
    {
        // When the window already has an object, the handle lends that object and leaves the
        // mapping in place at the end of the scope.
        CWndHandle handle(bare);
        EXPECT_EQ(handle.Get(), &own);
    }
    EXPECT_EQ(CWnd::FromHandlePermanent(bare), &own) << "the window's own object is kept";
    // Detach removes the mapping before own is destroyed.
    own.Detach();

    // A null handle yields no object.
    EXPECT_EQ(CWndHandle(nullptr).Get(), nullptr);
}
} // namespace
