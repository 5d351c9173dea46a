// The mask editor's canvas: the picture with its mask, the brush's reach and the live shape.

#include "views/MaskWnd.h"

#include "imaging/GeneralBrush.h"
#include "platform/gdi/DC.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr COLORREF kMaskBack = RGB(102, 107, 121);
constexpr COLORREF kMaskFrame = RGB(21, 22, 26);
} // namespace

// Painting

void CMaskWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    CDC screen;
    screen.Attach(hdc);
    // The paint is ended before ZoomFit, so this pass draws nothing.
    if (HasPicture() && !m_bInitialFit)
    {
        // The first paint with a picture fits it and draws nothing itself.
        m_bInitialFit = 1;
        screen.Detach();
        EndPaint(m_hWnd, &ps);
        ZoomFit();
        return;
    }
    RECT client;
    GetClientRect(&client);
    {
        // The drawing goes into a memory DC over the client area, whose scope ends before the
        // screen DC is detached.
        CMemDC2 dc(&screen, client);
        Draw(&dc);
    }
    screen.Detach();
    EndPaint(m_hWnd, &ps);
}

void CMaskWnd::Draw(CDC* dc)
{
    const int cw = m_nClientW, ch = m_nClientH;
    // A one-pixel frame surrounds the background.
    dc->FillSolidRect(0, 0, cw, ch, kMaskFrame);
    dc->FillSolidRect(1, 1, cw - 2, ch - 2, kMaskBack);
    // Nothing more is drawn until the first fit has been done.
    if (!m_bmpDisplay.IsValid() || !m_bInitialFit)
        return;
    // The display is stretched between the client points of the picture's two corners.
    const POINT a = ImageToClient(0, 0), b = ImageToClient(Width(), Height());
    const RECT target{a.x, a.y, b.x, b.y};
    m_bmpDisplay.StretchBlit(dc->m_hDC, &target);
    if (m_nTool == 5 && m_Shape.HasPoints())
        DrawShape(dc);
    // The brush's outline is drawn only while hovering with a brush tool.
    if (!m_bDragging && m_bMouseInside && (m_nTool == 0 || m_nTool == 1 || m_nTool == 6 || m_nTool == 7))
        DrawBrushOutline(dc);
}

void CMaskWnd::DrawBrushOutline(CDC* dc)
{
    if (!m_pBrush)
        return;
    const double z = m_dZoom;
    const double op = m_pBrush->m_nOpacity * 0.01;
    // The radii are doubled, truncated and halved: a size of 30 at zoom 0.5 gives 30 and then 15.
    const int ri = static_cast<int>(m_pBrush->GetInnerRadius() * 2 * z) / 2;
    const int ro = static_cast<int>(m_pBrush->m_nSize * 2 * z) / 2;
    if (ro <= 2)
        return;
    const RECT square{m_ptHover.x - ro, m_ptHover.y - ro, m_ptHover.x + ro, m_ptHover.y + ro};
    if (m_BrushPreview.FromDC(dc->m_hDC, &square) != 0 || m_BrushPreview.IsEmpty())
        return;
    // The tint strength is 210 for the eraser and 160 otherwise, scaled by opacity: at 100%
    // opacity, s=160 gives t=160 and k=95 in (p*k + t*255)>>8.
    const int s = m_nTool == 1 ? 210 : 160;
    const int t = static_cast<int>(s * op), k = 255 - s;
    // The squared radii are rounded down to even numbers.
    const int outer = (ro * ro / 2) * 2, inner = (ri * ri / 2) * 2;
    const int rowBytes = m_BrushPreview.GetRowBytes();
    BYTE* bits = m_BrushPreview.GetBits();
    // R, G, B bytes.
    const int marked = m_nMarkKind == 0 ? 1 : 2;
    // In a phase the whole disc tints the byte of the mark kind; otherwise the inner disc tints
    // byte 2 for the eraser or byte 0 for painting, and the ring takes byte 2 halfway to 255.
    const int painted = m_nTool == 1 ? 2 : 0;
    for (int y = 0; y < 2 * ro; ++y)
    {
        BYTE* row = bits + static_cast<size_t>(y) * rowBytes;
        for (int x = 0; x < 2 * ro; ++x)
        {
            const int d2 = (x - ro) * (x - ro) + (y - ro) * (y - ro);
            if (d2 >= outer)
                continue;
            BYTE* p = row + x * 3;
            if (m_bMarksMode)
                p[marked] = static_cast<BYTE>((p[marked] * k + t * 255) >> 8);
            else if (d2 < inner)
                p[painted] = static_cast<BYTE>((p[painted] * k + t * 255) >> 8);
            else
                p[2] = static_cast<BYTE>((p[2] * 128 + 32385) >> 8);
        }
    }
    const POINT topLeft{square.left, square.top};
    m_BrushPreview.Draw(dc, &topLeft, 0);
}

void CMaskWnd::DrawShape(CDC* dc)
{
    const int cw = m_nClientW, ch = m_nClientH;
    const double z = m_dZoom;
    // This repeats the picture's centring with 12 pixels less than the client size, less the
    // scroll offsets, so the curve lines up with the picture.
    const double ox = (cw - 12 - static_cast<int>(Width() * z)) / 2 - m_nScrollX;
    const double oy = (ch - 12 - static_cast<int>(Height() * z)) / 2 - m_nScrollY;
    {
        CSmartPen pen(dc, PS_SOLID, 2, RGB(128, 0, 0));
        m_Shape.Draw(dc, ox, oy, z, z, FALSE, FALSE);
        // While adding, a line runs from the last point to the mouse.
        if (m_bAddingPoints)
        {
            const CCardinalCurve::Point& last = m_Shape.GetPoint(m_Shape.GetCount() - 1);
            dc->MoveTo(static_cast<int>(ox + last.x * z), static_cast<int>(oy + last.y * z));
            dc->LineTo(m_ptMouse.x, m_ptMouse.y);
        }
        if (m_Shape.m_bClosed && m_bSubtract)
            m_Shape.DrawCurve(dc, ox, oy, z, m_nHovered);
    }
    m_Shape.DrawHandles(dc, ox, oy, z, m_Shape.m_bClosed ? m_nHovered : -1, nullptr);
    // An open shape gets a dotted cross 40 pixels each way at its first point and a circle that
    // grows by one pixel when the mouse is near.
    if (!m_Shape.m_bClosed)
    {
        const CCardinalCurve::Point& first = m_Shape.GetPoint(0);
        const int fx = static_cast<int>(ox + first.x * z), fy = static_cast<int>(oy + first.y * z);
        {
            CSmartPen dots(dc, PS_DOT, 1, RGB(255, 160, 0));
            const int oldMode = dc->SetBkMode(TRANSPARENT);
            dc->MoveTo(fx - 40, fy);
            dc->LineTo(fx + 40, fy);
            dc->MoveTo(fx, fy - 40);
            dc->LineTo(fx, fy + 40);
            dc->SetBkMode(oldMode);
        }
        CSmartPen red(dc, PS_SOLID, 1, RGB(255, 0, 0));
        const int radius = m_bNearFirst ? 5 : 4;
        CBrush white(RGB(255, 255, 255));
        CBrush* old = dc->SelectObject(&white);
        dc->Ellipse(fx - radius, fy - radius, fx + radius, fy + radius);
        dc->SelectObject(old);
    }
}
