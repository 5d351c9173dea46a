// While a modal dialog runs, its owner and the program's other top-level windows take
// no input: no mouse, no keys, no close request; a window shown meanwhile waits,
// disabled and inactive, and everything takes input again once the dialog has ended.
#include "ProbeWindow.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ModalRun.h"
#include "tests/support/DrivenDialog.h"

#include <algorithm>
#include <functional>

namespace
{
using probe::MessagesOf;

const DialogTemplate kAsk{WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 160, 60, u"Ask", u"MS Sans Serif", 8,
                          {
                              {u"Button", IDOK, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 55,
                               40, 50, 14},
                          }};

using AskDlg = gf::testing::DrivenDialog<CDialog>;

// What a window takes while the dialog runs: whether it is enabled, whether the close
// request went through, and the input messages that reached it.
struct Taken
{
    bool enabled = true;
    bool closed = false;
    std::vector<UINT> input;
};

constexpr std::initializer_list<UINT> kInput = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_CHAR,
                                                 WM_CLOSE};

// Clicks the window, types into it with the focus on it, and asks the desktop to close it;
// the window that was active is active again afterwards.
Taken Try(HWND hwnd)
{
    const size_t before = probe::Log().size();
    const HWND active = GetActiveWindow();
    Taken t;
    t.enabled = IsWindowEnabled(hwnd) != FALSE;
    gf::testing::Click(hwnd, POINT{10, 10});
    SetFocus(hwnd);
    gf::testing::PressKey('A');
    t.closed = gf::testing::CloseBox(hwnd);
    gf::testing::RunUntilIdle();
    for (size_t i = before; i < probe::Log().size(); ++i)
    {
        const probe::Seen& s = probe::Log()[i];
        if (s.hwnd == hwnd && std::find(kInput.begin(), kInput.end(), s.message) != kInput.end())
            t.input.push_back(s.message);
    }
    std::sort(t.input.begin(), t.input.end());
    if (active && IsWindow(active))
        SetActiveWindow(active);
    return t;
}

class ModalRunTest : public probe::Fixture
{
protected:
    // A top-level probe window; `owner` makes it an owned pop-up, as a modeless dialog is.
    HWND TopLevel(HWND owner, RECT r, bool visible = true)
    {
        HWND h = CreateWindowEx(0, u"Probe", u"", WS_POPUP | (visible ? WS_VISIBLE : 0), r.left, r.top,
                                r.right - r.left, r.bottom - r.top, owner, nullptr, nullptr, nullptr);
        EXPECT_NE(h, nullptr);
        m_tops.push_back(h);
        return h;
    }
    void TearDown() override
    {
        for (HWND h : m_tops)
            DestroyWindow(h);
        probe::Fixture::TearDown();
    }
    std::vector<HWND> m_tops;
};

TEST_F(ModalRunTest, TheOwnerAndTheOtherWindowsTakeNoInputWhileADialogRuns)
{
    HWND owner = TopLevel(nullptr, {0, 0, 400, 300});
    HWND modeless = TopLevel(owner, {50, 50, 150, 150}); // a modeless page over the owner
    HWND unrelated = TopLevel(nullptr, {500, 0, 600, 100});
    CWnd ownerWnd;
    ASSERT_TRUE(ownerWnd.Attach(owner));
    struct Case
    {
        const char* what;
        HWND hwnd;
    };
    const Case cases[] = {{"owner", owner}, {"modeless page", modeless}, {"other window", unrelated}};
    std::vector<Taken> during;
    AskDlg dlg(&kAsk, &ownerWnd);
    dlg.during = [&](AskDlg& d) {
        EXPECT_EQ(GetActiveWindow(), d.m_hWnd);
        EXPECT_EQ(gf::ui::ModalWindow(), d.m_hWnd);
        for (const Case& c : cases)
            during.push_back(Try(c.hwnd));
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    ASSERT_EQ(during.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].what);
        EXPECT_FALSE(during[i].enabled);
        EXPECT_FALSE(during[i].closed) << "the close request went through";
        EXPECT_EQ(during[i].input, std::vector<UINT>{});
    }
    // The dialog ended: everything takes input again, the close box first of all.
    EXPECT_EQ(gf::ui::ModalWindow(), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(IsWindowEnabled(c.hwnd));
    }
    const Taken after = Try(unrelated);
    EXPECT_TRUE(after.closed);
    std::vector<UINT> all{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_CLOSE};
    std::sort(all.begin(), all.end());
    EXPECT_EQ(after.input, all);
    ownerWnd.Detach();
}

