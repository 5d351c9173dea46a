/*
 * Blurs the image while skipping neighbours whose value differs from the centre pixel by more than
 * a threshold, so edges stay sharp. Kernel builds a normalised one-dimensional Gaussian. Pass
 * blurs each row horizontally and writes the result transposed. Process therefore runs Pass twice,
 * once into a temporary bitmap with the width and height as given and once back with them swapped.
 * This blurs both directions and returns the image to its original orientation. The input's alpha
 * is then copied back.
 */
#include "objects/adjust/GraphThresholdBlur.h"

#include "objects/adjust/FilterRows.h"

#include <cmath>
#include <cstring>

GF_REGISTER_NODE(NODE_THRESHOLDBLUR, CGraphThresholdBlur)

namespace
{
enum
{
    kRowRadius,
    kRowThreshold,
    kRowNote,
};
} // namespace

CGraphThresholdBlur::CGraphThresholdBlur()
    : CGraphNode(u"Threshold Blur", u"Blurs image with Threshold. Essentially remove image details while keeping edges sharp.",
                 u"thblur")
{
    SetCategory(CATEGORY_PROCESSING);
    SetNumInputs(1);
    SetNumOutputs(1);
    m_nWidth = 70;
    m_nHeight = 50;
    m_clrBox = 0x483D38;
    m_clrText = 0x828282;
    AddParameter(u"Radius", 25, 0, 80, TYPE_SLIDER, 0);
    AddParameter(u"Threshold", 25, 0, 80, TYPE_SLIDER, 0);
    AddParameter(u"You need to Zoom in to see the effect of this filter", 0, 0, 0, TYPE_TEXT, 0);
}

void CGraphThresholdBlur::ResetParams()
{
    ResetRows0And1(*this);
}

std::vector<float> CGraphThresholdBlur::Kernel(double r)
{
    // Sigma is a third of the radius, so r=25 gives 51 taps with a sigma of about 8.33.
    const int half = static_cast<int>(std::ceil(r));
    const float sigma = static_cast<float>(r / 3);
    const float r2 = static_cast<float>(r * r);
    const float norm = std::sqrt(2 * static_cast<float>(M_PI) * sigma);
    std::vector<float> k(2 * static_cast<size_t>(half) + 1, 0.0f);
    float sum = 0;
    for (int i = -half; i <= half; ++i)
    {
        const float i2 = static_cast<float>(i * i);
        // Taps beyond the radius stay zero. This happens only at the ends when r is not whole;
        // r=2.5 rounds half up to 3, and 9 > 6.25.
        if (i2 > r2)
            continue;
        k[i + half] = std::exp(-i2 / (2 * sigma * sigma)) / norm;
        sum += k[i + half];
    }
    // The division by the sum makes the taps add to 1, so norm has no effect on the result. The
    // centre tap is never zero, so the sum is never zero.
    for (float& w : k)
        w /= sum;
    return k;
}

void CGraphThresholdBlur::Pass(const BYTE* src, int w, int h, BYTE* dst, const std::vector<float>& kernel,
                               int threshold)
{
    const int half = static_cast<int>(kernel.size() / 2);
    // The band split is driven by a cost estimate of width times taps times three channels.
    gf::objects::ForEachRowBand(h, double(w) * kernel.size() * 3,
                    [&](int y0, int y1)
                    {
                        for (int y = y0; y < y1; ++y)
                        {
                            const BYTE* row = src + static_cast<size_t>(y) * w * 4;
                            for (int x = 0; x < w; ++x)
                            {
                                const BYTE* centre = row + static_cast<size_t>(x) * 4;
                                // The output is written transposed: pixel (x, y) goes to column y
                                // of row x in an image h wide.
                                BYTE* out = dst + (static_cast<size_t>(x) * h + y) * 4;
                                for (int c = 0; c < 3; ++c)
                                {
                                    const int c0 = centre[c];
                                    float sum = 0, total = 0;
                                    for (int i = -half; i <= half; ++i)
                                    {
                                        const float wi = kernel[i + half];
                                        if (wi == 0)
                                            continue;
                                        const int xi = x + i;
                                        // Taps outside the row reuse the centre value, which
                                        // always passes the threshold test.
                                        const int v = xi < 0 || xi >= w ? c0 : row[static_cast<size_t>(xi) * 4 + c];
                                        const int diff = c0 - v;
                                        // Neighbours differing from the centre by more than the
                                        // threshold are left out, and the weights are renormalised
                                        // by total.
                                        if (diff < -threshold || diff > threshold)
                                            continue;
                                        sum += static_cast<float>(v) * wi;
                                        total += wi;
                                    }
                                    const int value =
                                        total != 0 ? static_cast<int>(sum / total + 0.5f) : c0;
                                    // Only the three colour bytes are written; alpha is handled by
                                    // Process.
                                    out[c] = static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
                                }
                            }
                        }
                    });
}

int CGraphThresholdBlur::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // The radius follows the preview scale; radii under 1 leave the output as BeginProcess
    // prepared it.
    const double r = GetParamValue(kRowRadius) * m_Size.m_dScale;
    const int threshold = static_cast<int>(GetParamValue(kRowThreshold));
    if (r < 1)
        return 1;
    const std::vector<float> kernel = Kernel(r);
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CQuickBitmap temp;
    // The copy supplies a buffer of w*h pixels, which holds the transposed h-by-w result.
    temp.CopyFrom(input);
    Pass(m_bmpOutput.GetBits(), w, h, temp.GetBits(), kernel, threshold);
    Pass(temp.GetBits(), h, w, m_bmpOutput.GetBits(), kernel, threshold);
    // Restores the input's alpha over whatever the two passes left in the fourth byte.
    m_bmpOutput.CopyAlphaFrom(input);
    return 1;
}

void CGraphThresholdBlur::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Th. Blur", u"Threshold Blur", dc, sx, sy, selectedId, z);
}
