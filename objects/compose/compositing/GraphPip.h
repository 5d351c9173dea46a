#pragma once
// CGraphPip, "Picture in Picture": pastes a resized input #2 onto input #1,
// optionally framed and over a soft drop shadow, placed relative to the full
// image so that previews of a region show it on the same spot.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphPip : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowSize,
        kRowPositionCaption,
        kRowPosition,
        kRowFrame,
        kRowFrameSize,
        kRowFrameColor,
        kRowShadow,
        kRowShadowSize,
    };

    CGraphPip();
    void ResetParams() override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
};

// Darkens image around the rectangle left..right, rows bottom..top counted from
// the bottom row, with a shadow n pixels wide falling to the lower right.
void DrawDropShadow(CQuickBitmap& image, int left, int bottom, int right, int top, int n);
