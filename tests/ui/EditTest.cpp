/*
 * Tests the edit control as hosted in dialogs built from templates. It covers typing and its
 * notifications, the keys a dialog keeps, the text limit, selection and undo, line counts and
 * dialog codes, and mouse placement of the caret. It also covers horizontal scrolling, focus when
 * a dialog opens or is activated again, key order against clicks and time stamps, and the
 * clipboard. ParentProc collects the notification codes of the edit kEdit into g_codes. Each test
 * opens a dialog with Open or OpenTwoEdits, which focus an edit and drain the queue, then drives
 * it with Keys, mouse input or messages and reads back with TextOf and Sel.
 */
#include "ProbeWindow.h"
#include "tests/support/ClipboardText.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace edit_test
{
namespace
{
constexpr int kEdit = 10, kSecondEdit = 11;

std::vector<int> g_codes;

// Returning FALSE leaves every message to the dialog's own handling; the procedure only watches.
INT_PTR ParentProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && LOWORD(wParam) == kEdit)
        g_codes.push_back(HIWORD(wParam));
    return FALSE;
}

// Texts longer than 255 units would be cut by the buffer; the longest used here is 90.
std::u16string TextOf(HWND h)
{
    char16_t buffer[256];
    GetWindowText(h, buffer, 256);
    return buffer;
}

