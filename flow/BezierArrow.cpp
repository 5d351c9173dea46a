/*
 * Models the wire between two sockets as a cubic Bezier curve. Its control points come from the
 * two ends, and the curve is sampled into m_nPoints points. Hit testing checks those samples
 * against a rectangle, and drawing joins them into a polyline with an arrowhead placed on the
 * sampled curve. The beam style instead draws two short stubs with circles, labelled with the
 * source id, joined by a dashed line in a dimmed palette colour. Both the hit test and the curve
 * drawing raise m_nPoints to at least 4 before sampling.
 */
#include "flow/BezierArrow.h"
#include "flow/DrawTools.h"
#include "flow/GraphNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void BezierArrow::GetControlPoints(int x1, int y1, int x2, int y2, int bottomEntry, CPoint& p1, CPoint& p2)
{
    // A forward wire puts both control points at the middle x, at each end's height. From (0,0) to
    // (100,50) they are (50,0) and (50,50).
    if (x1 <= x2)
    {
        const int xm = x1 + (x2 - x1) / 2;
        p1 = CPoint(xm, y1);
        p2 = CPoint(xm, y2);
    }
    else
    {
        // A backward wire bows out by half the smaller span. From (200,0) to (100,60), o is
        // min(100,60)/2 = 30, so p1 = (230,60) and p2 = (70,0).
        const int o = std::min(std::abs(x2 - x1), std::abs(y2 - y1)) / 2;
        p1 = CPoint(x1 + o, y2);
        p2 = CPoint(x2 - o, y1);
    }
    // A bottom entry moves the second control point straight below the input by the vertical span
    // of the wire.
    if (bottomEntry)
        p2 = CPoint(x2, y2 + std::abs(y2 - y1));
}

void BezierArrow::ComputeBezierPoints(CPoint* points, float x0, float y0, float x3, float y3, float x1, float y1,
                                      float x2, float y2, int count)
{
    // Using count - 1 steps makes t run from 0 at the first point to 1 at the last.
    const double step = 1.0 / (count - 1);
    float t = 0.0f;
    for (int i = 0; i < count; ++i, t = static_cast<float>(t + step))
    {
        const float u = 1.0f - t;
        // These are the Bernstein weights of the cubic, and they sum to 1 for every t.
        const float a = u * u * u, b = 3.0f * t * u * u, c = 3.0f * t * t * u, d = t * t * t;
        points[i].x = static_cast<int>(a * x0 + b * x1 + c * x2 + d * x3);
        points[i].y = static_cast<int>(a * y0 + b * y1 + c * y2 + d * y3);
    }
}

int BezierArrow::HitTestLink(int x1, int y1, int x2, int y2, const CRect& rect, int bottomEntry)
{
    // Ends within 1 unit on both axes have no wire, so nothing is hit.
    if (std::abs(x1 - x2) <= 1 && std::abs(y1 - y2) <= 1)
        return 0;
    if (m_nPoints < 4)
        m_nPoints = 4;
    CPoint p1, p2;
    GetControlPoints(x1, y1, x2, y2, bottomEntry, p1, p2);
    std::vector<CPoint> points(static_cast<size_t>(m_nPoints));
    ComputeBezierPoints(points.data(), static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                        static_cast<float>(y2), static_cast<float>(p1.x), static_cast<float>(p1.y),
                        static_cast<float>(p2.x), static_cast<float>(p2.y), m_nPoints);
    // Only the sampled points are tested, in workspace coordinates with left and top inclusive.
    for (const CPoint& p : points)
    {
        if (p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom)
            return 1;
    }
    return 0;
}

