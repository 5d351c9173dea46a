#pragma once
// CGraphScaleIf, "Scale If": scales its input down when its larger or smaller
// side exceeds a limit. The flow engine also reads its rows for the preview
// scale.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphScaleIf : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowCaption,
        kRowSide,
        kRowLimit,
        kRowFilter,
        kRowSetCurrent,
        kRowCorrelate,
    };

    CGraphScaleIf();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int subButton) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
    int m_nLastWidth = 100, m_nLastHeight = 100; // the last input, for the button
};
