/*
 * Builds a compressed octree of the image's 24-bit colours, prunes it to a palette and gives each
 * pixel its nearest palette entry. Build turns each pixel into a level-0 leaf and joins the trees
 * of the rectangle's halves with Merge. The top regions are built on several threads in pools of
 * their own, which one pool then adopts. Levels are skipped where the colours below share more
 * bits, so a child can sit several levels below its parent. Pruner passes remove the cheapest
 * leaves, and the surviving leaf means, sorted by R + G + B, feed Nearest through a per-thread
 * colour cache.
 */
#include "imaging/OctreeQuantize.h"

#include "imaging/LanePasses.h"
#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// One cell of side 2^level in RGB space; sum and count cover every pixel below it, including those
// of leaves already pruned away.
struct Node
{
    Node* parent; // the next free node while in the free list
    // Lets a node unlink or replace itself without searching its parent: Prune writes null through
    // it and Rebuild moves a survivor into it.
    Node** slot;  // the cell that holds this node
    Node* children[8];
    int childCount;
    int level; // low bits dropped from each component
    int key[3]; // R, G, B shifted right by level
    int count;
    // 64-bit: a large image's pixel sums overflow 32 bits.
    int64_t sum[3];
    int leafCount;
    // For a leaf, its pixel count scaled by its parent's level (see LeafCost); for an internal
    // node after Rebuild, the smallest nonzero cost among its children.
    UINT32 cost; // 0: not computed yet
};

// Nodes come from blocks of 64, 64, 128, 128, 256, ... nodes; released nodes are reused
// last in, first out.
class NodePool
{
public:
    NodePool() = default;
    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;
    ~NodePool()
    {
        for (Node* b : m_blocks)
            std::free(b);
    }

    // Fields not reset here (level, key, count, sum) are set by every caller before use.
    Node* Take()
    {
        if (!m_free)
            Grow();
        Node* n = m_free;
        m_free = n->parent;
        n->parent = nullptr;
        n->slot = nullptr;
        std::fill(n->children, n->children + 8, nullptr);
        n->childCount = 0;
        n->leafCount = 0;
        n->cost = 0;
        return n;
    }
    void Release(Node* n)
    {
        n->parent = m_free;
        m_free = n;
    }
    // Takes over the blocks and free nodes of another pool.
    void Adopt(NodePool& other)
    {
        // Blocks move too, so this pool's destructor, not the other's, frees the adopted nodes.
        m_blocks.insert(m_blocks.end(), other.m_blocks.begin(), other.m_blocks.end());
        other.m_blocks.clear();
        while (Node* n = other.m_free)
        {
            other.m_free = n->parent;
            Release(n);
        }
    }

private:
    void Grow()
    {
        if (m_grown >= 64)
            AfxThrowMemoryException();
        // Block k, counting from 0, holds 2^(k/2 + 6) nodes; the check above raises
        // CMemoryException after 64 blocks.
        const size_t count = size_t(1) << (m_grown / 2 + 6);
        Node* block = static_cast<Node*>(std::malloc(sizeof(Node) * count));
        if (!block)
            AfxThrowMemoryException();
        try
        {
            // If recording the block fails, the block is freed before raising so nothing is left
            // unowned.
            m_blocks.push_back(block);
        }
        catch (...)
        {
            std::free(block);
            AfxThrowMemoryException();
        }
        ++m_grown;
        // Released last to first, so the free list hands out the block in address order.
        for (size_t i = count; i-- > 0;)
            Release(block + i);
    }

    std::vector<Node*> m_blocks;
    Node* m_free = nullptr;
    int m_grown = 0;
};

inline int Octant(const int* key, int bit)
{
    // Child index from one bit of each component, R giving 4, G 2 and B 1; e.g. key (10, 11, 3) at
    // bit 0 gives 0 + 2 + 1 = 3.
    return ((key[0] >> bit) & 1) * 4 + ((key[1] >> bit) & 1) * 2 + ((key[2] >> bit) & 1);
}

