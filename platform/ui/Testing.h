#pragma once
// What tests need of the window layer: run the calling thread's message loop
// until nothing is left, move a manual clock and fire the timers that fall due
// on the way, and read the sounds made so far.

#include "platform/base/Time.h"
#include "platform/ui/Sound.h"

#include <vector>

namespace gf::testing
{
// Dispatches sent and posted messages and due timers of the calling thread
// until none is left (a WM_QUIT stays in the queue). Returns how many messages
// were dispatched; stops after `limit` so a handler that keeps posting cannot
// hang a test.
int RunUntilIdle(int limit = 100000);

// Advances the clock by ms in steps, stopping at each due time of the calling
// thread's timers to run the loop, as a program pumping all along would see it;
// the loop runs once more at the end.
void AdvanceClock(gf::ManualClock& clock, uint64_t ms);

inline std::vector<gf::sound::BeepRecord> Beeps()
{
    return gf::sound::Recorded();
}
inline void ClearBeeps()
{
    gf::sound::ClearRecorded();
}
} // namespace gf::testing
