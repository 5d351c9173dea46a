/*
 * Computes a maximum flow and minimum cut by growing a source tree and a sink tree from the nodes
 * with terminal capacity, using queues of active nodes, orphan adoption and timestamped distances.
 * Nodes and arc pairs are taken from blocks that never move, so pointers to them stay valid.
 * SetTWeights folds a node's two terminal capacities into one signed residual. MaxFlow runs Init,
 * grows the trees until they touch, Augments along the path found and lets ProcessOrphan reattach
 * or free the nodes that were cut off. This repeats until no active node remains, and WhatSegment
 * then reads the trees. After an allocation failure, later building calls do nothing and MaxFlow
 * returns -1.
 */
#include "imaging/MaxFlowGraph.h"

#include "platform/base/LargeBlocks.h"

#include <algorithm>
#include <cstdlib>
#include <new>


namespace
{
constexpr int kNodesPerBlock = 512;
constexpr int kArcsPerBlock = 512;
constexpr int kOrphansPerBlock = 128;
// Exceeds any real tree depth, so it marks a path that runs into an orphan.
constexpr int kInfiniteDistance = 1000000000;

// Parent marks: the node hangs from its terminal, or lost its parent.
CMaxFlowGraph::Arc g_terminalMark;
CMaxFlowGraph::Arc g_orphanMark;
// These two arcs are only ever compared by address, as parent values distinct from null (a free
// node) and from every real arc.
CMaxFlowGraph::Arc* const TERMINAL = &g_terminalMark;
CMaxFlowGraph::Arc* const ORPHAN = &g_orphanMark;
} // namespace

CMaxFlowGraph::CMaxFlowGraph(ErrorFunction error, BlockAllocator allocator)
    : m_error(std::move(error)), m_alloc(std::move(allocator))
{
    m_nodes.perBlock = kNodesPerBlock;
    m_arcs.perBlock = kArcsPerBlock;
}

CMaxFlowGraph::~CMaxFlowGraph()
{
    // Orphan blocks go first; node and arc blocks are passed to FreeBlock, then every chunk is
    // freed.
    FreeOrphans();
    for (Node* b : m_nodes.blocks)
        FreeBlock(b);
    for (Arc* b : m_arcs.blocks)
        FreeBlock(b);
    for (void* c : m_chunks)
        std::free(c);
}

// Node and arc blocks live as long as the graph: without an allocator of the caller's
// they are carved from large chunks backed by huge pages where the system offers them,
// since a graph over an image has millions of entries and would otherwise take a page
// fault every few blocks. Orphan blocks come and go with each run.
void* CMaxFlowGraph::AllocBlock(size_t bytes, bool lasting)
{
    if (m_alloc)
        return m_alloc(bytes);
    if (!lasting)
        return std::malloc(bytes);
    constexpr size_t kHugePage = gf::kHugePageBytes;
    // Requests are rounded up to 64 bytes, so carved blocks sit at multiples of 64 from their
    // chunk start.
    bytes = (bytes + 63) / 64 * 64;
    // When a new chunk is taken, whatever was left of the old one stays unused until destruction.
    if (bytes > m_chunkLeft)
    {
        // A chunk is at least kLargeBlockBytes; a larger request is rounded up to whole huge
        // pages.
        const size_t size = std::max(gf::kLargeBlockBytes, (bytes + kHugePage - 1) / kHugePage * kHugePage);
        void* chunk = gf::AllocLargeBlock(size);
        if (chunk == nullptr)
            return nullptr;
        // If recording the chunk fails, the chunk is freed here so it is not lost.
        try
        {
            m_chunks.push_back(chunk);
        }
        catch (const std::bad_alloc&)
        {
            std::free(chunk);
            return nullptr;
        }
        m_chunkNext = static_cast<char*>(chunk);
        m_chunkLeft = size;
    }
    void* block = m_chunkNext;
    m_chunkNext += bytes;
    m_chunkLeft -= bytes;
    return block;
}

