// The keyboard on the real program under the openbox window manager: the menu bar answers
// Alt+F from the Images pane's search box, its menu opens with the first item lit so that
// Enter runs it, and Escape in the toolbar's Find box gives the keys back to the workspace,
// where Delete deletes the object the Find selected. Each step is read back from the screen.
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/e2e/ProgramFixture.h"

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

bool Orange(Rgb c)
{
    return c.r > 200 && c.g > 90 && c.g < 190 && c.b < 60;
}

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
};

TEST_F(RealProgramKeys, MenusFromAPaneAndTheFindBoxLeftByEscape)
{
    desk::X11Window main = 0;
    const std::optional<Rect> placed = StartAtItsPlace({GF_PROGRAM, m_photo}, &main);
    ASSERT_TRUE(placed);
    const Point c{placed->x, placed->y};
    ASSERT_TRUE(m_desk.WaitFor([&] { return Orange(m_desk.Pixel(c + Point{388, 150})); })) << "the photo did not open";

    // "Brightness & Contrast" added by a double-click in the Images pane, then "Main Image"
    // selected by a click, so that the Find has something to move the selection from.
    const Point added = c + Point{442, 413};
    const Rgb empty = m_desk.Pixel(added);
    m_desk.DoubleClick(c + Point{142, 232});
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) > 30; })) << "no object was added";
    m_desk.Click(c + Point{291, 413});
    Shot("keys-01-added");

    // Typed into the Find box, found with Enter; Escape leaves the box for the workspace,
    // where Delete deletes the object found (and does not edit the box's text).
    // Typed once the box shows its caret, and Enter once the box shows what was typed.
    const Rect findText{c.x + 244, c.y + 29, 92, 14};
    auto inked = [&] {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels(findText))
            n += p.r + p.g + p.b < 300;
        return n;
    };
    m_desk.Click(c + Point{290, 37});
    ASSERT_TRUE(m_desk.WaitFor([&] { return inked() > 0; })) << "the Find box took no focus";
    m_desk.Type("bright");
    ASSERT_TRUE(m_desk.WaitFor([&] { return inked() > 30; })) << "the Find box did not show what was typed";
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
} // namespace
