#pragma once
// "Desaturate": a weighted grey mixed into the colours by a percentage.

#include "flow/GraphNode.h"

class CGraphBW : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowDesaturation,
        kRowColorWeights,
        kRowRed,
        kRowGreen,
        kRowBlue,
        kRowReset,
    };

    CGraphBW();
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int subButton) override;
};
