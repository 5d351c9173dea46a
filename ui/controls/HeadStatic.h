#pragma once
// The coloured caption bar that heads dialog sections and panes: a static
// control bound by its dialog, painted as a filled band with centred bold
// white text. As a toggle (toggle state 0 or 1) a click flips its state, and
// the off state shows the caption followed by " (Disabled)". The parent hears
// of clicks through the static's own STN_CLICKED (style SS_NOTIFY), which
// arrives after the state has flipped.

#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/ControlObjects.h"

class CHeadStatic : public CStatic
{
public:
    CHeadStatic() = default;
    ~CHeadStatic() override = default;

    // Only prepares the DC (font, transparent mode); the bar paints in WM_PAINT.
    virtual void DrawItem(LPDRAWITEMSTRUCT dis);
    // The text the normal appearance shows: the window text, with the suffix when off.
    CString CaptionText() const;
    // Where the band's caption lies in client coordinates, as the band draws it: on
    // one line, or on as many as it needs where it is wider than the band and the
    // band is tall enough for them. Wider or taller than the client area: cut.
    RECT CaptionBounds();

    COLORREF m_crFill = RGB(86, 152, 233);
    int m_bEnabled = 1;
    int m_nToggle = -1; // -1: no toggle; 0 off, 1 on
    int m_bLabelMode = 0;
    CString m_strLabel;

protected:
    void PreSubclassWindow() override;
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 1; }
    LRESULT OnButtonDown(WPARAM, LPARAM);
    LRESULT OnDrawItemReflect(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    CFont m_fontItem; // the DC's font for owner drawing
    void PaintBand(CDC* dc);
    // Whether the caption goes on several lines in client, and where they lie.
    static bool WrapsCaption(CDC* dc, const CString& text, const RECT& client, RECT& lines);
    void PaintLabel(CDC* dc);
};