// Blocks carved from chunks go with their chunk.
void CMaxFlowGraph::FreeBlock(void* block)
{
    // Blocks from the caller's allocator are given back with std::free. Chunk-carved blocks are
    // never released one by one.
    if (m_alloc)
        std::free(block);
}

void CMaxFlowGraph::Fail()
{
    // The message is sent once; later failures only keep the flag set.
    if (!m_bFailed && m_error)
        m_error("Not enough memory!");
    m_bFailed = true;
}

// Room for `need` more entries in a block store, taking a new block when the current
// one cannot hold them; false (the graph failed) when no block can be had.
template <class T> bool CMaxFlowGraph::Reserve(BlockStore<T>& store, int need)
{
    // Arcs ask for 2, so both arcs of a pair land in one block side by side, which AddEdge relies
    // on. The unused tail of a full block is skipped.
    if (!store.blocks.empty() && store.used + need <= store.perBlock)
        return true;
    T* block = static_cast<T*>(AllocBlock(sizeof(T) * static_cast<size_t>(store.perBlock), true));
    if (!block)
    {
        Fail();
        return false;
    }
    try
    {
        store.blocks.push_back(block);
    }
    catch (const std::bad_alloc&)
    {
        FreeBlock(block);
        Fail();
        return false;
    }
    // used restarts at 0 only when a new block is taken.
    store.used = 0;
    return true;
}

CMaxFlowGraph::Node* CMaxFlowGraph::AddNode()
{
    if (m_bFailed || !Reserve(m_nodes, 1))
        return nullptr;
    // The new node starts free (no parent), unqueued, with TS 0 and no terminal capacity.
    Node* i = m_nodes.blocks.back() + m_nodes.used++;
    i->first = nullptr;
    i->parent = nullptr;
    i->next = nullptr;
    i->TS = 0;
    i->DIST = 0;
    i->is_sink = 0;
    i->tr_cap = 0;
    return i;
}

bool CMaxFlowGraph::AddEdge(Node* from, Node* to, float cap, float revCap)
{
    if (m_bFailed || !from || !to || !Reserve(m_arcs, 2))
        return false;
    // Reserve guaranteed two adjacent slots, so rev = a + 1 and each arc's sister is the other.
    Arc* a = m_arcs.blocks.back() + m_arcs.used;
    Arc* rev = a + 1;
    m_arcs.used += 2;
    a->sister = rev;
    rev->sister = a;
    // Each arc goes to the front of its tail node's list, and its head is the other node.
    a->next = from->first;
    from->first = a;
    rev->next = to->first;
    to->first = rev;
    a->head = to;
    rev->head = from;
    a->r_cap = cap;
    rev->r_cap = revCap;
    return true;
}

void CMaxFlowGraph::SetTWeights(Node* node, float source, float sink)
{
    if (m_bFailed || !node)
        return;
    // The smaller terminal capacity is cut in any case, so it goes straight into the flow. Source
    // 5 and sink 3 add 3 and leave tr_cap 2; source 1 and sink 4 add 1 and leave -3. A second call
    // for the same node replaces tr_cap but adds to m_flow again.
    m_flow += source < sink ? source : sink;
    node->tr_cap = source - sink;
}

int CMaxFlowGraph::WhatSegment(const Node* node) const
{
    // 0 only for a node in the source tree; sink-tree nodes, free nodes and null all give 1.
    return node && node->parent && !node->is_sink ? 0 : 1;
}

CMaxFlowGraph::Orphan* CMaxFlowGraph::NewOrphan()
{
    if (!m_orphanFree)
    {
        // Orphan entries are allocated per run (not from chunks) and carved into 128-entry free
        // lists.
        Orphan* block = static_cast<Orphan*>(AllocBlock(sizeof(Orphan) * kOrphansPerBlock, false));
        if (!block)
            return nullptr;
        try
        {
            m_orphanBlocks.push_back(block);
        }
        catch (const std::bad_alloc&)
        {
            std::free(block);
            return nullptr;
        }
        for (int k = 0; k < kOrphansPerBlock; ++k)
            block[k].next = k + 1 < kOrphansPerBlock ? block + k + 1 : nullptr;
        m_orphanFree = block;
    }
    Orphan* np = m_orphanFree;
    m_orphanFree = np->next;
    return np;
}

