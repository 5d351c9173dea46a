#include "browser/MultipleSelector.h"

#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/toolkit/PopupBar.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"
#include "resources/Cursors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
constexpr UINT kSelectorHandCursor = 147;
constexpr UINT kSpringMs = 15;
constexpr UINT kPopMs = 20;
constexpr UINT kArrowFirstMs = 100;
constexpr UINT kArrowNextMs = 60;
constexpr int kArrowStart = 80;

constexpr COLORREF kSelBack = RGB(132, 137, 150);
constexpr COLORREF kSelRowTop = RGB(172, 177, 190);
constexpr COLORREF kSelFrame = RGB(120, 120, 120);
constexpr COLORREF kSelGrey = RGB(120, 120, 120);
constexpr COLORREF kSelLightText = RGB(220, 220, 220);
constexpr COLORREF kSelDarkText = RGB(64, 64, 64);

// Lower-cased copy.
CString SelectorLower(const CString& s)
{
    CString l = s;
    l.MakeLower();
    return l;
}

// The names font: the menu font of the non-client metrics at the given height.
void MakeSelectorFont(CFont& font, int height)
{
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONT lf{};
    if (::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        lf = metrics.lfMenuFont;
    lf.lfHeight = height;
    font.CreateFontIndirect(&lf);
}

bool InRect(const RECT& r, POINT pt)
{
    return pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom;
}

// A capsule: the rectangle with discs of its width at both ends (pulled in by that width).
void DrawCapsuleV(CDC* dc, RECT r, COLORREF c)
{
    int width = r.right - r.left;
    if (width > 8)
    {
        ++r.left;
        --r.right;
        width -= 2;
    }
    if (width % 2)
    {
        --r.right;
        --width;
    }
    if (width > 3)
    {
        r.top += width;
        r.bottom -= width;
        if (r.bottom > r.top)
            dc->FillSolidRect(&r, c);
        const int cx = (r.left + r.right) / 2;
        DrawDisc(dc, width, cx, r.top - 1, c);
        DrawDisc(dc, width, cx, r.bottom + 1, c);
    }
    else if (r.bottom > r.top && width > 0)
        dc->FillSolidRect(&r, c);
}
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
END_MESSAGE_MAP()

CMultipleSelector::CMultipleSelector() : m_hHand(gf::res::MakeCursor(kSelectorHandCursor)) {}

CMultipleSelector::~CMultipleSelector()
{
    if (m_bDragging)
        CImageList::EndDrag();
    if (m_hHand)
        DestroyCursor(m_hHand);
    m_items.clear();
    m_dragImage.DeleteImageList();
}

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

// ---- Items ----

void CMultipleSelector::AddItem(const CISImageEx* icon, const CString& name, const CString& tags,
                                const CString& description, int id, BOOL fit)
{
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
    return m_strSearch.IsEmpty() ? GetItemCount() : static_cast<int>(m_arrFilter.size());
}

int CMultipleSelector::ToItemIndex(int visible) const
{
    if (visible < 0 || visible >= GetVisibleCount())
        return -1;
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

// ---- Geometry ----

RECT CMultipleSelector::ContentRect() const
{
    RECT r{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&r);
    r.top += (!m_strSearch.IsEmpty() || m_bShowSearch) ? 19 : 2;
    r.left += 2;
    r.bottom -= 9;
    return r;
}

int CMultipleSelector::CellWidth() const
{
    RECT client{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&client);
    return m_nColumns > 0 ? (client.right - client.left - 10) / m_nColumns : 0;
}

int CMultipleSelector::CellHeight() const
{
    return m_bFixedHeight ? m_nFixedHeight : static_cast<int>(CellWidth() * m_fAspect);
}

int CMultipleSelector::RowCount() const
{
    const int columns = std::max(1, m_nColumns);
    return (GetItemCount() - 1) / columns + 1;
}

int CMultipleSelector::ComputeOverflow() const
{
    const RECT c = ContentRect();
    return (c.bottom - c.top) - RowCount() * CellHeight();
}

RECT CMultipleSelector::CellRect(int visible) const
{
    const RECT c = ContentRect();
    const int columns = std::max(1, m_nColumns);
    const int w = CellWidth(), h = CellHeight();
    const int col = visible % columns, row = visible / columns;
    const int left = c.left + col * w, top = c.top + m_nScroll + row * h;
    return RECT{left, top, left + w + 1, top + h + 1};
}

int CMultipleSelector::HitTest(POINT pt) const
{
    const RECT c = ContentRect();
    const int w = CellWidth(), h = CellHeight();
    const int columns = std::max(1, m_nColumns);
    if (w < 1 || h < 1)
        return m_nSelected;
    const int y = pt.y - (c.top + m_nScroll);
    if (y < 0)
        return m_nSelected;
    const int index = columns * (y / h) + std::min(static_cast<int>(pt.x), columns * w - 1) / w;
    if (!m_strSearch.IsEmpty() && index >= static_cast<int>(m_arrFilter.size()))
        return m_nSelected;
    return index;
}

void CMultipleSelector::EnsureVisible()
{
    if (m_nSelected < 0)
        m_nScroll = 0;
    else
    {
        const RECT c = ContentRect();
        const int h = CellHeight();
        const int r = m_nSelected / std::max(1, m_nColumns);
        if (c.top + m_nScroll + (r + 1) * h > c.bottom)
            m_nScroll = c.bottom - c.top - (r + 1) * h;
        else if (m_nScroll + r * h < 0)
            m_nScroll = -r * h;
    }
    Repaint();
}

void CMultipleSelector::Repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

// ---- Search and find ----

void CMultipleSelector::ClearSearch()
{
    m_strSearch.Empty();
    m_arrFilter.clear();
}

void CMultipleSelector::ApplySearch()
{
    m_nScroll = 0;
    m_arrFilter.clear();
    if (m_strSearch.IsEmpty())
    {
        SelectByName(m_strSelName);
        return;
    }
    m_nSelected = -1;
    m_strSearch.MakeLower();
    for (int i = 0; i < GetItemCount(); ++i)
    {
        const SelectorItem& item = *m_items[static_cast<size_t>(i)];
        if (SelectorLower(item.m_strName).Find(m_strSearch) >= 0 ||
            SelectorLower(item.m_strTags).Find(m_strSearch) >= 0)
            m_arrFilter.push_back(i);
    }
    SelectByName(m_strSelName);
}

void CMultipleSelector::SelectByName(const CString& name)
{
    const CString wanted = SelectorLower(name);
    int found = -1;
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
        m_nSelected = static_cast<int>(at - m_arrFilter.begin());
    }
    else
        m_nSelected = found;
    EnsureVisible();
}

void CMultipleSelector::SelectIndex(int visible)
{
    ClearSearch();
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
    if (blank >= 2)
        word = SelectorLower(text.Left(blank));
    const int count = GetVisibleCount();
    int match = -1;
    for (int v = 0; v < count && match < 0; ++v)
    {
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
        m_nArrow = kArrowStart;
        if (m_hWnd)
            SetTimer(kArrowTimer, kArrowFirstMs, nullptr);
    }
    Repaint();
}

// ---- Keys ----

BOOL CMultipleSelector::PreTranslateMessage(MSG* msg)
{
    if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd || !m_bTypeSearch || !IsWindowEnabled() ||
        !m_bFocus)
        return CWnd::PreTranslateMessage(msg);
    if (::GetKeyState(VK_CONTROL) < 0 || ::GetKeyState(VK_MENU) < 0)
        return CWnd::PreTranslateMessage(msg);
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
        if (m_strSearch.GetLength() < kMaxSearch)
            m_strSearch.AppendChar(static_cast<TCHAR>(vk));
    }
    ApplySearch();
    Repaint();
    return TRUE;
}

