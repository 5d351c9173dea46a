// Docking panes: groups at the frame's sides, auto-hide strips, floating frames.

#include "platform/toolkit/DockingPaneManager.h"

#include "platform/toolkit/CommandFrameWnd.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resource.h"

#include <algorithm>
#include <map>
#include <utility>

namespace
{
constexpr char16_t kPaneClass[] = u"GfDockingPane";
constexpr char16_t kStripClass[] = u"GfAutoHideStrip";
constexpr char16_t kFloatClass[] = u"GfFloatingPane";
// kStripSize is the thickness of each auto-hide strip, kTabLength the length of one tab along it,
// and kButtonSize the side of each square caption button.
constexpr int kStripSize = 24;
constexpr int kTabLength = 90;
constexpr int kButtonSize = 14;
constexpr int kDockMargin = 32; // how near a frame edge a dropped frame docks
constexpr int kSizingEdge = 4;  // the draggable strip along a docked pane's inner edge
// The least thickness a docked group can be dragged down to.
constexpr int kSmallestPane = 30;

// The pane window and the frame it floats in share one procedure.
void RegisterClasses(WNDPROC pane, WNDPROC strip)
{
    // Each class is registered only if it is not already known, so a second manager installed
    // later reuses the first registration.
    for (const auto& [name, proc] :
         {std::pair{kPaneClass, pane}, std::pair{kStripClass, strip}, std::pair{kFloatClass, pane}})
    {
        WNDCLASS wc{};
        if (GetClassInfo(nullptr, name, &wc))
            continue;
        wc.lpfnWndProc = proc;
        wc.lpszClassName = name;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
    }
}

// Left and right groups are vertical: their thickness is a width and their members stack from top
// to bottom.
bool Vertical(XTPDockingPaneDirection d)
{
    return d == xtpPaneDockLeft || d == xtpPaneDockRight;
}
} // namespace

void CDockingPane::Attach(CWnd* content)
{
    // Only the handle is kept; the CWnd object stays with the caller, and GetChild finds it again
    // through FromHandlePermanent.
    m_content = content ? content->GetSafeHwnd() : nullptr;
    if (m_manager && m_content)
        m_manager->RecalcFrameLayout();
}

CWnd* CDockingPane::GetChild() const
{
    // The IsWindow check covers content that its owner destroyed while it was still attached.
    return m_content && IsWindow(m_content) ? CWnd::FromHandlePermanent(m_content) : nullptr;
}

CDockingPaneManager::CDockingPaneManager() : m_theme(std::make_unique<CDockingPaneTheme>()) {}

CDockingPaneManager::~CDockingPaneManager()
{
    // The frame is unlinked only if it still points at this manager, so a newer manager installed
    // on the same frame keeps its link.
    if (auto* frame = dynamic_cast<CCommandFrameWnd*>(m_site); frame && frame->GetDockingPaneManager() == this)
        frame->SetDockingPaneManager(nullptr);
    for (auto& p : m_panes)
    {
        // The content belongs to its owner: it goes back to the frame before the pane's window goes.
        if (p->m_content && IsWindow(p->m_content) && m_site && m_site->GetSafeHwnd())
        {
            ::ShowWindow(p->m_content, SW_HIDE);
            ::SetParent(p->m_content, m_site->GetSafeHwnd());
        }
        // The pane window is destroyed only after its content has been moved back to the site, so
        // the content is not destroyed along with it as a child.
        if (p->m_wnd && IsWindow(p->m_wnd))
            DestroyWindow(p->m_wnd);
        if (p->m_floatWnd && IsWindow(p->m_floatWnd))
            DestroyWindow(p->m_floatWnd);
    }
    for (HWND s : m_strips)
        if (s && IsWindow(s))
            DestroyWindow(s);
}

BOOL CDockingPaneManager::InstallDockingPanes(CWnd* site)
{
    if (!site || !site->GetSafeHwnd())
        return FALSE;
    m_site = site;
    if (auto* frame = dynamic_cast<CCommandFrameWnd*>(site))
        frame->SetDockingPaneManager(this);
    RegisterClasses(&PaneProc, &StripProc);
    // One strip per side, indexed by the XTPDockingPaneDirection values 0 to 3; each starts with
    // zero size and stays hidden until Layout finds an auto-hidden pane on that side.
    for (int side = 0; side < 4; ++side)
    {
        m_strips[side] = CreateWindowEx(0, kStripClass, u"", WS_CHILD | WS_CLIPSIBLINGS, 0, 0, 0, 0,
                                        site->GetSafeHwnd(), nullptr, nullptr, nullptr);
        SetWindowLongPtr(m_strips[side], GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The side is stored as side + 1 so that the left side (0) does not read back as a null
        // property; StripProc subtracts the 1 again.
        SetProp(m_strips[side], u"side", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(side + 1)));
    }
    return TRUE;
}

