// The host exchange file, the exchange mode it starts, and the desktop
// registration of the program's file types.
#include "DocFakes.h"

#include "document/ShellReg.h"
#include "platform/files/Paths.h"
#include "platform/files/Programs.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/stat.h>

using namespace doctest;

namespace
{
// One key/value pair of an exchange file. ExchangeBytes writes the pairs in vector order, and the
// tests rely on that order when a key appears twice.
struct Record
{
    const char16_t* key;
    const char16_t* value;
};

// An exchange file as a host writes one.
std::string ExchangeBytes(const std::vector<Record>& records, int magic = 111111,
                          std::optional<int> count = std::nullopt)
{
    // Builds the file in memory through an archive, in the same layout the reader is fed. The
    // header is the magic, a text and a record count. Then come the records, then a closing 0.
    CMemFile file;
    {
        // The archive lives in its own scope, so it is closed and gone before GetData is read
        // below.
        CArchive ar(&file, CArchive::store);
        // A count that differs from records.size() makes a header that disagrees with its records.
        // For example, a count of 3 over one record lets a test check that the reader does not
        // trust the count.
        ar << magic << CString(u"written by a host") << count.value_or(static_cast<int>(records.size()));
        for (const Record& r : records)
            ar << CString(r.key) << CString(r.value) << static_cast<long long>(0x1122334455667788LL) << 7;
        ar << 0;
        // Close flushes what the archive has buffered into file. Without it the copied bytes could
        // stop short.
        ar.Close();
    }
    // Copies exactly GetLength bytes. The content holds zero bytes, so it must not be treated as a
    // C string.
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the next line reads it. Binary mode keeps every byte, and an
    // existing file is overwritten.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A document whose full-size export is recorded.
class ExchangeDoc : public CGlowFurnaceDoc
{
public:
    std::vector<std::string> exports;
    // Records the target path instead of running the export. This lets a test count how many times
    // the output would be written and where.
    void RunFinalExport(const CString& path) override { exports.push_back(Utf8(path)); }
};

class Exchange : public DocTest
{
protected:
    // The fixture starts each test with a new untitled document wired to the fake frame and shell.
    // It also writes a real PNG at input, so an exchange file naming it has something that loads.
    Exchange()
    {
        host.SetFrame(&frame);
        host.SetShell(&shell);
        host.SetTitle(u"Untitled");
        host.OnNewDocument();
        WritePicture(input, IMAGEFILE_PNG);
    }
    // Writes the records as the exchange file and enters the mode with its path. The tests read an
    // empty result as "no mode started" and a result equal to the input path as success.
    CString Enter(const std::vector<Record>& records)
    {
        WriteBytes(exchange, ExchangeBytes(records));
        return host.EnterExternalImageMode(CString::FromUtf8(exchange));
    }
    // The three paths sit in the test's temporary directory. Only in.png exists when a test
    // starts.
    std::string input = dir.Utf8("in.png");
    std::string output = dir.Utf8("out.jpg");
    std::string exchange = dir.Utf8("job.furnace");
    ExchangeDoc host;
};

// The returned u16string is a temporary. Its c_str() handed to a Record stays valid because the
// temporary lives until the end of the full expression that calls Enter.
std::u16string U16(const std::string& s)
{
    return CString::FromUtf8(s).str();
}
} // namespace

TEST(ExchangeFile, ReadsRecordsAndFindsKeysIgnoringCase)
{
    TempDir dir;
    const std::string path = dir.Utf8("a.furnace");
    WriteBytes(path, ExchangeBytes({{u"INPUT", u"first"}, {u"Output", u"o"}, {u"input", u"second"}}));
    CShellReg reg;
    ASSERT_TRUE(reg.ReadExchangeFile(CString::FromUtf8(path)));
    // The duplicate "input" key still counts, so three records give a count of 3.
    EXPECT_EQ(reg.GetCount(), 3);
    EXPECT_EQ(reg.GetValue(u"input"), CString(u"first")) << "the first record wins";
    EXPECT_EQ(reg.GetValue(u"output"), CString(u"o"));
    // A key that no record holds gives an empty string, not a failure.
    EXPECT_EQ(reg.GetValue(u"host"), CString());

    // The magic is one off from the default the writer uses. Reading must fail and also drop the
    // three records of the previous read, so GetCount falls to 0.
    WriteBytes(path, ExchangeBytes({{u"input", u"x"}}, 111112));
    EXPECT_FALSE(reg.ReadExchangeFile(CString::FromUtf8(path)));
    EXPECT_EQ(reg.GetCount(), 0) << "wrong magic: nothing loaded";
    EXPECT_FALSE(reg.ReadExchangeFile(CString::FromUtf8(dir.Utf8("missing.furnace"))));
}

TEST(ExchangeFile, ADamagedFileGivesFalseAndNoRecords)
{
    TempDir dir;
    const std::string path = dir.Utf8("d.furnace");
    const std::string whole = ExchangeBytes({{u"input", u"/a/b.png"}, {u"output", u"/a/c.png"}});
    CShellReg reg;
    // Every proper prefix of a valid file is tried, from 0 bytes up to one byte short of the
    // whole. Each must fail with nothing kept; a partial read must never leave some records
    // behind.
    for (size_t cut = 0; cut < whole.size(); ++cut)
    {
        WriteBytes(path, whole.substr(0, cut));
        EXPECT_FALSE(reg.ReadExchangeFile(CString::FromUtf8(path))) << cut;
        EXPECT_EQ(reg.GetCount(), 0) << cut;
    }
    // Header counts that disagree with the single record written: negative, too large by two,
    // INT_MAX, and INT_MIN (0x80000000 as an int). Each must be rejected with no records rather
    // than read as far as possible.
    for (const int count : {-1, 3, 0x7FFFFFFF, static_cast<int>(0x80000000u)})
    {
        WriteBytes(path, ExchangeBytes({{u"input", u"/a/b.png"}}, 111111, count));
        EXPECT_FALSE(reg.ReadExchangeFile(CString::FromUtf8(path))) << count;
        EXPECT_EQ(reg.GetCount(), 0) << count;
    }
}

TEST_F(Exchange, EntersTheModeAndSendsBackOnSave)
{
    // The "host" value is the name the frame's title line uses below.
    EXPECT_EQ(Enter({{u"input", U16(input).c_str()}, {u"output", U16(output).c_str()}, {u"host", u"PhotoApp"}}),
              CString::FromUtf8(input));
    EXPECT_EQ(Utf8(host.m_strMainImagePath), input);
    EXPECT_EQ(Utf8(host.m_strHostOutputPath), output);
    // The document counts as modified on entering, so saving it is not skipped.
    EXPECT_TRUE(host.IsModified());
    // The document's path becomes the exchange file itself, so "Save Project" goes through
    // DoFileSave for it.
    EXPECT_EQ(Utf8(host.GetPathName()), exchange);
    EXPECT_EQ(frame.calls.back(),
              "QuickAccessTitle External Image Mode: Use 'Save Project' to send the Final Output image back to PhotoApp");
    // DoFileSave reports false, yet the export to the output path ran exactly once and no message
    // box appeared.
    EXPECT_FALSE(host.DoFileSave());
    EXPECT_EQ(host.exports, std::vector<std::string>{output});
    EXPECT_TRUE(messages.empty());
}

TEST_F(Exchange, OnlyAnExactYesMakesItOneWay)
{
    for (const char16_t* oneway : {u"Yes", u"yes"})
    {
        // Each round starts with no output path and no frame calls, so its checks see only what
        // this Enter did.
        host.m_strHostOutputPath.Empty();
        frame.calls.clear();
        // Entering succeeds with either spelling.
        EXPECT_FALSE(Enter({{u"input", U16(input).c_str()}, {u"output", U16(output).c_str()}, {u"oneway", oneway}})
                         .IsEmpty());
        const bool sendBack = CString(oneway) == u"Yes";
        EXPECT_EQ(host.m_strHostOutputPath.IsEmpty(), !sendBack) << CString(oneway).ToUtf8();
        // The title line is expected exactly when the output path was kept. "No frame call at all"
        // also counts as no title.
        EXPECT_EQ(frame.calls.empty() || frame.calls.back().rfind("QuickAccessTitle", 0) != 0, !sendBack);
    }
}

TEST_F(Exchange, RefusesOutputsItMustNotWriteOver)
{
    // An existing directory whose name ends in .png makes the first case a folder that only looks
    // like an image.
    std::filesystem::create_directories(dir.Utf8("folder.png"));
    // Refused targets: that folder, a non-image file name, the input itself, the exchange file,
    // and a path that resolves to the input through "..".
    const std::string cases[] = {dir.Utf8("folder.png"), dir.Utf8("notes.txt"), input, exchange,
                                 dir.Utf8("sub/../in.png")};
    for (const std::string& target : cases)
    {
        messages.clear();
        // Cleared so that an image loaded in an earlier round cannot satisfy the "nothing loaded"
        // check.
        host.m_strMainImagePath.Empty();
        EXPECT_TRUE(Enter({{u"input", U16(input).c_str()}, {u"output", U16(target).c_str()}}).IsEmpty()) << target;
        EXPECT_TRUE(host.m_strHostOutputPath.IsEmpty()) << target;
        EXPECT_TRUE(host.m_strMainImagePath.IsEmpty()) << "nothing loaded for " << target;
        ASSERT_EQ(messages.size(), 1u) << target;
        // Only the file name part is searched. For "sub/../in.png" that is "in.png".
        EXPECT_NE(messages[0].find(target.substr(target.rfind('/') + 1)), std::string::npos) << messages[0];
    }
}

TEST_F(Exchange, AnInputThatDoesNotLoadStartsNoMode)
{
    const std::string missing = dir.Utf8("gone.png");
    EXPECT_TRUE(Enter({{u"input", U16(missing).c_str()}, {u"output", U16(output).c_str()}}).IsEmpty());
    EXPECT_TRUE(host.m_strHostOutputPath.IsEmpty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("gone.png"), std::string::npos);
    // Missing keys: no exchange file a host wrote; said so, and nothing else happens.
    messages.clear();
    // An exchange file without an output key counts as one no host wrote. One message says it is
    // damaged and no image is loaded.
    EXPECT_TRUE(Enter({{u"input", U16(input).c_str()}}).IsEmpty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("damaged"), std::string::npos) << messages[0];
    EXPECT_TRUE(host.m_strMainImagePath.IsEmpty());
}

TEST_F(Exchange, AnExistingOutputIsReplacedOnlyAfterOneYes)
{
    // The output exists before the mode starts, so the first save must ask before replacing it.
    WritePicture(output, IMAGEFILE_JPG);
    ASSERT_FALSE(Enter({{u"input", U16(input).c_str()}, {u"output", U16(output).c_str()}}).IsEmpty());
    SetMessageBoxHook([this](const CString& text, UINT) {
        messages.push_back(Utf8(text));
        return IDNO;
    });
    // With No, the save exports nothing.
    EXPECT_FALSE(host.DoFileSave());
    EXPECT_TRUE(host.exports.empty()) << "the user said no";
    SetMessageBoxHook([this](const CString& text, UINT) {
        messages.push_back(Utf8(text));
        return IDYES;
    });
    // The first save after Yes asks and exports. The second exports without asking, giving two
    // exports and two questions in all.
    EXPECT_FALSE(host.DoFileSave());
    EXPECT_FALSE(host.DoFileSave());
    EXPECT_EQ(host.exports, (std::vector<std::string>{output, output}));
    EXPECT_EQ(messages.size(), 2u) << "asked until the first yes, then never again";
}

namespace
{
struct Registration : ::testing::Test
{
    // Every program start is recorded as "program firstArg" and reports 0, instead of running a
    // tool. The starter that was in place is kept in old and put back by the destructor.
    Registration()
    {
        old = gf::SetProgramStarter([this](const CString& program, const std::vector<CString>& args) {
            started.push_back(program.ToUtf8() + " " + (args.empty() ? std::string() : args[0].ToUtf8()));
            return 0;
        });
        // The program path contains a space, so the desktop entry must quote it.
        CShellReg::SetProgramPath(u"/opt/glow furnace/bin/glowfurnace");
    }
    ~Registration() override
    {
        gf::SetProgramStarter(old);
        // Clears the program path so later tests do not see this one.
        CShellReg::SetProgramPath(CString());
    }
    static void RegisterAll()
    {
        // The second extension is given without its dot. The package is still expected to hold
        // "*.vfbox", so both forms are accepted.
        CShellReg::RegisterFileType(u".flow", u"Furnace.Document", u"GlowFurnace Document");
        CShellReg::RegisterFileType(u"vfbox", u"Furnace.Virtual.Document", u"GlowFurnace Virtual Effect");
        CShellReg::RegisterFileType(u".furnace", u"Furnace.Exchange", u"Furnace Exchange");
    }
    // Gives the file's modification time in nanoseconds, or -1 when stat fails, so a missing file
    // never matches a real time.
    static long long Stamp(const CString& path)
    {
        struct stat st{};
        if (::stat(path.ToUtf8().c_str(), &st) != 0)
            return -1;
        return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    static void Age(const CString& path)
    {
        // Back-dates a file so that a rewrite shows in its time whatever the clock's grain.
        const std::filesystem::path p(path.ToUtf8());
        // Moves the time back by one hour.
        std::filesystem::last_write_time(p, std::filesystem::last_write_time(p) - std::chrono::hours(1));
    }
    TempDir dir;
    // Points the desktop data and config locations into the temporary directory. All written files
    // and tool arguments then lie under dir.
    EnvVar data{"XDG_DATA_HOME", dir.Utf8("data")};
    EnvVar config{"XDG_CONFIG_HOME", dir.Utf8("config")};
    // The program starter in place before this fixture, put back by the destructor.
    gf::ProgramStarter old;
    std::vector<std::string> started;
};
} // namespace

TEST_F(Registration, WritesTheThreeFilesOnceAndAgainOnlyWhatChanged)
{
    std::filesystem::create_directories(dir.Utf8("config"));
    // A defaults list with other entries and a second section already exists. Registration must
    // add its three lines at the end of [Default Applications] and leave every other line as it
    // was.
    WriteBytes(dir.Utf8("config/mimeapps.list"), "[Default Applications]\ntext/plain=editor.desktop\n\n[Added Associations]\nimage/png=viewer.desktop;\n");
    RegisterAll();
    const std::string package = ReadFileBytes(CShellReg::MimePackagePath().ToUtf8());
    for (const char* part : {"type=\"application/x-Furnace.Document\"", "<comment>GlowFurnace Document</comment>",
                             "<glob pattern=\"*.flow\"/>", "type=\"application/x-Furnace.Virtual.Document\"",
                             "<comment>GlowFurnace Virtual Effect</comment>", "<glob pattern=\"*.vfbox\"/>",
                             "type=\"application/x-Furnace.Exchange\"", "<glob pattern=\"*.furnace\"/>"})
        EXPECT_NE(package.find(part), std::string::npos) << part;
    const std::string desktop = ReadFileBytes(CShellReg::DesktopEntryPath().ToUtf8());
    EXPECT_NE(desktop.find("Exec=\"/opt/glow furnace/bin/glowfurnace\" %f\n"), std::string::npos) << desktop;
    // The icon the installed program puts in the desktop's icon theme.
    EXPECT_NE(desktop.find("\nIcon=glowfurnace\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("MimeType=application/x-Furnace.Document;application/x-Furnace.Virtual.Document;"
                           "application/x-Furnace.Exchange;\n"),
              std::string::npos)
        << desktop;
    EXPECT_EQ(ReadFileBytes(CShellReg::DefaultsListPath().ToUtf8()),
              "[Default Applications]\ntext/plain=editor.desktop\napplication/x-Furnace.Document=glowfurnace.desktop\n"
              "application/x-Furnace.Virtual.Document=glowfurnace.desktop\napplication/x-Furnace.Exchange=glowfurnace."
              "desktop\n\n[Added Associations]\nimage/png=viewer.desktop;\n");
    // Writing new files started at least one cache tool.
    EXPECT_FALSE(started.empty());

    // A second start with nothing changed writes nothing and refreshes nothing.
    const CString files[] = {CShellReg::MimePackagePath(), CShellReg::DesktopEntryPath(), CShellReg::DefaultsListPath()};
    for (const CString& f : files)
        Age(f);
    long long before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = Stamp(files[i]);
    started.clear();
    RegisterAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Stamp(files[i]), before[i]) << files[i].ToUtf8();
    EXPECT_TRUE(started.empty());

