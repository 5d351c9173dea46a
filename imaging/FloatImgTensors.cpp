// Tensor-driven operations: structure and diffusion tensors, smoothing along a tensor
// field and sharpening by inverse diffusion or a shock filter. Images of depth 1.

#include "imaging/FloatImg.h"
#include "imaging/FloatImgFan.h"
#include "imaging/FloatImgLines.h"
#include "imaging/FloatMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <vector>

namespace
{
// Turns the fan angles, which are in degrees, into radians in BlurTensorField.
constexpr double kPi = 3.14159265358979323846;

// Estimates the thread count from width * height * perPixel. Depth is not counted, which fits
// because the callers here only handle images of depth 1.
int ThreadsForPixels(const CFloatImg& img, long long perPixel = 1)
{
    return gf::algo::ThreadsFor(static_cast<long long>(img.Width()) * img.Height() * perPixel);
}

// The 3 x 3 neighbourhood of (x, y) in one plane, neighbours clamped to the image.
struct Neighbourhood
{
    // The first letter is the x offset and the second the y offset, with p = -1, c = 0 and n = +1.
    // For example, np is (x+1, y-1) and cn is (x, y+1).
    float pp, cp, np, pc, cc, nc, pn, cn, nn; // (x-1|x|x+1, y-1|y|y+1)

    // Off-image neighbours are replaced by the nearest border pixel. At x = 0, pc equals cc, so
    // Ixb() is 0 there. When w = 1, both xm and xp are 0. Needs w and h of at least 1 and (x, y)
    // inside the plane.
    void Load(const float* plane, long long w, long long h, long long x, long long y)
    {
        const long long xm = x > 0 ? x - 1 : 0, xp = x + 1 < w ? x + 1 : w - 1;
        const long long ym = y > 0 ? y - 1 : 0, yp = y + 1 < h ? y + 1 : h - 1;
        const float* rp = plane + ym * w;
        const float* rc = plane + y * w;
        const float* rn = plane + yp * w;
        pp = rp[xm];
        cp = rp[x];
        np = rp[xp];
        pc = rc[xm];
        cc = rc[x];
        nc = rc[xp];
        pn = rn[xm];
        cn = rn[x];
        nn = rn[xp];
    }
    // The same for 0 < x < width - 1 of rows rp, rc, rn (y-1, y, y+1), where nothing clamps.
    void LoadInner(const float* rp, const float* rc, const float* rn, long long x)
    {
        pp = rp[x - 1];
        cp = rp[x];
        np = rp[x + 1];
        pc = rc[x - 1];
        cc = rc[x];
        nc = rc[x + 1];
        pn = rn[x - 1];
        cn = rn[x];
        nn = rn[x + 1];
    }
    // Forward (f) and backward (b) one-sided differences. The second differences Ixx and Iyy are
    // centred on cc.
    float Ixf() const { return nc - cc; }
    float Ixb() const { return cc - pc; }
    float Iyf() const { return cn - cc; }
    float Iyb() const { return cc - cp; }
    float Ixx() const { return nc + pc - 2 * cc; }
    float Iyy() const { return cn + cp - 2 * cc; }
    // The mixed derivative comes from the four diagonal corners. For I = x * y at (0, 0): nn = 1,
    // pp = 1, np = -1, pn = -1, so the result is (1 + 1 + 1 + 1) / 4 = 1.
    float Ixy() const { return (nn + pp - np - pn) / 4; }
};

// Returns 0 when the signs differ or either value is 0; otherwise returns the value with the
// smaller magnitude. For example, Minmod(3, 1) = 1 and Minmod(-2, 5) = 0.
float Minmod(float a, float b)
{
    if (a * b <= 0.0f)
        return 0.0f;
    return std::fabs(a) <= std::fabs(b) ? a : b;
}

// Both comparisons are false for 0 and for NaN, so either input gives 0.
float Sign(float t)
{
    return t > 0.0f ? 1.0f : t < 0.0f ? -1.0f : 0.0f;
}

// Largest |v| over the image; values that are NaN never count.
float MaxAbs(const CFloatImg& img)
{
    // Each of `threads` slices takes a contiguous run of the flat data and keeps its own maximum
    // in part[t]. The slices are then folded serially. An empty image gives 0.
    const long long n = img.Size();
    const int threads = gf::algo::ThreadsFor(n);
    std::vector<float> part(threads, 0.0f);
    gf::ParallelFor(threads, threads,
                    [&](long long t0, long long t1)
                    {
                        for (long long t = t0; t < t1; ++t)
                        {
                            float m = 0.0f;
                            // Slice t covers [n*t/threads, n*(t+1)/threads). For n = 10 and 3
                            // threads that is [0,3), [3,6) and [6,10), so every index is visited
                            // exactly once.
                            for (long long i = n * t / threads; i < n * (t + 1) / threads; ++i)
                            {
                                const float a = std::fabs(img.Data()[i]);
                                // The comparison is false for a NaN value, so NaN never replaces
                                // m.
                                if (a > m)
                                    m = a;
                            }
                            // Each t writes only its own slot of part, so the slices never share
                            // an entry.
                            part[t] = m;
                        }
                    });
    // The per-slice maxima are combined on the calling thread once ParallelFor has returned.
    float m = 0.0f;
    for (float p : part)
        if (p > m)
            m = p;
    return m;
}

// velocity(x, y, c) = fn(i, neighbourhood of (x, y) in channel c), i = y * width + x,
// with the rows split over threads. Pixels off the border skip the clamping.
template <class Fn> void VelocityField(const CFloatImg& img, CFloatImg& velocity, Fn fn)
{
    const long long w = img.Width(), h = img.Height();
    const size_t plane = static_cast<size_t>(w) * h;
    const int channels = img.Channels();
    // Work is split over rows. Each row chunk walks every channel plane, so all channels of one
    // row stay with one call.
    gf::ParallelFor(h, ThreadsForPixels(img, channels),
                    [&](long long y0, long long y1)
                    {
                        for (int c = 0; c < channels; ++c)
                        {
                            const float* src = img.Data() + plane * c;
                            float* out = velocity.Data() + plane * c;
                            for (long long y = y0; y < y1; ++y)
                            {
                                // Offset of row y within a plane. Input and output use the same
                                // offset because velocity has the image's width and height.
                                const size_t row = static_cast<size_t>(y * w);
                                const auto clamped = [&](long long x)
                                {
                                    Neighbourhood N;
                                    N.Load(src, w, h, x, y);
                                    out[row + x] = fn(row + x, N);
                                };
                                // The first and last rows need y clamping. When the width is under
                                // 3, there is no pixel with both x neighbours inside the row, so
                                // every pixel of the row goes through Load's clamping.
                                if (y == 0 || y + 1 >= h || w < 3)
                                {
                                    for (long long x = 0; x < w; ++x)
                                        clamped(x);
                                    continue;
                                }
                                // For an inner row, the rows above and below exist, so raw row
                                // pointers replace the clamped lookups.
                                const float* rc = src + row;
                                const float* rp = rc - w;
                                const float* rn = rc + w;
                                // Only the two end pixels need x clamping. The loop between them
                                // uses unclamped reads.
                                clamped(0);
                                for (long long x = 1; x + 1 < w; ++x)
                                {
                                    Neighbourhood N;
                                    N.LoadInner(rp, rc, rn, x);
                                    out[row + x] = fn(row + x, N);
                                }
                                clamped(w - 1);
                            }
                        }
                    });
}

// Calls fn(i, eigen, xx, xy, yy) for every pixel i of a tensor field whose first three
// planes hold xx, xy and yy, with the pixels split over threads.
template <class Fn> void ForEachEigen(CFloatImg& T, Fn fn)
{
    // The planes are read as the symmetric matrix [xx xy; xy yy]. fn also receives the plane
    // pointers, so it may overwrite pixel i in place. This works because the eigen decomposition
    // for i is computed before fn runs, and each call touches only its own i.
    const size_t plane = static_cast<size_t>(T.Width()) * T.Height();
    float* xx = T.Data();
    float* xy = xx + plane;
    float* yy = xy + plane;
    gf::ParallelFor(static_cast<long long>(plane), ThreadsForPixels(T, 8),
                    [&](long long i0, long long i1)
                    {
                        for (long long i = i0; i < i1; ++i)
                            fn(static_cast<size_t>(i),
                               gf::floatimg::SymmetricEigenOf2x2(xx[i], xy[i], xy[i], yy[i]), xx, xy, yy);
                    });
}

// Sharpen's inverse diffusion on the bytes of 32-bit pixels. For byte values the velocity
// (the clamped 5-point Laplacian) is an exact small integer in floats, so integers give
// the same values. Row k-ranges: bytes 0..3 and the last pixel's take clamped neighbours;
// the bytes between go 16 at a time where SSE2 is there (integer lanes, and IEEE float
// lanes with the scalar operations in the scalar order) with a scalar tail.
struct SharpenByteRows
{
    // On the first row rp points at the row itself, and on the last row rn does, so the clamped
    // term then equals the centre byte.
    const BYTE* rp; // row y - 1, clamped
    const BYTE* rc;
    const BYTE* rn; // row y + 1, clamped
    long long w;

