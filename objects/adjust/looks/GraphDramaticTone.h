#pragma once
// CGraphDramaticTone, "Dramatic Tone": contrast-limited equalisation of the
// luminance in tiles, interpolated between tile centres, the colours rescaled by
// the change of luminance.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphDramaticTone : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowDramaticTone,
        kRowRadius,
    };

    CGraphDramaticTone();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    GF_SCALE_ONLY_STORE

    CSizeInfo m_Size;
};

// The tone pass on bottom-up B, G, R, A pixels in place (alpha untouched):
// strength 0..1, tiles across and down n (at least 1). Strength 0 and an image whose
// luminance is the same everywhere leave the colours as they are (up to the float
// round trip).
void DramaticToneBuffer(BYTE* bgra, int w, int h, float strength, double n);
// The same from in into out (alpha copied); in may be out.
void DramaticToneBuffer(const BYTE* in, BYTE* out, int w, int h, float strength, double n);
// Off: the last pass runs pixel by pixel only (tests compare both forms).
void SetDramaticToneLanesForTesting(bool on);
