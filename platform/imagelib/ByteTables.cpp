#include "platform/imagelib/ByteTables.h"

#include "platform/base/Parallel.h"
#include "platform/base/Simd.h"

#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define GF_BYTE_TABLES_VBMI 1
#endif

namespace gf::filters
{
namespace
{
// Pixels below this stay on the calling thread: the pass is a few nanoseconds a pixel.
constexpr double kMinPixelsForThreads = 1 << 17;

void TablesScalar(const BYTE* src, BYTE* dst, size_t count, int bpp, const BYTE* t0, const BYTE* t1,
                  const BYTE* t2)
{
    if (bpp == 4)
    {
        // A pixel word in, a pixel word out (bytes 0, 1, 2, 3 from the low byte up).
        for (size_t i = 0; i < count; ++i)
        {
            UINT32 w;
            std::memcpy(&w, src + i * 4, 4);
            const UINT32 out =
                t0[w & 0xFF] | UINT32(t1[w >> 8 & 0xFF]) << 8 | UINT32(t2[w >> 16 & 0xFF]) << 16 | (w & 0xFF000000u);
            std::memcpy(dst + i * 4, &out, 4);
        }
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const BYTE* s = src + i * 3;
        BYTE* d = dst + i * 3;
        const BYTE a = t0[s[0]], b = t1[s[1]], c = t2[s[2]];
        d[0] = a;
        d[1] = b;
        d[2] = c;
    }
}

#if defined(GF_BYTE_TABLES_VBMI)
#define GF_VBMI_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// One 256-entry table as four registers; a lookup of 64 bytes is two two-table
// permutes and a blend on the index's top bit.
struct ZTable
{
    __m512i q0, q1, q2, q3;
};

GF_VBMI_TARGET inline ZTable LoadTable(const BYTE* t)
{
    return {_mm512_loadu_si512(t), _mm512_loadu_si512(t + 64), _mm512_loadu_si512(t + 128),
            _mm512_loadu_si512(t + 192)};
}

GF_VBMI_TARGET inline __m512i Lookup(const ZTable& t, __m512i idx)
{
    const __m512i lo = _mm512_permutex2var_epi8(t.q0, idx, t.q1);
    const __m512i hi = _mm512_permutex2var_epi8(t.q2, idx, t.q3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

// The bytes of a 64-byte block that belong to channel c when the block starts at
// channel `phase` (pixels of `bpp` bytes).
inline __mmask64 ChannelMask(int bpp, int phase, int c)
{
    __mmask64 m = 0;
    for (int i = 0; i < 64; ++i)
        if ((i + phase) % bpp == c)
            m |= __mmask64(1) << i;
    return m;
}

// Returns how many whole pixels it mapped; the caller does the rest.
GF_VBMI_TARGET size_t TablesVbmi(const BYTE* src, BYTE* dst, size_t count, int bpp, const BYTE* t0,
                                 const BYTE* t1, const BYTE* t2)
{
    const size_t bytes = count * bpp;
    const ZTable z0 = LoadTable(t0), z1 = LoadTable(t1), z2 = LoadTable(t2);
    // A block of 64 bytes starts at channel (block x 64) mod bpp: always 0 for four bytes a
    // pixel, cycling 0, 1, 2 for three.
    __mmask64 masks[3][3];
    const int phases = bpp == 4 ? 1 : 3;
    for (int p = 0; p < phases; ++p)
        for (int c = 0; c < 3; ++c)
            masks[p][c] = ChannelMask(bpp, p, c);
    // Whole pixels only, so that the caller's tail never maps a byte twice in place: for
    // three bytes a pixel, runs of three blocks.
    const size_t span = bpp == 4 ? 64 : 192;
    const size_t end = bytes / span * span;
    size_t at = 0;
    int phase = 0;
    for (; at < end; at += 64)
    {
        const __m512i v = _mm512_loadu_si512(src + at);
        __m512i out = v;
        out = _mm512_mask_mov_epi8(out, masks[phase][0], Lookup(z0, v));
        out = _mm512_mask_mov_epi8(out, masks[phase][1], Lookup(z1, v));
        out = _mm512_mask_mov_epi8(out, masks[phase][2], Lookup(z2, v));
        _mm512_storeu_si512(dst + at, out);
        if (phases == 3)
            phase = phase == 2 ? 0 : phase + 1;
    }
    return at / bpp;
}
#endif

void TablesSpan(const BYTE* src, BYTE* dst, size_t count, int bpp, const BYTE* t0, const BYTE* t1,
                const BYTE* t2)
{
    size_t done = 0;
#if defined(GF_BYTE_TABLES_VBMI)
    if (gf::Avx512VbmiActive())
        done = TablesVbmi(src, dst, count, bpp, t0, t1, t2);
#endif
    TablesScalar(src + done * bpp, dst + done * bpp, count - done, bpp, t0, t1, t2);
}
} // namespace

void ApplyByteTables(const BYTE* src, BYTE* dst, size_t count, int bytesPerPixel, const BYTE first[256],
                     const BYTE second[256], const BYTE third[256])
{
    if (!src || !dst || count == 0 || (bytesPerPixel != 3 && bytesPerPixel != 4))
        return;
    const int bpp = bytesPerPixel;
    gf::ParallelFor(static_cast<long long>(count),
                    gf::SlicesFor(static_cast<long long>(count),
                                  gf::ThreadsFor(static_cast<double>(count), kMinPixelsForThreads), 1 << 15, 2),
                    [&](long long a, long long b)
                    {
                        TablesSpan(src + size_t(a) * bpp, dst + size_t(a) * bpp, size_t(b - a), bpp, first, second,
                                   third);
                    });
}
} // namespace gf::filters
