/*
 * Tests the combo box wrapper subclassed onto a drop-down combo added to the sample dialog:
 * auto-completion while keys are typed into its edit child, and the flat look painted by DrawFlat.
 * SetUp creates the dialog, subclasses the combo and fills it with three items. TearDown
 * unsubclasses before destroying the dialog, so the wrapper lets go of the window before it dies.
 */
#include "ThemedDialog.h"

#include "ui/controls/BlackComboBox.h"
#include "platform/ui/ControlsInternal.h"
#include "ui/controls/Palette.h"

#include <string>

namespace
{
using themed::RecordingDlg;

constexpr int kCombo = 50;

class BlackComboBox : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        m_template.items.push_back(
            {u"ComboBox", kCombo, u"", themed::kChild | WS_TABSTOP | CBS_DROPDOWN, 0, 10, 110, 80, 60});
        ASSERT_TRUE(m_dlg.CreateIndirect(&m_template));
        ASSERT_TRUE(m_combo.SubclassWindow(GetDlgItem(m_dlg, kCombo)));
        // Two items start with B, so a second letter has to choose between them.
        for (const char16_t* s : {u"Apple", u"Banana", u"Blueberry"})
            m_combo.AddString(s);
        gf::testing::RunUntilIdle();
    }
    void TearDown() override
    {
        m_combo.UnsubclassWindow();
        m_dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    std::u16string Text() { return gf::ui::detail::TextOf(m_combo); }
    DialogTemplate m_template = themed::Sample(WS_POPUP | WS_VISIBLE);
    RecordingDlg m_dlg{&m_template};
    CBlackComboBox m_combo;
};

TEST_F(BlackComboBox, TypingCompletesTheFirstMatchingItemWithTheAddedPartSelected)
{
    // A typed B arrives as lowercase b (see the next test); completion rewrites the text in the
    // item's case, while an unmatched x stays lowercase.
    m_combo.EnableAutoCompletion(TRUE);
    HWND edit = GetWindow(m_combo, GW_CHILD);
    ASSERT_NE(edit, nullptr);
    SetFocus(edit);
    gf::testing::PressKey('B');
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Text(), u"Banana");
    // The low word is the selection start and the high word its end: positions 1 to 6 select
    // "anana", so the next key replaces only the added part. Later, 2 to 9 select the part of
    // Blueberry after "Bl".
    EXPECT_EQ(m_combo.GetEditSel(), static_cast<DWORD>(MAKELONG(1, 6)));
    gf::testing::PressKey('L');
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Text(), u"Blueberry");
    EXPECT_EQ(m_combo.GetEditSel(), static_cast<DWORD>(MAKELONG(2, 9)));
    // With m_bDeleting set, the backspace removes only the selected completion and nothing is
    // completed again, leaving "Bl".
    m_combo.m_bDeleting = 1; // Backspace held: no completion
    gf::testing::PressKey(VK_BACK);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Text(), u"Bl");
    m_combo.m_bDeleting = 0;
    gf::testing::PressKey('X');
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Text(), u"Blx") << "no match keeps what was typed";
}

TEST_F(BlackComboBox, WithoutAutoCompletionTypingStaysAsTyped)
{
    SetFocus(GetWindow(m_combo, GW_CHILD));
    gf::testing::PressKey('B');
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Text(), u"b");
}

TEST_F(BlackComboBox, TheFlatLookHasItsFrameDarkButtonAndWhiteArrow)
{
    RECT client;
    m_combo.GetClientRect(&client);
    HDC hdc = GetDC(m_combo);
    // DrawFlat is called on a DC directly rather than through a paint message, so the test
    // controls the focus flag. m_nLastState is 1 for the normal look and 2 once m_bHasFocus is
    // set.
    m_combo.DrawFlat(CDC::FromHandle(hdc));
    ReleaseDC(m_combo, hdc);
    EXPECT_EQ(m_combo.m_nLastState, 1);
    const gf::Pixels px = gf::testing::WindowPixels(m_combo);
    EXPECT_EQ(px.At(0, 0), gf::theme::kComboFrame);
    const int right = client.right - 1; // inside the border
    // The drop button starts m_nButtonWidth back from the inner right edge, plus 2.
    const int left = right - m_combo.m_nButtonWidth + 2;
    EXPECT_EQ(px.At(left + 2, 3), gf::theme::kFrame) << "the dark drop button";
    // x0 and y0 are the arrow's top-left pixel, centred in the button and in the client height.
    // The tip lies two rows down and two columns in.
    const int x0 = (left + right - 4) / 2;
    const int y0 = (1 + client.bottom - 1 - 2) / 2;
    EXPECT_EQ(px.At(x0, y0), RGB(255, 255, 255)) << "the arrow's top row";
    EXPECT_EQ(px.At(x0 + 2, y0 + 2), RGB(255, 255, 255)) << "its tip";
    m_combo.m_bHasFocus = 1;
    hdc = GetDC(m_combo);
    m_combo.DrawFlat(CDC::FromHandle(hdc));
    ReleaseDC(m_combo, hdc);
    EXPECT_EQ(m_combo.m_nLastState, 2);
    EXPECT_EQ(gf::testing::WindowPixels(m_combo).At(left + 2, 3), gf::theme::kAccent) << "raised: the accent";
}
} // namespace
