#pragma once
// Separable passes over the lines of an image: independent groups of lines run on the
// worker pool, each group moved out of its strided lines into a packed lane buffer
// (sample i of lane j at index i * stride + j), filtered there, and moved back.
//
// Each line is computed with exactly the arithmetic of a one-line-at-a-time loop, so
// splitting lines over threads or lanes never changes a result.

#include "platform/base/Parallel.h"
#include "platform/base/Types.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace gf::algo
{
// Threads for a job of `work` samples: one for small jobs, else as many as allowed.
inline int ThreadsFor(long long work)
{
    return gf::ThreadsFor(static_cast<double>(work), static_cast<double>(1LL << 16));
}

// Lanes whose lines start at consecutive addresses are moved together: a run of such
// lanes is `len` bytes at the same offset of every line.
struct LaneRuns
{
    std::vector<int> first; // lane index where each run starts
    std::vector<int> len;
    // All runs as long as each other and evenly spaced (the usual case).
    bool uniform = false;
    std::ptrdiff_t spacing = 0;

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
        uniform = true;
        spacing = first.size() > 1 ? base[first[1]] - base[0] : 0;
        for (size_t r = 1; r < first.size() && uniform; ++r)
            uniform = len[r] == len[0] && base[first[r]] - base[first[r - 1]] == spacing;
    }
};

template <bool Gather, int Len>
inline void MoveUniform(BYTE* packed, BYTE* base0, int count, std::ptrdiff_t spacing, int stride, int n,
                        std::ptrdiff_t step)
{
    for (int i = 0; i < n; ++i)
    {
        BYTE* line = base0 + i * step;
        BYTE* p = packed + static_cast<std::ptrdiff_t>(i) * stride;
        for (int r = 0; r < count; ++r, line += spacing, p += Len)
            for (int k = 0; k < Len; ++k)
            {
                if (Gather)
                    p[k] = line[k];
                else
                    line[k] = p[k];
            }
    }
}

// Runs of the first three bytes of 4-byte pixels: whole pixels are read and the
// packed side is read or written four bytes at a time (the packed buffer has slack
// after its end for the fourth byte); the pixels' fourth byte is never written.
template <bool Gather>
inline void MoveRgbOfRgba(BYTE* packed, BYTE* base0, int count, std::ptrdiff_t spacing, int stride, int n,
                          std::ptrdiff_t step)
{
    for (int i = 0; i < n; ++i)
    {
        BYTE* line = base0 + i * step;
        BYTE* p = packed + static_cast<std::ptrdiff_t>(i) * stride;
        for (int r = 0; r < count; ++r, line += spacing, p += 3)
        {
            if (Gather)
            {
                // Writes one byte past the run, which the next run (or the next
                // sample, or the slack) takes.
                std::memcpy(p, line, 4);
            }
            else
            {
                std::memcpy(line, p, 2);
                line[2] = p[2];
            }
        }
    }
}

// Gather: copies strided lines of n bytes (line j starts at base[j], samples `step`
// bytes apart) into `packed`, `stride` bytes per sample; otherwise copies them back.
// `wholePixels`: every line byte is the start of 4 readable bytes of its pixel.
template <bool Gather>
inline void MoveLanes(BYTE* packed, BYTE* const* base, const LaneRuns& runs, int stride, int n,
                      std::ptrdiff_t step, bool wholePixels = false)
{
    const size_t count = runs.first.size();
    if (runs.uniform && count > 1)
    {
        if (runs.len[0] == 3 && wholePixels)
            return MoveRgbOfRgba<Gather>(packed, base[0], static_cast<int>(count), runs.spacing, stride, n,
                                         step);
        switch (runs.len[0])
        {
        case 1:
            return MoveUniform<Gather, 1>(packed, base[0], static_cast<int>(count), runs.spacing, stride, n,
                                          step);
        case 3:
            return MoveUniform<Gather, 3>(packed, base[0], static_cast<int>(count), runs.spacing, stride, n,
                                          step);
        case 4:
            return MoveUniform<Gather, 4>(packed, base[0], static_cast<int>(count), runs.spacing, stride, n,
                                          step);
        default:
            break;
        }
    }
    for (int i = 0; i < n; ++i)
    {
        const std::ptrdiff_t off = i * step;
        BYTE* p = packed + static_cast<std::ptrdiff_t>(i) * stride;
        for (size_t r = 0; r < count; ++r)
        {
            const int j = runs.first[r];
            BYTE* line = base[j] + off;
            const int len = runs.len[r];
            if (len <= 16)
            {
                // Short runs (a pixel's channels) are cheaper byte by byte than a call.
                for (int k = 0; k < len; ++k)
                {
                    if (Gather)
                        p[j + k] = line[k];
                    else
                        line[k] = p[j + k];
                }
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
    // Where the pass reads from, when not from `pixels` itself (same layout).
    const BYTE* input = nullptr;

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

// Packed buffers hold a multiple of kLaneAlign lanes per sample, so kernels can work
// on whole vectors; the padding lanes are computed and never written back.
constexpr int kLaneAlign = 8;

inline int AlignLanes(int lanes)
{
    return (lanes + kLaneAlign - 1) / kLaneAlign * kLaneAlign;
}

// Runs `kernel(BYTE* packed, int stride, int n, Scratch&)` over all lines of a pass in
// groups of up to `groupLanes` lines, on several threads. The kernel filters the
// `stride` (a multiple of kLaneAlign) packed lanes in place. Scratch is
// default-constructed once per thread.
template <class Scratch, class Kernel> void RunPass(const PassLines& pass, int groupLanes, Kernel&& kernel)
{
    const int lines = pass.LineCount(), n = pass.Length();
    if (lines <= 0 || n <= 0)
        return;
    // Whole pixels stay together in a group, and full groups fill whole vectors.
    int unit = pass.channels;
    while (unit % kLaneAlign != 0)
        unit += pass.channels;
    groupLanes = std::max(unit, groupLanes - groupLanes % unit);
    const int groups = (lines + groupLanes - 1) / groupLanes;
    const int threads = ThreadsFor(static_cast<long long>(lines) * n);
    const bool wholePixels = pass.bpp == 4;
    gf::ParallelFor(
        groups, threads,
        [&](int g0, int g1)
        {
            Scratch scratch;
            // Slack after the end for the four-byte moves.
            std::vector<BYTE> buffer(static_cast<size_t>(AlignLanes(groupLanes)) * n + 8);
            std::vector<BYTE*> base(groupLanes), inBase(pass.input != nullptr ? groupLanes : 0);
            LaneRuns runs;
            for (int g = g0; g < g1; ++g)
            {
                const int first = g * groupLanes;
                const int lanes = std::min(groupLanes, lines - first);
                const int stride = AlignLanes(lanes);
                for (int j = 0; j < lanes; ++j)
                    base[j] = pass.Base(first + j);
                runs.From(base.data(), lanes);
                if (pass.input != nullptr)
                {
                    // Only read through these.
                    BYTE* input = const_cast<BYTE*>(pass.input);
                    for (int j = 0; j < lanes; ++j)
                        inBase[j] = input + (base[j] - pass.pixels);
                }
                MoveLanes<true>(buffer.data(), pass.input != nullptr ? inBase.data() : base.data(), runs,
                                stride, n, pass.Step(), wholePixels);
                kernel(buffer.data(), stride, n, scratch);
                MoveLanes<false>(buffer.data(), base.data(), runs, stride, n, pass.Step(), wholePixels);
            }
        });
}

} // namespace gf::algo
