/*
 * Tests the dialog manager: building a dialog from a DialogTemplate in dialog units, keyboard
 * navigation with Tab, arrows, Enter, Escape and underlined letters, default buttons, modal runs
 * and the item helper functions. TestProc logs what the dialog procedure sees into g_log. It ends
 * the dialog on IDOK or IDCANCEL with the id times 100 unless endOnOkCancel has been cleared. The
 * Dialog fixture resets g_log in SetUp, Open creates a modeless dialog and pumps, and TearDown
 * destroys every dialog still alive. Key presses a key, with Shift if asked, then runs
 * probe::PumpDialog, so navigation has happened before the test checks.
 */
#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace
{
// One WM_COMMAND: the control id from LOWORD(wParam) and the notification code from
// HIWORD(wParam).
struct Command
{
    int id;
    int code;
};

// What the test dialog procedure saw.
struct DialogLog
{
    std::vector<Command> commands;
    std::vector<DRAWITEMSTRUCT> draws;
    // The lParam that WM_INITDIALOG carried, which is the param given to Open or
    // DialogBoxIndirectParam.
    LPARAM initParam = 0;
    // The control that WM_INITDIALOG proposes for the focus, taken from its wParam.
    HWND initFocus = nullptr;
    // Written only for dialogs that have an owner. ModalProc reuses this field to record the
    // owner's state from inside the modal loop.
    bool ownerEnabledAtInit = true;
    // What TestProc returns to WM_INITDIALOG. TRUE lets the dialog give the focus to initFocus.
    INT_PTR initAnswer = TRUE;
    // Tests that count commands set this to false so the dialog stays open after OK or Cancel.
    bool endOnOkCancel = true;
};

// Reset to a fresh DialogLog in SetUp, and again in each round of the modal test.
DialogLog g_log;

INT_PTR TestProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        g_log.initParam = lParam;
        g_log.initFocus = reinterpret_cast<HWND>(wParam);
        // Dialogs without an owner leave ownerEnabledAtInit at its default of true.
        if (HWND owner = GetWindow(dlg, GW_OWNER))
            g_log.ownerEnabledAtInit = IsWindowEnabled(owner) != FALSE;
        return g_log.initAnswer;
    case WM_COMMAND:
        g_log.commands.push_back({LOWORD(wParam), HIWORD(wParam)});
        if (g_log.endOnOkCancel && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL))
            EndDialog(dlg, LOWORD(wParam) * 100);
        return TRUE;
    case WM_DRAWITEM:
        g_log.draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    default:
        return FALSE;
    }
}

// Style shared by the tab-stop controls in these templates.
constexpr DWORD kBtn = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Tab stops: the check box, the hidden button, the push button, a radio group A..C, the default
// button OK and Cancel.
constexpr int kCheck = 10, kHidden = 11, kPush = 12, kRadioA = 20, kRadioB = 21, kRadioC = 22, kLabel = 30;
// An item of an unknown class, and an id no control has.
constexpr int kNoSuchClass = 99, kMissing = 999;

