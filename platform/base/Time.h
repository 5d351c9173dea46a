#pragma once
// GetTickCount, Sleep and the one clock they read. Tests replace the clock by a
// hand-driven one, so debounce rules and time-outs are tested without sleeping.

#include "platform/base/Types.h"

#include <cstdint>

namespace gf
{
class Clock
{
public:
    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start.
    virtual uint64_t NowMs() = 0;
    // The same milliseconds as the system timer's tick has them: up to a tick (a few
    // milliseconds) behind NowMs, never ahead, and cheaper to read. For checks made
    // very often against a deadline, such as a script's on every pass of a loop.
    virtual uint64_t CoarseNowMs() { return NowMs(); }
    // Waits ms milliseconds (a manual clock advances itself instead).
    virtual void SleepMs(uint32_t ms) = 0;
};

// The steady system clock.
Clock& SystemClock();
// The clock in force; the system clock unless a test installed another.
Clock& CurrentClock();
// Installs a clock (null restores the system clock). The caller keeps ownership.
void SetClock(Clock* clock);

// A clock that moves only when told to. Sleep advances it, so code that sleeps
// in a loop still makes progress.
class ManualClock : public Clock
{
public:
    explicit ManualClock(uint64_t startMs = 1000) : m_now(startMs) {}
    uint64_t NowMs() override;
    void SleepMs(uint32_t ms) override;
    void Advance(uint64_t ms);

private:
    uint64_t m_now;
};

// Installs a clock for the lifetime of the object.
class ScopedClock
{
public:
    explicit ScopedClock(Clock& c) { SetClock(&c); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};
} // namespace gf

// Milliseconds on the current clock, wrapping at 2^32 as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
void Sleep(DWORD ms);
