// The save-changes question.

#include "app/SaveChangesDlg.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Sound.h"
#include "resources/DialogItems.h"

namespace
{
constexpr int kNoButton = IDC_SAVE_CHANGES_NO;
constexpr int kDontRemindBox = IDC_SAVE_CHANGES_DONT_REMIND;
constexpr int kDocumentLine = IDC_SAVE_CHANGES_DOCUMENT;
} // namespace

// The No button has no handler of its own: OnCommand catches its click. Each of the three ways out
// reads the check box first, so m_bDontRemind holds the user's choice whatever the answer.
CSaveChangesDlg::CSaveChangesDlg(CWnd* parent) : CBlackDlg(IDD, parent) {}

void CSaveChangesDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Check(dx, kDontRemindBox, m_bDontRemind);
}

BOOL CSaveChangesDlg::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    SetItemText(kDocumentLine, CString(u"Current document: ") + m_strDocument);
    MessageBeep(MB_ICONINFORMATION);
    return TRUE;
}

void CSaveChangesDlg::OnOK()
{
    UpdateData(TRUE);
    m_nResult = IDYES;
    EndDialog(IDOK);
}

void CSaveChangesDlg::OnCancel()
{
    UpdateData(TRUE);
    m_nResult = IDCANCEL;
    EndDialog(IDCANCEL);
}

BOOL CSaveChangesDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // No ends with IDOK, like Yes. The modal return value alone therefore tells only Cancel from
    // the other two, and callers read m_nResult for the answer.
    if (LOWORD(wParam) == kNoButton && HIWORD(wParam) == BN_CLICKED)
    {
        UpdateData(TRUE);
        m_nResult = IDNO;
        EndDialog(IDOK);
        return TRUE;
    }
    // Every other command, OK and Cancel included, goes through the base.
    return CBlackDlg::OnCommand(wParam, lParam);
}
