#include "ThemedDialog.h"
#include "platform/base/Time.h"

#include "ui/controls/BlackButton.h"
#include "ui/controls/BlackEdit.h"
#include "ui/controls/Palette.h"

namespace
{
using themed::RecordingDlg;

// Two radio groups (12, 30, 31 | 32, 33), a check box 11, push buttons 10, OK and Cancel.
DialogTemplate Radios()
{
    DialogTemplate t = themed::Sample(WS_POPUP | WS_VISIBLE);
    t.items.insert(t.items.begin() + 3,
                   {{u"Button", 30, u"R2", themed::kChild | BS_AUTORADIOBUTTON, 0, 10, 57, 50, 10},
                    {u"Button", 31, u"R3", themed::kChild | BS_AUTORADIOBUTTON, 0, 10, 69, 50, 10},
                    {u"Button", 32, u"S1", themed::kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 60, 57, 50, 10},
                    {u"Button", 33, u"S2", themed::kChild | BS_AUTORADIOBUTTON, 0, 60, 69, 50, 10}});
    return t;
}

class BlackButton : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        ASSERT_TRUE(m_dlg.CreateIndirect(&m_template));
        gf::testing::RunUntilIdle();
    }
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    CBlackButton* Button(int id) { return dynamic_cast<CBlackButton*>(m_dlg.FindControl(id)); }
    DialogTemplate m_template = Radios();
    RecordingDlg m_dlg{&m_template};
};

TEST_F(BlackButton, KindsComeFromTheStyleAndTheControlBecomesOwnerDrawn)
{
    struct Case
    {
        int id;
        int check, radio, def;
    };
    for (const Case& c : {Case{10, 0, 0, 0}, Case{11, 1, 0, 0}, Case{12, 0, 1, 0}, Case{IDOK, 0, 0, 1}})
    {
        CBlackButton* b = Button(c.id);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->m_bCheckBox, c.check) << c.id;
        EXPECT_EQ(b->m_bRadio, c.radio) << c.id;
        EXPECT_EQ(b->m_bDefault, c.def) << c.id;
        EXPECT_EQ(GetWindowLong(*b, GWL_STYLE) & 0x1F, BS_OWNERDRAW);
        const LRESULT code = b->SendMessage(WM_GETDLGCODE);
        EXPECT_EQ((code & DLGC_DEFPUSHBUTTON) != 0, c.def != 0) << c.id;
        EXPECT_EQ((code & DLGC_RADIOBUTTON) != 0, c.radio != 0) << c.id;
        // Only push buttons call themselves push buttons.
        EXPECT_EQ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0, !c.check && !c.radio) << c.id;
    }
}

