#include "platform/ui/Testing.h"
#include "platform/ui/Messages.h"
#include "platform/ui/UiState.h"
#include "platform/threads/WaitHub.h"

namespace gf::testing
{
int RunUntilIdle(int limit)
{
    int n = 0;
    MSG msg;
    while (n < limit && PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE))
    {
        if (msg.message == WM_QUIT)
            break;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
        ++n;
    }
    return n;
}

void AdvanceClock(gf::ManualClock& clock, uint64_t ms)
{
    const uint64_t target = clock.NowMs() + ms;
    RunUntilIdle();
    for (;;)
    {
        uint64_t due;
        {
            std::lock_guard<std::mutex> lock(gf::wait::Mutex());
            due = gf::ui::NextTimerDueLocked(*gf::ui::CurrentQueueLocked());
        }
        if (due > target)
            break;
        uint64_t now = clock.NowMs();
        if (due > now)
            clock.Advance(due - now);
        gf::wait::NotifyAll();
        RunUntilIdle();
    }
    uint64_t now = clock.NowMs();
    if (target > now)
        clock.Advance(target - now);
    gf::wait::NotifyAll();
    RunUntilIdle();
}
} // namespace gf::testing
