/*
 * Turns a black-and-white image into a bevel. The mean of each pixel's colour bytes, scaled to
 * chamfer units, fills an integer plane in which zero pixels never change. Two raster passes relax
 * the interior pixels toward the cheapest of 16 neighbours plus its step weight, and the largest
 * value reached sets the scale for the grey output.
 */
#include "objects/adjust/filters/GraphShapeBurst.h"

#include "objects/common/PixelLoop.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

GF_REGISTER_NODE(NODE_SHAPEBURST, CGraphShapeBurst)

namespace
{
constexpr NodeFrame kShapeBurstFrame{.category = CATEGORY_PROCESSING, .width = 70};
} // namespace

CGraphShapeBurst::CGraphShapeBurst()
    : CGraphNode(u"Shape Burst", u"Adds bevel to the BW image", u"shapeburst")
{
    ApplyFrame(*this, kShapeBurstFrame);
    m_nWeightA = 41;
    // These are integer weights in the ratio 1 : √2 : √5, giving 41, 57 (from 57.98) and 91 (from
    // 91.67).
    m_nWeightB = static_cast<int>(41.0f * std::sqrt(2.0f));
    m_nWeightC = static_cast<int>(41.0f * std::sqrt(5.0f));
}

void CGraphShapeBurst::ResetParams()
{
    ResetRow0(*this);
}

void CGraphShapeBurst::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Burst", u"Shape Burst", dc, sx, sy, selectedId, z);
}

int CGraphShapeBurst::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = input->GetWidth(), h = input->GetHeight();
    const size_t n = static_cast<size_t>(w) * h;
    const BYTE* src = input->GetBits();
    std::vector<int> s(n);
    for (size_t i = 0; i < n; ++i)
        s[i] = ((src[i * 4] + src[i * 4 + 1] + src[i * 4 + 2]) / 3) * 41 / 10;

    const int a = m_nWeightA, b = m_nWeightB, c = m_nWeightC;
    const struct
    {
        int dx, dy, weight;
    } neighbours[16] = {{-1, 0, a},  {1, 0, a},  {0, -1, a},  {0, 1, a},  {-1, -1, b}, {1, -1, b},
                        {-1, 1, b},  {1, 1, b},  {-1, -2, c}, {1, -2, c}, {-1, 2, c},  {1, 2, c},
                        {-2, -1, c}, {2, -1, c}, {-2, 1, c},  {2, 1, c}};
    long long offsets[16];
    for (int k = 0; k < 16; ++k)
        offsets[k] = static_cast<long long>(neighbours[k].dy) * w + neighbours[k].dx;
    int m = 0, q = h;
    auto visit = [&](int x, int y)
    {
        const size_t i = static_cast<size_t>(y) * w + x;
        if (s[i] <= 0)
            return;
        // Only pixels at least two steps from every edge are relaxed, so each of the 16 offsets
        // stays inside the plane, and the border ring keeps its scaled grey. The pixel's own value
        // is not part of the minimum.
        if (x >= 2 && x <= w - 3 && y >= 2 && y <= h - 3)
        {
            int best = INT_MAX;
            for (int k = 0; k < 16; ++k)
                best = std::min(best, s[static_cast<size_t>(static_cast<long long>(i) + offsets[k])] +
                                          neighbours[k].weight);
            s[i] = best;
            q = best;
        }
        m = std::max(m, q);
    };
    // The forward pass reads values already updated above and to the left, and the backward pass
    // those below and to the right, so distances spread both ways.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            visit(x, y);
    for (int y = h - 1; y >= 0; --y)
        for (int x = w - 1; x >= 0; --x)
            visit(x, y);

    // An all-black image leaves m at 0, and 1 keeps the division defined.
    const float mf = static_cast<float>(m == 0 ? 1 : m);
    BYTE* out = m_bmpOutput.GetBits();
    tone::ForPixels(n,
                    [&](size_t i0, size_t i1)
                    {
                        for (size_t i = i0; i < i1; ++i)
                        {
                            BYTE v = 0;
                            if (s[i] != 0)
                            {
                                float x = std::clamp(static_cast<float>(s[i]) / mf, 0.0f, 1.0f);
                                // This is a smoothstep: 0.25 gives 0.15625 (grey 39), while 0.5
                                // stays 0.5.
                                x = x * x * (3 - 2 * x);
                                v = static_cast<BYTE>(static_cast<int>(x * 255));
                            }
                            out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = v;
                        }
                    });
    return 1;
}
