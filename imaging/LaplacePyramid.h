#pragma once
// Laplacian pyramid of the B, G, R channels of a 32-bit image (levels of 16-bit
// samples), and a Gaussian pyramid of its alpha channel as 8-bit planes. Each level
// is ceil(w / 2) x ceil(h / 2) of the one before; none is smaller than 2 in either
// direction except a level 0 that comes from such a source.

#include "imaging/IntImage.h"
#include "platform/base/Geometry.h"
#include "platform/base/Types.h"

#include <vector>

class CLaplacePyramid
{
public:
    CLaplacePyramid() = default;
    virtual ~CLaplacePyramid();

    CLaplacePyramid(const CLaplacePyramid&) = delete;
    CLaplacePyramid& operator=(const CLaplacePyramid&) = delete;

    // Colour pyramid: every level but the last holds G_i - Expand(G_i+1), the last
    // the coarsest Gaussian image. Discards both previous pyramids (the storage of
    // colour levels of unchanged size is reused).
    void Build(const BYTE* bgra, int width, int height, int levels);
    // Gaussian pyramid of byte 3 (alpha). Discards both previous pyramids.
    void BuildMask(const BYTE* bgra, int width, int height, int levels);
    // Rebuilds level 0 from the levels (each level += Expand of the one below).
    void Collapse();
    // The same with every level i but the last first scaled: trunc(sample * gains[i])
    // (null: none).
    void Collapse(const double* gains);
    void GetResult(BYTE* bgra, int width, int height) const;

    int GetLevelCount() const { return static_cast<int>(m_levels.size()); }
    int GetWidth() const;
    int GetHeight() const;
    short* GetLevelData(int index);
    CSize GetLevelSize(int index) const;
    BYTE* GetMaskLevel(int index);
    CSize GetMaskLevelSize(int index) const;

    void FreeLevels();
    void FreeMaskLevels();

    int m_nChannels = 3;

private:
    struct MaskLevel
    {
        std::vector<BYTE> plane;
        int width = 0;
        int height = 0;
    };

    std::vector<CIntImage*> m_levels;
    std::vector<MaskLevel*> m_maskLevels;
};
