// Wide and styled pens: strokes kept from one shape and reused for the same shape
// elsewhere give the bytes of stroking every shape afresh, at whole-pixel moves,
// under window origins and clips that cut the shapes.

#include "GdiTestSupport.h"
#include "platform/gdi/ShapeRaster.h"

#include <random>

namespace kept_stroke_test
{
namespace
{
constexpr int kW = 701, kH = 523;

struct PenCase
{
    int style;
    int width;
};
constexpr PenCase kPens[] = {
    {PS_SOLID, 2},
    {PS_SOLID, 7},
    {PS_SOLID, 15},
    {PS_SOLID | PS_ENDCAP_SQUARE | PS_JOIN_BEVEL, 5},
    {PS_SOLID | PS_ENDCAP_FLAT | PS_JOIN_MITER, 9},
    {PS_DASH, 4},
    {PS_DASHDOTDOT, 3},
};

// Every pen on a few shapes, each drawn at many places (so that kept strokes are
// met again), some clipped and some under a moved window origin.
std::vector<uint8_t> Paint(bool keep)
{
    gf::gdi::g_keepStrokes = keep;
    Canvas canvas(kW, kH);
    const HDC dc = canvas.dc().m_hDC;
    std::mt19937 rng(77);
    for (const PenCase& pc : kPens)
    {
        HPEN pen = CreatePen(pc.style, pc.width, RGB(20, 40 + pc.width * 10, 90));
        HBRUSH brush = CreateSolidBrush(RGB(200, 180, pc.width * 15));
        SelectObject(dc, pen);
        SelectObject(dc, brush);
        const POINT star[] = {{0, 0}, {40, 10}, {13, 33}, {25, -12}, {50, 35}};
        for (int i = 0; i < 12; ++i)
        {
            const int saved = SaveDC(dc);
            const int x = int(rng() % (kW - 60)) - 10, y = int(rng() % (kH - 60)) - 10;
            if (i % 4 == 1)
                IntersectClipRect(dc, x + 5, y + 3, x + 40, y + 20);
            if (i % 3 == 2)
                SetWindowOrgEx(dc, -3, 7, nullptr);
            RoundRect(dc, x, y, x + 53, y + 31, 14, 12);
            Ellipse(dc, x + 5, y + 32, x + 23, y + 50);
            POINT pts[5];
            for (int k = 0; k < 5; ++k)
                pts[k] = POINT{star[k].x + x, star[k].y + y + 10};
            if (i % 2)
                Polygon(dc, pts, 5);
            else
                Polyline(dc, pts, 5);
            RestoreDC(dc, saved);
        }
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(WHITE_BRUSH));
        DeleteObject(pen);
        DeleteObject(brush);
    }
    gf::gdi::g_keepStrokes = true;
    return canvas.Pixels().bgra;
}

TEST(KeptStroke, ReusedStrokesGiveTheBytesOfFreshOnes)
{
    const std::vector<uint8_t> fresh = Paint(false);
    EXPECT_TRUE(Paint(true) == fresh);
    EXPECT_TRUE(Paint(true) == fresh) << "strokes kept by the previous paint";
}
} // namespace
} // namespace kept_stroke_test
