#pragma once
// CColorPopup: a small top-most window of colour swatches opened under a
// colour field. A click on a swatch (or on the default button) posts
// WM_XTP_COLORSELECT (wParam the COLORREF) to the parent and closes the
// pop-up; "More colours..." opens our picker of red, green and blue values
// and reports its colour the same way; Esc or a click outside closes it
// without a word. With CPS_XTP_SELFDELETE the object deletes itself once its
// window is gone.

#include "platform/ui/Wnd.h"

#define WM_XTP_COLORSELECT 0x272C

// Styles.
#define CPS_XTP_SELFDELETE 0x0002  // the object deletes itself with its window
#define CPS_XTP_MORECOLORS 0x0004  // a "More colours..." button under the swatches
#define CPS_XTP_DEFAULT 0x0008     // a button for the default colour above the swatches

class CColorPopup : public CWnd
{
public:
    // Opens at the bottom-left corner of rect (screen coordinates), owned by parent.
    BOOL Create(const RECT& rect, CWnd* parent, DWORD style, COLORREF current, COLORREF defaultColour);
    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;
    static constexpr int kCell = 18;
    // The swatch colours, row by row.
    static COLORREF SwatchColour(int index);
    // Client rectangle of swatch index; of the default and "More colours" buttons.
    RECT SwatchRect(int index) const;
    RECT DefaultRect() const;
    RECT MoreRect() const;
    COLORREF GetCurrent() const { return m_current; }

    static const GfMessageMap* StaticMessageMap();

protected:
    const GfMessageMap* GetMessageMap() const override;
    void PostNcDestroy() override;
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint pt);
    LRESULT OnKeyDown(WPARAM wParam, LPARAM);
    LRESULT OnKillFocus(WPARAM wParam, LPARAM);
    void Choose(COLORREF colour);
    // Our picker of a colour by its red, green and blue values; false when cancelled.
    bool PickMore(COLORREF* colour);

private:
    HWND m_parent = nullptr;
    DWORD m_style = 0;
    COLORREF m_current = 0;
    COLORREF m_default = 0;
    bool m_done = false;
};