// ---- Scrolling ----

void CMultipleSelector::ScrollByWheel(short delta)
{
    SetFocus();
    int step = m_bFixedHeight ? m_nFixedHeight : static_cast<int>(CellWidth() * m_fAspect * 0.75);
    step = std::max(1, step);
    if (delta > 0)
        m_nScroll += step;
    else if (delta < 0)
        m_nScroll -= step;
    m_nOverflow = ComputeOverflow();
    m_nScroll = std::max(std::min(m_nScroll, 0), std::min(m_nOverflow, 0));
    Repaint();
}

BOOL CMultipleSelector::WheelIfInside(UINT, short delta, POINT screen)
{
    if (!m_hWnd || !IsWindowVisible() || !IsWindowEnabled())
        return FALSE;
    POINT pt = screen;
    ::ScreenToClient(m_hWnd, &pt);
    RECT client;
    GetClientRect(&client);
    if (!InRect(client, pt))
        return FALSE;
    ScrollByWheel(delta);
    return TRUE;
}

void CMultipleSelector::ThumbMetrics(int& length, int& track) const
{
    const RECT c = ContentRect();
    const int visible = c.bottom - c.top;
    length = std::max(16, visible + m_nOverflow);
    track = visible - length;
}

void CMultipleSelector::ScrollBarPress(POINT pt)
{
    m_bBarHovered = TRUE;
    m_bBarDragged = TRUE;
    int length, track;
    ThumbMetrics(length, track);
    if (InRect(m_rcThumb, pt))
        m_nGrab = (m_rcThumb.top + m_rcThumb.bottom) / 2 - pt.y;
    else
    {
        m_nGrab = 0;
        if (track > 0)
        {
            const RECT c = ContentRect();
            const double at = static_cast<double>(pt.y - length / 2 - c.top) / track * m_nOverflow;
            m_nScroll = std::clamp(static_cast<int>(at), m_nOverflow, 0);
        }
    }
}

