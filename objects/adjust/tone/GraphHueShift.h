#pragma once
// "Hue Shift": shifts hue, saturation and value of the colours near a chosen hue,
// weighted by their distance from it.

#include "flow/GraphNode.h"
#include "imaging/ThreePointLut.h"

class CGraphHueShift : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowOriginalHue,
        kRowHue,
        kRowTolerance,
        kRowShiftTo,
        kRowHueShift,
        kRowSaturationShift,
        kRowLightnessShift,
        kRowResetShift,
    };

    CGraphHueShift();
    int Process(CQuickBitmap* input) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;

    // The weight over the hue circle, rebuilt on every run.
    CThreePointLut m_Weights;
};
