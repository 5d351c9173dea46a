#pragma once
// CGraphDisplacement, "Displacement Map": shifts the pixels of input #1 by the
// slope of input #2's brightness.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphDisplacement : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowStrength,
    };

    CGraphDisplacement();
    void ResetParams() override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
