#include "imaging/LocalContrast.h"

#include "imaging/LanePasses.h"
#include "imaging/SimdLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Columns handed to one thread at a time: column passes walk down a band of this
// many columns row by row, so every row access is contiguous.
constexpr int kColumnBand = 64;

template <class Fn> void ForRange(long long count, long long workPerItem, Fn&& fn)
{
    gf::ParallelFor(count, gf::algo::ThreadsFor(count * workPerItem), fn);
}

// Column bands of a w x h plane: fn(x0, x1).
template <class Fn> void ForColumnBands(int w, int h, Fn&& fn)
{
    const long long bands = (w + kColumnBand - 1) / kColumnBand;
    ForRange(bands, static_cast<long long>(kColumnBand) * h,
             [&](long long b0, long long b1)
             {
                 for (long long b = b0; b < b1; ++b)
                     fn(static_cast<int>(b * kColumnBand), static_cast<int>(std::min<long long>(w, (b + 1) * kColumnBand)));
             });
}

// A first-order recursive pass of a one-channel plane, each line forward then backward:
// v[i] = step(v[i], v[i - 1]) going forward from i = 1, v[i] = step(v[i], v[i + 1])
// going back from the second last. Lines are independent, so any split is exact.
template <class Step> void RowPasses(float* v, int w, int h, Step step)
{
    // Eight rows advance together: their recursions are independent, so the steps
    // overlap instead of each waiting for the one before it.
    constexpr int kGroup = 8;
    const long long groups = (h + kGroup - 1) / kGroup;
    ForRange(groups, static_cast<long long>(w) * kGroup,
             [&](long long g0, long long g1)
             {
                 for (long long g = g0; g < g1; ++g)
                 {
                     const int y0 = static_cast<int>(g * kGroup);
                     const int n = std::min(kGroup, h - y0);
                     float* rows[kGroup];
                     for (int r = 0; r < n; ++r)
                         rows[r] = v + static_cast<size_t>(y0 + r) * w;
                     if (n == kGroup)
                     {
                         for (int x = 1; x < w; ++x)
                             for (int r = 0; r < kGroup; ++r)
                                 rows[r][x] = step(rows[r][x], rows[r][x - 1]);
                         for (int x = w - 2; x >= 0; --x)
                             for (int r = 0; r < kGroup; ++r)
                                 rows[r][x] = step(rows[r][x], rows[r][x + 1]);
                         continue;
                     }
                     for (int r = 0; r < n; ++r)
                     {
                         float* row = rows[r];
                         for (int x = 1; x < w; ++x)
                             row[x] = step(row[x], row[x - 1]);
                         for (int x = w - 2; x >= 0; --x)
                             row[x] = step(row[x], row[x + 1]);
                     }
                 }
             });
}

// The steps of the recursive passes: plain smoothing, and the lower and the upper
// envelope. One formula for single values and for vectors of them, so that every lane
// computes what the scalar form does.
enum StepKind
{
    kSmooth,
    kLowerEnvelope,
    kUpperEnvelope
};

// The candidate of an envelope's step, kept only when it moves the value outwards (as
// std::min(v, candidate) and std::max(v, candidate) choose); a smoothing step takes it.
template <int Kind, class T> GF_LANE_INLINE T KeepOutward(T v, T candidate)
{
    if constexpr (Kind == kLowerEnvelope)
        return candidate < v ? candidate : v;
    else if constexpr (Kind == kUpperEnvelope)
        return v < candidate ? candidate : v;
    else
        return candidate;
}

template <int Kind, class T> GF_LANE_INLINE T StepOf(T v, T c, float X, float k)
{
    return KeepOutward<Kind>(v, T((X * c + v) * k));
}

