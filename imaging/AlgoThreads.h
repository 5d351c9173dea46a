#pragma once
// Helpers shared by the separable image algorithms: running independent groups of
// lines on several threads, and moving a group of strided lines in and out of a
// packed lane buffer (sample i of lane j at index i * lanes + j).
//
// Each line is computed with exactly the arithmetic of a one-line-at-a-time loop, so
// splitting lines over threads or lanes never changes a result.

#include "platform/base/Types.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <thread>
#include <vector>

namespace gf::algo
{
// Threads for a job of `work` samples: one for small jobs, else up to 8.
inline int ThreadsFor(long long work)
{
    if (work < (1LL << 16))
        return 1;
    unsigned hw = std::thread::hardware_concurrency();
    int n = hw == 0 ? 4 : static_cast<int>(std::min(hw, 8u));
    return std::max(1, n);
}

// Calls fn(begin, end) over contiguous slices of [0, count) on up to `threads` threads
// (the caller's thread takes the first slice).
template <class Fn> void ParallelFor(int count, int threads, Fn&& fn)
{
    if (count <= 0)
        return;
    threads = std::max(1, std::min(threads, count));
    if (threads == 1)
    {
        fn(0, count);
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    auto sliceBegin = [&](int t) { return static_cast<int>(static_cast<long long>(count) * t / threads); };
    for (int t = 1; t < threads; ++t)
        pool.emplace_back([&, t] { fn(sliceBegin(t), sliceBegin(t + 1)); });
    fn(sliceBegin(0), sliceBegin(1));
    for (auto& th : pool)
        th.join();
}

// Lanes whose lines start at consecutive addresses are moved together: a run of such
// lanes is `len` bytes at the same offset of every line.
struct LaneRuns
{
    std::vector<int> first; // lane index where each run starts
    std::vector<int> len;

    void From(BYTE* const* base, int lanes)
    {
        first.clear();
        len.clear();
        for (int j = 0; j < lanes; ++j)
        {
            if (j > 0 && base[j] == base[j - 1] + 1)
                ++len.back();
            else
            {
                first.push_back(j);
                len.push_back(1);
            }
        }
    }
};

// Copies `lanes` strided lines of n bytes (line j starts at base[j], samples `step`
// bytes apart) into dst, packed lane-wise; ScatterLanes copies them back.
template <bool Gather>
inline void MoveLanes(BYTE* packed, BYTE* const* base, const LaneRuns& runs, int lanes, int n,
                      std::ptrdiff_t step)
{
    const size_t count = runs.first.size();
    for (int i = 0; i < n; ++i)
    {
        const std::ptrdiff_t off = i * step;
        BYTE* p = packed + static_cast<std::ptrdiff_t>(i) * lanes;
        for (size_t r = 0; r < count; ++r)
        {
            const int j = runs.first[r];
            BYTE* line = base[j] + off;
            const int len = runs.len[r];
            if (len == 1)
            {
                if (Gather)
                    p[j] = *line;
                else
                    *line = p[j];
            }
            else if (Gather)
                std::memcpy(p + j, line, len);
            else
                std::memcpy(line, p + j, len);
        }
    }
}

// Describes the lines of one separable pass over an interleaved buffer: either the
// rows (samples bpp apart) or the columns (samples a row apart), restricted to the
// first `channels` bytes of every pixel. Lines are numbered line-major: all channels
// of line 0, then of line 1, ...
struct PassLines
{
    BYTE* pixels;
    int width;
    int height;
    int bpp;
    int channels;
    bool rows;

    int LineCount() const { return (rows ? height : width) * channels; }
    int Length() const { return rows ? width : height; }
    std::ptrdiff_t Step() const { return rows ? bpp : static_cast<std::ptrdiff_t>(width) * bpp; }
    BYTE* Base(int line) const
    {
        const int outer = line / channels, c = line % channels;
        if (rows)
            return pixels + static_cast<std::ptrdiff_t>(outer) * width * bpp + c;
        return pixels + static_cast<std::ptrdiff_t>(outer) * bpp + c;
    }
};

// Runs `kernel(BYTE* lanesBuffer, int lanes, int n, Scratch&)` over all lines of a pass
// in groups of up to `groupLanes` lines, on several threads. The kernel works in place
// on the packed buffer. Scratch is default-constructed once per thread.
template <class Scratch, class Kernel> void RunPass(const PassLines& pass, int groupLanes, Kernel&& kernel)
{
    const int lines = pass.LineCount(), n = pass.Length();
    if (lines <= 0 || n <= 0)
        return;
    // Keep whole pixels together in a group, so a row's channels stay adjacent.
    groupLanes = std::max(pass.channels, groupLanes - groupLanes % pass.channels);
    const int groups = (lines + groupLanes - 1) / groupLanes;
    const int threads = ThreadsFor(static_cast<long long>(lines) * n);
    ParallelFor(groups, threads,
                [&](int g0, int g1)
                {
                    Scratch scratch;
                    std::vector<BYTE> buffer(static_cast<size_t>(groupLanes) * n);
                    std::vector<BYTE*> base(groupLanes);
                    LaneRuns runs;
                    for (int g = g0; g < g1; ++g)
                    {
                        const int first = g * groupLanes;
                        const int lanes = std::min(groupLanes, lines - first);
                        for (int j = 0; j < lanes; ++j)
                            base[j] = pass.Base(first + j);
                        runs.From(base.data(), lanes);
                        MoveLanes<true>(buffer.data(), base.data(), runs, lanes, n, pass.Step());
                        kernel(buffer.data(), lanes, n, scratch);
                        MoveLanes<false>(buffer.data(), base.data(), runs, lanes, n, pass.Step());
                    }
                });
}
} // namespace gf::algo
