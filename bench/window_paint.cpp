// A full repaint of a 1920x1080 top-level window with 50 painted children,
// headless, and the same repaint followed by its SDL2 present on a private Xvfb
// whose screen is as large as the window; then one child repainted and
// presented alone.
#include "platform/display/Display.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "tests/support/Xvfb.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
LRESULT PaintProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = CreateSolidBrush(RGB((GetDlgCtrlID(hwnd) * 37) & 0xFF, 90, 160));
        FillRect(dc, &r, b);
        DeleteObject(b);
        MoveToEx(dc, 0, 0, nullptr);
        LineTo(dc, r.right, r.bottom);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

// The children are numbered from 1 in rows of ten; this one sits in the middle row.
constexpr int kMiddleChild = 23;

HWND MakeWindow()
{
    WNDCLASS wc{};
    wc.lpfnWndProc = PaintProc;
    wc.lpszClassName = u"GfBenchPaint";
    RegisterClass(&wc);
    HWND top = CreateWindowEx(0, u"GfBenchPaint", u"bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 1920,
                              1080, nullptr, nullptr, nullptr, nullptr);
    for (int i = 0; i < 50; ++i)
    {
        const int x = (i % 10) * 190 + 5, y = (i / 10) * 210 + 5;
        CreateWindowEx(0, u"GfBenchPaint", u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, x, y, 180, 200, top,
                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(i + 1)), nullptr, nullptr);
    }
    gf::testing::RunUntilIdle();
    return top;
}

void Repaint(HWND top)
{
    RedrawWindow(top, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void BM_RepaintHeadless(benchmark::State& state)
{
    HWND top = MakeWindow();
    for (auto _ : state)
        Repaint(top);
    DestroyWindow(top);
}
BENCHMARK(BM_RepaintHeadless)->Unit(benchmark::kMillisecond);

// Runs `frame` on the window shown by the SDL2 back end on a 1920x1080 Xvfb.
template <typename Frame>
void OnScreen(benchmark::State& state, Frame frame)
{
    Xvfb server("1920x1080x24");
    if (!server.Running())
    {
        state.SkipWithError("Xvfb could not be started");
        return;
    }
    ::setenv("DISPLAY", server.Name().c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        state.SkipWithError(error.c_str());
        return;
    }
    HWND top = MakeWindow();
    gf::display::Pump();
    for (auto _ : state)
    {
        frame(top);
        gf::display::Pump();
    }
    DestroyWindow(top);
    gf::display::Stop();
}

void BM_RepaintAndPresentXvfb(benchmark::State& state)
{
    OnScreen(state, Repaint);
}
BENCHMARK(BM_RepaintAndPresentXvfb)->Unit(benchmark::kMillisecond);

void BM_RepaintOneChildAndPresentXvfb(benchmark::State& state)
{
    OnScreen(state, [](HWND top) {
        InvalidateRect(GetDlgItem(top, kMiddleChild), nullptr, TRUE);
        UpdateWindow(top);
    });
}
BENCHMARK(BM_RepaintOneChildAndPresentXvfb)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
