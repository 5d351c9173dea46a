/*
 * Exercises a Scintilla-class edit control, registered through
 * gf::codeedit::RegisterCodeEditClass, through its message interface and through simulated
 * keyboard, mouse, clipboard and pixel reads. The fixture creates a popup host window for each
 * test, with the edit as its child, and gives the edit the focus. The host's window procedure
 * copies every WM_NOTIFY it receives into g_seen, which the notification test then inspects. The
 * helpers pump the message loop after each simulated key, so each key's edits, styling and
 * notifications are complete before the test checks them or presses the next key.
 */
#include "platform/codeedit/CodeEdit.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace
{
// One record per notification the host receives, keeping only the fields the tests compare.
struct Seen
{
    UINT code;
    int ch;
    int type;
    sptr_t position;
    sptr_t length;
    int margin;
};
// Written by HostProc and read by the tests. SetUp clears it after the windows are created, so
// startup notifications are never counted, and tests clear it again before each phase they check.
std::vector<Seen> g_seen;

// Receives the edit's notifications, because the edit is created as this window's child with
// control id 10; every other message goes to DefWindowProc.
LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_NOTIFY)
    {
        // For a WM_NOTIFY from the edit, lParam points to an SCNotification whose first member is
        // the NMHDR header, so nmhdr.code gives the notification kind.
        const auto* scn = reinterpret_cast<const SCNotification*>(l);
        g_seen.push_back(
            {scn->nmhdr.code, scn->ch, scn->modificationType, scn->position, scn->length, scn->margin});
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

class CodeEdit : public ::testing::Test
{
protected:
    // Registers the edit class again on every test and asserts that registration succeeds. The
    // host class is registered only once, because RegisterClass returns 0 for a class name that
    // already exists.
    void SetUp() override
    {
        ASSERT_NE(gf::codeedit::RegisterCodeEditClass(), nullptr);
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = HostProc;
            wc.lpszClassName = u"CodeEditHost";
            ASSERT_NE(RegisterClass(&wc), 0);
            registered = true;
        }
        gf::testing::ResetInput();
        // Both windows are 420 by 320 at the origin, and the popup has no frame, so the edit fills
        // the host. Every pixel and mouse coordinate in the tests is relative to the edit.
        m_host = CreateWindowEx(0, u"CodeEditHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 420, 320, nullptr,
                                nullptr, nullptr, nullptr);
        m_edit = CreateWindowEx(0, u"Scintilla", u"", WS_CHILD | WS_VISIBLE, 0, 0, 420, 320, m_host,
                                reinterpret_cast<HMENU>(10), nullptr, nullptr);
        ASSERT_NE(m_edit, nullptr);
        // The simulated keys go to the focused window. The idle pump drains creation and focus
        // messages before g_seen is emptied.
        SetFocus(m_edit);
        gf::testing::RunUntilIdle();
        g_seen.clear();
    }
    void TearDown() override
    {
        // Destroying the host also destroys its child edit. Pumping afterwards lets the
        // destruction messages finish before the next test's SetUp.
        DestroyWindow(m_host);
        gf::testing::RunUntilIdle();
    }
    sptr_t Send(UINT m, uptr_t w = 0, sptr_t l = 0) { return SendMessage(m_edit, m, w, l); }
    sptr_t SendStr(UINT m, uptr_t w, const char* s) { return Send(m, w, reinterpret_cast<sptr_t>(s)); }
    std::string Text()
    {
        // SCI_GETTEXT treats wParam as the buffer size and writes at most size minus one
        // characters plus a NUL. The buffer therefore gets one extra byte, which resize drops. For
        // "abc", length 3 gives a 4-byte buffer, "abc\0", and then "abc".
        std::string s(static_cast<size_t>(Send(SCI_GETLENGTH)) + 1, '\0');
        Send(SCI_GETTEXT, s.size(), reinterpret_cast<sptr_t>(s.data()));
        s.resize(s.size() - 1);
        return s;
    }
    void SetText(const char* s) { SendStr(SCI_SETTEXT, 0, s); }
    // Pumping after each press, not once at the end, keeps each key's character, notification and
    // undo grouping separate from the next key's.
    void Keys(std::initializer_list<UINT> vks)
    {
        for (UINT vk : vks)
        {
            gf::testing::PressKey(vk);
            gf::testing::RunUntilIdle();
        }
    }
    // The modifier stays down only around the one key, then is released and the release is pumped,
    // so later keys arrive unmodified.
    void Chord(UINT modifier, UINT vk)
    {
        gf::testing::KeyDown(modifier);
        Keys({vk});
        gf::testing::KeyUp(modifier);
        gf::testing::RunUntilIdle();
    }
    // SCI_GETSELECTIONSTART is the lower end, whichever way the selection was made. An empty
    // selection reads as the caret twice.
    std::pair<sptr_t, sptr_t> Sel() { return {Send(SCI_GETSELECTIONSTART), Send(SCI_GETSELECTIONEND)}; }
    // Finds the edit's vertical scroll bar by walking its child windows for the SBS_VERT style. It
    // returns null when no child has that style.
    HWND VerticalBar()
    {
        for (HWND c = GetWindow(m_edit, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (GetWindowLong(c, GWL_STYLE) & SBS_VERT)
                return c;
        return nullptr;
    }
    HWND m_host = nullptr;
    HWND m_edit = nullptr;
};

TEST_F(CodeEdit, TypingEnterAndUndoTwice)
{
    // No Shift is held, so the letter keys type lower case. Enter inserts the two-byte "\r\n", so
    // the caret ends at 3 + 2 + 1 = 6.
    Keys({'A', 'B', 'C', VK_RETURN, 'D'});
    EXPECT_EQ(Text(), "abc\r\nd");
    EXPECT_EQ(Send(SCI_GETCURRENTPOS), 6);
    EXPECT_EQ(Send(SCI_GETLINECOUNT), 2);
    EXPECT_TRUE(Send(SCI_CANUNDO));
    // The undo steps show the grouping: "abc" typed in a row is one step, and the line end with
    // the "d" after it is another.
    Send(SCI_UNDO);
    EXPECT_EQ(Text(), "abc");
    Send(SCI_UNDO);
    EXPECT_EQ(Text(), "");
    EXPECT_FALSE(Send(SCI_CANUNDO));
    EXPECT_TRUE(Send(SCI_CANREDO));
    // Ctrl+Y redoes one step per press, so two presses restore both groups.
    Chord(VK_CONTROL, 'Y');
    Chord(VK_CONTROL, 'Y');
    EXPECT_EQ(Text(), "abc\r\nd");
    Send(SCI_EMPTYUNDOBUFFER);
    EXPECT_FALSE(Send(SCI_CANUNDO));
    EXPECT_FALSE(Send(SCI_CANREDO));
}

TEST_F(CodeEdit, TypingOverASelectionIsUndoneInOneStep)
{
    SetText("one two");
    // Positions 4 to 7 select "two". The first typed character replaces the selection, and that
    // replacement and deletion undo together.
    Send(SCI_SETSEL, 4, 7);
    Keys({'X', 'Y'});
    EXPECT_EQ(Text(), "one xy");
    Send(SCI_UNDO);
    EXPECT_EQ(Text(), "one x") << "the next character is a step of its own";
    Send(SCI_UNDO);
    EXPECT_EQ(Text(), "one two");
    Send(SCI_UNDO);
    EXPECT_EQ(Text(), "") << "setting the text is one step too";
    Send(SCI_REDO);
    EXPECT_EQ(Text(), "one two");
}

TEST_F(CodeEdit, BackspaceDeleteAndTabEditAtTheCaret)
{
    SetText("ab\r\ncd");
    Send(SCI_GOTOPOS, 4);
    Keys({VK_BACK});
    EXPECT_EQ(Text(), "abcd") << "one Backspace removes the whole line end";
    // After the Backspace the caret is at 2. Delete removes the "c", and Tab inserts a real tab
    // character, leaving the caret at 3.
    Keys({VK_DELETE, VK_TAB});
    EXPECT_EQ(Text(), "ab\td");
    EXPECT_EQ(Send(SCI_GETCURRENTPOS), 3);
}

TEST_F(CodeEdit, ShiftArrowsSelect)
{
    SetText("hello world\r\nsecond");
    // Position 11 is the end of "hello world"; five Shift+Left presses keep the anchor at 11 and
    // select "world".
    Send(SCI_GOTOPOS, 11);
    gf::testing::KeyDown(VK_SHIFT);
    Keys({VK_LEFT, VK_LEFT, VK_LEFT, VK_LEFT, VK_LEFT});
    EXPECT_EQ(Sel(), std::make_pair(sptr_t{6}, sptr_t{11}));
    Keys({VK_HOME});
    EXPECT_EQ(Sel(), std::make_pair(sptr_t{0}, sptr_t{11}));
    // Home moved the caret to 0 with the anchor still at 11. Down moves the caret to position 13,
    // the start of "second", so the range now runs from the anchor to there.
    Keys({VK_DOWN});
    EXPECT_EQ(Sel(), std::make_pair(sptr_t{11}, sptr_t{13})) << "down from column 0 of line 0 to line 1";
    gf::testing::KeyUp(VK_SHIFT);
    gf::testing::RunUntilIdle();
    // With Shift released, Left on a non-empty selection drops it at its lower end instead of
    // moving one more character.
    Keys({VK_LEFT});
    EXPECT_EQ(Sel(), std::make_pair(sptr_t{11}, sptr_t{11})) << "Left collapses to the selection's start";
}

TEST_F(CodeEdit, KeysMoveTheCaretAndEdit)
{
    struct Case
    {
        const char* text;
        uptr_t caret;
        UINT modifier; // 0, VK_SHIFT or VK_CONTROL, held for every key
        std::vector<UINT> keys;
        const char* after;
        std::pair<sptr_t, sptr_t> sel;
    };
    // Each case starts from fresh text and caret and checks the text and selection afterwards. The
    // Down/Up case shows the remembered column: from column 5 the caret is clamped to the end of
    // "ab", then returns to 5. In the overtype case, Insert makes X and Y replace "bc" while Z and
    // W append. The byte string is split after "\xa9" because a following "b" would be read as
    // another hex digit. The bytes 0xC3 0xA9 form one UTF-8 character, so Left from 3 and Delete
    // at 1 each step over both bytes.
    const Case cases[] = {
        {"one two", 7, VK_CONTROL, {VK_LEFT}, "one two", {4, 4}},
        {"one two", 0, VK_CONTROL, {VK_RIGHT}, "one two", {4, 4}},
        {"one two", 3, 0, {VK_HOME}, "one two", {0, 0}},
        {"one\r\ntwo", 1, 0, {VK_END}, "one\r\ntwo", {3, 3}},
        {"one\r\ntwo", 1, VK_CONTROL, {VK_END}, "one\r\ntwo", {8, 8}},
        {"one\r\ntwo", 2, 0, {VK_RIGHT, VK_RIGHT}, "one\r\ntwo", {5, 5}},
        {"abcdef\r\nab", 5, 0, {VK_DOWN, VK_UP}, "abcdef\r\nab", {5, 5}},
        {"one two", 0, VK_CONTROL, {'A'}, "one two", {0, 7}},
        {"one two", 0, VK_CONTROL, {'A', 'X'}, "", {0, 0}},
        {"abc", 1, 0, {VK_INSERT, 'X', 'Y', 'Z', 'W'}, "axyzw", {5, 5}},
        {"a\xc3\xa9"
         "b",
         3,
         0,
         {VK_LEFT},
         "a\xc3\xa9"
         "b",
         {1, 1}},
        {"a\xc3\xa9"
         "b",
         1,
         0,
         {VK_DELETE},
         "ab",
         {1, 1}},
        {"abc", 3, VK_SHIFT, {VK_LEFT, VK_LEFT}, "abc", {1, 3}},
    };
    for (const Case& c : cases)
    {
        SetText(c.text);
        // Overtype is turned off before every case, so the case that toggles it with Insert cannot
        // change how later cases type.
        Send(SCI_SETOVERTYPE, 0);
        Send(SCI_GOTOPOS, c.caret);
        // The modifier is held across all of the case's keys, while each key is still pumped on
        // its own.
        if (c.modifier)
            gf::testing::KeyDown(c.modifier);
        for (UINT vk : c.keys)
            Keys({vk});
        if (c.modifier)
            gf::testing::KeyUp(c.modifier);
        gf::testing::RunUntilIdle();
        EXPECT_EQ(Text(), c.after) << c.text << " from " << c.caret;
        EXPECT_EQ(Sel(), c.sel) << c.text << " from " << c.caret;
    }
}

TEST_F(CodeEdit, BracesMatchWithinTheirStyle)
{
    Send(SCI_SETLEXER, SCLEX_CPP);
    // Byte positions: "(" at 1, the quoted ")" at 6, "(" at 10, ")" at 12 and ")" at 13. With the
    // C++ lexer, the bracket at 6 has string style, which is why it pairs with nothing.
    SetText("f(a, \")\", (b))");
    EXPECT_EQ(Send(SCI_BRACEMATCH, 1), 13);
    EXPECT_EQ(Send(SCI_BRACEMATCH, 13), 1);
    EXPECT_EQ(Send(SCI_BRACEMATCH, 10), 12);
    EXPECT_EQ(Send(SCI_BRACEMATCH, 6), -1) << "a bracket inside a string has no partner outside it";
    EXPECT_EQ(Send(SCI_BRACEMATCH, 0), -1);
    // Positions 2 to 8 select the six characters a, comma, space, quote, ")", quote. The result 7
    // counts the terminating NUL as well.
    Send(SCI_SETSEL, 2, 8);
    char buffer[16] = {};
    EXPECT_EQ(Send(SCI_GETSELTEXT, 0, reinterpret_cast<sptr_t>(buffer)), 7);
    EXPECT_STREQ(buffer, "a, \")\"");
}

TEST_F(CodeEdit, CopyAndPasteGoRoundThroughTheClipboard)
{
    SetText("alpha beta");
    Send(SCI_SETSEL, 0, 5);
    Chord(VK_CONTROL, 'C');
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Ctrl+C must have placed the selection on the clipboard as CF_TEXT, which is read here
    // through the global memory handle.
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(GetClipboardData(CF_TEXT))), "alpha");
    CloseClipboard();
    EXPECT_TRUE(Send(SCI_CANPASTE));
    Send(SCI_GOTOPOS, 10);
    Chord(VK_CONTROL, 'V');
    EXPECT_EQ(Text(), "alpha betaalpha");
    // Positions 6 to 10 are the original "beta". Cutting it replaces the clipboard contents, so
    // the following paste inserts "beta" and not "alpha".
    Send(SCI_SETSEL, 6, 10);
    Send(SCI_CUT);
    EXPECT_EQ(Text(), "alpha alpha");
    Send(SCI_GOTOPOS, 0);
    Send(SCI_PASTE);
    EXPECT_EQ(Text(), "betaalpha alpha");
}

