/*
 * Loads menu resources through CMenu after InstallResources and checks how they are laid out. For
 * each listed resource, the first test checks the number of top-level pop-ups, the first pop-up's
 * caption, its items in order and some item texts looked up by command. The second test checks the
 * main bar's nine captions, which items are greyed and the items of nested sub-menus. ItemIds
 * turns a pop-up into a list of ints that can be compared with the expected vectors.
 */
#include "platform/ui/Menu.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One menu resource in short: the first pop-up's caption, its item ids in order
// (0 a separator, -1 a sub-menu) and a few texts by command.
struct MenuCase
{
    UINT id;
    // The number of items at the top level of the loaded menu.
    int popups;
    const char16_t* firstPopup;
    std::vector<int> firstItems;
    // Looked up by command anywhere in the menu, not only in the first pop-up.
    std::vector<std::pair<UINT, const char16_t*>> texts;
};

// The sub-menu test comes first, so a pop-up reads as -1 whatever its id is. A pop-up holding
// Open, a separator and a sub-menu gives {Open's id, 0, -1}.
std::vector<int> ItemIds(CMenu* menu)
{
    std::vector<int> ids;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        ids.push_back(menu->GetSubMenu(i) ? -1 : static_cast<int>(menu->GetMenuItemID(i)));
    return ids;
}

TEST(Menus, EveryMenuResourceHoldsItsItemsInOrder)
{
    // Each test installs the resources itself before calling LoadMenu.
    gf::res::InstallResources();
    // clang-format off
    const MenuCase cases[] = {
        {128, 9, u"&File",
         {cmd::kOpenMainImage, cmd::kOpenQuickAccessFolder, 0, cmd::kExportOutputImage, cmd::kBatchProcess, 0,
          cmd::kFileNew, cmd::kFileOpen, cmd::kFileSave, cmd::kFileSaveAs, 0, cmd::kImportLayeredPsd,
          cmd::kSaveFlowSnapshot, 0, cmd::kFileMruFirst, 0, cmd::kAppExit},
         {{cmd::kFileOpen, u"&Open Project...\tCtrl+O"}, {cmd::kUngroup, u"Ungroup "},
          {cmd::kDeviceBox, u"Set Device Box (Lock)"}, {cmd::kViewStatusBar, u"&Status Bar"},
          {cmd::kPasteSecondaryImage, u"Secondary Image (Bitmap)"}, {cmd::kAppAbout, u"&About GlowFurnace"}}},
        {290, 1, u"Connection",
         {-1, cmd::kDeleteObject, cmd::kResetObject, -1, 0, cmd::kGroup, cmd::kUngroup, cmd::kAddGroupMask, 0,
          cmd::kAddToLibrary, cmd::kShowInsideGroup, 0, cmd::kMinimizeToBlackBox, cmd::kDeviceBox, 0,
          cmd::kRemoveFromGroup, 0, -1},
         {{cmd::kAddToLibrary, u"Add To Library"}, {cmd::kDeviceBox, u"Device Box (Lock)"},
          {cmd::kConnectWithBeams, u"Connect Output with Beams"}, {cmd::kRemoveAllBypasses, u"Remove All Bypasses"},
          {cmd::kEditParametersGroup, u"Add/Edit Parameters Group"}}},
        {293, 1, u"Connection",
         {cmd::kShowMainFlow, cmd::kAddToLibrary, 0, cmd::kMakeCircuitBoard, cmd::kPullFromCircuitBoard},
         {{cmd::kAddToLibrary, u"Add Group To Library"},
          {cmd::kPullFromCircuitBoard, u"Pull Objects from Circuit Board"}}},
        {308, 1, u"Mask", {cmd::kFinishMaskEditing}, {{cmd::kFinishMaskEditing, u"Finish Mask Editing"}}},
        {309, 1, u"Crop", {cmd::kApplyCrop, cmd::kCancelCrop, 0, cmd::kCropResetAll},
         {{cmd::kCropResetAll, u"Reset All"}}},
        {319, 1, u"MONITOR",
         {cmd::kOpenMainImage, 0, cmd::kActualPixels, cmd::kZoomFit, cmd::kLockMonitor, 0, cmd::kFindFirstError,
          cmd::kFindSelectedObject},
         {{cmd::kActualPixels, u"Actual Pixels"}, {cmd::kFindSelectedObject, u"Find This Object"}}},
        {320, 1, u"MONITOR",
         {cmd::kExportOutputImage, 0, cmd::kActualPixels, cmd::kZoomFit, 0, cmd::kPause, cmd::kLargePreview},
         {{cmd::kExportOutputImage, u"Export Output Image..."}, {cmd::kLargePreview, u"Large Preview"}}},
        {248, 1, u"Hidden",
         {cmd::kExportGroupToFile, cmd::kImportDeviceFile, 0, cmd::kRestoreBoxSize, cmd::kAddAllToLibrary, 0,
          cmd::kExportAsVirtualEffect, 0, cmd::kHomePage},
         {{cmd::kImportDeviceFile, u"Import From File..."}, {cmd::kExportAsVirtualEffect, u"Export as Virtual Effect"},
          {cmd::kHomePage, u"Home Page"}}},
    };
    // clang-format on
    for (const MenuCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        CMenu menu;
        // A failed ASSERT ends the whole test, not just this case.
        ASSERT_TRUE(menu.LoadMenu(c.id));
        EXPECT_EQ(menu.GetMenuItemCount(), c.popups);
        EXPECT_EQ(menu.GetMenuString(0, MF_BYPOSITION), c.firstPopup);
        CMenu* first = menu.GetSubMenu(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ItemIds(first), c.firstItems);
        // The whole string is compared, including any tab and shortcut, as in "&Open
        // Project...\tCtrl+O".
        for (const auto& [cmd, text] : c.texts)
            EXPECT_EQ(menu.GetMenuString(cmd, MF_BYCOMMAND), text) << cmd;
    }
    CMenu none;
    // There is no menu resource 291, so LoadMenu must fail.
    EXPECT_FALSE(none.LoadMenu(291));
}

