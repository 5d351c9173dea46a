// Blits between device contexts, device-independent bitmaps in and out, and the
// stretch modes (nearest pixel for COLORONCOLOR, area averaging or bilinear
// interpolation for HALFTONE).

#include "platform/base/Parallel.h"
#include "platform/gdi/GdiInternal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gf::gdi
{
namespace
{
// Ternary raster operation on the colour bits; alpha ends opaque.
inline uint32_t Rop3(uint8_t code, uint32_t P, uint32_t S, uint32_t D)
{
    // The result is built from 24 colour bits; `r` only needs its low three bytes to be right,
    // since the return masks the rest away.
    uint32_t r;
    // The listed codes are shortcuts that give the same bits as the general expansion below: 0x88
    // sets bits 3 and 7, the two minterms where S and D are both 1, so it reduces to S & D.
    switch (code)
    {
    case 0xCC:
        r = S;
        break;
    case 0x88:
        r = S & D;
        break;
    case 0xEE:
        r = S | D;
        break;
    case 0x66:
        r = S ^ D;
        break;
    case 0x33:
        r = ~S;
        break;
    case 0xF0:
        r = P;
        break;
    case 0x5A:
        r = P ^ D;
        break;
    case 0x55:
        r = ~D;
        break;
    case 0x00:
        r = 0;
        break;
    case 0xFF:
        r = 0xFFFFFF;
        break;
    case 0xAA:
        r = D;
        break;
    default:
        // Bit i of the code stands for the minterm where P, S and D take the values of bits 2, 1
        // and 0 of i; the result ORs together every minterm whose bit is set. For 0xCC, bits 2, 3,
        // 6 and 7 are set, each a minterm with S = 1, so the union is S.
        r = 0;
        for (int i = 0; i < 8; ++i)
            if (code & (1 << i))
                r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
        break;
    }
    // Alpha is forced to 0xFF whatever the operation gave: ~S of an opaque source has alpha 0 in
    // `r` but comes out opaque.
    return 0xFF000000u | (r & 0xFFFFFF);
}

inline uint8_t RopCode(DWORD rop)
{
    // The operation index sits in bits 16 to 23 of the raster operation word: 0x00CC0020 gives
    // 0xCC.
    return uint8_t((rop >> 16) & 0xFF);
}

inline bool UsesSource(uint8_t code)
{
    // Minterms with S = 1 are bits 2, 3, 6 and 7 (0xCC); shifting right by two lines them up with
    // their S = 0 partners at bits 0, 1, 4 and 5 (0x33). If the pairs match, S never changes the
    // result. 0xF0 gives 0x30 on both sides (no source); 0xCC gives 0x33 against 0, so it uses the
    // source.
    return ((code >> 2) & 0x33) != (code & 0x33);
}

// Pixels a blit or a device-independent bitmap must cover before its rows are copied over
// the pool.
constexpr double kParallelBlitPixels = 1 << 19;

// n pixels of 32 bits (blue, green, red and a byte drawing ignores), from stored rows or
// another surface, as opaque device words; the two ranges do not overlap.
void CopyOpaque(uint32_t* d, const uint8_t* s, int n)
{
    // Loading four stored bytes (blue, green, red, spare) into one word yields 0xXXRRGGBB only on
    // a little-endian machine.
    static_assert(std::endian::native == std::endian::little);
    int x = 0;
#if defined(__SSE2__)
    // Four pixels per step with unaligned loads and stores, since neither pointer is known to be
    // 16-byte aligned; the scalar loop below handles the remaining n % 4 pixels, or all of them
    // without SSE2.
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; x + 4 <= n; x += 4)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + x),
                         _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + size_t(x) * 4)), opaque));
#endif
    for (; x < n; ++x)
    {
        uint32_t v;
        // memcpy reads the four bytes without requiring `s` to be word aligned.
        std::memcpy(&v, s + size_t(x) * 4, 4);
        d[x] = v | 0xFF000000u;
    }
}

// A source of pixels: top-down rows of 0xAARRGGBB values.
struct Source
{
    // Both sizes are in pixels. `row` may return its scratch buffer or a pointer into other
    // memory, so callers pass scratch of at least `width` pixels and do not keep the pointer past
    // the next call.
    int width = 0;
    int height = 0;
    // Returns row y (0 = top), converted into `scratch` when needed.
    std::function<const uint32_t*(int y, uint32_t* scratch)> row;
};

// Applies pixels (w x h, top-down, `stride` pixels apart) to the device rectangle
// at (dx, dy) through the clip and the raster operation.
void Apply(DC* dc, const Target& t, const std::vector<RECT>& clip, int dx, int dy, int w, int h,
           const uint32_t* px, int stride, uint8_t code)
{
    // The pattern colour is the brush colour as an opaque pixel; with no brush, or a null brush,
    // pattern codes see opaque black.
    const uint32_t P =
        (dc->st.brush && dc->st.brush->style != BS_NULL) ? ToPixel(dc->st.brush->color) : 0xFF000000u;
    for (const RECT& r : clip)
    {
        // Each clip rectangle is cut to the destination rectangle and painted separately; one that
        // misses it is skipped.
        const int x0 = std::max(int(r.left), dx), x1 = std::min(int(r.right), dx + w);
        const int y0 = std::max(int(r.top), dy), y1 = std::min(int(r.bottom), dy + h);
        if (x0 >= x1 || y0 >= y1)
            continue;
        for (int y = y0; y < y1; ++y)
        {
            // Device row y sits at row y + oy of the target's memory, and device column x at x +
            // ox of that row.
            uint32_t* d = reinterpret_cast<uint32_t*>(t.data + size_t(y + t.oy) * t.stride) + t.ox;
            // `s` is offset by -dx so that s[x] is the source pixel for device column x. PatBlt
            // passes no pixels, so the source reads as 0.
            const uint32_t* s = px ? px + size_t(y - dy) * stride - dx : nullptr;
            // A plain source copy takes the vector copy with alpha made opaque; every other code
            // goes pixel by pixel through Rop3.
            if (code == 0xCC)
                CopyOpaque(d + x0, reinterpret_cast<const uint8_t*>(s + x0), x1 - x0);
            else
                for (int x = x0; x < x1; ++x)
                    d[x] = Rop3(code, P, s ? s[x] : 0, d[x]);
        }
    }
}

