// The status bar.

#include "platform/toolkit/StatusBar.h"

#include "platform/toolkit/CommandBars.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resource.h"

#include <algorithm>

class CStatusCmdUI : public CCmdUI
{
public:
    CStatusBar* bar = nullptr;
    // The enabled state maps onto SBPS_DISABLED, and the pane is repainted only when that bit
    // actually changes. m_bEnableChanged is set even when the bit is unchanged.
    void Enable(BOOL on) override
    {
        auto& pane = bar->m_panes[m_nIndex];
        const UINT style = on ? (pane.style & ~SBPS_DISABLED) : (pane.style | SBPS_DISABLED);
        if (style != pane.style)
        {
            pane.style = style;
            bar->InvalidateRect(&pane.rect);
        }
        m_bEnableChanged = TRUE;
    }
    // SetPaneText already skips unchanged text, so calling this on every idle update does not
    // repaint.
    void SetText(LPCTSTR text) override { bar->SetPaneText(static_cast<int>(m_nIndex), text); }
};

const GfMessageMap* CStatusBar::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CStatusBar::StaticMessageMap()
{
    using ThisClass = CStatusBar;
    // The table ends in a zero entry and chains to CControlBar's map for messages not listed here.
    static const GfMessageMapEntry entries[] = {
        ON_WM_PAINT()
        ON_MESSAGE(WM_SETTEXT, OnSetTextMessage)
        ON_MESSAGE(WM_GETTEXT, OnGetTextMessage)
        ON_MESSAGE(WM_SIZE, OnSizeMessage){0, nullptr}};
    static const GfMessageMap map{&CControlBar::StaticMessageMap, entries};
    return &map;
}

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    // Only the alignment and border bits of style are kept, and the bar defaults to bottom
    // alignment. The window bits are applied separately below.
    m_dwStyle = style & (CBRS_ALIGN_ANY | CBRS_BORDER_TOP | CBRS_BORDER_BOTTOM | CBRS_BORDER_LEFT | CBRS_BORDER_RIGHT);
    if (!(m_dwStyle & CBRS_ALIGN_ANY))
        m_dwStyle |= CBRS_ALIGN_BOTTOM;
    // The height comes from the current paint manager when the bar is created. The 100-pixel
    // starting width does not matter, because panes follow the client width each time WM_SIZE runs
    // Layout.
    m_thickness = CCommandBars::GetPaintManager()->GetStatusBarHeight();
    RECT r{0, 0, 100, m_thickness};
    const DWORD windowStyle = (style & (WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN)) | WS_CHILD;
    return CreateEx(0, nullptr, u"", windowStyle, r, parent, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    if (!ids || count <= 0)
        return FALSE;
    // All earlier panes are replaced, losing their styles and text. Panes with id 0 keep width 0
    // and empty text until SetPaneInfo or SetPaneText sets them.
    m_panes.assign(static_cast<size_t>(count), Pane{});
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, CCommandBars::GetPaintManager()->GetRegularFont());
    for (int i = 0; i < count; ++i)
    {
        Pane& p = m_panes[static_cast<size_t>(i)];
        p.id = ids[i];
        if (p.id)
        {
            p.text = gf::ui::LoadResourceString(p.id);
            RECT r{0, 0, 0, 0};
            // The text is measured with the bars' regular font, the same font OnPaint draws with.
            // The extra 6 pixels leave room for the 3-pixel text inset and the frame.
            DrawText(dc, p.text, p.text.GetLength(), &r, DT_CALCRECT | DT_SINGLELINE);
            p.width = r.right - r.left + 6;
        }
    }
    SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    Layout();
    return TRUE;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || index >= GetCount())
        return;
    Pane& p = m_panes[static_cast<size_t>(index)];
    p.id = id;
    p.style = style;
    // A negative width is clamped to 0.
    p.width = std::max(0, width);
    Layout();
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    // The outputs are cleared first, so an invalid index yields zeros rather than leaving the
    // caller's values untouched.
    id = style = 0;
    width = 0;
    if (index < 0 || index >= GetCount())
        return;
    const Pane& p = m_panes[static_cast<size_t>(index)];
    id = p.id;
    style = p.style;
    width = p.width;
}

BOOL CStatusBar::SetPaneText(int index, LPCTSTR text, BOOL update)
{
    if (index < 0 || index >= GetCount())
        return FALSE;
    Pane& p = m_panes[static_cast<size_t>(index)];
    // A null pointer means empty text. With update FALSE the text is stored but not repainted
    // until the next paint.
    const CString t = text ? text : u"";
    if (t == p.text)
        return TRUE;
    p.text = t;
    if (update && m_hWnd)
        InvalidateRect(&p.rect);
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].text : CString();
}

