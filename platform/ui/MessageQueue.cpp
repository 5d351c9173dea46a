#include "platform/ui/Messages.h"
#include "platform/ui/UiState.h"
#include "platform/threads/Threads.h"
#include "platform/threads/WaitHub.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Paint.h"
#include "platform/base/ErrorRecord.h"
#include "platform/base/Time.h"

#include <algorithm>

namespace gf::ui
{
namespace
{
// Ends the queue with its thread: senders still waiting on it get 0, and the
// thread's windows leave the registry (nobody can handle their messages now).
struct QueueOwner
{
    std::shared_ptr<ThreadQueue> queue;
    ~QueueOwner()
    {
        if (!queue)
            return;
        {
            std::lock_guard<std::mutex> lock(gf::wait::Mutex());
            queue->dead = true;
            for (auto& s : queue->sent)
            {
                s->result = 0;
                s->done = true;
            }
            queue->sent.clear();
            queue->posted.clear();
            queue->timers.clear();
            UiState& st = State();
            for (auto it = st.windows.begin(); it != st.windows.end();)
            {
                if (it->second->threadId == queue->threadId)
                {
                    WindowLeftovers gone;
                    UnlinkWindowLocked(*it->second, gone);
                    it = st.windows.erase(it);
                }
                else
                    ++it;
            }
            st.queues.erase(queue->threadId);
        }
        gf::wait::NotifyAll();
    }
};
thread_local QueueOwner t_queue;

struct Filter
{
    HWND hwnd;
    UINT min;
    UINT max;

