#pragma once
// "Three-Way Correction": shadows, midtones and highlights each pulled toward a hue
// and lightened or darkened, weighted by the pixel's luma.

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"

#include <memory>

class CGraphColorCorr : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowShadows,
        kRowShadowsHue,
        kRowShadowsMagnitude,
        kRowShadowsGain,
        kRowMidtones,
        kRowMidtonesHue,
        kRowMidtonesMagnitude,
        kRowMidtonesGain,
        kRowHighlights,
        kRowHighlightsHue,
        kRowHighlightsMagnitude,
        kRowHighlightsGain,
        kRowColorCorrReset,
    };

    CGraphColorCorr();
    void OnCreate() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
    // The tone-range weights, made by OnCreate.
    std::unique_ptr<tone::ToneWeights> m_pWeights;
};
