// CMultipleSelector: typing narrows the items, HighlightMatches tints and points at a find text.
#include "browser/MultipleSelector.h"
#include "browser/MultipleSelectorShared.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Input.h"

#include <algorithm>
#include <cstring>

using gf::selector::SelectorLower;

namespace
{
// The arrow's first timer delay, and its starting gap in pixels from the selected cell's centre as
// Paint draws it.
constexpr UINT kArrowFirstMs = 100;
constexpr int kArrowStart = 80;
} // namespace

// ---- Search and find ----

void CMultipleSelector::ClearSearch()
{
    m_strSearch.Empty();
    m_arrFilter.clear();
}

void CMultipleSelector::ApplySearch()
{
    // The filter is rebuilt from scratch and the grid returns to the top. With no search text, the
    // saved name is looked up in the full list.
    m_nScroll = 0;
    m_arrFilter.clear();
    if (m_strSearch.IsEmpty())
    {
        SelectByName(m_strSelName);
        return;
    }
    m_nSelected = -1;
    // The search text itself is lower-cased, so typed capital letters still match. m_arrFilter
    // keeps item indices in item order.
    m_strSearch.MakeLower();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const SelectorItem& item = *m_items[static_cast<size_t>(i)];
        if (SelectorLower(item.m_strName).Find(m_strSearch) >= 0 ||
            SelectorLower(item.m_strTags).Find(m_strSearch) >= 0)
            m_arrFilter.push_back(i);
    }
    // The remembered name is reselected if it passed the filter; otherwise SelectByName leaves
    // nothing selected.
    SelectByName(m_strSelName);
}

void CMultipleSelector::SelectByName(const CString& name)
{
    const CString wanted = SelectorLower(name);
    int found = -1;
    // Names are compared case-insensitively, and the first equal one wins.
    for (int i = 0; i < GetItemCount() && found < 0; ++i)
        if (SelectorLower(m_items[static_cast<size_t>(i)]->m_strName) == wanted)
            found = i;
    if (found < 0)
    {
        m_nSelected = -1;
        m_nScroll = 0;
        Repaint();
        return;
    }
    if (!m_strSearch.IsEmpty())
    {
        const auto at = std::find(m_arrFilter.begin(), m_arrFilter.end(), found);
        if (at == m_arrFilter.end())
        {
            m_nSelected = -1;
            m_nScroll = 0;
            Repaint();
            return;
        }
        // While searching, m_nSelected is the item's position within the filter, not its item
        // index.
        m_nSelected = static_cast<int>(at - m_arrFilter.begin());
    }
    else
        m_nSelected = found;
    EnsureVisible();
}

void CMultipleSelector::SelectIndex(int visible)
{
    // Selecting a position directly drops the search, so visible then equals the item index. The
    // name is saved so a later search can restore the selection.
    ClearSearch();
    // The pop-out restarts only when the selection moves to another cell.
    if (visible != m_nSelected)
        m_nPop = 0;
    m_nSelected = visible;
    m_strSelName = GetItemName(visible);
    EnsureVisible();
}

void CMultipleSelector::HighlightMatches(const CString& text, BOOL onlyIfChanged)
{
    // The find text is kept lower-cased: the same text in any case is no change.
    if (onlyIfChanged && SelectorLower(text) == m_strFind)
        return;
    m_strFind = text;
    if (m_strFind.IsEmpty())
        return;
    m_strFind.MakeLower();
    CString word;
    const int blank = text.Find(u' ');
    // A first word at least two letters long, such as "gaussian" from "Gaussian blur", is also
    // tried against the names alone.
    if (blank >= 2)
        word = SelectorLower(text.Left(blank));
    const int count = GetVisibleCount();
    int match = -1;
    for (int v = 0; v < count && match < 0; ++v)
    {
        // The first visible position matching the find text is selected. Outside a search this
        // goes through SelectIndex; inside one it is set directly so the filter stays.
        const SelectorItem& item = *m_items[static_cast<size_t>(ToItemIndex(v))];
        const CString name = SelectorLower(item.m_strName);
        if (name.Find(m_strFind) >= 0 || SelectorLower(item.m_strTags).Find(m_strFind) >= 0 ||
            (!word.IsEmpty() && name.Find(word) >= 0))
            match = v;
    }
    if (match >= 0)
    {
        if (m_strSearch.IsEmpty())
            SelectIndex(match);
        else
        {
            m_nSelected = match;
            m_strSelName = GetItemName(match);
        }
        // The arrow starts at kArrowStart, and its timer is set only when the control has a
        // window.
        m_nArrow = kArrowStart;
        if (m_hWnd)
            SetTimer(kArrowTimer, kArrowFirstMs, nullptr);
    }
    Repaint();
}