    bool WindowMatches(HWND h) const
    {
        if (!hwnd)
            return true;
        if (hwnd == reinterpret_cast<HWND>(-1))
            return h == nullptr;
        return h == hwnd;
    }
    bool RangeMatches(UINT message) const
    {
        return (min == 0 && max == 0) || (message >= min && message <= max);
    }
    bool Matches(const MSG& m) const { return WindowMatches(m.hwnd) && RangeMatches(m.message); }
};

Timer* DueTimerLocked(ThreadQueue& q, const Filter& f, uint64_t now)
{
    if (!f.RangeMatches(WM_TIMER))
        return nullptr;
    Timer* best = nullptr;
    for (Timer& t : q.timers)
    {
        if (t.due > now || !f.WindowMatches(t.hwnd))
            continue;
        if (!best || t.due < best->due || (t.due == best->due && t.order < best->order))
            best = &t;
    }
    return best;
}

bool MessageReadyLocked(ThreadQueue& q, const Filter& f, uint64_t& nextWake)
{
    if (!q.sent.empty() || q.quit)
        return true;
    if (std::any_of(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return f.Matches(m); }))
        return true;
    if (f.RangeMatches(WM_PAINT) && NextPaintWindowLocked(q, f.hwnd))
        return true;
    uint64_t now = gf::CurrentClock().NowMs();
    if (DueTimerLocked(q, f, now))
        return true;
    nextWake = std::min(nextWake, NextTimerDueLocked(q));
    return false;
}

bool InputReadyLocked(ThreadQueue& q, DWORD mask, uint64_t& nextWake)
{
    if ((mask & QS_SENDMESSAGE) && !q.sent.empty())
        return true;
    if ((mask & (QS_POSTMESSAGE | QS_ALLPOSTMESSAGE)) && !q.posted.empty())
        return true;
    if ((mask & QS_INPUT) && std::any_of(q.posted.begin(), q.posted.end(), [](const MSG& m) {
            return (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ||
                   (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) || m.message == WM_MOUSELEAVE;
        }))
        return true;
    if ((mask & QS_PAINT) && NextPaintWindowLocked(q, nullptr))
        return true;
    if (mask & QS_TIMER)
    {
        uint64_t due = NextTimerDueLocked(q);
        if (due <= gf::CurrentClock().NowMs())
            return true;
        nextWake = std::min(nextWake, due);
    }
    return false;
}

void HandleSent(const std::shared_ptr<SentMessage>& s)
{
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        if (auto win = FindWindowLocked(s->hwnd))
            proc = win->proc;
    }
    LRESULT result = 0;
    auto finish = [&](LRESULT r)
    {
        {
            std::lock_guard<std::mutex> lock(gf::wait::Mutex());
            s->result = r;
            s->done = true;
        }
        gf::wait::NotifyAll();
    };
    try
    {
        result = proc ? proc(s->hwnd, s->message, s->wParam, s->lParam) : 0;
    }
    catch (...)
    {
        // The sender goes on at once with the failure's answer; the report (a box that
        // waits for the user) is the handler's thread's.
        finish(s->message == WM_CREATE ? -1 : 0);
        ReportHandlerException(s->hwnd, s->message);
        return;
    }
    finish(result);
}

// Handles every message that other threads have sent to the calling thread.
void DispatchSentMessages()
{
    auto q = CurrentQueue();
    for (;;)
    {
        std::shared_ptr<SentMessage> s;
        {
            std::lock_guard<std::mutex> lock(gf::wait::Mutex());
            if (q->sent.empty())
                return;
            s = q->sent.front();
            q->sent.pop_front();
        }
        HandleSent(s);
    }
}

thread_local uint32_t t_inputTime = 0;

BOOL PostToQueueLocked(ThreadQueue& q, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                       bool toFocus = false, uint32_t inputTime = 0, bool mouse = false, bool ownKey = false)
{
    if (q.dead)
        return FALSE;
    MSG m{};
    m.hwnd = hwnd;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    m.pt = State().cursor;
    PostedMessage posted{{m}, toFocus, inputTime, mouse, ownKey};
    // The rest of a keystroke that chose a command is nobody's.
    if (toFocus && SpentLocked(posted))
        return TRUE;
    // A press that repeats a key whose release of the same time is the last key input still
    // queued: that release was the server's repeat, not the user's (KeyInput), and goes.
    if (toFocus && inputTime && (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) && (lParam & (1 << 30)))
        for (auto it = q.posted.rbegin(); it != q.posted.rend(); ++it)
            if (it->toFocus && it->message >= WM_KEYFIRST && it->message <= WM_KEYLAST)
            {
                if ((it->message == WM_KEYUP || it->message == WM_SYSKEYUP) && it->wParam == wParam &&
                    it->inputTime == inputTime)
                    q.posted.erase(std::next(it).base());
                break;
            }
    // Input the display stamped goes ahead of queued input it stamped later (the clock may
    // wrap: the difference decides).
    auto at = q.posted.end();
    if (inputTime)
        while (at != q.posted.begin() && std::prev(at)->inputTime &&
               static_cast<int32_t>(std::prev(at)->inputTime - inputTime) > 0)
            --at;
    q.posted.insert(at, posted);
    return TRUE;
}

// Where keyboard input taken from q goes now: the focus window, else the active window, when
// it is one of q's thread; else where it was posted.
HWND KeyboardTargetLocked(const ThreadQueue& q, HWND posted)
{
    const UiState& st = State();
    HWND now = st.focus ? st.focus : st.active;
    auto win = now ? FindWindowLocked(now) : nullptr;
    return win && win->threadId == q.threadId ? now : posted;
}
} // namespace

std::shared_ptr<ThreadQueue> CurrentQueueLocked()
{
    if (!t_queue.queue)
    {
        auto q = std::make_shared<ThreadQueue>();
        q->threadId = GetCurrentThreadId();
        State().queues[q->threadId] = q;
        t_queue.queue = q;
    }
    return t_queue.queue;
}

std::shared_ptr<ThreadQueue> CurrentQueue()
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    return CurrentQueueLocked();
}

uint64_t NextTimerDueLocked(const ThreadQueue& q)
{
    uint64_t due = UINT64_MAX;
    for (const Timer& t : q.timers)
        due = std::min(due, t.due);
    return due;
}

