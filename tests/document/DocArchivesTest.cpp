/*
 * Tests how the document writes and reads its archives. Project files are written with
 * WriteProjectFile and read back by OpenFileByType. Fallback ".farch" archives are written by
 * WriteFallbackArchive next to the export target and loaded either from a file or from memory
 * through LoadEmbeddedFlow. Byte checks pin the layout: a four-byte magic, then the key and the
 * main-image path as length-prefixed strings, then the flow body exactly as Body returns it. Other
 * tests cover failed writes, reported through `messages`, and the question asked before locking
 * without a key, using in-memory secret stores installed with ResetProtectedStore.
 */
#include "DocFakes.h"

#include "imaging/ISImageEx.h"
#include "objects/compose/sources/GraphMainImage.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/Paths.h"
#include "tests/support/MemorySecrets.h"
#include "tests/support/WriteFailures.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

using namespace doctest;

namespace
{
// Renders `count` bytes from `from` as upper-case two-digit hex separated by single spaces,
// stopping early at the end of `bytes`; for example the bytes 0x0B and 0x3C give "0B 3C".
std::string Hex(const std::string& bytes, size_t from, size_t count)
{
    std::string out;
    // Four chars hold one "XX " group plus snprintf's terminating NUL.
    char buffer[4];
    for (size_t i = from; i < from + count && i < bytes.size(); ++i)
    {
        // The cast to unsigned char keeps bytes above 0x7F from sign-extending into "FFFFFF..".
        std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(bytes[i]));
        out += buffer;
    }
    // Drops the trailing space of the last group; an empty or out-of-range span yields "".
    if (!out.empty())
        out.pop_back();
    return out;
}

class DocArchives : public DocTest
{
protected:
    // The ".farch" bytes of the document's flow under a key and a main-image path.
    std::string FallbackBytes(CGlowFurnaceDoc& d, const CString& key, const CString& mainImagePath)
    {
        // WriteFallbackArchive derives its output from the export target, so "export.jpg" must
        // become "export.farch", as checked below.
        d.m_strExportTarget = CString::FromUtf8(dir.Utf8("export.jpg"));
        d.m_strMainImagePath = mainImagePath;
        // The return value is the written archive's path, or empty on failure.
        const CString written = d.WriteFallbackArchive(key);
        EXPECT_EQ(Utf8(written), dir.Utf8("export.farch"));
        return ReadFileBytes(dir.Utf8("export.farch"));
    }

    // Asks whether to lock the embedded flow without the key, answering No to each
    // question, which it adds to `asked`; returns whether locking goes on.
    static bool ConfirmLockWithoutKeyAnsweringNo(std::vector<std::string>& asked)
    {
        // The hook replaces the message box, records each question and answers No; the previous
        // hook is kept so that it can be put back afterwards.
        const MessageBoxHook before = SetMessageBoxHook(
            [&](const CString& text, UINT)
            {
                asked.push_back(Utf8(text));
                return IDNO;
            });
        const BOOL go = CGlowFurnaceDoc::ConfirmLockWithoutKey(u"the embedded flow");
        // Restoring the hook before returning keeps later code in the fixture reporting through
        // the hook it had before.
        SetMessageBoxHook(before);
        return go != FALSE;
    }
};
} // namespace

