#pragma once
// CGraphGradientBlend, "Gradient Blend": cross-fades input #1 into input #2
// along a linear, mirrored or radial gradient, keeping a small grey preview of
// the weights in the icon image.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphGradientBlend : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowOpacity,
        kRowSwap,
        kRowCaption,
        kRowShape,
        kRowCenterX,
        kRowCenterY,
        kRowAngle,
        kRowLength,
        kRowNonLinearity,
        kRowNote,
    };

    CGraphGradientBlend();
    void ResetParams() override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
    int m_bPreviewPending = 1;
};
