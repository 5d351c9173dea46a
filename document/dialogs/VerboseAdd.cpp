// CVerboseAdd: the "Object Crumbs" dialog.

#include "document/dialogs/VerboseAdd.h"

#include "document/GlowFurnaceDoc.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Sound.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackEdit.h"

namespace
{
// The crumbs edit is read-only in use: OnCommand sends its EN_CHANGE to OnChangeCrumbs, which puts
// the shown text back.
constexpr int kCrumbsEdit = IDC_CRUMBS_SELECTED, kAddEdit = IDC_CRUMBS_ADD;
} // namespace

CVerboseAdd::CVerboseAdd(CWnd* parent) : CBlackDlg(IDD, parent)
{
}

void CVerboseAdd::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_CRUMBS_SELECTED_HEAD, m_wndSelectedHead);
    DDX_Control(dx, IDC_CRUMBS_ADD_HEAD, m_wndAddHead);
    DDX_Text(dx, kCrumbsEdit, m_strCrumbs);
    DDX_Text(dx, kAddEdit, m_strAdd);
}

BOOL CVerboseAdd::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    if (auto* edit = dynamic_cast<CBlackEdit*>(FindControl(kCrumbsEdit)))
        edit->SetBkColor(RGB(227, 200, 111));
    if (m_pDoc)
        m_strCrumbs = CrumbsOfSelection(*m_pDoc);
    // UpdateData(FALSE) writes the crumbs edit and raises EN_CHANGE. m_strCrumbsShown is still
    // empty at that point, so without the flag OnChangeCrumbs would put the empty text back and
    // wipe the crumbs.
    m_bRestoring = 1;
    UpdateData(FALSE);
    m_bRestoring = 0;
    m_strCrumbsShown = m_strCrumbs;
    if (m_strCrumbs.IsEmpty())
        EnableItem(kCrumbsEdit, FALSE);
    return TRUE;
}

BOOL CVerboseAdd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kCrumbsEdit && HIWORD(wParam) == EN_CHANGE)
    {
        OnChangeCrumbs();
        return TRUE;
    }
    return CBlackDlg::OnCommand(wParam, lParam);
}

// SetItemText raises EN_CHANGE again, and the flag ends that second call at once, so the text is
// put back only once for each user edit.
void CVerboseAdd::OnChangeCrumbs()
{
    if (m_bRestoring)
        return;
    m_bRestoring = 1;
    SetItemText(kCrumbsEdit, m_strCrumbsShown);
    m_bRestoring = 0;
    MessageBeep(MB_ICONEXCLAMATION);
}

void CVerboseAdd::OnOK()
{
    // The add box is read straight from the edit; DDX is not run, so m_strCrumbs keeps its first
    // value. An empty box ends the dialog with IDOK and nothing prepared.
    m_strAdd = GetItemText(kAddEdit);
    if (!m_strAdd.IsEmpty())
    {
        m_strAdd = PrepareCopies(m_strAdd);
        SetItemText(kAddEdit, m_strAdd);
    }
    EndDialog(IDOK);
}
