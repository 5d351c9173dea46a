#pragma once
// CGraphGradientNorm, "Normalized Gradient": the image core's inverted, clipped
// gradient magnitude, with the clip window shown as histogram markers.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphGradientNorm : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowBlur,
        kRowClipPosition,
        kRowClipWidth,
    };

    CGraphGradientNorm();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
};