// row[x] = step(row[x], other[x]) for x0 <= x < x1, a vector of V at a time.
template <int Kind, class V>
GF_LANE_INLINE void StepRowLanes(float* row, const float* other, int x0, int x1, float X, float k)
{
    constexpr int W = sizeof(V) / sizeof(float);
    int x = x0;
    for (; x + W <= x1; x += W)
    {
        V a, c;
        std::memcpy(&a, row + x, sizeof a);
        std::memcpy(&c, other + x, sizeof c);
        a = StepOf<Kind>(a, c, X, k);
        std::memcpy(row + x, &a, sizeof a);
    }
    for (; x < x1; ++x)
        row[x] = StepOf<Kind>(row[x], other[x], X, k);
}

// Both directions of the column passes over the columns x0 .. x1 - 1, walking down the
// rows: independent columns side by side in vectors.
template <int Kind, class V>
GF_LANE_INLINE void ColumnBandLanes(float* v, int w, int h, int x0, int x1, float X, float k)
{
    for (int y = 1; y < h; ++y)
    {
        float* row = v + static_cast<size_t>(y) * w;
        StepRowLanes<Kind, V>(row, row - w, x0, x1, X, k);
    }
    for (int y = h - 2; y >= 0; --y)
    {
        float* row = v + static_cast<size_t>(y) * w;
        StepRowLanes<Kind, V>(row, row + w, x0, x1, X, k);
    }
}

template <int Kind> void ColumnPasses(float* v, int w, int h, float X, float k)
{
    ForColumnBands(w, h,
                   [&](int x0, int x1)
                   {
                       gf::WidthKernel<ColumnBandLanes<Kind, gf::algo::VecF4>,
                                       ColumnBandLanes<Kind, gf::algo::VecF8>>::Run(v, w, h, x0, x1, X, k);
                   });
}

// One smoothing iteration with the given radius (nothing for a radius of 0).
void Smooth(CPlanarBitmap& plane, float radius)
{
    if (plane.IsEmpty() || plane.GetChannels() != 1 || !(radius > 0))
        return;
    const float X = radius * 0.25f;
    const float k = 1.0f / (X + 1.0f);
    auto step = [X, k](float v, float c) { return StepOf<kSmooth>(v, c, X, k); };
    RowPasses(plane.GetData(), plane.GetWidth(), plane.GetHeight(), step);
    ColumnPasses<kSmooth>(plane.GetData(), plane.GetWidth(), plane.GetHeight(), X, k);
}

template <bool Upper> void PlainEnvelope(CPlanarBitmap& plane, float r)
{
    const float X = r * 0.25f;
    const float k = 1.0f / (X + 1.0f);
    constexpr int kind = Upper ? kUpperEnvelope : kLowerEnvelope;
    auto step = [X, k](float v, float c) { return StepOf<kind>(v, c, X, k); };
    for (int it = 0; it < 2; ++it)
    {
        RowPasses(plane.GetData(), plane.GetWidth(), plane.GetHeight(), step);
        ColumnPasses<kind>(plane.GetData(), plane.GetWidth(), plane.GetHeight(), X, k);
    }
}

template <bool Upper> inline float HaloUpdate(float v, float c, float X, float h)
{
    const float Xh = X * h;
    return KeepOutward<Upper ? kUpperEnvelope : kLowerEnvelope>(v, (Xh * c + v) / (Xh + 1.0f));
}