// A project written, reopened and written again must give byte-identical files.
TEST_F(DocArchives, AProjectStartsWithItsMagicAndReloadsToTheSameBody)
{
    AddResize(doc);
    const std::string path = dir.Utf8("a.flow");
    ASSERT_TRUE(doc.WriteProjectFile(CString::FromUtf8(path)));
    // Writing a project clears the modified flag.
    EXPECT_FALSE(doc.IsModified());
    const std::string bytes = ReadFileBytes(path);
    EXPECT_EQ(Hex(bytes, 0, 4), "0B 3C 42 0D");

    RecordingDoc other;
    other.OnNewDocument();
    ASSERT_TRUE(other.OpenFileByType(CString::FromUtf8(path)));
    // Opening a project sets the modified flag rather than clearing it, and schedules one image
    // check.
    EXPECT_TRUE(other.IsModified()) << "an opened project counts as changed";
    EXPECT_EQ(other.m_bCheckImagesPending, 1);
    ASSERT_TRUE(other.WriteProjectFile(CString::FromUtf8(dir.Utf8("b.flow"))));
    // Byte equality with the first file shows that the reopened flow serializes unchanged.
    EXPECT_EQ(ReadFileBytes(dir.Utf8("b.flow")), bytes);
    EXPECT_EQ(other.m_Flow.GetNodeCount(), 3);
}