    // rc is the start of row y, with 4 bytes per pixel, so a row spans 4 * width bytes.
    SharpenByteRows(const BYTE* src, long long width, long long h, long long y)
        : rc(src + 4 * width * y), w(width)
    {
        rp = y > 0 ? rc - 4 * w : rc;
        rn = y + 1 < h ? rc + 4 * w : rc;
    }
    // k is a byte index within the row: x = k / 4 is the pixel and c = k % 4 is the byte within
    // it. For example, k = 6 gives pixel 1, byte 2. Left and right neighbours are clamped at the
    // row ends. Every term is a byte, so the result lies in [-1020, 1020].
    int Velocity(long long k) const
    {
        const long long x = k >> 2, c = k & 3;
        const long long xm = x > 0 ? x - 1 : 0, xp = x + 1 < w ? x + 1 : w - 1;
        return 4 * rc[k] - rc[4 * xm + c] - rc[4 * xp + c] - rp[k] - rn[k];
    }
    // The 16-byte blocks cover [4, VectorEnd()); the rest is scalar.
    long long VectorEnd() const
    {
#if defined(__SSE2__)
        // The block range starts after the first pixel and takes only whole 16-byte blocks that
        // end before the last pixel. For w = 10 (40 bytes), (40 - 8) / 16 * 16 = 32, so the blocks
        // cover 4..35 and bytes 36..39 go scalar. For w = 5 the result is 4, so every byte is
        // handled in scalar code.
        return w < 3 ? 4 : 4 + (4 * w - 8) / 16 * 16;
#else
        return 4;
#endif
    }
};

#if defined(__SSE2__)
// 16 bytes from k (at a pixel, off the first and last pixel) and their neighbours,
// widened to 16-bit lanes half by half.
struct SharpenBlock
{
    // c holds the 16 bytes at k. l and r are the same bytes shifted one pixel (4 bytes) left and
    // right, and u and d are the rows above and below. All loads stay inside their rows only
    // because k >= 4 and k + 20 <= the row length, which VectorEnd keeps.
    __m128i c, l, r, u, d;