// The halo-weighted filter runs both directions of a line interleaved in place, so an
// update may read what the other direction has just written.
template <bool Upper> void HaloEnvelope(CPlanarBitmap& plane, const CPlanarBitmap& halo, float r)
{
    const float X = r * 0.05f;
    const int w = plane.GetWidth(), h = plane.GetHeight();
    float* v = plane.GetData();
    const float* hm = halo.GetData();
    for (int it = 0; it < 8; ++it)
    {
        ForRange(h, w,
                 [&](long long y0, long long y1)
                 {
                     for (long long y = y0; y < y1; ++y)
                     {
                         float* row = v + static_cast<size_t>(y) * w;
                         const float* hrow = hm + static_cast<size_t>(y) * w;
                         float a = row[0], b = row[w - 1];
                         for (int s = 1; s < w; ++s)
                         {
                             a = row[s] = HaloUpdate<Upper>(row[s], a, X, hrow[s]);
                             const int p = w - 1 - s;
                             // Right to left weighs with the halo of the pixel to the right.
                             b = row[p] = HaloUpdate<Upper>(row[p], b, X, hrow[p + 1]);
                         }
                     }
                 });
        ForColumnBands(w, h,
                       [&](int x0, int x1)
                       {
                           std::vector<float> a(v + x0, v + x1);
                           std::vector<float> b(v + static_cast<size_t>(h - 1) * w + x0,
                                                v + static_cast<size_t>(h - 1) * w + x1);
                           for (int s = 1; s < h; ++s)
                           {
                               float* row = v + static_cast<size_t>(s) * w;
                               const float* hrow = hm + static_cast<size_t>(s) * w;
                               for (int x = x0; x < x1; ++x)
                                   a[x - x0] = row[x] = HaloUpdate<Upper>(row[x], a[x - x0], X, hrow[x]);
                               const int q = h - 1 - s;
                               row = v + static_cast<size_t>(q) * w;
                               hrow = hm + static_cast<size_t>(q) * w;
                               for (int x = x0; x < x1; ++x)
                                   b[x - x0] = row[x] = HaloUpdate<Upper>(row[x], b[x - x0], X, hrow[x]);
                           }
                       });
    }
}

// |forward - backward| of the 0.1-weighted recursive filter along rows (or columns).
void RowDifference(const CPlanarBitmap& src, CPlanarBitmap& out)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    out.Create(w, h, 1);
    const float k = 1.0f / 1.1f;
    const float* s = src.GetData();
    float* d = out.GetData();
    ForRange(h, w,
             [&](long long y0, long long y1)
             {
                 std::vector<float> back(w);
                 for (long long y = y0; y < y1; ++y)
                 {
                     const float* v = s + static_cast<size_t>(y) * w;
                     float* o = d + static_cast<size_t>(y) * w;
                     float c = v[w - 1];
                     for (int x = w - 1; x >= 0; --x)
                         back[x] = c = (0.1f * c + v[x]) * k;
                     c = v[0];
                     for (int x = 0; x < w; ++x)
                     {
                         c = (0.1f * c + v[x]) * k;
                         o[x] = std::fabs(c - back[x]);
                     }
                 }
             });
}

void ColumnDifference(const CPlanarBitmap& src, CPlanarBitmap& out)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    out.Create(w, h, 1);
    const float k = 1.0f / 1.1f;
    const float* s = src.GetData();
    float* d = out.GetData();
    ForColumnBands(w, h,
                   [&](int x0, int x1)
                   {
                       // The backward results go straight into the output, which the
                       // forward pass then turns into the difference.
                       std::vector<float> c(s + static_cast<size_t>(h - 1) * w + x0,
                                            s + static_cast<size_t>(h - 1) * w + x1);
                       for (int y = h - 1; y >= 0; --y)
                       {
                           const float* v = s + static_cast<size_t>(y) * w;
                           float* o = d + static_cast<size_t>(y) * w;
                           for (int x = x0; x < x1; ++x)
                               o[x] = c[x - x0] = (0.1f * c[x - x0] + v[x]) * k;
                       }
                       c.assign(s + x0, s + x1);
                       for (int y = 0; y < h; ++y)
                       {
                           const float* v = s + static_cast<size_t>(y) * w;
                           float* o = d + static_cast<size_t>(y) * w;
                           for (int x = x0; x < x1; ++x)
                           {
                               c[x - x0] = (0.1f * c[x - x0] + v[x]) * k;
                               o[x] = std::fabs(c[x - x0] - o[x]);
                           }
                       }
                   });
}
} // namespace

CLocalContrast::CLocalContrast() : m_dLnHalf(std::log(0.5))
{
}

void CLocalContrast::SetInput(const BYTE* bgra, int w, int h)
{
    CPlanarBitmap::SetFromBGRA(&m_input, bgra, w, h);
    FreeWork();
}

