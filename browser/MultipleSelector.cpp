// CMultipleSelector: the window, its mouse and timers, and the expand handle.
#include "browser/MultipleSelector.h"
#include "browser/MultipleSelectorShared.h"

#include "platform/toolkit/PopupBar.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "resources/Cursors.h"

#include <algorithm>
#include <cstdlib>

using gf::selector::InRect;

namespace
{
// The resource the hand cursor is made from. It shows during content drags.
constexpr UINT kSelectorHandCursor = 147;
// The gap between arrow animation steps. OnTimerMessage re-arms it after each step while m_nArrow
// is not negative.
constexpr UINT kArrowNextMs = 60;
} // namespace

BEGIN_MESSAGE_MAP(CMultipleSelector, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_ERASEBKGND, OnEraseMessage)
ON_MESSAGE(WM_LBUTTONDOWN, OnLButtonDownMessage)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMessage)
ON_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClkMessage)
ON_MESSAGE(WM_RBUTTONDOWN, OnRButtonDownMessage)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMessage)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveMessage)
ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
ON_MESSAGE(WM_SETFOCUS, OnSetFocusMessage)
ON_MESSAGE(WM_KILLFOCUS, OnKillFocusMessage)
ON_MESSAGE(WM_TIMER, OnTimerMessage)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMessage)
END_MESSAGE_MAP()

CMultipleSelector::CMultipleSelector() : m_hHand(gf::res::MakeCursor(kSelectorHandCursor)) {}

CMultipleSelector::~CMultipleSelector()
{
    // An active image-list drag is ended before the window is torn down.
    if (m_bDragging)
        CImageList::EndDrag();
    if (m_hHand)
        DestroyCursor(m_hHand);
    m_items.clear();
    m_dragImage.DeleteImageList();
}

// Like the path pane's placement, except that the placeholder is hidden once the window is shown.
BOOL CMultipleSelector::CreateAtPlaceholder(CWnd* parent, CWnd* placeholder)
{
    if (!parent || !placeholder || !placeholder->m_hWnd)
        return FALSE;
    RECT r;
    placeholder->GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent->m_hWnd, reinterpret_cast<POINT*>(&r), 2);
    if (!m_hWnd && !CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, r, parent, kId))
        return FALSE;
    ShowWindow(SW_SHOW);
    placeholder->ShowWindow(SW_HIDE);
    return TRUE;
}

// ---- Mouse ----

void CMultipleSelector::NotifyParent(int visible)
{
    // Posts WM_HSCROLL with SB_ENDSCROLL in the low word and the item index in the high word. If
    // the index maps to no item, the visible index is sent instead. It returns only when both are
    // negative.
    const int item = ToItemIndex(visible);
    if (item < 0 && visible < 0)
        return;
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessage(parent, WM_HSCROLL, MAKEWPARAM(SB_ENDSCROLL, item < 0 ? visible : item),
                      reinterpret_cast<LPARAM>(m_hWnd));
}

