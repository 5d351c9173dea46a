// CMultipleSelector: an item dragged onto another window and dropped there.
#include "browser/MultipleSelector.h"

#include "platform/ui/AppMessages.h"

// ---- Drag out ----

BOOL CMultipleSelector::MakeDragImage(const CISImageEx& icon)
{
    m_dragImage.DeleteImageList();
    if (icon.IsEmpty() || icon.m_nWidth < 1 || icon.m_nHeight < 1)
        return FALSE;
    CISImageEx copy;
    if (copy.CopyFrom(&icon) != 0 || (copy.m_nBpp != 24 && copy.ConvertTo24() != 0))
        return FALSE;
    CBitmap bitmap;
    if (copy.ToBitmap(&bitmap, 0) != 0)
        return FALSE;
    if (!m_dragImage.Create(copy.m_nWidth, copy.m_nHeight, ILC_COLOR24, 1, 0))
        return FALSE;
    if (m_dragImage.Add(&bitmap, static_cast<CBitmap*>(nullptr)) < 0)
    {
        m_dragImage.DeleteImageList();
        return FALSE;
    }
    return TRUE;
}

void CMultipleSelector::StartDrag(POINT pt)
{
    POINT screen = pt;
    ::ClientToScreen(m_hWnd, &screen);
    const int item = ToItemIndex(m_nSelected);
    if (item < 0)
        return;
    const CISImageEx& icon = m_items[static_cast<size_t>(item)]->m_imgIcon;
    if (!MakeDragImage(icon))
        return;
    if (!m_dragImage.BeginDrag(0, POINT{icon.m_nWidth / 2, icon.m_nHeight / 2}))
    {
        m_dragImage.DeleteImageList();
        return;
    }
    CImageList::DragEnter(nullptr, screen);
    m_bDragging = TRUE;
}

void CMultipleSelector::EndDrag(BOOL drop)
{
    m_bDragging = FALSE;
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    if (!drop)
        return;
    // The point the list last heard of, not the cursor position: on a screen the drag
    // picture under the pointer can leave that behind.
    POINT cursor = m_ptLast;
    ::ClientToScreen(m_hWnd, &cursor);
    HWND target = ::WindowFromPoint(cursor);
    if (!target)
        return;
    m_strDrop = GetItemDescription(m_nSelected);
    ::SendMessage(target, WM_DROP_OBJECT, static_cast<WPARAM>(GetItemId(m_nSelected)),
                  reinterpret_cast<LPARAM>(&m_strDrop));
}
