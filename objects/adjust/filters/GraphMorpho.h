#pragma once
// CGraphMorpho, "Morpho Erode/Dilate": grey-level erosion or dilation of every colour
// channel with a square element.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphMorpho : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowOperation,
        kRowSize,
    };

    CGraphMorpho();
    void ResetParams() override { ResetRows0And1(*this); }
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
