/*
 * Drives the calling thread's window layer from tests. RunUntilIdle pumps the queue. AdvanceClock
 * moves a manual clock from one timer due time to the next and pumps after each step. The mouse
 * and key helpers pass input to the layer's input entry points, with mouse points mapped from a
 * window's client coordinates to its root window first. The pixel readers copy a clipped rectangle
 * out of the window's surface.
 */
#include "platform/ui/Testing.h"
#include "platform/ui/Messages.h"
#include "platform/ui/UiState.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Window.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/threads/WaitHub.h"

#include <algorithm>

namespace gf::testing
{
int RunUntilIdle(int limit)
{
    int n = 0;
    MSG msg;
    // The first peek leaves the message in place, so a WM_QUIT at the head is seen and kept in the
    // queue rather than consumed.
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
    // The end time is fixed from the clock before any handler runs.
    const uint64_t target = clock.NowMs() + ms;
    RunUntilIdle();
    for (;;)
    {
        uint64_t due;
        {
            std::lock_guard<std::mutex> lock(gf::wait::Mutex());
            // The next due time is read while holding the wait hub's mutex.
            due = gf::ui::NextTimerDueLocked(*gf::ui::CurrentQueueLocked());
        }
        // Example: with now 0, ms 1000 and timers due at 300 and 1500, the clock goes to 300 and
        // that timer fires; then 1500 > 1000 ends the loop and the clock goes to 1000.
        if (due > target)
            break;
        uint64_t now = clock.NowMs();
        // A due time already past leaves the clock where it is; the unsigned subtraction must not
        // run backwards.
        if (due > now)
            clock.Advance(due - now);
        gf::wait::NotifyAll();
        // Nothing dispatched with a timer due: a WM_QUIT waits at the head of the queue,
        // and no time that passes will change that.
        if (RunUntilIdle() == 0)
            break;
    }
    uint64_t now = clock.NowMs();
    if (target > now)
        clock.Advance(target - now);
    gf::wait::NotifyAll();
    RunUntilIdle();
}
namespace
{
void Mouse(HWND hwnd, POINT pt, UINT message, int wheel = 0)
{
    // Input enters at the root window, so the point is moved into its client coordinates.
    HWND top = GetAncestor(hwnd, GA_ROOT);
    MapWindowPoints(hwnd, top, &pt, 1);
    gf::ui::MouseInput(top, message, pt, wheel);
}
} // namespace

void MouseMove(HWND hwnd, POINT pt)
{
    Mouse(hwnd, pt, WM_MOUSEMOVE);
}

void MouseDown(HWND hwnd, POINT pt, UINT button)
{
    Mouse(hwnd, pt, gf::ui::ButtonMessage(button, true));
}

void MouseUp(HWND hwnd, POINT pt, UINT button)
{
    Mouse(hwnd, pt, gf::ui::ButtonMessage(button, false));
}

void Click(HWND hwnd, POINT pt, UINT button)
{
    MouseDown(hwnd, pt, button);
    MouseUp(hwnd, pt, button);
}

void Wheel(HWND hwnd, POINT pt, int delta)
{
    Mouse(hwnd, pt, WM_MOUSEWHEEL, delta);
}

bool CloseBox(HWND topLevel)
{
    return gf::ui::CloseRequest(topLevel);
}

void KeyDown(UINT vk)
{
    gf::ui::KeyInput(vk, true);
}

void KeyUp(UINT vk)
{
    gf::ui::KeyInput(vk, false);
}

void PressKey(UINT vk)
{
    KeyDown(vk);
    KeyUp(vk);
}

void ResetInput()
{
    gf::ui::ResetInputState();
}

namespace
{
// The pixels of a rectangle of the window's surface, given in the window's client coordinates.
gf::Pixels SurfacePixels(HWND hwnd, RECT part)
{
    POINT origin{};
    cairo_surface_t* surface = gf::ui::WindowSurface(hwnd, &origin);
    if (!surface)
        return {};
    HDC dc = gf::CreateSurfaceDC(surface, POINT{0, 0}, nullptr);
    cairo_surface_destroy(surface);
    gf::Pixels all = gf::ReadPixels(dc);
    DeleteDC(dc);
    // The surface holds the whole window, so the client rectangle is shifted by the client area's
    // origin in it.
    OffsetRect(&part, origin.x, origin.y);
    // Clipping to the surface keeps the row copy inside `all`; a rectangle wholly outside gives
    // width or height 0 and an empty result.
    part.left = std::max<LONG>(part.left, 0);
    part.top = std::max<LONG>(part.top, 0);
    part.right = std::min<LONG>(part.right, all.width);
    part.bottom = std::min<LONG>(part.bottom, all.height);
    gf::Pixels px;
    px.width = std::max<int>(0, part.right - part.left);
    px.height = std::max<int>(0, part.bottom - part.top);
    px.bgra.resize(size_t(px.width) * px.height * 4);
    for (int y = 0; y < px.height; ++y)
    {
        const uint8_t* src = &all.bgra[(size_t(y + part.top) * all.width + part.left) * 4];
        std::copy(src, src + size_t(px.width) * 4, &px.bgra[size_t(y) * px.width * 4]);
    }
    return px;
}
} // namespace

gf::Pixels WindowPixels(HWND hwnd)
{
    RECT client{};
    if (!GetClientRect(hwnd, &client))
        return {};
    return SurfacePixels(hwnd, client);
}

gf::Pixels WholeWindowPixels(HWND hwnd)
{
    RECT window{};
    if (!GetWindowRect(hwnd, &window))
        return {};
    // The screen rectangle becomes client coordinates, so the frame's corner has negative values
    // that the origin offset later brings back to 0.
    MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&window), 2);
    return SurfacePixels(hwnd, window);
}
} // namespace gf::testing
