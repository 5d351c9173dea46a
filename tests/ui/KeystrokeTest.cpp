// A keystroke that chooses a command belongs to what it chose, whole: the character the key
// types, its repeats while held and its release never reach the window the command opens
// (a menu's item by its letter or Enter, a dialog's button by its underlined letter, Enter or
// Space). The screen hands the typed character over apart from the key, as the desktop's
// text input does; a person holds a key for a tenth of a second or more, so the rest of the
// keystroke often comes once the new window is up, and a key held past the repeat delay
// repeats: as presses of a key still down, or, where the X server's repeat cannot be told
// from a release, as a release and a press with one time.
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
        Char,
        OwnChar // a character whose key has no virtual key (é, ß): the key itself is never heard
    } kind;
    char16_t key;      // the key's letter (upper case; the character it types is lower case), VK_RETURN,
                       // VK_SPACE; for OwnChar the character
    uint32_t time = 0; // the X server's time of it (0: none); a release and a press of one time are a repeat
};

void Send(const std::vector<Input>& inputs)
{
    for (const Input& in : inputs)
    {
        gf::ui::SetInputTime(in.time);
        if (in.kind == Input::OwnChar)
            gf::ui::CharInput(in.key, true);
        else if (in.kind == Input::Char)
            gf::ui::CharInput(in.key >= u'A' && in.key <= u'Z' ? static_cast<char16_t>(in.key + 32) : in.key);
        else if (in.kind == Input::Down)
            gf::testing::KeyDown(in.key);
        else
            gf::testing::KeyUp(in.key);
    }
    gf::ui::SetInputTime(0);
}

// The keys whose presses a window heard, in order.
std::u16string g_heard;
WNDPROC g_boxProc = nullptr;

