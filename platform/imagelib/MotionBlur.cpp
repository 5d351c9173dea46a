// Motion blur: the line of samples is turned once into a sparse kernel of integer
// offsets and weights (the interpolation shares of each sample merged per offset), so
// every pixel is a plain weighted sum; only pixels near the border clamp.

#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

using namespace gf::filters;

namespace
{

constexpr double kMaxRadius = 2048.0;

struct Tap
{
    int dx, dy;
    float weight;
};

// Samples one per pixel step along the line's dominant axis, each shared between the two
// pixels across the other axis; the weights depend on the distance along the line and add
// up to 1.
std::vector<Tap> BuildKernel(double angle, double radius, bool linear)
{
    const double ca = std::cos(angle), sa = std::sin(angle);
    const bool alongX = std::fabs(ca) >= std::fabs(sa);
    const double major = alongX ? ca : sa, minor = alongX ? sa : ca;
    const int reach = int(std::floor(radius * std::fabs(major) + 1e-9));
    const double sigma = radius / 3.0;
    std::map<std::pair<int, int>, double> acc;
    double total = 0.0;
    for (int i = -reach; i <= reach; ++i)
    {
        const double t = i / major; // distance along the line
        const double w = linear ? 1.0 : std::exp(-t * t / (2.0 * sigma * sigma));
        const double other = i * minor / major;
        const double base = std::floor(other);
        const double f = other - base;
        const int o = int(base);
        auto add = [&](int across, double share)
        {
            if (share <= 1e-9)
                return;
            const std::pair<int, int> at = alongX ? std::make_pair(i, across) : std::make_pair(across, i);
            acc[at] += w * share;
        };
        add(o, 1.0 - f);
        add(o + 1, f);
        total += w;
    }
    std::vector<Tap> taps;
    for (const auto& [off, w] : acc)
        taps.push_back({off.first, off.second, float(w / total)});
    return taps;
}

typedef float F32x4 __attribute__((vector_size(16)));
typedef int32_t I32x4 __attribute__((vector_size(16)));
typedef uint8_t U8x4 __attribute__((vector_size(4)));

inline BYTE RoundByte(float v)
{
    return ClampByte(int(v + 0.5f));
}

template <int BPP>
void BlurBand(const BYTE* src, int width, int height, int srcRowBytes, BYTE* dst, int dstRowBytes,
              const std::vector<Tap>& taps, int minDx, int maxDx, int minDy, int maxDy, UINT32 mask, int y0,
              int y1)
{
    std::vector<ptrdiff_t> offsets(taps.size());
    for (size_t i = 0; i < taps.size(); ++i)
        offsets[i] = ptrdiff_t(taps[i].dy) * srcRowBytes + ptrdiff_t(taps[i].dx) * BPP;
    for (int y = y0; y < y1; ++y)
    {
        const bool rowInside = y + minDy >= 0 && y + maxDy < height;
        const BYTE* s = src + size_t(y) * srcRowBytes;
        BYTE* d = dst + size_t(y) * dstRowBytes;
        for (int x = 0; x < width; ++x)
        {
            float acc[BPP] = {};
            if (rowInside && x + minDx >= 0 && x + maxDx < width)
            {
                const BYTE* p = s + size_t(x) * BPP;
                if constexpr (BPP == 4)
                {
                    // All four bytes at once: the sum per byte is the same as one by one.
                    F32x4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
                    for (size_t i = 0; i < taps.size(); ++i)
                    {
                        U8x4 v;
                        std::memcpy(&v, p + offsets[i], 4);
                        const float w = taps[i].weight;
                        sum += F32x4{w, w, w, w} *
                               __builtin_convertvector(__builtin_convertvector(v, I32x4), F32x4);
                    }
                    std::memcpy(acc, &sum, sizeof sum);
                }
                else
                {
                    for (size_t i = 0; i < taps.size(); ++i)
                    {
                        const BYTE* q = p + offsets[i];
                        for (int c = 0; c < BPP; ++c)
                            acc[c] += taps[i].weight * float(q[c]);
                    }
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
                        acc[c] += t.weight * float(q[c]);
                }
            }
            for (int c = 0; c < BPP; ++c)
                if (mask & (1u << c))
                    d[x * BPP + c] = RoundByte(acc[c]);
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
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                switch (bytesPerPixel)
                                {
                                case 1:
                                    BlurBand<1>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps,
                                                minDx, maxDx, minDy, maxDy, mask, y0, y1);
                                    break;
                                case 2:
                                    BlurBand<2>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps,
                                                minDx, maxDx, minDy, maxDy, mask, y0, y1);
                                    break;
                                case 3:
                                    BlurBand<3>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps,
                                                minDx, maxDx, minDy, maxDy, mask, y0, y1);
                                    break;
                                default:
                                    BlurBand<4>(src, width, height, srcRowBytes, pDst, dstRowBytes, taps,
                                                minDx, maxDx, minDy, maxDy, mask, y0, y1);
                                    break;
                                }
                            });
            return true;
        });
}
