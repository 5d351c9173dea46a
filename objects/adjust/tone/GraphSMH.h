#pragma once
// "Tone Correction": the lightness of shadows, midtones and highlights, weighted by
// the pixel's luma through Bernstein or Gaussian tone ranges.

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"

#include <memory>

class CGraphSMH : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowTransferFunction,
        kRowBernsteinPolynomial,
        kRowAdjustment,
        kRowShadows,
        kRowMidtones,
        kRowHighlights,
        kRowReset,
    };

    CGraphSMH();
    void OnCreate() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    GF_FULL_SIZE_INFO_STORE

    CSizeInfo m_Size;
    // The tone-range weights of the kind last asked for, made by OnCreate.
    std::unique_ptr<tone::ToneWeights> m_pWeights;
    // How often the weights were built.
    int m_nWeightBuilds = 0;

private:
    void BuildWeights(int kind);
};
