#include "platform/imagelib/ResizeWeights.h"

#include "platform/base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gf::imagelib::resize
{
namespace
{
FixedTaps TapsOf(const Weights& W, int i)
{
    const int* w = &W.w[size_t(i) * W.stride];
    if (W.count[i] == 2 && w[0] == kOne / 2 && w[1] == kOne / 2)
        return kPairTaps;
    if (W.count[i] == 4 && w[0] == kOne / 8 && w[1] == 3 * kOne / 8 && w[2] == 3 * kOne / 8 &&
        w[3] == kOne / 8)
        return kTentTaps;
    return kAnyTaps;
}

// The longest run of output samples with fixed taps stepping two source samples at a time.
void FindFixedRun(Weights& W)
{
    W.fixed = kAnyTaps;
    W.fixedFrom = W.fixedTo = 0;
    const int n = int(W.left.size());
    for (int i = 0; i < n;)
    {
        const FixedTaps t = TapsOf(W, i);
        int j = i + 1;
        if (t != kAnyTaps)
            while (j < n && TapsOf(W, j) == t && W.left[j] == W.left[j - 1] + 2)
                ++j;
        if (t != kAnyTaps && j - i > W.fixedTo - W.fixedFrom)
        {
            W.fixed = t;
            W.fixedFrom = i;
            W.fixedTo = j;
        }
        i = j;
    }
    if (W.fixed != kAnyTaps || !W.fits16)
        return;
    // Else the longest run of the same eight 16-bit taps.
    auto same = [&](int j)
    {
        return W.count[j] == 8 && W.count[j - 1] == 8 && W.left[j] == W.left[j - 1] + 2 &&
               std::equal(&W.w16[size_t(j) * W.stride16], &W.w16[size_t(j) * W.stride16 + 8],
                          &W.w16[size_t(j - 1) * W.stride16]);
    };
    for (int i = 0; i < n;)
    {
        int j = i + 1;
        while (j < n && same(j))
            ++j;
        if (W.count[i] == 8 && j - i > W.fixedTo - W.fixedFrom)
        {
            W.fixed = kSameEightTaps;
            W.fixedFrom = i;
            W.fixedTo = j;
        }
        i = j;
    }
}

// The weights of output samples [i0, i1) of ComputeWeights, in both forms. Returns whether
// they all fit in 16 bits.
bool WeightsOfSamples(Weights& W, int srcLen, double scale, double fscale, double support, Kind kind,
                      const FilterDef& f, int i0, int i1)
{
    bool fits16 = true;
    std::vector<double> tmp(W.stride);
    for (int i = i0; i < i1; ++i)
    {
        int lo, hi;
        if (kind == kArea)
        {
            double a = i * scale, b = (i + 1) * scale;
            lo = int(std::floor(a));
            hi = std::min(srcLen, int(std::ceil(b)));
            for (int j = lo; j < hi; ++j)
                tmp[j - lo] = std::min(b, double(j + 1)) - std::max(a, double(j));
        }
        else
        {
            const double centre = (i + 0.5) * scale;
            lo = std::max(0, int(centre - support + 0.5));
            hi = std::min(srcLen, int(centre + support + 0.5));
            for (int j = lo; j < hi; ++j)
                tmp[j - lo] = f.fn((j + 0.5 - centre) / fscale);
        }
        int n = std::min(hi - lo, W.stride);
        double sum = 0;
        for (int k = 0; k < n; ++k)
            sum += tmp[k];
        if (n <= 0 || sum == 0.0)
        {
            // No tap contributes (can only happen at the far ends): nearest source sample.
            lo = std::clamp(int((i + 0.5) * scale), 0, srcLen - 1);
            n = 1;
            tmp[0] = sum = 1.0;
        }
        int* w = &W.w[size_t(i) * W.stride];
        // Rounding the running total instead of each weight keeps the sum exactly one
        // (flat areas stay flat) and spreads the rounding over the taps, so even a
        // reduction with thousands of tiny weights averages all of them.
        double cum = 0;
        long prev = 0;
        for (int k = 0; k < n; ++k)
        {
            cum += tmp[k] / sum;
            const long r = k == n - 1 ? kOne : std::lround(cum * kOne);
            w[k] = int(r - prev);
            prev = r;
        }
        W.left[i] = lo;
        W.count[i] = n;
        for (int k = 0; k < n; ++k)
        {
            fits16 = fits16 && w[k] >= INT16_MIN && w[k] <= INT16_MAX;
            W.w16[size_t(i) * W.stride16 + k] = int16_t(w[k]);
        }
    }
    return fits16;
}
} // namespace

void ComputeWeights(Weights& W, int srcLen, int dstLen, Kind kind, const FilterDef& f)
{
    const double scale = double(srcLen) / dstLen; // source units per output sample
    const double fscale = std::max(scale, 1.0);
    const double support = kind == kArea ? std::ceil(scale) + 1.0 : f.support * fscale;
    W.stride = int(std::ceil(support)) * 2 + 2;
    W.left.assign(dstLen, 0);
    W.count.assign(dstLen, 0);
    W.w.assign(size_t(dstLen) * W.stride, 0);
    W.stride16 = (W.stride + 7) / 8 * 8;
    W.w16.assign(size_t(dstLen) * W.stride16, 0);
    // Each output sample's weights depend on nothing else: large passes share them out.
    const int threads = gf::ThreadsFor(double(dstLen) * W.stride, 16384.0);
    std::atomic<bool> fits16{true};
    gf::ParallelFor(dstLen, gf::SlicesFor(dstLen, threads, 64),
                    [&](int i0, int i1)
                    {
                        if (!WeightsOfSamples(W, srcLen, scale, fscale, support, kind, f, i0, i1))
                            fits16 = false;
                    });
    W.fits16 = fits16;
    FindFixedRun(W);
}

// The weights of output samples [first, first + n) of `all`, with their taps' left edge
// moved by -shift; the 16-bit form is chosen as it is for the whole pass.
Weights SliceWeights(const Weights& all, int first, int n, int shift)
{
    Weights s;
    s.stride = all.stride;
    s.stride16 = all.stride16;
    s.fits16 = all.fits16;
    s.left.assign(all.left.begin() + first, all.left.begin() + first + n);
    for (int& l : s.left)
        l -= shift;
    s.count.assign(all.count.begin() + first, all.count.begin() + first + n);
    s.w.assign(all.w.begin() + ptrdiff_t(first) * all.stride, all.w.begin() + ptrdiff_t(first + n) * all.stride);
    s.w16.assign(all.w16.begin() + ptrdiff_t(first) * all.stride16,
                 all.w16.begin() + ptrdiff_t(first + n) * all.stride16);
    FindFixedRun(s);
    return s;
}
} // namespace gf::imagelib::resize
