// Alt and the main window's menu bar around a message box: Alt pressed and let go alone in
// the main window lights the bar; the Alt of a box's underlined letter, held until the box
// has gone and the main window has the keyboard again, lights nothing, and the main
// window's next accelerator works at once.
#include "tests/app/AppFixture.h"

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
