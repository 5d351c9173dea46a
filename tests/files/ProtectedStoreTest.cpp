#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"

#include "platform/base/Time.h"

#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/MemorySecrets.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

namespace
{
// A keyring in memory that outlives the stores made over it, as the desktop's does.
using Keyring = gf::testing::MemorySecrets;
using MemoryBackend = gf::testing::MemorySecretBackend;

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

namespace
{
// A desktop without a Secret Service: no session bus to ask.
struct NoKeyring
{
    EnvVar bus{"DBUS_SESSION_BUS_ADDRESS", std::nullopt};
    TempDir runtime;
    EnvVar runtimeDir{"XDG_RUNTIME_DIR", runtime.Path()};
};

mode_t PermissionBits(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The process's umask for the life of the object (the tests run one at a time).
struct UmaskDuring
{
    explicit UmaskDuring(mode_t mask) : old(::umask(mask)) {}
    ~UmaskDuring() { ::umask(old); }
    mode_t old;
};
} // namespace

TEST(ProtectedStore, WithoutAKeyringTheKeyIsKeptInAFileOnlyTheUserMayReadAndReadAfterARestart)
{
    NoKeyring desktop;
    TempDir dir;
    EnvVar config("XDG_CONFIG_HOME", dir.Path());
    gf::ResetProfileStore();
    ASSERT_TRUE(WriteProfileInt(u"Settings", u"EmbedData", 1));
    const UmaskDuring open(0); // the file must not depend on the umask to stay private
    gf::ResetProtectedStore(gf::MakeStandardSecretBackend());
    EXPECT_EQ(gf::GetProtectedStore().Place(), gf::ProtectedPlace::PrivateFile);
    const CString key(u"Schlüssel-0815");
    EXPECT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", key)) << "kept beyond the run";

    const std::string file = gf::PrivateFilePath();
    const std::filesystem::path settings = gf::GetProfileStore().GetFilePath().ToUtf8();
    EXPECT_EQ(std::filesystem::path(file).parent_path(), settings.parent_path()) << "beside the settings file";
    EXPECT_EQ(PermissionBits(file), 0600u);
    EXPECT_EQ(ReadFileBytes(settings.string()).find(key.ToUtf8()), std::string::npos) << "not in the settings";
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSK").IsEmpty());

    // The next start finds it.
    gf::ResetProtectedStore(gf::MakeStandardSecretBackend());
    EXPECT_EQ(GetProfileProtectedString(u"Settings", u"EbedPSK", u""), key);
    // A key set empty leaves nothing behind.
    EXPECT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u""));
    EXPECT_FALSE(std::filesystem::exists(file));
    gf::ResetProtectedStore(gf::MakeStandardSecretBackend());
    EXPECT_TRUE(GetProfileProtectedString(u"Settings", u"EbedPSK", u"").IsEmpty());
    gf::ResetProtectedStore(nullptr);
    gf::ResetProfileStore();
}

TEST(ProtectedStore, ThePrivateFileKeepsAnyTextAndEachEntryApart)
{
    TempDir dir;
    const std::string file = dir.Path() + "/keys";
    const CString values[] = {u"plain", u"tab\there", u"two\nlines\r\n", u"back\\slash\\t", u"# not a comment",
                              u"Grüne Tür ✓", u" spaced "};
    {
        gf::ProtectedStore store(gf::MakePrivateFileBackend(file));
        for (size_t i = 0; i < std::size(values); ++i)
            EXPECT_TRUE(store.WriteString(u"Settings", CString::FromUtf8("Key" + std::to_string(i)), values[i]));
    }
    gf::ProtectedStore nextRun(gf::MakePrivateFileBackend(file));
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(nextRun.GetString(u"settings", CString::FromUtf8("key" + std::to_string(i))), values[i]) << i;
    EXPECT_EQ(nextRun.GetString(u"Settings", u"Other", u"none"), CString(u"none"));
    EXPECT_EQ(PermissionBits(file), 0600u);
}

