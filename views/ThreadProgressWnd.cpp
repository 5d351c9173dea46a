// The progress strip of the preview.

#include "views/ThreadProgressWnd.h"

#include "platform/gdi/DC.h"
#include "platform/ui/Paint.h"

#include <algorithm>

const GfMessageMap* CThreadProgressWnd::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CThreadProgressWnd::StaticMessageMap()
{
    using ThisClass = CThreadProgressWnd;
    // Only background erase and paint are handled; everything else falls through to CWnd's map.
    static const GfMessageMapEntry entries[] = {ON_WM_ERASEBKGND() ON_WM_PAINT(){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

// The strip takes the bottom 6 px, inset by 3 px on each side. For example, a rect 0..200 wide
// with bottom 100 gives 3..197 by 94..100. It is hidden right after creation.
BOOL CThreadProgressWnd::CreateStrip(const RECT& rect, CWnd* parent)
{
    RECT r = rect;
    r.left += 3;
    r.right -= 3;
    r.top = r.bottom - 6;
    m_rcStrip = r;
    if (!CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r, parent, kId))
        return FALSE;
    m_bShown = 0;
    ShowWindow(SW_HIDE);
    return TRUE;
}

void CThreadProgressWnd::Reposition(const RECT& rect)
{
    RECT r = rect;
    r.left += 1;
    r.right -= 1;
    r.top = r.bottom - 8;
    // The rect is stored even before creation, because painting sizes the fill from it.
    m_rcStrip = r;
    if (IsCreated())
        MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CThreadProgressWnd::Show(int showCommand)
{
    ShowWindow(showCommand);
    // Each show or hide starts with an empty fill.
    m_nFillWidth = 0;
    m_bShown = showCommand;
}

void CThreadProgressWnd::SetPercent(int percent)
{
    // For example, 45 is stored as 0.45.
    m_dFraction = percent * 0.01;
    if (IsCreated())
    {
        Invalidate();
        UpdateWindow();
    }
}

void CThreadProgressWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    CDC dc;
    dc.Attach(hdc);
    RECT r;
    GetClientRect(&r);
    dc.FillSolidRect(&r, RGB(61, 66, 78));
    ::InflateRect(&r, -1, -1);
    dc.FillSolidRect(&r, RGB(90, 105, 121));
    // The fill spans the track inside the frame, so that a full strip keeps its frame.
    const int inner = std::max<int>(0, (m_rcStrip.right - m_rcStrip.left) - 2);
    // Width comes from m_rcStrip, not the client rect. For example, a 194-wide strip gives inner
    // 192, and 45% gives 86 px. The clamp keeps percents outside 0..100 within the track.
    m_nFillWidth = std::clamp(static_cast<int>(inner * m_dFraction), 0, inner);
    const RECT fill{r.left, r.top, r.left + m_nFillWidth, r.bottom};
    if (m_nFillWidth > 0)
        dc.FillSolidRect(&fill, RGB(86, 152, 223));
    dc.Detach();
    EndPaint(m_hWnd, &ps);
}
