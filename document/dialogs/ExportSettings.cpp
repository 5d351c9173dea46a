/*
 * Edits the export choices kept as integers in the "Settings" section of the profile: the
 * constructor reads them, DoDataExchange ties them to the controls and OnOK writes them back. Two
 * rules keep the face in step with the members: ApplyControlRule enables the lock, pass-key and
 * quality controls from the export type and the pass-key, and ApplyPreviewRule picks the picture
 * the preview shows. Each control change first pulls the controls into the members with
 * UpdateData(TRUE), then applies the rules. The "Settings" button calls whatever opener the
 * application installed.
 */
#include "document/dialogs/ExportSettings.h"

#include "document/GlowFurnaceDoc.h"
#include "platform/files/Profile.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "resources/DialogItems.h"

namespace
{
constexpr char16_t kSection[] = u"Settings";
// Shared by every instance; empty until SetSettingsOpener is called, in which case the "Settings"
// button only rewrites and rereads UseExportStep.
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
    // Missing keys give the defaults shown here, which match the member initialisers, e.g. a first
    // run gets quality 92 and the in/out preview on.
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
    DDX_Control(dx, IDC_EXPORT_SETTINGS_TYPE_HEAD, m_wndTypeHead);
    DDX_Control(dx, IDC_EXPORT_SETTINGS_EMBED_HEAD, m_wndEmbedHead);
    DDX_Control(dx, IDC_EXPORT_SETTINGS_MISC_HEAD, m_wndMiscHead);
    DDX_Control(dx, IDC_EXPORT_SETTINGS_PASS_KEY_STATE, m_wndPassKeyLabel);
    DDX_Radio(dx, IDC_EXPORT_SETTINGS_STANDARD_RGB, m_nExportType);
    DDX_Check(dx, IDC_EXPORT_SETTINGS_LOCK, m_bLockEmbed);
    DDX_Check(dx, IDC_EXPORT_SETTINGS_USE_STEP, m_bUseExportStep);
    DDX_Check(dx, IDC_EXPORT_SETTINGS_OPEN_IN_VIEWER, m_bRunAfter);
    DDX_Check(dx, IDC_EXPORT_SETTINGS_IN_OUT_PREVIEW, m_bShowInOut);
}

BOOL CExportSettings::OnInitDialog()
{
    // A snapshot is always the JPEG with the embedded flow, so type 0 is forced before the
    // controls are set up.
    if (m_bSnapshotMode)
        m_nExportType = 0;
    CBlackDlg::OnInitDialog();
    // The quality has no DDX: the slider, limited to 20 to 99, holds it and OnOK reads it back
    // from there.
    InitSlider(IDC_EXPORT_SETTINGS_JPG_QUALITY, 20, 99, m_nJpgQuality, 0);
    SetSliderJogMode(IDC_EXPORT_SETTINGS_JPG_QUALITY, 1, 0, 1.0f);
    LinkSliderEdit(IDC_EXPORT_SETTINGS_JPG_QUALITY, IDC_EXPORT_SETTINGS_JPG_QUALITY_EDIT, 1.0, 0);
    if (m_bSnapshotMode)
    {
        ShowItem(IDC_EXPORT_SETTINGS_PNG_32, SW_HIDE);
        SetItemText(IDC_EXPORT_SETTINGS_STANDARD_RGB, u"JPG with embedded flow");
        ShowItem(IDC_EXPORT_SETTINGS_IN_OUT_PREVIEW, SW_SHOW);
        SetWindowText(u"Save Flow Snapshot");
    }
    m_wndPreview.m_bInteractive = 0;
    m_wndPreview.CreateOver(this, CWndHandle(::GetDlgItem(m_hWnd, IDC_EXPORT_SETTINGS_PREVIEW_FRAME)).Get());
    // The placeholder's frame would paint over the preview.
    ShowItem(IDC_EXPORT_SETTINGS_PREVIEW_FRAME, SW_HIDE);
    // The control rule runs before the preview rule, though neither reads what the other sets.
    ApplyControlRule();
    ApplyPreviewRule();
    return TRUE;
}