    SharpenBlock(const SharpenByteRows& rows, long long k)
        : c(Load(rows.rc + k)), l(Load(rows.rc + k - 4)), r(Load(rows.rc + k + 4)), u(Load(rows.rp + k)),
          d(Load(rows.rn + k))
    {
    }
    static __m128i Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    // Zero-extends bytes 0..7 (half 0) or 8..15 (half 1) to eight 16-bit lanes. One half therefore
    // holds two whole pixels.
    static __m128i Widen(__m128i b, int half)
    {
        return half == 0 ? _mm_unpacklo_epi8(b, _mm_setzero_si128()) : _mm_unpackhi_epi8(b, _mm_setzero_si128());
    }
    __m128i Centre(int half) const { return Widen(c, half); }
    // 4 * c - l - r - u - d, within +-1020.
    __m128i Velocity(int half) const
    {
        // A shift left by 2 multiplies by 4. Because |velocity| <= 1020, every 16-bit lane holds
        // the exact value, matching the scalar Velocity.
        const __m128i v = _mm_sub_epi16(_mm_slli_epi16(Widen(c, half), 2), Widen(l, half));
        return _mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(v, Widen(r, half)), Widen(u, half)), Widen(d, half));
    }
};
#endif

// Folds one row into the running minimum and maximum of the colour bytes and the largest
// |velocity|. Byte 3 of each pixel takes no part. The order is: the first pixel in scalar code,
// then the SSE2 blocks, then the scalar tail.
void SharpenRowStats(const SharpenByteRows& r, int& lo, int& hi, int& peak)
{
    const long long stride = 4 * r.w, end = r.VectorEnd();
    const auto scalar = [&](long long k)
    {
        if ((k & 3) == 3)
            return;
        lo = std::min(lo, static_cast<int>(r.rc[k]));
        hi = std::max(hi, static_cast<int>(r.rc[k]));
        peak = std::max(peak, std::abs(r.Velocity(k)));
    };
    // The first pixel needs x clamping, so its bytes always go through the scalar path.
    for (long long k = 0; k < 4 && k < stride; ++k)
        scalar(k);
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // _mm_set_epi16 lists lanes from high to low. Lanes 0..2 and 4..6 (the colour bytes of the two
    // widened pixels) are all ones, and lanes 3 and 7 (byte 3) are zero.
    const __m128i colour = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1); // 16-bit lanes of bytes 0..2
    const __m128i byteMax = _mm_set1_epi16(255);
    // The vector accumulators start from the current scalar values, so merging their lanes at the
    // end keeps what the scalar head has already found.
    __m128i vlo = _mm_set1_epi16(static_cast<short>(lo)), vhi = _mm_set1_epi16(static_cast<short>(hi));
    __m128i vpeak = _mm_set1_epi16(static_cast<short>(peak));
    for (long long k = 4; k < end; k += 16)
    {
        const SharpenBlock b(r, k);
        for (int half = 0; half < 2; ++half)
        {
            const __m128i c = b.Centre(half), v = b.Velocity(half);
            // |v| is computed as max(v, -v). Byte-3 lanes are masked to 0, which cannot raise peak
            // because peak starts at 0 or more.
            const __m128i a = _mm_and_si128(_mm_max_epi16(v, _mm_sub_epi16(zero, v)), colour);
            // Byte-3 lanes are forced to 255 for the minimum and to 0 for the maximum in the next
            // line. This cannot move lo below or hi above what the colour bytes give, since the
            // callers start lo at 255 and hi at 0.
            vlo = _mm_min_epi16(vlo, _mm_or_si128(c, _mm_andnot_si128(colour, byteMax)));
            vhi = _mm_max_epi16(vhi, _mm_and_si128(c, colour));
            vpeak = _mm_max_epi16(vpeak, a);
        }
    }
    // Spills the eight lanes of each accumulator and folds them into the scalar results.
    alignas(16) short lanes[3][8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), vlo);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), vhi);
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), vpeak);
    for (int i = 0; i < 8; ++i)
    {
        lo = std::min(lo, static_cast<int>(lanes[0][i]));
        hi = std::max(hi, static_cast<int>(lanes[1][i]));
        peak = std::max(peak, static_cast<int>(lanes[2][i]));
    }
#endif
    // Handles the bytes after the last whole block, which always include the last pixel whose
    // right neighbour is clamped.
    for (long long k = std::max(end, 4LL); k < stride; ++k)
        scalar(k);
}