void CLocalContrast::FreeWork()
{
    m_luminance.Free();
    m_minChannel.Free();
    m_maxChannel.Free();
    m_lower.Free();
    m_upper.Free();
    m_recovery.Free();
    m_halo.Free();
    m_bEnvelopesDirty = m_bRecoveryDirty = m_bHaloDirty = 1;
}

namespace
{
// Stores value in field unless they are equal (a NaN value counts as equal).
template <class T> bool Change(T& field, T value)
{
    if (value == field || value != value)
        return false;
    field = value;
    return true;
}
} // namespace

void CLocalContrast::SetMode(int mode)
{
    if (Change(m_nMode, mode))
        m_bEnvelopesDirty = 1;
}

void CLocalContrast::SetPreSmoothing(float radius)
{
    if (Change(m_fPreSmoothing, radius))
        m_bEnvelopesDirty = 1;
}

void CLocalContrast::SetRadius(float radius)
{
    if (Change(m_fRadius, radius))
        m_bEnvelopesDirty = m_bRecoveryDirty = 1;
}

void CLocalContrast::SetStrength(float strength)
{
    if (Change(m_fStrength, strength))
        m_bEnvelopesDirty = 1;
}

void CLocalContrast::SetHaloReduction(float amount)
{
    if (!Change(m_fHaloReduction, amount))
        return;
    m_bEnvelopesDirty = m_bHaloDirty = 1;
    if (amount == 0)
        m_halo.Free();
}

void CLocalContrast::SetRecovery(float shadows, float highlights)
{
    const bool sameShadows = shadows == m_fShadowRecovery || shadows != shadows;
    const bool sameHighlights = highlights == m_fHighlightRecovery || highlights != highlights;
    if (sameShadows && sameHighlights)
        return;
    m_fShadowRecovery = shadows;
    m_fHighlightRecovery = highlights;
    m_bRecoveryDirty = 1;
}

void CLocalContrast::SetProgress(double* cell, std::function<void()> redraw)
{
    m_pProgressCell = cell;
    m_progressRedraw = std::move(redraw);
}

void CLocalContrast::Progress(double fraction)
{
    if (!m_pProgressCell || !m_progressRedraw)
        return;
    *m_pProgressCell = fraction;
    m_progressRedraw();
}

void CLocalContrast::GetResult(BYTE* bgra, int w, int h) const
{
    m_input.ToBGRA(bgra, w, h);
}

void CLocalContrast::MakeLuminance()
{
    if (m_luminance.IsEmpty())
        m_luminance.SetLuminanceFrom(&m_input);
}

void CLocalContrast::MakeHaloMap()
{
    MakeLuminance();
    if (m_luminance.IsEmpty())
        return;
    CPlanarBitmap columns;
    RowDifference(m_luminance, m_halo);
    ColumnDifference(m_luminance, columns);
    m_halo.Add(&columns);
    m_halo.MulScalar(m_fHaloReduction);
    m_halo.SubtractFromScalar(1.0f);
    m_halo.Clamp(0.001f, 1.0f);
}

void CLocalContrast::Process()
{
    if (m_input.IsEmpty())
        return;
    Progress(0.1);
    if (m_fHaloReduction > 0 && (m_halo.IsEmpty() || m_bHaloDirty))
    {
        m_bHaloDirty = 0;
        MakeHaloMap();
    }
    Progress(0.3);
    if (m_nMode == ModeHaloMap)
    {
        if (!m_halo.IsEmpty())
            CPlanarBitmap::CopyFrom(&m_input, &m_halo);
        else
            m_input.Fill(0.0f);
        return;
    }
    if (m_bEnvelopesDirty || m_lower.IsEmpty() || m_upper.IsEmpty())
    {
        m_bEnvelopesDirty = 0;
        MakeEnvelopes();
        if (m_fStrength < 1)
            ApplyStrength();
    }
    // Envelopes that could not be made (a one-channel input in a channel mode) leave
    // the image as it is.
    if (m_lower.IsEmpty() || m_upper.IsEmpty() || m_lower.GetWidth() != m_input.GetWidth() ||
        m_lower.GetHeight() != m_input.GetHeight())
        return;
    Progress(0.5);
    if (m_fShadowRecovery <= 0 && m_fHighlightRecovery <= 0)
        PlainStretch();
    else
    {
        MakeLuminance();
        if (m_recovery.IsEmpty() || m_bRecoveryDirty)
        {
            CPlanarBitmap::CopyFrom(&m_recovery, &m_luminance);
            Smooth(m_recovery, m_fRadius);
        }
        m_bRecoveryDirty = 0;
        if (!m_recovery.IsEmpty())
            StretchWithRecovery();
    }
    Progress(0.8);
    Progress(1.0);
}