TEST(Menus, TheMenuBarsPopupsSubMenusAndGreyedRecentFiles)
{
    gf::res::InstallResources();
    CMenu bar;
    ASSERT_TRUE(bar.LoadMenu(128));
    const char16_t* captions[] = {u"&File",   u"&Edit",          u"&View",  u"Objects", u"Groups",
                                  u"Library", u"Virtual Effect", u"Tools",  u"&Help"};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(bar.GetMenuString(i, MF_BYPOSITION), captions[i]) << i;
    // Masking with MF_GRAYED shows that the first recent-files entry is greyed while Exit is not.
    EXPECT_NE(bar.GetMenuState(cmd::kFileMruFirst, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(bar.GetMenuState(cmd::kAppExit, MF_BYCOMMAND) & MF_GRAYED, 0u);

    CMenu* view = bar.GetSubMenu(2);
    ASSERT_NE(view, nullptr);
    // The panel items are the second item of View.
    CMenu* panels = view->GetSubMenu(1);
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(ItemIds(panels), (std::vector<int>{cmd::kShowQuickHelpPane, cmd::kShowQuickAccessPane,
                                                 cmd::kShowImagesPane, cmd::kShowAdjustmentPane}));

    CMenu context;
    ASSERT_TRUE(context.LoadMenu(290));
    // This is the sub-menu at position 0 of the first pop-up, the first -1 in case 290's item
    // list.
    CMenu* bypass = context.GetSubMenu(0)->GetSubMenu(0);
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(ItemIds(bypass), (std::vector<int>{cmd::kBypassObject, cmd::kBypassSelection, cmd::kBypassAfter,
                                                 cmd::kBypassBefore, 0, cmd::kRemoveAllBypasses}));
    // Position 17 is the last -1 in case 290's list, a sub-menu captioned "Virtual Effect".
    EXPECT_EQ(context.GetSubMenu(0)->GetMenuString(17, MF_BYPOSITION), u"Virtual Effect");
}
} // namespace
