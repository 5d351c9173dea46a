// The plug-in manager: which libraries it lists, how it finds one by id, which
// it refuses to load, and the icons it gives.
#include "PluginTestSupport.h"
#include "PrintCString.h"
#include "plugins/PluginManager.h"

#include "imaging/ISImageEx.h"
#include "platform/files/Paths.h"
#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <utime.h>
#include <vector>

namespace
{
// Counts the entries whose path equals path, so a test can tell a missing entry (0) from a
// duplicate (2) where it expects exactly one.
int CountPath(const CPluginManager& manager, const CString& path)
{
    int n = 0;
    for (int i = 0; i < manager.GetCount(); ++i)
        n += manager.GetAt(i)->m_strPath == path ? 1 : 0;
    return n;
}
} // namespace

TEST(PluginManager, ListsEachLibraryWithItsNameIdAndCategory)
{
    PluginSandbox sandbox;
    const CString invert = sandbox.Install("testplugin.so", "invert.so");
    const CString probe = sandbox.Install("layoutprobe.so", "probe.so");
    CPluginManager manager;
    // The sandbox hook answers every consent question, and its answer defaults to true, so both
    // copies load.
    manager.ScanPlugins();
    ASSERT_EQ(manager.GetCount(), 2);
    struct Case
    {
        CString path;
        const char16_t* name;
        const char16_t* id;
        int category;
    } cases[] = {{invert, u"Test Invert", u"myfilter", 0}, {probe, u"Layout Probe", u"layoutprobe", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.ToUtf8());
        const CPluginInfo* info = nullptr;
        // Keeps the last entry with a matching path. The assertion below catches a path the scan
        // left out.
        for (int i = 0; i < manager.GetCount(); ++i)
            info = manager.GetAt(i)->m_strPath == c.path ? manager.GetAt(i) : info;
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->m_strName, CString(c.name));
        EXPECT_EQ(info->m_strID, CString(c.id));
        EXPECT_EQ(info->m_nCategory, c.category);
    }
}

TEST(PluginManager, ALibraryWithoutACategoryIsListedAsCategoryZero)
{
    PluginSandbox sandbox;
    const CString path = sandbox.Install("incompleteprobe.so", "incomplete.so");
    CPluginManager manager;
    manager.ScanPlugins();
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetAt(0)->m_strPath, path);
    // A library that exports no category is still listed rather than skipped, as category 0, and
    // its id is still read.
    EXPECT_EQ(manager.GetAt(0)->m_nCategory, 0);
    EXPECT_EQ(manager.GetAt(0)->m_strID, CString(u"layoutprobe"));
}

TEST(PluginManager, TwoLibrariesWithOneIdAreBothListedAndTheFirstIsFound)
{
    PluginSandbox sandbox;
    const CString a = sandbox.Install("testplugin.so", "a.so");
    const CString b = sandbox.Install("testplugin.so", "b.so");
    CPluginManager manager;
    manager.ScanPlugins();
    ASSERT_EQ(manager.GetCount(), 2);
    // Each copy is listed exactly once.
    EXPECT_EQ(CountPath(manager, a) + CountPath(manager, b), 2);
    // Lookup returns the first entry in scan order. The test compares against entry 0, whichever
    // of a.so and b.so the scan put there, not against a fixed file.
    EXPECT_EQ(manager.FindPathById(u"MYFILTER"), manager.GetAt(0)->m_strPath);
}

TEST(PluginManager, FindsAnIdWithoutRegardToCase)
{
    PluginSandbox sandbox;
    const CString invert = sandbox.Install("testplugin.so", "invert.so");
    CPluginManager manager;
    manager.ScanPlugins();
    // The stored id is myfilter; all three spellings find it. An unknown or empty id gives an
    // empty path instead of a match.
    for (const char16_t* id : {u"MyFilter", u"MYFILTER", u"myfilter"})
        EXPECT_EQ(manager.FindPathById(id), invert) << CString(id).ToUtf8();
    EXPECT_EQ(manager.FindPathById(u"other"), CString());
    EXPECT_EQ(manager.FindPathById(u""), CString());
}

TEST(PluginManager, ASecondScanRebuildsTheListWithoutAskingOrLoadingAgain)
{
    PluginSandbox sandbox;
    const CString invert = sandbox.Install("testplugin.so", "invert.so");
    // The control block is shared with the manager's own loads of this file, so idCalls counts the
    // manager's queries for the id.
    TestPluginControl* control = sandbox.ControlOf(invert);
    ASSERT_NE(control, nullptr);
    CPluginManager manager;
    manager.ScanPlugins();
    manager.ScanPlugins();
    EXPECT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(CountPath(manager, invert), 1);
    // Two scans give one question: the consent from the first scan is reused.
    EXPECT_EQ(sandbox.asked.size(), 1u);
    EXPECT_EQ(control->idCalls, 1) << "an unchanged library is not loaded again";

    // A library removed between scans leaves the list; one added joins it.
    std::filesystem::remove(invert.ToUtf8());
    const CString probe = sandbox.Install("layoutprobe.so", "probe.so");
    manager.ScanPlugins();
    ASSERT_EQ(manager.GetCount(), 1);
    EXPECT_EQ(manager.GetAt(0)->m_strPath, probe);
    // The removed library's id no longer resolves to its old path.
    EXPECT_EQ(manager.FindPathById(u"myfilter"), CString());
}