// WS_GROUP on the check box, radio A and OK splits the controls into three groups: check, hidden,
// label and push; A to C; OK and Cancel. The hidden button is a tab stop but lacks WS_VISIBLE, and
// the label is not a tab stop.
DialogTemplate Sample()
{
    return DialogTemplate{
        WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 10, 20, 200, 120, u"Sample", u"MS Sans Serif", 8,
        {
            {u"Button", kCheck, u"Check", kBtn | BS_AUTOCHECKBOX | WS_GROUP, 0, 5, 5, 60, 10},
            {u"Button", kHidden, u"Hidden", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 5, 50, 14},
            {u"Static", kLabel, u"Label", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 20, 60, 8},
            {u"Button", kPush, u"Push", kBtn | BS_PUSHBUTTON, 0, 5, 30, 50, 14},
            {u"Button", kRadioA, u"A", kBtn | BS_AUTORADIOBUTTON | WS_GROUP, 0, 5, 50, 40, 10},
            {u"Button", kRadioB, u"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 62, 40, 10},
            {u"Button", kRadioC, u"C", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 74, 40, 10},
            {u"Button", IDOK, u"OK", kBtn | BS_DEFPUSHBUTTON | WS_GROUP, 0, 90, 100, 50, 14},
            {u"Button", IDCANCEL, u"Cancel", kBtn | BS_PUSHBUTTON, 0, 145, 100, 50, 14},
        }};
}

void Key(HWND dlg, UINT vk, bool shift = false)
{
    if (shift)
        gf::testing::KeyDown(VK_SHIFT);
    gf::testing::PressKey(vk);
    if (shift)
        gf::testing::KeyUp(VK_SHIFT);
    // Pumps only after every key has been sent, so the Shift state around the key is already
    // settled.
    probe::PumpDialog(dlg);
}

class Dialog : public probe::Fixture
{
protected:
    void SetUp() override
    {
        probe::Fixture::SetUp();
        g_log = DialogLog{};
        gf::ui::RegisterControlClasses();
    }
    void TearDown() override
    {
        for (HWND h : m_dialogs)
            if (IsWindow(h))
                DestroyWindow(h);
        probe::Fixture::TearDown();
    }
    HWND Open(const DialogTemplate& t, HWND parent = nullptr, LPARAM param = 0)
    {
        HWND dlg = CreateDialogIndirectParam(nullptr, &t, parent, TestProc, param);
        EXPECT_NE(dlg, nullptr);
        m_dialogs.push_back(dlg);
        gf::testing::RunUntilIdle();
        return dlg;
    }
    std::vector<HWND> m_dialogs;
};

// The test takes size 8 to mean a font created with height -11. The width unit is the alphabet's
// average width rounded to the nearest pixel: an extent of 260 pixels gives (260 + 26) / 52 = 5.
// The height unit is the font's tmHeight.
TEST_F(Dialog, BaseUnitsComeFromTheMeasuredAlphabetNotTheAverageCharWidth)
{
    const SIZE units = gf::ui::DialogBaseUnits(u"MS Sans Serif", 8);
    HDC dc = GetDC(nullptr);
    HFONT font = CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0,
                            u"MS Sans Serif");
    HGDIOBJ old = SelectObject(dc, font);
    SIZE alphabet{};
    GetTextExtentPoint32(dc, u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", 52, &alphabet);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(nullptr, dc);
    EXPECT_EQ(units.cx, (alphabet.cx + 26) / 52);
    EXPECT_EQ(units.cy, tm.tmHeight);
    EXPECT_GT(units.cx, 3);
    EXPECT_GT(units.cy, 8);
    // A bigger font gives bigger units.
    const SIZE big = gf::ui::DialogBaseUnits(u"MS Sans Serif", 16);
    EXPECT_GT(big.cx, units.cx);
    EXPECT_GT(big.cy, units.cy);
}

TEST_F(Dialog, ControlsSitAtThePixelsTheirDialogUnitsGive)
{
    const DialogTemplate t = Sample();
    HWND dlg = Open(t);
    const SIZE u = gf::ui::DialogBaseUnits(u"MS Sans Serif", 8);
    // Rounds to the nearest pixel. Horizontal dialog units are quarters of the base width and
    // vertical ones are eighths of the base height: x = 5 with a base of 6 gives (30 + 2) / 4 = 8.
    auto px = [](int v, int base, int div) { return (v * base + div / 2) / div; };
    RECT client;
    GetClientRect(dlg, &client);
    EXPECT_EQ(client.right, px(200, u.cx, 4));
    EXPECT_EQ(client.bottom, px(120, u.cy, 8));
    for (const DialogItemTemplate& item : t.items)
    {
        SCOPED_TRACE(item.id);
        HWND h = GetDlgItem(dlg, item.id);
        ASSERT_NE(h, nullptr);
        RECT r;
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, px(item.x, u.cx, 4));
        EXPECT_EQ(r.top, px(item.y, u.cy, 8));
        EXPECT_EQ(r.right - r.left, px(item.cx, u.cx, 4));
        EXPECT_EQ(r.bottom - r.top, px(item.cy, u.cy, 8));
        RECT mapped{item.x, item.y, item.x + item.cx, item.y + item.cy};
        // MapDialogRect must agree with where the dialog actually placed each control.
        MapDialogRect(dlg, &mapped);
        EXPECT_EQ(mapped.left, r.left);
        EXPECT_EQ(mapped.top, r.top);
        EXPECT_EQ(SendMessage(h, WM_GETFONT, 0, 0), SendMessage(dlg, WM_GETFONT, 0, 0)) << "the template font";
    }
    EXPECT_NE(SendMessage(dlg, WM_GETFONT, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(g_log.initFocus, GetDlgItem(dlg, kCheck)) << "WM_INITDIALOG names the first tab stop";
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, kCheck)) << "it takes the focus when WM_INITDIALOG answers TRUE";
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

// Starting from the check box, Tab skips the hidden button and the label and enters the radio
// group only at A, which is its one tab stop, then wraps round. Once the hidden button is shown
// and Push is disabled, Tab runs check, hidden, A.
TEST_F(Dialog, TabFollowsTemplateOrderSkippingHiddenAndDisabledStops)
{
    HWND dlg = Open(Sample());
    auto focusId = [] { return GetDlgCtrlID(GetFocus()); };
    ASSERT_EQ(focusId(), kCheck);
    std::vector<int> forward;
    for (int i = 0; i < 5; ++i)
    {
        Key(dlg, VK_TAB);
        forward.push_back(focusId());
    }
    EXPECT_EQ(forward, (std::vector<int>{kPush, kRadioA, IDOK, IDCANCEL, kCheck}));
    Key(dlg, VK_TAB, true);
    EXPECT_EQ(focusId(), IDCANCEL) << "Shift+Tab goes back round";
    ShowWindow(GetDlgItem(dlg, kHidden), SW_SHOW);
    EnableWindow(GetDlgItem(dlg, kPush), FALSE);
    SetFocus(GetDlgItem(dlg, kCheck));
    Key(dlg, VK_TAB);
    EXPECT_EQ(focusId(), kHidden);
    Key(dlg, VK_TAB);
    EXPECT_EQ(focusId(), kRadioA);
}

// The arrows wrap round within the group of A, B and C, in both directions. The auto radio that
// the focus lands on becomes the only checked one.
TEST_F(Dialog, ArrowsMoveInsideTheGroupAndCheckAutoRadios)
{
    HWND dlg = Open(Sample());
    SetFocus(GetDlgItem(dlg, kRadioA));
    struct Case
    {
        UINT vk;
        int focus;
    };
    const Case cases[] = {
        {VK_DOWN, kRadioB}, {VK_DOWN, kRadioC}, {VK_DOWN, kRadioA}, {VK_UP, kRadioC}, {VK_LEFT, kRadioB}};
    for (const Case& c : cases)
    {
        Key(dlg, c.vk);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
        for (int id : {kRadioA, kRadioB, kRadioC})
            EXPECT_EQ(IsDlgButtonChecked(dlg, id), id == c.focus ? BST_CHECKED : BST_UNCHECKED) << id;
    }
}

// With the dialog kept open, each key must produce exactly one BN_CLICKED, from the button that
// the focus and the key pick.
TEST_F(Dialog, EnterPressesTheFocusedOrDefaultButtonAndEscCancels)
{
    g_log.endOnOkCancel = false;
    HWND dlg = Open(Sample());
    struct Case
    {
        int focus;
        UINT vk;
        int command;
    };
    const Case cases[] = {
        {kCheck, VK_RETURN, IDOK},      // a check box: the default button
        {kPush, VK_RETURN, kPush},        // a push button presses itself
        {IDCANCEL, VK_RETURN, IDCANCEL},
        {kCheck, VK_ESCAPE, IDCANCEL},
        {kRadioA, VK_ESCAPE, IDCANCEL},
    };
    for (const Case& c : cases)
    {
        g_log.commands.clear();
        SetFocus(GetDlgItem(dlg, c.focus));
        Key(dlg, c.vk);
        ASSERT_EQ(g_log.commands.size(), 1u) << c.focus;
        EXPECT_EQ(g_log.commands[0].id, c.command);
        EXPECT_EQ(g_log.commands[0].code, BN_CLICKED);
    }
    // A new default button; a disabled one is not pressed.
    SendMessage(dlg, DM_SETDEFID, kPush, 0);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, kPush), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    g_log.commands.clear();
    SetFocus(GetDlgItem(dlg, kCheck));
    Key(dlg, VK_RETURN);
    ASSERT_EQ(g_log.commands.size(), 1u);
    EXPECT_EQ(g_log.commands[0].id, kPush);
    // A disabled default button is not pressed by Enter, and nothing else is pressed in its place.
    EnableWindow(GetDlgItem(dlg, kPush), FALSE);
    g_log.commands.clear();
    SetFocus(GetDlgItem(dlg, kCheck));
    Key(dlg, VK_RETURN);
    EXPECT_TRUE(g_log.commands.empty());
}

