#pragma once
// CGraphMosaic, "Mosaic": flat-coloured cells of a cellular pattern, one colour per
// feature point, with edge lines where two cells meet.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"
#include "objects/common/PerlinTables.h"

class CGraphMosaic : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowShape,
        kRowCellLabel,
        kRowSize,
        kRowRandomize,
        kRowThickness,
        kRowSolidEdge,
        kRowEdgeColor,
        kRowEdgeStyle,
    };

    CGraphMosaic();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    // Poisson counts (mean 2.5) of the "Random" shape, indexed by 13 random bits.
    BYTE m_PointCount[8192];
    CPerlinTables m_Perlin;
    CSizeInfo m_Size;
};
