// A keystroke that chooses a command belongs to what it chose, whole: the character the key
// types, its repeats while held and its release never reach the window the command opens
// (a menu's item by its letter or Enter, a dialog's button by its underlined letter or
// Enter). The screen hands the typed character over apart from the key, as the desktop's
// text input does; a person holds a key for a tenth of a second or more, so the rest of the
// keystroke often comes once the new window is up.
#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include <functional>
#include <string>
#include <vector>

namespace keystroke
{
// One piece of keyboard input as the screen hands it over.
struct Input
{
    enum Kind
    {
        Down, // a press, or a repeat of a key held down
        Up,
        Char
    } kind;
    char16_t key; // the key's letter (upper case; the character it types is lower case), or VK_RETURN
};

void Send(const std::vector<Input>& inputs)
{
    for (const Input& in : inputs)
    {
        if (in.kind == Input::Char)
            gf::ui::CharInput(in.key >= u'A' && in.key <= u'Z' ? static_cast<char16_t>(in.key + 32) : in.key);
        else if (in.kind == Input::Down)
            gf::testing::KeyDown(in.key);
        else
            gf::testing::KeyUp(in.key);
    }
}

std::u16string TextOf(HWND h)
{
    char16_t text[64] = {};
    GetWindowText(h, text, 64);
    return text;
}

class Keystroke : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        gf::ui::RegisterControlClasses();
        gf::ui::SetDisplayTextInput(true);
    }
    void TearDown() override
    {
        gf::ui::SetDisplayTextInput(false);
        gf::testing::ResetInput();
        probe::Fixture::TearDown();
    }
};

// Chosen, the letter's keystroke goes on: the rest of it is the menu's, while what the user
// types next (another key, or the same key pressed again) goes to the box the command opened.
TEST_F(Keystroke, TheKeyThatChoosesAMenuItemIsTheMenusUntilItComesUp)
{
    struct Case
    {
        const char* what;
        std::vector<Input> queued; // after the choosing press, before the menu takes it
        std::vector<Input> later;  // once the box has the focus
        const char16_t* typed;
    };
    using I = Input;
    const Case cases[] = {
        {"tapped: all of it queued",
         {{I::Char, 'C'}, {I::Up, 'C'}},
         {{I::Down, 'X'}, {I::Char, 'X'}, {I::Up, 'X'}},
         u"x"},
        {"held: the release comes later",
         {{I::Char, 'C'}},
         {{I::Up, 'C'}, {I::Down, 'X'}, {I::Char, 'X'}, {I::Up, 'X'}},
         u"x"},
        {"held long enough to repeat",
         {{I::Char, 'C'}},
         {{I::Down, 'C'},
          {I::Char, 'C'},
          {I::Down, 'C'},
          {I::Char, 'C'},
          {I::Up, 'C'},
          {I::Down, 'X'},
          {I::Char, 'X'},
          {I::Up, 'X'}},
         u"x"},
        {"the character late, after the box came", {}, {{I::Char, 'C'}, {I::Up, 'C'}}, u""},
        {"another key pressed while it is held",
         {{I::Char, 'C'}},
         {{I::Down, 'X'}, {I::Char, 'X'}, {I::Up, 'C'}, {I::Up, 'X'}},
         u"x"},
        {"pressed again once let go",
         {{I::Char, 'C'}, {I::Up, 'C'}},
         {{I::Down, 'C'}, {I::Char, 'C'}, {I::Up, 'C'}},
         u"c"},
        {"Enter", {{I::Up, VK_RETURN}}, {{I::Down, 'X'}, {I::Char, 'X'}, {I::Up, 'X'}}, u"x"},
    };
    HWND owner = Make(nullptr, {0, 0, 300, 200});
    HWND box = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, owner, nullptr,
                              nullptr, nullptr);
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 7, u"&Close");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetWindowText(box, u"");
        SetActiveWindow(owner);
        SetFocus(owner);
        gf::testing::RunUntilIdle();
        const char16_t key = c.queued.size() && c.queued.back().key == VK_RETURN ? VK_RETURN : 'C';
        if (key == VK_RETURN)
            gf::testing::KeyDown(VK_DOWN), gf::testing::KeyUp(VK_DOWN);
        gf::testing::KeyDown(key);
        Send(c.queued);
        ASSERT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), 7);
        // The command opens a box that takes typing.
        SetFocus(box);
        Send(c.later);
        gf::testing::RunUntilIdle();
        EXPECT_EQ(TextOf(box), c.typed);
        EXPECT_GE(GetKeyState(key), 0) << "the key is still down for the program";
    }
    DestroyMenu(menu);
}