inline void Place(Node* n, Node** cell, Node* parent)
{
    *cell = n;
    n->parent = parent;
    n->slot = cell;
}

// True when a (a level above b) covers b's key.
inline bool Contains(const Node* a, const Node* b)
{
    if (a->level <= b->level)
        return false;
    const int s = a->level - b->level;
    return (b->key[0] >> s) == a->key[0] && (b->key[1] >> s) == a->key[1] && (b->key[2] >> s) == a->key[2];
}

// Merges trees a and b into `cell` under `parent`; returns the leaf count of the result.
int Merge(NodePool& pool, Node* a, Node* b, Node** cell, Node* parent)
{
    if (!a && !b)
        return 0;
    // A parent gains a child only when its cell was empty; a cell already holding a node is
    // refilled by this merge and keeps its count.
    if (parent && !*cell)
        parent->childCount++;
    if (!a || !b)
    {
        Node* only = a ? a : b;
        Place(only, cell, parent);
        return only->leafCount;
    }
    // Ordered so that a is the higher node whenever one covers the other.
    if (Contains(b, a))
        std::swap(a, b);
    if (Contains(a, b))
    {
        Place(a, cell, parent);
        for (int c = 0; c < 3; ++c)
            a->sum[c] += b->sum[c];
        a->count += b->count;
        a->cost = 0;
        // Bit a->level - 1 of the colour picks a's child, and in b's key that bit sits at a->level
        // - b->level - 1.
        const int o = Octant(b->key, a->level - b->level - 1);
        Node* child = a->children[o];
        // The child's leaves are subtracted and the merged subtree's added back, because merging
        // can join leaves of equal colour.
        if (child)
            a->leafCount -= child->leafCount;
        a->leafCount += Merge(pool, child, b, &a->children[o], a);
        return a->leafCount;
    }
    Node* n = pool.Take();
    Place(n, cell, parent);
    for (int c = 0; c < 3; ++c)
        n->sum[c] = a->sum[c] + b->sum[c];
    n->count = a->count + b->count;
    // Same cell: children are merged octant by octant into a fresh node, each recursive call
    // counting itself into n->childCount, and a and b go back to the pool.
    if (a->level == b->level && a->key[0] == b->key[0] && a->key[1] == b->key[1] && a->key[2] == b->key[2])
    {
        n->level = a->level;
        std::copy(a->key, a->key + 3, n->key);
        if (a->childCount > 0 || b->childCount > 0)
        {
            n->leafCount = 0;
            for (int o = 0; o < 8; ++o)
                if (a->children[o] || b->children[o])
                    n->leafCount += Merge(pool, a->children[o], b->children[o], &n->children[o], n);
        }
        else
            n->leafCount = 1;
        pool.Release(a);
        pool.Release(b);
        return n->leafCount;
    }
    // The smallest level at which both keys agree.
    int g = std::max(a->level, b->level);
    int ka[3], kb[3];
    for (int c = 0; c < 3; ++c)
    {
        ka[c] = a->key[c] >> (g - a->level);
        kb[c] = b->key[c] >> (g - b->level);
    }
    // E.g. keys (10, 20, 30) and (11, 20, 30) at level 0 differ in R and agree after one shift as
    // (5, 10, 15), so n sits at level 1 with a in octant 0 and b in octant 4.
    while (ka[0] != kb[0] || ka[1] != kb[1] || ka[2] != kb[2])
    {
        for (int c = 0; c < 3; ++c)
        {
            ka[c] >>= 1;
            kb[c] >>= 1;
        }
        ++g;
    }
    n->level = g;
    std::copy(ka, ka + 3, n->key);
    Place(a, &n->children[Octant(a->key, g - a->level - 1)], n);
    Place(b, &n->children[Octant(b->key, g - b->level - 1)], n);
    n->childCount = 2;
    n->leafCount = a->leafCount + b->leafCount;
    return n->leafCount;
}

struct Image
{
    const BYTE* bgra;
    int w;
};