TEST_F(CodeEdit, PastedLineEndsTakeTheLineEndMode)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard text has one bare "\n" and one bare "\r". The paste must turn both into
    // "\r\n", the control's line end mode in this setup.
    const char text[] = "a\nb\rc";
    // sizeof text includes the NUL, so 6 bytes are copied. After SetClipboardData succeeds, the
    // clipboard owns the block.
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, sizeof text);
    memcpy(GlobalLock(block), text, sizeof text);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    Send(SCI_PASTE);
    EXPECT_EQ(Text(), "a\r\nb\r\nc");
}

TEST_F(CodeEdit, ALongTextScrollsByWheelAndScrollBar)
{
    std::string text;
    // 2000 lines that each end in "\r\n" give 2001 lines, the last one empty.
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    SetText(text.c_str());
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Send(SCI_GETFIRSTVISIBLELINE), 0);
    gf::testing::Wheel(m_edit, POINT{100, 100}, -WHEEL_DELTA);
    gf::testing::RunUntilIdle();
    // One notch of the wheel downwards scrolls three lines here. The two notches back up would
    // reach line -3, but the first visible line is clamped to 0.
    EXPECT_EQ(Send(SCI_GETFIRSTVISIBLELINE), 3);
    gf::testing::Wheel(m_edit, POINT{100, 100}, WHEEL_DELTA * 2);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Send(SCI_GETFIRSTVISIBLELINE), 0) << "never above the first line";

    HWND bar = VerticalBar();
    ASSERT_NE(bar, nullptr);
    RECT r;
    GetClientRect(bar, &r);
    gf::testing::Click(bar, POINT{r.right / 2, r.bottom - 3}); // the down arrow
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Send(SCI_GETFIRSTVISIBLELINE), 1);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 1);
    // After the one-line arrow click, the thumb is near the top, so a point 40 pixels above the
    // bottom of the bar is in the trough and scrolls by a page.
    gf::testing::Click(bar, POINT{r.right / 2, r.bottom - 40}); // the trough below the thumb
    gf::testing::RunUntilIdle();
    const sptr_t page = Send(SCI_GETFIRSTVISIBLELINE);
    EXPECT_GT(page, 10);
    // WM_VSCROLL with SB_BOTTOM and the bar's handle scrolls to the end. A page of lines stays
    // visible, so the first visible line stays below 2001.
    SendMessage(m_edit, WM_VSCROLL, SB_BOTTOM, reinterpret_cast<LPARAM>(bar));
    const sptr_t last = Send(SCI_GETFIRSTVISIBLELINE);
    EXPECT_GT(last, 1900);
    EXPECT_LT(last, 2001);
    // The bottom line drawn is the text's last (empty) line 2001.
    Send(SCI_GOTOPOS, 0);
    EXPECT_EQ(Send(SCI_GETFIRSTVISIBLELINE), 0) << "the caret is kept in view";
}

