// Shapes painted straight from their runs (fills, and solid 1-pixel outlines with or
// without a fill) against the same shapes painted through a mask: tiny, thin, large
// and cut shapes, every raster operation, several thread counts.

#include "GdiTestSupport.h"
#include "platform/gdi/ShapeRaster.h"
#include "tests/support/ThreadCounts.h"

#include <random>

namespace run_paint_test
{
namespace
{
constexpr int kW = 1103, kH = 771;

std::vector<uint8_t> Paint(bool runs)
{
    gf::gdi::g_paintRuns = runs;
    Canvas canvas(kW, kH, RGB(90, 100, 110));
    const HDC dc = canvas.dc().m_hDC;
    std::mt19937 rng(4242);
    const int rops[] = {R2_COPYPEN, R2_XORPEN, R2_NOTXORPEN, R2_NOT, R2_MERGEPEN};
    for (int i = 0; i < 300; ++i)
    {
        const int saved = SaveDC(dc);
        HPEN pen = rng() % 3 == 0 ? HPEN(GetStockObject(NULL_PEN))
                                  : CreatePen(rng() % 4 ? PS_SOLID : PS_INSIDEFRAME, 1, RGB(rng() % 256, 30, 200));
        HBRUSH brush = rng() % 4 == 0 ? HBRUSH(GetStockObject(NULL_BRUSH))
                                      : CreateSolidBrush(RGB(rng() % 256, rng() % 256, 60));
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        SetROP2(dc, rops[rng() % 5]);
        if (rng() % 5 == 0)
            IntersectClipRect(dc, int(rng() % kW), int(rng() % kH), int(rng() % kW), int(rng() % kH));
        const int l = int(rng() % (kW + 100)) - 50, t = int(rng() % (kH + 100)) - 50;
        // Mostly small and thin shapes, now and then one over most of the canvas.
        const int size = rng() % 12 == 0 ? 900 : rng() % 3 == 0 ? 4 : 120;
        const int w = int(rng() % unsigned(size)), h = int(rng() % unsigned(size));
        switch (rng() % 4)
        {
        case 0:
            Rectangle(dc, l, t, l + w, t + h);
            break;
        case 1:
            RoundRect(dc, l, t, l + w, t + h, int(rng() % 80), int(rng() % 80));
            break;
        case 2:
            Ellipse(dc, l, t, l + w, t + h);
            break;
        default:
            Pie(dc, l, t, l + w, t + h, l, t, l + w, t + h / 2);
            break;
        }
        RestoreDC(dc, saved);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    gf::gdi::g_paintRuns = true;
    return canvas.Pixels().bgra;
}

TEST(RunPaint, ShapesFromRunsGiveTheBytesOfMaskPainting)
{
    const std::vector<uint8_t> masked = Paint(false);
    ExpectSameBytesForEveryThreadCount("runs", [] { return Paint(true); });
    EXPECT_TRUE(Paint(true) == masked);
}
} // namespace
} // namespace run_paint_test
