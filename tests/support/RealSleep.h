#pragma once
// Sleeps on the wall clock, whatever clock the program under test reads.

#include <chrono>
#include <thread>

inline void RealSleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