TEST(ProtectedStore, ThePrivateFileIsNeitherFollowedThroughALinkNorLeftOpenToOthers)
{
    TempDir dir;
    // A file that others could read is closed to them when it is read.
    const std::string loose = dir.Path() + "/loose";
    {
        gf::ProtectedStore store(gf::MakePrivateFileBackend(loose));
        ASSERT_TRUE(store.WriteString(u"Settings", u"EbedPSK", u"k1"));
    }
    ASSERT_EQ(::chmod(loose.c_str(), 0644), 0);
    gf::ProtectedStore reread(gf::MakePrivateFileBackend(loose));
    EXPECT_EQ(reread.GetString(u"Settings", u"EbedPSK"), CString(u"k1"));
    EXPECT_EQ(PermissionBits(loose), 0600u);

    // A link in its place is neither read nor written through.
    const std::string target = dir.Path() + "/elsewhere";
    WriteFileBytes(target, "settings\tebedpsk\tplanted\n");
    const std::string link = dir.Path() + "/linked";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    gf::ProtectedStore store(gf::MakePrivateFileBackend(link));
    EXPECT_TRUE(store.GetString(u"Settings", u"EbedPSK", u"").IsEmpty());
    EXPECT_FALSE(store.WriteString(u"Settings", u"EbedPSK", u"secret")) << "not kept beyond the run";
    EXPECT_EQ(ReadFileBytes(target), "settings\tebedpsk\tplanted\n");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

namespace
{
// The two stores a pass-key may be in, as the program finds them at each start: the
// desktop's keyring (when a Secret Service runs) over the private file, or the file alone.
struct TwoStores
{
    TempDir dir;
    EnvVar config{"XDG_CONFIG_HOME", dir.Path()};
    Keyring ring, file;
    TwoStores() { gf::ResetProfileStore(); }
    ~TwoStores()
    {
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }
    void Start(bool keyringUp)
    {
        auto privateFile = std::make_unique<MemoryBackend>(file, gf::ProtectedPlace::PrivateFile);
        if (keyringUp)
            gf::ResetProtectedStore(std::make_unique<MemoryBackend>(ring), std::move(privateFile));
        else
            gf::ResetProtectedStore(std::move(privateFile));
    }
    // Leaves the key where an earlier run put it: in the keyring, in the file ("": not
    // there), and the settings file's note of its store ("": none); false when the note
    // could not be written.
    bool Leave(const char16_t* inKeyring, const char16_t* inFile, const char16_t* noted)
    {
        if (*inKeyring)
            ring.values["settings/ebedpsk"] = inKeyring;
        if (*inFile)
            file.values["settings/ebedpsk"] = inFile;
        return !*noted || WriteProfileString(u"Settings", u"EbedPSKKept", noted);
    }
    static CString Held(const Keyring& store)
    {
        const auto at = store.values.find("settings/ebedpsk");
        return at == store.values.end() ? CString() : at->second;
    }
};

CString ReadKey()
{
    return GetProfileProtectedString(u"Settings", u"EbedPSK", u"");
}
} // namespace

// With the keyring up, the key is read from whichever store holds it and ends in the
// keyring alone; the settings file names the store, never the key.
TEST(ProtectedStore, WithTheKeyringUpTheKeyEndsInTheKeyringAlone)
{
    struct Case
    {
        const char* what;
        const char16_t* inKeyring;
        const char16_t* inFile;
        const char16_t* noted; // the settings file's note of the store
        const char16_t* read;
    };
    const Case cases[] = {
        {"set while no keyring ran", u"", u"Secret42", u"file", u"Secret42"},
        {"left in the file by an earlier version", u"", u"Secret42", u"", u"Secret42"},
        {"in the keyring only", u"KeyRing77", u"", u"keyring", u"KeyRing77"},
        {"in both, left by an earlier version", u"KeyRing77", u"Secret42", u"", u"KeyRing77"},
        {"in both, the keyring's set last", u"KeyRing77", u"Secret42", u"keyring", u"KeyRing77"},
        {"in both, the file's set last while no keyring ran", u"KeyRing77", u"Secret42", u"file", u"Secret42"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwoStores stores;
        ASSERT_TRUE(stores.Leave(c.inKeyring, c.inFile, c.noted));
        stores.Start(true);
        EXPECT_EQ(ReadKey(), CString(c.read));
        EXPECT_EQ(TwoStores::Held(stores.ring), CString(c.read));
        EXPECT_TRUE(stores.file.values.empty()) << "the file's entry is removed";
        EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSKKept"), CString(u"keyring"));
        EXPECT_FALSE(AnyFileHolds(stores.dir.Path(), c.read));
        EXPECT_FALSE(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"));
        // The next start finds the same key.
        stores.Start(true);
        EXPECT_EQ(ReadKey(), CString(c.read));
    }
}

// Starts with and without a keyring, in turn: the key the user set last is the key, or,
// where its store cannot be reached, no key, and the program knows which store it expects.
TEST(ProtectedStore, TheKeySetLastIsTheKeyWhicheverStoreIsUp)
{
    TwoStores stores;
    stores.Start(false);
    EXPECT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"Secret42"));
    EXPECT_EQ(TwoStores::Held(stores.file), CString(u"Secret42"));

    stores.Start(true);
    EXPECT_EQ(ReadKey(), CString(u"Secret42")) << "carried into the keyring";
    EXPECT_TRUE(stores.file.values.empty());
    EXPECT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"KeyRing77"));
    EXPECT_EQ(TwoStores::Held(stores.ring), CString(u"KeyRing77"));

    // Without the keyring the key is out of reach: it reads empty, not as an old key.
    stores.file.values["settings/ebedpsk"] = u"Stale-1";
    stores.Start(false);
    EXPECT_TRUE(ReadKey().IsEmpty());
    EXPECT_EQ(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"), gf::ProtectedPlace::Keyring);
    EXPECT_EQ(TwoStores::Held(stores.ring), CString(u"KeyRing77")) << "kept where it is";

    // A key set now is the key, and at the next start with a keyring it replaces the keyring's.
    EXPECT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"Later9"));
    EXPECT_EQ(ReadKey(), CString(u"Later9"));
    EXPECT_FALSE(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"));
    stores.Start(true);
    EXPECT_EQ(ReadKey(), CString(u"Later9"));
    EXPECT_EQ(TwoStores::Held(stores.ring), CString(u"Later9"));
    EXPECT_TRUE(stores.file.values.empty());

    // A key set while the keyring is up leaves no entry in the file, nor does an empty one.
    stores.file.values["settings/ebedpsk"] = u"Stale-2";
    EXPECT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"Fresh5"));
    EXPECT_TRUE(stores.file.values.empty());
    stores.file.values["settings/ebedpsk"] = u"Stale-3";
    EXPECT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u""));
    EXPECT_TRUE(stores.file.values.empty());
    EXPECT_TRUE(stores.ring.values.empty());
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSKKept").IsEmpty()) << "no key is kept anywhere";
    stores.Start(false);
    EXPECT_TRUE(ReadKey().IsEmpty());
    EXPECT_FALSE(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"));
}