// One row of the result: Sharpen's update by velocity * f and limit to [lo, hi], where
// ToBGRA truncates; alpha bytes are copied.
void SharpenRowOut(const SharpenByteRows& r, BYTE* out, float f, float lo, float hi)
{
    // Writes one row of dst. It uses the same three-part split as SharpenRowStats.
    const long long stride = 4 * r.w, end = r.VectorEnd();
    const auto scalar = [&](long long k)
    {
        // Byte 3 of each pixel is copied unchanged.
        if ((k & 3) == 3)
        {
            out[k] = r.rc[k];
            return;
        }
        // Example: c = 100, velocity 20, f = 0.5 gives 110. With lo = 0, c = 10, velocity -40, f =
        // 1 gives -30, which is raised to 0. lo and hi come from byte values, so the truncated
        // result always fits in a byte.
        float v = static_cast<float>(r.rc[k]) + static_cast<float>(r.Velocity(k)) * f;
        // A NaN fails v >= lo and also becomes lo.
        v = !(v >= lo) ? lo : v > hi ? hi : v;
        out[k] = static_cast<BYTE>(static_cast<int>(v));
    };
    for (long long k = 0; k < 4 && k < stride; ++k)
        scalar(k);
#if defined(__SSE2__)
    // The vector path repeats the scalar arithmetic (convert, multiply, then add) in the same
    // order, so each lane rounds as the scalar code does.
    const __m128 vf = _mm_set1_ps(f), vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
    // _mm_set_epi8 lists bytes from high to low, so bytes 3, 7, 11 and 15 are selected. Since k is
    // a multiple of 4, these are the byte-3 positions of the four pixels.
    const __m128i alpha = _mm_set_epi8(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
    for (long long k = 4; k < end; k += 16)
    {
        const SharpenBlock b(r, k);
        __m128i words[2];
        for (int half = 0; half < 2; ++half)
        {
            const __m128i c = b.Centre(half), v = b.Velocity(half);
            // sign is all ones for a negative lane. Unpacking v with it sign-extends to 32 bits,
            // while c is zero-extended.
            const __m128i sign = _mm_srai_epi16(v, 15);
            __m128i ints[2];
            for (int q = 0; q < 2; ++q)
            {
                const __m128i c32 = q == 0 ? _mm_unpacklo_epi16(c, _mm_setzero_si128())
                                           : _mm_unpackhi_epi16(c, _mm_setzero_si128());
                const __m128i v32 = q == 0 ? _mm_unpacklo_epi16(v, sign) : _mm_unpackhi_epi16(v, sign);
                const __m128 u = _mm_add_ps(_mm_cvtepi32_ps(c32), _mm_mul_ps(_mm_cvtepi32_ps(v32), vf));
                // This selects t = (u > hi ? hi : u), then (u >= lo ? t : lo). NaN fails both
                // comparisons and gives lo, as in the scalar ternary. _mm_cvttps_epi32 truncates
                // like static_cast<int>.
                const __m128 above = _mm_cmpgt_ps(u, vhi), inside = _mm_cmpge_ps(u, vlo);
                const __m128 t = _mm_or_ps(_mm_and_ps(above, vhi), _mm_andnot_ps(above, u));
                ints[q] = _mm_cvttps_epi32(_mm_or_ps(_mm_and_ps(inside, t), _mm_andnot_ps(inside, vlo)));
            }
            // The values already lie in [lo, hi] within 0..255, so the saturating packs to 16 bits
            // and then to unsigned bytes leave them unchanged.
            words[half] = _mm_packs_epi32(ints[0], ints[1]);
        }
        const __m128i bytes = _mm_packus_epi16(words[0], words[1]);
        // Byte-3 positions take the source byte from b.c. All other positions take the computed
        // bytes.
        const __m128i kept = _mm_or_si128(_mm_and_si128(alpha, b.c), _mm_andnot_si128(alpha, bytes));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), kept);
    }
#endif
    // The scalar tail starts where the blocks stop, or at 4 when there are none.
    for (long long k = std::max(end, 4LL); k < stride; ++k)
        scalar(k);
}

// Every value limited to [lo, hi]; a value that is not at least lo becomes lo.
void Limit(CFloatImg& img, float lo, float hi)
{
    img.Cut(lo, hi);
}
} // namespace

