/*
 * Blurs colour while keeping edges, using a Gaussian that averages, per channel, only neighbours
 * within the threshold of the centre value. Process builds one kernel from the scaled radius and
 * runs Pass twice. The first pass reads output rows and writes them transposed into temp; the
 * second reads temp's rows, which are the original columns, and writes them transposed back into
 * the output. The two 1-D passes thus make a 2-D blur in the original orientation, after which
 * alpha is copied from the input.
 */
#include "objects/adjust/filters/GraphThresholdBlur.h"

#include "imaging/SimdLanes.h"
#include "objects/adjust/filters/FilterRows.h"
#include "platform/base/SimdDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

GF_REGISTER_NODE(NODE_THRESHOLDBLUR, CGraphThresholdBlur)

namespace
{
constexpr NodeFrame kThresholdBlurFrame{.category = CATEGORY_PROCESSING, .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kThresholdBlurRows[] = {
    {u"Radius", TYPE_SLIDER, 25, 0, 80},
    {u"Threshold", TYPE_SLIDER, 25, 0, 80},
    {u"You need to Zoom in to see the effect of this filter", TYPE_TEXT, 0, 0, 0},
};
} // namespace

CGraphThresholdBlur::CGraphThresholdBlur()
    : CGraphNode(u"Threshold Blur", u"Blurs image with Threshold. Essentially remove image details while keeping edges sharp.",
                 u"thblur")
{
    ApplyFrame(*this, kThresholdBlurFrame);
    AddRows(*this, kThresholdBlurRows);
}

// Only radius and threshold are reset, to 0 instead of their declared 25; the note row keeps its
// value.
void CGraphThresholdBlur::ResetParams()
{
    // Not the declared defaults:
    ResetRows(*this, {{kRowRadius, 0}, {kRowThreshold, 0}});
}

std::vector<float> CGraphThresholdBlur::Kernel(double r)
{
    // Example r = 2.5: half is 3 and sigma is 0.833, giving seven entries. The two entries at ±3
    // stay 0 because 9 > 6.25.
    const int half = static_cast<int>(std::ceil(r));
    const float sigma = static_cast<float>(r / 3);
    const float r2 = static_cast<float>(r * r);
    // This factor divides every weight alike, and the normalisation below removes it.
    const float norm = std::sqrt(2 * static_cast<float>(M_PI) * sigma);
    std::vector<float> k(2 * static_cast<size_t>(half) + 1, 0.0f);
    float sum = 0;
    for (int i = -half; i <= half; ++i)
    {
        const float i2 = static_cast<float>(i * i);
        if (i2 > r2)
            continue;
        k[i + half] = std::exp(-i2 / (2 * sigma * sigma)) / norm;
        sum += k[i + half];
    }
    // Afterwards the weights sum to 1. For r of 1 or more the centre tap is nonzero, so sum is
    // never 0 here.
    for (float& w : k)
        w /= sum;
    return k;
}

namespace
{
using gf::algo::VecF8;
using gf::algo::VecI8;

// One channel value, as the pass defines it: c0 is the centre, row[] the channel's
// values along the row (the centre's own value standing in past either end).
inline BYTE FilterOne(const float* row, int x, int w, const float* kernel, int half, int threshold)
{
    const float c0 = row[x];
    float sum = 0, total = 0;
    for (int i = -half; i <= half; ++i)
    {
        const float wi = kernel[i + half];
        if (wi == 0)
            continue;
        const int xi = x + i;
        // Taps past either end take c0, which always passes the threshold test, so they add their
        // weight at the centre's own value.
        const float v = xi < 0 || xi >= w ? c0 : row[xi];
        const float diff = c0 - v;
        // A neighbour counts when |c0 - v| <= threshold, so the centre always counts and a
        // threshold of 0 admits only equal values.
        if (diff < static_cast<float>(-threshold) || diff > static_cast<float>(threshold))
            continue;
        sum += v * wi;
        total += wi;
    }
    // Rounded half up and clamped to 0..255; when no tap counts, the centre value is kept.
    const int value = total != 0 ? static_cast<int>(sum / total + 0.5f) : static_cast<int>(c0);
    return static_cast<BYTE>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// FilterOne for eight pixels at a time from x0 while every tap lies inside the row:
// each lane takes the same steps (a tap left out adds +0, which changes no sum).
// Returns where it stopped.
GF_LANE_INLINE int FilterRun(const float* row, int x0, int x1, const float* kernel, int half, int threshold,
                             BYTE* out)
{
    const float t = static_cast<float>(threshold);
    int x = x0;
    // Stops once fewer than 8 pixels remain before x1; the caller finishes those with FilterOne.
    for (; x + 8 <= x1; x += 8)
    {
        VecF8 c0;
        std::memcpy(&c0, row + x, sizeof c0);
        VecF8 sum = {}, total = {};
        for (int i = -half; i <= half; ++i)
        {
            const float wi = kernel[i + half];
            if (wi == 0)
                continue;
            VecF8 v;
            std::memcpy(&v, row + x + i, sizeof v);
            const VecF8 diff = c0 - v;
            // Per-lane mask of taps within the threshold; the selects below add v * wi or 0.
            const VecI8 in = (diff >= -t) & (diff <= t);
            const VecF8 wv = {wi, wi, wi, wi, wi, wi, wi, wi};
            const VecF8 zero = {};
            sum += in ? v * wv : zero;
            total += in ? wv : zero;
        }
        const VecF8 half8 = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
        // half8 + half8 is 1; lanes with total 0 divide by it and are then replaced by c0 on the
        // next line.
        const VecF8 safe = total != 0 ? total : half8 + half8; // no division by 0 in unused lanes
        // The conversion truncates toward zero, but the values are not negative, so adding 0.5
        // rounds the same way as FilterOne.
        VecI8 value = __builtin_convertvector(sum / safe + half8, VecI8);
        value = total != 0 ? value : __builtin_convertvector(c0, VecI8);
        const VecI8 lo = {}, hi = {255, 255, 255, 255, 255, 255, 255, 255};
        value = value < lo ? lo : value;
        value = value > hi ? hi : value;
        for (int k = 0; k < 8; ++k)
            out[x + k] = static_cast<BYTE>(value[k]);
    }
    return x;
}
} // namespace

void CGraphThresholdBlur::Pass(const BYTE* src, int w, int h, BYTE* dst, const std::vector<float>& kernel,
                               int threshold)
{
    // kernel.size() is 2 * half + 1, so the division recovers half.
    const int half = static_cast<int>(kernel.size() / 2);
    gf::objects::ForEachRowBand(
        h, double(w) * kernel.size() * 3,
        [&](int y0, int y1)
        {
            // Each band owns its buffers and writes only column y of the destination for its rows,
            // so bands never write the same bytes.
            std::vector<float> channel(w);
            std::vector<BYTE> result(w);
            for (int y = y0; y < y1; ++y)
            {
                const BYTE* row = src + static_cast<size_t>(y) * w * 4;
                for (int c = 0; c < 3; ++c)
                {
                    for (int x = 0; x < w; ++x)
                        channel[x] = row[static_cast<size_t>(x) * 4 + c];
                    // Pixels whose taps all lie inside the row go eight at a time.
                    const int innerBegin = std::min(half, w), innerEnd = std::max(innerBegin, w - half);
                    // The lane run covers x from half to w - half, where every tap is inside the
                    // row. For w = 10 and half = 3 that is 3..7, too short for eight, so FilterRun
                    // returns 3 and the scalar loop does 3..9. When w <= 2 * half the lane range
                    // is empty.
                    int x = 0;
                    for (; x < innerBegin; ++x)
                        result[x] = FilterOne(channel.data(), x, w, kernel.data(), half, threshold);
                    x = gf::LaneKernel<&FilterRun>::Run(channel.data(), x, innerEnd, kernel.data(), half, threshold,
                                                        result.data());
                    for (; x < w; ++x)
                        result[x] = FilterOne(channel.data(), x, w, kernel.data(), half, threshold);
                    // Source pixel (x, y) goes to destination pixel x * h + y: row x, column y of
                    // an image h pixels wide.
                    for (int x2 = 0; x2 < w; ++x2)
                        dst[(static_cast<size_t>(x2) * h + y) * 4 + c] = result[x2];
                }
            }
        });
}

int CGraphThresholdBlur::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Only the radius is scaled; the threshold is a difference in channel values.
    const double r = GetParamValue(kRowRadius) * m_Size.m_dScale;
    const int threshold = static_cast<int>(GetParamValue(kRowThreshold));
    // A radius under 1 pixel leaves the output as BeginProcess left it.
    if (r < 1)
        return 1;
    const std::vector<float> kernel = Kernel(r);
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    CQuickBitmap temp;
    // temp needs only the same byte count as the input; between the passes it is used as an h x w
    // image.
    temp.CopyFrom(input);
    Pass(m_bmpOutput.GetBits(), w, h, temp.GetBits(), kernel, threshold);
    Pass(temp.GetBits(), h, w, m_bmpOutput.GetBits(), kernel, threshold);
    // Pass never writes byte 3, so alpha comes from the input.
    m_bmpOutput.CopyAlphaFrom(input);
    return 1;
}

void CGraphThresholdBlur::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Th. Blur", u"Threshold Blur", dc, sx, sy, selectedId, z);
}
