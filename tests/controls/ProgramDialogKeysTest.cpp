// Enter in the program's own dialogs, each on the themed base: from every control that
// takes the focus and leaves Enter to the dialog, it presses the dialog's default button.
#include "ThemedDialog.h"

#include "resources/DialogTemplates.h"

#include <vector>

namespace
{
// A themed dialog on a template of the program that only records the buttons pressed.
class PressRecorder : public CBlackDlg
{
public:
    explicit PressRecorder(const DialogTemplate* t) : CBlackDlg(0, nullptr) { m_template = t; }
    std::vector<int> pressed;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        if (HIWORD(wParam) == BN_CLICKED)
            pressed.push_back(LOWORD(wParam));
        return TRUE;
    }
};

TEST(ProgramDialogKeys, EnterPressesTheDefaultButtonOfEveryDialogThatHasOne)
{
    gf::testing::ResetInput();
    int dialogsTried = 0, controlsTried = 0;
    // Every popup template with a default button, but the script editor's, whose Enter
    // belongs to the focused control.
    for (UINT id : {133u, 134u, 303u, 315u, 316u, 326u, 314u, 288u, 294u, 301u, 322u, 291u, 323u, 304u, 328u})
    {
        SCOPED_TRACE(id);
        const DialogTemplate* t = gf::res::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        DialogTemplate shown = *t;
        shown.style |= WS_VISIBLE;
        PressRecorder dlg(&shown);
        if (!dlg.CreateIndirect(&shown))
            continue; // a control class of another layer
        ++dialogsTried;
        gf::testing::RunUntilIdle();
        const LRESULT def = ::SendMessage(dlg, DM_GETDEFID, 0, 0);
        ASSERT_EQ(HIWORD(def), DC_HASDEFID);
        for (HWND h = ::GetWindow(dlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        {
            const LONG style = GetWindowLong(h, GWL_STYLE);
            if (!(style & WS_TABSTOP) || !(style & WS_VISIBLE) || (style & WS_DISABLED))
                continue;
            ::SetFocus(h);
            HWND focus = ::GetFocus();
            MSG enter{focus, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
            const LRESULT code = ::SendMessage(focus, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
                continue; // a button presses itself; a box that wants Enter keeps it
            SCOPED_TRACE(GetDlgCtrlID(h));
            ++controlsTried;
            dlg.pressed.clear();
            ::IsDialogMessage(dlg, &enter);
            gf::testing::RunUntilIdle();
            EXPECT_EQ(dlg.pressed, std::vector<int>{LOWORD(def)});
        }
        dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    EXPECT_GT(dialogsTried, 10);
    EXPECT_GT(controlsTried, 20);
}

TEST(ProgramDialogKeys, EscapeCancelsEveryDialogWhereverTheFocusIs)
{
    gf::testing::ResetInput();
    int dialogsTried = 0, controlsTried = 0;
    // Every popup template, the script editor's (whose Cancel is hidden) among them.
    for (UINT id : {133u, 134u, 303u, 312u, 315u, 316u, 326u, 314u, 288u, 294u, 301u, 322u, 291u, 323u, 304u, 328u})
    {
        SCOPED_TRACE(id);
        const DialogTemplate* t = gf::res::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        DialogTemplate shown = *t;
        shown.style |= WS_VISIBLE;
        PressRecorder dlg(&shown);
        if (!dlg.CreateIndirect(&shown))
            continue; // a control class of another layer
        ++dialogsTried;
        gf::testing::RunUntilIdle();
        for (HWND h = ::GetWindow(dlg, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
        {
            const LONG style = GetWindowLong(h, GWL_STYLE);
            if (!(style & WS_TABSTOP) || !(style & WS_VISIBLE) || (style & WS_DISABLED))
                continue;
            SCOPED_TRACE(GetDlgCtrlID(h));
            ++controlsTried;
            ::SetFocus(h);
            MSG escape{::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
            dlg.pressed.clear();
            ::IsDialogMessage(dlg, &escape);
            gf::testing::RunUntilIdle();
            EXPECT_EQ(dlg.pressed, std::vector<int>{IDCANCEL});
        }
        dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    EXPECT_GT(dialogsTried, 10);
    EXPECT_GT(controlsTried, 20);
}
} // namespace
