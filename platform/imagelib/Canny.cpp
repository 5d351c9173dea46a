// Canny edge detector: separable Gaussian smoothing, Sobel gradient, non-maximum
// suppression along the gradient quantised to four directions, and hysteresis tracing.
// Every pass but the tracing runs in bands of rows on several threads; each pixel's
// arithmetic is the same whatever the split, so the result is too. Smoothing, gradient
// and suppression stream through a band's rows: only the ridge pixels' magnitudes are
// stored, until the largest magnitude, which sets the thresholds, is known.

#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"
#include "platform/base/SimdDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace gf::filters;

namespace
{

enum : BYTE
{
    kNone = 0,
    kWeak = 1,
    kStrong = 2,
    kEdge = 255
};

std::vector<float> GaussianKernel(double sigma)
{
    const int radius = std::max(1, int(std::ceil(3.0 * sigma)));
    std::vector<double> w(2 * radius + 1);
    double total = 0.0;
    for (int i = -radius; i <= radius; ++i)
        total += w[i + radius] = std::exp(-double(i) * i / (2.0 * sigma * sigma));
    std::vector<float> k(w.size());
    for (size_t i = 0; i < w.size(); ++i)
        k[i] = float(w[i] / total);
    return k;
}

typedef float Vec4 __attribute__((vector_size(16)));
typedef float Vec8 __attribute__((vector_size(32)));

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

// out[x] = sum over j of k[j] x src[j][x], added in the order of j for every x, so the
// vector body (vectors of V) and the scalar tail give the same bits at every width.
template <class V>
GF_LANE_INLINE void WeightedSumLanes(const float* const* src, const float* k, size_t taps, float* out,
                                     size_t width)
{
    constexpr size_t kLanes = sizeof(V) / sizeof(float);
    auto load = [](const float* p) __attribute__((always_inline))
    {
        V v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    size_t x = 0;
    // Four vectors at a time: four independent sums hide the adder's latency.
    for (; x + 4 * kLanes <= width; x += 4 * kLanes)
    {
        V a = {}, b = {}, c = {}, d = {};
        for (size_t j = 0; j < taps; ++j)
        {
            const V kj = V{} + k[j];
            const float* s = src[j] + x;
            a += kj * load(s);
            b += kj * load(s + kLanes);
            c += kj * load(s + 2 * kLanes);
            d += kj * load(s + 3 * kLanes);
        }
        std::memcpy(out + x, &a, sizeof a);
        std::memcpy(out + x + kLanes, &b, sizeof b);
        std::memcpy(out + x + 2 * kLanes, &c, sizeof c);
        std::memcpy(out + x + 3 * kLanes, &d, sizeof d);
    }
    for (; x + kLanes <= width; x += kLanes)
    {
        V a = {};
        for (size_t j = 0; j < taps; ++j)
            a += (V{} + k[j]) * load(src[j] + x);
        std::memcpy(out + x, &a, sizeof a);
    }
    for (; x < width; ++x)
    {
        float sum = 0.0f;
        for (size_t j = 0; j < taps; ++j)
            sum += k[j] * src[j][x];
        out[x] = sum;
    }
}

GF_LANE_INLINE void WeightedSumNarrow(const float* const* src, const float* k, size_t taps, float* out,
                                      size_t width)
{
    WeightedSumLanes<Vec4>(src, k, taps, out, width);
}
GF_LANE_INLINE void WeightedSumWide(const float* const* src, const float* k, size_t taps, float* out,
                                    size_t width)
{
    WeightedSumLanes<Vec8>(src, k, taps, out, width);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void WeightedSum(const float* const* src, const float* k, size_t taps, float* out, size_t width)
{
    gf::WidthKernel<&WeightedSumNarrow, &WeightedSumWide>::Run(src, k, taps, out, width);
}

// out[x] := in[x] for x < n.
void BytesToFloats(const BYTE* in, int n, float* out)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i halves[2] = {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
        for (int i = 0; i < 4; ++i)
        {
            const __m128i h = halves[i / 2];
            const __m128i words = i % 2 == 0 ? _mm_unpacklo_epi16(h, zero) : _mm_unpackhi_epi16(h, zero);
            _mm_storeu_ps(out + x + 4 * i, _mm_cvtepi32_ps(words));
        }
    }
#endif
    for (; x < n; ++x)
        out[x] = float(in[x]);
}

// Squared gradient magnitude of row y into `m`, its direction class (0 across columns, 1
// and 3 the two diagonals, 2 across rows) into `d`, from the smoothed rows above, at
// and below it (the row itself at the image's edges); returns the row's largest squared
// magnitude.
float GradientRow(const float* up, const float* mid, const float* down, int width, float* m, BYTE* d)
{
    float biggest = 0.0f;
    auto pixel = [&](int x)
    {
        const int l = x > 0 ? x - 1 : 0;
        const int r = x + 1 < width ? x + 1 : x;
        const float gx = (up[r] + 2.0f * mid[r] + down[r]) - (up[l] + 2.0f * mid[l] + down[l]);
        const float gy = (down[l] + 2.0f * down[x] + down[r]) - (up[l] + 2.0f * up[x] + up[r]);
        // The squared magnitude orders pixels as the magnitude does and needs no root.
        const float v = gx * gx + gy * gy;
        m[x] = v;
        biggest = std::max(biggest, v);
        const float ax = std::fabs(gx), ay = std::fabs(gy);
        const BYTE diagonal = (gx > 0) == (gy > 0) ? 1 : 3;
        d[x] = ay <= ax * 0.41421356f ? 0 : (ay >= ax * 2.41421356f ? 2 : diagonal);
    };
    if (width < 2)
    {
        pixel(0);
        return biggest;
    }
    pixel(0);
    // Inside the row four pixels at a time, each lane computing as pixel() does.
    typedef int VecI4 __attribute__((vector_size(16)));
    const Vec4 two = Vec4{} + 2.0f, zero = {}, lowSlope = Vec4{} + 0.41421356f,
               highSlope = Vec4{} + 2.41421356f;
    Vec4 most = zero;
    auto load = [](const float* p)
    {
        Vec4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    int x = 1;
    for (; x + 4 <= width - 1; x += 4)
    {
        const Vec4 ul = load(up + x - 1), ux = load(up + x), ur = load(up + x + 1);
        const Vec4 ml = load(mid + x - 1), mr = load(mid + x + 1);
        const Vec4 dl = load(down + x - 1), dx = load(down + x), dr = load(down + x + 1);
        const Vec4 gx = (ur + two * mr + dr) - (ul + two * ml + dl);
        const Vec4 gy = (dl + two * dx + dr) - (ul + two * ux + ur);
        const Vec4 v = gx * gx + gy * gy;
        std::memcpy(m + x, &v, sizeof v);
        most = most < v ? v : most;
        const Vec4 ax = gx < zero ? -gx : gx, ay = gy < zero ? -gy : gy;
        const VecI4 same = (gx > zero) == (gy > zero);
        const VecI4 diagonal = 3 + 2 * same; // -1 (true) gives 1
        const VecI4 across = ay >= ax * highSlope;
        const VecI4 cls = ~(ay <= ax * lowSlope) & ((across & 2) | (~across & diagonal));
#if defined(__SSE2__)
        __m128i classes;
        std::memcpy(&classes, &cls, sizeof classes);
        classes = _mm_packs_epi32(classes, classes);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(classes, classes));
        std::memcpy(d + x, &bytes, 4);
#else
        for (int i = 0; i < 4; ++i)
            d[x + i] = BYTE(cls[i]);
#endif
    }
    for (int i = 0; i < 4; ++i)
        biggest = std::max(biggest, most[i]);
    for (; x < width; ++x)
        pixel(x);
    return biggest;
}

// Squared magnitudes of ridge pixels in raster order: the first `count` of `values`.
// Values past the count are kept from earlier calls, so growing is rare.
struct KeptList
{
    std::vector<float> values;
    size_t count = 0;

    // Space for n more after the count.
    float* Room(size_t n)
    {
        if (values.size() < count + n)
            values.resize(std::max(values.size() * 2, count + n));
        return values.data() + count;
    }
};

// The non-maximum test of a row: pixel x is kept when strictly above its neighbour behind
// along the gradient and not below the one ahead, so a ridge two pixels wide keeps one.
// `up`, `mid` and `down` are the squared magnitudes of the rows above, at and below it
// with a 0 on either side (index x + 1 is column x; outside the image counts as 0).
// keep[x] := 1 for a kept pixel, else 0; the kept magnitudes are appended in order.
void SuppressRow(const float* up, const float* mid, const float* down, const BYTE* dir, int width, BYTE* keep,
                 KeptList& kept)
{
    // Room for three more: the vector steps write a magnitude past the last kept one.
    float* out = kept.Room(size_t(width) + 4);
    size_t n = 0;
    int x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: the neighbours of each direction class picked by masks.
    // The keep bytes of the four pixels of each mask of four bits.
    static const uint32_t kMarks[16] = {
        0x00000000, 0x00000001, 0x00000100, 0x00000101, 0x00010000, 0x00010001, 0x00010100, 0x00010101,
        0x01000000, 0x01000001, 0x01000100, 0x01000101, 0x01010000, 0x01010001, 0x01010100, 0x01010101};
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1), two = _mm_set1_epi32(2);
    for (; x + 4 <= width; x += 4)
    {
        const int c = x + 1;
        uint32_t classes;
        std::memcpy(&classes, dir + x, 4);
        const __m128i cls =
            _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(classes)), zero), zero);
        const __m128 across = _mm_castsi128_ps(_mm_cmpeq_epi32(cls, zero)),
                     diagonal = _mm_castsi128_ps(_mm_cmpeq_epi32(cls, one)),
                     down2 = _mm_castsi128_ps(_mm_cmpeq_epi32(cls, two));
        const __m128 other = _mm_andnot_ps(_mm_or_ps(_mm_or_ps(across, diagonal), down2),
                                           _mm_castsi128_ps(_mm_set1_epi32(-1)));
        auto pick = [&](const float* a, const float* b, const float* d2, const float* o)
        {
            return _mm_or_ps(
                _mm_or_ps(_mm_and_ps(across, _mm_loadu_ps(a)), _mm_and_ps(diagonal, _mm_loadu_ps(b))),
                _mm_or_ps(_mm_and_ps(down2, _mm_loadu_ps(d2)), _mm_and_ps(other, _mm_loadu_ps(o))));
        };
        const __m128 behind = pick(mid + c - 1, up + c - 1, up + c, down + c - 1);
        const __m128 ahead = pick(mid + c + 1, down + c + 1, down + c, up + c + 1);
        const __m128 v = _mm_loadu_ps(mid + c);
        const int bits = _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(v, behind), _mm_cmpge_ps(v, ahead)));
        const uint32_t marks = kMarks[bits];
        std::memcpy(keep + x, &marks, 4);
        // Every magnitude is written, the count advancing past the kept ones only.
        for (int i = 0; i < 4; ++i)
        {
            out[n] = mid[c + i];
            n += (bits >> i) & 1;
        }
    }
