#pragma once
// The "Export Settings" dialog shown before an export (and, in snapshot mode,
// before a flow snapshot): the kind of file, the lock of the embedded flow, the
// JPEG quality and what happens after the export. Values come from the
// "Settings" section when it is made and go back there on OK only.

#include "imaging/QuickBitmap.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/PreviewWnd.h"

#include <functional>

class CExportSettings : public CBlackDlg
{
public:
    static constexpr UINT IDD = 314;

    explicit CExportSettings(CWnd* parent = nullptr);

    // What the "Settings" button opens: the general settings, where the pass-key
    // is set (the application installs it).
    using SettingsOpener = std::function<void(CWnd* parent)>;
    static void SetSettingsOpener(SettingsOpener opener);
    static bool HasSettingsOpener();

    int m_nExportType = 0;      // radio 178 / 179, "ExportType"
    int m_bLockEmbed = 0;       // check box 143, "LockEmbed"
    int m_bUseExportStep = 1;   // check box 144, "UseExportStep"
    int m_nJpgQuality = 92;     // slider 193 with edit 149, "JPGQuality"
    int m_bRunAfter = 0;        // check box 1124, "RunAfter"
    int m_bShowInOut = 1;       // check box 145, "ShowInOut"
    int m_bSnapshotMode = 0;
    CQuickBitmap m_bmpOutput;   // the Output object's image, shown as the preview
    CQuickBitmap m_bmpComposed; // the snapshot with input and output previews

    CHeadStatic m_wndTypeHead;     // 202
    CHeadStatic m_wndEmbedHead;    // 1018
    CHeadStatic m_wndMiscHead;     // 1019
    CHeadStatic m_wndPassKeyLabel; // 1114
    CPreviewWnd m_wndPreview;      // over 199

    // The enabling of the controls and the pass-key label, from the members.
    void ApplyControlRule();
    // The preview: the output over the dark checkerboard for a 32-bit PNG, else the
    // output (or, for a snapshot with input and output, the composed picture).
    void ApplyPreviewRule();
    // A newer Output image, shown at once.
    void SetOutput(const CQuickBitmap& output);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
};
