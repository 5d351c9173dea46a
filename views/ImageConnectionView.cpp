#include "views/ImageConnectionView.h"

#include "platform/gdi/Gdi.h"

IMPLEMENT_DYNCREATE(CImageConnectionView, CView)
BEGIN_MESSAGE_MAP(CImageConnectionView, CView)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CImageConnectionView::OnEraseBkgnd(HDC dc)
{
    RECT r;
    GetClientRect(&r);
    HBRUSH b = CreateSolidBrush(RGB(60, 63, 72));
    FillRect(dc, &r, b);
    DeleteObject(b);
    return TRUE;
}