// Returns the tree of the pixels in [x0, x1) × [y0, y1), halving the longer side; each pixel
// becomes a level-0 leaf keyed by bytes 2, 1, 0 as R, G, B.
Node* Build(NodePool& pool, const Image& img, int x0, int x1, int y0, int y1)
{
    if (x1 - x0 == 1 && y1 - y0 == 1)
    {
        const BYTE* p = img.bgra + (static_cast<size_t>(y0) * img.w + x0) * 4;
        Node* n = pool.Take();
        n->level = 0;
        n->key[0] = p[2];
        n->key[1] = p[1];
        n->key[2] = p[0];
        for (int c = 0; c < 3; ++c)
            n->sum[c] = n->key[c];
        n->count = 1;
        n->leafCount = 1;
        return n;
    }
    Node* a;
    Node* b;
    if (x1 - x0 > y1 - y0)
    {
        const int xm = x0 + (x1 - x0) / 2;
        a = Build(pool, img, x0, xm, y0, y1);
        b = Build(pool, img, xm, x1, y0, y1);
    }
    else
    {
        const int ym = y0 + (y1 - y0) / 2;
        a = Build(pool, img, x0, x1, y0, ym);
        b = Build(pool, img, x0, x1, ym, y1);
    }
    // A local cell with no parent, so the root's slot points here and the caller must reset it.
    Node* cell = nullptr;
    Merge(pool, a, b, &cell, nullptr);
    return cell;
}

// The same halving, with the regions `depth` levels down built on several threads in
// pools of their own and then merged back up in the same order. The tree of a colour
// set does not depend on how its parts were merged, so the result equals the
// one-thread build.
struct Region
{
    int x0, x1, y0, y1;
    // Halved only while depth remains and the region has at least 65,536 pixels, so a small image
    // stays one region.
    bool Splits(int depth) const { return depth > 0 && (x1 - x0) * static_cast<long long>(y1 - y0) >= (1 << 16); }
    void Halves(Region& a, Region& b) const
    {
        a = b = *this;
        if (x1 - x0 > y1 - y0)
            a.x1 = b.x0 = x0 + (x1 - x0) / 2;
        else
            a.y1 = b.y0 = y0 + (y1 - y0) / 2;
    }
};

// Emits regions depth-first, first half first: the order in which CombineRegions consumes roots,
// so roots[i] matches regions[i].
void SplitRegions(const Region& r, int depth, std::vector<Region>& out)
{
    if (!r.Splits(depth))
    {
        out.push_back(r);
        return;
    }
    Region a, b;
    r.Halves(a, b);
    SplitRegions(a, depth - 1, out);
    SplitRegions(b, depth - 1, out);
}

Node* CombineRegions(NodePool& pool, const Region& r, int depth, Node* const* roots, size_t& next)
{
    if (!r.Splits(depth))
        return roots[next++];
    Region a, b;
    r.Halves(a, b);
    Node* first = CombineRegions(pool, a, depth - 1, roots, next);
    Node* second = CombineRegions(pool, b, depth - 1, roots, next);
    Node* cell = nullptr;
    Merge(pool, first, second, &cell, nullptr);
    return cell;
}

Node* BuildParallel(NodePool& pool, const Image& img, int w, int h, int threads)
{
    int depth = 0;
    // depth is the smallest with 2^depth ≥ threads; e.g. 6 threads give depth 3 and at most 8
    // regions.
    while ((1 << depth) < threads)
        ++depth;
    const Region whole = {0, w, 0, h};
    std::vector<Region> regions;
    SplitRegions(whole, depth, regions);
    // One pool per region, so concurrent Build calls never share a free list.
    std::vector<NodePool> pools(regions.size());
    std::vector<Node*> roots(regions.size());
    gf::ParallelFor(static_cast<long long>(regions.size()), threads,
                    [&](long long i0, long long i1)
                    {
                        for (long long i = i0; i < i1; ++i)
                        {
                            const Region& r = regions[i];
                            roots[i] = Build(pools[i], img, r.x0, r.x1, r.y0, r.y1);
                        }
                    });
    // The blocks pass to pool before pools is destroyed on return, keeping the nodes built in them
    // valid.
    for (NodePool& p : pools)
        pool.Adopt(p);
    size_t next = 0;
    return CombineRegions(pool, whole, depth, roots.data(), next);
}