void CMultipleSelector::ScrollBarTo(int y)
{
    int length, track;
    ThumbMetrics(length, track);
    if (track <= 0 || m_nOverflow >= 0)
        return;
    const RECT c = ContentRect();
    const double at = static_cast<double>(m_nGrab + y - length / 2 - c.top) / track * (-m_nOverflow);
    m_nScroll = std::clamp(-static_cast<int>(at), m_nOverflow, 0);
}

// ---- Mouse ----

void CMultipleSelector::NotifyParent(int visible)
{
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
    m_bDoubleClicked = FALSE;
    m_bBarDragged = FALSE;
    m_bContentDragged = FALSE;
    m_nHandle = 0;
    m_nSelAtPress = m_nSelected;
    const BOOL searchShown = !m_strSearch.IsEmpty() || m_bShowSearch;
    if (searchShown && !m_strSearch.IsEmpty() && InRect(m_rcClear, pt))
    {
        m_strSearch.Empty();
        m_bSearchSelected = FALSE;
        ApplySearch();
        return 0;
    }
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
        if (hit != m_nSelected)
            m_nPop = 0;
        m_nSelected = hit;
        if (hit >= 0 && hit < GetVisibleCount())
            m_strSelName = GetItemName(hit);
        m_bPressed = TRUE;
        m_bSearchSelected = TRUE;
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
        m_nHandle = 1;
        Repaint();
        return 0;
    }
    const int hover = HitTest(pt);
    if (hover != m_nHovered)
    {
        m_nHovered = hover;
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
    const BOOL barDragged = m_bBarDragged;
    m_bBarDragged = FALSE;
    m_bContentDragged = FALSE;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (m_bDragging)
        EndDrag(TRUE);
    if (m_nHandle == 2)
    {
        ToggleExpand();
        m_bPressed = FALSE;
        return 0;
    }
    if (m_bPressed)
    {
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
        m_bDoubleClicked = TRUE;
        NotifyParent(m_nSelected);
    }
    m_bPressed = FALSE;
    return 0;
}

