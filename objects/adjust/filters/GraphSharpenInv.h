#pragma once
// CGraphSharpenInv, "Matrix Sharpen": inverse diffusion on a float copy of the colours.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphSharpenInv : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowAmplitude,
        kRowMultiplier,
    };

    CGraphSharpenInv();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
};
