/*
 * Removes noise from the image in one of four ways chosen by the method row. Salt and pepper reads
 * the input bytes and writes the output's, and despeckle runs the imaging library in place on the
 * output. The two wavelet strengths turn each of B, G and R of the output into a float plane of
 * 0..1 and run WaveletDenoise on it with two scratch planes. WaveletDenoise smooths rows with
 * HatTransform and columns with the same weights written out inline, then soft-thresholds the
 * detail per brightness band and adds it back. Row bands run in parallel through ForEachRowBand.
 */
#include "objects/adjust/filters/GraphNoiseReduction.h"

#include "objects/adjust/filters/FilterRows.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

GF_REGISTER_NODE(NODE_DESPECKLE, CGraphDespeckle)

namespace
{
// The values follow the order of the option labels in the method row, so the row's value can be
// compared with them directly.
enum
{
    kSaltAndPepper,
    kDespeckle,
    kWaveletMedium,
    kWaveletStrong,
};

// Caps the wavelet levels at five, so the widest neighbour distance used is 2^4 = 16.
constexpr int kMaxLevels = 5;
// Five bands of brightness, each with its own noise estimate; Band maps a low-pass value to one of
// them.
constexpr int kBands = 5;

// c moved one level toward a, then toward b, then away from values above it.
inline int Nudge(int c, int a, int b)
{
    // Examples: (10, 20, 30) gives 12, (50, 20, 30) gives 48, and (25, 20, 30) stays 25. The
    // result never leaves the range between c and the farther of a and b, so it stays within
    // 0..255.
    if (c < a)
        ++c;
    if (c < b)
        ++c;
    if (a < c)
        --c;
    if (b < c)
        --c;
    return c;
}

// The band of a low-pass value: 0 above 0.8, ..., 4 at or below 0.2.
inline int Band(float low)
{
    // Examples: 0.5 gives band 2, and exactly 0.8 gives band 1, since each test is strict.
    return low > 0.8f ? 0 : low > 0.6f ? 1 : low > 0.4f ? 2 : low > 0.2f ? 3 : 4;
}

// Levels whose scale 2^level the mirrored transform can take on both sides.
int LevelsFor(int w, int h)
{
    int levels = 0;
    // For a 10 x 40 image the loop stops at 4 levels (16 is not below 10), so the largest s is 8.
    // Every s used is then below both sides, as HatTransform requires. A side of 1 gives 0 levels.
    while (levels < kMaxLevels && (1 << levels) < std::min(w, h))
        ++levels;
    return levels;
}
} // namespace

namespace
{
constexpr NodeFrame kDespeckleFrame{
    .category = CATEGORY_PROCESSING, .tags = u"denoise", .width = 50, .box = 0x21110D};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kDespeckleRows[] = {
    {u"Salt and Pepper|Despeckle|Wavelet Medium|Wavelet Strong", TYPE_ONEOFMANY, 1, 0, 3},
    {u"Zoom In to see the exact NR effect", TYPE_TEXT, 0, 0, 0},
};
} // namespace

CGraphDespeckle::CGraphDespeckle() : CGraphNode(u"Noise Reduction", u"Reduce noise on the image", u"noisered")
{
    ApplyFrame(*this, kDespeckleFrame);
    AddRows(*this, kDespeckleRows);
}

void CGraphDespeckle::SaltAndPepper(const BYTE* src, BYTE* dst, int w, int h)
{
    const size_t stride = static_cast<size_t>(w) * 4;
    gf::objects::ForEachRowBand(h, 24.0 * w,
                                [&](int y0, int y1)
                                {
                                    for (int y = y0; y < y1; ++y)
                                    {
                                        // The first and last rows have no vertical neighbours, so
                                        // they get only the horizontal nudge, and the corners are
                                        // copied unchanged.
                                        const bool inner = y > 0 && y < h - 1;
                                        const BYTE* cur = src + y * stride;
                                        // On edge rows prev and next alias cur so that no pointer
                                        // leaves the buffer; they are read only when inner is
                                        // true.
                                        const BYTE* prev = inner ? cur - stride : cur;
                                        const BYTE* next = inner ? cur + stride : cur;
                                        BYTE* out = dst + y * stride;
                                        for (int x = 0; x < w; ++x)
                                        {
                                            const bool innerX = x > 0 && x < w - 1;
                                            for (int c = 0; c < 3; ++c)
                                            {
                                                const size_t i = static_cast<size_t>(x) * 4 + c;
                                                int v = cur[i];
                                                // The nudges are chained, each starting from the
                                                // previous result: vertical, horizontal, then both
                                                // diagonals. That allows at most 8 levels of change
                                                // in all.
                                                if (inner)
                                                    v = Nudge(v, prev[i], next[i]);
                                                if (innerX)
                                                    v = Nudge(v, cur[i - 4], cur[i + 4]);
                                                if (inner && innerX)
                                                {
                                                    v = Nudge(v, prev[i - 4], next[i + 4]);
                                                    v = Nudge(v, next[i - 4], prev[i + 4]);
                                                }
                                                out[i] = static_cast<BYTE>(v);
                                            }
                                        }
                                    }
                                });
}