#endif
    for (; x < width; ++x)
    {
        const int c = x + 1;
        float behind, ahead;
        switch (dir[x])
        {
        case 0:
            behind = mid[c - 1];
            ahead = mid[c + 1];
            break;
        case 1:
            behind = up[c - 1];
            ahead = down[c + 1];
            break;
        case 2:
            behind = up[c];
            ahead = down[c];
            break;
        default:
            behind = down[c - 1];
            ahead = up[c + 1];
            break;
        }
        const float v = mid[c];
        const bool k = v > behind && v >= ahead;
        keep[x] = k;
        if (k)
            out[n++] = v;
    }
    kept.count += n;
}

// Smooths the source with the separable kernel k (rows first, then columns, borders
// repeated), takes the gradient and keeps the ridge pixels of rows y0..y1 - 1, streaming:
// the smoothed rows and magnitudes a band needs are made once each (one more magnitude
// row at either end) and kept in small rings, so no plane but the output is written.
// keep marks the ridge pixels in `out`; their squared magnitudes go to `kept` in raster
// order. Returns the largest squared magnitude of the band's rows.
float RidgeBand(const BYTE* src, int srcRowBytes, int width, int height, const std::vector<float>& k,
                BYTE* out, int outRowBytes, int y0, int y1, KeptList& kept)
{
    const int radius = int(k.size() / 2);
    const size_t w = size_t(width);
    const int hSlots = 2 * radius + 2;
    std::vector<float> pad(w + 2 * radius);
    std::vector<float> hRing(w * hSlots), vRing(w * 3);
    // Magnitude rows with a 0 at either end, and a row of zeros for outside the image.
    std::vector<float> mRing((w + 2) * 4, 0.0f);
    std::vector<BYTE> dRing(w * 3);
    std::vector<const float*> taps(k.size());
    auto hRow = [&](int y) { return &hRing[w * (y % hSlots)]; };
    auto vRow = [&](int y) { return &vRing[w * (y % 3)]; };
    auto mRow = [&](int y) { return y < 0 || y >= height ? &mRing[(w + 2) * 3] : &mRing[(w + 2) * (y % 3)]; };
    auto dRow = [&](int y) { return &dRing[w * (y % 3)]; };
    int hNext = std::max(y0 - 2 - radius, 0), vNext = std::max(y0 - 2, 0);
    auto smoothRow = [&](int y)
    {
        const BYTE* in = src + size_t(y) * srcRowBytes;
        std::fill(pad.begin(), pad.begin() + radius, float(in[0]));
        BytesToFloats(in, width, pad.data() + radius);
        std::fill(pad.begin() + radius + width, pad.end(), float(in[width - 1]));
        for (size_t j = 0; j < k.size(); ++j)
            taps[j] = pad.data() + j;
        WeightedSum(taps.data(), k.data(), k.size(), hRow(y), w);
    };
    auto columnRow = [&](int y)
    {
        for (; hNext <= std::min(y + radius, height - 1); ++hNext)
            smoothRow(hNext);
        for (size_t j = 0; j < k.size(); ++j)
            taps[j] = hRow(ClampInt(y + int(j) - radius, 0, height - 1));
        WeightedSum(taps.data(), k.data(), k.size(), vRow(y), w);
    };
    float biggest = 0.0f;
    // Magnitude row y from the smoothed rows y - 1 .. y + 1.
    auto gradientRow = [&](int y)
    {
        for (; vNext <= std::min(y + 1, height - 1); ++vNext)
            columnRow(vNext);
        const float* up = vRow(ClampInt(y - 1, 0, height - 1));
        const float* down = vRow(ClampInt(y + 1, 0, height - 1));
        const float m = GradientRow(up, vRow(y), down, width, mRow(y) + 1, dRow(y));
        if (y >= y0 && y < y1)
            biggest = std::max(biggest, m);
    };
    for (int y = std::max(y0 - 1, 0); y < std::min(y0 + 1, height); ++y)
        gradientRow(y);
    for (int y = y0; y < y1; ++y)
    {
        if (y + 1 < height)
            gradientRow(y + 1);
        SuppressRow(mRow(y - 1), mRow(y), mRow(y + 1), dRow(y), width, out + size_t(y) * outRowBytes, kept);
    }
    return biggest;
}

