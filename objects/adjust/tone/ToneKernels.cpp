/*
 * Pixel kernels and table builders for the tone nodes. Pixels are BGRA, four bytes with blue
 * first. The ForEachPixel kernels read src, write dst and copy alpha, except HardClip when it is
 * asked to clip alpha. Table builders fill 256-entry lookups for ApplyChannelTables. The histogram
 * helpers count the grey mean (B + G + R) / 3, and ScanLevels turns a histogram into low and high
 * cut levels.
 */
#include "objects/adjust/tone/ToneKernels.h"

#include "objects/common/PixelLoop.h"
#include "platform/imagelib/ByteTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tone
{
namespace
{
// Clamps to 0..255: -12 gives 0, and 300 gives 255.
inline BYTE ClampByte(int v)
{
    return static_cast<BYTE>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Scanning the levels upward with a running count: a is the first level at which the
// count reaches `first`, b the first later level at which it reaches `second`; a level
// not found is 0.
void ScanLevels(const long long histogram[256], long long first, long long second, int& a, int& b)
{
    // -1 means not yet found. b is looked for only at levels after a, so the two never share a
    // level. With all pixels at level 100, first 5 and second 95 give a = 100, while b is never
    // found and ends as 0.
    a = -1;
    b = -1;
    long long running = 0;
    for (int level = 0; level < 256; ++level)
    {
        running += histogram[level];
        if (a < 0)
        {
            if (running >= first)
                a = level;
        }
        else if (b < 0 && running >= second)
            b = level;
    }
    a = std::max(a, 0);
    b = std::max(b, 0);
}
} // namespace

void SetIdentity(BYTE* table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(i);
}

void ApplyChannelTables(const BYTE* src, BYTE* dst, size_t count, const ChannelTables& t)
{
    // Tables are passed blue, green, red to match BGRA byte order, with 4 bytes per pixel.
    gf::filters::ApplyByteTables(src, dst, count, 4, t.blue, t.green, t.red);
}

void ApplyChannelTablesBgr(const BYTE* src, BYTE* dst, size_t count, const ChannelTables& t)
{
    gf::filters::ApplyByteTables(src, dst, count, 3, t.blue, t.green, t.red);
}

void Invert(const BYTE* src, BYTE* dst, size_t count)
{
    ForEachPixel(src, dst, count,
                 [&](const BYTE* s, BYTE* d)
                 {
                     const BYTE a = s[3];
                     d[0] = static_cast<BYTE>(255 - s[0]);
                     d[1] = static_cast<BYTE>(255 - s[1]);
                     d[2] = static_cast<BYTE>(255 - s[2]);
                     d[3] = a;
                 });
}

void Desaturate(const BYTE* src, BYTE* dst, size_t count, double percent, double wr, double wg, double wb)
{
    // The weights are normalised to sum to 1; a sum of 0 or less falls back to equal thirds.
    const double sum = wr + wg + wb;
    if (sum > 0)
    {
        wr /= sum;
        wg /= sum;
        wb /= sum;
    }
    else
        wr = wg = wb = 0.3333;
    const int m = static_cast<int>(percent * 0.01 * 255);
    // The three products per channel value, so that the sum per pixel is the same
    // left-to-right double sum as wr R + wg G + wb B.
    double pr[256], pg[256], pb[256];
    for (int i = 0; i < 256; ++i)
    {
        pr[i] = wr * i;
        pg[i] = wg * i;
        pb[i] = wb * i;
    }
    // The two products of the mix v m + c (255 - m).
    int vm[256], cm[256];
    for (int i = 0; i < 256; ++i)
    {
        vm[i] = i * m;
        cm[i] = i * (255 - m);
    }
    ForEachPixel(src, dst, count,
                 [&](const BYTE* s, BYTE* d)
                 {
                     const int B = s[0], G = s[1], R = s[2];
                     const BYTE a = s[3];
                     const int v = TruncToByte(pr[R] + pg[G] + pb[B]);
                     // At m = 255 the pixel is pure grey. Otherwise each channel is (v m + c (255
                     // - m)) >> 8, a divide by 256. With m = 127 (percent 50), v = 100 and B =
                     // 200: (12700 + 25600) >> 8 = 149.
                     if (m == 255)
                         d[0] = d[1] = d[2] = static_cast<BYTE>(v);
                     else
                     {
                         d[0] = static_cast<BYTE>(std::min(255, (vm[v] + cm[B]) >> 8));
                         d[1] = static_cast<BYTE>(std::min(255, (vm[v] + cm[G]) >> 8));
                         d[2] = static_cast<BYTE>(std::min(255, (vm[v] + cm[R]) >> 8));
                     }
                     d[3] = a;
                 });
}

void ColorBoost(const BYTE* src, BYTE* dst, size_t count, double boost)
{
    // Boost 50 gives d = 64 and e = 382.
    const int d = static_cast<int>(boost * 0.01 * 128);
    const int e = 510 - 2 * d;
    // e is 0 when d is 255, where the formula would divide by zero; the pixels are then copied as
    // they are, or left in place when src and dst are the same buffer.
    if (e == 0)
    {
        if (src != dst)
            std::memcpy(dst, src, count * 4);
        return;
    }
    ForEachPixel(src, dst, count,
                 [&](const BYTE* s, BYTE* o)
                 {
                     const int B = s[0], G = s[1], R = s[2];
                     const BYTE a = s[3];
                     // A grey pixel keeps its value, since (510 c - 2 d c) / (510 - 2 d) = c. With
                     // d = 64, R 200, G 100 and B 100, red becomes (102000 - 12800) / 382 = 233.
                     o[2] = ClampByte((510 * R - d * (G + B)) / e);
                     o[1] = ClampByte((510 * G - d * (R + B)) / e);
                     o[0] = ClampByte((510 * B - d * (R + G)) / e);
                     o[3] = a;
                 });
}

void ExposureTable(double exposure, BYTE* table)
{
    const double e = exposure;
    // Five curves per level: l is the identity, m and o are darker in turn, and t and u are
    // brighter in turn. With e = 1 and i = 128, t = 255 - 127 * 127 / 255 = 191.75 and a = 0.5,
    // which blends to 159.875 before TruncToByte.
    for (int i = 0; i < 256; ++i)
    {
        const double l = i;
        const double m = l * l / 255;
        const double o = m * m / 255;
        const double t = 255 - (255 - l) * (255 - l) / 255;
        const double u = 255 - (255 - t) * (255 - t) / 255;
        double a, from, to;
        // Above 2, e blends t to u; from 0 to 2 it blends l to t; from -2 to 0, l to m; below -2,
        // m to o. e = 0 gives a = 0, the identity.
        if (e > 2)
        {
            a = (e - 2) / 2;
            from = t;
            to = u;
        }
        else if (e > 0)
        {
            a = e / 2;
            from = l;
            to = t;
        }
        else if (e >= -2)
        {
            a = -e / 2;
            from = l;
            to = m;
        }
        else
        {
            a = -(e + 2) / 2;
            from = m;
            to = o;
        }
        table[i] = TruncToByte((1 - a) * from + a * to);
    }
}

void GammaSaturation(const BYTE* src, BYTE* dst, size_t count, double effect, int mode)
{
    // Effect 25 gives k = 2, so with M = 200 a channel of 100 becomes 0.25 * 200 = 50, plus 0.5
    // before TruncToByte.
    const double k = effect * 0.01 * 4 + 1;
    // (c / M)^k M for every largest channel M and channel c <= M, rounded.
    BYTE power[256 * 256] = {};
    for (int M = 1; M < 256; ++M)
        for (int c = 0; c <= M; ++c)
        {
            const double v = std::pow(static_cast<double>(c) / M, k) * M;
            power[M * 256 + c] = TruncToByte(v + 0.5);
        }
    const BYTE* p = power;
    ForEachPixel(src, dst, count,
                 [&](const BYTE* s, BYTE* d)
                 {
                     int B = s[0], G = s[1], R = s[2];
                     const BYTE a = s[3];
                     // Mode 0 lowers the non-largest channels of every pixel, with ties going to
                     // red and then green. Modes 1, 2 and 3 do the same only where blue, red or
                     // green is largest, and any other mode leaves the pixel as it is. With
                     // positive effect k > 1, so smaller channels fall and saturation rises.
                     switch (mode)
                     {
                     case 0:
                         if (R >= G && R >= B)
                         {
                             G = p[R * 256 + G];
                             B = p[R * 256 + B];
                         }
                         else if (G >= B)
                         {
                             R = p[G * 256 + R];
                             B = p[G * 256 + B];
                         }
                         else
                         {
                             R = p[B * 256 + R];
                             G = p[B * 256 + G];
                         }
                         break;
                     case 1:
                         if (R <= B && G <= B)
                         {
                             R = p[B * 256 + R];
                             G = p[B * 256 + G];
                         }
                         break;
                     case 2:
                         if (R >= G && R >= B)
                         {
                             G = p[R * 256 + G];
                             B = p[R * 256 + B];
                         }
                         break;
                     case 3:
                         if (R <= G && G >= B)
                         {
                             R = p[G * 256 + R];
                             B = p[G * 256 + B];
                         }
                         break;
                     default:
                         break;
                     }
                     d[0] = static_cast<BYTE>(B);
                     d[1] = static_cast<BYTE>(G);
                     d[2] = static_cast<BYTE>(R);
                     d[3] = a;
                 });
}

void HardClipTable(int low, int high, bool smooth, int exclusionValue, BYTE* table)
{
    // Smooth mode gives 0 below low and 255 from high up, with the smoothstep 3t^2 - 2t^3 between.
    // Low 50, high 150 and v = 100 give t = 0.5 and 127. When low equals high the middle branch is
    // never reached.
    for (int v = 0; v < 256; ++v)
    {
        if (smooth)
        {
            if (v < low)
                table[v] = 0;
            else if (v >= high)
                table[v] = 255;
            else
            {
                const float t = static_cast<float>(v - low) / static_cast<float>(high - low);
                const float s = (3.0f - 2.0f * t) * t * t;
                table[v] = static_cast<BYTE>(static_cast<int>(255.0f * s));
            }
        }
        else
        {
            // Hard mode: values at or below low become exclusionValue, then anything above high
            // becomes 255.
            const int q = v > low ? v : exclusionValue;
            table[v] = static_cast<BYTE>(q > high ? 255 : q);
        }
    }
}

void HardClipAutoLevels(const BYTE* bgra, int width, int height, int& low, int& high)
{
    long long histogram[256] = {};
    long long n = 0;
    // Every 10th row and column is sampled, so a 30 by 30 image gives 9 samples.
    for (int y = 0; y < height; y += 10)
    {
        const BYTE* row = bgra + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; x += 10)
        {
            const BYTE* px = row + static_cast<size_t>(x) * 4;
            ++histogram[(px[0] + px[1] + px[2]) / 3];
            ++n;
        }
    }
    const long long lo5 = static_cast<long long>(0.05 * n), hi95 = static_cast<long long>(0.95 * n);
    int a, b;
    ScanLevels(histogram, lo5, hi95, a, b);
    low = std::min(a, b);
    high = std::max(a, b);
    // A single cut level is widened by 10: both at 100 give 90..100, and both at 5 give 0..10.
    if (low == high)
    {
        low = high - 10;
        if (low < 0)
        {
            low = 0;
            high = 10;
        }
    }
}

void HardClip(const BYTE* src, BYTE* dst, size_t count, const BYTE* table, int channel, bool grey,
              bool clipAlpha)
{
    ForEachPixel(src, dst, count,
                 [&](const BYTE* s, BYTE* d)
                 {
                     int B = s[0], G = s[1], R = s[2];
                     const BYTE a = s[3];
                     BYTE outB = s[0], outG = s[1], outR = s[2], outA = a;
                     // With grey set, the lookups use the channel mean, but channels that are not
                     // chosen still copy their source values.
                     if (grey)
                         B = G = R = (B + G + R) / 3;
                     // Channel 0 maps all colours, 1 red, 2 green, 3 blue, and 4 alpha only when
                     // clipAlpha is set; any other value copies the pixel.
                     switch (channel)
                     {
                     case 0:
                         outR = table[R];
                         outG = table[G];
                         outB = table[B];
                         break;
                     case 1:
                         outR = table[R];
                         break;
                     case 2:
                         outG = table[G];
                         break;
                     case 3:
                         outB = table[B];
                         break;
                     case 4:
                         if (clipAlpha)
                             outA = table[a];
                         break;
                     default:
                         break;
                     }
                     d[0] = outB;
                     d[1] = outG;
                     d[2] = outR;
                     d[3] = outA;
                 });
}

void Threshold(const BYTE* src, BYTE* dst, size_t count, double tr, double tg, double tb, bool intensity)
{
    ChannelTables t;
    for (int v = 0; v < 256; ++v)
    {
        t.red[v] = v >= tr ? 255 : 0;
        t.green[v] = v >= tg ? 255 : 0;
        t.blue[v] = v >= tb ? 255 : 0;
    }
    if (!intensity)
    {
        ApplyChannelTables(src, dst, count, t);
        return;
    }
    // Grey means for every sum of three bytes, 0 to 765, so each pixel costs one lookup; the grey
    // level is then tested against each channel's own threshold.
    BYTE grey[766];
    for (int sum = 0; sum < 766; ++sum)
        grey[sum] = static_cast<BYTE>(static_cast<int>(sum * 0.3333333333333333));
    ForEachPixel(src, dst, count,
                 [&](const BYTE* s, BYTE* d)
                 {
                     const int v = grey[s[0] + s[1] + s[2]];
                     const BYTE a = s[3];
                     d[0] = t.blue[v];
                     d[1] = t.green[v];
                     d[2] = t.red[v];
                     d[3] = a;
                 });
}

void SigmoidTable(double contrast, double midpoint, int direction, BYTE* table)
{
    const double a = contrast, m = midpoint / 255;
    auto S = [&](double x) { return 1 / (1 + std::exp(a * (m - x))); };
    const double s0 = S(0), s1 = S(1);
    double T[256];
    double lo = 0, hi = 0;
    for (int i = 0; i < 256; ++i)
    {
        const double x = i / 255.0;
        double v;
        // Direction 0 rescales S so its ends reach 0 and 1. Direction 1 takes the inverse logistic
        // over the same range, with y kept inside 0..1 so the log stays finite.
        if (direction == 0)
            v = (S(x) - s0) / (s1 - s0);
        else
        {
            const double y = std::clamp((s1 - s0) * x + s0, 0.000001, 0.999999);
            v = m - std::log(1 / y - 1) / a;
        }
        T[i] = v * 255;
        if (i == 0 || T[i] < lo)
            lo = T[i];
        if (i == 0 || T[i] > hi)
            hi = T[i];
    }
    // Stretched so the smallest entry becomes 0 and the largest 255; a flat table uses lo 0 and
    // divisor 1.
    double divisor = hi - lo;
    if (hi == lo)
    {
        lo = 0;
        divisor = 1;
    }
    for (int i = 0; i < 256; ++i)
        table[i] = TruncToByte((T[i] - lo) * 255 / divisor);
}

void EuclideanNorm(const BYTE* src, BYTE* dst, size_t count)
{
    ForEachPixel(src, dst, count,
                 [&](const BYTE* s, BYTE* d)
                 {
                     const int B = s[0], G = s[1], R = s[2];
                     const BYTE a = s[3];
                     // Exact in single precision: the sum stays below 2^24.
                     const float sum = static_cast<float>(R * R + G * G + B * B);
                     // Length of the colour vector, capped at 255: (0, 3, 4) gives 5, and white,
                     // about 441, gives 255.
                     const int v = std::min(255, static_cast<int>(std::sqrt(sum)));
                     d[0] = d[1] = d[2] = static_cast<BYTE>(v);
                     d[3] = a;
                 });
}

void GreyHistogram(const BYTE* bgra, size_t count, long long histogram[256])
{
    std::fill(histogram, histogram + 256, 0LL);
    const long long n = static_cast<long long>(count);
    // One histogram per band of pixels, on the stack; integer counts add up the same in
    // any order, so the number of bands does not change the result.
    constexpr int kMaxBands = 32;
    const int threads = static_cast<int>(gf::ThreadsFor(static_cast<double>(count), 1 << 16, kMaxBands));
    long long partial[kMaxBands * 256] = {};
    gf::ParallelFor(threads, threads,
                    [&](long long firstBand, long long endBand)
                    {
                        for (long long t = firstBand; t < endBand; ++t)
                        {
                            long long* h = &partial[static_cast<size_t>(t) * 256];
                            // Band t covers pixels n t / threads up to n (t + 1) / threads, so the
                            // bands tile the image: 10 pixels in 3 bands give 0..3, 3..6 and
                            // 6..10.
                            for (long long i = n * t / threads, e = n * (t + 1) / threads; i < e; ++i)
                            {
                                const BYTE* px = bgra + i * 4;
                                ++h[(px[0] + px[1] + px[2]) / 3];
                            }
                        }
                    });
    for (int t = 0; t < threads; ++t)
        for (int j = 0; j < 256; ++j)
            histogram[j] += partial[static_cast<size_t>(t) * 256 + j];
}

void StretchLevels(const long long histogram[256], long long total, double shadowPercent,
                   double highlightPercent, int& low, int& high)
{
    const double ds = shadowPercent / 100, dh = highlightPercent / 100;
    // Counts to reach: a total of 1000 with 1% and 1% gives 10 and 990.
    const long long cs = static_cast<long long>(total * ds);
    const long long ch = static_cast<long long>((1 - dh) * total);
    int a, b;
    ScanLevels(histogram, cs, ch, a, b);
    // A percent of 0 pins its end, low to 0 or high to 255, whatever the scan found.
    low = shadowPercent != 0 ? std::min(a, b) : 0;
    high = highlightPercent == 0 ? 255 : std::max(a, b);
}

void StretchTable(int low, int high, int table[256])
{
    // Low 20, high 220 and j = 120 give 127; when high is not above low the table is the identity.
    for (int j = 0; j < 256; ++j)
        table[j] = high > low ? std::clamp((j - low) * 255 / (high - low), 0, 255) : j;
}

void StretchApply(const BYTE* src, BYTE* dst, size_t count, const int table[256])
{
    ForEachPixel(src, dst, count,
                 [&](const BYTE* s, BYTE* d)
                 {
                     const int B = s[0], G = s[1], R = s[2];
                     const BYTE a = s[3];
                     // One shift, taken from the grey mean, is subtracted from every channel, so
                     // the differences between channels stay: B 100, G 120, R 140 with table[120]
                     // = 127 give a shift of -7 and 107, 127, 147.
                     const int g = (B + R + G) / 3;
                     const int shift = g - table[g];
                     d[0] = ClampByte(B - shift);
                     d[1] = ClampByte(G - shift);
                     d[2] = ClampByte(R - shift);
                     d[3] = a;
                 });
}
} // namespace tone
