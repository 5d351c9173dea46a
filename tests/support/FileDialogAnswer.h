#pragma once
// Answers the next modal dialog from inside its loop: types a name into the file dialog's
// name field and presses Enter (Esc for an empty name). Keeps the dialog's title.
#include "platform/ui/FileDialog.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Wnd.h"

#include <string>
#include <utility>

class FileDialogAnswer : public CWnd
{
public:
    explicit FileDialogAnswer(std::u16string name) : m_name(std::move(name))
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        PostMessage(WM_APP);
    }
    std::u16string m_title;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        HWND dialog = ::GetActiveWindow();
        char16_t title[128] = {};
        ::GetWindowText(dialog, title, 127);
        m_title = title;
        if (m_name.empty())
        {
            gf::testing::PressKey(VK_ESCAPE);
            return 0;
        }
        ::SetDlgItemText(dialog, GF_FILE_NAME, m_name.c_str());
        ::SetFocus(::GetDlgItem(dialog, GF_FILE_NAME));
        gf::testing::PressKey(VK_RETURN);
        return 0;
    }

private:
    std::u16string m_name;
};
