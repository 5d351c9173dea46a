#pragma once
// CGraphStackBlur, "Stack Blur": the image core's stack blur with one radius for both
// directions or one per direction.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphStackBlur : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowSeparate,
        kRowBlurX,
        kRowBlurY,
        kRowPreserveAlpha,
    };

    CGraphStackBlur();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
};
