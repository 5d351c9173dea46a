#include "imaging/PlanarBitmap.h"

#include "imaging/LanePasses.h"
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
// Runs fn(begin, end) over [0, count) on several threads; every use below computes
// each value on its own, so the split never changes a result.
template <class Fn> void ForPlaneRange(long long count, long long workPerItem, Fn&& fn)
{
    gf::ParallelFor(count, gf::algo::ThreadsFor(count * workPerItem), fn);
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

bool SameShape(const CPlanarBitmap& a, const CPlanarBitmap& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
           a.GetChannels() == b.GetChannels();
}
} // namespace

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
                 {
                     const BYTE* src = bgra + static_cast<size_t>(h - 1 - y) * w * 4;
                     float* dst = data + static_cast<size_t>(y) * w * 3;
                     for (int x = 0; x < w; ++x, src += 4, dst += 3)
                     {
                         dst[0] = kByteToUnit[src[2]];
                         dst[1] = kByteToUnit[src[1]];
                         dst[2] = kByteToUnit[src[0]];
                     }
                 }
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
                 {
                     const float* src = m_pData + static_cast<size_t>(y) * w * channels;
                     BYTE* dst = bgra + static_cast<size_t>(h - 1 - y) * w * 4;
                     if (channels == 3)
                         for (int x = 0; x < w; ++x, src += 3, dst += 4)
                         {
                             dst[2] = UnitToByte(src[0]);
                             dst[1] = UnitToByte(src[1]);
                             dst[0] = UnitToByte(src[2]);
                         }
                     else
                         for (int x = 0; x < w; ++x, ++src, dst += 4)
                             dst[0] = dst[1] = dst[2] = UnitToByte(*src);
                 }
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
             [&](long long i0, long long i1)
             {
                 for (long long i = i0; i < i1; ++i)
                 {
                     const float* p = s + i * 3;
                     d[i] = p[1] * 0.587f + p[0] * 0.299f + p[2] * 0.114f;
                 }
             });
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
