#pragma once
// The plain off-screen surface the workspace drawing is tested and measured with.

#include "flow/WorkspaceServices.h"
#include "platform/gdi/Gdi.h"

namespace flowtest
{
// An off-screen surface: a memory bitmap in the target's coordinates, copied back
// plainly at scale 1 and otherwise shrunk or grown with halftone stretching.
class PlainSurface : public IOffscreenSurface
{
public:
    PlainSurface(CDC* target, const CRect& rect, double scale) : m_target(target), m_rect(rect), m_scale(scale)
    {
        m_dc.CreateCompatibleDC(target);
        m_bitmap.CreateCompatibleBitmap(target, rect.Width(), rect.Height());
        m_old = m_dc.SelectObject(&m_bitmap);
        m_dc.SetWindowOrg(rect.left, rect.top);
    }
    ~PlainSurface() override
    {
        const int w = m_rect.Width(), h = m_rect.Height();
        if (m_scale == 1.0)
        {
            m_target->BitBlt(m_rect.left, m_rect.top, w, h, &m_dc, m_rect.left, m_rect.top, SRCCOPY);
        }
        else
        {
            const int old = m_target->SetStretchBltMode(HALFTONE);
            m_target->StretchBlt(int(m_rect.left * m_scale), int(m_rect.top * m_scale), int(w * m_scale),
                                 int(h * m_scale), &m_dc, m_rect.left, m_rect.top, w, h, SRCCOPY);
            m_target->SetStretchBltMode(old);
        }
        m_dc.SelectObject(m_old);
    }
    CDC* GetDC() override { return &m_dc; }

    static IOffscreenSurface* Make(CDC* target, const CRect& rect, double scale)
    {
        return new PlainSurface(target, rect, scale);
    }

private:
    CDC* m_target;
    CRect m_rect;
    double m_scale;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_old = nullptr;
};
} // namespace flowtest
