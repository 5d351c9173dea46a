#pragma once
// CGraphHighPass, "High Pass": the difference to a Gaussian blur around mid-grey,
// optionally desaturated and stretched to the full range.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphHighPass : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRadius,
        kRowNormalize,
        kRowDesaturate,
    };

    CGraphHighPass();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