// The real private file: the key moved out of it leaves no trace, and one written to it
// is private to the user and written whole.
TEST(ProtectedStore, TheKeyMovedOutOfThePrivateFileLeavesNothingThere)
{
    NoKeyring desktop;
    TempDir dir;
    EnvVar config("XDG_CONFIG_HOME", dir.Path());
    gf::ResetProfileStore();
    const UmaskDuring open(0);
    gf::ResetProtectedStore(gf::MakeStandardSecretBackend());
    ASSERT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"Secret42"));
    const std::string file = gf::PrivateFilePath();
    EXPECT_EQ(PermissionBits(file), 0600u);

    Keyring ring;
    gf::ResetProtectedStore(std::make_unique<MemoryBackend>(ring), gf::MakePrivateFileBackend(file));
    EXPECT_EQ(ReadKey(), CString(u"Secret42"));
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_FALSE(AnyFileHolds(dir.Path(), u"Secret42"));
    gf::ResetProtectedStore(nullptr);
    gf::ResetProfileStore();
}

// A keyring that runs but cannot be asked (left locked): the key is neither taken for
// gone nor looked for elsewhere, the keyring is asked once in the run (each ask of a
// locked keyring may prompt), and the key is found at a start where the keyring answers.
TEST(ProtectedStore, AKeyringThatCannotBeAskedKeepsTheKeyWhereItIsAndSaysSo)
{
    TwoStores stores;
    stores.Start(true);
    ASSERT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"KeyRing77"));
    stores.file.values["settings/ebedpsk"] = u"Stale-1";
    stores.ring.locked = true;
    stores.ring.lookups = 0;
    stores.Start(true);
    EXPECT_TRUE(ReadKey().IsEmpty());
    EXPECT_EQ(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"), gf::ProtectedPlace::Keyring);
    EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSKKept"), CString(u"keyring"));
    EXPECT_EQ(TwoStores::Held(stores.file), CString(u"Stale-1")) << "not moved into a keyring that cannot take it";

    // The failed read is this run's answer, as a found key would be.
    stores.ring.locked = false;
    EXPECT_TRUE(ReadKey().IsEmpty());
    EXPECT_TRUE(ReadKey().IsEmpty());
    EXPECT_EQ(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"), gf::ProtectedPlace::Keyring);
    EXPECT_EQ(stores.ring.lookups, 1);

    stores.Start(true);
    EXPECT_EQ(ReadKey(), CString(u"KeyRing77"));
    EXPECT_FALSE(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"));
    EXPECT_TRUE(stores.file.values.empty());
}

namespace
{
// Another copy of the program in the middle of a change of the private file: it holds the
// lock, has read the file, and writes it with a value of its own once the change made
// meanwhile finds the lock held (the test's hook), then lets go.
struct OtherCopy
{
    std::string file;
    int lock = -1;
    std::string read;
    int waits = 0;
    static OtherCopy* current;

    static void FinishOnWait(const char* lockPath)
    {
        OtherCopy& other = *current;
        ++other.waits;
        if (other.lock < 0)
            return;
        EXPECT_EQ(std::string(lockPath), other.file + ".lock");
        WriteFileBytes(other.file, other.read + "late\tentry\tFrom-Other\n");
        ::close(other.lock);
        other.lock = -1;
    }
    static void NeverFinishes(const char*) { ++current->waits; }
};
OtherCopy* OtherCopy::current = nullptr;

// The lock-wait hook for the life of the object.
struct LockWaitHookDuring
{
    explicit LockWaitHookDuring(gf::PrivateFileLockWaitHook hook) { gf::SetPrivateFileLockWaitHook(hook); }
    ~LockWaitHookDuring() { gf::SetPrivateFileLockWaitHook(nullptr); }
};
} // namespace

// Two copies of the program keep values in one private file: each change is made to
// the file as it is then, under a lock that the other copy's change waits for a short
// while; one held longer makes the change fail, rather than the window wait on it.
TEST(ProtectedStore, TwoProgramsChangingThePrivateFileKeepEachOthersValues)
{
    TempDir dir;
    const std::string file = dir.Path() + "/config/protected.keys";
    gf::ProtectedStore one(gf::MakePrivateFileBackend(file));
    gf::ProtectedStore two(gf::MakePrivateFileBackend(file));
    // In turn: each writes over what the other wrote since.
    ASSERT_TRUE(one.WriteString(u"Settings", u"EbedPSK", u"First-1"));
    ASSERT_TRUE(two.WriteString(u"Other", u"Token", u"Second-2"));
    ASSERT_TRUE(one.WriteString(u"Third", u"Token", u"Third-3"));
    gf::ProtectedStore reader(gf::MakePrivateFileBackend(file));
    EXPECT_EQ(reader.GetString(u"Settings", u"EbedPSK"), CString(u"First-1"));
    EXPECT_EQ(reader.GetString(u"Other", u"Token"), CString(u"Second-2"));
    EXPECT_EQ(reader.GetString(u"Third", u"Token"), CString(u"Third-3"));

    // At once: another copy holds the lock between its read and its write; a change
    // made meanwhile waits for it, then reads what the other wrote.
    const std::string lockPath = file + ".lock";
    OtherCopy other{file, ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600), ReadFileBytes(file)};
    OtherCopy::current = &other;
    ASSERT_GE(other.lock, 0);
    ASSERT_EQ(::flock(other.lock, LOCK_EX), 0);
    {
        const LockWaitHookDuring hook(&OtherCopy::FinishOnWait);
        EXPECT_TRUE(gf::MakePrivateFileBackend(file)->Store(u"Settings", u"EbedPSK", u"Mine-4"));
    }
    EXPECT_EQ(other.waits, 1);
    gf::ProtectedStore after(gf::MakePrivateFileBackend(file));
    EXPECT_EQ(after.GetString(u"Settings", u"EbedPSK"), CString(u"Mine-4"));
    EXPECT_EQ(after.GetString(u"Late", u"Entry"), CString(u"From-Other")) << "the other copy's value is kept";
    EXPECT_EQ(after.GetString(u"Other", u"Token"), CString(u"Second-2"));
    EXPECT_EQ(PermissionBits(file), 0600u);
    EXPECT_EQ(PermissionBits(lockPath), 0600u);

    // A copy that keeps the lock: the change gives up after its short wait (a manual
    // clock runs through it) and changes nothing.
    other.lock = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(other.lock, LOCK_EX), 0);
    const std::string before = ReadFileBytes(file);
    gf::ManualClock clock;
    {
        const gf::ScopedClock manual(clock);
        const LockWaitHookDuring hook(&OtherCopy::NeverFinishes);
        other.waits = 0;
        EXPECT_FALSE(gf::MakePrivateFileBackend(file)->Store(u"Settings", u"EbedPSK", u"Mine-5"));
        EXPECT_FALSE(gf::MakePrivateFileBackend(file)->Clear(u"Other", u"Token"));
    }
    EXPECT_GT(other.waits, 2) << "it waited in steps";
    EXPECT_EQ(ReadFileBytes(file), before);
    ::close(other.lock);
    OtherCopy::current = nullptr;
}

