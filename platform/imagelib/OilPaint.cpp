// Oil paint: a histogram of intensity levels (with the colour sums of each level) over
// the brush window; the pixel takes the mean colour of the window's most frequent level.

#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cstdint>

using namespace gf::filters;

namespace
{

// The brush limit keeps the int32 sums in range. Brush 1000 gives a 2001 x 2001 window of
// 4,004,001 pixels, and 4,004,001 x 255 = 1,021,020,255, which stays below 2^31.
constexpr int kMaxBrush = 1000;

// Column histograms are used while they take at most this many bytes per band.
constexpr size_t kMaxColumnBytes = size_t(8) << 20;

typedef int32_t I32x4 __attribute__((vector_size(16)));

// The colour of one pixel from the window's histogram: h gives count(level),
// sum(level, channel) and total(channel) over the window.
template <class H> void PaintPixel(const H& h, int levels, UINT32 flags, int32_t area, BYTE* d)
{
    // The scan replaces best only on a strictly larger count, so ties go to the lowest level. The
    // window always holds area pixels, so best's count is at least 1 and n is never 0 below.
    int best = 0;
    for (int l = 1; l < levels; ++l)
        if (h.count(l) > h.count(best))
            best = l;
    int32_t n = h.count(best);
    int32_t s[3] = {h.sum(best, 0), h.sum(best, 1), h.sum(best, 2)};
    // The two neighbouring levels are merged into the mean as well, clipped at 0 and levels - 1.
    if (flags & IS_OILPAINT_BLEND_EDGES)
        for (int l = std::max(0, best - 1); l <= std::min(levels - 1, best + 1); ++l)
        {
            if (l == best)
                continue;
            n += h.count(l);
            for (int c = 0; c < 3; ++c)
                s[c] += h.sum(l, c);
        }
    for (int c = 0; c < 3; ++c)
    {
        // This is rounded integer division: s = 7 and n = 2 give (7 + 1) / 2 = 4.
        int v = (s[c] + n / 2) / n;
        if (flags & IS_OILPAINT_CONTRAST)
        {
            // The result is pushed away from the window's mean by half the gap: v = 200 with mean
            // 100 gives 250, and anything beyond 0..255 is clamped below.
            const int mean = (h.total(c) + area / 2) / area;
            v += (v - mean) / 2;
        }
        d[c] = ClampByte(v);
    }
}

// One histogram slid along each row: cost per pixel grows with the brush.
struct LevelHistogram
{
    std::vector<int32_t> counts;
    std::vector<int32_t> sums; // three per level
    int32_t totals[3];

    explicit LevelHistogram(int levels) : counts(levels), sums(size_t(levels) * 3) {}

    int32_t count(int l) const { return counts[l]; }
    int32_t sum(int l, int c) const { return sums[size_t(l) * 3 + c]; }
    int32_t total(int c) const { return totals[c]; }

    void Clear()
    {
        std::fill(counts.begin(), counts.end(), 0);
        std::fill(sums.begin(), sums.end(), 0);
        totals[0] = totals[1] = totals[2] = 0;
    }

    // A sign of +1 adds a pixel and -1 removes one. Removals always undo earlier adds of the same
    // pixel, so no count goes negative.
    void Add(int level, const BYTE* p, int sign)
    {
        counts[level] += sign;
        int32_t* s = &sums[size_t(level) * 3];
        for (int c = 0; c < 3; ++c)
        {
            s[c] += sign * p[c];
            totals[c] += sign * p[c];
        }
    }
};

void PaintBand(const BYTE* src, int width, int height, int srcRowBytes, const BYTE* levelOf, BYTE* dst,
               int dstRowBytes, int brush, int levels, UINT32 flags, int y0, int y1)
{
    // The window is span pixels square: brush 3 gives span 7 and area 49.
    const int span = 2 * brush + 1;
    const int32_t area = span * span;
    LevelHistogram h(levels);
    std::vector<int> rowsOf(span);
    auto addColumn = [&](int x, int sign)
    {
        // Columns outside the image repeat the edge column, so border pixels are counted several
        // times and area stays the full window.
        const int cx = ClampInt(x, 0, width - 1);
        for (int k = 0; k < span; ++k)
        {
            const int yy = rowsOf[k];
            h.Add(levelOf[size_t(yy) * width + cx], src + size_t(yy) * srcRowBytes + size_t(cx) * 3, sign);
        }
    };
    for (int y = y0; y < y1; ++y)
    {
        // Rows outside the image repeat the edge row: y = 0 with brush 2 reads rows 0, 0, 0, 1, 2.
        for (int k = 0; k < span; ++k)
            rowsOf[k] = ClampInt(y - brush + k, 0, height - 1);
        // The histogram is rebuilt at the start of each row, so each row costs span x span adds
        // before sliding.
        h.Clear();
        for (int x = -brush; x <= brush; ++x)
            addColumn(x, 1);
        BYTE* d = dst + size_t(y) * dstRowBytes;
        for (int x = 0; x < width; ++x, d += 3)
        {
            if (x > 0)
            {
                // Moving right by one takes out the column that left the window and adds the one
                // that entered, which is 2 x span updates per pixel.
                addColumn(x - 1 - brush, -1);
                addColumn(x + brush, 1);
            }
            PaintPixel(h, levels, flags, area, d);
        }
    }
}

// The window's histogram as {count, sum 0, sum 1, sum 2} per level.
struct ColumnKernel
{
    std::vector<I32x4> levels;
    I32x4 totals;

