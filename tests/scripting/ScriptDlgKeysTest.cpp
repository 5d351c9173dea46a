// The script editor's dialog keys, pressed as a user presses them: Escape ends the
// dialog through OnCancel from the code editor and from every control beside it,
// while Enter stays a new line in the code editor.

#include "scripting/editor/ScriptDlg.h"

#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/DrivenDialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
// Counts the dialog's OnCancel calls; a step that is reached after the dialog should
// have ended says so.
class KeyedScriptDlg : public gf::testing::DrivenDialog<CScriptDlg, KeyedScriptDlg>
{
public:
    int cancels = 0;
    bool outlived = false;

protected:
    void OnCancel() override
    {
        ++cancels;
        CScriptDlg::OnCancel();
    }
    // With nothing left to do the dialog ends through Close (its text unchanged since
    // the last compile), so a test can tell an ending by Escape from this one.
    void OnStepsDone() override
    {
        if (m_hWnd && ::IsWindowVisible(m_hWnd))
        {
            outlived = true;
            m_editor.ClearModified();
            CScriptDlg::OnOK();
        }
    }
};

class ScriptDlgKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::testing::ResetInput();
        m_host.Create();
        m_oldHook = SetMessageBoxHook([](const CString&, UINT) { return IDOK; });
    }
    void TearDown() override
    {
        SetMessageBoxHook(m_oldHook);
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }

    CAngelScriptEngine m_host;
    MessageBoxHook m_oldHook;
};

std::string EditorText(CScriptDlg& dlg)
{
    std::string s;
    dlg.m_editor.GetText(s);
    return s;
}
} // namespace

TEST_F(ScriptDlgKeys, EscapeEndsTheDialogThroughOnCancelWhereverTheFocusIs)
{
    struct Case
    {
        const char* where;
        // Puts the focus where the user has it; returns what should hold it.
        std::function<HWND(KeyedScriptDlg&)> focus;
    };
    const Case cases[] = {
        {"the code editor",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.m_editor.m_hWnd);
             return d.m_editor.m_hWnd;
         }},
        {"the code editor after Ctrl+Tab",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.m_editor.m_hWnd);
             gf::testing::KeyDown(VK_CONTROL);
             gf::testing::PressKey(VK_TAB);
             gf::testing::KeyUp(VK_CONTROL);
             gf::testing::RunUntilIdle();
             return ::GetFocus();
         }},
        {"the search box",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.GetItem(IDC_SCRIPT_SEARCH));
             return d.GetItem(IDC_SCRIPT_SEARCH);
         }},
        {"a variable's name",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.GetItem(IDC_SCRIPT_VAR1_NAME));
             return d.GetItem(IDC_SCRIPT_VAR1_NAME);
         }},
        {"a variable's value",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.GetItem(IDC_SCRIPT_VAR1_VALUE));
             return d.GetItem(IDC_SCRIPT_VAR1_VALUE);
         }},
        {"an Enable box",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.GetItem(IDC_SCRIPT_VAR1_ENABLE));
             return d.GetItem(IDC_SCRIPT_VAR1_ENABLE);
         }},
        {"the time-out list",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.m_wndTimeout.m_hWnd);
             return ::GetFocus();
         }},
        {"the Compile button",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.GetItem(IDC_SCRIPT_COMPILE));
             return d.GetItem(IDC_SCRIPT_COMPILE);
         }},
        {"the side panel, clicked",
         [](KeyedScriptDlg& d) {
             ::SetFocus(d.m_editor.m_hWnd);
             // Below the caption bar of the variables, beside their labels: the panel itself.
             RECT head{};
             ::GetWindowRect(d.m_wndVarHead.m_hWnd, &head);
             POINT p{head.left + 2, head.bottom + 3};
             ::ScreenToClient(d.m_hWnd, &p);
             EXPECT_EQ(::ChildWindowFromPoint(d.m_hWnd, p), d.m_hWnd) << "the point is on the panel";
             gf::testing::Click(d.m_hWnd, p);
             gf::testing::RunUntilIdle();
             return ::GetFocus();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        KeyedScriptDlg dlg;
        dlg.m_pEngine = &m_host;
        HWND held = nullptr;
        dlg.steps = {
            [&](KeyedScriptDlg& d) {
                d.m_editor.SetText("void main() {}");
                d.m_editor.ClearModified();
                held = c.focus(d);
                ASSERT_NE(held, nullptr);
                ASSERT_EQ(::GetFocus(), held);
                ASSERT_TRUE(held == d.m_hWnd || ::IsChild(d.m_hWnd, held));
                gf::testing::PressKey(VK_ESCAPE);
            },
            [](KeyedScriptDlg&) {},
        };
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(dlg.cancels, 1);
        EXPECT_FALSE(dlg.outlived) << "Escape left the dialog open";
    }
}

TEST_F(ScriptDlgKeys, EnterInTheCodeEditorIsANewLineAndEscapeStillEnds)
{
    KeyedScriptDlg dlg;
    dlg.m_pEngine = &m_host;
    dlg.steps = {
        [](KeyedScriptDlg& d) {
            d.m_editor.SetText("ab");
            d.m_editor.GotoPosition(1);
            ::SetFocus(d.m_editor.m_hWnd);
            gf::testing::PressKey(VK_RETURN);
        },
        [](KeyedScriptDlg& d) {
            EXPECT_EQ(EditorText(d), "a\r\nb") << "Enter makes a new line";
            EXPECT_TRUE(::IsWindowVisible(d.m_hWnd)) << "Enter did not press Close";
            gf::testing::PressKey(VK_ESCAPE);
        },
        [](KeyedScriptDlg&) {},
    };
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_FALSE(dlg.outlived);
}
