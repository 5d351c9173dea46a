/*
 * Reduces detail by cutting each row, then each column, into runs of similar intensity and
 * painting every run with its mean colour. Process packs the BGRA input into the kSource plane and
 * copies it into kResult. It then runs SplitSegment over every line in parallel bands.
 * SplitSegment keeps cutting at the point FindBestSplit picks, which gives the lowest summed
 * squared deviation of R+G+B on the two sides. Each run ends in AverageSegment, which adds the
 * run's mean into per-pixel sums and counts and writes their average into kResult. The work planes
 * exist only during one Process call.
 */
#include "objects/adjust/stylise/GraphSmudge.h"

#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

GF_REGISTER_NODE(NODE_SMUDGE, CGraphSmudge)

namespace
{
// Split allowance for one line. SplitSegment lowers it by one for each split made, and the left
// part of a split is passed the lowered value.
constexpr int kBudget = 30;
const char16_t* const kNoMemory = u"Not enough memory";

// Blue goes to bits 16..23 and red to the low byte. Intensity and the unpacking in AverageSegment
// and Process read the channels at those positions. For example, b 1, g 2, r 3 pack to 66051.
inline int32_t Pack(int b, int g, int r)
{
    return b * 65536 + g * 256 + r;
}
// Sum of the three channels, 0..765.
inline int Intensity(int32_t c)
{
    return (c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF);
}

// The samples of a segment: the integer part of its length, from start in unit
// steps toward end, the end point itself not included.
struct Walk
{
    float x, y, ux, uy;
    int n;
    Walk(CGraphSmudge::SmudgePoint a, CGraphSmudge::SmudgePoint b)
    {
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        x = a.x;
        y = a.y;
        // The sample count is the truncated length. For example, a row segment from x 0 to x w-1
        // gives w-1 samples, so pixel w-1 is never sampled.
        n = static_cast<int>(length);
        // For a zero-length segment the step is 0 and n is 0, so no sample is taken.
        ux = length > 0 ? dx / length : 0;
        uy = length > 0 ? dy / length : 0;
    }
    // Index of sample i in a plane of w x h.
    size_t At(int i, int w, int h) const
    {
        // Coordinates are truncated, then wrapped into 0..w-1 and 0..h-1. A value that truncates
        // to -1 therefore maps to w-1 rather than falling outside the plane.
        int px = static_cast<int>(x + i * ux) % w, py = static_cast<int>(y + i * uy) % h;
        if (px < 0)
            px += w;
        if (py < 0)
            py += h;
        return static_cast<size_t>(py) * w + px;
    }
};
} // namespace

namespace
{
constexpr NodeFrame kSmudgeFrame{.category = CATEGORY_PROCESSING,
                                 .width = 70,
                                 .box = 0x12A9C7,
                                 .text = 0x202020,
                                 .flags = NodeFlag::HighMemory};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSmudgeRows[] = {
    {u"Details Reduction", TYPE_SLIDER, 10, 0, 100},
    {u"Zoom IN to see the correct level of detail reduction", TYPE_TEXT, 0, 0, 0},
    {u"Square|Horizontal Only|Vertical Only", TYPE_ONEOFMANY, 0, 0, 2},
};
} // namespace

CGraphSmudge::CGraphSmudge()
    : CGraphNode(
          u"Shock Smudge",
          u"Granular detail reducer. Usually as a preparation step before applying other filters. This "
          u"process require a lot of memory when doing full image",
          u"smudge")
{
    ApplyFrame(*this, kSmudgeFrame);
    AddRows(*this, kSmudgeRows);
}

CGraphSmudge::~CGraphSmudge() = default;

bool CGraphSmudge::AllocPlane(int index, int width, int height)
{
    Plane& plane = m_planes[index];
    // The old buffer is released before the new one is requested, so a failed request leaves an
    // empty plane, never stale data.
    plane.data.reset();
    plane.width = plane.height = 0;
    // Negative sizes count as zero. A 0 x 0 request is how Process frees a plane, and it returns
    // false.
    const size_t count = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    if (count == 0)
        return false;
    plane.data.reset(new (std::nothrow) int32_t[count]);
    if (!plane.data)
        return false;
    plane.width = width;
    plane.height = height;
    return true;
}

