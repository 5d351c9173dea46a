#include "flow/Thread.h"
#include "platform/base/Time.h"
#include "platform/threads/Threads.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Sound.h"

#include <algorithm>
#include <vector>

namespace
{
// The handle fields the calling thread is waiting on, innermost last.
thread_local std::vector<const std::atomic<HANDLE>*> t_waitedOn;

bool IsWaitedOn(const std::atomic<HANDLE>* field)
{
    return std::find(t_waitedOn.begin(), t_waitedOn.end(), field) != t_waitedOn.end();
}

struct WaitMark
{
    explicit WaitMark(const std::atomic<HANDLE>* field) { t_waitedOn.push_back(field); }
    ~WaitMark() { t_waitedOn.pop_back(); }
};
} // namespace

bool CStopFlag::IsSet() const
{
    return m_value.load() != 0 || gf::IsCurrentThreadAbandoned();
}

void CStopFlag::WaitUntilRequested() const
{
    m_value.wait(0);
}

CThread::CThread() = default;

CThread::~CThread()
{
    // Not the virtual slot: the derived part is gone already.
    StopWithin(3000);
    if (m_hCreated)
        CloseHandle(m_hCreated);
}

bool CThread::Start()
{
    if (IsWaitedOn(&m_hThread))
        return false;
    if (m_hThread.load())
        Stop();
    m_bStop = 0;
    {
        std::lock_guard<std::mutex> lock(m_runErrorLock);
        m_runError.reset();
    }
    if (m_hCreated)
    {
        CloseHandle(m_hCreated);
        m_hCreated = nullptr;
    }
    // Created suspended so that the handle is stored before the thread can end
    // and clear it; a thread that finished first would leave a stale handle.
    DWORD id = 0;
    HANDLE h = CreateThread(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &id);
    if (!h)
        return false;
    m_hCreated = h;
    m_dwThreadID = id;
    m_hThread.store(h);
    ResumeThread(h);
    return true;
}

bool CThread::Stop()
{
    return StopWithin(3000);
}

bool CThread::StopQuick()
{
    return StopWithin(1000);
}

bool CThread::StopWithin(DWORD patienceMs)
{
    m_bStop = 1;
    bool timedOut = WaitForThreadEnd(&m_hThread, patienceMs);
    if (!timedOut)
        return true;
    ForcedEnd();
    return false;
}

void CThread::ForcedEnd()
{
    Beep(392, 200);
    Beep(262, 200);
    Beep(196, 250);
    HANDLE h = m_hThread.load();
    if (h && TerminateThread(h, 1))
        m_hThread.store(nullptr);
}

std::optional<gf::ErrorRecord> CThread::GetRunError() const
{
    std::lock_guard<std::mutex> lock(m_runErrorLock);
    return m_runError;
}

DWORD CThread::ThreadProc(LPVOID param)
{
    auto* self = static_cast<CThread*>(param);
    std::optional<gf::ErrorRecord> error;
    try
    {
        self->Run();
    }
    catch (...)
    {
        // An escaping exception would end the program; the run ends as failed.
        error = gf::DescribeCurrentException();
        gf::WriteErrorLine("worker thread failed", *error);
    }
    const DWORD exitCode = error ? 1 : 0;
    // An abandoned thread no longer owns the object (it may be gone or running
    // a successor), so only a thread still in charge records its end. The error
    // is stored before the handle is cleared: whoever sees null sees the error.
    gf::RunUnlessAbandoned(
        [self, &error]
        {
            if (error)
            {
                std::lock_guard<std::mutex> lock(self->m_runErrorLock);
                self->m_runError = std::move(error);
            }
            self->m_hThread.store(nullptr);
        });
    return exitCode;
}

namespace
{
// Holds back a WM_QUIT met while waiting and posts it again on the way out, so
// that the main loop still ends; meanwhile the other messages keep flowing.
struct QuitKeeper
{
    bool seen = false;
    int code = 0;
    ~QuitKeeper()
    {
        if (seen)
            PostQuitMessage(code);
    }
};
} // namespace

bool WaitForThreadEnd(std::atomic<HANDLE>* thread, DWORD ms)
{
    WaitMark mark(thread);
    QuitKeeper quit;
    const DWORD start = GetTickCount();
    for (;;)
    {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= ms)
            break;
        HANDLE h = thread->load();
        if (!h)
            return false;
        DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, ms - elapsed, QS_ALLINPUT);
        if (r == WAIT_TIMEOUT)
            break;
        if (r == WAIT_OBJECT_0 || r == WAIT_FAILED)
        {
            // The thread has ended (or the handle names none any more) and nobody
            // will clear the field: waiting on would only spin.
            if (thread->load() == h)
                return false;
            continue;
        }
        for (;;)
        {
            // Messages sent by other threads are handled inside PeekMessage, so
            // it is guarded as well as the dispatch.
            try
            {
                MSG msg;
                if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
                    break;
                if (msg.message == WM_QUIT)
                {
                    quit.seen = true;
                    quit.code = static_cast<int>(msg.wParam);
                    continue;
                }
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            catch (...)
            {
                gf::ui::ReportHandlerException(nullptr, 0);
            }
        }
    }
    return true;
}
