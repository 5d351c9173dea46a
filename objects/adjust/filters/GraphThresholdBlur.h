#pragma once
// CGraphThresholdBlur, "Threshold Blur": a separable Gaussian that averages, per
// channel, only the neighbours within a threshold of the centre value, so edges stay.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

#include <vector>

class CGraphThresholdBlur : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRadius,
        kRowThreshold,
        kRowNote,
    };

    CGraphThresholdBlur();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    // The 2H + 1 normalised weights for radius r (H = r rounded up); taps with i² > r²
    // weigh 0.
    static std::vector<float> Kernel(double r);
    // One pass: every row of the w x h source filtered with the kernel, and written
    // transposed (source pixel (x, y) to destination pixel (y, x) of an h x w image).
    // Neighbours outside the row are the centre pixel; a neighbour takes part in a
    // channel only when it differs from the centre by at most threshold there. Only
    // bytes 0 to 2 of the destination are written.
    static void Pass(const BYTE* src, int w, int h, BYTE* dst, const std::vector<float>& kernel, int threshold);

    CSizeInfo m_Size;
};