namespace
{
int PenStyle(int style)
{
    return style == 1 ? PS_DASH : (style == 2 ? PS_DOT : PS_SOLID);
}

int PenWidth(float scale, float penWidth)
{
    const int w = static_cast<int>(scale * penWidth);
    // A scaled width that truncates to 0 still draws one pixel: scale 0.5 with width 1 gives 1.
    return w == 0 ? 1 : w;
}

int Scale(int v, float scale)
{
    return static_cast<int>(static_cast<float>(v) * scale);
}

// Scales both ends; false when they lie within 2 pixels of each other (no wire).
bool ScaleEnds(int& x1, int& y1, int& x2, int& y2, float scale)
{
    x1 = Scale(x1, scale);
    y1 = Scale(y1, scale);
    x2 = Scale(x2, scale);
    y2 = Scale(y2, scale);
    return std::abs(x2 - x1) >= 2 || std::abs(y2 - y1) >= 2;
}

// The wire's pen, and its brush when the head and circles are filled.
struct WireTools
{
    WireTools(int style, float scale, float penWidth, COLORREF color, int fill)
        : pen(PenStyle(style), PenWidth(scale, penWidth), color), filled(fill == 1)
    {
        // The brush exists only when filling, so Select falls back to the null brush and the head
        // and circles are drawn as outlines.
        if (filled)
            brush.CreateSolidBrush(color);
    }
    void Select(CDC* dc)
    {
        dc->SelectObject(&pen);
        if (filled)
            dc->SelectObject(&brush);
        else
            dc->SelectStockObject(NULL_BRUSH);
    }
    CPen pen;
    CBrush brush;
    bool filled;
};

CRect CircleRect(int cx, int cy, int r)
{
    return CRect(cx - r, cy - r, cx + r, cy + r);
}
} // namespace

void BezierArrow::DrawLink(CDC* dc, int x1, int y1, int x2, int y2, COLORREF color, float scale, float penWidth,
                           int style, int bottomEntry)
{
    CPoint p1, p2;
    GetControlPoints(x1, y1, x2, y2, bottomEntry, p1, p2);
    // Control points come from the unscaled ends, and DrawCurve scales them along with the ends.
    DrawCurve(dc, x1, y1, x2, y2, p1.x, p1.y, p2.x, p2.y, color, scale, penWidth, style);
}

void BezierArrow::DrawCurve(CDC* dc, int x1, int y1, int x2, int y2, int cx1, int cy1, int cx2, int cy2,
                            COLORREF color, float scale, float penWidth, int style)
{
    if (!ScaleEnds(x1, y1, x2, y2, scale))
        return;
    cx1 = Scale(cx1, scale);
    cy1 = Scale(cy1, scale);
    cx2 = Scale(cx2, scale);
    cy2 = Scale(cy2, scale);
    if (m_nPoints < 4)
        m_nPoints = 4;
    const int count = m_nPoints;
    std::vector<CPoint> points(static_cast<size_t>(count));
    ComputeBezierPoints(points.data(), static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                        static_cast<float>(y2), static_cast<float>(cx1), static_cast<float>(cy1),
                        static_cast<float>(cx2), static_cast<float>(cy2), count);

    // The arrowhead's base: the curve point whose distance from the tip comes
    // nearest to the ideal one, walking back from the second-to-last point.
    const double width = scale * m_fHeadWidth;
    // This is the tip-to-base distance that gives a head of this width with this tip angle. Width
    // 10 and angle 0.7 give 10 / (2 tan 0.35), about 13.7.
    const double ideal = width / (2.0 * std::tan(m_fHeadAngle / 2.0));
    auto offBy = [&](const CPoint& p) { return std::fabs(ideal - std::hypot(p.x - x2, p.y - y2)); };
    int base = count - 2;
    double best = ideal;
    // The walk stops at the first point whose error grows, so it settles on the nearest local best
    // going back from the tip.
    for (int i = count - 2; i >= 1; --i)
    {
        const double value = offBy(points[static_cast<size_t>(i)]);
        if (value > best)
            break;
        base = i;
        best = value;
    }
    const double bx = points[static_cast<size_t>(base)].x, by = points[static_cast<size_t>(base)].y;
    const double length = std::hypot(bx - x2, by - y2);
    // A base on the tip leaves a head of no width.
    const double k = length > 0.0 ? width / (2.0 * length) : 0.0;
    const POINT head[3] = {
        {x2, y2},
        {static_cast<LONG>(bx + (by - y2) * k), static_cast<LONG>(by + (x2 - bx) * k)},
        {static_cast<LONG>(bx + (y2 - by) * k), static_cast<LONG>(by + (bx - x2) * k)},
    };

    WireTools tools(style, scale, penWidth, color, m_bFill);
    // The tools are declared before the saved context, so the context is restored before the pen
    // and brush are destroyed.
    flowdraw::SavedDC saved(dc);
    tools.Select(dc);
    dc->Polyline(points.data(), count);
    dc->Polygon(head, 3);
    // The output socket's circle has a fixed radius of 5 pixels at every scale.
    dc->Ellipse(CircleRect(x1, y1, 5));
}

