#include "ui/controls/MemDC2.h"

CMemDC2::CMemDC2(CDC* target, const RECT& rect)
{
    Begin(target, rect);
}

CMemDC2::CMemDC2(CDC* target)
{
    RECT clip{};
    if (target)
        target->GetClipBox(&clip);
    Begin(target, clip);
}

void CMemDC2::Begin(CDC* target, const RECT& rect)
{
    m_target = target;
    m_rect = rect;
    if (!target)
        return;
    if (target->IsPrinting())
    {
        // Borrowed: the destructor lets them go without deleting them.
        m_hDC = target->m_hDC;
        m_hAttribDC = target->m_hAttribDC;
        return;
    }
    m_offScreen = true;
    CreateCompatibleDC(target);
    m_bitmap.Attach(::CreateCompatibleBitmap(target->m_hDC, rect.right - rect.left, rect.bottom - rect.top));
    m_oldBitmap = ::SelectObject(m_hDC, m_bitmap.m_hObject);
    SetWindowOrg(rect.left, rect.top);
}

CMemDC2::~CMemDC2()
{
    if (!m_offScreen)
    {
        m_hDC = nullptr;
        m_hAttribDC = nullptr;
        return;
    }
    m_target->BitBlt(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top, this,
                     m_rect.left, m_rect.top, SRCCOPY);
    ::SelectObject(m_hDC, m_oldBitmap);
    m_bitmap.DeleteObject();
}

CSmartPen::CSmartPen(CDC* dc, int style, int width, COLORREF colour) : m_dc(dc)
{
    m_pen.Attach(::CreatePen(style, width, colour));
    m_old = ::SelectObject(m_dc->m_hDC, m_pen.m_hObject);
}

CSmartPen::~CSmartPen()
{
    ::SelectObject(m_dc->m_hDC, m_old);
    m_pen.DeleteObject();
}
