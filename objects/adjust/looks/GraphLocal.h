#pragma once
// CGraphLocal, "Local Contrast": the image core's local-contrast engine with its
// radius and halo reduction given in full-size pixels.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphLocal : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowStrength,
        kRowRadius,
        kRowShadows,
        kRowHighlights,
        kRowMode,
        kRowHalo,
        kRowReset,
    };

    CGraphLocal();
    int Process(CQuickBitmap* input) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
