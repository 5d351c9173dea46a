#include "imaging/PlanarBitmap.h"

#include "imaging/LanePasses.h"
#include "imaging/SimdLanes.h"
#include "platform/base/Exceptions.h"
#include "platform/base/ImageMemory.h"
#include "platform/base/LargeBlocks.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>


namespace
{
// Runs fn(begin, end) over [0, count) on several threads, in more slices than threads so
// that one thread held up costs the loop a short slice; every use below computes each
// value on its own, so the split never changes a result.
template <class Fn> void ForPlaneRange(long long count, long long workPerItem, Fn&& fn)
{
    gf::ParallelFor(count, gf::SlicesFor(count, gf::algo::ThreadsFor(count * workPerItem)), fn);
}

using gf::planar::kByteToUnit;
using gf::planar::UnitToByte;

constexpr size_t kHugePage = gf::kHugePageBytes;

// Large planes are aligned to and backed by huge pages where the system offers them:
// a 24-megapixel plane otherwise takes tens of thousands of page faults on first touch.
// The values are left undefined.
// The blocks come from the image allocator: a preview re-run asks again for planes of the
// sizes the last run freed, and gets those back instead of fresh pages to fault in.
float* AllocateValues(size_t bytes)
{
    return static_cast<float*>(gf::AllocImageBlock(bytes));
}

size_t ValuesBytes(int w, int h, int channels)
{
    return static_cast<size_t>(w) * static_cast<size_t>(h) * static_cast<size_t>(channels) * sizeof(float);
}

// Zeroes on all cores (which is also where a fresh block's pages are first touched).
void ZeroValues(float* data, size_t count)
{
    BYTE* b = reinterpret_cast<BYTE*>(data);
    const size_t bytes = count * sizeof(float);
    const long long blocks = static_cast<long long>((bytes + kHugePage - 1) / kHugePage);
    gf::ParallelFor(blocks, gf::algo::ThreadsFor(static_cast<long long>(bytes)),
                    [&](long long i0, long long i1)
                    {
                        const size_t from = static_cast<size_t>(i0) * kHugePage;
                        const size_t to = std::min(bytes, static_cast<size_t>(i1) * kHugePage);
                        std::memset(b + from, 0, to - from);
                    });
}

// One buffer row (B,G,R,A bytes) into R, G, B floats: kByteToUnit in lanes (byte *
// (1/255) in double precision, rounded to float), four pixels at a time.
GF_LANE_INLINE void RowFromBGRALanes(const BYTE* src, float* dst, int w)
{
    using gf::algo::VecB16;
    using gf::algo::VecD;
    using gf::algo::VecF4;
    using gf::algo::VecI4;
    const VecB16 z = {};
    int x = 0;
    for (; x + 4 <= w; x += 4, src += 16, dst += 12)
    {
        VecB16 b;
        std::memcpy(&b, src, sizeof b);
        // The bytes of R, G, B of each pixel in turn, widened to ints.
        const VecB16 parts[3] = {
            __builtin_shufflevector(b, z, 2, 16, 16, 16, 1, 16, 16, 16, 0, 16, 16, 16, 6, 16, 16, 16),
            __builtin_shufflevector(b, z, 5, 16, 16, 16, 4, 16, 16, 16, 10, 16, 16, 16, 9, 16, 16, 16),
            __builtin_shufflevector(b, z, 8, 16, 16, 16, 14, 16, 16, 16, 13, 16, 16, 16, 12, 16, 16, 16)};
        for (int i = 0; i < 3; ++i)
        {
            const VecD d = __builtin_convertvector(reinterpret_cast<const VecI4&>(parts[i]), VecD) * (1.0 / 255);
            const VecF4 f = __builtin_convertvector(d, VecF4);
            std::memcpy(dst + i * 4, &f, sizeof f);
        }
    }
    for (; x < w; ++x, src += 4, dst += 3)
    {
        dst[0] = kByteToUnit[src[2]];
        dst[1] = kByteToUnit[src[1]];
        dst[2] = kByteToUnit[src[0]];
    }
}

// UnitToByte of 16 values in lanes.
GF_LANE_INLINE gf::algo::VecB16 UnitsToBytes16(const float* src)
{
    using gf::algo::VecB16;
    using gf::algo::VecD;
    using gf::algo::VecF4;
    using gf::algo::VecI4;
    const VecD zero = {};
    const VecD top = zero + 255.0;
    VecB16 q[4];
    for (int i = 0; i < 4; ++i)
    {
        VecF4 f;
        std::memcpy(&f, src + i * 4, sizeof f);
        VecD d = __builtin_convertvector(f, VecD) * 255.0;
        d = d > zero ? d : zero; // NaN too
        d = d >= top ? top : d;
        const VecI4 ints = __builtin_convertvector(d, VecI4);
        q[i] = reinterpret_cast<const VecB16&>(ints);
    }
    // The low byte of every int, in order.
    const VecB16 lo = __builtin_shufflevector(q[0], q[1], 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    const VecB16 hi = __builtin_shufflevector(q[2], q[3], 0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    return __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
}

// Four pixels of a buffer row `d` with B, G, R from the R, G, B bytes at b[O..O + 11]
// (or the grey bytes at b[O..O + 3]), alpha kept.
template <int O> GF_LANE_INLINE gf::algo::VecB16 PlacedRgb(gf::algo::VecB16 b, gf::algo::VecB16 d)
{
    return __builtin_shufflevector(b, d, O + 2, O + 1, O, 19, O + 5, O + 4, O + 3, 23, O + 8, O + 7, O + 6, 27,
                                   O + 11, O + 10, O + 9, 31);
}
template <int O> GF_LANE_INLINE gf::algo::VecB16 PlacedGrey(gf::algo::VecB16 b, gf::algo::VecB16 d)
{
    return __builtin_shufflevector(b, d, O, O, O, 19, O + 1, O + 1, O + 1, 23, O + 2, O + 2, O + 2, 27, O + 3,
                                   O + 3, O + 3, 31);
}

// One plane row (three channels R, G, B, or one grey) into a buffer row: B, G, R
// written as UnitToByte gives them, alpha kept; sixteen pixels at a time.
GF_LANE_INLINE void RowToBGRALanes(const float* src, BYTE* dst, int w, int channels)
{
    using gf::algo::VecB16;
    int x = 0;
    for (; x + 16 <= w; x += 16, src += 16 * channels, dst += 64)
    {
        VecB16 d[4];
        std::memcpy(d, dst, sizeof d);
        if (channels == 3)
        {
            const VecB16 b0 = UnitsToBytes16(src), b1 = UnitsToBytes16(src + 16), b2 = UnitsToBytes16(src + 32);
            // The bytes of pixels 4..7 and 8..11 moved to the start of a vector.
            const VecB16 t1 = __builtin_shufflevector(b0, b1, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                                      26, 27);
            const VecB16 t2 = __builtin_shufflevector(b1, b2, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                      22, 23);
            d[0] = PlacedRgb<0>(b0, d[0]);
            d[1] = PlacedRgb<0>(t1, d[1]);
            d[2] = PlacedRgb<0>(t2, d[2]);
            d[3] = PlacedRgb<4>(b2, d[3]);
        }
        else
        {
            const VecB16 b = UnitsToBytes16(src);
            d[0] = PlacedGrey<0>(b, d[0]);
            d[1] = PlacedGrey<4>(b, d[1]);
            d[2] = PlacedGrey<8>(b, d[2]);
            d[3] = PlacedGrey<12>(b, d[3]);
        }
        std::memcpy(dst, d, sizeof d);
    }
    for (; x < w; ++x, src += channels, dst += 4)
    {
        if (channels == 3)
        {
            dst[2] = UnitToByte(src[0]);
            dst[1] = UnitToByte(src[1]);
            dst[0] = UnitToByte(src[2]);
        }
        else
            dst[0] = dst[1] = dst[2] = UnitToByte(*src);
    }
}

GF_LANE_INLINE void LuminanceLanes(const float* rgb, float* out, long long count)
{
    long long i = 0;
    for (; i + 4 <= count; i += 4)
    {
        gf::algo::VecF4 c[3];
        gf::algo::Deinterleaved3(rgb + i * 3, c);
        const gf::algo::VecF4 v = c[1] * 0.587f + c[0] * 0.299f + c[2] * 0.114f;
        std::memcpy(out + i, &v, sizeof v);
    }
    for (; i < count; ++i)
    {
        const float* p = rgb + i * 3;
        out[i] = p[1] * 0.587f + p[0] * 0.299f + p[2] * 0.114f;
    }
}

bool SameShape(const CPlanarBitmap& a, const CPlanarBitmap& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetChannels() == b.GetChannels();
}
} // namespace

void gf::planar::Luminance(const float* rgb, float* out, long long count)
{
    gf::LaneKernel<LuminanceLanes>::Run(rgb, out, count);
}

CPlanarBitmap::~CPlanarBitmap()
{
    gf::FreeImageBlock(m_pData, ValuesBytes(m_nWidth, m_nHeight, m_nChannels));
}

void CPlanarBitmap::Free()
{
    gf::FreeImageBlock(m_pData, ValuesBytes(m_nWidth, m_nHeight, m_nChannels));
    m_pData = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
}

void CPlanarBitmap::Create(int w, int h, int channels)
{
    if (Reshape(w, h, channels))
        ZeroValues(m_pData, static_cast<size_t>(GetSize()));
}

bool CPlanarBitmap::Reshape(int w, int h, int channels)
{
    if (m_pData && w == m_nWidth && h == m_nHeight && channels == m_nChannels)
        return true;
    Free();
    m_nChannels = channels;
    if (w <= 0 || h <= 0 || channels <= 0)
        return false;
    const long long count = static_cast<long long>(w) * h * channels;
    if (count > INT_MAX)
        AfxThrowMemoryException();
    m_pData = AllocateValues(static_cast<size_t>(count) * sizeof(float));
    if (!m_pData)
        AfxThrowMemoryException();
    m_nWidth = w;
    m_nHeight = h;
    return true;
}

void CPlanarBitmap::CopyFrom(CPlanarBitmap* dst, const CPlanarBitmap* src)
{
    if (!dst || !src || src->IsEmpty() || dst == src)
        return;
    dst->Reshape(src->m_nWidth, src->m_nHeight, src->m_nChannels);
    std::memcpy(dst->m_pData, src->m_pData, sizeof(float) * static_cast<size_t>(src->GetSize()));
}

void CPlanarBitmap::SetFromBGRA(CPlanarBitmap* plane, const BYTE* bgra, int w, int h)
{
    if (!plane || !bgra)
        return;
    if (!plane->Reshape(w, h, 3))
        return;
    float* data = plane->m_pData;
    ForPlaneRange(h, w,
             [&](long long y0, long long y1)
             {
                 for (long long y = y0; y < y1; ++y)
                     gf::LaneKernel<RowFromBGRALanes>::Run(bgra + static_cast<size_t>(h - 1 - y) * w * 4,
                                                           data + static_cast<size_t>(y) * w * 3, w);
             });
}

void CPlanarBitmap::ToBGRA(BYTE* bgra, int w, int h) const
{
    if (!bgra || !m_pData || w != m_nWidth || h != m_nHeight || (m_nChannels != 1 && m_nChannels != 3))
        return;
    const int channels = m_nChannels;
    ForPlaneRange(h, w,
             [&](long long y0, long long y1)
             {
                 for (long long y = y0; y < y1; ++y)
                     gf::LaneKernel<RowToBGRALanes>::Run(m_pData + static_cast<size_t>(y) * w * channels,
                                                         bgra + static_cast<size_t>(h - 1 - y) * w * 4, w, channels);
             });
}

void CPlanarBitmap::SetLuminanceFrom(const CPlanarBitmap* src)
{
    if (!src || src->IsEmpty() || src->m_nChannels != 3 || src == this)
        return;
    Free();
    Reshape(src->m_nWidth, src->m_nHeight, 1);
    const float* s = src->m_pData;
    float* d = m_pData;
    ForPlaneRange(static_cast<long long>(m_nWidth) * m_nHeight, 4,
             [&](long long i0, long long i1) { gf::planar::Luminance(s + i0 * 3, d + i0, i1 - i0); });
}

void CPlanarBitmap::ExtractChannel(const CPlanarBitmap* src, int channel)
{
    if (!src || src->IsEmpty() || src->m_nChannels != 3 || channel < 0 || channel > 2 || src == this)
        return;
    Reshape(src->m_nWidth, src->m_nHeight, 1);
    const float* s = src->m_pData + channel;
    float* d = m_pData;
    ForPlaneRange(static_cast<long long>(m_nWidth) * m_nHeight, 2,
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                     d[i] = s[i * 3];
             });
}

// Applies fn(value&) to every value, on all cores.
template <class Fn> static void ForEachValue(CPlanarBitmap& plane, Fn fn)
{
    float* d = plane.GetData();
    if (!d)
        return;
    ForPlaneRange(plane.GetSize(), 1,
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                     fn(d[i]);
             });
}

