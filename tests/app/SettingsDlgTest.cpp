/*
 * Tests the settings dialog by driving it through a scripted modal run that sets its controls and
 * presses OK or Cancel. Each test then checks what reached the profile store, the files under a
 * temporary config folder and the protected stores. The fixture points XDG_CONFIG_HOME at that
 * folder and rebuilds the profile store and the protected store before each test, and again after
 * it. Several tests rebuild the protected store between runs to stand for a later start of the
 * program, then check what a new dialog reads and what it says about where the pass-key is kept.
 * Hooks on message boxes and on file opens capture messages and make the settings file fail as a
 * full disk does.
 */
#include "app/SettingsDlg.h"

#include "platform/files/AtomicFileWriter.h"
#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/DrivenDialog.h"
#include "tests/support/MemorySecrets.h"
#include "tests/support/PrintCString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using DrivenSettings = gf::testing::DrivenDialog<CSettingsDlg>;

// A keyring that outlives the stores made over it.
class RingBackend : public gf::SecretBackend
{
public:
    // Holds only a reference, so the map must outlive the backend. Every backend made over the
    // same map sees the values that earlier ones stored.
    explicit RingBackend(std::map<std::u16string, CString>& ring) : m_ring(ring) {}
    // Overwrites any earlier value under the same pair and reports success.
    bool Store(const CString& s, const CString& e, const CString& v) override
    {
        m_ring[Key(s, e)] = v;
        return true;
    }
    // Leaves v as it was and returns false when the pair has no value.
    bool Lookup(const CString& s, const CString& e, CString& v) override
    {
        auto it = m_ring.find(Key(s, e));
        if (it == m_ring.end())
            return false;
        v = it->second;
        return true;
    }
    // Returns true even when nothing was stored, because erasing a missing key does nothing.
    bool Clear(const CString& s, const CString& e) override
    {
        m_ring.erase(Key(s, e));
        return true;
    }

private:
    // Joins the two names with a slash, so s "a" and e "b" give the map key "a/b".
    static std::u16string Key(const CString& s, const CString& e)
    {
        return std::u16string(static_cast<LPCTSTR>(s)) + u"/" + static_cast<LPCTSTR>(e);
    }
    std::map<std::u16string, CString>& m_ring;
};

// gtest makes a new fixture object for each test, so every test gets its own temporary folder and
// an empty ring.
class SettingsDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resources are installed before any dialog is built. The protected store is then rebuilt
        // over this test's ring, so no key from an earlier test can be read.
        gf::res::InstallResources();
        gf::ResetProfileStore();
        gf::ResetProtectedStore(std::make_unique<RingBackend>(ring));
        gf::testing::ResetInput();
    }
    void TearDown() override
    {
        // Pending messages are run first. The backend, which holds a reference to ring, is then
        // dropped while ring, a member of the fixture, still exists.
        gf::testing::RunUntilIdle();
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }
    std::string SettingsFileText() const
    {
        // Joins the bytes of every regular file under the temporary folder. A search for a key's
        // text then covers whatever files the stores wrote, not only one named file.
        std::string all;
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir.Path()))
            if (f.is_regular_file())
            {
                std::ifstream in(f.path(), std::ios::binary);
                all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        return all;
    }
    // Runs the dialog: sets the controls, then presses OK (IDOK) or Cancel (IDCANCEL).
    void Run(int button, bool embed, bool archive, const char16_t* key, bool step)
    {
        // The during callback runs while the dialog is up. Its last step sends the click, so
        // DoModal returns right after the controls are set.
        DrivenSettings dlg;
        dlg.during = [&](DrivenSettings& d)
        {
            ::SendMessage(d.GetItem(IDC_SETTINGS_EMBED_FLOW), BM_SETCHECK,
                          embed ? BST_CHECKED : BST_UNCHECKED, 0);
            ::SendMessage(d.GetItem(IDC_SETTINGS_ARCHIVE_BACKUP), BM_SETCHECK,
                          archive ? BST_CHECKED : BST_UNCHECKED, 0);
            ::SetWindowText(d.GetItem(IDC_SETTINGS_PASS_KEY), key);
            ::SendMessage(d.GetItem(IDC_SETTINGS_EXPORT_STEP), BM_SETCHECK,
                          step ? BST_CHECKED : BST_UNCHECKED, 0);
            // Comes after the controls are set, so that OK's data exchange reads the new values.
            d.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        };
        dlg.DoModal();
    }

    TempDir dir;
    // Declared after dir because it reads dir.Path() while being built, and members are built in
    // declaration order.
    EnvVar config{"XDG_CONFIG_HOME", dir.Path()};
    std::map<std::u16string, CString> ring;
};

