#pragma once
// CGraphPrimitive, "Simple Shape": a rectangle or an ellipse painted onto the
// input at a place given in percent of the main image, optionally with
// everything outside it replaced by a background colour; without its input
// it paints on a black canvas.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphPrimitive : public CGraphNode
{
public:
    enum
    {
        kRowShape,
        kRowPosition,
        kRowWidth,
        kRowHeight,
        kRowColor,
        kRowOpacity,
        kRowAlpha,
        kRowSolidBackground,
        kRowBackground,
        kRowRemoveInput,
    };

    CGraphPrimitive();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    int OnParamChanged(int param) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};
