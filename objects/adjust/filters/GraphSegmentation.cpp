#include "objects/adjust/filters/GraphSegmentation.h"

#include "platform/base/LargeBlocks.h"
#include "platform/base/Parallel.h"
#include "platform/base/Rand.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

GF_REGISTER_NODE(NODE_SEGMENTATION, CGraphSegmentation)

namespace
{
enum
{
    kFine,
    kCoarse,
    kRandomColours,
};

// An uninitialised array of `count` T; a large one is backed by huge pages where the
// system offers them (first touches of small pages are what filling it costs most).
template <class T> std::unique_ptr<T[], void (*)(void*)> AllocateLarge(size_t count)
{
    void* p = gf::AllocBlock(std::max<size_t>(1, count * sizeof(T)));
    if (p == nullptr)
        throw std::bad_alloc();
    return {static_cast<T*>(p), [](void* q) { std::free(q); }};
}

// Union-find over the pixels, with a merge threshold per root. Which node is a
// root, and every root's size and threshold, depend only on the joins; Find points
// every node it passes at the root. The parents are kept apart from the rest, so the
// walks to the roots touch as little memory as they can.
class Forest
{
public:
    Forest(size_t n, float c) : m_Parent(AllocateLarge<int>(n)), m_Root(AllocateLarge<Root>(n))
    {
        gf::ParallelFor(static_cast<long long>(n), gf::ThreadsFor(static_cast<double>(n), 1e5),
                        [&](size_t i0, size_t i1)
                        {
                            for (size_t i = i0; i < i1; ++i)
                            {
                                m_Parent[i] = static_cast<int>(i);
                                m_Root[i] = {0, 1, c};
                            }
                        });
    }
    int Find(int x)
    {
        int r = x;
        while (m_Parent[r] != r)
            r = m_Parent[r];
        while (m_Parent[x] != r)
        {
            const int next = m_Parent[x];
            m_Parent[x] = r;
            x = next;
        }
        return r;
    }
    // The root of x once every node has been passed by Find since the last join.
    int RootOf(int x) const { return m_Parent[x]; }
    void Join(int x, int y)
    {
        if (m_Root[y].rank < m_Root[x].rank)
        {
            m_Parent[y] = x;
            m_Root[x].size += m_Root[y].size;
        }
        else
        {
            m_Parent[x] = y;
            m_Root[y].size += m_Root[x].size;
            if (m_Root[x].rank == m_Root[y].rank)
                ++m_Root[y].rank;
        }
    }
    int Size(int r) const { return m_Root[r].size; }
    float& Threshold(int r) { return m_Root[r].threshold; }
    // The rank is not needed once joining is over; a root then keeps its patch's number there.
    int& Patch(int r) { return m_Root[r].rank; }
    // Hints for a node to be looked up soon: its parent entry, and later what that
    // parent points at and holds.
    void Prefetch(int x) const { __builtin_prefetch(&m_Parent[x]); }
    void PrefetchParent(int x) const
    {
        const int p = m_Parent[x];
        __builtin_prefetch(&m_Parent[p]);
        __builtin_prefetch(&m_Root[p]);
    }

private:
    struct Root
    {
        int rank, size;
        float threshold;
    };
    std::unique_ptr<int[], void (*)(void*)> m_Parent;
    std::unique_ptr<Root[], void (*)(void*)> m_Root;
};
} // namespace

namespace
{
constexpr NodeFrame kSegmentationFrame{
    .category = CATEGORY_PROCESSING, .width = 80, .box = 0x26BDDB, .text = 0x202020};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSegmentationRows[] = {
    {u"Quick Segment Fine|Quick Segment Coarse|Random Colours", TYPE_ONEOFMANY, 0, 0, 2},
    {u"Patch Size", TYPE_SLIDER, 50, 0, 100},
    {u"Threshold", TYPE_SLIDER, 50, 0, 100},
    {u"2nd Image Color Source", TYPE_CHECKBOX, 0, 0, 1},
    {u"Color Mix (Random or 2nd)", TYPE_SLIDER, 50, 0, 100},
    {u"You need to Zoom to 1:1 to correctly see the effect of segmentation", TYPE_TEXT, 0, 0, 0},
};
} // namespace

