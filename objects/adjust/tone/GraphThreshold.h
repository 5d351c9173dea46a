#pragma once
// "Threshold": every channel becomes black or white at its threshold.

#include "flow/GraphNode.h"

class CGraphThreshold : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowThresholdR,
        kRowThresholdG,
        kRowThresholdB,
        kRowAllChannelsMoveTogether,
        kRowUseIntensity,
        kRowSetToMiddle,
    };

    CGraphThreshold();
    int Process(CQuickBitmap* input) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
};
