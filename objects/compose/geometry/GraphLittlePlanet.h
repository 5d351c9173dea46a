#pragma once
// CGraphLittlePlanet, "Little Planet": an equirectangular panorama as a
// stereographic little planet (or its inverse, a tunnel), its seam blended first.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

class CGraphLittlePlanet : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowProjection,
        kRowZoom,
        kRowCompress,
        kRowBlend,
        kRowEdges,
        kRowRotation,
        kRowNote,
    };

    CGraphLittlePlanet();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    GF_FULL_SIZE_INFO_STORE

    // Blends the panorama's right edge into its left over trunc(percent x (W div 3) / 100)
    // columns: mirrored (edgeMode 0) or overlapped and stretched back (1).
    static void BlendSeam(CQuickBitmap& image, int percent, int edgeMode);
    // Projects source into out (the same size); bicubic, or nearest with nearest.
    void Project(const CQuickBitmap& source, CQuickBitmap& out, bool nearest) const;

    int m_nMode = 0;
    double m_dZoom = 10, m_dCompress = 0, m_dBlend = 30;
    int m_nEdgeMode = 1;
    double m_dRotation = 0;
    int m_bInverse = 0;
    int m_nSampling = 2;
    CSizeInfo m_Size;
};
