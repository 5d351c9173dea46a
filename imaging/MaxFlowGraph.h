#pragma once
// Maximum flow and minimum s-t cut by the augmenting-path search of Boykov and
// Kolmogorov: a search tree grows from the source and one from the sink, a path is
// augmented where they meet, and the nodes cut off by saturated arcs are adopted again
// or freed.
//
// Nodes and arcs come from blocks of 512 entries. When a block cannot be had, the error
// function receives "Not enough memory!" and the graph turns failed: the operation
// reports it (a null node, false, a negative flow) and every later operation does
// nothing. A failed graph is unusable.

#include <cstddef>
#include <functional>
#include <vector>

class CMaxFlowGraph
{
public:
    struct Arc;
    struct Node
    {
        Arc* first;    // outgoing arcs, most recently added first
        Arc* parent;   // arc to the parent in its tree, or the terminal/orphan mark
        Node* next;    // next active node; itself when last
        int TS;        // when DIST was last known valid
        int DIST;      // distance to the terminal
        short is_sink; // 1: in the sink tree
        float tr_cap;  // > 0 capacity left from the source, < 0 left to the sink
    };
    struct Arc
    {
        Node* head;
        Arc* next;
        Arc* sister;
        float r_cap;
    };

    typedef std::function<void(const char*)> ErrorFunction;
    // Allocates a block of `bytes`; returns null on failure. Freed with std::free.
    typedef std::function<void*(size_t bytes)> BlockAllocator;

    explicit CMaxFlowGraph(ErrorFunction error = nullptr, BlockAllocator allocator = nullptr);
    virtual ~CMaxFlowGraph();
    CMaxFlowGraph(const CMaxFlowGraph&) = delete;
    CMaxFlowGraph& operator=(const CMaxFlowGraph&) = delete;

    // A node without arcs or parent; null when storage ran out.
    Node* AddNode();
    // The arc pair from -> to (cap) and to -> from (revCap); false when storage ran out.
    bool AddEdge(Node* from, Node* to, float cap, float revCap);
    // Adds min(source, sink) to the flow; the node keeps source - sink. Once per node.
    void SetTWeights(Node* node, float source, float sink);
    // Runs the search and returns the total flow; negative when storage ran out.
    float MaxFlow();
    // 0 for the source side, 1 for the sink side (nodes in neither tree too).
    int WhatSegment(const Node* node) const;

    bool Failed() const { return m_bFailed; }
    float GetFlow() const { return m_flow; }

private:
    struct Orphan
    {
        Node* ptr;
        Orphan* next;
    };
    template <class T> struct BlockStore
    {
        std::vector<T*> blocks;
        int used = 0;    // entries used in the last block
        int perBlock = 0;
    };

    void* AllocBlock(size_t bytes, bool lasting);
    void FreeBlock(void* block);
    template <class T> bool Reserve(BlockStore<T>& store, int need);
    void Fail();
    Orphan* NewOrphan();
    void SetActive(Node* i);
    Node* NextActive();
    void SetOrphan(Node* i, bool front);
    void Init();
    void Augment(Arc* middle);
    template <bool Sink> void ProcessOrphan(Node* i);
    void FreeOrphans();

    BlockStore<Node> m_nodes;
    BlockStore<Arc> m_arcs;
    std::vector<Orphan*> m_orphanBlocks; // exists only during a run
    Orphan* m_orphanFree = nullptr;
    ErrorFunction m_error;
    BlockAllocator m_alloc;
    std::vector<void*> m_chunks; // what node and arc blocks are carved from
    char* m_chunkNext = nullptr;
    size_t m_chunkLeft = 0;
    float m_flow = 0;
    Node* m_queueFirst[2] = {nullptr, nullptr};
    Node* m_queueLast[2] = {nullptr, nullptr};
    Orphan* m_orphanFirst = nullptr;
    Orphan* m_orphanLast = nullptr;
    int m_time = 0;
    bool m_bFailed = false;
};
