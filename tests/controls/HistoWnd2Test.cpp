#include "platform/gdi/Testing.h"
#include "ui/controls/HistoWnd2.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// B, G, R of a display pixel, rows counted from the bottom.
COLORREF HistoPixel(const CQuickBitmap& bmp, int c, int r)
{
    const BYTE* p = bmp.GetBits() + (static_cast<size_t>(r) * bmp.GetWidth() + c) * 4;
    return RGB(p[2], p[1], p[0]);
}

bool IsChecker(COLORREF c)
{
    return c == RGB(105, 105, 105) || c == RGB(113, 113, 113);
}

// Rows of column c covered by a red bar (red raised above the other channels).
int RedBarRows(const CQuickBitmap& bmp, int c)
{
    int rows = 0;
    for (int r = 0; r < bmp.GetHeight(); ++r)
    {
        const COLORREF p = HistoPixel(bmp, c, r);
        rows += GetRValue(p) > GetGValue(p);
    }
    return rows;
}

TEST(HistoWnd2, SmoothingRunsTwiceInPlaceOverTheCallersArrays)
{
    CHistoWnd2 histo;
    histo.SetSize(32, 20);
    std::vector<unsigned> red{0, 40, 0, 0, 100, 8, 0, 3};
    std::vector<unsigned> green{9, 0, 0, 0, 0, 0, 0, 0};
    std::vector<unsigned> blue(8, 0);
    histo.SetHistogram(red.data(), green.data(), blue.data(), nullptr, 8);
    // Each pass: every bin takes the mean with its right neighbour (not yet
    // smoothed), the last with its left, and the last populated bin short of
    // the end is averaged once more with its left neighbour.
    EXPECT_EQ(red, (std::vector<unsigned>{20, 10, 25, 52, 29, 3, 2, 2}));
    // A lone first bin averages with its right neighbour in each pass: 9, 4, 2, 1, 0.
    EXPECT_EQ(green, (std::vector<unsigned>(8, 0)));
    EXPECT_EQ(histo.m_nMax[0], 52);
    EXPECT_EQ(histo.m_nMax[1], 0);
    EXPECT_EQ(histo.m_nMax[2], 0);
    EXPECT_EQ(histo.m_nBins, 8);
}

TEST(HistoWnd2, EmptyCountsDrawTheBackgroundOnly)
{
    for (int mode = 0; mode <= 4; ++mode)
    {
        CHistoWnd2 histo;
        histo.SetSize(64, 40);
        histo.m_nDisplayMode = mode;
        std::vector<unsigned> red(255, 0), green(255, 0), blue(255, 0);
        histo.SetHistogram(red.data(), green.data(), blue.data(), nullptr, 255);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 64; ++c)
                ASSERT_TRUE(IsChecker(HistoPixel(histo.m_bmpDisplay, c, r))) << mode << " " << c << " " << r;
    }
}

TEST(HistoWnd2, FullLevelsDrawNoOverlayWhateverTheMidLevel)
{
    std::vector<unsigned> red(255, 30), green(255, 60), blue(255, 90);
    for (int mid : {0, 1, 128, 255})
    {
        CHistoWnd2 histo;
        histo.SetSize(50, 30);
        histo.SetLevels(0, 255, mid);
        histo.SetHistogram(red.data(), green.data(), blue.data(), nullptr, 255);
        const size_t bytes = 50 * 30 * 4;
        EXPECT_TRUE(std::equal(histo.m_bmpWork.GetBits(), histo.m_bmpWork.GetBits() + bytes,
                               histo.m_bmpDisplay.GetBits()))
            << mid;
    }
}

