// The keyboard on the real program under the openbox window manager: the menu bar answers
// Alt+F from the Images pane's search box, its menu opens with the first item lit so that
// Enter runs it, and Escape in the toolbar's Find box gives the keys back to the workspace,
// where Delete deletes the object the Find selected. With the pointer resting where the File
// menu drops, Alt+F still lights the menu's first item; the Alt of a letter in the "save the
// changes?" box leaves the menu bar dark, and Ctrl+O works at once. Each step is read back
// from the screen. The keyboard stays with the workspace through a dialog: Delete after the
// open dialog was closed by Escape deletes the object selected before it.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramLooks.h"
#include "tests/e2e/ProgramFixture.h"

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

// The grey of the folder browser's buttons (neither the preview's dark title band nor its
// white text).
int GreyCount(const std::vector<Rgb>& px)
{
    int n = 0;
    for (const Rgb& c : px)
        n += c.r >= 120 && c.r <= 210 && std::abs(c.r - c.b) < 30 && std::abs(c.g - c.b) < 30;
    return n;
}

class RealProgramKeys : public desk::ProgramFixture
{
protected:
    // Where "Brightness & Contrast", added by a double-click in the Images pane, comes in the
    // workspace, from the photo's corner c.
    static Point Added(Point c) { return c + Point{442, 413}; }
    // Adds it; false when it did not come. `empty`: the workspace's colour there before.
    bool AddObject(Point c, Rgb* empty)
    {
        *empty = m_desk.Pixel(Added(c));
        m_desk.DoubleClick(c + Point{142, 232});
        return m_desk.WaitFor([&] { return Distance(m_desk.Pixel(Added(c)), *empty) > 30; });
    }
};

TEST_F(RealProgramKeys, MenusFromAPaneAndTheFindBoxLeftByEscape)
{
    desk::X11Window main = 0;
    const std::optional<Point> at = desk::WaitForThePhoto(m_desk, StartAtItsPlace({GF_PROGRAM, m_photo}, &main));
    ASSERT_TRUE(at);
    const Point c = *at;

    // "Brightness & Contrast" added by a double-click in the Images pane, then "Main Image"
    // selected by a click, so that the Find has something to move the selection from.
    const Point added = Added(c);
    Rgb empty;
    ASSERT_TRUE(AddObject(c, &empty)) << "no object was added";
    m_desk.Click(c + Point{291, 413});
    Shot("keys-01-added");

    // Typed into the Find box, found with Enter; Escape leaves the box for the workspace,
    // where Delete deletes the object found (and does not edit the box's text).
    // Typed once the box shows its caret, and Enter once the box shows what was typed.
    std::string why;
    ASSERT_TRUE(desk::TypeIntoFindBox(m_desk, c, "bright", &why)) << why;
    m_desk.Key(XK_Return);
    Shot("keys-02-found");
    m_desk.Key(XK_Escape);
    m_desk.Key(XK_Delete);
    EXPECT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) < 10; }))
        << "the object found was not deleted";
    Shot("keys-03-deleted");

    // A click in the Building Blocks' search box, then Alt+F and Enter: "Open Main Image",
    // the File menu's first item, lays the folder browser over the preview.
    const Rect searchBox{c.x + 40, c.y + 354, 150, 18};
    const Rect browserButtons{c.x + 320, c.y + 54, 90, 12};
    ASSERT_TRUE(m_desk.WaitUncovered(main, c + Point{125, 363}));
    const std::vector<Rgb> unfocused = m_desk.Pixels(searchBox);
    ASSERT_LT(GreyCount(m_desk.Pixels(browserButtons)), 100) << "the browser is open already";
    m_desk.Click(c + Point{125, 363});
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(searchBox) != unfocused; })) << "the search box took no focus";
    m_desk.KeyWith(XK_Alt_L, XK_f);
    const std::optional<Rect> menu = m_desk.WaitForPopupNear(c + Point{4, 22});
    ASSERT_TRUE(menu) << "Alt+F opened no menu";
    // Its first item lit: the light blue across the top row, and not the row below.
    auto blue = [&](int y) {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels({menu->x + 30, menu->y + y, menu->w - 60, 1}))
            n += p.b > 200 && p.b - p.r > 60;
        return n;
    };
    EXPECT_TRUE(m_desk.WaitFor([&] { return blue(12) > (menu->w - 60) / 2 && blue(33) == 0; }))
        << "the menu's first item is not lit";
    Shot("keys-04-file-menu");
    m_desk.Key(XK_Return);
    EXPECT_TRUE(m_desk.WaitFor([&] { return GreyCount(m_desk.Pixels(browserButtons)) > 300; }))
        << "Enter did not run Open Main Image";
    Shot("keys-05-browser");
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}