// Writes a 3-channel field (xx, xy, yy per pixel), summed over all channels. An empty source, or a
// depth above 1, leaves out empty.
void CFloatImg::StructureTensors(CFloatImg& out, int scheme) const
{
    if (IsEmpty() || m_nDepth > 1)
    {
        out = CFloatImg();
        return;
    }
    // When out is the source itself, Assign would replace the data before it is read. The result
    // is therefore built in a temporary and moved in.
    if (&out == this)
    {
        CFloatImg result;
        StructureTensors(result, scheme);
        out = std::move(result);
        return;
    }
    const long long w = m_nWidth, h = m_nHeight;
    const size_t plane = static_cast<size_t>(w) * h;
    // If the allocation fails, out stays empty and nothing is written.
    out.Assign(m_nWidth, m_nHeight, 1, 3);
    if (out.IsEmpty())
        return;
    float* oxx = out.m_pData;
    float* oxy = oxx + plane;
    float* oyy = oxy + plane;
    gf::ParallelFor(h, ThreadsForPixels(*this, m_nChannels),
                    [&](long long y0, long long y1)
                    {
                        for (long long y = y0; y < y1; ++y)
                            for (long long x = 0; x < w; ++x)
                            {
                                const size_t i = static_cast<size_t>(y * w + x);
                                float sxx = 0.0f, sxy = 0.0f, syy = 0.0f;
                                for (int c = 0; c < m_nChannels; ++c)
                                {
                                    Neighbourhood N;
                                    N.Load(m_pData + plane * c, w, h, x, y);
                                    float txx, txy, tyy;
                                    if (scheme == 0)
                                    {
                                        // Scheme 0 uses central differences.
                                        const float ix = (N.nc - N.pc) / 2, iy = (N.cn - N.cp) / 2;
                                        txx = ix * ix;
                                        txy = ix * iy;
                                        tyy = iy * iy;
                                    }
                                    else
                                    {
                                        // Scheme 1's xx equals the squared central difference.
                                        // Scheme 2 averages the squared one-sided differences
                                        // instead. For pc = 0, cc = 1, nc = 4: ixf = 3, ixb = 1,
                                        // so scheme 1 gives 16 / 4 = 4 and scheme 2 gives (9 + 1)
                                        // / 2 = 5.
                                        const float ixf = N.Ixf(), ixb = N.Ixb(), iyf = N.Iyf(),
                                                    iyb = N.Iyb();
                                        // In both one-sided schemes xy averages all four products
                                        // of one-sided x and y differences.
                                        txy = (ixf * iyf + ixf * iyb + ixb * iyf + ixb * iyb) / 4;
                                        if (scheme == 1)
                                        {
                                            const float sx = ixf + ixb, sy = iyf + iyb;
                                            txx = sx * sx / 4;
                                            tyy = sy * sy / 4;
                                        }
                                        else
                                        {
                                            txx = (ixf * ixf + ixb * ixb) / 2;
                                            tyy = (iyf * iyf + iyb * iyb) / 2;
                                        }
                                    }
                                    // Same order of sums as adding channel by channel into out.
                                    sxx = c == 0 ? 0.0f + txx : sxx + txx;
                                    sxy = c == 0 ? 0.0f + txy : sxy + txy;
                                    syy = c == 0 ? 0.0f + tyy : syy + tyy;
                                }
                                // The three planes are written once per pixel, after every channel
                                // has been summed.
                                oxx[i] = sxx;
                                oxy[i] = sxy;
                                oyy[i] = syy;
                            }
                    });
}

// An empty image is returned as it is, and an image of depth above 1 becomes empty. Otherwise the
// image is smoothed, normalised, turned into structure tensors, blurred, and finally replaced by
// the 3-channel diffusion tensor field.
CFloatImg& CFloatImg::DiffusionTensors(float sharpness, float anisotropy, float alpha, float sigma,
                                       bool isSqrt)
{
    if (IsEmpty())
        return *this;
    if (m_nDepth > 1)
    {
        MakeEmpty();
        return *this;
    }
    // p1 is the exponent for the weight along the edge. It is halved when isSqrt is set, and
    // sharpness is floored so p1 stays above 0.
    const float p1 = (isSqrt ? 0.5f : 1.0f) * std::max(sharpness, 0.00001f);
    // p2 grows as anisotropy rises. For sharpness 0.6, anisotropy 0.3 and isSqrt false: p1 = 0.6
    // and p2 is about 0.857.
    const float p2 = p1 / (1.0000001f - anisotropy);
    // The image's own data is blurred and normalised here. It is overwritten by the tensor field
    // at the end.
    Blur(alpha, true);
    Normalize(0.0f, 255.0f);
    CFloatImg T;
    StructureTensors(T, 2);
    if (T.IsEmpty())
    {
        // Without its tensor field the image has no meaning as one: it is left empty.
        MakeEmpty();
        return *this;
    }
    float s = sigma;
    // A negative sigma is read as a percentage of the largest dimension. For sigma -2 on a 400 x
    // 300 image, s = 8.
    if (sigma < 0.0f)
    {
        const float m = static_cast<float>(std::max({T.m_nWidth, T.m_nHeight, T.m_nDepth}));
        s = -(m * sigma) * 0.01f;
    }
    T.BlurXYZ(s, s, s, true);
    ForEachEigen(T,
                 [&](size_t i, const gf::floatimg::Eigen2& e, float* txx, float* txy, float* tyy)
                 {
                     // k is 1 when both eigenvalues are 0 or below, which makes both weights 1.
                     // Larger positive eigenvalues shrink each weight by its own exponent. Each
                     // weight scales the outer product of its eigenvector, and the two products
                     // are summed.
                     const float vx = e.v0x, vy = e.v0y, ux = e.v1x, uy = e.v1y;
                     const float k = 1.0f + std::max(e.l1, 0.0f) + std::max(e.l2, 0.0f);
                     const float wAlong = std::pow(k, -p1), wAcross = std::pow(k, -p2);
                     txx[i] = wAlong * ux * ux + wAcross * vx * vx;
                     txy[i] = wAlong * ux * uy + wAcross * vx * vy;
                     tyy[i] = wAlong * uy * uy + wAcross * vy * vy;
                 });
    *this = std::move(T);
    return *this;
}

CFloatImg CFloatImg::GetDiffusionTensors(float sharpness, float anisotropy, float alpha, float sigma,
                                         bool isSqrt) const
{
    // Works on a copy, so this image keeps its data.
    CFloatImg copy(*this);
    copy.DiffusionTensors(sharpness, anisotropy, alpha, sigma, isSqrt);
    return copy;
}

