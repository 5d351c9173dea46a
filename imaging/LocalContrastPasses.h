#pragma once
// The recursive passes of the local contrast stretch (CLocalContrast): first-order
// filters run forward and backward along the rows and the columns of one-channel planes,
// smoothing them or pushing them out into a lower or an upper envelope, and the edge
// measure the halo map is made of. Every line is independent, so the passes split over
// the worker pool and over vector lanes without changing a value.

#include "imaging/LanePasses.h"
#include "imaging/PlanarBitmap.h"

namespace gf::local_contrast
{
// fn(begin, end) over [0, count) on the pool, in more slices than threads: the slices
// are claimed as threads come free, so a thread that lost its core holds the loop up by
// one short slice rather than by a whole share.
template <class Fn> void ForRange(long long count, long long workPerItem, Fn&& fn)
{
    gf::ParallelFor(count, gf::SlicesFor(count, gf::algo::ThreadsFor(count * workPerItem)), fn);
}

// The steps of the recursive passes: plain smoothing, and the lower and the upper
// envelope. One formula for single values and for vectors of them, so that every lane
// computes what the scalar form does.
enum StepKind
{
    kSmooth,
    kLowerEnvelope,
    kUpperEnvelope
};

// One plane of a pass and the kind of its steps.
struct PassPlane
{
    float* v;
    int kind;
};

// Rows, then (ColumnPasses) columns, of `count` planes of one size: each line forward,
// then backward, with the step of its plane's kind, X and k.
void RowPasses(const PassPlane* planes, int count, int w, int h, float X, float k);
void ColumnPasses(const PassPlane* planes, int count, int w, int h, float X, float k);
// One smoothing iteration with the given radius (nothing for a radius of 0).
void Smooth(CPlanarBitmap& plane, float radius);
// The envelope filter without a halo map on the given planes of one size at once.
void PlainEnvelopes(const PassPlane* planes, int count, int w, int h, float r);
// The envelope filter slowed down across edges by the halo map.
template <bool Upper> void HaloEnvelope(CPlanarBitmap& plane, const CPlanarBitmap& halo, float r);
// |forward - backward| of the 0.1-weighted recursive filter along rows (or columns).
void RowDifference(const CPlanarBitmap& src, CPlanarBitmap& out);
void ColumnDifference(const CPlanarBitmap& src, CPlanarBitmap& out);
} // namespace gf::local_contrast
