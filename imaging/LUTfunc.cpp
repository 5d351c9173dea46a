#include "imaging/LUTfunc.h"

#include "imaging/LanePasses.h"
#include "imaging/SimdLanes.h"
#include "platform/base/Exceptions.h"
#include "platform/base/SimdDispatch.h"
#include "platform/imagelib/ByteTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The lane helpers pass vectors by value but are always inlined.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wpsabi"
#elif defined(__GNUC__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif
// No fused multiply-adds (the AVX-512 form could use them): every product and sum rounds
// as in the plain form.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace
{
int* AllocTable()
{
    try
    {
        return new int[256];
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
}

void Identity(int* table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = i;
}

// int(H), limited to 0..255, of the hue formula for every pixel whose largest channel is
// `top` (0: red, 1: green, 2: blue), with delta = max - min (1..255) and num the
// difference of the other two channels (-255..255), at [(top * 256 + delta) * 511 + num + 255].
// The hue depends on the pixel alone, so it is worked out once per process, with the
// very arithmetic of the per-pixel form.
constexpr int kHueNums = 511;

// Not constexpr: the compiler would otherwise try to evaluate the table at compile time.
std::vector<BYTE> MakeHueIndices()
{
    std::vector<BYTE> t(size_t(3) * 256 * kHueNums, 0);
    for (int top = 0; top < 3; ++top)
        for (int d = 1; d < 256; ++d)
            for (int num = -d; num <= d; ++num)
            {
                const double delta = d;
                double H = 2.0 * top + num / delta;
                H = H * 42.5;
                if (H < 0)
                    H += 255;
                else if (H > 255)
                    H -= 255;
                t[(size_t(top) * 256 + d) * kHueNums + num + 255] =
                    static_cast<BYTE>(std::clamp(static_cast<int>(H), 0, 255));
            }
    return t;
}

const BYTE* HueIndices()
{
    static const std::vector<BYTE> table = MakeHueIndices();
    return table.data();
}

// CLUTfunc::HslValue with the ramps' division by 42.5 done as a product with its
// reciprocal. The two quotients differ by a few units in the last place at most, which
// can change the truncated result only right next to an integer (0 and 255, where the
// result is limited, included); there the exact form decides.
inline int HslValueFast(const CLUTfunc& f, double m1, double m2, double hue)
{
    constexpr double kInvRamp = 1 / 42.5;
    double h = hue;
    if (h > 255)
        h -= 255;
    if (h < 0)
        h += 255;
    double value;
    if (h < 42.5)
        value = m1 + (m2 - m1) * h * kInvRamp;
    else if (h < 127.5)
        value = m2;
    else if (h < 170)
        value = m1 + (m2 - m1) * (170 - h) * kInvRamp;
    else
        value = m1;
    const double v = value * 255;
    // |v| stays far below 2^31 here; frac is v's distance from the integer toward zero.
    const double frac = std::fabs(v - static_cast<double>(static_cast<int>(v)));
    if (!(frac > 1e-7 && frac < 1 - 1e-7))
        return f.HslValue(m1, m2, hue);
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<int>(v);
}

// m2 and m1 of the HSL-to-RGB conversion for saturation S2 and lightness L2.
inline void HslBounds(double S2, double L2, double& m1, double& m2)
{
    m2 = L2 < 128 ? (S2 + 255) * L2 / 65025 : (S2 + L2 - S2 * L2 / 255) / 255;
    m1 = L2 / 127.5 - m2;
}
} // namespace

CLUTfunc::CLUTfunc() : m_pRed(nullptr), m_pGreen(nullptr), m_pBlue(nullptr), m_pFourth(nullptr)
{
    try
    {
        m_pRed = AllocTable();
        m_pGreen = AllocTable();
        m_pBlue = AllocTable();
        m_pFourth = AllocTable();
    }
    catch (const std::bad_alloc&)
    {
        delete[] m_pRed;
        delete[] m_pGreen;
        delete[] m_pBlue;
        throw;
    }
    Reset();
}

CLUTfunc::~CLUTfunc()
{
    delete[] m_pRed;
    delete[] m_pGreen;
    delete[] m_pBlue;
    delete[] m_pFourth;
}

void CLUTfunc::Reset()
{
    Identity(m_pRed);
    Identity(m_pGreen);
    Identity(m_pBlue);
}

void CLUTfunc::SetLevels(int* table, int inBlack, int inWhite, int outBlack, int outWhite, double gamma)
{
    if (inBlack == 0 && inWhite == 255 && outBlack == 0 && outWhite == 255 && gamma == 1.0)
        return;
    const double k = 1.0 / 255;
    for (int j = 0; j < 256; ++j)
    {
        double x = j * k * 255 - inBlack;
        if (inWhite != inBlack)
            x = x / (inWhite - inBlack);
        if (gamma != 0)
            x = x >= 0 ? std::pow(x, 1 / gamma) : -std::pow(-x, 1 / gamma);
        const double y = outBlack + (outWhite - outBlack) * x;
        const double v = y * k * 255 + 0.5;
        // NaN (an infinite power times a zero output range) counts as 0.
        table[j] = !(v >= 0) ? 0 : v >= 255 ? 255 : static_cast<int>(v);
    }
}

void CLUTfunc::SetRedLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma)
{
    SetLevels(m_pRed, inBlack, inWhite, outBlack, outWhite, gamma);
}

