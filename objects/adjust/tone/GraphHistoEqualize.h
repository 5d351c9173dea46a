#pragma once
// "Histogram Equalize": the three colour channels equalised together between two
// thresholds of their own range.

#include "flow/GraphNode.h"

class CGraphHistoEqualize : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowLowThreshold,
        kRowHighThreshold,
    };

    CGraphHistoEqualize();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
};