// The lock file beside the private file is used only when it is a plain file of this
// user: a link, a pipe or another user's file in its place refuses the change, which
// then writes nothing, neither the file nor through the link.
TEST(ProtectedStore, ALockFileThatIsNotAPlainFileOfTheUsersRefusesTheChange)
{
    TempDir dir;
    const std::string file = dir.Path() + "/protected.keys";
    const std::string lockPath = file + ".lock";
    const std::string elsewhere = dir.Path() + "/elsewhere";
    const struct
    {
        const char* what;
        std::function<bool()> make; // false: cannot be made here
    } cases[] = {
        {"a link to a file", [&] { return ::symlink(elsewhere.c_str(), lockPath.c_str()) == 0; }},
        {"a link to nowhere", [&] { return ::symlink((dir.Path() + "/none").c_str(), lockPath.c_str()) == 0; }},
        {"a pipe", [&] { return ::mkfifo(lockPath.c_str(), 0600) == 0; }},
        {"another user's file",
         [&]
         {
             WriteFileBytes(lockPath, "");
             return ::geteuid() == 0 && ::chown(lockPath.c_str(), 65534, 65534) == 0;
         }},
    };
    int made = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFileBytes(file, "settings\tebedpsk\tOld-1\n");
        ::chmod(file.c_str(), 0600);
        WriteFileBytes(elsewhere, "kept");
        std::filesystem::remove(lockPath);
        if (!c.make())
            continue;
        ++made;
        const auto backend = gf::MakePrivateFileBackend(file);
        EXPECT_FALSE(backend->Store(u"Settings", u"EbedPSK", u"New-2"));
        EXPECT_FALSE(backend->Clear(u"Settings", u"EbedPSK"));
        EXPECT_EQ(ReadFileBytes(file), "settings\tebedpsk\tOld-1\n");
        EXPECT_EQ(ReadFileBytes(elsewhere), "kept");
        EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/none"));
    }
    if (made < static_cast<int>(std::size(cases)))
        std::cerr << "(another user's lock file needs root to be made: not tried)\n";
    // A plain file of the user's is taken.
    std::filesystem::remove(lockPath);
    EXPECT_TRUE(gf::MakePrivateFileBackend(file)->Store(u"Settings", u"EbedPSK", u"New-2"));
}