TEST_F(SettingsDlgTest, OkWritesTheFourValuesAndThePassKeyNeverInTheClear)
{
    Run(IDOK, false, true, u"Geheim-77", false);
    // Each default passed is the opposite of the expected value, so a missing entry fails the
    // check. For example, EmbedData read with default 1 must give 0.
    EXPECT_EQ(GetProfileInt(u"Settings", u"EmbedData", 1), 0u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"KeepFarch", 0), 1u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"UseExportStep", 1), 0u);
    // The key comes back through the protected API. The plain string under the same name stays
    // empty, so the key was not written in the clear.
    EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK", u""), CString(u"Geheim-77"));
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSK").IsEmpty());
    const std::string text = SettingsFileText();
    EXPECT_NE(text.find("KeepFarch"), std::string::npos) << "the settings file was written";
    // The file holds the entry names but not the key's text.
    EXPECT_EQ(text.find("Geheim-77"), std::string::npos);
    // The next dialog starts from what was written.
    CSettingsDlg again;
    EXPECT_EQ(again.m_bEmbed, 0);
    EXPECT_EQ(again.m_bKeepArchive, 1);
    EXPECT_EQ(again.m_bExportStep, 0);
    EXPECT_EQ(again.m_strPassKey, CString(u"Geheim-77"));
}

TEST_F(SettingsDlgTest, CancelWritesNothing)
{
    Run(IDCANCEL, false, true, u"never", false);
    // Every default is 7. Getting 7 back means none of the three entries was written.
    EXPECT_EQ(GetProfileInt(u"Settings", u"EmbedData", 7), 7u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"KeepFarch", 7), 7u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"UseExportStep", 7), 7u);
    EXPECT_TRUE(GetProfileProtectedString(u"Settings", u"EbedPSK", u"").IsEmpty());
    // An empty map shows that no Store call reached the backend.
    EXPECT_TRUE(ring.empty());
}

TEST_F(SettingsDlgTest, EveryLabelFitsItsPlace)
{
    DrivenSettings dlg;
    std::vector<std::string> cut;
    int measured = 0;
    dlg.during = [&](DrivenSettings& d)
    {
        // Walks the dialog's direct children in z-order until GetWindow returns null.
        for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        {
            // The buffers start zeroed, so a control with no text leaves text[0] as 0 and is
            // skipped.
            char16_t cls[32] = {}, text[512] = {};
            ::GetClassName(child, cls, 32);
            ::GetWindowText(child, text, 512);
            const LONG style = GetWindowLong(child, GWL_STYLE);
            const bool label = std::u16string(cls) == u"Static";
            // Only static labels and auto check boxes are measured. Other buttons and edits are
            // left alone.
            const bool box = std::u16string(cls) == u"Button" && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
            if ((!label && !box) || !text[0] || !::IsWindowVisible(child))
                continue;
            RECT place;
            ::GetClientRect(child, &place);
            // Narrows the room for text. A 200-pixel-wide box leaves 182 pixels for its caption.
            if (box)
                place.left += 18; // the box and its gap
            HDC dc = ::GetDC(child);
            // Selects the control's own font, so the measurement matches what the control draws.
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(child, WM_GETFONT, 0, 0)));
            // Starts with the room's width and zero height. DT_CALCRECT with DT_WORDBREAK grows
            // the bottom to fit the wrapped text, while DT_SINGLELINE widens the right edge
            // instead.
            RECT need{0, 0, place.right - place.left, 0};
            ::DrawText(dc, text, -1, &need, DT_CALCRECT | (box ? DT_SINGLELINE : DT_WORDBREAK));
            ::SelectObject(dc, old);
            ::ReleaseDC(child, dc);
            ++measured;
            // A label is cut if its text needs more width or more height than its client rect
            // gives.
            if (need.right - need.left > place.right - place.left || need.bottom - need.top > place.bottom - place.top)
                cut.push_back(gf::Utf16ToUtf8(text));
        }
        // Cancel closes the dialog without writing anything.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    dlg.DoModal();
    // Requires at least eight measured controls, so the test cannot pass by finding none.
    EXPECT_GE(measured, 8);
    EXPECT_TRUE(cut.empty()) << "cut: " << (cut.empty() ? std::string() : cut.front());
    // The longer text of a key whose keyring is not running fits too.
    gf::ResetProtectedStore(gf::MakePrivateFileBackend(dir.Path() + "/private-keys"));
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSKKept", u"keyring"));
    DrivenSettings unreached;
    RECT need{}, place{};
    unreached.during = [&](DrivenSettings& d)
    {
        HWND label = d.GetItem(IDC_SETTINGS_PASS_KEY_PLACE);
        char16_t text[512] = {};
        ::GetWindowText(label, text, 512);
        ::GetClientRect(label, &place);
        HDC dc = ::GetDC(label);
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(label, WM_GETFONT, 0, 0)));
        // The client rect's left is 0, so place.right is the full width the text may wrap to.
        need = RECT{0, 0, place.right, 0};
        ::DrawText(dc, text, -1, &need, DT_CALCRECT | DT_WORDBREAK);
        ::SelectObject(dc, old);
        ::ReleaseDC(label, dc);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    unreached.DoModal();
    EXPECT_LE(need.right, place.right);
    EXPECT_LE(need.bottom, place.bottom);
}

