/*
 * Checks CMaxFlowGraph, which is built with AddNode, SetTWeights and AddEdge and solved by
 * MaxFlow, after which WhatSegment gives each node's side of the cut. Small graphs are checked
 * against flows worked out by hand. Random grids are checked against ReferenceMaxFlow, a plain
 * Edmonds-Karp on an adjacency matrix, and against the capacity of the cut the graph reports. A
 * FailingAllocator given at construction refuses block requests on cue. This checks that one error
 * message is reported and that AddNode, AddEdge and MaxFlow fail from then on.
 */
#include "imaging/MaxFlowGraph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <queue>
#include <random>
#include <string>
#include <vector>

namespace
{
// Plain Edmonds-Karp on an adjacency matrix; node 0 source, node n - 1 sink.
double ReferenceMaxFlow(std::vector<std::vector<double>> cap)
{
    const int n = static_cast<int>(cap.size());
    double flow = 0;
    for (;;)
    {
        std::vector<int> prev(n, -1);
        // Marks the source as reached; a prev of -1 means not yet reached.
        prev[0] = 0;
        std::queue<int> q;
        q.push(0);
        // The breadth-first search stops once the sink is reached, so each path found is a
        // shortest one in edges.
        while (!q.empty() && prev[n - 1] < 0)
        {
            const int u = q.front();
            q.pop();
            for (int v = 0; v < n; ++v)
                if (prev[v] < 0 && cap[u][v] > 0)
                {
                    prev[v] = u;
                    q.push(v);
                }
        }
        if (prev[n - 1] < 0)
            return flow;
        // The bottleneck is the smallest residual capacity on the path, walked from the sink back
        // to the source.
        double b = 1e300;
        for (int v = n - 1; v != 0; v = prev[v])
            b = std::min(b, cap[prev[v]][v]);
        for (int v = n - 1; v != 0; v = prev[v])
        {
            cap[prev[v]][v] -= b;
            // Adding b to the reverse capacity lets a later path cancel this flow.
            cap[v][prev[v]] += b;
        }
        flow += b;
    }
}

// Fails every block request after the first `allowed`.
struct FailingAllocator
{
    int allowed;
    int calls = 0;
    void* operator()(size_t bytes)
    {
        // The first `allowed` calls get memory and every later call gets null; with allowed 0, the
        // first call already fails.
        return calls++ < allowed ? std::malloc(bytes) : nullptr;
    }
};
} // namespace

TEST(MaxFlowGraph, NodesWithoutEdgesFlowTheirSmallerCapacity)
{
    struct Case
    {
        float source, sink;
        int segment;
    } cases[] = {{5, 2, 0}, {2, 5, 1}, {3, 3, 1}, {0, 0, 1}, {0, 7, 1}, {7, 0, 0}};
    CMaxFlowGraph g;
    std::vector<CMaxFlowGraph::Node*> nodes;
    float expected = 0;
    for (const Case& c : cases)
    {
        nodes.push_back(g.AddNode());
        g.SetTWeights(nodes.back(), c.source, c.sink);
        expected += std::min(c.source, c.sink);
    }
    // The flow is 2 + 2 + 3 + 0 + 0 + 0 = 7.
    EXPECT_EQ(g.MaxFlow(), expected);
    for (size_t i = 0; i < nodes.size(); ++i)
        EXPECT_EQ(g.WhatSegment(nodes[i]), cases[i].segment) << i;
}

TEST(MaxFlowGraph, TwoJoinedNodesFlowTheSmallestCapacity)
{
    struct Case
    {
        float a, b, c;
        int segS, segT; // sides on the unique minimum cut; -1 where cuts tie
    } cases[] = {{3, 5, 7, 1, 1}, {5, 3, 7, 0, 0}, {7, 5, 3, 0, 1}, {4, 4, 4, -1, -1}, {0.5f, 9, 2, 1, 1},
                 {10, 10, 0, 0, 1}};
    for (const Case& c : cases)
    {
        CMaxFlowGraph g;
        CMaxFlowGraph::Node* s = g.AddNode();
        CMaxFlowGraph::Node* t = g.AddNode();
        g.SetTWeights(s, c.a, 0);
        g.SetTWeights(t, 0, c.b);
        ASSERT_TRUE(g.AddEdge(s, t, c.c, c.c));
        EXPECT_EQ(g.MaxFlow(), std::min({c.a, c.b, c.c})) << c.a << " " << c.b << " " << c.c;
        if (c.segS >= 0)
        {
            EXPECT_EQ(g.WhatSegment(s), c.segS) << c.a << " " << c.b << " " << c.c;
            EXPECT_EQ(g.WhatSegment(t), c.segT) << c.a << " " << c.b << " " << c.c;
        }
    }
}