LRESULT CMultipleSelector::OnRButtonDownMessage(WPARAM, LPARAM lParam)
{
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
    if (pt.x >= std::max(1, m_nColumns) * CellWidth())
        return 0;
    const int hit = HitTest(pt);
    if (hit != m_nSelected)
        m_nPop = 0;
    m_nSelected = hit;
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
    CPopupBar::TrackPopupMenu(popup->m_hMenu, 0, screen.x, screen.y,
                              CWnd::FromHandlePermanent(::GetParent(m_hWnd)));
}

LRESULT CMultipleSelector::OnSetCursorMessage(WPARAM wParam, LPARAM lParam)
{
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
        ++m_nPop;
        Invalidate(FALSE);
        UpdateWindow();
        return 0;
    }
    return DefWindowProc(WM_TIMER, wParam, lParam);
}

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
        for (HWND h : m_covered)
            if (::IsWindow(h))
                ::ShowWindow(h, SW_SHOW);
        m_covered.clear();
        ::MoveWindow(m_hWnd, r.left, r.top, r.right - r.left, m_nNormalHeight, TRUE);
        m_bExpanded = FALSE;
    }
    EnsureVisible();
    m_nHandle = 0;
}

// ---- Painting ----

LRESULT CMultipleSelector::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        Paint(&dc);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

void CMultipleSelector::MakeDimmed(const CISImageEx& src, CISImageEx& dst)
{
    if (dst.CopyFrom(&src) != 0 || (dst.m_nBpp != 24 && dst.ConvertTo24() != 0))
    {
        dst.Clear();
        return;
    }
    BYTE* bits = dst.GetBits();
    const int row = dst.GetRowBytes();
    for (int y = 0; y < dst.m_nHeight; ++y)
    {
        BYTE* p = bits + static_cast<size_t>(y) * row;
        for (int x = 0; x < dst.m_nWidth; ++x, p += 3)
        {
            const int a = (p[0] + p[1] + p[2]) / 3;
            p[0] = static_cast<BYTE>((a + 128) / 2);
            p[1] = static_cast<BYTE>((a + 138) / 2);
            p[2] = static_cast<BYTE>((a + 164) / 2);
        }
    }
}

void CMultipleSelector::DrawItem(CDC* dc, const RECT& cell, int visible, COLORREF text)
{
    const int item = ToItemIndex(visible);
    if (item < 0)
        return;
    const SelectorItem& it = *m_items[static_cast<size_t>(item)];
    RECT nameRect = cell;
    if (m_bFixedHeight)
        nameRect.left += static_cast<int>(m_nFixedHeight / m_fAspect + 10);
    else
        nameRect.top = cell.bottom - 13;
    if (!m_bHideNames)
    {
        CString name = it.m_strName;
        if (m_bFileTitles)
        {
            const int dot = name.ReverseFind(u'.');
            if (dot >= 0)
                name = name.Left(dot);
            const int slash = std::max(name.ReverseFind(u'\\'), name.ReverseFind(u'/'));
            if (slash >= 0)
                name = name.Mid(slash + 1);
            name.Replace(u"_", u" ");
        }
        dc->SetTextColor(text);
        // Drawn with prefix processing, as the kinds' names expect: "Brightness && Contrast"
        // shows one ampersand.
        dc->DrawText(name, &nameRect, DT_SINGLELINE | DT_VCENTER | (m_bFixedHeight ? DT_LEFT : DT_CENTER));
    }
    const CISImageEx& icon = it.m_imgIcon;
    if (icon.IsEmpty() || icon.m_nWidth < 1 || icon.m_nHeight < 1)
        return;
    const int bottom = (m_bFixedHeight || m_bHideNames) ? cell.bottom - 2 : cell.bottom - 10;
    const int availW = cell.right - cell.left - 8, availH = bottom - cell.top - 4;
    const CISImageEx* shown = &icon;
    CISImageEx scaled;
    if (icon.m_nWidth > availW || icon.m_nHeight > availH)
    {
        if (availW < 1 || availH < 1)
            return;
        int tw = availW, th = availW * icon.m_nHeight / icon.m_nWidth;
        if (th > availH)
        {
            th = availH;
            tw = availH * icon.m_nWidth / icon.m_nHeight;
        }
        if (tw < 1 || th < 1 || scaled.ResizeFrom(&icon, tw, th, 20, 0) != 0)
            return;
        shown = &scaled;
    }
    CISImageEx dimmed;
    if (!IsWindowEnabled())
    {
        MakeDimmed(*shown, dimmed);
        if (dimmed.IsEmpty())
            return;
        shown = &dimmed;
    }
    const int x = m_bFixedHeight ? cell.left + 5 : cell.left + (cell.right - cell.left - shown->m_nWidth) / 2;
    const int y = cell.top + (bottom - cell.top - shown->m_nHeight) / 2 + 1;
    const POINT at{x, y};
    const_cast<CISImageEx*>(shown)->Draw(dc, &at, 0);
}

