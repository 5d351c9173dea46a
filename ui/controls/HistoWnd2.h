#pragma once
// The red, green and blue histograms of an image as overlapping bars over a
// checkerboard (or, in hue mode, a hue rainbow), with the levels drawn on top.
// As a child window it paints its display picture; without a window it is a
// renderer whose display picture the flow objects copy into their icons.
//
// SetHistogram smooths the caller's red, green and blue counts in place: the
// callers read the smoothed counts back.

#include "imaging/QuickBitmap.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

class CHistoWnd2 : public CWnd
{
public:
    CHistoWnd2() = default;

    // A visible child (control id 123456); both pictures take the rectangle's size.
    BOOL Create(const RECT& rect, CWnd* parent);
    // Both pictures take this size (windowless use).
    void SetSize(int width, int height);
    // Stored only: the next render draws them.
    void SetLevels(int low, int high, int mid);
    // Keeps the four arrays (any may be null), smooths red, green and blue in
    // place over n bins, takes the maxima and renders.
    void SetHistogram(unsigned* red, unsigned* green, unsigned* blue, int* luma, int n);
    // Draws the bars into the work picture and the levels over a copy of it.
    void Render();

    unsigned* m_pRed = nullptr;
    unsigned* m_pGreen = nullptr;
    unsigned* m_pBlue = nullptr;
    int* m_pLuma = nullptr;
    CQuickBitmap m_bmpWork;
    CQuickBitmap m_bmpDisplay;
    int m_bHueMode = 0;
    // 0 all three bars strong; 1, 2, 3 red, green or blue strong and the
    // others light; 4 all light with their average darkened.
    int m_nDisplayMode = 0;
    int m_nLow = 0;
    int m_nHigh = 255;
    int m_nMid = 0;
    int m_nBins = 0;
    int m_nMax[4]{}; // red, green, blue, luma
    COLORREF m_crBackground = RGB(255, 255, 255);

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnSizeMessage(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void RenderBars();
    void RenderLevels();
};
