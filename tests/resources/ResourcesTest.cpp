/*
 * Exercises dialog template 134 as a live dialog, and the message-box string table. The
 * Template134 fixture resets simulated input, creates the dialog from its template with
 * RecordingProc, shows it and pumps messages. Its tests then check control placement, tab order
 * and keys, while RecordingProc keeps the id of the last WM_COMMAND in g_pressed. TearDown
 * destroys the dialog and runs until idle before resetting input, so no pending message reaches
 * the next test.
 */
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/DialogTemplates.h"
#include "resources/StringTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Id of the last command RecordingProc saw; it is reset to 0 in SetUp and before each key case.
int g_pressed = 0;

// Returning TRUE for WM_INITDIALOG lets the dialog manager set the default focus; any other
// message except WM_COMMAND returns FALSE and gets default handling.
INT_PTR RecordingProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND)
    {
        g_pressed = LOWORD(wParam);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

// Drains the queue without blocking. Messages go through IsDialogMessage first, so Tab, Enter and
// Esc become focus moves and commands.
void Pump(HWND dlg)
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        if (!IsDialogMessage(dlg, &msg))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
}

class Template134 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        g_pressed = 0;
        const DialogTemplate* t = gf::res::FindDialogTemplate(134);
        ASSERT_NE(t, nullptr);
        m_dlg = CreateDialogIndirectParam(nullptr, t, nullptr, RecordingProc, 0);
        ASSERT_NE(m_dlg, nullptr);
        ShowWindow(m_dlg, SW_SHOW);
        Pump(m_dlg);
    }
    void TearDown() override
    {
        DestroyWindow(m_dlg);
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    HWND m_dlg = nullptr;
};

TEST_F(Template134, ControlsSitAtTheirMeasuredPixelPlaces)
{
    // "MS Sans Serif" 8 as measured in its substitute font.
    const SIZE u = gf::ui::DialogBaseUnits(u"MS Sans Serif", 8);
    // Converts dialog units to pixels with rounding: horizontal units are quarters of the base
    // width, vertical units eighths of the base height. With cx 6, x(217) = (1302 + 2) / 4 = 326.
    auto x = [&](int v) { return (v * u.cx + 2) / 4; };
    auto y = [&](int v) { return (v * u.cy + 4) / 8; };
    RECT client;
    GetClientRect(m_dlg, &client);
    EXPECT_EQ(client.right, x(217));
    EXPECT_EQ(client.bottom, y(101));
    struct Case
    {
        int id;
        const char16_t* cls;
        const char16_t* text;
        int l, t, w, h;
        bool visible;
    };
    const Case cases[] = {
        {IDCANCEL, u"Button", u"Cancel", 105, 80, 50, 14, true},
        {IDOK, u"Button", u"OK", 160, 80, 50, 14, true},
        {138, u"Button", u"Cancel", 7, 80, 50, 14, false},
        {209, u"Static", u"Static", 10, 34, 199, 37, true},
        {-1, u"Static", u"#128", 13, 9, 20, 20, true}, // the program's icon
        {205, u"Static", u"Static", 48, 9, 160, 21, true},
    };
    // The cases list the children in sibling order from the first child, and the walk must end
    // right after the last case.
    HWND child = GetWindow(m_dlg, GW_CHILD);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(GetDlgCtrlID(child), c.id) << "template order is z-order";
        RECT r;
        GetWindowRect(child, &r);
        // Maps the screen rectangle's two corners into the dialog's client coordinates.
        MapWindowPoints(nullptr, m_dlg, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, x(c.l));
        EXPECT_EQ(r.top, y(c.t));
        // Position and size are rounded separately, so the far edge is x(l) + x(w), which can
        // differ by one from x(l + w).
        EXPECT_EQ(r.right, x(c.l) + x(c.w));
        EXPECT_EQ(r.bottom, y(c.t) + y(c.h));
        char16_t text[32];
        GetWindowText(child, text, 32);
        EXPECT_EQ(std::u16string(text), c.text);
        EXPECT_EQ(IsWindowVisible(child) != FALSE, c.visible);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    EXPECT_EQ(child, nullptr);
    // OK has the default push-button style, which is why Enter reaches it when focus is on a
    // non-button control.
    EXPECT_EQ(GetWindowLong(GetDlgItem(m_dlg, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
}

TEST_F(Template134, TabOrderIsCancelOkThenTheThirdButton)
{
    // The third button starts hidden, and tab navigation skips hidden controls, so it is shown
    // before the order is walked.
    ShowWindow(GetDlgItem(m_dlg, IDC_MSGBOX_LEFT_BUTTON), SW_SHOW);
    SetFocus(GetNextDlgTabItem(m_dlg, nullptr, FALSE));
    std::vector<int> order{GetDlgCtrlID(GetFocus())};
    for (int i = 0; i < 3; ++i)
    {
        gf::testing::PressKey(VK_TAB);
        Pump(m_dlg);
        order.push_back(GetDlgCtrlID(GetFocus()));
    }
    // The start plus three Tab presses gives four entries; the last one wraps back to Cancel.
    EXPECT_EQ(order, (std::vector<int>{IDCANCEL, IDOK, IDC_MSGBOX_LEFT_BUTTON, IDCANCEL}));
}

TEST_F(Template134, EnterPressesOkAndEscCancels)
{
    struct Case
    {
        int focus;
        UINT vk;
        int pressed;
    };
    // With focus on the text or on OK, Enter gives IDOK; with focus on the Cancel push button,
    // Enter presses Cancel itself; Esc gives IDCANCEL.
    for (const Case& c : {Case{IDC_MSGBOX_TEXT, VK_RETURN, IDOK}, Case{IDOK, VK_RETURN, IDOK},
                          Case{IDOK, VK_ESCAPE, IDCANCEL}, Case{IDCANCEL, VK_RETURN, IDCANCEL}})
    {
        g_pressed = 0;
        SetFocus(GetDlgItem(m_dlg, c.focus));
        gf::testing::PressKey(c.vk);
        Pump(m_dlg);
        EXPECT_EQ(g_pressed, c.pressed) << c.focus << " " << c.vk;
    }
}

TEST(StringTable, MessageBoxButtonTexts)
{
    struct Case
    {
        UINT id;
        const char16_t* text;
    };
    for (const Case& c : {Case{267, u"&Abort"}, Case{268, u"&Cancel"}, Case{270, u"Don't ask this &question again."},
                          Case{275, u"&No"}, Case{277, u"&Ok"}, Case{281, u"&Yes"}, Case{282, u"Yes to &all"}})
    {
        ASSERT_NE(gf::res::FindString(c.id), nullptr) << c.id;
        EXPECT_EQ(std::u16string(gf::res::FindString(c.id)), c.text);
    }
    // Ids 267 to 282 form one unbroken block, and the neighbours 266 and 283 are absent.
    for (UINT id = 267; id <= 282; ++id)
        EXPECT_NE(gf::res::FindString(id), nullptr) << id;
    EXPECT_EQ(gf::res::FindString(266), nullptr);
    EXPECT_EQ(gf::res::FindString(283), nullptr);
    EXPECT_EQ(gf::res::FindDialogTemplate(1), nullptr);
}
} // namespace