CDockingPane* CDockingPaneManager::CreatePane(UINT id, const RECT& rect, XTPDockingPaneDirection direction,
                                              CDockingPane* neighbour)
{
    // Ids are unique: creating a pane with an id that already exists returns null and changes
    // nothing.
    if (FindPane(id))
        return nullptr;
    auto pane = std::make_unique<CDockingPane>();
    pane->m_manager = this;
    pane->m_id = id;
    pane->m_title = gf::ui::LoadResourceString(id);
    // The rectangle gives only the size; the position always comes from Layout.
    pane->m_size = CSize(rect.right - rect.left, rect.bottom - rect.top);
    if (neighbour)
    {
        pane->m_direction = neighbour->m_direction;
        // A group is named by its first pane, so joining a pane that itself joined another records
        // that first pane and chains stay one level deep. Example: B joined A (B's neighbour is
        // A); C created next to B gets A as its neighbour too.
        pane->m_neighbour = neighbour->m_neighbour ? neighbour->m_neighbour : neighbour->m_id;
        // Sharing the neighbour's order is what puts the new pane in the same group in Layout.
        pane->m_order = neighbour->m_order;
    }
    else
    {
        pane->m_direction = direction;
        // Each new group gets the next order, so it lies outside every group docked before it.
        pane->m_order = m_nextOrder++;
    }
    m_panes.push_back(std::move(pane));
    CDockingPane* p = m_panes.back().get();
    CDockingPaneLayout::Entry e;
    e.id = id;
    e.state = p->m_state;
    e.direction = p->m_direction;
    e.cx = p->m_size.cx;
    e.cy = p->m_size.cy;
    e.neighbour = p->m_neighbour;
    e.order = p->m_order;
    // The arrangement the pane was created with, used by GetDefaultLayout and by SetLayout for
    // panes a layout does not name; its floating rectangle and options stay zero.
    m_defaults.push_back(e);
    EnsureWindow(p);
    RecalcFrameLayout();
    return p;
}

CDockingPane* CDockingPaneManager::FindPane(UINT id) const
{
    for (const auto& p : m_panes)
        if (p->m_id == id)
            return p.get();
    return nullptr;
}

