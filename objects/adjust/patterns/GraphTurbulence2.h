#pragma once
// CGraphTurbulence2, "Turbulence 2": pixels moved by two values of a slice of
// three-dimensional gradient noise on a rotated, stretched grid.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"
#include "objects/common/PerlinTables.h"

class CGraphTurbulence2 : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowScale,
        kRowAmount,
        kRowSeed,
        kRowAngle,
        kRowRatio,
        kRowLarge,
    };

    CGraphTurbulence2();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    CPerlinTables m_Perlin;
    CSizeInfo m_Size;
};
