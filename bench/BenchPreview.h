#pragma once
// The preview view of the whole-program benchmarks, made as the program's frame makes it,
// and the clock that lets each of its runs start at once.
#include "document/GlowFurnaceDoc.h"
#include "platform/base/Time.h"
#include "platform/ui/RuntimeClass.h"
#include "views/GlowFurnaceView.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace bench
{
using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// The real time, moved a second on at each Skip, so that the preview run's debounce never
// holds a run back, while the flow's own tick counts still time its objects.
class SkippingClock : public gf::Clock
{
public:
    uint64_t NowMs() override { return m_offset + gf::SystemClock().NowMs(); }
    // As the program reads it: a script's loop guard reads the coarse count.
    uint64_t CoarseNowMs() override { return m_offset + gf::SystemClock().CoarseNowMs(); }
    void SleepMs(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void Skip() { m_offset += 1000; }

private:
    std::atomic<uint64_t> m_offset{0};
};

// The preview view of `doc`, width x height, in a visible top-level `frame`, its first
// update sent.
inline CGlowFurnaceView* OpenPreview(CWnd& frame, CGlowFurnaceDoc& doc, int width, int height)
{
    frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, width, height}, nullptr, 0);
    CCreateContext context;
    context.m_pCurrentDoc = &doc;
    auto* view = static_cast<CGlowFurnaceView*>(RUNTIME_CLASS(CGlowFurnaceView)->CreateObject());
    view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &frame, 1, &context);
    view->MoveWindow(0, 0, width, height);
    view->SendMessage(WM_INITIALUPDATE);
    return view;
}
} // namespace bench