void BezierArrow::DrawLinkBeam(CDC* dc, int x1, int y1, int x2, int y2, COLORREF, float scale, float penWidth,
                               int style, int bottomEntry, int sourceId, int boldDash)
{
    CPoint p1, p2;
    GetControlPoints(x1, y1, x2, y2, bottomEntry, p1, p2);
    DrawBeam(dc, x1, y1, x2, y2, p1.x, p1.y, p2.x, p2.y, scale, penWidth, style, bottomEntry, sourceId, boldDash);
}

void BezierArrow::DrawBeam(CDC* dc, int x1, int y1, int x2, int y2, int, int, int, int, float scale, float penWidth,
                           int style, int bottomEntry, int sourceId, int boldDash)
{
    if (!ScaleEnds(x1, y1, x2, y2, scale))
        return;
    const COLORREF color = GetWireColor(sourceId);
    // The stubs are 25 and the circles 10 workspace units at the drawing scale; at scale 2 they
    // are 50 and 20 pixels.
    const int stub = static_cast<int>(25 * scale), radius = static_cast<int>(10 * scale);
    WireTools tools(style, scale, penWidth, color, m_bFill);
    // A bold dash is as many pixels wide as the truncated scale, and 1 pixel otherwise.
    CPen dash(PS_DASH, boldDash ? static_cast<int>(scale) : 1, color);
    CFont font;
    flowdraw::MakeMenuFont(font, -static_cast<int>(11 * scale));
    flowdraw::SavedDC saved(dc);
    tools.Select(dc);

    const CPoint out(x1 + stub, y1);
    dc->MoveTo(x1, y1);
    dc->LineTo(out.x, out.y);
    dc->Ellipse(CircleRect(out.x, out.y, radius));
    CPoint in;
    // The input stub comes up from below the input, or in from its left side.
    if (bottomEntry)
    {
        in = CPoint(x2, y2 + stub);
        dc->MoveTo(x2, y2);
        dc->LineTo(in.x, in.y);
    }
    else
    {
        in = CPoint(x2 - stub, y2);
        dc->MoveTo(in.x, in.y);
        dc->LineTo(x2, y2);
    }
    dc->Ellipse(CircleRect(in.x, in.y, radius));
    dc->SelectObject(&dash);
    dc->MoveTo(in.x, in.y);
    dc->LineTo(out.x, out.y);

    // Both circles carry the same label: id 26 shows "1A".
    const CString label = GetBeamLabel(sourceId);
    dc->SelectObject(&font);
    flowdraw::DrawCentredLine(dc, label, CircleRect(in.x, in.y, radius), 0x000000);
    flowdraw::DrawCentredLine(dc, label, CircleRect(out.x, out.y, radius), 0x000000);
    // The wire pen is selected again after the dashed one, so the output socket's circle is drawn
    // in the wire's pen.
    dc->SelectObject(&tools.pen);
    dc->Ellipse(CircleRect(x1, y1, 5));
}

COLORREF BezierArrow::GetWireColor(int id)
{
    const COLORREF entry = CGraphNode::GetPaletteColor(id - 1);
    // Each channel is scaled by 800/1000 with rounding: 255 becomes (204000 + 500) / 1000 = 204.
    auto dim = [](int c) { return static_cast<BYTE>((800 * c + 500) / 1000); };
    return RGB(dim(GetRValue(entry)), dim(GetGValue(entry)), dim(GetBValue(entry)));
}

CString BezierArrow::GetBeamLabel(int id)
{
    CString label;
    label.Format(u"%0X", id);
    return label;
}
