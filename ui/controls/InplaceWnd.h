#pragma once
// The rounded pop-up that opens over the workspace to edit one object's tone
// curve: a title band and, below it, the curve editor the owner places in
// GetInnerRect. A committed change of the curve goes to the parent as
// WM_INPLACE_CHANGE (object id, curve editor). Enter, Esc, a click on the
// pop-up itself or a loss of the focus close it; the pop-up then deletes the
// curve editor and itself.

#include "platform/base/String.h"
#include "platform/gdi/DC.h"
#include "platform/ui/Wnd.h"

class CBlackProfile;

class CInplaceWnd : public CWnd
{
public:
    CInplaceWnd() = default;

    // A visible child (control id 123456) that owns `editor` from here on.
    BOOL Create(const RECT& rect, CWnd* parent, CBlackProfile* editor, int objectId, COLORREF fill,
                LPCTSTR title);
    // The client area inset 2 pixels, less the 18 pixels of the title band.
    void GetInnerRect(RECT* rect) const;

    BOOL PreTranslateMessage(MSG* msg) override;

    CBlackProfile* m_pProfile = nullptr;
    COLORREF m_crFill = RGB(64, 64, 64);
    CString m_strTitle;
    int m_nObjectId = 0;

protected:
    void PostNcDestroy() override;
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 0; }
    LRESULT OnKillFocusMessage(WPARAM, LPARAM);
    LRESULT OnLeftDown(WPARAM, LPARAM);
    LRESULT OnScroll(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void PostClose() const;
};
