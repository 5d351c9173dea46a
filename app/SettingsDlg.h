#pragma once
// The "Settings" dialog: embedding the flow in exported JPG files, the pass-key
// that locks virtual effects and embedded flows, the archive backup at export
// and the export settings step. Values are read when it is made and written on
// OK only; the pass-key goes to the protected store, never to the settings file,
// and the dialog says where that store keeps it (naming the private file), or that
// it cannot reach it.

#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"

class CSettingsDlg : public CBlackDlg
{
public:
    static constexpr UINT IDD = 303;

    explicit CSettingsDlg(CWnd* parent = nullptr);

    CHeadStatic m_wndPassKeyHead;  // 203
    CHeadStatic m_wndBackupHead;   // 202
    int m_bEmbed = 1;              // check box 143, Settings "EmbedData"
    int m_bKeepArchive = 0;        // check box 144, Settings "KeepFarch"
    CString m_strPassKey;          // edit 1017 (masked), Settings "EbedPSK" in the protected store
    int m_bExportStep = 1;         // check box 145, Settings "UseExportStep"

    // What the dialog says about where the pass-key is kept, or that the store that
    // keeps it cannot be reached now.
    static CString PassKeyPlaceText();
    // The private key file, when that text speaks of it (empty otherwise).
    static CString PassKeyFileText();

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;

private:
    // After a key was written (keyOutlives: what the write returned): a message when it went
    // elsewhere than the dialog said (into the private file, or nowhere beyond this run), or
    // when the settings file could not note where it is kept.
    void SayWhereThePassKeyWent(BOOL keyOutlives);
    // The settings file refused the note: the key lasts for the run, and olderLeft says
    // that an earlier key may be read at the next start.
    void SayThePassKeyWasNotNoted(bool olderLeft);
    // Whether a key older than the one just written may be read at the next start.
    bool EarlierPassKeyMayReturn(BOOL keyOutlives) const;
    // What the message of settings that could not be saved adds of the key just written
    // (empty: nothing, as asked).
    CString PassKeyNotSavedText(BOOL keyOutlives) const;
    // That no store took the key: it lasts for the run.
    CString PassKeyRefusedText() const;

    CString m_strPassKeyRead; // the pass-key as read when the dialog was made
};
