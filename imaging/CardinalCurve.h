#pragma once
// CCardinalCurve: the editable outline of the mask editor's shape tool. Points are
// image pixels (doubles, y from the top); drawing maps them to the screen with an
// offset and a scale. The outline is a cardinal spline through the points, or a
// polyline, and can be rendered (optionally feathered) into an image's alpha.

#include "platform/base/Collections.h"
#include "platform/base/Geometry.h"

class CDC;

class CCardinalCurve
{
public:
    CCardinalCurve() = default;
    CCardinalCurve(const CCardinalCurve&) = delete;
    CCardinalCurve& operator=(const CCardinalCurve&) = delete;
    virtual ~CCardinalCurve();

    struct Point
    {
        double x;
        double y;
    };

    void AddPoint(double x, double y);
    int RemoveLastPoint();
    void RemoveAll();
    void Close();
    bool HasPoints() const { return m_arrPoints.GetSize() != 0; }
    int GetCount() const { return static_cast<int>(m_arrPoints.GetSize()); }
    const Point& GetPoint(int index) const { return *static_cast<const Point*>(m_arrPoints[index]); }
    void MovePoint(int index, double x, double y);
    int GetFirstPoint(int* x, int* y, double offsetX, double offsetY, double scale) const;
    int HitTestPoint(double x, double y, double scale) const;
    bool IsNearFirstPoint(double x, double y, double scale) const;
    bool IsPositiveTurn() const;

    void Draw(CDC* dc, double offsetX, double offsetY, double scaleX, double scaleY, BOOL drawHandles,
              BOOL polyline) const;
    void DrawHandles(CDC* dc, double offsetX, double offsetY, double scale, int selected,
                     CRect* bounds) const;
    // The spline outline of a shape of at least 4 points (a closed triangle and
    // more) again, with a 1-pixel pen of the selected pen's colour, over a
    // thicker outline drawn before. hovered is the point under the pointer (-1: none).
    void DrawCurve(CDC* dc, double offsetX, double offsetY, double scale, int hovered = -1) const;
    void DrawNormals(CDC* dc, double offsetX, double offsetY, double scale, BOOL blue, int side, int length,
                     BOOL thinOut) const;
    void FillShape(CDC* dc, double offsetX, double offsetY, double scaleX, double scaleY,
                   BOOL polyline) const;
    // 32-bit B, G, R, A pixels, rows bottom-up.
    void RenderIntoAlpha(BYTE* bgra, int width, int height, double feather, BOOL subtract, BOOL invert,
                         BOOL polyline) const;

    double m_dTension = 1.0;
    CPtrArray m_arrPoints; // Point*, owned
    int m_bClosed = 0;

private:
    // Points the user placed: a closed shape's last point is a copy of its first.
    int UserCount() const;
};
