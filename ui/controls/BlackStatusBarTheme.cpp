// The dark status bar.

#include "ui/controls/BlackStatusBarTheme.h"

#include "platform/toolkit/PaintManager.h"
#include "ui/controls/Palette.h"

// Qualified, so the constructor sets this class's own colours directly rather than through a
// virtual call.
CBlackStatusBarTheme::CBlackStatusBarTheme()
{
    CBlackStatusBarTheme::ApplyColors();
}

void CBlackStatusBarTheme::ApplyColors()
{
    m_back = gf::theme::kFrame;
    m_topLine = RGB(84, 191, 255);
    m_border = RGB(64, 64, 64);
    m_light = RGB(255, 255, 255);
    m_text = RGB(0, 0, 0);
}

void CBlackStatusBarTheme::PaintBackground(HDC dc, const RECT& rect)
{
    CPaintManager::FillSolid(dc, rect, m_back);
    // Drawn after the fill, so this one-pixel strip along rect.top lies over the background.
    CPaintManager::FillSolid(dc, RECT{rect.left, rect.top, rect.right, rect.top + 1}, m_topLine);
}

void CBlackStatusBarTheme::PaintPaneBorder(HDC dc, const RECT& rect)
{
    CPaintManager::Frame(dc, rect, m_border);
}

void CBlackStatusBarTheme::PaintSizeGripper(HDC dc, const RECT& rect)
{
    // Three diagonal rows of squares; the light copy first, so the dark one lies on it.
    for (int pass = 0; pass < 2; ++pass)
    {
        const COLORREF colour = pass == 0 ? m_topLine : m_border;
        const int off = pass == 0 ? 1 : 0;
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k <= row; ++k)
            {
                // Row 0 is the single corner square at (right−6, bottom−6). Row 2 holds three
                // squares along the anti-diagonal, from (right−14, bottom−6) to (right−6,
                // bottom−14), on a 4-pixel pitch.
                const int x = rect.right - 6 - 4 * (row - k) + off;
                const int y = rect.bottom - 6 - 4 * k + off;
                CPaintManager::FillSolid(dc, RECT{x, y, x + 2, y + 2}, colour);
            }
    }
}
