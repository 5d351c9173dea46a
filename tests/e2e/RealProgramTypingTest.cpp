// Typing on the real program under the openbox window manager, keys held as a hand holds
// them, for a tenth of a second and past the X server's repeat delay, so that the server
// repeats them: the letter that picks a File menu item stays in the menu, so the "save the
// changes?" question it opens waits for the user's own answer; Enter held on "Save Project
// As..." leaves the file dialog waiting with nothing written, and an é typed while Enter is
// still down (a key the program knows by no virtual key) arrives in its name box; and the
// toolbar's Find box takes its own editing keys (Ctrl+A, Ctrl+C, Ctrl+V) with the desktop's
// clipboard. Each step is read back from the screen or from the clipboard as another program
// sees it, after a later key whose answer shows that the program has handled all before it.
#include "tests/support/TempDir.h"
#include "tests/support/Xclip.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/e2e/ProgramLooks.h"
#include "tests/e2e/ProgramFixture.h"

namespace
{
using desk::Point;
using desk::Rect;
using desk::Rgb;

class RealProgramTyping : public desk::ProgramFixture
{
protected:
    // Starts the program on the photo; the client area's top-left corner, or nothing.
    std::optional<Point> StartOnThePhoto(desk::X11Window* main)
    {
        return desk::WaitForThePhoto(m_desk, StartAtItsPlace({GF_PROGRAM, m_photo}, main));
    }
    // Where the lit (focused) button of a box lies along the row of its buttons, 25 pixels over
    // its bottom edge: the middle of its light blue; -1 where no button is lit.
    int LitButton(desk::X11Window box)
    {
        const Rect r = m_desk.ClientRect(box);
        const std::vector<Rgb> row = m_desk.Pixels({r.x, r.y + r.h - 25, r.w, 1});
        int sum = 0, n = 0;
        for (size_t x = 0; x < row.size(); ++x)
            if (row[x].b > 200 && row[x].b - row[x].r > 60)
            {
                sum += static_cast<int>(x);
                ++n;
            }
        return n ? sum / n : -1;
    }
    // The projects written anywhere in the home folder.
    std::vector<std::string> ProjectsWritten()
    {
        std::vector<std::string> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_home, error))
            if (entry.path().extension() == ".flow")
                found.push_back(entry.path().string());
        return found;
    }
    // The server repeats keys held down, and starts before `holdMs` (the test's server is asked
    // to where it does not).
    void ExpectRepeatWithin(int holdMs)
    {
        unsigned delay = 0;
        ASSERT_TRUE(m_desk.KeyRepeat(&delay)) << "the X server repeats no key held down";
        ASSERT_LT(static_cast<int>(delay), holdMs) << "the server starts repeating a key only after the hold";
    }
};