TEST_F(Dialog, AButtonHiddenOrDisabledWithTheFocusHandsItOnAndEnterNeverPressesIt)
{
    g_log.endOnOkCancel = false;
    struct Case
    {
        const char* what;
        int button;                // focused, then taken away
        bool hide;                 // hidden, else disabled
        int focusAfter;            // the control that takes the focus
        std::vector<int> enter;    // what Enter then presses
    };
    const Case cases[] = {
        // Push is followed by the radio group's checked choice (A), which is no button:
        // Enter presses the default button.
        {"Push hidden", kPush, true, kRadioA, {IDOK}},
        {"Push disabled", kPush, false, kRadioA, {IDOK}},
        // OK (the default) is followed by Cancel, which took the focus without being
        // chosen: Enter presses the default, which is gone, so nothing.
        {"OK hidden", IDOK, true, IDCANCEL, {}},
        {"OK disabled", IDOK, false, IDCANCEL, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh dialog for each case, because hiding or disabling a control changes the dialog
        // for any case that follows.
        HWND dlg = Open(Sample());
        HWND button = GetDlgItem(dlg, c.button);
        SetFocus(button);
        if (c.hide)
            ShowWindow(button, SW_HIDE);
        else
            EnableWindow(button, FALSE);
        EXPECT_EQ(GetFocus(), GetDlgItem(dlg, c.focusAfter));
        g_log.commands.clear();
        Key(dlg, VK_RETURN);
        Key(dlg, VK_RETURN);
        std::vector<int> pressed;
        for (const Command& command : g_log.commands)
            pressed.push_back(command.id);
        // Enter is pressed twice, so the expected list is doubled; the second press shows the
        // first press changed nothing.
        std::vector<int> twice = c.enter;
        twice.insert(twice.end(), c.enter.begin(), c.enter.end());
        EXPECT_EQ(pressed, twice);
        // Once the user moves the focus himself, a button he lands on presses itself.
        if (c.focusAfter == IDCANCEL)
        {
            // Shift+Tab and then Tab bring the focus back to Cancel by a move of the user's own,
            // after which Enter presses Cancel.
            Key(dlg, VK_TAB, true);
            Key(dlg, VK_TAB);
            ASSERT_EQ(GetFocus(), GetDlgItem(dlg, IDCANCEL));
            g_log.commands.clear();
            Key(dlg, VK_RETURN);
            ASSERT_EQ(g_log.commands.size(), 1u);
            EXPECT_EQ(g_log.commands[0].id, IDCANCEL);
        }
        DestroyWindow(dlg);
    }
}

// Escape still sends IDCANCEL when the Cancel button is hidden.
TEST_F(Dialog, EscapeCancelsThroughAHiddenCancelButton)
{
    g_log.endOnOkCancel = false;
    HWND dlg = Open(Sample());
    ShowWindow(GetDlgItem(dlg, IDCANCEL), SW_HIDE);
    SetFocus(GetDlgItem(dlg, kPush));
    Key(dlg, VK_ESCAPE);
    ASSERT_EQ(g_log.commands.size(), 1u);
    EXPECT_EQ(g_log.commands[0].id, IDCANCEL);
}

TEST_F(Dialog, ArrowsClickPlainRadioButtonsSoTheDialogChecksThem)
{
    // Radio buttons the dialog checks itself: moving onto one clicks it, and the
    // dialog hears of it as it would of a click.
    DialogTemplate t = Sample();
    // Only the button type changes to BS_RADIOBUTTON. The other style bits, including WS_GROUP on
    // A, are kept.
    for (DialogItemTemplate& item : t.items)
        if (item.id >= kRadioA && item.id <= kRadioC)
            item.style = (item.style & ~BS_TYPEMASK) | BS_RADIOBUTTON;
    HWND dlg = Open(t);
    SetFocus(GetDlgItem(dlg, kRadioA));
    for (const auto& [vk, id] : {std::pair{VK_DOWN, kRadioB}, std::pair{VK_RIGHT, kRadioC}, std::pair{VK_UP, kRadioB}})
    {
        g_log.commands.clear();
        Key(dlg, vk);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
        ASSERT_EQ(g_log.commands.size(), 1u) << id;
        EXPECT_EQ(g_log.commands[0].id, id);
        EXPECT_EQ(g_log.commands[0].code, BN_CLICKED);
    }
    // A group of other controls is only walked.
    SetFocus(GetDlgItem(dlg, IDOK));
    g_log.commands.clear();
    Key(dlg, VK_RIGHT);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
    EXPECT_TRUE(g_log.commands.empty());
}

// A single-line box and a multiline box without ES_WANTRETURN let Enter reach the default OK. The
// ES_WANTRETURN box keeps the key and takes a new line instead.
TEST_F(Dialog, EnterStaysInABoxThatWantsReturn)
{
    g_log.endOnOkCancel = false;
    constexpr int kLine = 40, kLines = 41, kNotes = 42;
    DialogTemplate t = Sample();
    t.items.push_back({u"Edit", kLine, u"", kBtn | ES_AUTOHSCROLL, 0, 70, 30, 60, 12});
    t.items.push_back({u"Edit", kLines, u"", kBtn | ES_MULTILINE, 0, 70, 45, 60, 30});
    t.items.push_back({u"Edit", kNotes, u"", kBtn | ES_MULTILINE | ES_WANTRETURN, 0, 135, 45, 60, 30});
    HWND dlg = Open(t);
    struct Case
    {
        int box;
        bool pressesOk; // else the box takes a new line
    };
    for (const Case& c : {Case{kLine, true}, Case{kLines, true}, Case{kNotes, false}})
    {
        SCOPED_TRACE(c.box);
        g_log.commands.clear();
        SetFocus(GetDlgItem(dlg, c.box));
        Key(dlg, VK_RETURN);
        std::vector<int> pressed;
        // Only BN_CLICKED counts, because the edit boxes send notifications of their own.
        for (const Command& k : g_log.commands)
            if (k.code == BN_CLICKED)
                pressed.push_back(k.id);
        EXPECT_EQ(pressed, c.pressesOk ? std::vector<int>{IDOK} : std::vector<int>{});
        char16_t text[16] = {};
        GetWindowText(GetDlgItem(dlg, c.box), text, 16);
        EXPECT_EQ(std::u16string(text).find(u'\n') != std::u16string::npos, !c.pressesOk);
    }
}

// Presses Tab and the key in lParam once the modal loop runs.
INT_PTR ModalProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Posting the message defers the key presses until the modal loop is running and pulling
    // messages.
    if (message == WM_INITDIALOG)
        PostMessage(dlg, WM_APP, lParam, 0);
    if (message == WM_APP)
    {
        // Read from inside the modal loop, while the dialog is running, so it shows the owner's
        // state during the run.
        g_log.ownerEnabledAtInit = IsWindowEnabled(GetWindow(dlg, GW_OWNER)) != FALSE;
        // Tab twice: past the push button to the radio buttons, where Enter is the default
        // button's (each key goes to the focus of the moment it is handled).
        gf::testing::PressKey(VK_TAB);
        gf::testing::PressKey(VK_TAB);
        gf::testing::PressKey(static_cast<UINT>(wParam));
        return TRUE;
    }
    // Everything else goes to TestProc, including WM_INITDIALOG, which records initParam, and the
    // OK and Cancel commands, which end the dialog with id * 100.
    return TestProc(dlg, message, wParam, lParam);
}

