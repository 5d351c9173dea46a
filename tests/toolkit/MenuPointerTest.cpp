// A menu the keys open and the pointer resting where it drops: the keys' item stays lit
// whatever lies under the pointer, and the pointer lights an item once it moves.
#include "ToolkitFixture.h"

#include "platform/files/Profile.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "tests/support/InsideLoop.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using gf::testing::InsideLoop;

// The screen rectangle of the item with command id in the pop-up the menu bar drops from
// its item `index` (each item 21 pixels high, a separator 7, within a 3-pixel edge).
RECT PlaceOfItem(CMenuBar* bar, int index, UINT id)
{
    const RECT title = bar->GetControl(index)->GetRect();
    POINT at{title.left, title.bottom};
    ClientToScreen(*bar, &at);
    HMENU menu = GetSubMenu(bar->GetMenu(), index);
    int top = at.y + 3;
    for (int i = 0; i < GetMenuItemCount(menu); ++i)
    {
        const bool separator = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) != 0;
        const int h = separator ? 7 : 21;
        if (!separator && GetMenuItemID(menu, i) == id)
            return RECT{at.x + 3, top, at.x + 150, top + h};
        top += h;
    }
    ADD_FAILURE() << "no item " << id;
    return RECT{};
}

class MenuPointer : public demo::ToolkitFixture
{
protected:
    void SetUp() override
    {
        demo::ToolkitFixture::SetUp();
        Make();
    }
};
} // namespace

TEST_F(MenuPointer, AMenuOpenedByKeysLightsItsFirstItemWhateverLiesUnderThePointer)
{
    demo::DemoFrame& f = *frame;
    CMenuBar* bar = f.GetCommandBars()->GetMenuBar();
    struct Case
    {
        const char* what;
        UINT restingOver; // the item whose place the pointer rests over
        UINT onceMoved;   // what Enter runs once the pointer moved over that item (0: nothing)
    };
    const Case cases[] = {
        {"a later item", cmd::kFileSaveAs, cmd::kFileSaveAs},
        {"a greyed item", cmd::kFileMruFirst, 0},
    };
    for (const Case& c : cases)
    {
        const RECT place = PlaceOfItem(bar, 0, c.restingOver);
        const POINT resting{place.left + 20, (place.top + place.bottom) / 2};
        for (const bool moves : {false, true})
        {
            SCOPED_TRACE(std::string(c.what) + (moves ? ", the pointer moving" : ", the pointer resting"));
            // The pointer rests there over the frame; then Alt+F.
            POINT inFrame = resting;
            ScreenToClient(f, &inFrame);
            gf::testing::MouseMove(f, inFrame);
            demo::Pump(&f);
            f.commands.clear();
            bool opened = false;
            InsideLoop probe(
                [&]
                {
                    HWND menu = gf::ui::TrackedMenuWindow(0);
                    opened = menu != nullptr;
                    if (!menu)
                        return;
                    // The pop-up opened under the pointer: the screen tells the frame that the
                    // mouse left it, and the pop-up of the pointer over it at the point where it
                    // rests; then, in the second round, the pointer moves.
                    gf::ui::MouseLeft(f);
                    POINT p = resting;
                    ScreenToClient(menu, &p);
                    gf::testing::MouseMove(menu, p);
                    if (moves)
                        gf::testing::MouseMove(menu, POINT{p.x + 1, p.y});
                    gf::testing::PressKey(VK_RETURN);
                    // Nothing chosen (a greyed item lit): Escape ends the menu.
                    gf::testing::PressKey(VK_ESCAPE);
                    gf::testing::PressKey(VK_ESCAPE);
                },
                InsideLoop::OnPost);
            gf::testing::KeyDown(VK_MENU);
            gf::testing::PressKey('F');
            gf::testing::KeyUp(VK_MENU);
            probe.Post();
            demo::Pump(&f);
            ASSERT_TRUE(opened) << "Alt+F opened no menu";
            const std::vector<UINT> expected = !moves        ? std::vector<UINT>{cmd::kOpenMainImage}
                                               : c.onceMoved ? std::vector<UINT>{c.onceMoved}
                                                             : std::vector<UINT>{};
            EXPECT_EQ(f.commands, expected);
            EXPECT_FALSE(bar->IsKeyboardMode());
        }
    }
}

// A menu the mouse opens lights what lies under the pointer, as it always did.
TEST_F(MenuPointer, AMenuOpenedByTheMouseLightsTheItemUnderThePointer)
{
    demo::DemoFrame& f = *frame;
    CMenuBar* bar = f.GetCommandBars()->GetMenuBar();
    const RECT title = bar->GetControl(0)->GetRect();
    const RECT place = PlaceOfItem(bar, 0, cmd::kFileSaveAs);
    const POINT over{place.left + 20, (place.top + place.bottom) / 2};
    f.commands.clear();
    InsideLoop probe(
        [&]
        {
            HWND menu = gf::ui::TrackedMenuWindow(0);
            if (!menu)
                return;
            POINT p = over;
            ScreenToClient(menu, &p);
            gf::testing::MouseMove(menu, p);
            gf::testing::PressKey(VK_RETURN);
        },
        InsideLoop::OnPost);
    gf::testing::Click(*bar, POINT{(title.left + title.right) / 2, (title.top + title.bottom) / 2});
    probe.Post();
    demo::Pump(&f);
    EXPECT_EQ(f.commands, std::vector<UINT>{cmd::kFileSaveAs});
}