TEST_F(SettingsDlgTest, DefaultsAndAMaskedPassKeyEdit)
{
    // With an empty profile the constructor gives these defaults: embed on, archive off, export
    // step on, and no key.
    CSettingsDlg fresh;
    EXPECT_EQ(fresh.m_bEmbed, 1);
    EXPECT_EQ(fresh.m_bKeepArchive, 0);
    EXPECT_EQ(fresh.m_bExportStep, 1);
    EXPECT_TRUE(fresh.m_strPassKey.IsEmpty());
    DrivenSettings dlg;
    LONG style = 0;
    dlg.during = [&](DrivenSettings& d)
    {
        style = GetWindowLong(d.GetItem(IDC_SETTINGS_PASS_KEY), GWL_STYLE);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    dlg.DoModal();
    // ES_PASSWORD masks what is typed in the pass-key edit.
    EXPECT_TRUE(style & ES_PASSWORD);
}

TEST_F(SettingsDlgTest, AClearPassKeyOfEarlierVersionsIsMovedWhenTheDialogReadsIt)
{
    // Writes a key in the clear under the name that the protected entry also uses.
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSK", u"legacy-key"));
    CSettingsDlg dlg;
    // The constructor alone reads the clear key and moves it. No OK is pressed.
    EXPECT_EQ(dlg.m_strPassKey, CString(u"legacy-key"));
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSK").IsEmpty()) << "moved before any OK";
    // Neither the profile nor any other file under the folder still holds the old key's text.
    EXPECT_EQ(SettingsFileText().find("legacy-key"), std::string::npos);
}

TEST_F(SettingsDlgTest, WithoutAKeyringTheNewPassKeyStillReplacesTheClearOneOfEarlierVersions)
{
    // No keyring: the clear copy is kept for the next start until the user gives a key.
    gf::ResetProtectedStore(nullptr);
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSK", u"legacy-key"));
    // With no backend the dialog still reads the clear copy.
    EXPECT_EQ(CSettingsDlg().m_strPassKey, CString(u"legacy-key"));
    Run(IDOK, true, false, u"fresh-key", true);
    // With no backend, the protected store still returns the key just given within this run.
    EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK", u""), CString(u"fresh-key"));
    EXPECT_EQ(SettingsFileText().find("legacy-key"), std::string::npos);
    EXPECT_EQ(SettingsFileText().find("fresh-key"), std::string::npos);
    // The next start does not bring the old key back.
    gf::ResetProtectedStore(nullptr);
    EXPECT_TRUE(GetProfileProtectedString(u"Settings", u"EbedPSK", u"").IsEmpty());
}

TEST_F(SettingsDlgTest, TheDialogSaysWhereThePassKeyIsKept)
{
    const std::string file = dir.Path() + "/private-keys";
    // Each case pairs a factory for a backend with the text the place label must show. The third
    // factory returns an empty pointer, meaning no backend.
    const struct
    {
        std::function<std::unique_ptr<gf::SecretBackend>()> backend;
        const char16_t* text;
    } cases[] = {
        {[this] { return std::make_unique<RingBackend>(ring); }, u"Kept in the desktop's keyring"},
        {[&file] { return gf::MakePrivateFileBackend(file); }, u"Kept in a file only you can read"},
        {[] { return std::unique_ptr<gf::SecretBackend>(); }, u"Kept until the program ends"},
    };
    for (const auto& c : cases)
    {
        // The factory is called for each case, so each dialog sees a store built just for it.
        gf::ResetProtectedStore(c.backend());
        DrivenSettings dlg;
        std::u16string shown;
        dlg.during = [&](DrivenSettings& d)
        {
            char16_t text[128] = {};
            ::GetWindowText(d.GetItem(IDC_SETTINGS_PASS_KEY_PLACE), text, 128);
            shown = text;
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        };
        dlg.DoModal();
        EXPECT_EQ(shown, c.text);
    }
}
} // namespace

