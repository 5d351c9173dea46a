#pragma once
// CGraphGenerator, "Generator": test signals, fills, and copies, desaturations
// or single channels of the main image.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphGenerator : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMode,
        kRowColorLabel,
        kRowColor,
    };

    CGraphGenerator();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;

    // Paints the colour bars (or, with vectorscope, the nine full-height bars).
    static void PaintBars(CQuickBitmap& image, bool vectorscope);
    static void PaintSpectrum(CQuickBitmap& image);
};