// The kept magnitudes of each band, held between calls with their capacity, so that the
// next image of the same size faults no new pages in.
std::mutex g_keptGuard;
std::vector<std::vector<float>> g_keptLists;

std::vector<KeptList> TakeKeptLists(size_t count)
{
    std::lock_guard<std::mutex> lock(g_keptGuard);
    std::vector<KeptList> lists(count);
    for (auto& list : lists)
    {
        if (g_keptLists.empty())
            break;
        list.values = std::move(g_keptLists.back());
        g_keptLists.pop_back();
    }
    return lists;
}

void GiveBackKeptLists(std::vector<KeptList>& lists)
{
    std::lock_guard<std::mutex> lock(g_keptGuard);
    for (auto& list : lists)
        g_keptLists.push_back(std::move(list.values));
    // The largest last, for the first band of the next call.
    std::sort(g_keptLists.begin(), g_keptLists.end(),
              [](const std::vector<float>& a, const std::vector<float>& b) { return a.size() < b.size(); });
}

// Turns the ridge marks of rows y0..y1 - 1 into strong, weak or no edge by their kept
// magnitudes (in raster order) against the thresholds, collecting the strong pixels.
void ClassifyBand(BYTE* lab, int width, int labRowBytes, const KeptList& kept, float lowT, float highT,
                  int y0, int y1, std::vector<uint32_t>& seeds)
{
    // Branch-free per pixel: the count of thresholds reached is the class (2 strong, 1 weak),
    // taken only for marked pixels. The list holds a value past its count, read and unused
    // after the last marked pixel.
    const float* values = kept.values.data();
    size_t next = 0;
    for (int y = y0; y < y1; ++y)
    {
        BYTE* d = lab + size_t(y) * labRowBytes;
        int x = 0;
        while (x < width)
        {
#if defined(__SSE2__)
            // Runs of sixteen unmarked pixels are skipped whole.
            if (x + 16 <= width &&
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x)),
                                                 _mm_setzero_si128())) == 0xFFFF)
            {
                x += 16;
                continue;
            }
