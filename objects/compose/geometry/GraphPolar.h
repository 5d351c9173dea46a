#pragma once
// CGraphPolar, "Polar Coordinates": maps between rectangular and polar layouts
// with bilinear sampling.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphPolar : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRectangularToPolar,
    };

    CGraphPolar();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
};