// The part of the device rectangle that can change: the clip's bounds.
bool VisiblePart(const std::vector<RECT>& clip, int dx, int dy, int w, int h, RECT& out)
{
    // No clip rectangles means nothing on the device can change.
    if (clip.empty())
        return false;
    // The bounds of every clip rectangle, cut to the destination rectangle. This can include
    // pixels outside the clip; Apply still clips against each rectangle, so the bounds only limit
    // how much is stretched or read.
    RECT b = clip.front();
    for (const RECT& r : clip)
    {
        b.left = std::min(b.left, r.left);
        b.top = std::min(b.top, r.top);
        b.right = std::max(b.right, r.right);
        b.bottom = std::max(b.bottom, r.bottom);
    }
    out = RECT{std::max(int(b.left), dx), std::max(int(b.top), dy), std::min(int(b.right), dx + w),
               std::min(int(b.bottom), dy + h)};
    return out.left < out.right && out.top < out.bottom;
}

// Resampling weights of one axis: destination index -> source range and weights.
struct AxisMap
{
    // Source indexes here are absolute (s0 already added). Nearest sampling clamps them into the
    // image; the area case below leaves them unclamped, and Stretch clamps when it reads.
    std::vector<int> first;     // first source index per destination index
    std::vector<int> count;     // number of taps
    std::vector<float> weights; // taps, `maxTaps` per destination index
    int maxTaps = 1;
};

// Destination indexes [from, to) of dn pixels over source [s0, s0 + sn) of an
// image of `limit` pixels. Nearest pixel, or area/bilinear when smooth.
AxisMap MakeAxis(int s0, int sn, int dn, bool mirror, int from, int to, int limit, bool smooth)
{
    // Only destination indexes [from, to) are mapped, so a mostly clipped stretch builds weights
    // just for the visible part.
    AxisMap m;
    const int n = to - from;
    m.first.resize(size_t(n));
    m.count.resize(size_t(n));
    // Source pixels per destination pixel: above 1 shrinks, below 1 enlarges.
    const double scale = double(sn) / dn;
    auto clampIdx = [&](int i) { return std::clamp(i, 0, limit - 1); };
    // Nearest pixel samples at each destination centre: sn = 3, dn = 2 gives scale 1.5, so j = 0
    // samples 0.75 (pixel 0) and j = 1 samples 2.25 (pixel 2).
    if (!smooth || sn == dn)
    {
        m.weights.assign(size_t(n), 1.0f);
        for (int k = 0; k < n; ++k)
        {
            const int i = from + k;
            // Mirroring reads destination index i as its reflection dn - 1 - i, so the source is
            // walked backwards.
            const int j = mirror ? dn - 1 - i : i;
            m.first[size_t(k)] = clampIdx(s0 + int(std::floor((j + 0.5) * scale)));
            m.count[size_t(k)] = 1;
        }
        return m;
    }
    // Shrinking averages areas: destination j covers source [j*scale, (j+1)*scale), and each tap
    // is weighted by its overlap divided by scale, so weights sum to 1. With sn = 3 and dn = 2, j
    // = 0 covers [0, 1.5): pixel 0 weighs 1/1.5 = 0.667 and pixel 1 weighs 0.5/1.5 = 0.333.
    if (scale > 1.0)
    {
        // A span of length scale that starts between pixels can touch ceil(scale) + 1 pixels:
        // scale 1.5 starting at 0.5 touches 0, 1 and 2.
        m.maxTaps = int(std::ceil(scale)) + 1;
        m.weights.assign(size_t(n) * m.maxTaps, 0.0f);
        for (int k = 0; k < n; ++k)
        {
            const int i = from + k;
            const int j = mirror ? dn - 1 - i : i;
            const double a = j * scale, b = (j + 1) * scale;
            const int ia = int(std::floor(a));
            // Capped at sn, so the last destination pixel takes no tap past the source rectangle.
            const int ib = std::min(int(std::ceil(b)), sn);
            int taps = 0;
            float* w = &m.weights[size_t(k) * m.maxTaps];
            for (int s = ia; s < ib && taps < m.maxTaps; ++s, ++taps)
                w[taps] = float((std::min<double>(s + 1, b) - std::max<double>(s, a)) / scale);
            m.first[size_t(k)] = s0 + ia;
            m.count[size_t(k)] = taps;
        }
        return m;
    }
    // Enlarging uses bilinear interpolation: each destination centre maps back to a source
    // position, clamped to [0, sn - 1], and blends the two neighbours. With sn = 2 and dn = 4, j =
    // 1 maps to 0.25 and takes 0.75 of pixel 0 and 0.25 of pixel 1; j = 0 maps to -0.25, clamps to
    // 0 and takes pixel 0 alone.
    m.maxTaps = 2;
    m.weights.assign(size_t(n) * 2, 0.0f);
    for (int k = 0; k < n; ++k)
    {
        const int i = from + k;
        const int j = mirror ? dn - 1 - i : i;
        double c = (j + 0.5) * scale - 0.5;
        c = std::clamp(c, 0.0, double(sn - 1));
        const int i0 = int(std::floor(c));
        const float f = float(c - i0);
        m.first[size_t(k)] = s0 + i0;
        // At the last source pixel there is no right neighbour, so a single tap of weight 1 is
        // used.
        m.count[size_t(k)] = (i0 + 1 < sn) ? 2 : 1;
        m.weights[size_t(k) * 2] = m.count[size_t(k)] == 2 ? 1.0f - f : 1.0f;
        m.weights[size_t(k) * 2 + 1] = f;
    }
    return m;
}

