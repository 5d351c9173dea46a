#pragma once
// CGraphGradient, "Gradient": a two-colour linear, radial, square or conical
// gradient over the working area; the input's alpha is kept.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphGradient : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowShape,
        kRowAngle,
        kRowNonLinearity,
        kRowColor1,
        kRowColor2,
        kRowSwap,
    };

    CGraphGradient();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    int m_bFirstDraw = 1;
    CSizeInfo m_Size;
};