void CMaxFlowGraph::FreeOrphans()
{
    for (Orphan* b : m_orphanBlocks)
        std::free(b);
    m_orphanBlocks.clear();
    m_orphanFree = nullptr;
    m_orphanFirst = m_orphanLast = nullptr;
}

// Appends i to the next queue unless it is queued already.
void CMaxFlowGraph::SetActive(Node* i)
{
    // A non-null next means the node is queued. The tail points to itself, so the test also holds
    // for the last node.
    if (i->next)
        return;
    if (m_queueLast[1])
        m_queueLast[1]->next = i;
    else
        m_queueFirst[1] = i;
    m_queueLast[1] = i;
    i->next = i;
}

CMaxFlowGraph::Node* CMaxFlowGraph::NextActive()
{
    for (;;)
    {
        // When queue 0 is empty, queue 1 becomes it, so nodes activated during a sweep wait for
        // the next one.
        Node* i = m_queueFirst[0];
        if (!i)
        {
            m_queueFirst[0] = i = m_queueFirst[1];
            m_queueLast[0] = m_queueLast[1];
            m_queueFirst[1] = m_queueLast[1] = nullptr;
            if (!i)
                return nullptr;
        }
        // The self-link marks the tail of the queue.
        if (i->next == i)
            m_queueFirst[0] = m_queueLast[0] = nullptr;
        else
            m_queueFirst[0] = i->next;
        i->next = nullptr;
        // Nodes freed since they were queued (no parent) are skipped.
        if (i->parent)
            return i;
    }
}

// Marks i an orphan and queues it at the front (augmentation) or the rear (adoption).
void CMaxFlowGraph::SetOrphan(Node* i, bool front)
{
    // The parent is set to ORPHAN even when no entry can be had; Fail then stops the run.
    i->parent = ORPHAN;
    Orphan* np = NewOrphan();
    if (!np)
    {
        Fail();
        return;
    }
    np->ptr = i;
    // Front insertion (used by Augment) makes the list LIFO; rear insertion (used during adoption)
    // makes it FIFO.
    if (front)
    {
        np->next = m_orphanFirst;
        m_orphanFirst = np;
        return;
    }
    np->next = nullptr;
    if (m_orphanLast)
        m_orphanLast->next = np;
    else
        m_orphanFirst = np;
    m_orphanLast = np;
}

void CMaxFlowGraph::Init()
{
    m_queueFirst[0] = m_queueLast[0] = m_queueFirst[1] = m_queueLast[1] = nullptr;
    m_orphanFirst = m_orphanLast = nullptr;
    m_time = 0;
    for (size_t b = 0; b < m_nodes.blocks.size(); ++b)
    {
        Node* block = m_nodes.blocks[b];
        // Only the last block is partly filled, so it counts m_nodes.used entries.
        const int count = b + 1 == m_nodes.blocks.size() ? m_nodes.used : kNodesPerBlock;
        for (Node* i = block; i < block + count; ++i)
        {
            i->next = nullptr;
            i->TS = m_time;
            // A positive residual plants the node as a source-tree root at distance 1.
            if (i->tr_cap > 0)
            {
                i->is_sink = 0;
                i->parent = TERMINAL;
                SetActive(i);
                i->DIST = 1;
            }
            else if (i->tr_cap != 0) // negative, or NaN
            {
                i->is_sink = 1;
                i->parent = TERMINAL;
                SetActive(i);
                i->DIST = 1;
            }
            else
                i->parent = nullptr;
        }
    }
}

