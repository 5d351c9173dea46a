/*
 * Paints the About box's picture frame black and copies the attached bitmap onto it at the top
 * left, clipped by the frame; OnInitDialog subclasses the frame item so these paints reach
 * CPicture, and loads the bitmap only when that works.
 */
#include "app/AboutDlg.h"

#include "platform/gdi/DC.h"
#include "platform/ui/Resource.h"

BEGIN_MESSAGE_MAP(CAboutDlg::CPicture, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

void CAboutDlg::CPicture::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CDC dc;
    dc.Attach(hdc);
    RECT client{};
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(0, 0, 0));
    if (m_bitmap.GetSafeHandle())
    {
        BITMAP bm{};
        m_bitmap.GetBitmap(&bm);
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        CBitmap* old = mem.SelectObject(&m_bitmap);
        dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
    }
    // The paint DC belongs to BeginPaint and EndPaint, so the wrapper lets go of it before
    // EndPaint.
    dc.Detach();
    ::EndPaint(m_hWnd, &ps);
}

CAboutDlg::CAboutDlg(CWnd* parent) : CBlackDlg(IDD, parent) {}

BOOL CAboutDlg::OnInitDialog()
{
    CBlackDlg::OnInitDialog();
    if (m_picture.SubclassDlgItem(kPictureFrame, this))
        m_picture.m_bitmap.Attach(::LoadBitmap(nullptr, MAKEINTRESOURCE(132)));
    SetWindowText(u"Glow-Furnace (64-bit build) UNICODE");
    return TRUE;
}
