/*
 * Stretches the input image's contrast locally and keeps every intermediate plane between runs.
 * The setters change a value and raise dirty flags; Process rebuilds only the planes those flags
 * mark. The path is: halo map, envelopes (by mode, then the envelope filters), strength widening,
 * then either a fused stretch or a separate stretch with gamma recovery. The helpers in the
 * unnamed namespaces work a vector of pixels at a time and finish the leftovers one by one with
 * the same rules. This keeps vector and scalar results in agreement.
 */
#include "imaging/LocalContrast.h"

#include "imaging/LanePasses.h"
#include "imaging/LocalContrastPasses.h"
#include "imaging/SimdLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

namespace
{
using namespace gf::local_contrast;

// The strength widens every window [L, U] narrower than m to exactly m, shared in
// proportion to the room below L and above U.
template <class T> GF_LANE_INLINE void WidenedWindow(T& L, T& U, float m)
{
    // Worked example with strength 0.6 (m = 0.4) and window [0.2, 0.3]: R = 0.1, and L moves down
    // by 0.3 * 0.2 / 0.9 ≈ 0.067 to 0.133, so U = 0.533. The room below L (0.2) and above U (0.7)
    // sum to 1 - R, which makes the shares proportional.
    const T R = U - L;
    if constexpr (std::is_same_v<T, float>)
    {
        if (R < m)
        {
            L = L + (m - R) * L / (R - 1.0f);
            U = L + m;
        }
    }
    else
    {
        // Every lane computes the widened window; the lanes that keep theirs drop it.
        const T widened = L + (m - R) * L / (R - 1.0f);
        // A vector comparison gives a per-lane mask, and the conditional picks per lane, so each
        // lane ends exactly as the scalar branch would.
        const auto narrow = R < m;
        L = narrow ? widened : L;
        U = narrow ? widened + m : U;
    }
}

// The windows of the pixels from i on, one a lane, widened by the strength's m and
// written back to the envelopes.
template <class V> GF_LANE_INLINE void WidenWindowsAt(float* lo, float* hi, long long i, float m, V& L, V& U)
{
    // The memcpy loads and stores need no alignment of lo + i or hi + i.
    std::memcpy(&L, lo + i, sizeof L);
    std::memcpy(&U, hi + i, sizeof U);
    WidenedWindow(L, U, m);
    std::memcpy(lo + i, &L, sizeof L);
    std::memcpy(hi + i, &U, sizeof U);
}

template <class V> GF_LANE_INLINE void StrengthLanes(float* lo, float* hi, long long i0, long long i1, float m)
{
    // N floats per vector; the loop stops while at least N pixels remain, and the scalar loop
    // below takes the last fewer than N.
    constexpr int N = sizeof(V) / sizeof(float);
    long long i = i0;
    for (; i + N <= i1; i += N)
    {
        V L, U;
        WidenWindowsAt(lo, hi, i, m, L, U);
    }
    for (; i < i1; ++i)
        WidenedWindow(lo[i], hi[i], m);
}

// The largest float whose double value is at most 1e-6: a float window is wider than
// 1e-6 (in double precision) exactly when it is wider than this.
float MinRange()
{
    // The search starts at 1e-6f. It steps down while that float's double value exceeds 1e-6, then
    // steps up while the next float still does not. The result is the largest float at or below
    // 1e-6 in double precision.
    float t = 1e-6f;
    while (static_cast<double>(t) > 1e-6)
        t = std::nextafter(t, 0.0f);
    while (static_cast<double>(std::nextafter(t, 1.0f)) <= 1e-6)
        t = std::nextafter(t, 1.0f);
    return t;
}
// Computed once at start-up so that the vector lanes can compare in float and still agree with
// StretchOne's double comparison.
const float kMinRange = MinRange();

// One pixel mapped from its window [L, U] to 0..1; left alone where the window is no
// wider than 1e-6.
GF_LANE_INLINE void StretchOne(float* p, int channels, float L, float U)
{
    // A NaN or negative width also fails the test, so such pixels keep their values.
    const float R = U - L;
    if (!(static_cast<double>(R) > 1e-6))
        return;
    const float inv = 1.0f / R;
    for (int c = 0; c < channels; ++c)
        p[c] = (p[c] - L) * inv;
}

// Each of N pixels' value spread over the three channels of those pixels: part `Part`
// (0..2) of the 3 N values.
template <int Part, class V> GF_LANE_INLINE V PerChannel(V v)
{
    // With 4 lanes holding v0..v3, the 12 interleaved floats of four pixels become [v0 v0 v0 v1],
    // [v1 v1 v2 v2], [v2 v3 v3 v3]. The 8-lane form does the same over 24 floats.
    if constexpr (sizeof(V) == 16)
    {
        if constexpr (Part == 0)
            return __builtin_shufflevector(v, v, 0, 0, 0, 1);
        else if constexpr (Part == 1)
            return __builtin_shufflevector(v, v, 1, 1, 2, 2);
        else
            return __builtin_shufflevector(v, v, 2, 3, 3, 3);
    }
    else
    {
        if constexpr (Part == 0)
            return __builtin_shufflevector(v, v, 0, 0, 0, 1, 1, 1, 2, 2);
        else if constexpr (Part == 1)
            return __builtin_shufflevector(v, v, 2, 3, 3, 3, 4, 4, 4, 5);
        else
            return __builtin_shufflevector(v, v, 5, 5, 6, 6, 6, 7, 7, 7);
    }
}

template <int Part, class V> GF_LANE_INLINE void StretchPart(float* p, V L, V R, V inv)
{
    const V l = PerChannel<Part>(L), r = PerChannel<Part>(R), s = PerChannel<Part>(inv);
    V a;
    std::memcpy(&a, p, sizeof a);
    // Lanes whose width is not above kMinRange (NaN included) keep their value, as StretchOne
    // does. Their infinite or NaN inverse is computed but discarded.
    a = r > kMinRange ? (a - l) * s : a;
    std::memcpy(p, &a, sizeof a);
}

// The stretch of three-channel pixels i0 .. i1 - 1, after the strength's widening of
// their windows (written back to the envelopes) when `Strength` is set.
template <class V, bool Strength>
GF_LANE_INLINE void StretchLanes(float* v, float* lo, float* hi, long long i0, long long i1, float m)
{
    constexpr int N = sizeof(V) / sizeof(float);
    long long i = i0;
    for (; i + N <= i1; i += N)
    {
        V L, U;
        if constexpr (Strength)
            WidenWindowsAt(lo, hi, i, m, L, U);
        else
        {
            std::memcpy(&L, lo + i, sizeof L);
            std::memcpy(&U, hi + i, sizeof U);
        }
        const V R = U - L;
        const V inv = 1.0f / R;
        // p points at the 3 N interleaved floats of these N pixels, which the three parts read at
        // offsets 0, N and 2 N.
        float* p = v + i * 3;
        StretchPart<0>(p, L, R, inv);
        StretchPart<1>(p + N, L, R, inv);
        StretchPart<2>(p + 2 * N, L, R, inv);
    }
    // Leftover pixels go one at a time, widened first, so each one sees the same window as a lane
    // would.
    for (; i < i1; ++i)
    {
        if constexpr (Strength)
            WidenedWindow(lo[i], hi[i], m);
        StretchOne(v + i * 3, 3, lo[i], hi[i]);
    }
}

// The smallest and the largest of each pixel's three channels, for pixels i0 .. i1 - 1:
// channel 0, then each later channel taken when it is larger (for the smallest: when it
// is not at least as large, so a NaN is taken).
GF_LANE_INLINE void ChannelExtremesLanes(const float* rgb, float* lo, float* hi, long long i0, long long i1)
{
    long long i = i0;
    for (; i + 4 <= i1; i += 4)
    {
        gf::algo::VecF4 c[3];
        gf::algo::Deinterleaved3(rgb + i * 3, c);
        gf::algo::VecF4 mn = c[0], mx = c[0];
        for (int k = 1; k < 3; ++k)
        {
            // The minimum takes c[k] whenever c[k] >= mn is false, which includes a NaN. The
            // maximum takes it only when strictly larger. These are the same rules as the scalar
            // loop below and MakeChannelPlane.
            mn = c[k] >= mn ? mn : c[k];
            mx = c[k] > mx ? c[k] : mx;
        }
        std::memcpy(lo + i, &mn, sizeof mn);
        std::memcpy(hi + i, &mx, sizeof mx);
    }
    for (; i < i1; ++i)
    {
        const float* p = rgb + i * 3;
        float mn = p[0], mx = p[0];
        for (int k = 1; k < 3; ++k)
        {
            if (!(p[k] >= mn))
                mn = p[k];
            if (p[k] > mx)
                mx = p[k];
        }
        lo[i] = mn;
        hi[i] = mx;
    }
}
} // namespace