void CDockingPaneManager::EnsureWindow(CDockingPane* pane)
{
    // Created once; without a site there is no parent for it.
    if (pane->m_wnd || !m_site)
        return;
    pane->m_wnd = CreateWindowEx(0, kPaneClass, pane->m_title, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0,
                                 0, 0, m_site->GetSafeHwnd(), nullptr, nullptr, nullptr);
    // The pane pointer in the user data is how PaneProc finds the pane and its manager.
    SetWindowLongPtr(pane->m_wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
}

void CDockingPaneManager::NotifyShow(CDockingPane* pane)
{
    // The site is asked only while the pane has no live content, so the owner can create and
    // Attach the content when the pane is first shown; once attached, these notifications stop.
    if ((pane->m_content && IsWindow(pane->m_content)) || !m_site)
        return;
    SendMessage(m_site->GetSafeHwnd(), WM_DOCKINGPANE_NOTIFY, XTP_DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(pane));
}

void CDockingPaneManager::ShowPane(UINT id, BOOL setFocus)
{
    ShowPane(FindPane(id), setFocus);
}

void CDockingPaneManager::ShowPane(CDockingPane* pane, BOOL setFocus)
{
    if (!pane)
        return;
    if (pane->m_state == xtpPaneStateClosed)
        pane->m_state = pane->m_floatWnd ? xtpPaneStateFloating : xtpPaneStateDocked;
    if (pane->m_state == xtpPaneStateAutoHidden)
        pane->m_slidOut = true;
    NotifyShow(pane);
    RecalcFrameLayout();
    if (setFocus && pane->m_content && IsWindow(pane->m_content))
        SetFocus(pane->m_content);
}

void CDockingPaneManager::ClosePane(CDockingPane* pane)
{
    if (!pane)
        return;
    pane->m_state = xtpPaneStateClosed;
    pane->m_slidOut = false;
    RecalcFrameLayout();
}

void CDockingPaneManager::HidePane(CDockingPane* pane)
{
    if (!pane || pane->m_state == xtpPaneStateClosed)
        return;
    // A floating pane first goes back to its side as a group of its own, then hides into that
    // side's strip.
    if (pane->m_state == xtpPaneStateFloating)
        DockPane(pane, pane->m_direction);
    pane->m_state = xtpPaneStateAutoHidden;
    pane->m_slidOut = false;
    RecalcFrameLayout();
}

void CDockingPaneManager::FloatPane(CDockingPane* pane, const RECT& screenRect)
{
    if (!pane || !m_site)
        return;
    EnsureWindow(pane);
    pane->m_floatRect = screenRect;
    if (!pane->m_floatWnd)
    {
        pane->m_floatWnd = CreateWindowEx(WS_EX_TOOLWINDOW, kFloatClass, pane->m_title, WS_POPUP | WS_CLIPCHILDREN,
                                          screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                                          screenRect.bottom - screenRect.top, m_site->GetSafeHwnd(), nullptr,
                                          nullptr, nullptr);
        SetWindowLongPtr(pane->m_floatWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(pane));
    }
    else
        SetWindowPos(pane->m_floatWnd, nullptr, screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                     screenRect.bottom - screenRect.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // The pane window itself moves into the floating frame; UpdateVisibility then fits it below
    // the frame's caption.
    SetParent(pane->m_wnd, pane->m_floatWnd);
    pane->m_state = xtpPaneStateFloating;
    pane->m_slidOut = false;
    NotifyShow(pane);
    RecalcFrameLayout();
}

void CDockingPaneManager::DockPane(CDockingPane* pane, XTPDockingPaneDirection direction)
{
    if (!pane || !m_site)
        return;
    EnsureWindow(pane);
    if (GetParent(pane->m_wnd) != m_site->GetSafeHwnd())
        SetParent(pane->m_wnd, m_site->GetSafeHwnd());
    if (pane->m_floatWnd)
    {
        DestroyWindow(pane->m_floatWnd);
        pane->m_floatWnd = nullptr;
    }
    // A pane that docks by itself leaves its group; those that named it as their neighbour follow the next one.
    UINT heir = 0;
    // Example: B and C joined A. When A docks by itself, B becomes the root (neighbour 0) and C's
    // neighbour becomes B; both keep A's old order, so they still lay out as one group.
    for (auto& p : m_panes)
        if (p.get() != pane && p->m_neighbour == pane->m_id)
        {
            if (!heir)
            {
                heir = p->m_id;
                p->m_neighbour = 0;
            }
            else
                p->m_neighbour = heir;
        }
    pane->m_neighbour = 0;
    pane->m_direction = direction;
    // A fresh order makes the pane the outermost group on its side.
    pane->m_order = m_nextOrder++;
    pane->m_state = xtpPaneStateDocked;
    pane->m_slidOut = false;
    NotifyShow(pane);
    RecalcFrameLayout();
}

// The first auto-hidden pane marked as slid out, in creation order; Layout shows only this one
// over the client area.
CDockingPane* CDockingPaneManager::GetSlidOutPane() const
{
    for (const auto& p : m_panes)
        if (p->m_state == xtpPaneStateAutoHidden && p->m_slidOut)
            return p.get();
    return nullptr;
}

void CDockingPaneManager::SlideOut(CDockingPane* pane, BOOL out)
{
    if (!pane || pane->m_state != xtpPaneStateAutoHidden)
        return;
    // Clearing every flag first means sliding one pane out retracts any other.
    for (auto& p : m_panes)
        p->m_slidOut = false;
    pane->m_slidOut = out != FALSE;
    if (out)
        NotifyShow(pane);
    RecalcFrameLayout();
}

void CDockingPaneManager::RecalcFrameLayout()
{
    if (!m_site || !m_site->GetSafeHwnd())
        return;
    // A frame site goes through its own RecalcLayout; any other site gets the panes laid out here
    // over its whole client area.
    if (auto* frame = dynamic_cast<CFrameWnd*>(m_site))
        frame->RecalcLayout();
    else
    {
        RECT r;
        m_site->GetClientRect(&r);
        Layout(&r);
    }
    RedrawPanes();
}

void CDockingPaneManager::RedrawPanes()
{
    for (auto& p : m_panes)
    {
        if (p->m_wnd)
            RedrawWindow(p->m_wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        if (p->m_floatWnd)
            InvalidateRect(p->m_floatWnd, nullptr, TRUE);
    }
    for (HWND s : m_strips)
        if (s)
            InvalidateRect(s, nullptr, TRUE);
}

void CDockingPaneManager::SetTheme(CDockingPaneTheme* theme)
{
    if (!theme)
        return;
    // The manager takes ownership of the theme; a null theme is ignored and the current one kept.
    m_theme.reset(theme);
    RecalcFrameLayout();
}

RECT CDockingPaneManager::GetCaptionRect(CDockingPane* pane) const
{
    RECT r{};
    if (!pane || !pane->m_wnd)
        return r;
    GetClientRect(pane->m_wnd, &r);
    // A floating pane's caption is drawn by its floating frame above the pane window, so inside
    // the pane window the caption rectangle is empty.
    r.bottom = r.top + (pane->m_state == xtpPaneStateFloating ? 0 : m_theme->GetCaptionHeight());
    return r;
}

bool CDockingPaneManager::ShowsButton(CDockingPane* pane, UINT button) const
{
    if (button == XTP_IDS_DOCKINGPANE_CLOSE)
        return !(pane->m_options & xtpPaneNoCloseable);
    // The auto-hide button shows unless the pane is marked as not hideable, and never on a
    // floating pane.
    return !(pane->m_options & xtpPaneNoHideable) && pane->m_state != xtpPaneStateFloating;
}

RECT CDockingPaneManager::GetCaptionButtonRect(CDockingPane* pane, UINT button) const
{
    const RECT cap = GetCaptionRect(pane);
    if (cap.bottom <= cap.top || !ShowsButton(pane, button))
        return RECT{};
    // Buttons are placed from the right edge, close first, then auto-hide, 16 px apart; if close
    // is hidden, auto-hide takes the rightmost place. Example: a caption 200 wide puts close at x
    // 183..197 and auto-hide at 167..181, both centred vertically.
    int right = cap.right - 3;
    const int top = cap.top + (cap.bottom - cap.top - kButtonSize) / 2;
    for (UINT b : {static_cast<UINT>(XTP_IDS_DOCKINGPANE_CLOSE), static_cast<UINT>(XTP_IDS_DOCKINGPANE_AUTOHIDE)})
    {
        if (!ShowsButton(pane, b))
            continue;
        if (b == button)
            return RECT{right - kButtonSize, top, right, top + kButtonSize};
        right -= kButtonSize + 2;
    }
    return RECT{};
}

RECT CDockingPaneManager::GetAutoHideStripRect(XTPDockingPaneDirection side) const
{
    return m_stripRects[side];
}

RECT CDockingPaneManager::GetAutoHideTabRect(CDockingPane* pane) const
{
    if (!pane || pane->m_state != xtpPaneStateAutoHidden)
        return RECT{};
    const XTPDockingPaneDirection side = pane->m_direction;
    const RECT strip = m_stripRects[side];
    // The tab's place is the number of auto-hidden panes on the same side that come before it in
    // creation order.
    int at = 0;
    for (const auto& p : m_panes)
    {
        if (p->m_state != xtpPaneStateAutoHidden || p->m_direction != side)
            continue;
        if (p.get() == pane)
            break;
        ++at;
    }
    // Strip window coordinates.
    const int w = strip.right - strip.left, h = strip.bottom - strip.top;
    if (Vertical(side))
        return RECT{2, 4 + at * (kTabLength + 4), w - 2, 4 + at * (kTabLength + 4) + kTabLength};
    return RECT{4 + at * (kTabLength + 4), 2, 4 + at * (kTabLength + 4) + kTabLength, h - 2};
}

// Space is taken from rest from the outside in: the strips first, then the docked groups from the
// outermost inwards; what remains is the client area.
void CDockingPaneManager::Layout(RECT* rest)
{
    if (!rest || !m_site)
        return;
    // Auto-hide strips at the outer edges.
    for (int side = 0; side < 4; ++side)
    {
        const auto dir = static_cast<XTPDockingPaneDirection>(side);
        // A side's strip takes space only while at least one auto-hidden pane is on that side.
        const bool any = std::any_of(m_panes.begin(), m_panes.end(), [&](const auto& p) {
            return p->m_state == xtpPaneStateAutoHidden && p->m_direction == dir;
        });
        RECT r{};
        if (any)
        {
            r = *rest;
            switch (dir)
            {
            // The min and max keep a strip from taking more than what remains.
            case xtpPaneDockLeft: r.right = rest->left = std::min(rest->right, rest->left + kStripSize); break;
            case xtpPaneDockRight: r.left = rest->right = std::max(rest->left, rest->right - kStripSize); break;
            case xtpPaneDockTop: r.bottom = rest->top = std::min(rest->bottom, rest->top + kStripSize); break;
            case xtpPaneDockBottom: r.top = rest->bottom = std::max(rest->top, rest->bottom - kStripSize); break;
            }
        }
        // An unused side keeps an empty rectangle, which GetAutoHideStripRect and
        // GetAutoHideTabRect return as is.
        m_stripRects[side] = r;
        if (m_strips[side])
        {
            SetWindowPos(m_strips[side], nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE | (any ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
            InvalidateRect(m_strips[side], nullptr, TRUE);
        }
    }
    // Groups: by root, outermost (docked last) first.
    std::map<int, std::vector<CDockingPane*>, std::greater<int>> groups;
    for (auto& p : m_panes)
        if (p->m_state == xtpPaneStateDocked)
            groups[p->m_order].push_back(p.get());
    for (auto& [order, members] : groups)
    {
        // A group docks on the side of its first member.
        const XTPDockingPaneDirection dir = members.front()->m_direction;
        const bool vertical = Vertical(dir);
        int thickness = 0;
        int total = 0;
        for (CDockingPane* p : members)
        {
            // The group is as thick as its thickest member; member lengths count at least 1 each
            // as weights, so total is never zero.
            thickness = std::max<int>(thickness, vertical ? p->m_size.cx : p->m_size.cy);
            total += std::max<int>(1, vertical ? p->m_size.cy : p->m_size.cx);
        }
        RECT g = *rest;
        const int across = vertical ? rest->right - rest->left : rest->bottom - rest->top;
        // The thickness is clamped to the space left, so a thick group cannot turn rest inside
        // out.
        thickness = std::max(0, std::min(thickness, across));
        switch (dir)
        {
        case xtpPaneDockLeft: g.right = rest->left = rest->left + thickness; break;
        case xtpPaneDockRight: g.left = rest->right = rest->right - thickness; break;
        case xtpPaneDockTop: g.bottom = rest->top = rest->top + thickness; break;
        case xtpPaneDockBottom: g.top = rest->bottom = rest->bottom - thickness; break;
        }
        // Members share the group's length in proportion to their sizes.
        const int length = vertical ? g.bottom - g.top : g.right - g.left;
        int pos = vertical ? g.top : g.left;
        int used = 0;
        for (size_t i = 0; i < members.size(); ++i)
        {
            CDockingPane* p = members[i];
            used += std::max<int>(1, vertical ? p->m_size.cy : p->m_size.cx);
            // The last member ends exactly at the group's end, so rounding leaves no gap. Example:
            // length 301 and weights 100 and 200: the first member ends 301*100/300 = 100 in, the
            // second at 301.
            const int end = (vertical ? g.top : g.left) + (i + 1 == members.size() ? length : length * used / total);
            const RECT r = vertical ? RECT{g.left, pos, g.right, end} : RECT{pos, g.top, end, g.bottom};
            EnsureWindow(p);
            SetWindowPos(p->m_wnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            pos = end;
        }
    }
    // Whatever remains is the client area; the slid-out pane below lies over it instead of
    // shrinking it.
    m_clientRect = *rest;
    // A slid-out auto-hidden pane lies over the client area along its strip.
    if (CDockingPane* p = GetSlidOutPane())
    {
        EnsureWindow(p);
        RECT r = *rest;
        switch (p->m_direction)
        {
        // A slid-out pane takes its stored size out from the strip's edge, clamped to the client
        // area.
        case xtpPaneDockLeft: r.right = std::min<LONG>(r.right, r.left + p->m_size.cx); break;
        case xtpPaneDockRight: r.left = std::max<LONG>(r.left, r.right - p->m_size.cx); break;
        case xtpPaneDockTop: r.bottom = std::min<LONG>(r.bottom, r.top + p->m_size.cy); break;
        case xtpPaneDockBottom: r.top = std::max<LONG>(r.top, r.bottom - p->m_size.cy); break;
        }
        // HWND_TOP puts the pane above the client's windows.
        SetWindowPos(p->m_wnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
        // The client's windows lie under the pane now: without clipping their siblings
        // their next paint would cover it, all but the edge where they end.
        for (HWND c = GetWindow(m_site->GetSafeHwnd(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        {
            const LONG style = GetWindowLong(c, GWL_STYLE);
            if (c != p->m_wnd && !(style & WS_CLIPSIBLINGS))
                SetWindowLong(c, GWL_STYLE, style | WS_CLIPSIBLINGS);
        }
    }
    UpdateVisibility();
}

void CDockingPaneManager::UpdateVisibility()
{
    for (auto& p : m_panes)
    {
        // Docked and floating panes are shown; an auto-hidden pane is shown only while slid out.
        const bool shown = p->m_state == xtpPaneStateDocked || p->m_state == xtpPaneStateFloating ||
                           (p->m_state == xtpPaneStateAutoHidden && p->m_slidOut);
        if (p->m_floatWnd)
        {
            if (p->m_state == xtpPaneStateFloating)
            {
                RECT c;
                GetClientRect(p->m_floatWnd, &c);
                const int cap = m_theme->GetFloatingCaptionHeight();
                // The pane window fills the floating frame below its caption, leaving a 1-pixel
                // border at the left, right and bottom.
                SetWindowPos(p->m_wnd, nullptr, 1, cap, std::max(0, static_cast<int>(c.right) - 2),
                             std::max(0, static_cast<int>(c.bottom) - cap - 1), SWP_NOZORDER | SWP_NOACTIVATE);
            }
            ShowWindow(p->m_floatWnd, p->m_state == xtpPaneStateFloating ? SW_SHOWNA : SW_HIDE);
        }
        if (p->m_wnd)
            ShowWindow(p->m_wnd, shown ? SW_SHOWNA : SW_HIDE);
        // A shown pane without content asks for it again on each layout through NotifyShow.
        if (shown)
            NotifyShow(p.get());
        PlaceContent(p.get());
    }
}

void CDockingPaneManager::PlaceContent(CDockingPane* pane)
{
    HWND c = pane->m_content;
    if (!c || !IsWindow(c) || !pane->m_wnd)
        return;
    // Attach only records the handle; the content becomes a child of the pane window here.
    if (GetParent(c) != pane->m_wnd)
        SetParent(c, pane->m_wnd);
    RECT r;
    GetClientRect(pane->m_wnd, &r);
    // Content starts below the caption (at the top for a floating pane, whose caption rectangle is
    // empty) and keeps a 1-pixel frame at the left, right and bottom.
    r.top = GetCaptionRect(pane).bottom;
    InflateRect(&r, -1, 0);
    r.bottom -= 1;
    // The sizing edge stays free for the mouse.
    const RECT edge = GetSizingEdge(pane);
    // Only docked panes have a sizing edge; for the others it is empty and the content keeps the
    // full width.
    if (edge.right > edge.left)
        switch (pane->m_direction)
        {
        case xtpPaneDockLeft: r.right = std::min(r.right, edge.left); break;
        case xtpPaneDockRight: r.left = std::max(r.left, edge.right); break;
        case xtpPaneDockTop: r.bottom = std::min(r.bottom, edge.top); break;
        case xtpPaneDockBottom: r.top = std::max(r.top, edge.bottom); break;
        }
    SetWindowPos(c, nullptr, r.left, r.top, std::max(0, static_cast<int>(r.right - r.left)),
                 std::max(0, static_cast<int>(r.bottom - r.top)), SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CDockingPaneManager::PaintFloatingFrame(CDockingPane* pane, HDC dc)
{
    RECT r;
    GetClientRect(pane->m_floatWnd, &r);
    CPaintManager::FillSolid(dc, r, m_theme->GetColor(COLOR_DOCK_FACE));
    m_theme->PaintPaneFrame(dc, r);
    m_theme->PaintCaption(dc, RECT{r.left, r.top, r.right, r.top + m_theme->GetFloatingCaptionHeight()}, pane->m_title,
                          TRUE);
}

void CDockingPaneManager::PaintPane(CDockingPane* pane, HDC dc)
{
    RECT r;
    GetClientRect(pane->m_wnd, &r);
    CPaintManager::FillSolid(dc, r, m_theme->GetColor(COLOR_DOCK_FACE));
    m_theme->PaintPaneFrame(dc, r);
    const RECT cap = GetCaptionRect(pane);
    if (cap.bottom > cap.top)
    {
        HWND focus = GetFocus();
        // The caption is drawn active while the focus is in the pane window or in any of its
        // children.
        const bool active = focus && (focus == pane->m_wnd || IsChild(pane->m_wnd, focus));
        m_theme->PaintCaption(dc, cap, pane->m_title, active);
        for (UINT b : {static_cast<UINT>(XTP_IDS_DOCKINGPANE_CLOSE), static_cast<UINT>(XTP_IDS_DOCKINGPANE_AUTOHIDE)})
        {
            const RECT br = GetCaptionButtonRect(pane, b);
            if (br.right > br.left)
                m_theme->PaintCaptionButton(dc, br, b, FALSE, pane->m_state == xtpPaneStateDocked);
        }
    }
}

// Returns a side as an int, or -1 outside the client area or away from its edges. Left and right
// are tested first, so a drop in a corner docks at the side. Example: with a 32 px margin, a point
// 10 px from the left and 5 px from the top docks left.
int CDockingPaneManager::DockSideAt(POINT screen) const
{
    if (!m_site)
        return -1;
    RECT c;
    GetClientRect(m_site->GetSafeHwnd(), &c);
    MapWindowPoints(m_site->GetSafeHwnd(), nullptr, reinterpret_cast<POINT*>(&c), 2);
    if (!PtInRect(&c, screen))
        return -1;
    if (screen.x < c.left + kDockMargin)
        return xtpPaneDockLeft;
    if (screen.x >= c.right - kDockMargin)
        return xtpPaneDockRight;
    if (screen.y >= c.bottom - kDockMargin)
        return xtpPaneDockBottom;
    if (screen.y < c.top + kDockMargin)
        return xtpPaneDockTop;
    return -1;
}

RECT CDockingPaneManager::GetSizingEdge(CDockingPane* pane) const
{
    // Only docked panes can be resized; the edge is the 4-pixel band on the pane's side that faces
    // the client area.
    if (!pane || !pane->m_wnd || pane->m_state != xtpPaneStateDocked)
        return RECT{};
    RECT r;
    GetClientRect(pane->m_wnd, &r);
    switch (pane->m_direction)
    {
    case xtpPaneDockLeft: r.left = r.right - kSizingEdge; break;
    case xtpPaneDockRight: r.right = r.left + kSizingEdge; break;
    case xtpPaneDockTop: r.top = r.bottom - kSizingEdge; break;
    case xtpPaneDockBottom: r.bottom = r.top + kSizingEdge; break;
    }
    return r;
}

void CDockingPaneManager::PaneMouse(CDockingPane* pane, UINT message, POINT pt)
{
    // Sizing holds the mouse capture, so its moves and the release come here until the button is
    // let go.
    if (m_sizing)
    {
        if (message != WM_MOUSEMOVE && message != WM_LBUTTONUP)
            return;
        // The cursor, not the message's point: the window moves under the mouse as the group changes.
        (void)pt;
        POINT screen;
        GetCursorPos(&screen);
        const bool vertical = Vertical(pane->m_direction);
        // The group grows by as much as the mouse went outwards since the press.
        const int along = vertical ? screen.x : screen.y;
        // Left and top groups grow as the mouse moves right or down, right and bottom groups as it
        // moves left or up. Example: a left group 200 wide pressed at x 300, with the mouse now at
        // 350, becomes 250 wide.
        const int sign = pane->m_direction == xtpPaneDockLeft || pane->m_direction == xtpPaneDockTop ? 1 : -1;
        int thickness = m_sizingThickness + sign * (along - m_sizingPress);
        // Only the lower limit is applied here; Layout clamps the thickness to the space left.
        thickness = std::max(kSmallestPane, thickness);
        // Every pane of the group takes the new thickness.
        for (auto& p : m_panes)
            if (p->m_state == xtpPaneStateDocked && p->m_order == pane->m_order)
                (vertical ? p->m_size.cx : p->m_size.cy) = thickness;
        RecalcFrameLayout();
        if (message == WM_LBUTTONUP)
        {
            m_sizing = false;
            if (GetCapture() == pane->m_wnd)
                ReleaseCapture();
        }
        return;
    }
    if (message == WM_LBUTTONDOWN)
    {
        const RECT edge = GetSizingEdge(pane);
        if (PtInRect(&edge, pt))
        {
            POINT press;
            GetCursorPos(&press);
            const bool vertical = Vertical(pane->m_direction);
            m_sizingPress = vertical ? press.x : press.y;
            RECT wr;
            GetWindowRect(pane->m_wnd, &wr);
            // The start comes from the window as shown, which can be thinner than the stored size
            // after clamping, so the first move does not jump.
            m_sizingThickness = vertical ? wr.right - wr.left : wr.bottom - wr.top; // as the group shows now
            m_sizing = true;
            SetCapture(pane->m_wnd);
            return;
        }
        for (UINT b : {static_cast<UINT>(XTP_IDS_DOCKINGPANE_CLOSE), static_cast<UINT>(XTP_IDS_DOCKINGPANE_AUTOHIDE)})
        {
            const RECT br = GetCaptionButtonRect(pane, b);
            if (!PtInRect(&br, pt))
                continue;
            // Close closes the pane; the auto-hide button toggles it: an auto-hidden pane is
            // docked again, any other is hidden.
            if (b == XTP_IDS_DOCKINGPANE_CLOSE)
                ClosePane(pane);
            else if (pane->m_state == xtpPaneStateAutoHidden)
                DockPane(pane, pane->m_direction); // pinned again, as a group of its own
            else
                HidePane(pane);
            return;
        }
        const RECT cap = GetCaptionRect(pane);
        // Only a docked pane can be dragged by its caption; the press only arms the drag until the
        // mouse moves more than 4 px.
        if (PtInRect(&cap, pt) && pane->m_state == xtpPaneStateDocked)
        {
            m_dragPane = pane;
            m_dragStart = pt;
            ClientToScreen(pane->m_wnd, &m_dragStart);
            m_dragging = false;
            SetCapture(pane->m_wnd);
        }
        return;
    }
    // Moves and the release matter only to the pane that took the press.
    if (m_dragPane != pane)
        return;
    POINT screen = pt;
    ClientToScreen(pane->m_wnd, &screen);
    if (message == WM_MOUSEMOVE && !m_dragging &&
        (std::abs(screen.x - m_dragStart.x) > 4 || std::abs(screen.y - m_dragStart.y) > 4))
    {
        // Torn off: the pane floats under the cursor, and the floating frame's drag goes on.
        m_dragging = true;
        ReleaseCapture();
        RECT wr;
        GetWindowRect(pane->m_wnd, &wr);
        // The floating frame is at least 120 by 80, otherwise as large as the docked window was.
        const int w = std::max(120, static_cast<int>(wr.right - wr.left));
        const int h = std::max(80, static_cast<int>(wr.bottom - wr.top));
        // The grab point lies 20 px in and halfway down the floating caption, so the cursor holds
        // the new frame by its caption and FloatMouse keeps that offset as it moves.
        m_dragGrab = POINT{20, m_theme->GetFloatingCaptionHeight() / 2};
        FloatPane(pane, RECT{screen.x - m_dragGrab.x, screen.y - m_dragGrab.y, screen.x - m_dragGrab.x + w,
                             screen.y - m_dragGrab.y + h});
        // Capture passes to the floating frame, so the following moves reach FloatMouse with
        // m_dragging already set.
        SetCapture(pane->m_floatWnd);
        return;
    }
    if (message == WM_LBUTTONUP)
    {
        m_dragPane = nullptr;
        if (GetCapture() == pane->m_wnd)
            ReleaseCapture();
    }
}

void CDockingPaneManager::FloatMouse(CDockingPane* pane, UINT message, POINT pt)
{
    POINT screen = pt;
    ClientToScreen(pane->m_floatWnd, &screen);
    if (message == WM_LBUTTONDOWN)
    {
        // Only a press in the caption band starts a drag; m_dragGrab keeps where in the frame it
        // was held.
        if (pt.y < m_theme->GetFloatingCaptionHeight())
        {
            m_dragPane = pane;
            m_dragging = true;
            m_dragGrab = pt;
            SetCapture(pane->m_floatWnd);
        }
        return;
    }
    if (m_dragPane != pane || !m_dragging)
        return;
    RECT wr;
    GetWindowRect(pane->m_floatWnd, &wr);
    const int w = wr.right - wr.left, h = wr.bottom - wr.top;
    // The frame's new place keeps the grab point under the cursor at the same size.
    const RECT moved{screen.x - m_dragGrab.x, screen.y - m_dragGrab.y, screen.x - m_dragGrab.x + w,
                     screen.y - m_dragGrab.y + h};
    if (message == WM_MOUSEMOVE)
    {
        SetWindowPos(pane->m_floatWnd, nullptr, moved.left, moved.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pane->m_floatRect = moved;
        return;
    }
    if (message == WM_LBUTTONUP)
    {
        m_dragPane = nullptr;
        m_dragging = false;
        if (GetCapture() == pane->m_floatWnd)
            ReleaseCapture();
        pane->m_floatRect = moved;
        // A drop within 32 px of a client edge docks the pane on that side as a new group;
        // anywhere else it stays floating where it was dropped.
        const int side = DockSideAt(screen);
        if (side >= 0)
            DockPane(pane, static_cast<XTPDockingPaneDirection>(side));
    }
}

void CDockingPaneManager::StripClick(XTPDockingPaneDirection side, POINT pt)
{
    for (auto& p : m_panes)
    {
        if (p->m_state != xtpPaneStateAutoHidden || p->m_direction != side)
            continue;
        const RECT tab = GetAutoHideTabRect(p.get());
        if (PtInRect(&tab, pt))
        {
            // Clicking a tab toggles the pane: it slides out, or back in if it is already out.
            SlideOut(p.get(), !p->m_slidOut);
            return;
        }
    }
}

// The one window procedure of a pane's two windows, told apart by the pane's handles:
// the pane window, docked or floating, and the frame it floats in.
LRESULT CDockingPaneManager::PaneProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Messages that arrive before the user data is set (during CreateWindowEx) see no pane, paint
    // nothing and otherwise fall to default handling.
    auto* pane = reinterpret_cast<CDockingPane*>(GetWindowLongPtr(h, GWLP_USERDATA));
    CDockingPaneManager* m = pane ? pane->m_manager : nullptr;
    const bool frame = pane && h == pane->m_floatWnd;
    switch (message)
    {
    case WM_ERASEBKGND:
        // The background is left unerased because WM_PAINT fills the whole client area.
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (m && frame)
            m->PaintFloatingFrame(pane, dc);
        else if (m)
            m->PaintPane(pane, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_SIZE:
        // A resized pane window refits its content; a resized floating frame refits the pane
        // window inside it.
        if (m && !frame)
            m->PlaceContent(pane);
        else if (m && pane->m_state == xtpPaneStateFloating)
            m->UpdateVisibility();
        return 0;
    case WM_SETCURSOR:
        // wParam is the window under the cursor, so the sizing cursor applies only over the pane
        // window itself, not its content.
        if (m && !frame && reinterpret_cast<HWND>(wParam) == h)
        {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(h, &pt);
            const RECT edge = m->GetSizingEdge(pane);
            if (m->m_sizing || PtInRect(&edge, pt))
            {
                SetCursor(LoadCursor(nullptr, Vertical(pane->m_direction) ? IDC_SIZEWE : IDC_SIZENS));
                return TRUE;
            }
        }
        return DefWindowProc(h, message, wParam, lParam);
    case WM_CAPTURECHANGED:
        // When the pane window loses capture, any resize drag ends.
        if (frame)
            return DefWindowProc(h, message, wParam, lParam);
        if (m)
            m->m_sizing = false;
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    {
        const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        if (m && frame)
            m->FloatMouse(pane, message, pt);
        else if (m)
            m->PaneMouse(pane, message, pt);
        return 0;
    }
    case WM_CLOSE:
        if (!frame)
            return DefWindowProc(h, message, wParam, lParam);
        // Returning 0 skips the default handling, which would destroy the frame; the frame is
        // kept, so ShowPane reopens the pane floating.
        if (m && !(pane->m_options & xtpPaneNoCloseable))
            m->ClosePane(pane);
        return 0;
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

LRESULT CDockingPaneManager::StripProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* m = reinterpret_cast<CDockingPaneManager*>(GetWindowLongPtr(h, GWLP_USERDATA));
    const auto side = static_cast<XTPDockingPaneDirection>(reinterpret_cast<uintptr_t>(GetProp(h, u"side")) - 1);
    switch (message)
    {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        if (m)
        {
            RECT r;
            GetClientRect(h, &r);
            m->m_theme->PaintAutoHideStrip(dc, r);
            for (auto& p : m->m_panes)
                if (p->m_state == xtpPaneStateAutoHidden && p->m_direction == side)
                    m->m_theme->PaintAutoHideTab(dc, m->GetAutoHideTabRect(p.get()), p->m_title, Vertical(side),
                                                 p->m_slidOut);
        }
        EndPaint(h, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
        // The point is in strip coordinates, the same ones GetAutoHideTabRect uses.
        if (m)
            m->StripClick(side, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    default:
        return DefWindowProc(h, message, wParam, lParam);
    }
}

std::unique_ptr<CDockingPaneLayout> CDockingPaneManager::CreateLayout()
{
    auto layout = std::make_unique<CDockingPaneLayout>(this);
    GetLayout(layout.get());
    return layout;
}

void CDockingPaneManager::GetLayout(CDockingPaneLayout* layout) const
{
    if (!layout)
        return;
    // The entries are replaced, not merged.
    layout->m_entries.clear();
    for (const auto& p : m_panes)
    {
        CDockingPaneLayout::Entry e;
        e.id = p->m_id;
        e.state = p->m_state;
        e.direction = p->m_direction;
        e.cx = p->m_size.cx;
        e.cy = p->m_size.cy;
        e.neighbour = p->m_neighbour;
        e.order = p->m_order;
        e.floatRect = p->m_floatRect;
        e.options = p->m_options;
        layout->m_entries.push_back(e);
    }
}

void CDockingPaneManager::GetDefaultLayout(CDockingPaneLayout* layout) const
{
    // The defaults as each pane recorded them at CreatePane.
    if (layout)
        layout->m_entries = m_defaults;
}

void CDockingPaneManager::SetLayout(const CDockingPaneLayout* layout)
{
    if (!layout)
        return;
    for (auto& p : m_panes)
    {
        // Panes the layout does not name take their default places.
        const CDockingPaneLayout::Entry* found = nullptr;
        // If the layout names an id more than once, the last entry wins.
        for (const auto& e : layout->m_entries)
            if (e.id == p->m_id)
                found = &e;
        if (!found)
            for (const auto& e : m_defaults)
                if (e.id == p->m_id)
                    found = &e;
        if (!found)
            continue;
        const CDockingPaneLayout::Entry& e = *found;
        // A neighbour that is not a pane here leaves the pane a group of its own.
        const bool neighbourKnown = e.neighbour && FindPane(e.neighbour);
        p->m_direction = e.direction;
        p->m_size = CSize(std::max(0, e.cx), std::max(0, e.cy));
        p->m_neighbour = neighbourKnown ? e.neighbour : 0;
        p->m_order = e.order;
        // Keeps m_nextOrder above every restored order, so groups docked later still lie outside.
        // Example: a restored order of 5 makes the next group's order at least 6.
        m_nextOrder = std::max(m_nextOrder, e.order + 1);
        p->m_slidOut = false;
        if (e.state == xtpPaneStateFloating)
        {
            // FloatPane creates or moves the floating frame and sets the state, so nothing further
            // applies.
            FloatPane(p.get(), e.floatRect);
            continue;
        }
        // The pane window is taken out of the floating frame before the frame is destroyed, since
        // destroying the frame would destroy its children too.
        if (p->m_floatWnd)
        {
            EnsureWindow(p.get());
            SetParent(p->m_wnd, m_site->GetSafeHwnd());
            DestroyWindow(p->m_floatWnd);
            p->m_floatWnd = nullptr;
        }
        p->m_floatRect = e.floatRect;
        // The state is set directly; the RecalcFrameLayout below lays all panes out together.
        p->m_state = e.state;
    }
    RecalcFrameLayout();
}
