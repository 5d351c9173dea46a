// CCardinalCurve: points, hit tests, drawing and rendering into alpha.

#include "imaging/CardinalCurve.h"

#include "imaging/GaussianRecBlur.h"
#include "platform/base/Exceptions.h"
#include "platform/gdi/Gdi.h"
#include "platform/imagelib/GdiBridge.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace
{
// Pick distance of the hit tests: int(8 / scale), at least 3.
int PickDistance(double scale)
{
    // Scale 2 gives 4, scale 4 gives 2 raised to 3, and a zero or negative scale gives 3.
    const int r = scale > 0 ? static_cast<int>(8.0 / scale) : 3;
    return std::max(r, 3);
}

// Screen position of an image coordinate, computed in double, kept in single precision.
float ToScreen(double v, double scale, double offset)
{
    return static_cast<float>(scale * v + offset);
}
} // namespace

CCardinalCurve::~CCardinalCurve()
{
    RemoveAll();
}

// A closed curve stores its first point again at the end; that copy is not a user point, so 4
// stored points count as 3.
int CCardinalCurve::UserCount() const
{
    const int n = GetCount();
    return m_bClosed && n > 0 ? n - 1 : n;
}

void CCardinalCurve::AddPoint(double x, double y)
{
    // The same coordinates added twice in a row are stored once.
    const int n = GetCount();
    if (n > 0)
    {
        const Point& last = GetPoint(n - 1);
        if (last.x == x && last.y == y)
            return;
    }
    // The array owns the points as raw Point pointers, freed by RemoveLastPoint and RemoveAll.
    Point* p = new (std::nothrow) Point{x, y};
    if (!p)
        AfxThrowMemoryException();
    try
    {
        m_arrPoints.Add(p);
    }
    catch (const std::bad_alloc&)
    {
        // If Add throws std::bad_alloc the new point is freed before the memory exception.
        delete p;
        AfxThrowMemoryException();
    }
}

int CCardinalCurve::RemoveLastPoint()
{
    const int n = GetCount();
    if (n > 0)
    {
        // The Point is deleted before its slot is removed; m_bClosed is left as it is.
        delete static_cast<Point*>(m_arrPoints[n - 1]);
        m_arrPoints.RemoveAt(n - 1);
    }
    return GetCount();
}

void CCardinalCurve::RemoveAll()
{
    for (void* p : m_arrPoints)
        delete static_cast<Point*>(p);
    m_arrPoints.RemoveAll();
}

void CCardinalCurve::Close()
{
    if (!HasPoints())
        return;
    // Closing appends a copy of the first point, which AddPoint drops if the last point already
    // equals it; m_bClosed is set either way.
    const Point first = GetPoint(0);
    AddPoint(first.x, first.y);
    m_bClosed = 1;
}

void CCardinalCurve::MovePoint(int index, double x, double y)
{
    const int n = GetCount();
    if (index < 0 || index >= n)
        return;
    Point* p = static_cast<Point*>(m_arrPoints[index]);
    p->x = x;
    p->y = y;
    // On a closed curve the copy at the end follows the first point, keeping the seam joined.
    if (index == 0 && m_bClosed && n > 1)
    {
        Point* copy = static_cast<Point*>(m_arrPoints[n - 1]);
        copy->x = x;
        copy->y = y;
    }
}

int CCardinalCurve::GetFirstPoint(int* x, int* y, double offsetX, double offsetY, double scale) const
{
    if (!HasPoints())
        return 0;
    const Point& p = GetPoint(0);
    // Truncated toward zero after scaling, not rounded.
    if (x)
        *x = static_cast<int>(scale * p.x + offsetX);
    if (y)
        *y = static_cast<int>(scale * p.y + offsetY);
    return 1;
}

int CCardinalCurve::HitTestPoint(double x, double y, double scale) const
{
    const int r = PickDistance(scale);
    int best = -1;
    double bestD = 0;
    // Only user points are tested, so the closing copy never competes with point 0.
    for (int i = 0; i < UserCount(); ++i)
    {
        const Point& p = GetPoint(i);
        // Point coordinates are truncated while x and y keep fractions; the window is strict, so a
        // position exactly r away misses, and among hits the smallest squared distance wins, ties
        // keeping the lower index.
        const int px = static_cast<int>(p.x), py = static_cast<int>(p.y);
        if (!(px - r < x && x < px + r && py - r < y && y < py + r))
            continue;
        const double d = (x - px) * (x - px) + (y - py) * (y - py);
        if (best < 0 || d < bestD)
        {
            best = i;
            bestD = d;
        }
    }
    return best;
}

