/*
 * Separates an object from its background with a graph cut. Run passes valid input to Cut and
 * turns bad_alloc into an error report and -1. Cut gathers the colours under the strokes of the
 * sampling images and clusters each side into 64 centres with k-means (Cluster). It then computes
 * terminal and neighbour capacities for every pixel on all threads, builds the graph serially in
 * pixel order, runs the maximum flow and writes the mask from each node's segment. The centres
 * stay in members after the run for the two getters.
 */
#include "imaging/LazySnapping.h"

#include "imaging/LanePasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr float kStrokeCapacity = 4026531840.0f;
constexpr double kScale = 16777215.0;

inline bool IsObjectStroke(const BYTE* p)
{
    return p[1] > 128;
}
inline bool IsBackgroundStroke(const BYTE* p)
{
    return p[2] > 128;
}

// Distance from a pixel to the nearest of the 64 byte centres, in single precision.
inline float NearestDistance(const BYTE* p, const BYTE* centres)
{
    const float r = p[0], g = p[1], b = p[2];
    float best = 0;
    // Ties keep the lower index; only the smallest squared distance is square-rooted.
    for (int k = 0; k < CLazySnapping::kCentres; ++k)
    {
        const float dr = r - centres[k * 3], dg = g - centres[k * 3 + 1], db = b - centres[k * 3 + 2];
        const float d = dr * dr + dg * dg + db * db;
        if (k == 0 || d < best)
            best = d;
    }
    return std::sqrt(best);
}

inline float ColourDistance(const BYTE* a, const BYTE* b)
{
    const float dr = static_cast<float>(a[0]) - b[0], dg = static_cast<float>(a[1]) - b[1],
                db = static_cast<float>(a[2]) - b[2];
    return std::sqrt(dr * dr + dg * dg + db * db);
}
} // namespace

void CLazySnapping::Cluster(const std::vector<float>& samples, BYTE* centres)
{
    // Samples are RGB triples, so any trailing remainder below three floats is ignored.
    const long long n = static_cast<long long>(samples.size() / 3);
    std::memset(centres, 0, kCentres * 3);
    if (n == 0)
        return;
    float centre[kCentres][3];
    // Spread over the samples; with a multiple of 63 samples the last centre would
    // fall one past the end and takes the last sample instead.
    const long long step = n / 63;
    for (int k = 0; k < kCentres; ++k)
    {
        const long long s = std::min(k * step, n - 1);
        for (int c = 0; c < 3; ++c)
            centre[k][c] = samples[s * 3 + c];
    }
    // index starts at -1, so the first pass always counts as a change and the means are computed
    // at least once. The loop ends on the first pass that moves no sample.
    std::vector<int> index(n, -1), nearest(n);
    const int threads = gf::algo::ThreadsFor(n * kCentres);
    bool changed = true;
    while (changed)
    {
        gf::ParallelFor(n, threads,
                        [&](long long i0, long long i1)
                        {
                            for (long long i = i0; i < i1; ++i)
                            {
                                const float* p = &samples[i * 3];
                                int best = 0;
                                float bestD = 0;
                                for (int k = 0; k < kCentres; ++k)
                                {
                                    const float dr = p[0] - centre[k][0], dg = p[1] - centre[k][1],
                                                db = p[2] - centre[k][2];
                                    const float d = dr * dr + dg * dg + db * db;
                                    // Ties go to the lowest index. When all centres start on the
                                    // same sample, every sample joins centre 0 and the others
                                    // never move.
                                    if (k == 0 || d < bestD)
                                    {
                                        bestD = d;
                                        best = k;
                                    }
                                }
                                nearest[i] = best;
                            }
                        });
        // Sums in sample order, so the means do not depend on the split above.
        float sum[kCentres][3] = {};
        int count[kCentres] = {};
        changed = false;
        // Each pass sums nearest in sample order, so the means are the same however ParallelFor
        // split the samples.
        for (long long i = 0; i < n; ++i)
        {
            const int k = nearest[i];
            changed |= k != index[i];
            index[i] = k;
            for (int c = 0; c < 3; ++c)
                sum[k][c] += samples[i * 3 + c];
            ++count[k];
        }
        // A centre that draws no samples keeps its previous place.
        for (int k = 0; k < kCentres; ++k)
            if (count[k] > 0)
                for (int c = 0; c < 3; ++c)
                    centre[k][c] = sum[k][c] / static_cast<float>(count[k]);
    }
    for (int k = 0; k < kCentres; ++k)
        for (int c = 0; c < 3; ++c)
            centres[k * 3 + c] = static_cast<BYTE>(static_cast<int>(centre[k][c]));
}

float CLazySnapping::Run(const BYTE* image, int w, int h, const BYTE* strokes, BYTE* mask,
                         const BYTE* sampleImage, int sw, int sh, const BYTE* sampleStrokes)
{
    // Null buffers or a non-positive size return 0 with the mask untouched.
    if (!image || !strokes || !mask || w <= 0 || h <= 0)
        return 0;
    try
    {
        return Cut(image, w, h, strokes, mask, sampleImage, sw, sh, sampleStrokes);
    }
    catch (const std::bad_alloc&)
    {
        // Working storage ran out like the graph's own: reported the same way.
        if (m_error)
            m_error("Not enough memory!");
        return -1.0f;
    }
}

