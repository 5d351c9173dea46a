/*
 * Routes out-of-memory reports and wait-cursor begin and end to handlers the program installs.
 * While no handler is installed, atomic counters record the calls instead, so tests can check that
 * a report or a wait cursor happened. Each setter swaps its handler atomically and returns the one
 * it replaced.
 */
#include "platform/base/UserFeedback.h"

#include <atomic>

namespace
{
std::atomic<gf::OutOfMemoryHandler> g_outOfMemory{nullptr};
std::atomic<gf::WaitCursorHandler> g_waitCursor{nullptr};
std::atomic<long> g_outOfMemoryReports{0};
std::atomic<long> g_waitCursorsBegun{0};
std::atomic<long> g_waitCursorsOpen{0};
} // namespace

namespace gf
{
void ReportOutOfMemory()
{
    if (OutOfMemoryHandler handler = g_outOfMemory.load())
        handler();
    else
        ++g_outOfMemoryReports;
}

OutOfMemoryHandler SetOutOfMemoryHandler(OutOfMemoryHandler handler)
{
    return g_outOfMemory.exchange(handler);
}

long RecordedOutOfMemoryReports()
{
    return g_outOfMemoryReports.load();
}

WaitCursor::WaitCursor()
{
    if (WaitCursorHandler handler = g_waitCursor.load())
        handler(true);
    else
    {
        // Begun only grows, while Open falls again in the destructor, so an Open of 0 after some
        // work means every cursor begun has ended.
        ++g_waitCursorsBegun;
        ++g_waitCursorsOpen;
    }
}

WaitCursor::~WaitCursor()
{
    if (WaitCursorHandler handler = g_waitCursor.load())
        handler(false);
    else
        --g_waitCursorsOpen;
}

WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler)
{
    return g_waitCursor.exchange(handler);
}

long RecordedWaitCursors()
{
    return g_waitCursorsBegun.load();
}

long OpenWaitCursors()
{
    return g_waitCursorsOpen.load();
}
} // namespace gf
