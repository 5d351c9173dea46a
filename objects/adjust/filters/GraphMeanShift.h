#pragma once
// CGraphMeanShift, "Mean Shift": mean-shift smoothing in YIQ colour space over a disk
// of neighbours within a colour distance.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphMeanShift : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRadius,
        kRowDistance,
        kRowNote,
    };

    CGraphMeanShift();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