// The key, path and body are read back with CArchive itself, so the layout is checked against the
// archive's own string format.
TEST_F(DocArchives, AFallbackArchiveHoldsKeyPathAndTheBodyWithFlagOne)
{
    // An empty key and a 15-character path give fixed offsets: magic 0–3, key prefix 4–7, path
    // prefix 8–11, path text 12–41.
    const std::string bytes = FallbackBytes(doc, u"", u"/pictures/p.png");
    EXPECT_EQ(Hex(bytes, 0, 4), "7A 3C 42 0D");
    EXPECT_EQ(Hex(bytes, 4, 4), "FF FE FF 00") << "an empty key";
    // The final byte 0F is the unit count 15, after the FF FE FF marker for UTF-16 text.
    EXPECT_EQ(Hex(bytes, 8, 4), "FF FE FF 0F") << "the path's 15 UTF-16 units";
    CMemFile file(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    int magic = 0;
    CString key, path;
    // Magic, key and path must be read in the order they were written.
    ar >> magic >> key >> path;
    EXPECT_EQ(Utf8(path), "/pictures/p.png");
    int openGroup = -1;
    // The first int after the path is the open group, which the body stores first when written
    // with version flag 1.
    ar >> openGroup;
    EXPECT_EQ(openGroup, 0) << "the body with version flag 1 starts with the open group";
    // The rest is the body as a snapshot stores it.
    EXPECT_EQ(bytes.substr(8 + 4 + 30), Body(doc.m_Flow));
}

// The one-byte count holds up to 254 units. At 255 it becomes FF followed by a two-byte
// little-endian count, so 255 gives "FF 00" and 300 = 0x012C gives "2C 01".
TEST_F(DocArchives, StringsOfTwoHundredFiftyFiveUnitsTakeTheLongerPrefix)
{
    struct Case
    {
        int units;
        const char* prefix;
    } cases[] = {{254, "FF FE FF FE"}, {255, "FF FE FF FF FF 00"}, {300, "FF FE FF FF 2C 01"}};
    for (const Case& c : cases)
    {
        // The path is `units` copies of 'p', so only the prefix starting at byte 8 changes between
        // cases.
        const CString path(std::u16string(static_cast<size_t>(c.units), u'p'));
        const std::string bytes = FallbackBytes(doc, u"", path);
        const std::string prefix = c.prefix;
        // Each "XX " group is three characters with no space after the last one, so (length + 1) /
        // 3 is the byte count; "FF FE FF FE" has 11 characters, which gives 4 bytes.
        EXPECT_EQ(Hex(bytes, 8, (prefix.size() + 1) / 3), prefix) << c.units;
    }
}

// Without the FF FE FF marker a string is read as one count byte followed by 8-bit characters.
TEST_F(DocArchives, EightBitStringsReadToo)
{
    // magic, key "" and path "abc" without the UTF-16 mark, then the body.
    std::string bytes("\x7A\x3C\x42\x0D", 4);
    // The explicit length is needed because a literal "\x00" would give an empty std::string.
    bytes += std::string("\x00", 1);
    // The literal is split because a hex escape is greedy: "\x03abc" would be read as the single
    // escape \x03abc.
    bytes += "\x03"
             "abc";
    AddResize(doc);
    bytes += Body(doc.m_Flow);
    RecordingDoc other;
    other.OnNewDocument();
    // LoadEmbeddedFlow reads the archive straight from memory and returns success as a boolean.
    ASSERT_TRUE(other.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    EXPECT_EQ(other.m_Flow.GetNodeCount(), 3);
}

TEST_F(DocArchives, AnOwnOrEmptyKeyLoadsTheFlowAndItsMainImage)
{
    const std::string picture = dir.Utf8("main.png");
    WritePicture(picture, IMAGEFILE_PNG);
    AddResize(doc);
    // The empty key and the user's own key must both take the direct path, which restores the flow
    // body and the stored main-image path.
    for (const char16_t* key : {u"", kUserKey})
    {
        const std::string bytes = FallbackBytes(doc, key, CString::FromUtf8(picture));
        WriteFileBytes(dir.Utf8("copy.farch"), bytes);
        RecordingDoc other;
        other.OnNewDocument();
        ASSERT_TRUE(other.OpenFileByType(CString::FromUtf8(dir.Utf8("copy.farch"))));
        EXPECT_EQ(Body(other.m_Flow), Body(doc.m_Flow));
        EXPECT_EQ(Utf8(other.m_strMainImagePath), picture);
        // The stored path is actually opened, so the main image has the picture's width.
        EXPECT_EQ(other.GetMainImage()->GetWidth(), 6);
    }
}

// If the stored main image no longer exists the flow still loads and the current path stays as it
// was.
TEST_F(DocArchives, AMissingStoredMainImageKeepsTheCurrentOne)
{
    AddResize(doc);
    const std::string bytes = FallbackBytes(doc, u"", CString::FromUtf8(dir.Utf8("gone.png")));
    RecordingDoc other;
    other.OnNewDocument();
    // This path is set beforehand so that the test can tell whether the load overwrote it.
    other.m_strMainImagePath = u"/kept.png";
    ASSERT_TRUE(other.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    EXPECT_EQ(other.m_Flow.GetNodeCount(), 3);
    EXPECT_EQ(Utf8(other.m_strMainImagePath), "/kept.png");
    // A flow loaded from memory leaves the document untitled with no path name, but marked as
    // modified.
    EXPECT_EQ(Utf8(other.GetTitle()), "Untitled");
    EXPECT_TRUE(other.GetPathName().IsEmpty());
    EXPECT_TRUE(other.IsModified());
    // After loading, the main-image node is the selected node.
    EXPECT_EQ(other.m_Flow.m_nSelectedID, other.m_Flow.m_nMainImageID);
}

// The same checks run for an archive opened from a file and for one loaded from memory.
TEST_F(DocArchives, AnotherKeyLoadsTheFlowSealedInOneVirtualEffect)
{
    const std::string picture = dir.Utf8("main.png");
    WritePicture(picture, IMAGEFILE_PNG);
    AddResize(doc);
    const std::string stored = Body(doc.m_Flow);
    // Differing in letter case only is another key.
    const std::string bytes = FallbackBytes(doc, u"SUNRISE-42", CString::FromUtf8(picture));
    WriteFileBytes(dir.Utf8("sealed.farch"), bytes);

    for (bool fromFile : {true, false})
    {
        RecordingDoc other;
        other.OnNewDocument();
        if (fromFile)
            ASSERT_TRUE(other.OpenFileByType(CString::FromUtf8(dir.Utf8("sealed.farch"))));
        else
            ASSERT_TRUE(
                other.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
        CGraphMaster& flow = other.m_Flow;
        ASSERT_EQ(flow.GetNodeCount(), 3);
        // The wrapping effect is the third node, with ID 3 at (150, 100). It is wired between the
        // main image and the output.
        auto* effect = dynamic_cast<CGraphVirtualDevice*>(flow.m_Nodes[2]);
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->m_nType, NODE_VIRTUALDEVICE);
        EXPECT_EQ(effect->m_nID, 3);
        EXPECT_EQ(CPoint(effect->m_nX, effect->m_nY), CPoint(150, 100));
        EXPECT_EQ(effect->GetInputId(1), flow.m_nMainImageID);
        EXPECT_EQ(flow.FindNode(flow.m_nOutputID)->GetInputId(1), 3);
        EXPECT_EQ(Utf8(effect->m_strPassKey), "SUNRISE-42");
        // CheckPassKey returns 0 here because the effect's key differs from the user's key.
        EXPECT_EQ(effect->CheckPassKey(), 0) << "locked with another key";
        // The inner flow keeps the stored body unchanged.
        EXPECT_EQ(Body(effect->m_Flow), stored) << "the inner flow is the stored one, read with flag 1";
        EXPECT_TRUE(other.m_strMainImagePath.IsEmpty()) << "the stored path is not used";
        EXPECT_EQ(other.m_bCheckImagesPending, 1);
    }
}

// The outer main image takes the resize settings found on the inner flow's main image.
TEST_F(DocArchives, TheSealedEffectTakesTheInnerMainImageResizeSettings)
{
    CGraphNode* mainImage = doc.m_Flow.FindNode(doc.m_Flow.m_nMainImageID);
    ASSERT_NE(mainImage, nullptr);
    // Resize is switched on at 40 percent on the flow that will be sealed, so the outer node can
    // be checked for the same values.
    mainImage->SetParamValue(CGraphMainImage::kRowResize, 1);
    mainImage->SetParamValue(CGraphMainImage::kRowPercent, 40);
    // "someone" is not the user's key, so the load takes the sealed path.
    const std::string bytes = FallbackBytes(doc, u"someone", u"");
    RecordingDoc other;
    other.OnNewDocument();
    ASSERT_TRUE(other.LoadEmbeddedFlow(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size())));
    CGraphNode* outer = other.m_Flow.FindNode(other.m_Flow.m_nMainImageID);
    EXPECT_EQ(outer->GetParamValue(CGraphMainImage::kRowResize), 1);
    EXPECT_EQ(outer->GetParamValue(CGraphMainImage::kRowPercent), 40);
}

TEST_F(DocArchives, AFallbackArchiveThatCannotBeWrittenIsReportedAndGivesNoPath)
{
    // The folder does not exist, so the archive beside the target cannot be created.
    doc.m_strExportTarget = CString::FromUtf8(dir.Utf8("missing/folder/out.jpg"));
    EXPECT_TRUE(doc.WriteFallbackArchive(u"").IsEmpty());
    // The report names the ".farch" path rather than the export target, and ends with the system's
    // reason text.
    EXPECT_EQ(messages,
              std::vector<std::string>{"Failed to save document.\nThe file could not be written:\n" +
                                       dir.Utf8("missing/folder/out.farch") + "\nNo such file or directory"});
}

// The report names the archive it could not write and the reason the system gave.
TEST_F(DocArchives, AnArchiveThatCannotBeWrittenIsReportedWithItsPathAndTheReason)
{
    // A folder the test's user may write in whatever its rights, whose "sub-folder" is a file.
    WriteFileBytes(dir.Utf8(gf::testing::kNotAFolder), "not a folder");
    // Each case supplies a target under the prepared folder, an injected open fault and the reason
    // text expected at the end of the report.
    for (const auto& c : gf::testing::kWriteFailures)
    {
        SCOPED_TRACE(c.reason);
        messages.clear();
        // Target builds a path below `dir` that makes this case's open fail.
        doc.m_strExportTarget = CString::FromUtf8(dir.Utf8(c.Target("out.jpg").c_str()));
        // The fault stays in force only for the current iteration.
        gf::testing::ScopedOpenFault fault(c.fault);
        EXPECT_TRUE(doc.WriteFallbackArchive(u"").IsEmpty());
        const std::string archive = dir.Utf8(c.Target("out.farch").c_str());
        EXPECT_EQ(messages,
                  std::vector<std::string>{"Failed to save document.\nThe file could not be written:\n" +
                                           archive + "\n" + c.reason});
        // A failed write must leave no archive behind, partial or whole.
        EXPECT_FALSE(std::filesystem::exists(archive));
    }
}

// A folder the user may not write in, for real: the archive and the system's reason are
// named. Root writes in any folder, so as root the write is tried by a child process that
// has become an ordinary user first.
TEST_F(DocArchives, AnArchiveInAReadOnlyFolderNamesTheArchiveAndThePermission)
{
    // The folder is given rights 0555: it can be listed and entered but not written.
    const std::string folder = dir.Utf8("read-only");
    // The parent gets 0755 so that a child running as another user can still pass through it.
    std::filesystem::create_directories(folder);
    ::chmod(dir.Path().c_str(), 0755);
    ::chmod(folder.c_str(), 0555);
    // The archive is expected at "out.farch" in the read-only folder.
    doc.m_strExportTarget = CString::FromUtf8(folder + "/out.jpg");
    const std::string expected = "Failed to save document.\nThe file could not be written:\n" + folder +
                                 "/out.farch\nPermission denied";
    // Checks the three outcomes together: an empty returned path, exactly the expected message and
    // no archive file.
    auto refused = [&]
    {
        messages.clear();
        return doc.WriteFallbackArchive(u"").IsEmpty() && messages == std::vector<std::string>{expected} &&
               !std::filesystem::exists(folder + "/out.farch");
    };
    // Without root, the permission check applies to the test's own user, so the test runs
    // in-process.
    if (::geteuid() != 0)
    {
        // Write rights are restored afterwards so that the fixture can remove the folder.
        EXPECT_TRUE(refused()) << (messages.empty() ? std::string("no message") : messages[0]);
        ::chmod(folder.c_str(), 0755);
        return;
    }
    // The child inherits the document and fixture state, so it can call `refused` directly.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::alarm(30);
        // The alarm ends a hung child with a signal, which the parent reports below.
        const uid_t nobody = 65534;
        // Groups and the group ID are dropped before the user ID, since after setuid the process
        // may no longer change them. Exit code 2 means the switch failed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(2);
        // Exit code 3 means the unprivileged user cannot enter the folder, so the test could not
        // show anything.
        if (::access(folder.c_str(), X_OK) != 0)
            ::_exit(3);
        ::_exit(refused() ? 0 : 1);
    }
    // _exit above skips the child's atexit handlers and the test framework's teardown; only the
    // exit code carries the result.
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::chmod(folder.c_str(), 0755);
    // Rights are restored before any assertion can return early.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    // Codes 2 and 3 mean the environment could not run the check, so the test is skipped rather
    // than failed.
    if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3)
        GTEST_SKIP() << (WEXITSTATUS(status) == 2 ? "root may not become an ordinary user here"
                                                  : "an ordinary user cannot reach the test's folder");
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the archive was written, or the report was not " << expected;
}

