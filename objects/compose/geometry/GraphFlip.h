#pragma once
// CGraphFlip, "Flip and Rotate": mirrors its input and turns it by quarter
// turns, the mirror first.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphFlip : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowFlipCaption,
        kRowFlip,
        kRowRotateCaption,
        kRowRotate,
    };

    CGraphFlip();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
