#pragma once
// Threads, events and waits on handles, with the Win32 names and results.
// Handles are numbers that are never reused while the program runs, so a stale
// handle is refused (WAIT_FAILED, FALSE) instead of naming another object.

#include "platform/base/Types.h"

#include <functional>

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_TIMEOUT 0x00000102u
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

#define CREATE_SUSPENDED 0x00000004u
#define STILL_ACTIVE 259u

typedef DWORD (*LPTHREAD_START_ROUTINE)(LPVOID);

// Starts start(param) on a new thread (a detached std::thread). Security and
// stack size are ignored. With CREATE_SUSPENDED the thread waits for
// ResumeThread before it calls start. The id is stored in *threadId.
HANDLE CreateThread(LPVOID security, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID param,
                    DWORD flags, LPDWORD threadId);
// Lets a suspended thread run. Returns the previous suspend count (1 or 0), or
// 0xFFFFFFFF for a handle that is not a thread.
DWORD ResumeThread(HANDLE thread);
// Linux has no safe way to kill a thread. The thread is abandoned instead: it
// keeps running until its body returns, but from now on its stop checks
// (gf::IsCurrentThreadAbandoned) answer yes and gf::RunUnlessAbandoned skips its
// epilogue, so it no longer touches the object that started it. Its handle
// becomes signalled only when it really ends.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
// STILL_ACTIVE while the thread runs, else the value its start routine returned
// (the TerminateThread code for an abandoned thread).
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// A small number unique to the calling thread (never 0, never reused).
DWORD GetCurrentThreadId();

// Events. Names are not supported (pass null).
HANDLE CreateEvent(LPVOID security, BOOL manualReset, BOOL initialState, LPCTSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Waits that do not dispatch messages. Time-outs run on the clock of
// platform/base/Time.h. A signalled auto-reset event is reset by the wait that
// it releases.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

BOOL CloseHandle(HANDLE handle);

namespace gf
{
// True on a thread that TerminateThread has abandoned.
bool IsCurrentThreadAbandoned();
// Runs fn unless the calling thread has been abandoned; TerminateThread cannot
// slip in between the test and fn. Returns whether fn ran. fn must not wait.
bool RunUnlessAbandoned(const std::function<void()>& fn);
} // namespace gf
