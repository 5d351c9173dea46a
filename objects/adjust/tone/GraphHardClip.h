#pragma once
// "Hard Clip": clips or smoothly steps the tones between a start level and a width,
// optionally found from the image's own histogram.

#include "flow/GraphNode.h"

class CGraphHardClip : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRGB,
        kRowStartClipping,
        kRowClippingWidth,
        kRowExlusion,
        kRowSmoothTonalRange,
        kRowAutomaticWith5Tolerance,
        kRowDesaturateImage,
    };

    CGraphHardClip();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnParamChanged(int param) override;

    // The colour model of the last processed input, for the box colour.
    int m_nLastColorModel = 0;
};