// Returns unchanged for an empty image, amplitude 0 or below or NaN, negative dl, depth above 1,
// or a field that does not match in size or channel count.
CFloatImg& CFloatImg::BlurTensorField(const CFloatImg& G, float amplitude, float dl, float da,
                                      float gaussPrec, int interpolation, bool fastApprox)
{
    if (IsEmpty() || !(amplitude > 0.0f) || dl < 0.0f || m_nDepth > 1)
        return *this;
    // The field must cover the image; a 6-channel (volume) field contributes its planar
    // part (xx, xy, yy).
    if (G.IsEmpty() || G.m_nWidth != m_nWidth || G.m_nHeight != m_nHeight ||
        (G.m_nChannels != 3 && G.m_nChannels != 6))
        return *this;
    const long long w = m_nWidth, h = m_nHeight;
    // gChannel is the offset between channels of G, which has m_nDepth planes per channel. The xx,
    // xy and yy parts are read from channels 0, 1 and 2, or from 0, 1 and 3 when G has 6 channels.
    const size_t plane = static_cast<size_t>(w) * h, gChannel = plane * G.m_nDepth;
    const float* ga = G.m_pData;
    const float* gb = ga + gChannel;
    const float* gc = ga + gChannel * (G.m_nChannels == 6 ? 3 : 2);
    const int channels = m_nChannels;
    float vmin = 0.0f;
    // The range taken here, before any smoothing, is the range the result is limited to at the
    // end.
    const float vmax = MinMax(vmin);

    // When da > 0, each pixel is averaged along a walk through the field, once per angle of the
    // fan. The mean over the fan is then taken.
    if (da > 0.0f)
    {
        // res sums the per-angle results and starts at 0. W holds, for the current angle, the step
        // vector (planes 0 and 1) and its length (plane 2).
        CFloatImg res(m_nWidth, m_nHeight, 1, channels, 0.0f);
        CFloatImg W(m_nWidth, m_nHeight, 1, 3);
        if (res.IsEmpty() || W.IsEmpty())
            return *this;
        float* w0 = W.m_pData;
        float* w1 = w0 + plane;
        float* w2 = w1 + plane;
        const float rate = std::sqrt(2.0f * amplitude);
        const std::vector<float> angles = gf::floatimg::FanAngles(da);
        const int threads = ThreadsForPixels(*this, 16);
        // Each row slice t has its own run of `channels` accumulators.
        std::vector<float> accAll(static_cast<size_t>(threads) * channels);
        for (const float theta : angles)
        {
            // The fan angles are in degrees.
            const float r = static_cast<float>(theta * kPi / 180.0);
            const float cx = std::cos(r), cy = std::sin(r);
            gf::ParallelFor(static_cast<long long>(plane), threads,
                            [&](long long i0, long long i1)
                            {
                                for (long long i = i0; i < i1; ++i)
                                {
                                    const float a = ga[i], b = gb[i], c = gc[i];
                                    // (u, v) is the field applied to the unit vector (cos, sin).
                                    // w0 and w1 store it rescaled to length dl, and w2 stores its
                                    // original length. The added constant keeps n above 0, so the
                                    // division never divides by zero.
                                    const float u = a * cx + b * cy, v = b * cx + c * cy;
                                    const float n = static_cast<float>(
                                        std::sqrt(static_cast<double>(u * u + v * v) + 0.00001));
                                    w0[i] = u * dl / n;
                                    w1[i] = v * dl / n;
                                    w2[i] = n;
                                }
                            });
            // A walk stops once it leaves [0, w-1] x [0, h-1] or reaches `length`.
            const float maxX = static_cast<float>(w - 1), maxY = static_cast<float>(h - 1);
            const bool fastNearest3 = interpolation == 0 && fastApprox && channels == 3;
            const float* c0 = m_pData;
            const float* c1 = c0 + plane;
            const float* c2 = c1 + plane;
            gf::ParallelFor(
                threads, threads,
                [&](long long t0, long long t1)
                {
                    for (long long t = t0; t < t1; ++t)
                    {
                        float* acc = accAll.data() + t * channels;
                        for (long long y = h * t / threads; y < h * (t + 1) / threads; ++y)
                            for (long long x = 0; x < w; ++x)
                            {
                                const size_t i = static_cast<size_t>(y * w + x);
                                std::fill(acc, acc + channels, 0.0f);
                                // The walk length and the Gaussian width both scale with the
                                // field's length at the start pixel and with sqrt(2 * amplitude).
                                const float fs = w2[i] * rate;
                                const float fs2 = 2 * fs * fs;
                                const float length = gaussPrec * fs;
                                float S = 0.0f, X = static_cast<float>(x), Y = static_cast<float>(y),
                                      l = 0.0f;
                                // With nearest sampling, fastApprox and three channels, every
                                // weight is 1, so the same walk runs with sums kept in registers.
                                if (fastNearest3)
                                {
                                    // The usual case, with the same sums kept in registers.
                                    float a0 = 0.0f, a1 = 0.0f, a2 = 0.0f;
                                    while (l < length && X >= 0.0f && X <= maxX && Y >= 0.0f && Y <= maxY)
                                    {
                                        // X and Y are at least 0 here, so adding 0.5 and
                                        // truncating rounds to the nearest pixel. For example, X =
                                        // 2.6 gives pixel 3.
                                        const long long px = static_cast<long long>(X + 0.5f);
                                        const long long py = static_cast<long long>(Y + 0.5f);
                                        const size_t j = static_cast<size_t>(py * w + px);
                                        a0 += c0[j];
                                        a1 += c1[j];
                                        a2 += c2[j];
                                        S += 1.0f;
                                        X += w0[j];
                                        Y += w1[j];
                                        l += dl;
                                    }
                                    acc[0] = a0;
                                    acc[1] = a1;
                                    acc[2] = a2;
                                }
                                // When the fast loop ran, its exit condition already holds, and
                                // !fastNearest3 also keeps this loop from running.
                                while (!fastNearest3 &&
                                       (l < length && X >= 0.0f && X <= maxX && Y >= 0.0f && Y <= maxY))
                                {
                                    float su, sv;
                                    // The weight decays with the distance walked as exp(-l^2 / (2
                                    // fs^2)). It is 1 under fastApprox.
                                    const float wgt = fastApprox ? 1.0f : std::exp(-l * l / fs2);
                                    if (interpolation == 0)
                                    {
                                        const long long px = static_cast<long long>(X + 0.5f);
                                        const long long py = static_cast<long long>(Y + 0.5f);
                                        const size_t j = static_cast<size_t>(py * w + px);
                                        su = w0[j];
                                        sv = w1[j];
                                        for (int k = 0; k < channels; ++k)
                                        {
                                            const float sample = m_pData[j + plane * k];
                                            acc[k] += fastApprox ? sample : wgt * sample;
                                        }
                                    }
                                    else
                                    {
                                        // Interpolation 1 takes the step at the current point. Any
                                        // other non-zero value first steps half way and then takes
                                        // the step found at that midpoint.
                                        if (interpolation == 1)
                                        {
                                            su = W.LinearAtXY(X, Y, 0, 0);
                                            sv = W.LinearAtXY(X, Y, 0, 1);
                                        }
                                        else
                                        {
                                            const float mx = X + 0.5f * W.LinearAtXY(X, Y, 0, 0);
                                            const float my = Y + 0.5f * W.LinearAtXY(X, Y, 0, 1);
                                            su = W.LinearAtXY(mx, my, 0, 0);
                                            sv = W.LinearAtXY(mx, my, 0, 1);
                                        }
                                        for (int k = 0; k < channels; ++k)
                                        {
                                            const float sample = LinearAtXY(X, Y, 0, k);
                                            acc[k] += fastApprox ? sample : wgt * sample;
                                        }
                                    }
                                    S += wgt;
                                    X += su;
                                    Y += sv;
                                    l += dl;
                                }
                                // Adds the weighted mean along the walk. When no sample was taken
                                // (S = 0, for example when length is 0 or below), the pixel itself
                                // is added instead.
                                for (int k = 0; k < channels; ++k)
                                    res.m_pData[i + plane * k] +=
                                        S > 0.0f ? acc[k] / S : m_pData[i + plane * k];
                            }
                    }
                });
        }
        // res holds one mean per angle, so dividing by the angle count gives the average over the
        // fan.
        const float fN = static_cast<float>(angles.size());
        const unsigned count = Size();
        for (unsigned i = 0; i < count; ++i)
            m_pData[i] = res.m_pData[i] / fN;
        Limit(*this, vmin, vmax);
        return *this;
    }

    // Iterated oriented Laplacians.
    CFloatImg velocity(m_nWidth, m_nHeight, 1, channels);
    if (velocity.IsEmpty())
        return *this;
    // amplitude is truncated to a whole number of steps. For example, 2.7 gives 2.
    const int iterations = static_cast<int>(amplitude);
    for (int it = 0; it < iterations; ++it)
    {
        // The velocity is the field contracted with the Hessian: xx * Ixx + 2 * xy * Ixy + yy *
        // Iyy.
        VelocityField(*this, velocity,
                      [&](size_t i, const Neighbourhood& N)
                      { return ga[i] * N.Ixx() + 2 * gb[i] * N.Ixy() + gc[i] * N.Iyy(); });
        // Scaling by dl / max|velocity| makes the largest change in each step exactly dl. When the
        // velocity is all zero, that step leaves the image as it is.
        const float m = MaxAbs(velocity);
        if (m > 0.0f)
        {
            const float f = dl / m;
            const unsigned count = Size();
            for (unsigned i = 0; i < count; ++i)
                m_pData[i] += velocity.m_pData[i] * f;
        }
    }
    return *this;
}

