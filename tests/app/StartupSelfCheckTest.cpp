// The start-up self-check: what the lower layers leave open is all registered by the
// program's own start-up, and the program folder's missing files are named.
#include "tests/app/AppFixture.h"
#include "app/AppServices.h"
#include "app/StartupSelfCheck.h"
#include "tests/support/FileContents.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{
class StartupSelfCheckTest : public AppFixture
{
protected:
    // The services are removed after the base fixture's teardown, so the next test starts with
    // none registered.
    void TearDown() override
    {
        AppFixture::TearDown();
        gf::app::RemoveAppServices();
    }
    // Matching is by whole-name equality, so a finding that merely contains the name does not
    // count.
    static bool Lists(const std::vector<CString>& names, const char16_t* name)
    {
        return std::find(names.begin(), names.end(), CString(name)) != names.end();
    }
};

// The paths include subfolders such as help/ and Modules/, so parent folders are created first;
// then a one-byte file is written.
void Touch(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
}
} // namespace

TEST_F(StartupSelfCheckTest, NothingIsLeftUnregisteredOnceTheProgramHasStarted)
{
    gf::app::InstallAppServices();
    Start();
    ASSERT_NE(Frame(), nullptr);
    // Reporting each name on its own makes a failure list which services were left open, not only
    // that the list was non-empty.
    const std::vector<CString> missing = CStartupSelfCheck::FindUnregisteredServices();
    for (const CString& name : missing)
        ADD_FAILURE() << "unregistered: " << name.ToUtf8();
    EXPECT_TRUE(missing.empty());
}

TEST_F(StartupSelfCheckTest, TheServicesTheProgramRegistersAreNamedWhileMissing)
{
    // Removing the services first makes the list show everything the program's start-up would
    // register.
    gf::app::RemoveAppServices();
    const std::vector<CString> missing = CStartupSelfCheck::FindUnregisteredServices();
    for (const char16_t* name :
         {u"curve editor", u"workspace histogram renderer", u"mask editor", u"crop editor", u"script editor",
          u"batch folders", u"document's windows", u"Objects pane", u"Adjustment pane", u"preview services",
          u"out-of-memory report", u"plug-in main window", u"long-process window", u"HTML control start-up",
          u"file-type registration"})
        EXPECT_TRUE(Lists(missing, name)) << CString(name).ToUtf8();
    // Without a main window the services start-up makes are not due yet.
    EXPECT_FALSE(Lists(missing, u"flow document"));
    EXPECT_FALSE(Lists(missing, u"workspace off-screen surface"));

    // After installing, every name still found is reported as its own failure.
    gf::app::InstallAppServices();
    const std::vector<CString> after = CStartupSelfCheck::FindUnregisteredServices();
    for (const CString& name : after)
        ADD_FAILURE() << "still unregistered: " << name.ToUtf8();
}

TEST_F(StartupSelfCheckTest, MissingDataFilesAreNamedAndPresentOnesAreNot)
{
    const std::string root = dir.Path() + "/program";
    std::filesystem::create_directories(root);
    const CString folder = CString::FromUtf8(root);
    // With the program folder empty, every expected data file is reported missing, and this list
    // is the baseline for the counts below.
    const std::vector<CString> empty = CStartupSelfCheck::FindMissingDataFiles(folder);
    struct Case
    {
        const char16_t* file;
    };
    const Case cases[] = {{u"done.wav"}, {u"star1.cme"}, {u"folder_c.cme"}, {u"tonequilt.pdf"},
                          {u"help/index.htm"}, {u"Modules/saveproject.png"}, {u"Modules/Contrast.png"}};
    for (const Case& c : cases)
        EXPECT_TRUE(Lists(empty, c.file)) << CString(c.file).ToUtf8();
    // One picture per built-in kind, besides the fixed files.
    EXPECT_GT(empty.size(), 100u);

    for (const Case& c : cases)
        Touch(root + "/" + CString(c.file).ToUtf8());
    // A folder of the same name is no file.
    std::filesystem::create_directories(root + "/star2.cme");
    const std::vector<CString> after = CStartupSelfCheck::FindMissingDataFiles(folder);
    for (const Case& c : cases)
        EXPECT_FALSE(Lists(after, c.file)) << CString(c.file).ToUtf8();
    // star2.cme was created as a directory, not a file, so it must still be listed as missing;
    // only the seven touched files leave the list.
    EXPECT_TRUE(Lists(after, u"star2.cme"));
    EXPECT_EQ(after.size(), empty.size() - std::size(cases));
}

TEST_F(StartupSelfCheckTest, TheReportWritesOneLinePerFinding)
{
    gf::app::InstallAppServices();
    const std::string root = dir.Path() + "/program";
    std::filesystem::create_directories(root);
    // tmpfile gives an anonymous file that is removed on fclose, so the report can be read back
    // with no path to clean up.
    std::FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    const int findings = CStartupSelfCheck::Report(log, CString::FromUtf8(root));
    // Report leaves the file position at its end, so rewinding is needed to read the lines back
    // from the start.
    std::rewind(log);
    int lines = 0, services = 0;
    char line[512];
    // Each line must begin with the self-check prefix, and lines containing " is registered." are
    // counted and expected to be none.
    while (std::fgets(line, sizeof line, log))
    {
        ++lines;
        const std::string text(line);
        EXPECT_EQ(text.rfind("GlowFurnace: self-check: ", 0), 0u) << text;
        services += text.find(" is registered.") != std::string::npos;
    }
    std::fclose(log);
    EXPECT_EQ(lines, findings);
    EXPECT_EQ(services, 0) << "every service is registered";
    // With every service installed, the only findings are missing data files, so Report's return
    // equals the size of FindMissingDataFiles for the same empty folder.
    EXPECT_EQ(static_cast<size_t>(findings), CStartupSelfCheck::FindMissingDataFiles(CString::FromUtf8(root)).size());
}