CGraphSegmentation::CGraphSegmentation()
    : CGraphNode(
          u"Segmentation",
          u"Segments image into patches of solid color. The patch color can be also sourced from 2nd image "
          u"(ex. pattern) or Random",
          u"segment")
{
    ApplyFrame(*this, kSegmentationFrame);
    AddRows(*this, kSegmentationRows);
}

void CGraphSegmentation::ResetParams()
{
    // Not the declared defaults:
    ResetRows(*this, {{kRowPatchSize, 3.125}, {kRowThreshold, 28.125}});
}

void CGraphSegmentation::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Segmentation", nullptr, dc, sx, sy, selectedId, z);
}

int CGraphSegmentation::OnParamChanged(int)
{
    SetNumInputs(GetParamIsTRUE(kRowSecondImage) ? 2 : 1);
    return 0;
}

int CGraphSegmentation::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    m_pSecond = nullptr;
    return Segment();
}

int CGraphSegmentation::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    // Both images are read pixel by pixel together.
    if (!BeginProcessTwo(*this, input1, input2, kSegmentationSizeMismatch))
        return 0;
    m_pSecond = input2->GetBits();
    const int result = Segment();
    m_pSecond = nullptr;
    return result;
}

namespace
{
using Edge = CGraphSegmentation::Edge;

// The edges as Segment keeps them: the first pixel a and which of its four
// neighbours b is, in 4 bytes (images hold fewer than 2^29 pixels).
struct PackedEdge
{
    float weight;
    uint32_t ab; // a * 4 + neighbour: 0 right, 1 next row, 2 next row right, 3 previous row right
};

// One partitioning step of the range lo..hi (hi > lo); the two ranges still to
// sort are lo..j and i..hi.
template <class E> void Partition(E* e, long long lo, long long hi, long long& iOut, long long& jOut)
{
    const float p = e[lo + (hi - lo) / 2].weight;
    long long i = lo, j = hi;
    do
    {
        while (i < j && e[i].weight < p)
            ++i;
        if (i < j)
            while (j > i && e[j].weight > p)
                --j;
        if (i <= j)
        {
            std::swap(e[i], e[j]);
            ++i;
            --j;
        }
    } while (i <= j);
    iOut = i;
    jOut = j;
}

// Sorts lo..hi completely on this thread.
template <class E> void SortRange(E* e, long long lo, long long hi)
{
    std::vector<std::pair<long long, long long>> pending{{lo, hi}};
    while (!pending.empty())
    {
        const auto [l, h] = pending.back();
        pending.pop_back();
        if (h <= l)
            continue;
        long long i, j;
        Partition(e, l, h, i, j);
        if (i < h)
            pending.emplace_back(i, h);
        if (l < j)
            pending.emplace_back(l, j);
    }
}

// Calls fn(k) for every k in [0, count) on up to `threads` threads, each claiming the
// next k when done with one: a thread held up elsewhere holds up only its current k.
template <class Fn> void ForEachClaimed(long long count, int threads, Fn&& fn)
{
    std::atomic<long long> next{0};
    gf::ParallelFor(std::min<long long>(threads, count), threads,
                    [&](long long, long long)
                    {
                        for (long long k; (k = next++) < count;)
                            fn(k);
                    });
}

// Partition of lo..hi over `threads` threads, with exactly the exchanges of Partition.
// i stops at every weight not below p ("left" elements), j at every weight not above
// p ("right" elements), and neither passes an element already exchanged: exchange k
// pairs the k-th left element from lo with the k-th right element from hi, and
// happens while the first lies before the second. So the elements are counted per
// block, the number of exchanges K and where i and j end are found from the counts,
// and the exchanges, whose positions are disjoint, are made in parallel chunks.
template <class E>
void PartitionOverPool(E* e, long long lo, long long hi, int threads, long long& iOut, long long& jOut)
{
    const float p = e[lo + (hi - lo) / 2].weight;
    auto isLeft = [p](const E& x) { return !(x.weight < p); };
    auto isRight = [p](const E& x) { return !(x.weight > p); };
    const long long n = hi - lo + 1;
    const int blocks = static_cast<int>(std::clamp<long long>(n / 32768, 1, 4096));
    auto begin = [&](long long b) { return lo + n * b / blocks; };
    // lefts[b]: left elements before block b; rights[b]: right elements from block b on.
    std::vector<long long> lefts(blocks + 1, 0), rights(blocks + 1, 0);
    ForEachClaimed(blocks, threads,
                   [&](long long b)
                   {
                       long long l = 0, r = 0;
                       for (long long x = begin(b), xEnd = begin(b + 1); x < xEnd; ++x)
                       {
                           l += isLeft(e[x]);
                           r += isRight(e[x]);
                       }
                       lefts[b + 1] = l;
                       rights[b] = r;
                   });
    for (int b = 0; b < blocks; ++b)
        lefts[b + 1] += lefts[b];
    for (int b = blocks - 1; b >= 0; --b)
        rights[b] += rights[b + 1];

    // K is the largest min(left elements before x, right elements from x on) over the
    // split points x; it lies where the first count overtakes the second.
    int cross = 0;
    while (cross + 1 < blocks && lefts[cross + 1] <= rights[cross + 1])
        ++cross;
    long long K = 0;
    {
        long long l = lefts[cross], r = rights[cross];
        for (long long x = begin(cross), xEnd = begin(cross + 1);; ++x)
        {
            K = std::max(K, std::min(l, r));
            if (x == xEnd)
                break;
            l += isLeft(e[x]);
            r -= isRight(e[x]);
        }
    }
    // Position of the left element of rank k from lo, or of the right one from hi
    // (read before any exchange).
    auto leftAt = [&](long long k)
    {
        const long long b = std::upper_bound(lefts.begin(), lefts.end(), k) - lefts.begin() - 1;
        long long seen = lefts[b];
        for (long long x = begin(b);; ++x)
            if (isLeft(e[x]) && seen++ == k)
                return x;
    };
    auto rightAt = [&](long long k)
    {
        // The block b with rights[b + 1] <= k < rights[b] (rights falls with b).
        const long long b =
            std::partition_point(rights.begin() + 1, rights.end(), [k](long long v) { return v > k; }) -
            rights.begin() - 1;
        long long seen = rights[b + 1];
        for (long long x = begin(b + 1) - 1;; --x)
            if (isRight(e[x]) && seen++ == k)
                return x;
    };
    // Where i and j stand after the K exchanges, and where i stops next.
    long long i = lo, j = hi;
    if (K > 0)
    {
        i = leftAt(K - 1) + 1;
        j = rightAt(K - 1) - 1;
    }
    if (i <= j)
    {
        const long long next = K < lefts[blocks] ? leftAt(K) : hi + 1;
        const long long m = next < j ? next : j;
        i = m + 1;
        j = m - 1;
    }
    const long long chunks = std::min<long long>(blocks, K);
    std::vector<long long> fromLeft(chunks), fromRight(chunks);
    ForEachClaimed(chunks, threads,
                   [&](long long t)
                   {
                       fromLeft[t] = leftAt(K * t / chunks);
                       fromRight[t] = rightAt(K * t / chunks);
                   });
    ForEachClaimed(chunks, threads,
                   [&](long long t)
                   {
                       long long a = fromLeft[t], z = fromRight[t];
                       for (long long k = K * t / chunks, kEnd = K * (t + 1) / chunks; k < kEnd; ++k)
                       {
                           while (!isLeft(e[a]))
                               ++a;
                           while (!isRight(e[z]))
                               --z;
                           std::swap(e[a++], e[z--]);
                       }
                   });
    iOut = i;
    jOut = j;
}

template <class E> void SortAll(E* edges, size_t count)
{
    // The ranges left after a partitioning step are disjoint, so they may be sorted
    // in any order and on any thread.
    const long long n = static_cast<long long>(count);
    const int threads = gf::ThreadsFor(static_cast<double>(n), 1e5);
    if (threads == 1 || gf::detail::InParallelBand())
    {
        if (n > 1)
            SortRange(edges, 0, n - 1);
        return;
    }
    // The first levels, while there are fewer ranges than threads, are partitioned
    // over the pool. Then each thread takes a range from a shared stack: a large one
    // it partitions and puts both parts back, a small one it sorts whole. Only the
    // end waits for every thread.
    std::vector<std::pair<long long, long long>> pending{{0, n - 1}}, stack;
    while (!pending.empty())
    {
        const auto [lo, hi] = pending.back();
        pending.pop_back();
        if (hi <= lo)
            continue;
        if (hi - lo < n / threads)
        {
            stack.emplace_back(lo, hi);
            continue;
        }
        long long i, j;
        PartitionOverPool(edges, lo, hi, threads, i, j);
        pending.emplace_back(i, hi);
        pending.emplace_back(lo, j);
    }
    const long long small = std::max(1LL << 14, n / (threads * 16LL));
    std::mutex mutex;
    std::condition_variable changed;
    int busy = 0;
    bool failed = false; // a thread ran out of memory: the others stop too
    gf::ParallelFor(threads, threads,
                    [&](long long, long long)
                    {
                        std::unique_lock<std::mutex> lock(mutex);
                        for (;;)
                        {
                            changed.wait(lock, [&] { return failed || !stack.empty() || busy == 0; });
                            if (failed || stack.empty())
                                return;
                            const auto [lo, hi] = stack.back();
                            stack.pop_back();
                            ++busy;
                            lock.unlock();
                            try
                            {
                                long long i = hi + 1, j = lo - 1;
                                if (hi - lo < small)
                                    SortRange(edges, lo, hi);
                                else
                                    Partition(edges, lo, hi, i, j);
                                lock.lock();
                                if (lo < j)
                                    stack.emplace_back(lo, j);
                                if (i < hi)
                                    stack.emplace_back(i, hi);
                            }
                            catch (...)
                            {
                                if (!lock.owns_lock())
                                    lock.lock();
                                failed = true;
                                --busy;
                                changed.notify_all();
                                throw;
                            }
                            --busy;
                            changed.notify_all();
                        }
                    });
}
} // namespace

