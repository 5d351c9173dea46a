#pragma once
// CGraphShapeBurst, "Shape Burst": a bevel over a black-and-white image, from the
// chamfer distance to its black areas.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphShapeBurst : public CGraphNode
{
public:
    CGraphShapeBurst();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    // Chamfer weights of a step along a row or column, a diagonal step and a
    // knight's step.
    int m_nWeightA, m_nWeightB, m_nWeightC;
    CSizeInfo m_Size;
};
