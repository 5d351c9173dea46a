#pragma once
// "Levels": input and output black and white points with a gamma, for all colour
// channels or one; shows the input's histogram as its icon.

#include "flow/GraphNode.h"
#include "imaging/LUTfunc.h"

class CGraphLevels : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRGBChannels,
        kRowInputLevels,
        kRowShadow,
        kRowMidtonesGamma,
        kRowHighlights,
        kRowOutputLevels,
        kRowShadow2,
        kRowHighlights2,
        kRowResetAll,
    };
    static constexpr double kMinGamma = 0.1; // the gamma row's minimum

    CGraphLevels();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                   double r2, double r3, double scale) override;

    CLUTfunc m_Lut;
    int m_nLastColorModel = 0;
    // Set by the size broadcast while runs are at full size: no histogram icon then.
    int m_bFullSize = 0;
};