// Stretches the source rectangle onto dn x dm destination pixels and returns the
// destination part `part` (relative to the destination rectangle) as pixels.
std::vector<uint32_t> Stretch(const Source& src, int sx, int sy, int sw, int sh, int dw, int dh, bool mirrorX,
                              bool mirrorY, RECT part, bool smooth)
{
    // `part` is relative to the destination rectangle; only its pixels are produced, row-major
    // with width pw.
    const int pw = part.right - part.left, ph = part.bottom - part.top;
    std::vector<uint32_t> out(size_t(pw) * ph);
    const AxisMap xm = MakeAxis(sx, sw, dw, mirrorX, part.left, part.right, src.width, smooth);
    const AxisMap ym = MakeAxis(sy, sh, dh, mirrorY, part.top, part.bottom, src.height, smooth);
    auto clampRow = [&](int y) { return std::clamp(y, 0, src.height - 1); };
    // Nearest sampling, and the case of no size change, where smooth filtering would just copy the
    // source.
    if (!smooth || (sw == dw && sh == dh))
    {
        std::vector<uint32_t> scratch(size_t(src.width));
        // The last fetched row is kept, so a source row used by consecutive destination rows is
        // fetched or converted once.
        int lastRow = -1;
        const uint32_t* row = nullptr;
        for (int k = 0; k < ph; ++k)
        {
            const int sr = ym.first[size_t(k)];
            if (sr != lastRow)
            {
                row = src.row(sr, scratch.data());
                lastRow = sr;
            }
            uint32_t* o = out.data() + size_t(k) * pw;
            // When enlarging vertically, neighbouring destination rows often map to the same
            // source row (at 2x, every pair does); the finished row above is copied instead of
            // sampled again.
            if (k > 0 && sr == ym.first[size_t(k - 1)])
            {
                std::memcpy(o, o - pw, size_t(pw) * 4);
                continue;
            }
            for (int i = 0; i < pw; ++i)
                o[i] = row[xm.first[size_t(i)]];
        }
        return out;
    }
    // Smooth: destination rows accumulate their source rows, each filtered
    // horizontally once per band (rows are visited in order). Bands of destination
    // rows run on several threads; every row's arithmetic is the same whichever
    // thread computes it, so the result does not depend on the split.
    auto band = [&](int k0, int k1)
    {
        // Each band has its own scratch, accumulator and cache, so bands share nothing they write
        // except their own rows of `out`.
        std::vector<uint32_t> scratch(size_t(src.width));
        std::vector<float> acc(size_t(pw) * 3);
        struct Cached
        {
            int row = -1;
            std::vector<float> v;
        };
        // Horizontally filtered rows are cached in a four-entry ring replaced round-robin.
        // Consecutive destination rows share most of their source rows, so each is filtered about
        // once per band.
        Cached cache[4];
        int cacheNext = 0;
        auto filtered = [&](int sr) -> const float*
        {
            // Clamped here because area-average first indexes are not clamped in MakeAxis.
            sr = clampRow(sr);
            for (Cached& c : cache)
                if (c.row == sr)
                    return c.v.data();
            Cached& c = cache[cacheNext];
            cacheNext = (cacheNext + 1) % 4;
            c.row = sr;
            c.v.resize(size_t(pw) * 3);
            const uint32_t* row = src.row(sr, scratch.data());
            float* out = c.v.data();
            for (int i = 0; i < pw; ++i)
            {
                const int f = xm.first[size_t(i)];
                const int n = xm.count[size_t(i)];
                const float* w = &xm.weights[size_t(i) * xm.maxTaps];
                float b = 0, g = 0, r = 0;
                // When every tap lies inside the row, pixels are read directly; otherwise each tap
                // index is clamped to the row's edge.
                if (f >= 0 && f + n <= src.width)
                    for (int t = 0; t < n; ++t)
                    {
                        const uint32_t p = row[f + t];
                        b += w[t] * float(p & 0xFF);
                        g += w[t] * float((p >> 8) & 0xFF);
                        r += w[t] * float((p >> 16) & 0xFF);
                    }
                else
                    for (int t = 0; t < n; ++t)
                    {
                        const uint32_t p = row[std::clamp(f + t, 0, src.width - 1)];
                        b += w[t] * float(p & 0xFF);
                        g += w[t] * float((p >> 8) & 0xFF);
                        r += w[t] * float((p >> 16) & 0xFF);
                    }
                out[3 * i] = b;
                out[3 * i + 1] = g;
                out[3 * i + 2] = r;
            }
            return c.v.data();
        };
        for (int k = k0; k < k1; ++k)
        {
            // Three floats per destination pixel (blue, green, red), summed over this row's
            // vertical taps.
            std::fill(acc.begin(), acc.end(), 0.0f);
            const float* w = &ym.weights[size_t(k) * ym.maxTaps];
            for (int t = 0; t < ym.count[size_t(k)]; ++t)
            {
                const float* h = filtered(ym.first[size_t(k)] + t);
                const float wt = w[t];
                for (size_t i = 0; i < acc.size(); ++i)
                    acc[i] += wt * h[i];
            }
            uint32_t* o = out.data() + size_t(k) * pw;
            // Rounds to nearest and clamps, so float error cannot step outside 0..255.
            auto q = [](float v) { return uint32_t(std::clamp(int(v + 0.5f), 0, 255)); };
            for (int i = 0; i < pw; ++i)
                o[i] = 0xFF000000u | (q(acc[size_t(i) * 3 + 2]) << 16) | (q(acc[size_t(i) * 3 + 1]) << 8) |
                       q(acc[size_t(i) * 3]);
        }
    };
    // Work per destination row: its source rows times the output width.
    const double work = double(ph) * pw * std::max(1, ym.maxTaps) * std::max(1, xm.maxTaps);
    // One thread per 2e5 units of work, and bands of at least 8 rows.
    const long long perWork = std::max(1LL, static_cast<long long>(work / 2e5));
    // The cap passed is the smaller of the work-based count and one per eight rows: 40 rows with
    // 1e6 units of work give min(5, 5) = 5.
    const int threads = gf::ThreadsFor(work, 0.0, std::min<long long>(perWork, std::max(1, ph / 8)));
    gf::ParallelFor(ph, threads, band);
    return out;
}

