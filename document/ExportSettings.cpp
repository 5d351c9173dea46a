/*
 * A settings dialog for exporting: the constructor reads each choice from the profile's "Settings"
 * section, DoDataExchange moves the choices between members and controls, and OnOK writes them
 * back before closing. While the dialog is open, OnCommand re-applies two rules after each
 * relevant click: ApplyControlRule sets which controls are enabled and the pass-key label, and
 * ApplyPreviewRule sets what the preview shows. In snapshot mode the dialog offers only export
 * type 0 and relabels itself. A process-wide opener callback, if one is set, is called from button
 * 1113.
 */
#include "document/ExportSettings.h"

#include "document/GlowFurnaceDoc.h"
#include "platform/files/Profile.h"
#include "platform/ui/Controls.h"

namespace
{
constexpr char16_t kSection[] = u"Settings";
// Shared by every dialog instance; while it is empty, button 1113 only saves and rereads
// UseExportStep.
CExportSettings::SettingsOpener s_settingsOpener;
} // namespace

void CExportSettings::SetSettingsOpener(SettingsOpener opener)
{
    s_settingsOpener = std::move(opener);
}

bool CExportSettings::HasSettingsOpener()
{
    return static_cast<bool>(s_settingsOpener);
}

CExportSettings::CExportSettings(CWnd* parent) : CBlackDlg(IDD, parent)
{
    // Defaults used when a key is absent: type 0, locking off, export step on, quality 92,
    // run-after off, in/out view on.
    m_nExportType = static_cast<int>(GetProfileInt(kSection, u"ExportType", 0));
    m_bLockEmbed = static_cast<int>(GetProfileInt(kSection, u"LockEmbed", 0));
    m_bUseExportStep = static_cast<int>(GetProfileInt(kSection, u"UseExportStep", 1));
    m_nJpgQuality = static_cast<int>(GetProfileInt(kSection, u"JPGQuality", 92));
    m_bRunAfter = static_cast<int>(GetProfileInt(kSection, u"RunAfter", 0));
    m_bShowInOut = static_cast<int>(GetProfileInt(kSection, u"ShowInOut", 1));
}

void CExportSettings::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, 202, m_wndTypeHead);
    DDX_Control(dx, 1018, m_wndEmbedHead);
    DDX_Control(dx, 1019, m_wndMiscHead);
    DDX_Control(dx, 1114, m_wndPassKeyLabel);
    // m_nExportType is the index of the checked button in the radio group that starts at control
    // 178.
    DDX_Radio(dx, 178, m_nExportType);
    DDX_Check(dx, 143, m_bLockEmbed);
    DDX_Check(dx, 144, m_bUseExportStep);
    DDX_Check(dx, 1124, m_bRunAfter);
    DDX_Check(dx, 145, m_bShowInOut);
}

BOOL CExportSettings::OnInitDialog()
{
    // Forced before the base initialisation so that the radios are filled from the forced value.
    if (m_bSnapshotMode)
        m_nExportType = 0;
    CBlackDlg::OnInitDialog();
    // The quality slider runs from 20 to 99 and starts at the stored value; edit 149 is linked to
    // it below.
    InitSlider(193, 20, 99, m_nJpgQuality, 0);
    SetSliderJogMode(193, 1, 0, 1.0f);
    LinkSliderEdit(193, 149, 1.0, 0);
    if (m_bSnapshotMode)
    {
        ShowItem(179, SW_HIDE);
        SetItemText(178, u"JPG with embedded flow");
        ShowItem(145, SW_SHOW);
        SetWindowText(u"Save Flow Snapshot");
    }
    m_wndPreview.m_bInteractive = 0;
    // The preview is created over placeholder 199, which gives it its place.
    m_wndPreview.CreateOver(this, CWndHandle(::GetDlgItem(m_hWnd, 199)).Get());
    // The placeholder's frame would paint over the preview.
    ShowItem(199, SW_HIDE);
    // Both rules can run only now that the preview exists; ApplyPreviewRule does nothing while the
    // preview has no window.
    ApplyControlRule();
    ApplyPreviewRule();
    return TRUE;
}