// The diffusion tensors use the square-root exponents unless interpolation is 3. The interpolation
// value 3 also reaches BlurTensorField's midpoint branch.
CFloatImg& CFloatImg::BlurAnisotropic(float amplitude, float sharpness, float anisotropy, float alpha,
                                      float sigma, float dl, float da, float gaussPrec, int interpolation,
                                      bool fastApprox)
{
    if (IsEmpty())
        return *this;
    const CFloatImg G = GetDiffusionTensors(sharpness, anisotropy, alpha, sigma, interpolation != 3);
    return BlurTensorField(G, amplitude, dl, da, gaussPrec, interpolation, fastApprox);
}

// Adds amplitude times a normalised velocity, either a shock-filter term or the inverse of the
// 5-point Laplacian. The result is then limited to the original range of values.
CFloatImg& CFloatImg::Sharpen(float amplitude, bool shock, float edge, float alpha, float sigma)
{
    if (IsEmpty() || m_nDepth > 1)
        return *this;
    float vmin = 0.0f;
    const float vmax = MinMax(vmin);
    CFloatImg velocity(m_nWidth, m_nHeight, 1, m_nChannels);
    if (velocity.IsEmpty())
        return *this;
    const size_t plane = static_cast<size_t>(m_nWidth) * m_nHeight;
    // In the shock mode, the direction and strength come from scheme-2 structure tensors, taken
    // from a blurred copy when alpha > 0.
    if (shock)
    {
        CFloatImg G;
        if (alpha > 0.0f)
            GetBlur(alpha, true).StructureTensors(G, 2);
        else
            StructureTensors(G, 2);
        if (G.IsEmpty())
            return *this;
        if (sigma > 0.0f)
            G.BlurXYZ(sigma, sigma, sigma, true);
        // Per pixel: the direction (u, v) across the edge and the edge strength.
        ForEachEigen(G,
                     [&](size_t i, const gf::floatimg::Eigen2& e, float* gu, float* gv, float* gamp)
                     {
                         // The three tensor planes are overwritten in place with u, v and the edge
                         // strength. gamp is 0 where both eigenvalues are 0 or below. It rises
                         // with them when edge > 0. For example, l1 + l2 = 3 with edge = 2 gives 1
                         // - 4^-1 = 0.75.
                         const float l1 = std::max(e.l1, 0.0f), l2 = std::max(e.l2, 0.0f);
                         gu[i] = e.v0x;
                         gv[i] = e.v0y;
                         gamp[i] = 1.0f - std::pow(1.0f + l1 + l2, -edge / 2);
                     });
        const float* gu = G.m_pData;
        const float* gv = gu + plane;
        const float* gamp = gv + plane;
        VelocityField(*this, velocity,
                      [&](size_t i, const Neighbourhood& N)
                      {
                          const float u = gu[i], v = gv[i];
                          // itt is the second derivative along (u, v). it is the first derivative
                          // along it, built from minmod-limited one-sided differences, so it is 0
                          // at a local extreme.
                          const float itt = u * u * N.Ixx() + v * v * N.Iyy() + 2 * u * v * N.Ixy();
                          const float it = u * Minmod(N.Ixf(), N.Ixb()) + v * Minmod(N.Iyf(), N.Iyb());
                          // Moves each pixel by |it| against the sign of itt, scaled by the edge
                          // strength. The shock step is therefore 0 where gamp is 0.
                          return -gamp[i] * Sign(itt) * std::fabs(it);
                      });
    }
    else
    {
        // 4 * centre minus the four neighbours is positive where a pixel is above its neighbours'
        // mean, so adding it widens local contrast.
        VelocityField(*this, velocity,
                      [](size_t, const Neighbourhood& N) { return 4 * N.cc - N.pc - N.nc - N.cp - N.cn; });
    }
    const float m = MaxAbs(velocity);
    // A velocity that is all zero, or NaN, leaves the image unchanged.
    if (!(m > 0.0f))
        return *this;
    // After this scaling the largest change to any value is amplitude.
    const float f = amplitude / m;
    const long long count = Size();
    gf::ParallelFor(count, gf::algo::ThreadsFor(count),
                    [&](long long i0, long long i1)
                    {
                        for (long long i = i0; i < i1; ++i)
                            m_pData[i] += velocity.m_pData[i] * f;
                    });
    Limit(*this, vmin, vmax);
    return *this;
}

