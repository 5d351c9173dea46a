// The program chooser of a Run External App row: the files the user may run, whatever
// their names.
#include "ui/controls/MultiControl.h"

#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Reads the open file dialog's list, then picks a name in it.
class ProgramPicker : public CWnd
{
public:
    // The constructor makes a hidden 1×1 popup and posts WM_APP to it. That post is handled only
    // once a message loop runs. Here that is the modal loop of the file dialog that AskImageFile
    // opens, so the picker acts while the dialog is up.
    explicit ProgramPicker(std::u16string name) : m_name(std::move(name))
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        PostMessage(WM_APP);
    }
    std::vector<std::u16string> listed;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        // By the time WM_APP is handled, the active window is the open file dialog, so its list
        // and name box are found by their ids.
        HWND dialog = ::GetActiveWindow();
        HWND list = ::GetDlgItem(dialog, GF_FILE_LIST);
        const int n = static_cast<int>(::SendMessage(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < n; ++i)
        {
            char16_t text[256] = {};
            ::SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
            listed.emplace_back(text);
        }
        ::SetDlgItemText(dialog, GF_FILE_NAME, m_name.c_str());
        ::SetFocus(::GetDlgItem(dialog, GF_FILE_NAME));
        // Enter accepts the typed name. This closes the dialog and lets AskImageFile return.
        gf::testing::PressKey(VK_RETURN);
        return 0;
    }

private:
    std::u16string m_name;
};

class ProgramChooserControl : public CMultiControl
{
public:
    using CMultiControl::AskImageFile;
};
} // namespace

TEST(ProgramChooser, ListsTheFilesWithTheRunBitAndNoExeNames)
{
    gf::testing::ResetInput();
    TempDir dir;
    // All three files hold the same script. Only resize-tool gets the owner execute bit below, so
    // photo.exe checks that an exe name alone is not enough, and notes.txt that a plain file is
    // left out.
    for (const char* name : {"resize-tool", "photo.exe", "notes.txt"})
        std::ofstream(dir.Path() + "/" + name) << "#!/bin/sh\n";
    std::filesystem::permissions(dir.Path() + "/resize-tool", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    // With no folder of its own, the chooser opens in the home folder.
    EnvVar home("HOME", dir.Path());
    ProgramChooserControl control;
    CString chosen;
    BOOL ok = FALSE;
    std::vector<std::u16string> listed;
    {
        ProgramPicker picker(u"resize-tool");
        ok = control.AskImageFile(10, &chosen);
        listed = picker.listed;
        picker.DestroyWindow();
    }
    // Drains whatever is still queued and clears the key state that PressKey left, so later tests
    // start clean.
    gf::testing::RunUntilIdle();
    gf::testing::ResetInput();
    ASSERT_TRUE(ok);
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"../", u"resize-tool"}));
    // The chosen value is the full path in the home folder, not just the name that was typed.
    EXPECT_EQ(chosen.ToUtf8(), dir.Path() + "/resize-tool");
}
