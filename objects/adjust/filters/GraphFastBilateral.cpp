/*
 * Registers the "Smooth Bilateral" node, a bilateral filter on B, G and R whose spatial and range
 * weights come from the same weighting function and sigma. Process turns the radius into a window
 * size and the strength into a sigma. Filter keeps its two weight tables on the object and
 * rebuilds them only when the half-size, the sigma or the weighting type differs from the last
 * run. Rows are filtered in parallel bands, and each output channel is a weighted mean over its
 * window clipped to the image.
 */
#include "objects/adjust/filters/GraphFastBilateral.h"

#include "objects/adjust/filters/FilterRows.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_FASTBILATERAL, CGraphFastBilateral)

namespace
{
enum
{
    kGaussian = 0,
    kTriangular = 1,
    kUniformRow = 2, // the list's third item ...
    kUniform = 3,    // ... is the weighting type 3
};

constexpr int kRangeEntries = 512;
} // namespace

namespace
{
constexpr NodeFrame kFastBilateralFrame{.category = CATEGORY_PROCESSING, .tags = u"noise", .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kFastBilateralRows[] = {
    {u"Radius", TYPE_SLIDER, 80, 0, 100},
    {u"Strength", TYPE_SLIDER, 0.3, 0, 1},
    {u"Gaussian Weighting|Triangular Weighting|Uniform Weighting", TYPE_COMBO, 0, 0, 2},
    {u"Note: Zoom to 1:1 to correctly evaluate the smoothing level", TYPE_TEXT, 0, 0, 255},
};
} // namespace

CGraphFastBilateral::CGraphFastBilateral()
    : CGraphNode(u"Smooth Bilateral", u"Bilateral Filter for edge preserving smoothing and noise removal",
                 u"bilateral")
{
    ApplyFrame(*this, kFastBilateralFrame);
    AddRows(*this, kFastBilateralRows);
}

void CGraphFastBilateral::ResetParams()
{
    ResetToDefaults(*this, kFastBilateralRows, {kRowWeighting});
    // Not the declared defaults:
    ResetRows(*this, {{kRowRadius, 38.1}, {kRowStrength, 0.113}});
}

// Any type other than 1 and 3, including 2, falls through to the Gaussian.
double CGraphFastBilateral::Weight(double x, float sigma, int type)
{
    if (type == kTriangular)
        return x > sigma ? 0.0 : 1.0 - x / sigma;
    if (type == kUniform)
        return x > sigma ? 0.0 : 1.0 / sigma;
    return std::exp(-x * x / (2.0 * sigma * sigma));
}

void CGraphFastBilateral::BuildTables(int d, float sigma, int type)
{
    const int a = 2 * d + 1;
    for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx)
            m_Spatial[(dy + d) * a + (dx + d)] = Weight(std::sqrt(double(dx * dx + dy * dy)), sigma, type);
    // The centre weight is multiplied by 20, so the pixel itself outweighs any single neighbour.
    m_Spatial[d * a + d] *= 20;
    for (int t = 0; t <= 255; ++t)
        m_Range[255 + t] = m_Range[255 - t] = Weight(t, sigma, type);
}

