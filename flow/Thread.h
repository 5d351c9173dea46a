#pragma once
// CThread: the one way the program starts threads. A derived class supplies the
// thread body as Run, which polls m_bStop. Stop waits for the thread's end while
// the calling (UI) thread keeps dispatching window messages, because the worker
// reports to windows of that thread with synchronous messages.
//
// A thread that does not stop in time cannot be killed on Linux: after the
// three beeps it is abandoned. Its stop checks answer "stop" for good and it no
// longer touches m_hThread, so the object can start a new thread at once.
//
// A Run that throws ends its run as failed: the exception's type and text are
// kept for GetRunError, one line goes to standard error and the thread's exit
// code is 1. Running out of memory is such a failure, never a finished run.

#include "platform/base/ErrorRecord.h"
#include "platform/base/Types.h"

#include <atomic>
#include <mutex>
#include <optional>

// The stop request. Written by the controlling thread, read by the worker; an
// abandoned worker always reads it as set, even after the object restarted.
class CStopFlag
{
public:
    CStopFlag& operator=(BYTE v)
    {
        m_value.store(v);
        m_value.notify_all();
        return *this;
    }
    operator bool() const { return IsSet(); }
    bool IsSet() const;
    // Blocks until a stop is requested, for a worker with nothing to do meanwhile. An
    // abandoned worker is not woken by being abandoned.
    void WaitUntilRequested() const;

private:
    // A whole word: waits on it go straight to the futex.
    std::atomic<int> m_value{0};
};

class CThread
{
public:
    CThread();
    // Stops a thread still running. A derived class stops it in its own
    // destructor: here the derived part (and its Run) is already gone.
    virtual ~CThread();
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Stops a running thread first; false when no thread could be made, or while
    // the calling thread is waiting for this object's thread to end (a message
    // handled during that wait must not start a new run under the waiter).
    virtual bool Start();
    // True when the thread ended within 3000 ms (or none ran); otherwise beeps,
    // abandons it and returns false.
    virtual bool Stop();
    // As Stop with 1000 ms of patience.
    virtual bool StopQuick();
    virtual void Run() = 0;

    // Why the last run failed: set when Run let an exception escape, readable
    // once m_hThread is null; empty after a run that returned, cleared by Start.
    std::optional<gf::ErrorRecord> GetRunError() const;

    // Null when no thread runs; cleared by the thread when Run returns.
    std::atomic<HANDLE> m_hThread{nullptr};
    DWORD m_dwThreadID = 0;
    CStopFlag m_bStop;

    static DWORD ThreadProc(LPVOID param);

private:
    bool StopWithin(DWORD patienceMs);
    void ForcedEnd();

    // The handle this object created last; closed when the next thread starts.
    HANDLE m_hCreated = nullptr;

    mutable std::mutex m_runErrorLock;
    std::optional<gf::ErrorRecord> m_runError;
};

// Waits up to ms milliseconds for *thread to become null (the thread ended),
// dispatching the calling thread's messages meanwhile. Returns true when it timed
// out. An exception thrown by a message handler does not end the wait: it is kept
// as the thread's handler error (gf::ui::LastHandlerError), reported on standard
// error and told in a message box (gf::ui::ReportHandlerException).
bool WaitForThreadEnd(std::atomic<HANDLE>* thread, DWORD ms);