TEST_F(Dialog, AModalDialogDisablesItsOwnerAndReturnsTheEndValue)
{
    HWND owner = Make(nullptr, {0, 0, 300, 300});
    const DialogTemplate t = Sample();
    struct Case
    {
        UINT vk;
        INT_PTR result;
    };
    for (const Case& c : {Case{VK_RETURN, IDOK * 100}, Case{VK_ESCAPE, IDCANCEL * 100}})
    {
        g_log = DialogLog{};
        // The key is passed as the creation param, so it reaches ModalProc through WM_INITDIALOG
        // and the posted WM_APP.
        const INT_PTR result = DialogBoxIndirectParam(nullptr, &t, owner, ModalProc, c.vk);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(g_log.ownerEnabledAtInit);
        EXPECT_EQ(g_log.initParam, static_cast<LPARAM>(c.vk));
        // The owner is disabled during the run and enabled again once the dialog returns.
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    // A null template fails the call, which returns -1.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, nullptr, owner, ModalProc, 0), -1);
}

TEST_F(Dialog, AMissingControlClassFailsTheDialog)
{
    DialogTemplate t = Sample();
    t.items.push_back({u"NoSuchClass", kNoSuchClass, u"", WS_CHILD, 0, 0, 0, 10, 10});
    // One item whose class cannot be created makes the whole dialog creation return null.
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, &t, nullptr, TestProc, 0), nullptr);
}

