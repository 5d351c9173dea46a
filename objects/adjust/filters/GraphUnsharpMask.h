#pragma once
// CGraphUnsharpMask, "Unsharp Mask": sharpening by the difference to the image core's
// Gaussian blur.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphUnsharpMask : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowAmount,
        kRowRadius,
        kRowThreshold,
        kRowNote,
    };

    CGraphUnsharpMask();
    int Process(CQuickBitmap* input) override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
};