// Rows of a device-independent bitmap as pixels.
struct DibReader
{
    // `ok` stays false unless the constructor accepts the header; callers must check it before
    // reading rows.
    int width = 0, height = 0, bpp = 0;
    bool topDown = false;
    size_t rowBytes = 0;
    const uint8_t* bits = nullptr;
    uint32_t palette[256] = {};
    bool ok = false;

    DibReader(const void* b, const BITMAPINFO* info)
    {
        if (!b || !info)
            return;
        const BITMAPINFOHEADER& h = info->bmiHeader;
        width = h.biWidth;
        height = std::abs(h.biHeight);
        // A negative biHeight marks a top-down DIB, whose first stored row is the top of the
        // picture.
        topDown = h.biHeight < 0;
        bpp = h.biBitCount;
        if (width <= 0 || height <= 0 || (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS))
            return;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
            return;
        // Stored rows are padded to four bytes: 3 pixels at 24 bits are 72 bits, rounded up to 96
        // bits, or 12 bytes.
        rowBytes = ((size_t(width) * bpp + 31) / 32) * 4;
        bits = static_cast<const uint8_t*>(b);
        if (bpp <= 8)
        {
            // The palette holds biClrUsed entries, or all 1 << bpp when it is zero, never more
            // than the depth allows; entries past that stay zero.
            const int n = h.biClrUsed ? std::min<int>(int(h.biClrUsed), 1 << bpp) : 1 << bpp;
            for (int i = 0; i < n; ++i)
            {
                const RGBQUAD& q = info->bmiColors[i];
                palette[i] =
                    0xFF000000u | (uint32_t(q.rgbRed) << 16) | (uint32_t(q.rgbGreen) << 8) | q.rgbBlue;
            }
        }
        ok = true;
    }
    // Memory row of picture row y (0 = top).
    const uint8_t* Mem(int y) const { return bits + rowBytes * size_t(topDown ? y : height - 1 - y); }
    const uint32_t* Row(int y, uint32_t* scratch) const
    {
        // Every depth is converted into scratch as opaque 0xAARRGGBB words, which is the pointer
        // returned.
        const uint8_t* m = Mem(y);
        switch (bpp)
        {
        // The fourth byte of each stored pixel is ignored; the pixel comes out opaque.
        case 32:
            for (int x = 0; x < width; ++x)
                scratch[x] =
                    0xFF000000u | (uint32_t(m[4 * x + 2]) << 16) | (uint32_t(m[4 * x + 1]) << 8) | m[4 * x];
            break;
        case 24:
            for (int x = 0; x < width; ++x)
                scratch[x] =
                    0xFF000000u | (uint32_t(m[3 * x + 2]) << 16) | (uint32_t(m[3 * x + 1]) << 8) | m[3 * x];
            break;
        // 16-bit pixels are read as 5-5-5, little-endian. Each 5-bit channel widens to 8 bits by
        // repeating its top bits, so 31 becomes 255 and 16 becomes 128 | 4 = 132.
        case 16:
            for (int x = 0; x < width; ++x)
            {
                const unsigned v = m[2 * x] | (m[2 * x + 1] << 8);
                const unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
                scratch[x] = 0xFF000000u | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) |
                             ((b << 3) | (b >> 2));
            }
            break;
        case 8:
            for (int x = 0; x < width; ++x)
                scratch[x] = palette[m[x]];
            break;
        case 4:
            // The high nibble holds the left pixel of each byte.
            for (int x = 0; x < width; ++x)
                scratch[x] = palette[(m[x / 2] >> ((x & 1) ? 0 : 4)) & 15];
            break;
        case 1:
            // The most significant bit holds the leftmost pixel of each byte.
            for (int x = 0; x < width; ++x)
                scratch[x] = palette[(m[x / 8] >> (7 - (x & 7))) & 1];
            break;
        default:
            break;
        }
        return scratch;
    }
};

