#pragma once
// "Hue/Saturation": hue shift and saturation and lightness scaling in HSL, or a
// colourised one-hue image.

#include "flow/GraphNode.h"

class CGraphHueSat : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowHue,
        kRowSaturation,
        kRowLightness,
        kRowColorize,
        kRowReset,
    };

    CGraphHueSat();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    int OnParamChanged(int param) override;
};