    int32_t count(int l) const { return levels[l][0]; }
    int32_t sum(int l, int c) const { return levels[l][c + 1]; }
    int32_t total(int c) const { return totals[c + 1]; }
};

// A histogram per column, moved down a row at a time; the window's histogram moves right
// by one column in and one out, so the cost per pixel does not grow with the brush.
void PaintBandColumns(const BYTE* src, int width, int height, int srcRowBytes, const BYTE* levelOf, BYTE* dst,
                      int dstRowBytes, int brush, int levels, UINT32 flags, int y0, int y1)
{
    const int span = 2 * brush + 1;
    const int32_t area = span * span;
    const I32x4 zero = {0, 0, 0, 0};
    // Holds one {count, sum 0, sum 1, sum 2} per level for each column over the current window of
    // rows. That takes width x levels x 16 bytes: 256 levels and width 2048 use 8 MiB.
    std::vector<I32x4> col(size_t(width) * levels, zero);
    std::vector<I32x4> colTotal(width, zero);
    auto put = [&](int y, int x, bool add)
    {
        const BYTE* p = src + size_t(y) * srcRowBytes + size_t(x) * 3;
        const I32x4 v = {1, p[0], p[1], p[2]};
        // Lane 0 counts the pixel, and lanes 1..3 add its three bytes.
        I32x4& slot = col[size_t(x) * levels + levelOf[size_t(y) * width + x]];
        if (add)
        {
            slot += v;
            colTotal[x] += v;
        }
        else
        {
            slot -= v;
            colTotal[x] -= v;
        }
    };
    // The band's first window is loaded with clamped rows, so edge rows repeat just as in
    // PaintBand.
    for (int k = y0 - brush; k <= y0 + brush; ++k)
        for (int x = 0; x < width; ++x)
            put(ClampInt(k, 0, height - 1), x, true);

    ColumnKernel kernel;
    kernel.levels.resize(levels);
    for (int y = y0; y < y1; ++y)
    {
        if (y > y0)
        {
            const int out = ClampInt(y - brush - 1, 0, height - 1);
            const int in = ClampInt(y + brush, 0, height - 1);
            // Near the top or bottom both rows clamp to the same row. Taking it out and putting it
            // back would change nothing, so that step is skipped.
            if (out != in)
                for (int x = 0; x < width; ++x)
                {
                    put(out, x, false);
                    put(in, x, true);
                }
        }
        // The window over columns -brush..brush is summed afresh for each row from the column
        // histograms, at a cost of span x levels.
        std::fill(kernel.levels.begin(), kernel.levels.end(), zero);
        kernel.totals = zero;
        for (int i = -brush; i <= brush; ++i)
        {
            const size_t cx = size_t(ClampInt(i, 0, width - 1));
            for (int l = 0; l < levels; ++l)
                kernel.levels[l] += col[cx * levels + l];
            kernel.totals += colTotal[cx];
        }
        BYTE* d = dst + size_t(y) * dstRowBytes;
        for (int x = 0; x < width; ++x, d += 3)
        {
            if (x > 0)
            {
                const int in = ClampInt(x + brush, 0, width - 1);
                const int out = ClampInt(x - brush - 1, 0, width - 1);
                // When both columns clamp to the same edge column the difference is zero, so the
                // update is skipped.
                if (in != out)
                {
                    const I32x4* a = &col[size_t(in) * levels];
                    const I32x4* b = &col[size_t(out) * levels];
                    for (int l = 0; l < levels; ++l)
                        kernel.levels[l] += a[l] - b[l];
                    kernel.totals += colTotal[in] - colTotal[out];
                }
            }
            PaintPixel(kernel, levels, flags, area, d);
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
    // Flags other than the two known ones are rejected, while colour density is clamped below
    // rather than checked.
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
            // Column histograms are used only for brushes above 2 and only while one band's table
            // fits the byte limit. Otherwise the simpler sliding histogram runs.
            const bool columns = brushSize > 2 && size_t(width) * levels * sizeof(I32x4) <= kMaxColumnBytes;
            const double work = double(width) * height * (columns ? 3.0 * levels : 4.0 * brushSize + levels);
            // Each band rebuilds its column histograms from 2 brush + 1 rows: keep bands taller.
            const int bands = BandCount(height, columns ? std::max(8, 4 * brushSize) : 8, work);
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                if (columns)
                                    PaintBandColumns(src, width, height, srcRowBytes, levelOf.data(), pDst,
                                                     dstRowBytes, brushSize, levels, flags, y0, y1);
                                else
                                    PaintBand(src, width, height, srcRowBytes, levelOf.data(), pDst,
                                              dstRowBytes, brushSize, levels, flags, y0, y1);
                            });
            return true;
        });
}
