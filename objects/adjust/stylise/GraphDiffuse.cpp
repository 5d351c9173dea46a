/*
 * Replaces each pixel with a bilinear sample of the input at a random nearby point. The step is
 * one of 256 precomputed directions, drawn at random and scaled by the radius, times a random
 * fraction between 0 and 1. The direction tables hold sine and cosine already multiplied by the
 * radius and are rebuilt only when the radius changes.
 */
#include "objects/adjust/stylise/GraphDiffuse.h"

#include "platform/base/Rand.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_DIFFUSE, CGraphDiffuse)

namespace
{
constexpr NodeFrame kDiffuseFrame{.category = CATEGORY_PROCESSING,
                                  .width = 60,
                                  .box = 0x005C9A,
                                  .text = 0xFFFFFF,
                                  .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kDiffuseRows[] = {
    {u"Radius", TYPE_SLIDER, 12.5, 0, 100},
};
} // namespace

CGraphDiffuse::CGraphDiffuse()
    : CGraphNode(
          u"Pixel Disperse",
          u"Randomly scatter pixels around the radius. Good effect to break down edges or lines or to loose "
          u"details before smoothing.",
          u"diffuse")
{
    ApplyFrame(*this, kDiffuseFrame);
    AddRows(*this, kDiffuseRows);
    m_Size.m_dScale = 0.0;
}

void CGraphDiffuse::ResetParams()
{
    ResetToDefaults(*this, kDiffuseRows, {kRowRadius});
}

void CGraphDiffuse::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Diffuse", nullptr, dc, sx, sy, selectedId, z);
}

int CGraphDiffuse::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // The radius is the slider value times the size scale; at radius 0 each point lands exactly on
    // its own pixel, which is copied unchanged.
    const float radius = static_cast<float>(GetParamValue(kRowRadius) * m_Size.m_dScale);
    // m_dTableRadius starts at -100, which no radius from the 0..100 slider matches, so the first
    // call builds the tables.
    if (radius != m_dTableRadius)
    {
        for (int i = 0; i < 256; ++i)
        {
            const float angle = static_cast<float>(i * 6.28318529 * 0.00390625);
            m_fSine[i] = std::sin(angle) * radius;
            m_fCosine[i] = std::cos(angle) * radius;
        }
        m_dTableRadius = radius;
    }
    const int w = input->GetWidth(), h = input->GetHeight();
    const BYTE* src = input->GetBits();
    BYTE* dst = m_bmpOutput.GetBits();
    const float kInvMax = 1.0f / 32767;
    // The draws follow the pixels in order, so this loop stays on one thread.
    for (int y = 0; y < h; ++y)
    {
        BYTE* out = dst + static_cast<size_t>(y) * w * 4;
        for (int x = 0; x < w; ++x, out += 4)
        {
            // k is GfRand scaled by 1/32767 onto 0..255, picking a direction; t is the fraction of
            // the radius to step.
            const int k = static_cast<int>(static_cast<float>(GfRand()) * kInvMax * 255);
            const float t = static_cast<float>(GfRand()) * kInvMax;
            // Sine moves x and cosine moves y: with radius 10, k = 64 (a quarter turn) and t =
            // 0.5, the point lies 5 px to the right of the pixel.
            const float sx = t * m_fSine[k] + static_cast<float>(x);
            const float sy = t * m_fCosine[k] + static_cast<float>(y);
            const float fx0 = std::floor(sx), fy0 = std::floor(sy);
            const float fx = sx - fx0, fy = sy - fy0;
            // Far outside points clamp to the border; keep the integers in range first.
            const int x0 = static_cast<int>(std::clamp(fx0, -1.0f, static_cast<float>(w)));
            const int y0 = static_cast<int>(std::clamp(fy0, -1.0f, static_cast<float>(h)));
            // x0 = -1 gives xa = xb = 0, so a point left of the image blends column 0 with itself
            // and repeats the border.
            const int xa = std::clamp(x0, 0, w - 1), xb = std::clamp(x0 + 1, 0, w - 1);
            const int ya = std::clamp(y0, 0, h - 1), yb = std::clamp(y0 + 1, 0, h - 1);
            const BYTE* p00 = src + (static_cast<size_t>(ya) * w + xa) * 4;
            const BYTE* p10 = src + (static_cast<size_t>(ya) * w + xb) * 4;
            const BYTE* p01 = src + (static_cast<size_t>(yb) * w + xa) * 4;
            const BYTE* p11 = src + (static_cast<size_t>(yb) * w + xb) * 4;
            // The blend is truncated, and only B, G and R are written; the fourth byte keeps what
            // BeginProcess left.
            for (int c = 0; c < 3; ++c)
                out[c] = static_cast<BYTE>((p01[c] * (1 - fx) + p11[c] * fx) * fy +
                                           (p00[c] * (1 - fx) + p10[c] * fx) * (1 - fy));
        }
    }
    return 1;
}