TEST_F(CodeEdit, ALongLineScrollsSideways)
{
    // A single line of "#" followed by 400 dashes is far wider than the 420-pixel window, so it
    // needs a horizontal bar.
    SetText((std::string("#") + std::string(400, '-')).c_str());
    // With margin 1 at zero width, the text begins at the left edge, and the "#" falls in the
    // sampled box.
    Send(SCI_SETMARGINWIDTHN, 1, 0);
    Send(SCI_GOTOPOS, 0);
    UpdateWindow(m_host);
    // Counts the non-white pixels in the box x 2 to 7, y 0 to 11, where the first character is
    // drawn. Any change in the count after scrolling shows that different glyphs are drawn there.
    const auto inkAtStart = [&]
    {
        const gf::Pixels px = gf::testing::WindowPixels(m_edit);
        int ink = 0;
        for (int y = 0; y < 12; ++y)
            for (int x = 2; x < 8; ++x)
                ink += px.At(x, y) != RGB(255, 255, 255);
        return ink;
    };
    const int hash = inkAtStart();
    HWND bar = nullptr;
    // Keeps the last child window without SBS_VERT as the horizontal bar.
    for (HWND c = GetWindow(m_edit, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (!(GetWindowLong(c, GWL_STYLE) & SBS_VERT))
            bar = c;
    ASSERT_NE(bar, nullptr);
    RECT r;
    GetClientRect(bar, &r);
    gf::testing::Click(bar, POINT{r.right - 3, r.bottom / 2}); // the right arrow
    gf::testing::RunUntilIdle();
    EXPECT_GT(SendMessage(bar, SBM_GETPOS, 0, 0), 0);
    UpdateWindow(m_host);
    EXPECT_NE(inkAtStart(), hash) << "the '#' has moved out on the left";
    // MAKEWPARAM puts the signed delta in the high word, where a horizontal wheel message carries
    // it. Four notches to the left are more than the one-arrow scroll, and the position must stop
    // at 0.
    SendMessage(m_edit, WM_MOUSEHWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA * 4)), 0);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 0) << "a wheel turn back to the left edge";
}