// Rows are read in place from the surface's memory, alpha byte included; scratch is not used.
Source SurfaceSource(const Target& t)
{
    Source s;
    s.width = t.width;
    s.height = t.height;
    const uint8_t* data = t.data;
    const int stride = t.stride;
    s.row = [data, stride](int y, uint32_t*)
    { return reinterpret_cast<const uint32_t*>(data + size_t(y) * stride); };
    return s;
}

// Common path of the stretching blits: destination rectangle in device
// coordinates, source rectangle in source pixels (top-down rows).
void StretchOnto(DC* dc, const Target& t, const std::vector<RECT>& clip, int dx, int dy, int dw, int dh,
                 const Source& src, int sx, int sy, int sw, int sh, DWORD rop)
{
    // A negative extent moves the origin to the other edge and flips the mirroring; negative
    // extents on both sides cancel. dx = 50 with dw = -10 becomes dx = 40, dw = 10, mirrored.
    bool mirrorX = false, mirrorY = false;
    if (dw < 0)
    {
        dx += dw;
        dw = -dw;
        mirrorX = !mirrorX;
    }
    if (sw < 0)
    {
        sx += sw;
        sw = -sw;
        mirrorX = !mirrorX;
    }
    if (dh < 0)
    {
        dy += dh;
        dh = -dh;
        mirrorY = !mirrorY;
    }
    if (sh < 0)
    {
        sy += sh;
        sh = -sh;
        mirrorY = !mirrorY;
    }
    // An empty rectangle on either side, or an empty source, paints nothing.
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || src.width <= 0 || src.height <= 0)
        return;
    RECT vis;
    if (!VisiblePart(clip, dx, dy, dw, dh, vis))
        return;
    const RECT part{vis.left - dx, vis.top - dy, vis.right - dx, vis.bottom - dy};
    // HALFTONE smooths, by area averaging when shrinking and bilinear when enlarging; every other
    // stretch mode samples the nearest pixel.
    const bool smooth = dc->st.stretchMode == HALFTONE;
    const std::vector<uint32_t> px = Stretch(src, sx, sy, sw, sh, dw, dh, mirrorX, mirrorY, part, smooth);
    Apply(dc, t, clip, vis.left, vis.top, vis.right - vis.left, vis.bottom - vis.top, px.data(),
          vis.right - vis.left, RopCode(rop));
    // The stretched pixels are written straight into surface memory, so the target is marked dirty
    // afterwards.
    MarkDirty(t);
}

} // namespace
} // namespace gf::gdi

using namespace gf::gdi;

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    // Failing to begin on the DC is an error; a DC with nothing to paint on succeeds without
    // drawing.
    DrawContext c;
    if (!c.Begin(hdc))
        return FALSE;
    if (!c.t.Valid())
        return TRUE;
    // Logical coordinates become device coordinates through the DC's offsets before negative
    // extents are normalised.
    int dx = x + OffX(c.dc), dy = y + OffY(c.dc);
    if (w < 0)
    {
        dx += w;
        w = -w;
    }
    if (h < 0)
    {
        dy += h;
        h = -h;
    }
    // No source pixels: only the pattern and destination enter the operation.
    Apply(c.dc, c.t, c.clip, dx, dy, w, h, nullptr, 0, RopCode(rop));
    MarkDirty(c.t);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int w, int h, HDC hsrc, int xs, int ys, DWORD rop)
{
    DrawContext c;
    if (!c.Begin(dest))
        return FALSE;
    const uint8_t code = RopCode(rop);
    // Operations that ignore the source are pattern fills, so no source DC is needed.
    if (!UsesSource(code))
        return PatBlt(dest, x, y, w, h, rop);
    auto s = AsDC(hsrc);
    if (!s)
        return FALSE;
    const Target st = GetTarget(s);
    if (!c.t.Valid() || !st.Valid() || w <= 0 || h <= 0)
        return TRUE;
    // Source rectangle on the source surface, cut to it; the destination follows.
    int sx = xs + OffX(s) + st.ox, sy = ys + OffY(s) + st.oy;
    int dx = x + OffX(c.dc), dy = y + OffY(c.dc);
    // Cutting the source at its left or top edge moves the destination by the same amount: sx = -3
    // moves dx right by 3 and narrows w by 3.
    if (sx < 0)
    {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0)
    {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    // The source is then cut on its right and bottom edges to the surface's size.
    w = std::min(w, st.width - sx);
    h = std::min(h, st.height - sy);
    if (w <= 0 || h <= 0)
        return TRUE;
    RECT vis;
    if (!VisiblePart(c.clip, dx, dy, w, h, vis))
        return TRUE;
    const int vw = vis.right - vis.left, vh = vis.bottom - vis.top;
    // `first` is the source pixel that lands on the visible part's top-left corner.
    const uint32_t* first =
        reinterpret_cast<const uint32_t*>(st.data + size_t(sy + vis.top - dy) * st.stride) + sx + (vis.left - dx);
    // Pixels of another surface are read where they are (a window's back buffer is copied
    // on every paint); from the destination's own memory they are copied aside first, as
    // the copy may overlap what it reads.
    const uint8_t* sBegin = st.data;
    const uint8_t* sEnd = st.data + size_t(st.stride) * st.height;
    const uint8_t* dBegin = c.t.data;
    const uint8_t* dEnd = c.t.data + size_t(c.t.stride) * c.t.height;
    // The stride must be a whole number of pixels to step rows by a pixel count, and the byte
    // ranges must be disjoint for rows to be read where they are while others are written.
    if (st.stride % 4 == 0 && (sEnd <= dBegin || dEnd <= sBegin))
    {
        // Rows are independent: a large copy goes over the pool in bands.
        const int stride = st.stride / 4;
        const int threads = gf::BandsFor(vh, 16, double(vw) * vh, kParallelBlitPixels);
        gf::ParallelFor(vh, threads,
                        [&](long long a, long long e)
                        {
                            Apply(c.dc, c.t, c.clip, vis.left, vis.top + int(a), vw, int(e - a),
                                  first + size_t(a) * stride, stride, code);
                        });
        MarkDirty(c.t);
        return TRUE;
    }
    // Overlapping or oddly strided memory is first copied aside row by row, so every source pixel
    // is read before any destination pixel changes.
    std::vector<uint32_t> px(size_t(vw) * vh);
    for (int r = 0; r < vh; ++r)
        std::memcpy(px.data() + size_t(r) * vw,
                    reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(first) + size_t(r) * st.stride),
                    size_t(vw) * 4);
    Apply(c.dc, c.t, c.clip, vis.left, vis.top, vw, vh, px.data(), vw, code);
    MarkDirty(c.t);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int w, int h, HDC hsrc, int xs, int ys, int ws, int hs, DWORD rop)
{
    DrawContext c;
    if (!c.Begin(dest))
        return FALSE;
    const uint8_t code = RopCode(rop);
    if (!UsesSource(code))
        return PatBlt(dest, x, y, w, h, rop);
    // Equal positive sizes need no stretching and take the plain blit with its faster paths.
    if (w == ws && h == hs && w > 0 && h > 0)
        return BitBlt(dest, x, y, w, h, hsrc, xs, ys, rop);
    auto s = AsDC(hsrc);
    if (!s)
        return FALSE;
    const Target st = GetTarget(s);
    if (!c.t.Valid() || !st.Valid())
        return TRUE;
    Source src = SurfaceSource(st);
    std::vector<uint32_t> copy;
    // Stretching a surface onto itself reads from a full copy, since the output rows would
    // overwrite pixels still to be sampled.
    if (st.surface == c.t.surface)
    {
        copy.resize(size_t(st.width) * st.height);
        for (int r = 0; r < st.height; ++r)
            std::memcpy(copy.data() + size_t(r) * st.width, st.data + size_t(r) * st.stride,
                        size_t(st.width) * 4);
        const int width = st.width;
        const uint32_t* base = copy.data();
        src.row = [base, width](int yy, uint32_t*) { return base + size_t(yy) * width; };
    }
    // The source origin goes from logical coordinates to surface pixels through the source DC's
    // offsets and the target's origin.
    StretchOnto(c.dc, c.t, c.clip, x + OffX(c.dc), y + OffY(c.dc), w, h, src, xs + OffX(s) + st.ox,
                ys + OffY(s) + st.oy, ws, hs, rop);
    return TRUE;
}

