/*
 * Segments the image into patches of solid colour with a graph merge over neighbouring pixels.
 * Segment builds the edges to each pixel's right, lower, lower-right and upper-right neighbours,
 * weighted by colour distance, and sorts them with a partly parallel quicksort. A union-find
 * forest then merges patches when an edge is no heavier than both patches' thresholds, and a
 * second pass absorbs patches below a minimum size. Each patch is painted with its mean colour,
 * blended with a second input image or with a random colour. m_pSecond is set only for the
 * duration of a two-input run.
 */
#include "objects/adjust/GraphSegmentation.h"

#include "platform/base/Parallel.h"
#include "platform/base/Rand.h"

#include <algorithm>
#include <memory>

#include <cmath>
#include <utility>

GF_REGISTER_NODE(NODE_SEGMENTATION, CGraphSegmentation)

namespace
{
// Row indices, in the order of the AddParameter calls.
enum
{
    kRowMode,
    kRowPatchSize,
    kRowThreshold,
    kRowSecondImage,
    kRowMix,
    kRowNote,
};

// Values of the mode row: fine and coarse differ only in the minimum patch size, and random
// colours also recolours each patch.
enum
{
    kFine,
    kCoarse,
    kRandomColours,
};

// Union-find over the pixels, with a merge threshold per root.
class Forest
{
public:
    // Every pixel starts as its own root, with rank 0, size 1 and the initial threshold c.
    explicit Forest(size_t n, float c) : m_Nodes(n)
    {
        for (size_t i = 0; i < n; ++i)
            m_Nodes[i] = {0, static_cast<int>(i), 1, c};
    }
    // Walks up to the root and then links x straight to it; only x is compressed, not the nodes in
    // between.
    int Find(int x)
    {
        int r = x;
        while (m_Nodes[r].parent != r)
            r = m_Nodes[r].parent;
        m_Nodes[x].parent = r;
        return r;
    }
    // x and y must both be roots. The higher-rank root stays root, and on a tie y becomes root and
    // its rank grows by one. The new root's size is the sum of both sizes.
    void Join(int x, int y)
    {
        if (m_Nodes[y].rank < m_Nodes[x].rank)
        {
            m_Nodes[y].parent = x;
            m_Nodes[x].size += m_Nodes[y].size;
        }
        else
        {
            m_Nodes[x].parent = y;
            m_Nodes[y].size += m_Nodes[x].size;
            if (m_Nodes[x].rank == m_Nodes[y].rank)
                ++m_Nodes[y].rank;
        }
    }
    int Size(int r) const { return m_Nodes[r].size; }
    float& Threshold(int r) { return m_Nodes[r].threshold; }

private:
    struct Node
    {
        int rank, parent, size;
        float threshold; // of a root
    };
    std::vector<Node> m_Nodes;
};
} // namespace

CGraphSegmentation::CGraphSegmentation()
    : CGraphNode(
          u"Segmentation",
          u"Segments image into patches of solid color. The patch color can be also sourced from 2nd image "
          u"(ex. pattern) or Random",
          u"segment")
{
    SetCategory(CATEGORY_PROCESSING);
    SetNumInputs(1);
    SetNumOutputs(1);
    m_nWidth = 80;
    m_nHeight = 50;
    m_clrBox = 0x26BDDB;
    m_clrText = 0x202020;
    AddParameter(u"Quick Segment Fine|Quick Segment Coarse|Random Colours", 0, 0, 2, TYPE_ONEOFMANY, 0);
    AddParameter(u"Patch Size", 50, 0, 100, TYPE_SLIDER, 0);
    AddParameter(u"Threshold", 50, 0, 100, TYPE_SLIDER, 0);
    AddParameter(u"2nd Image Color Source", 0, 0, 1, TYPE_CHECKBOX, 0);
    AddParameter(u"Color Mix (Random or 2nd)", 50, 0, 100, TYPE_SLIDER, 0);
    AddParameter(u"You need to Zoom to 1:1 to correctly see the effect of segmentation", 0, 0, 0, TYPE_TEXT,
                 0);
}

void CGraphSegmentation::ResetParams()
{
    ResetRows(*this, {{1, 3.125}, {2, 28.125}});
}

void CGraphSegmentation::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Segmentation", nullptr, dc, sx, sy, selectedId, z);
}