TEST_F(CodeEdit, MarkersAreDrawnInTheSelectionMarginAtTheirLines)
{
    std::string text;
    for (int i = 0; i < 10; ++i)
        text += "x = " + std::to_string(i) + ";\r\n";
    SetText(text.c_str());
    // Marker 1 is a red-filled arrow, marker 0 a blue circle, and marker 2 a whole-line light red
    // background. Margin 0 is hidden, so margin 1, 16 pixels wide, is the leftmost.
    Send(SCI_MARKERDEFINE, 1, SC_MARK_ARROW);
    Send(SCI_MARKERSETFORE, 1, RGB(0, 0, 0));
    Send(SCI_MARKERSETBACK, 1, RGB(255, 0, 0));
    Send(SCI_MARKERDEFINE, 0, SC_MARK_CIRCLE);
    Send(SCI_MARKERSETBACK, 0, RGB(0, 0, 255));
    Send(SCI_MARKERDEFINE, 2, SC_MARK_BACKGROUND);
    Send(SCI_MARKERSETBACK, 2, RGB(255, 230, 230));
    Send(SCI_SETMARGINWIDTHN, 0, 0);
    Send(SCI_SETMARGINWIDTHN, 1, 16);
    EXPECT_GE(Send(SCI_MARKERADD, 2, 1), 0);
    EXPECT_GE(Send(SCI_MARKERADD, 2, 2), 0);
    EXPECT_GE(Send(SCI_MARKERADD, 5, 0), 0);
    UpdateWindow(m_host);
    const gf::Pixels px = gf::testing::WindowPixels(m_edit);
    // The line height shows in the light red background of line 2.
    int top = -1, bottom = -1;
    for (int y = 0; y < px.height; ++y)
        if (px.At(300, y) == RGB(255, 230, 230))
        {
            if (top < 0)
                top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0) << "line 2 has the light red background";
    const int h = bottom - top + 1;
    EXPECT_EQ(top, 2 * h);
    struct Case
    {
        int line;
        COLORREF centre;
    };
    const COLORREF margin = px.At(8, 0);
    const Case cases[] = {{0, margin}, {1, margin},         {2, RGB(255, 0, 0)}, {3, margin},
                          {4, margin}, {5, RGB(0, 0, 255)}, {6, margin}};
    for (const Case& c : cases)
        EXPECT_EQ(px.At(8, c.line * h + h / 2), c.centre) << "line " << c.line;
    EXPECT_EQ(px.At(300, 5 * h + h / 2), RGB(255, 255, 255)) << "a circle colours no line";
    if (HasFailure())
        gf::SaveFailureImage(px, "codeedit-markers");
}

