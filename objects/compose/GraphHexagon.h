#pragma once
// The kernels for FFT Convolution: "FFT Kernel (Ellipse)" (CGraphEllipse), a
// rotated elliptical bell, and "FFT Kernel (Hexagon)" (CGraphHexagon), a filled
// regular polygon. Both show a small copy of the kernel in their box.

#include "objects/adjust/ObjectFrame.h"

class CGraphHexagon : public CGraphNode
{
public:
    CGraphHexagon();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    // The kernels' face: a plain box with the icon stretched inside.
    static void DrawKernelFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z);

    CSizeInfo m_Size;
};

class CGraphEllipse : public CGraphNode
{
public:
    CGraphEllipse();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    // The third-order (e = 0) or ninth-order Taylor polynomial of exp(v).
    static double ExpApprox(double v, int e);

    double m_dLastAngle = 0, m_dLastLength = 0, m_dLastWidth = 0, m_dLastOpacity = 0;
    int m_nLastExponential = 0;
    CSizeInfo m_Size;
};
