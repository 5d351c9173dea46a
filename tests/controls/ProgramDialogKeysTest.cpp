// Enter in the program's own dialogs, each on the themed base: from every control that
// takes the focus and leaves Enter to the dialog, it presses the dialog's default button.
#include "ThemedDialog.h"

#include <vector>

namespace
{
using themed::kProgramDialogs;
using themed::PressRecorder;
using themed::ShownTabStops;

TEST(ProgramDialogKeys, EnterPressesTheDefaultButtonOfEveryDialogThatHasOne)
{
    gf::testing::ResetInput();
    int dialogsTried = 0, controlsTried = 0;
    // Every popup template with a default button, but the script editor's, whose Enter
    // belongs to the focused control.
    for (UINT id : kProgramDialogs)
    {
        SCOPED_TRACE(id);
        const DialogTemplate* t = gf::res::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        PressRecorder dlg(*t);
        if (!dlg.Create())
            continue;
        ++dialogsTried;
        gf::testing::RunUntilIdle();
        const LRESULT def = ::SendMessage(dlg, DM_GETDEFID, 0, 0);
        ASSERT_EQ(HIWORD(def), DC_HASDEFID);
        for (HWND h : ShownTabStops(dlg))
        {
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
    std::vector<UINT> ids(std::begin(kProgramDialogs), std::end(kProgramDialogs));
    ids.push_back(themed::kScriptEditorDialog);
    for (UINT id : ids)
    {
        SCOPED_TRACE(id);
        const DialogTemplate* t = gf::res::FindDialogTemplate(id);
        ASSERT_NE(t, nullptr);
        PressRecorder dlg(*t);
        if (!dlg.Create())
            continue;
        ++dialogsTried;
        gf::testing::RunUntilIdle();
        for (HWND h : ShownTabStops(dlg))
        {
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
