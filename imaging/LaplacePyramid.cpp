/*
 * Builds a Laplacian pyramid of the colour channels and a Gaussian pyramid of the alpha channel,
 * and collapses the colour pyramid back into one image. Reduce blurs with the separable 1-4-6-4-1
 * kernel and halves the size. Expand brings a coarse level up with 1-6-1 and 4-4 taps,
 * renormalised where taps fall off the border, and adds it to or subtracts it from the finer level
 * in place. Build first reduces every Gaussian level, then turns each level but the last into a
 * difference; Collapse walks back from coarse to fine, adding. Both filters split output rows over
 * threads, and each thread keeps its own ring of horizontal sums.
 */
#include "imaging/LaplacePyramid.h"

#include "imaging/LanePasses.h"

#include <algorithm>
#include <memory>
#include <new>

namespace
{
// Binomial weights 1, 4, 6, 4, 1 at offsets -2 .. 2.
constexpr int kWeight[5] = {1, 4, 6, 4, 1};

// Rows of output are independent: they are split over threads, each thread keeping
// its own ring of horizontal sums (a few rows at slice edges are summed twice).
int PyramidThreads(size_t samples)
{
    // Both filters pass their output sample count, rowLen times rows, so ThreadsFor sizes the
    // thread count from that count.
    return gf::algo::ThreadsFor(static_cast<long long>(samples));
}

// D(i, j) = sum of w(k) w(l) S(clamp(2i + k), clamp(2j + l)) / 256. The horizontal
// sums of the five source rows a destination row needs are kept in a ring, so each
// source row is summed once per thread.
template <class Src, class Dst> void Reduce(const Src* src, int W, int H, Dst* dst, int w, int h, int ch)
{
    // Sources narrower or shorter than 2 leave dst as it is. Build and BuildMask stop before they
    // would reduce such a level, because half of 1 rounds up to 1.
    if (W < 2 || H < 2)
        return;
    const size_t rowLen = static_cast<size_t>(w) * ch;
    // Destination columns whose five source columns all exist.
    const int inner0 = 1, inner1 = std::max(0, (W - 3) / 2 + 1);
    gf::ParallelFor(
        h, PyramidThreads(rowLen * h),
        [&](int j0, int j1)
        {
            std::vector<int> ring(5 * rowLen);
            // tag[s] is the source row whose sums sit in slot s, and -1 marks an empty slot. One
            // destination row reads at most five consecutive source rows, which fall in different
            // slots, so no call evicts a row the same destination row still needs.
            int tag[5] = {-1, -1, -1, -1, -1};
            auto horizontal = [&](int y) -> const int*
            {
                int* out = ring.data() + (y % 5) * rowLen;
                // Stepping j by one shares three of the five source rows with the previous
                // destination row, and those return here without being summed again.
                if (tag[y % 5] == y)
                    return out;
                tag[y % 5] = y;
                const Src* row = src + static_cast<size_t>(y) * W * ch;
                auto edge = [&](int x)
                {
                    for (int c = 0; c < ch; ++c)
                    {
                        int sum = 0;
                        for (int k = -2; k <= 2; ++k)
                            sum += kWeight[k + 2] * row[std::clamp(2 * x + k, 0, W - 1) * ch + c];
                        out[x * ch + c] = sum;
                    }
                };
                for (int x = 0; x < std::min(inner0, w); ++x)
                    edge(x);
                for (int x = inner0; x < std::min(inner1, w); ++x)
                {
                    const Src* r = row + (2 * x - 2) * ch;
                    int* o = out + x * ch;
                    for (int c = 0; c < ch; ++c)
                        o[c] = r[c] + 4 * r[ch + c] + 6 * r[2 * ch + c] + 4 * r[3 * ch + c] + r[4 * ch + c];
                }
                for (int x = std::max(inner0, inner1); x < w; ++x)
                    edge(x);
                return out;
            };
            for (int j = j0; j < j1; ++j)
            {
                const int* rows[5];
                for (int l = -2; l <= 2; ++l)
                    rows[l + 2] = horizontal(std::clamp(2 * j + l, 0, H - 1));
                Dst* out = dst + static_cast<size_t>(j) * rowLen;
                for (size_t t = 0; t < rowLen; ++t)
                {
                    const int sum =
                        rows[0][t] + 4 * rows[1][t] + 6 * rows[2][t] + 4 * rows[3][t] + rows[4][t];
                    // Each pass weighs 16 in all, so dividing by 256 keeps a flat area flat: 16 *
                    // 16 * 100 / 256 = 100. The integer division truncates toward zero.
                    out[t] = static_cast<Dst>(sum / 256);
                }
            }
        });
}

// The coarse samples a fine position draws on, with their weights: an even position
// 2k takes k-1, k, k+1 with 1, 6, 1; an odd one 2k+1 takes k, k+1 with 4, 4; only
// samples inside 0 .. coarseLength-1 count.
struct Taps
{
    int index[3];
    int weight[3];
    // count is how many entries of index and weight are filled. total is their weight sum, 8 when
    // no tap was dropped, and it serves as the divisor that keeps a flat coarse level flat.
    int count = 0;
    int total = 0;

