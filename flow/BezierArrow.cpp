#include "flow/BezierArrow.h"

#include <algorithm>
#include <cstdlib>

void BezierArrow::GetControlPoints(int x1, int y1, int x2, int y2, int bottomEntry, CPoint& p1, CPoint& p2)
{
    if (x1 <= x2)
    {
        const int xm = x1 + (x2 - x1) / 2;
        p1 = CPoint(xm, y1);
        p2 = CPoint(xm, y2);
    }
    else
    {
        const int o = std::min(std::abs(x2 - x1), std::abs(y2 - y1)) / 2;
        p1 = CPoint(x1 + o, y2);
        p2 = CPoint(x2 - o, y1);
    }
    if (bottomEntry)
        p2 = CPoint(x2, y2 + std::abs(y2 - y1));
}

void BezierArrow::ComputeBezierPoints(CPoint* points, float x0, float y0, float x3, float y3, float x1, float y1,
                                      float x2, float y2, int count)
{
    const double step = 1.0 / (count - 1);
    float t = 0.0f;
    for (int i = 0; i < count; ++i, t = static_cast<float>(t + step))
    {
        const float u = 1.0f - t;
        const float a = u * u * u, b = 3.0f * t * u * u, c = 3.0f * t * t * u, d = t * t * t;
        points[i].x = static_cast<int>(a * x0 + b * x1 + c * x2 + d * x3);
        points[i].y = static_cast<int>(a * y0 + b * y1 + c * y2 + d * y3);
    }
}

int BezierArrow::HitTestLink(int x1, int y1, int x2, int y2, const CRect& rect, int bottomEntry)
{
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
    for (const CPoint& p : points)
    {
        if (p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom)
            return 1;
    }
    return 0;
}