LRESULT CMultipleSelector::OnLButtonDownMessage(WPARAM, LPARAM lParam)
{
    if (!IsWindowEnabled())
        return 0;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    SetFocus();
    // The per-press flags are reset, and the selection at press time is saved so the release can
    // restore it.
    m_bDoubleClicked = FALSE;
    m_bBarDragged = FALSE;
    m_bContentDragged = FALSE;
    m_nHandle = 0;
    m_nSelAtPress = m_nSelected;
    const BOOL searchShown = !m_strSearch.IsEmpty() || m_bShowSearch;
    // A click on the clear button empties the search and consumes the press without capture.
    if (searchShown && !m_strSearch.IsEmpty() && InRect(m_rcClear, pt))
    {
        m_strSearch.Empty();
        m_bSearchSelected = FALSE;
        m_bSearchKeys = FALSE;
        ApplySearch();
        return 0;
    }
    m_bSearchKeys = searchShown && InRect(m_rcSearch, pt);
    // The overflow is recomputed first because the bar hit test depends on it. The order of tests
    // is scroll bar, then expand handle (2 arms the toggle on release), then item.
    m_nOverflow = ComputeOverflow();
    if (m_nOverflow < 0 && InRect(m_rcBar, pt))
    {
        ScrollBarPress(pt);
        m_bPressed = TRUE;
    }
    else if (m_nExpandHeight > 0 && InRect(m_rcHandle, pt))
        m_nHandle = 2;
    else
    {
        const int hit = HitTest(pt);
        // A press on a different item resets m_nPop.
        if (hit != m_nSelected)
            m_nPop = 0;
        m_nSelected = hit;
        if (hit >= 0 && hit < GetVisibleCount())
            m_strSelName = GetItemName(hit);
        m_bPressed = TRUE;
        m_bSearchSelected = TRUE;
        // When an empty search box is shown, the search counts as selected only if the press lands
        // inside it.
        if (m_bShowSearch && m_strSearch.IsEmpty())
            m_bSearchSelected = InRect(m_rcSearch, pt) ? TRUE : FALSE;
    }
    m_ptPress = m_ptLast = pt;
    SetCapture();
    Repaint();
    return 0;
}

LRESULT CMultipleSelector::OnMouseMoveMessage(WPARAM, LPARAM lParam)
{
    if (!IsWindowEnabled())
        return 0;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (m_bDragging)
    {
        POINT screen = pt;
        ::ClientToScreen(m_hWnd, &screen);
        CImageList::DragMove(screen);
        CImageList::DragShowNolock(TRUE);
        m_ptLast = pt;
        return 0;
    }
    if (m_bPressed && m_bBarDragged)
    {
        ScrollBarTo(pt.y);
        Repaint();
        return 0;
    }
    if (m_bPressed)
    {
        // In drag-out mode, a drag starts after more than 5 pixels across or 4 down from the
        // press, but only with a valid selection. Otherwise 4 pixels down starts a content scroll
        // that continues with no threshold and clears the selection.
        const int dx = std::abs(pt.x - m_ptPress.x), dy = std::abs(pt.y - m_ptPress.y);
        if (m_bDragOut)
        {
            if (m_nSelected >= 0 && m_nSelected < GetVisibleCount() && (dx > 5 || dy > 4))
                StartDrag(pt);
        }
        else if (m_bContentDragged || dy > 4)
        {
            m_bContentDragged = TRUE;
            m_nScroll += pt.y - m_ptLast.y;
            m_nSelected = -1;
            if (m_hHand)
                ::SetCursor(m_hHand);
            Repaint();
        }
        m_ptLast = pt;
        return 0;
    }
    m_ptLast = pt;
    m_nHandle = 0;
    const int columns = std::max(1, m_nColumns);
    m_nOverflow = ComputeOverflow();
    // The bar counts only to the right of the item columns.
    const BOOL onBar = m_nOverflow < 0 && pt.x >= columns * CellWidth() && InRect(m_rcBar, pt);
    if (onBar)
    {
        if (!m_bBarHovered || m_nHovered != -1)
        {
            m_bBarHovered = TRUE;
            m_nHovered = -1;
            Repaint();
        }
        if (!m_bTrackingLeave)
        {
            TRACKMOUSEEVENT tme{};
            tme.cbSize = sizeof tme;
            tme.dwFlags = TME_LEAVE;
            tme.hwndTrack = m_hWnd;
            ::TrackMouseEvent(&tme);
            m_bTrackingLeave = TRUE;
        }
        return 0;
    }
    if (m_bBarHovered)
    {
        m_bBarHovered = FALSE;
        Repaint();
    }
    if (m_nExpandHeight > 0 && InRect(m_rcHandle, pt))
    {
        // 1 marks the handle as hovered. The press handler sets 2.
        m_nHandle = 1;
        Repaint();
        return 0;
    }
    const int hover = HitTest(pt);
    if (hover != m_nHovered)
    {
        m_nHovered = hover;
        // Hovering a new item takes the focus.
        if (::GetFocus() != m_hWnd)
            SetFocus();
        Repaint();
    }
    return 0;
}

