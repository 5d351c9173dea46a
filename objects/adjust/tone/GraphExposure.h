#pragma once
// "Exposure": brightens or darkens by stops through one curve per channel.

#include "flow/GraphNode.h"

class CGraphExposure : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowExposureRed,
        kRowExposureGreen,
        kRowExposureBlue,
        kRowAllChannelsMoveTogether,
        kRowReset,
    };

    CGraphExposure();
    int Process(CQuickBitmap* input) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
};
