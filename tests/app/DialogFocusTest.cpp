// The keyboard comes back where the user left it: whichever window of the main window had
// the focus (the workspace, the preview, a pane's list), a dialog, a message box, the open
// dialog or a question opened over it and closed in any way (OK, Cancel, Escape, Enter, the
// close box, which the desktop's Alt+F4 also asks for) leaves it there again, so that Delete
// and the arrows act at once.
#include "tests/app/AppFixture.h"

#include "app/AppServices.h"
#include "app/PaneDlg.h"
#include "platform/ui/Input.h"
#include "platform/ui/MessageBox.h"
#include "resources/CommandIds.h"
#include "tests/support/FileDialogAnswer.h"
#include "tests/support/InsideLoop.h"
#include "tests/support/ProgramLoop.h"

#include <functional>
#include <string>

namespace
{
using gf::testing::InsideLoop;

class DialogFocus : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        gf::app::InstallAppServices();
    }
    void TearDown() override
    {
        gf::testing::ResetInput();
        AppFixture::TearDown();
        gf::app::RemoveAppServices();
    }
};

void Keys(std::initializer_list<UINT> held, UINT key)
{
    for (UINT k : held)
        gf::testing::KeyDown(k);
    gf::testing::PressKey(key);
    for (UINT k : held)
        gf::testing::KeyUp(k);
}

void ClickMiddle(HWND hwnd)
{
    RECT r{};
    GetClientRect(hwnd, &r);
    gf::testing::Click(hwnd, POINT{r.right / 2, r.bottom / 2});
}

// The window the dialog being answered shows (the active one), and the title it has.
std::u16string ActiveTitle()
{
    char16_t title[128] = {};
    GetWindowText(GetActiveWindow(), title, 127);
    return title;
}
} // namespace

TEST_F(DialogFocus, TheWindowThatHadTheFocusHasItAgainAfterEveryKindOfDialog)
{
    Start();
    gf::testing::PumpProgramLoop();
    CMainFrame* frame = Frame();
    ASSERT_NE(frame->ImagesPane(), nullptr);
    struct Holder
    {
        const char* name;
        HWND hwnd;
    };
    const Holder holders[] = {
        {"the workspace", frame->GetSplitter().GetPane(1, 0)->GetSafeHwnd()},
        {"the preview", frame->GetSplitter().GetPane(0, 0)->GetSafeHwnd()},
        {"the Images pane's building blocks", frame->ImagesPane()->m_wndBlocks.m_hWnd},
    };
    // Each opens a dialog over the main window and answers it from inside its loop; what
    // it saw of the dialog goes to `seen`, to tell that a dialog of ours did come.
    struct Dialog
    {
        const char* name;
        std::function<void(HWND frame, std::u16string& seen)> run;
    };
    auto command = [](UINT id, std::function<void()> answer) {
        return [id, answer](HWND main, std::u16string& seen) {
            InsideLoop inside([&] {
                seen = ActiveTitle();
                answer();
            });
            SendMessage(main, WM_COMMAND, id, 0);
        };
    };
    auto about = [&](std::function<void()> answer) { return command(cmd::kAppAbout, answer); };
    auto box = [](UINT type, std::function<void()> answer) {
        return [type, answer](HWND, std::u16string& seen) {
            InsideLoop inside([&] {
                seen = ActiveTitle();
                answer();
            });
            AfxMessageBox(u"Delete the 2 objects selected?", type);
        };
    };
    const Dialog dialogs[] = {
        {"About, OK by Enter", about([] { gf::testing::PressKey(VK_RETURN); })},
        {"About, Escape", about([] { gf::testing::PressKey(VK_ESCAPE); })},
        {"About, its OK button clicked", about([] { ClickMiddle(GetDlgItem(GetActiveWindow(), IDOK)); })},
        {"About, its close box", about([] { gf::testing::CloseBox(GetActiveWindow()); })},
        {"General Settings, Cancel clicked",
         command(cmd::kGeneralSettings, [] { ClickMiddle(GetDlgItem(GetActiveWindow(), IDCANCEL)); })},
        {"a message box, Enter", box(MB_OK | MB_ICONEXCLAMATION, [] { gf::testing::PressKey(VK_RETURN); })},
        {"the question, No by its letter",
         box(MB_YESNO | MB_ICONQUESTION, [] { gf::testing::PressKey('N'); })},
        {"the open dialog (Ctrl+O), Escape",
         [](HWND, std::u16string& seen) {
             Keys({VK_CONTROL}, 'O');
             FileDialogAnswer open(u""); // posted behind the keys: taken by the dialog's loop
             gf::testing::PumpProgramLoop();
             seen = open.m_title;
         }},
    };
    for (const Holder& holder : holders)
        for (const Dialog& dialog : dialogs)
        {
            const std::string what = std::string(holder.name) + ": " + dialog.name;
            SetFocus(holder.hwnd);
            gf::testing::PumpProgramLoop();
            ASSERT_EQ(GetFocus(), holder.hwnd) << what;
            std::u16string seen;
            dialog.run(frame->m_hWnd, seen);
            gf::testing::PumpProgramLoop();
            EXPECT_FALSE(seen.empty()) << what << ": no dialog came";
            EXPECT_EQ(GetActiveWindow(), frame->m_hWnd) << what;
            EXPECT_EQ(GetFocus(), holder.hwnd) << what;
        }
}