TEST_F(CodeEdit, TheLexerGivesStyleNumbers)
{
    Send(SCI_SETLEXER, SCLEX_CPP);
    // Fills keyword sets 0, 1 and 3 of the C++ lexer. In the cases, set 1 words take style 16 and
    // set 3 words take style 19, while "int" takes style 5, SCE_C_WORD.
    SendStr(SCI_SETKEYWORDS, 0, "int if else");
    SendStr(SCI_SETKEYWORDS, 1, "Blur sin");
    SendStr(SCI_SETKEYWORDS, 3, "INPUT main");
    // SCI_SETPROPERTY takes the property name in wParam and the value in lParam. This setting
    // makes the "#include" and "#define" runs end at the directive, so the rest of the line is
    // styled as ordinary code.
    SendStr(SCI_SETPROPERTY, reinterpret_cast<uptr_t>("styling.within.preprocessor"), "1");
    struct Case
    {
        const char* text;
        std::vector<std::pair<int, int>> runs; // style, length
    };
    // Each case lists (style, length) runs that cover every byte. Matching is case sensitive, so
    // "If" stays an identifier (11). The unclosed "\"open" is styled 12 to the end of the line,
    // and the block comment keeps style 1 across its "\r\n".
    const Case cases[] = {
        {"int x = 5;", {{5, 3}, {0, 1}, {11, 1}, {0, 1}, {10, 1}, {0, 1}, {4, 1}, {10, 1}}},
        {"// note", {{2, 7}}},
        {"a /* b */ c", {{11, 1}, {0, 1}, {1, 7}, {0, 1}, {11, 1}}},
        {"/* one\r\ntwo */x", {{1, 14}, {11, 1}}},
        {"s = \"a\\\"b\";", {{11, 1}, {0, 1}, {10, 1}, {0, 1}, {6, 6}, {10, 1}}},
        {"\"open", {{12, 5}}},
        {"'c'", {{7, 3}}},
        {"1.5e+3 0x1F", {{4, 6}, {0, 1}, {4, 4}}},
        {"Blur(INPUT)", {{16, 4}, {10, 1}, {19, 5}, {10, 1}}},
        {"sin main If", {{16, 3}, {0, 1}, {19, 4}, {0, 1}, {11, 2}}},
        {"#include x", {{9, 8}, {0, 1}, {11, 1}}},
        {"  #define N 3", {{0, 2}, {9, 7}, {0, 1}, {11, 1}, {0, 1}, {4, 1}}},
    };
    for (const Case& c : cases)
    {
        SetText(c.text);
        std::vector<std::pair<int, int>> runs;
        const sptr_t n = Send(SCI_GETLENGTH);
        // Reads the style byte by byte and merges neighbours with equal styles, so "int x" gives
        // (5,3),(0,1),(11,1).
        for (sptr_t i = 0; i < n; ++i)
        {
            const int s = static_cast<int>(Send(SCI_GETSTYLEAT, static_cast<uptr_t>(i)));
            if (!runs.empty() && runs.back().first == s)
                ++runs.back().second;
            else
                runs.emplace_back(s, 1);
        }
        EXPECT_EQ(runs, c.runs) << c.text;
    }
}

TEST_F(CodeEdit, TypingIntoACommentRestylesTheLinesBelow)
{
    Send(SCI_SETLEXER, SCLEX_CPP);
    SendStr(SCI_SETKEYWORDS, 0, "int");
    SetText("x\r\nint a;\r\nint b;");
    EXPECT_EQ(Send(SCI_GETSTYLEAT, 3), SCE_C_WORD);
    Send(SCI_GOTOPOS, 0);
    // VK_OEM_2 types "/", and Shift+8 types "*". The assertion on the first two characters
    // confirms the pair was typed.
    Keys({VK_OEM_2});
    gf::testing::KeyDown(VK_SHIFT);
    Keys({'8'});
    gf::testing::KeyUp(VK_SHIFT);
    gf::testing::RunUntilIdle();
    ASSERT_EQ(Text().substr(0, 2), "/*");
    EXPECT_EQ(Send(SCI_GETSTYLEAT, 5), SCE_C_COMMENT);
    EXPECT_EQ(Send(SCI_GETSTYLEAT, Send(SCI_GETLENGTH) - 1), SCE_C_COMMENT);
    Send(SCI_UNDO);
    EXPECT_EQ(Text(), "x\r\nint a;\r\nint b;") << "the typed characters are one undo step";
    EXPECT_EQ(Send(SCI_GETSTYLEAT, 3), SCE_C_WORD);
}

TEST_F(CodeEdit, NotificationsReportTypedCharactersChangesAndMarginClicks)
{
    Keys({'A'});
    // Typing one character sends the insertion first, then SCN_CHARADDED with the typed character.
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[0].code, static_cast<UINT>(SCN_MODIFIED));
    EXPECT_EQ(g_seen[0].type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT), SC_MOD_INSERTTEXT);
    EXPECT_EQ(g_seen[0].position, 0);
    EXPECT_EQ(g_seen[0].length, 1);
    EXPECT_EQ(g_seen[1].code, static_cast<UINT>(SCN_CHARADDED));
    EXPECT_EQ(g_seen[1].ch, 'a');
    g_seen.clear();
    Keys({VK_RETURN});
    // Enter inserts two characters and reports each of them: one change notification, then a
    // CHARADDED for "\r" and one for "\n".
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[1].ch, '\r');
    EXPECT_EQ(g_seen[2].ch, '\n');

    g_seen.clear();
    // A zero mask stops every SCN_MODIFIED. The "b" still reports CHARADDED, and the Backspace
    // reports nothing.
    Send(SCI_SETMODEVENTMASK, 0);
    Keys({'B', VK_BACK});
    ASSERT_EQ(g_seen.size(), 1u) << "no change notifications outside the mask";
    EXPECT_EQ(g_seen[0].code, static_cast<UINT>(SCN_CHARADDED));

    g_seen.clear();
    Send(SCI_SETMARGINWIDTHN, 2, 16);
    Send(SCI_SETMARGINSENSITIVEN, 2, 1);
    const int x = static_cast<int>(Send(SCI_GETMARGINWIDTHN, 0) + Send(SCI_GETMARGINWIDTHN, 1)) + 8;
    gf::testing::Click(m_edit, POINT{x, 20});
    gf::testing::RunUntilIdle();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].code, static_cast<UINT>(SCN_MARGINCLICK));
    EXPECT_EQ(g_seen[0].margin, 2);
    EXPECT_EQ(g_seen[0].position, 3) << "the start of line 1";
}

