/*
 * Detects edges by one of three paths picked by the method row. Gradient takes the Sobel or
 * Prewitt gradient magnitude of each colour channel. Canny passes a grey plane to the imaging
 * library's Canny detector with one of three threshold pairs. Eigen takes the largest eigenvalue
 * of each pixel's gradient tensor on a grey copy. Gradient and Eigen read 3 x 3 neighbourhoods
 * whose outside rows and columns are replaced through Before and After, and all paths split rows
 * into bands with ForEachRowBand.
 */
#include "objects/adjust/filters/GraphSobel.h"

#include "objects/adjust/filters/FilterRows.h"
#include "objects/common/ToneObjectSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <algorithm>
#include <cmath>
#include <vector>

GF_REGISTER_NODE(NODE_SOBEL, CGraphSobel)

namespace
{
// The neighbour rows or columns of i: one outside the image is replaced by i itself.
inline int Before(int i)
{
    return i > 0 ? i - 1 : i;
}
inline int After(int i, int n)
{
    return i + 1 < n ? i + 1 : i;
}
} // namespace

namespace
{
constexpr NodeFrame kSobelFrame{.category = CATEGORY_PROCESSING, .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSobelRows[] = {
    {u"Sobel|Prewitt|Canny Low|Canny Medium|Canny High|Eigen", TYPE_ONEOFMANY, 0, 0, 5},
    {u"Zoom in to see the exact effect on the image", TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphSobel::CGraphSobel()
    : CGraphNode(u"Simple Edge Detection", u"Couple of basic Edge Detection algorithms", u"simpledge")
{
    ApplyFrame(*this, kSobelFrame);
    AddRows(*this, kSobelRows);
}

void CGraphSobel::ResetParams()
{
    ResetToDefaults(*this, kSobelRows, {kRowMethod});
}

void CGraphSobel::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const int method = static_cast<int>(GetParamValue(kRowMethod));
    // Methods 2 to 4 all show Canny.
    LPCTSTR title = method == kSobel     ? u"Sobel"
                    : method == kPrewitt ? u"Prewitt"
                    : method == kEigen   ? u"Eigen"
                                         : u"Canny";
    DrawWithTitle(*this, title, u"Simple Edge Detection", dc, sx, sy, selectedId, z);
}

int CGraphSobel::Process(CQuickBitmap* input)
{
    const int method = static_cast<int>(GetParamValue(kRowMethod));
    if (method >= kCannyLow && method <= kCannyHigh)
    {
        // Every output byte is written from the input.
        if (!BeginKernelOutput(*this, input))
            return 0;
        Canny(*input, method);
        return 1;
    }
    // Eigen reads its grey values from the output's bits, so it works on what BeginProcess leaves
    // there, while Gradient reads the input.
    if (!BeginProcess(*this, input))
        return 0;
    if (method == kEigen)
        Eigen();
    else
        Gradient(*input, method == kPrewitt);
    return 1;
}

void CGraphSobel::Gradient(const CQuickBitmap& input, bool prewitt)
{
    const int w = input.GetWidth(), h = input.GetHeight();
    const BYTE* src = input.GetBits();
    BYTE* dst = m_bmpOutput.GetBits();
    const int side = prewitt ? 1 : 2; // weight of the centre row or column
    const size_t stride = static_cast<size_t>(w) * 4;
    gf::objects::ForEachRowBand(h, 30.0 * w,
                                [&](int y0, int y1)
                                {
                                    for (int y = y0; y < y1; ++y)
                                    {
                                        const BYTE* rb = src + stride * Before(y);
                                        const BYTE* rm = src + stride * y;
                                        const BYTE* ra = src + stride * After(y, h);
                                        BYTE* out = dst + stride * y;
                                        for (int x = 0; x < w; ++x)
                                        {
                                            const size_t l = size_t(Before(x)) * 4, m = size_t(x) * 4,
                                                         r = size_t(After(x, w)) * 4;
                                            for (int c = 0; c < 3; ++c)
                                            {
                                                // gx is the right column minus the left, and gy is
                                                // the row below minus the row above, each weighted
                                                // 1, side, 1.
                                                const int gx = (rb[r + c] + side * rm[r + c] + ra[r + c]) -
                                                               (rb[l + c] + side * rm[l + c] + ra[l + c]);
                                                const int gy = (ra[l + c] + side * ra[m + c] + ra[r + c]) -
                                                               (rb[l + c] + side * rb[m + c] + rb[r + c]);
                                                const float mag =
                                                    std::sqrt(static_cast<float>(gx * gx + gy * gy));
                                                // The factor 0.5555... is 1/1.8. A step from 0 to
                                                // 255 gives a Sobel gx of 4*255 = 1020, which scales
                                                // to 566 and clamps to 255, while a step of 30 gives
                                                // gx = 120 and 66. Only the three colour bytes are
                                                // written.
                                                const int v = static_cast<int>(mag * 0.5555555555555556);
                                                out[m + c] = static_cast<BYTE>(std::min(v, 255));
                                            }
                                        }
                                    }
                                });
}

void CGraphSobel::Canny(const CQuickBitmap& input, int method)
{
    static const double kThresholds[3][2] = {{0.5, 0.9}, {0.4, 0.8}, {0.2, 0.6}};
    const int w = input.GetWidth(), h = input.GetHeight();
    const size_t n = static_cast<size_t>(w) * h;
    // The planes are kept for the next run: their pages are not faulted in again.
    m_Grey.resize(n);
    m_Edges.resize(n);
    gf::objects::GreyPlane(input.GetBits(), w, h, m_Grey.data());
    // The pairs run from Canny Low to Canny High: Low passes the highest pair, 0.5 and 0.9, and
    // High the lowest, 0.2 and 0.6.
    const double* t = kThresholds[method - kCannyLow];
    _is5_CannyEdgeDetector(m_Grey.data(), w, h, w, m_Edges.data(), w, 3.5, t[0], t[1], 0);
    // Black edges on white, the input's alpha.
    const BYTE* src = input.GetBits();
    BYTE* bits = m_bmpOutput.GetBits();
    gf::objects::ForEachRowBand(h, 2.0 * w,
                                [&](int y0, int y1)
                                {
                                    for (int y = y0; y < y1; ++y)
                                    {
                                        const size_t row = static_cast<size_t>(y) * w;
                                        gf::objects::SpreadGreyRow(src + row * 4, m_Edges.data() + row, w,
                                                                   bits + row * 4, 0xFF);
                                    }
                                });
}

void CGraphSobel::Eigen()
{
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    BYTE* bits = m_bmpOutput.GetBits();
    // Grey is the mean of the three colour bytes as 0..1 floats, read from the output.
    std::vector<float> grey(static_cast<size_t>(w) * h);
    gf::objects::ForEachRowBand(h, 4.0 * w,
                                [&](int y0, int y1)
                                {
                                    for (size_t i = size_t(y0) * w; i < size_t(y1) * w; ++i)
                                    {
                                        const BYTE* p = bits + i * 4;
                                        grey[i] =
                                            (p[0] / 255.0f + p[1] / 255.0f + p[2] / 255.0f) * (1.0f / 3);
                                    }
                                });
    // kTiny is 2^-23 and kTinier 2^-52, and they keep the divisors below from reaching zero.
    const double kTiny = 1.0 / (1 << 23);
    const double kTinier = std::ldexp(1.0, -52);
    // The grey plane is complete before this second banding starts, so a band can read rows beyond
    // its own. Writing into bits cannot disturb it, since only grey is read.
    gf::objects::ForEachRowBand(
        h, 60.0 * w,
        [&](int y0, int y1)
        {
            for (int y = y0; y < y1; ++y)
            {
                const float* rb = &grey[size_t(w) * Before(y)];
                const float* rm = &grey[size_t(w) * y];
                const float* ra = &grey[size_t(w) * After(y, h)];
                BYTE* out = bits + size_t(w) * 4 * y;
                for (int x = 0; x < w; ++x)
                {
                    const int l = Before(x), r = After(x, w);
                    const float gx = (rb[r] + 2 * rm[r] + ra[r]) - (rb[l] + 2 * rm[l] + ra[l]);
                    const float gy = (ra[l] + 2 * ra[x] + ra[r]) - (rb[l] + 2 * rb[x] + rb[r]);
                    // a, b and c form the tensor [[gy², gx·gy], [gx·gy, gx²]]. Because a·c equals
                    // b², the smaller eigenvalue is 0 and lambda comes out as a + c, that is gx² +
                    // gy².
                    const double a = gy * gy, b = gx * gy, c = gx * gx;
                    const double lambda = (a + c) / 2 + std::sqrt((a - c) * (a - c) / 4 + b * b);
                    // (b, lambda - a) is an eigenvector for lambda.
                    double u = b, v = lambda - a;
                    // When that vector is near zero, the other form (lambda - c, b) is used: gx =
                    // 0, gy = 1 gives a = 1, b = c = 0 and lambda = 1, so (0, 0) becomes (1, 0).
                    // In a flat area both forms are zero and stay zero after the scaling.
                    if (std::fabs(lambda - a) + std::fabs(b) < 1e-4)
                    {
                        const double e = lambda - c;
                        if (std::fabs(b) + std::fabs(e) >= 1e-4)
                        {
                            u = e;
                            v = b;
                        }
                        else
                        {
                            const double s = 1 / (std::fabs(b) + std::fabs(e) + kTiny);
                            u = e * s;
                            v = b * s;
                        }
                    }
                    // kTinier keeps the root positive when u and v are both 0, so a flat area
                    // yields a value of 0.
                    const double n = 1 / std::sqrt(u * u + v * v + kTinier);
                    u *= n;
                    v *= n;
                    // For a unit vector this quotient is lambda again: gx = 1, gy = 0 gives (u, v)
                    // = (0, 1) and 255. Since the weights sum to 4, a side-to-side grey step of
                    // 0.25 (about 64 levels) already saturates.
                    const double value = (a * u * u + 2 * b * u * v + c * v * v) * 255;
                    const BYTE g = value >= 255 ? 255 : (value > 0 ? static_cast<BYTE>(value) : 0);
                    // The alpha byte is left as it was.
                    out[x * 4] = out[x * 4 + 1] = out[x * 4 + 2] = g;
                }
            }
        });
}
