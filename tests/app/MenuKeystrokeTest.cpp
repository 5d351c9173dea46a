// The File menu by its letters and by Enter, as a person types them on the screen: the menu
// opened by Alt+F, by F10 or by a click, then the item's letter (or Enter on the item lit)
// held for a tenth of a second or more, so that the character it types and its release come
// while the window the item opens is up; or held past the repeat delay, so that its repeats
// come too, as presses of the key still down or, where the X server's repeat cannot be told
// from a release, as a release and a press of one time. That window hears nothing of the
// keystroke: the "save the changes?" question waits for the user's own answer, and the file
// dialogs keep the name they propose (a character of another key typed meanwhile arrives).
#include "tests/app/AppFixture.h"

#include "flow/GraphConstants.h"
#include "platform/toolkit/MenuBar.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Menu.h"
#include "resources/CommandIds.h"
#include "tests/support/InsideLoop.h"
#include "tests/support/ProgramLoop.h"

#include <filesystem>
#include <memory>
#include <string>

namespace
{
using gf::testing::InsideLoop;

class MenuKeystroke : public AppFixture
{
protected:
    // The file dialogs start in the home folder: a project saved by a keystroke that leaked
    // lands in the test's own folder.
    EnvVar home{"HOME", dir.Path()};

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
    // How many Downs light the File menu's item from its first: Down passes over the
    // separators and the items the frame greys now.
    int DownsTo(UINT command)
    {
        HMENU file = GetSubMenu(Frame()->GetCommandBars()->GetMenuBar()->GetMenu(), 0);
        Frame()->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), MAKELPARAM(0, FALSE));
        int downs = 0;
        for (int i = 1; i < GetMenuItemCount(file); ++i)
        {
            if (GetMenuState(file, i, MF_BYPOSITION) & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED))
                continue;
            ++downs;
            if (GetMenuItemID(file, i) == command)
                return downs;
        }
        ADD_FAILURE() << "no item " << command << " in the File menu";
        return 0;
    }
};

std::u16string ItemText(HWND dialog, int id)
{
    char16_t text[256] = {};
    ::GetDlgItemText(dialog, id, text, 255);
    return text;
}

// How the File menu opens.
enum class Opener
{
    AltF,     // Alt+F, Alt let go with the F
    AltFHeld, // Alt+F, Alt held on through the item's key
    F10,      // F10, then Down
    Click     // a click on "File"
};

// How long the item's key is held once its window is up.
enum class Hold
{
    Tap,            // it comes up
    RepeatPresses,  // past the repeat delay: presses of the key still down, then it comes up
    RepeatPairs,    // past the repeat delay: each repeat a release and a press of one time
    TypingMeanwhile // past the repeat delay, a key without a virtual key typing "é" meanwhile
};

