#pragma once
// The themed message box (template 134): a title line and a body, a beep by the
// icon bits of the type (none with the bit 0x20000000), and the buttons of the
// standard box types with texts from the string table. Its result is the id of
// the button pressed, IDCANCEL for Esc and the close cross.

#include "platform/base/String.h"
#include "platform/ui/ControlObjects.h"
#include "ui/controls/BlackDlg.h"

#define MB_NOBEEP 0x20000000u

class CBlackMessageBox : public CBlackDlg
{
public:
    // An empty caption with a parent becomes the application's name.
    CBlackMessageBox(CWnd* parent, const CString& text, const CString& caption, UINT type, UINT helpId);

    CStatic m_title;
    CStatic m_body;
    CString m_strText;
    CString m_strCaption;
    UINT m_nType;
    UINT m_nHelpId;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Grows the box so that the body shows its whole text above the buttons.
    void FitLongWords();
    void FitBody();
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};

namespace gf::theme
{
// Makes AfxMessageBox show a CBlackMessageBox with its help id, owned by
// MessageBoxOwner(); without a main window the box has no owner and the
// application's name as caption.
void InstallMessageBox();

// The program's main window, as the shell knows it (null: none yet or any more).
using MainWindowLookup = HWND (*)();
void SetMainWindowLookup(MainWindowLookup lookup);
MainWindowLookup GetMainWindowLookup();
// The main window through the lookup; null without one.
HWND MainWindow();
// A message box's owner: the active window; else the main window's last active
// pop-up; null without a main window.
HWND MessageBoxOwner();
} // namespace gf::theme
