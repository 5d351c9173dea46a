/*
 * Runs the Mini Editor window. Open remembers the player and the menu, then creates and shows the
 * modeless dialog. Cancel or close asks the player to end the editing rather than closing the
 * window itself. Sizing stretches the hosted child. Both right-button-up and WM_CONTEXTMENU lead
 * to ShowContextMenu, which tracks the menu's first pop-up with the player as owner, so the player
 * gets its commands.
 */
#include "document/dialogs/PlayerEditDlg.h"

#include "platform/toolkit/PopupBar.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Resource.h"

BEGIN_MESSAGE_MAP(CPlayerEditDlg, CDialog)
ON_WM_CLOSE()
ON_WM_SIZE()
ON_WM_RBUTTONUP()
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
END_MESSAGE_MAP()

BOOL CPlayerEditDlg::Open(CWnd* player, UINT menuId)
{
    m_pPlayer = player;
    m_nMenuId = menuId;
    // On failure the player and menu id stay stored, but no window exists.
    if (!Create(IDD, player))
        return FALSE;
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CPlayerEditDlg::OnCancel()
{
    // The player ends the editing and destroys this window.
    if (m_pPlayer && ::IsWindow(m_pPlayer->GetSafeHwnd()))
        ::SendMessage(m_pPlayer->GetSafeHwnd(), WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(this), 0);
}

void CPlayerEditDlg::OnClose()
{
    OnCancel();
}

void CPlayerEditDlg::OnSize(UINT, int cx, int cy)
{
    // Only the first child window is resized.
    if (HWND child = ::GetWindow(m_hWnd, GW_CHILD))
        ::MoveWindow(child, 0, 0, cx, cy, TRUE);
}

void CPlayerEditDlg::ShowContextMenu(POINT client)
{
    // Without a menu or a player, no menu is shown.
    if (!m_nMenuId || !m_pPlayer)
        return;
    CMenu menu;
    if (!menu.LoadMenu(m_nMenuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    POINT screen = client;
    ::ClientToScreen(m_hWnd, &screen);
    CPopupBar::TrackPopupMenu(popup->GetSafeHmenu(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y,
                              m_pPlayer);
}

void CPlayerEditDlg::OnRButtonUp(UINT, CPoint point)
{
    ShowContextMenu(point);
}

LRESULT CPlayerEditDlg::OnContextMenu(WPARAM, LPARAM lParam)
{
    // From the keyboard the menu opens near the top-left corner.
    if (lParam == -1)
    {
        ShowContextMenu(POINT{5, 5});
        return 0;
    }
    // lParam carries screen coordinates. They are turned into client ones because ShowContextMenu
    // expects those and converts back itself.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &point);
    ShowContextMenu(point);
    return 0;
}
