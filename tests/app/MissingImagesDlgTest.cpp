/*
 * Drives the missing-images dialog modally through DrivenDialog: the test hands it two parallel
 * arrays, the image paths and a found flag for each, and a `during` callback reads the list and
 * folder box while the dialog is up, sets a replacement path on a row, then closes with OK or
 * Escape. After DoModal, m_arrOldPaths and m_arrNewPaths hold one old and new path for each
 * replaced row on OK, and nothing on cancel. The documents folder is pointed at a temporary folder
 * so the user's Textures folder is created there.
 */
#include "app/MissingImagesDlg.h"

#include "objects/common/UserData.h"
#include "platform/files/Paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/TempDir.h"
#include "tests/support/DrivenDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace
{
using DrivenMissing = gf::testing::DrivenDialog<CMissingImagesDlg>;

class MissingImagesDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        CUserData::SetDocumentsFolderOverride(CString(dir.Path().c_str()));
        // paths and found are parallel by index: one.png is found (1), two.jpg and three.tif are
        // missing (0).
        paths.Add(u"/images/one.png");
        paths.Add(u"/images/two.jpg");
        paths.Add(u"/images/three.tif");
        found.Add(1);
        found.Add(0);
        found.Add(0);
    }
    void TearDown() override
    {
        // Clearing the override keeps the temporary folder from leaking into later tests;
        // RunUntilIdle then drains messages the closed dialog left.
        CUserData::SetDocumentsFolderOverride(CString());
        gf::testing::RunUntilIdle();
    }
    TempDir dir;
    CStringArray paths;
    CUIntArray found;
};

TEST_F(MissingImagesDlgTest, ListsThePathsAndHandsBackTheReplacementsOnOk)
{
    DrivenMissing dlg;
    dlg.m_pPaths = &paths;
    dlg.m_pFound = &found;
    int rows = 0;
    int foundFlags[3] = {};
    CString folders;
    // Runs while the dialog is modal, so the list rows exist only here.
    dlg.during = [&](DrivenMissing& d)
    {
        rows = d.m_wndList.GetCount();
        for (int i = 0; i < 3; ++i)
            if (CGridListBox::Row* row = d.m_wndList.GetRow(i))
                foundFlags[i] = row->found;
        folders = d.GetItemText(IDC_MISSING_IMAGES_FOLDERS);
        // The user picked a replacement for the third row.
        d.m_wndList.GetRow(2)->newPath = u"/moved/three.tif";
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    // The OK command sent in `during` ends DoModal with IDOK, which hands the replacement back.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(foundFlags[0], 1);
    EXPECT_EQ(foundFlags[1], 0);
    // Rows 0 and 1 have no replacement and add no pair, so each array has size 1.
    ASSERT_EQ(dlg.m_arrOldPaths.GetSize(), 1);
    ASSERT_EQ(dlg.m_arrNewPaths.GetSize(), 1);
    EXPECT_EQ(dlg.m_arrOldPaths[0], CString(u"/images/three.tif"));
    EXPECT_EQ(dlg.m_arrNewPaths[0], CString(u"/moved/three.tif"));
    // The two folders where missing files are looked for; the user's one is made.
    const CString userTextures = CString(dir.Path().c_str()) + u"/GlowFurnace/Textures";
    // The folder box lists the program's Textures folder, then the user's, joined by CRLF.
    EXPECT_EQ(folders, gf::GetProgramFolder() + u"/Textures\r\n" + userTextures);
    EXPECT_TRUE(std::filesystem::is_directory(dir.Path() + "/GlowFurnace/Textures"));
}

TEST_F(MissingImagesDlgTest, CancelHandsBackNothing)
{
    DrivenMissing dlg;
    dlg.m_pPaths = &paths;
    dlg.m_pFound = &found;
    dlg.during = [](DrivenMissing& d)
    {
        // A replacement is set before Escape, so the empty arrays show that cancel discards it.
        d.m_wndList.GetRow(1)->newPath = u"/moved/two.jpg";
        gf::testing::PressKey(VK_ESCAPE);
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_arrOldPaths.GetSize(), 0);
    EXPECT_EQ(dlg.m_arrNewPaths.GetSize(), 0);
}
} // namespace
