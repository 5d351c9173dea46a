// Motion blur: the line of samples is turned once into a sparse kernel of integer
// offsets with fixed-point weights (bilinear shares of each sample merged per offset),
// so every pixel is a plain weighted sum; only pixels near the border clamp.

#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

using namespace gf::filters;

namespace
{

constexpr int kWeightBits = 16;
constexpr double kMaxRadius = 2048.0;

struct Tap
{
    int dx, dy;
    int32_t weight;
};

std::vector<Tap> BuildKernel(double angle, double radius, bool linear)
{
    const double ca = std::cos(angle), sa = std::sin(angle);
    const int reach = int(std::ceil(radius));
    const double sigma = radius / 3.0;
    std::map<std::pair<int, int>, double> acc;
    double total = 0.0;
    for (int t = -reach; t <= reach; ++t)
    {
        if (std::abs(double(t)) > radius)
            continue;
        const double w = linear ? 1.0 : std::exp(-double(t) * t / (2.0 * sigma * sigma));
        const double px = t * ca, py = t * sa;
        const double fx0 = std::floor(px), fy0 = std::floor(py);
        const double fx = px - fx0, fy = py - fy0;
        const int x0 = int(fx0), y0 = int(fy0);
        const double shares[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
        const int offs[4][2] = {{x0, y0}, {x0 + 1, y0}, {x0, y0 + 1}, {x0 + 1, y0 + 1}};
        for (int i = 0; i < 4; ++i)
            if (shares[i] > 1e-9)
                acc[{offs[i][0], offs[i][1]}] += w * shares[i];
        total += w;
    }
    // Cumulative rounding: the weights add up exactly (a flat area must not drift by a
    // level) and none turns negative, however many taps there are.
    std::vector<Tap> taps;
    double cum = 0.0;
    int64_t given = 0;
    for (const auto& [off, w] : acc)
    {
        cum += w / total;
        const int64_t upto = std::llround(cum * (1 << kWeightBits));
        const int32_t q = int32_t(upto - given);
        given = upto;
        if (q > 0)
            taps.push_back({off.first, off.second, q});
    }
    int32_t sum = 0;
    for (const Tap& t : taps)
        sum += t.weight;
    taps.back().weight += (1 << kWeightBits) - sum;
    return taps;
}

template <int BPP>
void BlurBand(const BYTE* src, int width, int height, int srcRowBytes, BYTE* dst, int dstRowBytes,
              const std::vector<Tap>& taps, int minDx, int maxDx, int minDy, int maxDy, UINT32 mask, int y0,
              int y1)
{
    std::vector<ptrdiff_t> offsets(taps.size());
    for (size_t i = 0; i < taps.size(); ++i)
        offsets[i] = ptrdiff_t(taps[i].dy) * srcRowBytes + ptrdiff_t(taps[i].dx) * BPP;
    const int32_t round = 1 << (kWeightBits - 1);
    for (int y = y0; y < y1; ++y)
    {
        const bool rowInside = y + minDy >= 0 && y + maxDy < height;
        const BYTE* s = src + size_t(y) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        for (int x = 0; x < width; ++x)
        {
            int32_t acc[BPP];
            for (int c = 0; c < BPP; ++c)
                acc[c] = round;
            if (rowInside && x + minDx >= 0 && x + maxDx < width)
            {
                const BYTE* p = s + size_t(x) * BPP;
                for (size_t i = 0; i < taps.size(); ++i)
                {
                    const BYTE* q = p + offsets[i];
                    const int32_t w = taps[i].weight;
                    for (int c = 0; c < BPP; ++c)
                        acc[c] += w * q[c];
                }
            }
            else
            {
                for (const Tap& t : taps)
                {
                    const int xx = ClampInt(x + t.dx, 0, width - 1);
                    const int yy = ClampInt(y + t.dy, 0, height - 1);
                    const BYTE* q = src + size_t(yy) * srcRowBytes + size_t(xx) * BPP;
                    for (int c = 0; c < BPP; ++c)
                        acc[c] += t.weight * q[c];
                }
            }
            for (int c = 0; c < BPP; ++c)
                if (mask & (1u << c))
                    d[x * BPP + c] = BYTE(acc[c] >> kWeightBits);
        }
    }
}

} // namespace

BOOL _is5_MotionBlur(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes, BYTE* pDst,
                     int dstRowBytes, double angle, double radius, UINT32 flags)
{
    if (!CheckBuffer(pSrc, width, height, bytesPerPixel, srcRowBytes) ||
        !CheckBuffer(pDst, width, height, bytesPerPixel, dstRowBytes))
        return FALSE;
    if (!std::isfinite(angle) || !(radius == radius))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    const UINT32 mask = ChannelMask(flags & 15u, bytesPerPixel);
    if (!mask)
        return FALSE;
    const bool linear = (flags & IS_MOTIONBLUR_LINEAR) != 0;
    return Guarded(
        [&]
        {
            std::vector<BYTE> keep;
            const BYTE* src =
                SourceFor(pSrc, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, keep);
            if (radius < 0.5)
            {
                CopyChannels(src, width, height, bytesPerPixel, srcRowBytes, pDst, dstRowBytes, mask);
                return true;
            }
            const std::vector<Tap> taps = BuildKernel(angle, std::min(radius, kMaxRadius), linear);
            int minDx = 0, maxDx = 0, minDy = 0, maxDy = 0;
            for (const Tap& t : taps)
            {
                minDx = std::min(minDx, t.dx);
                maxDx = std::max(maxDx, t.dx);
                minDy = std::min(minDy, t.dy);
                maxDy = std::max(maxDy, t.dy);
            }
            const int bands = BandCount(height, 16, double(width) * height * bytesPerPixel * taps.size());
            ForBands(height, bands,
                     [&](int y0, int y1)
                     {
                         switch (bytesPerPixel)
                         {
                         case 1:
                             BlurBand<1>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps, minDx,
                                         maxDx, minDy, maxDy, mask, y0, y1);
                             break;
                         case 2:
                             BlurBand<2>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps, minDx,
                                         maxDx, minDy, maxDy, mask, y0, y1);
                             break;
                         case 3:
                             BlurBand<3>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps, minDx,
                                         maxDx, minDy, maxDy, mask, y0, y1);
                             break;
                         default:
                             BlurBand<4>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps, minDx,
                                         maxDx, minDy, maxDy, mask, y0, y1);
                             break;
                         }
                     });
            return true;
        });
}
