#pragma once
// CGraphGaussianBlur, "Gaussian Blur": the image core's Gaussian blur of all four
// channels at five times the radius, the alpha optionally taken back.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphGaussianBlur : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRadius,
        kRowPreserveAlpha,
    };

    CGraphGaussianBlur();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
};
