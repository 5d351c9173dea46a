// The crop editor's canvas.

#include "views/CropWnd.h"

#include "objects/common/BitmapResize.h"
#include "platform/files/Profile.h"
#include "platform/gdi/DC.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/ui/Input.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr COLORREF kCropBack = RGB(102, 107, 121);
constexpr COLORREF kCropFrame = RGB(21, 22, 26);
constexpr COLORREF kCropDragged = RGB(255, 128, 0);
// The golden ratio, (1 + sqrt 5) / 2, about 1.618.
const double kPhi = (std::sqrt(5.0) + 1.0) * 0.5;

// The overlay's mirrors: x about the crop rectangle's vertical centre line, y about its horizontal one.
struct CropMirror
{
    bool x = false, y = false;
    int ox = 0, oy = 0, cw = 0, ch = 0;
    // Mirroring about the centre: with ox = 10 and cw = 100, x = 20 maps to 2 * 10 + 100 - 20 =
    // 100, as far from the right edge as 20 is from the left.
    int X(int v) const { return x ? 2 * ox + cw - v : v; }
    int Y(int v) const { return y ? 2 * oy + ch - v : v; }
};

void MirroredLine(CDC* dc, const CropMirror& m, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(m.X(x1), m.Y(y1));
    dc->LineTo(m.X(x2), m.Y(y2));
}

// A counter-clockwise arc of the box from start to end; a mirrored arc runs from end to start.
void MirroredArc(CDC* dc, const CropMirror& m, int l, int t, int r, int b, int sx, int sy, int ex, int ey)
{
    // Mirroring can swap a box's edges, so they are reordered to keep left below right and top
    // below bottom for Arc.
    int ml = m.X(l), mr = m.X(r), mt = m.Y(t), mb = m.Y(b);
    if (ml > mr)
        std::swap(ml, mr);
    if (mt > mb)
        std::swap(mt, mb);
    POINT s{m.X(sx), m.Y(sy)}, e{m.X(ex), m.Y(ey)};
    // One mirror reverses an arc's direction, so start and end swap to keep it counter-clockwise;
    // two mirrors make a half turn, which keeps it.
    if (m.x != m.y)
        std::swap(s, e);
    dc->Arc(ml, mt, mr, mb, s.x, s.y, e.x, e.y);
}

// The value through single precision, truncated.
int Single(double v)
{
    // Through float first, so a large value loses precision as single-precision maths would:
    // 16777217.0 becomes 16777216.
    return static_cast<int>(static_cast<float>(v));
}
} // namespace

const GfMessageMap* CCropWnd::GetMessageMap() const
{
    return StaticMessageMap();
}

const GfMessageMap* CCropWnd::StaticMessageMap()
{
    using ThisClass = CCropWnd;
    static const GfMessageMapEntry entries[] = {ON_WM_ERASEBKGND() ON_WM_PAINT() ON_WM_LBUTTONDOWN() ON_WM_LBUTTONDBLCLK()
                                                    ON_WM_MOUSEMOVE() ON_WM_LBUTTONUP(){0, nullptr}};
    static const GfMessageMap map{&CWnd::StaticMessageMap, entries};
    return &map;
}

CCropWnd::CCropWnd()
{
    // The golden overlay setting persists between windows: read here, written back in the
    // destructor; a stored value outside 0..4 becomes 0.
    const int golden = static_cast<int>(::GetProfileInt(u"Settings", u"Fibonacci", 0));
    m_nGolden = golden >= 0 && golden <= 4 ? golden : 0;
}

CCropWnd::~CCropWnd()
{
    ::WriteProfileInt(u"Settings", u"Fibonacci", m_nGolden);
}

BOOL CCropWnd::CreateIn(CWnd* parent, const RECT& rect)
{
    return CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, rect, parent, kId);
}

void CCropWnd::ClientSize(int& cw, int& ch) const
{
    RECT r{};
    // Before the window exists the size is 0 x 0, which UpdatePreview treats as too small.
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &r);
    cw = r.right - r.left;
    ch = r.bottom - r.top;
}

