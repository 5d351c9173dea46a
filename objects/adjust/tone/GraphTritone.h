#pragma once
// "Tritone": each pixel's grey level mapped onto a low, mid and high colour.

#include "flow/GraphNode.h"

class CGraphTritone : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowLow,
        kRowMid,
        kRowHigh,
    };

    CGraphTritone();
    int Process(CQuickBitmap* input) override;
    void ResetParams() override;
};
