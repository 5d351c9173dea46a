// Device contexts on several threads at once: each draws the same picture.

#include "GdiTestSupport.h"

#include <thread>

namespace
{
std::vector<uint8_t> Picture(int variant)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 60, 30);
    CBitmap* old = dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 60, 30, RGB(255, 255, 255));
    CFont font;
    font.CreateFont(-12 - variant % 2, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, _T("Tahoma"));
    CFont* oldFont = dc.SelectObject(&font);
    CPen pen(PS_DOT, 3, RGB(0, 0, 200));
    CPen* oldPen = dc.SelectObject(&pen);
    dc.Ellipse(2, 2, 40, 28);
    CRect r(0, 0, 60, 30);
    dc.DrawText(CString(_T("Busy")), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    std::vector<uint8_t> px = gf::ReadPixels(dc.m_hDC).bgra;
    dc.SelectObject(old);
    return px;
}

TEST(GdiThreads, ParallelDrawingGivesTheSamePixels)
{
    const std::vector<uint8_t> expect[2] = {Picture(0), Picture(1)};
    std::vector<std::thread> pool;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        pool.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 20; ++i)
                    if (Picture(t + i) != expect[(t + i) % 2])
                        ++mismatches;
            });
    for (std::thread& th : pool)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}
} // namespace
