/*
 * Shows the image-files question: after the base set-up the list box is filled from m_arrTextures,
 * and the radio group carries m_nChoice both ways through DoDataExchange.
 */
#include "document/dialogs/EmbeddedImageDlg.h"

#include "platform/ui/Controls.h"
#include "platform/ui/DataExchange.h"
#include "resources/DialogItems.h"

namespace
{
constexpr int kTextureList = IDC_VIRTUAL_IMAGES_LIST;
constexpr int kLinkedRadio = IDC_VIRTUAL_IMAGES_LINKED;
} // namespace

CEmbeddedImageDlg::CEmbeddedImageDlg(CWnd* parent) : CBlackDlg(IDD, parent) {}

void CEmbeddedImageDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    // The group's index counts from kLinkedRadio, so choice 0 is the linked button and 1 the one
    // after it.
    DDX_Radio(dx, kLinkedRadio, m_nChoice);
}

BOOL CEmbeddedImageDlg::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    if (HWND list = GetItem(kTextureList))
        for (INT_PTR i = 0; i < m_arrTextures.GetSize(); ++i)
            ::SendMessage(list, LB_ADDSTRING, 0,
                          reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(m_arrTextures[i])));
    return TRUE;
}
