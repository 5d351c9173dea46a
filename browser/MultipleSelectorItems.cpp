// CMultipleSelector: the items and the getters of visible positions.
#include "browser/MultipleSelector.h"

// ---- Items ----

void CMultipleSelector::AddItem(const CISImageEx* icon, const CString& name, const CString& tags,
                                const CString& description, int id, BOOL fit)
{
    // Adding an item empties the search text, so the new item is counted and reachable through
    // ToItemIndex at once. m_arrFilter is left as it is, but it is only read while m_strSearch is
    // non-empty.
    m_strSearch.Empty();
    auto item = std::make_unique<SelectorItem>();
    item->m_strName = name;
    item->m_strTags = tags;
    item->m_strDescription = description;
    item->m_nId = id;
    if (icon && !icon->IsEmpty())
    {
        const int w = CellWidth(), h = CellHeight();
        if (fit && w > 0 && icon->m_nWidth > 0 && icon->m_nHeight > 0)
        {
            // With fit set, the icon is scaled to the cell width and keeps its proportions. Its
            // height is then capped at h - 17 to leave a strip for the name. A 100 x 90 cell and a
            // 200 x 150 icon give 100 x 75 first, then 97 x 73, since 75 > 73.
            int tw = w, th = w * icon->m_nHeight / icon->m_nWidth;
            if (th > h - 17)
            {
                th = h - 17;
                tw = th * icon->m_nWidth / icon->m_nHeight;
            }
            if (tw > 0 && th > 0)
                item->m_imgIcon.ResizeFrom(icon, tw, th, 20, 0);
        }
        else
            item->m_imgIcon.CopyFrom(icon);
    }
    m_items.push_back(std::move(item));
}

void CMultipleSelector::RemoveAll()
{
    m_strSearch.Empty();
    m_arrFilter.clear();
    m_items.clear();
}

int CMultipleSelector::GetVisibleCount() const
{
    // While searching, only the filtered positions count; otherwise every item does.
    return m_strSearch.IsEmpty() ? GetItemCount() : static_cast<int>(m_arrFilter.size());
}

int CMultipleSelector::ToItemIndex(int visible) const
{
    if (visible < 0 || visible >= GetVisibleCount())
        return -1;
    // An out-of-range position gives -1, which each getter below turns into an empty string or -1.
    return m_strSearch.IsEmpty() ? visible : m_arrFilter[static_cast<size_t>(visible)];
}

CString CMultipleSelector::GetItemName(int visible) const
{
    const int i = ToItemIndex(visible);
    return i < 0 ? CString() : m_items[static_cast<size_t>(i)]->m_strName;
}

CString CMultipleSelector::GetItemDescription(int visible) const
{
    const int i = ToItemIndex(visible);
    return i < 0 ? CString() : m_items[static_cast<size_t>(i)]->m_strDescription;
}

int CMultipleSelector::GetItemId(int visible) const
{
    const int i = ToItemIndex(visible);
    return i < 0 ? -1 : m_items[static_cast<size_t>(i)]->m_nId;
}