LRESULT HearingBox(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        g_heard += static_cast<char16_t>(wParam);
    return CallWindowProc(g_boxProc, h, message, wParam, lParam);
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

// Where the X server's repeat cannot be told from a release, a key held down repeats as a
// release and a press with one time: for the program the key never went up, and each such
// press is a repeat. A press at a later time is a new keystroke.
TEST_F(Keystroke, AReleaseAndAPressOfOneTimeAreARepeatOfTheKeyHeld)
{
    HWND w = Make(nullptr, {0, 0, 100, 100});
    SetActiveWindow(w);
    SetFocus(w);
    gf::testing::RunUntilIdle();
    probe::Log().clear();
    using I = Input;
    Send({{I::Down, 'C', 100},
          {I::Up, 'C', 760},
          {I::Down, 'C', 760},
          {I::Up, 'C', 800},
          {I::Down, 'C', 800},
          {I::Up, 'C', 1010},
          {I::Down, 'C', 1200},
          {I::Up, 'C', 1290}});
    gf::testing::RunUntilIdle();
    std::string heard; // d: a press, r: a repeat, u: a release
    for (const probe::Seen& seen : probe::Log())
        if (seen.hwnd == w && (seen.message == WM_KEYDOWN || seen.message == WM_KEYUP) && seen.wParam == 'C')
            heard += seen.message == WM_KEYUP ? 'u' : (seen.lParam & (1 << 30)) ? 'r' : 'd';
    EXPECT_EQ(heard, "drrudu");
}

// Chosen, the letter's keystroke goes on: the rest of it is the menu's, while what the user
// types next (another key, or the same key pressed again) goes to the box the command opened.
TEST_F(Keystroke, TheKeyThatChoosesAMenuItemIsTheMenusUntilItComesUp)
{
    struct Case
    {
        const char* what;
        char16_t key;              // 'C' for "&Close", or VK_RETURN on the item lit by Down
        std::vector<Input> queued; // after the choosing press, before the menu takes it
        std::vector<Input> later;  // once the box has the focus
        const char16_t* typed;
        const char16_t* heard; // the presses the box heard
    };
    using I = Input;
    // Times as the X server gives them: the repeat delay 660 ms, then a repeat every 40 ms.
    const Case cases[] = {
        {"tapped: all of it queued",
         'C',
         {{I::Char, 'C'}, {I::Up, 'C'}},
         {{I::Down, 'X'}, {I::Char, 'X'}, {I::Up, 'X'}},
         u"x",
         u"X"},
        {"held: the release comes later",
         'C',
         {{I::Char, 'C'}},
         {{I::Up, 'C'}, {I::Down, 'X'}, {I::Char, 'X'}, {I::Up, 'X'}},
         u"x",
         u"X"},
        {"held long enough to repeat",
         'C',
         {{I::Char, 'C'}},
         {{I::Down, 'C'},
          {I::Char, 'C'},
          {I::Down, 'C'},
          {I::Char, 'C'},
          {I::Up, 'C'},
          {I::Down, 'X'},
          {I::Char, 'X'},
          {I::Up, 'X'}},
         u"x",
         u"X"},
        {"held past the repeat delay, each repeat a release and a press of one time",
         'C',
         {{I::Char, 'C'}},
         {{I::Up, 'C', 760},
          {I::Down, 'C', 760},
          {I::Char, 'C', 760},
          {I::Up, 'C', 800},
          {I::Down, 'C', 800},
          {I::Char, 'C', 800},
          {I::Up, 'C', 1010},
          {I::Down, 'X', 1200},
          {I::Char, 'X', 1200},
          {I::Up, 'X', 1290}},
         u"x",
         u"X"},
        {"let go, then pressed again a moment later",
         'C',
         {{I::Char, 'C'}},
         {{I::Up, 'C', 760}, {I::Down, 'C', 900}, {I::Char, 'C', 900}, {I::Up, 'C', 990}},
         u"c",
         u"C"},
        {"held, a character of a key without a virtual key typed meanwhile",
         'C',
         {{I::Char, 'C'}},
         {{I::Down, 'C'},
          {I::Char, 'C'},
          {I::OwnChar, u'\u00E9'},
          {I::Down, 'C'},
          {I::Char, 'C'},
          {I::OwnChar, u'\u00DF'},
          {I::Up, 'C'}},
         u"\u00E9\u00DF",
         u""},
        {"the character late, after the box came", 'C', {}, {{I::Char, 'C'}, {I::Up, 'C'}}, u"", u""},
        {"another key pressed while it is held",
         'C',
         {{I::Char, 'C'}},
         {{I::Down, 'X'}, {I::Char, 'X'}, {I::Up, 'C'}, {I::Up, 'X'}},
         u"x",
         u"X"},
        {"pressed again once let go",
         'C',
         {{I::Char, 'C'}, {I::Up, 'C'}},
         {{I::Down, 'C'}, {I::Char, 'C'}, {I::Up, 'C'}},
         u"c",
         u"C"},
        {"Enter",
         VK_RETURN,
         {{I::Up, VK_RETURN}},
         {{I::Down, 'X'}, {I::Char, 'X'}, {I::Up, 'X'}},
         u"x",
         u"X"},
        {"Enter held past the repeat delay",
         VK_RETURN,
         {},
         {{I::Down, VK_RETURN},
          {I::Down, VK_RETURN},
          {I::Up, VK_RETURN},
          {I::Down, 'X'},
          {I::Char, 'X'},
          {I::Up, 'X'}},
         u"x",
         u"X"},
        {"Enter held past the repeat delay, each repeat a release and a press of one time",
         VK_RETURN,
         {},
         {{I::Up, VK_RETURN, 760},
          {I::Down, VK_RETURN, 760},
          {I::Up, VK_RETURN, 800},
          {I::Down, VK_RETURN, 800},
          {I::Up, VK_RETURN, 1010},
          {I::Down, 'X', 1200},
          {I::Char, 'X', 1200},
          {I::Up, 'X', 1290}},
         u"x",
         u"X"},
    };
    HWND owner = Make(nullptr, {0, 0, 300, 200});
    HWND box = CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 10, 10, 200, 20, owner, nullptr,
                              nullptr, nullptr);
    g_boxProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HearingBox)));
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 7, u"&Close");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetWindowText(box, u"");
        SetActiveWindow(owner);
        SetFocus(owner);
        gf::testing::RunUntilIdle();
        if (c.key == VK_RETURN)
            gf::testing::KeyDown(VK_DOWN), gf::testing::KeyUp(VK_DOWN);
        gf::testing::KeyDown(c.key);
        Send(c.queued);
        ASSERT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 20, 0, owner, nullptr), 7);
        // The command opens a box that takes typing.
        SetFocus(box);
        g_heard.clear();
        Send(c.later);
        gf::testing::RunUntilIdle();
        EXPECT_EQ(TextOf(box), c.typed);
        EXPECT_EQ(g_heard, c.heard);
        EXPECT_GE(GetKeyState(c.key), 0) << "the key is still down for the program";
        gf::testing::ResetInput();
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
        bool alt;                 // Alt held through the keystroke that presses "&Browse"
        std::vector<Input> press; // the keystroke as far as it comes before the first dialog takes it
        std::vector<Input> rest;  // what comes while the second dialog is up
        const char16_t* named;    // what the second dialog's name box then holds
    };
    using I = Input;
    const Case cases[] = {
        // Alt still held as the second dialog comes: a repeat would press its "&Back".
        {"Alt+B held to repeat",
         true,
         {{I::Down, 'B'}, {I::Char, 'B'}},
         {{I::Down, 'B'}, {I::Char, 'B'}, {I::Up, 'B'}},
         u""},
        // The letter alone (no box has the focus): a repeat would type into the name box.
        {"B held to repeat",
         false,
         {{I::Down, 'B'}, {I::Char, 'B'}},
         {{I::Down, 'B'}, {I::Char, 'B'}, {I::Up, 'B'}},
         u""},
        {"B held past the repeat delay, each repeat a release and a press of one time",
         false,
         {{I::Down, 'B', 100}, {I::Char, 'B', 100}},
         {{I::Up, 'B', 760},
          {I::Down, 'B', 760},
          {I::Char, 'B', 760},
          {I::Up, 'B', 800},
          {I::Down, 'B', 800},
          {I::Char, 'B', 800},
          {I::Up, 'B', 1010}},
         u""},
        {"B held, characters of keys without a virtual key typed meanwhile",
         false,
         {{I::Down, 'B'}, {I::Char, 'B'}},
         {{I::Down, 'B'},
          {I::Char, 'B'},
          {I::OwnChar, u'\u00FC'},
          {I::Down, 'B'},
          {I::Char, 'B'},
          {I::Up, 'B'}},
         u"\u00FC"},
        // Enter on the default button: a repeat would press the second dialog's OK.
        {"Enter held to repeat",
         false,
         {{I::Down, VK_RETURN}},
         {{I::Down, VK_RETURN}, {I::Up, VK_RETURN}},
         u""},
        {"Enter held past the repeat delay, each repeat a release and a press of one time",
         false,
         {{I::Down, VK_RETURN, 100}},
         {{I::Up, VK_RETURN, 760},
          {I::Down, VK_RETURN, 760},
          {I::Up, VK_RETURN, 800},
          {I::Down, VK_RETURN, 800},
          {I::Up, VK_RETURN, 1010}},
         u""},
        // Space on the focused button presses it as it comes up: where that release was half
        // of a repeat, the rest of the hold would type spaces into the name box.
        {"Space held past the repeat delay, each repeat a release and a press of one time",
         false,
         {{I::Down, VK_SPACE, 100}, {I::Char, u' ', 100}, {I::Up, VK_SPACE, 760}},
         {{I::Down, VK_SPACE, 760},
          {I::Char, u' ', 760},
          {I::Up, VK_SPACE, 800},
          {I::Down, VK_SPACE, 800},
          {I::Char, u' ', 800},
          {I::Up, VK_SPACE, 1010}},
         u""},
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
        Send(c.press);
        probe::PumpDialog(dlg);
        if (c.alt)
            gf::testing::KeyUp(VK_MENU);
        probe::PumpDialog(dlg);
        EXPECT_EQ(g_opened, 1);
        EXPECT_EQ(g_named, c.named);
        EXPECT_TRUE(g_secondCommands.empty())
            << "the second dialog's button " << g_secondCommands[0] << " was pressed";
        DestroyWindow(dlg);
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
}
} // namespace keystroke
