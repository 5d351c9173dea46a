#pragma once
// CGraphScribble, "Paintery Effect": the imaging library's oil-paint filter.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphScribble : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowBrush,
        kRowDensity,
        kRowBlendEdges,
        kRowContrast,
        kRowNote,
    };

    CGraphScribble();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
};
