/*
 * A hidden window that calls its owner's CheckFileChanged on each tick of timer 10. Start creates
 * the window when it is first needed and sets the owner; Stop and the destructor clear the owner
 * first.
 */
#include "objects/compose/outputs/TimerWnd.h"

#include "objects/compose/outputs/GraphRunEx.h"
#include "platform/ui/Window.h"

BEGIN_MESSAGE_MAP(CTimerWnd, CWnd)
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTimerWnd::~CTimerWnd()
{
    // The owner is cleared before the window goes, so a tick still queued does nothing.
    m_pOwner = nullptr;
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTimerWnd::CreateTimerWindow()
{
    // Not shown: a popup without WS_VISIBLE, so it needs no parent window.
    return CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, static_cast<UINT>(-1));
}

void CTimerWnd::Start(UINT interval, CGraphRunEx* owner)
{
    // If the window cannot be created, no timer starts and the owner is not set.
    if (!m_hWnd && !CreateTimerWindow())
        return;
    m_pOwner = owner;
    SetTimer(kTimerId, interval, nullptr);
}

void CTimerWnd::Stop()
{
    m_pOwner = nullptr;
    if (m_hWnd)
        KillTimer(kTimerId);
}

void CTimerWnd::OnTimer(UINT_PTR)
{
    if (m_pOwner)
        m_pOwner->CheckFileChanged();
}

void CTimerWnd::OnDestroy()
{
    KillTimer(kTimerId);
}
