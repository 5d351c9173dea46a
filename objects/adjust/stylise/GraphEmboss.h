#pragma once
// CGraphEmboss, "Emboss": bump-map shading of the grey height field lit from an
// azimuth and elevation, alone or combined with the image.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphEmboss : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowHeight,
        kRowAngle,
        kRowElevation,
        kRowMode,
        kRowMiddleGray,
    };

    CGraphEmboss();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int subButton) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
