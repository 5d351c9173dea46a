#pragma once
// CGraphThinExpand, "Shrink / Expand": the blue channel's minimum or maximum over a
// disk, written into all three colour channels.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphThinExpand : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowOperation,
        kRowPixels,
    };

    CGraphThinExpand();
    void ResetParams() override { ResetRows0And1(*this); }
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
};
