/*
 * Gives pixel tests a memory DC holding a compatible bitmap of the chosen size, filled with a
 * background colour that defaults to white. Its readers take a fresh snapshot through
 * gf::ReadPixels on each call. If the current test has failed by the time a Canvas is destroyed,
 * the pixels are saved as an image named after the suite and test, and the path is printed. The
 * file also gives colour constants and gtest printers for CRect and CPoint.
 */
#pragma once
// A white memory canvas for pixel tests, dumped as PNG when a test fails.

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kBlack = RGB(0, 0, 0);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kBlue = RGB(0, 0, 255);

inline void PrintTo(const CRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const CPoint& p, std::ostream* os)
{
    *os << "(" << p.x << ", " << p.y << ")";
}

class Canvas
{
public:
    // The bitmap is made compatible with the memory DC and selected before the fill. m_old keeps
    // the DC's original bitmap so the destructor can put it back.
    Canvas(int w, int h, COLORREF background = RGB(255, 255, 255)) : m_w(w), m_h(h)
    {
        m_dc.CreateCompatibleDC(nullptr);
        m_bmp.CreateCompatibleBitmap(&m_dc, w, h);
        m_old = m_dc.SelectObject(&m_bmp);
        m_dc.FillSolidRect(0, 0, w, h, background);
    }
    ~Canvas()
    {
        // HasFailure counts every failure in the current test so far, including ones raised before
        // this canvas was built; the image is saved while the bitmap is still selected.
        if (::testing::Test::HasFailure())
        {
            const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
            const std::string path =
                gf::SaveFailureImage(Pixels(), std::string(info->test_suite_name()) + "." + info->name());
            if (!path.empty())
                std::cerr << "canvas written to " << path << "\n";
        }
        m_dc.SelectObject(m_old);
    }
    CDC& dc() { return m_dc; }
    CBitmap& bitmap() { return m_bmp; }
    // Each At call reads the whole canvas again, so loops over many pixels should call Pixels once
    // and use its At.
    gf::Pixels Pixels() const { return gf::ReadPixels(m_dc.m_hDC); }
    COLORREF At(int x, int y) const { return Pixels().At(x, y); }
    // Rows as text: '#' where the pixel has colour `ink`, '.' elsewhere.
    std::vector<std::string> Map(COLORREF ink) const
    {
        const gf::Pixels px = Pixels();
        std::vector<std::string> rows;
        for (int y = 0; y < px.height; ++y)
        {
            std::string r;
            for (int x = 0; x < px.width; ++x)
                r += px.At(x, y) == ink ? '#' : '.';
            rows.push_back(r);
        }
        return rows;
    }
    // Bounding box of pixels differing from `background`; empty when none.
    CRect InkBox(COLORREF background) const
    {
        const gf::Pixels px = Pixels();
        // The box starts inverted so the first ink pixel sets every edge; a single pixel at (4, 2)
        // gives (4, 2, 5, 3).
        CRect box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
        bool any = false;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (px.At(x, y) != background)
                {
                    any = true;
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
        return any ? box : CRect();
    }
    int w() const { return m_w; }
    int h() const { return m_h; }

private:
    int m_w, m_h;
    CDC m_dc;
    CBitmap m_bmp;
    CBitmap* m_old = nullptr;
};
