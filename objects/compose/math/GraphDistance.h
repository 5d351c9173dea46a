#pragma once
// CGraphDistance, "Distance Field": the Euclidean distance of every pixel to the
// other side of a brightness threshold, unsigned or signed around mid-grey.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphDistance : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowThreshold,
        kRowInverse,
        kRowSigned,
    };

    CGraphDistance();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
};
