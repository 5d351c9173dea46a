#pragma once
// CGraphGradient2, "Gradient Mask": the alpha channel replaced by a linear,
// two-sided or elliptical ramp; the colours stay.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphGradient2 : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowShape,
        kRowCenterX,
        kRowCenterY,
        kRowAngle,
        kRowLength,
        kRowNonLinearity,
        kRowNegative,
        kRowNote,
    };

    CGraphGradient2();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    int m_bIconPending = 1;
    CSizeInfo m_Size;
};