void CExportSettings::ApplyPreviewRule()
{
    if (!m_wndPreview.GetSafeHwnd())
        return;
    // For type 1, the output is scaled to fit the preview and composited over a checkerboard. With
    // no valid output, or when scaling fails, an empty bitmap is shown.
    if (m_nExportType == 1)
    {
        CQuickBitmap fitted;
        if (m_bmpOutput.IsValid())
        {
            int w = 0, h = 0;
            gf::PreviewFitSize(m_bmpOutput.GetWidth(), m_bmpOutput.GetHeight(), m_wndPreview.GetFitWidth(),
                               m_wndPreview.GetFitHeight(), w, h);
            if (gf::ScalePreviewBitmap(m_bmpOutput, fitted, w, h))
                fitted.CompositeOverCheckerboard();
        }
        m_wndPreview.SetImage(&fitted, FALSE);
    }
    else if (m_bSnapshotMode && m_bShowInOut && m_bmpComposed.IsValid())
        m_wndPreview.SetImage(&m_bmpComposed, TRUE);
    else
        m_wndPreview.SetImage(&m_bmpOutput, TRUE);
}

void CExportSettings::ApplyControlRule()
{
    // Checkbox 143 needs both a pass-key and type 0; the other listed controls and the slider need
    // only type 0.
    const bool hasKey = !CGlowFurnaceDoc::GetUserPassKey().IsEmpty();
    const bool standard = m_nExportType == 0;
    EnableItem(143, hasKey && standard);
    for (const int id : {1113, 149, 1116})
        EnableItem(id, standard);
    EnableSlider(193, standard);
    // The warning appears only when locking would actually take effect.
    if (hasKey && standard && m_bLockEmbed)
    {
        m_wndPassKeyLabel.SetWindowText(u"(Are you sure?)");
        m_wndPassKeyLabel.m_crFill = RGB(187, 83, 90);
        ShowItem(1114, SW_SHOW);
    }
    else
    {
        if (!hasKey)
        {
            m_wndPassKeyLabel.SetWindowText(u"<No Pass-Key>");
            m_wndPassKeyLabel.m_crFill = RGB(118, 108, 169);
        }
        ShowItem(1114, SW_HIDE);
    }
}

BOOL CExportSettings::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    // Checkbox 143 changes only the controls; 145, 178 and 179 can also change what the preview
    // shows.
    case 143:
        UpdateData(TRUE);
        ApplyControlRule();
        return TRUE;
    case 145:
    case 178:
    case 179:
        UpdateData(TRUE);
        ApplyControlRule();
        ApplyPreviewRule();
        return TRUE;
    case 1116:
        // Resets the slider to 92, the same default the constructor uses.
        SetSliderPos(193, 92);
        return TRUE;
    case 1113:
    {
        UpdateData(TRUE);
        // Written first so the opened settings see the current check, and reread afterwards
        // because they may change it; UpdateData(FALSE) then shows the reread value.
        WriteProfileInt(kSection, u"UseExportStep", m_bUseExportStep);
        if (s_settingsOpener)
            s_settingsOpener(this);
        m_bUseExportStep = static_cast<int>(GetProfileInt(kSection, u"UseExportStep", 1));
        UpdateData(FALSE);
        ApplyControlRule();
        return TRUE;
    }
    default:
        return CBlackDlg::OnCommand(wParam, lParam);
    }
}

void CExportSettings::OnOK()
{
    // When validation fails, the dialog stays open and nothing is written.
    if (!UpdateData(TRUE))
        return;
    WriteProfileInt(kSection, u"UseExportStep", m_bUseExportStep);
    WriteProfileInt(kSection, u"ExportType", m_nExportType);
    WriteProfileInt(kSection, u"LockEmbed", m_bLockEmbed);
    WriteProfileInt(kSection, u"RunAfter", m_bRunAfter);
    WriteProfileInt(kSection, u"ShowInOut", m_bShowInOut);
    // The quality comes from the slider itself, because DoDataExchange has no entry for it.
    m_nJpgQuality = GetSliderPos(193);
    WriteProfileInt(kSection, u"JPGQuality", m_nJpgQuality);
    EndDialog(IDOK);
}
