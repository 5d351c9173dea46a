#pragma once
// CGraphMonitor, "Monitor": a thumbnail of its input drawn in its box (all
// channels over a checkerboard, the colour channels, or one channel as grey).

#include "objects/common/ObjectFrame.h"

class CGraphMonitor : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowTitle,
        kRowMode,
        kRowOptions,
        kRowDoubleSize,
    };

    CGraphMonitor();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnDoubleClick(CPoint point) override;
    int OnParamChanged(int param) override;

    // bitmap := source resampled to w x h (smooth mode); nothing when source is empty.
    // 0 when memory cannot be had.
    static int ResizeInto(CQuickBitmap& bitmap, const CQuickBitmap& source, int w, int h, int mode = 17);
    // The thumbnail size for an input of w x h in a box of boxW x boxH.
    static CSize ThumbnailSize(int w, int h, int boxW, int boxH);
    // The monitors' face: box, black body and the picture stretched, keeping its
    // aspect, into the body below `top` units, `marginX` units narrower (and, when
    // too tall, `marginY` units lower) than the body; then frame, sockets, status.
    static void DrawFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z, CQuickBitmap& picture,
                         int top, int marginX, int marginY);

    CQuickBitmap m_bmpThumb;
    bool m_bEnlarged = false;

private:
    void SetEnlarged(bool enlarged);
};
