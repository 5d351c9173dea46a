/*
 * Tests the themed button and edit wrappers that a recording dialog puts on its children. For
 * buttons it covers the kind read from the original style, owner drawing, dialog codes, Enter and
 * arrow keys, clicks in radio groups, focus when a button is disabled, and the pixels of marks and
 * focus frames. A last test covers a read-only edit. Each fixture test builds the sample template
 * with two extra radio groups, creates the dialog in SetUp and destroys it in TearDown. Messages
 * are drained after each step so deferred painting and focus changes settle, and input is reset on
 * both sides so a key or click cannot leak between tests.
 */
#include "ThemedDialog.h"
#include "platform/base/Time.h"

#include "ui/controls/BlackButton.h"
#include "ui/controls/BlackEdit.h"
#include "ui/controls/Palette.h"

namespace
{
using themed::RecordingDlg;

// Two radio groups (the sample's radio, R2, R3 | S1, S2), its check box, push button, OK and Cancel.
constexpr int kR2 = 30, kR3 = 31, kS1 = 32, kS2 = 33;
// A read-only edit added to the sample.
constexpr int kFixedEdit = 40;

// Returns the sample dialog with four auto radio buttons spliced in, giving two groups to test
// against.
DialogTemplate Radios()
{
    DialogTemplate t = themed::Sample(WS_POPUP | WS_VISIBLE);
    // The buttons are inserted at position 3 rather than appended, which puts R2 and R3 in the
    // sample radio's group, as the arrow test relies on. S1 sets WS_GROUP, so it opens a second
    // group that S2 joins. The trailing numbers are the ex-style, then x, y, width and height in
    // dialog units.
    t.items.insert(t.items.begin() + 3,
                   {{u"Button", kR2, u"R2", themed::kChild | BS_AUTORADIOBUTTON, 0, 10, 57, 50, 10},
                    {u"Button", kR3, u"R3", themed::kChild | BS_AUTORADIOBUTTON, 0, 10, 69, 50, 10},
                    {u"Button", kS1, u"S1", themed::kChild | BS_AUTORADIOBUTTON | WS_GROUP, 0, 60, 57, 50, 10},
                    {u"Button", kS2, u"S2", themed::kChild | BS_AUTORADIOBUTTON, 0, 60, 69, 50, 10}});
    return t;
}

class BlackButton : public ::testing::Test
{
protected:
    // A fatal ASSERT here makes gtest skip the test body, so no test runs on a dialog that failed
    // to create. RunUntilIdle lets creation-time messages and the first paint finish before any
    // state or pixel is read.
    void SetUp() override
    {
        gf::testing::ResetInput();
        ASSERT_TRUE(m_dlg.CreateIndirect(&m_template));
        gf::testing::RunUntilIdle();
    }
    // The dialog is destroyed and the queue drained before input is reset, so nothing addressed to
    // the dead window is left for the next test.
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    // Gives null both for a missing control and for one whose wrapper is not a CBlackButton, which
    // is why tests ASSERT_NE before dereferencing.
    CBlackButton* Button(int id) { return dynamic_cast<CBlackButton*>(m_dlg.FindControl(id)); }
    // Declared before m_dlg so that it is built first; m_dlg takes its address during member
    // initialisation.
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
    for (const Case& c : {Case{themed::kPush, 0, 0, 0}, Case{themed::kCheck, 1, 0, 0}, Case{themed::kRadio, 0, 1, 0},
                          Case{IDOK, 0, 0, 1}})
    {
        CBlackButton* b = Button(c.id);
        ASSERT_NE(b, nullptr) << c.id;
        EXPECT_EQ(b->m_bCheckBox, c.check) << c.id;
        EXPECT_EQ(b->m_bRadio, c.radio) << c.id;
        EXPECT_EQ(b->m_bDefault, c.def) << c.id;
        // Whatever kind the control started as, its type bits in the low style bits now read
        // owner-drawn, so the wrapper paints every kind.
        EXPECT_EQ(GetWindowLong(*b, GWL_STYLE) & 0x1F, BS_OWNERDRAW);
        const LRESULT code = b->SendMessage(WM_GETDLGCODE);
        // Only OK (def 1) may report the default push button code; the plain push button must
        // instead report DLGC_UNDEFPUSHBUTTON to pass the check after next.
        EXPECT_EQ((code & DLGC_DEFPUSHBUTTON) != 0, c.def != 0) << c.id;
        EXPECT_EQ((code & DLGC_RADIOBUTTON) != 0, c.radio != 0) << c.id;
        // Only push buttons call themselves push buttons.
        EXPECT_EQ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0, !c.check && !c.radio) << c.id;
    }
}

TEST_F(BlackButton, EnterOnACheckBoxOrRadioButtonPressesTheDefaultButton)
{
    // Each id gets its own dialog because pressing OK hides it, which would spoil a shared dialog
    // for the next id.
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
        // IsDialogMessage must claim the key. The box's check state must not change, and the
        // dialog ending hidden is the sign that OK was pressed.
        EXPECT_TRUE(::IsDialogMessage(dlg, &enter));
        gf::testing::RunUntilIdle();
        EXPECT_EQ(box->SendMessage(BM_GETCHECK), before) << id << ": the box was pressed";
        EXPECT_FALSE(dlg.IsWindowVisible()) << id << ": OK was not pressed";
        dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
}