LRESULT CMultipleSelector::OnMouseLeaveMessage(WPARAM, LPARAM)
{
    m_bBarHovered = FALSE;
    m_bTrackingLeave = FALSE;
    m_nHandle = 0;
    Repaint();
    return 0;
}

LRESULT CMultipleSelector::OnLButtonUpMessage(WPARAM, LPARAM lParam)
{
    // Where the button went up: the drop lands there.
    if (m_bDragging)
        m_ptLast = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // Copied before it is cleared, because the choice below still needs it.
    const BOOL barDragged = m_bBarDragged;
    m_bBarDragged = FALSE;
    m_bContentDragged = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // Capture is released before EndDrag(TRUE) takes the drop at m_ptLast.
    if (m_bDragging)
        EndDrag(TRUE);
    // A press on the handle toggles the expansion and skips the selection logic.
    if (m_nHandle == 2)
    {
        ToggleExpand();
        m_bPressed = FALSE;
        return 0;
    }
    if (m_bPressed)
    {
        // A release after a content drag or bar drag restores the selection silently. A hit past
        // the visible items restores it and notifies. A valid hit is scrolled into view and
        // notified.
        if (m_nSelected == -1 || barDragged)
            m_nSelected = m_nSelAtPress;
        else if (m_nSelected >= GetVisibleCount())
        {
            m_nSelected = m_nSelAtPress;
            NotifyParent(m_nSelected);
        }
        else
        {
            EnsureVisible();
            NotifyParent(m_nSelected);
        }
    }
    m_bPressed = FALSE;
    Repaint();
    return 0;
}

LRESULT CMultipleSelector::OnLButtonDblClkMessage(WPARAM, LPARAM)
{
    if (m_nSelected >= 0)
    {
        // The flag is set before the notification is posted.
        m_bDoubleClicked = TRUE;
        NotifyParent(m_nSelected);
    }
    m_bPressed = FALSE;
    return 0;
}

LRESULT CMultipleSelector::OnRButtonDownMessage(WPARAM, LPARAM lParam)
{
    // The right button cancels a drag without a drop.
    if (m_bDragging)
    {
        EndDrag(FALSE);
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
    }
    if (m_nMenuId == 0 || !IsWindowEnabled())
        return 0;
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    m_bPressed = FALSE;
    m_bDoubleClicked = FALSE;
    const int previous = m_nSelected;
    // Clicks right of the item columns bring up no menu.
    if (pt.x >= std::max(1, m_nColumns) * CellWidth())
        return 0;
    const int hit = HitTest(pt);
    if (hit != m_nSelected)
        m_nPop = 0;
    m_nSelected = hit;
    // A hit past the visible items keeps the previous selection and shows no menu, and so does a
    // miss (-1).
    if (hit >= GetVisibleCount())
        m_nSelected = previous;
    else if (hit >= 0)
        m_strSelName = GetItemName(hit);
    Repaint();
    if (m_nSelected == hit && hit >= 0)
        ShowContextMenu(pt);
    return 0;
}

