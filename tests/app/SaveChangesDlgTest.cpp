/*
 * Runs the save-changes dialog through its modal loop and checks what each way of leaving it
 * returns, what it shows and beeps, and where its controls lie. Each test sets `during` before
 * DoModal and reads the dialog's result and members once DoModal returns. The fixture installs
 * resources and clears input and recorded beeps before each test, and drains pending work after
 * it, so one test's keys or beeps never reach the next.
 */
#include "app/SaveChangesDlg.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/DrivenDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// The dialog, driven from inside its modal loop once it is up.
using DrivenSaveChanges = gf::testing::DrivenDialog<CSaveChangesDlg>;

class SaveChangesDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::testing::ResetInput();
        gf::testing::ClearBeeps();
    }
    void TearDown() override
    {
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
};

struct Answer
{
    const char* how;
    std::function<void(DrivenSaveChanges&)> act;
    int result;
};

TEST_F(SaveChangesDlgTest, EachWayOutGivesItsAnswer)
{
    // Results are the Win32 answers 6 (IDYES), 7 (IDNO) and 2 (IDCANCEL). Clicking IDOK yields 6,
    // so the OK button answers Yes, and Enter gives the same answer as that button.
    const Answer answers[] = {
        {"Yes", [](DrivenSaveChanges& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }, 6},
        {"No",
         [](DrivenSaveChanges& d)
         { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_CHANGES_NO, BN_CLICKED), 0); },
         7},
        {"Cancel",
         [](DrivenSaveChanges& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); }, 2},
        {"Esc", [](DrivenSaveChanges&) { gf::testing::PressKey(VK_ESCAPE); }, 2},
        {"Enter", [](DrivenSaveChanges&) { gf::testing::PressKey(VK_RETURN); }, 6},
    };
    for (const Answer& a : answers)
    {
        // A fresh dialog for each row, so no state from one answer carries into the next.
        DrivenSaveChanges dlg;
        dlg.during = a.act;
        dlg.DoModal();
        EXPECT_EQ(dlg.m_nResult, a.result) << a.how;
    }
}

TEST_F(SaveChangesDlgTest, ShowsTheDocumentBeepsAndReturnsTheDontRemindBox)
{
    DrivenSaveChanges dlg;
    dlg.m_strDocument = u"Portrait.gfp";
    CString line;
    // `line` is captured by reference, so the text read while the dialog is live is still there
    // after it closes.
    dlg.during = [&](DrivenSaveChanges& d)
    {
        line = d.GetItemText(IDC_SAVE_CHANGES_DOCUMENT);
        ::SendMessage(d.GetItem(IDC_SAVE_CHANGES_DONT_REMIND), BM_SETCHECK, BST_CHECKED, 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_SAVE_CHANGES_NO, BN_CLICKED), 0);
    };
    dlg.DoModal();
    EXPECT_EQ(line, CString(u"Current document: Portrait.gfp"));
    EXPECT_EQ(dlg.m_nResult, IDNO);
    EXPECT_EQ(dlg.m_bDontRemind, 1);
    const auto beeps = gf::testing::Beeps();
    // SetUp cleared the beep list, so the first entry is the dialog's own.
    ASSERT_FALSE(beeps.empty());
    EXPECT_EQ(beeps.front().type, static_cast<UINT>(MB_ICONINFORMATION));
}
} // namespace

TEST_F(SaveChangesDlgTest, EveryControlShowsInsideTheWindowWithoutCoveringAnother)
{
    CSaveChangesDlg dlg;
    // Created modeless, so its children can be measured without a modal loop.
    ASSERT_TRUE(dlg.Create(CSaveChangesDlg::IDD));
    RECT client;
    ::GetClientRect(dlg, &client);
    std::vector<std::pair<int, RECT>> shown;
    for (HWND c = ::GetWindow(dlg, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT))
    {
        // Hidden children are skipped, and exactly seven visible controls must remain.
        if (!(GetWindowLongPtr(c, GWL_STYLE) & WS_VISIBLE))
            continue;
        RECT r;
        ::GetWindowRect(c, &r);
        // Maps both corners from screen to dialog client coordinates so they compare with
        // `client`.
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        shown.emplace_back(GetDlgCtrlID(c), r);
    }
    ASSERT_EQ(shown.size(), 7u);
    for (size_t i = 0; i < shown.size(); ++i)
    {
        const auto& [id, r] = shown[i];
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.right && r.bottom <= client.bottom) << id;
        for (size_t j = i + 1; j < shown.size(); ++j)
        {
            RECT both;
            // j starts after i, so each pair is checked once.
            EXPECT_FALSE(IntersectRect(&both, &r, &shown[j].second)) << id << " and " << shown[j].first;
        }
    }
    dlg.DestroyWindow();
}