// ---- Keys ----

LRESULT CMultipleSelector::OnGetDlgCodeMessage(WPARAM, LPARAM)
{
    // Searching, the bar is a box that edits text.
    return m_bSearchKeys && m_bFocus ? DLGC_HASSETSEL : 0;
}

void CMultipleSelector::EditSearch(UINT vk)
{
    // C, X, Ctrl+Insert and Delete copy; X and Delete also cut; V and Insert without Ctrl paste; A
    // marks the whole text selected.
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const bool copy = vk == 'C' || vk == 'X' || (vk == VK_INSERT && ctrl) || vk == VK_DELETE;
    const bool cut = vk == 'X' || vk == VK_DELETE;
    const bool paste = vk == 'V' || (vk == VK_INSERT && !ctrl);
    if (vk == 'A')
        m_bSearchSelected = TRUE;
    if (copy && !m_strSearch.IsEmpty() && ::OpenClipboard(m_hWnd))
    {
        ::EmptyClipboard();
        const size_t bytes = (static_cast<size_t>(m_strSearch.GetLength()) + 1) * sizeof(TCHAR);
        // A GMEM_FIXED handle is also the block's address, so the text and its terminator are
        // copied straight in. Once SetClipboardData succeeds the clipboard owns the block;
        // otherwise the block is freed here.
        if (HGLOBAL block = ::GlobalAlloc(GMEM_FIXED, bytes))
        {
            std::memcpy(block, static_cast<LPCTSTR>(m_strSearch), bytes);
            if (!::SetClipboardData(CF_UNICODETEXT, block))
                ::GlobalFree(block);
        }
        ::CloseClipboard();
    }
    if (cut)
        m_strSearch.Empty();
    if (paste && ::OpenClipboard(m_hWnd))
    {
        CString text;
        if (const auto* block = static_cast<LPCTSTR>(::GetClipboardData(CF_UNICODETEXT)))
            text = block;
        ::CloseClipboard();
        // Pasting replaces the text when all of it is selected, and appends otherwise.
        if (m_bSearchSelected)
            m_strSearch.Empty();
        // One line of it, as much as the bar holds.
        for (int i = 0; i < text.GetLength() && text[i] != u'\r' && text[i] != u'\n'; ++i)
            if (text[i] >= u' ' && m_strSearch.GetLength() < kMaxSearch)
                m_strSearch.AppendChar(text[i]);
    }
    if (cut || paste)
    {
        m_bSearchSelected = FALSE;
        ApplySearch();
    }
    Repaint();
}

BOOL CMultipleSelector::PreTranslateMessage(MSG* msg)
{
    // Only key presses sent to this focused, enabled control with typing search on are taken here;
    // everything else goes to CWnd.
    if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd || !m_bTypeSearch || !IsWindowEnabled() ||
        !m_bFocus)
        return CWnd::PreTranslateMessage(msg);
    if (m_bSearchKeys && gf::ui::IsTextBoxEditingKey(*msg))
    {
        EditSearch(static_cast<UINT>(msg->wParam));
        return TRUE;
    }
    // Ctrl and Alt combinations other than editing keys are passed on.
    if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0)
        return CWnd::PreTranslateMessage(msg);
    // Typing over selected text replaces it.
    if (m_bSearchSelected)
    {
        m_strSearch.Empty();
        m_bSearchSelected = FALSE;
    }
    const UINT vk = static_cast<UINT>(msg->wParam);
    if (vk == VK_BACK)
    {
        if (!m_strSearch.IsEmpty())
            m_strSearch = m_strSearch.Left(m_strSearch.GetLength() - 1);
    }
    else if (vk == VK_ESCAPE)
        m_strSearch.Empty();
    else if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
    {
        // Letter keys arrive as capital codes, and ApplySearch lower-cases them, so typing B then
        // L searches for "bl". The text stops growing at kMaxSearch characters.
        if (m_strSearch.GetLength() < kMaxSearch)
            m_strSearch.AppendChar(static_cast<TCHAR>(vk));
    }
    // Editing keys go to the search once text has been typed. Escape turns them off, but
    // backspacing to empty leaves them on.
    m_bSearchKeys = vk != VK_ESCAPE && (m_bSearchKeys || !m_strSearch.IsEmpty());
    ApplySearch();
    Repaint();
    // Every key that reaches this point is consumed, including keys that change nothing, and each
    // one reapplies the search.
    return TRUE;
}
