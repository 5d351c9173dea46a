#include "platform/imagelib/TiffRows.h"

#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gf::imagelib::tiffread::rows
{
void NarrowSamples(const BYTE* in, BYTE* out, size_t n)
{
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i k = _mm_set1_epi16(short(65281)), half = _mm_set1_epi16(128);
    for (; i + 16 <= n; i += 16)
    {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * i + 16));
        a = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(a, k), half), 8);
        b = _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(b, k), half), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n; ++i)
        out[i] = To8Bits(Wide(in, i));
}

namespace
{
// `n` pixels of 8-bit samples, `Spp` of them a pixel, as `OutBytes` a pixel: R, G, B and
// the alpha, or 255 where there is none.
template <unsigned Spp, unsigned OutBytes> void ReshapeRow(const BYTE* in, BYTE* out, uint32_t n)
{
    if constexpr (Spp == OutBytes)
        std::memcpy(out, in, size_t(n) * OutBytes);
    else
    {
        if (n == 0)
            return;
        // Four bytes a step; the byte past each pixel is the next one's first, and the last
        // pixel is copied alone, so that nothing past either row is touched.
        for (uint32_t x = 0; x + 1 < n; ++x)
        {
            std::memcpy(out + OutBytes * uint64_t(x), in + Spp * uint64_t(x), 4);
            if constexpr (OutBytes == 4)
                out[4 * uint64_t(x) + 3] = 255;
        }
        const uint64_t last = n - 1;
        std::memcpy(out + OutBytes * last, in + Spp * last, 3);
        if constexpr (OutBytes == 4)
            out[4 * last + 3] = 255;
    }
}

// A row of `w` RGB or RGBA pixels (`Spp` samples of 8 or 16 bits) as 8-bit R, G, B and,
// with four bytes out, the alpha or 255. Wide samples are narrowed a run of pixels at a
// time into a buffer on the stack.
template <unsigned Spp, unsigned OutBytes, bool Wide16> void RgbRow(const BYTE* in, BYTE* out, uint32_t w)
{
    if constexpr (!Wide16)
        ReshapeRow<Spp, OutBytes>(in, out, w);
    else if constexpr (Spp == OutBytes)
        NarrowSamples(in, out, size_t(w) * Spp);
    else
    {
        constexpr uint32_t kRun = 1024;
        BYTE narrow[kRun * Spp];
        for (uint32_t x = 0; x < w; x += kRun)
        {
            const uint32_t n = std::min(kRun, w - x);
            NarrowSamples(in + 2 * Spp * uint64_t(x), narrow, size_t(n) * Spp);
            ReshapeRow<Spp, OutBytes>(narrow, out + OutBytes * uint64_t(x), n);
        }
    }
}

} // namespace

RowConverter RgbRowFor(unsigned spp, unsigned outBytes, bool wide)
{
    if (wide)
        return spp == 3 ? (outBytes == 3 ? RgbRow<3, 3, true> : RgbRow<3, 4, true>)
                        : (outBytes == 3 ? RgbRow<4, 3, true> : RgbRow<4, 4, true>);
    return spp == 3 ? (outBytes == 3 ? RgbRow<3, 3, false> : RgbRow<3, 4, false>)
                    : (outBytes == 3 ? RgbRow<4, 3, false> : RgbRow<4, 4, false>);
}

} // namespace gf::imagelib::tiffread::rows