    // Example with coarseLength 5: fine 0 has k = 0, so index -1 is dropped and taps 0 and 1
    // remain with weights 6 and 1, total 7. Fine 9 is odd with k = 4, so it keeps only tap 4 with
    // weight 4, total 4.
    Taps(int fine, int coarseLength)
    {
        const int k = fine / 2;
        auto add = [&](int i, int w)
        {
            if (i < 0 || i >= coarseLength)
                return;
            index[count] = i;
            weight[count] = w;
            ++count;
            total += w;
        };
        if (fine % 2 == 0)
        {
            add(k - 1, 1);
            add(k, 6);
            add(k + 1, 1);
        }
        else
        {
            add(k, 4);
            add(k + 1, 4);
        }
    }
};

// F(x, y) += or -= (sum of w w C) / (sum of the weights that exist), truncated.
// Scaled: F is first replaced by trunc(F * gain).
template <bool Scaled> void Expand(const CIntImage& coarse, CIntImage& fine, bool add, double gain)
{
    const int a = coarse.GetWidth(), n = coarse.GetHeight();
    const int b = fine.GetWidth(), m = fine.GetHeight();
    const int ch = fine.GetChannels();
    // Empty images or differing channel counts leave fine unchanged.
    if (a <= 0 || n <= 0 || b <= 0 || m <= 0 || coarse.GetChannels() != ch)
        return;
    std::vector<Taps> hTaps;
    hTaps.reserve(b);
    // Horizontal taps depend only on the column, so they are computed once here and only read by
    // the threads.
    for (int x = 0; x < b; ++x)
        hTaps.emplace_back(x, a);
    // Fine columns 2 .. inner1-1 have all their coarse samples (weight total 8).
    int inner1 = 2;
    // With b equal to 2a or 2a-1, as Build produces, only the last one or two columns fall below
    // 8, so the scan stops at the first of them. Columns 0 and 1 always take the general path.
    while (inner1 < b && hTaps[inner1].total == 8)
        ++inner1;
    const size_t rowLen = static_cast<size_t>(b) * ch;
    const short* cdata = coarse.GetData();
    short* fdata = fine.GetData();
    gf::ParallelFor(m, PyramidThreads(rowLen * m),
                    [&](int y0, int y1)
                    {
                        // A fine row takes at most three consecutive coarse rows, and these are
                        // distinct modulo 3. Moving from even y = 2k to odd y = 2k+1 reuses rows k
                        // and k+1. Moving on to 2k+2 overwrites only row k-1, which is no longer
                        // needed.
                        std::vector<int> ring(3 * rowLen);
                        int tag[3] = {-1, -1, -1};
                        auto horizontal = [&](int j) -> const int*
                        {
                            int* out = ring.data() + (j % 3) * rowLen;
                            if (tag[j % 3] == j)
                                return out;
                            tag[j % 3] = j;
                            const short* row = cdata + static_cast<size_t>(j) * a * ch;
                            auto edge = [&](int x)
                            {
                                const Taps& t = hTaps[x];
                                for (int c = 0; c < ch; ++c)
                                {
                                    int sum = 0;
                                    for (int q = 0; q < t.count; ++q)
                                        sum += t.weight[q] * row[t.index[q] * ch + c];
                                    out[x * ch + c] = sum;
                                }
                            };
                            for (int x = 0; x < std::min(2, b); ++x)
                                edge(x);
                            for (int x = 2; x < inner1; ++x)
                            {
                                const int k = x / 2;
                                int* o = out + x * ch;
                                if (x % 2 == 0)
                                {
                                    const short* r = row + (k - 1) * ch;
                                    for (int c = 0; c < ch; ++c)
                                        o[c] = r[c] + 6 * r[ch + c] + r[2 * ch + c];
                                }
                                else
                                {
                                    const short* r = row + k * ch;
                                    for (int c = 0; c < ch; ++c)
                                        o[c] = 4 * r[c] + 4 * r[ch + c];
                                }
                            }
                            for (int x = std::max(2, inner1); x < b; ++x)
                                edge(x);
                            return out;
                        };
                        for (int y = y0; y < y1; ++y)
                        {
                            // The vertical taps are worked out per fine row. At y = 0 with n >= 2
                            // they are rows 0 and 1 with weights 6 and 1, total 7.
                            const Taps v(y, n);
                            const int* rows[3];
                            for (int q = 0; q < v.count; ++q)
                                rows[q] = horizontal(v.index[q]);
                            short* out = fdata + static_cast<size_t>(y) * rowLen;
                            auto apply = [&](size_t t, int e)
                            {
                                // In the scaled case the stored fine sample is multiplied before e
                                // is added or subtracted. In Collapse the gain therefore acts on
                                // the difference held in level i, not on what comes up from the
                                // level below. The result is narrowed to short.
                                short f = out[t];
                                if constexpr (Scaled)
                                    f = static_cast<short>(static_cast<int>(f * gain));
                                out[t] = static_cast<short>(add ? f + e : f - e);
                            };
                            auto sumAt = [&](size_t t)
                            {
                                int sum = 0;
                                for (int q = 0; q < v.count; ++q)
                                    sum += v.weight[q] * rows[q][t];
                                return sum;
                            };
                            for (int x = 0; x < b; ++x)
                            {
                                // This path runs only when every vertical tap exists and x has
                                // reached column 2. The whole span 2 .. inner1-1 is done at once;
                                // x is then set to inner1-1 so the loop's ++x resumes at inner1 on
                                // the general path.
                                if (v.total == 8 && x >= 2 && x < inner1)
                                {
                                    // Interior: the divisor is 64, a constant the compiler turns
                                    // into shifts (still truncating toward zero).
                                    // Rows weigh 1, 6, 1 (even y) or 4, 4 (odd y).
                                    const size_t begin = static_cast<size_t>(x) * ch;
                                    const size_t end = static_cast<size_t>(inner1) * ch;
                                    const int* r0 = rows[0];
                                    const int* r1 = rows[1];
                                    if (v.count == 3)
                                    {
                                        const int* r2 = rows[2];
                                        for (size_t t = begin; t < end; ++t)
                                            apply(t, static_cast<short>((r0[t] + 6 * r1[t] + r2[t]) / 64));
                                    }
                                    else
                                        for (size_t t = begin; t < end; ++t)
                                            apply(t, static_cast<short>((4 * r0[t] + 4 * r1[t]) / 64));
                                    x = inner1 - 1;
                                    continue;
                                }
                                // Elsewhere the divisor is the product of the weight totals that
                                // exist. At corner (0, 0) both totals are 7, so a flat coarse
                                // value 10 gives a horizontal sum of 70, a vertical sum of 6*70 +
                                // 70 = 490, and 490 / 49 = 10.
                                const int divisor = hTaps[x].total * v.total;
                                for (int c = 0; c < ch; ++c)
                                {
                                    const size_t t = static_cast<size_t>(x) * ch + c;
                                    apply(t, static_cast<short>(sumAt(t) / divisor));
                                }
                            }
                        }
                    });
}
} // namespace

