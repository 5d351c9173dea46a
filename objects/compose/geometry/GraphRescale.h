#pragma once
// CGraphRescale, "Scale": scales the full-size image to a width, a height or a
// W x H box (fit inside, crop into, exact); a preview shows the same relative
// size at preview scale.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphRescale : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMode,
        kRowFilter,
        kRowWidth,
        kRowHeight,
        kRowSetCurrent,
        kRowTransparent,
        kRowColor,
    };

    CGraphRescale();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int subButton) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