void CGraphSmudge::FreePlanes()
{
    for (Plane& plane : m_planes)
    {
        plane.data.reset();
        plane.width = plane.height = 0;
    }
}

void CGraphSmudge::ClearSums()
{
    // Only the four accumulator planes are zeroed. kSource and kResult keep their pixels.
    for (int p : {kCount, kSumB, kSumG, kSumR})
        std::memset(m_planes[p].data.get(), 0,
                    static_cast<size_t>(m_planes[p].width) * m_planes[p].height * sizeof(int32_t));
}

int CGraphSmudge::FindBestSplit(SmudgePoint start, SmudgePoint end) const
{
    const Walk walk(start, end);
    const int n = walk.n;
    // With fewer than two samples there are no cuts to compare, so the first sample is the split.
    if (n < 2)
        return 1;
    const Plane& src = m_planes[kSource];
    const int w = src.width, h = src.height;
    float total = 0, totalSq = 0;
    // The first pass totals intensity and its square over all n samples. Each candidate cut below
    // is then priced in constant time from a running left sum.
    for (int i = 0; i < n; ++i)
    {
        const float v = static_cast<float>(Intensity(src.data[walk.At(i, w, h)]));
        total += v;
        totalSq += v * v;
    }
    int best = 1000000000, bestK = 1;
    float left = 0, leftSq = 0;
    for (int k = 1; k < n; ++k)
    {
        const float v = static_cast<float>(Intensity(src.data[walk.At(k - 1, w, h)]));
        left += v;
        leftSq += v * v;
        const float right = total - left, rightSq = totalSq - leftSq;
        // Each side costs sum(v^2) - (sum v)^2 / count. For intensities 0, 0, 300, 300: k = 1
        // costs 0 + (180000 - 360000/3) = 60000, and k = 2 costs 0, so k = 2 is chosen.
        const float cost = (leftSq - left * left / k) + (rightSq - right * right / (n - k));
        // best holds the cost truncated to int and capped at INT_MAX. The strict comparison keeps
        // the earliest k on ties.
        if (cost < best)
        {
            best = cost >= 2147483647.0f ? std::numeric_limits<int>::max() : static_cast<int>(cost);
            bestK = k;
        }
    }
    return bestK;
}

void CGraphSmudge::AverageSegment(SmudgePoint start, SmudgePoint end)
{
    const Walk walk(start, end);
    const int n = walk.n;
    // A segment shorter than one pixel paints nothing.
    if (n == 0)
        return;
    const Plane& src = m_planes[kSource];
    const int w = src.width, h = src.height;
    long long sb = 0, sg = 0, sr = 0;
    for (int i = 0; i < n; ++i)
    {
        const int32_t c = src.data[walk.At(i, w, h)];
        sb += c >> 16 & 0xFF;
        sg += c >> 8 & 0xFF;
        sr += c & 0xFF;
    }
    // Integer means, truncated toward zero.
    const int mb = static_cast<int>(sb / n), mg = static_cast<int>(sg / n), mr = static_cast<int>(sr / n);
    int32_t* result = m_planes[kResult].data.get();
    int32_t* count = m_planes[kCount].data.get();
    int32_t* sumB = m_planes[kSumB].data.get();
    int32_t* sumG = m_planes[kSumG].data.get();
    int32_t* sumR = m_planes[kSumR].data.get();
    for (int i = 0; i < n; ++i)
    {
        const size_t p = walk.At(i, w, h);
        // A pixel reached by several segments shows the mean of their means. For example, means
        // 100 and 50 leave sum 150 and count 2, giving 75.
        const int c = ++count[p];
        sumB[p] += mb;
        sumG[p] += mg;
        sumR[p] += mr;
        result[p] = Pack(sumB[p] / c, sumG[p] / c, sumR[p] / c);
    }
}

void CGraphSmudge::SplitSegment(SmudgePoint start, SmudgePoint end, int budget)
{
    for (;;)
    {
        const float dx = end.x - start.x, dy = end.y - start.y;
        const float length = std::sqrt(dx * dx + dy * dy);
        // The negated test also stops on a NaN length. When the loop stops, what is left of
        // start..end is averaged as one run.
        if (!(length > m_fMinLength) || budget == 0)
            break;
        const int k = FindBestSplit(start, end);
        // The split lies k unit steps from start. FindBestSplit returns at least 1 and less than
        // the length, so each pass shortens the remainder and the loop ends.
        const SmudgePoint split{start.x + k * (dx / length), start.y + k * (dy / length)};
        --budget;
        // The left part is split further with the lowered budget. The loop then continues on the
        // right part with the same lowered value.
        SplitSegment(start, split, budget);
        start = split;
    }
    AverageSegment(start, end);
}

