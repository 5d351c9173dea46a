#pragma once
// A square 8-bit brush stamp: a disc fully painted inside an inner radius that falls
// off smoothly (smoothstep) to nothing at the brush radius, scaled by the opacity.

#include "platform/base/Types.h"

class CGeneralBrush
{
public:
    CGeneralBrush() = default;
    virtual ~CGeneralBrush();

    CGeneralBrush(const CGeneralBrush&) = delete;
    CGeneralBrush& operator=(const CGeneralBrush&) = delete;

    // Setters store only; call Rebuild to redraw the stamp.
    void SetSize(int pixels) { m_nSize = pixels; }
    void SetSoftness(double percent) { m_dSoftness = percent; }
    void SetOpacity(int percent) { m_nOpacity = percent; }
    void Rebuild() { BuildRound(); }
    // Builds a (2 * size + 1)-pixel square stamp; raises CMemoryException when the
    // stamp cannot be allocated (the brush then holds none).
    void BuildRound();
    // Radius at which the stamp is half painted, for drawing the brush outline.
    int GetInnerRadius() const;

    BYTE* m_pStamp = nullptr;
    int m_nStampSize = 80;
    int m_nSize = 80;
    double m_dSoftness = 0.0;
    int m_nOpacity = 100;
};
