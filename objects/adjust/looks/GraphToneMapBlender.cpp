/*
 * Tone-maps the image by scaling each pixel's RGB by one factor. The factor depends on the pixel's
 * own B + G + R and on the sum of a blurred base at the same place. The base is the input itself,
 * or the second input when the mask checkbox is on. ToneMap derives three constants from the
 * sliders, blurs a copy of the base, and fills a table of the factor over every pair of sums for
 * large images. The per-pixel pass then runs in parallel row bands, with the table or without it.
 */
#include "objects/adjust/looks/GraphToneMapBlender.h"

#include "imaging/GaussianBlur.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

GF_REGISTER_NODE(NODE_TONEMAPBLENDER, CGraphToneMapBlender)

namespace
{
// Sums run from 0 to 765, 766 values.
constexpr int kSums = 3 * 255 + 1; // B + G + R

struct ToneConstants
{
    float k, d, invP;
};

// The factor for a pixel whose B + G + R is `sum` over a base whose sum is `baseSum`.
inline float Factor(const ToneConstants& c, int sum, int baseSum)
{
    // Brightness from 0 to 1; the base's is floored at 0.01 so i / j stays finite.
    const float i = static_cast<float>(sum) / 3 / 255;
    const float j = std::max(0.01f, static_cast<float>(baseSum) / 3 / 255);
    const float t = (1 - j) * i;
    // With k = 0 the shape is 1; highlights compression raises k.
    const float shape = (1 - c.k) + c.k * (1 - i) * (t * t);
    // i = j = 0.5 with k = 0 and invP = 1 gives 1 × 1 × 0.5 / 0.5 = 1, which leaves the pixel
    // unchanged.
    return static_cast<float>(shape * std::pow(static_cast<double>(i / j), static_cast<double>(c.d)) *
                              std::pow(static_cast<double>(j), static_cast<double>(c.invP)) /
                              std::max(i, 0.001f));
}

inline BYTE Scaled(BYTE c, float f)
{
    // Clamped to 0 to 255, then truncated.
    const float v = std::min(255.0f, std::max(0.0f, c * f));
    return static_cast<BYTE>(v);
}
} // namespace

namespace
{
constexpr NodeFrame kToneMapBlenderFrame{
    .category = CATEGORY_PROCESSING, .tags = u"tonemapper", .height = 60};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kToneMapBlenderRows[] = {
    {u"Shadow Recovery", TYPE_SLIDER, 3.5, 0, 10},
    {u"Highlights Compression", TYPE_SLIDER, 2, 0, 10},
    {u"Detail", TYPE_SLIDER, 8, 0, 10},
    {u"Radius", TYPE_LOGSLIDER, 4.5, 0.1, 250},
    {u"Use 2nd Input as Mask", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphToneMapBlender::CGraphToneMapBlender()
    : CGraphNode(u"Tone Mapper", u"Fast tone mapper that can be also driven by an external mask",
                 u"tonemapper")
{
    ApplyFrame(*this, kToneMapBlenderFrame);
    AddRows(*this, kToneMapBlenderRows);
}

int CGraphToneMapBlender::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    return ToneMap(*input);
}

int CGraphToneMapBlender::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!BeginProcessTwo(*this, input1, input2))
        return 0;
    return ToneMap(*input2);
}

int CGraphToneMapBlender::ToneMap(const CQuickBitmap& base)
{
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    if (base.GetWidth() != w || base.GetHeight() != h)
        return 1; // the inputs' sizes were checked; nothing else gives another size
    // Shadows 3.5 gives p = 1.5; p = 0 would need a slider value of −4, and it is set to 1 to keep
    // 1 / p finite.
    double p = (GetParamValue(kRowShadows) - 1) * 0.2 + 1;
    if (p == 0)
        p = 1;
    ToneConstants c;
    c.k = static_cast<float>(GetParamValue(kRowHighlights) * 0.1);
    // Detail 8 gives d = 2.4.
    c.d = static_cast<float>((GetParamValue(kRowDetail) - 1) * 0.2 + 1);
    c.invP = static_cast<float>(1 / p);
    const double r = GetParamValue(kRowRadius) * m_Size.m_dScale;

    const size_t count = static_cast<size_t>(w) * h;
    // A copy, so the base's bitmap is left as it is.
    std::vector<BYTE> blurred(base.GetBits(), base.GetBits() + count * 4);
    // The blur does nothing for a radius of 1 or less.
    if (5 * r > 1 && !GaussianBlurBuffer(blurred.data(), w, h, 5 * r, 5 * r, 4))
        return KernelRefused(*this);

    // Large images take the factor from a table over both sums.
    std::vector<float> table;
    // The table has 766² = 586,756 entries and is built only for images above half of that,
    // 293,378 pixels.
    if (count > static_cast<size_t>(kSums) * kSums / 2)
    {
        table.resize(static_cast<size_t>(kSums) * kSums);
        gf::ParallelFor(kSums, gf::ThreadsFor(double(kSums) * kSums, 1 << 14),
                        [&](long long j0, long long j1)
                        {
                            for (long long j = j0; j < j1; ++j)
                                for (int i = 0; i < kSums; ++i)
                                    table[static_cast<size_t>(j) * kSums + i] =
                                        Factor(c, i, static_cast<int>(j));
                        });
    }
    BYTE* out = m_bmpOutput.GetBits();
    const BYTE* bp = blurred.data();
    gf::ParallelFor(h, gf::BandsFor(h, 16, double(count), 1 << 15),
                    [&](long long y0, long long y1)
                    {
                        for (size_t n = static_cast<size_t>(y0) * w, end = static_cast<size_t>(y1) * w;
                             n < end; ++n)
                        {
                            BYTE* px = out + n * 4;
                            const BYTE* bx = bp + n * 4;
                            const int sum = px[0] + px[1] + px[2];
                            const int baseSum = bx[0] + bx[1] + bx[2];
                            const float f = table.empty() ? Factor(c, sum, baseSum)
                                                          : table[static_cast<size_t>(baseSum) * kSums + sum];
                            px[0] = Scaled(px[0], f);
                            px[1] = Scaled(px[1], f);
                            px[2] = Scaled(px[2], f);
                        }
                    });
    return 1;
}

void CGraphToneMapBlender::ResetParams()
{
    // Not the declared defaults:
    ResetRows(*this, {{kRowShadows, 2.25}, {kRowHighlights, 3.688}, {kRowDetail, 4.563}, {kRowRadius, 0}});
}

int CGraphToneMapBlender::OnParamChanged(int)
{
    // Only with the checkbox on does the node take the second input, which ProcessTwo uses as the
    // base.
    SetNumInputs(GetParamIsTRUE(kRowUseMask) ? 2 : 1);
    return 0;
}
