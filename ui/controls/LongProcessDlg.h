#pragma once
// The busy window (dialog 299, "Long Operation") that the flow engine opens
// while a slow object is processed during a preview run: modeless and topmost,
// it shows the seconds since it opened, refreshed every 100 ms, and cannot be
// closed by the user; its owner destroys it when the run finishes or is aborted.

#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"

class CLongProcessDlg : public CBlackDlg
{
public:
    CLongProcessDlg();

    // Creates the modeless window for parent, centres it over the main window and
    // shows it topmost; the owner stays enabled. 1, or 0 when creation fails.
    BOOL Show(CWnd* parent);

    CHeadStatic m_timerBar;
    DWORD m_dwStart = 0;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()
};

namespace gf::theme
{
// Makes the flow engine show a CLongProcessDlg when a preview run meets a slow object.
void InstallLongProcessDlg();
} // namespace gf::theme
