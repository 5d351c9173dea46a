#pragma once
// The program's message loop, run until the queue is empty: every message is offered to
// the application's filter first (the frame's accelerators, the windows' pre-translation:
// the menu bar's Alt keys, dialog keys), as the application's own loop does. Stops at
// WM_QUIT, and after a bound so that a window that keeps posting to itself cannot hold a
// test.

#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

namespace gf::testing
{
inline void PumpProgramLoop()
{
    MSG msg;
    for (int n = 0; n < 100000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
    {
        if (msg.message == WM_QUIT)
            break;
        // The application's filter where there is one (the frame's accelerators first).
        CWinApp* app = AfxGetApp();
        if (app ? app->PreTranslateMessage(&msg) : CWnd::WalkPreTranslateTree(nullptr, &msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}
} // namespace gf::testing