#endif
            for (const int end = std::min(x + 16, width); x < end; ++x)
            {
                const int marked = d[x];
                const float v = values[next];
                const BYTE out = BYTE(marked * (int(v >= lowT) + int(v >= highT)));
                next += size_t(marked);
                d[x] = out;
                if (out == kStrong)
                    seeds.push_back(uint32_t(y) * uint32_t(width) + uint32_t(x));
            }
        }
    }
}

// Grows edges from the strong pixels through 8-connected weak ones. The set reached does
// not depend on the order of the seeds.
void Trace(BYTE* lab, int width, int height, int rowBytes, std::vector<uint32_t>& stack)
{
    auto cell = [&](int x, int y) -> BYTE& { return lab[size_t(y) * rowBytes + x]; };
    for (uint32_t p : stack)
        cell(int(p % uint32_t(width)), int(p / uint32_t(width))) = kEdge;
    while (!stack.empty())
    {
        const uint32_t p = stack.back();
        stack.pop_back();
        const int px = int(p % uint32_t(width)), py = int(p / uint32_t(width));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
            {
                const int nx = px + dx, ny = py + dy;
                if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                    continue;
                BYTE& n = cell(nx, ny);
                if (n == kWeak)
                {
                    n = kEdge;
                    stack.push_back(uint32_t(ny) * uint32_t(width) + uint32_t(nx));
                }
            }
    }
}

} // namespace

