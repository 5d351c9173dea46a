// Typing on the real program under the openbox window manager, keys held as a hand holds
// them: the letter that picks a File menu item stays in the menu, so the "save the changes?"
// question it opens waits for the user's own answer; and the toolbar's Find box takes its own
// editing keys (Ctrl+A, Ctrl+C, Ctrl+V) with the desktop's clipboard. Each step is read back
// from the screen or from the clipboard as another program sees it.
#include "tests/support/TempDir.h"
#include "tests/support/Xclip.h"

#include <gtest/gtest.h>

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
    // A key pressed, held a tenth of a second and more, and let go.
    bool HoldAndLetGo(KeySym sym)
    {
        if (!m_desk.HoldKey(sym, true))
            return false;
        m_desk.Idle(120);
        return m_desk.HoldKey(sym, false);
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

    // Alt+F, then N held as a hand holds it: "New Project" asks whether to save the changes,
    // and the question is still there once the N is up.
    ASSERT_TRUE(m_desk.KeyWith(XK_Alt_L, XK_f));
    ASSERT_TRUE(m_desk.WaitForPopupNear(c + Point{4, 22})) << "Alt+F opened no menu";
    ASSERT_TRUE(HoldAndLetGo(XK_n));
    desk::X11Window question = 0;
    ASSERT_TRUE(m_desk.WaitFor([&] { return (question = m_desk.ActiveWindow()) != main && question != 0; }))
        << "New Project asked nothing";
    m_desk.Idle(500);
    Shot("keys-11-question-waits");
    EXPECT_TRUE(m_desk.Viewable(question) && m_desk.ActiveWindow() == question)
        << "the question went without an answer from the user";
    // Escape cancels: the changed flow stays.
    m_desk.Key(XK_Escape);
    EXPECT_TRUE(m_desk.WaitForWindowGone(question));
    m_desk.Idle(300);
    EXPECT_GT(Distance(m_desk.Pixel(added), empty), 30) << "the changed flow was replaced";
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
