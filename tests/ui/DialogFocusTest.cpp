// The keyboard after a dialog: the window of the owner that had the focus before the dialog
// has it again however the dialog was closed, and keys typed while the program is still busy
// with the answer are handled, in order, by that window once the program is free.
#include "ProbeWindow.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/ModalRun.h"
#include "tests/support/DrivenDialog.h"

#include <functional>
#include <string>

namespace
{
using probe::Log;

// An edit box plus a default OK button and a Cancel button. WS_CAPTION and WS_SYSMENU give the
// window the close box that one case clicks.
const DialogTemplate kAsk{WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 0, 160, 60, u"Ask", u"MS Sans Serif", 8,
                          {
                              {u"Edit", 100, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER, 0, 5, 5, 100, 12},
                              {u"Button", IDOK, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                               50, 40, 50, 14},
                              {u"Button", IDCANCEL, u"Cancel", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 105, 40, 50,
                               14},
                          }};

using AskDlg = gf::testing::DrivenDialog<CDialog>;

// Clicks the control's client centre, with integer halving of the width and height.
void ClickMiddle(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    gf::testing::Click(hwnd, POINT{r.right / 2, r.bottom / 2});
}

class DialogFocusTest : public probe::Fixture
{
protected:
    // A top-level owner with two child windows. ownerWnd wraps the owner's handle so it can be
    // passed to dialogs as their parent window object; TearDown detaches it before the base
    // teardown.
    void SetUp() override
    {
        probe::Fixture::SetUp();
        owner = Make(nullptr, {0, 0, 400, 300});
        first = Make(owner, {0, 0, 100, 100});
        second = Make(owner, {100, 0, 200, 100});
        ASSERT_TRUE(ownerWnd.Attach(owner));
        SetActiveWindow(owner);
    }
    void TearDown() override
    {
        ownerWnd.Detach();
        probe::Fixture::TearDown();
    }
    // The keys and characters `hwnd` got since the log was cleared: (message, key or character).
    std::vector<std::pair<UINT, WPARAM>> KeysOf(HWND hwnd) const
    {
        std::vector<std::pair<UINT, WPARAM>> out;
        for (const probe::Seen& s : Log())
            if (s.hwnd == hwnd && (s.message == WM_KEYDOWN || s.message == WM_KEYUP || s.message == WM_CHAR))
                out.emplace_back(s.message, s.wParam);
        return out;
    }
    HWND owner = nullptr, first = nullptr, second = nullptr;
    CWnd ownerWnd;
};

TEST_F(DialogFocusTest, TheWindowThatHadTheFocusHasItAgainHoweverTheDialogCloses)
{
    struct Case
    {
        const char* how;
        std::function<void(AskDlg&)> close;
        int result;
    };
    const Case cases[] = {
        {"OK by Enter", [](AskDlg&) { gf::testing::PressKey(VK_RETURN); }, IDOK},
        {"Cancel by Escape", [](AskDlg&) { gf::testing::PressKey(VK_ESCAPE); }, IDCANCEL},
        {"OK clicked", [](AskDlg& d) { ClickMiddle(::GetDlgItem(d.m_hWnd, IDOK)); }, IDOK},
        {"Cancel clicked", [](AskDlg& d) { ClickMiddle(::GetDlgItem(d.m_hWnd, IDCANCEL)); }, IDCANCEL},
        {"the close box", [](AskDlg& d) { gf::testing::CloseBox(d.m_hWnd); }, IDCANCEL},
        {"the program's EndDialog", [](AskDlg& d) { d.EndDialog(IDOK); }, IDOK},
    };
    // Every way of closing is tried from each focus holder, including the owner itself having the
    // focus.
    for (HWND had : {second, first, owner})
        for (const Case& c : cases)
        {
            const std::string what = std::string(c.how) + (had == owner ? ", the owner itself had it" : "");
            SetFocus(had);
            ASSERT_EQ(GetFocus(), had);
            bool focusInDialog = false;
            AskDlg dlg(&kAsk, &ownerWnd);
            // Runs while the dialog is modal. It first records whether the focus moved into the
            // dialog, then closes the dialog in this case's way.
            dlg.during = [&](AskDlg& d) {
                focusInDialog = IsChild(d.m_hWnd, GetFocus()) != FALSE;
                c.close(d);
            };
            EXPECT_EQ(dlg.DoModal(), c.result) << what;
            EXPECT_TRUE(focusInDialog) << what << ": the dialog did not have the keyboard";
            // After DoModal returns, the owner must be active again and the earlier focus holder
            // must have the focus back.
            EXPECT_EQ(GetActiveWindow(), owner) << what;
            EXPECT_EQ(GetFocus(), had) << what;
        }
}

// The inner dialog is owned by the outer one. After Escape closes it, the focus must return to the
// outer dialog's Cancel button, and after the outer dialog closes, it must return to second.
TEST_F(DialogFocusTest, AQuestionOverADialogGivesTheDialogsControlTheFocusBack)
{
    SetFocus(second);
    HWND cancel = nullptr, afterQuestion = nullptr;
    AskDlg outer(&kAsk, &ownerWnd);
    outer.during = [&](AskDlg& o) {
        cancel = ::GetDlgItem(o.m_hWnd, IDCANCEL);
        SetFocus(cancel);
        AskDlg inner(&kAsk, &o);
        inner.during = [](AskDlg&) { gf::testing::PressKey(VK_ESCAPE); };
        inner.DoModal();
        afterQuestion = GetFocus();
        o.EndDialog(IDOK);
    };
    EXPECT_EQ(outer.DoModal(), IDOK);
    EXPECT_NE(cancel, nullptr);
    EXPECT_EQ(afterQuestion, cancel) << "the question left the focus elsewhere";
    EXPECT_EQ(GetFocus(), second);
}

TEST_F(DialogFocusTest, KeysTypedWhileTheAnswerIsBeingHandledReachTheOwnersFocusInOrder)
{
    SetFocus(second);
    AskDlg dlg(&kAsk, &ownerWnd);
    // EndDialog comes first, so the keys are queued after the answer is given. The loop dispatches
    // them with TranslateMessage, which is what produces the WM_CHAR.
    dlg.during = [&](AskDlg& d) {
        // The answer is given; while the program works on it (a picture loads, a wait that
        // handles the messages meanwhile) the user types Delete and "x".
        d.EndDialog(IDOK);
        gf::testing::KeyDown(VK_DELETE);
        gf::testing::KeyUp(VK_DELETE);
        gf::testing::KeyDown('X');
        gf::testing::KeyUp('X');
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    };
    EXPECT_EQ(dlg.DoModal(), IDOK);
    gf::testing::RunUntilIdle();
    // Lowercase 'x' in WM_CHAR because no Shift was held. All five messages must reach second, in
    // the order they were typed.
    const std::vector<std::pair<UINT, WPARAM>> expected{{WM_KEYDOWN, VK_DELETE}, {WM_KEYUP, VK_DELETE},
                                                        {WM_KEYDOWN, 'X'},       {WM_CHAR, u'x'},
                                                        {WM_KEYUP, 'X'}};
    EXPECT_EQ(KeysOf(second), expected);
    EXPECT_EQ(GetFocus(), second);
}
} // namespace