void CPlanarBitmap::Add(const CPlanarBitmap* other)
{
    if (!other || !m_pData || !other->m_pData || !SameShape(*this, *other))
        return;
    const float* s = other->m_pData;
    float* d = m_pData;
    ForPlaneRange(GetSize(), 1,
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                     d[i] += s[i];
             });
}

void CPlanarBitmap::MulScalar(float x)
{
    if (!(x != 1.0f) || x != x)
        return;
    ForEachValue(*this, [x](float& v) { v *= x; });
}

void CPlanarBitmap::SubtractFromScalar(float x)
{
    ForEachValue(*this, [x](float& v) { v = x - v; });
}

void CPlanarBitmap::Fill(float x)
{
    ForEachValue(*this, [x](float& v) { v = x; });
}

void CPlanarBitmap::Clamp(float lo, float hi)
{
    ForEachValue(*this,
                 [lo, hi](float& v)
                 {
                     if (v < lo)
                         v = lo;
                     if (!(v <= hi))
                         v = hi;
                 });
}

// Keeps, per value, the plane's own value or the source channel's, as `takeSource`
// decides; plane one-channel, source three-channel of the same size.
template <class Take> static void CombineChannel(CPlanarBitmap& plane, const CPlanarBitmap* src, int channel,
                                                 Take takeSource)
{
    if (!src || plane.IsEmpty() || src->IsEmpty() || plane.GetChannels() != 1 || src->GetChannels() != 3 ||
        src->GetWidth() != plane.GetWidth() || src->GetHeight() != plane.GetHeight() || channel < 0 || channel > 2)
        return;
    float* d = plane.GetData();
    const float* s = src->GetData() + channel;
    ForPlaneRange(static_cast<long long>(plane.GetWidth()) * plane.GetHeight(), 2,
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                 {
                     const float v = s[i * 3];
                     if (takeSource(v, d[i]))
                         d[i] = v;
                 }
             });
}

