// The File menu by its letters, as a person types them on the screen: Alt+F, then the item's
// letter held for a tenth of a second or more, so that the character it types and its release
// come while the window the item opens is up. That window hears nothing of the keystroke: the
// "save the changes?" question waits for the user's own answer, and the file dialogs keep the
// name they propose.
#include "tests/app/AppFixture.h"

#include "flow/GraphConstants.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Input.h"
#include "tests/support/InsideLoop.h"
#include "tests/support/ProgramLoop.h"

#include <memory>
#include <string>

namespace
{
using gf::testing::InsideLoop;

// Asks the real question, as the program does.
class AskingApp : public RecordingApp
{
public:
    int AskSaveChanges(const CString& name, BOOL& dontRemind) override
    {
        ++asked;
        return CGlowFurnaceApp::AskSaveChanges(name, dontRemind);
    }
};

class MenuKeystroke : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Characters come from the screen's text input, apart from their keys.
        gf::ui::SetDisplayTextInput(true);
    }
    void TearDown() override
    {
        gf::ui::SetDisplayTextInput(false);
        gf::testing::ResetInput();
        AppFixture::TearDown();
    }
    void StartAsking()
    {
        app = std::make_unique<AskingApp>();
        ASSERT_TRUE(StartAsTheProgram(*app));
        gf::testing::PumpProgramLoop();
    }
};

std::u16string ItemText(HWND dialog, int id)
{
    char16_t text[256] = {};
    ::GetDlgItemText(dialog, id, text, 255);
    return text;
}

TEST_F(MenuKeystroke, TheLetterThatPicksAFileItemStaysInTheMenu)
{
    struct Case
    {
        const char* what;
        bool altHeld; // Alt held on through the letter, or let go with the F
        UINT letter;
        int item;              // the control of the window opened that is read
        const char16_t* shows; // what it shows while the window waits
    };
    const Case cases[] = {
        {"New Project on a changed flow: the question", false, 'N', 1120, u"Current document: Untitled"},
        {"the same with Alt held", true, 'N', 1120, u"Current document: Untitled"},
        {"Save Project As: the proposed name", false, 'A', GF_FILE_NAME, u"Untitled"},
        {"Open Project: the name box's pattern", false, 'O', GF_FILE_NAME, u"*.flow"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartAsking();
        CGraphMaster& flow = Doc()->m_Flow;
        flow.AddNodeAt(NODE_BW, 200, 100, nullptr);
        Doc()->SetModifiedFlag(TRUE);
        const int objects = flow.GetNodeCount();

        // Alt+F, then the letter goes down and types its character.
        gf::testing::KeyDown(VK_MENU);
        gf::testing::KeyDown('F');
        gf::ui::CharInput(u'f');
        gf::testing::KeyUp('F');
        if (!c.altHeld)
            gf::testing::KeyUp(VK_MENU);
        gf::testing::KeyDown(c.letter);
        gf::ui::CharInput(static_cast<char16_t>(c.letter + 32));
        // A tenth of a second later, with the item's window up: the letter comes up, then Alt;
        // then a look at the window, which is left with Escape.
        HWND opened = nullptr;
        bool stillUp = false;
        std::u16string shown;
        std::unique_ptr<InsideLoop> look;
        InsideLoop release(
            [&]
            {
                opened = ::GetActiveWindow();
                gf::testing::KeyUp(c.letter);
                if (c.altHeld)
                    gf::testing::KeyUp(VK_MENU);
                look = std::make_unique<InsideLoop>(
                    [&]
                    {
                        stillUp = opened && ::IsWindow(opened) && ::GetActiveWindow() == opened;
                        shown = ItemText(opened, c.item);
                        gf::testing::PressKey(VK_ESCAPE);
                    });
            });
        gf::testing::PumpProgramLoop();
        EXPECT_NE(opened, Frame()->GetSafeHwnd()) << "the item opened no window";
        EXPECT_TRUE(stillUp) << "the window did not wait for the user";
        EXPECT_EQ(shown, c.shows);
        // Escape cancelled: the changed flow is still there.
        EXPECT_EQ(Doc()->m_Flow.GetNodeCount(), objects);
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_EQ(app->asked, c.letter == 'N' ? 1 : 0);
        app.reset();
        Drain();
        gf::testing::ResetInput();
    }
}
} // namespace