void CLocalContrast::EnvelopeFilter(CPlanarBitmap& plane, float r, bool upper) const
{
    if (plane.IsEmpty())
        return;
    const bool haloFits = !m_halo.IsEmpty() && m_halo.GetWidth() == plane.GetWidth() &&
                          m_halo.GetHeight() == plane.GetHeight();
    if (haloFits)
    {
        if (upper)
            HaloEnvelope<true>(plane, m_halo, r);
        else
            HaloEnvelope<false>(plane, m_halo, r);
    }
    else if (upper)
        PlainEnvelope<true>(plane, r);
    else
        PlainEnvelope<false>(plane, r);
}

// The smallest (or largest) of the three channels, in one pass; the same values as
// channel 0 followed by MinWithChannel (MaxWithChannel) with channels 1 and 2.
void CLocalContrast::MakeChannelPlane(CPlanarBitmap& plane, bool maximum)
{
    if (m_input.IsEmpty() || m_input.GetChannels() != 3)
    {
        plane.Free();
        return;
    }
    plane.Reshape(m_input.GetWidth(), m_input.GetHeight(), 1);
    const float* s = m_input.GetData();
    float* d = plane.GetData();
    ForRange(static_cast<long long>(plane.GetWidth()) * plane.GetHeight(), 4,
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                 {
                     const float* p = s + i * 3;
                     float v = p[0];
                     for (int c = 1; c < 3; ++c)
                     {
                         if (maximum ? p[c] > v : !(p[c] >= v))
                             v = p[c];
                     }
                     d[i] = v;
                 }
             });
    if (m_fPreSmoothing > 0)
        Smooth(plane, m_fPreSmoothing);
}

void CLocalContrast::MakeRamp(CPlanarBitmap& envelope, bool upper)
{
    CPlanarBitmap& source = upper ? m_maxChannel : m_minChannel;
    MakeChannelPlane(source, upper);
    if (source.IsEmpty())
    {
        envelope.Free();
        return;
    }
    const int w = source.GetWidth(), h = source.GetHeight();
    int band = static_cast<int>(std::round(m_fRadius));
    if (band <= 1)
        band = 1;
    if (band > h)
        band = h;
    const RECT topRect = {0, 0, w, band};
    const RECT bottomRect = {0, h - band, w, h};
    const float top = upper ? CPlanarBitmap::GetMaxInRect(&source, &topRect)
                            : CPlanarBitmap::GetMinInRect(&source, &topRect);
    const float bottom = upper ? CPlanarBitmap::GetMaxInRect(&source, &bottomRect)
                               : CPlanarBitmap::GetMinInRect(&source, &bottomRect);
    source.Free();
    envelope.Reshape(w, h, 1);
    // A single row has no slope: both bands are that row.
    const float slope = h > 1 ? (bottom - top) / static_cast<float>(h - 1) : 0.0f;
    float* d = envelope.GetData();
    for (int y = 0; y < h; ++y)
        std::fill(d + static_cast<size_t>(y) * w, d + static_cast<size_t>(y + 1) * w,
                  slope * static_cast<float>(y) + top);
}