void CCropWnd::SetSourceImage(const CQuickBitmap* picture)
{
    m_bmpSource.Free();
    FreePreview();
    if (!picture || !picture->IsValid())
        return;
    const int w = picture->GetWidth(), h = picture->GetHeight();
    // Pictures below kMaxSource both ways are copied as they are; larger ones are scaled so the
    // longer side becomes kMaxSource.
    if (w < kMaxSource && h < kMaxSource)
    {
        m_bmpSource.CopyFrom(picture);
        return;
    }
    // A landscape picture has a ratio above 1, so kMaxSource / ratio fits and the width becomes
    // kMaxSource; a portrait one takes the second branch with the height at kMaxSource.
    const double ratio = static_cast<double>(w) / h;
    if (static_cast<int>(kMaxSource / ratio) <= kMaxSource)
        CopyBitmapResized(&m_bmpSource, picture, kMaxSource, std::max(1, static_cast<int>(kMaxSource / ratio)));
    else
        CopyBitmapResized(&m_bmpSource, picture, std::max(1, static_cast<int>(kMaxSource * ratio)), kMaxSource);
}

void CCropWnd::SetTransform(double left, double top, double right, double bottom, double angle)
{
    m_dLeft = left;
    m_dTop = top;
    m_dRight = right;
    m_dBottom = bottom;
    // Only an angle change drops the preview, since the rotation must be redone; a crop change
    // only reshades the existing preview.
    if (angle != m_dAngle)
        FreePreview();
    m_dAngle = angle;
    // With no preview, UpdateShade only frees the shaded copy; the next paint rebuilds both.
    UpdateShade();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CCropWnd::GetTransform(double* left, double* top, double* right, double* bottom, double* angle) const
{
    if (left)
        *left = m_dLeft;
    if (top)
        *top = m_dTop;
    if (right)
        *right = m_dRight;
    if (bottom)
        *bottom = m_dBottom;
    if (angle)
        *angle = m_dAngle;
}

void CCropWnd::ResetAll()
{
    // Fractions 0..1 both ways: the whole picture.
    m_dLeft = m_dTop = 0;
    m_dRight = m_dBottom = 1;
    m_dAngle = 0;
    FreePreview();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CCropWnd::ResetRotation()
{
    m_dAngle = 0;
    FreePreview();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CCropWnd::SetMode(int mode)
{
    m_nMode = mode;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CCropWnd::NextGoldenOverlay()
{
    // Cycles 0, 1, 2, 3, 4, 0; 0 is off and 1 to 4 choose the spiral's mirroring in DrawSpiral.
    m_nGolden = m_nGolden >= 4 ? 0 : m_nGolden + 1;
    if (m_hWnd)
        Invalidate(FALSE);
}

void CCropWnd::FreePreview()
{
    // Both are dropped together because the shaded copy is made from the preview.
    m_bmpPreview.Free();
    m_bmpShaded.Free();
}

void CCropWnd::UpdatePreview()
{
    if (!m_bmpSource.IsValid())
        return;
    int cw = 0, ch = 0;
    ClientSize(cw, ch);
    // A 10-pixel margin on each side; a client 20 pixels or less either way builds nothing.
    const int iw = cw - 20, ih = ch - 20;
    if (iw <= 0 || ih <= 0)
        return;
    const int sw = m_bmpSource.GetWidth(), sh = m_bmpSource.GetHeight();
    SIZE rotated{sw, sh};
    // With an angle, rotated takes the size _is5_GetRotatedPixelSize gives for it, and the fit
    // below uses that size's aspect ratio.
    if (m_dAngle != 0)
        rotated = _is5_GetRotatedPixelSize(m_dAngle, static_cast<UINT>(sw), static_cast<UINT>(sh));
    // Fits to the full inner width unless the height would then be too big: ratio 2 into 300 x 100
    // gives 300 x 150, too tall, so 200 x 100.
    const auto fit = [iw, ih](double ratio, int& fw, int& fh) {
        fw = iw;
        fh = static_cast<int>(iw / ratio);
        if (fh > ih)
        {
            fw = static_cast<int>(ih * ratio);
            fh = ih;
        }
        fw = std::max(fw, 1);
        fh = std::max(fh, 1);
    };
    int fw = 0, fh = 0;
    fit(static_cast<double>(rotated.cx) / rotated.cy, fw, fh);
    // The preview is rebuilt only when missing or when a new client size changes the fitted size;
    // otherwise each paint reuses it.
    if (m_bmpPreview.IsValid() && m_bmpPreview.GetWidth() == fw && m_bmpPreview.GetHeight() == fh)
        return;
    if (m_dAngle == 0)
        CopyBitmapResized(&m_bmpPreview, &m_bmpSource, fw, fh);
    else
    {
        CQuickBitmap turned;
        turned.Create(rotated.cx, rotated.cy);
        turned.Fill(RGB(255, 255, 255), 255);
        _is5_RotateImage(m_bmpSource.GetBits(), static_cast<UINT>(sw), static_cast<UINT>(sh), 4,
                         static_cast<UINT>(sw) * 4, turned.GetBits(), static_cast<UINT>(rotated.cx) * 4, m_dAngle,
                         2);
        fit(static_cast<double>(turned.GetWidth()) / turned.GetHeight(), fw, fh);
        CopyBitmapResized(&m_bmpPreview, &turned, fw, fh);
    }
    // A new preview needs a new shaded copy to match it.
    UpdateShade();
}

void CCropWnd::UpdateShade()
{
    if (!m_bmpPreview.IsValid())
    {
        m_bmpShaded.Free();
        return;
    }
    // The shaded copy starts as the preview; with the whole picture selected it stays unshaded.
    m_bmpShaded.CopyFrom(&m_bmpPreview);
    if (IsWholePicture())
        return;
    const int pw = m_bmpShaded.GetWidth(), ph = m_bmpShaded.GetHeight();
    // Rows count from the bottom of the buffer.
    const int x0 = static_cast<int>(pw * m_dLeft), x1 = static_cast<int>(pw * m_dRight - 2);
    // So the crop's top maps to a high row: with ph = 100, top 0.2 and bottom 0.8 leave rows y0 =
    // 100 - 80 + 1 = 21 to y1 = 100 - 20 - 2 = 78 bright.
    const int y0 = static_cast<int>(ph - ph * m_dBottom + 1), y1 = static_cast<int>(ph - ph * m_dTop - 2);
    BYTE* bits = m_bmpShaded.GetBits();
    for (int y = 0; y < ph; ++y)
    {
        BYTE* p = bits + static_cast<size_t>(y) * pw * 4;
        const bool rowInside = y >= y0 && y <= y1;
        for (int x = 0; x < pw; ++x, p += 4)
        {
            if (rowInside && x >= x0 && x <= x1)
                continue;
            // Each byte drops to about a quarter plus an offset, the third byte with a larger one,
            // so the shade is tinted: black becomes 32, 32, 47 and white 95, 95, 111.
            p[0] = static_cast<BYTE>((p[0] + 128) >> 2);
            p[1] = static_cast<BYTE>((p[1] + 128) >> 2);
            p[2] = static_cast<BYTE>((p[2] + 190) >> 2);
        }
    }
    m_bmpShaded.DropCache();
}

void CCropWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = BeginPaint(m_hWnd, &ps);
    CDC screen;
    screen.Attach(hdc);
    RECT client;
    GetClientRect(&client);
    {
        CMemDC2 dc(&screen, client);
        Draw(&dc);
    }
    screen.Detach();
    EndPaint(m_hWnd, &ps);
}

void CCropWnd::Draw(CDC* dc)
{
    int cw = 0, ch = 0;
    ClientSize(cw, ch);
    dc->FillSolidRect(0, 0, cw, ch, kCropFrame);
    // The black fill left showing around the background forms a 1-pixel frame.
    dc->FillSolidRect(1, 1, cw - 2, ch - 2, kCropBack);
    if (!m_bmpSource.IsValid())
        return;
    // The preview is built at paint time, sized from the current client area.
    UpdatePreview();
    if (!m_bmpPreview.IsValid())
        return;
    const int pw = m_bmpPreview.GetWidth(), ph = m_bmpPreview.GetHeight();
    // The preview is centred; the handle rectangles below use this x0, y0, and the mouse handlers
    // work out the same offset from the client size.
    const int x0 = (cw - pw) / 2, y0 = (ch - ph) / 2;
    if (IsWholePicture() || !m_bmpShaded.IsValid())
        m_bmpPreview.Blit(dc, x0, y0);
    else
        m_bmpShaded.Blit(dc, x0, y0);

    // The lines invert what lies under them.
    const int saved = dc->SaveDC();
    dc->SetROP2(R2_NOTXORPEN);
    if (m_nGolden)
        DrawGoldenSpiral(dc);
    CPen dotted(PS_DOT, 0, RGB(0, 0, 0));
    CPen* oldPen = dc->SelectObject(&dotted);
    if (m_nMode == 0)
    {
        // Crop fractions become preview pixels, truncated: pw 300 with left 0.1 and right 0.9
        // gives l = 30 and r = 270.
        const int l = static_cast<int>(pw * m_dLeft), t = static_cast<int>(ph * m_dTop);
        const int r = static_cast<int>(pw * m_dRight), b = static_cast<int>(ph * m_dBottom);
        // The handles are 10 x 10 squares centred on the top-left and bottom-right corners; their
        // rectangles are kept for hit tests in OnLButtonDown.
        m_rcHandle1 = RECT{x0 + l - 5, y0 + t - 5, x0 + l + 5, y0 + t + 5};
        m_rcHandle2 = RECT{x0 + r - 5, y0 + b - 5, x0 + r + 5, y0 + b + 5};
        // The guide lines span the whole client, not just the preview; the right and bottom ones
        // sit one pixel inside r and b.
        dc->MoveTo(x0 + l, 0);
        dc->LineTo(x0 + l, ch);
        dc->MoveTo(x0 + r - 1, 0);
        dc->LineTo(x0 + r - 1, ch);
        dc->MoveTo(0, y0 + t);
        dc->LineTo(cw, y0 + t);
        dc->MoveTo(0, y0 + b - 1);
        dc->LineTo(cw, y0 + b - 1);
    }
    else
    {
        // During a rotation drag the cross shows the stored angle plus the drag's delta, which
        // only OnLButtonUp adds to the angle.
        const double theta = m_dAngle + m_dRotationDelta;
        const double cx = pw / 2, cy = ph / 2;
        const double m = std::min(pw, ph);
        const double c = std::cos(theta), s = std::sin(theta);
        // Turns an offset from the preview centre by theta and moves it into client coordinates.
        const auto at = [&](double dx, double dy) {
            return POINT{x0 + static_cast<int>(cx + dx * c + dy * s), y0 + static_cast<int>(cy - dx * s + dy * c)};
        };
        dc->MoveTo(at(-m, 0));
        dc->LineTo(at(m, 0));
        dc->MoveTo(at(0, -m));
        dc->LineTo(at(0, m));
        // The handles sit on the turned horizontal axis at half the smaller preview side from the
        // centre, the circle's radius, so both lie on the circle.
        const POINT h1 = at(-m / 2, 0), h2 = at(m / 2, 0);
        m_rcHandle1 = RECT{h1.x - 5, h1.y - 5, h1.x + 5, h1.y + 5};
        m_rcHandle2 = RECT{h2.x - 5, h2.y - 5, h2.x + 5, h2.y + 5};
        const int radius = static_cast<int>(m / 2);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Ellipse(x0 + static_cast<int>(cx) - radius, y0 + static_cast<int>(cy) - radius,
                    x0 + static_cast<int>(cx) + radius, y0 + static_cast<int>(cy) + radius);
    }
    dc->SelectObject(oldPen);
    // RestoreDC puts back the NOTXOR mix, so the handles below paint solid.
    dc->RestoreDC(saved);

    for (int i = 0; i < 2; ++i)
    {
        RECT h = i == 0 ? m_rcHandle1 : m_rcHandle2;
        dc->FillSolidRect(&h, RGB(0, 0, 0));
        ::InflateRect(&h, -2, -2);
        // The dragged handle is filled with kCropDragged inside its 2-pixel black border; the
        // other stays white.
        dc->FillSolidRect(&h, m_bDragging && m_nDragKind == i + 1 ? kCropDragged : RGB(255, 255, 255));
    }
}

void CCropWnd::DrawGoldenSpiral(CDC* dc)
{
    if (!m_bmpPreview.IsValid())
        return;
    int cw = 0, ch = 0;
    ClientSize(cw, ch);
    const int pw = m_bmpPreview.GetWidth(), ph = m_bmpPreview.GetHeight();
    // The crop size in preview pixels, truncated the same way as the guide lines in Draw.
    const int cropW = static_cast<int>(pw * m_dRight) - static_cast<int>(pw * m_dLeft);
    const int cropH = static_cast<int>(ph * m_dBottom) - static_cast<int>(ph * m_dTop);
    // Below 2 pixels either way no spiral is drawn.
    if (cropW < 2 || cropH < 2)
        return;
    // The largest golden rectangle b x a inside the crop rectangle, centred.
    double b = 0, a = 0;
    const bool landscape = cropW > cropH;
    if (landscape)
    {
        // Wider than the golden ratio, so the height limits the rectangle: a 400 x 100 crop has
        // ratio 4 > kPhi, giving b = 161.8 and a = 100.
        if (static_cast<double>(cropW) / cropH > kPhi)
            b = cropH * kPhi, a = cropH;
        else
            b = cropW, a = cropW / kPhi;
    }
    else
    {
        if (static_cast<double>(cropH) / cropW > kPhi)
            b = cropW, a = cropW * kPhi;
        else
            b = cropH / kPhi, a = cropH;
    }
    // These offsets centre the rectangle: for the 400 x 100 crop, u = (400 - 161.8) / 2 = 119.1
    // and v = 0.
    const double u = (cropW - b) * 0.5, v = (cropH - a) * 0.5;
    double* p = m_dGoldenPoints;
    if (landscape)
    {
        // Four points on the golden rectangle, kept in m_dGoldenPoints; DrawSpiral joins each to
        // where the spiral ends.
        const double pts[8] = {u, v, u + a * kPhi, v, u + a * kPhi, v + a, u + a, v + a};
        std::copy(pts, pts + 8, p);
    }
    else
    {
        const double pts[8] = {u + b, v, u + b, v + b * kPhi, u, v + a, u, v + b};
        std::copy(pts, pts + 8, p);
    }
    // The crop rectangle's top-left in client coordinates: the preview's offset plus the crop's
    // start.
    const int ox = static_cast<int>((cw - pw) / 2 + pw * m_dLeft);
    const int oy = static_cast<int>((ch - ph) / 2 + ph * m_dTop);
    // Landscape starts at phase 0, portrait at phase 1.
    DrawSpiral(dc, u, v, b, a, landscape ? 0 : 1, ox, oy, cropW, cropH);
}

void CCropWnd::DrawSpiral(CDC* dc, double x, double y, double width, double height, int phase, int ox, int oy,
                          int cw, int ch)
{
    CropMirror m;
    // m_nGolden 1 draws unmirrored, 2 mirrors left-right, 3 both ways, 4 top-bottom.
    m.x = m_nGolden == 2 || m_nGolden == 3;
    m.y = m_nGolden == 3 || m_nGolden == 4;
    m.ox = ox;
    m.oy = oy;
    m.cw = cw;
    m.ch = ch;
    // Box corners and arc ends go through single precision, truncated, then moved to the crop rectangle.
    const auto arc = [&](double l, double t, double r, double b, double sx, double sy, double ex, double ey) {
        MirroredArc(dc, m, ox + Single(l), oy + Single(t), ox + Single(r), oy + Single(b), ox + Single(sx),
                    oy + Single(sy), ox + Single(ex), oy + Single(ey));
    };
    // Each step takes a square off one side of the remaining rectangle, draws a quarter arc in it
    // and moves to the next side; it stops once either side is below 2.
    while (width >= 2 && height >= 2)
    {
        switch (phase)
        {
        case 0:
            // Phase 0 takes the left square: 161.8 x 100 draws in the left 100 x 100 and leaves
            // 61.8 x 100, whose top 61.8 square phase 1 takes next, leaving 61.8 x 38.2.
            arc(x, y, x + 2 * height, y + 2 * height, x + height, y, x, y + height);
            x += height;
            width -= height;
            phase = 1;
            break;
        case 1:
            arc(x - width, y, x + width, y + 2 * width, x + width, y + width, x, y);
            y += width;
            height -= width;
            phase = 2;
            break;
        case 2:
            arc(x + width - 2 * height, y - height, x + width, y + height, x + width - height, y + height, x + width,
                y);
            width -= height;
            phase = 3;
            break;
        default:
            arc(x, y + height - 2 * width, x + 2 * width, y + height, x, y + height - width, x + width, y + height);
            height -= width;
            phase = 0;
            break;
        }
    }
    // Where the loop stopped: the top-left corner of the last remaining rectangle.
    const int endX = ox + static_cast<int>(x), endY = oy + static_cast<int>(y);
    // The lines go through MirroredLine, so they get the same mirroring as the arcs.
    for (int i = 0; i < 4; ++i)
        MirroredLine(dc, m, ox + static_cast<int>(m_dGoldenPoints[2 * i]),
                     oy + static_cast<int>(m_dGoldenPoints[2 * i + 1]), endX, endY);
}

void CCropWnd::OnLButtonDown(UINT, CPoint pt)
{
    // Every press resets the grab offset, the rotation delta and the drag kind; without a preview
    // nothing else happens.
    m_ptPress = POINT{pt.x, pt.y};
    m_ptGrab = POINT{0, 0};
    m_dRotationDelta = 0;
    m_nDragKind = 0;
    if (!m_bmpPreview.IsValid())
        return;
    const auto startDrag = [this](int kind) {
        m_nDragKind = kind;
        m_bDragging = 1;
        ::SetCapture(m_hWnd);
        Invalidate(FALSE);
    };
    const POINT p{pt.x, pt.y};
    if (::PtInRect(&m_rcHandle1, p))
    {
        // A press 2 pixels right of the corner gives m_ptGrab.x = -3, so OnMouseMove computes
        // pointer - offset + 3 - 5 and keeps the corner 2 pixels left of the pointer.
        m_ptGrab = POINT{pt.x - m_rcHandle1.right, pt.y - m_rcHandle1.bottom};
        startDrag(1);
        return;
    }
    if (::PtInRect(&m_rcHandle2, p))
    {
        // Measured from handle 2's top-left, 5 before the corner; OnMouseMove adds the 5 back, so
        // the corner follows the pointer's movement.
        m_ptGrab = POINT{pt.x - m_rcHandle2.left, pt.y - m_rcHandle2.top};
        startDrag(2);
        return;
    }
    int cw = 0, ch = 0;
    ClientSize(cw, ch);
    if (m_nMode == 1)
    {
        // In rotation mode a press anywhere starts a drag, kind 1 on the left half and 2 on the
        // right; a press exactly on the centre column starts none.
        if (pt.x < cw / 2)
            startDrag(1);
        else if (pt.x > cw / 2)
            startDrag(2);
        return;
    }
    // With a crop already set, a press away from the handles does nothing; a new rectangle can be
    // drawn only over the whole picture.
    if (!IsWholePicture())
        return;
    // A new rectangle from the press point.
    const int pw = m_bmpPreview.GetWidth(), ph = m_bmpPreview.GetHeight();
    // With a preview offset of 10, a press at x 60 puts left and right at preview pixel 45; moving
    // to x 100 with m_ptGrab.x 3 puts the right edge at 100 - 10 - 3 + 5 = 92.
    const int px = std::clamp(pt.x - (cw - pw) / 2 - 5, 0, pw);
    const int py = std::clamp(pt.y - (ch - ph) / 2 - 5, 0, ph);
    m_dLeft = m_dRight = static_cast<double>(px) / pw;
    m_dTop = m_dBottom = static_cast<double>(py) / ph;
    UpdateShade();
    m_ptGrab = POINT{3, 3};
    startDrag(2);
}

void CCropWnd::OnLButtonDblClk(UINT flags, CPoint pt)
{
    // A quick second press is a press like any other: it starts a drag.
    OnLButtonDown(flags, pt);
}

void CCropWnd::OnMouseMove(UINT, CPoint pt)
{
    // Moves count only during a drag started in OnLButtonDown.
    if (!m_bDragging || !m_bmpPreview.IsValid())
        return;
    int cw = 0, ch = 0;
    ClientSize(cw, ch);
    if (m_nMode == 1)
    {
        const double cx = cw / 2, cy = ch / 2;
        // The angle from the client centre to the press point minus the angle to the pointer, held
        // as a delta until release.
        m_dRotationDelta =
            std::atan2(m_ptPress.y - cy, m_ptPress.x - cx) - std::atan2(pt.y - cy, pt.x - cx);
        Invalidate(FALSE);
        return;
    }
    const int pw = m_bmpPreview.GetWidth(), ph = m_bmpPreview.GetHeight();
    // Keeps low below high whatever the order, so dragging one corner past the other swaps which
    // edge it sets.
    const auto setPair = [](int a, int b, int size, double& low, double& high) {
        low = static_cast<double>(std::min(a, b)) / size;
        high = static_cast<double>(std::max(a, b)) / size;
    };
    if (m_nDragKind == 1)
    {
        const int px = std::clamp(pt.x - (cw - pw) / 2 - m_ptGrab.x - 5, 0, pw);
        const int py = std::clamp(pt.y - (ch - ph) / 2 - m_ptGrab.y - 5, 0, ph);
        // The other corner's fraction goes through a truncated pixel value, so it snaps to a whole
        // preview pixel.
        setPair(px, static_cast<int>(pw * m_dRight), pw, m_dLeft, m_dRight);
        setPair(py, static_cast<int>(ph * m_dBottom), ph, m_dTop, m_dBottom);
    }
    else if (m_nDragKind == 2)
    {
        const int px = std::clamp(pt.x - (cw - pw) / 2 - m_ptGrab.x + 5, 0, pw);
        const int py = std::clamp(pt.y - (ch - ph) / 2 - m_ptGrab.y + 5, 0, ph);
        setPair(px, static_cast<int>(pw * m_dLeft), pw, m_dLeft, m_dRight);
        setPair(py, static_cast<int>(ph * m_dTop), ph, m_dTop, m_dBottom);
    }
    UpdateShade();
    Invalidate(FALSE);
}

void CCropWnd::OnLButtonUp(UINT, CPoint)
{
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // In rotation mode the release adds the delta to the angle and drops the preview so the next
    // paint rotates again; with no delta nothing changes.
    if (m_nMode == 1)
    {
        if (m_dRotationDelta != 0)
        {
            m_dAngle += m_dRotationDelta;
            FreePreview();
        }
        m_dRotationDelta = 0;
    }
    else if (m_bDragging && m_bmpPreview.IsValid())
    {
        const int pw = m_bmpPreview.GetWidth(), ph = m_bmpPreview.GetHeight();
        // A rectangle under 2 preview pixels either way does not survive.
        if ((m_dRight - m_dLeft) * pw < 2 || (m_dBottom - m_dTop) * ph < 2)
        {
            // Back to the whole picture; a press on the whole picture that never moves leaves left
            // equal to right and ends here.
            m_dLeft = m_dTop = 0;
            m_dRight = m_dBottom = 1;
            UpdateShade();
        }
    }
    // The drag ends whatever the mode, and the repaint redraws the handles without the dragged
    // colour.
    m_bDragging = 0;
    if (m_hWnd)
        Invalidate(FALSE);
}