void CExportSettings::ApplyPreviewRule()
{
    // SetOutput may come before the window exists; the image then waits in m_bmpOutput and
    // OnInitDialog shows it.
    if (!m_wndPreview.GetSafeHwnd())
        return;
    // Type 1 is the 32-bit PNG: the output is scaled to fit the preview and laid over the
    // checkerboard so its transparency shows; with no valid output, or a failed scaling, an empty
    // bitmap is passed.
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

void CExportSettings::SetOutput(const CQuickBitmap& output)
{
    m_bmpOutput.CopyFrom(&output);
    ApplyPreviewRule();
}

void CExportSettings::ApplyControlRule()
{
    // The lock is offered only with a pass-key and the standard type; e.g. with a key but type 1
    // it is disabled, and so is the quality.
    const bool hasKey = !CGlowFurnaceDoc::GetUserPassKey().IsEmpty();
    const bool standard = m_nExportType == 0;
    EnableItem(IDC_EXPORT_SETTINGS_LOCK, hasKey && standard);
    for (const int id : {IDC_EXPORT_SETTINGS_PASS_KEY_SETTINGS, IDC_EXPORT_SETTINGS_JPG_QUALITY_EDIT,
                         IDC_EXPORT_SETTINGS_JPG_QUALITY_DEFAULT})
        EnableItem(id, standard);
    EnableSlider(IDC_EXPORT_SETTINGS_JPG_QUALITY, standard);
    // The warning shows only while a lock would really be applied; in every other case the label
    // is hidden, and without a key it is first relabelled so it reads right when shown again.
    if (hasKey && standard && m_bLockEmbed)
    {
        m_wndPassKeyLabel.SetWindowText(u"(Are you sure?)");
        m_wndPassKeyLabel.m_crFill = RGB(187, 83, 90);
        ShowItem(IDC_EXPORT_SETTINGS_PASS_KEY_STATE, SW_SHOW);
    }
    else
    {
        if (!hasKey)
        {
            m_wndPassKeyLabel.SetWindowText(u"<No Pass-Key>");
            m_wndPassKeyLabel.m_crFill = RGB(118, 108, 169);
        }
        ShowItem(IDC_EXPORT_SETTINGS_PASS_KEY_STATE, SW_HIDE);
    }
}

BOOL CExportSettings::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam))
    {
    case IDC_EXPORT_SETTINGS_LOCK:
        // The lock changes only the enabling and the label, not the preview.
        UpdateData(TRUE);
        ApplyControlRule();
        return TRUE;
    case IDC_EXPORT_SETTINGS_IN_OUT_PREVIEW:
    case IDC_EXPORT_SETTINGS_STANDARD_RGB:
    case IDC_EXPORT_SETTINGS_PNG_32:
        // The type and the in/out box also decide which picture the preview shows.
        UpdateData(TRUE);
        ApplyControlRule();
        ApplyPreviewRule();
        return TRUE;
    case IDC_EXPORT_SETTINGS_JPG_QUALITY_DEFAULT:
        // The same default the constructor gives when the profile has no value.
        SetSliderPos(IDC_EXPORT_SETTINGS_JPG_QUALITY, 92);
        return TRUE;
    case IDC_EXPORT_SETTINGS_PASS_KEY_SETTINGS:
    {
        UpdateData(TRUE);
        // Written first so the opened settings see the box as it stands now.
        WriteProfileInt(kSection, u"UseExportStep", m_bUseExportStep);
        if (s_settingsOpener)
            s_settingsOpener(this);
        // Reread because the settings window may have changed it; UpdateData(FALSE) puts it back
        // in the box, and the rule runs again since the pass-key may now be set or cleared.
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
    // A failed validation keeps the dialog open with nothing written.
    if (!UpdateData(TRUE))
        return;
    WriteProfileInt(kSection, u"UseExportStep", m_bUseExportStep);
    WriteProfileInt(kSection, u"ExportType", m_nExportType);
    WriteProfileInt(kSection, u"LockEmbed", m_bLockEmbed);
    WriteProfileInt(kSection, u"RunAfter", m_bRunAfter);
    WriteProfileInt(kSection, u"ShowInOut", m_bShowInOut);
    // Read from the slider, the only place the quality lives while the dialog is open.
    m_nJpgQuality = GetSliderPos(IDC_EXPORT_SETTINGS_JPG_QUALITY);
    WriteProfileInt(kSection, u"JPGQuality", m_nJpgQuality);
    // Each write puts every value in the file: what the last one left is what a later start
    // reads. The choices serve this export and the run either way.
    if (gf::GetProfileStore().Unsaved())
        AfxMessageBox(gf::SettingsNotSavedText(), MB_OK | MB_ICONWARNING);
    // The dialog ends with IDOK even when the profile could not be saved.
    EndDialog(IDOK);
}
