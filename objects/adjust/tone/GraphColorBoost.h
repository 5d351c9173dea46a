#pragma once
// "Color Boost": widens the differences between a pixel's channels.

#include "flow/GraphNode.h"

class CGraphColorBoost : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowColorBoost,
    };

    CGraphColorBoost();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
};
