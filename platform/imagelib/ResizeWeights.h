#pragma once
// The weights of a resize pass: each output sample as fixed-point taps over source
// samples, computed once per pass from the filter the mode names.

#include "platform/base/Types.h"

#include <cstdint>
#include <vector>

namespace gf::imagelib::resize
{
constexpr int kBits = 14; // fixed-point precision of the weights
constexpr int kOne = 1 << kBits;

struct FilterDef
{
    double (*fn)(double);
    double support;
};

enum Kind
{
    kKernel,
    kArea,
    kNearest
};

// Weights of one pass: for output sample i, taps left[i] .. left[i] + count[i] - 1.
struct Weights
{
    std::vector<int> left, count;
    std::vector<int> w; // stride taps per output sample
    int stride = 0;
    // The same weights as 16-bit integers, stride16 (a multiple of 8) per output sample,
    // zero past count; fits16 is false when some weight needs more than 16 bits.
    std::vector<int16_t> w16;
    int stride16 = 0;
    bool fits16 = false;
    // Output samples [fixedFrom, fixedTo) all have the taps of `fixed` (kSameEightTaps:
    // those of output sample fixedFrom), each two source samples on from the one before;
    // FindFixedRun sets them.
    int fixed = 0; // a FixedTaps value
    int fixedFrom = 0, fixedTo = 0;
};

// Taps that an exact halving gives and whose sums reduce to small whole numbers: two
// samples at 1/2 each (the area average, the box), and four at 1/8, 3/8, 3/8, 1/8 (the
// tent). Their passes have kernels of their own, with the same bytes as the general sums:
// 8192 (1 + a + b) >> 14 is (a + b + 1) >> 1, and 2048 (4 + a + 3 b + 3 c + d) >> 14 is
// (a + 3 b + 3 c + d + 4) >> 3.
// The cubic filters' halvings give eight taps the same for every output sample away
// from the edges (kSameEightTaps): whole numbers of no particular size, but the same
// ones, which the pass holds in registers for the whole run.
enum FixedTaps
{
    kAnyTaps,
    kPairTaps,
    kTentTaps,
    kSameEightTaps,
};

// Mode number -> filter; see ImageLibOps.h for the table.
bool FilterForMode(UINT mode, Kind& kind, FilterDef& f);
void ComputeWeights(Weights& W, int srcLen, int dstLen, Kind kind, const FilterDef& f);
// The weights of output samples [first, first + n) of `all`, with their taps' left edge
// moved by -shift; the 16-bit form is chosen as it is for the whole pass.
Weights SliceWeights(const Weights& all, int first, int n, int shift);
} // namespace gf::imagelib::resize
