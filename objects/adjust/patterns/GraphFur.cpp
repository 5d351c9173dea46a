/*
 * Thresholds the input's grey into on/off cells, or dithers it at random. Each iteration then goes
 * over every ring of the chosen pattern and each sampled angle, adding that ring's weight to a
 * cell whenever the cell at that offset, wrapped around the image, is on. After each iteration the
 * two buffers swap roles. Finally the values of one buffer are stretched from their minimum and
 * maximum onto 0..255 grey.
 */
#include "objects/adjust/patterns/GraphFur.h"

#include "objects/common/PixelLoop.h"
#include "platform/base/Parallel.h"
#include "platform/base/Rand.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

GF_REGISTER_NODE(NODE_FUR, CGraphFur)

namespace
{
// Only the first count entries of weights are used; positive weights add votes and negative ones
// subtract.
struct Pattern
{
    int count;
    int weights[6];
};

// Ring weights per pattern; ring k has radius 2^(k + 1).
const Pattern kPatterns[] = {
    {5, {1, 1, 1, 0, -3}},     // Zebra Spots
    {6, {1, 1, 1, 0, -1, -2}}, // Leopard Spots
    {3, {1, 0, -1}},           // Cellular
    {4, {1, 0, 0, -1}},        // Wood Print
    {4, {1, -1, 1, -1}},       // Ripple
    {1, {2}},                  // Thinning
    {5, {1, 1, 1, 0, -1}},     // Dry Brush
};
} // namespace

namespace
{
constexpr NodeFrame kFurFrame{
    .category = CATEGORY_BUILDINGBLOCK, .width = 70, .flags = NodeFlag::HistogramOfInput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kFurRows[] = {
    {u"Threshold", TYPE_SLIDER, 128, 0, 255, 1},
    {u"Iterations", TYPE_SLIDER, 4, 1, 20, 1},
    {u"Zebra Spots|Leopard Spots|Cellular|Wood Print|Ripple|Thinning|Dry Brush", TYPE_COMBO, 0, 0, 6},
    {u"Angle Iterations", TYPE_SLIDER, 9, 1, 18, 1},
    {u"Random Dither", TYPE_CHECKBOX, 0, 0, 1, -1},
    {u"You need to zoom to 1:1 to see the correct scale of the process.", TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphFur::CGraphFur()
    : CGraphNode(u"Neural Pattern",
                 u"Formation of pattern from input intensity using cellular network.\n"
                 u"Typically you use hard clip after this to get the clear pattern.",
                 u"neural")
{
    ApplyFrame(*this, kFurFrame);
    AddRows(*this, kFurRows);
}

void CGraphFur::ResetParams()
{
    ResetToDefaults(*this, kFurRows, {kRowPattern});
    // Not the declared default:
    ResetRows(*this, {{kRowIterations, 0}});
}

void CGraphFur::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Neural", nullptr, dc, sx, sy, selectedId, z);
}

int CGraphFur::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int threshold = static_cast<int>(GetParamValue(kRowThreshold));
    const int iterations = static_cast<int>(GetParamValue(kRowIterations));
    const int pattern = std::clamp(static_cast<int>(GetParamValue(kRowPattern)), 0, 6);
    const int angles = static_cast<int>(GetParamValue(kRowAngles));
    const bool dither = GetParamIsTRUE(kRowDither) != 0;
    m_nLevelLow = dither ? 0 : threshold;

    const int w = input->GetWidth(), h = input->GetHeight();
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<int16_t> current(n), next(n);
    const BYTE* src = input->GetBits();
    for (size_t i = 0; i < n; ++i)
    {
        const int grey = (src[i * 4] + src[i * 4 + 1] + src[i * 4 + 2]) / 3;
        // Dithering compares a random level, GfRand scaled by 1/32767 onto 0..255, with the grey,
        // so brighter pixels are on more often; without it a pixel is on only when strictly above
        // the threshold.
        const bool on = dither ? static_cast<int>(GfRand() * (1.0 / 32767) * 255) <= grey : grey > threshold;
        current[i] = next[i] = on ? 1 : 0;
    }

    const int bands = gf::BandsFor(h, 8, double(w) * h, 1e5);
    std::vector<int> columns(w);
    const Pattern& pat = kPatterns[pattern];
    for (int it = 0; it < iterations; ++it)
    {
        for (int k = 0; k < pat.count; ++k)
        {
            const int weight = pat.weights[k];
            if (weight == 0)
                continue;
            // Ring k has radius 2, 4, 8 and so on: k = 4 gives 32 pixels.
            const int rho = 1 << (k + 1);
            for (int a = 0; a < angles; ++a)
            {
                const double angle = a * 2 * M_PI / angles;
                // Offsets truncate towards zero: with 9 angles, radius 2 and a = 1 (40°), dx =
                // int(1.53) = 1 and dy = int(1.29) = 1.
                const int dx = static_cast<int>(std::cos(angle) * rho);
                const int dy = static_cast<int>(std::sin(angle) * rho);
                for (int x = 0; x < w; ++x)
                    columns[x] = ((x + dx) % w + w) % w;
                // Each band writes only its own rows of next and reads only current, so no two
                // bands touch the same memory.
                gf::ParallelFor(h, bands,
                                [&](int y0, int y1)
                                {
                                    for (int y = y0; y < y1; ++y)
                                    {
                                        const int sy = ((y + dy) % h + h) % h;
                                        const int16_t* from = current.data() + static_cast<size_t>(sy) * w;
                                        int16_t* to = next.data() + static_cast<size_t>(y) * w;
                                        for (int x = 0; x < w; ++x)
                                            to[x] = static_cast<int16_t>(to[x] +
                                                                         (from[columns[x]] > 0 ? weight : 0));
                                    }
                                });
            }
        }
        // The swap lets the next iteration read what this one wrote; next is not cleared, so new
        // votes add onto whatever it already held.
        current.swap(next);
    }

    const auto [lo, hi] = std::minmax_element(next.begin(), next.end());
    const int vlo = *lo, vhi = *hi;
    BYTE* out = m_bmpOutput.GetBits();
    // When all values are equal, scale is 0 and the result is black. Otherwise, for example, vlo =
    // -3 and vhi = 5 map a value of 1 to 4/8·255 = 127.
    const float scale = vhi > vlo ? 1.0f / static_cast<float>(vhi - vlo) : 0.0f;
    tone::ForPixels(n,
                    [&](size_t i0, size_t i1)
                    {
                        for (size_t i = i0; i < i1; ++i)
                        {
                            const float v = static_cast<float>(next[i] - vlo) * scale * 255;
                            const BYTE b = static_cast<BYTE>(std::clamp(static_cast<int>(v), 0, 255));
                            // Only B, G and R are written; the fourth byte stays as BeginProcess
                            // left it.
                            out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = b;
                        }
                    });
    return 1;
}