class Edit : public probe::Fixture
{
protected:
    HWND Open(DWORD style, const char16_t* text = u"")
    {
        const DialogTemplate t{WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100, u"", u"MS Sans Serif", 8,
                               {{u"Edit", kEdit, text, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style), 0, 5, 5, 150, 60},
                                {u"Button", IDOK, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                 0, 5, 80, 50, 14}}};
        m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, ParentProc, 0);
        EXPECT_NE(m_dlg, nullptr);
        m_edit = GetDlgItem(m_dlg, kEdit);
        SetFocus(m_edit);
        // The queue is drained before g_codes is cleared, so notifications caused by creating and
        // focusing the edit are not counted by a test.
        gf::testing::RunUntilIdle();
        g_codes.clear();
        return m_edit;
    }
    // Two edit boxes, the focus in the first; where a click lands in the second, in the
    // dialog's client coordinates.
    struct TwoEdits
    {
        HWND first = nullptr;
        HWND second = nullptr;
        POINT inSecond{};
    };
    TwoEdits OpenTwoEdits()
    {
        const DialogTemplate t{WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100, u"", u"MS Sans Serif", 8,
                               {{u"Edit", kEdit, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 5, 5, 150, 12},
                                {u"Edit", kSecondEdit, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 5, 30, 150, 12}}};
        m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, ParentProc, 0);
        TwoEdits boxes;
        // A failed creation returns empty handles; callers check m_dlg before using them.
        if (!m_dlg)
            return boxes;
        boxes.first = GetDlgItem(m_dlg, kEdit);
        boxes.second = GetDlgItem(m_dlg, kSecondEdit);
        SetFocus(boxes.first);
        gf::testing::RunUntilIdle();
        RECT r;
        GetWindowRect(boxes.second, &r);
        // Four pixels in from the second box's top-left corner, turned into dialog client
        // coordinates because the clicks are aimed at the dialog.
        boxes.inSecond = {r.left + 4, r.top + 4};
        ScreenToClient(m_dlg, &boxes.inSecond);
        return boxes;
    }
    void TearDown() override
    {
        if (m_dlg)
            DestroyWindow(m_dlg);
        probe::Fixture::TearDown();
    }
    // Keys as a dialog's loop gives them to the edit.
    void Keys(std::initializer_list<UINT> vks)
    {
        for (UINT vk : vks)
        {
            gf::testing::PressKey(vk);
            probe::PumpDialog(m_dlg);
        }
    }
    std::pair<DWORD, DWORD> Sel()
    {
        DWORD a = 0, b = 0;
        SendMessage(m_edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    HWND m_dlg = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(Edit, TypingEditsAtTheCaretAndSendsChange)
{
    struct Case
    {
        DWORD style;
        const char16_t* initial;
        std::vector<UINT> keys;
        const char16_t* text;
        std::pair<DWORD, DWORD> sel;
    };
    // Plain letter keys type lower case. Traced: A, B makes ab with the caret at 2, Left moves it
    // to 1, and X goes in between, giving axb with the caret at 2. ES_NUMBER drops A, and the
    // read-only box keeps ro with the caret at 0. In a multiline box the caret after a, CR, LF, b
    // is 4 because CR and LF count as two, and one Backspace removes both.
    const Case cases[] = {
        {0, u"", {'A', 'B', 'C'}, u"abc", {3, 3}},
        {0, u"", {'A', VK_BACK, 'B'}, u"b", {1, 1}},
        {0, u"", {'A', 'B', VK_LEFT, 'X'}, u"axb", {2, 2}},
        {0, u"", {'A', 'B', 'C', VK_HOME, VK_DELETE}, u"bc", {0, 0}},
        {0, u"", {'A', 'B', 'C', VK_HOME, VK_SHIFT, VK_END}, u"abc", {0, 3}},
        {ES_UPPERCASE, u"", {'A', 'B'}, u"AB", {2, 2}},
        {ES_NUMBER, u"", {'1', 'A', '2'}, u"12", {2, 2}},
        {ES_READONLY, u"ro", {'A', VK_BACK, VK_DELETE}, u"ro", {0, 0}},
        {ES_MULTILINE | ES_WANTRETURN, u"", {'A', VK_RETURN, 'B'}, u"a\r\nb", {4, 4}},
        {ES_MULTILINE | ES_WANTRETURN, u"", {'A', VK_RETURN, VK_BACK}, u"a", {1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        Open(c.style, c.initial);
        for (UINT vk : c.keys)
        {
            // Shift is held rather than pressed, so the keys after it extend the selection; it is
            // released once all keys are in.
            if (vk == VK_SHIFT)
            {
                gf::testing::KeyDown(VK_SHIFT);
                continue;
            }
            Keys({vk});
        }
        gf::testing::KeyUp(VK_SHIFT);
        gf::testing::RunUntilIdle();
        EXPECT_EQ(TextOf(m_edit), c.text);
        EXPECT_EQ(Sel(), c.sel);
        // A case counts as changed only if its final text differs from the initial one. EN_CHANGE
        // and the modify flag must both follow that, so the read-only case gets neither.
        const bool changed = std::u16string(c.text) != c.initial;
        EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), EN_CHANGE) > 0, changed);
        EXPECT_EQ(SendMessage(m_edit, EM_GETMODIFY, 0, 0) != 0, changed);
        DestroyWindow(m_dlg);
        // Cleared so TearDown does not destroy this dialog a second time.
        m_dlg = nullptr;
    }
}

TEST_F(Edit, EnterAndTabBelongToTheDialogUnlessTheEditWantsThem)
{
    struct Case
    {
        DWORD style;
        const char16_t* text;
    };
    // Return goes to the dialog unless the box is multiline with ES_WANTRETURN, which alone takes
    // the line break; Tab reaches the OK button in all three cases.
    for (const Case& c : {Case{0, u"a"}, Case{ES_MULTILINE, u"a"}, Case{ES_MULTILINE | ES_WANTRETURN, u"a\r\n"}})
    {
        Open(c.style);
        Keys({'A', VK_RETURN, VK_TAB});
        EXPECT_EQ(TextOf(m_edit), c.text) << c.style;
        EXPECT_EQ(GetFocus(), GetDlgItem(m_dlg, IDOK)) << c.style;
        DestroyWindow(m_dlg);
        m_dlg = nullptr;
    }
}

TEST_F(Edit, TheLimitHoldsForTypingReplacingAndSetText)
{
    Open(0, u"");
    SendMessage(m_edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessage(m_edit, EM_GETLIMITTEXT, 0, 0), 5);
    Keys({'A', 'B', 'C'});
    g_codes.clear();
    // Three of the five units are used, so only 12 of the pasted text fits, and EN_MAXTEXT comes
    // before the update and change.
    SendMessage(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"12345"));
    EXPECT_EQ(TextOf(m_edit), u"abc12") << "a pasted text is cut to the limit";
    EXPECT_EQ(g_codes, (std::vector<int>{EN_MAXTEXT, EN_UPDATE, EN_CHANGE}));
    g_codes.clear();
    // The box is full, so the key changes nothing and only EN_MAXTEXT is sent.
    Keys({'Z'});
    EXPECT_EQ(TextOf(m_edit), u"abc12");
    EXPECT_EQ(g_codes, (std::vector<int>{EN_MAXTEXT}));
    // Replacing a selection makes room.
    SendMessage(m_edit, EM_SETSEL, 0, 2);
    // Units 0..2 are replaced, leaving room for two, so WXYZ is cut to WX, giving WXc12.
    SendMessage(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"WXYZ"));
    EXPECT_EQ(TextOf(m_edit), u"WXc12");
    SetWindowText(m_edit, u"0123456789");
    // SetWindowText is held to the limit as well: ten digits become 01234.
    EXPECT_EQ(TextOf(m_edit), u"01234");
    // A single line takes a pasted text up to its first line break.
    SendMessage(m_edit, EM_LIMITTEXT, 0, 0);
    // With the limit lifted just above, the cut at "one" comes from the line break, not from the
    // five-unit limit.
    SendMessage(m_edit, EM_SETSEL, 0, -1);
    SendMessage(m_edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"one\r\ntwo"));
    EXPECT_EQ(TextOf(m_edit), u"one");
}

