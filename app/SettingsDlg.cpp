// The settings dialog.

#include "app/SettingsDlg.h"

#include "platform/files/Profile.h"
#include "platform/files/Programs.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/MessageBox.h"
#include "resources/DialogItems.h"

namespace
{
// Every setting lives under this one section. The pass-key uses the same section and name in the
// protected store, which is why the store lookups below repeat "EbedPSK".
constexpr char16_t kSection[] = u"Settings";
} // namespace

// The defaults apply when nothing is stored: embedding on, archive backup off, export step on and
// an empty pass-key.
CSettingsDlg::CSettingsDlg(CWnd* parent) : CBlackDlg(IDD, parent)
{
    m_bEmbed = static_cast<int>(GetProfileInt(kSection, u"EmbedData", 1));
    m_bKeepArchive = static_cast<int>(GetProfileInt(kSection, u"KeepFarch", 0));
    m_strPassKey = GetProfileProtectedString(kSection, u"EbedPSK", u"");
    // The key as read is kept apart so that OnOK writes to the protected store only when the user
    // changed it. An untouched key is left in whatever store holds it.
    m_strPassKeyRead = m_strPassKey;
    m_bExportStep = static_cast<int>(GetProfileInt(kSection, u"UseExportStep", 1));
}

namespace
{
// Where the pass-key is kept beyond the run: the store it was read from or written to
// in this run, else the store a key set now would go to.
gf::ProtectedPlace PassKeyPlace()
{
    // When the store already holds the key, the answer is the store that holds it. Otherwise it is
    // the store a new key would go to now.
    gf::ProtectedStore& store = gf::GetProtectedStore();
    return store.Holds(kSection, u"EbedPSK") ? store.KeptIn(kSection, u"EbedPSK") : store.Place();
}
} // namespace

// An unreachable store is checked first, because such a key reads as empty and PassKeyPlace alone
// would describe where a new key would go. The Session case, and any value the switch does not
// name, fall through to the last line.
CString CSettingsDlg::PassKeyPlaceText()
{
    // A key kept where the program cannot reach it now reads as none: the dialog says so.
    if (const std::optional<gf::ProtectedPlace> unreached = gf::UnreachedProtectedPlace(kSection, u"EbedPSK"))
        return *unreached == gf::ProtectedPlace::Keyring ? CString(u"In the desktop's keyring, out of reach now")
                                                         : CString(u"In your private key file, out of reach now");
    switch (PassKeyPlace())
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

CString CSettingsDlg::PassKeyFileText()
{
    const std::optional<gf::ProtectedPlace> unreached = gf::UnreachedProtectedPlace(kSection, u"EbedPSK");
    // The place is chosen the same way as in PassKeyPlaceText, so the file line is filled exactly
    // when that text speaks of the private file, whether reachable or not.
    const gf::ProtectedPlace place = unreached ? *unreached : PassKeyPlace();
    return place == gf::ProtectedPlace::PrivateFile ? gf::GetProtectedStore().PrivateFile() : CString();
}

BOOL CSettingsDlg::OnInitDialog()
{
    // The two texts are set after the base has set up the dialog, and the base's result is passed
    // on unchanged.
    const BOOL result = CBlackDlg::OnInitDialog();
    SetItemText(IDC_SETTINGS_PASS_KEY_PLACE, PassKeyPlaceText());
    SetItemText(IDC_SETTINGS_PASS_KEY_FILE, PassKeyFileText());
    return result;
}

void CSettingsDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    // The two headings are bound as controls. Only the check boxes and the key edit carry values.
    DDX_Control(dx, IDC_SETTINGS_PASS_KEY_HEAD, m_wndPassKeyHead);
    DDX_Control(dx, IDC_SETTINGS_BACKUP_HEAD, m_wndBackupHead);
    DDX_Check(dx, IDC_SETTINGS_EMBED_FLOW, m_bEmbed);
    DDX_Check(dx, IDC_SETTINGS_ARCHIVE_BACKUP, m_bKeepArchive);
    DDX_Text(dx, IDC_SETTINGS_PASS_KEY, m_strPassKey);
    DDX_Check(dx, IDC_SETTINGS_EXPORT_STEP, m_bExportStep);
}

void CSettingsDlg::OnOK()
{
    // When the exchange fails, the dialog stays open and nothing is written.
    if (!UpdateData(TRUE))
        return;
    WriteProfileInt(kSection, u"EmbedData", m_bEmbed);
    WriteProfileInt(kSection, u"KeepFarch", m_bKeepArchive);
    // A key left as it was read stays where it is kept (one out of reach, too), and a
    // keyring that refused it is not asked again.
    const bool keyChanged = m_strPassKey != m_strPassKeyRead;
    // keyOutlives is TRUE for an unchanged key. Otherwise it is what the protected write returned,
    // which the messages below use to tell a lasting key from one kept only for the run.
    const BOOL keyOutlives = keyChanged ? WriteProfileProtectedString(kSection, u"EbedPSK", m_strPassKey) : TRUE;
    WriteProfileInt(kSection, u"UseExportStep", m_bExportStep);
    // Each write puts every value in the file: what the last one left is what a later
    // start reads. One message says all that went wrong.
    if (gf::GetProfileStore().Unsaved())
        AfxMessageBox(gf::SettingsNotSavedText() + (keyChanged ? PassKeyNotSavedText(keyOutlives) : CString()),
                      MB_OK | MB_ICONWARNING);
    else if (keyChanged)
        SayWhereThePassKeyWent(keyOutlives);
    // The dialog closes with IDOK even after a warning, because the values are already in effect
    // for this run.
    EndDialog(IDOK);
}