    // The program moved: only the desktop entry is written again.
    CShellReg::SetProgramPath(u"/usr/bin/glowfurnace");
    RegisterAll();
    EXPECT_EQ(Stamp(files[0]), before[0]);
    EXPECT_NE(Stamp(files[1]), before[1]);
    EXPECT_EQ(Stamp(files[2]), before[2]);
    EXPECT_EQ(started, std::vector<std::string>{"update-desktop-database " + dir.Utf8("data") + "/applications"});
}

TEST_F(Registration, HeldRefreshesStartEachToolOnceWhenReleased)
{
    // While held, files are still written but no cache tool is started.
    CShellReg::HoldCacheRefresh();
    RegisterAll();
    EXPECT_TRUE(std::filesystem::exists(CShellReg::MimePackagePath().ToUtf8())) << "the files are written at once";
    EXPECT_TRUE(started.empty()) << "the caches wait";
    // Release runs the MIME tool, then the desktop tool, each once, although three types changed.
    CShellReg::RefreshHeldCaches();
    EXPECT_EQ(started, (std::vector<std::string>{"update-mime-database " + dir.Utf8("data") + "/mime",
                                                 "update-desktop-database " + dir.Utf8("data") + "/applications"}))
        << "three changed types, one run of each tool";

    // Released, a change refreshes at once again; a release with nothing due starts nothing.
    started.clear();
    // Nothing is due, so this release starts no tool.
    CShellReg::RefreshHeldCaches();
    EXPECT_TRUE(started.empty());
    CShellReg::SetProgramPath(u"/usr/bin/glowfurnace");
    // Once released, a changed program path starts its tool at once again.
    RegisterAll();
    EXPECT_EQ(started, std::vector<std::string>{"update-desktop-database " + dir.Utf8("data") + "/applications"});
}
