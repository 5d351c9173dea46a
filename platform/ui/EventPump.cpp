#include "platform/ui/EventPump.h"

#include <atomic>
#include <thread>

namespace gf::ui
{
namespace
{
std::atomic<void (*)()> g_pump{nullptr};
std::atomic<std::thread::id> g_pumpThread{};
thread_local bool t_pumping = false;
} // namespace

void SetEventPump(void (*pump)())
{
    g_pumpThread = pump ? std::this_thread::get_id() : std::thread::id{};
    g_pump = pump;
}

bool HasEventPump()
{
    return g_pump.load() && g_pumpThread.load() == std::this_thread::get_id();
}

void RunEventPump()
{
    if (t_pumping || !HasEventPump())
        return;
    auto pump = g_pump.load();
    t_pumping = true;
    pump();
    t_pumping = false;
}
} // namespace gf::ui