int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT, DWORD rop)
{
    DrawContext c;
    if (!c.Begin(hdc))
        return 0;
    // An unusable header or null bits draws nothing and returns 0; otherwise the DIB's height is
    // returned even when nothing is visible.
    DibReader dib(bits, info);
    if (!dib.ok)
        return 0;
    if (!c.t.Valid())
        return dib.height;
    Source src;
    src.width = dib.width;
    src.height = dib.height;
    // 32-bit rows are used where they lie; their fourth byte is ignored because Apply makes every
    // pixel opaque.
    if (dib.bpp == 32)
    {
        // Straight from the caller's rows; alpha is made opaque when applied.
        const DibReader* d = &dib;
        src.row = [d](int y, uint32_t*) { return reinterpret_cast<const uint32_t*>(d->Mem(y)); };
    }
    else
    {
        const DibReader* d = &dib;
        src.row = [d](int y, uint32_t* scratch) { return d->Row(y, scratch); };
    }
    // A bottom-up DIB counts its source y from the bottom row.
    int sy = ySrc;
    // For a bottom-up DIB the source y counts from the bottom row. With height 100, ySrc 10 and
    // srcHeight 20, bottom rows 10 to 29 are top-down rows 70 to 89, so sy = 70.
    if (!dib.topDown)
        sy = dib.height - ySrc - srcHeight;
    StretchOnto(c.dc, c.t, c.clip, xDest + OffX(c.dc), yDest + OffY(c.dc), destWidth, destHeight, src, xSrc,
                sy, srcWidth, srcHeight, rop);
    return dib.height;
}

