// Print jobs handed over on a thread of their own: a program that quits finishes them,
// and no PDF of a job outlives the program, however it ends.
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Private message posted to the release window; handling it is what lets a blocked submitter go
// on.
constexpr UINT kRelease = WM_USER + 7;
// Shared by ReleaseProc, TearDown and the submitters, which block in g_release.wait(false) until
// it turns true. SetUp sets it back to false because the previous TearDown left it true.
std::atomic<bool> g_release{false};

// A window whose message lets the job go on: it is handled only while the thread runs
// its messages.
LRESULT ReleaseProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m != kRelease)
        return DefWindowProc(h, m, w, l);
    // The flag is stored before notify_all, so every waiter that wakes sees true.
    g_release = true;
    g_release.notify_all();
    return 0;
}

HWND MakeReleaseWindow()
{
    // Registers the class once per process and keeps the result, since registering the same name
    // again would fail in each later test.
    static const bool registered = []
    {
        WNDCLASS wc{};
        wc.lpfnWndProc = ReleaseProc;
        wc.lpszClassName = u"GfPrintJobRelease";
        return RegisterClass(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // A 1 × 1 top-level window: a message posted to it reaches ReleaseProc only when this thread
    // dispatches its queue.
    return CreateWindowEx(0, u"GfPrintJobRelease", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

std::string WritePdf(const TempDir& dir, const char* name)
{
    const std::string path = dir.Path() + "/" + name;
    // The temporary stream is closed at the end of this statement, so the file holds its header
    // before the path is handed on.
    std::ofstream(path) << "%PDF-1.4\n";
    return path;
}

class PrintJobs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_release = false;
        // Each message box is recorded and answered with IDOK at once, so none waits for a user.
        previousBox = SetMessageBoxHook(
            [this](const CString& text, UINT)
            {
                boxes.push_back(text.ToUtf8());
                return IDOK;
            });
    }
    void TearDown() override
    {
        // Releasing comes before WaitForJobs, because a submitter still blocked in wait(false)
        // would keep WaitForJobs from returning.
        g_release = true;
        g_release.notify_all();
        gf::print::WaitForJobs();
        // Drains what finished jobs posted before the submitter and the hook, which captures this
        // fixture, are taken away.
        gf::testing::RunUntilIdle();
        gf::print::SetJobSubmitter(nullptr);
        SetMessageBoxHook(std::move(previousBox));
    }

    TempDir dir;
    std::vector<std::string> boxes;
    MessageBoxHook previousBox;
};

TEST_F(PrintJobs, FinishingRunsTheMessagesUntilTheJobIsHandedOverAndTellsItsFailure)
{
    std::atomic<bool> fileThere{false};
    gf::print::SetJobSubmitter(
        [&](const std::u16string&, const std::string& path, const std::u16string&, int, const char*, bool)
        {
            // Runs on the job's thread, hence the atomic. It records whether the PDF still exists
            // at hand-over, then blocks until released and reports a failure.
            fileThere = std::filesystem::exists(path);
            g_release.wait(false);
            return std::u16string(u"The printer is out of paper.");
        });
    const std::string pdf = WritePdf(dir, "job.pdf");
    gf::print::Choice choice;
    choice.printer = u"desk";
    gf::print::SendToPrinter(choice, pdf, u"Flow");
    EXPECT_EQ(gf::print::RunningJobs(), 1);
    // The submitter cannot return until this message is dispatched, so FinishJobs returning proves
    // it ran this thread's messages.
    const HWND release = MakeReleaseWindow();
    PostMessage(release, kRelease, 0, 0);

    gf::print::FinishJobs();
    EXPECT_TRUE(g_release.load()) << "the job waited for the thread's messages";
    EXPECT_TRUE(fileThere.load());
    EXPECT_EQ(gf::print::RunningJobs(), 0);
    EXPECT_FALSE(std::filesystem::exists(pdf));
    // The box joins "Printing Failed", a newline and the text the submitter returned.
    EXPECT_EQ(boxes, std::vector<std::string>{"Printing Failed\nThe printer is out of paper."})
        << "told before the program goes on";
    DestroyWindow(release);

    // Nothing running: back at once, a quit met on the way kept for the caller.
    gf::print::FinishJobs();
    EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(PrintJobs, AQuitMetWhileFinishingIsKeptForTheCallersLoop)
{
    gf::print::SetJobSubmitter(
        [](const std::u16string&, const std::string&, const std::u16string&, int, const char*, bool)
        {
            g_release.wait(false);
            // An empty string means success, which shows no box.
            return std::u16string();
        });
    gf::print::SendToPrinter(gf::print::Choice{}, WritePdf(dir, "quit.pdf"), u"Flow");
    // The quit is queued before FinishJobs pumps, and is afterwards found still queued with its
    // code 5.
    PostQuitMessage(5);
    const HWND release = MakeReleaseWindow();
    PostMessage(release, kRelease, 0, 0);
    gf::print::FinishJobs();
    EXPECT_EQ(gf::print::RunningJobs(), 0);
    EXPECT_TRUE(boxes.empty()) << "a job handed over says nothing";
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    DestroyWindow(release);
}

TEST_F(PrintJobs, AProgramThatEndsDuringAJobLeavesNoPdf)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer starts no thread in a child forked from a process with threads";
#endif
    for (const bool quick : {false, true})
    {
        SCOPED_TRACE(quick ? "quick_exit" : "exit");
        const std::string pdf = WritePdf(dir, quick ? "quick.pdf" : "exit.pdf");
        // The child leaves its job blocked and exits with 3. The parent checks that code and that
        // the PDF is gone, once for exit and once for quick_exit.
        const pid_t pid = fork();
        if (pid == 0)
        {
            // The job never ends: the program ends under it.
            gf::print::SetJobSubmitter(
                [](const std::u16string&, const std::string&, const std::u16string&, int, const char*, bool)
                {
                    std::atomic<bool> never{false};
                    never.wait(false);
                    return std::u16string();
                });
            gf::print::SendToPrinter(gf::print::Choice{}, pdf, u"Flow");
            if (quick)
                std::quick_exit(3);
            std::exit(3);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // False if a signal ended the child, for example a crash while exiting.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 3);
        EXPECT_FALSE(std::filesystem::exists(pdf));
    }
}
} // namespace