TEST_F(RealProgramKeys, KeyboardMenusWhateverLiesUnderThePointerAndAltAfterABox)
{
    desk::X11Window main = 0;
    const std::optional<Point> at = desk::WaitForThePhoto(m_desk, StartAtItsPlace({GF_PROGRAM, m_photo}, &main));
    ASSERT_TRUE(at);
    const Point c = *at;

    // A click in the Images pane's search box leaves the pointer resting where the File
    // menu's "Save Project As..." comes; Alt+F lights the menu's first item all the same,
    // and Enter runs "Open Main Image".
    const Point inSearchBox = c + Point{125, 202};
    const Rect searchBox{c.x + 40, c.y + 196, 150, 16};
    const Rect browserButtons{c.x + 320, c.y + 54, 90, 12};
    const Rect fileTitle{c.x + 2, c.y + 2, 26, 16};
    ASSERT_TRUE(m_desk.WaitUncovered(main, inSearchBox));
    const std::vector<Rgb> unfocused = m_desk.Pixels(searchBox);
    const std::vector<Rgb> fileDark = m_desk.Pixels(fileTitle);
    ASSERT_LT(GreyCount(m_desk.Pixels(browserButtons)), 100) << "the browser is open already";
    m_desk.Click(inSearchBox);
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(searchBox) != unfocused; })) << "the search box took no focus";
    m_desk.KeyWith(XK_Alt_L, XK_f);
    const std::optional<Rect> menu = m_desk.WaitForPopupNear(c + Point{4, 22});
    ASSERT_TRUE(menu) << "Alt+F opened no menu";
    // "Save Project As..." is the eighth item: seven rows of 21 and two separators of 7 lie
    // above it, under an edge of 3.
    ASSERT_GE(inSearchBox.y, menu->y + 164) << "the pointer does not rest over Save Project As";
    ASSERT_LT(inSearchBox.y, menu->y + 185) << "the pointer does not rest over Save Project As";
    auto blue = [&](int y) {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels({menu->x + 30, menu->y + y, menu->w - 60, 1}))
            n += p.b > 200 && p.b - p.r > 60;
        return n;
    };
    EXPECT_TRUE(m_desk.WaitFor([&] { return blue(12) > (menu->w - 60) / 2; })) << "the menu's first item is not lit";
    // Down, which the menu takes after whatever the pointer resting there told it, lights the
    // second item; Up the first again.
    m_desk.Key(XK_Down);
    EXPECT_TRUE(m_desk.WaitFor([&] { return blue(33) > (menu->w - 60) / 2; }))
        << "Down from the first item did not light the second";
    EXPECT_EQ(blue(174), 0) << "the item under the resting pointer is lit";
    EXPECT_EQ(blue(12), 0) << "the menu's first item stayed lit";
    m_desk.Key(XK_Up);
    EXPECT_TRUE(m_desk.WaitFor([&] { return blue(12) > (menu->w - 60) / 2 && blue(33) == 0; }))
        << "Up did not light the first item again";
    EXPECT_EQ(blue(174), 0) << "the item under the resting pointer is lit";
    Shot("keys-06-file-menu-pointer-resting");
    m_desk.Key(XK_Return);
    EXPECT_TRUE(m_desk.WaitFor([&] { return GreyCount(m_desk.Pixels(browserButtons)) > 300; }))
        << "Enter did not run Open Main Image";
    Shot("keys-07-browser");

    // The flow changed (an object added by a double-click in the Images pane), Ctrl+N asks
    // whether to save it; Alt+N answers No, Alt let go only once the box has gone. The menu
    // bar stays dark and Ctrl+O opens the open dialog at once.
    m_desk.Key(XK_Escape);
    const Point added = Added(c);
    Rgb empty;
    ASSERT_TRUE(AddObject(c, &empty)) << "no object was added";
    m_desk.Click(c + Point{700, 600});
    m_desk.KeyWith(XK_Control_L, XK_n);
    desk::X11Window box = 0;
    ASSERT_TRUE(m_desk.WaitFor([&] { return (box = m_desk.ActiveWindow()) != main && box != 0; }))
        << "Ctrl+N asked nothing";
    Shot("keys-08-save-changes");
    ASSERT_TRUE(m_desk.HoldKey(XK_Alt_L, true));
    ASSERT_TRUE(m_desk.Key(XK_n));
    ASSERT_TRUE(m_desk.WaitForWindowGone(box)) << "Alt+N did not answer the box";
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == main; }));
    m_desk.Idle(300);
    ASSERT_TRUE(m_desk.HoldKey(XK_Alt_L, false));
    EXPECT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) < 10; }))
        << "No did not start a new project";
    Shot("keys-09-after-alt-n");
    m_desk.KeyWith(XK_Control_L, XK_o);
    const desk::X11Window open = m_desk.WaitForWindow("Load Project file");
    EXPECT_NE(open, 0u) << "Ctrl+O did not open the open dialog";
    Shot("keys-10-open-dialog");
    if (open)
    {
        m_desk.Key(XK_Escape);
        EXPECT_TRUE(m_desk.WaitForWindowGone(open));
    }
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(fileTitle) == fileDark; })) << "the menu bar is lit";
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}
TEST_F(RealProgramKeys, DeleteAfterAClosedDialogDeletesTheSelectedObject)
{
    desk::X11Window main = 0;
    const std::optional<Point> at = desk::WaitForThePhoto(m_desk, StartAtItsPlace({GF_PROGRAM, m_photo}, &main));
    ASSERT_TRUE(at);
    const Point c = *at;

    // An object added by a double-click in the Images pane, then selected by a click on it,
    // which gives the workspace the keyboard.
    const Point added = Added(c);
    Rgb empty;
    ASSERT_TRUE(AddObject(c, &empty)) << "no object was added";
    m_desk.Click(added);

    // Ctrl+O, and Escape once the open dialog is there; Delete once it has gone.
    m_desk.KeyWith(XK_Control_L, XK_o);
    const desk::X11Window open = m_desk.WaitForWindow("Load Project file");
    ASSERT_NE(open, 0u) << "Ctrl+O did not open the open dialog";
    Shot("keys-11-open-dialog-over-selection");
    m_desk.Key(XK_Escape);
    ASSERT_TRUE(m_desk.WaitForWindowGone(open)) << "Escape did not close the open dialog";
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.ActiveWindow() == main; }));
    m_desk.Key(XK_Delete);
    EXPECT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) < 10; }))
        << "Delete after the dialog did not delete the selected object";
    Shot("keys-12-deleted-after-dialog");
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}
} // namespace