bool CCardinalCurve::IsNearFirstPoint(double x, double y, double scale) const
{
    if (!HasPoints())
        return false;
    const int r = PickDistance(scale);
    const Point& p = GetPoint(0);
    return p.x - r < x && x < p.x + r && p.y - r < y && y < p.y + r;
}

bool CCardinalCurve::IsPositiveTurn() const
{
    if (GetCount() <= 2)
        return false;
    const int n = UserCount();
    double sum = 0;
    for (int i = 0; i < n; ++i)
    {
        const Point& q = GetPoint(i);
        const Point& r = GetPoint((i + 1) % n);
        const Point& s = GetPoint((i + 2) % n);
        // Adds the cross product of the edges q to r and r to s, wrapping over the user points: q
        // = (0,0), r = (1,0), s = (1,1) adds 1.
        sum += (s.y - r.y) * (r.x - q.x) - (r.y - q.y) * (s.x - r.x);
    }
    return sum > 0;
}

void CCardinalCurve::DrawCurve(CDC* dc, double offsetX, double offsetY, double scale, int /*hovered*/) const
{
    // Fewer than four stored points are not drawn.
    if (!dc || GetCount() < 4)
        return;
    COLORREF colour = RGB(0, 0, 0);
    LOGPEN current{};
    // Draws at width 1 in the colour of the DC's current pen, black when that cannot be read, and
    // selects the old pen back.
    if (CPen* selected = dc->GetCurrentPen(); selected && selected->GetLogPen(&current))
        colour = current.lopnColor;
    CPen thin(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&thin);
    Draw(dc, offsetX, offsetY, scale, scale, FALSE, FALSE);
    dc->SelectObject(old);
}

void CCardinalCurve::Draw(CDC* dc, double offsetX, double offsetY, double scaleX, double scaleY,
                          BOOL drawHandles, BOOL polyline) const
{
    const int n = GetCount();
    if (!dc || n == 0)
        return;
    if (drawHandles)
        for (int i = 0; i < UserCount(); ++i)
        {
            const Point& p = GetPoint(i);
            const int x = static_cast<int>(ToScreen(p.x, scaleX, offsetX));
            const int y = static_cast<int>(ToScreen(p.y, scaleY, offsetY));
            dc->Ellipse(x - 4, y - 4, x + 4, y + 4);
        }
    const Point& p0 = GetPoint(0);
    dc->MoveTo(static_cast<int>(ToScreen(p0.x, scaleX, offsetX)),
               static_cast<int>(ToScreen(p0.y, scaleY, offsetY)));
    // Polyline mode joins stored points with straight lines rounded to nearest; the closing copy
    // returns a closed shape to its start.
    if (polyline)
    {
        for (int i = 0; i + 1 < n; ++i)
        {
            const Point& p = GetPoint(i + 1);
            dc->LineTo(static_cast<int>(ToScreen(p.x, scaleX, offsetX) + 0.5f),
                       static_cast<int>(ToScreen(p.y, scaleY, offsetY) + 0.5f));
        }
        return;
    }
    // Tension 1 gives s = 0, where the weights of p0 and p3 vanish and each segment runs straight
    // from p1 to p2.
    const double s = (1.0 - m_dTension) / 2.0;
    // Samples start at t = step because the pen already stands at p1.
    const double step = 1.0 / 99.0;
    // Integer screen coordinate of a sample, nudged at the low and high edges so that
    // a closed shape stays smooth across its seam.
    auto snap = [](float v, double offset, double scale)
    {
        // Truncates, but a value at or below the offset is rounded up by half a pixel and one at
        // or above offset + scale down by half.
        int c = static_cast<int>(v);
        if (c <= offset)
            c = static_cast<int>(v + 0.5f);
        if (c >= offset + scale)
            c = static_cast<int>(v - 0.5f);
        return c;
    };
    for (int i = 0; i + 1 < n; ++i)
    {
        const Point& p1 = GetPoint(i);
        const Point& p2 = GetPoint(i + 1);
        // An open curve reuses its end points as their own neighbours; a closed one takes n - 2,
        // the point before the copy, and 1, the point after the first, so the tangent carries
        // across the seam.
        const Point& p0 = i > 0 ? GetPoint(i - 1) : (m_bClosed ? GetPoint(n - 2) : p1);
        const Point& p3 = i + 2 < n ? GetPoint(i + 2) : (m_bClosed && n > 1 ? GetPoint(1) : p2);
        const double x0 = scaleX * p0.x + offsetX, y0 = scaleY * p0.y + offsetY;
        const double x1 = scaleX * p1.x + offsetX, y1 = scaleY * p1.y + offsetY;
        const double x2 = scaleX * p2.x + offsetX, y2 = scaleY * p2.y + offsetY;
        const double x3 = scaleX * p3.x + offsetX, y3 = scaleY * p3.y + offsetY;
        for (double t = step; t <= 1.0; t += step)
        {
            const double t2 = t * t, t3 = t2 * t;
            const double a = s * (-t3 + 2 * t2 - t);
            // At t = 1 the weights are a = 0, b = 0, c = 1, d = 0, so each segment ends exactly on
            // p2.
            const double b = (2 - s) * t3 + (s - 3) * t2 + 1;
            const double c = (s - 2) * t3 + (3 - 2 * s) * t2 + s * t;
            const double d = s * (t3 - t2);
            const float fx = static_cast<float>(x0 * a + x1 * b + x2 * c + x3 * d);
            const float fy = static_cast<float>(y0 * a + y1 * b + y2 * c + y3 * d);
            dc->LineTo(snap(fx, offsetX, scaleX), snap(fy, offsetY, scaleY));
        }
    }
}