// The queue of a thread; null when the thread has none.
std::shared_ptr<ThreadQueue> QueueOfThreadLocked(DWORD threadId)
{
    auto it = State().queues.find(threadId);
    return it == State().queues.end() ? nullptr : it->second;
}

// The queue that serves hwnd: its thread's queue, or the calling thread's for no window;
// null for an unknown window or a thread without a queue.
std::shared_ptr<ThreadQueue> QueueForWindowLocked(HWND hwnd)
{
    if (!hwnd)
        return CurrentQueueLocked();
    auto win = FindWindowLocked(hwnd);
    return win ? QueueOfThreadLocked(win->threadId) : nullptr;
}

// Posts to the queue that serves hwnd and wakes the waiting loops; keyboard input
// (toFocus) goes to whichever window has the focus when it is taken from the queue.
BOOL PostToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool toFocus, uint32_t inputTime = 0,
                  bool mouse = false, bool ownKey = false)
{
    BOOL ok;
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto q = QueueForWindowLocked(hwnd);
        if (!q)
            return FALSE;
        ok = PostToQueueLocked(*q, hwnd, message, wParam, lParam, toFocus, inputTime, mouse, ownKey);
    }
    gf::wait::NotifyAll();
    return ok;
}

void RecordHandlerError() noexcept
{
    gf::ErrorRecord error = gf::DescribeCurrentException();
    gf::WriteErrorLine("message handler failed", error);
    try
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        CurrentQueueLocked()->handlerError = std::move(error);
    }
    catch (...)
    {
        // No queue could be made (memory is short): the line above is the report.
    }
}

namespace
{
// True while the calling thread shows the box of a failed handler: the box's own loop
// may meet more failures, which then go to standard error alone.
thread_local bool t_showingHandlerFailure = false;

} // namespace

LRESULT ReportHandlerException(HWND hwnd, UINT message) noexcept
{
    RecordHandlerError();
    try
    {
        if (message == WM_PAINT && hwnd && IsWindow(hwnd))
            ValidateRect(hwnd, nullptr);
        if (!t_showingHandlerFailure)
        {
            const CString text = gf::CurrentExceptionMessage(u"An unknown error has occurred.");
            t_showingHandlerFailure = true;
            struct Done
            {
                ~Done() { t_showingHandlerFailure = false; }
            } done;
            AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
        }
    }
    catch (...)
    {
        // The box could not be shown (memory is short): the line written is the report.
    }
    return message == WM_CREATE ? -1 : 0;
}

LRESULT CallProcGuarded(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!proc)
        return 0;
    try
    {
        return proc(hwnd, message, wParam, lParam);
    }
    catch (...)
    {
        return ReportHandlerException(hwnd, message);
    }
}

std::optional<gf::ErrorRecord> LastHandlerError()
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    return CurrentQueueLocked()->handlerError;
}

void ClearHandlerError()
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    CurrentQueueLocked()->handlerError.reset();
}

void ForgetWindowLocked(HWND hwnd)
{
    for (auto& [id, q] : State().queues)
    {
        std::erase_if(q->timers, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
        std::erase_if(q->posted, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
    }
}
} // namespace gf::ui

using namespace gf::ui;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostToWindow(hwnd, message, wParam, lParam, false);
}

namespace gf::ui
{
BOOL PostKeyboardInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool ownKey)
{
    return PostToWindow(hwnd, message, wParam, lParam, true, t_inputTime, false, ownKey);
}

BOOL PostMouseInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return PostToWindow(hwnd, message, wParam, lParam, false, t_inputTime, true);
}

bool MouseInputWaiting()
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    const auto q = CurrentQueueLocked();
    return std::any_of(q->posted.begin(), q->posted.end(), [](const PostedMessage& m) { return m.mouse; });
}

void SetInputTime(uint32_t displayTime)
{
    t_inputTime = displayTime;
}

