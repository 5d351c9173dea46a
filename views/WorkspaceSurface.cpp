#include "views/WorkspaceSurface.h"

namespace
{
// The calling thread's kept bitmap, selected into its memory device context.
struct KeptStore
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    int width = 0, height = 0;

    ~KeptStore() { Free(); }
    void Free()
    {
        if (dc.m_hDC)
        {
            dc.SelectObject(old);
            dc.DeleteDC();
        }
        bitmap.DeleteObject();
        old = nullptr;
        width = height = 0;
    }
    // A bitmap of at least w x h; false when none could be had.
    bool Fit(CDC* target, int w, int h)
    {
        if (dc.m_hDC && w <= width && h <= height)
            return true;
        Free();
        if (!dc.CreateCompatibleDC(target))
            return false;
        if (!bitmap.CreateCompatibleBitmap(target, w, h))
        {
            dc.DeleteDC();
            return false;
        }
        old = dc.SelectObject(&bitmap);
        width = w;
        height = h;
        return true;
    }
};

KeptStore& Store()
{
    thread_local KeptStore store;
    return store;
}
} // namespace

CWorkspaceSurface::CWorkspaceSurface(CDC* target, const CRect& rect, double scale)
    : m_target(target), m_rect(rect), m_scale(scale)
{
    CDC& dc = Store().dc;
    m_saved = dc.SaveDC();
    dc.SetWindowOrg(rect.left, rect.top);
}

CWorkspaceSurface::~CWorkspaceSurface()
{
    CDC& dc = Store().dc;
    const int w = m_rect.Width(), h = m_rect.Height();
    dc.SetWindowOrg(m_rect.left, m_rect.top);
    if (m_scale == 1.0)
    {
        m_target->BitBlt(m_rect.left, m_rect.top, w, h, &dc, m_rect.left, m_rect.top, SRCCOPY);
    }
    else
    {
        const int old = m_target->SetStretchBltMode(HALFTONE);
        m_target->StretchBlt(int(m_rect.left * m_scale), int(m_rect.top * m_scale), int(w * m_scale),
                             int(h * m_scale), &dc, m_rect.left, m_rect.top, w, h, SRCCOPY);
        m_target->SetStretchBltMode(old);
    }
    dc.RestoreDC(m_saved);
}

CDC* CWorkspaceSurface::GetDC()
{
    return &Store().dc;
}

IOffscreenSurface* CWorkspaceSurface::Make(CDC* target, const CRect& rect, double scale)
{
    if (!target || target->IsPrinting() || rect.Width() <= 0 || rect.Height() <= 0)
        return nullptr;
    if (!Store().Fit(target, rect.Width(), rect.Height()))
        return nullptr;
    return new CWorkspaceSurface(target, rect, scale);
}

long long CWorkspaceSurface::KeptBytes()
{
    const KeptStore& s = Store();
    return static_cast<long long>(s.width) * s.height * 4;
}

void CWorkspaceSurface::ReleaseKept()
{
    Store().Free();
}
