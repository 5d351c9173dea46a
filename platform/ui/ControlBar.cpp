// Control bars along a frame's edges.

#include "platform/ui/ControlBar.h"

#include <algorithm>
#include <vector>

// Hands message dispatch this class's own table. Only WM_IDLEUPDATECMDUI is listed there; every
// other message goes through CWnd's map, which the table links to as its base.
const GfMessageMap* CControlBar::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CControlBar::StaticMessageMap()
{
    using ThisClass = CControlBar;
    // The single real entry sends WM_IDLEUPDATECMDUI to OnIdleUpdateCmdUI. The zeroed entry ends
    // the table.
    static const GfMessageMapEntry entries[] = {
        ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

CSize CControlBar::CalcFixedLayout(BOOL, BOOL horizontal)
{
    RECT r{};
    GetWindowRect(&r);
    // A nonzero m_thickness wins. Otherwise the window's current height (horizontal) or width
    // (vertical) is used. For example, a top bar 24 pixels tall with m_thickness 0 gives
    // CSize(32767, 24).
    const int across = m_thickness ? m_thickness : horizontal ? r.bottom - r.top : r.right - r.left;
    // The 32767 along the edge is never used as a length: PlaceControlBars keeps the rest
    // rectangle's extent along the edge, so the bar spans it.
    return horizontal ? CSize(32767, across) : CSize(across, 32767);
}

void CControlBar::OnUpdateCmdUI(CWnd*, BOOL) {}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM)
{
    if (!IsWindowVisible())
        return 0;
    // Commands are updated against the owner or parent. When that handle has no permanent CWnd
    // object, nothing is updated.
    CWnd* target = FromHandlePermanent(GetOwnerOrParent());
    if (target)
        OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

namespace gf::ui
{
void PlaceControlBars(HWND frame, RECT* rest)
{
    // Bottom of the z-order first, as children were added.
    std::vector<HWND> children;
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
    {
        // Only children wrapped by a permanent CControlBar object take an edge. Panes and hidden
        // bars are skipped and share what is left.
        auto* bar = dynamic_cast<CControlBar*>(CWnd::FromHandlePermanent(*it));
        if (!bar || !(GetWindowLongPtr(*it, GWL_STYLE) & WS_VISIBLE))
            continue;
        const DWORD align = bar->GetBarStyle() & CBRS_ALIGN_ANY;
        // A bar with no alignment bits is laid out like a top bar.
        const bool horizontal = align == CBRS_ALIGN_TOP || align == CBRS_ALIGN_BOTTOM || align == 0;
        const CSize size = bar->CalcFixedLayout(TRUE, horizontal);
        RECT r = *rest;
        if (align == CBRS_ALIGN_BOTTOM)
        {
            // The clamp gives a bar no more than what remains. With rest top 0 and bottom 100, a
            // 120-pixel bottom bar gets top max(0, -20) = 0, and rest becomes empty.
            r.top = std::max(rest->top, rest->bottom - static_cast<LONG>(size.cy));
            rest->bottom = r.top;
        }
        else if (align == CBRS_ALIGN_LEFT)
        {
            r.right = std::min(rest->right, rest->left + static_cast<LONG>(size.cx));
            rest->left = r.right;
        }
        else if (align == CBRS_ALIGN_RIGHT)
        {
            r.left = std::max(rest->left, rest->right - static_cast<LONG>(size.cx));
            rest->right = r.left;
        }
        else
        {
            // Top bars: with rest {0,0,400,300} and a bar of cy 24, the bar gets {0,0,400,24} and
            // rest.top becomes 24.
            r.bottom = std::min(rest->bottom, rest->top + static_cast<LONG>(size.cy));
            rest->top = r.bottom;
        }
        SetWindowPos(*it, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
} // namespace gf::ui