TEST_F(Edit, SelectionUndoAndPassword)
{
    Open(ES_PASSWORD, u"secret");
    EXPECT_EQ(SendMessage(m_edit, EM_GETPASSWORDCHAR, 0, 0), u'*');
    EXPECT_EQ(TextOf(m_edit), u"secret") << "the text itself stays";
    struct Case
    {
        int start, end;
        std::pair<DWORD, DWORD> sel;
    };
    // Reversed ends come back ordered (4,2 gives 2,4). An end of -1 selects to the end (0,6), and
    // an end past the text is clamped to its length, 6.
    for (const Case& c : {Case{1, 3, {1, 3}}, Case{4, 2, {2, 4}}, Case{0, -1, {0, 6}}, Case{2, 99, {2, 6}}})
    {
        SendMessage(m_edit, EM_SETSEL, static_cast<WPARAM>(c.start), c.end);
        EXPECT_EQ(Sel(), c.sel) << c.start << "," << c.end;
    }
    EXPECT_FALSE(SendMessage(m_edit, EM_CANUNDO, 0, 0));
    SendMessage(m_edit, EM_SETSEL, 0, 3);
    // Deleting the selected "sec" leaves "ret" and makes an undo available.
    SendMessage(m_edit, WM_CLEAR, 0, 0);
    EXPECT_EQ(TextOf(m_edit), u"ret");
    EXPECT_TRUE(SendMessage(m_edit, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessage(m_edit, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(m_edit), u"secret");
    EXPECT_TRUE(SendMessage(m_edit, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(m_edit), u"ret") << "a second undo redoes";
    // Setting the text drops the undo and puts the caret at the start.
    SetWindowText(m_edit, u"new");
    EXPECT_FALSE(SendMessage(m_edit, EM_CANUNDO, 0, 0));
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 0}));
}

TEST_F(Edit, LineCountAndDialogCodes)
{
    Open(ES_MULTILINE, u"a\r\nb\r\n\r\nc");
    EXPECT_EQ(SendMessage(m_edit, EM_GETLINECOUNT, 0, 0), 4);
    // A multiline box asks for all keys, while the single-line box below gets exactly three codes
    // and no DLGC_WANTALLKEYS.
    EXPECT_TRUE(SendMessage(m_edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    DestroyWindow(m_dlg);
    Open(0, u"x");
    EXPECT_EQ(SendMessage(m_edit, EM_GETLINECOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessage(m_edit, WM_GETDLGCODE, 0, 0), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
}

TEST_F(Edit, AClickPutsTheCaretAtTheNearestCharacter)
{
    Open(0, u"iiii");
    // x=1 lies before the middle of the first i, so the caret goes to 0; x=200 is past the text,
    // so it goes to the end, 4.
    gf::testing::Click(m_edit, {1, 5});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 0}));
    gf::testing::Click(m_edit, {200, 5});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{4, 4}));
    // Dragging selects from where the press was.
    gf::testing::MouseDown(m_edit, {1, 5});
    gf::testing::MouseMove(m_edit, {200, 5});
    gf::testing::MouseUp(m_edit, {200, 5});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 4}));
}