void CMultipleSelector::DrawPointerArrow(CDC* dc, const RECT& r, int direction)
{
    const int w = (direction <= 1) ? r.right - r.left : r.bottom - r.top;
    POINT p[7];
    if (direction <= 1)
    {
        const int L = r.left, R = r.right, mid = L + w / 2;
        // Pointing up; pointing down mirrors top and bottom.
        const int T = r.top, B = r.bottom;
        auto y = [&](int v) { return direction == 0 ? v : T + B - v; };
        p[0] = {mid, y(T)};
        p[1] = {R, y(T + w / 2)};
        p[2] = {mid + w / 5, y(T + w / 2)};
        p[3] = {mid + w / 5, y(B)};
        p[4] = {mid - w / 5, y(B)};
        p[5] = {mid - w / 5, y(T + w / 2)};
        p[6] = {L, y(T + w / 2)};
    }
    else
    {
        const int T = r.top, B = r.bottom, mid = T + w / 2;
        const int L = r.left, R = r.right;
        auto x = [&](int v) { return direction == 2 ? v : L + R - v; };
        p[0] = {x(L), mid};
        p[1] = {x(L + w / 2), B};
        p[2] = {x(L + w / 2), mid + w / 5};
        p[3] = {x(R), mid + w / 5};
        p[4] = {x(R), mid - w / 5};
        p[5] = {x(L + w / 2), mid - w / 5};
        p[6] = {x(L + w / 2), T};
    }
    CBrush brush(RGB(200, 185, 160));
    HGDIOBJ old = dc->SelectObject(brush.m_hObject);
    dc->Polygon(p, 7);
    dc->SelectObject(old);
}

void CMultipleSelector::PaintScrollBar(CDC* dc, const RECT& c)
{
    m_rcBar = RECT{c.right - 10, c.top, c.right, c.bottom};
    if (m_nOverflow >= 0)
    {
        dc->FillSolidRect(&m_rcBar, RGB(112, 117, 130));
        m_rcThumb = RECT{0, 0, 0, 0};
        return;
    }
    const BOOL enabled = IsWindowEnabled();
    dc->FillSolidRect(&m_rcBar, !enabled                           ? RGB(132, 137, 150)
                                : (m_bBarHovered || m_bBarDragged) ? RGB(52, 57, 70)
                                                                   : RGB(82, 87, 100));
    int length, track;
    ThumbMetrics(length, track);
    int top = c.top + static_cast<int>(static_cast<double>(track) * m_nScroll / m_nOverflow);
    top = std::max(top, static_cast<int>(c.top));
    int bottom = top + length;
    bottom = std::min(bottom, static_cast<int>(c.bottom));
    top = std::max(static_cast<int>(c.top), std::min(top, bottom - length));
    const RECT thumb{m_rcBar.left + 2, top + 1, m_rcBar.right - 2, bottom - 1};
    if (enabled)
        DrawCapsuleV(dc, thumb,
                     m_bBarDragged   ? RGB(212, 217, 230)
                     : m_bBarHovered ? RGB(192, 197, 210)
                                     : RGB(162, 167, 180));
    m_rcThumb = RECT{thumb.left - 2, thumb.top - 1, thumb.right + 2, thumb.bottom + 1};
}

