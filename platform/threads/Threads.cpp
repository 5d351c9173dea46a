#include "platform/threads/Threads.h"
#include "platform/threads/WaitHub.h"
#include "platform/base/Time.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

namespace
{
struct KernelObject
{
    enum Kind
    {
        Event,
        Thread
    };
    explicit KernelObject(Kind k) : kind(k) {}
    virtual ~KernelObject() = default;
    Kind kind;
    bool signaled = false;
    bool manualReset = true;
};

struct ThreadObject : KernelObject
{
    ThreadObject() : KernelObject(Thread) {}
    DWORD id = 0;
    LPTHREAD_START_ROUTINE start = nullptr;
    LPVOID param = nullptr;
    bool suspended = false;
    std::atomic<bool> abandoned{false};
    DWORD exitCode = STILL_ACTIVE;
};

// Everything here is guarded by gf::wait::Mutex().
struct Registry
{
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    uintptr_t lastHandle = 0;
};

Registry& Objects()
{
    // Never destroyed: detached threads may still touch it while the program exits.
    static Registry* r = new Registry;
    return *r;
}

std::atomic<DWORD> g_lastThreadId{0};
thread_local DWORD t_threadId = 0;
// The thread object of the calling thread when CreateThread made it.
thread_local ThreadObject* t_current = nullptr;

HANDLE AddObjectLocked(std::shared_ptr<KernelObject> obj)
{
    Registry& r = Objects();
    // Multiples of 4, like Windows handles; never 0 and never reused.
    r.lastHandle += 4;
    r.objects.emplace(r.lastHandle, std::move(obj));
    return reinterpret_cast<HANDLE>(r.lastHandle);
}

std::shared_ptr<KernelObject> FindLocked(HANDLE h)
{
    auto& objects = Objects().objects;
    auto it = objects.find(reinterpret_cast<uintptr_t>(h));
    return it == objects.end() ? nullptr : it->second;
}

bool UsesSystemClock()
{
    return &gf::CurrentClock() == &gf::SystemClock();
}
} // namespace

namespace gf::wait
{
std::mutex& Mutex()
{
    static std::mutex* m = new std::mutex;
    return *m;
}

std::condition_variable& Cond()
{
    static std::condition_variable* c = new std::condition_variable;
    return *c;
}

namespace
{
std::atomic<void (*)()> g_sourceWaker{nullptr};
std::atomic<bool> g_sourceWaiting{false};
} // namespace

void NotifyAll()
{
    Cond().notify_all();
    if (g_sourceWaiting.exchange(false))
        if (auto wake = g_sourceWaker.load())
            wake();
}

void SetSourceWaker(void (*wake)())
{
    g_sourceWaker = wake;
}

void SetSourceWaitingLocked(bool waiting)
{
    g_sourceWaiting = waiting;
}

uint64_t DeadlineAfter(DWORD milliseconds)
{
    if (milliseconds == INFINITE)
        return UINT64_MAX;
    return gf::CurrentClock().NowMs() + milliseconds;
}

namespace
{
// Blocked waits per thread id, and the tests waiting to see them (BlockedWaits).
std::unordered_map<DWORD, uint64_t>& BlocksLocked()
{
    static auto* blocks = new std::unordered_map<DWORD, uint64_t>;
    return *blocks;
}
std::condition_variable& ObserverCond()
{
    static auto* c = new std::condition_variable;
    return *c;
}
int g_observers = 0; // under Mutex()
} // namespace

uint64_t BlockedWaits(DWORD threadId)
{
    std::lock_guard<std::mutex> lock(Mutex());
    const auto it = BlocksLocked().find(threadId);
    return it == BlocksLocked().end() ? 0 : it->second;
}

void AwaitBlockedWaits(DWORD threadId, uint64_t count)
{
    std::unique_lock<std::mutex> lock(Mutex());
    ++g_observers;
    ObserverCond().wait(lock, [&] { return BlocksLocked()[threadId] >= count; });
    --g_observers;
}

void BlockLocked(std::unique_lock<std::mutex>& lock, uint64_t wakeMs)
{
    ++BlocksLocked()[GetCurrentThreadId()];
    if (g_observers > 0)
        ObserverCond().notify_all();
    if (!UsesSystemClock())
    {
        // A test clock moves without notifying anyone: look at it again soon.
        Cond().wait_for(lock, std::chrono::milliseconds(1));
        return;
    }
    if (wakeMs == UINT64_MAX)
    {
        Cond().wait(lock);
        return;
    }
    uint64_t now = gf::CurrentClock().NowMs();
    if (wakeMs > now)
        Cond().wait_for(lock, std::chrono::milliseconds(wakeMs - now));
}

DWORD WaitLocked(std::unique_lock<std::mutex>& lock, DWORD count, const HANDLE* handles, bool waitAll,
                 uint64_t deadlineMs, const ExtraReady& extra)
{
    if (count > MAXIMUM_WAIT_OBJECTS || (count > 0 && !handles))
        return WAIT_FAILED;
    // Hold the objects for the whole wait, so a CloseHandle meanwhile cannot free them.
    std::vector<std::shared_ptr<KernelObject>> objs;
    objs.reserve(count);
    for (DWORD i = 0; i < count; ++i)
    {
        auto obj = FindLocked(handles[i]);
        if (!obj)
            return WAIT_FAILED;
        objs.push_back(std::move(obj));
    }
    auto consume = [](KernelObject& o)
    {
        if (!o.manualReset)
            o.signaled = false;
    };
    for (;;)
    {
        if (count > 0)
        {
            if (waitAll)
            {
                bool all = std::all_of(objs.begin(), objs.end(), [](const auto& o) { return o->signaled; });
                if (all)
                {
                    for (auto& o : objs)
                        consume(*o);
                    return WAIT_OBJECT_0;
                }
            }
            else
            {
                for (DWORD i = 0; i < count; ++i)
                {
                    if (objs[i]->signaled)
                    {
                        consume(*objs[i]);
                        return WAIT_OBJECT_0 + i;
                    }
                }
            }
        }
        uint64_t wake = deadlineMs;
        if (extra)
        {
            uint64_t next = UINT64_MAX;
            if (extra(next))
                return WAIT_OBJECT_0 + count;
            wake = std::min(wake, next);
        }
        uint64_t now = gf::CurrentClock().NowMs();
        if (now >= deadlineMs)
            return WAIT_TIMEOUT;
        BlockLocked(lock, wake);
    }
}
} // namespace gf::wait