TEST_F(Edit, TypingOverALongSelectionShowsTheCaretsSideAndTheBeginningWhenItFits)
{
    const std::u16string pattern = u"*.jpg;*.jpeg;*.png;*.bmp;*.tif;*.tiff;*.gif;*.webp;*.psd;*.tga;*.pcx";
    struct Case
    {
        const char* what;
        size_t selStart; // the selection runs from here to the end, the caret at the end
        std::vector<UINT> keys;
        std::u16string text;
        bool fits;
    };
    const Case cases[] = {
        {"a name over the whole pattern", 0, {'B', 'I', 'G', '1', '2', '0', '0', '0', VK_OEM_PERIOD, 'J', 'P', 'G'},
         u"big12000.jpg", true},
        {"a letter over its tail", 6, {'X'}, u"*.jpg;x", true},
        {"the selection deleted, then a letter", 0, {VK_DELETE, 'B'}, u"b", true},
        {"a name longer than the box", 0, std::vector<UINT>(90, 'W'), std::u16string(90, u'w'), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Open(ES_AUTOHSCROLL, pattern.c_str());
        RECT client{};
        GetClientRect(m_edit, &client);
        // The pattern's end shows: a click at the box's left edge lands well into it.
        SendMessage(m_edit, EM_SETSEL, 0, -1);
        // Selecting all puts the caret at the end, which scrolls the long pattern so its tail
        // shows. A click at the left edge landing past character 10 proves the box had to scroll.
        gf::testing::Click(m_edit, {1, 5});
        gf::testing::RunUntilIdle();
        ASSERT_GT(Sel().first, 10u) << "the pattern fits the box: nothing to scroll";
        // The keys replace this selection. For selStart 6, X replaces everything after "*.jpg;",
        // giving "*.jpg;x".
        SendMessage(m_edit, EM_SETSEL, c.selStart, -1);
        for (UINT vk : c.keys)
            Keys({vk});
        ASSERT_EQ(TextOf(m_edit), c.text);
        // Where a click at either edge lands tells what the box shows.
        const auto n = static_cast<DWORD>(c.text.size());
        gf::testing::Click(m_edit, {client.right - 2, 5});
        gf::testing::RunUntilIdle();
        EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{n, n})) << "the caret's side of the text is out of view";
        gf::testing::Click(m_edit, {1, 5});
        gf::testing::RunUntilIdle();
        // A text that fits must be scrolled back so a click at the left edge reaches 0; the 90 w's
        // cannot all show, so that click lands past 0.
        if (c.fits)
            EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 0})) << "the text's beginning is scrolled out of view";
        else
            EXPECT_GT(Sel().first, 0u);
        DestroyWindow(m_dlg);
        m_dlg = nullptr;
    }
}

INT_PTR FocusingProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG; // the dialog sets the focus
}

TEST_F(Edit, AnOpeningDialogFocusesItsFirstControlWithTheTextSelectedSoTypingReplacesIt)
{
    const DialogTemplate t{WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 100, u"", u"MS Sans Serif", 8,
                           {{u"Static", -1, u"Name:", WS_CHILD | WS_VISIBLE, 0, 5, 5, 40, 8},
                            {u"Edit", kEdit, u"untitled", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 50, 5, 100, 12},
                            {u"Button", IDOK, u"OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                             5, 80, 50, 14}}};
    // The static control is no tab stop, so the edit takes the focus with all eight characters of
    // "untitled" selected.
    m_dlg = CreateDialogIndirectParam(nullptr, &t, nullptr, FocusingProc, 0);
    ASSERT_NE(m_dlg, nullptr);
    m_edit = GetDlgItem(m_dlg, kEdit);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(GetFocus(), m_edit);
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 8}));
    Keys({'X'});
    EXPECT_EQ(TextOf(m_edit), u"x");
    // Tabbing round to the edit selects its text again.
    Keys({VK_TAB, VK_TAB});
    // Tab goes from the edit to OK and then back to the edit, skipping the static, and the one
    // character x is selected again.
    EXPECT_EQ(GetFocus(), m_edit);
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 1}));
}

TEST_F(Edit, CtrlASelectsTheWholeText)
{
    Open(ES_MULTILINE, u"two\r\nlines");
    // The caret sits inside the first line, but Ctrl+A must still take both lines: 3 + 2 + 5 = 10
    // units.
    SendMessage(m_edit, EM_SETSEL, 2, 2);
    gf::testing::KeyDown(VK_CONTROL);
    Keys({'A'});
    gf::testing::KeyUp(VK_CONTROL);
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 10}));
    // Without Ctrl it is a letter.
    Keys({'A'});
    // The whole text was selected, so the typed a replaces it.
    EXPECT_EQ(TextOf(m_edit), u"a");
}

TEST_F(Edit, TheFocusComesBackToTheEditWhenTheDialogIsActivatedAgain)
{
    Open(0, u"name");
    HWND other = Make(nullptr, {300, 300, 400, 400});
    // Activating another window takes the focus from the edit, and the dialog must restore it when
    // it is activated again.
    SetActiveWindow(other);
    gf::testing::RunUntilIdle();
    ASSERT_NE(GetFocus(), m_edit);
    SetActiveWindow(m_dlg);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(GetFocus(), m_edit);
}

