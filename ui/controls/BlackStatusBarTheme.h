#pragma once
// CBlackStatusBarTheme: the dark look of the status bar. The toolkit draws the
// status bar through the command-bar paint manager, so this look is created and
// owned by CBlackCommandBarsTheme, which hands the status-bar elements to it.

#include "platform/gdi/Win32Gdi.h"

class CBlackStatusBarTheme
{
public:
    CBlackStatusBarTheme();
    virtual ~CBlackStatusBarTheme() = default;

    // The bar filled with the background colour, its top pixel row in the top-line colour.
    virtual void PaintBackground(HDC dc, const RECT& rect);
    // A 1-pixel frame in the border colour.
    virtual void PaintPaneBorder(HDC dc, const RECT& rect);
    // The dotted size gripper in the border colour, with a copy in the top-line colour one pixel off.
    virtual void PaintSizeGripper(HDC dc, const RECT& rect);
    // Sets the colours (they are constants: a refresh lands on the same ones).
    virtual void ApplyColors();

    COLORREF GetBackColor() const { return m_back; }
    COLORREF GetTopLineColor() const { return m_topLine; }
    COLORREF GetBorderColor() const { return m_border; }
    COLORREF GetTextColor() const { return m_text; }

private:
    COLORREF m_back = 0;
    COLORREF m_topLine = 0;
    COLORREF m_border = 0;
    COLORREF m_light = 0; // the two further settings: light and dark ink
    COLORREF m_text = 0;
};