void CMaxFlowGraph::Augment(Arc* middle)
{
    Node* i;
    Arc* a;
    // The source half walks sister arcs from the tail of middle up to the source root; the sink
    // half walks arcs from its head down to the sink root. The bottleneck is the smallest residual
    // among middle, both halves and both roots' terminal capacities.
    float bottleneck = middle->r_cap;
    for (i = middle->sister->head;; i = a->head)
    {
        a = i->parent;
        if (a == TERMINAL)
            break;
        if (bottleneck > a->sister->r_cap)
            bottleneck = a->sister->r_cap;
    }
    if (bottleneck > i->tr_cap)
        bottleneck = i->tr_cap;
    for (i = middle->head;; i = a->head)
    {
        a = i->parent;
        if (a == TERMINAL)
            break;
        if (bottleneck > a->r_cap)
            bottleneck = a->r_cap;
    }
    // A sink root's tr_cap is negative, so its capacity to the sink is -tr_cap. For example,
    // middle 4, a source path of 3, source root 5 and sink root -2 give a bottleneck of 2.
    if (bottleneck > -i->tr_cap)
        bottleneck = -i->tr_cap;

    middle->sister->r_cap += bottleneck;
    middle->r_cap -= bottleneck;
    for (i = middle->sister->head;; i = a->head)
    {
        a = i->parent;
        if (a == TERMINAL)
            break;
        a->r_cap += bottleneck;
        a->sister->r_cap -= bottleneck;
        // A node whose parent arc has saturated is cut off and becomes an orphan.
        if (a->sister->r_cap == 0)
            SetOrphan(i, true);
    }
    i->tr_cap -= bottleneck;
    // A root whose terminal capacity is used up loses its terminal too.
    if (i->tr_cap == 0)
        SetOrphan(i, true);
    for (i = middle->head;; i = a->head)
    {
        a = i->parent;
        if (a == TERMINAL)
            break;
        a->sister->r_cap += bottleneck;
        a->r_cap -= bottleneck;
        if (a->r_cap == 0)
            SetOrphan(i, true);
    }
    i->tr_cap += bottleneck;
    if (i->tr_cap == 0)
        SetOrphan(i, true);
    m_flow += bottleneck;
}

// A source orphan looks for a parent among source-tree neighbours that can still push
// flow to it (the sister arc has capacity left); a sink orphan among sink-tree
// neighbours it can push flow to (the arc itself has capacity left).
template <bool Sink> void CMaxFlowGraph::ProcessOrphan(Node* i)
{
    Arc* a0min = nullptr;
    int dmin = kInfiniteDistance;
    for (Arc* a0 = i->first; a0; a0 = a0->next)
    {
        // A source orphan needs flow to reach it (the sister arc), while a sink orphan needs to
        // send flow out (the arc itself).
        const float cap = Sink ? a0->r_cap : a0->sister->r_cap;
        if (cap == 0)
            continue;
        Node* j = a0->head;
        // Only nodes of the same tree that have a parent qualify. An orphan neighbour passes this
        // test, but its walk ends in ORPHAN and gives an infinite distance.
        if (j->is_sink != (Sink ? 1 : 0) || !j->parent)
            continue;
        // The distance to the origin through j.
        int d = 0;
        // d counts arcs up to the root and stops early at a node already stamped in this step,
        // adding that node's DIST.
        for (;;)
        {
            if (j->TS == m_time)
            {
                d += j->DIST;
                break;
            }
            Arc* a = j->parent;
            d++;
            if (a == TERMINAL)
            {
                j->TS = m_time;
                j->DIST = 1;
                break;
            }
            if (a == ORPHAN)
            {
                d = kInfiniteDistance;
                break;
            }
            j = a->head;
        }
        if (d < kInfiniteDistance)
        {
            if (d < dmin)
            {
                a0min = a0;
                dmin = d;
            }
            // Stamps the path so later walks stop early.
            for (j = a0->head; j->TS != m_time; j = j->parent->head)
            {
                j->TS = m_time;
                j->DIST = d--;
            }
        }
    }
    i->parent = a0min;
    if (a0min)
    {
        i->TS = m_time;
        i->DIST = dmin + 1;
        return;
    }
    // With no parent found the node becomes free.
    i->TS = 0;
    // Neighbours that could feed the node are reactivated so they may regrow into it. Its children
    // are orphaned at the rear, so they are handled in this same adoption round.
    for (Arc* a0 = i->first; a0; a0 = a0->next)
    {
        Node* j = a0->head;
        Arc* a = j->parent;
        if (j->is_sink != (Sink ? 1 : 0) || !a)
            continue;
        if ((Sink ? a0->r_cap : a0->sister->r_cap) != 0)
            SetActive(j);
        if (a != TERMINAL && a != ORPHAN && a->head == i)
            SetOrphan(j, false);
    }
}