TEST_F(Edit, KeysGoWhereTheClicksBeforeThemPutTheFocus)
{
    // Keys typed straight after a click, before the loop has handled the click, go to the box
    // clicked; keys typed before the click stay with the box that had the focus then.
    const TwoEdits boxes = OpenTwoEdits();
    ASSERT_NE(m_dlg, nullptr);
    const HWND first = boxes.first, second = boxes.second;
    const POINT inSecond = boxes.inSecond;
    // All queued before anything is handled, as fast typing meets a busy loop.
    gf::testing::PressKey('X');
    // X was queued before this click, so it goes to the first box; A and B, queued after it, go to
    // the second once the click has moved the focus.
    gf::testing::Click(m_dlg, inSecond);
    gf::testing::PressKey('A');
    gf::testing::PressKey('B');
    probe::PumpDialog(m_dlg);
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(TextOf(first), u"x");
    EXPECT_EQ(TextOf(second), u"ab");
}

TEST_F(Edit, AClickHeldBackByTheDesktopStillGoesBeforeTheKeysTypedAfterIt)
{
    // A window manager that gives the focus on a click holds the click back meanwhile, and the
    // keys typed after it reach the program first; the display's time stamps put them back in
    // the order they were made. Input without a stamp keeps its place.
    const TwoEdits boxes = OpenTwoEdits();
    ASSERT_NE(m_dlg, nullptr);
    const HWND first = boxes.first, second = boxes.second;
    const POINT inSecond = boxes.inSecond;
    struct Typed
    {
        uint32_t time;
        UINT key;
    };
    // X at 100 before the click at 200; A and B at 300 and 301 come in before the click, and a
    // key without a stamp after them.
    for (const Typed& k : {Typed{100, 'X'}, Typed{300, 'A'}, Typed{301, 'B'}})
    {
        // Each key is stamped with its time; ordering them with the click at 200 gives X, click,
        // A, B.
        gf::ui::SetInputTime(k.time);
        gf::testing::PressKey(k.key);
    }
    gf::ui::SetInputTime(200);
    gf::testing::Click(m_dlg, inSecond);
    // A zero time leaves C unstamped, so it keeps its place after B and joins the second box as c.
    gf::ui::SetInputTime(0);
    gf::testing::PressKey('C');
    probe::PumpDialog(m_dlg);
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(TextOf(first), u"x");
    EXPECT_EQ(TextOf(second), u"abc");
    // The display's clock wraps: 0xFFFFFFF0 comes before 5.
    RECT r;
    GetWindowRect(first, &r);
    POINT inFirst{r.left + 4, r.top + 4};
    ScreenToClient(m_dlg, &inFirst);
    gf::ui::SetInputTime(5);
    gf::testing::PressKey('D');
    // Although this click is stamped after D's 5, the wrap puts it first, so the focus moves to
    // the first box before D is handled.
    gf::ui::SetInputTime(0xFFFFFFF0u);
    gf::testing::Click(m_dlg, inFirst);
    gf::ui::SetInputTime(0);
    probe::PumpDialog(m_dlg);
    EXPECT_EQ(GetFocus(), first);
    // The caret lands where the click was, so d's position inside the text is not fixed; only its
    // presence is checked.
    EXPECT_NE(TextOf(first).find(u'd'), std::u16string::npos) << "the key went to the box it was typed in";
    EXPECT_EQ(TextOf(second), u"abc");
}
using gf::testing::ClipboardText;

void PutOnClipboard(const std::u16string& text)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // Room for the text and its null terminator at two bytes per char16_t, copied whole so the
    // clipboard data ends in the terminator.
    auto* block = static_cast<char16_t*>(GlobalAlloc(GMEM_FIXED, (text.size() + 1) * 2));
    std::copy(text.c_str(), text.c_str() + text.size() + 1, block);
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
}