void CGraphDespeckle::HatTransform(float* t, const float* x, int step, int size, int s)
{
    const auto at = [&](int i) { return x[static_cast<size_t>(i) * step]; };
    const auto one = [&](int i)
    {
        // The reflection skips the end sample itself, for example s = 2 and i = 0 read x[2].
        const float before = i < s ? at(s - i) : at(i - s);
        // The reflection is about the last sample: with size 10, s = 2 and i = 9, the index 11
        // becomes 7. This stays at or above 0 only while s < size.
        const float after = i + s >= size ? at(2 * size - 2 - (i + s)) : at(i + s);
        t[i] = 2 * at(i) + before + after;
    };
    // Both neighbours inside for i in [s, size - s): no mirroring there.
    const int innerBegin = std::min(s, size), innerEnd = std::max(innerBegin, size - s);
    int i = 0;
    for (; i < innerBegin; ++i)
        one(i);
    // Only contiguous lines get the unrolled loop. For a strided line the last loop picks up at
    // innerBegin and runs one() over the rest.
    if (step == 1)
        for (; i < innerEnd; ++i)
            t[i] = 2 * x[i] + x[i - s] + x[i + s];
    for (; i < size; ++i)
        one(i);
}

void CGraphDespeckle::WaveletDenoise(float* p0, float* p1, float* p2, int w, int h, float t, float low)
{
    const int levels = LevelsFor(w, h);
    // With a side of 1 pixel the plane is left exactly as given.
    if (levels == 0)
        return;
    const size_t n = static_cast<size_t>(w) * h;
    // Elementwise steps split over rows; every element is computed alone.
    const auto forAll = [&](double work, auto&& fn)
    {
        gf::objects::ForEachRowBand(h, work * w,
                                    [&](int y0, int y1)
                                    {
                                        for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w;
                                             ++i)
                                            fn(i);
                                    });
    };
    const float* lastLow = nullptr;
    for (int lev = 0; lev < levels; ++lev)
    {
        // The planes rotate: level 0 reads p0 into p1, level 1 reads p1 into p2, and level 2 reads
        // p2 into p1. Each level's low-pass plane is the next level's input, and from level 1 on
        // the plane it overwrites holds only the detail already added to p0.
        float* hi = lev == 0 ? p0 : (lev % 2 == 1 ? p1 : p2);
        float* lo = lev % 2 == 0 ? p1 : p2;
        // The hat's neighbour distance doubles each level: 1, 2, 4, 8, 16.
        const int s = 1 << lev;
        // Rows of the high plane into the low plane.
        gf::objects::ForEachRowBand(h, 4.0 * w,
                                    [&](int y0, int y1)
                                    {
                                        // A separate line buffer is needed because HatTransform
                                        // reads neighbours of values it would otherwise overwrite;
                                        // 0.25 then normalises the weights 2 + 1 + 1.
                                        std::vector<float> line(w);
                                        for (int y = y0; y < y1; ++y)
                                        {
                                            HatTransform(line.data(), hi + static_cast<size_t>(y) * w, 1, w, s);
                                            float* row = lo + static_cast<size_t>(y) * w;
                                            for (int x = 0; x < w; ++x)
                                                row[x] = line[x] * 0.25f;
                                        }
                                    });
        // Columns of the low plane in place, a block of columns at a time so that the
        // reads run along rows.
        constexpr int kBlock = 64;
        // The block count rounds up: w = 130 gives 3 blocks, the last 2 columns wide.
        const int blocks = (w + kBlock - 1) / kBlock;
        gf::objects::ForEachRowBand(blocks, 4.0 * kBlock * h,
                                    [&](int b0, int b1)
                                    {
                                        // The columns are copied out first because the results go
                                        // straight back into lo while the rows above and below
                                        // must still be read unchanged.
                                        std::vector<float> cols(static_cast<size_t>(kBlock) * h);
                                        for (int b = b0; b < b1; ++b)
                                        {
                                            const int c0 = b * kBlock, cw = std::min(kBlock, w - c0);
                                            for (int y = 0; y < h; ++y)
                                                std::copy_n(lo + static_cast<size_t>(y) * w + c0, cw,
                                                            cols.data() + static_cast<size_t>(y) * kBlock);
                                            // HatTransform down every column of the block at once.
                                            for (int y = 0; y < h; ++y)
                                            {
                                                const int above = y < s ? s - y : y - s;
                                                const int below = y + s >= h ? 2 * h - 2 - (y + s) : y + s;
                                                const float* x = cols.data() + static_cast<size_t>(y) * kBlock;
                                                const float* xa = cols.data() + static_cast<size_t>(above) * kBlock;
                                                const float* xb = cols.data() + static_cast<size_t>(below) * kBlock;
                                                float* out = lo + static_cast<size_t>(y) * w + c0;
                                                for (int c = 0; c < cw; ++c)
                                                    out[c] = (2 * x[c] + xa[c] + xb[c]) * 0.25f;
                                            }
                                        }
                                    });
        // hi now holds this level's detail: input minus its smoothed version.
        forAll(1, [&](size_t i) { hi[i] -= lo[i]; });
        // The noise estimate per band of brightness, summed in pixel order.
        const float tau = 5.0f / 64 * std::exp(-2.6f * std::sqrt(static_cast<float>(lev + 1))) * 0.8002f /
                          std::exp(-2.6f);
        float sums[kBands] = {};
        int counts[kBands] = {};
        for (size_t i = 0; i < n; ++i)
        {
            const float d = hi[i];
            if (d > -tau && d < tau)
            {
                const int band = Band(lo[i]);
                sums[band] += d * d;
                ++counts[band];
            }
        }
        float sigma[kBands];
        for (int b = 0; b < kBands; ++b)
            sigma[b] = std::sqrt(sums[b] / static_cast<float>(counts[b] + 1));
        // At level 0 the detail already lies in p0; later levels add theirs into it, so p0 ends as
        // the sum of all details.
        const bool addToP0 = hi != p0;
        forAll(8,
               [&](size_t i)
               {
                   // The shrink is continuous at ±th. For example, t = 1.1 and sigma = 0.02 give
                   // th = 0.022; with low = 0.2, d = 0.05 becomes 0.0324 and d = 0.01 becomes
                   // 0.002.
                   const float th = t * sigma[Band(lo[i])];
                   float& d = hi[i];
                   if (d < -th)
                       d += th - th * low;
                   else if (d > th)
                       d -= th - th * low;
                   else
                       d *= low;
                   if (addToP0)
                       p0[i] += d;
               });
        lastLow = lo;
    }
    // Adding the coarsest low-pass plane completes the reconstruction: the sum of all kept details
    // plus the last smoothed image.
    forAll(1, [&](size_t i) { p0[i] += lastLow[i]; });
}