float CMaxFlowGraph::MaxFlow()
{
    // A graph that failed while being built is not run.
    if (m_bFailed)
        return -1.0f;
    Init();
    Node* current = nullptr;
    for (;;)
    {
        // The node that found the last path keeps growing first, unless the augmentation freed it.
        Node* i = current;
        if (i)
        {
            i->next = nullptr;
            if (!i->parent)
                i = nullptr;
        }
        if (!i && !(i = NextActive()))
            break;

        Arc* a = nullptr;
        // Source nodes grow along arcs with residual capacity. Meeting a sink-tree node leaves a
        // as the path arc from the source side to the sink side.
        if (!i->is_sink)
        {
            for (a = i->first; a; a = a->next)
                if (a->r_cap != 0)
                {
                    Node* j = a->head;
                    if (!j->parent)
                    {
                        j->is_sink = 0;
                        j->parent = a->sister;
                        j->TS = i->TS;
                        j->DIST = i->DIST + 1;
                        SetActive(j);
                    }
                    else if (j->is_sink)
                        break;
                    else if (j->TS <= i->TS && j->DIST > i->DIST)
                    {
                        j->parent = a->sister;
                        j->TS = i->TS;
                        j->DIST = i->DIST + 1;
                    }
                }
        }
        else
        {
            // Sink nodes grow along arcs that can carry flow into them. On meeting the source
            // tree, a is switched to its sister so that middle always runs from the source side to
            // the sink side.
            for (a = i->first; a; a = a->next)
                if (a->sister->r_cap != 0)
                {
                    Node* j = a->head;
                    if (!j->parent)
                    {
                        j->is_sink = 1;
                        j->parent = a->sister;
                        j->TS = i->TS;
                        j->DIST = i->DIST + 1;
                        SetActive(j);
                    }
                    else if (!j->is_sink)
                    {
                        a = a->sister;
                        break;
                    }
                    else if (j->TS <= i->TS && j->DIST > i->DIST)
                    {
                        j->parent = a->sister;
                        j->TS = i->TS;
                        j->DIST = i->DIST + 1;
                    }
                }
        }

        // Advancing the clock makes every earlier stamp stale for the distance walks in
        // ProcessOrphan.
        m_time++;

        if (!a)
        {
            current = nullptr;
            continue;
        }
        // Stays current, and counts as active without being queued.
        i->next = i;
        current = i;
        Augment(a);
        // Each front orphan is handled with the orphans it gives rise to before the
        // next one pushed by the augmentation.
        while (!m_bFailed && m_orphanFirst)
        {
            // The remaining front orphans are set aside while the first one and all the rear
            // orphans it causes are processed.
            Orphan* rest = m_orphanFirst->next;
            m_orphanFirst->next = nullptr;
            while (!m_bFailed && m_orphanFirst)
            {
                Orphan* np = m_orphanFirst;
                Node* j = np->ptr;
                m_orphanFirst = np->next;
                // Processed entries return to the free list instead of being freed.
                np->next = m_orphanFree;
                m_orphanFree = np;
                if (!m_orphanFirst)
                    m_orphanLast = nullptr;
                if (j->is_sink)
                    ProcessOrphan<true>(j);
                else
                    ProcessOrphan<false>(j);
            }
            m_orphanFirst = rest;
        }
        if (m_bFailed)
            break;
    }
    // Orphan storage is released after every run; the result includes the flow added in
    // SetTWeights.
    FreeOrphans();
    return m_bFailed ? -1.0f : m_flow;
}