void CStatusBar::GetItemRect(int index, LPRECT rect) const
{
    if (rect)
        *rect = index >= 0 && index < GetCount() ? m_panes[static_cast<size_t>(index)].rect : RECT{};
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL)
{
    // The large width makes the frame give the bar its whole side; only the height comes from the
    // paint manager.
    return CSize(32767, m_thickness);
}

void CStatusBar::Layout()
{
    if (!m_hWnd)
        return;
    RECT client;
    GetClientRect(&client);
    constexpr int kGap = 2;
    constexpr int kGripper = 14;
    // Panes of fixed width first; the stretching ones share what is left.
    int fixed = 0;
    int stretching = 0;
    for (const Pane& p : m_panes)
    {
        if (p.style & SBPS_STRETCH)
            ++stretching;
        else
            fixed += p.width;
        fixed += kGap;
    }
    // For example, with a 400-pixel client and panes [stretch, 50, 40], fixed is 50 + 40 + 3 x 2 =
    // 96 and room is 400 - 14 - 96 - 2 = 288. The panes land at 2..290, 292..342 and 344..384,
    // leaving 14 pixels for the gripper.
    const int room = std::max(0, static_cast<int>(client.right) - kGripper - fixed - kGap);
    int x = kGap;
    int given = 0;
    for (Pane& p : m_panes)
    {
        int w = p.width;
        if (p.style & SBPS_STRETCH)
        {
            --stretching;
            // stretching counts down, so the last stretching pane takes the remainder and rounding
            // loses nothing. For example, two panes sharing 101 get 50 and 51.
            w = stretching == 0 ? room - given : room / std::max(1, stretching + 1);
            given += w;
        }
        p.rect = RECT{x, 3, x + w, client.bottom - 1};
        x += w + kGap;
    }
    Invalidate();
}

LRESULT CStatusBar::OnSizeMessage(WPARAM, LPARAM)
{
    Layout();
    return 0;
}

LRESULT CStatusBar::OnSetTextMessage(WPARAM, LPARAM lParam)
{
    // Text goes to pane 0 only. TRUE is returned even when there are no panes and the text is
    // dropped.
    if (!m_panes.empty())
        SetPaneText(0, reinterpret_cast<LPCTSTR>(lParam));
    return TRUE;
}

LRESULT CStatusBar::OnGetTextMessage(WPARAM wParam, LPARAM lParam)
{
    const CString text = GetPaneText(0);
    auto* out = reinterpret_cast<LPTSTR>(lParam);
    const int max = static_cast<int>(wParam);
    if (!out || max <= 0)
        return 0;
    // wParam is the buffer size including the terminator. For example, "Ready" with a size of 4
    // copies "Rea" and returns 3.
    const int n = std::min(text.GetLength(), max - 1);
    std::copy_n(static_cast<LPCTSTR>(text), n, out);
    out[n] = 0;
    return n;
}

void CStatusBar::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    CPaintManager* pm = CCommandBars::GetPaintManager();
    RECT client;
    GetClientRect(&client);
    pm->PaintStatusBarBackground(dc, client);
    HGDIOBJ old = SelectObject(dc, pm->GetRegularFont());
    for (const Pane& p : m_panes)
    {
        if (!(p.style & SBPS_NOBORDERS))
            pm->PaintStatusPaneBorder(dc, p.rect);
        pm->PaintStatusPaneText(dc, p.rect, p.text, !(p.style & SBPS_DISABLED));
    }
    SelectObject(dc, old);
    HWND frame = ::GetParent(m_hWnd);
    // The size gripper is left out while the parent window is maximised.
    if (!frame || !::IsZoomed(frame))
        pm->PaintSizeGripper(dc, client);
    EndPaint(m_hWnd, &ps);
}

// The second argument is ignored, and panes with id 0 are skipped, so text panes are never
// disabled here.
void CStatusBar::OnUpdateCmdUI(CWnd* target, BOOL)
{
    CStatusCmdUI ui;
    ui.bar = this;
    ui.m_pOther = this;
    ui.m_nIndexMax = static_cast<UINT>(GetCount());
    for (int i = 0; i < GetCount(); ++i)
    {
        const UINT id = m_panes[static_cast<size_t>(i)].id;
        if (!id)
            continue;
        ui.m_nID = id;
        ui.m_nIndex = static_cast<UINT>(i);
        // Without a handler of the owner's, the lock keys show while they are on.
        if (!ui.DoUpdate(target, FALSE))
        {
            // The low bit of GetKeyState is the key's toggle state, so an indicator with no
            // handler is enabled exactly while its lock is on.
            const int vk = id == gf::ui::kIndicatorCapsLock     ? VK_CAPITAL
                           : id == gf::ui::kIndicatorNumLock    ? VK_NUMLOCK
                           : id == gf::ui::kIndicatorScrollLock ? VK_SCROLL
                                                                : 0;
            if (vk)
                ui.Enable((GetKeyState(vk) & 1) != 0);
        }
    }
}
