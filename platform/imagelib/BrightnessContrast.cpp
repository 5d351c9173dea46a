// Brightness and contrast through a lookup table: per channel (256 entries) or as a
// luminance shift (one entry per value of R + 2G + B).

// Vectors pass by value only into always-inlined helpers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

#include "platform/base/SimdDispatch.h"
#include "platform/imagelib/ByteTables.h"
#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>
#include <cstring>
#if defined(GF_LANES_AVX2)
#include <immintrin.h>
#endif

using namespace gf::filters;

namespace
{

// The tone curve on 0..1.
struct ToneCurve
{
    double brightness, slope, pivot;

    double operator()(double v) const
    {
        v = brightness < 0 ? v * (1.0 + brightness) : v + (1.0 - v) * brightness;
        return (v - pivot) * slope + pivot;
    }
};

inline int RoundToInt(double v)
{
    v = std::clamp(v, -4096.0, 4096.0);
    return int(std::floor(v + 0.5));
}

// The luminance shift on a run of four-byte pixels: each colour byte becomes
// ClampByte(byte + shift[R + 2G + B]) and the fourth byte stays. Returns how many pixels
// it did; the caller does the rest. The shifts are exact in 32-bit lanes, so every form
// gives the bytes of the scalar loop.
#if defined(GF_LANES_AVX2)
__attribute__((target("avx2"))) int LuminanceRun4Avx2(BYTE* p, int width, const int* shift)
{
    const __m256i low = _mm256_set1_epi32(0xFF), zero = _mm256_setzero_si256(),
                  alpha = _mm256_set1_epi32(int(0xFF000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        __m256i* at = reinterpret_cast<__m256i*>(p + size_t(x) * 4);
        const __m256i v = _mm256_loadu_si256(at);
        const __m256i c0 = _mm256_and_si256(v, low), c1 = _mm256_and_si256(_mm256_srli_epi32(v, 8), low),
                      c2 = _mm256_and_si256(_mm256_srli_epi32(v, 16), low);
        const __m256i s = _mm256_add_epi32(_mm256_add_epi32(c0, c2), _mm256_add_epi32(c1, c1));
        const __m256i d = _mm256_i32gather_epi32(shift, s, 4);
        const __m256i o0 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(c0, d), zero), low),
                      o1 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(c1, d), zero), low),
                      o2 = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(c2, d), zero), low);
        const __m256i out =
            _mm256_or_si256(_mm256_or_si256(o0, _mm256_slli_epi32(o1, 8)),
                            _mm256_or_si256(_mm256_slli_epi32(o2, 16), _mm256_and_si256(v, alpha)));
        _mm256_storeu_si256(at, out);
    }
    return x;
}

// The lane arithmetic as vector expressions (the unmasked AVX-512 intrinsics trip a
// false uninitialised-value warning in GCC 12); only the gather is an intrinsic.
typedef int Int32x16 __attribute__((vector_size(64)));

GF_AVX512_TARGET int LuminanceRun4Avx512(BYTE* p, int width, const int* shift)
{
    const Int32x16 low = Int32x16{} + 0xFF, zero = Int32x16{};
    int x = 0;
    for (; x + 16 <= width; x += 16)
    {
        BYTE* at = p + size_t(x) * 4;
        Int32x16 v;
        std::memcpy(&v, at, sizeof v);
        const Int32x16 c0 = v & low, c1 = v >> 8 & low, c2 = v >> 16 & low;
        const Int32x16 s = c0 + c2 + (c1 << 1);
        const Int32x16 d =
            Int32x16(_mm512_mask_i32gather_epi32(__m512i(zero), __mmask16(0xFFFF), __m512i(s), shift, 4));
        Int32x16 o0 = c0 + d, o1 = c1 + d, o2 = c2 + d;
        o0 = o0 < zero ? zero : (o0 > low ? low : o0);
        o1 = o1 < zero ? zero : (o1 > low ? low : o1);
        o2 = o2 < zero ? zero : (o2 > low ? low : o2);
        const Int32x16 out = o0 | o1 << 8 | o2 << 16 | (v & ~(Int32x16{} + 0x00FFFFFF));
        std::memcpy(at, &out, sizeof out);
    }
    return x;
}
#endif

int LuminanceRun4(BYTE* p, int width, const int* shift, bool wide)
{
#if defined(GF_LANES_AVX2)
    if (wide)
        return LuminanceRun4Avx512(p, width, shift);
    if (gf::ActiveSimdLevel() == gf::SimdLevel::Avx2)
        return LuminanceRun4Avx2(p, width, shift);
#endif
    (void)p, (void)width, (void)shift, (void)wide;
    return 0;
}

} // namespace

BOOL _is5_AdjustBrightnessContrast2(BYTE* pImage, int width, int height, int bytesPerPixel, int rowBytes,
                                    double brightness, double contrast, double pivot, UINT32 mode)
{
    if (!CheckBuffer(pImage, width, height, bytesPerPixel, rowBytes))
        return FALSE;
    if (!(brightness == brightness) || !(contrast == contrast) || !(pivot == pivot) ||
        (mode & (IS_BC_CHANNELS | IS_BC_LUMINANCE)) == 0 ||
        (mode & ~UINT32(IS_BC_CHANNELS | IS_BC_LUMINANCE)))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    ToneCurve curve;
    curve.brightness = std::clamp(brightness, -1.0, 1.0);
    const double c = std::clamp(contrast, -1.0, 1.0);
    // tan(pi/4) is not exactly 1 in floating point; contrast 0 must be exact.
    curve.slope = c == 0.0 ? 1.0 : std::tan((c + 1.0) * M_PI / 4.0);
    curve.pivot = std::clamp(pivot, 0.0, 1.0);

    const int colours = bytesPerPixel >= 3 ? 3 : 1;
    const bool luminance = (mode & IS_BC_LUMINANCE) && colours == 3;
    return Guarded(
        [&]
        {
            BYTE table[256];
            int shift[1021];
            if (luminance)
            {
                // Luminance (R + 2G + B) / 4 is symmetric in the first and third byte, so the
                // result does not depend on the pixel's byte order.
                for (int s = 0; s <= 1020; ++s)
                    shift[s] = RoundToInt(curve(s / 1020.0) * 255.0 - s / 4.0);
            }
            else
            {
                for (int v = 0; v < 256; ++v)
                    table[v] = ClampByte(RoundToInt(curve(v / 255.0) * 255.0));
            }
            const int bpp = bytesPerPixel;
            if (!luminance && colours == 3 && rowBytes == width * bpp)
            {
                ApplyByteTables(pImage, pImage, size_t(width) * height, bpp, table, table, table);
                return true;
            }
            const bool wide = gf::Avx512LanesActive();
            const int bands = BandCount(height, 64, double(width) * height * bpp);
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                for (int y = y0; y < y1; ++y)
                                {
                                    BYTE* p = pImage + size_t(y) * rowBytes;
                                    if (luminance)
                                    {
                                        const int done = bpp == 4 ? LuminanceRun4(p, width, shift, wide) : 0;
                                        p += size_t(done) * bpp;
                                        for (int x = done; x < width; ++x, p += bpp)
                                        {
                                            const int d = shift[p[0] + 2 * p[1] + p[2]];
                                            p[0] = ClampByte(p[0] + d);
                                            p[1] = ClampByte(p[1] + d);
                                            p[2] = ClampByte(p[2] + d);
                                        }
                                    }
                                    else
                                    {
                                        for (int x = 0; x < width; ++x, p += bpp)
                                            for (int k = 0; k < colours; ++k)
                                                p[k] = table[p[k]];
                                    }
                                }
                            });
            return true;
        });
}