// A dialog whose "&Browse" button opens a second dialog with a name box and a "&Back" button;
// the rest of the keystroke that pressed "&Browse" comes while the second one is up.
constexpr int kBrowse = 50, kName = 60, kBack = 61;
std::vector<Input> g_rest;
std::u16string g_named;
std::vector<int> g_secondCommands;

INT_PTR SecondProc(HWND dlg, UINT message, WPARAM wParam, LPARAM)
{
    switch (message)
    {
    case WM_INITDIALOG:
        SetFocus(GetDlgItem(dlg, kName));
        PostMessage(dlg, WM_APP, 0, 0);
        return FALSE;
    case WM_APP:
        // The user's hand: the rest of the keystroke, then a look at the box.
        Send(g_rest);
        PostMessage(dlg, WM_APP + 1, 0, 0);
        return TRUE;
    case WM_APP + 1:
        g_named = TextOf(GetDlgItem(dlg, kName));
        EndDialog(dlg, IDCANCEL);
        return TRUE;
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED)
            g_secondCommands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == kBack)
            EndDialog(dlg, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}

constexpr DWORD kStop = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

const DialogTemplate kSecond{WS_POPUP | WS_VISIBLE | DS_SETFONT,
                             0,
                             20,
                             20,
                             200,
                             80,
                             u"Second",
                             u"MS Sans Serif",
                             8,
                             {
                                 {u"Edit", kName, u"", kStop, 0, 5, 5, 120, 12},
                                 {u"Button", kBack, u"&Back", kStop | BS_PUSHBUTTON, 0, 5, 60, 50, 14},
                                 {u"Button", IDOK, u"OK", kStop | BS_DEFPUSHBUTTON, 0, 90, 60, 50, 14},
                                 {u"Button", IDCANCEL, u"Cancel", kStop | BS_PUSHBUTTON, 0, 145, 60, 50, 14},
                             }};

int g_opened = 0;

INT_PTR FirstProc(HWND dlg, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == kBrowse && HIWORD(wParam) == BN_CLICKED)
    {
        ++g_opened;
        DialogBoxIndirectParam(nullptr, &kSecond, dlg, SecondProc, 0);
        return TRUE;
    }
    return message == WM_COMMAND;
}

TEST_F(Keystroke, AButtonPressedByKeyOpensADialogThatHearsNothingOfTheKey)
{
    const DialogTemplate first{
        WS_POPUP | WS_VISIBLE | DS_SETFONT,
        0,
        10,
        10,
        200,
        80,
        u"First",
        u"MS Sans Serif",
        8,
        {
            {u"Button", kBrowse, u"&Browse...", kStop | BS_DEFPUSHBUTTON, 0, 5, 5, 60, 14},
            {u"Button", IDCANCEL, u"Cancel", kStop | BS_PUSHBUTTON, 0, 145, 60, 50, 14},
        }};
    struct Case
    {
        const char* what;
        bool alt;
        UINT key;
        std::vector<Input> rest;
    };
    using I = Input;
    const Case cases[] = {
        // Alt still held as the second dialog comes: a repeat would press its "&Back".
        {"Alt+B held to repeat", true, 'B', {{I::Down, 'B'}, {I::Char, 'B'}, {I::Up, 'B'}}},
        // The letter alone (no box has the focus): a repeat would type into the name box.
        {"B held to repeat", false, 'B', {{I::Down, 'B'}, {I::Char, 'B'}, {I::Up, 'B'}}},
        // Enter on the default button: a repeat would press the second dialog's OK.
        {"Enter held to repeat", false, VK_RETURN, {{I::Down, VK_RETURN}, {I::Up, VK_RETURN}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        HWND dlg = CreateDialogIndirectParam(nullptr, &first, nullptr, FirstProc, 0);
        ASSERT_NE(dlg, nullptr);
        SetActiveWindow(dlg);
        SetFocus(GetDlgItem(dlg, kBrowse));
        gf::testing::RunUntilIdle();
        g_opened = 0;
        g_named = u"(not shown)";
        g_secondCommands.clear();
        g_rest = c.rest;
        if (c.alt)
            gf::testing::KeyDown(VK_MENU);
        gf::testing::KeyDown(c.key);
        if (c.key != VK_RETURN)
            gf::ui::CharInput(static_cast<char16_t>(c.key + 32));
        probe::PumpDialog(dlg);
        if (c.alt)
            gf::testing::KeyUp(VK_MENU);
        probe::PumpDialog(dlg);
        EXPECT_EQ(g_opened, 1);
        EXPECT_EQ(g_named, u"");
        EXPECT_TRUE(g_secondCommands.empty())
            << "the second dialog's button " << g_secondCommands[0] << " was pressed";
        DestroyWindow(dlg);
        gf::testing::RunUntilIdle();
    }
}
} // namespace keystroke
