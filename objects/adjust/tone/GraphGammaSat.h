#pragma once
// "Gamma Saturation": a gamma on each channel's ratio to the pixel's largest channel.

#include "flow/GraphNode.h"

class CGraphGammaSat : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowEffect,
        kRowAllColors,
    };

    CGraphGammaSat();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
};
