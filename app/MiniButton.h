#pragma once
// The wide button under the Adjustment pane's editor. Without a second zone it
// reads "Add Parameters Group" and sends its main command; with the zone on it
// shows the Parameters Group object's icon and name, and its right-hand 20
// pixels send the second command instead.

#include "imaging/QuickBitmap.h"
#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

class CMiniButton : public CWnd
{
public:
    static constexpr UINT kControlId = 123456;
    static constexpr int kZoneWidth = 20;

    CMiniButton() = default;

    // A visible child over the placeholder's rectangle; hides the placeholder.
    BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder);
    void SetSecondZone(BOOL on) { m_bSecondZone = on ? 1 : 0; }
    // The first valid picture becomes the icon, fitted and lightened; later ones are ignored.
    void SetIcon(const CQuickBitmap* picture);
    // The command a press at p sends.
    UINT CommandAt(POINT p) const;
    void Paint(CDC* dc, const RECT& client);

    UINT m_nCommand = 0;
    UINT m_nSecondCommand = 0;
    BYTE m_bSecondZone = 0;
    CQuickBitmap m_Icon;
    CString m_strCaption;
    CWnd* m_pNotify = nullptr;
    BOOL m_bPressed = FALSE;
    BOOL m_bHover = FALSE;
    BOOL m_bTracking = FALSE;
    COLORREF m_clrBack = RGB(132, 137, 150);
    POINT m_ptMouse{-1, -1};

protected:
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 0; }
    LRESULT OnLButtonDown(WPARAM, LPARAM);
    LRESULT OnLButtonDblClk(WPARAM, LPARAM);
    LRESULT OnLButtonUp(WPARAM, LPARAM);
    LRESULT OnMouseMove(WPARAM, LPARAM);
    LRESULT OnMouseLeave(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
