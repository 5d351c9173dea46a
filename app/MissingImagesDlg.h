#pragma once
// "External Images Check": lists the image files the flow refers to, marks
// those not found, lets the user pick replacements, and hands the pairs of old
// and new paths back on OK. It also shows the two folders where missing files
// are looked for.

#include "platform/base/Collections.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/GridListBox.h"
#include "ui/controls/HeadStatic.h"

class CMissingImagesDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 326;

    explicit CMissingImagesDlg(CWnd* parent = nullptr);

    CHeadStatic m_wndHead;        // 1136
    CGridListBox m_wndList;       // 1078
    CString m_strFolders;         // edit 1017, shown only
    const CStringArray* m_pPaths = nullptr; // set by the caller, not owned
    const CUIntArray* m_pFound = nullptr;   // one flag per path, not owned
    CStringArray m_arrOldPaths;   // filled on OK
    CStringArray m_arrNewPaths;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
};