// ln 0.5 (about -0.693), the numerator of every recovery gamma.
CLocalContrast::CLocalContrast() : m_dLnHalf(std::log(0.5))
{
}

void CLocalContrast::SetInput(const BYTE* bgra, int w, int h)
{
    // Planes sized for an earlier image must not survive, so every work plane is dropped and
    // marked dirty.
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
    // A NaN never compares equal, so the second test is what keeps a NaN from being stored.
    // Example: field 10 and value NaN returns false, and the field stays 10.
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
    // The radius sets both the envelope filter (half of it) and the smoothing of the recovery
    // plane, so both are rebuilt.
    if (Change(m_fRadius, radius))
        m_bEnvelopesDirty = m_bRecoveryDirty = 1;
}

void CLocalContrast::SetStrength(float strength)
{
    // The widening is written into the envelopes themselves, so a new strength needs envelopes
    // made afresh.
    if (Change(m_fStrength, strength))
        m_bEnvelopesDirty = 1;
}

void CLocalContrast::SetHaloReduction(float amount)
{
    if (!Change(m_fHaloReduction, amount))
        return;
    // The halo map also decides which envelope filter runs. Freeing it at 0 makes EnvelopeFilters
    // fall back to the plain filter.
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
    // Without both a cell and a redraw callback, progress is silently skipped.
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
    // The luminance stays cached until FreeWork. On a repeated Process it therefore still
    // describes the image as it was before the first stretch.
    if (m_luminance.IsEmpty())
        m_luminance.SetLuminanceFrom(&m_input);
}

