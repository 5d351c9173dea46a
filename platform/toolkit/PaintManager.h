#pragma once
// CPaintManager: how the command bars (menu bar, toolbars, pop-up menus), the
// dock strips and the status bar look. The bars draw nothing themselves: they
// ask the current paint manager for every element, so a theme derives from this
// class, overrides what it draws differently and sets its colours, and is made
// current with CCommandBars::SetPaintManager. This class is the plain look.
//
// Colours live in a numbered table (GetColor / SetColor) whose entries the
// plain drawing reads, named below; RefreshMetrics fills it and runs again
// whenever the toolkit refreshes its metrics, so a theme that overrides it calls
// the base first and then sets its own entries. The constructor runs this
// class's RefreshMetrics only; a theme calls its own from its constructor.
//
// What a theme can change, element by element:
// - bars: PaintBarBackground (the bar and its dock strip, through PaintDockArea
//   and FillPanelRect), PaintGripper (also a floating bar's caption),
//   PaintSeparator, PaintButton, PaintSpecialButton (the overflow button),
//   GetBarMargins, the sizes (GetButtonSize...) and the fonts;
// - pop-up menus: their colours (GetPopupLook; CCommandBars::RedrawCommandBars
//   hands them on), their icons come from CImageManager;
// - the status bar: PaintStatusBarBackground, PaintStatusPaneBorder,
//   PaintStatusPaneText, PaintSizeGripper (a theme's status-bar look lives in the
//   same object, so it is created and dropped with the command-bar theme);
// - docking panes have their own theme, CDockingPaneTheme.
// Recoloured toolbar pictures are handed to CImageManager::SetIcons(HBITMAP, ...).

#include "platform/base/Geometry.h"
#include "platform/base/String.h"
#include "platform/gdi/Win32Gdi.h"

#include <array>

class CCommandBar;
class CBarControl;

// Colour-table entries read by the plain drawing.
enum BarColor
{
    COLOR_BAR_SHADOW = 20,         // glyph shadow (overflow button)
    COLOR_HIGHLIGHT = 30,          // a hot button's fill
    COLOR_HIGHLIGHT_CHECKED = 31,  // a hot checked button's fill; hot overflow button
    COLOR_HIGHLIGHT_BORDER = 32,   // a hot or pressed button's frame
    COLOR_HIGHLIGHT_PUSHED = 33,   // a pressed button's fill
    COLOR_HIGHLIGHT_CHECKED_BORDER = 34,
    COLOR_HIGHLIGHT_TEXT = 35,
    COLOR_CHECKED = 36,            // a checked button's fill; pressed overflow button
    COLOR_PUSHED_BORDER = 37,
    COLOR_GRIPPER = 38,            // gripper squares
    COLOR_SEPARATOR = 39,          // separator line
    COLOR_DISABLED = 40,           // disabled text and icons
    COLOR_MENUBAR_FACE = 41,       // pop-up menu face
    COLOR_MENUBAR_TEXT = 42,
    COLOR_FRAME = 43,              // pop-up and floating-bar frame
    COLOR_TEXT_HOT = 44,           // text on a hot item
    COLOR_GLYPH_HOT = 45,
    COLOR_GLYPH = 46,
    COLOR_TEXT = 47,               // bar text
    COLOR_BAR_FACE = 48,           // toolbar body
    COLOR_DOCK_FACE = 49,          // dock strips and menu bar
    COLOR_CHECKED_BORDER = 50,
    COLOR_FLOATBAR_FACE = 51,
    COLOR_STATUS_FACE = 52,        // status bar face; also 3-D shadow of pane frames
    COLOR_STATUS_BORDER = 53,
    COLOR_STATUS_TEXT = 54,
    COLOR_CAPTION = 55,            // caption of floating bars
    COLOR_CAPTION_TEXT = 56,
    COLOR_COUNT = 64
};