int SetDIBitsToDevice(HDC hdc, int xDest, int yDest, DWORD width, DWORD height, int xSrc, int ySrc,
                      UINT startScan, UINT scanLines, const void* bits, const BITMAPINFO* info, UINT)
{
    DrawContext c;
    if (!c.Begin(hdc) || !bits || !info)
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int fullH = std::abs(h.biHeight);
    // The caller's bits hold `scanLines` rows starting at DIB row `startScan`.
    const int lines = std::min<int>(int(scanLines), fullH - int(startScan));
    if (lines <= 0)
        return 0;
    DibReader dib(bits, info);
    if (!dib.ok)
        return 0;
    // The reader's height becomes the number of rows supplied, so Mem indexes only within the
    // caller's bits.
    dib.height = lines;
    dib.topDown = h.biHeight < 0;
    if (!c.t.Valid())
        return lines;
    const int w = int(width), hh = int(height);
    const int dx0 = xDest + OffX(c.dc), dy0 = yDest + OffY(c.dc);
    RECT vis;
    if (!VisiblePart(c.clip, dx0, dy0, w, hh, vis))
        return lines;
    // Index into the caller's rows (top-down reading) of device row dy; out of
    // [0, lines) where the caller's bits hold no such row.
    const auto storedRow = [&](int dy)
    {
        // For a bottom-up DIB with ySrc 0, height 10, startScan 0 and 10 lines, the top device row
        // (r = 0) is row 9 from the bottom, stored index 10 - 1 - 9 = 0, which Mem maps to the
        // last stored row.
        const int r = dy - dy0; // row of the source rectangle, 0 = top
        if (dib.topDown)
            return ySrc + r - int(startScan);
        // DIB row number from the bottom.
        const int fromBottom = ySrc + hh - 1 - r;
        return lines - 1 - (fromBottom - int(startScan));
    };
    // Destination columns that have a source column.
    const int sxFirst = std::max(vis.left, LONG(dx0 - xSrc));
    const int sxEnd = std::min(vis.right, LONG(dx0 - xSrc + dib.width));
    // Bits that are the target's own pixels (a section drawn onto itself) go through
    // the row copies below, which read each row before writing it.
    const uint8_t* bitsEnd = dib.bits + dib.rowBytes * size_t(lines);
    const uint8_t* targetEnd = c.t.data + size_t(c.t.stride) * size_t(c.t.height);
    // The two byte ranges overlap when each begins before the other ends.
    const bool ownPixels = dib.bits < targetEnd && c.t.data < bitsEnd;
    // The direct path writes rows in parallel while reading the caller's bits, which is only valid
    // when those bits are not the target's memory.
    if (dib.bpp == 32 && !ownPixels)
    {
        // Stored 32-bit pixels are the device's own words once made opaque: each row
        // goes straight from the caller's bits onto the visible spans.
        if (sxFirst >= sxEnd)
            return lines;
        const int rows = vis.bottom - vis.top;
        const int threads =
            gf::BandsFor(rows, 16, double(sxEnd - sxFirst) * rows, kParallelBlitPixels);
        gf::ParallelFor(rows, threads,
                        [&](long long a, long long e)
                        {
                            for (int dy = vis.top + int(a); dy < vis.top + int(e); ++dy)
                            {
                                // A device row with no stored row in the caller's bits is left
                                // unchanged.
                                const int k = storedRow(dy);
                                if (k < 0 || k >= lines)
                                    continue;
                                const uint8_t* src = dib.Mem(k);
                                uint32_t* d =
                                    reinterpret_cast<uint32_t*>(c.t.data + size_t(dy + c.t.oy) * c.t.stride) +
                                    c.t.ox;
                                // Each clip rectangle crossing this row gets its own span of
                                // columns that have source pixels.
                                for (const RECT& cr : c.clip)
                                {
                                    if (dy < cr.top || dy >= cr.bottom)
                                        continue;
                                    const int x0 = std::max(int(cr.left), sxFirst);
                                    const int x1 = std::min(int(cr.right), sxEnd);
                                    if (x0 < x1)
                                        CopyOpaque(d + x0, src + size_t(xSrc + x0 - dx0) * 4, x1 - x0);
                                }
                            }
                        });
        MarkDirty(c.t);
        return lines;
    }
    // Other depths, or bits that overlap the target, convert one row at a time; each row is read
    // in full before Apply writes it.
    std::vector<uint32_t> scratch(size_t(dib.width));
    const int vw = vis.right - vis.left;
    std::vector<uint32_t> row(size_t(std::max(vw, 0)));
    for (int dy = vis.top; dy < vis.bottom; ++dy)
    {
        const int k = storedRow(dy);
        if (k < 0 || k >= lines)
            continue;
        const uint32_t* src = dib.Row(k, scratch.data());
        int n = 0;
        bool any = false;
        for (int dx = vis.left; dx < vis.right; ++dx, ++n)
        {
            const int sx = xSrc + (dx - dx0);
            row[size_t(n)] = (sx >= 0 && sx < dib.width) ? src[sx] : 0;
            any = any || (sx >= 0 && sx < dib.width);
        }
        // A row with no column inside the source is skipped.
        if (!any)
            continue;
        // Columns outside [sxFirst, sxEnd) were filled with 0 but are not applied, so they keep
        // their pixels.
        if (sxFirst < sxEnd)
            Apply(c.dc, c.t, c.clip, sxFirst, dy, sxEnd - sxFirst, 1, row.data() + (sxFirst - vis.left), vw,
                  0xCC);
    }
    MarkDirty(c.t);
    return lines;
}

namespace
{
// Writes bitmap rows into DIB memory of 24 or 32 bits; returns lines written.
int ReadBitmap(Bitmap* b, UINT startScan, UINT scanLines, void* bits, const BITMAPINFOHEADER& h)
{
    // Only 24 and 32-bit DIB memory is written; other depths write no lines and return 0.
    const int bpp = h.biBitCount;
    if (bpp != 24 && bpp != 32)
        return 0;
    const bool topDown = h.biHeight < 0;
    const size_t rowBytes = ((size_t(b->width) * bpp + 31) / 32) * 4;
    // Kept banded calls are settled and cairo's pending drawing flushed before the memory is read
    // directly.
    Settle(b);
    cairo_surface_flush(b->surface);
    const uint8_t* data = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    int written = 0;
    // Rows past the bitmap's height end the copy, so fewer lines than asked for can be returned.
    for (UINT i = 0; i < scanLines; ++i)
    {
        const int k = int(startScan + i); // DIB row: from the bottom unless top-down
        if (k >= b->height)
            break;
        const int y = topDown ? k : b->height - 1 - k;
        const uint32_t* s = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        uint8_t* d = static_cast<uint8_t*>(bits) + rowBytes * i;
        // 32-bit rows copy the surface's words as stored, the alpha byte included.
        if (bpp == 32)
            std::memcpy(d, s, size_t(b->width) * 4);
        else
        {
            for (int x = 0; x < b->width; ++x)
            {
                d[3 * x] = uint8_t(s[x]);
                d[3 * x + 1] = uint8_t(s[x] >> 8);
                d[3 * x + 2] = uint8_t(s[x] >> 16);
            }
            // The pad bytes at the end of each 24-bit row are zeroed.
            std::memset(d + size_t(b->width) * 3, 0, rowBytes - size_t(b->width) * 3);
        }
        ++written;
    }
    return written;
}
} // namespace