void CCardinalCurve::DrawHandles(CDC* dc, double offsetX, double offsetY, double scale, int selected,
                                 CRect* bounds) const
{
    if (!dc || !HasPoints())
        return;
    // RestoreDC puts back the pen and brush chosen below.
    const int saved = dc->SaveDC();
    dc->SelectStockObject(BLACK_PEN);
    dc->SelectStockObject(WHITE_BRUSH);
    CRect box(INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
    for (int i = 0; i < UserCount(); ++i)
    {
        const Point& p = GetPoint(i);
        const int x = static_cast<int>(ToScreen(p.x, scale, offsetX));
        const int y = static_cast<int>(ToScreen(p.y, scale, offsetY));
        const int r = i == selected ? 5 : 4;
        dc->Ellipse(x - r, y - r, x + r, y + r);
        // bounds covers handle centres, not their radii, and is written only when there is a user
        // point.
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x);
        box.bottom = std::max<LONG>(box.bottom, y);
    }
    dc->RestoreDC(saved);
    if (bounds && UserCount() > 0)
        *bounds = box;
}

void CCardinalCurve::DrawNormals(CDC* dc, double offsetX, double offsetY, double scale, BOOL blue, int side,
                                 int length, BOOL thinOut) const
{
    if (!dc || GetCount() < 4)
        return;
    // When IsPositiveTurn is false the side is flipped, so the arrows keep to the same side of the
    // shape for either orientation.
    const int arrowSide = IsPositiveTurn() ? side : (side == 0 ? 1 : 0);
    const int saved = dc->SaveDC();
    CPen pen(PS_SOLID, 1, blue ? COLORREF(0x733C0F) : COLORREF(0x000080));
    dc->SelectObject(&pen);
    const int n = UserCount();
    const double quarter = 1.57079632679;
    int toggle = 1;
    auto screen = [&](const Point& p)
    { return std::pair<double, double>(scale * p.x + offsetX, scale * p.y + offsetY); };
    for (int i = 0; i < n; ++i)
    {
        if (!m_bClosed && (i == 0 || i == n - 1))
            continue;
        // With more than 50 points or thinOut, toggle flips at each point that reaches it, so
        // every other one gets an arrow and the first is skipped.
        if (n > 50 || thinOut)
            toggle = !toggle;
        if (!toggle)
            continue;
        const auto a = screen(GetPoint(i == 0 ? n - 1 : i - 1));
        const auto b = screen(GetPoint(i == n - 1 ? 0 : i + 1));
        const auto c = screen(GetPoint(i));
        // The chord from the next to the previous neighbour, turned a quarter turn to one side;
        // neighbours wrap around the user points.
        double angle = std::atan2(a.second - b.second, a.first - b.first);
        angle += arrowSide == 0 ? quarter : -quarter;
        const double dx = std::cos(angle), dy = std::sin(angle);
        const double px = -dy, py = dx; // the direction turned by 90 degrees
        const double tipX = c.first + length * dx, tipY = c.second + length * dy;
        const int tx = static_cast<int>(tipX), ty = static_cast<int>(tipY);
        // The shaft runs from 10 pixels out to length pixels out; the head is two strokes 6 back
        // along it and 3 to each side.
        dc->MoveTo(static_cast<int>(c.first + 10 * dx), static_cast<int>(c.second + 10 * dy));
        dc->LineTo(tx, ty);
        for (int sign : {1, -1})
        {
            dc->MoveTo(tx, ty);
            dc->LineTo(static_cast<int>(tipX - 6 * dx + sign * 3 * px + 0.5),
                       static_cast<int>(tipY - 6 * dy + sign * 3 * py + 0.5));
        }
    }
    dc->RestoreDC(saved);
}