TEST_F(Edit, TheClipboardKeysCopyCutAndPaste)
{
    // Cleared here, as PastedLinesEndAsTheBoxWantsThem clears it at its end, so no bridge from
    // another test takes part.
    gf::ui::SetTextClipboardBridge({});
    struct Case
    {
        DWORD style;
        UINT modifier, key;
        const char16_t* text;   // the box holds "one two", "two" selected; the clipboard "[clip]"
        const char16_t* clipboard;
    };
    // Copies keep the text and put "two" on the clipboard, and cuts also remove it. Pastes replace
    // it with [clip], and a refused key leaves both unchanged.
    const Case cases[] = {
        {0, VK_CONTROL, 'C', u"one two", u"two"},
        {0, VK_CONTROL, VK_INSERT, u"one two", u"two"},
        {0, VK_CONTROL, 'X', u"one ", u"two"},
        {0, VK_SHIFT, VK_DELETE, u"one ", u"two"},
        {0, VK_CONTROL, 'V', u"one [clip]", u"[clip]"},
        {0, VK_SHIFT, VK_INSERT, u"one [clip]", u"[clip]"},
        {ES_MULTILINE, VK_CONTROL, 'V', u"one [clip]", u"[clip]"},
        // Read-only: the text can be copied but not changed.
        {ES_READONLY, VK_CONTROL, 'C', u"one two", u"two"},
        {ES_READONLY, VK_CONTROL, 'X', u"one two", u"[clip]"},
        {ES_READONLY, VK_SHIFT, VK_INSERT, u"one two", u"[clip]"},
        // A password never leaves the box.
        {ES_PASSWORD, VK_CONTROL, 'C', u"one two", u"[clip]"},
        {ES_PASSWORD, VK_CONTROL, 'X', u"one two", u"[clip]"},
        // With Alt as well it is no clipboard key.
        {0, VK_MENU, 'C', u"one two", u"[clip]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.style << " " << c.modifier << "+" << c.key);
        Open(c.style, u"one two");
        PutOnClipboard(u"[clip]");
        SendMessage(m_edit, EM_SETSEL, 4, 7);
        gf::testing::KeyDown(c.modifier);
        // For the Alt case Ctrl is held as well, making Ctrl+Alt+C, which must neither copy nor
        // change the text.
        if (c.modifier == VK_MENU)
            gf::testing::KeyDown(VK_CONTROL);
        Keys({c.key});
        // Clears the keys held down for the case, two of them in the Alt case, before the next one
        // starts.
        gf::testing::ResetInput();
        EXPECT_EQ(TextOf(m_edit), c.text);
        EXPECT_EQ(ClipboardText(), c.clipboard);
        DestroyWindow(m_dlg);
        m_dlg = nullptr;
    }
    // While another window has the clipboard open nothing can be copied, so a cut keeps the text.
    Open(0, u"one two");
    SendMessage(m_edit, EM_SETSEL, 4, 7);
    // The clipboard is opened for a window handle 99 that is not the edit, so the edit cannot open
    // it for the cut.
    ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(99)));
    SendMessage(m_edit, WM_CUT, 0, 0);
    CloseClipboard();
    EXPECT_EQ(TextOf(m_edit), u"one two");
}

TEST_F(Edit, PastedLinesEndAsTheBoxWantsThem)
{
    // From another program, lines end in a line feed alone.
    std::u16string outside = u"ID1, 41\nID2, 41\r\nID3";
    // Writes through the bridge report success, and reads return outside, captured by reference.
    // The local clipboard is then emptied so the paste can only take the bridge's text.
    gf::ui::SetTextClipboardBridge({[](const std::u16string&) { return true; }, [&] { return outside; }});
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    Open(ES_MULTILINE);
    SendMessage(m_edit, WM_PASTE, 0, 0);
    // The lone LF after the first line becomes CR LF, and the CR LF already present is kept as it
    // is, not doubled.
    EXPECT_EQ(TextOf(m_edit), u"ID1, 41\r\nID2, 41\r\nID3");
    EXPECT_EQ(SendMessage(m_edit, EM_GETLINECOUNT, 0, 0), 3);
    // A single line takes the first line only; the undo takes the paste back.
    DestroyWindow(m_dlg);
    Open(0, u"x");
    SendMessage(m_edit, EM_SETSEL, 1, 1);
    SendMessage(m_edit, WM_PASTE, 0, 0);
    // The caret at 1 receives the text up to the first line break, "ID1, 41".
    EXPECT_EQ(TextOf(m_edit), u"xID1, 41");
    gf::testing::KeyDown(VK_CONTROL);
    Keys({'Z'});
    gf::testing::KeyUp(VK_CONTROL);
    EXPECT_EQ(TextOf(m_edit), u"x");
    // Cleared because the bridge's getter refers to outside, a local of this test.
    gf::ui::SetTextClipboardBridge({});
}
} // namespace
} // namespace edit_test