TEST_F(BlackButton, EnterOnACheckBoxOrRadioButtonPressesTheDefaultButton)
{
    for (int id : {11, 12})
    {
        RecordingDlg dlg{&m_template};
        ASSERT_TRUE(dlg.CreateIndirect(&m_template));
        gf::testing::RunUntilIdle();
        auto* box = dynamic_cast<CBlackButton*>(dlg.FindControl(id));
        ASSERT_NE(box, nullptr);
        const LRESULT before = box->SendMessage(BM_GETCHECK);
        ::SetFocus(*box);
        MSG enter{*box, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        EXPECT_TRUE(::IsDialogMessage(dlg, &enter));
        gf::testing::RunUntilIdle();
        EXPECT_EQ(box->SendMessage(BM_GETCHECK), before) << id << ": the box was pressed";
        EXPECT_FALSE(dlg.IsWindowVisible()) << id << ": OK was not pressed";
        dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
}

TEST_F(BlackButton, CheckMessages)
{
    EXPECT_EQ(Button(10)->SendMessage(BM_SETCHECK, BST_CHECKED), 0);
    EXPECT_EQ(Button(10)->SendMessage(BM_GETCHECK), 0) << "a push button keeps no check";
    struct Case
    {
        WPARAM set;
        LRESULT got;
    };
    for (const Case& c : {Case{BST_CHECKED, 1}, Case{BST_UNCHECKED, 0}, Case{BST_INDETERMINATE, 1}, Case{7, 0}})
    {
        Button(11)->SendMessage(BM_SETCHECK, c.set);
        EXPECT_EQ(Button(11)->SendMessage(BM_GETCHECK), c.got) << c.set;
    }
}

TEST_F(BlackButton, ClicksToggleCheckBoxesAndClearTheRadioGroup)
{
    // Clicks at one point pair into double-clicks by the rule alone, not by the machine's speed.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    m_dlg.CheckDlgButton(30, BST_CHECKED);
    m_dlg.CheckDlgButton(32, BST_CHECKED);
    gf::testing::Click(*Button(12), {3, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(12), 1u);
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(30), 0u);
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(31), 0u);
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(32), 1u) << "another group stays";
    gf::testing::Click(*Button(31), {3, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(12), 0u) << "backwards too";
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(31), 1u);
    gf::testing::Click(*Button(11), {3, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(11), 1u);
    gf::testing::Click(*Button(11), {3, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(11), 0u);
    EXPECT_EQ(GetFocus(), Button(11)->m_hWnd);
}

TEST_F(BlackButton, ADisabledButtonPassesTheFocusOn)
{
    Button(10)->SetFocus();
    m_dlg.EnableItem(10, FALSE);
    EXPECT_EQ(GetFocus(), GetNextDlgTabItem(m_dlg, GetDlgItem(m_dlg, 10), FALSE));
    HWND focus = GetFocus();
    m_dlg.EnableItem(IDCANCEL, FALSE);
    EXPECT_EQ(GetFocus(), focus) << "disabling another button leaves the focus alone";
}

TEST_F(BlackButton, PaintsTheCheckMarkAndTheBodyColours)
{
    m_dlg.CheckDlgButton(11, BST_CHECKED);
    gf::testing::RunUntilIdle();
    const gf::Pixels check = gf::testing::WindowPixels(*Button(11));
    // The box is 12 × 12 at (0, 2); the mark's first pixel is at (1 + 2, 3 + 3).
    EXPECT_EQ(check.At(3, 6), RGB(30, 31, 32));
    EXPECT_EQ(check.At(0, 2), RGB(30, 31, 32)) << "outline";
    EXPECT_EQ(check.At(20, 0), gf::theme::kPanel);
    const gf::Pixels push = gf::testing::WindowPixels(*Button(IDCANCEL));
    EXPECT_EQ(push.At(2, 1), gf::theme::kFrame) << "a bottom-row button stands on the frame colour";
    EXPECT_EQ(push.At(2, 3), RGB(30, 31, 32)) << "body outline 3 pixels down";
}

TEST(BlackEdit, ReadOnlyEmulationKeepsFieldColoursAndRefusesInput)
{
    DialogTemplate t = themed::Sample(WS_POPUP | WS_VISIBLE);
    t.items.push_back({u"Edit", 40, u"fixed", themed::kChild | ES_READONLY, WS_EX_CLIENTEDGE, 10, 110, 60, 12});
    RecordingDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    auto* edit = dynamic_cast<CBlackEdit*>(dlg.FindControl(40));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->m_bReadOnlyEmulation, 1);
    EXPECT_EQ(GetWindowLong(*edit, GWL_STYLE) & ES_READONLY, 0) << "the system state is cleared";
    SetFocus(*edit);
    gf::testing::PressKey('X');
    gf::testing::RunUntilIdle();
    EXPECT_EQ(dlg.GetItemText(40), u"fixed");
    dlg.SetItemText(40, u"set");
    EXPECT_EQ(dlg.GetItemText(40), u"set") << "the program can still set it";
    gf::testing::RunUntilIdle();
    const gf::Pixels px = gf::testing::WindowPixels(*edit);
    EXPECT_EQ(px.At(px.width - 2, px.height - 2), gf::theme::kField);
    dlg.DestroyWindow();
    gf::testing::RunUntilIdle();
}
} // namespace
