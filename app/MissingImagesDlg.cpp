// The external images check.

#include "app/MissingImagesDlg.h"

#include "objects/common/UserData.h"
#include "platform/files/Paths.h"
#include "resources/DialogItems.h"

CMissingImagesDlg::CMissingImagesDlg(CWnd* parent) : CBlackDlg(IDD, parent) {}

void CMissingImagesDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_MISSING_IMAGES_FOLDERS_HEAD, m_wndHead);
    DDX_Control(dx, IDC_MISSING_IMAGES_LIST, m_wndList);
    DDX_Text(dx, IDC_MISSING_IMAGES_FOLDERS, m_strFolders);
}

BOOL CMissingImagesDlg::OnInitDialog()
{
    const CUserData user(CString(u"GlowFurnace"), 0);
    // The two folders go one per line, with the program's Textures folder first.
    m_strFolders = gf::GetProgramFolder() + u"/Textures" + u"\r\n" + user.CreateFolder(u"Textures");
    CBlackDlg::OnInitDialog();
    if (m_pPaths)
    {
        for (INT_PTR i = 0; i < m_pPaths->GetSize(); ++i)
        {
            // A path with no matching flag, or with no flag array at all, gets flag 0.
            const int found = m_pFound && i < m_pFound->GetSize() ? static_cast<int>(m_pFound->GetAt(i)) : 0;
            m_wndList.AddItem(found, m_pPaths->GetAt(i), CString());
        }
    }
    return TRUE;
}

void CMissingImagesDlg::OnOK()
{
    // The base OnOK is not called, so no data exchange runs on OK; only the list's pairs of old
    // and new paths are collected.
    m_wndList.GetReplacements(m_arrOldPaths, m_arrNewPaths);
    EndDialog(IDOK);
}