TEST_F(RealProgramTyping, TheLetterOfNewProjectLeavesTheQuestionWaiting)
{
    desk::X11Window main = 0;
    const std::optional<Point> at = StartOnThePhoto(&main);
    ASSERT_TRUE(at);
    const Point c = *at;
    // An object added by a double-click in the Images pane changes the flow.
    const Point added = c + Point{442, 413};
    const Rgb empty = m_desk.Pixel(added);
    m_desk.DoubleClick(c + Point{142, 232});
    ASSERT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) > 30; }))
        << "no object was added";
    m_desk.Click(c + Point{700, 600});

    // Alt+F, then N held as a hand holds it, a tenth of a second and then past the repeat
    // delay: "New Project" asks whether to save the changes, and the question is still there
    // once the N is up. Tab, which the question takes after all of the N, lights its next
    // button; Escape cancels, and the changed flow stays.
    for (const int holdMs : {120, 1200})
    {
        SCOPED_TRACE("N held " + std::to_string(holdMs) + " ms");
        if (holdMs > 600)
            ExpectRepeatWithin(holdMs);
        ASSERT_TRUE(m_desk.KeyWith(XK_Alt_L, XK_f));
        ASSERT_TRUE(m_desk.WaitForPopupNear(c + Point{4, 22})) << "Alt+F opened no menu";
        // The question is the first window other than the main one to become active, as soon
        // as it does, while N is held or after.
        desk::X11Window question = 0;
        auto asked = [&] {
            const desk::X11Window active = m_desk.ActiveWindow();
            if (!question && active != main && active != 0)
                question = active;
            return question != 0;
        };
        ASSERT_TRUE(m_desk.HoldKeyFor(XK_n, holdMs, [&] { asked(); }));
        ASSERT_TRUE(m_desk.WaitFor(asked)) << "New Project asked nothing";
        int lit = -1;
        m_desk.WaitFor([&] { return !m_desk.Viewable(question) || (lit = LitButton(question)) >= 0; });
        ASSERT_TRUE(m_desk.Viewable(question)) << "the question went without an answer from the user";
        ASSERT_GE(lit, 0) << "the question shows no button lit";
        ASSERT_TRUE(m_desk.Key(XK_Tab));
        // Between the light going out on one button and coming on on the next, the question may
        // show none lit for a moment: the wait is for the next one lit (or the question gone).
        int next = -1;
        m_desk.WaitFor([&] {
            if (!m_desk.Viewable(question))
                return true;
            next = LitButton(question);
            return next >= 0 && next != lit;
        });
        Shot(holdMs > 600 ? "keys-14-question-waits-after-a-long-hold" : "keys-11-question-waits");
        EXPECT_TRUE(m_desk.Viewable(question) && m_desk.ActiveWindow() == question)
            << "the question went without an answer from the user";
        EXPECT_GE(next, 0) << "Tab lit no button";
        EXPECT_NE(next, lit) << "Tab moved the light to no other button";
        m_desk.Key(XK_Escape);
        EXPECT_TRUE(m_desk.WaitForWindowGone(question));
        EXPECT_TRUE(m_desk.WaitFor([&] { return Distance(m_desk.Pixel(added), empty) > 30; }))
            << "the changed flow was replaced";
    }
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}

TEST_F(RealProgramTyping, EnterHeldOnSaveProjectAsLeavesTheDialogWaiting)
{
    if (!xclip::Installed())
        GTEST_SKIP() << "xclip is not installed (tools/debian-packages.txt)";
    ExpectRepeatWithin(1200);
    desk::X11Window main = 0;
    const std::optional<Point> at = StartOnThePhoto(&main);
    ASSERT_TRUE(at);
    const Point c = *at;

    // Alt+F, then Down to "Save Project As...", the eighth item: seven rows of 21 and two
    // separators of 7 lie above it, under an edge of 3.
    ASSERT_TRUE(m_desk.KeyWith(XK_Alt_L, XK_f));
    const std::optional<Rect> menu = m_desk.WaitForPopupNear(c + Point{4, 22});
    ASSERT_TRUE(menu) << "Alt+F opened no menu";
    auto lit = [&](int y) {
        int n = 0;
        for (const Rgb& p : m_desk.Pixels({menu->x + 30, menu->y + y, menu->w - 60, 1}))
            n += p.b > 200 && p.b - p.r > 60;
        return n > (menu->w - 60) / 2;
    };
    ASSERT_TRUE(m_desk.WaitFor([&] { return lit(12); })) << "the menu's first item is not lit";
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(m_desk.Key(XK_Down));
    ASSERT_TRUE(m_desk.WaitFor([&] { return lit(174) && !lit(12); })) << "Save Project As is not lit";
    Shot("keys-15-save-as-lit");

    // Enter held past the repeat delay: the dialog comes; while Enter is still down, an é is
    // typed, then Enter comes up.
    desk::X11Window dialog = 0;
    ASSERT_TRUE(m_desk.HoldKey(XK_Return, true));
    m_desk.WaitQuietly([&] {
        if (!dialog)
            dialog = m_desk.FindWindow("Save Project");
        return false;
    }, 1200);
    if (!dialog)
        dialog = m_desk.WaitForWindow("Save Project");
    ASSERT_NE(dialog, 0u) << "Save Project As opened no dialog";
    ASSERT_TRUE(m_desk.Viewable(dialog)) << "the dialog went without the user: Enter's repeats pressed its Save";
    ASSERT_TRUE(m_desk.TypeUnmapped(XK_eacute)) << "no key code of the server is spare for an \u00E9";
    ASSERT_TRUE(m_desk.HoldKey(XK_Return, false));

    // The name box read through the clipboard (Ctrl+A, Ctrl+C), after all of that: the dialog
    // waits, its proposed name replaced by the é and nothing else, and no project was written.
    ASSERT_TRUE(m_desk.KeyWith(XK_Control_L, XK_a));
    ASSERT_TRUE(m_desk.KeyWith(XK_Control_L, XK_c));
    m_desk.ClipboardOwner(); // its changes wake the wait
    std::string name;
    m_desk.WaitFor([&] { return !m_desk.Viewable(dialog) || !(name = m_desk.ClipboardText()).empty(); });
    Shot("keys-16-save-as-waits");
    EXPECT_TRUE(m_desk.Viewable(dialog)) << "the dialog went without the user";
    EXPECT_EQ(name, "\u00E9") << "the name box does not hold what was typed";
    EXPECT_EQ(ProjectsWritten(), std::vector<std::string>{});
    m_desk.Key(XK_Escape);
    EXPECT_TRUE(m_desk.WaitForWindowGone(dialog));
    EXPECT_EQ(ProjectsWritten(), std::vector<std::string>{});
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}

