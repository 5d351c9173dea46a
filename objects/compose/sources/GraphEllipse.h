#pragma once
// CGraphEllipse, "FFT Kernel (Ellipse)": a rotated elliptical bell as a kernel for
// FFT Convolution; its box shows a small copy of the kernel.

#include "objects/common/ObjectFrame.h"

class CGraphEllipse : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowAngle,
        kRowLength,
        kRowWidth,
        kRowExponential,
        kRowOpacity,
    };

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
