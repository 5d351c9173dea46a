#pragma once
// CGraphDiffuse, "Pixel Disperse": every pixel taken, interpolated, from a random
// point within the radius; the scatter comes from the thread's random sequence.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphDiffuse : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRadius,
    };

    CGraphDiffuse();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_SCALE_ONLY_STORE

    // The scale is 0 until the first size broadcast, so the radius is 0 too.
    CSizeInfo m_Size;
    float m_fSine[256] = {};
    float m_fCosine[256] = {};
    double m_dTableRadius = -100.0;
};
