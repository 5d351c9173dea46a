#pragma once
// The "Object Crumbs" dialog: the crumbs lines of the selected objects, shown
// read-only for copying, and a box for crumbs typed or pasted by the user. Add
// turns repeated copies of the same lines into separate, re-numbered copies
// laid out in a grid; the document then creates the objects (AddObjectsFromCrumbs).
// The text handling of crumbs is the document's (CCrumbsText), which the dialog
// shares.

#include "document/CrumbsText.h"
#include "platform/base/String.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"

class CGlowFurnaceDoc;

class CVerboseAdd : public CBlackDlg, public CCrumbsText
{
public:
    static constexpr UINT IDD = 322;

    explicit CVerboseAdd(CWnd* parent = nullptr);

    CGlowFurnaceDoc* m_pDoc = nullptr;
    CString m_strCrumbs;      // edit 1017
    CString m_strCrumbsShown; // the crumbs as first shown
    CString m_strAdd;         // edit 149
    CHeadStatic m_wndSelectedHead; // 1126
    CHeadStatic m_wndAddHead;      // 1125

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Edit 1017 changed: its text is put back, with a beep.
    void OnChangeCrumbs();

private:
    int m_bRestoring = 0;
};
