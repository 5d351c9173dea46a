#pragma once
// CGraphEdges, "Edges": the image core's edge map, black edges on white.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphEdges : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowWidth,
        kRowDensity,
    };

    CGraphEdges();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
};
