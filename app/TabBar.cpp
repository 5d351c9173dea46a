// The tab bar at the bottom of the main frame.

#include "app/TabBar.h"

#include "platform/ui/Cursor.h"
#include "platform/ui/Paint.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>

namespace
{
// The bar's background runs as a gradient from kBarTop at the top to kBarBottom at the bottom.
// kOutline is the dark edge drawn round every tab.
constexpr COLORREF kBarTop = RGB(80, 85, 100);
constexpr COLORREF kBarBottom = RGB(132, 137, 150);
constexpr COLORREF kOutline = RGB(30, 31, 32);

// A tab's fill runs from top to bottom as a gradient; highlight is the colour of the inner lines
// drawn just inside its outline.
struct TabColours
{
    COLORREF top, bottom, highlight;
};

// Style 1 gets its own set of colours and any other style value gets the default set. The
// unselected highlight is the same in both sets, so only the fill tells two unselected tabs of
// different styles apart.
TabColours ColoursOf(bool selected, UINT style)
{
    if (selected)
        return style == 1 ? TabColours{RGB(196, 126, 128), RGB(226, 173, 174), RGB(231, 143, 140)}
                          : TabColours{RGB(86, 135, 190), RGB(175, 202, 227), RGB(106, 165, 236)};
    return style == 1 ? TabColours{RGB(170, 145, 150), RGB(206, 179, 183), RGB(159, 163, 176)}
                      : TabColours{RGB(139, 142, 152), RGB(190, 193, 199), RGB(159, 163, 176)};
}
} // namespace

const GfMessageMap* CTabBar::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CTabBar::StaticMessageMap()
{
    using ThisClass = CTabBar;
    // The table ends with the zero entry. Messages not listed here are looked up in CControlBar's
    // map, which is chained in below.
    static const GfMessageMapEntry entries[] = {
        ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
        ON_WM_ERASEBKGND()
        ON_WM_LBUTTONDBLCLK()
        ON_WM_LBUTTONDOWN()
        ON_WM_LBUTTONUP()
        ON_WM_PAINT(){0, nullptr}};
    static const GfMessageMap map{&CControlBar::StaticMessageMap, entries};
    return &map;
}

CTabBar::CTabBar()
{
    // A negative height asks GDI for an 11-pixel character height rather than an 11-pixel cell
    // height.
    m_font.CreateFont(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                      CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, u"Arial");
}

BOOL CTabBar::Create(CWnd* parent, DWORD style, UINT id)
{
    m_dwStyle = style;
    m_thickness = kHeight;
    // A class of its own without double-click style: two quick presses on a tab are two
    // presses, and each posts the tab's command.
    static constexpr LPCTSTR kClass = u"GfTabBar";
    // The class is registered only on the first Create in the process; later bars find it through
    // GetClassInfo and reuse it.
    WNDCLASS wc{};
    if (!GetClassInfo(nullptr, kClass, &wc))
    {
        wc = WNDCLASS{};
        wc.lpfnWndProc = &::DefWindowProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kClass;
        RegisterClass(&wc);
    }
    // The bar starts with an empty rectangle; its real size comes from layout through
    // CalcFixedLayout.
    const RECT r{0, 0, 0, 0};
    return CreateEx(0, kClass, u"", style | WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r, parent, id);
}

CSize CTabBar::CalcFixedLayout(BOOL stretch, BOOL horizontal)
{
    // The base width is kept, but the height is always kHeight, whatever stretch and orientation
    // are asked for.
    CSize size = CControlBar::CalcFixedLayout(stretch, horizontal);
    size.cy = kHeight;
    return size;
}

// The four vectors grow together, so index i in each of them is tab i. A new tab starts shown, and
// the selection is left as it is.
void CTabBar::AddTab(LPCTSTR text, UINT command, UINT style)
{
    m_texts.emplace_back(text);
    m_commands.push_back(command);
    m_styles.push_back(style);
    m_shown.push_back(1);
}

