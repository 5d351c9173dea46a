#include "app/MainFrame.h"
#include "platform/files/Profile.h"

#include <algorithm>

namespace
{
constexpr DWORD FrameStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
// The rectangle a maximised frame returns to when it is restored.
constexpr RECT DefaultRect{100, 100, 1124, 868};

// Windows fill the whole screen here: the work area is the screen.
RECT WorkArea()
{
    return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}
} // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CWnd)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_MESSAGE(WM_MOVE, OnMoveMessage)
END_MESSAGE_MAP()

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    static const struct
    {
        LPCTSTR entry;
        int defaultValue;
    } keys[] = {{u"Status", -1}, {u"Top", -10}, {u"Left", -10}, {u"Bottom", -10}, {u"Right", -10}};
    int values[5] = {};
    bool missing = false;
    for (int i = 0; i < 5 && !missing; ++i)
    {
        values[i] = static_cast<int>(GetProfileInt(u"Frame", keys[i].entry, keys[i].defaultValue));
        missing = values[i] == keys[i].defaultValue;
    }
    if (missing)
    {
        m_showCommand = SW_SHOWMAXIMIZED;
        cs.x = DefaultRect.left;
        cs.y = DefaultRect.top;
        cs.cx = DefaultRect.right - DefaultRect.left;
        cs.cy = DefaultRect.bottom - DefaultRect.top;
    }
    else
    {
        const auto [status, top, left, bottom, right] = values;
        // A saved "hidden" would start a program nobody can see.
        m_showCommand = status == SW_HIDE ? SW_SHOWNORMAL : status;
        const RECT work = WorkArea();
        cs.cx = right - left;
        cs.cy = bottom - top;
        cs.x = std::min<int>(left + work.left, GetSystemMetrics(SM_CXSCREEN) - GetSystemMetrics(SM_CXICON));
        cs.y = std::min<int>(top + work.top, GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYICON));
    }
    cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE | WS_EX_WINDOWEDGE);
    // The sizing frame stays, so the desktop keeps decorating the window.
    cs.style = (cs.style & ~static_cast<LONG>(WS_CAPTION)) | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
    return TRUE;
}

BOOL CMainFrame::LoadFrame(LPCTSTR title)
{
    CREATESTRUCT cs{};
    cs.style = static_cast<LONG>(FrameStyle);
    cs.lpszName = title;
    if (!PreCreateWindow(cs))
        return FALSE;
    const RECT rect{cs.x, cs.y, cs.x + cs.cx, cs.y + cs.cy};
    if (!CreateEx(cs.dwExStyle, nullptr, title, static_cast<DWORD>(cs.style), rect, nullptr, 0))
        return FALSE;
    m_normal = rect;
    ShowWindow(m_showCommand);
    UpdateWindow();
    return TRUE;
}

void CMainFrame::NoteNormalRect()
{
    if (m_hWnd && !IsZoomed(m_hWnd) && !IsIconic(m_hWnd))
        GetWindowRect(&m_normal);
}

void CMainFrame::OnSize(UINT, int, int)
{
    NoteNormalRect();
}

LRESULT CMainFrame::OnMoveMessage(WPARAM, LPARAM)
{
    NoteNormalRect();
    return 0;
}

void CMainFrame::OnClose()
{
    // Written before anything may still cancel the close.
    const int show = IsZoomed(m_hWnd) ? SW_SHOWMAXIMIZED : IsIconic(m_hWnd) ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    const RECT work = WorkArea();
    WriteProfileInt(u"Frame", u"Status", show);
    WriteProfileInt(u"Frame", u"Top", m_normal.top - work.top);
    WriteProfileInt(u"Frame", u"Left", m_normal.left - work.left);
    WriteProfileInt(u"Frame", u"Bottom", m_normal.bottom - work.top);
    WriteProfileInt(u"Frame", u"Right", m_normal.right - work.left);
    DestroyWindow();
}

void CMainFrame::OnDestroy()
{
    PostQuitMessage(0);
}
