#pragma once
// The question asked before a changed flow is closed: save it, drop the changes
// or stay. The caller reads the answer (IDYES, IDNO or IDCANCEL) and whether the
// user asked not to be reminded again in this run.

#include "ui/controls/BlackDlg.h"

class CSaveChangesDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 316;

    explicit CSaveChangesDlg(CWnd* parent = nullptr);

    int m_bDontRemind = 0; // check box 143
    int m_nResult = IDCANCEL;
    CString m_strDocument; // shown as "Current document: " + name

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