// This only records the index and repaints. If the tab at that index is hidden, the next paint
// moves the selection to 0.
void CTabBar::SetCurSel(int index)
{
    m_nSelected = index;
    if (m_hWnd)
        Invalidate();
}

// An index outside the tabs changes nothing but still repaints. A new shown flag takes effect at
// the next paint, which recomputes the edges.
void CTabBar::SetTabValue(int index, UINT value)
{
    if (index >= 0 && index < GetTabCount())
        m_shown[static_cast<size_t>(index)] = value;
    if (m_hWnd)
        Invalidate();
}

int CTabBar::BitsPerPixel(CDC* dc) const
{
    return dc->GetDeviceCaps(BITSPIXEL);
}

void CTabBar::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    CDC dc;
    // The paint DC is wrapped for DoPaint and detached again before EndPaint, which releases it.
    dc.Attach(hdc);
    DoPaint(&dc);
    dc.Detach();
    EndPaint(m_hWnd, &ps);
}

void CTabBar::DoPaint(CDC* target)
{
    RECT client;
    GetClientRect(&client);
    // All drawing goes to an off-screen CMemDC2 over the whole client area. The solid fill covers
    // every pixel first, because OnEraseBkgnd erases nothing.
    CMemDC2 dc(target, client);
    const int saved = dc.SaveDC();
    dc.FillSolidRect(&client, kBarBottom);
    DrawTabs(&dc, client);
    dc.RestoreDC(saved);
}

void CTabBar::FillGradient(CDC* dc, const RECT& rect, COLORREF top, COLORREF bottom)
{
    // A solid fill is used on low-colour displays and wherever both ends are the same colour.
    if (m_lowColour || top == bottom)
        dc->FillSolidRect(&rect, top);
    else
        DrawGradient(dc, rect, top, bottom, FALSE);
}

void CTabBar::DrawTabs(CDC* dc, const RECT& rect)
{
    // This is decided on each paint from the target DC, before any fill, because FillGradient
    // reads it.
    m_lowColour = BitsPerPixel(dc) <= 8;
    if (m_lowColour)
        dc->FillSolidRect(&rect, kBarTop);
    else
        FillGradient(dc, rect, kBarTop, kBarBottom);
    dc->SetBkMode(TRANSPARENT);
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(&rect);
    CFont* oldFont = dc->SelectObject(&m_font);

    // For two shown tabs whose texts are 40 and 60 pixels wide, the edges become {0, 60, 140}. If
    // tab 1 were hidden they would be {0, 60, 60}, so a hidden tab keeps its slot with zero width.
    m_edges.clear();
    m_edges.push_back(0);
    UINT sum = 0;
    for (size_t i = 0; i < m_texts.size(); ++i)
    {
        if (m_shown[i])
            sum += static_cast<UINT>(dc->GetTextExtent(m_texts[i]).cx + kFirstTabX);
        m_edges.push_back(sum);
    }

    bool haveSelected = false;
    RECT selectedRect{};
    // Tabs are drawn from the last to the first. The selected tab is then drawn once more, after
    // the loop, so it lies over its neighbours' outlines.
    for (int j = GetTabCount() - 1; j >= 0; --j)
    {
        RECT r{rect.left + 1, rect.top + 2, rect.right - 1, rect.bottom - 2};
        // With the edges {0, 60, 140}, tab 0 spans x 20 to 80 and tab 1 spans x 80 to 160. The top
        // and bottom are inset 2 pixels from the bar.
        r.left = static_cast<LONG>(m_edges[static_cast<size_t>(j)]) + kFirstTabX;
        r.right = static_cast<LONG>(m_edges[static_cast<size_t>(j) + 1]) + kFirstTabX;
        // If the selected tab is hidden, the selection falls back to 0, and tab 0's rectangle is
        // taken when the loop reaches it.
        if (m_shown[static_cast<size_t>(j)])
            DrawTab(dc, j, r, m_nOrientation);
        else if (j == m_nSelected)
            m_nSelected = 0;
        if (j == m_nSelected)
        {
            selectedRect = r;
            haveSelected = true;
        }
    }
    if (haveSelected)
    {
        // A 2-pixel strip along the bar's top takes the selected tab's style colour. A 1-pixel
        // dark line runs across the bar at the tabs' top, and DrawTab later covers it over the
        // selected tab.
        const UINT style = m_styles[static_cast<size_t>(m_nSelected)];
        const RECT strip{rect.left, rect.top, rect.right, rect.top + 2};
        dc->FillSolidRect(&strip, style == 1 ? RGB(231, 143, 140) : RGB(86, 152, 233));
        const RECT line{rect.left, selectedRect.top, rect.right, selectedRect.top + 1};
        dc->FillSolidRect(&line, RGB(59, 97, 156));
        DrawTab(dc, m_nSelected, selectedRect, m_nOrientation);
    }
    dc->SelectObject(oldFont);
    dc->RestoreDC(saved);
}

