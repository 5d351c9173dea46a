// The settings dialog.

#include "app/SettingsDlg.h"

#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"

namespace
{
constexpr char16_t kSection[] = u"Settings";
} // namespace

CSettingsDlg::CSettingsDlg(CWnd* parent) : CBlackDlg(IDD, parent)
{
    m_bEmbed = static_cast<int>(GetProfileInt(kSection, u"EmbedData", 1));
    m_bKeepArchive = static_cast<int>(GetProfileInt(kSection, u"KeepFarch", 0));
    m_strPassKey = GetProfileProtectedString(kSection, u"EbedPSK", u"");
    m_bExportStep = static_cast<int>(GetProfileInt(kSection, u"UseExportStep", 1));
}

void CSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, 203, m_wndPassKeyHead);
    DDX_Control(dx, 202, m_wndBackupHead);
    DDX_Check(dx, 143, m_bEmbed);
    DDX_Check(dx, 144, m_bKeepArchive);
    DDX_Text(dx, 1017, m_strPassKey);
    DDX_Check(dx, 145, m_bExportStep);
}

void CSettingsDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    WriteProfileInt(kSection, u"EmbedData", m_bEmbed);
    WriteProfileInt(kSection, u"KeepFarch", m_bKeepArchive);
    WriteProfileProtectedString(kSection, u"EbedPSK", m_strPassKey);
    WriteProfileInt(kSection, u"UseExportStep", m_bExportStep);
    EndDialog(IDOK);
}
