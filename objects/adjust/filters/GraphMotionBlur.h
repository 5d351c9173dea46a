#pragma once
// CGraphMotionBlur, "Motion Blur": the imaging library's blur along a line, with
// Gaussian or uniform weights.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphMotionBlur : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowWeighting,
        kRowAngle,
        kRowRadius,
    };

    CGraphMotionBlur();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
