/*
 * Renders a halftone by rotating each pixel into a square lattice whose cell centres lie at
 * multiples of the period. Ink comes from the round dots of the pixel's own cell and its four edge
 * neighbours. A dot's radius grows as the brightness sampled at its centre falls, and its edge is
 * smoothed across one pixel. Within each row band the grids run one after another, and each writes
 * only its own byte (or all three for the grey grid), so the colour grids together build the
 * output.
 */
#include "objects/adjust/stylise/GraphHalftone.h"

#include "objects/adjust/filters/FilterRows.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_HALFTONE, CGraphHalftone)

namespace
{
// One screen: the grid's rotation, period and the byte of the pixel it reads and
// writes (-1: the grey mean, written into B, G and R).
struct Grid
{
    float sine, cosine;
    int channel;
};

// fmod keeps the sign of v, so a negative result is lifted by one period into [0, period); v = -1
// with period 4 gives 3.
inline float PositiveRemainder(float v, float period)
{
    const float r = std::fmod(v, period);
    return r < 0 ? r + period : r;
}
} // namespace

namespace
{
constexpr NodeFrame kHalftoneFrame{.category = CATEGORY_PROCESSING, .width = 70, .box = 0x292929};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHalftoneRows[] = {
    {u"Dot Size", TYPE_SLIDER, 2, 2, 100, 1},
    {u"Angle", TYPE_SLIDER, 0, 0, 90, 1},
    {u"Monochromatic", TYPE_CHECKBOX, 0, 0, 1},
    {u"Invert", TYPE_CHECKBOX, 0, 0, 1},
    {u"Scale Dot size with Zoom", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphHalftone::CGraphHalftone()
    : CGraphNode(
          u"Halftone",
          u"Create Half-tone image effect. To get real feeling of the final image you should zoom to 1:1",
          u"halftone")
{
    ApplyFrame(*this, kHalftoneFrame);
    AddRows(*this, kHalftoneRows);
}

void CGraphHalftone::ResetParams()
{
    ResetToDefaults(*this, kHalftoneRows, {kRowMono});
    // Not the declared default:
    ResetRows(*this, {{kRowDotSize, 36.875}});
}

int CGraphHalftone::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const double s = GetParamIsTRUE(kRowScaleWithZoom) ? m_Size.m_dScale : 1.0;
    const float dot = std::max(static_cast<float>(GetParamValue(kRowDotSize) * s), 0.5f);
    // The cell is twice the dot size times about √2 across, and rmax is half its diagonal, so a
    // full-size dot reaches the cell corners. With dot size 36.875 and scale 1, period ≈ 104.3,
    // half ≈ 52.1 and rmax ≈ 73.7.
    const float period = dot * 2 * 1.414f;
    const float half = period / 2;
    const float rmax = half * 1.414f;
    const int angle = static_cast<int>(GetParamValue(kRowAngle));
    const bool mono = GetParamIsTRUE(kRowMono);
    const bool invert = GetParamIsTRUE(kRowInvert);

    auto makeGrid = [](int degrees, int channel)
    {
        const float radians = static_cast<float>(degrees * 3.14159265358 / 180);
        return Grid{std::sin(radians), std::cos(radians), channel};
    };
    Grid grids[3];
    int gridCount = 0;
    if (mono)
        grids[gridCount++] = makeGrid(angle + 90, -1);
    else
    {
        grids[gridCount++] = makeGrid(angle + 108, 2);
        grids[gridCount++] = makeGrid(angle + 162, 1);
        grids[gridCount++] = makeGrid(angle + 90, 0);
    }

    const int w = input->GetWidth(), h = input->GetHeight();
    const BYTE* src = input->GetBits();
    BYTE* dst = m_bmpOutput.GetBits();
    // A dot can grow up to rmax, past its own cell's edge, so the four edge neighbours are tested
    // as well as the pixel's own cell.
    static const int kCells[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    gf::objects::ForEachRowBand(
        h, 60.0 * w * gridCount,
        [&](int y0, int y1)
        {
            for (int g = 0; g < gridCount; ++g)
            {
                const Grid& grid = grids[g];
                const float S = grid.sine, C = grid.cosine;
                for (int y = y0; y < y1; ++y)
                {
                    BYTE* out = dst + static_cast<size_t>(y) * w * 4;
                    for (int x = 0; x < w; ++x, out += 4)
                    {
                        const float fx = static_cast<float>(x), fy = static_cast<float>(y);
                        const float u = fx * C + fy * S, v = fy * C - fx * S;
                        // Snaps u to the centre of its cell, at a multiple of the period: with
                        // period 10 and half 5, u = 23 gives 23 - 8 + 5 = 20, the centre of [15,
                        // 25).
                        const float cu = u - PositiveRemainder(u - half, period) + half;
                        const float cv = v - PositiveRemainder(v - half, period) + half;
                        float m = 1;
                        for (const auto& cell : kCells)
                        {
                            const float cu1 = cu + period * cell[0], cv1 = cv + period * cell[1];
                            const float px = cu1 * C - cv1 * S, py = cv1 * C + cu1 * S;
                            // The inner clamp bounds the float before the int conversion so
                            // far-off centres cannot overflow the cast; the outer clamp picks the
                            // nearest edge pixel.
                            const int sx =
                                std::clamp(static_cast<int>(std::clamp(px, -1.0f, float(w))), 0, w - 1);
                            const int sy =
                                std::clamp(static_cast<int>(std::clamp(py, -1.0f, float(h))), 0, h - 1);
                            const BYTE* p = src + (static_cast<size_t>(sy) * w + sx) * 4;
                            const int value = grid.channel < 0 ? (p[0] + p[1] + p[2]) / 3 : p[grid.channel];
                            const float level = value * (1.0f / 255);
                            // Black (level 0) gives the full radius rmax and white gives zero.
                            const float r = (1 - level * level) * rmax;
                            const float d = std::sqrt((fx - px) * (fx - px) + (fy - py) * (fy - py));
                            float coverage;
                            // Coverage is 0 outside the radius, 1 at least a pixel inside it, and
                            // a smoothstep across the one-pixel rim between.
                            if (r < d)
                                coverage = 0;
                            else if (r >= d + 1)
                                coverage = 1;
                            else
                            {
                                const float t = (r - d) / ((d + 1) - d);
                                coverage = (3 - 2 * t) * t * t;
                            }
                            // m starts at paper (1) and only falls, so where dots overlap the
                            // darkest result wins.
                            m = std::min(m, 1 - coverage);
                        }
                        int q = static_cast<int>(m * 255);
                        if (invert)
                            q = 255 - q;
                        if (grid.channel < 0)
                            out[0] = out[1] = out[2] = static_cast<BYTE>(q);
                        else
                            out[grid.channel] = static_cast<BYTE>(q);
                    }
                }
            }
        });
    return 1;
}