TEST_F(ModalRunTest, TheOwnerTakesInputAsSoonAsTheDialogEnds)
{
    // The dialog leaves the screen as it ends; its loop sees the end a moment later. A
    // click on the owner in that moment (the pointer moved on at once) reaches the owner.
    HWND owner = TopLevel(nullptr, {0, 0, 400, 300});
    CWnd ownerWnd;
    ASSERT_TRUE(ownerWnd.Attach(owner));
    bool enabled = false;
    AskDlg dlg(&kAsk, &ownerWnd);
    dlg.during = [&](AskDlg& d) {
        d.EndDialog(IDOK);
        EXPECT_FALSE(IsWindowVisible(d.m_hWnd));
        EXPECT_EQ(gf::ui::ModalWindow(), nullptr);
        enabled = IsWindowEnabled(owner) != FALSE;
        gf::testing::Click(owner, POINT{10, 10});
        gf::testing::RunUntilIdle();
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(MessagesOf(owner, {WM_LBUTTONDOWN, WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}))
        << "the click went nowhere";
    ownerWnd.Detach();
}

TEST_F(ModalRunTest, AModelessPageLeavesItsOwnersCloseBoxWorking)
{
    HWND owner = TopLevel(nullptr, {0, 0, 400, 300});
    TopLevel(owner, {50, 50, 150, 150});
    SetActiveWindow(owner);
    EXPECT_TRUE(gf::testing::CloseBox(owner));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MessagesOf(owner, {WM_CLOSE}), std::vector<UINT>{WM_CLOSE});
}

TEST_F(ModalRunTest, AWindowShownWhileADialogRunsWaitsDisabledAndInactive)
{
    HWND owner = TopLevel(nullptr, {0, 0, 400, 300});
    HWND late = TopLevel(owner, {50, 50, 150, 150}, false);
    CWnd ownerWnd;
    ASSERT_TRUE(ownerWnd.Attach(owner));
    bool enabledWhenShown = true;
    HWND activeWhenShown = nullptr, dialog = nullptr;
    AskDlg dlg(&kAsk, &ownerWnd);
    dlg.during = [&](AskDlg& d) {
        dialog = d.m_hWnd;
        ShowWindow(late, SW_SHOW); // a page a timer opens while the question is up
        enabledWhenShown = IsWindowEnabled(late) != FALSE;
        activeWhenShown = GetActiveWindow();
        EXPECT_FALSE(Try(late).closed);
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(enabledWhenShown);
    EXPECT_EQ(activeWhenShown, dialog) << "the page took the keyboard from the question";
    EXPECT_TRUE(IsWindowEnabled(late));
    ownerWnd.Detach();
}

// A question asked from inside a dialog: the dialog waits for it, and what the outer dialog
// holds (its owner, a page shown meanwhile) stays held until the outer dialog ends too.
TEST_F(ModalRunTest, AnInnerQuestionHandsBackWhatTheOuterDialogHolds)
{
    HWND owner = TopLevel(nullptr, {0, 0, 400, 300});
    HWND late = TopLevel(owner, {50, 50, 150, 150}, false);
    CWnd ownerWnd;
    ASSERT_TRUE(ownerWnd.Attach(owner));
    struct State
    {
        bool outer, owner, late;
    };
    std::vector<State> seen;
    HWND outerHwnd = nullptr;
    auto look = [&] {
        seen.push_back({IsWindowEnabled(outerHwnd) != FALSE, IsWindowEnabled(owner) != FALSE,
                        IsWindowEnabled(late) != FALSE});
    };
    AskDlg outer(&kAsk, &ownerWnd);
    outer.during = [&](AskDlg& o) {
        outerHwnd = o.m_hWnd;
        AskDlg inner(&kAsk, &o);
        inner.during = [&](AskDlg& i) {
            ShowWindow(late, SW_SHOWNOACTIVATE);
            look(); // inside the inner question
            EXPECT_FALSE(gf::testing::CloseBox(outerHwnd));
            i.EndDialog(IDOK);
        };
        EXPECT_EQ(inner.DoModal(), IDOK);
        look(); // back in the outer dialog
        EXPECT_EQ(gf::ui::ModalWindow(), outerHwnd);
        o.EndDialog(IDCANCEL);
    };
    EXPECT_EQ(outer.DoModal(), IDCANCEL);
    look(); // both ended (the outer window is gone: not enabled)
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].outer);
    EXPECT_FALSE(seen[0].owner);
    EXPECT_FALSE(seen[0].late);
    EXPECT_TRUE(seen[1].outer);
    EXPECT_FALSE(seen[1].owner);
    EXPECT_FALSE(seen[1].late) << "the page shown under the inner question took input under the outer dialog";
    EXPECT_TRUE(seen[2].owner);
    EXPECT_TRUE(seen[2].late);
    ownerWnd.Detach();
}

// A list dropped from the dialog and the pop-ups it owns take input as the dialog does.
TEST_F(ModalRunTest, WindowsTheDialogOwnsStayEnabled)
{
    HWND owner = TopLevel(nullptr, {0, 0, 400, 300});
    CWnd ownerWnd;
    ASSERT_TRUE(ownerWnd.Attach(owner));
    bool ownedEnabled = false, ofControlEnabled = false;
    AskDlg dlg(&kAsk, &ownerWnd);
    dlg.during = [&](AskDlg& d) {
        HWND owned = TopLevel(d.m_hWnd, {10, 10, 60, 60});
        // A pop-up whose owner is one of the dialog's controls (a dropped list).
        HWND ofControl = TopLevel(::GetDlgItem(d.m_hWnd, IDOK), {10, 10, 60, 60}, false);
        ShowWindow(ofControl, SW_SHOWNOACTIVATE);
        ownedEnabled = IsWindowEnabled(owned) != FALSE;
        ofControlEnabled = IsWindowEnabled(ofControl) != FALSE;
        d.EndDialog(IDOK);
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_TRUE(ownedEnabled);
    EXPECT_TRUE(ofControlEnabled);
    ownerWnd.Detach();
}
} // namespace
