#pragma once
// The hook through which a display back end feeds its events into the message
// loop. The pump runs on the thread that installed it, each time that thread
// looks at its queue (PeekMessage, GetMessage, MsgWaitForMultipleObjects);
// while one is installed those waits wake at least every PumpSliceMs so that the
// display's events are read although nothing signals the queue.

#include "platform/base/Types.h"

namespace gf::ui
{
constexpr DWORD PumpSliceMs = 8;

// Installs the calling thread's pump (null: none). One pump per process.
void SetEventPump(void (*pump)());
// Runs the pump when the calling thread installed it (never re-entered).
void RunEventPump();
// True on the thread that installed a pump.
bool HasEventPump();
} // namespace gf::ui
