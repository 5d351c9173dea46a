#include "app/SettingsDlg.h"

#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"
#include "tests/support/DrivenDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace
{
using DrivenSettings = gf::testing::DrivenDialog<CSettingsDlg>;

// A keyring that outlives the stores made over it.
class RingBackend : public gf::SecretBackend
{
public:
    explicit RingBackend(std::map<std::u16string, CString>& ring) : m_ring(ring) {}
    bool Store(const CString& s, const CString& e, const CString& v) override
    {
        m_ring[Key(s, e)] = v;
        return true;
    }
    bool Lookup(const CString& s, const CString& e, CString& v) override
    {
        auto it = m_ring.find(Key(s, e));
        if (it == m_ring.end())
            return false;
        v = it->second;
        return true;
    }
    bool Clear(const CString& s, const CString& e) override
    {
        m_ring.erase(Key(s, e));
        return true;
    }

private:
    static std::u16string Key(const CString& s, const CString& e)
    {
        return std::u16string(static_cast<LPCTSTR>(s)) + u"/" + static_cast<LPCTSTR>(e);
    }
    std::map<std::u16string, CString>& m_ring;
};

class SettingsDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::ResetProfileStore();
        gf::ResetProtectedStore(std::make_unique<RingBackend>(ring));
        gf::testing::ResetInput();
    }
    void TearDown() override
    {
        gf::testing::RunUntilIdle();
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }
    std::string SettingsFileText() const
    {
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
            d.SendMessage(WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        };
        dlg.DoModal();
    }

    TempDir dir;
    EnvVar config{"XDG_CONFIG_HOME", dir.Path()};
    std::map<std::u16string, CString> ring;
};

TEST_F(SettingsDlgTest, OkWritesTheFourValuesAndThePassKeyNeverInTheClear)
{
    Run(IDOK, false, true, u"Geheim-77", false);
    EXPECT_EQ(GetProfileInt(u"Settings", u"EmbedData", 1), 0u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"KeepFarch", 0), 1u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"UseExportStep", 1), 0u);
    EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK", u""), CString(u"Geheim-77"));
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSK").IsEmpty());
    const std::string text = SettingsFileText();
    EXPECT_NE(text.find("KeepFarch"), std::string::npos) << "the settings file was written";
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
    EXPECT_EQ(GetProfileInt(u"Settings", u"EmbedData", 7), 7u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"KeepFarch", 7), 7u);
    EXPECT_EQ(GetProfileInt(u"Settings", u"UseExportStep", 7), 7u);
    EXPECT_TRUE(GetProfileProtectedString(u"Settings", u"EbedPSK", u"").IsEmpty());
    EXPECT_TRUE(ring.empty());
}

TEST_F(SettingsDlgTest, EveryLabelFitsItsPlace)
{
    DrivenSettings dlg;
    std::vector<std::string> cut;
    int measured = 0;
    dlg.during = [&](DrivenSettings& d)
    {
        for (HWND child = ::GetWindow(d.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        {
            char16_t cls[32] = {}, text[512] = {};
            ::GetClassName(child, cls, 32);
            ::GetWindowText(child, text, 512);
            const LONG style = GetWindowLong(child, GWL_STYLE);
            const bool label = std::u16string(cls) == u"Static";
            const bool box = std::u16string(cls) == u"Button" && (style & BS_TYPEMASK) == BS_AUTOCHECKBOX;
            if ((!label && !box) || !text[0] || !::IsWindowVisible(child))
                continue;
            RECT place;
            ::GetClientRect(child, &place);
            if (box)
                place.left += 18; // the box and its gap
            HDC dc = ::GetDC(child);
            HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessage(child, WM_GETFONT, 0, 0)));
            RECT need{0, 0, place.right - place.left, 0};
            ::DrawText(dc, text, -1, &need, DT_CALCRECT | (box ? DT_SINGLELINE : DT_WORDBREAK));
            ::SelectObject(dc, old);
            ::ReleaseDC(child, dc);
            ++measured;
            if (need.right - need.left > place.right - place.left || need.bottom - need.top > place.bottom - place.top)
                cut.push_back(gf::Utf16ToUtf8(text));
        }
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    dlg.DoModal();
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
    EXPECT_TRUE(style & ES_PASSWORD);
}

TEST_F(SettingsDlgTest, AClearPassKeyOfEarlierVersionsIsMovedWhenTheDialogReadsIt)
{
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSK", u"legacy-key"));
    CSettingsDlg dlg;
    EXPECT_EQ(dlg.m_strPassKey, CString(u"legacy-key"));
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSK").IsEmpty()) << "moved before any OK";
    EXPECT_EQ(SettingsFileText().find("legacy-key"), std::string::npos);
}

TEST_F(SettingsDlgTest, WithoutAKeyringTheNewPassKeyStillReplacesTheClearOneOfEarlierVersions)
{
    // No keyring: the clear copy is kept for the next start until the user gives a key.
    gf::ResetProtectedStore(nullptr);
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSK", u"legacy-key"));
    EXPECT_EQ(CSettingsDlg().m_strPassKey, CString(u"legacy-key"));
    Run(IDOK, true, false, u"fresh-key", true);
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
    gf::ResetProtectedStore(std::make_unique<RingBackend>(ring), gf::MakePrivateFileBackend(file));
    ASSERT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"KeyRing77"));

    gf::ResetProtectedStore(gf::MakePrivateFileBackend(file));
    std::u16string shown;
    DrivenSettings dlg;
    dlg.during = [&](DrivenSettings& d)
    {
        char16_t text[128] = {};
        ::GetWindowText(d.GetItem(IDC_SETTINGS_PASS_KEY_PLACE), text, 128);
        shown = text;
        ::SendMessage(d.GetItem(IDC_SETTINGS_EMBED_FLOW), BM_SETCHECK, BST_UNCHECKED, 0);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    };
    dlg.DoModal();
    EXPECT_EQ(shown, u"In the desktop's keyring, out of reach now");
    EXPECT_TRUE(dlg.m_strPassKey.IsEmpty());
    EXPECT_EQ(GetProfileInt(u"Settings", u"EmbedData", 1), 0u) << "the other settings were written";
    EXPECT_EQ(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"), gf::ProtectedPlace::Keyring);

    // With the keyring back, the key is the keyring's.
    gf::ResetProtectedStore(std::make_unique<RingBackend>(ring), gf::MakePrivateFileBackend(file));
    EXPECT_EQ(CSettingsDlg().m_strPassKey, CString(u"KeyRing77"));
    EXPECT_EQ(CSettingsDlg::PassKeyPlaceText(), CString(u"Kept in the desktop's keyring"));
}
