#pragma once
// CGraphResize, "Resize": scales its input to a percentage of the Main Image
// as processed in this run, whatever the input's own size.

#include "flow/GraphNode.h"

class CGraphResize : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowPercent,
        kRowFull,
        kRowPreset,
        kRowFilter,
        kRowRange,
    };

    CGraphResize();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                   double r2, double r3, double scale) override;

    double m_dScale = 1.0;
    int m_nImageWidth = 1, m_nImageHeight = 1; // the Main Image in this run
    int m_nFullWidth = 1, m_nFullHeight = 1;
};