inline UINT32 LeafCost(const Node* n)
{
    // Pixel count times the square of the parent's cell side; e.g. 5 pixels under a level-3 parent
    // cost 5 << 6 = 320. A root leaf costs 0.
    return n->parent ? static_cast<UINT32>(n->count) << (2 * n->parent->level) : 0;
}

struct Pruner
{
    NodePool& pool;
    // Leaves still to remove: each pruned leaf lowers it and each internal node turned leaf raises
    // it.
    long long remaining;

    void Prune(Node* s, UINT32 t)
    {
        if (s->childCount == 0)
        {
            if (s->cost == 0)
                s->cost = LeafCost(s);
            if (t >= s->cost)
            {
                *s->slot = nullptr;
                pool.Release(s);
                --remaining;
            }
            return;
        }
        // A known internal cost is the least below it, so a cost above t means no leaf under s can
        // go.
        if (s->cost != 0 && s->cost > t)
            return;
        Rebuild(s, t);
    }

    // Prunes the children of s and rebuilds s from the survivors.
    void Rebuild(Node* s, UINT32 t)
    {
        s->childCount = 0;
        s->leafCount = 0;
        s->cost = 0;
        Node* survivor = nullptr;
        for (int o = 0; o < 8; ++o)
        {
            if (!s->children[o])
                continue;
            Prune(s->children[o], t);
            // Re-read: Prune may have emptied the cell or moved a grandchild into it.
            Node* c = s->children[o];
            if (!c)
                continue;
            survivor = c;
            s->childCount++;
            s->leafCount += c->leafCount;
            // A zero cost means not yet computed and stays out of the minimum.
            if (c->cost != 0 && (s->cost == 0 || c->cost < s->cost))
                s->cost = c->cost;
        }
        // All children went: s becomes one new leaf whose mean covers all their pixels.
        if (s->childCount == 0)
        {
            ++remaining;
            s->leafCount = 1;
            s->cost = LeafCost(s);
        }
        else if (s->childCount == 1)
        {
            // A lone survivor is not kept under s: an internal one takes s's cell and parent, a
            // leaf one is folded into s, so the leaf count stays unchanged.
            Node** inner = survivor->slot;
            *inner = nullptr;
            if (survivor->childCount > 0)
            {
                Place(survivor, s->slot, s->parent);
                pool.Release(s);
            }
            else
            {
                s->childCount = 0;
                s->leafCount = 1;
                s->cost = LeafCost(s);
                pool.Release(survivor);
            }
        }
    }
};

struct Entry
{
    int r, g, b;
};

void CollectLeaves(const Node* n, std::vector<Entry>& out)
{
    if (n->childCount == 0)
    {
        // Integer mean, truncated; every leaf has a count of at least 1.
        out.push_back({static_cast<int>(n->sum[0] / n->count), static_cast<int>(n->sum[1] / n->count),
                       static_cast<int>(n->sum[2] / n->count)});
        return;
    }
    for (const Node* c : n->children)
        if (c)
            CollectLeaves(c, out);
}

