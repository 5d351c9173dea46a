#pragma once
// A 256-entry byte curve drawn by a cardinal spline through five control points on
// the 0..1 square; used as a peak-shaped weight over the hue circle.

#include "platform/base/Types.h"

class CThreePointLut
{
public:
    CThreePointLut();
    virtual ~CThreePointLut();

    CThreePointLut(const CThreePointLut&) = delete;
    CThreePointLut& operator=(const CThreePointLut&) = delete;

    // Places the control points of a peak (all on the 0..1 scale; a peak crossing 0
    // or 1 wraps to the far end) and rebuilds the table.
    void SetPeak(double centre, double height, double width);
    // Draws the table from the control points.
    void Build();
    // Draws a straight segment from the last written entry to `position`.
    void LineTo(int position, int value);
    // The curve at (value - low) / (high - low), interpolated between entries.
    double Lookup(double value, double low, double high) const;

    BYTE* m_pTable;
    double m_dTension;
    double m_dX[5];
    double m_dY[5];
    int m_nLast;
};