bool CSettingsDlg::EarlierPassKeyMayReturn(BOOL keyOutlives) const
{
    // When the store has an unnoted record for the key, meaning the settings file refused to note
    // where it is kept, the flag in that record decides. Otherwise only the clear-copy case
    // counts: a removal (empty key) that the store did not keep, while the settings file still
    // holds a non-empty value under the same name.
    if (const std::optional<bool> olderLeft = gf::GetProtectedStore().Unnoted(kSection, u"EbedPSK"))
        return *olderLeft;
    // The clear copy of earlier versions, where it could not be removed.
    return !keyOutlives && m_strPassKey.IsEmpty() && !GetProfileString(kSection, u"EbedPSK", u"").IsEmpty();
}

CString CSettingsDlg::PassKeyNotSavedText(BOOL keyOutlives) const
{
    gf::ProtectedStore& store = gf::GetProtectedStore();
    // For a removal, the only thing worth adding is that an earlier key may come back. Otherwise
    // the result is empty and the message says nothing of the key.
    if (m_strPassKey.IsEmpty())
        return EarlierPassKeyMayReturn(keyOutlives)
                   ? CString(u"\n\nYour earlier pass-key may be set again at the next start: remove it again then.")
                   : CString();
    // The record has a value only when the settings file did not note the store, so the key lasts
    // for this run only.
    if (store.Unnoted(kSection, u"EbedPSK"))
        return CString(u"\n\nYour pass-key, too, is kept only until the program ends. At the next start ") +
               (EarlierPassKeyMayReturn(keyOutlives) ? CString(u"your earlier pass-key may be set again")
                                                     : CString(u"no pass-key is set")) +
               u": set it again then.";
    const gf::ProtectedPlace kept = store.KeptIn(kSection, u"EbedPSK");
    // Kept where the dialog said it would go, so the failed-save message needs nothing about the
    // key.
    if (kept == store.Place())
        return CString();
    const CString file = store.PrivateFile();
    // The key is in the private file while the store's place is another one, so the text reports
    // that the keyring did not take it.
    if (kept == gf::ProtectedPlace::PrivateFile)
        return u"\n\nThe desktop's keyring did not take your pass-key. It is kept in a file only you can read:\n\n" +
               file;
    // Any other place means the key is held only for the run.
    return u"\n\n" + PassKeyRefusedText();
}

CString CSettingsDlg::PassKeyRefusedText() const
{
    gf::ProtectedStore& store = gf::GetProtectedStore();
    const CString file = store.PrivateFile();
    // The text names both stores only when the keyring was the first choice. Otherwise only the
    // private file was tried.
    const CString refused = store.Place() == gf::ProtectedPlace::Keyring
                                ? CString(u"Neither the desktop's keyring nor your private key file could keep")
                                : CString(u"Your private key file could not keep");
    // With no private file path, the sentence ends at "your pass-key." with no path. With a path,
    // the path is set on its own line between blank lines.
    return refused + u" your pass-key" + (file.IsEmpty() ? CString(u".") : u":\n\n" + file + u"\n\n") +
           u"It is kept until the program ends. At the next start no pass-key is set: set it again then.";
}

void CSettingsDlg::SayWhereThePassKeyWent(BOOL keyOutlives)
{
    gf::ProtectedStore& store = gf::GetProtectedStore();
    // Whether or not the key was removed, a note the settings file refused, or an earlier key that
    // may return, takes precedence over where the key went.
    if (store.Unnoted(kSection, u"EbedPSK") || EarlierPassKeyMayReturn(keyOutlives))
    {
        SayThePassKeyWasNotNoted(EarlierPassKeyMayReturn(keyOutlives));
        return;
    }
    // A removal that was noted needs no message.
    if (m_strPassKey.IsEmpty())
        return;
    const gf::ProtectedPlace kept = store.KeptIn(kSection, u"EbedPSK");
    if (kept == store.Place())
        return; // where the dialog said it would go
    if (kept == gf::ProtectedPlace::PrivateFile)
    {
        AfxMessageBox(u"Pass-Key kept in a file\nThe desktop's keyring did not take your pass-key. It is kept in a "
                      u"file only you can read:\n\n" +
                          store.PrivateFile(),
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    // The key reached neither lasting store, so the message is a warning rather than the
    // information shown for the private file.
    AfxMessageBox(u"Pass-Key kept for this run only\n" + PassKeyRefusedText(), MB_OK | MB_ICONWARNING);
}

void CSettingsDlg::SayThePassKeyWasNotNoted(bool olderLeft)
{
    const bool removed = m_strPassKey.IsEmpty();
    if (removed && !olderLeft)
        return; // no pass-key is read at the next start, as asked
    // The settings-file failure text is shared by both messages below, followed by what happens at
    // the next start.
    const CString file = u"The settings file, where the program notes which store keeps your pass-key, could not "
                         u"be written:\n\n" +
                         gf::GetProfileStore().DescribeWriteFailure() + u"\n\n";
    // A removal that could not be noted and may leave an earlier key: the user is told to remove
    // it again.
    if (removed)
    {
        AfxMessageBox(u"Pass-Key not removed\n" + file +
                          u"Your earlier pass-key may be set again at the next start: remove it again then.",
                      MB_OK | MB_ICONWARNING);
        return;
    }
    AfxMessageBox(u"Pass-Key could not be kept\n" + file + u"Your pass-key is kept until the program ends. " +
                      (olderLeft ? CString(u"At the next start your earlier pass-key may be set again: set this "
                                           u"one again then.")
                                 : CString(u"At the next start no pass-key is set: set it again then.")),
                  MB_OK | MB_ICONWARNING);
}