void CLocalContrast::MakeHaloMap()
{
    // Built from m_input when not cached; a failed build leaves it empty and the halo map
    // untouched.
    MakeLuminance();
    if (m_luminance.IsEmpty())
        return;
    CPlanarBitmap columns;
    RowDifference(m_luminance, m_halo);
    ColumnDifference(m_luminance, columns);
    m_halo.Add(&columns);
    // Example: with a difference sum of 0.5 and an amount of 1.2, the value is 1 - 0.6 = 0.4.
    // Edges give small values, which slow HaloUpdate, and the clamp keeps every value positive and
    // at most 1.
    m_halo.MulScalar(m_fHaloReduction);
    m_halo.SubtractFromScalar(1.0f);
    m_halo.Clamp(0.001f, 1.0f);
}

void CLocalContrast::Process()
{
    if (m_input.IsEmpty())
        return;
    Progress(0.1);
    // The flag is cleared before the build, so a build that leaves the map empty is retried only
    // through the IsEmpty test.
    if (m_fHaloReduction > 0 && (m_halo.IsEmpty() || m_bHaloDirty))
    {
        m_bHaloDirty = 0;
        MakeHaloMap();
    }
    Progress(0.3);
    // The result is the one-channel halo map, or zeros when none exists. The envelope flags are
    // left untouched for a later run in another mode.
    if (m_nMode == ModeHaloMap)
    {
        if (!m_halo.IsEmpty())
            CPlanarBitmap::CopyFrom(&m_input, &m_halo);
        else
            m_input.Fill(0.0f);
        return;
    }
    // The strength is applied to new envelopes in the same pass as the stretch.
    bool strengthDue = false;
    if (m_bEnvelopesDirty || m_lower.IsEmpty() || m_upper.IsEmpty())
    {
        m_bEnvelopesDirty = 0;
        MakeEnvelopes();
        // Only freshly made envelopes are widened; cached ones already carry the widening. A
        // strength of 1 or more skips it.
        strengthDue = m_fStrength < 1;
    }
    // Envelopes that could not be made (a one-channel input in a channel mode) leave
    // the image as it is.
    if (m_lower.IsEmpty() || m_upper.IsEmpty() || m_lower.GetWidth() != m_input.GetWidth() ||
        m_lower.GetHeight() != m_input.GetHeight())
    {
        // The widening still goes into the envelopes here, so that they hold the same widened
        // values they would have after a completed stretch.
        if (strengthDue)
            ApplyStrength();
        return;
    }
    Progress(0.5);
    // Without recovery, the widening and the stretch share one pass. With recovery, they are
    // separate steps before the gamma pass.
    if (m_fShadowRecovery <= 0 && m_fHighlightRecovery <= 0)
        PlainStretch(strengthDue);
    else
    {
        if (strengthDue)
            ApplyStrength();
        MakeLuminance();
        // The recovery plane is the luminance smoothed once at the full radius; it gives each
        // pixel's local brightness.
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

void CLocalContrast::EnvelopeFilters(float r)
{
    const auto haloFits = [this](const CPlanarBitmap& plane)
    {
        return !m_halo.IsEmpty() && m_halo.GetWidth() == plane.GetWidth() && m_halo.GetHeight() == plane.GetHeight();
    };
    const bool sameSize = m_lower.GetWidth() == m_upper.GetWidth() && m_lower.GetHeight() == m_upper.GetHeight();
    // Both planes go through one filter call only when neither can use the halo map. Otherwise
    // each plane is filtered on its own below.
    if (!m_lower.IsEmpty() && !m_upper.IsEmpty() && sameSize && !haloFits(m_lower))
    {
        // Both envelopes in the same loops: twice the work for every hand-out to the pool.
        const PassPlane both[] = {{m_lower.GetData(), kLowerEnvelope}, {m_upper.GetData(), kUpperEnvelope}};
        PlainEnvelopes(both, 2, m_lower.GetWidth(), m_lower.GetHeight(), r);
        return;
    }
    for (const bool upper : {false, true})
    {
        CPlanarBitmap& plane = upper ? m_upper : m_lower;
        if (plane.IsEmpty())
            continue;
        if (haloFits(plane))
        {
            if (upper)
                HaloEnvelope<true>(plane, m_halo, r);
            else
                HaloEnvelope<false>(plane, m_halo, r);
            continue;
        }
        const PassPlane one = {plane.GetData(), upper ? kUpperEnvelope : kLowerEnvelope};
        PlainEnvelopes(&one, 1, plane.GetWidth(), plane.GetHeight(), r);
    }
}

// The smallest (or largest) of the three channels, in one pass; the same values as
// channel 0 followed by MinWithChannel (MaxWithChannel) with channels 1 and 2.
void CLocalContrast::MakeChannelPlane(CPlanarBitmap& plane, bool maximum)
{
    // A plane that is not three-channel gives no channel plane. MakeRamp then frees its envelope,
    // and Process leaves the image unchanged.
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
    // The pre-smoothing is one Smooth iteration on the channel plane, applied before the envelope
    // filter.
    if (m_fPreSmoothing > 0)
        Smooth(plane, m_fPreSmoothing);
}

// Both channel planes in one pass, then smoothed in shared loops: the values of
// MakeChannelPlane(lower, false) and MakeChannelPlane(upper, true).
void CLocalContrast::MakeChannelPlanes(CPlanarBitmap& lower, CPlanarBitmap& upper)
{
    if (m_input.IsEmpty() || m_input.GetChannels() != 3)
    {
        lower.Free();
        upper.Free();
        return;
    }
    const int w = m_input.GetWidth(), h = m_input.GetHeight();
    lower.Reshape(w, h, 1);
    upper.Reshape(w, h, 1);
    const float* s = m_input.GetData();
    float* lo = lower.GetData();
    float* hi = upper.GetData();
    ForRange(static_cast<long long>(w) * h, 4,
             [&](long long i0, long long i1) { gf::LaneKernel<ChannelExtremesLanes>::Run(s, lo, hi, i0, i1); });
    if (!(m_fPreSmoothing > 0))
        return;
    // Example: a pre-smoothing of 20 gives X = 5 and k = 1/6, so each step is (5 * neighbour +
    // value) / 6, as in Smooth.
    const float X = m_fPreSmoothing * 0.25f;
    const float k = 1.0f / (X + 1.0f);
    const PassPlane both[] = {{lo, kSmooth}, {hi, kSmooth}};
    RowPasses(both, 2, w, h, X, k);
    ColumnPasses(both, 2, w, h, X, k);
}

// The luminance (when not made yet) and both envelopes' starting planes, copies of it,
// in one pass.
void CLocalContrast::MakeLuminanceEnvelopes()
{
    // A cached luminance is reused and only copied, so the input is read only when the luminance
    // is built here.
    const bool fresh = m_luminance.IsEmpty();
    if (fresh && (m_input.IsEmpty() || m_input.GetChannels() != 3))
        return;
    const CPlanarBitmap& shape = fresh ? m_input : m_luminance;
    const int w = shape.GetWidth(), h = shape.GetHeight();
    if (fresh)
        m_luminance.Reshape(w, h, 1);
    m_lower.Reshape(w, h, 1);
    m_upper.Reshape(w, h, 1);
    const float* s = m_input.GetData();
    float* lum = m_luminance.GetData();
    float* lo = m_lower.GetData();
    float* hi = m_upper.GetData();
    ForRange(static_cast<long long>(w) * h, 4,
             [&](long long i0, long long i1)
             {
                 // In pieces that stay in the cache between the writes and the copies.
                 constexpr long long kPiece = 4096;
                 // 4096 floats are 16 KiB per plane, so each piece of luminance is still cached
                 // when it is copied into both envelopes.
                 for (long long a = i0; a < i1; a += kPiece)
                 {
                     const long long n = std::min(kPiece, i1 - a);
                     if (fresh)
                         gf::planar::Luminance(s + a * 3, lum + a, n);
                     std::memcpy(lo + a, lum + a, sizeof(float) * static_cast<size_t>(n));
                     std::memcpy(hi + a, lum + a, sizeof(float) * static_cast<size_t>(n));
                 }
             });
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
    // The band is the rounded radius, held within 1..h. Example: radius 10 and h = 100 take rows
    // 0..9 and 90..99, and row y gets top + y * (bottom - top) / 99.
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
    // Only the two band values are needed, so the channel plane is freed at once rather than kept
    // as work memory.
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
    // The filters work at half the radius. Example: a radius of 10 gives r = 5, so X = 1.25 in the
    // plain filter and X = 0.25 in the halo filter.
    const float r = m_fRadius * 0.5f;
    switch (m_nMode)
    {
    case ModeIntensity:
        MakeLuminanceEnvelopes();
        EnvelopeFilters(r);
        break;
    case ModeChannels:
        m_lower.Free();
        m_upper.Free();
        // Each channel plane is made straight into its envelope.
        MakeChannelPlanes(m_lower, m_upper);
        EnvelopeFilters(r);
        break;
    case ModeRamp:
        MakeRamp(m_lower, false);
        MakeRamp(m_upper, true);
        break;
    // Any other mode leaves the envelopes as they were; Process then checks their size against the
    // input.
    default:
        break;
    }
}

void CLocalContrast::ApplyStrength()
{
    if (m_lower.IsEmpty() || m_upper.IsEmpty() || m_lower.GetSize() != m_upper.GetSize())
        return;
    // Example: a strength of 0.6 gives m = 0.4, so every window narrower than 0.4 is widened to
    // exactly 0.4.
    const float m = 1.0f - m_fStrength;
    float* lo = m_lower.GetData();
    float* hi = m_upper.GetData();
    ForRange(m_lower.GetSize(), 2,
             [&](long long i0, long long i1)
             {
                 gf::WidthKernel<StrengthLanes<gf::algo::VecF4>, StrengthLanes<gf::algo::VecF8>>::Run(lo, hi, i0, i1, m);
             });
}

void CLocalContrast::PlainStretch(bool withStrength)
{
    const int channels = m_input.GetChannels();
    // Images that are not three-channel, or envelopes of unequal size, take the scalar path:
    // widening first, then StretchOne per pixel over all channels.
    if (channels != 3 || m_lower.GetSize() != m_upper.GetSize())
    {
        if (withStrength)
            ApplyStrength();
        ForRange(static_cast<long long>(m_input.GetWidth()) * m_input.GetHeight(), 4,
                 [&](long long i0, long long i1)
                 {
                     for (long long i = i0; i < i1; ++i)
                         StretchOne(m_input.GetData() + i * channels, channels, m_lower.GetData()[i],
                                    m_upper.GetData()[i]);
                 });
        return;
    }
    // The three-channel path widens each window and stretches its pixel in the same pass over the
    // envelopes.
    float* v = m_input.GetData();
    float* lo = m_lower.GetData();
    float* hi = m_upper.GetData();
    const float m = 1.0f - m_fStrength;
    ForRange(static_cast<long long>(m_input.GetWidth()) * m_input.GetHeight(), 4,
             [&](long long i0, long long i1)
             {
                 if (withStrength)
                     gf::WidthKernel<StretchLanes<gf::algo::VecF4, true>, StretchLanes<gf::algo::VecF8, true>>::Run(
                         v, lo, hi, i0, i1, m);
                 else
                     gf::WidthKernel<StretchLanes<gf::algo::VecF4, false>, StretchLanes<gf::algo::VecF8, false>>::Run(
                         v, lo, hi, i0, i1, m);
             });
}

void CLocalContrast::StretchWithRecovery()
{
    // The highlight value is clamped in the member itself, so ln(0.5 + highlights) stays below 0.
    if (m_fHighlightRecovery >= 0.5f)
        m_fHighlightRecovery = 0.49f;
    // Example: shadows 0.2 give gL = ln 0.5 / ln 0.3 ≈ 0.576, and highlights 0.2 give gH = ln 0.5
    // / ln 0.7 ≈ 1.94.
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
                     // When the window is no wider than 1e-6, neither the pixel nor its local
                     // brightness is stretched; the gamma below may still apply.
                     if (static_cast<double>(R) > 1e-6)
                     {
                         const float inv = 1.0f / R;
                         for (int c = 0; c < channels; ++c)
                             p[c] = (p[c] - L) * inv;
                         m = (m - L) * inv;
                     }
                     // ln m must be negative and nonzero, so m at or outside 0..1 skips the gamma.
                     // Channels at or below 0 are also left alone.
                     if (m > 0 && m < 1)
                     {
                         // The gamma that maps the local brightness to 0.5, within gL..gH.
                         const float D = static_cast<float>(lnHalf / static_cast<double>(std::log(m)));
                         // Example: m = 0.25 gives D = 0.5, which is held at gL ≈ 0.576, and a
                         // gamma below 1 brightens the dark area. m = 0.5 gives D = 1, which
                         // leaves the pixel unchanged.
                         const float gamma = D <= gL ? gL : (D >= gH ? gH : D);
                         for (int c = 0; c < channels; ++c)
                             if (p[c] > 0)
                                 p[c] = std::exp(std::log(p[c]) * gamma);
                     }
                 }
             });
}
