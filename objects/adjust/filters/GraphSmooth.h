#pragma once
// CGraphSmooth, "Shock Smoothing": tensor-driven anisotropic smoothing of a float
// image, stretched to the full range. With "Recalc only when necessary" the
// previous output is kept while the input's pixels and the rows are unchanged.

#include "flow/GraphNode.h"
#include "flow/GraphParameter.h"
#include "objects/common/ObjectFrame.h"

class CGraphSmooth : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowStrength,
        kRowSharpness,
        kRowSmoothing,
        kRowTensorScale,
        kRowTensorLength,
        kRowQuality,
        kRowReset,
        kRowRecalc,
        kRowScaleWithZoom,
        kRowNote,
    };

    CGraphSmooth();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    void ResetParams() override;
    int OnButton(int param, int subButton) override;
    GF_SCALE_ONLY_STORE

    // Tensor scale and length passed to the smoothing for rows 3 and 4 at preview
    // scale z, scaled with z when withZoom.
    static void TensorSizes(double z, double row3, double row4, bool withZoom, float* scale, float* length);

    CSizeInfo m_Size;
    DWORD m_dwLastCRC = 0;
    CGraphParameter m_LastParams;
};
