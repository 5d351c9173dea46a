#pragma once
// The wire between an output socket and an input socket: a cubic Bezier curve
// whose geometry serves both the drawing and the search for the link under a
// box. Coordinates are workspace units.

#include "platform/base/Geometry.h"
#include "platform/base/String.h"

#include <vector>

class CDC;

// Drawing scales every coordinate by the scale itself; the style is 0 solid,
// 1 dashed, 2 dotted (other values solid).
class BezierArrow
{
public:
    BezierArrow() = default;
    virtual ~BezierArrow() = default;

    // The two control points of the wire from (x1, y1) to (x2, y2); a wire that
    // enters from below bends into the input from underneath.
    static void GetControlPoints(int x1, int y1, int x2, int y2, int bottomEntry, CPoint& p1, CPoint& p2);
    // count points of the curve P0, P1, P2, P3, each coordinate truncated.
    static void ComputeBezierPoints(CPoint* points, float x0, float y0, float x3, float y3, float x1, float y1,
                                    float x2, float y2, int count);
    // 1 when the wire from (x1, y1) to (x2, y2) passes through rect (left and
    // top inclusive); ends closer than 2 units have no wire.
    int HitTestLink(int x1, int y1, int x2, int y2, const CRect& rect, int bottomEntry);

    // The wire from the output socket (x1, y1) to the input socket (x2, y2); with
    // bottomEntry it enters the input from below.
    void DrawLink(CDC* dc, int x1, int y1, int x2, int y2, COLORREF color, float scale, float penWidth, int style,
                  int bottomEntry);
    void DrawCurve(CDC* dc, int x1, int y1, int x2, int y2, int cx1, int cy1, int cx2, int cy2, COLORREF color,
                   float scale, float penWidth, int style);
    // The beam style: two labelled stubs joined by a dashed line, in the source's
    // beam colour (color is not used).
    void DrawLinkBeam(CDC* dc, int x1, int y1, int x2, int y2, COLORREF color, float scale, float penWidth,
                      int style, int bottomEntry, int sourceId, int boldDash);
    void DrawBeam(CDC* dc, int x1, int y1, int x2, int y2, int cx1, int cy1, int cx2, int cy2, float scale,
                  float penWidth, int style, int bottomEntry, int sourceId, int boldDash);
    // The beam colour of an object: its palette entry at about 80 %.
    static COLORREF GetWireColor(int id);
    // The text on a beam's stubs: the source id in upper-case hexadecimal.
    static CString GetBeamLabel(int id);

    float m_fHeadWidth = 10.0f;
    float m_fHeadAngle = 0.7f;
    int m_nPoints = 100;
    int m_bFill = 1;
};
