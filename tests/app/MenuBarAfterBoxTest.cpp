// Alt and the main window's menu bar around a message box: Alt pressed and let go alone in
// the main window lights the bar; the Alt of a box's underlined letter, held until the box
// has gone and the main window has the keyboard again, lights nothing, and the main
// window's next accelerator works at once. Nor does the Alt of the desktop's Alt+F4 (the
// desktop takes the F4), held through the "save the changes?" question it brings.
#include "tests/app/AppFixture.h"

#include "flow/GraphConstants.h"

#include "platform/toolkit/CommandBars.h"
#include "platform/toolkit/MenuBar.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"
#include "tests/support/InsideLoop.h"
#include "tests/support/ProgramLoop.h"
#include "tests/support/FileDialogAnswer.h"

#include <functional>

namespace
{
using gf::testing::InsideLoop;

class MenuBarAfterBox : public AppFixture
{
protected:
    void CtrlO()
    {
        gf::testing::KeyDown(VK_CONTROL);
        gf::testing::PressKey('O');
        gf::testing::KeyUp(VK_CONTROL);
    }
};
} // namespace

TEST_F(MenuBarAfterBox, AltOfABoxsLetterLightsNothingAndTheNextAcceleratorWorks)
{
    Start();
    gf::testing::PumpProgramLoop();
    CMenuBar* bar = Frame()->GetCommandBars()->GetMenuBar();
    ASSERT_NE(bar, nullptr);

    // Alt alone in the main window lights the bar (and Escape leaves it).
    gf::testing::PressKey(VK_MENU);
    gf::testing::PumpProgramLoop();
    EXPECT_TRUE(bar->IsKeyboardMode()) << "Alt alone lit nothing";
    gf::testing::PressKey(VK_ESCAPE);
    gf::testing::PumpProgramLoop();
    ASSERT_FALSE(bar->IsKeyboardMode());

    struct Case
    {
        const char* what;
        UINT type;
        UINT letter;
        int result;
    };
    const Case cases[] = {
        {"Alt+N in \"Do you want to save the changes?\"", MB_YESNOCANCEL | MB_ICONQUESTION, 'N', IDNO},
        {"Alt+Y in a yes/no box", MB_YESNO | MB_ICONQUESTION, 'Y', IDYES},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InsideLoop mnemonic(
            [&]
            {
                gf::testing::KeyDown(VK_MENU);
                gf::testing::PressKey(c.letter);
            });
        EXPECT_EQ(AfxMessageBox(u"Heading\nThe body.", c.type), c.result);
        // The box has gone with Alt still held: the screen tells that it went up as the box's
        // window went, and that it was found held as the main window got the keyboard back;
        // then the user lets go of it.
        gf::testing::KeyUp(VK_MENU);
        gf::ui::KeyFoundDown(VK_MENU);
        gf::testing::KeyUp(VK_MENU);
        gf::testing::PumpProgramLoop();
        EXPECT_FALSE(bar->IsKeyboardMode()) << "the menu bar is lit";
        EXPECT_EQ(bar->GetHotIndex(), -1);
        // Ctrl+O opens the open dialog (answered by Escape from inside its loop).
        CtrlO();
        FileDialogAnswer open(u"");
        gf::testing::PumpProgramLoop();
        EXPECT_EQ(open.m_title, u"Load Project file") << "Ctrl+O opened no dialog";
    }
}

namespace
{
// Whether a pop-up menu shows.
bool MenuShown()
{
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
    {
        char16_t name[16] = {};
        if (IsWindowVisible(h) && GetClassName(h, name, 16) && std::u16string(name) == u"#32768")
            return true;
    }
    return false;
}
} // namespace

TEST_F(MenuBarAfterBox, AltOfTheDesktopsCloseKeyHeldThroughTheSaveQuestionLightsNothing)
{
    // Alt goes down in the main window; the desktop takes the F4 held with it and asks the
    // window to close. Alt is let go before the question comes up (the screen lets it go as
    // the desktop takes the keyboard), or after it has been answered.
    for (const bool letGoFirst : {true, false})
    {
        SCOPED_TRACE(letGoFirst ? "Alt let go before the question" : "Alt held until the question went");
        app = std::make_unique<AskingApp>();
        ASSERT_TRUE(StartAsTheProgram(*app));
        gf::testing::PumpProgramLoop();
        Doc()->m_Flow.AddNodeAt(NODE_BW, 200, 100, nullptr);
        Doc()->SetModifiedFlag(TRUE);
        CMenuBar* bar = Frame()->GetCommandBars()->GetMenuBar();
        ASSERT_NE(bar, nullptr);

        gf::testing::KeyDown(VK_MENU);
        if (letGoFirst)
            gf::testing::KeyUp(VK_MENU);
        ASSERT_TRUE(gf::ui::CloseRequest(Frame()->GetSafeHwnd()));
        bool asked = false;
        InsideLoop answer(
            [&]
            {
                asked = ::GetActiveWindow() != Frame()->GetSafeHwnd();
                // As the question takes the keyboard the screen lets a held Alt go.
                if (!letGoFirst)
                    gf::testing::KeyUp(VK_MENU);
                gf::testing::PressKey(VK_ESCAPE);
            });
        gf::testing::PumpProgramLoop();
        ASSERT_EQ(app->asked, 1);
        EXPECT_TRUE(asked) << "no question came up";
        ASSERT_TRUE(::IsWindow(Frame()->GetSafeHwnd())) << "Escape let the window close";
        if (!letGoFirst)
        {
            // Back in the main window Alt is found still held; then the user lets go of it.
            gf::ui::KeyFoundDown(VK_MENU);
            gf::testing::KeyUp(VK_MENU);
            gf::testing::PumpProgramLoop();
        }
        EXPECT_FALSE(bar->IsKeyboardMode()) << "the menu bar is lit";
        EXPECT_EQ(bar->GetHotIndex(), -1);
        // Down opens no menu.
        bool opened = false;
        gf::testing::PressKey(VK_DOWN);
        InsideLoop look(
            [&]
            {
                opened = MenuShown();
                if (opened)
                    gf::testing::PressKey(VK_ESCAPE);
            });
        gf::testing::PumpProgramLoop();
        EXPECT_FALSE(opened) << "Down opened the File menu";
        // Alt alone still lights the bar.
        gf::testing::PressKey(VK_MENU);
        gf::testing::PumpProgramLoop();
        EXPECT_TRUE(bar->IsKeyboardMode()) << "Alt alone lit nothing";
        gf::testing::PressKey(VK_ESCAPE);
        gf::testing::PumpProgramLoop();
        app.reset();
        Drain();
        gf::testing::ResetInput();
    }
}
