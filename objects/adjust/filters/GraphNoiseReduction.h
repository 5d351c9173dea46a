#pragma once
// CGraphDespeckle, "Noise Reduction": a salt-and-pepper nudge filter, the imaging
// library's despeckle, or a five-level wavelet soft-threshold denoiser in two
// strengths.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphDespeckle : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowMethod,
        kRowNote,
    };

    CGraphDespeckle();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;

    // B, G and R of every pixel of src nudged toward its neighbours (by at most 8
    // levels), into dst; both w x h, 4 bytes per pixel. Alpha of dst is not written.
    static void SaltAndPepper(const BYTE* src, BYTE* dst, int w, int h);
    // t[i] = 2 x[i] + x[i - s] + x[i + s] over the line of `size` values x[k * step],
    // mirrored at both ends; needs s < size.
    static void HatTransform(float* t, const float* x, int step, int size, int s);
    // Denoises the w x h plane p0 (values 0..1) in place, with p1 and p2 (w x h each)
    // as scratch: up to five levels, as many as the smaller side allows (scale 2^level
    // below it); threshold factor t, factor low for the detail under the threshold.
    static void WaveletDenoise(float* p0, float* p1, float* p2, int w, int h, float t, float low);
};
