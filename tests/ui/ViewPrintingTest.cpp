// A view's screen picture on a printer's page: scaled to the printable width with its aspect
// kept, from the printable area's top-left corner, or to the printable height where the width
// would run it off the page.
#include "platform/gdi/DC.h"
#include "platform/gdi/PrinterDC.h"
#include "platform/ui/Print.h"
#include "platform/ui/Testing.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cairo.h>

namespace
{
// Red over the left half of its client area, blue over the right.
class HalvesView : public CView
{
public:
    void OnDraw(CDC* dc) override
    {
        RECT r{};
        GetClientRect(&r);
        const RECT left{0, 0, r.right / 2, r.bottom}, right{r.right / 2, 0, r.right, r.bottom};
        dc->FillSolidRect(&left, RGB(255, 0, 0));
        dc->FillSolidRect(&right, RGB(0, 0, 255));
    }
};

// The RGB of a printed pixel, 0xRRGGBB.
uint32_t PrintedAt(cairo_surface_t* s, int x, int y)
{
    const unsigned char* row = cairo_image_surface_get_data(s) + size_t(y) * cairo_image_surface_get_stride(s);
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}
} // namespace

TEST(ViewPrinting, TheScreenPictureFillsThePrintableWidthOrElseItsHeight)
{
    // A4 at 100 dpi with 5 mm side and 10 mm top and bottom margins: 787 x 1091 dots printable.
    gf::PrinterPage sheet;
    sheet.dpi = 100;
    sheet.leftMm = sheet.rightMm = 5.0;
    sheet.topMm = sheet.bottomMm = 10.0;
    struct Case
    {
        const char* name;
        int w, h;       // the view's client area
        int pw, ph;     // its picture on the page
    };
    const Case cases[] = {
        {"wider than the page", 200, 100, 787, 394},   // 100 x 787 / 200, rounded
        {"as the page", 787, 1091, 787, 1091},         // one dot a pixel
        {"taller than the page", 60, 200, 327, 1091},  // 60 x 1091 / 200, rounded
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        HalvesView view;
        ASSERT_TRUE(view.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, c.w, c.h}, nullptr, 0));
        gf::testing::RunUntilIdle();
        HDC printer = gf::CreatePrinterDC(sheet);
        ASSERT_NE(printer, nullptr);
        const int width = ::GetDeviceCaps(printer, HORZRES), height = ::GetDeviceCaps(printer, VERTRES);
        ASSERT_EQ(width, 787);
        ASSERT_EQ(height, 1091);
        {
            CDC dc;
            dc.Attach(printer);
            CPrintInfo info;
            info.m_rectDraw.SetRect(0, 0, width, height);
            view.PrintScreenPicture(&dc, &info);
            dc.Detach();
        }
        cairo_surface_t* page = gf::PrinterSurface(printer);
        ASSERT_NE(page, nullptr);
        // Red and blue halves from the corner to the picture's far edges.
        for (int y : {1, c.ph / 2, c.ph - 2})
        {
            EXPECT_EQ(PrintedAt(page, 1, y), 0xFF0000u) << y;
            EXPECT_EQ(PrintedAt(page, c.pw / 2 - 3, y), 0xFF0000u) << y;
            EXPECT_EQ(PrintedAt(page, c.pw / 2 + 3, y), 0x0000FFu) << y;
            EXPECT_EQ(PrintedAt(page, c.pw - 2, y), 0x0000FFu) << y;
        }
        // White paper beyond them.
        if (c.pw + 1 < width)
        {
            EXPECT_EQ(PrintedAt(page, c.pw + 1, c.ph / 2), 0xFFFFFFu);
        }
        if (c.ph + 1 < height)
        {
            EXPECT_EQ(PrintedAt(page, c.pw / 2, c.ph + 1), 0xFFFFFFu);
        }
        ::DeleteDC(printer);
        view.DestroyWindow();
    }
}