TEST_F(RealProgramTyping, TheFindBoxCopiesAndPastesItsOwnText)
{
    if (!xclip::Installed())
        GTEST_SKIP() << "xclip is not installed (tools/debian-packages.txt)";
    desk::X11Window main = 0;
    const std::optional<Point> at = StartOnThePhoto(&main);
    ASSERT_TRUE(at);
    const Point c = *at;
    // Main Image selected, so that the flow's Copy would have something to take.
    m_desk.Click(c + Point{291, 413});

    const Rect findText = desk::FindBoxText(c);
    std::string why;
    ASSERT_TRUE(desk::TypeIntoFindBox(m_desk, c, "glow", &why)) << why;
    // Ctrl+A, Ctrl+C: the box's text is on the desktop's clipboard.
    ASSERT_TRUE(m_desk.KeyWith(XK_Control_L, XK_a));
    ASSERT_TRUE(m_desk.KeyWith(XK_Control_L, XK_c));
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.ClipboardText() == "glow"; }))
        << "Ctrl+C did not copy the box's text: the clipboard holds \"" << m_desk.ClipboardText() << "\"";
    Shot("keys-12-find-box-copied");
    // Another program's text pasted over the selection by Ctrl+V, then copied back with a
    // letter typed after it.
    ASSERT_TRUE(m_desk.PutClipboardText("fire"));
    const std::vector<Rgb> before = m_desk.Pixels(findText);
    ASSERT_TRUE(m_desk.KeyWith(XK_Control_L, XK_a));
    ASSERT_TRUE(m_desk.KeyWith(XK_Control_L, XK_v));
    ASSERT_TRUE(m_desk.WaitFor([&] { return m_desk.Pixels(findText) != before; }))
        << "Ctrl+V changed nothing";
    ASSERT_TRUE(m_desk.Type("s"));
    ASSERT_TRUE(m_desk.KeyWith(XK_Control_L, XK_a));
    ASSERT_TRUE(m_desk.KeyWith(XK_Control_L, XK_c));
    EXPECT_TRUE(m_desk.WaitFor([&] { return m_desk.ClipboardText() == "fires"; }))
        << "the box does not hold the pasted text: the clipboard holds \"" << m_desk.ClipboardText() << "\"";
    Shot("keys-13-find-box-pasted");
    EXPECT_TRUE(m_app->Running()) << m_app->Output();
}
} // namespace
