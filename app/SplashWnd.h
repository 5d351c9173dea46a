#pragma once
// The picture shown centred over the start of the program for a second and a
// half. At most one exists; it deletes itself when its window goes.

#include "platform/gdi/GdiObjects.h"
#include "platform/ui/Wnd.h"

class CSplashWnd : public CWnd
{
public:
    static constexpr UINT kBitmap = 132;
    static constexpr UINT kShowMs = 1500;

    ~CSplashWnd() override;
    static void EnableSplashScreen(BOOL enable);
    static BOOL IsSplashScreenEnabled() { return c_bShowSplashWnd; }
    // Shows the splash owned by parent, painted at once; nothing when the splash
    // is not enabled or one is up.
    static void ShowSplashScreen(CWnd* parent);
    // The splash that is up, or null.
    static CSplashWnd* Current() { return c_pSplashWnd; }

    static const GfMessageMap* StaticMessageMap();

protected:
    CSplashWnd() = default;
    BOOL Create(CWnd* parent);
    const GfMessageMap* GetMessageMap() const override;
    void PostNcDestroy() override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnPaint();
    void OnTimer(UINT_PTR id);

private:
    CBitmap m_bitmap;
    static BOOL c_bShowSplashWnd;
    static CSplashWnd* c_pSplashWnd;
};
