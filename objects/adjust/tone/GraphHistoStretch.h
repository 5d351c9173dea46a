#pragma once
// "Histogram Auto-Stretch": stretches the grey levels between two percentiles and
// moves each pixel's channels by one offset, so that hues stay.

#include "flow/GraphNode.h"

class CGraphHistoStretch : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowShadowTolerance,
        kRowHighlightTolerance,
        kRowReset,
    };

    CGraphHistoStretch();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                   double r2, double r3, double scale) override;

    // Set by the size broadcast while runs are at full size: no histogram icon then.
    int m_bFullSize = 0;
};