TEST_F(Dialog, ItemTextAndNumbers)
{
    HWND dlg = Open(Sample());
    struct Case
    {
        const char16_t* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    };
    // Spaces around the digits are accepted, and an unsigned read rejects '-'. The unsigned range
    // ends at 4294967295 and the signed range runs from -2147483648 to 2147483647. Trailing
    // letters, empty text or a lone sign fail, and every failure returns 0.
    const Case cases[] = {
        {u"42", FALSE, TRUE, 42},
        {u"  17  ", FALSE, TRUE, 17},
        {u"-5", TRUE, TRUE, static_cast<UINT>(-5)},
        {u"-5", FALSE, FALSE, 0},
        {u"+8", TRUE, TRUE, 8},
        {u"4294967295", FALSE, TRUE, 4294967295u},
        {u"4294967296", FALSE, FALSE, 0},
        {u"2147483648", TRUE, FALSE, 0},
        {u"-2147483648", TRUE, TRUE, 0x80000000u},
        {u"12a", FALSE, FALSE, 0},
        {u"", FALSE, FALSE, 0},
        {u"-", TRUE, FALSE, 0},
    };
    for (const Case& c : cases)
    {
        ASSERT_TRUE(SetDlgItemText(dlg, kLabel, c.text));
        // Starts at 2, which is neither TRUE nor FALSE, so a call that never writes the flag is
        // caught.
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, kLabel, &ok, c.isSigned), c.value);
        EXPECT_EQ(ok, c.ok);
    }
    SetDlgItemInt(dlg, kLabel, static_cast<UINT>(-12), TRUE);
    char16_t buffer[16];
    // The returned length of 3 does not count the terminator.
    EXPECT_EQ(GetDlgItemText(dlg, kLabel, buffer, 16), 3u);
    EXPECT_EQ(std::u16string(buffer), u"-12");
    // For an id no control has, the call returns 0 and still empties the buffer.
    EXPECT_EQ(GetDlgItemText(dlg, kMissing, buffer, 16), 0u);
    EXPECT_EQ(buffer[0], 0);
    BOOL ok = TRUE;
    EXPECT_EQ(GetDlgItemInt(dlg, kMissing, &ok, FALSE), 0u);
    EXPECT_FALSE(ok);
}

