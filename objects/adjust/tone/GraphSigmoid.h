#pragma once
// "Non-Linear Contrast": sigmoidal contrast around a midpoint.

#include "objects/common/ObjectFrame.h"

class CGraphSigmoid : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowIncreaseContrast,
        kRowContrast,
        kRowMidpoint,
    };

    CGraphSigmoid();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
