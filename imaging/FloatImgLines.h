#pragma once
// Internal helper of the float-image filters: runs a line kernel over every line of a
// CFloatImg along one axis. Lines are taken in bands of up to kBand lines packed side by
// side (sample i of lane j at packed[i * lanes + j]) so that strided columns are read
// with whole cache lines and the kernel can work on all lanes at once. Each lane is
// computed exactly as a lone line would be, so neither the banding nor the split of
// bands over threads changes a result.

#include "imaging/LanePasses.h"
#include "imaging/FloatImg.h"

#include <algorithm>
#include <cstddef>

namespace gf::floatimg
{
constexpr unsigned kBand = 16;

struct AxisLines
{
    size_t step = 0;    // distance between samples of a line
    unsigned n = 0;     // samples per line
    size_t spacing = 0; // distance between neighbouring lines of a band
    size_t bands = 0;
    // Start of band b and its lane count.
    size_t bandsPerBlock = 0, block = 0, inner = 0;
    size_t lines = 0;

    void Band(size_t b, size_t& start, unsigned& lanes) const
    {
        if (step == 1)
        {
            start = b * kBand * n;
            lanes = static_cast<unsigned>(std::min<size_t>(kBand, lines - b * kBand));
            return;
        }
        const size_t o = b / bandsPerBlock, k0 = (b % bandsPerBlock) * kBand;
        start = o * block + k0;
        lanes = static_cast<unsigned>(std::min<size_t>(kBand, inner - k0));
    }
};

// Axis 'x', 'y', 'z' or anything else for the channel axis.
inline AxisLines LinesOf(const CFloatImg& img, char axis)
{
    AxisLines a;
    const size_t w = img.Width(), h = img.Height(), d = img.Depth(), total = img.Size();
    switch (axis)
    {
    case 'x':
        a.step = 1;
        a.n = static_cast<unsigned>(w);
        break;
    case 'y':
        a.step = w;
        a.n = static_cast<unsigned>(h);
        break;
    case 'z':
        a.step = w * h;
        a.n = static_cast<unsigned>(d);
        break;
    default:
        a.step = w * h * d;
        a.n = static_cast<unsigned>(img.Channels());
        break;
    }
    if (a.n == 0 || total == 0)
        return a;
    if (a.step == 1)
    {
        a.spacing = a.n;
        a.lines = total / a.n;
        a.bands = (a.lines + kBand - 1) / kBand;
    }
    else
    {
        a.spacing = 1;
        a.inner = a.step;
        a.block = a.step * a.n;
        a.bandsPerBlock = (a.inner + kBand - 1) / kBand;
        a.bands = (total / a.block) * a.bandsPerBlock;
        a.lines = total / a.n;
    }
    return a;
}

// Runs kernel(float* packed, unsigned n, unsigned lanes, float* scratch) on every band.
// `scratch` floats per thread are handed to the kernel. Returns false, leaving the image
// unchanged, when the scratch memory cannot be had.
template <class Kernel> bool RunLines(CFloatImg& img, char axis, size_t scratch, Kernel&& kernel)
{
    const AxisLines a = LinesOf(img, axis);
    if (a.bands == 0)
        return true;
    const int threads = gf::algo::ThreadsFor(static_cast<long long>(img.Size()));
    const size_t perThread = static_cast<size_t>(a.n) * kBand + scratch;
    CFloatImg buffers(static_cast<unsigned>(perThread), static_cast<unsigned>(std::max(threads, 1)), 1, 1);
    if (buffers.IsEmpty())
        return false;
    float* data = img.Data();
    const long long bands = static_cast<long long>(a.bands);
    // One item per thread, so each thread knows its own scratch.
    gf::ParallelFor(threads, threads,
                    [&](long long t0, long long t1)
                    {
                        for (long long t = t0; t < t1; ++t)
                        {
                            float* packed = buffers.Data() + static_cast<size_t>(t) * perThread;
                            float* extra = packed + static_cast<size_t>(a.n) * kBand;
                            for (long long b = bands * t / threads; b < bands * (t + 1) / threads; ++b)
                            {
                                size_t start = 0;
                                unsigned lanes = 0;
                                a.Band(static_cast<size_t>(b), start, lanes);
                                float* base = data + start;
                                for (unsigned i = 0; i < a.n; ++i)
                                    for (unsigned j = 0; j < lanes; ++j)
                                        packed[static_cast<size_t>(i) * lanes + j] =
                                            base[j * a.spacing + i * a.step];
                                kernel(packed, a.n, lanes, extra);
                                for (unsigned i = 0; i < a.n; ++i)
                                    for (unsigned j = 0; j < lanes; ++j)
                                        base[j * a.spacing + i * a.step] =
                                            packed[static_cast<size_t>(i) * lanes + j];
                            }
                        }
                    });
    return true;
}
} // namespace gf::floatimg
