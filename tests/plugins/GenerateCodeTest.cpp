// The source generator's dialog: rows added, edited, moved and removed in the
// parameter panel, the preview box, and what Generate and Close store.
#include "PluginTestSupport.h"
#include "PrintCString.h"
#include "plugins/GenerateCode.h"

#include "flow/GraphConstants.h"
#include "platform/files/Profile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/TabStops.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a freshly created and shown generator dialog with its messages drained, so every
// test starts from a live dialog that has no rows yet.
class GenerateCodeDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resources have to be in place before Create, because the dialog is built from the
        // template that CGenerateCode::IDD names; ASSERT stops the test early if that template
        // does not load.
        gf::res::InstallResources();
        ASSERT_TRUE(dlg.Create(CGenerateCode::IDD));
        dlg.ShowWindow(SW_SHOW);
        gf::testing::RunUntilIdle();
    }
    void TearDown() override
    {
        // Removes any save prompt a test installed, so a later test never calls a lambda whose
        // captured locals no longer exist.
        CSourceGenerator::SetSavePrompt({});
        // Only destroys the window if it still exists, in case a test has already closed the
        // dialog.
        if (dlg.GetSafeHwnd())
            dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    // Sends WM_COMMAND the way a control would, with the control's handle as LPARAM. It then
    // drains messages, so the handler and anything it posted have run by the time Command returns.
    void Command(int id, int code = BN_CLICKED)
    {
        ::SendMessage(dlg, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(::GetDlgItem(dlg, id)));
        gf::testing::RunUntilIdle();
    }
    void Type(int type)
    {
        // SetCurSel sends no notification of its own, so the selection change is reported by hand
        // afterwards.
        dlg.m_cbType.SetCurSel(type);
        Command(IDC_GENCODE_CONTROL_TYPE, CBN_SELCHANGE);
    }
    void SetText(int id, const char16_t* text)
    {
        ::SetDlgItemText(dlg, id, text);
        // A multi-line edit reports typing, not text set by a program.
        if (::GetWindowLong(::GetDlgItem(dlg, id), GWL_STYLE) & ES_MULTILINE)
            Command(id, EN_CHANGE);
        gf::testing::RunUntilIdle();
    }
    void Radio(int id)
    {
        // Leaves exactly one of the three mode buttons checked, keeping the group consistent, and
        // then reports a click on the chosen one.
        for (int r : {IDC_GENCODE_NORMAL, IDC_GENCODE_CHECK_DISABLE, IDC_GENCODE_CHECK_ENABLE})
            ::CheckDlgButton(dlg, r, r == id ? BST_CHECKED : BST_UNCHECKED);
        Command(id);
    }
    CString Label(int row) { return dlg.m_wndRows.GetRowText(row); }

    // Declared before dlg, so the sandbox is built before the dialog and destroyed after it, and
    // its settings and data folders outlive the dialog.
    PluginSandbox sandbox; // private settings and data folders
    CGenerateCode dlg;
};
} // namespace

TEST_F(GenerateCodeDialog, AddNewNumbersSlidersAfterTheCurrentRow)
{
    EXPECT_EQ(dlg.m_nRowCount, 0);
    EXPECT_EQ(dlg.m_wndRows.GetRowCount(), 0) << "a fresh dialog shows no rows";
    for (int i = 0; i < 3; ++i)
        Command(IDC_GENCODE_ADD_NEW);
    // Three Add New clicks give three rows, and the last row added (index 2) is current with a
    // maximum of 100.
    EXPECT_EQ(dlg.m_nRowCount, 3);
    EXPECT_EQ(Label(0), CString(u"Slider 1"));
    EXPECT_EQ(Label(1), CString(u"Slider 1"));
    EXPECT_EQ(Label(2), CString(u"Slider 2"));
    EXPECT_EQ(dlg.m_wndRows.m_dMax[2], 100.0);
    EXPECT_EQ(dlg.m_wndRows.m_nCurrentRow, 2);
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dlg, IDC_GENCODE_INTERNAL_CLASS)))
        << "the internal class cannot be chosen";
}

TEST_F(GenerateCodeDialog, ListRowsCountTheirItemsAndCheckBoxesTheirMode)
{
    // A one-of-many row joins its items with '|' and takes the item count minus one as its
    // maximum: three items give 2, four give 3.
    Type(TYPE_ONEOFMANY);
    Command(IDC_GENCODE_ADD_NEW);
    EXPECT_EQ(Label(0), CString(u"Item One|Item Two|Item Three"));
    EXPECT_EQ(dlg.m_wndRows.m_dMax[0], 2.0);
    // The lines of the text box, separated by CRLF, become the row's items.
    SetText(IDC_GENCODE_TEXT, u"Item One\r\nItem Two\r\nItem Three\r\nItem Four");
    EXPECT_EQ(Label(0), CString(u"Item One|Item Two|Item Three|Item Four"));
    EXPECT_EQ(dlg.m_wndRows.m_dMax[0], 3.0);
    EXPECT_EQ(dlg.GetItemText(IDC_GENCODE_MAXIMUM_VALUE), CString(u"3"));

    const struct
    {
        int type;
        double special;
    } cases[] = {{TYPE_CHECKBOX, 3}, {TYPE_CHECKBOXDISABLENEXT, 1}, {TYPE_CHECKBOXDISABLENEXTUNTIL, 3}};
    for (const auto& c : cases)
    {
        Type(c.type);
        Command(IDC_GENCODE_ADD_NEW);
        const int row = dlg.m_nRowCount - 1;
        SetText(IDC_GENCODE_CHECK_COUNT, u"3");
        Radio(IDC_GENCODE_CHECK_ENABLE);
        EXPECT_EQ(dlg.m_wndRows.GetRowSpecial(row), c.special) << c.type;
        EXPECT_EQ(dlg.GetItemText(IDC_GENCODE_SPECIAL_VALUE), c.special == 1 ? CString(u"1") : CString(u"3"));
        Radio(IDC_GENCODE_CHECK_DISABLE);
        EXPECT_EQ(dlg.m_wndRows.GetRowSpecial(row), -c.special) << c.type;
    }
}

