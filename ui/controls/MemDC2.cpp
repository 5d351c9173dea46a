/*
 * Gives double-buffered drawing and a scoped pen. The three constructors all go through Begin.
 * Begin records the target and rectangle and, when printing, borrows the target's handles.
 * Otherwise it creates a compatible memory DC, picks the caller's kept bitmap or a new one,
 * selects it and shifts the window origin so drawing uses the target's coordinates. The destructor
 * copies the result back and restores the old bitmap. CSmartPen pairs creating and selecting a pen
 * with restoring and deleting it.
 */
#include "ui/controls/MemDC2.h"

CMemDC2::CMemDC2(CDC* target, const RECT& rect)
{
    Begin(target, rect, nullptr);
}

CMemDC2::CMemDC2(CDC* target, const RECT& rect, CBitmap& keep)
{
    Begin(target, rect, &keep);
}

CMemDC2::CMemDC2(CDC* target)
{
    // With a null target the rectangle stays empty.
    RECT clip{};
    if (target)
        target->GetClipBox(&clip);
    Begin(target, clip, nullptr);
}

void CMemDC2::Begin(CDC* target, const RECT& rect, CBitmap* keep)
{
    m_target = target;
    m_rect = rect;
    // With a null target no DC is made and m_offScreen stays false, so the destructor only clears
    // handles.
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
    const int w = rect.right - rect.left, h = rect.bottom - rect.top;
    CBitmap* bitmap = &m_bitmap;
    if (keep)
    {
        BITMAP bm{};
        if (!keep->m_hObject || !keep->GetBitmap(&bm) || bm.bmWidth != w || bm.bmHeight != h)
        {
            keep->DeleteObject();
            keep->Attach(::CreateCompatibleBitmap(target->m_hDC, w, h));
        }
        bitmap = keep;
    }
    else
        m_bitmap.Attach(::CreateCompatibleBitmap(target->m_hDC, w, h));
    m_oldBitmap = ::SelectObject(m_hDC, bitmap->m_hObject);
    // Example: rectangle (10,20)-(110,70) makes a 100×50 bitmap, and drawing at (10,20) lands on
    // its top-left pixel.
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
    // The displaced pen is saved, so the destructor can reselect it before deleting this one.
    m_old = ::SelectObject(m_dc->m_hDC, m_pen.m_hObject);
}

CSmartPen::~CSmartPen()
{
    ::SelectObject(m_dc->m_hDC, m_old);
    m_pen.DeleteObject();
}
