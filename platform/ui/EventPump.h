#pragma once
// The hook through which a display back end feeds its events into the message
// loop. The pump runs on the thread that installed it, each time that thread
// looks at its queue (PeekMessage, GetMessage, MsgWaitForMultipleObjects).
// A back end that installs an event wait (SetEventWait) has those waits sleep in
// its own queue until an event, a change from another thread or the next timer;
// without one they wake at least every PumpSliceMs so that the display's events
// are read although nothing signals the queue.

#include "platform/base/Types.h"

#include <cstdint>
#include <mutex>

namespace gf::ui
{
constexpr DWORD PumpSliceMs = 8;

// Installs the calling thread's pump (null: none). One pump per process.
void SetEventPump(void (*pump)());
// Runs the pump when the calling thread installed it (never re-entered).
void RunEventPump();
// True on the thread that installed a pump.
bool HasEventPump();

// A back end whose windows show what was painted only when it presents them installs
// how it presents at once (null: none). UpdateWindow of a top-level window calls it on
// the pump's thread, outside the pump, so that what a window paints before long work
// (a splash screen while the program starts) is on the screen before that work begins,
// as UpdateWindow promises.
void SetPresentNow(void (*present)());
// Presents at once when the calling thread installed the pump and is not pumping now.
void PresentNow();

// A back end that can block in its own event queue installs its wait (true when
// an event is there; false at the time-out) and a wake-up that other threads may
// call to end that wait. The pump's thread then sleeps there instead of waking
// every PumpSliceMs. Null: none.
void SetEventWait(bool (*wait)(uint32_t timeoutMs), void (*wake)());
// True on the pump's thread when its back end installed a wait.
bool HasEventWait();
// Called with the hub's lock held on the pump's thread (HasEventWait): releases the
// lock and blocks in the back end's queue until an event arrives, another thread
// notifies the hub, or the clock reaches wakeMs (UINT64_MAX: no time-out); holds
// the lock again on return. The caller then runs the pump and looks again.
void WaitForEventsLocked(std::unique_lock<std::mutex>& lock, uint64_t wakeMs);
} // namespace gf::ui
