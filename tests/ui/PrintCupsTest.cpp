// Jobs through the printing system: a private CUPS scheduler (its own folders and
// socket, nothing of the machine's touched) with a PDF printer whose pages pass
// the pdftopdf filter into a file. Skips itself, saying why, where it cannot run.

#include "platform/gdi/PrinterDC.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/Testing.h"
#include "tests/support/EnvVar.h"
#include "tests/support/PdfPage.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn is handed this environment, so cupsd starts with the same variables as the test
// process.
extern char** environ;

namespace
{
// A folder of the scheduler's own under /tmp: it does not open its file device in a
// RAM folder such as /dev/shm, where the tests' other temporary files may live.
class SchedulerDir
{
public:
    // mkdtemp fills in the XXXXXX suffix in place. If it fails, m_path stays empty and SetUp skips
    // the test on that.
    SchedulerDir()
    {
        char name[] = "/tmp/gf-cups-XXXXXX";
        if (::mkdtemp(name))
            m_path = name;
    }
    ~SchedulerDir()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    SchedulerDir(const SchedulerDir&) = delete;
    SchedulerDir& operator=(const SchedulerDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string Utf8(const char* name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A printer description: A4 and Letter with margins, PDF in and PDF out.
constexpr const char* kPpd = R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "GFPDF.PPD"
*Manufacturer: "GlowFurnace Tests"
*Product: "(PDF File)"
*ModelName: "PDF File"
*ShortNickName: "PDF File"
*NickName: "PDF File"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: True
*DefaultColorSpace: RGB
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsVersion: 2.4
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: A4
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: A4
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: A4
*ImageableArea A4/A4: "18 36 577 806"
*ImageableArea Letter/Letter: "18 36 594 756"
*DefaultPaperDimension: A4
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/Letter: "612 792"
)PPD";

// Waits, without polling, until a file named `name` is created (or written and
// closed) in `folder`, at most `ms`; true when it happened.
class FolderWatch
{
public:
    // The descriptor is non-blocking, so the read after a successful poll never waits. If
    // inotify_init1 fails, m_fd is negative; poll ignores it and simply times out, so WaitFor
    // returns false.
    FolderWatch(const std::string& folder, uint32_t events) : m_fd(inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, folder.c_str(), events);
    }
    ~FolderWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;
    // Each poll waits up to `ms` afresh. Unrelated events in the folder can therefore stretch the
    // total wait beyond `ms`.
    bool WaitFor(const std::string& name, int ms)
    {
        for (;;)
        {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, ms) <= 0)
                return false;
            // The buffer is aligned because events are read by casting into it in place.
            alignas(inotify_event) char buffer[4096];
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            // Events have variable length: each is a header followed by e->len name bytes. An
            // event with len 0 carries no name and is stepped over.
            for (ssize_t at = 0; at < n;)
            {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                if (e->len && name == e->name)
                    return true;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int m_fd;
};

int RunQuietly(const std::string& command)
{
    // The command's output is discarded. std::system returns 0 when the shell and the command both
    // exit 0, so callers compare with 0.
    return std::system((command + " > /dev/null 2>&1").c_str());
}

class PrivateCups : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The skips run in order from cheapest to costliest check. An early skip leaves m_pid at 0
        // and m_hooked false, so TearDown has nothing to undo.
        if (dir.Path().empty())
            GTEST_SKIP() << "no folder could be made under /tmp";
        if (::geteuid() != 0)
            GTEST_SKIP() << "a private CUPS scheduler needs root here (its filters run as the lp user)";
        for (const char* tool : {"/usr/sbin/cupsd", "/usr/sbin/lpadmin", "/usr/sbin/cupsreject",
                                 "/usr/lib/cups/filter/pdftopdf", "/usr/bin/pdftoppm"})
            if (::access(tool, X_OK) != 0)
                GTEST_SKIP() << tool << " is not installed (cups-daemon, cups-client, cups-filters, poppler-utils)";
        // The scheduler's filters run as lp: the folders must be open to it.
        ::chmod(dir.Path().c_str(), 0755);
        // The folders named in cups-files.conf below must exist before cupsd reads that file.
        // "out" is also made writable to everyone for the file device.
        for (const char* folder : {"out", "cache", "state", "spool"})
            std::filesystem::create_directories(dir.Utf8(folder));
        ::chmod(dir.Utf8("out").c_str(), 0777);
        m_socket = dir.Utf8("cups.sock");
        {
            std::ofstream conf(dir.Utf8("cupsd.conf"));
            conf << "Listen " << m_socket << "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                 << "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                 << "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                 << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
            std::ofstream files(dir.Utf8("cups-files.conf"));
            const std::string d = dir.Path();
            files << "ServerRoot " << d << "\nCacheDir " << d << "/cache\nStateDir " << d << "/state\nRequestRoot "
                  << d << "/spool\nTempDir " << d << "/spool\nAccessLog " << d << "/access_log\nErrorLog " << d
                  << "/error_log\nPageLog " << d << "/page_log\nPrintcap " << d << "/printcap\nFileDevice Yes\n";
            std::ofstream(dir.Utf8("pdf.ppd")) << kPpd;
        }
        // The watch is set up before cupsd is spawned, so the socket's creation cannot slip past
        // it.
        FolderWatch watch(dir.Path(), IN_CREATE);
        const std::string conf = dir.Utf8("cupsd.conf"), files = dir.Utf8("cups-files.conf");
        // With -f, cupsd stays in the foreground. m_pid is then the scheduler itself, which
        // TearDown's SIGTERM and waitpid rely on.
        const char* argv[] = {"cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
        const std::string said = dir.Utf8("cupsd.out");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Both stdout and stderr go to cupsd.out, whose text is quoted if the socket never
        // appears.
        posix_spawn_file_actions_addopen(&actions, 1, said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned =
            posix_spawn(&m_pid, "/usr/sbin/cupsd", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            GTEST_SKIP() << "cupsd could not be started";
        if (!watch.WaitFor("cups.sock", 10000))
        {
            std::ifstream log(said);
            std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            GTEST_SKIP() << "the private cupsd did not open its socket: " << text;
        }
        // CUPS_SERVER sends the CUPS client library, and lpadmin through the inherited
        // environment, to the private socket instead of the machine's scheduler.
        m_env = std::make_unique<EnvVar>("CUPS_SERVER", m_socket);
        cupsSetServer(nullptr); // forget a server read on this thread before
        // The socket is bound just before it listens: the first request may come too early.
        const std::string add = "/usr/sbin/lpadmin -p gfpdf -E -v file://" + dir.Utf8("out/job.pdf") + " -P " +
                                dir.Utf8("pdf.ppd");
        bool added = false;
        // This retries up to 50 times back to back with no pause, and stops at the first exit
        // status of 0.
        for (int attempt = 0; attempt < 50 && !added; ++attempt)
            added = RunQuietly(add) == 0;
        if (!added)
            GTEST_SKIP() << "the private cupsd took no printer";
        // Every message box text is recorded and answered with IDOK at once, so no box blocks the
        // test.
        m_oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            boxes.push_back(text.GetString());
            return IDOK;
        });
        // This flag lets TearDown restore the previous hook only when this one was actually
        // installed.
        m_hooked = true;
    }
    void TearDown() override
    {
        if (m_hooked)
            SetMessageBoxHook(std::move(m_oldHook));
        // m_pid is still 0 when spawning never happened, so no signal goes to an unrelated
        // process.
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        m_env.reset();
        // The CUPS_SERVER variable is gone by now, and the server choice cached on this thread is
        // cleared so later tests reach the default scheduler.
        cupsSetServer(nullptr);
    }
    // A one-page PDF with a red block at the top-left of an A4 sheet's printable area.
    std::string MakePages(const char* name)
    {
        gf::print::Choice choice;
        choice.printer = u"gfpdf";
        // The printer DC is made for the private gfpdf printer, so its page size and margins come
        // from kPpd.
        HDC dc = gf::CreatePrinterDC(gf::print::PageFor(choice));
        const std::string path = dir.Utf8(name);
        const std::u16string wide = gf::Utf8ToUtf16(path);
        DOCINFO info{};
        info.cbSize = sizeof info;
        // With lpszOutput set, the document is written to this file rather than queued; Send hands
        // the file over afterwards.
        info.lpszOutput = wide.c_str();
        EXPECT_GT(::StartDoc(dc, &info), 0);
        ::StartPage(dc);
        HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
        // These are device units of the printer DC, placed at the origin of its printable area.
        const RECT block{0, 0, 300, 300};
        ::FillRect(dc, &block, red);
        ::DeleteObject(red);
        ::EndPage(dc);
        EXPECT_GT(::EndDoc(dc), 0);
        ::DeleteDC(dc);
        return path;
    }
    void Send(const std::string& pdf)
    {
        gf::print::Choice choice;
        choice.printer = u"gfpdf";
        // The job is submitted, then the code waits for the sending to finish. Running the queue
        // until idle lets any message box a failure raises appear before the caller checks
        // `boxes`.
        gf::print::SendToPrinter(choice, pdf, u"Flow");
        gf::print::WaitForJobs();
        gf::testing::RunUntilIdle();
    }

    SchedulerDir dir;
    std::vector<std::u16string> boxes;

private:
    std::string m_socket;
    pid_t m_pid = 0;
    std::unique_ptr<EnvVar> m_env;
    MessageBoxHook m_oldHook;
    bool m_hooked = false;
};
} // namespace

TEST_F(PrivateCups, AJobGoesThroughThePrinterAndComesOutAsAPdf)
{
    // The private scheduler holds exactly one printer, gfpdf, so that is the only destination
    // listed.
    const gf::print::Destinations found = gf::print::ListDestinations();
    EXPECT_TRUE(found.answered);
    ASSERT_EQ(found.names.size(), 1u);
    EXPECT_EQ(found.names[0], u"gfpdf");
    EXPECT_TRUE(found.why.empty());
    // The sheet keeps the printer's margins: 18 points at the sides, 36 at top and bottom.
    double margins[4] = {};
    // The PPD's A4 imageable area is 18 36 577 806 points. 18 pt × 25.4 / 72 = 6.35 mm at indices
    // 0 and 2, and 36 pt gives 12.7 mm at indices 1 and 3.
    ASSERT_TRUE(gf::print::PrinterMargins(u"gfpdf", "iso_a4_210x297mm", margins));
    EXPECT_NEAR(margins[0], 6.35, 0.05);
    EXPECT_NEAR(margins[1], 12.7, 0.05);
    EXPECT_NEAR(margins[2], 6.35, 0.05);
    EXPECT_NEAR(margins[3], 12.7, 0.05);

    const std::string pages = MakePages("pages.pdf");
    // This watch also starts before the job is sent, so job.pdf being written and closed cannot be
    // missed.
    FolderWatch out(dir.Utf8("out"), IN_CLOSE_WRITE);
    Send(pages);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(pages)); // handed over, then removed
    ASSERT_TRUE(out.WaitFor("job.pdf", 30000)) << "no page came out of the printer";
    // At 300 dpi the red block starts at the margins: 75 dots in, 150 down.
    const PdfPage page = PdfPage::Read(dir.Utf8("out/job.pdf"), 300, 0, 0, 600, 600);
    ASSERT_GT(page.width, 0);
    // At 300 dpi, 18 pt is 18 / 72 × 300 = 75 dots and 36 pt is 150 dots. Adding 150 to each
    // samples inside the red block, (30, 30) lies in the blank margin, and 75 + 320 lies to the
    // right of the block.
    EXPECT_TRUE(page.Near(75 + 150, 150 + 150, {255, 0, 0}, 16));
    EXPECT_TRUE(page.Near(30, 30, {255, 255, 255}, 16));
    EXPECT_TRUE(page.Near(75 + 320, 150 + 150, {255, 255, 255}, 16));
}

TEST_F(PrivateCups, APrinterThatRefusesOrIsGoneSaysSoOnce)
{
    const struct
    {
        const char* command;
        const char16_t* said;
    } cases[] = {
        {"/usr/sbin/cupsreject gfpdf", u"did not take the job"},
        {"/usr/sbin/lpadmin -x gfpdf", u"did not take the job"},
    };
    // The cases run in order on the same scheduler. The printer is first made to refuse jobs and
    // then deleted altogether, and both are expected to give the same message.
    for (const auto& c : cases)
    {
        ASSERT_EQ(RunQuietly(c.command), 0) << c.command;
        boxes.clear();
        const std::string pages = MakePages("refused.pdf");
        Send(pages);
        // Exactly one box per failed send; a second box would mean the failure was reported twice.
        ASSERT_EQ(boxes.size(), 1u) << c.command;
        EXPECT_NE(boxes[0].find(u"Printing Failed\n"), std::u16string::npos);
        EXPECT_NE(boxes[0].find(c.said), std::u16string::npos) << gf::Utf16ToUtf8(boxes[0]);
        // Even a refused job's file is removed, just as it is after a successful hand-over.
        EXPECT_FALSE(std::filesystem::exists(pages));
    }
}
