#pragma once
// CGraphToneMapBlender, "Tone Mapper": range compression against a blurred base
// taken from the image itself or, with "Use 2nd Input as Mask", from input #2.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphToneMapBlender : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowShadows,
        kRowHighlights,
        kRowDetail,
        kRowRadius,
        kRowUseMask,
    };

    CGraphToneMapBlender();
    int Process(CQuickBitmap* input) override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void ResetParams() override;
    int OnParamChanged(int param) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;

private:
    // Rewrites the output (a copy of the input) against a blur of base; the result of
    // the processing call.
    int ToneMap(const CQuickBitmap& base);
};