TEST_F(CodeEdit, ClickingPlacesTheCaretAndDraggingSelects)
{
    SetText("abcdef\r\nghijkl");
    Send(SCI_SETMARGINWIDTHN, 1, 0);
    // w is the pixel width of "9". The click points assume each of these letters is also w wide,
    // plus a 1-pixel offset before the text.
    const int w = static_cast<int>(SendStr(SCI_TEXTWIDTH, 0, "9"));
    // A point one pixel past the boundary after two characters is nearest to that boundary, so the
    // caret goes to position 2.
    gf::testing::Click(m_edit, POINT{1 + 2 * w + 1, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Send(SCI_GETCURRENTPOS), 2);
    gf::testing::MouseDown(m_edit, POINT{1 + 1 * w + 1, 3});
    gf::testing::MouseMove(m_edit, POINT{1 + 4 * w + 1, 30});
    gf::testing::MouseUp(m_edit, POINT{1 + 4 * w + 1, 30});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Sel(), std::make_pair(sptr_t{1}, sptr_t{12}));
}

TEST_F(CodeEdit, TargetSearchHonoursCaseAndWholeWords)
{
    // The five words start at 0, 5, 11, 16 and 22; "word" also occurs inside "sword" at 17. The
    // text length is 26.
    SetText("Word words word sword WORD");
    struct Case
    {
        int flags;
        size_t from;
        size_t to;
        sptr_t found;
    };
    // A start greater than the end searches backwards and finds the match nearest the start. From
    // 26 down it finds 22, and with case matching from 22 down it finds 17 inside "sword". A match
    // must fit inside the range, so 3 down to 0 finds nothing.
    const Case cases[] = {
        {0, 0, 26, 0},
        {0, 1, 26, 5},
        {SCFIND_MATCHCASE, 1, 26, 5},
        {SCFIND_WHOLEWORD, 1, 26, 11},
        {SCFIND_WHOLEWORD | SCFIND_MATCHCASE, 12, 26, -1},
        {SCFIND_WHOLEWORD, 12, 26, 22},
        {0, 26, 0, 22},
        {SCFIND_MATCHCASE, 22, 0, 17},
        {0, 3, 0, -1},
    };
    for (const Case& c : cases)
    {
        Send(SCI_SETSEARCHFLAGS, static_cast<uptr_t>(c.flags));
        Send(SCI_SETTARGETSTART, c.from);
        Send(SCI_SETTARGETEND, c.to);
        EXPECT_EQ(SendStr(SCI_SEARCHINTARGET, 4, "word"), c.found)
            << c.flags << " " << c.from << ".." << c.to;
        if (c.found >= 0)
        {
            EXPECT_EQ(Send(SCI_GETTARGETSTART), c.found);
            EXPECT_EQ(Send(SCI_GETTARGETEND), c.found + 4);
        }
    }
    // SCI_FINDTEXT searches the given range and writes the match bounds into chrgText, here 16 to
    // 21 for the five letters.
    Sci_TextToFind find{{0, 26}, "sword", {0, 0}};
    EXPECT_EQ(Send(SCI_FINDTEXT, 0, reinterpret_cast<sptr_t>(&find)), 16);
    EXPECT_EQ(find.chrgText.cpMin, 16);
    EXPECT_EQ(find.chrgText.cpMax, 21);
}

TEST_F(CodeEdit, LineIndentationUsesTabsOfTheTabWidth)
{
    Send(SCI_SETTABWIDTH, 3);
    SetText("x\r\n\t y");
    EXPECT_EQ(Send(SCI_GETLINEINDENTATION, 1), 4);
    EXPECT_EQ(Send(SCI_GETLINEINDENTPOSITION, 1), 5);
    // Indentation 6 is two whole tabs of width 3, so the existing tab and space become two tabs.
    Send(SCI_SETLINEINDENTATION, 1, 6);
    EXPECT_EQ(Text(), "x\r\n\t\ty");
    EXPECT_EQ(Send(SCI_GETCOLUMN, 5), 6);
    // An indentation of 2 is smaller than one tab width, so it becomes two spaces.
    Send(SCI_SETLINEINDENTATION, 0, 2);
    EXPECT_EQ(Text(), "  x\r\n\t\ty");
}

TEST_F(CodeEdit, TheDirectFunctionCallsTheControlWithoutTheQueue)
{
    // The direct function and pointer let the test call the control with an ordinary function
    // call. Passing the pointer back with each call identifies the control.
    const auto fn = reinterpret_cast<SciFnDirect>(Send(SCI_GETDIRECTFUNCTION));
    const sptr_t ptr = Send(SCI_GETDIRECTPOINTER);
    ASSERT_NE(fn, nullptr);
    ASSERT_NE(ptr, 0);
    // After SCI_SETTEXT through the direct call, the length, the text read by a window message,
    // and a status of 0 must all agree.
    fn(ptr, SCI_SETTEXT, 0, reinterpret_cast<sptr_t>("direct"));
    EXPECT_EQ(fn(ptr, SCI_GETLENGTH, 0, 0), 6);
    EXPECT_EQ(Text(), "direct");
    EXPECT_EQ(fn(ptr, SCI_GETSTATUS, 0, 0), 0);
}

