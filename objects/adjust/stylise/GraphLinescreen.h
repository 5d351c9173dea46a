#pragma once
// CGraphLinescreen, "Screen Mask": thresholds the image against a tiled screen
// image with a soft edge.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphLinescreen : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowSoftness,
        kRowMono,
    };

    CGraphLinescreen();
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
};