COLORREF CTabBar::FillTabShape(CDC* dc, const POINT* pts, int count, COLORREF top, COLORREF bottom)
{
    // The gradient is filled over the polygon's bounding box and then clipped to the polygon
    // itself.
    RECT box{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (int i = 1; i < count; ++i)
    {
        box.left = std::min(box.left, pts[i].x);
        box.top = std::min(box.top, pts[i].y);
        box.right = std::max(box.right, pts[i].x);
        box.bottom = std::max(box.bottom, pts[i].y);
    }
    const int saved = dc->SaveDC();
    CRgn shape;
    // The clip is the polygon ANDed with the current clip, and RestoreDC puts the old clip back.
    // The returned top colour is what DrawTab uses for the join.
    shape.CreatePolygonRgn(pts, count, ALTERNATE);
    dc->SelectClipRgn(&shape, RGN_AND);
    FillGradient(dc, box, top, bottom);
    dc->RestoreDC(saved);
    return top;
}

void CTabBar::DrawPolyline(CDC* dc, POINT start, const std::vector<POINT>& points, COLORREF colour)
{
    CSmartPen pen(dc, PS_SOLID, 1, colour);
    // Each LineTo starts where the last one ended, so the points form one connected outline from
    // start.
    dc->MoveTo(start);
    for (const POINT& p : points)
        dc->LineTo(p);
}

void CTabBar::DrawTab(CDC* dc, int tab, const RECT& rect, int)
{
    // The one shape the bar uses: a vertical right edge, a flat bottom and a left
    // edge slanting out towards the top, so each tab lies over its left neighbour.
    const LONG L = rect.left, T = rect.top, R = rect.right, B = rect.bottom, h = B - T;
    const bool selected = tab == m_nSelected;
    const TabColours c = ColoursOf(selected, m_styles[static_cast<size_t>(tab)]);
    // For a 17-pixel-tall tab, the top-left corner lies at L - 10, so the slant reaches 10 pixels
    // into the left neighbour's rectangle.
    const POINT shape[] = {{R - 1, T}, {R - 1, B - 1}, {L + 4, B - 1}, {L + 7 - h, T + 1}};
    const COLORREF fill = FillTabShape(dc, shape, 4, c.top, c.bottom);
    // The dark outline traces round the outside of the shape. The two highlight polylines run one
    // pixel inside it, down the right edge and back along the bottom and slant.
    DrawPolyline(dc, {R, T + 1}, {{R, B - 2}, {R - 2, B}, {L + 7, B}, {L + 2, B - 2}, {L + 5 - h, T + 1}, {L + 3 - h, T + 1}},
                 kOutline);
    DrawPolyline(dc, {R - 1, T + 1}, {{R - 1, B - 2}, {R - 3, B}}, c.highlight);
    DrawPolyline(dc, {R - 3, B - 1}, {{L + 6, B - 1}, {L + 1, B - 4}, {L + 5 - h, T}}, c.highlight);
    if (selected)
    {
        // This row runs from the slant's top corner to R + 1. It repaints, in the tab's fill
        // colour, the dark line DrawTabs drew across the bar.
        const RECT join{L + 4 - h, T, L + 4 - h + (R - L) + h - 3, T + 1};
        dc->FillSolidRect(&join, fill);
    }
    DrawTabText(dc, tab, rect);
}

void CTabBar::DrawTabText(CDC* dc, int tab, const RECT& rect)
{
    // The text sits 10 pixels in from the left, past the slant, and 6 from the right. A tab too
    // narrow for that draws no text, and longer text ends in an ellipsis.
    RECT r{rect.left + 10, rect.top + 1, rect.right - 6, rect.bottom - 1};
    if (r.left >= rect.right)
        return;
    dc->SetTextColor(RGB(0, 0, 0));
    dc->DrawText(m_texts[static_cast<size_t>(tab)], &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void CTabBar::OnLButtonDown(UINT, CPoint point)
{
    // Capture makes the button-up arrive here even when it is released outside the bar.
    m_bTracking = 1;
    SetCapture();
    m_nPressed = -1;
    // A tab is hit when edges[i-1] < x <= edges[i]. With the edges {0, 60, 140}, a click at x 100
    // gives 80 and hits tab 1. A zero-width hidden tab can never match, and a click before the
    // first tab or past the last leaves the selection unchanged and m_nPressed at -1.
    const LONG x = point.x - kFirstTabX;
    for (size_t i = 1; i < m_edges.size(); ++i)
    {
        if (static_cast<LONG>(m_edges[i - 1]) < x && static_cast<LONG>(m_edges[i]) >= x)
        {
            m_nSelected = m_nPressed = static_cast<int>(i) - 1;
            break;
        }
    }
    Invalidate();
}

void CTabBar::OnLButtonUp(UINT, CPoint)
{
    // A command is posted only when the press landed on a tab. Command 0 posts nothing, and the
    // command goes to the top-level window.
    if (m_bTracking && m_nSelected == m_nPressed && m_nSelected >= 0 && m_nSelected < GetTabCount())
    {
        // Wherever the button comes up: pressing a tab is what chooses it.
        const UINT command = m_commands[static_cast<size_t>(m_nSelected)];
        if (command)
            ::PostMessage(::GetAncestor(m_hWnd, GA_ROOT), WM_COMMAND, command, 0);
    }
    m_bTracking = 0;
    m_nPressed = -1;
    ReleaseCapture();
    Invalidate();
}

void CTabBar::OnLButtonDblClk(UINT, CPoint point)
{
    DefWindowProc(WM_LBUTTONDBLCLK, 0, MAKELPARAM(point.x, point.y));
}

LRESULT CTabBar::OnWindowPosChanging(WPARAM wParam, LPARAM lParam)
{
    // After default processing, the 2-pixel-wide bottom-right corner is invalidated at both the
    // old and the new width. A resize from 800 to 600 repaints x 598 to 600 and x 798 to 800, the
    // bottom 6 rows of each.
    const LRESULT result = DefWindowProc(WM_WINDOWPOSCHANGING, wParam, lParam);
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
    if (pos && !(pos->flags & SWP_NOSIZE))
    {
        // The right end of the bar's bottom edge is drawn relative to its width.
        RECT client;
        GetClientRect(&client);
        const LONG small = std::min<LONG>(client.right, pos->cx), large = std::max<LONG>(client.right, pos->cx);
        for (LONG w : {small, large})
        {
            const RECT r{w - 2, client.bottom - 6, w, client.bottom};
            InvalidateRect(&r, FALSE);
        }
    }
    return result;
}