// The first palette entry at the smallest distance. The palette is sorted by R + G + B,
// and (ΔR + ΔG + ΔB)² never exceeds 3 × the squared distance, so the search walks out
// from the pixel's own sum and stops each way once no entry further out can tie.
int Nearest(const std::vector<Entry>& pal, const std::vector<int>& sums, int r, int g, int b)
{
    const int s = r + g + b;
    const int n = static_cast<int>(pal.size());
    const int start = static_cast<int>(std::lower_bound(sums.begin(), sums.end(), s) - sums.begin());
    int best = -1, bestD = 0;
    auto consider = [&](int i)
    {
        const int dr = r - pal[i].r, dg = g - pal[i].g, db = b - pal[i].b;
        const int d = dr * dr + dg * dg + db * db;
        // Ties go to the lower index, as a full scan in index order would pick.
        if (best < 0 || d < bestD || (d == bestD && i < best))
        {
            best = i;
            bestD = d;
        }
    };
    int up = start, down = start - 1;
    while (up < n || down >= 0)
    {
        if (up < n)
        {
            const int ds = sums[up] - s;
            // Sums are sorted, so once one entry in a direction passes the bound all further ones
            // do; the strict > keeps entries that could tie. E.g. bestD 12 stops a side at |ΔS| ≥
            // 7.
            if (best >= 0 && ds * ds > 3 * bestD)
                up = n;
            else
                consider(up++);
        }
        if (down >= 0)
        {
            const int ds = s - sums[down];
            if (best >= 0 && ds * ds > 3 * bestD)
                down = -1;
            else
                consider(down--);
        }
    }
    return best;
}
} // namespace

void OctreeQuantize(BYTE* bgra, int w, int h, int colours)
{
    if (!bgra || colours < 1 || w < 1 || h < 1)
        return;
    std::vector<Entry> palette;
    {
        NodePool pool;
        const Image img = {bgra, w};
        Node* root = BuildParallel(pool, img, w, h, gf::algo::ThreadsFor(static_cast<long long>(w) * h * 8));
        // Build left the root's slot at a local of its own; pointing it at root lets Rebuild
        // replace the root with a lone internal survivor.
        root->parent = nullptr;
        root->slot = &root;

        // Nothing is pruned when the image has no more leaves than colours.
        Pruner pruner{pool, static_cast<long long>(root->leafCount) - colours};
        // The threshold is the cheapest cost found by the last pass; it starts at 0, so the first
        // pass computes costs. A pass removes every leaf tied at that cost, so the palette can end
        // below colours.
        while (pruner.remaining > 0 && root->childCount > 0)
            pruner.Rebuild(root, root->cost);

        // The pool's scope ends here, freeing all nodes once the palette is copied out.
        CollectLeaves(root, palette);
    }
    // Stable, so entries with equal sums keep tree order, which decides ties in Nearest.
    std::stable_sort(palette.begin(), palette.end(),
                     [](const Entry& a, const Entry& b) { return a.r + a.g + a.b < b.r + b.g + b.b; });
    std::vector<int> sums(palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
        sums[i] = palette[i].r + palette[i].g + palette[i].b;

    gf::ParallelFor(h, gf::algo::ThreadsFor(static_cast<long long>(w) * h * 16),
                    [&](long long y0, long long y1)
                    {
                        // A small direct-mapped cache of recent colours per thread.
                        constexpr int kCacheBits = 12;
                        // Keys start at -1, which no 24-bit colour equals, so untouched slots
                        // always miss.
                        std::vector<int> cacheKey(1 << kCacheBits, -1), cacheVal(1 << kCacheBits, 0);
                        for (long long y = y0; y < y1; ++y)
                        {
                            BYTE* p = bgra + static_cast<size_t>(y) * w * 4;
                            for (int x = 0; x < w; ++x, p += 4)
                            {
                                const int key = p[0] | (p[1] << 8) | (p[2] << 16);
                                // Multiplicative hash: the top 12 bits of key × 2654435761, taken
                                // mod 2^32, pick the slot.
                                const unsigned slot = (static_cast<unsigned>(key) * 2654435761u) >> (32 - kCacheBits);
                                if (cacheKey[slot] != key)
                                {
                                    cacheKey[slot] = key;
                                    cacheVal[slot] = Nearest(palette, sums, p[2], p[1], p[0]);
                                }
                                const int last = cacheVal[slot];
                                const Entry& e = palette[last];
                                // Only bytes 0 to 2 are written; byte 3 keeps its value.
                                p[2] = static_cast<BYTE>(e.r);
                                p[1] = static_cast<BYTE>(e.g);
                                p[0] = static_cast<BYTE>(e.b);
                            }
                        }
                    });
}
