/*
 * Checks the shared drawing helpers against pixels read back from a white memory DC. MixColor
 * mixes each channel by a weight, DrawGradient paints lines stepping from one colour to another,
 * and DrawDisc fills a disc that must be symmetric and identical to the workspace's PaintDisc.
 * DrawGradient must stay inside the clip box. CMemDC2 draws into an off-screen bitmap using the
 * target's coordinates and copies only its rectangle back when it is destroyed. A kept bitmap is
 * reused while the size matches and replaced otherwise, and over a printing DC drawing goes
 * straight to the target.
 */
#include "flow/WorkspaceServices.h"
#include "platform/gdi/Testing.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include <gtest/gtest.h>

namespace
{
TEST(MixColor, WeighsEachChannelAndTruncates)
{
    struct Case
    {
        COLORREF a, b;
        float weight;
        COLORREF want;
    };
    // Each channel is a × weight + b × (1 − weight), truncated: at 0.3, red 10 × 0.3 + 20 × 0.7 =
    // 17, green 34, blue 51; 0.5 between white and black gives 127.5, so 127. The last case shows
    // results above 255 are held there.
    const Case cases[] = {
        {RGB(200, 100, 0), RGB(0, 0, 100), 1.0f, RGB(200, 100, 0)},
        {RGB(200, 100, 0), RGB(0, 0, 100), 0.0f, RGB(0, 0, 100)},
        {RGB(255, 255, 255), RGB(0, 0, 0), 0.5f, RGB(127, 127, 127)},
        {RGB(10, 20, 30), RGB(20, 40, 60), 0.3f, RGB(17, 34, 51)},
        {RGB(255, 255, 255), RGB(255, 255, 255), 1.5f, RGB(255, 255, 255)}, // at most 255
    };
    for (const Case& c : cases)
        EXPECT_EQ(MixColor(c.a, c.b, c.weight), c.want) << c.weight;
}

// The destructor restores the previously selected object before the bitmap member is destroyed.
struct Canvas
{
    Canvas(int w, int h)
    {
        dc.CreateCompatibleDC(nullptr);
        bitmap.Attach(CreateCompatibleBitmap(dc.m_hDC, w, h));
        old = dc.SelectObject(static_cast<HGDIOBJ>(bitmap.m_hObject));
        dc.FillSolidRect(0, 0, w, h, RGB(255, 255, 255));
    }
    ~Canvas() { dc.SelectObject(old); }
    CDC dc;
    CBitmap bitmap;
    HGDIOBJ old;
};

TEST(DrawGradient, FirstLineIsFromAndLinesStepTowardsTo)
{
    Canvas c(10, 10);
    // The last argument picks the direction: 1 steps across columns, 0 down rows. Column 1 of a
    // 4-wide rectangle weighs the first colour by 0.75, so 200 × 0.25 = 50; column 3 gives 150.
    DrawGradient(&c.dc, RECT{0, 0, 4, 10}, RGB(0, 0, 0), RGB(200, 200, 200), 1);
    DrawGradient(&c.dc, RECT{5, 0, 10, 5}, RGB(100, 0, 0), RGB(0, 0, 100), 0);
    const gf::Pixels px = gf::ReadPixels(c.dc.m_hDC);
    // Columns: weight 1 − x / 4.
    EXPECT_EQ(px.At(0, 5), RGB(0, 0, 0));
    EXPECT_EQ(px.At(1, 5), RGB(50, 50, 50));
    EXPECT_EQ(px.At(3, 9), RGB(150, 150, 150));
    EXPECT_EQ(px.At(4, 5), RGB(255, 255, 255)) << "nothing outside the rectangle";
    // Rows: weight 1 − y / 5.
    EXPECT_EQ(px.At(5, 0), RGB(100, 0, 0));
    EXPECT_EQ(px.At(9, 4), RGB(19, 0, 80)) << "1 − 4 / 5 in single precision is just under 0.2";
    EXPECT_EQ(px.At(7, 5), RGB(255, 255, 255));
}

TEST(DrawDisc, FillsASymmetricDiscInsideItsSquare)
{
    // Sizes cover one pixel, even and odd diameters.
    for (const int d : {1, 2, 5, 8, 15})
    {
        Canvas c(40, 40);
        DrawDisc(&c.dc, d, 20, 20, RGB(10, 20, 30));
        const gf::Pixels px = gf::ReadPixels(c.dc.m_hDC);
        // The disc's square starts half the diameter up and left of the centre: for d 5 it covers
        // 18 to 22.
        const int left = 20 - d / 2, top = 20 - d / 2;
        int filled = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
            {
                const bool on = px.At(x, y) == RGB(10, 20, 30);
                const bool inSquare = x >= left && x < left + d && y >= top && y < top + d;
                filled += on;
                EXPECT_TRUE(!on || inSquare) << d << " at " << x << "," << y;
                if (inSquare)
                {
                    // Mirrored across both axes and the diagonal of the square.
                    const int mx = 2 * left + d - 1 - x, my = 2 * top + d - 1 - y;
                    EXPECT_EQ(on, px.At(mx, y) == RGB(10, 20, 30)) << d;
                    EXPECT_EQ(on, px.At(x, my) == RGB(10, 20, 30)) << d;
                    // The transposed pixel inside the square must match, the mirror across the
                    // diagonal.
                    EXPECT_EQ(on, px.At(left + (y - top), top + (x - left)) == RGB(10, 20, 30)) << d;
                }
            }
        // The middle row spans the whole square; the area is near pi d^2 / 4.
        EXPECT_EQ(px.At(left, top + d / 2), RGB(10, 20, 30)) << d;
        EXPECT_EQ(px.At(left + d - 1, top + d / 2), RGB(10, 20, 30)) << d;
        // Tolerance grows with the diameter: for d 15 the area must lie within 16 of 176.7.
        EXPECT_NEAR(filled, 3.14159 * d * d / 4, d + 1.0) << d;
    }
}

// Both helpers are given the same arguments and must produce byte-identical canvases.
TEST(DrawDisc, IsTheDiscOfTheWorkspaceDrawing)
{
    Canvas themed(40, 40), workspace(40, 40);
    DrawDisc(&themed.dc, 15, 20, 18, RGB(82, 92, 231));
    PaintDisc(&workspace.dc, 15, 20, 18, RGB(82, 92, 231));
    const gf::Pixels a = gf::ReadPixels(themed.dc.m_hDC), b = gf::ReadPixels(workspace.dc.m_hDC);
    EXPECT_EQ(a.bgra, b.bgra);
    EXPECT_EQ(b.At(20, 18), RGB(82, 92, 231));
}

TEST(DrawGradient, StaysInsideTheClipBox)
{
    Canvas c(10, 10);
    // Clipping to the top two rows means a gradient over the whole canvas may only touch rows 0
    // and 1.
    c.dc.IntersectClipRect(0, 0, 10, 2);
    DrawGradient(&c.dc, RECT{0, 0, 10, 10}, RGB(0, 0, 0), RGB(0, 0, 0), 0);
    const gf::Pixels px = gf::ReadPixels(c.dc.m_hDC);
    EXPECT_EQ(px.At(5, 1), RGB(0, 0, 0));
    EXPECT_EQ(px.At(5, 2), RGB(255, 255, 255));
}

TEST(MemDC2, DrawsOffScreenInTheTargetsCoordinatesAndCopiesBack)
{
    Canvas c(20, 20);
    {
        CMemDC2 mem(&c.dc, RECT{5, 5, 15, 15});
        // The fill uses the target's coordinates and covers the whole buffer, but only the 10 × 10
        // rectangle will reach the target.
        mem.FillSolidRect(0, 0, 20, 20, RGB(0, 0, 255));
        EXPECT_EQ(gf::ReadPixels(c.dc.m_hDC).At(10, 10), RGB(255, 255, 255)) << "not yet on the target";
        CSmartPen pen(&mem, PS_SOLID, 1, RGB(255, 0, 0));
        mem.MoveTo(5, 10);
        mem.LineTo(15, 10);
    }
    const gf::Pixels px = gf::ReadPixels(c.dc.m_hDC);
    // Inside the rectangle, away from the line at row 10, the copied fill shows.
    EXPECT_EQ(px.At(10, 12), RGB(0, 0, 255));
    EXPECT_EQ(px.At(10, 10), RGB(255, 0, 0));
    // Right and bottom edges are exclusive, so (15, 15) lies just outside.
    EXPECT_EQ(px.At(4, 4), RGB(255, 255, 255)) << "only the rectangle is copied";
    EXPECT_EQ(px.At(15, 15), RGB(255, 255, 255));
}

TEST(MemDC2, AKeptBitmapServesEveryPaintOfItsSizeAndIsRemadeForAnother)
{
    Canvas c(80, 60);
    const size_t objectsBefore = gf::CountGdiObjects();
    CBitmap keep;
    // Each paint fills `part` of its rectangle only, so the rest shows what the bitmap
    // held: the last paint's pixels when kept, opaque black when made anew.
    struct Step
    {
        RECT rect;
        RECT part;
        COLORREF colour;
        bool remade;
        // A bitmap made anew starts opaque black, while a kept one still holds the earlier paint's
        // blue.
        COLORREF rest; // at the rectangle's bottom-right pixel, outside `part`
    } steps[] = {
        {{0, 0, 40, 30}, {0, 0, 40, 30}, RGB(0, 0, 255), true, RGB(0, 0, 255)},
        {{0, 0, 40, 30}, {0, 0, 10, 10}, RGB(255, 0, 0), false, RGB(0, 0, 255)},
        {{10, 20, 50, 50}, {10, 20, 20, 30}, RGB(0, 255, 0), false, RGB(0, 0, 255)}, // same size, moved
        {{10, 20, 70, 50}, {10, 20, 20, 30}, RGB(0, 255, 0), true, RGB(0, 0, 0)},
        {{50, 45, 70, 55}, {50, 45, 55, 50}, RGB(255, 255, 0), true, RGB(0, 0, 0)},
    };
    HGDIOBJ last = nullptr;
    for (const Step& k : steps)
    {
        {
            CMemDC2 mem(&c.dc, k.rect, keep);
            mem.FillSolidRect(&k.part, k.colour);
        }
        ASSERT_NE(keep.m_hObject, nullptr);
        // The handle changes only when the size differs: the 40 × 30 rectangle moved to (10, 20)
        // keeps it, 60 × 30 and 20 × 10 replace it.
        EXPECT_EQ(keep.m_hObject != last, k.remade) << k.rect.left << "," << k.rect.right;
        last = keep.m_hObject;
        BITMAP bm{};
        ASSERT_NE(keep.GetBitmap(&bm), 0);
        EXPECT_EQ(bm.bmWidth, k.rect.right - k.rect.left);
        EXPECT_EQ(bm.bmHeight, k.rect.bottom - k.rect.top);
        const gf::Pixels px = gf::ReadPixels(c.dc.m_hDC);
        EXPECT_EQ(px.At(k.part.left, k.part.top), k.colour);
        EXPECT_EQ(px.At(k.rect.right - 1, k.rect.bottom - 1), k.rest) << k.rect.left << "," << k.rect.right;
        // The pixel just past the rectangle's bottom-right corner must stay white.
        EXPECT_EQ(px.At(k.rect.right, k.rect.bottom), RGB(255, 255, 255)) << "only the rectangle is copied";
    }
    // Only the kept bitmap outlives the paints: each one it replaced was deleted.
    EXPECT_EQ(gf::CountGdiObjects(), objectsBefore + 1);
    keep.DeleteObject();
    EXPECT_EQ(gf::CountGdiObjects(), objectsBefore);
}

// A printing target: drawing goes straight into it.
class PrintingDC : public CDC
{
public:
    // Reporting printing is all it takes for CMemDC2 to skip the off-screen bitmap.
    BOOL IsPrinting() const override { return TRUE; }
};

TEST(MemDC2, OverAPrintingDCDrawsStraightIntoIt)
{
    Canvas c(8, 8);
    PrintingDC printer;
    // The printer object borrows the canvas's DC handle.
    printer.m_hDC = c.dc.m_hDC;
    {
        CMemDC2 mem(&printer, RECT{0, 0, 8, 8});
        // No buffer is made: the memory DC draws through the target's own handle.
        EXPECT_EQ(mem.m_hDC, c.dc.m_hDC);
        mem.FillSolidRect(0, 0, 2, 2, RGB(0, 255, 0));
    }
    EXPECT_EQ(gf::ReadPixels(c.dc.m_hDC).At(1, 1), RGB(0, 255, 0));
    // Dropping the borrowed handle leaves the canvas as its only holder when the printer object is
    // destroyed.
    printer.m_hDC = nullptr;
}
} // namespace
