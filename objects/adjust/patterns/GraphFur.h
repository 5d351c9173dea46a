#pragma once
// CGraphFur, "Neural Pattern": organic patterns grown from the input's brightness
// by a cellular network voting over rings of growing radius.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphFur : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowThreshold,
        kRowIterations,
        kRowPattern,
        kRowAngles,
        kRowDither,
        kRowNote,
    };

    CGraphFur();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
};