void CLocalContrast::MakeEnvelopes()
{
    const float r = m_fRadius * 0.5f;
    switch (m_nMode)
    {
    case ModeIntensity:
        MakeLuminance();
        CPlanarBitmap::CopyFrom(&m_lower, &m_luminance);
        EnvelopeFilter(m_lower, r, false);
        CPlanarBitmap::CopyFrom(&m_upper, &m_luminance);
        EnvelopeFilter(m_upper, r, true);
        break;
    case ModeChannels:
        m_lower.Free();
        m_upper.Free();
        // Each channel plane is made straight into its envelope.
        MakeChannelPlane(m_lower, false);
        EnvelopeFilter(m_lower, r, false);
        MakeChannelPlane(m_upper, true);
        EnvelopeFilter(m_upper, r, true);
        break;
    case ModeRamp:
        MakeRamp(m_lower, false);
        MakeRamp(m_upper, true);
        break;
    default:
        break;
    }
}

void CLocalContrast::ApplyStrength()
{
    if (m_lower.IsEmpty() || m_upper.IsEmpty() || m_lower.GetSize() != m_upper.GetSize())
        return;
    const float m = 1.0f - m_fStrength;
    float* lo = m_lower.GetData();
    float* hi = m_upper.GetData();
    ForRange(m_lower.GetSize(), 2,
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                 {
                     float L = lo[i];
                     const float R = hi[i] - L;
                     if (R < m)
                     {
                         // Widened to exactly m, shared in proportion to the room
                         // below L and above U.
                         L = L + (m - R) * L / (R - 1.0f);
                         lo[i] = L;
                         hi[i] = L + m;
                     }
                 }
             });
}

void CLocalContrast::PlainStretch()
{
    const int channels = m_input.GetChannels();
    float* v = m_input.GetData();
    const float* lo = m_lower.GetData();
    const float* hi = m_upper.GetData();
    ForRange(static_cast<long long>(m_input.GetWidth()) * m_input.GetHeight(), 4,
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                 {
                     const float L = lo[i];
                     const float R = hi[i] - L;
                     if (!(static_cast<double>(R) > 1e-6))
                         continue;
                     const float inv = 1.0f / R;
                     float* p = v + i * channels;
                     for (int c = 0; c < channels; ++c)
                         p[c] = (p[c] - L) * inv;
                 }
             });
}

void CLocalContrast::StretchWithRecovery()
{
    if (m_fHighlightRecovery >= 0.5f)
        m_fHighlightRecovery = 0.49f;
    const float gL = static_cast<float>(m_dLnHalf / std::log(static_cast<double>(0.5f - m_fShadowRecovery)));
    const float gH = static_cast<float>(m_dLnHalf / std::log(static_cast<double>(0.5f + m_fHighlightRecovery)));
    const double lnHalf = m_dLnHalf;
    const int channels = m_input.GetChannels();
    float* v = m_input.GetData();
    const float* lo = m_lower.GetData();
    const float* hi = m_upper.GetData();
    const float* rec = m_recovery.GetData();
    ForRange(static_cast<long long>(m_input.GetWidth()) * m_input.GetHeight(), 40,
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                 {
                     const float L = lo[i];
                     const float R = hi[i] - L;
                     float m = rec[i];
                     float* p = v + i * channels;
                     if (static_cast<double>(R) > 1e-6)
                     {
                         const float inv = 1.0f / R;
                         for (int c = 0; c < channels; ++c)
                             p[c] = (p[c] - L) * inv;
                         m = (m - L) * inv;
                     }
                     if (m > 0 && m < 1)
                     {
                         // The gamma that maps the local brightness to 0.5, within gL..gH.
                         const float D = static_cast<float>(lnHalf / static_cast<double>(std::log(m)));
                         const float gamma = D <= gL ? gL : (D >= gH ? gH : D);
                         for (int c = 0; c < channels; ++c)
                             if (p[c] > 0)
                                 p[c] = std::exp(std::log(p[c]) * gamma);
                     }
                 }
             });
}
