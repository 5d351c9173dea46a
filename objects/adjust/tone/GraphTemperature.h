#pragma once
// "Temperature Correction": each channel's linear light scaled by the gains of a
// chosen light source.

#include "flow/GraphNode.h"

class CGraphTemperature : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRow0,
    };

    CGraphTemperature();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
};