TEST_F(GenerateCodeDialog, MovingAndRemovingRowsLeavesTheNamesAtTheirPlaces)
{
    for (int i = 0; i < 3; ++i)
        Command(IDC_GENCODE_ADD_NEW);
    // The stored variable name is expected with an underscore where the typed name has a space.
    SetText(IDC_GENCODE_VARIABLE_NAME, u"third row");
    EXPECT_EQ(dlg.m_desc.variableNames[2], CString(u"third_row"));
    dlg.m_wndRows.SetValue(2, 42);
    // Up swaps row 2 with row 1. The value 42 and the labels travel with the row, but
    // variableNames[2] stays at index 2.
    Command(IDC_GENCODE_UP); // up
    EXPECT_EQ(dlg.m_wndRows.m_nCurrentRow, 1);
    EXPECT_EQ(dlg.m_wndRows.GetValue(1), 42.0);
    EXPECT_EQ(Label(1), CString(u"Slider 2"));
    EXPECT_EQ(Label(2), CString(u"Slider 1"));
    EXPECT_EQ(dlg.m_desc.variableNames[2], CString(u"third_row")) << "names stay with their positions";
    EXPECT_EQ(dlg.GetItemText(IDC_GENCODE_CURRENT_VALUE), CString(u"42"))
        << "the moved row's fields are loaded";

    // Removes the current row, row 1. The row that was below it moves up to index 1.
    Command(IDC_GENCODE_REMOVE);
    EXPECT_EQ(dlg.m_nRowCount, 2);
    EXPECT_EQ(Label(1), CString(u"Slider 1"));
    dlg.m_wndRows.SetCurrentRow(0);
    Command(IDC_GENCODE_REMOVE);
    Command(IDC_GENCODE_REMOVE);
    EXPECT_EQ(dlg.m_nRowCount, 0);
    // A fourth Remove runs with no rows left and must leave the count at zero.
    Command(IDC_GENCODE_REMOVE);
    EXPECT_EQ(dlg.m_nRowCount, 0) << "Remove with no rows changes nothing";
}

TEST_F(GenerateCodeDialog, ThePreviewBoxKeepsItsSizeWithinBounds)
{
    // A width of 5 is expected to come out as 20, and a height of 500 as 200.
    SetText(IDC_GENCODE_WIDTH, u"5");
    SetText(IDC_GENCODE_HEIGHT, u"500");
    EXPECT_EQ(dlg.m_PreviewNode.m_nWidth, 20);
    EXPECT_EQ(dlg.m_PreviewNode.m_nHeight, 200);
    SetText(IDC_GENCODE_TITLE, u"My Effect");
    EXPECT_EQ(dlg.m_PreviewNode.m_strName, CString(u"My Effect"));
    EXPECT_EQ(dlg.m_wndPreview.m_pNode, &dlg.m_PreviewNode);
}

TEST_F(GenerateCodeDialog, GenerateStoresThePlugInModeAndCloseStoresNothing)
{
    int asked = 0;
    CSourceGenerator::SetSavePrompt([&](const CString&, const CString&, const CString&, const CString& name,
                                        const CString&, CString&) {
        ++asked;
        EXPECT_EQ(name, CString(u"PluginTest"));
        // The hook counts its calls, checks the name it is given, and hands FALSE back to the
        // dialog.
        return FALSE;
    });
    // The setting is seeded with 7 so that a store of 0 shows. Reads use a default of 9, so a
    // missing entry cannot pass for either value.
    WriteProfileInt(u"Settings", u"Generator", 7);
    ::CheckDlgButton(dlg, IDC_GENCODE_DUMMY, BST_CHECKED); // dummy
    Command(IDOK);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(GetProfileInt(u"Settings", u"Generator", 9), 0u);
    EXPECT_TRUE(dlg.IsWindowVisible()) << "generating leaves the dialog open";
    EXPECT_TRUE(dlg.m_desc.helper) << "a dummy object is a helper";
    EXPECT_EQ(::IsDlgButtonChecked(dlg, IDC_GENCODE_HELPER_OBJECT), BST_CHECKED);

    WriteProfileInt(u"Settings", u"Generator", 7);
    // Cancel closes the dialog and must leave the 7 that was written just before.
    Command(IDCANCEL);
    EXPECT_EQ(GetProfileInt(u"Settings", u"Generator", 9), 7u);
}

TEST_F(GenerateCodeDialog, EveryTabStopShowsTheFocusAndTheColourPickersAreNone)
{
    // The colour pickers open by the mouse only: they take no keys.
    for (HWND picker : {dlg.m_wndBoxColour.m_hWnd, dlg.m_wndTitleColour.m_hWnd})
    {
        ASSERT_NE(picker, nullptr);
        EXPECT_FALSE(::GetWindowLong(picker, GWL_STYLE) & WS_TABSTOP);
    }
    // More than 20 tab stops must each show the focus when they are reached.
    EXPECT_GT(gf::testing::ExpectEveryTabStopShowsTheFocus(dlg), 20);
}
