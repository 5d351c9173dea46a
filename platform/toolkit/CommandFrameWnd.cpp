// The frame base with command bars and docking panes.

#include "platform/toolkit/CommandFrameWnd.h"

#include <algorithm>

CCommandFrameWnd::CCommandFrameWnd() = default;

CCommandFrameWnd::~CCommandFrameWnd()
{
    // The bars are children of the frame: they go while it still exists.
    m_commandBars.reset();
}

// A second call returns FALSE and keeps the existing bars, so pointers already handed out stay
// valid.
BOOL CCommandFrameWnd::InitCommandBars()
{
    if (m_commandBars)
        return FALSE;
    m_commandBars = std::make_unique<CCommandBars>(this);
    return TRUE;
}

void CCommandFrameWnd::RecalcLayout(BOOL notify)
{
    // A call made while a layout is already in progress returns at once; notify is not used.
    if (!m_hWnd || m_inLayout)
        return;
    m_inLayout = true;
    RECT rest;
    GetClientRect(&rest);
    auto place = [](CCommandBar* bar, const RECT& r) {
        ::SetWindowPos(bar->GetSafeHwnd(), nullptr, r.left, r.top, std::max<LONG>(0, r.right - r.left),
                       std::max<LONG>(0, r.bottom - r.top), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // The menu bar goes first and the toolbars follow in the order they were added, so the menu
    // bar takes the outermost top row.
    std::vector<CCommandBar*> bars;
    if (m_commandBars)
    {
        if (CMenuBar* menu = m_commandBars->GetMenuBar())
            bars.push_back(menu);
        for (int i = 0; i < m_commandBars->GetCount(); ++i)
            bars.push_back(m_commandBars->GetAt(i));
    }
    auto visible = [](CCommandBar* b) { return b && b->GetSafeHwnd() && (GetWindowLongPtr(*b, GWL_STYLE) & WS_VISIBLE); };
    // Rows at the top and bottom span the frame.
    for (CCommandBar* b : bars)
    {
        if (!visible(b) || (b->GetPosition() != xtpBarTop && b->GetPosition() != xtpBarBottom))
            continue;
        // Each top or bottom bar gets its height for the full remaining width, and rest shrinks
        // from that side. With an 800x600 client, a 20-pixel menu bar and a 26-pixel top toolbar,
        // the menu takes 0..20, the toolbar 20..46, and rest starts at 46. The min and max keep
        // each row inside rest when the frame is too small.
        const int h = b->CalcDockingLayout(rest.right - rest.left, LM_HORZDOCK).cy;
        RECT r = rest;
        if (b->GetPosition() == xtpBarTop)
            r.bottom = rest.top = std::min(rest.bottom, rest.top + h);
        else
            r.top = rest.bottom = std::max(rest.top, rest.bottom - h);
        place(b, r);
    }
    // Control bars such as the status bar are placed after the rows and before the columns, so the
    // side toolbars only get the height left after them.
    gf::ui::PlaceControlBars(m_hWnd, &rest);
    for (CCommandBar* b : bars)
    {
        if (!visible(b) || (b->GetPosition() != xtpBarLeft && b->GetPosition() != xtpBarRight))
            continue;
        const int w = b->CalcDockingLayout(rest.bottom - rest.top, LM_VERTDOCK).cx;
        RECT r = rest;
        if (b->GetPosition() == xtpBarLeft)
            r.right = rest.left = std::min(rest.right, rest.left + w);
        else
            r.left = rest.right = std::max(rest.left, rest.right - w);
        place(b, r);
    }
    if (m_paneManager)
        m_paneManager->Layout(&rest);
    // The client pane takes whatever the docking panes leave.
    PlaceClientPane(rest);
    m_inLayout = false;
    (void)notify;
}

BOOL CCommandFrameWnd::PreTranslateMenuKey(MSG* msg)
{
    return m_commandBars && m_commandBars->PreTranslateMessage(msg);
}

LRESULT CCommandFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The system uses the low four bits of the SC_ value, hence the mask. lParam carries the
    // letter; when the menu bar uses it, the message ends here.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_KEYMENU && m_commandBars &&
        m_commandBars->OnKeyMenu(static_cast<TCHAR>(lParam)))
        return 0;
    // The deactivation still goes on to CFrameWnd afterwards, so its normal activation handling
    // runs.
    if (message == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && m_commandBars)
        m_commandBars->OnFrameDeactivated();
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

BOOL CCommandFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Menu keys are tried before CFrameWnd's accelerators and the rest of its translation.
    if (m_commandBars && m_commandBars->PreTranslateMessage(msg))
        return TRUE;
    return CFrameWnd::PreTranslateMessage(msg);
}
