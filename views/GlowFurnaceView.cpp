#include "views/GlowFurnaceView.h"

#include "platform/gdi/Gdi.h"

IMPLEMENT_DYNCREATE(CGlowFurnaceView, CView)
BEGIN_MESSAGE_MAP(CGlowFurnaceView, CView)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CGlowFurnaceView::OnEraseBkgnd(HDC dc)
{
    RECT r;
    GetClientRect(&r);
    HBRUSH b = CreateSolidBrush(RGB(80, 85, 100));
    FillRect(dc, &r, b);
    DeleteObject(b);
    return TRUE;
}
