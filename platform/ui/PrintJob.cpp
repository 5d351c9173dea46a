// Jobs for the printing system: a finished PDF is handed over on a thread of
// its own, so that a slow or vanished printer never holds the window thread up;
// the answer comes back to the window thread as a posted message. A program that
// quits runs its messages until every job is handed over (FinishJobs), and one that
// ends otherwise removes the files of the jobs still under way.

#include "platform/files/Paths.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

namespace
{
// Jobs still waiting for their answer, with the PDFs they hand over. Never destroyed: a
// job thread may still end after the program's statics are gone.
struct JobCount
{
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;    // jobs still being handed over
    int unanswered = 0; // jobs whose answer is not posted yet
    std::set<std::string> files;
    gf::print::JobSubmitter submitter;
};
JobCount& Jobs()
{
    static auto* jobs = new JobCount;
    return *jobs;
}

// A program that ends while a job is handed over (the display went, the process was
// told to exit) leaves no PDF behind. A job thread that holds the list at that moment is
// ending its job and removes its own file.
void RemoveLeftFiles()
{
    std::unique_lock lock(Jobs().mutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    for (const std::string& path : Jobs().files)
        ::unlink(path.c_str());
}

void RegisterLeftFilesRemoval()
{
    static const bool registered = []
    {
        std::atexit(RemoveLeftFiles);
        std::at_quick_exit(RemoveLeftFiles);
        return true;
    }();
    (void)registered;
}

constexpr UINT kJobAnswered = WM_APP + 0x3A1;

// A hidden window on the thread that printed, which receives the job's answer.
class CJobAnswer : public CWnd
{
public:
    CJobAnswer() { CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kJobAnswered)
            return CWnd::WindowProc(message, wParam, lParam);
        std::unique_ptr<std::u16string> error(reinterpret_cast<std::u16string*>(lParam));
        if (!error->empty())
            AfxMessageBox((u"Printing Failed\n" + *error).c_str(), MB_OK | MB_ICONEXCLAMATION);
        DestroyWindow(); // deletes this
        return 0;
    }
    void PostNcDestroy() override { delete this; }
};

const char* MediaOf(const gf::print::Choice& choice)
{
    const auto& papers = gf::print::Papers();
    return choice.paper >= 0 && choice.paper < static_cast<int>(papers.size()) ? papers[size_t(choice.paper)].media
                                                                                : nullptr;
}
} // namespace

namespace gf::print
{
JobSubmitter SetJobSubmitter(JobSubmitter submitter)
{
    std::lock_guard lock(Jobs().mutex);
    return std::exchange(Jobs().submitter, std::move(submitter));
}

void SendToPrinter(const Choice& choice, const std::string& pdfPath, const std::u16string& title)
{
    RegisterLeftFilesRemoval();
    auto* answer = new CJobAnswer;
    const HWND target = answer->GetSafeHwnd();
    JobSubmitter submit;
    {
        std::lock_guard lock(Jobs().mutex);
        ++Jobs().running;
        ++Jobs().unanswered;
        Jobs().files.insert(pdfPath);
        submit = Jobs().submitter ? Jobs().submitter : JobSubmitter(SubmitJob);
    }
    // Ends the job: its file goes and it counts as handed over before its answer is posted
    // (a thread that runs its messages until no job runs wakes to the count already down),
    // and as answered after.
    auto finish = [pdfPath, target](std::unique_ptr<std::u16string> error)
    {
        ::unlink(pdfPath.c_str());
        {
            std::lock_guard lock(Jobs().mutex);
            Jobs().files.erase(pdfPath);
            --Jobs().running;
        }
        // A window thread that is gone takes no answer.
        if (::PostMessage(target, kJobAnswered, 0, reinterpret_cast<LPARAM>(error.get())))
            error.release();
        std::lock_guard lock(Jobs().mutex);
        if (--Jobs().unanswered == 0)
            Jobs().done.notify_all();
    };
    try
    {
        std::thread([finish, submit, printer = choice.printer, pdfPath, title, copies = choice.copies,
                     media = MediaOf(choice), landscape = choice.landscape] {
            std::unique_ptr<std::u16string> error;
            try
            {
                error = std::make_unique<std::u16string>(submit(printer, pdfPath, title, copies, media, landscape));
            }
            catch (...)
            {
                error = std::make_unique<std::u16string>(u"The job could not be handed over.");
            }
            finish(std::move(error));
        }).detach();
    }
    catch (...)
    {
        // No thread for the job: it ends here, said as a failed one.
        finish(std::make_unique<std::u16string>(u"The job could not be handed over."));
    }
}

int RunningJobs()
{
    std::lock_guard lock(Jobs().mutex);
    return Jobs().running;
}

void WaitForJobs()
{
    std::unique_lock lock(Jobs().mutex);
    Jobs().done.wait(lock, [] { return Jobs().unanswered == 0; });
}

void FinishJobs()
{
    bool quit = false;
    int quitCode = 0;
    MSG msg;
    while (RunningJobs() > 0)
    {
        if (::GetMessage(&msg, nullptr, 0, 0) <= 0)
        {
            // Kept for the loop that called: the jobs are waited for all the same.
            quit = true;
            quitCode = static_cast<int>(msg.wParam);
            continue;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
    // Every answer is posted a moment after its job counts as handed over; they are taken
    // now, so that a failure is told before the caller goes on.
    WaitForJobs();
    while (::PeekMessage(&msg, nullptr, kJobAnswered, kJobAnswered, PM_REMOVE))
        ::DispatchMessage(&msg);
    if (quit)
        ::PostQuitMessage(quitCode);
}
} // namespace gf::print