CLaplacePyramid::~CLaplacePyramid()
{
    // Both vectors hold raw owning pointers, so each is freed explicitly here.
    FreeLevels();
    FreeMaskLevels();
}

void CLaplacePyramid::FreeLevels()
{
    for (CIntImage* level : m_levels)
        delete level;
    m_levels.clear();
}

void CLaplacePyramid::FreeMaskLevels()
{
    for (MaskLevel* level : m_maskLevels)
        delete level;
    m_maskLevels.clear();
}

void CLaplacePyramid::Build(const BYTE* bgra, int width, int height, int levels)
{
    // The storage of the previous levels is reused where the sizes match: fresh
    // storage for a large image costs a page fault per page on every build.
    std::vector<std::unique_ptr<CIntImage>> spare;
    // The old levels pass into spare. Any that take does not claim, including all of them on the
    // early return below, are deleted when spare goes out of scope.
    for (CIntImage* level : m_levels)
        spare.emplace_back(level);
    m_levels.clear();
    FreeMaskLevels();
    if (bgra == nullptr || width <= 0 || height <= 0)
        return;
    // Level i of size w x h, its samples undefined; null when it cannot be had.
    auto take = [&spare](size_t i, int w, int h) -> CIntImage*
    {
        // Level i reuses the old level i. Create runs only when that level has no data or a
        // different size.
        std::unique_ptr<CIntImage> level = i < spare.size() ? std::move(spare[i]) : nullptr;
        if (!level)
            level = std::make_unique<CIntImage>();
        if (level->GetData() == nullptr || level->GetWidth() != w || level->GetHeight() != h)
            if (!level->Create(w, h))
                return nullptr;
        // Ownership passes to m_levels, which FreeLevels deletes. When Create fails, level is
        // destroyed on return.
        return level.release();
    };
    CIntImage* current = take(0, width, height);
    if (current == nullptr)
        return;
    current->FromBGRA(bgra, width, height);
    int w = width, h = height;
    for (;;)
    {
        m_levels.push_back(current);
        // Level 0 is kept whatever levels is, even zero or negative.
        if (GetLevelCount() >= levels)
            break;
        // Each level is the ceiling of half the one before. For 5 x 3 with levels 4, level 1 is 3
        // x 2 and the next would be 2 x 1, so the pyramid stops at two levels.
        w = (w + 1) / 2;
        if (w < 2)
            break;
        h = (h + 1) / 2;
        if (h < 2)
            break;
        CIntImage* next = take(m_levels.size(), w, h);
        if (next == nullptr)
            break;
        Reduce(current->GetData(), current->GetWidth(), current->GetHeight(), next->GetData(), w, h, 3);
        current = next;
    }
    // The order is ascending because level i+1 must still be Gaussian when level i becomes G_i -
    // Expand(G_i+1). Going from coarse to fine would expand a level that already holds
    // differences.
    for (int i = 0; i + 1 < GetLevelCount(); ++i)
        Expand<false>(*m_levels[i + 1], *m_levels[i], false, 1.0);
}