void CLUTfunc::SetGreenLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma)
{
    SetLevels(m_pGreen, inBlack, inWhite, outBlack, outWhite, gamma);
}

void CLUTfunc::SetBlueLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma)
{
    SetLevels(m_pBlue, inBlack, inWhite, outBlack, outWhite, gamma);
}

void CLUTfunc::Apply(BYTE* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    BYTE blue[256], green[256], red[256];
    for (int i = 0; i < 256; ++i)
    {
        blue[i] = static_cast<BYTE>(m_pBlue[i]);
        green[i] = static_cast<BYTE>(m_pGreen[i]);
        red[i] = static_cast<BYTE>(m_pRed[i]);
    }
    gf::filters::ApplyByteTables(pixels, pixels, static_cast<size_t>(width) * height, 4, blue, green, red);
}

void CLUTfunc::HistogramSampled4(const BYTE* pixels, int width, int height)
{
    if (pixels == nullptr)
        return;
    std::memset(m_pRed, 0, 256 * sizeof(int));
    std::memset(m_pGreen, 0, 256 * sizeof(int));
    std::memset(m_pBlue, 0, 256 * sizeof(int));
    std::memset(m_pFourth, 0, 256 * sizeof(int));
    for (int y = 0; y < height; y += 4)
    {
        const BYTE* row = pixels + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; x += 4)
        {
            const BYTE* px = row + static_cast<size_t>(x) * 4;
            const int b = px[0], g = px[1], r = px[2];
            ++m_pRed[r];
            ++m_pGreen[g];
            ++m_pBlue[b];
            ++m_pFourth[std::max({r, g, b})];
            ++m_pFourth[(r + g + b) / 3];
        }
    }
}

void CLUTfunc::HistogramSampled8(const BYTE* pixels, int width, int height, int bytesPerPixel)
{
    std::memset(m_pRed, 0, 256 * sizeof(int));
    std::memset(m_pGreen, 0, 256 * sizeof(int));
    std::memset(m_pBlue, 0, 256 * sizeof(int));
    std::memset(m_pFourth, 0, 256 * sizeof(int));
    if (pixels == nullptr || height <= 0 || bytesPerPixel < 3)
        return;
    for (int y = 0; y < height; y += 8)
    {
        const BYTE* row = pixels + static_cast<size_t>(y) * width * bytesPerPixel;
        for (int x = 0; x < width; x += 8)
        {
            const BYTE* px = row + static_cast<size_t>(x) * bytesPerPixel;
            const int r = px[2], g = px[1], b = px[0];
            ++m_pRed[r];
            ++m_pGreen[g];
            ++m_pBlue[b];
            ++m_pFourth[std::max({r, g, b})];
        }
    }
}

int CLUTfunc::HslValue(double m1, double m2, double hue) const
{
    if (hue > 255)
        hue -= 255;
    if (hue < 0)
        hue += 255;
    double value;
    if (hue < 42.5)
        value = m1 + (m2 - m1) * hue / 42.5;
    else if (hue < 127.5)
        value = m2;
    else if (hue < 170)
        value = m1 + (m2 - m1) * (170 - hue) / 42.5;
    else
        value = m1;
    const double v = value * 255;
    if (!(v >= 0))
        return 0;
    if (v > 255)
        return 255;
    return static_cast<int>(v);
}