TEST_F(Dialog, CheckHelpers)
{
    HWND dlg = Open(Sample());
    EXPECT_TRUE(CheckDlgButton(dlg, kCheck, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, kCheck), BST_CHECKED);
    EXPECT_FALSE(CheckDlgButton(dlg, kMissing, BST_CHECKED));
    // CheckRadioButton checks the chosen button and clears every other button in the id range.
    CheckRadioButton(dlg, kRadioA, kRadioC, kRadioC);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioA), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioC), BST_CHECKED);
    CheckRadioButton(dlg, kRadioA, kRadioC, kRadioB);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioB), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, kRadioC), BST_UNCHECKED);
}

// "&&" is a literal ampersand, so C is the underlined letter in "Fish && &Chips". The label's
// letter moves the focus on to the next control. A check box's letter moves the focus to it and
// flips it. Letters go into a focused edit box as typing unless Alt is held. A disabled control's
// letter, or a letter no control has, does nothing.
TEST_F(Dialog, AnUnderlinedLetterPressesItsControlWithAltOrWhereNoBoxTakesTyping)
{
    g_log.endOnOkCancel = false;
    constexpr int kEdit = 40, kNameEdit = 41, kNo = 42, kYes = 43, kOff = 44, kChips = 45, kKeep = 46;
    const DialogTemplate t{
        WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 10, 20, 220, 120, u"Keys", u"MS Sans Serif", 8,
        {
            {u"Edit", kEdit, u"", kBtn, 0, 5, 5, 100, 12},
            {u"Button", kKeep, u"&Keep", kBtn | BS_AUTOCHECKBOX, 0, 5, 20, 60, 10},
            {u"Static", -1, u"N&ame:", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 35, 30, 8},
            {u"Edit", kNameEdit, u"", kBtn, 0, 40, 35, 100, 12},
            {u"Button", kOff, u"&Delete", kBtn | BS_PUSHBUTTON | WS_DISABLED, 0, 5, 80, 50, 14},
            {u"Button", kChips, u"Fish && &Chips", kBtn | BS_PUSHBUTTON, 0, 60, 80, 50, 14},
            {u"Button", kNo, u"&No", kBtn | BS_PUSHBUTTON, 0, 115, 100, 50, 14},
            {u"Button", kYes, u"&Yes", kBtn | BS_DEFPUSHBUTTON, 0, 165, 100, 50, 14},
        }};
    HWND dlg = Open(t);
    struct Case
    {
        int focus;
        bool alt;
        UINT vk;
        int command; // 0: none
        int focusAfter;
        const char16_t* typed; // what the first box holds after
    };
    const Case cases[] = {
        {kYes, false, 'N', kNo, kYes, u""},
        {kYes, true, 'N', kNo, kYes, u""},
        {kYes, false, 'C', kChips, kYes, u""},
        {kEdit, false, 'N', 0, kEdit, u"n"},    // typing in a box
        {kEdit, true, 'N', kNo, kEdit, u""},    // Alt reaches the button from a box
        {kYes, false, 'K', kKeep, kKeep, u""},  // a check box takes the focus and flips
        {kYes, false, 'A', 0, kNameEdit, u""},  // a label hands the focus on
        {kYes, false, 'D', 0, kYes, u""},       // disabled
        {kYes, false, 'Q', 0, kYes, u""},       // nobody's letter
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.focus << (c.alt ? " Alt+" : " ") << char(c.vk));
        // The first box and the check box are reset, so each case starts from the same state.
        SetWindowText(GetDlgItem(dlg, kEdit), u"");
        CheckDlgButton(dlg, kKeep, BST_UNCHECKED);
        SetFocus(GetDlgItem(dlg, c.focus));
        g_log.commands.clear();
        if (c.alt)
            gf::testing::KeyDown(VK_MENU);
        Key(dlg, c.vk);
        if (c.alt)
            gf::testing::KeyUp(VK_MENU);
        // Pumps once more after Alt is released, so any message that follows the key has been
        // handled too.
        probe::PumpDialog(dlg);
        // The clicks among the notifications (the boxes report focus and changes too).
        std::vector<int> clicked;
        for (const Command& command : g_log.commands)
            if (command.code == BN_CLICKED)
                clicked.push_back(command.id);
        EXPECT_EQ(clicked, c.command ? std::vector<int>{c.command} : std::vector<int>{});
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focusAfter);
        EXPECT_EQ(IsDlgButtonChecked(dlg, kKeep), c.command == kKeep ? BST_CHECKED : BST_UNCHECKED);
        char16_t text[16] = {};
        GetWindowText(GetDlgItem(dlg, kEdit), text, 16);
        EXPECT_EQ(std::u16string(text), c.typed);
    }
}

// WM_CLOSE arrives as one IDCANCEL command. endOnOkCancel is left true, so TestProc calls
// EndDialog, yet the handle must still be a window afterwards.
TEST_F(Dialog, CloseSendsCancel)
{
    HWND dlg = Open(Sample());
    SendMessage(dlg, WM_CLOSE, 0, 0);
    ASSERT_EQ(g_log.commands.size(), 1u);
    EXPECT_EQ(g_log.commands[0].id, IDCANCEL);
    EXPECT_TRUE(IsWindow(dlg)) << "ending is the dialog procedure's business";
}
} // namespace
