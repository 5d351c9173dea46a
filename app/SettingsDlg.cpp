// The settings dialog.

#include "app/SettingsDlg.h"

#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"
#include "resources/DialogItems.h"

namespace
{
constexpr char16_t kSection[] = u"Settings";
} // namespace

CSettingsDlg::CSettingsDlg(CWnd* parent) : CBlackDlg(IDD, parent)
{
    m_bEmbed = static_cast<int>(GetProfileInt(kSection, u"EmbedData", 1));
    m_bKeepArchive = static_cast<int>(GetProfileInt(kSection, u"KeepFarch", 0));
    m_strPassKey = GetProfileProtectedString(kSection, u"EbedPSK", u"");
    m_strPassKeyRead = m_strPassKey;
    m_bExportStep = static_cast<int>(GetProfileInt(kSection, u"UseExportStep", 1));
}

CString CSettingsDlg::PassKeyPlaceText()
{
    // A key kept where the program cannot reach it now reads as none: the dialog says so.
    if (const std::optional<gf::ProtectedPlace> unreached = gf::UnreachedProtectedPlace(kSection, u"EbedPSK"))
        return *unreached == gf::ProtectedPlace::Keyring ? CString(u"In the desktop's keyring, out of reach now")
                                                         : CString(u"In your private key file, out of reach now");
    switch (gf::GetProtectedStore().Place())
    {
    case gf::ProtectedPlace::Keyring:
        return CString(u"Kept in the desktop's keyring");
    case gf::ProtectedPlace::PrivateFile:
        return CString(u"Kept in a file only you can read");
    case gf::ProtectedPlace::Session:
        break;
    }
    return CString(u"Kept until the program ends");
}

BOOL CSettingsDlg::OnInitDialog()
{
    const BOOL result = CBlackDlg::OnInitDialog();
    SetItemText(IDC_SETTINGS_PASS_KEY_PLACE, PassKeyPlaceText());
    return result;
}

void CSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, IDC_SETTINGS_PASS_KEY_HEAD, m_wndPassKeyHead);
    DDX_Control(dx, IDC_SETTINGS_BACKUP_HEAD, m_wndBackupHead);
    DDX_Check(dx, IDC_SETTINGS_EMBED_FLOW, m_bEmbed);
    DDX_Check(dx, IDC_SETTINGS_ARCHIVE_BACKUP, m_bKeepArchive);
    DDX_Text(dx, IDC_SETTINGS_PASS_KEY, m_strPassKey);
    DDX_Check(dx, IDC_SETTINGS_EXPORT_STEP, m_bExportStep);
}

void CSettingsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    WriteProfileInt(kSection, u"EmbedData", m_bEmbed);
    WriteProfileInt(kSection, u"KeepFarch", m_bKeepArchive);
    // A key out of reach, left empty, stays where it is kept.
    if (m_strPassKey != m_strPassKeyRead || !gf::UnreachedProtectedPlace(kSection, u"EbedPSK"))
        WriteProfileProtectedString(kSection, u"EbedPSK", m_strPassKey);
    WriteProfileInt(kSection, u"UseExportStep", m_bExportStep);
    EndDialog(IDOK);
}