TEST_F(BlackButton, TheArrowsMoveToAndSelectTheNextChoiceOfTheGroup)
{
    // The first choice of each group is checked and the first group's head is focused, so the
    // arrows start from a known place.
    m_dlg.CheckDlgButton(themed::kRadio, BST_CHECKED);
    m_dlg.CheckDlgButton(kS1, BST_CHECKED);
    ::SetFocus(*Button(themed::kRadio));
    struct Case
    {
        UINT vk;
        int chosen;
    };
    // The first group is the sample's radio, R2 and R3; the arrows go round it.
    for (const Case& c : {Case{VK_DOWN, kR2}, Case{VK_RIGHT, kR3}, Case{VK_DOWN, themed::kRadio},
                          Case{VK_UP, kR3}, Case{VK_LEFT, kR2}})
    {
        SCOPED_TRACE(c.chosen);
        // The key goes to whatever has the focus now, so each case continues from the last. Down
        // from the radio reaches R2, right reaches R3, down wraps back to the radio, up wraps to
        // R3, and left steps back to R2.
        MSG key{::GetFocus(), WM_KEYDOWN, c.vk, 0, 0, {}};
        EXPECT_TRUE(::IsDialogMessage(m_dlg, &key));
        gf::testing::RunUntilIdle();
        EXPECT_EQ(::GetFocus(), Button(c.chosen)->m_hWnd);
        for (int id : {themed::kRadio, kR2, kR3})
            EXPECT_EQ(m_dlg.IsDlgButtonChecked(id), id == c.chosen ? 1u : 0u) << id;
        EXPECT_EQ(m_dlg.IsDlgButtonChecked(kS1), 1u) << "the other group keeps its choice";
    }
    // The box shows the choice: the mark fills the middle of the chosen one's circle.
    const gf::Pixels chosen = gf::testing::WindowPixels(*Button(kR2));
    const gf::Pixels left = gf::testing::WindowPixels(*Button(kR3));
    EXPECT_EQ(chosen.At(6, 8), RGB(30, 31, 32));
    EXPECT_NE(left.At(6, 8), RGB(30, 31, 32));
}

TEST_F(BlackButton, CheckMessages)
{
    // A push button ignores BM_SETCHECK: it returns 0 and still reads as unchecked.
    EXPECT_EQ(Button(themed::kPush)->SendMessage(BM_SETCHECK, BST_CHECKED), 0);
    EXPECT_EQ(Button(themed::kPush)->SendMessage(BM_GETCHECK), 0) << "a push button keeps no check";
    struct Case
    {
        WPARAM set;
        LRESULT got;
    };
    // The cases run in order and show the state collapsing to two values: indeterminate reads back
    // as 1. Then 7 reads 0 right after a 1, so the out-of-range value is taken as unchecked rather
    // than ignored.
    for (const Case& c : {Case{BST_CHECKED, 1}, Case{BST_UNCHECKED, 0}, Case{BST_INDETERMINATE, 1}, Case{7, 0}})
    {
        Button(themed::kCheck)->SendMessage(BM_SETCHECK, c.set);
        EXPECT_EQ(Button(themed::kCheck)->SendMessage(BM_GETCHECK), c.got) << c.set;
    }
}