int CGraphFastBilateral::Filter(const BYTE* src, int w, int h, BYTE* dst, int a, int type, float sigma)
{
    if (!src || w == 0 || h == 0 || sigma == 0)
        return 0;
    // An even window is raised to the next odd size so the centre sits in the middle; for example,
    // a 4 becomes 5 with d 2.
    if (a % 2 == 0)
        ++a;
    const int d = a / 2;
    if (d < 1 || w < a || h < a)
        return 0;
    // Replacing either table zeroes the remembered half-size and sigma. By this point d is at
    // least 1 and sigma is nonzero, so those zeros can never match, and the tables are rebuilt.
    if (m_Range.empty())
    {
        m_Range.assign(kRangeEntries, 0.0);
        m_nTableD = 0;
        m_fTableSigma = 0;
    }
    if (m_Spatial.size() != static_cast<size_t>(a) * a)
    {
        m_Spatial.assign(static_cast<size_t>(a) * a, 0.0);
        m_nTableD = 0;
        m_fTableSigma = 0;
    }
    if (d != m_nTableD || sigma != m_fTableSigma || type != m_nTableType)
        BuildTables(d, sigma, type);
    m_nTableD = d;
    m_fTableSigma = sigma;
    m_nTableType = type;

    // range points at the middle entry so that it can be indexed directly by a signed difference
    // from -255 to 255.
    const double* range = m_Range.data() + 255;
    const double* spatial = m_Spatial.data();
    const size_t stride = static_cast<size_t>(w) * 4;
    gf::objects::ForEachRowBand(
        h, 3.0 * a * a * w,
        [&](int y0, int y1)
        {
            for (int y = y0; y < y1; ++y)
            {
                // The window is clipped at the image edges rather than padded. For example, on row
                // 0 with d 2, dy runs from 0 to 2 only.
                const int dy0 = std::max(-d, -y), dy1 = std::min(d, h - 1 - y);
                for (int x = 0; x < w; ++x)
                {
                    const int dx0 = std::max(-d, -x), dx1 = std::min(d, w - 1 - x);
                    const BYTE* centre = src + y * stride + static_cast<size_t>(x) * 4;
                    const int c0 = centre[0], c1 = centre[1], c2 = centre[2];
                    double sum0 = 0, sum1 = 0, sum2 = 0, total0 = 0, total1 = 0, total2 = 0;
                    for (int dy = dy0; dy <= dy1; ++dy)
                    {
                        const BYTE* row = centre + static_cast<ptrdiff_t>(dy) * static_cast<ptrdiff_t>(stride);
                        // sw points at the centre column of window row dy, so sw[dx] also takes
                        // negative dx.
                        const double* sw = spatial + (dy + d) * a + d;
                        for (int dx = dx0; dx <= dx1; ++dx)
                        {
                            const BYTE* p = row + dx * 4;
                            const double s = sw[dx];
                            // Each channel gets its own weight, from the spatial weight times the
                            // range weight of that channel's difference from the centre, so the
                            // channels are smoothed independently.
                            const double w0 = range[c0 - p[0]] * s;
                            const double w1 = range[c1 - p[1]] * s;
                            const double w2 = range[c2 - p[2]] * s;
                            sum0 += p[0] * w0;
                            sum1 += p[1] * w1;
                            sum2 += p[2] * w2;
                            total0 += w0;
                            total1 += w1;
                            total2 += w2;
                        }
                    }
                    BYTE* out = dst + y * stride + static_cast<size_t>(x) * 4;
                    // The mean is rounded by adding 0.5 before truncation, and a zero total keeps
                    // the centre value. Only bytes 0 to 2 are written, so dst's alpha stays as it
                    // was.
                    out[0] = total0 > 0 ? static_cast<BYTE>(sum0 / total0 + 0.5) : static_cast<BYTE>(c0);
                    out[1] = total1 > 0 ? static_cast<BYTE>(sum1 / total1 + 0.5) : static_cast<BYTE>(c1);
                    out[2] = total2 > 0 ? static_cast<BYTE>(sum2 / total2 + 0.5) : static_cast<BYTE>(c2);
                }
            }
        });
    return 1;
}

int CGraphFastBilateral::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Radius 0 to 100 becomes 0 to 10 window pixels at scale 1, with a floor of 2. The reset value
    // 38.1 gives 3.81, truncated to 3, so d is 1. Radius 100 gives 10, which Filter raises to 11,
    // so d is 5.
    const int a = static_cast<int>(std::max(GetParamValue(kRowRadius) * 0.01 * 10 * m_Size.m_dScale, 2.0));
    int type = static_cast<int>(GetParamValue(kRowWeighting));
    if (type == kUniformRow)
        type = kUniform;
    // Strength 0 to 1 maps to sigma 0 to 50, and the reset value 0.113 gives 5.65. At strength 0,
    // Filter returns 0 and writes nothing.
    const float sigma = static_cast<float>(GetParamValue(kRowStrength) * 50);
    Filter(input->GetBits(), input->GetWidth(), input->GetHeight(), m_bmpOutput.GetBits(), a, type, sigma);
    return 1;
}

void CGraphFastBilateral::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Bilateral", u"Smooth Bilateral", dc, sx, sy, selectedId, z);
}
