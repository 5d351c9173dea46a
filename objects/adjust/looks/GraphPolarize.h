#pragma once
// CGraphPolarize, "Polarize": pulls the colours away from one primary by the mean of
// its differences to the other two.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphPolarize : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowStrength,
        kRowPolarizeBlueLight,
    };

    CGraphPolarize();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
};