TEST_F(BlackButton, ClicksToggleCheckBoxesAndClearTheRadioGroup)
{
    // Clicks at one point pair into double-clicks by the rule alone, not by the machine's speed.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    m_dlg.CheckDlgButton(kR2, BST_CHECKED);
    m_dlg.CheckDlgButton(kS1, BST_CHECKED);
    // A click on the group's first button clears R2, which comes later in the group. The click on
    // R3 below clears the first button, which comes earlier, while S1 in the other group keeps its
    // check throughout.
    gf::testing::Click(*Button(themed::kRadio), {3, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(themed::kRadio), 1u);
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(kR2), 0u);
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(kR3), 0u);
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(kS1), 1u) << "another group stays";
    gf::testing::Click(*Button(kR3), {3, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(themed::kRadio), 0u) << "backwards too";
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(kR3), 1u);
    gf::testing::Click(*Button(themed::kCheck), {3, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(themed::kCheck), 1u);
    // With the clock standing still, this second click at the same point pairs with the first into
    // a double click. It must still toggle the box back, and the focus must stay on it.
    gf::testing::Click(*Button(themed::kCheck), {3, 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(themed::kCheck), 0u);
    EXPECT_EQ(GetFocus(), Button(themed::kCheck)->m_hWnd);
}

TEST_F(BlackButton, ADisabledButtonPassesTheFocusOn)
{
    Button(themed::kPush)->SetFocus();
    // Disabling the focused push button must hand the focus to the next tab stop after it.
    // Disabling Cancel afterwards, which lacks the focus, must not move it.
    m_dlg.EnableItem(themed::kPush, FALSE);
    EXPECT_EQ(GetFocus(), GetNextDlgTabItem(m_dlg, GetDlgItem(m_dlg, themed::kPush), FALSE));
    HWND focus = GetFocus();
    m_dlg.EnableItem(IDCANCEL, FALSE);
    EXPECT_EQ(GetFocus(), focus) << "disabling another button leaves the focus alone";
}

TEST_F(BlackButton, PaintsTheCheckMarkAndTheBodyColours)
{
    m_dlg.CheckDlgButton(themed::kCheck, BST_CHECKED);
    gf::testing::RunUntilIdle();
    const gf::Pixels check = gf::testing::WindowPixels(*Button(themed::kCheck));
    // The box is 12 × 12 at (0, 2); the mark's first pixel is at (1 + 2, 3 + 3).
    EXPECT_EQ(check.At(3, 6), RGB(30, 31, 32));
    EXPECT_EQ(check.At(0, 2), RGB(30, 31, 32)) << "outline";
    // x = 20 in the top row lies past the 12-pixel box, where the panel colour shows.
    EXPECT_EQ(check.At(20, 0), gf::theme::kPanel);
    const gf::Pixels push = gf::testing::WindowPixels(*Button(IDCANCEL));
    EXPECT_EQ(push.At(2, 1), gf::theme::kFrame) << "a bottom-row button stands on the frame colour";
    EXPECT_EQ(push.At(2, 3), RGB(30, 31, 32)) << "body outline 3 pixels down";
}

TEST_F(BlackButton, CheckBoxesAndRadioButtonsShowWhereTheFocusIs)
{
    // The dotted frame inverts the panel around the caption: every other pixel of its edges.
    const COLORREF panel = gf::theme::kPanel, marked = RGB(255 - 132, 255 - 137, 255 - 150);
    for (int id : {themed::kCheck, themed::kRadio})
    {
        SCOPED_TRACE(id);
        CBlackButton* b = Button(id);
        ASSERT_NE(b, nullptr);
        ::SetFocus(*Button(themed::kPush));
        gf::testing::RunUntilIdle();
        const gf::Pixels before = gf::testing::WindowPixels(*b);
        // The caption area starts 6 pixels right of the 12-pixel box; the frame one pixel out.
        const int left = 12 + 6 - 1, right = before.width - 1, bottom = before.height - 1;
        for (POINT p : {POINT{left, 0}, POINT{right, 2}, POINT{left, bottom}})
            EXPECT_EQ(before.At(p.x, p.y), panel) << p.x << "," << p.y;
        ::SetFocus(*b);
        gf::testing::RunUntilIdle();
        const gf::Pixels focused = gf::testing::WindowPixels(*b);
        // Top, right and bottom edges: the whole frame shows inside the button.
        for (POINT p : {POINT{left, 0}, POINT{left + 2, 0}, POINT{right, 2}, POINT{left, bottom}})
            EXPECT_EQ(focused.At(p.x, p.y), marked) << p.x << "," << p.y;
        // (left + 1, 0) lies between two frame pixels, so it keeps the panel colour, which shows
        // the frame is dotted and not solid.
        EXPECT_EQ(focused.At(left + 1, 0), panel) << "dotted";
    }
}

TEST(BlackEdit, ReadOnlyEmulationKeepsFieldColoursAndRefusesInput)
{
    DialogTemplate t = themed::Sample(WS_POPUP | WS_VISIBLE);
    // A read-only edit with a client edge is appended, so the dialog gives it the edit wrapper.
    t.items.push_back({u"Edit", kFixedEdit, u"fixed", themed::kChild | ES_READONLY, WS_EX_CLIENTEDGE, 10, 110, 60, 12});
    RecordingDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    auto* edit = dynamic_cast<CBlackEdit*>(dlg.FindControl(kFixedEdit));
    ASSERT_NE(edit, nullptr);
    // The wrapper records ES_READONLY in m_bReadOnlyEmulation and clears the system flag. Typed
    // keys must then be refused, while SetItemText still changes the text.
    EXPECT_EQ(edit->m_bReadOnlyEmulation, 1);
    EXPECT_EQ(GetWindowLong(*edit, GWL_STYLE) & ES_READONLY, 0) << "the system state is cleared";
    SetFocus(*edit);
    gf::testing::PressKey('X');
    gf::testing::RunUntilIdle();
    EXPECT_EQ(dlg.GetItemText(kFixedEdit), u"fixed");
    dlg.SetItemText(kFixedEdit, u"set");
    EXPECT_EQ(dlg.GetItemText(kFixedEdit), u"set") << "the program can still set it";
    gf::testing::RunUntilIdle();
    const gf::Pixels px = gf::testing::WindowPixels(*edit);
    // (width - 2, height - 2) is just inside the client edge. It must show the field colour, not a
    // read-only colour, because the system style no longer says read-only.
    EXPECT_EQ(px.At(px.width - 2, px.height - 2), gf::theme::kField);
    dlg.DestroyWindow();
    gf::testing::RunUntilIdle();
}
} // namespace