int CGraphDespeckle::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    BYTE* bits = m_bmpOutput.GetBits();
    const int method = static_cast<int>(GetParamValue(kRowMethod));
    if (method == kDespeckle)
    {
        // Runs in place on the output bytes, 4 bytes per pixel with a stride of 4w.
        _is5_DespeckleImage(bits, w, h, 4, 4 * w, 7);
        return 1;
    }
    // Any other method value, 0 included, falls through to salt and pepper, which reads the
    // input's bytes.
    if (method != kWaveletMedium && method != kWaveletStrong)
    {
        SaltAndPepper(input->GetBits(), bits, w, h);
        return 1;
    }
    // The strong setting raises the threshold and keeps less of the detail that falls under it.
    const float t = method == kWaveletMedium ? 1.1f : 1.6f;
    const float low = method == kWaveletMedium ? 0.2f : 0.1f;
    const size_t n = static_cast<size_t>(w) * h;
    // Every plane is written in full before it is read: no need to clear them.
    const std::unique_ptr<float[]> plane(new float[n]), scratch1(new float[n]), scratch2(new float[n]);
    // B, G and R are denoised separately through the one float plane; alpha is never touched.
    for (int c = 0; c < 3; ++c)
    {
        gf::objects::ForEachRowBand(h, 2.0 * w,
                                    [&](int y0, int y1)
                                    {
                                        for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w;
                                             ++i)
                                            plane[i] = bits[i * 4 + c] / 255.0f;
                                    });
        WaveletDenoise(plane.get(), scratch1.get(), scratch2.get(), w, h, t, low);
        // The reconstruction can leave 0..1 a little; it is clamped before the bytes.
        gf::objects::ForEachRowBand(h, 2.0 * w,
                                    [&](int y0, int y1)
                                    {
                                        for (size_t i = static_cast<size_t>(y0) * w; i < static_cast<size_t>(y1) * w;
                                             ++i)
                                            bits[i * 4 + c] = static_cast<BYTE>(std::clamp(plane[i], 0.0f, 1.0f) * 255.0f);
                                    });
    }
    return 1;
}

void CGraphDespeckle::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // The title flag is set before every draw, whatever it held before.
    m_bShowTitle = 1;
    DrawWithTitle(*this, u"NR", u"Noise Reduction", dc, sx, sy, selectedId, z);
}
