// Jobs for the printing system: a finished PDF is handed over on a thread of
// its own, so that a slow or vanished printer never holds the window thread up;
// the answer comes back to the window thread as a posted message.

#include "platform/files/Paths.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"

#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

namespace
{
// Jobs still waiting for their answer. Never destroyed: a job thread may still
// end after the program's statics are gone.
struct JobCount
{
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};
JobCount& Jobs()
{
    static auto* jobs = new JobCount;
    return *jobs;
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
void SendToPrinter(const Choice& choice, const std::string& pdfPath, const std::u16string& title)
{
    auto* answer = new CJobAnswer;
    const HWND target = answer->GetSafeHwnd();
    {
        std::lock_guard lock(Jobs().mutex);
        ++Jobs().running;
    }
    std::thread([target, printer = choice.printer, pdfPath, title, copies = choice.copies, media = MediaOf(choice),
                 landscape = choice.landscape] {
        auto error = std::make_unique<std::u16string>(SubmitJob(printer, pdfPath, title, copies, media, landscape));
        std::remove(pdfPath.c_str());
        // A window thread that is gone takes no answer.
        if (::PostMessage(target, kJobAnswered, 0, reinterpret_cast<LPARAM>(error.get())))
            error.release();
        std::lock_guard lock(Jobs().mutex);
        if (--Jobs().running == 0)
            Jobs().done.notify_all();
    }).detach();
}

void WaitForJobs()
{
    std::unique_lock lock(Jobs().mutex);
    Jobs().done.wait(lock, [] { return Jobs().running == 0; });
}
} // namespace gf::print