void CMultipleSelector::PaintSearchBar(CDC* dc, int W)
{
    const COLORREF bar = RGB(212, 217, 230);
    RECT r{9, 0, W - 9, 16};
    dc->FillSolidRect(&r, bar);
    DrawDisc(dc, 16, 9, 8, bar);
    DrawDisc(dc, 16, W - 9, 8, bar);
    m_rcSearch = r;
    r = RECT{3, 0, W - 3, 16};
    CFont small, big;
    MakeSelectorFont(small, -10);
    MakeSelectorFont(big, -12);
    m_rcClear = RECT{0, 0, 0, 0};
    if (!m_strSearch.IsEmpty())
    {
        const COLORREF pill = RGB(82, 87, 100);
        RECT b, label;
        if (m_bShowSearch)
        {
            b = RECT{W - 15, 2, W - 12, 14};
            label = RECT{W - 18, 1, W - 8, 12};
        }
        else
        {
            b = RECT{W - 25, 2, W - 11, 14};
            label = RECT{W - 33, 1, W - 3, 15};
        }
        dc->FillSolidRect(&b, pill);
        DrawDisc(dc, 12, b.left, 8, pill);
        DrawDisc(dc, 12, b.right, 8, pill);
        HGDIOBJ old = dc->SelectObject(small.m_hObject);
        dc->SetTextColor(RGB(255, 255, 255));
        dc->DrawText(m_bShowSearch ? CString(u"x") : CString(u"Esc"), &label,
                     DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        dc->SelectObject(old);
        m_rcClear = label;
    }
    HGDIOBJ old = dc->SelectObject(big.m_hObject);
    dc->SetTextColor(RGB(80, 80, 80));
    RECT labelRect{8, r.top, r.right, r.bottom};
    dc->DrawText(CString(u"Search:  "), &labelRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    RECT textRect{56, r.top, r.right - 30, r.bottom};
    if (m_bSearchSelected && m_bFocus)
    {
        SIZE extent{0, 0};
        ::GetTextExtentPoint32(dc->m_hDC, m_strSearch, m_strSearch.GetLength(), &extent);
        if (m_strSearch.IsEmpty())
        {
            const RECT caret{56, 1, 57, 15};
            dc->FillSolidRect(&caret, RGB(82, 87, 100));
        }
        else
        {
            const int top = (16 - extent.cy) / 2 + 1;
            const RECT box{56 - 2, top, 56 + extent.cx + 2, top + extent.cy};
            dc->FillSolidRect(&box, RGB(82, 87, 100));
        }
        dc->SetTextColor(RGB(255, 255, 255));
    }
    else
        dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(m_strSearch, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    dc->SelectObject(old);
}

void CMultipleSelector::PaintHandle(CDC* dc, const RECT& client)
{
    const int cx = (client.right - client.left) / 2;
    const int height = 5;
    RECT h{cx - 14, client.bottom - height, cx - 14 + 25, client.bottom};
    const BOOL wide = (m_bExpanded && m_nHandle != 2) || (!m_bExpanded && m_nHandle == 2);
    int gap = 4;
    if (wide)
    {
        h.left -= 10;
        h.right += 10;
        gap = 10;
    }
    m_rcHandle = RECT{h.left, h.top - 2, h.right, h.bottom};
    const COLORREF c = m_nHandle ? RGB(220, 220, 220) : RGB(80, 85, 100);
    const int y = h.top + height / 2 - 1;
    int x = h.left + 4 + height / 2;
    for (int i = 0; i < 4; ++i, x += gap)
        dc->FillSolidRect(x, y, 2, 2, c);
}

void CMultipleSelector::PaintPopOut(CDC* dc, const RECT& c)
{
    if (!m_bSelectedDrawn || m_bPressed || !IsWindowEnabled())
        return;
    const RECT cell = m_rcSelected;
    if (!(cell.bottom < c.bottom + 5 && cell.top > c.top - 1))
        return;
    const BOOL handleOver = m_nHandle != 0 && m_nExpandHeight > 0 && m_rcHandle.top < cell.bottom &&
                            m_rcHandle.bottom > cell.top && m_rcHandle.left < cell.right &&
                            m_rcHandle.right > cell.left;
    const BOOL barActive = m_bBarHovered || m_bBarDragged;
    if (barActive || handleOver)
        m_nPop = 0;
    const int grow = std::min(m_nPop, m_nPopSteps);
    RECT r{cell.left - grow, cell.top - grow, cell.right + grow, cell.bottom + grow};
    if (barActive || handleOver)
        r.right = std::min(r.right, static_cast<int>(m_rcBar.left) + 1);
    else if (m_nPop > 0)
    {
        // A soft shadow below and to the right: 40 % at the edge, fading out.
        const int width = 2 * m_nPop + 1;
        for (int y = r.top + width; y < r.bottom + width; ++y)
            for (int x = r.left + width; x < r.right + width; ++x)
            {
                if (x < r.right && y < r.bottom)
                    continue;
                const int dx = std::max(0, x - static_cast<int>(r.right) + 1);
                const int dy = std::max(0, y - static_cast<int>(r.bottom) + 1);
                const double d = std::min(1.0, std::sqrt(double(dx * dx + dy * dy)) / width);
                if (d >= 1.0)
                    continue;
                const double k = 0.4 + 0.6 * d;
                const COLORREF p = dc->GetPixel(x, y);
                dc->SetPixelV(x, y, RGB(int(GetRValue(p) * k), int(GetGValue(p) * k), int(GetBValue(p) * k)));
            }
    }
    const BOOL hovered = m_nHovered == m_nSelected;
    RECT inner{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    DrawGradient(dc, inner, hovered ? RGB(106, 172, 243) : RGB(96, 162, 233), RGB(46, 112, 183), 0);
    OutlineRect(dc, r, RGB(64, 64, 64));
    DrawItem(dc, cell, m_nSelected, kSelLightText);
    if (m_nPop < m_nPopSteps && !barActive && !handleOver)
        SetTimer(kPopTimer, kPopMs, nullptr);
}

void CMultipleSelector::Paint(CDC* dc)
{
    RECT client;
    GetClientRect(&client);
    dc->FillSolidRect(&client, kSelBack);
    m_bSelectedDrawn = FALSE;
    const int h = CellHeight();
    if (h < 1)
        return;
    const RECT c = ContentRect();
    const int columns = std::max(1, m_nColumns);
    const int w = CellWidth();
    const int rows = RowCount();
    m_nOverflow = (c.bottom - c.top) - rows * h;
    // Out of range: past the top, or past the last row when the content is taller
    // than the window (content that fits has no far end to spring back from).
    if (!m_bPressed && (m_nScroll > 0 || m_nScroll < std::min(m_nOverflow, 0)))
        SetTimer(kSpringTimer, kSpringMs, nullptr);
    CFont font;
    MakeSelectorFont(font, -10);
    HGDIOBJ oldFont = dc->SelectObject(font.m_hObject);
    dc->SetBkMode(TRANSPARENT);
    const BOOL enabled = IsWindowEnabled();
    const BOOL searching = !m_strSearch.IsEmpty();
    const int visibleCount = GetVisibleCount();
    const CString find = m_strFind;
    for (int row = 0; row < rows; ++row)
    {
        const int top = c.top + m_nScroll + row * h;
        if (!(searching && row > 0 && row * columns >= visibleCount))
        {
            const RECT band{c.left, top, c.right, top + h + 1};
            if (band.bottom > c.top && band.top < c.bottom)
                DrawGradient(dc, band, kSelRowTop, kSelBack, 0);
        }
        for (int col = 0; col < columns; ++col)
        {
            const int v = row * columns + col;
            if (searching && v >= visibleCount)
                continue;
            const RECT cell{c.left + col * w, top, c.left + col * w + w + 1, top + h + 1};
            if (!(cell.bottom > c.top && cell.top < c.bottom))
                continue;
            const int item = ToItemIndex(v);
            BOOL match = FALSE;
            if (!find.IsEmpty() && item >= 0)
            {
                const SelectorItem& it = *m_items[static_cast<size_t>(item)];
                match = SelectorLower(it.m_strName).Find(find) >= 0 ||
                        SelectorLower(it.m_strTags).Find(find) >= 0;
            }
            const RECT inner{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
            COLORREF frame = kSelFrame, text = RGB(0, 0, 0);
            if (v == m_nSelected && !enabled)
                text = kSelGrey;
            else if (v == m_nSelected && cell.bottom < c.bottom + 5 && cell.top > c.top - 1 && !m_bBarDragged)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(163, 131, 149), RGB(145, 115, 126), 0);
                else
                    DrawGradient(dc, inner, RGB(131, 165, 207), RGB(93, 129, 170), 0);
                text = kSelLightText;
            }
            else if (v == m_nSelected)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(163, 131, 149), RGB(145, 115, 126), 0);
                else
                    dc->FillSolidRect(&inner, RGB(56, 122, 193));
                text = kSelLightText;
            }
            else if (v == m_nHovered && !m_bPressed)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(212, 197, 192), RGB(182, 167, 162), 0);
                else
                    DrawGradient(dc, inner, RGB(192, 197, 210), RGB(162, 167, 180), 0);
                text = kSelDarkText;
            }
            else if (v == m_nHovered && m_bPressed)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(166, 180, 222), RGB(128, 144, 185), 0);
                else
                    DrawGradient(dc, inner, RGB(146, 180, 222), RGB(108, 144, 185), 0);
                text = kSelLightText;
            }
            else if (v == m_nSelAtPress && m_bPressed)
            {
                if (match)
                    DrawGradient(dc, inner, RGB(212, 197, 210), RGB(182, 167, 180), 0);
                else
                    DrawGradient(dc, inner, RGB(192, 197, 210), RGB(162, 167, 180), 0);
                frame = RGB(80, 80, 80);
                text = kSelDarkText;
            }
            else
            {
                if (match)
                    dc->FillSolidRect(&inner, RGB(152, 137, 150));
                text = enabled ? RGB(0, 0, 0) : kSelGrey;
            }
            OutlineRect(dc, cell, frame);
            DrawItem(dc, cell, v, text);
            if (v == m_nSelected)
            {
                m_rcSelected = cell;
                m_bSelectedDrawn = TRUE;
            }
        }
    }
    dc->SelectObject(oldFont);
    PaintScrollBar(dc, c);
    // Rows partly scrolled out end at the content's edges.
    dc->FillSolidRect(client.left, client.top, client.right - client.left, c.top - client.top, kSelBack);
    dc->FillSolidRect(client.left, c.bottom, client.right - client.left, client.bottom - c.bottom, kSelBack);
    if (m_bBorder)
        OutlineRect(dc, c, RGB(80, 80, 80));
    if (m_nExpandHeight > 0)
        PaintHandle(dc, client);
    if (m_nPopSteps > 0)
    {
        CFont popFont;
        MakeSelectorFont(popFont, -10);
        HGDIOBJ old = dc->SelectObject(popFont.m_hObject);
        PaintPopOut(dc, c);
        dc->SelectObject(old);
    }
    if (searching || m_bShowSearch)
        PaintSearchBar(dc, client.right - client.left);
    if (m_nArrow >= 0 && m_bSelectedDrawn)
    {
        const int cx = (m_rcSelected.left + m_rcSelected.right) / 2;
        const int cy = (m_rcSelected.top + m_rcSelected.bottom) / 2;
        if (cy >= 80)
            DrawPointerArrow(dc, RECT{cx - 25, cy - m_nArrow - 50, cx + 25, cy - m_nArrow}, 1);
        else
            DrawPointerArrow(dc, RECT{cx - 25, cy + m_nArrow, cx + 25, cy + m_nArrow + 50}, 0);
    }
}
