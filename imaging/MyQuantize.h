#pragma once
// Colour reduction in CIE L*u*v*: the distinct colours are partitioned along their
// principal axis by dynamic programming while they stay elongated along it, clusters
// are then split one at a time (always the split that gains most) until the requested
// count is reached, and every pixel takes the palette colour of its nearest cluster
// mean.

#include "platform/base/Types.h"

#include <vector>

class CMyQuantize
{
public:
    CMyQuantize();
    virtual ~CMyQuantize() = default;

    // Quantises a top-down R,G,B buffer (3 bytes per pixel, rows 3 * w bytes) in place
    // to at most `colours` colours (at least 2). Returns 1 when quantised, 0 when the
    // image had no more distinct colours than requested (the buffer is then unchanged).
    // Raises CMemoryException, with the buffer unchanged, when storage runs out.
    int Quantize(BYTE* rgb, int w, int h, int colours);

private:
    struct ColourRecord
    {
        double L, u, v;
        double proj; // on the axis of the last sort
        int count;
    };
    struct ClusterNode
    {
        int first; // index of the first colour of its run in the colour table
        int count; // colours in the run
        int pixels;
        double mean[3];
        BYTE palette[3];
        double error;
        double gain;
        BYTE state;
        int left, right;
    };
    enum
    {
        StateFree = 0,
        StateReserved = 1,
        StateLeaf = 2,
        StateSingle = 3
    };
    struct Axis
    {
        double dir[3];
        double elongation;
        bool elongated; // largest magnitude above the ratio times the next
    };

    void SetupColourSpace();
    void ToLuv(int r, int g, int b, double out[3]) const;
    void ToRgb(const double luv[3], BYTE out[3]) const;
    void NodeStats(ClusterNode& n) const;
    double NodeError(const ClusterNode& n) const;
    Axis PrincipalAxis(const double cov[3][3]) const;
    Axis RunAxis(int first, int count, int pixels, const double mean[3]) const;
    void SortRun(int first, int count, const double axis[3]);
    void EvaluateSplit(int node);
    int InitialPartition();
    void RefineNeighbours(int clusters);
    int TakeFreeNode() const;

    // Caller's image (not owned).
    BYTE* m_image = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    double m_toXYZ[3][3] = {};
    double m_toRGB[3][3] = {};
    double m_Yn = 0, m_un = 0, m_vn = 0;
    int m_nColours = 256;
    const int m_nBins = 1024;
    const double m_dRatio = 1.1;
    const double m_dCosAlign = 0.9659258262890683;
    const int m_nPasses = 100;
    const double m_primaries[3][2] = {{0.67, 0.33}, {0.21, 0.71}, {0.14, 0.08}};
    const double m_white[2] = {0.31, 0.316};
    const double m_whiteY = 100.0;
    std::vector<ColourRecord> m_table;
    int m_nDistinct = 0;
    std::vector<ClusterNode> m_nodes;
    int m_nNodes = 0;
};
