/*
 * Asks whether a flow carried by an image is loaded as a flow; the static Ask copies the caller's
 * save flag into the check box, runs the dialog modally and writes the box's state back only when
 * the user accepts.
 */
#include "document/dialogs/EmbeddedQuestionDlg.h"

#include "platform/ui/DataExchange.h"
#include "platform/ui/Sound.h"
#include "resources/DialogItems.h"

namespace
{
constexpr UINT kQuestionTemplate = 315;
constexpr int kQuestionHead = IDC_EMBEDDED_FLOW_HEAD;
constexpr int kQuestionSave = IDC_EMBEDDED_FLOW_SAVE_CHANGES;
} // namespace

CEmbeddedQuestionDlg::CEmbeddedQuestionDlg(CWnd* parent) : CBlackDlg(kQuestionTemplate, parent) {}

int CEmbeddedQuestionDlg::Ask(CWnd* parent, const CString& documentName, BOOL& saveChanges)
{
    CEmbeddedQuestionDlg dlg(parent);
    dlg.m_bSave = saveChanges ? 1 : 0;
    dlg.m_strDocName = documentName;
    if (dlg.DoModal() != IDOK)
        return IDCANCEL;
    saveChanges = dlg.m_bSave ? TRUE : FALSE;
    return IDOK;
}

void CEmbeddedQuestionDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, kQuestionHead, m_head);
    DDX_Check(dx, kQuestionSave, m_bSave);
}

BOOL CEmbeddedQuestionDlg::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    // The box's label names the document, so it is set after the base set-up has made the
    // controls.
    SetItemText(kQuestionSave, u"&Save Changes to: " + m_strDocName);
    MessageBeep(MB_ICONINFORMATION);
    return TRUE;
}
