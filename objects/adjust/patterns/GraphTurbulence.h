#pragma once
// CGraphTurbulence, "Turbulence": every pixel moved a fixed distance in a
// direction taken from gradient noise.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"
#include "objects/common/PerlinTables.h"

class CGraphTurbulence : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowScale,
        kRowAmount,
        kRowTurbulence,
        kRowMicro,
        kRowReset,
    };

    CGraphTurbulence();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    int OnButton(int param, int subButton) override;
    GF_FULL_SIZE_INFO_STORE

    CPerlinTables m_Perlin;
    CSizeInfo m_Size;
    // Offsets per noise level, and the turbulence factor and amount they hold.
    double m_dOffsetX[256] = {}, m_dOffsetY[256] = {};
    double m_dTableFactor = -100.0, m_dTableAmount = -100.0;
};
