// Device contexts over surfaces owned elsewhere (the window layer's surfaces).

#include "GdiTestSupport.h"
#include "platform/gdi/SurfaceDC.h"

#include <cairo.h>

namespace
{
TEST(GdiSurfaceDC, DrawsAtItsOriginInsideItsVisibleRegion)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 10);
    CRgn visible;
    // The region is 6 by 4 pixels and starts at the DC's own (0,0), wherever the origin puts that
    // on the surface.
    visible.CreateRectRgn(0, 0, 6, 4); // device coordinates
    // The origin (10,2) puts DC point (0,0) at surface pixel (10,2), so the visible region covers
    // surface pixels 10 to 15 across and 2 to 5 down.
    HDC dc = gf::CreateSurfaceDC(s, POINT{10, 2}, visible);
    ASSERT_NE(dc, nullptr);
    CRect box;
    // The clip box is reported in the DC's coordinates, not the surface's.
    EXPECT_EQ(::GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, CRect(0, 0, 6, 4));
    HBRUSH red = ::CreateSolidBrush(RGB(255, 0, 0));
    // The rectangle reaches far past the surface on every side, so only the visible region limits
    // where red lands.
    const RECT all{-50, -50, 50, 50};
    ::FillRect(dc, &all, red);
    ::DeleteObject(red);
    const gf::Pixels px = gf::ReadPixels(dc);
    EXPECT_EQ(px.width, 20);
    // Pixels (10,2) and (15,5) are the region's first and last pixels on the surface, and the
    // three checks after them are one pixel outside to the right, left and below.
    EXPECT_EQ(px.At(10, 2), RGB(255, 0, 0));
    EXPECT_EQ(px.At(15, 5), RGB(255, 0, 0));
    EXPECT_NE(px.At(16, 5), RGB(255, 0, 0));
    EXPECT_NE(px.At(9, 2), RGB(255, 0, 0));
    EXPECT_NE(px.At(10, 6), RGB(255, 0, 0));
    // Moving the origin moves later drawing; the surface stays referenced until DeleteDC.
    gf::SetSurfaceDCGeometry(dc, POINT{0, 0}, nullptr);
    ::SetPixel(dc, 0, 9, RGB(0, 0, 255));
    cairo_surface_destroy(s);
    // With origin (0,0) and no region the whole surface can be drawn on, so DC point (0,9) is
    // surface pixel (0,9).
    EXPECT_EQ(gf::ReadPixels(dc).At(0, 9), RGB(0, 0, 255));
    EXPECT_TRUE(::DeleteDC(dc));
    // A null surface gives no DC.
    EXPECT_EQ(gf::CreateSurfaceDC(nullptr, POINT{0, 0}, nullptr), nullptr);
}

TEST(GdiSurfaceDC, WindowDCsComeFromTheHooks)
{
    // These are static so the capture-less lambdas below can reach them.
    static cairo_surface_t* surface = nullptr;
    static int released;
    released = 0; // also when the test is repeated
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    gf::SetWindowDCHooks(
        [](HWND) {
            // Each GetDC makes a DC with origin (1,1), so the SetPixel at DC (0,0) below must land
            // on surface pixel (1,1).
            return gf::CreateSurfaceDC(surface, POINT{1, 1}, nullptr);
        },
        [](HWND, HDC dc)
        {
            ++released;
            // The test expects ReleaseDC to return what this hook returns, 1 for a deleted DC.
            return int(::DeleteDC(dc));
        });
    // The hooks ignore the window handle, so any value serves.
    HWND wnd = reinterpret_cast<HWND>(0x1234);
    HDC dc = ::GetDC(wnd);
    ASSERT_NE(dc, nullptr);
    ::SetPixel(dc, 0, 0, RGB(9, 8, 7));
    EXPECT_EQ(gf::ReadPixels(dc).At(1, 1), RGB(9, 8, 7));
    EXPECT_EQ(::ReleaseDC(wnd, dc), 1);
    EXPECT_EQ(released, 1);
    gf::SetWindowDCHooks(nullptr, nullptr);
    // With the hooks cleared, GetDC has no way to make a DC and returns null.
    EXPECT_EQ(::GetDC(wnd), nullptr);
    cairo_surface_destroy(surface);
}

TEST(GdiArc, ArcDrawsOnlyItsSweepCounterClockwise)
{
    Canvas c(21, 21);
    // From the right-most point to the top-most point: the upper-right quarter.
    c.dc().Arc(0, 0, 21, 21, 20, 10, 10, 0);
    // The ink box is the bounding box of every pixel that is not white.
    const CRect ink = c.InkBox(RGB(255, 255, 255));
    // The sweep from the right-most point to the top-most point stays in the upper-right quarter,
    // so no ink reaches left of the centre column or below the centre row.
    EXPECT_GE(ink.left, 9);
    EXPECT_LE(ink.bottom, 12);
    EXPECT_EQ(c.At(20, 8), RGB(0, 0, 0));
    EXPECT_EQ(c.At(12, 0), RGB(0, 0, 0));
}
} // namespace
