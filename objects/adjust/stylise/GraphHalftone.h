#pragma once
// CGraphHalftone, "Halftone": anti-aliased round dots on rotated grids, one grid per
// colour channel or one grey grid, sized by the brightness at each dot's centre.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphHalftone : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowDotSize,
        kRowAngle,
        kRowMono,
        kRowInvert,
        kRowScaleWithZoom,
    };

    CGraphHalftone();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
