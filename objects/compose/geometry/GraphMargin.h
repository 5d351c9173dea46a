#pragma once
// CGraphMargin, "Margin": a frame of margins around the image, inside its
// size (the image shrinks) or enlarging the canvas; the frame is a colour or,
// with two inputs, the second image.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphMargin : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowCaption,
        kRowMode,
        kRowLeft,
        kRowRight,
        kRowTop,
        kRowBottom,
        kRowSame,
        kRowSolid,
        kRowColor,
        kRowSecondInput,
        kRowNote,
    };

    CGraphMargin();
    void ResetParams() override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    int Process(CQuickBitmap* input) override;
    int OnParamChanged(int param) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;

private:
    struct Margins
    {
        int left, right, top, bottom;
    };
    // The margins in this run's pixels.
    Margins GetMargins() const;
};
