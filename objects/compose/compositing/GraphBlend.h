#pragma once
// CGraphBlend, "Blend Layers": the top layer (input #1) over the bottom layer
// (input #2) through one of 31 blending types, an opacity and straight alpha.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphBlend : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowOpacity,
        kRowSwap,
        kRowTypeCaption,
        kRowType,
        kRowSpace,
        kRowCommonCaption,
        kRowCommon1,
        kRowCommon2,
    };

    CGraphBlend();
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnButton(int param, int subButton) override;
};