HANDLE CreateThread(LPVOID, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID param, DWORD flags, LPDWORD threadId)
{
    if (!start)
        return nullptr;
    auto obj = std::make_shared<ThreadObject>();
    obj->id = ++g_lastThreadId;
    obj->start = start;
    obj->param = param;
    obj->suspended = (flags & CREATE_SUSPENDED) != 0;
    HANDLE h;
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        h = AddObjectLocked(obj);
    }
    try
    {
        // The thread keeps its own reference: closing the handle or abandoning
        // the thread never frees what it still uses.
        std::thread(
            [obj]()
            {
                t_threadId = obj->id;
                t_current = obj.get();
                {
                    std::unique_lock<std::mutex> lock(gf::wait::Mutex());
                    while (obj->suspended)
                        gf::wait::Cond().wait(lock);
                }
                DWORD code = obj->start(obj->param);
                t_current = nullptr;
                {
                    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
                    if (!obj->abandoned)
                        obj->exitCode = code;
                    obj->signaled = true;
                }
                gf::wait::NotifyAll();
            })
            .detach();
    }
    catch (const std::system_error&)
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        Objects().objects.erase(reinterpret_cast<uintptr_t>(h));
        return nullptr;
    }
    if (threadId)
        *threadId = obj->id;
    return h;
}

DWORD ResumeThread(HANDLE thread)
{
    DWORD previous;
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto obj = FindLocked(thread);
        if (!obj || obj->kind != KernelObject::Thread)
            return 0xFFFFFFFFu;
        auto* t = static_cast<ThreadObject*>(obj.get());
        previous = t->suspended ? 1 : 0;
        t->suspended = false;
    }
    gf::wait::NotifyAll();
    return previous;
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto obj = FindLocked(thread);
    if (!obj || obj->kind != KernelObject::Thread)
        return FALSE;
    auto* t = static_cast<ThreadObject*>(obj.get());
    if (!t->signaled && !t->abandoned)
    {
        t->abandoned = true;
        t->exitCode = exitCode;
    }
    return TRUE;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    auto obj = FindLocked(thread);
    if (!obj || obj->kind != KernelObject::Thread || !exitCode)
        return FALSE;
    auto* t = static_cast<ThreadObject*>(obj.get());
    *exitCode = t->signaled || t->abandoned ? t->exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
        t_threadId = ++g_lastThreadId;
    return t_threadId;
}

HANDLE CreateEvent(LPVOID, BOOL manualReset, BOOL initialState, LPCTSTR name)
{
    if (name && *name)
        return nullptr;
    auto obj = std::make_shared<KernelObject>(KernelObject::Event);
    obj->manualReset = manualReset != FALSE;
    obj->signaled = initialState != FALSE;
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    return AddObjectLocked(std::move(obj));
}

static BOOL SetEventState(HANDLE event, bool state)
{
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        auto obj = FindLocked(event);
        if (!obj || obj->kind != KernelObject::Event)
            return FALSE;
        obj->signaled = state;
    }
    if (state)
        gf::wait::NotifyAll();
    return TRUE;
}

BOOL SetEvent(HANDLE event)
{
    return SetEventState(event, true);
}

BOOL ResetEvent(HANDLE event)
{
    return SetEventState(event, false);
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0)
        return WAIT_FAILED;
    std::unique_lock<std::mutex> lock(gf::wait::Mutex());
    return gf::wait::WaitLocked(lock, count, handles, waitAll != FALSE, gf::wait::DeadlineAfter(milliseconds),
                                nullptr);
}

BOOL CloseHandle(HANDLE handle)
{
    std::lock_guard<std::mutex> lock(gf::wait::Mutex());
    return Objects().objects.erase(reinterpret_cast<uintptr_t>(handle)) ? TRUE : FALSE;
}

namespace gf
{
bool IsCurrentThreadAbandoned()
{
    return t_current && t_current->abandoned.load();
}

bool RunUnlessAbandoned(const std::function<void()>& fn)
{
    {
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        if (t_current && t_current->abandoned.load())
            return false;
        fn();
    }
    gf::wait::NotifyAll();
    return true;
}
} // namespace gf
