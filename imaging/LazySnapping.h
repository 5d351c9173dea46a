#pragma once
// Cuts an object from its background from a few strokes: the colours under the object
// and background strokes are each clustered into 64 centres, every pixel gets a cost
// for each side from its distances to the two centre sets, neighbours are joined with
// costs that fall with their colour difference, and a minimum cut of that graph gives
// a one-byte mask (0 object, 255 background).
//
// Images are 3 bytes per pixel (R, G, B), rows 3 * width bytes apart, pixel (x, y) at
// y * width + x. In a stroke image a G byte above 128 marks an object stroke, else a B
// byte above 128 a background stroke.

#include "imaging/MaxFlowGraph.h"
#include "platform/base/Types.h"

#include <vector>

class CLazySnapping
{
public:
    static constexpr int kCentres = 64;

    CLazySnapping() = default;
    virtual ~CLazySnapping() = default;
    CLazySnapping(const CLazySnapping&) = delete;
    CLazySnapping& operator=(const CLazySnapping&) = delete;

    // Receives the graph's error text ("Not enough memory!").
    void SetErrorFunction(CMaxFlowGraph::ErrorFunction error) { m_error = std::move(error); }
    // Where the graph takes its blocks from (std::malloc when not set).
    void SetBlockAllocator(CMaxFlowGraph::BlockAllocator allocator) { m_alloc = std::move(allocator); }

    // Samples colours under the strokes of the sampling images (sw x sh), cuts the graph
    // images (w x h) and writes the mask (w x h bytes). Returns the maximum flow, or a
    // negative value, without writing the mask, when the graph ran out of storage.
    // Meant to run once per object.
    float Run(const BYTE* image, int w, int h, const BYTE* strokes, BYTE* mask, const BYTE* sampleImage, int sw,
              int sh, const BYTE* sampleStrokes);

    // The centres of the last run, 3 bytes (R, G, B) each.
    const BYTE* GetObjectCentres() const { return m_objectCentres; }
    const BYTE* GetBackgroundCentres() const { return m_backgroundCentres; }

private:
    float Cut(const BYTE* image, int w, int h, const BYTE* strokes, BYTE* mask, const BYTE* sampleImage, int sw,
              int sh, const BYTE* sampleStrokes);
    void Cluster(const std::vector<float>& samples, BYTE* centres);

    double m_lambda = 64.0;
    double m_mixing = 0.5;
    CMaxFlowGraph::ErrorFunction m_error;
    CMaxFlowGraph::BlockAllocator m_alloc;
    std::vector<float> m_objectSamples;
    std::vector<float> m_backgroundSamples;
    BYTE m_objectCentres[kCentres * 3] = {};
    BYTE m_backgroundCentres[kCentres * 3] = {};
};