void CPlanarBitmap::MaxWithChannel(const CPlanarBitmap* src, int channel)
{
    CombineChannel(*this, src, channel, [](float v, float own) { return v > own; });
}

void CPlanarBitmap::MinWithChannel(const CPlanarBitmap* src, int channel)
{
    CombineChannel(*this, src, channel, [](float v, float own) { return !(v >= own); });
}

// The extreme of a one-channel plane over a rectangle, starting from `start`.
template <class Better> static float RectExtreme(const CPlanarBitmap* plane, const RECT* r, float start, Better better)
{
    float best = start;
    if (!plane || !r || plane->IsEmpty() || r->top >= r->bottom || r->left >= r->right)
        return best;
    for (LONG y = r->top; y < r->bottom; ++y)
    {
        const float* row = plane->GetData() + static_cast<size_t>(y) * plane->GetWidth();
        for (LONG x = r->left; x < r->right; ++x)
            if (better(row[x], best))
                best = row[x];
    }
    return best;
}

float CPlanarBitmap::GetMaxInRect(const CPlanarBitmap* plane, const RECT* r)
{
    return RectExtreme(plane, r, 0.0f, [](float v, float best) { return v > best; });
}

float CPlanarBitmap::GetMinInRect(const CPlanarBitmap* plane, const RECT* r)
{
    return RectExtreme(plane, r, FLT_MAX, [](float v, float best) { return v < best; });
}
