#include "platform/ui/Menu.h"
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
    int popups;
    const char16_t* firstPopup;
    std::vector<int> firstItems;
    std::vector<std::pair<UINT, const char16_t*>> texts;
};

std::vector<int> ItemIds(CMenu* menu)
{
    std::vector<int> ids;
    for (int i = 0; i < menu->GetMenuItemCount(); ++i)
        ids.push_back(menu->GetSubMenu(i) ? -1 : static_cast<int>(menu->GetMenuItemID(i)));
    return ids;
}

TEST(Menus, EveryMenuResourceHoldsItsItemsInOrder)
{
    gf::res::InstallResources();
    const MenuCase cases[] = {
        {128, 9, u"&File",
         {32791, 32812, 0, 32815, 32860, 0, 57600, 57601, 57603, 57604, 0, 32898, 32912, 0, 57616, 0, 57665},
         {{57601, u"&Open Project...\tCtrl+O"}, {32822, u"Ungroup "}, {32827, u"Set Device Box (Lock)"},
          {59393, u"&Status Bar"}, {32926, u"Secondary Image (Bitmap)"}, {57664, u"&About GlowFurnace"}}},
        {290, 1, u"Connection",
         {-1, 32890, 32928, -1, 0, 32821, 32822, 32837, 0, 32823, 32833, 0, 32825, 32827, 0, 32831, 0, -1},
         {{32823, u"Add To Library"}, {32827, u"Device Box (Lock)"}, {32933, u"Connect Output with Beams"},
          {32856, u"Remove All Bypasses"}, {32894, u"Add/Edit Parameters Group"}}},
        {293, 1, u"Connection", {32832, 32823, 0, 32834, 32835},
         {{32823, u"Add Group To Library"}, {32835, u"Pull Objects from Circuit Board"}}},
        {308, 1, u"Mask", {32816}, {{32816, u"Finish Mask Editing"}}},
        {309, 1, u"Crop", {32881, 32882, 0, 32886}, {{32886, u"Reset All"}}},
        {319, 1, u"MONITOR", {32791, 0, 32807, 32810, 32931, 0, 32910, 32911},
         {{32807, u"Actual Pixels"}, {32911, u"Find This Object"}}},
        {320, 1, u"MONITOR", {32815, 0, 32807, 32810, 0, 32879, 32897},
         {{32815, u"Export Output Image..."}, {32897, u"Large Preview"}}},
        {248, 1, u"Hidden", {32828, 32829, 0, 32861, 32819, 0, 32863, 0, 32777},
         {{32829, u"Import From File..."}, {32863, u"Export as Virtual Effect"}, {32777, u"Home Page"}}},
    };
    for (const MenuCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(c.id));
        EXPECT_EQ(menu.GetMenuItemCount(), c.popups);
        EXPECT_EQ(menu.GetMenuString(0, MF_BYPOSITION), c.firstPopup);
        CMenu* first = menu.GetSubMenu(0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(ItemIds(first), c.firstItems);
        for (const auto& [cmd, text] : c.texts)
            EXPECT_EQ(menu.GetMenuString(cmd, MF_BYCOMMAND), text) << cmd;
    }
    CMenu none;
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
    EXPECT_NE(bar.GetMenuState(57616, MF_BYCOMMAND) & MF_GRAYED, 0u);
    EXPECT_EQ(bar.GetMenuState(57665, MF_BYCOMMAND) & MF_GRAYED, 0u);

    CMenu* view = bar.GetSubMenu(2);
    ASSERT_NE(view, nullptr);
    CMenu* panels = view->GetSubMenu(1);
    ASSERT_NE(panels, nullptr);
    EXPECT_EQ(ItemIds(panels), (std::vector<int>{32794, 32852, 32792, 32795}));

    CMenu context;
    ASSERT_TRUE(context.LoadMenu(290));
    CMenu* bypass = context.GetSubMenu(0)->GetSubMenu(0);
    ASSERT_NE(bypass, nullptr);
    EXPECT_EQ(ItemIds(bypass), (std::vector<int>{32853, 32857, 32854, 32855, 0, 32856}));
    EXPECT_EQ(context.GetSubMenu(0)->GetMenuString(17, MF_BYPOSITION), u"Virtual Effect");
}
} // namespace