TEST(PluginManager, ProbesOnlyRegularFilesOfTheUserOrRootNobodyElseMayWrite)
{
    PluginSandbox sandbox;
    struct Case
    {
        const char* name;
        unsigned mode;
        bool listed;
    } cases[] = {{"plain.so", 0644, true},  {"owner-only.so", 0600, true}, {"group-writable.so", 0664, false},
                 {"world-writable.so", 0646, false}};
    for (const Case& c : cases)
        sandbox.Install("testplugin.so", c.name, c.mode);
    // A folder and a link with the library's extension are no libraries.
    std::filesystem::create_directory(sandbox.PluginFolderUtf8() + "/x.so");
    // The link points at an accepted file, so it stays out of the list only because links
    // themselves are skipped.
    std::filesystem::create_symlink(sandbox.PluginFolderUtf8() + "/plain.so", sandbox.PluginFolderUtf8() + "/link.so");
    CPluginManager manager;
    manager.ScanPlugins();
    for (const Case& c : cases)
    {
        EXPECT_EQ(CountPath(manager, sandbox.PathOf(c.name)), c.listed ? 1 : 0) << c.name;
        const bool asked = std::find(sandbox.asked.begin(), sandbox.asked.end(), sandbox.PathOf(c.name)) !=
                           sandbox.asked.end();
        EXPECT_EQ(asked, c.listed) << c.name << ": only a library that may be loaded is asked for";
    }
    EXPECT_EQ(CountPath(manager, sandbox.PathOf("x.so")), 0);
    EXPECT_EQ(CountPath(manager, sandbox.PathOf("link.so")), 0);
    // Two entries in all, plain.so and owner-only.so; neither the folder nor the link is counted.
    EXPECT_EQ(manager.GetCount(), 2);
}

TEST(PluginManager, ANewLibraryIsProbedOnlyAfterTheUserAgrees)
{
    PluginSandbox sandbox;
    const CString invert = sandbox.Install("testplugin.so", "invert.so");
    TestPluginControl* control = sandbox.ControlOf(invert);
    ASSERT_NE(control, nullptr);
    CPluginManager manager;

    // The user refuses: nothing is listed, one question names the exact file, and a direct Load
    // also declines.
    sandbox.answer = false;
    manager.ScanPlugins();
    EXPECT_EQ(manager.GetCount(), 0);
    ASSERT_EQ(sandbox.asked.size(), 1u);
    EXPECT_EQ(sandbox.asked[0], invert) << "the question names the file";
    EXPECT_EQ(CPluginLibrary::Load(invert), nullptr) << "a refused library is not loaded";

    // The refusal is kept, in the profile, until the file changes.
    sandbox.answer = true;
    // Dropping the profile held in memory makes the scan read the refusal back from storage. The
    // answer is now true, yet no question is asked.
    gf::ResetProfileStore();
    manager.ScanPlugins();
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(sandbox.asked.size(), 1u);

    {
        // Appending bytes makes the file another file, so the old refusal no longer covers it. The
        // new question is answered yes and the library is listed.
        std::ofstream grow(invert.ToUtf8(), std::ios::app | std::ios::binary);
        grow << "changed";
    }
    manager.ScanPlugins();
    EXPECT_EQ(sandbox.asked.size(), 2u) << "a changed library is asked for again";
    EXPECT_EQ(manager.FindPathById(u"myfilter"), invert);
}

TEST(PluginManager, AnAgreedLibraryThatChangesIsAskedForAgainBeforeItLoads)
{
    PluginSandbox sandbox;
    const CString invert = sandbox.Install("testplugin.so", "invert.so");
    CPluginManager manager;
    manager.ScanPlugins();
    ASSERT_EQ(manager.GetCount(), 1);
    // A new modification time alone makes it another file.
    const struct utimbuf later = {1000000000, 1000000000};
    ASSERT_EQ(::utime(invert.ToUtf8().c_str(), &later), 0);
    // Load checks the stamp itself, so the earlier yes does not cover the touched file even
    // without a rescan.
    EXPECT_EQ(CPluginLibrary::Load(invert), nullptr) << "loaded without the user's word on the changed file";
    sandbox.answer = false;
    // The rescan asks again and, told no, lists nothing.
    manager.ScanPlugins();
    EXPECT_EQ(sandbox.asked.size(), 2u);
    EXPECT_EQ(manager.GetCount(), 0);
}