// The real private file, too large to be read, while the settings name it as the store
// of the key: the key reads as none, the file is said to be out of reach, and neither
// the keyring's older key is read nor anything moved or rewritten until the file reads.
TEST(ProtectedStore, APrivateFileThatCannotBeReadKeepsTheKeyItHolds)
{
    TempDir dir;
    EnvVar config("XDG_CONFIG_HOME", dir.Path());
    gf::ResetProfileStore();
    const std::string file = dir.Path() + "/protected.keys";
    const std::string content = "settings\tebedpsk\tFile-1\n";
    WriteFileBytes(file, content + std::string(1 << 20, '#'));
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSKKept", u"file"));
    Keyring ring;
    ring.values["settings/ebedpsk"] = u"Ring-0";
    gf::ResetProtectedStore(std::make_unique<MemoryBackend>(ring), gf::MakePrivateFileBackend(file));
    EXPECT_TRUE(ReadKey().IsEmpty());
    EXPECT_EQ(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"), gf::ProtectedPlace::PrivateFile);
    EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSKKept"), CString(u"file"));
    EXPECT_EQ(TwoStores::Held(ring), CString(u"Ring-0")) << "neither cleared nor replaced";
    EXPECT_EQ(ring.stores, 0);
    EXPECT_EQ(std::filesystem::file_size(file), content.size() + (1u << 20));

    // Once it reads again, its key is the key and moves into the keyring.
    WriteFileBytes(file, content);
    gf::ResetProtectedStore(std::make_unique<MemoryBackend>(ring), gf::MakePrivateFileBackend(file));
    EXPECT_EQ(ReadKey(), CString(u"File-1"));
    EXPECT_EQ(TwoStores::Held(ring), CString(u"File-1"));
    EXPECT_FALSE(std::filesystem::exists(file));
    gf::ResetProtectedStore(nullptr);
    gf::ResetProfileStore();
}

// An entry that could not be cleared is named in the settings as stale: it is never read,
// and its clear is tried again at each start until it succeeds.
TEST(ProtectedStore, AnEntryThatCouldNotBeClearedIsNeverReadAndClearedLater)
{
    TwoStores stores;
    stores.ring.values["settings/ebedpsk"] = u"Ring-0";
    stores.file.values["settings/ebedpsk"] = u"Old-1";
    stores.file.failsClears = true;
    stores.Start(true);
    EXPECT_EQ(ReadKey(), CString(u"Ring-0"));
    EXPECT_TRUE(WriteProfileProtectedString(u"Settings", u"EbedPSK", u"")) << "no key is read at a later start";
    EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSKStale"), CString(u"file"));
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSKKept").IsEmpty());
    for (const bool keyringUp : {true, false, true})
    {
        SCOPED_TRACE(keyringUp ? "with the keyring" : "without the keyring");
        stores.Start(keyringUp);
        EXPECT_TRUE(ReadKey().IsEmpty());
        EXPECT_FALSE(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"));
        EXPECT_EQ(TwoStores::Held(stores.file), CString(u"Old-1")) << "still there, still stale";
    }
    stores.file.failsClears = false;
    stores.Start(false);
    EXPECT_TRUE(ReadKey().IsEmpty());
    EXPECT_TRUE(stores.file.values.empty()) << "cleared at last";
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSKStale").IsEmpty());
}

namespace
{
// The settings file refuses every write, as on a full disk.
int RefuseTheSettingsFile(const char* target)
{
    return std::string_view(target).ends_with("/settings.ini") ? ENOSPC : 0;
}

struct SettingsFileUnwritable
{
    SettingsFileUnwritable() { gf::SetOpenFaultHook(&RefuseTheSettingsFile); }
    ~SettingsFileUnwritable() { gf::SetOpenFaultHook(nullptr); }
};

std::string SettingsFileBytes()
{
    return ReadFileBytes(gf::GetProfileStore().GetFilePath().ToUtf8());
}
} // namespace

// With the settings file unwritable the note of where the key lives stays as it is on
// disk, and no copy it leads to is cleared: a later start reads the key read or written
// now, or no key where the write says so; an older key only where the write said that
// it may come back.
TEST(ProtectedStore, ASettingsFileThatCannotBeWrittenLeadsNoLaterStartToAnOlderKeyUnsaid)
{
    struct Case
    {
        const char* what;
        const char16_t *inKeyring, *inFile, *noted; // before the start
        bool keyringRuns, keyringRefuses, keyringFailsClears, fileFailsClears;
        const char16_t* written;     // null: the key is only read
        int returned;                // what the write returned (-1: no write)
        std::optional<bool> unnoted; // after the write: whether an older key may come back
        const char16_t *keyringAfter, *fileAfter;
        const char16_t* readNext; // at the next start, the settings file writable again
    };
    const Case cases[] = {
        {"a move into the keyring", u"", u"Secret42", u"file", true, false, false, false, nullptr, -1, std::nullopt,
         u"Secret42", u"Secret42", u"Secret42"},
        {"a newer key the keyring refuses", u"Old-0", u"", u"keyring", true, true, false, false, u"New-2", FALSE,
         false, u"", u"New-2", u""},
        {"a newer key the keyring takes, the older copy's clear failing", u"Old-0", u"Old-1", u"keyring", true, false,
         false, true, u"New-2", TRUE, std::nullopt, u"New-2", u"Old-1", u"New-2"},
        {"the key removed, its clear failing", u"Old-0", u"", u"keyring", true, false, true, false, u"", FALSE, true,
         u"Old-0", u"", u"Old-0"},
        {"a newer key while no keyring runs", u"Old-0", u"", u"keyring", false, false, false, false, u"New-2", FALSE,
         true, u"Old-0", u"New-2", u"Old-0"},
        {"a newer key while no keyring runs, none noted", u"", u"Old-1", u"", false, false, false, false, u"New-2",
         FALSE, true, u"", u"New-2", u"New-2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwoStores stores;
        ASSERT_TRUE(WriteProfileString(u"Settings", u"EmbedData", u"1"));
        ASSERT_TRUE(stores.Leave(c.inKeyring, c.inFile, c.noted));
        const std::string settings = SettingsFileBytes();
        stores.Start(c.keyringRuns);
        stores.ring.refusesStores = c.keyringRefuses;
        stores.ring.failsClears = c.keyringFailsClears;
        stores.file.failsClears = c.fileFailsClears;
        {
            const SettingsFileUnwritable full;
            if (c.written)
            {
                EXPECT_EQ(WriteProfileProtectedString(u"Settings", u"EbedPSK", c.written), c.returned);
                EXPECT_EQ(gf::GetProtectedStore().Unnoted(u"Settings", u"EbedPSK"), c.unnoted);
                EXPECT_EQ(ReadKey(), CString(c.written)) << "the key written lasts for the run";
            }
            else
                EXPECT_EQ(ReadKey(), CString(c.keyringAfter));
            EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSKKept"), CString(c.noted)) << "as on disk";
            EXPECT_EQ(SettingsFileBytes(), settings);
        }
        EXPECT_EQ(TwoStores::Held(stores.ring), CString(c.keyringAfter));
        EXPECT_EQ(TwoStores::Held(stores.file), CString(c.fileAfter));

        stores.ring.refusesStores = stores.ring.failsClears = stores.file.failsClears = false;
        gf::ResetProfileStore();
        stores.Start(true);
        EXPECT_EQ(ReadKey(), CString(c.readNext));
        EXPECT_FALSE(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"));
    }
}

// The clear copy earlier versions kept in the settings file, with the settings file refusing
// its removal: the copy stays as it was, and the stores' newer key, or none where it was
// removed, is what this and every later start read. The copy is never read before a newer
// key, even once the keyring's entry is gone, and never written into a store; it is read
// only where it is the one key the settings file knows, and the write that removed the key
// says so.
TEST(ProtectedStore, AClearCopyThatCannotBeRemovedNeverStandsInForANewerKey)
{
    struct Case
    {
        const char* what;
        const char16_t *inKeyring, *noted; // before the start; the clear copy is "Old-0"
        const char16_t* written;           // null: the key is only read
        const char16_t* readNow;
        int returned;              // what the write returned (-1: no write)
        const char16_t* readNext;  // at the next start, the settings file writable again
    };
    const Case cases[] = {
        {"the keyring's key read", u"Ring-1", u"keyring", nullptr, u"Ring-1", -1, u"Ring-1"},
        {"a newer key written into the keyring", u"Ring-1", u"keyring", u"New-2", u"New-2", TRUE, u"New-2"},
        {"the keyring's key removed", u"Ring-1", u"keyring", u"", u"", TRUE, u""},
        {"a key of earlier versions removed", u"", u"", u"", u"", FALSE, u"Old-0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TwoStores stores;
        ASSERT_TRUE(stores.Leave(c.inKeyring, u"", c.noted));
        ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSK", u"Old-0"));
        const std::string settings = SettingsFileBytes();
        stores.Start(true);
        {
            const SettingsFileUnwritable full;
            if (c.written)
            {
                EXPECT_EQ(WriteProfileProtectedString(u"Settings", u"EbedPSK", c.written), c.returned);
            }
            EXPECT_EQ(ReadKey(), CString(c.readNow));
            EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSK"), CString(u"Old-0")) << "left as it was";
            EXPECT_EQ(SettingsFileBytes(), settings);
        }
        EXPECT_NE(TwoStores::Held(stores.ring), CString(u"Old-0"));

        gf::ResetProfileStore();
        stores.Start(true);
        EXPECT_EQ(ReadKey(), CString(c.readNext));
        EXPECT_EQ(TwoStores::Held(stores.ring), CString(c.readNext));
        EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSK").IsEmpty()) << "removed at last";
        if (CString(c.readNext) == u"Old-0")
            continue; // the one key the settings file knew
        // The user clears the keyring's entry: the start after reads no key, and the old
        // one comes back nowhere.
        stores.ring.values.clear();
        gf::ResetProfileStore();
        stores.Start(true);
        EXPECT_TRUE(ReadKey().IsEmpty());
        EXPECT_TRUE(stores.ring.values.empty());
        EXPECT_TRUE(stores.file.values.empty());
    }
}

// A stale entry is cleared at each start, whether the key is read in that run or not.
TEST(ProtectedStore, AStaleEntryIsClearedAtStartWithoutReadingTheKey)
{
    TwoStores stores;
    ASSERT_TRUE(stores.Leave(u"Ring-0", u"Old-1", u"keyring"));
    ASSERT_TRUE(WriteProfileString(u"Settings", u"EbedPSKStale", u"file"));
    stores.file.failsClears = true;
    stores.Start(true);
    gf::ClearStaleProtectedEntries(u"Settings", u"EbedPSK");
    EXPECT_EQ(TwoStores::Held(stores.file), CString(u"Old-1"));
    EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSKStale"), CString(u"file"));

    stores.file.failsClears = false;
    stores.Start(true);
    gf::ClearStaleProtectedEntries(u"Settings", u"EbedPSK");
    EXPECT_TRUE(stores.file.values.empty());
    EXPECT_TRUE(GetProfileString(u"Settings", u"EbedPSKStale").IsEmpty());
    EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSKKept"), CString(u"keyring"));
    EXPECT_EQ(stores.ring.lookups, 0) << "the key is not read for it";
    EXPECT_EQ(TwoStores::Held(stores.ring), CString(u"Ring-0"));
}

// gnome-keyring leaves a locked item out of a search that names its schema: the key in a
// keyring left locked reads as out of reach, never as no key, and nothing is moved,
// rewritten or cleared; a clear of it is not taken for done.
TEST(ProtectedStore, AKeyInAKeyringLeftLockedIsOutOfReachNotNone)
{
    TwoStores stores;
    ASSERT_TRUE(stores.Leave(u"Ring-0", u"Stale-1", u"keyring"));
    stores.ring.locked = true;
    const std::string settings = SettingsFileBytes();
    const auto start = [&]
    {
        gf::ResetProtectedStore(gf::MakeKeyringBackend(std::make_unique<gf::testing::MemorySecretService>(stores.ring)),
                                std::make_unique<MemoryBackend>(stores.file, gf::ProtectedPlace::PrivateFile));
    };
    start();
    EXPECT_TRUE(ReadKey().IsEmpty());
    EXPECT_EQ(gf::UnreachedProtectedPlace(u"Settings", u"EbedPSK"), gf::ProtectedPlace::Keyring);
    EXPECT_EQ(SettingsFileBytes(), settings);
    EXPECT_EQ(TwoStores::Held(stores.ring), CString(u"Ring-0"));
    EXPECT_EQ(TwoStores::Held(stores.file), CString(u"Stale-1"));
    EXPECT_FALSE(gf::MakeKeyringBackend(std::make_unique<gf::testing::MemorySecretService>(stores.ring))
                     ->Clear(u"Settings", u"EbedPSK"))
        << "a locked entry is left";

    // Unlocked at a later start, the key is the keyring's.
    stores.ring.locked = false;
    start();
    EXPECT_EQ(ReadKey(), CString(u"Ring-0"));
    EXPECT_TRUE(stores.file.values.empty());
}