// A key kept in the desktop's keyring, on a start without one: the dialog says which store
// keeps it and that it is not running, and an OK that leaves the key alone keeps it there.
TEST_F(SettingsDlgTest, AKeyInAKeyringThatIsNotRunningIsSaidAndKeptWhereItIs)
{
    const std::string file = dir.Path() + "/private-keys";
    // With both backends present, this write lands in the ring. The later checks, made with the
    // ring back, read it from there.
    gf::ResetProtectedStore(std::make_unique<RingBackend>(ring), gf::MakePrivateFileBackend(file));
    ASSERT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"KeyRing77"));

    // Only the file backend now, as on a start where the keyring does not run.
    gf::ResetProtectedStore(gf::MakePrivateFileBackend(file));
    std::u16string shown;
    DrivenSettings dlg;
    dlg.during = [&](DrivenSettings& d)
    {
        char16_t text[128] = {};
        ::GetWindowText(d.GetItem(IDC_SETTINGS_PASS_KEY_PLACE), text, 128);
        shown = text;
        ::SendMessage(d.GetItem(IDC_SETTINGS_EMBED_FLOW), BM_SETCHECK, BST_UNCHECKED, 0);
        // Only the embed box changes. The pass-key edit keeps what the dialog filled in, which is
        // empty here.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    dlg.DoModal();
    EXPECT_EQ(shown, u"In the desktop's keyring, out of reach now");
    EXPECT_TRUE(dlg.m_strPassKey.IsEmpty());
    // The other settings were saved, while the note still names the keyring. An OK with an empty
    // edit therefore did not clear the key it could not reach.
    EXPECT_EQ(GetProfileInt(u"Settings", u"EmbedData", 1), 0u) << "the other settings were written";
    EXPECT_EQ(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"), gf::ProtectedPlace::Keyring);

    // With the keyring back, the key is the keyring's.
    gf::ResetProtectedStore(std::make_unique<RingBackend>(ring), gf::MakePrivateFileBackend(file));
    EXPECT_EQ(CSettingsDlg().m_strPassKey, CString(u"KeyRing77"));
    EXPECT_EQ(CSettingsDlg::PassKeyPlaceText(), CString(u"Kept in the desktop's keyring"));
}

namespace
{
using gf::testing::MemorySecretBackend;
using gf::testing::MemorySecrets;

// KeyStores::Apply turns a value into at most one of three MemorySecrets flags. None sets all
// three to false.
enum class Fault
{
    None,
    Locked,        // cannot be asked: left locked, or a file that may not be read
    RefusesStores, // answers, takes nothing
    FailsClears    // answers, takes values, cannot forget one
};

// A start of the program: whether a Secret Service runs, and how each store behaves.
struct Start
{
    // The defaults describe a start with a running keyring and no faults. {true, RefusesStores}
    // therefore leaves the file without a fault.
    bool keyringRuns = true;
    Fault ring = Fault::None;
    Fault file = Fault::None;
};

// A macro, so it can be joined to string literals at compile time, as in u"...\n" KEY_FILE in the
// expected texts.
#define KEY_FILE u"/home/someone/.config/Brightmoor/GlowFurnace/protected.keys"

// The desktop's keyring and the private file, in memory across starts.
struct KeyStores
{
    // These maps outlive each Begin, so values stored at one start are there at the next.
    MemorySecrets ring, file;
    // Each call replaces the whole protected store. Only these two maps and the profile carry over
    // between starts.
    void Begin(const Start& start)
    {
        Apply(ring, start.ring);
        Apply(file, start.file);
        auto privateFile =
            std::make_unique<MemorySecretBackend>(file, gf::ProtectedPlace::PrivateFile, CString(KEY_FILE));
        if (start.keyringRuns)
            gf::ResetProtectedStore(std::make_unique<MemorySecretBackend>(ring), std::move(privateFile));
        else
            gf::ResetProtectedStore(std::move(privateFile));
    }
    // All three flags are set on each call, so a fault from an earlier start does not last into
    // the next unless it is given again.
    static void Apply(MemorySecrets& store, Fault fault)
    {
        store.locked = fault == Fault::Locked;
        store.refusesStores = fault == Fault::RefusesStores;
        store.failsClears = fault == Fault::FailsClears;
    }
};

// One Settings dialog: the key it read, what it said of where the key is (its line and,
// after a line feed, the file line when shown), then the key typed (unless null) and OK.
struct SettingsRun
{
    CString read;
    std::u16string shown;
};

// The during callback records what the dialog shows, optionally types a key, then clicks the
// button.
SettingsRun RunSettings(const char16_t* typed, int button = IDOK)
{
    gf::testing::DrivenDialog<CSettingsDlg> dlg;
    SettingsRun run;
    dlg.during = [&](gf::testing::DrivenDialog<CSettingsDlg>& d)
    {
        run.shown = d.GetItemText(IDC_SETTINGS_PASS_KEY_PLACE).str();
        const CString file = d.GetItemText(IDC_SETTINGS_PASS_KEY_FILE);
        // The file line is added only when the dialog shows one, after a line feed, matching
        // expected texts that end in "\n" KEY_FILE.
        if (!file.IsEmpty())
            run.shown += u"\n" + file.str();
        if (typed)
            ::SetWindowText(d.GetItem(IDC_SETTINGS_PASS_KEY), typed);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
    };
    // Read before DoModal, so this is what the constructor found, not what OK stored.
    run.read = dlg.m_strPassKey;
    dlg.DoModal();
    return run;
}
} // namespace

// The pass-key across two starts with the stores failing as real ones do: the key set
// last is the key or, where its store cannot be reached, no key with the store named;
// a key the keyring refuses goes to the file, one neither store takes lasts for the run,
// and the dialog says so each time. No older key of either store ever comes back.
TEST_F(SettingsDlgTest, APassKeyIsNeitherRevivedNorDroppedWithoutAWord)
{
    using enum Fault;
    struct Case
    {
        const char* what;
        const char16_t *inKeyring, *inFile, *noted; // before the first start
        Start first;
        const char16_t* shownFirst;
        const char16_t* typed; // null: the key is left as read
        const char* said;      // the title of the message after OK ("": none)
        Start next;
        const char16_t* readNext;
        const char16_t* shownNext;
        // What each store holds after both starts. An empty string means no key.
        const char16_t *keyringAfter, *fileAfter;
    };
    // In the first row the keyring refuses New-2, so it lands in the file over Old-1. The message
    // names the file, and the next start reads New-2 from the file while the keyring still holds
    // Old-0. In the second row the keyring takes keys at the next start, so New-2 moves there and
    // the file is emptied.
    const Case cases[] = {
        {"the keyring refuses the key: it goes to the file", u"Old-0", u"Old-1", u"keyring", {true, RefusesStores},
         u"Kept in the desktop's keyring", u"New-2", "Pass-Key kept in a file", {true, RefusesStores}, u"New-2",
         u"Kept in a file only you can read\n" KEY_FILE, u"Old-0", u"New-2"},
        {"the key the keyring refused moves there once it takes keys", u"Old-0", u"Old-1", u"keyring",
         {true, RefusesStores}, u"Kept in the desktop's keyring", u"New-2", "Pass-Key kept in a file", {true},
         u"New-2", u"Kept in the desktop's keyring", u"New-2", u""},
        {"a key in the file, left as it is while the keyring still refuses", u"Old-0", u"New-2", u"file",
         {true, RefusesStores}, u"Kept in a file only you can read\n" KEY_FILE, nullptr, "", {true}, u"New-2",
         u"Kept in the desktop's keyring", u"New-2", u""},
        {"neither store takes the key: it lasts for the run", u"Old-0", u"Old-1", u"keyring",
         {true, RefusesStores, RefusesStores}, u"Kept in the desktop's keyring", u"New-2",
         "Pass-Key kept for this run only", {true}, u"", u"Kept in the desktop's keyring", u"", u""},
        {"neither takes it, and neither can be changed at the next start", u"Old-0", u"Old-1", u"keyring",
         {true, RefusesStores, Locked}, u"Kept in the desktop's keyring", u"New-2", "Pass-Key kept for this run only",
         {true, Locked, Locked}, u"", u"Kept in the desktop's keyring", u"Old-0", u"Old-1"},
        {"no keyring, and the file refuses the key", u"Old-0", u"", u"keyring", {false, None, RefusesStores},
         u"In the desktop's keyring, out of reach now", u"New-2", "Pass-Key kept for this run only", {true}, u"",
         u"Kept in the desktop's keyring", u"", u""},
        {"the file unreadable with the note file", u"Ring-0", u"File-1", u"file", {true, None, Locked},
         u"In your private key file, out of reach now\n" KEY_FILE, nullptr, "", {true}, u"File-1",
         u"Kept in the desktop's keyring", u"File-1", u""},
        {"the file unreadable with the note file, no keyring", u"Ring-0", u"File-1", u"file", {false, None, Locked},
         u"In your private key file, out of reach now\n" KEY_FILE, nullptr, "", {false}, u"File-1",
         u"Kept in a file only you can read\n" KEY_FILE, u"Ring-0", u"File-1"},
        {"the keyring out of reach with the note keyring", u"Ring-0", u"File-1", u"keyring", {true, Locked},
         u"In the desktop's keyring, out of reach now", nullptr, "", {true}, u"Ring-0",
         u"Kept in the desktop's keyring", u"Ring-0", u""},
        {"no keyring running with the note keyring", u"Ring-0", u"File-1", u"keyring", {false},
         u"In the desktop's keyring, out of reach now", nullptr, "", {true}, u"Ring-0",
         u"Kept in the desktop's keyring", u"Ring-0", u""},
        {"a failed clear of the older entry", u"Ring-0", u"Old-1", u"keyring", {true, None, FailsClears},
         u"Kept in the desktop's keyring", u"", "", {false, None, FailsClears}, u"",
         u"Kept in a file only you can read\n" KEY_FILE, u"", u"Old-1"},
        {"a failed clear, tried again at the next start", u"Ring-0", u"Old-1", u"keyring", {true, None, FailsClears},
         u"Kept in the desktop's keyring", u"", "", {false}, u"", u"Kept in a file only you can read\n" KEY_FILE, u"",
         u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case gets its own config folder and profile, so no case sees another's settings.
        TempDir home;
        EnvVar configHome("XDG_CONFIG_HOME", home.Path());
        gf::ResetProfileStore();
        KeyStores stores;
        // An empty string leaves that store with no value at all.
        if (*c.inKeyring)
            stores.ring.values["settings/ebedpsk"] = c.inKeyring;
        if (*c.inFile)
            stores.file.values["settings/ebedpsk"] = c.inFile;
        // The note that names which store holds the key is written before the first start.
        ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSKKept", c.noted));
        stores.Begin(c.first);
        std::vector<std::string> said;
        // The hook answers IDOK to each message and records its text. The earlier hook is put back
        // right after the first run.
        const MessageBoxHook before = SetMessageBoxHook(
            [&](const CString& text, UINT)
            {
                said.push_back(text.ToUtf8());
                return IDOK;
            });
        const SettingsRun first = RunSettings(c.typed);
        SetMessageBoxHook(before);
        EXPECT_EQ(first.shown, c.shownFirst);
        if (*c.said)
        {
            ASSERT_EQ(said.size(), 1u);
            // Only the text before the first line feed is compared, as the message's title.
            EXPECT_EQ(said[0].substr(0, said[0].find('\n')), c.said);
            // Each message checked here must also name the key file.
            EXPECT_NE(said[0].find(CString(KEY_FILE).ToUtf8()), std::string::npos) << "names the file";
        }
        else
            EXPECT_TRUE(said.empty()) << said.front();

        stores.Begin(c.next);
        // The second start uses Cancel, so it only reads and shows. The store contents checked
        // next are what the first start left.
        const SettingsRun next = RunSettings(nullptr, IDCANCEL);
        EXPECT_EQ(next.read, CString(c.readNext));
        EXPECT_EQ(next.shown, c.shownNext);
        EXPECT_EQ(stores.ring.PassKey(), CString(c.keyringAfter));
        EXPECT_EQ(stores.file.PassKey(), CString(c.fileAfter));
        std::string settings;
        for (const auto& f : std::filesystem::recursive_directory_iterator(home.Path()))
            if (f.is_regular_file())
                settings += ReadFileBytes(f.path().string());
        // No key from any case may appear in any file under the folder, in the clear.
        for (const char* key : {"Old-0", "Old-1", "New-2", "Ring-0", "File-1"})
            EXPECT_EQ(settings.find(key), std::string::npos) << key << " in the settings";
        // Drops the store over this case's maps before they go out of scope, and clears the
        // profile for the next case.
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }
}

// The private file is named where the dialog says the key is kept there, on one line,
// shortened in its middle (its name kept) when the path is longer than the line.
TEST_F(SettingsDlgTest, ThePrivateFileIsNamedAndShortenedInItsMiddleWhereItCannotFit)
{
    // Ninety 'd' characters make the path longer than the label can show.
    const std::u16string longFolder = u"/home/someone/" + std::u16string(90, u'd') + u"/.config/Brightmoor/GlowFurnace";
    for (const std::u16string& path : {std::u16string(KEY_FILE), longFolder + u"/protected.keys"})
    {
        MemorySecrets file;
        // The backend reports this path as the file that keeps the key.
        gf::ResetProtectedStore(
            std::make_unique<MemorySecretBackend>(file, gf::ProtectedPlace::PrivateFile, CString(path)));
        gf::testing::DrivenDialog<CSettingsDlg> dlg;
        std::u16string place, named, drawn;
        LONG style = 0;
        int room = 0;
        dlg.during = [&](gf::testing::DrivenDialog<CSettingsDlg>& d)
        {
            place = d.GetItemText(IDC_SETTINGS_PASS_KEY_PLACE).str();
            HWND line = d.GetItem(IDC_SETTINGS_PASS_KEY_FILE);
            named = d.GetItemText(IDC_SETTINGS_PASS_KEY_FILE).str();
            style = GetWindowLong(line, GWL_STYLE);
            RECT r;
            ::GetClientRect(line, &r);
            room = r.right;
            HDC dc = ::GetDC(line);
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(line, WM_GETFONT, 0, 0)));
            // Shortens the path with the label's font and width. The result stands for what
            // SS_PATHELLIPSIS makes the label show, which cannot be read back from the control.
            drawn = gf::CompactPath(dc, named, room);
            ::SelectObject(dc, old);
            ::ReleaseDC(line, dc);
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        };
        dlg.DoModal();
        EXPECT_EQ(place, u"Kept in a file only you can read");
        EXPECT_EQ(named, path);
        // Only the ellipsis bits of the style are compared.
        EXPECT_EQ(style & SS_ELLIPSISMASK, SS_PATHELLIPSIS) << "drawn shortened in its middle";
        if (path == KEY_FILE)
            EXPECT_EQ(drawn, path) << "a path that fits is drawn whole";
        else
        {
            EXPECT_NE(drawn.find(u"..."), std::u16string::npos) << gf::Utf16ToUtf8(drawn);
            EXPECT_EQ(drawn.substr(0, 6), u"/home/");
            // The last 15 characters are exactly "/protected.keys", so the file's name is kept
            // whole.
            EXPECT_EQ(drawn.substr(drawn.size() - 15), u"/protected.keys");
        }
    }
    // Where the key is kept elsewhere, no file is named.
    gf::ResetProtectedStore(std::make_unique<RingBackend>(ring));
    // With a keyring backend, the dialog names no file.
    EXPECT_TRUE(CSettingsDlg::PassKeyFileText().IsEmpty());
}