uint32_t CurrentInputTime()
{
    return t_inputTime;
}
} // namespace gf::ui

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    BOOL ok;
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto q = QueueOfThreadLocked(threadId);
        if (!q)
            return FALSE;
        ok = PostToQueueLocked(*q, nullptr, message, wParam, lParam);
    }
    gf::wait::NotifyAll();
    return ok;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return 0;
    auto mine = CurrentQueueLocked();
    if (win->threadId == mine->threadId)
    {
        WNDPROC proc = win->proc;
        lock.unlock();
        return gf::ui::CallProcGuarded(proc, hwnd, message, wParam, lParam);
    }
    std::shared_ptr<ThreadQueue> target = QueueOfThreadLocked(win->threadId);
    if (!target || target->dead)
        return 0;
    auto s = std::make_shared<SentMessage>();
    s->hwnd = hwnd;
    s->message = message;
    s->wParam = wParam;
    s->lParam = lParam;
    target->sent.push_back(s);
    gf::wait::NotifyAll();
    while (!s->done && !target->dead)
    {
        // While blocked, handle what other threads send to us: the owner may be
        // sending to one of our windows right now.
        if (!mine->sent.empty())
        {
            auto incoming = mine->sent.front();
            mine->sent.pop_front();
            lock.unlock();
            HandleSent(incoming);
            lock.lock();
            continue;
        }
        gf::wait::BlockLocked(lock, UINT64_MAX); // a sent message has no time-out
    }
    return s->done ? s->result : 0;
}

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (!msg)
        return FALSE;
    gf::ui::RunEventPump();
    DispatchSentMessages();
    const Filter f{hwnd, filterMin, filterMax};
    const bool remove = (removeFlags & PM_REMOVE) != 0;
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto q = CurrentQueueLocked();
    for (auto it = q->posted.begin(); it != q->posted.end(); ++it)
    {
        if (it->toFocus)
            it->hwnd = KeyboardTargetLocked(*q, it->hwnd);
        if (!f.Matches(*it))
            continue;
        *msg = *it;
        if (remove)
        {
            q->posted.erase(it);
            NoteRetrievedLocked(*msg);
        }
        return TRUE;
    }
    if (q->quit)
    {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(q->quitCode);
        msg->time = GetTickCount();
        if (remove)
            q->quit = false;
        return TRUE;
    }
    // WM_PAINT, then WM_TIMER, only when nothing else waits.
    if (f.RangeMatches(WM_PAINT))
    {
        if (HWND h = NextPaintWindowLocked(*q, hwnd))
        {
            *msg = MSG{};
            msg->hwnd = h;
            msg->message = WM_PAINT;
            msg->time = GetTickCount();
            return TRUE;
        }
    }
    uint64_t now = gf::CurrentClock().NowMs();
    if (Timer* t = DueTimerLocked(*q, f, now))
    {
        *msg = MSG{};
        msg->hwnd = t->hwnd;
        msg->message = WM_TIMER;
        msg->wParam = t->id;
        msg->lParam = reinterpret_cast<LPARAM>(t->proc);
        msg->time = static_cast<DWORD>(now);
        if (remove)
            t->due = now + t->elapse;
        return TRUE;
    }
    return FALSE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd))
        return -1;
    const Filter f{hwnd, filterMin, filterMax};
    for (;;)
    {
        if (PeekMessage(msg, hwnd, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? 0 : 1;
        std::unique_lock<std::mutex> lock(gf::wait::Mutex());
        auto q = CurrentQueueLocked();
        if (gf::ui::HasEventWait())
        {
            // Sleep in the display's queue until an event, a change from another
            // thread or the next timer; the loop then pumps and looks again.
            uint64_t next = UINT64_MAX;
            if (!MessageReadyLocked(*q, f, next))
                gf::ui::WaitForEventsLocked(lock, next);
            continue;
        }
        const uint64_t deadline = gf::ui::HasEventPump() ? gf::wait::DeadlineAfter(gf::ui::PumpSliceMs) : UINT64_MAX;
        gf::wait::WaitLocked(lock, 0, nullptr, false, deadline,
                             [&](uint64_t& next) { return MessageReadyLocked(*q, f, next); });
    }
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (!msg)
        return 0;
    if (msg->message == WM_TIMER && msg->lParam)
    {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        try
        {
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        }
        catch (...)
        {
            gf::ui::ReportHandlerException(msg->hwnd, WM_TIMER);
        }
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    WNDPROC proc = nullptr;
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto win = FindWindowLocked(msg->hwnd);
        if (!win)
            return 0;
        proc = win->proc;
    }
    if (msg->message == WM_PAINT)
        return gf::ui::DeliverPaint(msg->hwnd, proc);
    return gf::ui::CallProcGuarded(proc, msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode)
{
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto q = CurrentQueueLocked();
        q->quit = true;
        q->quitCode = exitCode;
    }
    gf::wait::NotifyAll();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc)
{
    elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    UINT_PTR result;
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto q = CurrentQueueLocked();
        if (hwnd)
        {
            auto win = FindWindowLocked(hwnd);
            if (!win || win->threadId != q->threadId)
                return 0;
        }
        auto same = [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; };
        auto it = std::find_if(q->timers.begin(), q->timers.end(), same);
        if (!hwnd && it == q->timers.end())
        {
            // A fresh thread timer id, unused by this thread's timers.
            do
            {
                id = ++q->lastThreadTimerId;
            } while (id == 0 || std::any_of(q->timers.begin(), q->timers.end(),
                                            [&](const Timer& t) { return !t.hwnd && t.id == id; }));
        }
        Timer t;
        t.hwnd = hwnd;
        t.id = id;
        t.elapse = elapse;
        t.proc = proc;
        t.due = gf::CurrentClock().NowMs() + elapse;
        t.order = ++State().lastTimerOrder;
        if (it != q->timers.end())
            *it = t;
        else
            q->timers.push_back(t);
        result = hwnd ? (id ? id : 1) : id;
    }
    gf::wait::NotifyAll();
    return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto q = QueueForWindowLocked(hwnd);
    if (!q)
        return FALSE;
    auto n = std::erase_if(q->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    return n ? TRUE : FALSE;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                                DWORD wakeMask)
{
    const uint64_t deadline = gf::wait::DeadlineAfter(milliseconds);
    for (;;)
    {
        const bool pumped = gf::ui::HasEventPump();
        gf::ui::RunEventPump();
        std::unique_lock<std::mutex> lock(gf::wait::Mutex());
        auto q = CurrentQueueLocked();
        if (pumped && gf::ui::HasEventWait())
        {
            // A wait that ends now tells whether anything is ready already; if
            // not, sleep in the display's queue until an event, a change from
            // another thread, the next timer or the deadline, then pump and look again.
            uint64_t next = UINT64_MAX;
            DWORD r = gf::wait::WaitLocked(lock, count, handles, waitAll != FALSE, 0,
                                           [&](uint64_t& n) { return InputReadyLocked(*q, wakeMask, n); });
            if (r != WAIT_TIMEOUT)
                return r;
            if (gf::CurrentClock().NowMs() >= deadline)
                return WAIT_TIMEOUT;
            InputReadyLocked(*q, wakeMask, next);
            gf::ui::WaitForEventsLocked(lock, std::min(deadline, next));
            continue;
        }
        const uint64_t slice = pumped ? std::min(deadline, gf::wait::DeadlineAfter(gf::ui::PumpSliceMs)) : deadline;
        DWORD r = gf::wait::WaitLocked(lock, count, handles, waitAll != FALSE, slice,
                                       [&](uint64_t& next) { return InputReadyLocked(*q, wakeMask, next); });
        if (r != WAIT_TIMEOUT || slice == deadline)
            return r;
    }
}
