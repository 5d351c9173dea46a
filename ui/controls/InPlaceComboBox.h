#pragma once
// A short-lived drop-down list over a row of the parameter editor: it opens at
// once, and closes on a choice, Enter, Esc or any other loss of the focus. Unless
// Esc cancelled it, the parent then gets WM_INPLACE_SELECT with the selected
// index (-1 when none). The object deletes itself when its window is gone.

#include "platform/base/Collections.h"
#include "platform/gdi/DC.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/ui/ControlObjects.h"
#include "ui/controls/BlackEdit.h"

class CInPlaceComboBox : public CComboBox
{
public:
    // Creates the list (control id 103) over rect extended 200 pixels down, with
    // the item at index `current` selected, drops it down and takes the focus.
    CInPlaceComboBox(CWnd* parent, const RECT& rect, const CStringArray& choices, int current);

    BOOL PreTranslateMessage(MSG* msg) override;
    HBRUSH CtlColor(HDC dc, UINT) { return m_back.Apply(dc); }
    // 3 over the window with the list dropped, 2 over it otherwise, else 1.
    int FrameState();

    gf::theme::FieldColours m_back;
    CFont m_font;
    int m_nButtonWidth;
    int m_bCancelled = 0;
    // Set by the first focus loss: the list ends once, whatever follows.
    int m_bEnded = 0;

protected:
    void PostNcDestroy() override { delete this; }
    LRESULT OnKillFocusMessage(WPARAM, LPARAM);
    LRESULT OnCloseMessage(WPARAM, LPARAM);
    LRESULT OnPaintMessage(WPARAM, LPARAM);
    LRESULT OnErase(WPARAM, LPARAM) { return 1; }
    LRESULT OnChildColour(WPARAM, LPARAM);
    LRESULT OnCharMessage(WPARAM, LPARAM);
    void OnCloseUp();
    DECLARE_MESSAGE_MAP()

private:
    // Enter and Esc (which cancels first) hand the focus back to the parent.
    bool TakeKey(WPARAM key);
    void DrawFrame(CDC* dc, int state);
};