int GetDIBits(HDC, HBITMAP hbm, UINT startScan, UINT scanLines, void* bits, BITMAPINFO* info, UINT)
{
    auto b = AsBitmap(hbm);
    if (!b || !info)
        return 0;
    BITMAPINFOHEADER& h = info->bmiHeader;
    // Without bits only the header is filled in: a 32-bit default depth, and the caller's height
    // kept (with its sign) when both height and depth were given.
    if (!bits)
    {
        const int bpp = h.biBitCount ? h.biBitCount : 32;
        h.biSize = sizeof(BITMAPINFOHEADER);
        h.biWidth = b->width;
        if (h.biHeight == 0 || h.biBitCount == 0)
            h.biHeight = b->height;
        h.biPlanes = 1;
        h.biBitCount = WORD(bpp);
        h.biCompression = BI_RGB;
        // Width 10 at 24 bits is 240 bits, padded to 256, or 32 bytes per row, times the bitmap's
        // height.
        h.biSizeImage = DWORD(((size_t(b->width) * bpp + 31) / 32) * 4 * b->height);
        return b->height;
    }
    // The header's width must match the bitmap's, since rows are written at the bitmap's width.
    if (h.biWidth != b->width)
        return 0;
    return ReadBitmap(b, startScan, scanLines, bits, h);
}

LONG GetBitmapBits(HBITMAP hbm, LONG bytes, void* bits)
{
    auto b = AsBitmap(hbm);
    if (!b || !bits || bytes <= 0)
        return 0;
    Settle(b);
    cairo_surface_flush(b->surface);
    const uint8_t* data = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    uint8_t* out = static_cast<uint8_t*>(bits);
    // Monochrome rows are padded to 16-bit words: width 20 takes 4 bytes per row. A bit is set
    // only for pure white colour bits; every other colour reads as 0.
    if (b->bitsPixel == 1)
    {
        const size_t rowBytes = ((size_t(b->width) + 15) / 16) * 2;
        const size_t total = std::min(size_t(bytes), rowBytes * b->height);
        std::memset(out, 0, total);
        for (int y = 0; y < b->height; ++y)
            for (int x = 0; x < b->width; ++x)
            {
                const size_t at = rowBytes * y + size_t(x / 8);
                // The output stops at the first byte beyond what the caller's buffer holds,
                // returning the bytes filled.
                if (at >= total)
                    return LONG(total);
                const uint32_t p = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x];
                if ((p & 0xFFFFFF) == 0xFFFFFF)
                    out[at] |= uint8_t(0x80 >> (x & 7));
            }
        return LONG(total);
    }
    // Other depths are packed rows of width times 4 bytes without the surface's padding; the last
    // row may be partial when the buffer is short.
    const size_t rowBytes = size_t(b->width) * 4;
    const size_t total = std::min(size_t(bytes), rowBytes * b->height);
    for (size_t done = 0, y = 0; done < total; ++y)
    {
        const size_t n = std::min(rowBytes, total - done);
        std::memcpy(out + done, data + y * stride, n);
        done += n;
    }
    return LONG(total);
}

LONG SetBitmapBits(HBITMAP hbm, DWORD bytes, const void* bits)
{
    auto b = AsBitmap(hbm);
    if (!b || !bits || bytes == 0)
        return 0;
    Settle(b);
    cairo_surface_flush(b->surface);
    uint8_t* data = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    const uint8_t* in = static_cast<const uint8_t*>(bits);
    size_t total;
    if (b->bitsPixel == 1)
    {
        const size_t rowBytes = ((size_t(b->width) + 15) / 16) * 2;
        total = std::min(size_t(bytes), rowBytes * b->height);
        for (int y = 0; y < b->height; ++y)
            for (int x = 0; x < b->width; ++x)
            {
                const size_t at = rowBytes * y + size_t(x / 8);
                // Only this row's loop ends here; every later row starts even further past the
                // total, so none of them writes either.
                if (at >= total)
                    break;
                const bool on = (in[at] >> (7 - (x & 7))) & 1;
                // A set bit becomes opaque white and a clear bit opaque black.
                reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x] = on ? 0xFFFFFFFFu : 0xFF000000u;
            }
    }
    else
    {
        const size_t rowBytes = size_t(b->width) * 4;
        total = std::min(size_t(bytes), rowBytes * b->height);
        for (size_t done = 0, y = 0; done < total; ++y)
        {
            const size_t n = std::min(rowBytes, total - done);
            std::memcpy(data + y * stride, in + done, n);
            done += n;
        }
    }
    // Memory was written directly, so cairo is told its surface changed.
    cairo_surface_mark_dirty(b->surface);
    return LONG(total);
}