void CLaplacePyramid::BuildMask(const BYTE* bgra, int width, int height, int levels)
{
    // The colour levels are discarded too, as in Build.
    FreeLevels();
    FreeMaskLevels();
    if (bgra == nullptr || width <= 0 || height <= 0)
        return;
    // A plane that cannot be allocated ends the pyramid where it is.
    auto makeLevel = [](int w, int h) -> MaskLevel*
    {
        try
        {
            auto level = std::make_unique<MaskLevel>();
            level->width = w;
            level->height = h;
            // resize may throw bad_alloc, which the handler turns into a null level.
            level->plane.resize(static_cast<size_t>(w) * h);
            return level.release();
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
    };
    MaskLevel* current = makeLevel(width, height);
    if (current == nullptr)
        return;
    // Byte 3 of each 4-byte pixel is copied into the full-size plane.
    for (size_t p = 0; p < current->plane.size(); ++p)
        current->plane[p] = bgra[p * 4 + 3];
    int w = width, h = height;
    for (;;)
    {
        m_maskLevels.push_back(current);
        if (static_cast<int>(m_maskLevels.size()) >= levels)
            break;
        w = (w + 1) / 2;
        if (w < 2)
            break;
        h = (h + 1) / 2;
        if (h < 2)
            break;
        MaskLevel* next = makeLevel(w, h);
        if (next == nullptr)
            break;
        Reduce(current->plane.data(), current->width, current->height, next->plane.data(), w, h, 1);
        current = next;
    }
}

void CLaplacePyramid::Collapse()
{
    Collapse(nullptr);
}

void CLaplacePyramid::Collapse(const double* gains)
{
    // Only three-channel levels are collapsed; any other m_nChannels leaves the levels as they
    // are.
    if (m_nChannels != 3)
        return;
    // The loop runs from coarse to fine, so level i+1 has already been rebuilt when it is expanded
    // into level i. gains needs an entry for each of levels 0 .. GetLevelCount()-2. An entry of 1
    // takes the unscaled path, which gives the same samples because trunc(f * 1) = f.
    for (int i = GetLevelCount() - 2; i >= 0; --i)
        if (gains != nullptr && gains[i] != 1)
            Expand<true>(*m_levels[i + 1], *m_levels[i], true, gains[i]);
        else
            Expand<false>(*m_levels[i + 1], *m_levels[i], true, 1.0);
}

void CLaplacePyramid::GetResult(BYTE* bgra, int width, int height) const
{
    // Without levels, bgra is left unwritten.
    if (m_levels.empty())
        return;
    m_levels[0]->ToBGRA(bgra, width, height);
}

int CLaplacePyramid::GetWidth() const
{
    return m_levels.empty() ? 0 : m_levels[0]->GetWidth();
}

int CLaplacePyramid::GetHeight() const
{
    return m_levels.empty() ? 0 : m_levels[0]->GetHeight();
}

short* CLaplacePyramid::GetLevelData(int index)
{
    // An out-of-range index gives null instead of touching m_levels.
    if (index < 0 || index >= GetLevelCount())
        return nullptr;
    return m_levels[index]->GetData();
}

CSize CLaplacePyramid::GetLevelSize(int index) const
{
    if (index < 0 || index >= GetLevelCount())
        return CSize(0, 0);
    return CSize(m_levels[index]->GetWidth(), m_levels[index]->GetHeight());
}

BYTE* CLaplacePyramid::GetMaskLevel(int index)
{
    if (index < 0 || index >= static_cast<int>(m_maskLevels.size()))
        return nullptr;
    return m_maskLevels[index]->plane.data();
}

CSize CLaplacePyramid::GetMaskLevelSize(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_maskLevels.size()))
        return CSize(0, 0);
    return CSize(m_maskLevels[index]->width, m_maskLevels[index]->height);
}
