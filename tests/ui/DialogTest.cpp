#include "ProbeWindow.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <string>

namespace
{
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
    LPARAM initParam = 0;
    HWND initFocus = nullptr;
    bool ownerEnabledAtInit = true;
    INT_PTR initAnswer = TRUE;
    bool endOnOkCancel = true;
};

DialogLog g_log;

INT_PTR TestProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
        g_log.initParam = lParam;
        g_log.initFocus = reinterpret_cast<HWND>(wParam);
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

constexpr DWORD kBtn = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

// Tab stops 10, 11 (hidden), 12, a radio group 20..22, the default button 1 and Cancel 2.
DialogTemplate Sample()
{
    return DialogTemplate{
        WS_POPUP | WS_VISIBLE | DS_SETFONT, 0, 10, 20, 200, 120, u"Sample", u"MS Sans Serif", 8,
        {
            {u"Button", 10, u"Check", kBtn | BS_AUTOCHECKBOX | WS_GROUP, 0, 5, 5, 60, 10},
            {u"Button", 11, u"Hidden", WS_CHILD | WS_TABSTOP | BS_PUSHBUTTON, 0, 70, 5, 50, 14},
            {u"Static", 30, u"Label", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 5, 20, 60, 8},
            {u"Button", 12, u"Push", kBtn | BS_PUSHBUTTON, 0, 5, 30, 50, 14},
            {u"Button", 20, u"A", kBtn | BS_AUTORADIOBUTTON | WS_GROUP, 0, 5, 50, 40, 10},
            {u"Button", 21, u"B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 62, 40, 10},
            {u"Button", 22, u"C", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, 0, 5, 74, 40, 10},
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
        MapDialogRect(dlg, &mapped);
        EXPECT_EQ(mapped.left, r.left);
        EXPECT_EQ(mapped.top, r.top);
        EXPECT_EQ(SendMessage(h, WM_GETFONT, 0, 0), SendMessage(dlg, WM_GETFONT, 0, 0)) << "the template font";
    }
    EXPECT_NE(SendMessage(dlg, WM_GETFONT, 0, 0), 0);
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(g_log.initFocus, GetDlgItem(dlg, 10)) << "WM_INITDIALOG names the first tab stop";
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 10)) << "it takes the focus when WM_INITDIALOG answers TRUE";
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

TEST_F(Dialog, TabFollowsTemplateOrderSkippingHiddenAndDisabledStops)
{
    HWND dlg = Open(Sample());
    auto focusId = [] { return GetDlgCtrlID(GetFocus()); };
    ASSERT_EQ(focusId(), 10);
    std::vector<int> forward;
    for (int i = 0; i < 5; ++i)
    {
        Key(dlg, VK_TAB);
        forward.push_back(focusId());
    }
    EXPECT_EQ(forward, (std::vector<int>{12, 20, IDOK, IDCANCEL, 10}));
    Key(dlg, VK_TAB, true);
    EXPECT_EQ(focusId(), IDCANCEL) << "Shift+Tab goes back round";
    ShowWindow(GetDlgItem(dlg, 11), SW_SHOW);
    EnableWindow(GetDlgItem(dlg, 12), FALSE);
    SetFocus(GetDlgItem(dlg, 10));
    Key(dlg, VK_TAB);
    EXPECT_EQ(focusId(), 11);
    Key(dlg, VK_TAB);
    EXPECT_EQ(focusId(), 20);
}

TEST_F(Dialog, ArrowsMoveInsideTheGroupAndCheckAutoRadios)
{
    HWND dlg = Open(Sample());
    SetFocus(GetDlgItem(dlg, 20));
    struct Case
    {
        UINT vk;
        int focus;
    };
    const Case cases[] = {{VK_DOWN, 21}, {VK_DOWN, 22}, {VK_DOWN, 20}, {VK_UP, 22}, {VK_LEFT, 21}};
    for (const Case& c : cases)
    {
        Key(dlg, c.vk);
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), c.focus);
        for (int id : {20, 21, 22})
            EXPECT_EQ(IsDlgButtonChecked(dlg, id), id == c.focus ? BST_CHECKED : BST_UNCHECKED) << id;
    }
}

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
        {10, VK_RETURN, IDOK},      // a check box: the default button
        {12, VK_RETURN, 12},        // a push button presses itself
        {IDCANCEL, VK_RETURN, IDCANCEL},
        {10, VK_ESCAPE, IDCANCEL},
        {20, VK_ESCAPE, IDCANCEL},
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
    SendMessage(dlg, DM_SETDEFID, 12, 0);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, 12), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
    g_log.commands.clear();
    SetFocus(GetDlgItem(dlg, 10));
    Key(dlg, VK_RETURN);
    ASSERT_EQ(g_log.commands.size(), 1u);
    EXPECT_EQ(g_log.commands[0].id, 12);
    EnableWindow(GetDlgItem(dlg, 12), FALSE);
    g_log.commands.clear();
    SetFocus(GetDlgItem(dlg, 10));
    Key(dlg, VK_RETURN);
    EXPECT_TRUE(g_log.commands.empty());
}

