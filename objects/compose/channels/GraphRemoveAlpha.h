#pragma once
// CGraphRemoveAlpha, "Remove Alpha": makes the input opaque, by dropping the
// alpha or by composing the image over a solid colour.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphRemoveAlpha : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMode,
        kRowColor,
    };

    CGraphRemoveAlpha();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
};