int CGraphSmudge::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    const double reduction = GetParamValue(kRowDetailsReduction);
    const int mode = static_cast<int>(GetParamValue(kRowSquare));
    // A zero reduction returns right after BeginProcess and allocates no planes.
    if (reduction == 0)
    {
        BeginProcess(*this, input);
        return 1;
    }
    const int w = input->GetWidth(), h = input->GetHeight();
    m_bmpOutput.Free();
    bool ok = true;
    // Once one allocation fails, the && skips the rest, and every plane is then freed.
    for (int p : {kSource, kResult, kCount, kSumB, kSumG, kSumR})
        ok = ok && AllocPlane(p, w, h);
    if (!ok)
    {
        FreePlanes();
        m_strError = kNoMemory;
        return 0;
    }
    const size_t count = static_cast<size_t>(w) * h;
    const BYTE* in = input->GetBits();
    int32_t* source = m_planes[kSource].data.get();
    for (size_t i = 0; i < count; ++i)
        source[i] = Pack(in[i * 4], in[i * 4 + 1], in[i * 4 + 2]);
    ClearSums();
    // kResult starts as the source, so pixels no segment samples keep their colour, such as the
    // last pixel of each row. The sums are cleared first because AverageSegment only adds to them.
    std::memcpy(m_planes[kResult].data.get(), source, count * sizeof(int32_t));
    // Any reduction between 0 and 1 still gives a minimum run length of 1.
    m_fMinLength = static_cast<float>(std::max(reduction, 1.0));

    // Every segment stays inside its row or column: lines are independent.
    if (mode == 0 || mode == 1)
        gf::ParallelFor(h, gf::BandsFor(h, 4, double(count), 1 << 14),
                        [&](long long y0, long long y1)
                        {
                            for (long long y = y0; y < y1; ++y)
                                SplitSegment({0, static_cast<float>(y)},
                                             {static_cast<float>(w - 1), static_cast<float>(y)}, kBudget);
                        });
    if (mode == 0 || mode == 2)
    {
        // The column pass samples the row pass's result. The sums are cleared so counts from the
        // rows do not mix into the column averages.
        std::memcpy(source, m_planes[kResult].data.get(), count * sizeof(int32_t));
        ClearSums();
        gf::ParallelFor(w, gf::BandsFor(w, 4, double(count), 1 << 14),
                        [&](long long x0, long long x1)
                        {
                            for (long long x = x0; x < x1; ++x)
                                SplitSegment({static_cast<float>(x), 0},
                                             {static_cast<float>(x), static_cast<float>(h - 1)}, kBudget);
                        });
    }

    // The source and accumulator planes are freed before BeginProcess, so they are not held
    // alongside the output buffer. kResult is kept until it has been copied out.
    for (int p : {kSource, kCount, kSumB, kSumG, kSumR})
        AllocPlane(p, 0, 0);
    BeginProcess(*this, input);
    BYTE* out = m_bmpOutput.GetBits();
    const int32_t* result = m_planes[kResult].data.get();
    for (size_t i = 0; i < count; ++i)
    {
        // Unpack in the B, G, R order Pack used.
        out[i * 4] = static_cast<BYTE>(result[i] >> 16 & 0xFF);
        out[i * 4 + 1] = static_cast<BYTE>(result[i] >> 8 & 0xFF);
        out[i * 4 + 2] = static_cast<BYTE>(result[i] & 0xFF);
    }
    AllocPlane(kResult, 0, 0);
    return 1;
}

void CGraphSmudge::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Smudge", u"Shock Smudge (Detail Reducer)", dc, sx, sy, selectedId, z);
}

void CGraphSmudge::ResetParams()
{
    ResetToDefaults(*this, kSmudgeRows, {kRowZoomINToSee});
    // Not the declared default:
    ResetRows(*this, {{kRowDetailsReduction, 0}});
}
