#pragma once
// "Brightness && Contrast": the imaging library's brightness and contrast adjustment.

#include "flow/GraphNode.h"

class CGraphContrast : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowBrightness,
        kRowContrast,
        kRowApplyToLuminanceOnly,
        kRowReset,
    };

    CGraphContrast();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnButton(int param, int subButton) override;
};
