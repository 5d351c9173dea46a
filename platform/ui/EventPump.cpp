/*
 * Keeps the process's display hooks in atomics: the pump with the thread that installed it, an
 * optional present callback and an optional blocking event wait. RunEventPump and PresentNow act
 * only on the installing thread and share a per-thread flag, so neither runs inside the other.
 * WaitForEventsLocked turns a wake time into a time-out and drops the hub's lock while blocking in
 * the back end's wait. It marks the hub as waiting meanwhile.
 */
#include "platform/ui/EventPump.h"
#include "platform/base/Time.h"
#include "platform/threads/WaitHub.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace gf::ui
{
namespace
{
std::atomic<void (*)()> g_pump{nullptr};
std::atomic<std::thread::id> g_pumpThread{};
// Set while the pump or the present callback runs; checking it makes nested calls return at once.
thread_local bool t_pumping = false;
std::atomic<bool (*)(uint32_t)> g_eventWait{nullptr};
std::atomic<void (*)()> g_presentNow{nullptr};
} // namespace

void SetEventPump(void (*pump)())
{
    // Removing the pump also clears the thread id, so HasEventPump then fails on every thread.
    g_pumpThread = pump ? std::this_thread::get_id() : std::thread::id{};
    g_pump = pump;
}

bool HasEventPump()
{
    return g_pump.load() && g_pumpThread.load() == std::this_thread::get_id();
}

void RunEventPump()
{
    if (t_pumping || !HasEventPump())
        return;
    auto pump = g_pump.load();
    t_pumping = true;
    pump();
    t_pumping = false;
}

void SetPresentNow(void (*present)())
{
    g_presentNow = present;
}

void PresentNow()
{
    auto present = g_presentNow.load();
    if (!present || t_pumping || !HasEventPump())
        return;
    // Presenting is part of pumping: the pump is not run from inside it.
    t_pumping = true;
    present();
    t_pumping = false;
}

void SetEventWait(bool (*wait)(uint32_t timeoutMs), void (*wake)())
{
    {
        // The wait is swapped under the hub's mutex, the same lock WaitForEventsLocked holds
        // around its flag changes.
        std::lock_guard<std::mutex> lock(gf::wait::Mutex());
        gf::wait::SetSourceWaitingLocked(false);
        g_eventWait = wait;
    }
    // The waker is kept only alongside a wait; removing the wait removes it too.
    gf::wait::SetSourceWaker(wait ? wake : nullptr);
}

bool HasEventWait()
{
    return g_eventWait.load() && HasEventPump();
}

void WaitForEventsLocked(std::unique_lock<std::mutex>& lock, uint64_t wakeMs)
{
    auto wait = g_eventWait.load();
    if (!wait)
        return;
    // A test clock moves without telling anyone: look at it again soon.
    const bool systemClock = &gf::CurrentClock() == &gf::SystemClock();
    const uint64_t now = gf::CurrentClock().NowMs();
    uint32_t timeout = UINT32_MAX;
    // Example: a wake time 250 ms away gives 250. A wake time already reached gives 0 and returns
    // without blocking. Long waits are capped at INT32_MAX.
    if (!systemClock)
        timeout = 1;
    else if (wakeMs != UINT64_MAX)
        timeout = wakeMs > now ? static_cast<uint32_t>(std::min<uint64_t>(wakeMs - now, INT32_MAX)) : 0;
    if (timeout == 0)
        return;
    // The waiting flag covers the whole blocking call: it is set before the lock is released and
    // cleared after the lock is taken back.
    gf::wait::SetSourceWaitingLocked(true);
    lock.unlock();
    wait(timeout);
    lock.lock();
    gf::wait::SetSourceWaitingLocked(false);
}
} // namespace gf::ui