float CLazySnapping::Cut(const BYTE* image, int w, int h, const BYTE* strokes, BYTE* mask,
                         const BYTE* sampleImage, int sw, int sh, const BYTE* sampleStrokes)
{
    m_objectSamples.clear();
    m_backgroundSamples.clear();
    // Without sampling images both sample sets stay empty, and Cluster leaves both centre sets at
    // 0, 0, 0.
    if (sampleImage && sampleStrokes && sw > 0 && sh > 0)
    {
        const size_t count = static_cast<size_t>(sw) * sh;
        for (size_t i = 0; i < count; ++i)
        {
            const BYTE* s = sampleStrokes + i * 3;
            // The object test comes first, so a pixel with both G and B above 128 samples as
            // object; the capacity loop below uses the same order.
            std::vector<float>* to = IsObjectStroke(s)       ? &m_objectSamples
                                     : IsBackgroundStroke(s) ? &m_backgroundSamples
                                                             : nullptr;
            if (to)
                to->insert(to->end(), {float(sampleImage[i * 3]), float(sampleImage[i * 3 + 1]),
                                       float(sampleImage[i * 3 + 2])});
        }
    }
    Cluster(m_objectSamples, m_objectCentres);
    Cluster(m_backgroundSamples, m_backgroundCentres);

    // Capacities first, on all cores; the graph itself is built in pixel order.
    const size_t pixels = static_cast<size_t>(w) * h;
    // up and left hold the capacity to the pixel above and to the left; they stay 0 in the first
    // row and column, where no edge is added.
    std::vector<float> source(pixels), sink(pixels), up(pixels), left(pixels);
    const double mix = m_mixing, rest = (1 - m_mixing) / 2, lambda = m_lambda;
    gf::ParallelFor(h, gf::algo::ThreadsFor(static_cast<long long>(pixels) * 400),
                    [&](long long y0, long long y1)
                    {
                        for (long long y = y0; y < y1; ++y)
                            for (int x = 0; x < w; ++x)
                            {
                                const size_t i = static_cast<size_t>(y) * w + x;
                                const BYTE* s = strokes + i * 3;
                                const BYTE* p = image + i * 3;
                                if (IsObjectStroke(s))
                                {
                                    source[i] = kStrokeCapacity;
                                    sink[i] = 0;
                                }
                                else if (IsBackgroundStroke(s))
                                {
                                    source[i] = 0;
                                    sink[i] = kStrokeCapacity;
                                }
                                else
                                {
                                    const float b = NearestDistance(p, m_backgroundCentres);
                                    const float o = NearestDistance(p, m_objectCentres);
                                    // A pixel on both nearest centres leans to neither
                                    // side instead of getting infinite weights.
                                    const float sum = b + o;
                                    double tb = 0.5, to = 0.5;
                                    if (sum != 0)
                                    {
                                        const float t = 1.0f / sum;
                                        tb = static_cast<double>(t) * b;
                                        to = static_cast<double>(t) * o;
                                    }
                                    // Example with mix 0.5: b = 30 and o = 10 give tb = 0.75 and
                                    // to = 0.25, so source is 0.625 * kScale and sink is 0.375 *
                                    // kScale. A pixel far from the background centres leans to
                                    // source. Since tb + to = 1, the two sum to kScale.
                                    source[i] = static_cast<float>((tb * mix + rest) * kScale);
                                    sink[i] = static_cast<float>((to * mix + rest) * kScale);
                                }
                                auto link = [&](const BYTE* q)
                                {
                                    const float d = ColourDistance(p, q);
                                    // The capacity falls with colour distance: d = 0 gives kScale
                                    // * lambda, and d = 15 with lambda 64 gives 4 * kScale.
                                    const float c = static_cast<float>(kScale) / (d + 1.0f);
                                    return static_cast<float>(static_cast<double>(c) * lambda);
                                };
                                up[i] = y > 0 ? link(p - static_cast<size_t>(w) * 3) : 0;
                                left[i] = x > 0 ? link(p - 3) : 0;
                            }
                    });

    CMaxFlowGraph graph(m_error, m_alloc);
    std::vector<CMaxFlowGraph::Node*> nodes(pixels);
    // A node that cannot be had ends the run with -1 before the mask is written.
    for (size_t i = 0; i < pixels; ++i)
        if (!(nodes[i] = graph.AddNode()))
            return -1.0f;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const size_t i = static_cast<size_t>(y) * w + x;
            graph.SetTWeights(nodes[i], source[i], sink[i]);
            // Each neighbour pair is joined once, from the lower or right pixel, with the same
            // capacity in both directions.
            if (y > 0 && !graph.AddEdge(nodes[i], nodes[i - w], up[i], up[i]))
                return -1.0f;
            if (x > 0 && !graph.AddEdge(nodes[i], nodes[i - 1], left[i], left[i]))
                return -1.0f;
        }
    const float flow = graph.MaxFlow();
    // A graph that failed during MaxFlow also returns -1 with the mask unwritten.
    if (graph.Failed())
        return -1.0f;
    for (size_t i = 0; i < pixels; ++i)
        mask[i] = graph.WhatSegment(nodes[i]) ? 255 : 0;
    return flow;
}
