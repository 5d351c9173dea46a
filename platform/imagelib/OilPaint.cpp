// Oil paint: a histogram of intensity levels (with the colour sums of each level) slid
// along each row; the pixel takes the mean colour of the window's most frequent level.

#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cstdint>

using namespace gf::filters;

namespace
{

constexpr int kMaxBrush = 1000;

struct LevelHistogram
{
    std::vector<int32_t> count;
    std::vector<int32_t> sum; // three per level
    int32_t total[3];

    explicit LevelHistogram(int levels) : count(levels), sum(size_t(levels) * 3) {}

    void Clear()
    {
        std::fill(count.begin(), count.end(), 0);
        std::fill(sum.begin(), sum.end(), 0);
        total[0] = total[1] = total[2] = 0;
    }

    void Add(int level, const BYTE* p, int sign)
    {
        count[level] += sign;
        int32_t* s = &sum[size_t(level) * 3];
        for (int c = 0; c < 3; ++c)
        {
            s[c] += sign * p[c];
            total[c] += sign * p[c];
        }
    }
};

void PaintBand(const BYTE* src, int width, int height, int srcRowBytes, const BYTE* levelOf, BYTE* dst,
               int dstRowBytes, int brush, int levels, UINT32 flags, int y0, int y1)
{
    const int span = 2 * brush + 1;
    const int32_t area = span * span;
    LevelHistogram h(levels);
    std::vector<int> rowsOf(span);
    auto addColumn = [&](int x, int sign)
    {
        const int cx = ClampInt(x, 0, width - 1);
        for (int k = 0; k < span; ++k)
        {
            const int yy = rowsOf[k];
            h.Add(levelOf[size_t(yy) * width + cx], src + size_t(yy) * srcRowBytes + size_t(cx) * 3, sign);
        }
    };
    for (int y = y0; y < y1; ++y)
    {
        for (int k = 0; k < span; ++k)
            rowsOf[k] = ClampInt(y - brush + k, 0, height - 1);
        h.Clear();
        for (int x = -brush; x <= brush; ++x)
            addColumn(x, 1);
        BYTE* d = dst + size_t(y) * dstRowBytes;
        for (int x = 0; x < width; ++x, d += 3)
        {
            if (x > 0)
            {
                addColumn(x - 1 - brush, -1);
                addColumn(x + brush, 1);
            }
            int best = 0;
            for (int l = 1; l < levels; ++l)
                if (h.count[l] > h.count[best])
                    best = l;
            int32_t n = h.count[best];
            int32_t s[3] = {h.sum[size_t(best) * 3], h.sum[size_t(best) * 3 + 1],
                            h.sum[size_t(best) * 3 + 2]};
            if (flags & IS_OILPAINT_BLEND_EDGES)
                for (int l = std::max(0, best - 1); l <= std::min(levels - 1, best + 1); ++l)
                {
                    if (l == best)
                        continue;
                    n += h.count[l];
                    for (int c = 0; c < 3; ++c)
                        s[c] += h.sum[size_t(l) * 3 + c];
                }
            for (int c = 0; c < 3; ++c)
            {
                int v = (s[c] + n / 2) / n;
                if (flags & IS_OILPAINT_CONTRAST)
                {
                    const int mean = (h.total[c] + area / 2) / area;
                    v += (v - mean) / 2;
                }
                d[c] = ClampByte(v);
            }
        }
    }
}

} // namespace

BOOL _is5_OilPaintRGB(const BYTE* pSrc, int width, int height, int srcRowBytes, BYTE* pDst, int dstRowBytes,
                      int brushSize, int colorDensity, UINT32 flags)
{
    if (!CheckBuffer(pSrc, width, height, 3, srcRowBytes) ||
        !CheckBuffer(pDst, width, height, 3, dstRowBytes))
        return FALSE;
    if (brushSize < 1 || brushSize > kMaxBrush ||
        (flags & ~UINT32(IS_OILPAINT_BLEND_EDGES | IS_OILPAINT_CONTRAST)))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    const int levels = ClampInt(colorDensity, 2, 256);
    return Guarded(
        [&]
        {
            std::vector<BYTE> keep;
            const BYTE* src = SourceFor(pSrc, width, height, 3, srcRowBytes, pDst, dstRowBytes, keep);
            std::vector<BYTE> levelOf(size_t(width) * height);
            for (int y = 0; y < height; ++y)
            {
                const BYTE* s = src + size_t(y) * srcRowBytes;
                BYTE* l = &levelOf[size_t(y) * width];
                for (int x = 0; x < width; ++x, s += 3)
                    l[x] = BYTE(((s[0] + s[1] + s[2]) / 3) * levels / 256);
            }
            const double work = double(width) * height * (4.0 * brushSize + levels);
            const int bands = BandCount(height, 8, work);
            ForBands(height, bands,
                     [&](int y0, int y1)
                     {
                         PaintBand(src, width, height, srcRowBytes, levelOf.data(), pDst, dstRowBytes,
                                   brushSize, levels, flags, y0, y1);
                     });
            return true;
        });
}