// Presses Tab and the key in lParam once the modal loop runs.
INT_PTR ModalProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
        PostMessage(dlg, WM_APP, lParam, 0);
    if (message == WM_APP)
    {
        g_log.ownerEnabledAtInit = IsWindowEnabled(GetWindow(dlg, GW_OWNER)) != FALSE;
        // Tab twice: past the push button to the radio buttons, where Enter is the default
        // button's (each key goes to the focus of the moment it is handled).
        gf::testing::PressKey(VK_TAB);
        gf::testing::PressKey(VK_TAB);
        gf::testing::PressKey(static_cast<UINT>(wParam));
        return TRUE;
    }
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
        const INT_PTR result = DialogBoxIndirectParam(nullptr, &t, owner, ModalProc, c.vk);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(g_log.ownerEnabledAtInit);
        EXPECT_EQ(g_log.initParam, static_cast<LPARAM>(c.vk));
        EXPECT_TRUE(IsWindowEnabled(owner));
    }
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, nullptr, owner, ModalProc, 0), -1);
}

TEST_F(Dialog, AMissingControlClassFailsTheDialog)
{
    DialogTemplate t = Sample();
    t.items.push_back({u"NoSuchClass", 99, u"", WS_CHILD, 0, 0, 0, 10, 10});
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
        ASSERT_TRUE(SetDlgItemText(dlg, 30, c.text));
        BOOL ok = 2;
        EXPECT_EQ(GetDlgItemInt(dlg, 30, &ok, c.isSigned), c.value);
        EXPECT_EQ(ok, c.ok);
    }
    SetDlgItemInt(dlg, 30, static_cast<UINT>(-12), TRUE);
    char16_t buffer[16];
    EXPECT_EQ(GetDlgItemText(dlg, 30, buffer, 16), 3u);
    EXPECT_EQ(std::u16string(buffer), u"-12");
    EXPECT_EQ(GetDlgItemText(dlg, 999, buffer, 16), 0u);
    EXPECT_EQ(buffer[0], 0);
    BOOL ok = TRUE;
    EXPECT_EQ(GetDlgItemInt(dlg, 999, &ok, FALSE), 0u);
    EXPECT_FALSE(ok);
}

TEST_F(Dialog, CheckHelpers)
{
    HWND dlg = Open(Sample());
    EXPECT_TRUE(CheckDlgButton(dlg, 10, BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(dlg, 10), BST_CHECKED);
    EXPECT_FALSE(CheckDlgButton(dlg, 999, BST_CHECKED));
    CheckRadioButton(dlg, 20, 22, 22);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 20), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 22), BST_CHECKED);
    CheckRadioButton(dlg, 20, 22, 21);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 21), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dlg, 22), BST_UNCHECKED);
}

TEST_F(Dialog, CloseSendsCancel)
{
    HWND dlg = Open(Sample());
    SendMessage(dlg, WM_CLOSE, 0, 0);
    ASSERT_EQ(g_log.commands.size(), 1u);
    EXPECT_EQ(g_log.commands[0].id, IDCANCEL);
    EXPECT_TRUE(IsWindow(dlg)) << "ending is the dialog procedure's business";
}
} // namespace