namespace
{
// The hue indices that an exact division reaches but the double form puts one lower
// (num / delta inexact, its product with 42.5 just under the integer): found once by
// comparing the table with the exact quotient. Each such index comes from one sextant
// alone, so the index decides.
struct LoweredHues
{
    int count = 0;
    int hue[16];
    bool complete = true; // false: more than 16, or not decided by the index alone
};

const LoweredHues& HueIndicesLowered()
{
    static const LoweredHues lowered = []
    {
        const BYTE* table = HueIndices();
        int verdict[256] = {}; // 0 unseen, 1 exact, 2 lowered, 3 both
        for (int top = 0; top < 3; ++top)
            for (int d = 1; d < 256; ++d)
                for (int num = -d; num <= d; ++num)
                {
                    int k = 85 * (2 * top * d + num);
                    if (k < 0)
                        k += 510 * d;
                    if (num == 0 || k % (2 * d) != 0)
                        continue;
                    const int exact = k / (2 * d);
                    verdict[exact] |= table[(size_t(top) * 256 + d) * kHueNums + num + 255] == exact ? 1 : 2;
                }
        LoweredHues l;
        for (int h = 0; h < 256; ++h)
        {
            if (verdict[h] == 3 || (verdict[h] == 2 && l.count == 16))
                l.complete = false;
            else if (verdict[h] == 2)
                l.hue[l.count++] = h;
        }
        return l;
    }();
    return lowered;
}

// One bit per (S2, L2), S2 and L2 the saturation and lightness table values: set where
// the m1 plateau is an exact positive integer k in exact arithmetic and the double form
// gives k - 1.
const UINT32* PlateauLowered(const CLUTfunc& f)
{
    static const std::vector<UINT32> bits = [&]
    {
        std::vector<UINT32> b(65536 / 32, 0);
        for (int S2 = 1; S2 < 256; ++S2)
            for (int L2 = 1; L2 < 255; ++L2)
            {
                const int M1 = L2 < 128 ? (255 - S2) * L2 : 255 * (L2 - S2) + S2 * L2;
                if (M1 == 0 || M1 % 255 != 0)
                    continue;
                double m1, m2;
                HslBounds(S2, L2, m1, m2);
                if (f.HslValue(m1, m2, 200) != M1 / 255)
                    b[(S2 * 256 + L2) >> 5] |= 1u << (L2 & 31);
            }
        return b;
    }();
    return bits.data();
}

// Everything the change of one pixel depends on besides the pixel.
struct HueSatSetup
{
    const CLUTfunc* lut;
    int hueTable[256], lightTable[256], satTable[256];
    bool colorize;
    int colorHue;
    const BYTE* hueIndices; // colorize off only
    const double* bounds;   // per (saturation, lightness) index pair m1, m2; may be null
    // The tables as arithmetic for the lanes: hue shift; lightness (c0 + c1 * i) / 255,
    // plus i where lightAdd is -1; saturation min(i * satFactor / 255, 255).
    int shift, lightC0, lightC1, lightAdd, satFactor;
    const LoweredHues* loweredHues; // colorize off only
    const UINT32* plateauLowered;
};

// The plain change of one B, G, R pixel, every quotient exact or decided as the double
// arithmetic decides it.
void HueSatPixel(const HueSatSetup& c, BYTE* px)
{
    const int B = px[0], G = px[1], R = px[2];
    int lightIndex, satIndex, pixelHue;
    if (!c.colorize)
    {
        const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
        const int sum = mx + mn;
        // The quotients are exact integer divisions: a quotient of integers with a
        // divisor below 512 is never within rounding of the next integer.
        lightIndex = sum >> 1;
        satIndex = 0;
        int hueIndex = 0;
        if (mx != mn)
        {
            const int delta = mx - mn;
            satIndex = 255 * delta / (sum < 256 ? sum : 511 - sum);
            int top, num;
            if (R == mx)
            {
                top = 0;
                num = G - B;
            }
            else if (G == mx)
            {
                top = 1;
                num = B - R;
            }
            else
            {
                top = 2;
                num = R - G;
            }
            hueIndex = c.hueIndices[(size_t(top) * 256 + delta) * kHueNums + num + 255];
        }
        pixelHue = c.hueTable[hueIndex];
    }
    else
    {
        lightIndex = (R + G + B) / 3;
        satIndex = 128;
        pixelHue = c.colorHue;
    }
    const int si = std::clamp(satIndex, 0, 255), li = std::clamp(lightIndex, 0, 255);
    const double S2 = c.satTable[si];
    const double L2 = c.lightTable[li];
    int r, g, bl;
    if (S2 == 0)
    {
        r = g = bl = static_cast<int>(L2);
    }
    else
    {
        double m1, m2;
        if (c.bounds != nullptr)
        {
            const double* mm = &c.bounds[(size_t(si) * 256 + li) * 2];
            m1 = mm[0];
            m2 = mm[1];
        }
        else
            HslBounds(S2, L2, m1, m2);
        r = HslValueFast(*c.lut, m1, m2, pixelHue + 85);
        g = HslValueFast(*c.lut, m1, m2, pixelHue);
        bl = HslValueFast(*c.lut, m1, m2, pixelHue - 85);
    }
    px[0] = static_cast<BYTE>(bl);
    px[1] = static_cast<BYTE>(g);
    px[2] = static_cast<BYTE>(r);
}

// Eight pixels a step in integer lanes.
//
// With S2 and L2 the table values of the pixel's saturation and lightness, m1 and m2 are
// M1 / 65025 and M2 / 65025 for integers M1, M2, and M2 - M1 = 2 * S2 * Lm with
// Lm = min(L2, 255 - L2). A channel whose hue lies at t / 2 of the 85-wide rising ramp
// (t = 0 on the m1 plateau, 85 on the m2 plateau, 0..85 on the ramps) is then
// N / 65025 with N = 255 * M1 + 6 * t * S2 * Lm. The double form is within 1e-12 of
// that, so its truncation is floor(N / 65025) unless N / 65025 is an integer. There the
// m2 plateau is exact, the m1 plateau is looked up (PlateauLowered) and the ramps, rarely
// reached, go through the plain form. The hue index likewise is the exact quotient but
// where the double form puts it one lower (HueIndicesLowered).
// S2 = 0 and L2 of 0 or 255 give L2 in every channel, as the double form does exactly.
// Lane vectors as wide as the instruction set's registers: 4 lanes on the baseline, 8 with
// AVX2, and 8 again in the AVX-512 form (GCC turns much of a 16-lane form of this kernel
// into scalar code around comparisons).
template <int N> struct Lanes
{
    typedef gf::algo::LaneVector<int, N> I;
    typedef gf::algo::LaneVector<float, N> F;
    typedef gf::algo::LaneVector<UINT32, N> U;
    typedef gf::algo::LaneVector<long long, N / 2> L;
};

template <class V> GF_LANE_INLINE V Select(V mask, V a, V b)
{
    return (mask & a) | (~mask & b);
}
template <class V> GF_LANE_INLINE V MinI(V a, V b)
{
    return a < b ? a : b;
}
template <class V> GF_LANE_INLINE V MaxI(V a, V b)
{
    return a > b ? a : b;
}
// floor(x / 255) for 0 <= x <= 65025.
template <class V> GF_LANE_INLINE V Div255(V x)
{
    const V y = x + 1;
    return (y + (y >> 8)) >> 8;
}
// floor(n / d) for 0 <= n < 2^24 and d > 0 where n / d, unless an integer, lies at least
// 1e-5 of its size from one (every quotient here): the float quotient truncates exactly.
template <int N> GF_LANE_INLINE typename Lanes<N>::I Quotient(typename Lanes<N>::I n, typename Lanes<N>::I d)
{
    typedef typename Lanes<N>::F F;
    return __builtin_convertvector(__builtin_convertvector(n, F) / __builtin_convertvector(d, F),
                                   typename Lanes<N>::I);
}
// The eight-lane instructions (the kernels with eight lanes run only where the processor
// has AVX2) are written out for GCC, as the kernel body is compiled for several
// instruction sets and GCC does not inline helpers of AVX2's own into it. Clang checks an
// operand's size against the file's instruction set, not the function's, and refuses
// them: it takes the helpers of AVX2's own, which it inlines once the kernel is inlined
// into its AVX2 or AVX-512 entry point (vectors by reference and out through an argument,
// as it passes none wider than 128 bits by value between different instruction sets).
#if defined(__x86_64__) && defined(__clang__)
__attribute__((target("avx2"))) inline bool AnyLane8(const Lanes<8>::I& m)
{
    const __m256i v = __builtin_bit_cast(__m256i, m);
    return !_mm256_testz_si256(v, v);
}
#endif
template <int N> GF_LANE_INLINE bool AnyLane(const typename Lanes<N>::I& m)
{
#if defined(__x86_64__)
    if constexpr (N == 8)
    {
        // One test instruction.
#if defined(__clang__)
        return AnyLane8(m);
#else
        bool any;
        asm("vptest %1, %1" : "=@ccnz"(any) : "x"(m));
        return any;
#endif
    }
#endif
    const typename Lanes<N>::L w = reinterpret_cast<typename Lanes<N>::L>(m);
    long long any = 0;
    for (int i = 0; i < N / 2; ++i)
        any |= w[i];
    return any != 0;
}

// base[index] in each of eight lanes (AVX2's gather).
#if defined(__x86_64__) && defined(__clang__)
__attribute__((target("avx2"))) inline void Gather8(const UINT32* base, const Lanes<8>::I& index,
                                                    Lanes<8>::I& out)
{
    out = __builtin_bit_cast(Lanes<8>::I, _mm256_i32gather_epi32(reinterpret_cast<const int*>(base),
                                                                  __builtin_bit_cast(__m256i, index), 4));
}
#else
GF_LANE_INLINE void Gather8(const UINT32* base, const Lanes<8>::I& index, Lanes<8>::I& out)
{
#if defined(__x86_64__)
    out = Lanes<8>::I{};
    Lanes<8>::I mask = out - 1;
    asm("vpgatherdd %1, (%2,%3,4), %0" : "+&x"(out), "+&x"(mask) : "r"(base), "x"(index));
#else
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<int>(base[index[i]]);
#endif
}
#endif

// floor(n / 65025) for 0 <= n < 2^24; marks the lanes where that is exact in `whole`.
template <int N, class V = typename Lanes<N>::I> GF_LANE_INLINE V Div65025(V n, V& whole)
{
    typedef typename Lanes<N>::F F;
    // The float estimate is within 3e-5 of the quotient: lowered by 4e-5 it truncates to
    // the quotient's floor or one less, and one step up fixes that.
    V q = __builtin_convertvector(__builtin_convertvector(n, F) * (1.0f / 65025) - 4e-5f, V);
    V rest = n - q * 65025;
    const V over = rest >= 65025;
    q -= over;
    rest -= over & 65025;
    whole = rest == 0;
    return q;
}

// N pixels of 3 or 4 bytes as B | G << 8 | R << 16 (| A << 24 for 4 bytes; the top byte is
// undefined for 3).
template <int N> GF_LANE_INLINE typename Lanes<N>::U LoadPixels(const BYTE* p, int bpp)
{
    typedef typename Lanes<N>::U U;
    U px;
    if (bpp == 4)
        std::memcpy(&px, p, sizeof px);
    else if constexpr (N == 8)
    {
        // Bytes 0..15 and 8..23 side by side: pixels 0..3 sit at 0..11 of the low half and
        // 4..7 at 4..15 of the high half, so one in-half byte shuffle spreads them.
        using B16 = gf::algo::VecB16;
        using B32 = gf::algo::VecB32;
        B16 lo, hi;
        std::memcpy(&lo, p, 16);
        std::memcpy(&hi, p + 8, 16);
        const B32 both =
            __builtin_shufflevector(lo, hi, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
        const B32 spread =
            __builtin_shufflevector(both, both, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 20, 21,
                                    22, -1, 23, 24, 25, -1, 26, 27, 28, -1, 29, 30, 31, -1);
        px = reinterpret_cast<U>(spread);
    }
    else
        for (int i = 0; i < N; ++i)
            px[i] = UINT32(p[i * 3]) | UINT32(p[i * 3 + 1]) << 8 | UINT32(p[i * 3 + 2]) << 16;
    return px;
}

// Writes N pixels of `out` (B | G << 8 | R << 16 | A << 24) as 3 or 4 bytes each.
template <int N> GF_LANE_INLINE void StorePixels(BYTE* p, int bpp, typename Lanes<N>::U out)
{
    if (bpp == 4)
        std::memcpy(p, &out, sizeof out);
    else if constexpr (N == 8)
    {
        // Each half packs its four pixels into its low 12 bytes; then the two runs of
        // three words close up.
        using B32 = gf::algo::VecB32;
        const B32 bytes = reinterpret_cast<B32>(out);
        const B32 packed =
            __builtin_shufflevector(bytes, bytes, 0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 16,
                                    17, 18, 20, 21, 22, 24, 25, 26, 28, 29, 30, -1, -1, -1, -1);
        const typename Lanes<N>::I words = reinterpret_cast<typename Lanes<N>::I>(packed);
        const typename Lanes<N>::I closed = __builtin_shufflevector(words, words, 0, 1, 2, 4, 5, 6, 3, 7);
        std::memcpy(p, &closed, 24);
    }
    else
        for (int i = 0; i < N; ++i)
        {
            const UINT32 v = out[i];
            std::memcpy(p + i * 3, &v, 3); // B, G, R: the low bytes on little-endian targets
        }
}

// The pixel's lightness and saturation indices and its hue (0..254) on the circle; marks
// in `undecided` the lanes whose hue the lanes cannot decide.
template <int N, class V = typename Lanes<N>::I, class U = typename Lanes<N>::U>
GF_LANE_INLINE void HueSatAnalyse(U px, const HueSatSetup* c, V& li, V& si, V& h, V& undecided)
{
    const V zero = {}, one = zero + 1;
    const V B = reinterpret_cast<V>(px & 255u), G = reinterpret_cast<V>((px >> 8) & 255u),
            R = reinterpret_cast<V>((px >> 16) & 255u);
    if (!c->colorize)
    {
        const V mx = MaxI(R, MaxI(G, B)), mn = MinI(R, MinI(G, B));
        const V sum = mx + mn, delta = mx - mn;
        li = sum >> 1;
        si = Quotient<N>(delta * 255, MaxI(MinI(sum, 511 - sum), one)); // sum below 256, else 511 - sum
        const V isR = R == mx, isG = ~isR & (G == mx), isB = ~(isR | isG);
        const V num = Select(isR, G - B, Select(isG, B - R, R - G));
        // Twice the hue's sextant times delta, plus num, over 2 * delta, in 42.5ths.
        V k = 85 * (((isG & 2) | (isB & 4)) * delta + num);
        k += (k < 0) & (510 * delta);
        const V den = 2 * MaxI(delta, one);
        V hueIndex = Quotient<N>(k, den);
        const V whole = (k == hueIndex * den) & (num != 0);
        if (AnyLane<N>(whole))
        {
            const LoweredHues& lowered = *c->loweredHues;
            V lower = zero;
            for (int j = 0; j < lowered.count; ++j)
                lower |= hueIndex == lowered.hue[j];
            hueIndex += whole & lower;
            if (!lowered.complete)
                undecided = whole;
        }
        // On the circle 255 is 0: h is kept to 0..254.
        h = hueIndex + c->shift;
        h = Select(h < 0, h + 255, Select(h >= 255, h - 255, h));
    }
    else
    {
        li = ((R + G + B) * 43691) >> 17; // exact division by 3 below 2^16
        si = zero + 128;
        h = zero + c->colorHue % 255;
    }
}

// The changed pixels (B | G << 8 | R << 16, with the top byte of `alpha`) from the indices
// and hue; adds to `undecided` the lanes the plain form must decide.
template <int N, class V = typename Lanes<N>::I, class U = typename Lanes<N>::U>
GF_LANE_INLINE U HueSatSynthesise(U alpha, V li, V si, V h, const HueSatSetup* c, V& undecided)
{
    const V zero = {};
    const V S2 = Div255(MinI(si * c->satFactor, zero + 65025));
    const V L2 = (li & c->lightAdd) + Div255(c->lightC0 + c->lightC1 * li);
    const V Lm = MinI(L2, 255 - L2), SLm = S2 * Lm;
    // (255 - S2) * L2 below 128, 255 * (L2 - S2) + S2 * L2 from 128.
    const V M1 = 255 * L2 - SLm;
    const V flat = SLm == 0;
    // The channels sit 85 apart on the hue circle: green at h = u + 85 * j (u below 85,
    // j = 0, 1, 2), red at h + 85, blue at h - 85. Whatever j, they cover u, u + 85 and
    // u + 170: there the rising ramp is at min(2u, 85), at min(170 - 2u, 85) and at 0.
    // So one channel is on the m1 plateau M1 / 255, one on the m2 plateau M2 / 255
    // (M2 = M1 + 2 * S2 * Lm) and one at the ramp step tr = min(2u, 170 - 2u), where
    // its value is floor((255 * M1 + 6 * tr * S2 * Lm) / 65025).
    const V e1 = h >= 85, e2 = h >= 170;
    const V u = h - (e1 & 85) - (e2 & 85);
    const V tr = MinI(u + u, 170 - u - u);
    V rampWhole;
    V q = Div65025<N>(255 * M1 + tr * (6 * SLm), rampWhole);
    undecided |= rampWhole & (tr > 0) & ~flat;
    V q1 = Div255(M1);
    const V q2 = Div255(M1 + 2 * SLm);
    const V keys = S2 << 8 | L2;
    V lowered;
    if constexpr (N == 8)
    {
        // Looked up in every group: which groups meet an exact m1 plateau is too
        // irregular for a branch. A set bit implies the plateau is exact, above 0
        // and not flat.
        V words;
        Gather8(c->plateauLowered, keys >> 5, words);
        lowered = -((words >> (keys & 31)) & 1);
    }
    else
    {
        lowered = zero;
        const V plateau = (M1 == q1 * 255) & (q1 != 0) & ~flat;
        if (AnyLane<N>(plateau))
        {
            int key[N], bit[N];
            std::memcpy(key, &keys, sizeof key);
            for (int i = 0; i < N; ++i)
                bit[i] = -static_cast<int>(c->plateauLowered[key[i] >> 5] >> (key[i] & 31) & 1);
            std::memcpy(&lowered, bit, sizeof lowered);
            lowered &= plateau;
        }
    }
    q1 += lowered;
    q = Select(tr == 0, q1, q);
    const V rising = u < 43;
    const V at0 = Select(rising, q, q2), at85 = Select(rising, q2, q); // at u and u + 85
    const V r = Select(flat, L2, Select(e1, Select(e2, at0, q1), at85));
    const V g = Select(flat, L2, Select(e1, Select(e2, q1, at85), at0));
    const V b = Select(flat, L2, Select(e1, Select(e2, at85, at0), q1));
    return (alpha & 0xFF000000u) | reinterpret_cast<U>(r << 16 | g << 8 | b);
}

// Changes the whole groups of N pixels at the start of `src` into `dst` (which may be
// `src`); returns how many pixels that is. A block of groups is analysed before any of
// it is changed: two shorter loops overlap more of their long dependency chains.
template <int N>
GF_LANE_INLINE int HueSatSpan(const BYTE* src, BYTE* dst, int count, int bpp, const HueSatSetup* c)
{
    typedef typename Lanes<N>::I V;
    typedef typename Lanes<N>::U U;
    constexpr int kBlock = 8;
    const int whole = count - count % N;
    for (int x0 = 0; x0 < whole; x0 += N * kBlock)
    {
        const int groups = std::min(kBlock, (whole - x0) / N);
        V li[kBlock], si[kBlock], h[kBlock], undecided[kBlock];
        for (int k = 0; k < groups; ++k)
        {
            undecided[k] = V{};
            const U px = LoadPixels<N>(src + static_cast<size_t>(x0 + k * N) * bpp, bpp);
            HueSatAnalyse<N>(px, c, li[k], si[k], h[k], undecided[k]);
        }
        for (int k = 0; k < groups; ++k)
        {
            const size_t offset = static_cast<size_t>(x0 + k * N) * bpp;
            // The fourth bytes pass through; three-byte pixels have none to keep.
            const U alpha = bpp == 4 ? LoadPixels<N>(src + offset, 4) : U{};
            BYTE* p = dst + offset;
            V undecidedHere = undecided[k];
            const U out = HueSatSynthesise<N>(alpha, li[k], si[k], h[k], c, undecidedHere);
            if (!AnyLane<N>(undecidedHere))
            {
                StorePixels<N>(p, bpp, out);
                continue;
            }
            const U px = LoadPixels<N>(src + offset, bpp); // before the store: dst may be src
            StorePixels<N>(p, bpp, out);
            for (int i = 0; i < N; ++i)
                if (undecidedHere[i])
                {
                    BYTE one4[4];
                    const UINT32 original = px[i];
                    std::memcpy(one4, &original, 4);
                    HueSatPixel(*c, one4);
                    std::memcpy(p + i * bpp, one4, 3);
                }
        }
    }
    return whole;
}

// The eight lanes in AVX-512 registers where gf::Avx512LanesActive(): the same integer
// and float arithmetic, with mask registers and three-way logic for the selections.
GF_AVX512_TARGET int HueSatSpanWide(const BYTE* src, BYTE* dst, int count, int bpp, const HueSatSetup* c)
{
    return HueSatSpan<8>(src, dst, count, bpp, c);
}
} // namespace

void CLUTfunc::HueSaturationBuffer(BYTE* pixels, int width, int height, int bytesPerPixel, int hue,
                                   int lightness, int saturation, BOOL colorize)
{
    HueSaturationBuffer(pixels, pixels, width, height, bytesPerPixel, hue, lightness, saturation, colorize);
}

void CLUTfunc::HueSaturationBuffer(const BYTE* src, BYTE* dst, int width, int height, int bytesPerPixel,
                                   int hue, int lightness, int saturation, BOOL colorize)
{
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0 || bytesPerPixel < 3)
        return;
    HueSatSetup c;
    c.lut = this;
    const int s = static_cast<int>(hue * 255.0 * (1 / 360.0));
    const int a = static_cast<int>(lightness * 127.0 * 0.01);
    const int b = std::clamp(static_cast<int>(saturation * 255.0 * 0.01), -255, 255);
    for (int g = 0; g < 256; ++g)
    {
        int h = g + s;
        if (h < 0)
            h += 255;
        else if (h > 255)
            h -= 255;
        c.hueTable[g] = h;
        if (a > 255)
            c.lightTable[g] = 255;
        else if (a >= 0)
            c.lightTable[g] = g + (255 - g) * a / 255;
        else
            c.lightTable[g] = g * (255 + std::max(a, -255)) / 255;
        c.satTable[g] = std::max(0, std::min(255, g * (255 + b) / 255));
    }
    c.colorize = colorize != FALSE;
    c.colorHue = static_cast<int>((hue + 180) * 255.0 * (1 / 360.0));
    c.hueIndices = colorize ? nullptr : HueIndices();
    c.bounds = nullptr;
    c.shift = s;
    c.lightC0 = a > 255 ? 65025 : a >= 0 ? 255 * a : 0;
    c.lightC1 = a > 255 ? 0 : a >= 0 ? -a : 255 + std::max(a, -255);
    c.lightAdd = a >= 0 && a <= 255 ? -1 : 0;
    c.satFactor = 255 + b;
    c.loweredHues = colorize ? nullptr : &HueIndicesLowered();
    c.plateauLowered = PlateauLowered(*this);
    // The lanes take hues that stay on 0..255 after one wrap, and 3 or 4 bytes per pixel.
    const bool lanes = (bytesPerPixel == 3 || bytesPerPixel == 4) && s >= -255 && s <= 255 &&
                       (!colorize || (c.colorHue >= 0 && c.colorHue <= 255));

