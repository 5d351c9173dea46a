#pragma once
// CEmbeddedQuestionDlg: the question shown when a dropped or opened image
// carries a flow: load it as a flow or just as an image, and whether the
// current flow is saved first ("Save Changes to: <name>").

#include "platform/base/String.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"

class CEmbeddedQuestionDlg : public CBlackDlg
{
public:
    explicit CEmbeddedQuestionDlg(CWnd* parent = nullptr);

    // Shows the question over parent with the box as saveChanges holds it:
    // IDOK ("Load as Flow", saveChanges then the box's state) or IDCANCEL.
    static int Ask(CWnd* parent, const CString& documentName, BOOL& saveChanges);

    CHeadStatic m_head;
    int m_bSave = 1;
    CString m_strDocName;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
};
