// Enter in the program's own dialogs, each on the themed base: from every control that
// takes the focus and leaves Enter to the dialog, it presses the dialog's default button.
#include "ThemedDialog.h"

#include <vector>

namespace
{
using themed::kProgramDialogs;
using themed::PressRecorder;

TEST(ProgramDialogKeys, EnterPressesTheDefaultButtonOfEveryDialogThatHasOne)
{
    gf::testing::ResetInput();
    // Every popup template with a default button, but the script editor's, whose Enter
    // belongs to the focused control.
    const themed::Walked walked = themed::WalkTabStops(
        kProgramDialogs,
        [](PressRecorder& dlg, HWND h)
        {
            const LRESULT def = ::SendMessage(dlg, DM_GETDEFID, 0, 0);
            EXPECT_EQ(HIWORD(def), DC_HASDEFID);
            ::SetFocus(h);
            HWND focus = ::GetFocus();
            MSG enter{focus, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
            const LRESULT code =
                ::SendMessage(focus, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
            if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))
                return false; // a button presses itself; a box that wants Enter keeps it
            dlg.pressed.clear();
            ::IsDialogMessage(dlg, &enter);
            gf::testing::RunUntilIdle();
            EXPECT_EQ(dlg.pressed, std::vector<int>{LOWORD(def)});
            return true;
        });
    EXPECT_GT(walked.dialogs, 10);
    EXPECT_GT(walked.stops, 20);
}

TEST(ProgramDialogKeys, EscapeCancelsEveryDialogWhereverTheFocusIs)
{
    gf::testing::ResetInput();
    // Every popup template, the script editor's (whose Cancel is hidden) among them.
    std::vector<UINT> ids = kProgramDialogs;
    ids.push_back(themed::kScriptEditorDialog);
    const themed::Walked walked =
        themed::WalkTabStops(ids,
                             [](PressRecorder& dlg, HWND h)
                             {
                                 ::SetFocus(h);
                                 MSG escape{::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
                                 dlg.pressed.clear();
                                 ::IsDialogMessage(dlg, &escape);
                                 gf::testing::RunUntilIdle();
                                 EXPECT_EQ(dlg.pressed, std::vector<int>{IDCANCEL});
                                 return true;
                             });
    EXPECT_GT(walked.dialogs, 10);
    EXPECT_GT(walked.stops, 20);
}
} // namespace
