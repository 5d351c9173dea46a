#pragma once
// Feedback that low-level code asks the user interface for: the out-of-memory report and
// the wait cursor. Both are callable from any thread. Until the application installs its
// own handlers, the requests are only recorded (counted), which is what tests read.

namespace gf
{
// Shows the standard out-of-memory report (the framework's message box). Never ends
// the process and never throws.
void ReportOutOfMemory();

typedef void (*OutOfMemoryHandler)();
// Installs the handler behind ReportOutOfMemory; null restores the recording default.
// Returns the previous handler (null for the default).
OutOfMemoryHandler SetOutOfMemoryHandler(OutOfMemoryHandler handler);
// Reports made so far through the recording default.
long RecordedOutOfMemoryReports();

// Shows the wait cursor from construction until destruction (scopes may nest).
class WaitCursor
{
public:
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Called with true when a wait cursor scope begins and false when it ends.
typedef void (*WaitCursorHandler)(bool show);
// Installs the handler behind WaitCursor; null restores the recording default.
// Returns the previous handler (null for the default).
WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler);
// Wait cursor scopes begun so far, and those still open, through the recording default.
long RecordedWaitCursors();
long OpenWaitCursors();
} // namespace gf
