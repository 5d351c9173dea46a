#pragma once
// CGraphSharpenSimple, "Sharpen": the imaging library's 3 x 3 convolution sharpening.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphSharpenSimple : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowAmount,
        kRowNote,
    };

    CGraphSharpenSimple();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
