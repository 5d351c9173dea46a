// Drawing-layer hot paths: the halftone shrink of the workspace's off-screen
// surface, a photo drawn scaled into the preview, workspace-style shapes and text, and
// the per-call cost of small calls on several threads.

#include "imaging/QuickBitmap.h"
#include "platform/gdi/Gdi.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
struct Surface
{
    Surface(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        old = dc.SelectObject(&bmp);
    }
    ~Surface() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bmp;
    CBitmap* old;
};

// A 3000 x 2100 surface shrunk to a third with halftone stretching, as every workspace
// paint does.
void BM_WorkspaceShrink(benchmark::State& state)
{
    Surface big(3000, 2100), window(1000, 700);
    for (int i = 0; i < 40; ++i)
        big.dc.FillSolidRect(i * 70, (i * 37) % 2000, 120, 90, RGB(i * 5, 100, 200 - i * 4));
    window.dc.SetStretchBltMode(HALFTONE);
    for (auto _ : state)
        window.dc.StretchBlt(0, 0, 1000, 700, &big.dc, 0, 0, 3000, 2100, SRCCOPY);
}
BENCHMARK(BM_WorkspaceShrink)->Unit(benchmark::kMillisecond);

// A 24-megapixel image drawn into a 1200 x 800 preview with CQuickBitmap::Draw.
void BM_PhotoDrawScaled(benchmark::State& state)
{
    CQuickBitmap photo;
    photo.Create(6000, 4000);
    BYTE* p = photo.GetBits();
    for (size_t i = 0; i < size_t(6000) * 4000 * 4; ++i)
        p[i] = BYTE(i * 2654435761u >> 24);
    Surface view(1200, 800);
    for (auto _ : state)
        photo.Draw(&view.dc, 0, 0, 1200, 800);
}
BENCHMARK(BM_PhotoDrawScaled)->Unit(benchmark::kMillisecond);

// Object boxes as the workspace draws them at scale 3: rounded box with a wide pen,
// title text, sockets.
void BM_ObjectBoxes(benchmark::State& state)
{
    Surface s(3000, 2100);
    CFont font;
    font.CreateFont(-33, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, _T("Segoe UI"));
    CPen pen(PS_SOLID, 7, RGB(32, 32, 32));
    CBrush fill(RGB(180, 160, 150)), socket(RGB(130, 130, 130));
    s.dc.SelectObject(&font);
    s.dc.SelectObject(&pen);
    s.dc.SetBkMode(TRANSPARENT);
    for (auto _ : state)
    {
        for (int i = 0; i < 30; ++i)
        {
            const int x = (i % 6) * 480 + 30, y = (i / 6) * 400 + 30;
            s.dc.SelectObject(&fill);
            s.dc.RoundRect(x, y, x + 300, y + 180, 36, 36);
            CRect title(x + 9, y, x + 291, y + 48);
            s.dc.DrawText(CString(_T("Gaussian Blur")), &title,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
            s.dc.SelectObject(&socket);
            s.dc.Ellipse(x - 9, y + 81, x + 9, y + 99);
            s.dc.Ellipse(x + 291, y + 81, x + 309, y + 99);
        }
    }
    s.dc.SelectStockObject(BLACK_PEN);
    s.dc.SelectStockObject(WHITE_BRUSH);
}
BENCHMARK(BM_ObjectBoxes)->Unit(benchmark::kMillisecond);
// A font made, used for one caption and deleted, as the workspace does per text.
void BM_FontPerCaption(benchmark::State& state)
{
    Surface s(400, 100);
    s.dc.SetBkMode(TRANSPARENT);
    int i = 0;
    for (auto _ : state)
    {
        CFont font;
        font.CreateFont(-33 - (i++ % 3), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                        _T("Segoe UI"));
        CFont* old = s.dc.SelectObject(&font);
        CRect r(0, 0, 400, 100);
        s.dc.DrawText(CString(_T("Levels")), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        s.dc.SelectObject(old);
    }
}
BENCHMARK(BM_FontPerCaption)->Unit(benchmark::kMicrosecond);

// Small calls, each a handle lookup: pixels and stock-object selections on a device
// context per thread, with 1 and 4 threads sharing the handle table and stock objects.
void BM_SmallCalls(benchmark::State& state)
{
    Surface s(64, 64);
    for (auto _ : state)
        for (int i = 0; i < 64; ++i)
        {
            s.dc.SetPixelV(i, i, RGB(i, 0, 0));
            s.dc.SelectStockObject(i % 2 ? BLACK_PEN : WHITE_PEN);
        }
    state.SetItemsProcessed(state.iterations() * 128);
}
BENCHMARK(BM_SmallCalls)->Threads(1)->Threads(4)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