// Where a bar sits.
enum BarPosition
{
    xtpBarTop = 0,
    xtpBarBottom = 1,
    xtpBarLeft = 2,
    xtpBarRight = 3,
    xtpBarFloating = 4,
    xtpBarPopup = 5,
    xtpBarNone = 6
};

// The special buttons of PaintSpecialButton.
enum SpecialButton
{
    xtpButtonExpandToolbar = 0, // a toolbar's overflow button
    xtpButtonExpandMenu = 1
};

// The look of the pop-up menus the bars open; a theme's colours go to them through it.
struct PopupLook
{
    COLORREF face;
    COLORREF frame;
    COLORREF iconColumn;
    COLORREF highlight;
    COLORREF text;
    COLORREF highlightText;
    COLORREF disabledText;
    COLORREF separator;
};

class CPaintManager
{
public:
    CPaintManager();
    virtual ~CPaintManager();
    CPaintManager(const CPaintManager&) = delete;
    CPaintManager& operator=(const CPaintManager&) = delete;

    // The colour table; entries outside 0..COLOR_COUNT-1 read as black and are not written.
    COLORREF GetColor(int entry) const;
    void SetColor(int entry, COLORREF colour);
    // Fills the colour table (the plain look); themes override it, calling the base first.
    virtual void RefreshMetrics();

    // Fonts the bars write with (owned by the paint manager).
    virtual HFONT GetRegularFont();
    virtual HFONT GetBoldFont();
    // A linear blend from `from` to `to` across rect (left to right when horizontal, else top to bottom).
    static void GradientFill(HDC dc, const RECT& rect, COLORREF from, COLORREF to, BOOL horizontal);
    static void FillSolid(HDC dc, const RECT& rect, COLORREF colour);
    static void Frame(HDC dc, const RECT& rect, COLORREF colour);

    // Command bars. Each receives the device context of the bar's client area.
    // Background of the whole bar (its body and the dock strip beside it).
    virtual void PaintBarBackground(HDC dc, CCommandBar* bar);
    // The gripper (caption of a floating bar); the size it takes. draw FALSE only measures.
    virtual CSize PaintGripper(HDC dc, CCommandBar* bar, BOOL draw);
    // The separator before a control that begins a group; its size when measuring.
    virtual CSize PaintSeparator(HDC dc, CCommandBar* bar, CBarControl* control, BOOL draw);
    // Dock strip: the part of a bar's row or column that no bar body covers.
    virtual void PaintDockArea(HDC dc, const RECT& rect);
    // A button (or a menu-bar item): background by state, then icon and caption.
    virtual void PaintButton(HDC dc, CCommandBar* bar, CBarControl* control);
    // The overflow button of a toolbar (kind 0); measuring gives its size.
    virtual CSize PaintSpecialButton(HDC dc, SpecialButton kind, CBarControl* control, CCommandBar* bar, BOOL draw,
                                     const RECT& rect);
    // Inner margins of a bar (left, top, right, bottom).
    virtual CRect GetBarMargins(CCommandBar* bar);
    // A rectangle in the panel colour (panel TRUE) or the dock colour.
    virtual void FillPanelRect(HDC dc, const RECT& rect, BOOL panel);
    // The colours of the pop-up menus.
    virtual PopupLook GetPopupLook();

    // Status bar.
    virtual void PaintStatusBarBackground(HDC dc, const RECT& rect);
    virtual void PaintStatusPaneBorder(HDC dc, const RECT& rect);
    virtual void PaintStatusPaneText(HDC dc, const RECT& rect, LPCTSTR text, BOOL enabled);
    virtual void PaintSizeGripper(HDC dc, const RECT& rect);

    // Sizes the bars lay themselves out with.
    virtual CSize GetButtonSize() const { return CSize(23, 22); }
    virtual int GetMenuBarHeight() const { return 22; }
    virtual int GetStatusBarHeight() const { return 22; }

protected:
    std::array<COLORREF, COLOR_COUNT> m_colors{};
    HFONT m_regularFont = nullptr;
    HFONT m_boldFont = nullptr;
};