// A byte version of the non-shock Sharpen for 4-byte pixels. Bytes 0..2 of each pixel are the
// channels, and byte 3 is copied. Stats come first, then the update. Both passes read only src.
void CFloatImg::SharpenBGRA(const BYTE* src, BYTE* dst, int width, int height, float amplitude)
{
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0)
        return;
    const long long w = width, h = height, stride = 4 * w;
    // Bytes 0..2 are the values handled, hence 3 per pixel.
    const int threads = gf::algo::ThreadsFor(3 * w * h);
    // The range of bytes 0..2 and the largest |velocity|, per slice of rows.
    std::vector<int> lows(threads, 255), highs(threads, 0), peaks(threads, 0);
    // Slice t takes rows [h*t/threads, h*(t+1)/threads) and updates only lows[t], highs[t] and
    // peaks[t].
    gf::ParallelFor(threads, threads,
                    [&](long long t0, long long t1)
                    {
                        for (long long t = t0; t < t1; ++t)
                            for (long long y = h * t / threads; y < h * (t + 1) / threads; ++y)
                                SharpenRowStats(SharpenByteRows(src, w, h, y), lows[t], highs[t], peaks[t]);
                    });
    // When the velocity is 0 everywhere, the update adds nothing, so src is copied unchanged.
    const int peak = *std::max_element(peaks.begin(), peaks.end());
    if (peak == 0)
    {
        std::memcpy(dst, src, static_cast<size_t>(stride * h));
        return;
    }
    // The limits are the range of bytes 0..2 over the whole image, as in Sharpen's limit to the
    // original range.
    const float lo = static_cast<float>(*std::min_element(lows.begin(), lows.end()));
    const float hi = static_cast<float>(*std::max_element(highs.begin(), highs.end()));
    // As in Sharpen, the largest change to any byte before limiting is amplitude.
    const float f = amplitude / static_cast<float>(peak);
    // Each row is written from src alone, so the row split does not change the result.
    gf::ParallelFor(h, threads,
                    [&](long long y0, long long y1)
                    {
                        for (long long y = y0; y < y1; ++y)
                            SharpenRowOut(SharpenByteRows(src, w, h, y), dst + stride * y, f, lo, hi);
                    });
}