void CMultipleSelector::ShowContextMenu(POINT pt)
{
    CMenu menu;
    if (!menu.LoadMenu(m_nMenuId))
        return;
    CMenu* popup = menu.GetSubMenu(0);
    if (!popup)
        return;
    POINT screen = pt;
    ::ClientToScreen(m_hWnd, &screen);
    // Menu commands go to the parent window's permanent CWnd.
    CPopupBar::TrackPopupMenu(popup->m_hMenu, 0, screen.x, screen.y,
                              CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

LRESULT CMultipleSelector::OnSetCursorMessage(WPARAM wParam, LPARAM lParam)
{
    // The hand cursor shows during a content drag, while pressed with no selection.
    if (m_bPressed && m_nSelected == -1 && m_hHand)
    {
        ::SetCursor(m_hHand);
        return TRUE;
    }
    return DefWindowProc(WM_SETCURSOR, wParam, lParam);
}

LRESULT CMultipleSelector::OnSetFocusMessage(WPARAM, LPARAM)
{
    m_bFocus = TRUE;
    // Repaints only while the search field is selected.
    if (m_bSearchSelected)
        Repaint();
    return 0;
}

LRESULT CMultipleSelector::OnKillFocusMessage(WPARAM, LPARAM)
{
    m_bFocus = FALSE;
    if (m_bSearchSelected)
        Repaint();
    return 0;
}

LRESULT CMultipleSelector::OnTimerMessage(WPARAM wParam, LPARAM lParam)
{
    const UINT_PTR id = static_cast<UINT_PTR>(wParam);
    if (id == kSpringTimer)
    {
        KillTimer(kSpringTimer);
        if (m_nScroll < 0 && m_nScroll < m_nOverflow)
        {
            const int target = std::min(m_nOverflow, 0);
            const int d = target - m_nScroll;
            m_nScroll = d >= 5 ? static_cast<int>(d * 0.2 + m_nScroll) : target;
        }
        if (m_nScroll > 0)
        {
            // The same spring-back as the path pane, with integer 5/7 steps: 30 becomes 21, 15,
            // 10, 7, 5, 3, then 0.
            m_nScroll = m_nScroll * 5 / 7;
            if (m_nScroll >= 1 && m_nScroll <= 4)
                m_nScroll = 0;
        }
        Repaint();
        return 0;
    }
    if (id == kArrowTimer)
    {
        KillTimer(kArrowTimer);
        // Each step subtracts the larger of 5 and a third. From 60: 40, 27, 18, 12, 7, 2, then -3,
        // where it stops, though that last step is still painted.
        m_nArrow -= std::max(5, m_nArrow / 3);
        if (m_nArrow >= 0)
            SetTimer(kArrowTimer, kArrowNextMs, nullptr);
        Invalidate(FALSE);
        UpdateWindow();
        return 0;
    }
    if (id == kPopTimer)
    {
        KillTimer(kPopTimer);
        // One-shot. Each firing advances m_nPop by one and paints at once through UpdateWindow.
        ++m_nPop;
        Invalidate(FALSE);
        UpdateWindow();
        return 0;
    }
    return DefWindowProc(WM_TIMER, wParam, lParam);
}

// ---- Expand handle ----

void CMultipleSelector::ToggleExpand()
{
    HWND parent = ::GetParent(m_hWnd);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    RECT r;
    GetWindowRect(&r);
    if (parent)
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    if (!m_bExpanded)
    {
        m_nNormalHeight = r.bottom - r.top;
        // The saved height is restored on collapse. The new bottom stays 5 pixels inside the
        // parent's client area.
        int bottom = r.top + m_nExpandHeight;
        if (parent)
        {
            RECT pc;
            ::GetClientRect(parent, &pc);
            bottom = std::min(bottom, static_cast<int>(pc.bottom) - 5);
            m_covered.clear();
            for (HWND h = ::GetWindow(parent, GW_CHILD); h; h = ::GetWindow(h, GW_HWNDNEXT))
            {
                if (h == m_hWnd || !::IsWindowVisible(h))
                    continue;
                RECT s;
                ::GetWindowRect(h, &s);
                ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&s), 2);
                // Hides visible siblings whose top lies strictly between this window's top and its
                // new bottom. Siblings that start above it stay shown.
                if (s.top > r.top && s.top < bottom)
                    m_covered.push_back(h);
            }
            for (HWND h : m_covered)
                ::ShowWindow(h, SW_HIDE);
        }
        ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, bottom - r.top, TRUE);
        m_bExpanded = TRUE;
    }
    else
    {
        // Only siblings that still exist are shown again.
        for (HWND h : m_covered)
            if (::IsWindow(h))
                ::ShowWindow(h, SW_SHOW);
        m_covered.clear();
        ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, m_nNormalHeight, TRUE);
        m_bExpanded = FALSE;
    }
    // The selection is brought into view for the new height, and the handle's hover state is
    // cleared.
    EnsureVisible();
    m_nHandle = 0;
}
