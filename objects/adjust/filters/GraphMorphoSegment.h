#pragma once
// "Reduce Colors": colour reduction by binary splitting or by an octree.

#include "objects/common/ObjectFrame.h"

class CGraphMorphoSegment : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowColors,
        kRowFilterMask,
        kRowBinarySplit,
    };

    CGraphMorphoSegment();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