void CCardinalCurve::FillShape(CDC* dc, double offsetX, double offsetY, double scaleX, double scaleY,
                               BOOL polyline) const
{
    if (!dc)
        return;
    // The outline from Draw is recorded as a path, closed and filled with the alternate rule, so
    // overlapping loops alternate between filled and empty.
    dc->BeginPath();
    Draw(dc, offsetX, offsetY, scaleX, scaleY, FALSE, polyline);
    dc->CloseFigure();
    dc->EndPath();
    const int oldRop = dc->SetROP2(R2_MERGEPENNOT);
    dc->SetPolyFillMode(ALTERNATE);
    CGdiObject* oldPen = dc->SelectStockObject(NULL_PEN);
    CGdiObject* oldBrush = dc->SelectStockObject(WHITE_BRUSH);
    dc->FillPath();
    dc->SetROP2(oldRop);
    dc->SelectObject(oldPen);
    dc->SelectObject(oldBrush);
}

void CCardinalCurve::RenderIntoAlpha(BYTE* bgra, int width, int height, double feather, BOOL subtract,
                                     BOOL invert, BOOL polyline) const
{
    if (width <= 0 || height <= 0 || !bgra)
        return;
    // The shape is drawn on black at scale 1 with no offset, so its pixels line up with the
    // buffer's.
    CDC* screen = CDC::FromHandle(::GetDC(nullptr));
    CDC mem;
    mem.CreateCompatibleDC(screen);
    CBitmap bmp;
    if (!bmp.CreateCompatibleBitmap(screen, width, height))
    {
        ::ReleaseDC(nullptr, screen->m_hDC);
        // The screen DC is released before throwing.
        AfxThrowMemoryException();
    }
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, width, height, RGB(0, 0, 0));
    FillShape(&mem, 0, 0, 1.0, 1.0, polyline);
    mem.SelectObject(old);
    ::ReleaseDC(nullptr, screen->m_hDC);

    std::vector<BYTE> shape;
    UINT w = 0, h = 0;
    try
    {
        // If the bitmap's size or pixels cannot be read, alpha is left unchanged.
        if (!_is5_GetHBITMAPDimensions(bmp, &w, &h))
            return;
        shape.resize(size_t(w) * h * 3);
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
    if (!_is5_HBITMAPToRGB(bmp, nullptr, 0, shape.data()))
        return;
    if (feather > 0)
        CGaussianRecBlur().BlurInterleaved(shape.data(), int(w), int(h), feather, 3);
    // Only the overlap of bitmap and buffer is touched.
    const int rows = std::min<int>(height, int(h)), cols = std::min<int>(width, int(w));
    for (int y = 0; y < rows; ++y)
    {
        // Shape row 0 is the top: the buffer's last stored row.
        BYTE* dst = bgra + size_t(height - 1 - y) * width * 4;
        const BYTE* src = shape.data() + size_t(y) * w * 3;
        for (int x = 0; x < cols; ++x)
        {
            // Byte 0 of the shape is the mask: alpha 200 with mask 100 becomes 255 when adding and
            // 100 when subtracting.
            const int m = invert ? 255 - src[3 * x] : src[3 * x];
            int a = dst[4 * x + 3];
            a = subtract ? std::max(0, a - m) : std::min(255, a + m);
            dst[4 * x + 3] = BYTE(a);
        }
    }
}
