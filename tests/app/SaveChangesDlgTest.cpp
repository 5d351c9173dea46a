#include "app/SaveChangesDlg.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The dialog, driven from inside its modal loop once it is up.
class DrivenSaveChanges : public CSaveChangesDlg
{
public:
    std::function<void(DrivenSaveChanges&)> during;

protected:
    BOOL OnInitDialog() override
    {
        const BOOL r = CSaveChangesDlg::OnInitDialog();
        PostMessage(WM_APP);
        return r;
    }
    LRESULT OnDrive(WPARAM, LPARAM)
    {
        if (during)
            during(*this);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(DrivenSaveChanges, CSaveChangesDlg)
ON_MESSAGE(WM_APP, OnDrive)
END_MESSAGE_MAP()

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
    const Answer answers[] = {
        {"Yes", [](DrivenSaveChanges& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0); }, 6},
        {"No", [](DrivenSaveChanges& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(1119, BN_CLICKED), 0); }, 7},
        {"Cancel", [](DrivenSaveChanges& d) { d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); },
         2},
        {"Esc", [](DrivenSaveChanges&) { gf::testing::PressKey(VK_ESCAPE); }, 2},
        {"Enter", [](DrivenSaveChanges&) { gf::testing::PressKey(VK_RETURN); }, 6},
    };
    for (const Answer& a : answers)
    {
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
    dlg.during = [&](DrivenSaveChanges& d)
    {
        line = d.GetItemText(1120);
        ::SendMessage(d.GetItem(143), BM_SETCHECK, BST_CHECKED, 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(1119, BN_CLICKED), 0);
    };
    dlg.DoModal();
    EXPECT_EQ(line, CString(u"Current document: Portrait.gfp"));
    EXPECT_EQ(dlg.m_nResult, IDNO);
    EXPECT_EQ(dlg.m_bDontRemind, 1);
    const auto beeps = gf::testing::Beeps();
    ASSERT_FALSE(beeps.empty());
    EXPECT_EQ(beeps.front().type, static_cast<UINT>(MB_ICONINFORMATION));
}
} // namespace
