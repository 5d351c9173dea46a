#pragma once
// CGraphFastBilateral, "Smooth Bilateral": a bilateral filter whose spatial and range
// weights come from tables kept between runs and rebuilt only when the window, the
// sigma or the weighting change.

#include "flow/GraphNode.h"
#include "objects/common/ObjectFrame.h"

#include <vector>

class CGraphFastBilateral : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRadius,
        kRowStrength,
        kRowWeighting,
        kRowNote,
    };

    CGraphFastBilateral();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    // Filters B, G and R of src (w x h, 4 bytes per pixel) into dst with a window of
    // a x a (an even a raised by 1); 0, dst untouched, when there is nothing to do.
    int Filter(const BYTE* src, int w, int h, BYTE* dst, int a, int type, float sigma);
    // The spatial table for half-size d (window a = 2d + 1) and the range table.
    void BuildTables(int d, float sigma, int type);
    // Weight of a distance or difference x: 0 Gaussian, 1 triangular, 3 uniform.
    static double Weight(double x, float sigma, int type);

    CSizeInfo m_Size;
    std::vector<double> m_Range;   // 512 entries: 255 + t for a difference t
    std::vector<double> m_Spatial; // a x a, rows of dy
    int m_nTableD = 0;
    float m_fTableSigma = 0;
    int m_nTableType = 0;
};