// Whether a lock can be kept is known once the key was read: a keyring left locked says
// so only at its first read. Locking without the key asks first, whatever was read before.
TEST_F(DocArchives, LockingWithoutTheKeyAsksFirstEvenBeforeTheKeyWasRead)
{
    // `noted` is the store written to the profile as holding the key; the keyring and file flags
    // decide whether that store can actually be read.
    struct Case
    {
        const char* what;
        bool keyringRuns, keyringLocked, fileLocked;
        const char16_t* noted;
        // An empty `named` means the key was reached: no question is asked and locking goes on.
        const char* named; // the store the question names ("": no question)
    };
    const Case cases[] = {
        {"the key at hand in the keyring", true, false, false, u"keyring", ""},
        {"the key at hand in the file", false, false, false, u"file", ""},
        {"the keyring left locked", true, true, false, u"keyring", "the desktop's keyring"},
        {"no keyring running", false, false, false, u"keyring", "the desktop's keyring"},
        {"the private file unreadable", true, false, true, u"file", "your private key file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The two stores hold different keys, so it is clear which one was reached.
        gf::testing::MemorySecrets ring, file;
        ring.values["settings/ebedpsk"] = u"Ring-0";
        file.values["settings/ebedpsk"] = u"File-1";
        ring.locked = c.keyringLocked;
        file.locked = c.fileLocked;
        // The private file is always installed; the keyring backend is added only when the case
        // has one running.
        auto privateFile = std::make_unique<gf::testing::MemorySecretBackend>(file, gf::ProtectedPlace::PrivateFile);
        if (c.keyringRuns)
            gf::ResetProtectedStore(std::make_unique<gf::testing::MemorySecretBackend>(ring), std::move(privateFile));
        else
            gf::ResetProtectedStore(std::move(privateFile));
        // The profile note is written after the store reset, so it names where the key is expected
        // to be.
        WriteProfileString(u"Settings", u"EbedPSKKept", c.noted);
        std::vector<std::string> asked;
        // Every question is answered No, so locking goes on only when no question was asked.
        EXPECT_EQ(ConfirmLockWithoutKeyAnsweringNo(asked), !*c.named);
        // At most one question is asked, and it names the store that could not give the key.
        ASSERT_EQ(asked.size(), *c.named ? 1u : 0u);
        if (*c.named)
        {
            EXPECT_NE(asked[0].find("Pass-Key not available"), std::string::npos) << asked[0];
            EXPECT_NE(asked[0].find(c.named), std::string::npos) << asked[0];
        }
    }
}

// A keyring left locked (gnome-keyring lists no locked item to a search that names the
// program's schema) holds the key out of reach, never no key: locking without it asks
// before a flow goes out unlocked, and the keyring is asked once however often the key
// is read in the run.
TEST_F(DocArchives, AKeyInAKeyringLeftLockedIsAskedAboutBeforeLockingWithoutIt)
{
    // Here the keyring is reached through MakeKeyringBackend over an in-memory secret service,
    // rather than through the direct backend used above.
    gf::testing::MemorySecrets ring, file;
    ring.values["settings/ebedpsk"] = u"Ring-0";
    ring.locked = true;
    gf::ResetProtectedStore(gf::MakeKeyringBackend(std::make_unique<gf::testing::MemorySecretService>(ring)),
                            std::make_unique<gf::testing::MemorySecretBackend>(file, gf::ProtectedPlace::PrivateFile));
    WriteProfileString(u"Settings", u"EbedPSKKept", u"keyring");
    std::vector<std::string> asked;
    // The locked keyring blocks the key, so a question is asked; the No answer stops the lock.
    EXPECT_FALSE(ConfirmLockWithoutKeyAnsweringNo(asked));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("desktop's keyring"), std::string::npos) << asked[0];
    // Two reads after the question both come back empty, which checks below that the keyring is
    // not asked again.
    EXPECT_TRUE(CGlowFurnaceDoc::GetUserPassKey().IsEmpty());
    EXPECT_TRUE(CGlowFurnaceDoc::GetUserPassKey().IsEmpty());
    // One lookup in total covers the question and both reads.
    EXPECT_EQ(ring.lookups, 1);
    // The profile note still names the keyring, and the stored key is kept: an out-of-reach key
    // counts as a key, not as no key.
    EXPECT_EQ(GetProfileString(u"Settings", u"EbedPSKKept"), CString(u"keyring"));
    EXPECT_EQ(ring.PassKey(), CString(u"Ring-0"));
    // Clearing the store keeps this keyring from being seen by later tests.
    gf::ResetProtectedStore(nullptr);
}
