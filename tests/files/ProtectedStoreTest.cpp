#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"

#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

namespace
{
// A keyring in memory that outlives the stores made over it, as the desktop's does.
struct Keyring
{
    std::map<std::string, CString> values;
    int stores = 0;
};

class MemoryBackend : public gf::SecretBackend
{
public:
    explicit MemoryBackend(Keyring& ring) : m_ring(ring) {}
    bool Store(const CString& section, const CString& entry, const CString& value) override
    {
        ++m_ring.stores;
        m_ring.values[Key(section, entry)] = value;
        return true;
    }
    bool Lookup(const CString& section, const CString& entry, CString& value) override
    {
        auto at = m_ring.values.find(Key(section, entry));
        if (at == m_ring.values.end())
            return false;
        value = at->second;
        return true;
    }
    bool Clear(const CString& section, const CString& entry) override
    {
        m_ring.values.erase(Key(section, entry));
        return true;
    }

private:
    static std::string Key(const CString& section, const CString& entry)
    {
        CString key = section + u"/" + entry;
        key.MakeLower();
        return key.ToUtf8();
    }
    Keyring& m_ring;
};

// Whether any file under folder holds the text in UTF-8 or UTF-16.
bool AnyFileHolds(const std::string& folder, const CString& text)
{
    const std::string utf8 = text.ToUtf8();
    const std::string utf16(reinterpret_cast<const char*>(text.GetString()), 2 * static_cast<size_t>(text.GetLength()));
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        if (!entry.is_regular_file())
            continue;
        const std::string bytes = ReadFileBytes(entry.path().string());
        if (bytes.find(utf8) != std::string::npos || bytes.find(utf16) != std::string::npos)
            return true;
    }
    return false;
}
} // namespace

TEST(ProtectedStore, AKeyRoundTripsThroughTheBackendAcrossRuns)
{
    Keyring ring;
    {
        gf::ProtectedStore store(std::make_unique<MemoryBackend>(ring));
        EXPECT_TRUE(store.IsPersistent());
        EXPECT_TRUE(store.WriteString(u"Settings", u"EbedPSK", u"Käse-Brot 7"));
        EXPECT_EQ(store.GetString(u"settings", u"ebedpsk"), CString(u"Käse-Brot 7"));
    }
    gf::ProtectedStore nextRun(std::make_unique<MemoryBackend>(ring));
    EXPECT_EQ(nextRun.GetString(u"Settings", u"EbedPSK"), CString(u"Käse-Brot 7"));
    EXPECT_EQ(nextRun.GetString(u"Settings", u"Other", u"none"), CString(u"none"));
    // An empty key removes the stored one.
    EXPECT_TRUE(nextRun.WriteString(u"Settings", u"EbedPSK", u""));
    EXPECT_TRUE(ring.values.empty());
    EXPECT_EQ(nextRun.GetString(u"Settings", u"EbedPSK", u""), CString(u""));
}

TEST(ProtectedStore, WithoutABackendTheKeyLivesForTheRunAndNeverReachesTheDisk)
{
    TempDir dir;
    EnvVar config("XDG_CONFIG_HOME", dir.Path());
    EnvVar tmp("TMPDIR", dir.Path());
    gf::ResetProfileStore();
    gf::ResetProtectedStore(nullptr);
    const CString key(u"only-in-memory-0815");
    EXPECT_FALSE(WriteProfileProtectedString(u"Settings", u"EbedPSK", key)) << "not kept beyond the run";
    // Other settings are written meanwhile, to the same settings file.
    ASSERT_TRUE(WriteProfileInt(u"Settings", u"EmbedData", 1));
    ASSERT_TRUE(WriteProfileString(u"Settings", u"path", u"/opt/gf"));
    EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK"), key);
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSK").IsEmpty()) << "not a profile entry";
    EXPECT_FALSE(AnyFileHolds(dir.Path(), key));

    // After a restart it is asked for again.
    gf::ResetProtectedStore(nullptr);
    EXPECT_TRUE(GetProfileProtectedString(u"Settings", u"EbedPSK", u"").IsEmpty());
    gf::ResetProfileStore();
}

TEST(ProtectedStore, NoSessionBusMeansNoDesktopBackend)
{
    EnvVar bus("DBUS_SESSION_BUS_ADDRESS", std::nullopt);
    TempDir dir;
    EnvVar runtime("XDG_RUNTIME_DIR", dir.Path());
    EXPECT_EQ(gf::MakeDesktopSecretBackend(), nullptr);
}

TEST(ProtectedStore, AClearValueOfEarlierVersionsMovesIntoTheStoreAtTheFirstRead)
{
    TempDir dir;
    EnvVar config("XDG_CONFIG_HOME", dir.Path());
    EnvVar tmp("TMPDIR", dir.Path());
    gf::ResetProfileStore();
    Keyring ring;
    gf::ResetProtectedStore(std::make_unique<MemoryBackend>(ring));
    const CString key(u"old-clear-key-42");
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSK", key));
    ASSERT_TRUE(AnyFileHolds(dir.Path(), key));

    EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK", u""), key);
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSK").IsEmpty()) << "the clear copy is gone";
    EXPECT_FALSE(AnyFileHolds(dir.Path(), key));
    // The next run finds it in the keyring.
    gf::ResetProtectedStore(std::make_unique<MemoryBackend>(ring));
    EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK", u""), key);
    gf::ResetProtectedStore(nullptr);
    gf::ResetProfileStore();
}

TEST(ProtectedStore, WithoutAKeyringAClearValueIsReadButNotLost)
{
    TempDir dir;
    EnvVar config("XDG_CONFIG_HOME", dir.Path());
    EnvVar tmp("TMPDIR", dir.Path());
    gf::ResetProfileStore();
    gf::ResetProtectedStore(nullptr);
    const CString key(u"old-clear-key-43");
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSK", key));
    EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK", u""), key);
    EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSK"), key) << "kept until a store can hold it";
    gf::ResetProfileStore();
}
