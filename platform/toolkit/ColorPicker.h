#pragma once
// CColorPicker: a button that shows a colour and opens the colour pop-up under
// itself when clicked. When the user picks a colour it takes it and tells its
// parent with WM_COMMAND (its id, CPN_COLOURCHANGED).

#include "platform/ui/Wnd.h"

// The notification code of a colour chosen in a picker.
#define CPN_COLOURCHANGED 0x0A01

class CColorPicker : public CWnd
{
public:
    // Creates the button over the dialog's placeholder control (which is hidden)
    // with the given id.
    BOOL CreateOver(CWnd* dialog, int placeholderId, UINT id);

    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return m_colour; }
    void SetDefaultColor(COLORREF colour) { m_default = colour; }
    COLORREF GetDefaultColor() const { return m_default; }
    // Opens the pop-up under the button, as a click does; null when it could not.
    class CColorPopup* ShowPopup();

protected:
    void OnPaint();
    void OnLButtonUp(UINT flags, CPoint pt);
    LRESULT OnColourSelect(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_colour = 0;
    COLORREF m_default = 0;
};