TEST(MaxFlowGraph, RandomGridsMatchAReferenceAndTheCutCarriesTheFlow)
{
    std::mt19937 rng(17);
    for (int round = 0; round < 20; ++round)
    {
        // Widths 2 to 6 and heights 2 to 5 over the twenty rounds.
        const int w = 2 + round % 5, h = 2 + round / 5;
        const int n = w * h;
        // Reference graph: 0 source, 1..n pixels, n + 1 sink.
        std::vector<std::vector<double>> cap(n + 2, std::vector<double>(n + 2, 0));
        CMaxFlowGraph g;
        std::vector<CMaxFlowGraph::Node*> nodes(n);
        for (int i = 0; i < n; ++i)
            nodes[i] = g.AddNode();
        struct Edge
        {
            int a, b;
            float ab, ba;
        };
        std::vector<Edge> edges;
        std::vector<float> src(n), snk(n);
        for (int i = 0; i < n; ++i)
        {
            // About two in three terminal capacities are 0, and the others are 0 to 19.
            src[i] = static_cast<float>(rng() % 3 == 0 ? rng() % 20 : 0);
            snk[i] = static_cast<float>(rng() % 3 == 0 ? rng() % 20 : 0);
            g.SetTWeights(nodes[i], src[i], snk[i]);
            // Terminal capacities cancel up to their minimum, as the graph does.
            const double m = std::min(src[i], snk[i]);
            cap[0][i + 1] = src[i] - m;
            cap[i + 1][n + 1] = snk[i] - m;
            const int x = i % w, y = i / w;
            // Each pixel is joined to its left and upper neighbours, so each grid edge is added
            // once.
            for (int j : {x > 0 ? i - 1 : -1, y > 0 ? i - w : -1})
                if (j >= 0)
                {
                    const Edge e = {i, j, static_cast<float>(rng() % 12), static_cast<float>(rng() % 12)};
                    edges.push_back(e);
                    ASSERT_TRUE(g.AddEdge(nodes[i], nodes[j], e.ab, e.ba));
                    cap[i + 1][j + 1] += e.ab;
                    cap[j + 1][i + 1] += e.ba;
                }
        }
        double base = 0;
        for (int i = 0; i < n; ++i)
            base += std::min(src[i], snk[i]);
        const float flow = g.MaxFlow();
        // All capacities are small integers, so the float and double sums agree exactly.
        EXPECT_EQ(flow, static_cast<float>(base + ReferenceMaxFlow(cap))) << "round " << round;
        // The capacity of the reported cut equals the flow.
        double cut = base;
        for (int i = 0; i < n; ++i)
        {
            const double m = std::min(src[i], snk[i]);
            // A node on side 1 has its remaining source capacity cut, and a node on side 0 its
            // remaining sink capacity.
            if (g.WhatSegment(nodes[i]) == 1)
                cut += src[i] - m;
            else
                cut += snk[i] - m;
        }
        for (const Edge& e : edges)
        {
            const int sa = g.WhatSegment(nodes[e.a]), sb = g.WhatSegment(nodes[e.b]);
            // Only edges from side 0 to side 1 count, each in its own direction.
            if (sa == 0 && sb == 1)
                cut += e.ab;
            if (sb == 0 && sa == 1)
                cut += e.ba;
        }
        EXPECT_EQ(cut, flow) << "round " << round;
    }
}

TEST(MaxFlowGraph, ExhaustedBlocksReportAndFailEveryLaterStep)
{
    std::vector<std::string> errors;
    auto collect = [&](const char* text) { errors.push_back(text); };
    {
        // The second node block is refused.
        CMaxFlowGraph g(collect, FailingAllocator{1});
        // 512 nodes fit in the first block; the 513th needs the second block, which is refused.
        for (int i = 0; i < 512; ++i)
            ASSERT_NE(g.AddNode(), nullptr);
        EXPECT_EQ(g.AddNode(), nullptr);
        EXPECT_TRUE(g.Failed());
        EXPECT_LT(g.MaxFlow(), 0);
    }
    // One message for the failure, though later calls fail too.
    EXPECT_EQ(errors, std::vector<std::string>{"Not enough memory!"});
    errors.clear();
    {
        // The arc block is refused.
        CMaxFlowGraph g(collect, FailingAllocator{1});
        CMaxFlowGraph::Node* a = g.AddNode();
        CMaxFlowGraph::Node* b = g.AddNode();
        // The one allowed block holds the nodes, so the arc block, the second request, is refused.
        EXPECT_FALSE(g.AddEdge(a, b, 1, 1));
        EXPECT_EQ(g.AddNode(), nullptr);
        EXPECT_LT(g.MaxFlow(), 0);
    }
    EXPECT_EQ(errors, std::vector<std::string>{"Not enough memory!"});
    errors.clear();
    {
        // Nodes and arcs fit; the orphan records of the run do not.
        CMaxFlowGraph g(collect, FailingAllocator{2});
        CMaxFlowGraph::Node* a = g.AddNode();
        CMaxFlowGraph::Node* b = g.AddNode();
        // The source capacity is the bottleneck: its node becomes an orphan.
        g.SetTWeights(a, 3, 0);
        g.SetTWeights(b, 0, 5);
        ASSERT_TRUE(g.AddEdge(a, b, 7, 7));
        EXPECT_LT(g.MaxFlow(), 0);
        EXPECT_TRUE(g.Failed());
    }
    EXPECT_EQ(errors, std::vector<std::string>{"Not enough memory!"});
    // No error function: the failure is still reported by the results.
    CMaxFlowGraph quiet(nullptr, FailingAllocator{0});
    EXPECT_EQ(quiet.AddNode(), nullptr);
    EXPECT_LT(quiet.MaxFlow(), 0);
}
