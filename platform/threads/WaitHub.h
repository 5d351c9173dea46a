#pragma once
// The one lock and condition variable behind every wait of the platform layer:
// kernel objects (threads, events) and the message queues of platform/ui keep
// their state under this lock and wake all waiters after each change. Waits are
// rare, short events of a desktop program, so one lock costs nothing and
// rules out lost wake-ups between objects of different kinds.

#include "platform/base/Types.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace gf::wait
{
std::mutex& Mutex();
std::condition_variable& Cond();
// Wakes every waiter so that it re-tests its condition (the caller need not hold the lock).
void NotifyAll();

// A thread that blocks in another source instead of the condition variable (the
// UI thread waiting in the display's event queue) installs a waker. Between
// SetSourceWaitingLocked(true), called with the lock held right before it
// releases the lock to block, and its return from the source, the next NotifyAll
// calls the waker once, so that a change another thread makes meanwhile ends
// that wait. Null: none.
void SetSourceWaker(void (*wake)());
void SetSourceWaitingLocked(bool waiting);

// Deadline on the current clock for a Win32 time-out (UINT64_MAX for INFINITE).
uint64_t DeadlineAfter(DWORD milliseconds);

// Called with the lock held: true when the caller's own condition is met. It may
// lower nextWakeMs (a clock time) when its condition becomes true by itself at
// that time (a timer falling due), so that the wait wakes up then.
using ExtraReady = std::function<bool(uint64_t& nextWakeMs)>;

// The wait of WaitForMultipleObjects and MsgWaitForMultipleObjects, lock held on
// entry and exit. Handles are tested first, then extra; the result is
// WAIT_OBJECT_0 + i for handle i (0 with waitAll), WAIT_OBJECT_0 + count when
// extra is true, WAIT_TIMEOUT at the deadline, WAIT_FAILED for a bad handle.
DWORD WaitLocked(std::unique_lock<std::mutex>& lock, DWORD count, const HANDLE* handles, bool waitAll,
                 uint64_t deadlineMs, const ExtraReady& extra);

// Blocks (lock held) until woken, the clock reaches wakeMs, or a short real-time
// slice has passed when a replaced clock is in force (it moves without telling).
void BlockLocked(std::unique_lock<std::mutex>& lock, uint64_t wakeMs);

// For tests that order threads: how many times the thread of that id
// (GetCurrentThreadId) has blocked in BlockLocked so far, and a wait until it has
// blocked that often. The thread counts its block with the lock held and releases
// the lock only by blocking, so once the count is seen the thread is blocked or has
// been woken since: whatever the caller changes next under the lock (an event set,
// a clock moved), the thread sees when it looks again.
uint64_t BlockedWaits(DWORD threadId);
void AwaitBlockedWaits(DWORD threadId, uint64_t count);
} // namespace gf::wait
