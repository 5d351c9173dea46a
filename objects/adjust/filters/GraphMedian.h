#pragma once
// CGraphMedian, "Median Filter": the imaging library's median with a window that
// follows the preview scale.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphMedian : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowCaption,
        kRowSize,
        kRowAlpha,
    };

    CGraphMedian();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