void CGraphSegmentation::SortEdges(std::vector<Edge>& edges)
{
    SortEdges(edges.data(), edges.size());
}

void CGraphSegmentation::SortEdges(Edge* edges, size_t count)
{
    SortAll(edges, count);
}

int CGraphSegmentation::Segment()
{
    const int mode = static_cast<int>(GetParamValue(kRowMode));
    const double z = m_Size.m_dScale;
    const float c = static_cast<float>(GetParamValue(kRowThreshold) * 0.01 * 600 * z);
    const int minSize =
        static_cast<int>((mode == kFine ? 1000 : 5000) * GetParamValue(kRowPatchSize) * 0.01 * z * z);
    m_dMix = GetParamValue(kRowMix) * 0.01;
    m_bRandom = mode == kRandomColours;

    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    const size_t n = static_cast<size_t>(w) * h;
    BYTE* out = m_bmpOutput.GetBits();

    // Edges in order of their first pixel, row by row: each row's share is known
    // beforehand, so the rows are filled in parallel.
    std::vector<size_t> rowStart(static_cast<size_t>(h) + 1, 0);
    for (int y = 0; y < h; ++y)
    {
        const size_t right = static_cast<size_t>(w - 1);
        rowStart[y + 1] = rowStart[y] + right + (y < h - 1 ? w + right : 0) + (y > 0 ? right : 0);
    }
    const size_t count = rowStart[h];
    auto edges = AllocateLarge<PackedEdge>(count);
    gf::ParallelFor(h, gf::BandsFor(h, 16, double(n), 1e5),
                    [&](int y0, int y1)
                    {
                        auto weight = [&](size_t a, size_t b)
                        {
                            const float db = static_cast<float>(out[a * 4]) - out[b * 4];
                            const float dg = static_cast<float>(out[a * 4 + 1]) - out[b * 4 + 1];
                            const float dr = static_cast<float>(out[a * 4 + 2]) - out[b * 4 + 2];
                            return std::sqrt(dg * dg + dr * dr + db * db);
                        };
                        for (int y = y0; y < y1; ++y)
                        {
                            PackedEdge* e = edges.get() + rowStart[y];
                            auto add = [&](size_t a, size_t b, uint32_t neighbour) {
                                *e++ = {weight(a, b), static_cast<uint32_t>(a) << 2 | neighbour};
                            };
                            for (int x = 0; x < w; ++x)
                            {
                                const size_t i = static_cast<size_t>(y) * w + x;
                                if (x < w - 1)
                                    add(i, i + 1, 0);
                                if (y < h - 1)
                                    add(i, i + w, 1);
                                if (x < w - 1 && y < h - 1)
                                    add(i, i + w + 1, 2);
                                if (x < w - 1 && y > 0)
                                    add(i, i - w + 1, 3);
                            }
                        }
                    });
    SortAll(edges.get(), count);
    const PackedEdge* const begin = edges.get();
    const PackedEdge* const end = begin + count;
    const int step[4] = {1, w, w + 1, 1 - w};
    auto pixelA = [](const PackedEdge& e) { return static_cast<int>(e.ab >> 2); };
    auto pixelB = [&](const PackedEdge& e) { return static_cast<int>(e.ab >> 2) + step[e.ab & 3]; };

    Forest forest(n, c);
    // The nodes of edges a little ahead are fetched while these are joined.
    constexpr ptrdiff_t kAhead = 16;
    auto fetchAhead = [&](const PackedEdge* e)
    {
        if (end - e > kAhead)
        {
            forest.Prefetch(pixelA(e[kAhead]));
            forest.Prefetch(pixelB(e[kAhead]));
            forest.PrefetchParent(pixelA(e[kAhead / 2]));
            forest.PrefetchParent(pixelB(e[kAhead / 2]));
        }
    };
    for (const PackedEdge* e = begin; e != end; ++e)
    {
        fetchAhead(e);
        const int ra = forest.Find(pixelA(*e)), rb = forest.Find(pixelB(*e));
        if (ra != rb && e->weight <= forest.Threshold(ra) && e->weight <= forest.Threshold(rb))
        {
            forest.Join(ra, rb);
            const int r = forest.Find(ra);
            forest.Threshold(r) = c / forest.Size(r) + e->weight;
        }
    }
    for (const PackedEdge* e = begin; e != end; ++e)
    {
        fetchAhead(e);
        const int ra = forest.Find(pixelA(*e)), rb = forest.Find(pixelB(*e));
        if (ra != rb && (forest.Size(ra) < minSize || forest.Size(rb) < minSize))
            forest.Join(ra, rb);
    }
    edges.reset();

    // Patches numbered in order of their roots (the order of the random draws); every
    // node then points at its root.
    std::vector<int> sizes;
    for (size_t i = 0; i < n; ++i)
    {
        const int r = forest.Find(static_cast<int>(i));
        if (r == static_cast<int>(i))
        {
            forest.Patch(r) = static_cast<int>(sizes.size());
            sizes.push_back(forest.Size(r));
        }
    }
    // Colour sums per patch, added in pixel order.
    std::vector<float> sums(sizes.size() * 3, 0.0f);
    const double d = m_bRandom ? 1.0 : m_dMix;
    for (size_t i = 0; i < n; ++i)
    {
        float* sum = &sums[static_cast<size_t>(forest.Patch(forest.RootOf(static_cast<int>(i)))) * 3];
        for (int ch = 0; ch < 3; ++ch)
        {
            const float own = out[i * 4 + ch];
            sum[ch] += m_pSecond ? static_cast<float>(own * (1 - d) + m_pSecond[i * 4 + ch] * d) : own;
        }
    }
    for (size_t k = 0; k < sizes.size(); ++k)
    {
        for (int ch = 0; ch < 3; ++ch)
        {
            float& colour = sums[k * 3 + ch];
            colour /= static_cast<float>(sizes[k]);
            if (m_bRandom)
                colour = static_cast<float>(GfRand() * (1.0 / 32767) * 255 * m_dMix + (1 - m_dMix) * colour);
        }
    }
    gf::ParallelFor(
        static_cast<long long>(n), gf::ThreadsFor(static_cast<double>(n), 1e5),
        [&](size_t i0, size_t i1)
        {
            for (size_t i = i0; i < i1; ++i)
            {
                const float* colour =
                    &sums[static_cast<size_t>(forest.Patch(forest.RootOf(static_cast<int>(i)))) * 3];
                for (int ch = 0; ch < 3; ++ch)
                    out[i * 4 + ch] = static_cast<BYTE>(static_cast<int>(colour[ch]));
            }
        });
    return 1;
}
