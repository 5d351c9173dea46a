#pragma once
// CBlackCommandBarsTheme: the dark look of the menu bar, the toolbars, the dock
// strips they lie in and (through the status-bar look it owns) the status bar.
// The main frame makes it the toolkit's paint manager for all command bars.
// Everything not overridden here is the toolkit's drawing, in the colours set here.

#include "platform/toolkit/PaintManager.h"
#include "platform/ui/ImageList.h"
#include "ui/controls/BlackStatusBarTheme.h"

#include <cstdint>
#include <memory>

class CBlackCommandBarsTheme : public CPaintManager
{
public:
    CBlackCommandBarsTheme();
    ~CBlackCommandBarsTheme() override;

    void PaintBarBackground(HDC dc, CCommandBar* bar) override;
    CSize PaintGripper(HDC dc, CCommandBar* bar, BOOL draw) override;
    CSize PaintSeparator(HDC dc, CCommandBar* bar, CBarControl* control, BOOL draw) override;
    void PaintDockArea(HDC dc, const RECT& rect) override;
    void RefreshMetrics() override;
    // The colour refresh: the base's, then this theme's colours and the ball glyph.
    virtual void ApplyColors();
    CSize PaintSpecialButton(HDC dc, SpecialButton kind, CBarControl* control, CCommandBar* bar, BOOL draw,
                             const RECT& rect) override;
    CRect GetBarMargins(CCommandBar* bar) override;
    // The 9-pixel strip element (size (0, 9)); highlighted in the hot colours.
    virtual CSize PaintStripElement(HDC dc, const RECT& rect, BOOL highlighted, BOOL draw);
    void FillPanelRect(HDC dc, const RECT& rect, BOOL panel) override;

    void PaintStatusBarBackground(HDC dc, const RECT& rect) override;
    void PaintStatusPaneBorder(HDC dc, const RECT& rect) override;
    void PaintSizeGripper(HDC dc, const RECT& rect) override;

    CBlackStatusBarTheme* GetStatusBarTheme() const { return m_statusBar.get(); }
    // The ball glyph's list (image 0), rebuilt by every colour refresh.
    CImageList& GetGlyphList() { return m_glyphs; }

    // The ball glyph's shades: row y, column x; 255 is transparent, higher is lighter.
    static const uint8_t kBallShades[16][16];
    static constexpr COLORREF kBallDark = RGB(129, 169, 226);
    static constexpr COLORREF kBallLight = RGB(227, 239, 254);
    // Transparent in the ball glyph's picture.
    static constexpr COLORREF kBallMask = RGB(0, 255, 0);
    // The colour of one shade.
    static COLORREF BallColor(uint8_t shade);
    // The 16 x 16 picture of the ball, transparent pixels pure green (the caller owns it).
    static HBITMAP MakeBallBitmap();
    // Removes the four corner pixels of rect from the DC's clip region.
    static void ExcludeCorners(HDC dc, const RECT& rect);

    // The colour-table entries this theme writes, in the order it writes them.
    static const int kTableOrder[14];

protected:
    // Writes the 14 colour-table entries in their order; 38 and 40 are the callers'.
    template <typename Setter>
    static void WriteTable(Setter set, COLORREF entry38, COLORREF entry40);
    friend class CBlackDockingPaneTheme;

    void BuildBallGlyph();
    void PaintOverflowGlyph(HDC dc, CCommandBar* bar, const RECT& rect, COLORREF colour);
    bool IsMenuBar(CCommandBar* bar) const;

private:
    std::unique_ptr<CBlackStatusBarTheme> m_statusBar;
    CImageList m_glyphs;
    COLORREF m_frameA = 0, m_frameB = 0;
    COLORREF m_panelA = 0, m_panelB = 0;
    COLORREF m_line = 0;
    COLORREF m_caption = 0;
    COLORREF m_button1 = 0, m_button2 = 0;
    COLORREF m_fill1 = 0, m_fill2 = 0;
    bool m_constructed = false;
};

template <typename Setter>
void CBlackCommandBarsTheme::WriteTable(Setter set, COLORREF entry38, COLORREF entry40)
{
    const COLORREF navy = RGB(0, 0, 128), sky = RGB(124, 191, 255), ink = RGB(19, 20, 23);
    const struct
    {
        int entry;
        COLORREF colour;
    } table[14] = {{44, RGB(255, 255, 255)}, {38, entry38},       {39, ink},  {40, entry40},
                   {41, RGB(80, 85, 100)},   {43, ink},           {31, RGB(85, 152, 233)},
                   {32, navy},               {50, navy},          {37, navy}, {33, sky},
                   {36, sky},                {30, RGB(158, 190, 245)}, {47, RGB(0, 0, 0)}};
    for (const auto& e : table)
        set(e.entry, e.colour);
}