TEST(HistoWnd2, LevelsDarkenOutsideAndMarkTheMidColumn)
{
    std::vector<unsigned> none(255, 0);
    CHistoWnd2 histo;
    histo.SetSize(100, 10);
    histo.SetLevels(51, 204, 128);
    histo.SetHistogram(none.data(), none.data(), none.data(), nullptr, 255);
    // low 51 → column 20, high 204 → column 80; mid 128 → 128 / 255 × 60 + 20 = 50.
    for (int c : {0, 19, 81, 99})
        EXPECT_EQ(GetGValue(HistoPixel(histo.m_bmpDisplay, c, 5)), GetGValue(HistoPixel(histo.m_bmpWork, c, 5)) * 165 / 256)
            << c;
    for (int c : {20, 49, 80})
        EXPECT_EQ(HistoPixel(histo.m_bmpDisplay, c, 5), HistoPixel(histo.m_bmpWork, c, 5)) << c;
    EXPECT_EQ(GetRValue(HistoPixel(histo.m_bmpDisplay, 50, 5)), 255);
    EXPECT_EQ(GetGValue(HistoPixel(histo.m_bmpDisplay, 50, 5)), GetGValue(HistoPixel(histo.m_bmpWork, 50, 5)));
}

TEST(HistoWnd2, ColumnsPastTheLastBinShowTheLastBin)
{
    // Exactly 100 entries: the right-hand columns map beyond bin 99 and must
    // read bin 99, never the entry after it.
    std::vector<unsigned> red(100, 0);
    red[99] = 800; // smoothed to 500, the largest
    CHistoWnd2 histo;
    histo.SetSize(256, 50);
    histo.SetHistogram(red.data(), nullptr, nullptr, nullptr, 100);
    EXPECT_EQ(red[99], 500u);
    EXPECT_EQ(red[98], 250u);
    EXPECT_EQ(RedBarRows(histo.m_bmpDisplay, 255), 50) << "the full bar, its top row at height 49";
    EXPECT_EQ(RedBarRows(histo.m_bmpDisplay, 150), 50);
    EXPECT_EQ(RedBarRows(histo.m_bmpDisplay, 99), 26) << "bin 98: 250 / 500 × 50 = 25, top row included";
}

TEST(HistoWnd2, StrongBarsOfModeZeroAndAStrongRedOfModeOne)
{
    std::vector<unsigned> red(255, 100), green(255, 0), blue(255, 0);
    for (int mode : {0, 1})
    {
        CHistoWnd2 histo;
        histo.SetSize(16, 10);
        histo.m_nDisplayMode = mode;
        std::vector<unsigned> r = red, g = green, b = blue;
        histo.SetHistogram(r.data(), g.data(), b.data(), nullptr, 255);
        // Height 9 is clamped to H − 1: rows 0..8 inside, row 9 the top.
        const COLORREF top = HistoPixel(histo.m_bmpDisplay, 0, 9);
        const COLORREF inside = HistoPixel(histo.m_bmpDisplay, 0, 0);
        if (mode == 0)
        {
            EXPECT_EQ(top, RGB(64, 0, 0));
            EXPECT_TRUE(inside == RGB((105 * 155 + 25500) / 256, 105 * 155 / 256, 105 * 155 / 256) ||
                        inside == RGB((113 * 155 + 25500) / 256, 113 * 155 / 256, 113 * 155 / 256));
        }
        else
        {
            EXPECT_EQ(top, RGB(128, 0, 0));
            EXPECT_TRUE(inside == RGB((105 * 75 + 45900) / 256, 105 * 75 / 256, 105 * 75 / 256) ||
                        inside == RGB((113 * 75 + 45900) / 256, 113 * 75 / 256, 113 * 75 / 256));
        }
    }
}

TEST(HistoWnd2, HueModeDrawsARainbowGround)
{
    CHistoWnd2 histo;
    histo.m_bHueMode = 1;
    histo.SetSize(360, 4);
    histo.SetLevels(0, 0, 0);
    std::vector<unsigned> none(255, 0);
    histo.SetHistogram(none.data(), none.data(), none.data(), nullptr, 255);
    const COLORREF red = HistoPixel(histo.m_bmpDisplay, 0, 0);
    const COLORREF green = HistoPixel(histo.m_bmpDisplay, 120, 0);
    const COLORREF blue = HistoPixel(histo.m_bmpDisplay, 240, 0);
    EXPECT_GT(GetRValue(red), 200);
    EXPECT_LT(GetGValue(red), 120);
    EXPECT_GT(GetGValue(green), 200);
    EXPECT_LT(GetRValue(green), 120);
    EXPECT_GT(GetBValue(blue), 200);
    EXPECT_LT(GetGValue(blue), 120);
}
} // namespace
