#pragma once
// CGraphVignette, "Vignette": darkens, or tints, the image towards its edges.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphVignette : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowAmount,
        kRowTintCaption,
        kRowRed,
        kRowGreen,
        kRowBlue,
        kRowDiagonal,
        kRowBlack,
    };

    CGraphVignette();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int /*subButton*/) override { return ResetOnButtonRow(*this, param, 6); }
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
