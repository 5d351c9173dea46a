/*
 * Supplies the clock behind GetTickCount, GetTickCount64 and Sleep. A process-wide atomic pointer
 * holds a clock a test installed, and CurrentClock falls back to a static steady clock while it is
 * null. ManualClock keeps its time in a plain field but reads and advances it only through
 * atomic_ref, so one thread may sleep while another reads the time.
 */
#include "platform/base/Time.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <time.h>

namespace gf
{
namespace
{
class SteadyClock : public Clock
{
public:
    uint64_t NowMs() override
    {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    uint64_t CoarseNowMs() override
    {
        // The steady clock is CLOCK_MONOTONIC; its coarse form is the same count as of
        // the last timer tick, read without asking the time source.
        timespec t{};
        if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0)
            return NowMs();
        // Whole seconds become milliseconds and nanoseconds are truncated: 5 s and 7,900,000 ns
        // give 5007.
        return static_cast<uint64_t>(t.tv_sec) * 1000 + static_cast<uint64_t>(t.tv_nsec) / 1000000;
    }
    void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

std::atomic<Clock*> g_clock{nullptr};
} // namespace

Clock& SystemClock()
{
    static SteadyClock clock;
    return clock;
}

Clock& CurrentClock()
{
    Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : SystemClock();
}

void SetClock(Clock* clock)
{
    g_clock.store(clock, std::memory_order_release);
}

uint64_t ManualClock::NowMs()
{
    return std::atomic_ref<uint64_t>(m_now).load();
}

void ManualClock::SleepMs(uint32_t ms)
{
    Advance(ms);
    // The clock has already moved, so yielding only lets other threads run before the sleeper
    // checks again.
    std::this_thread::yield();
}

void ManualClock::Advance(uint64_t ms)
{
    std::atomic_ref<uint64_t>(m_now).fetch_add(ms);
}
} // namespace gf

DWORD GetTickCount()
{
    // Keeping the low 32 bits gives the Windows wrap: a NowMs of 2^32 + 5 reads as 5.
    return static_cast<DWORD>(gf::CurrentClock().NowMs());
}

ULONGLONG GetTickCount64()
{
    return gf::CurrentClock().NowMs();
}

void Sleep(DWORD ms)
{
    gf::CurrentClock().SleepMs(ms);
}