// The second input is shown only while the 2nd-image checkbox is on, and it switches the node
// between Process and ProcessTwo.
int CGraphSegmentation::OnParamChanged(int)
{
    SetNumInputs(GetParamIsTRUE(kRowSecondImage) ? 2 : 1);
    return 0;
}

int CGraphSegmentation::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    // Clearing the pointer makes Segment average only the image's own colours.
    m_pSecond = nullptr;
    return Segment();
}

int CGraphSegmentation::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!CheckInputs(*this, input1, input2))
        return 0;
    // Both images are read pixel by pixel together.
    if (input1->GetWidth() != input2->GetWidth() || input1->GetHeight() != input2->GetHeight())
    {
        m_strError = kSegmentationSizeMismatch;
        return 0;
    }
    if (!BeginProcessTwo(*this, input1, input2))
        return 0;
    m_pSecond = input2->GetBits();
    const int result = Segment();
    // The pointer into input2's bits is not kept once Segment returns.
    m_pSecond = nullptr;
    return result;
}

namespace
{
using Edge = CGraphSegmentation::Edge;

// One partitioning step of the range lo..hi (hi > lo); the two ranges still to
// sort are lo..j and i..hi.
void Partition(Edge* e, long long lo, long long hi, long long& iOut, long long& jOut)
{
    // Hoare-style partition around the middle element's weight. On exit j < i, the items in lo..j
    // are no heavier than p and the items in i..hi are no lighter.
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
void SortRange(Edge* e, long long lo, long long hi)
{
    // An explicit stack replaces recursion, so deep partitions cannot exhaust the call stack.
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
} // namespace

void CGraphSegmentation::SortEdges(std::vector<Edge>& edges)
{
    SortEdges(edges.data(), edges.size());
}

void CGraphSegmentation::SortEdges(Edge* edges, size_t count)
{
    // The ranges left after a partitioning step are disjoint, so they may be
    // sorted in any order and on any thread: large ranges are split here, the
    // small ones sorted over the pool.
    const long long n = static_cast<long long>(count);
    // Ranges shorter than 16384 edges (or n/256 for very large inputs, e.g. 31250 for 8,000,000
    // edges) go to the pool unsplit.
    const long long small = std::max(1LL << 14, n / 256);
    // With a count of 0 the first range is 0..-1, which the hi <= lo test skips.
    std::vector<std::pair<long long, long long>> pending{{0, n - 1}}, ready;
    while (!pending.empty())
    {
        const auto [lo, hi] = pending.back();
        pending.pop_back();
        if (hi <= lo)
            continue;
        if (hi - lo < small)
        {
            ready.emplace_back(lo, hi);
            continue;
        }
        long long i, j;
        Partition(edges, lo, hi, i, j);
        pending.emplace_back(i, hi);
        pending.emplace_back(lo, j);
    }
    // Each ready range is sorted by one worker, and no two ranges overlap.
    gf::ParallelFor(static_cast<long long>(ready.size()), gf::ThreadsFor(static_cast<double>(n), 1e5),
                    [&](long long r0, long long r1)
                    {
                        for (long long r = r0; r < r1; ++r)
                            SortRange(edges, ready[r].first, ready[r].second);
                    });
}

int CGraphSegmentation::Segment()
{
    const int mode = static_cast<int>(GetParamValue(kRowMode));
    const double z = m_Size.m_dScale;
    // Threshold 50 at scale 1 gives c = 300.
    const float c = static_cast<float>(GetParamValue(kRowThreshold) * 0.01 * 600 * z);
    // Patch size 50 at scale 1 gives 500 pixels in fine mode and 2500 in coarse mode. The scale is
    // squared because the size is an area.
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
        // Each row has w-1 right edges; every row but the last adds w down and w-1 down-right
        // edges; every row but the first adds w-1 up-right edges. For example, w=3 and h=2 give 7
        // + 4 = 11 edges.
        rowStart[y + 1] = rowStart[y] + right + (y < h - 1 ? w + right : 0) + (y > 0 ? right : 0);
    }
    const size_t count = rowStart[h];
    std::unique_ptr<Edge[]> edges(new Edge[count]);
    gf::ParallelFor(h, gf::BandsFor(h, 16, double(n), 1e5),
                    [&](int y0, int y1)
                    {
                        auto weight = [&](size_t a, size_t b)
                        {
                            // The weight is the Euclidean distance over the first three bytes of
                            // each pixel, at most about 441.7.
                            const float db = static_cast<float>(out[a * 4]) - out[b * 4];
                            const float dg = static_cast<float>(out[a * 4 + 1]) - out[b * 4 + 1];
                            const float dr = static_cast<float>(out[a * 4 + 2]) - out[b * 4 + 2];
                            return std::sqrt(dg * dg + dr * dr + db * db);
                        };
                        for (int y = y0; y < y1; ++y)
                        {
                            Edge* e = edges.get() + rowStart[y];
                            // Each row writes consecutively from its own rowStart offset, so
                            // parallel bands never overlap.
                            auto add = [&](size_t a, size_t b) {
                                *e++ = {weight(a, b), static_cast<int>(a), static_cast<int>(b)};
                            };
                            for (int x = 0; x < w; ++x)
                            {
                                const size_t i = static_cast<size_t>(y) * w + x;
                                if (x < w - 1)
                                    add(i, i + 1);
                                if (y < h - 1)
                                    add(i, i + w);
                                if (x < w - 1 && y < h - 1)
                                    add(i, i + w + 1);
                                if (x < w - 1 && y > 0)
                                    add(i, i - w + 1);
                            }
                        }
                    });
    SortEdges(edges.get(), count);
    const Edge* const begin = edges.get();
    const Edge* const end = begin + count;

    Forest forest(n, c);
    for (const Edge* e = begin; e != end; ++e)
    {
        // Edges come in ascending weight. Two patches merge when the edge is within both roots'
        // thresholds, and the new root's threshold becomes c/size + weight. For example, c=300,
        // size 2 and weight 10 give 160, so large patches accept little more than their heaviest
        // internal edge.
        const int ra = forest.Find(e->a), rb = forest.Find(e->b);
        if (ra != rb && e->weight <= forest.Threshold(ra) && e->weight <= forest.Threshold(rb))
        {
            forest.Join(ra, rb);
            const int r = forest.Find(ra);
            forest.Threshold(r) = c / forest.Size(r) + e->weight;
        }
    }
    // The second pass ignores weights. Any edge touching a patch below minSize merges it with its
    // neighbour, lightest edges first.
    for (const Edge* e = begin; e != end; ++e)
    {
        const int ra = forest.Find(e->a), rb = forest.Find(e->b);
        if (ra != rb && (forest.Size(ra) < minSize || forest.Size(rb) < minSize))
            forest.Join(ra, rb);
    }
    // The edge array is freed before the per-patch sums are allocated.
    edges.reset();

    // Sums per patch, kept at the patch's root.
    std::vector<float> sums(n * 3, 0.0f);
    std::vector<int> counts(n, 0), labels(n);
    // Random mode gives the second image full weight, while the mix slider applies to the random
    // colours further below.
    const double d = m_bRandom ? 1.0 : m_dMix;
    for (size_t i = 0; i < n; ++i)
    {
        const int r = forest.Find(static_cast<int>(i));
        labels[i] = r;
        ++counts[r];
        for (int ch = 0; ch < 3; ++ch)
        {
            const float own = out[i * 4 + ch];
            sums[static_cast<size_t>(r) * 3 + ch] +=
                m_pSecond ? static_cast<float>(own * (1 - d) + m_pSecond[i * 4 + ch] * d) : own;
        }
    }
    for (size_t r = 0; r < n; ++r)
    {
        // Only roots have a nonzero count.
        if (counts[r] == 0)
            continue;
        for (int ch = 0; ch < 3; ++ch)
        {
            float& colour = sums[r * 3 + ch];
            colour /= static_cast<float>(counts[r]);
            if (m_bRandom)
                colour = static_cast<float>(GfRand() * (1.0 / 32767) * 255 * m_dMix + (1 - m_dMix) * colour);
        }
    }
    for (size_t i = 0; i < n; ++i)
        for (int ch = 0; ch < 3; ++ch)
            out[i * 4 + ch] =
                static_cast<BYTE>(static_cast<int>(sums[static_cast<size_t>(labels[i]) * 3 + ch]));
    return 1;
}
