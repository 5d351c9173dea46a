#pragma once
// CGraphMean, "Mean Filter": the imaging library's box mean with a window that
// follows the preview scale.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphMean : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowCaption,
        kRowSize,
        kRowAlpha,
    };

    CGraphMean();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