namespace
{
std::string ProfileFileBytes()
{
    // Reads the file at the path the profile store itself reports.
    return ReadFileBytes(gf::GetProfileStore().GetFilePath().ToUtf8());
}

// The settings file refuses every write, as on a full disk.
int RefuseTheSettingsFile(const char* target)
{
    // Given to SetOpenFaultHook, so only a target ending in "/settings.ini" fails, with ENOSPC.
    // Any other target gets 0 and opens as usual.
    return std::string_view(target).ends_with("/settings.ini") ? ENOSPC : 0;
}
} // namespace

// Cancel writes nothing: neither the settings file (byte for byte) nor a store, whatever
// the dialog found of the key, a keyring left locked too (gnome-keyring, which hides a
// locked item from a search by the program's schema). A store out of reach leaves the
// file's older entry where it is.
TEST_F(SettingsDlgTest, CancelLeavesTheSettingsFileAndTheStoresAsTheyWere)
{
    const struct
    {
        const char* what;
        bool keyringRuns, keyringLocked;
        const char16_t* inFile;
        const char16_t* shown;
        const char16_t* read;
    } cases[] = {
        {"a keyring left locked", true, true, u"Stale-1", u"In the desktop's keyring, out of reach now", u""},
        {"no keyring running", false, false, u"Stale-1", u"In the desktop's keyring, out of reach now", u""},
        {"the key at hand in the keyring", true, false, u"", u"Kept in the desktop's keyring", u"Ring-0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        MemorySecrets ring, file;
        // The ring holds a key in every case. Only a locked ring, or none running, hides it from
        // the dialog.
        ring.values["settings/ebedpsk"] = u"Ring-0";
        ring.locked = c.keyringLocked;
        if (*c.inFile)
            file.values["settings/ebedpsk"] = c.inFile;
        // The profile is written before the protected store is built, so the file already exists
        // when its bytes are taken.
        ASSERT_TRUE(WriteProfileInt(u"Settings", u"EmbedData", 1));
        ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSKKept", u"keyring"));
        auto privateFile =
            std::make_unique<MemorySecretBackend>(file, gf::ProtectedPlace::PrivateFile, CString(KEY_FILE));
        if (c.keyringRuns)
            gf::ResetProtectedStore(gf::MakeKeyringBackend(std::make_unique<gf::testing::MemorySecretService>(ring)),
                                    std::move(privateFile));
        else
            gf::ResetProtectedStore(std::move(privateFile));
        // Taken after all setup, so any later difference comes from the dialog alone.
        const std::string before = ProfileFileBytes();
        gf::testing::DrivenDialog<CSettingsDlg> dlg;
        std::u16string shown;
        dlg.during = [&](gf::testing::DrivenDialog<CSettingsDlg>& d)
        {
            shown = d.GetItemText(IDC_SETTINGS_PASS_KEY_PLACE).str();
            ::SetWindowText(d.GetItem(IDC_SETTINGS_PASS_KEY), u"Typed-9");
            ::SendMessage(d.GetItem(IDC_SETTINGS_EMBED_FLOW), BM_SETCHECK, BST_UNCHECKED, 0);
            d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        };
        // Read from the constructor, before DoModal types Typed-9.
        EXPECT_EQ(dlg.m_strPassKey, CString(c.read));
        dlg.DoModal();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(ProfileFileBytes(), before);
        EXPECT_EQ(ring.PassKey(), CString(u"Ring-0"));
        // A store out of reach leaves the file's stale entry where it was.
        EXPECT_EQ(file.PassKey(), CString(c.inFile));
        // Zero stores across both backends shows that the typed key reached neither.
        EXPECT_EQ(ring.stores + file.stores, 0);
        gf::ResetProtectedStore(nullptr);
    }
}

// A key the settings file cannot note (a full disk) lasts for the run, and OK says so with
// the other settings, naming the settings file, the reason and what the next start reads.
TEST_F(SettingsDlgTest, APassKeyTheSettingsFileCannotNoteIsSaidNotKept)
{
    const struct
    {
        const char* what;
        bool keyringRuns;
        const char* next; // what the message says of the next start
    } cases[] = {
        {"the keyring refuses the key, and its older one is cleared", true, "no pass-key is set"},
        {"no keyring running to clear the older key from", false, "your earlier pass-key may be set again"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        KeyStores stores;
        stores.ring.values["settings/ebedpsk"] = u"Old-0";
        ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSKKept", u"keyring"));
        // The keyring refuses stores while the file works. The settings file alone fails, through
        // the hook set next.
        stores.Begin({c.keyringRuns, Fault::RefusesStores, Fault::None});
        std::vector<std::string> said;
        const MessageBoxHook before = SetMessageBoxHook(
            [&](const CString& text, UINT)
            {
                said.push_back(text.ToUtf8());
                return IDOK;
            });
        gf::SetOpenFaultHook(&RefuseTheSettingsFile);
        RunSettings(u"New-2");
        gf::SetOpenFaultHook(nullptr);
        SetMessageBoxHook(before);
        // The settings and the key share a single message.
        ASSERT_EQ(said.size(), 1u) << "one message for the settings and the key";
        EXPECT_EQ(said[0].substr(0, said[0].find('\n')), "Settings could not be saved");
        EXPECT_NE(said[0].find(gf::GetProfileStore().GetFilePath().ToUtf8()), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("No space left on device"), std::string::npos) << said[0];
        EXPECT_NE(said[0].find(c.next), std::string::npos) << said[0];
        EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK", u""), CString(u"New-2")) << "for the run";
        // With a keyring running, its older key is cleared. Without one, Old-0 stays, as the
        // message warns.
        EXPECT_EQ(stores.ring.PassKey(), CString(c.keyringRuns ? u"" : u"Old-0"));
        // Drops the store over this case's maps and clears the profile for the next case.
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }
}