    // m1 and m2 depend on the table entries of the pixel's saturation and lightness
    // alone: large images the lanes don't take look them up instead of dividing per pixel.
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<double> bounds;
    if (!lanes && count >= (size_t(1) << 18))
    {
        bounds.resize(size_t(2) * 256 * 256);
        for (int si = 0; si < 256; ++si)
            for (int li = 0; li < 256; ++li)
            {
                double* mm = &bounds[(size_t(si) * 256 + li) * 2];
                HslBounds(c.satTable[si], c.lightTable[li], mm[0], mm[1]);
            }
        c.bounds = bounds.data();
    }

    const bool wide = lanes && gf::Avx512LanesActive();
    auto processRows = [&](int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
        {
            const size_t rowStart = static_cast<size_t>(y) * width * bytesPerPixel;
            const BYTE* in = src + rowStart;
            BYTE* out = dst + rowStart;
            int x = 0;
            if (wide)
                x = HueSatSpanWide(in, out, width, bytesPerPixel, &c);
            else if (lanes)
                x = gf::WidthKernel<HueSatSpan<4>, HueSatSpan<8>>::Run(in, out, width, bytesPerPixel, &c);
            if (out != in)
                std::memcpy(out + static_cast<size_t>(x) * bytesPerPixel,
                            in + static_cast<size_t>(x) * bytesPerPixel,
                            static_cast<size_t>(width - x) * bytesPerPixel);
            for (; x < width; ++x)
                HueSatPixel(c, out + static_cast<size_t>(x) * bytesPerPixel);
        }
    };
    // Pixels are independent: rows are split over threads, a few slices each, since how
    // long a row takes depends on its colours.
    const int threads = gf::algo::ThreadsFor(static_cast<long long>(width) * height);
    gf::ParallelFor(height, gf::SlicesFor(height, threads, std::max(1, (1 << 16) / width)), processRows);
}