BOOL _is5_CannyEdgeDetector(const BYTE* pSrc, int width, int height, int srcRowBytes, BYTE* pDst,
                            int dstRowBytes, double sigma, double lowThreshold, double highThreshold,
                            UINT32 /*flags*/)
{
    if (!CheckBuffer(pSrc, width, height, 1, srcRowBytes) ||
        !CheckBuffer(pDst, width, height, 1, dstRowBytes))
        return FALSE;
    if (!(sigma == sigma) || !(lowThreshold == lowThreshold) || !(highThreshold == highThreshold) ||
        (long long)width * height > (long long)UINT32_MAX)
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    double lo = std::clamp(lowThreshold, 0.0, 1.0);
    double hi = std::clamp(highThreshold, 0.0, 1.0);
    if (lo > hi)
        std::swap(lo, hi);
    return Guarded(
        [&]
        {
            const size_t n = size_t(width) * height;
            const int bands = std::min(BandCount(height, 32, double(n) * 20.0), height);
            // Below sigma 0.1 the plane is not smoothed: a single tap of 1 copies it exactly.
            const std::vector<float> kernel =
                sigma >= 0.1 ? GaussianKernel(std::min(sigma, 1000.0)) : std::vector<float>{1.0f};
            auto bandRows = [&](long long b, int& y0, int& y1)
            {
                y0 = int(height * b / bands);
                y1 = int(height * (b + 1) / bands);
            };

            std::vector<KeptList> kept = TakeKeptLists(size_t(bands));
            std::vector<float> bandBiggest(size_t(bands), 0.0f);
            std::vector<std::vector<uint32_t>> seeds(static_cast<size_t>(bands));
            float biggest = 0.0f;
            bool found = false;
            try
            {
                gf::ParallelFor(bands, bands,
                                [&](long long b0, long long b1)
                                {
                                    for (long long b = b0; b < b1; ++b)
                                    {
                                        int y0, y1;
                                        bandRows(b, y0, y1);
                                        bandBiggest[b] = RidgeBand(pSrc, srcRowBytes, width, height, kernel,
                                                                   pDst, dstRowBytes, y0, y1, kept[b]);
                                    }
                                });
                for (float m : bandBiggest)
                    biggest = std::max(biggest, m);
                found = biggest > 0.0f;
                if (found)
                {
                    // Thresholds on the magnitude, compared with its square.
                    const float lowT = float(lo * lo * biggest), highT = float(hi * hi * biggest);
                    gf::ParallelFor(bands, bands,
                                    [&](long long b0, long long b1)
                                    {
                                        for (long long b = b0; b < b1; ++b)
                                        {
                                            int y0, y1;
                                            bandRows(b, y0, y1);
                                            ClassifyBand(pDst, width, dstRowBytes, kept[b], lowT, highT, y0,
                                                         y1, seeds[b]);
                                        }
                                    });
                }
            }
            catch (...)
            {
                GiveBackKeptLists(kept);
                throw;
            }
            GiveBackKeptLists(kept);
            if (!found)
            {
                for (int y = 0; y < height; ++y)
                    std::memset(pDst + size_t(y) * dstRowBytes, 0, size_t(width));
                return true;
            }
            for (size_t b = 1; b < seeds.size(); ++b)
                seeds[0].insert(seeds[0].end(), seeds[b].begin(), seeds[b].end());
            Trace(pDst, width, height, dstRowBytes, seeds[0]);
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                for (int y = y0; y < y1; ++y)
                                {
                                    BYTE* d = pDst + size_t(y) * dstRowBytes;
                                    int x = 0;
#if defined(__SSE2__)
                                    const __m128i edge = _mm_set1_epi8(char(kEdge));
                                    for (; x + 16 <= width; x += 16)
                                    {
                                        __m128i* p = reinterpret_cast<__m128i*>(d + x);
                                        _mm_storeu_si128(p, _mm_cmpeq_epi8(_mm_loadu_si128(p), edge));
                                    }
#endif
                                    for (; x < width; ++x)
                                        d[x] = d[x] == kEdge ? 255 : 0;
                                }
                            });
            return true;
        });
}