TEST_F(MenuKeystroke, TheKeyThatPicksAFileItemStaysInTheMenu)
{
    struct Case
    {
        const char* what;
        Opener opener;
        UINT key; // the item's letter, or VK_RETURN on the item lit by `downs` Downs
        UINT lit; // the item Enter runs, lit by Down from the first (0: none)
        Hold hold;
        int item;              // the control of the window opened that is read
        const char16_t* shows; // what it shows while the window waits
    };
    const Case cases[] = {
        {"New Project on a changed flow: the question", Opener::AltF, 'N', 0, Hold::Tap, 1120,
         u"Current document: Untitled"},
        {"the same with Alt held", Opener::AltFHeld, 'N', 0, Hold::Tap, 1120, u"Current document: Untitled"},
        {"Save Project As: the proposed name", Opener::AltF, 'A', 0, Hold::Tap, GF_FILE_NAME, u"Untitled"},
        {"Open Project: the name box's pattern", Opener::AltF, 'O', 0, Hold::Tap, GF_FILE_NAME, u"*.flow"},
        {"N held, repeating", Opener::AltF, 'N', 0, Hold::RepeatPresses, 1120, u"Current document: Untitled"},
        {"N held, repeating as releases and presses", Opener::AltF, 'N', 0, Hold::RepeatPairs, 1120,
         u"Current document: Untitled"},
        {"N held from F10's menu", Opener::F10, 'N', 0, Hold::RepeatPairs, 1120,
         u"Current document: Untitled"},
        {"N held from a menu opened by a click", Opener::Click, 'N', 0, Hold::RepeatPairs, 1120,
         u"Current document: Untitled"},
        {"A held, repeating as releases and presses", Opener::AltF, 'A', 0, Hold::RepeatPairs, GF_FILE_NAME,
         u"Untitled"},
        {"A held, an \u00E9 typed meanwhile", Opener::AltF, 'A', 0, Hold::TypingMeanwhile, GF_FILE_NAME,
         u"\u00E9"},
        {"O held, repeating", Opener::AltF, 'O', 0, Hold::RepeatPresses, GF_FILE_NAME, u"*.flow"},
        {"Enter on Save Project As, held", Opener::AltF, VK_RETURN, cmd::kFileSaveAs, Hold::RepeatPresses,
         GF_FILE_NAME, u"Untitled"},
        {"Enter on Save Project As, held, repeating as releases and presses", Opener::AltF, VK_RETURN,
         cmd::kFileSaveAs, Hold::RepeatPairs, GF_FILE_NAME, u"Untitled"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StartAsking();
        CGraphMaster& flow = Doc()->m_Flow;
        flow.AddNodeAt(NODE_BW, 200, 100, nullptr);
        Doc()->SetModifiedFlag(TRUE);
        const int objects = flow.GetNodeCount();
        const char16_t typed = c.key == VK_RETURN ? 0 : static_cast<char16_t>(c.key + 32);
        auto press = [](UINT vk) { gf::testing::PressKey(vk); };

        // The menu opens; then the item's key goes down and types its character.
        switch (c.opener)
        {
        case Opener::AltF:
        case Opener::AltFHeld:
            gf::testing::KeyDown(VK_MENU);
            gf::testing::KeyDown('F');
            gf::ui::CharInput(u'f');
            gf::testing::KeyUp('F');
            if (c.opener == Opener::AltF)
                gf::testing::KeyUp(VK_MENU);
            break;
        case Opener::F10:
            press(VK_F10);
            press(VK_DOWN);
            break;
        case Opener::Click:
        {
            CMenuBar* bar = Frame()->GetCommandBars()->GetMenuBar();
            const RECT file = bar->GetControl(0)->GetRect();
            gf::testing::Click(*bar, POINT{(file.left + file.right) / 2, (file.top + file.bottom) / 2});
            break;
        }
        }
        for (int i = c.lit ? DownsTo(c.lit) : 0; i > 0; --i)
            press(VK_DOWN);
        gf::testing::KeyDown(c.key);
        if (typed)
            gf::ui::CharInput(typed);
        // With the item's window up, the rest of the keystroke (its repeats at the X server's
        // times: the repeat delay, then every 40 ms), the key comes up, then Alt; then a look
        // at the window, which is left with Escape.
        HWND opened = nullptr;
        bool stillUp = false;
        std::u16string shown;
        std::unique_ptr<InsideLoop> look;
        InsideLoop release(
            [&]
            {
                opened = ::GetActiveWindow();
                uint32_t time = 700;
                for (int i = 0; i < 3 && c.hold != Hold::Tap; ++i, time += 40)
                {
                    gf::ui::SetInputTime(time);
                    if (c.hold == Hold::RepeatPairs)
                        gf::testing::KeyUp(c.key);
                    gf::testing::KeyDown(c.key);
                    if (typed)
                        gf::ui::CharInput(typed);
                    if (c.hold == Hold::TypingMeanwhile && i == 1)
                        gf::ui::CharInput(u'\u00E9', true);
                }
                gf::ui::SetInputTime(time + 100);
                gf::testing::KeyUp(c.key);
                gf::ui::SetInputTime(0);
                if (c.opener == Opener::AltFHeld)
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
        // Escape cancelled: the changed flow is still there, unsaved.
        EXPECT_EQ(Doc()->m_Flow.GetNodeCount(), objects);
        EXPECT_TRUE(Doc()->IsModified());
        EXPECT_TRUE(Doc()->GetPathName().IsEmpty()) << "the project was saved";
        EXPECT_FALSE(std::filesystem::remove(dir.Path() + "/Untitled.flow")) << "the project was written";
        EXPECT_EQ(app->asked, c.key == 'N' ? 1 : 0);
        app.reset();
        Drain();
        gf::testing::ResetInput();
    }
}
} // namespace
