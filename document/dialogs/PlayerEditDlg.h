#pragma once
// CPlayerEditDlg: the effect player's "Mini Editor", a small modeless plain
// dialog that hosts the mask editor as its one child window, kept as large as
// the client area. A right click (or the context-menu key) shows the first
// pop-up of its context menu, whose commands go to the player. Closing it asks
// the player (WM_GRAPHNODE_REQUEST with the dialog as wParam, 0 as lParam) to
// end the mask editing; the player destroys it.

#include "platform/ui/Dialog.h"

class CPlayerEditDlg : public CDialog
{
public:
    static constexpr UINT IDD = 331;

    CPlayerEditDlg() : CDialog(IDD) {}

    // Creates the dialog from its template for player and shows it; the context
    // menu is menu resource menuId. FALSE when the window could not be made.
    BOOL Open(CWnd* player, UINT menuId);

    // Shows the context menu at a point of the client area.
    void ShowContextMenu(POINT client);

    UINT m_nMenuId = 0;
    CWnd* m_pPlayer = nullptr; // not owned

protected:
    void OnOK() override {}
    void OnCancel() override;
    void OnClose();
    void OnSize(UINT type, int cx, int cy);
    void OnRButtonUp(UINT flags, CPoint point);
    LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