TEST(PluginManager, LoadsNothingOutsideThePluginsFolders)
{
    PluginSandbox sandbox;
    // The copy sits in the sandbox's temporary folder, outside its Plugins folder.
    const std::string elsewhere = sandbox.Dir().Utf8("invert.so");
    std::filesystem::copy_file(std::string(GF_TEST_PLUGINS) + "/testplugin.so", elsewhere);
    const CString path = CString::FromUtf8(elsewhere);
    // Each entry point refuses on location alone. Inspect fails, RequestConsent says no without
    // calling the hook, and Load returns null.
    EXPECT_FALSE(CPluginLibrary::Inspect(path, nullptr));
    EXPECT_FALSE(CPluginLibrary::RequestConsent(path));
    EXPECT_TRUE(sandbox.asked.empty());
    EXPECT_EQ(CPluginLibrary::Load(path), nullptr);
    // Nor through a path that climbs out of one.
    const CString climbing = sandbox.PluginFolder() + u"/../../../invert.so";
    // The path begins inside the Plugins folder, but its .. parts lead out of it, and it is
    // refused like the plain outside path.
    EXPECT_EQ(CPluginLibrary::Load(climbing), nullptr);
}

TEST(PluginManager, TheDefaultQuestionIsAMessageBoxNamingTheFile)
{
    PluginSandbox sandbox;
    // With no consent hook, RequestConsent falls back to its message box, which the message box
    // hook answers with IDYES.
    CPluginLibrary::SetConsentHook({});
    const CString invert = sandbox.Install("testplugin.so", "invert.so");
    CString shown;
    UINT type = 0;
    const MessageBoxHook old = SetMessageBoxHook([&](const CString& text, UINT t) {
        shown = text;
        type = t;
        return IDYES;
    });
    EXPECT_TRUE(CPluginLibrary::RequestConsent(invert));
    SetMessageBoxHook(old);
    // The shown text must contain the full path, and the box must offer Yes and No. MB_TYPEMASK
    // strips the other style bits.
    EXPECT_NE(shown.Find(invert), -1) << shown.ToUtf8();
    EXPECT_EQ(type & MB_TYPEMASK, MB_YESNO);
}

TEST(PluginManager, IconFallsBackFromTheLibrarysPictureToTheGenericOneToGrey)
{
    PluginSandbox sandbox;
    const CString invert = sandbox.Install("testplugin.so", "invert.so");
    constexpr int kSize = 8;
    // Three bytes per pixel for 8 x 8 = 64 pixels, 192 bytes in all.
    std::vector<BYTE> rgb(kSize * kSize * 3);

    // The generic picture of the program folder, as the manager would scale it.
    std::vector<BYTE> generic(rgb.size());
    {
        CISImageEx image;
        const CString path = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), CString(u"plugin.png"));
        ASSERT_EQ(image.Load(path, IMAGEFILE_AUTO, 0), 0) << "Modules/plugin.png is missing";
        const SIZE size{kSize, kSize};
        ASSERT_EQ(image.ConvertTo24(), 0);
        // Building the expected picture with the same load, conversion and resize allows a
        // byte-for-byte comparison.
        ASSERT_EQ(image.Resize(&size, 20, 0), 0);
        // Rows are copied one at a time because GetRowBytes may exceed kSize * 3, the tight row
        // length of the icon buffer.
        for (int y = 0; y < kSize; ++y)
            std::memcpy(&generic[y * kSize * 3], image.GetBits() + y * image.GetRowBytes(), kSize * 3);
    }
    CPluginManager::GetPluginIcon(invert, rgb.data(), kSize, kSize);
    EXPECT_EQ(rgb, generic) << "without invert.png, the generic picture";

    // A picture beside the library: a uniform 4 x 4 one scales to its colour.
    CISImageEx own;
    ASSERT_EQ(own.Create(4, 4, 24), 0);
    // Every pixel gets the bytes 10, 200 and 30. With one colour everywhere, scaling 4 x 4 up to 8
    // x 8 yields that colour in each output pixel.
    for (int i = 0; i < 4 * 4; ++i)
    {
        own.GetBits()[i * 3] = 10;
        own.GetBits()[i * 3 + 1] = 200;
        own.GetBits()[i * 3 + 2] = 30;
    }
    ASSERT_EQ(own.Save(sandbox.PathOf("invert.png"), IMAGEFILE_PNG), 0);
    CPluginManager::GetPluginIcon(invert, rgb.data(), kSize, kSize);
    for (int i = 0; i < kSize * kSize; ++i)
        ASSERT_TRUE(rgb[i * 3] == 10 && rgb[i * 3 + 1] == 200 && rgb[i * 3 + 2] == 30) << "pixel " << i;

    // A picture that is there but cannot be read: grey.
    {
        std::ofstream broken(sandbox.PathOf("invert.png").ToUtf8(), std::ios::trunc | std::ios::binary);
        broken << "not a picture";
    }
    CPluginManager::GetPluginIcon(invert, rgb.data(), kSize, kSize);
    // A picture file that exists but cannot be read sets every byte to 64 instead of falling back
    // to the generic picture.
    EXPECT_EQ(rgb, std::vector<BYTE>(rgb.size(), 64));
}
