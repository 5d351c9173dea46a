// The splash window.

#include "app/SplashWnd.h"

#include "platform/gdi/DC.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Resource.h"

// The splash is off until EnableSplashScreen turns it on. c_pSplashWnd points to the one splash
// that is up, and it is what keeps a second one from being made.
BOOL CSplashWnd::c_bShowSplashWnd = FALSE;
CSplashWnd* CSplashWnd::c_pSplashWnd = nullptr;

const GfMessageMap* CSplashWnd::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CSplashWnd::StaticMessageMap()
{
    using ThisClass = CSplashWnd;
    // The entry list ends with the zero entry, and any message not listed here is looked up in
    // CWnd's map.
    static const GfMessageMapEntry entries[] = {ON_WM_CREATE() ON_WM_PAINT() ON_WM_TIMER(){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

CSplashWnd::~CSplashWnd()
{
    // The pointer is cleared only when it points to this object. After the timer destroys the
    // window, ShowSplashScreen can then make a new splash.
    if (c_pSplashWnd == this)
        c_pSplashWnd = nullptr;
}

void CSplashWnd::EnableSplashScreen(BOOL enable)
{
    c_bShowSplashWnd = enable;
}

void CSplashWnd::ShowSplashScreen(CWnd* parent)
{
    if (!c_bShowSplashWnd || c_pSplashWnd)
        return;
    c_pSplashWnd = new CSplashWnd;
    // When creation fails, the object is deleted here and the pointer is reset, so a later call
    // may try again.
    if (!c_pSplashWnd->Create(parent))
    {
        delete c_pSplashWnd;
        c_pSplashWnd = nullptr;
        return;
    }
    c_pSplashWnd->UpdateWindow();
}

BOOL CSplashWnd::Create(CWnd* parent)
{
    // The window takes its size from the bitmap: the popup is exactly the picture's width and
    // height, and creation fails when the bitmap does not load.
    if (!m_bitmap.Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(kBitmap))))
        return FALSE;
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    const RECT r{0, 0, bm.bmWidth, bm.bmHeight};
    return CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, r, parent, 0);
}

int CSplashWnd::OnCreate(LPCREATESTRUCT)
{
    ::CenterWindow(m_hWnd);
    // Timer 1 fires once after kShowMs (1500 ms). OnTimer destroys the window, PostNcDestroy
    // deletes the object, and its destructor clears c_pSplashWnd.
    SetTimer(1, kShowMs, nullptr);
    return 0;
}

void CSplashWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    CDC dc;
    dc.Attach(hdc);
    BITMAP bm{};
    m_bitmap.GetBitmap(&bm);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    CBitmap* old = mem.SelectObject(&m_bitmap);
    dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
    // The old bitmap is selected back into the memory DC before that DC goes.
    mem.SelectObject(old);
    const RECT frame{0, 0, bm.bmWidth, bm.bmHeight};
    CBrush black;
    black.CreateSolidBrush(RGB(0, 0, 0));
    // A one-pixel black frame is drawn over the picture's outer edge.
    dc.FrameRect(&frame, &black);
    // The wrapper lets go of the HDC before EndPaint ends the paint on it.
    dc.Detach();
    EndPaint(m_hWnd, &ps);
}

void CSplashWnd::OnTimer(UINT_PTR)
{
    DestroyWindow();
}

void CSplashWnd::PostNcDestroy()
{
    delete this;
}