TEST_F(CodeEdit, NoMessageBreaksOnArgumentsOutOfRange)
{
    SetText("ab\r\ncd");
    // LONG_MAX serves as the far-out position. The casts of -1, -7 and other negative numbers to
    // uptr_t give very large unsigned values.
    const sptr_t huge = LONG_MAX;
    char buffer[64] = {};
    // The search range runs from before the start of the text to far past its end.
    Sci_TextToFind find{{-50, 1 << 30}, "cd", {0, 0}};
    struct Case
    {
        UINT message;
        uptr_t w;
        sptr_t l;
    };
    // Each case pairs a message with arguments past the text, marker, style, margin or indicator
    // ranges, or with null pointers. The loop checks no results; the test expects only that the
    // control survives them. 2999 and 4999 are numbers that match no message the test uses.
    const Case cases[] = {
        {SCI_GETSTYLEAT, static_cast<uptr_t>(huge), 0},
        {SCI_GETSTYLEAT, static_cast<uptr_t>(-1), 0},
        {SCI_GOTOLINE, static_cast<uptr_t>(huge), 0},
        {SCI_GOTOLINE, static_cast<uptr_t>(-7), 0},
        {SCI_GOTOPOS, static_cast<uptr_t>(-7), 0},
        {SCI_MARKERADD, static_cast<uptr_t>(-1), 1},
        {SCI_MARKERADD, 99, 1},
        {SCI_MARKERADD, 0, 99},
        {SCI_MARKERDELETE, static_cast<uptr_t>(huge), 1},
        {SCI_MARKERDELETEALL, 77, 0},
        {SCI_MARKERGET, static_cast<uptr_t>(-3), 0},
        {SCI_MARKERNEXT, static_cast<uptr_t>(-3), 1},
        {SCI_MARKERPREVIOUS, static_cast<uptr_t>(huge), 1},
        {SCI_MARKERDEFINE, 300, 2},
        {SCI_STYLESETFORE, 999, 0},
        {SCI_STYLESETFONT, 3, 0},
        {SCI_STYLESETSIZE, 3, -4},
        {SCI_INDICSETSTYLE, 99, 7},
        {SCI_SETLINEINDENTATION, static_cast<uptr_t>(huge), 3},
        {SCI_SETLINEINDENTATION, 0, -3},
        {SCI_GETLINEINDENTATION, static_cast<uptr_t>(-1), 0},
        {SCI_GETLINEINDENTPOSITION, 99, 0},
        {SCI_GETCOLUMN, static_cast<uptr_t>(huge), 0},
        {SCI_GETLINE, 99, reinterpret_cast<sptr_t>(buffer)},
        {SCI_LINELENGTH, static_cast<uptr_t>(-1), 0},
        {SCI_SETSEL, static_cast<uptr_t>(-9), huge},
        {SCI_FINDTEXT, 0, reinterpret_cast<sptr_t>(&find)},
        {SCI_FINDTEXT, 0, 0},
        {SCI_SETTARGETSTART, static_cast<uptr_t>(huge), 0},
        {SCI_SETTARGETEND, static_cast<uptr_t>(-5), 0},
        {SCI_SEARCHINTARGET, 2, reinterpret_cast<sptr_t>("cd")},
        {SCI_SEARCHINTARGET, 5, 0},
        {SCI_REPLACETARGET, static_cast<uptr_t>(-1), 0},
        {SCI_SETINDICATORCURRENT, 99, 0},
        {SCI_INDICATORFILLRANGE, static_cast<uptr_t>(-10), huge},
        {SCI_INDICATORCLEARRANGE, static_cast<uptr_t>(huge), huge},
        {SCI_SETMARGINWIDTHN, 9, 16},
        {SCI_SETMARGINWIDTHN, 1, -16},
        {SCI_TEXTWIDTH, 999, reinterpret_cast<sptr_t>("9")},
        {SCI_TEXTWIDTH, 0, 0},
        {SCI_BRACEHIGHLIGHT, static_cast<uptr_t>(huge), -5},
        {SCI_BRACEMATCH, static_cast<uptr_t>(huge), 0},
        {SCI_SETKEYWORDS, 77, reinterpret_cast<sptr_t>("x")},
        {SCI_SETKEYWORDS, 0, 0},
        {SCI_SETPROPERTY, 0, 0},
        {SCI_SETTEXT, 0, 0},
        {SCI_GETTEXT, 0, 0},
        {SCI_GETTEXT, 1, reinterpret_cast<sptr_t>(buffer)},
        {SCI_GETSELTEXT, 0, 0},
        {SCI_CONVERTEOLS, 9, 0},
        {SCI_SETEOLMODE, 9, 0},
        {SCI_SETTABWIDTH, 0, 0},
        {SCI_LINEFROMPOSITION, static_cast<uptr_t>(-4), 0},
        {SCI_POSITIONFROMLINE, 99, 0},
        {SCI_GETLINEENDPOSITION, 99, 0},
        {SCI_TOGGLEFOLD, 99, 0},
        {SCI_SETCARETPERIOD, static_cast<uptr_t>(-1), 0},
        {2999, 1, 2},
        {4999, 1, 2},
    };
    for (const Case& c : cases)
        Send(c.message, c.w, c.l);
    // Arguments past the ends are clamped.
    SetText("ab\r\ncd");
    EXPECT_EQ(Send(SCI_GETSTYLEAT, static_cast<uptr_t>(huge)), 0);
    Send(SCI_GOTOPOS, static_cast<uptr_t>(huge));
    EXPECT_EQ(Send(SCI_GETCURRENTPOS), 6);
    Send(SCI_GOTOLINE, 99);
    EXPECT_EQ(Send(SCI_GETCURRENTPOS), 4);
    EXPECT_EQ(Send(SCI_LINEFROMPOSITION, static_cast<uptr_t>(huge)), 1);
    EXPECT_EQ(Send(SCI_MARKERADD, 99, 1), -1);
    EXPECT_EQ(Send(SCI_GETLINE, 99, reinterpret_cast<sptr_t>(buffer)), 0);
    // The stored selection is empty at the end of the text, position 6.
    Send(SCI_SETSEL, static_cast<uptr_t>(-9), huge);
    EXPECT_EQ(Sel(), std::make_pair(sptr_t{6}, sptr_t{6}));
    EXPECT_EQ(Send(2999, 1, 2), 0) << "unknown numbers answer 0";
    EXPECT_EQ(Send(SCI_GETSTATUS), 0);
    // With a buffer size of 1, only the NUL fits, so nothing is copied and the call returns 0.
    EXPECT_EQ(Send(SCI_GETTEXT, 1, reinterpret_cast<sptr_t>(buffer)), 0);
    EXPECT_STREQ(buffer, "");
}
TEST_F(CodeEdit, EdgeArgumentsInAnyOrderKeepTheTextSound)
{
    // Every message that takes numbers only, with arguments at and past the edges,
    // in a fixed pseudo-random order: the text's lines and positions stay in step.
    const UINT messages[] = {SCI_CLEARDOCUMENTSTYLE,
                             SCI_GETSTYLEAT,
                             SCI_REDO,
                             SCI_SELECTALL,
                             SCI_SETSAVEPOINT,
                             SCI_GOTOLINE,
                             SCI_GOTOPOS,
                             SCI_CONVERTEOLS,
                             SCI_SETEOLMODE,
                             SCI_SETTABWIDTH,
                             SCI_MARKERDEFINE,
                             SCI_MARKERSETBACK,
                             SCI_MARKERADD,
                             SCI_MARKERDELETE,
                             SCI_MARKERDELETEALL,
                             SCI_MARKERGET,
                             SCI_MARKERNEXT,
                             SCI_MARKERPREVIOUS,
                             SCI_STYLESETFORE,
                             SCI_STYLESETBOLD,
                             SCI_STYLESETSIZE,
                             SCI_INDICSETSTYLE,
                             SCI_INDICSETALPHA,
                             SCI_SETINDENT,
                             SCI_SETLINEINDENTATION,
                             SCI_GETLINEINDENTATION,
                             SCI_GETLINEINDENTPOSITION,
                             SCI_GETCOLUMN,
                             SCI_SETCURRENTPOS,
                             SCI_SETSEL,
                             SCI_LINEFROMPOSITION,
                             SCI_POSITIONFROMLINE,
                             SCI_UNDO,
                             SCI_CUT,
                             SCI_PASTE,
                             SCI_CLEAR,
                             SCI_EMPTYUNDOBUFFER,
                             SCI_SETOVERTYPE,
                             SCI_SETTARGETSTART,
                             SCI_SETTARGETEND,
                             SCI_TARGETFROMSELECTION,
                             SCI_SETSEARCHFLAGS,
                             SCI_TOGGLEFOLD,
                             SCI_SETMARGINWIDTHN,
                             SCI_SETMARGINMASKN,
                             SCI_SETMARGINSENSITIVEN,
                             SCI_LINELENGTH,
                             SCI_BRACEHIGHLIGHT,
                             SCI_BRACEMATCH,
                             SCI_SETMODEVENTMASK,
                             SCI_SETINDICATORCURRENT,
                             SCI_INDICATORFILLRANGE,
                             SCI_INDICATORCLEARRANGE,
                             SCI_SETLEXER,
                             SCI_COLOURISE,
                             SCI_GETLINEENDPOSITION};
    // The text mixes an unclosed comment, braces, a tab, a string and a number, so lexer and brace
    // messages have something to work on.
    SetText("int a; /* x\r\n{ b }\r\n\t\"s\" 12\r\n");
    // A fixed seed repeats the same message and argument sequence on every run, so a failing round
    // can be reproduced.
    uint32_t seed = 12345;
    // A linear congruential step that wraps modulo 2^32. It returns the top 24 bits, because the
    // low bits of such a generator repeat with short periods.
    const auto next = [&seed]
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 4000; ++round)
    {
        const sptr_t length = Send(SCI_GETLENGTH);
        const sptr_t lines = Send(SCI_GETLINECOUNT);
        // The edges are recomputed each round because the text changes. There are 11 of them,
        // hence the modulo 11 below.
        const sptr_t edges[] = {-1,        0,     1,        length - 1, length, length + 1,
                                lines - 1, lines, LONG_MAX, LONG_MIN,   3};
        const UINT m = messages[next() % (sizeof messages / sizeof messages[0])];
        // Both arguments are drawn from the same edge list. Negative values reach wParam as huge
        // unsigned numbers.
        Send(m, static_cast<uptr_t>(edges[next() % 11]), edges[next() % 11]);
        // Rounds 0, 97, 194 and so on also edit through the keyboard at a random position from 0
        // to the length. Enter, A and Backspace run the typing paths between the message calls.
        if (round % 97 == 0)
        {
            Send(SCI_GOTOPOS, static_cast<uptr_t>(next() % static_cast<uint32_t>(length + 1)));
            Keys({VK_RETURN, 'A', VK_BACK});
        }
        // The line starts and ends stay inside the text and in order.
        const sptr_t n = Send(SCI_GETLENGTH);
        const sptr_t count = Send(SCI_GETLINECOUNT);
        ASSERT_GE(count, 1);
        // Line starts must strictly increase from -1, and no line may end past the text. Together
        // with the caret and selection checks, this shows the line index still matches the text.
        sptr_t previous = -1;
        for (sptr_t line = 0; line < count; ++line)
        {
            const sptr_t start = Send(SCI_POSITIONFROMLINE, static_cast<uptr_t>(line));
            ASSERT_GT(start, previous) << "round " << round << " message " << m;
            ASSERT_LE(Send(SCI_GETLINEENDPOSITION, static_cast<uptr_t>(line)), n);
            previous = start;
        }
        ASSERT_LE(Send(SCI_GETCURRENTPOS), n);
        ASSERT_LE(Send(SCI_GETSELECTIONEND), n);
        // Painting every round makes the drawing code run against whatever state the message left.
        UpdateWindow(m_host);
    }
}
} // namespace
