#pragma once
// CTimerWnd: a hidden 1 x 1 window whose timer 10 gives the Run External App
// object its ticks, on the message core's clock.

#include "platform/ui/Wnd.h"

class CGraphRunEx;

class CTimerWnd : public CWnd
{
public:
    static constexpr UINT_PTR kTimerId = 10;

    CTimerWnd() = default;
    ~CTimerWnd() override;

    // Creates the window when needed, remembers the owner and (re)starts the
    // timer with the interval in milliseconds.
    void Start(UINT interval, CGraphRunEx* owner);
    // Forgets the owner and kills the timer.
    void Stop();
    CGraphRunEx* GetOwner() const { return m_pOwner; }

protected:
    void OnTimer(UINT_PTR id);
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    // The window; nothing when it cannot be made.
    BOOL CreateTimerWindow();

    CGraphRunEx* m_pOwner = nullptr;
};
