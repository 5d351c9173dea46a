/*
 * Grey-level filters on 8-bit pixel buffers: two methods run a B, G, R, A buffer through a fixed
 * chain of CFloatImg steps and write it back, and Thin and Expand take the maximum or minimum of
 * one channel over a disk. Morphology first copies the selected channel into a separate plane, so
 * results written into the pixels are not read back. Rows are split into bands, one per thread.
 * Each band keeps a table of vertical extremes per half-height and updates it row by row; each
 * output pixel then combines one table entry per column offset, chosen by the disk profile.
 */
#include "imaging/AnisotropicSmoothing.h"

#include "imaging/LanePasses.h"
#include "imaging/FloatImg.h"
#include "platform/base/UserFeedback.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace
{
// Clamps the channel to 0..3: negatives become 1 and values above 3 become 3, so grey (0) is
// chosen only by passing 0.
int ChannelSelector(int channel)
{
    return channel < 0 ? 1 : channel > 3 ? 3 : channel;
}

// Half-height of the disk of radius r in column offset dx.
int DiskHalfHeight(double r, long long dx)
{
    // Measures to the near edge of the column, |dx| - 0.5, except at the centre, and rounds to
    // nearest. For r = 3 the profile over dx = -3..3 is 2, 3, 3, 3, 3, 3, 2: dx = 3 gives s = 9 -
    // 6.25 = 2.75, sqrt about 1.66, rounded to 2.
    const double a = dx == 0 ? 0.0 : static_cast<double>(dx < 0 ? -dx : dx) - 0.5;
    const double s = r * r - a * a;
    return s > 0.0 ? static_cast<int>(std::floor(std::sqrt(s) + 0.5)) : 0;
}
} // namespace

void CAnisotropicSmoothing::EdgeMapBGRA(BYTE* bgra, int width, int height, float sigma, float edgePercent)
{
    CFloatImg img;
    img.SetFromBGRA(bgra, width, height);
    if (img.IsEmpty())
        return;
    img.Blur(sigma, true);
    img.EdgeMask(edgePercent);
    img.Normalize(0.0f, 255.0f);
    img.ToBGRA(bgra, width, height);
}

void CAnisotropicSmoothing::GradientNormBGRA(BYTE* bgra, int width, int height, float power, float sigma,
                                             float lowPercent, float highPercent)
{
    CFloatImg img;
    img.SetFromBGRA(bgra, width, height);
    if (img.IsEmpty())
        return;
    img.Blur(sigma, true);
    img.GradientNorm();
    img.Pow(power);
    img.CutPercent(lowPercent, highPercent);
    img.Normalize(0.0f, 255.0f);
    img.Invert();
    img.ToBGRA(bgra, width, height);
}

// h must hold 2 * radius + 1 ints; a null pointer or a radius below 1 writes nothing.
void CAnisotropicSmoothing::MakeDiskProfile(int* h, int radius)
{
    if (h == nullptr || radius < 1)
        return;
    for (int dx = -radius; dx <= radius; ++dx)
        h[radius + dx] = DiskHalfHeight(radius, dx);
}

void CAnisotropicSmoothing::GetChannelRow(const BYTE* pixels, int width, int row, BYTE* out, int channel,
                                          int bytesPerPixel)
{
    if (pixels == nullptr || out == nullptr || width <= 0 || bytesPerPixel <= 0)
        return;
    const int sel = ChannelSelector(channel);
    // The bytes read must lie inside a pixel.
    if (bytesPerPixel < (sel == 0 ? 3 : sel))
        return;
    const BYTE* p = pixels + static_cast<size_t>(row) * width * bytesPerPixel;
    if (sel == 0)
    {
        // Grey is the truncated mean of bytes 0..2: 10, 11 and 13 give 34 / 3 = 11.
        for (int x = 0; x < width; ++x, p += bytesPerPixel)
            out[x] = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
    }
    else
    {
        for (int x = 0; x < width; ++x, p += bytesPerPixel)
            out[x] = p[sel - 1];
    }
}

void CAnisotropicSmoothing::Thin(BYTE* pixels, int width, int height, int radius, int channel,
                                 int bytesPerPixel)
{
    Morphology(pixels, width, height, radius, channel, bytesPerPixel, true);
}

void CAnisotropicSmoothing::Expand(BYTE* pixels, int width, int height, int radius, int channel,
                                   int bytesPerPixel)
{
    Morphology(pixels, width, height, radius, channel, bytesPerPixel, false);
}

void CAnisotropicSmoothing::Morphology(BYTE* pixels, int width, int height, int radius, int channel,
                                       int bytesPerPixel, bool max)
{
    if (radius <= 0)
        return;
    gf::WaitCursor wait;
    const int sel = ChannelSelector(channel);
    // The selected bytes must lie inside a pixel.
    if (pixels == nullptr || width <= 0 || height <= 0 || bytesPerPixel < (sel == 0 ? 3 : sel))
        return;
    const long long W = width, H = height;
    // Columns and rows beyond the image never contribute, so only offsets that can reach
    // a pixel matter: |dx| <= W - 1, and half-heights beyond H - 1 cover whole columns.
    const long long R = std::min<long long>(radius, W - 1);
    // levels is the largest half-height that can matter: with 5 rows and radius 10 it is 4, since
    // rows y - 4 .. y + 4 already span the whole image for any y.
    const int levels = static_cast<int>(std::min<long long>(radius, H - 1));
    // neutral starts each fold and loses to any sample; saturated cannot be beaten, which lets the
    // column scan stop early.
    const BYTE neutral = max ? 0 : 255, saturated = max ? 255 : 0;
    auto ext = [max](BYTE a, BYTE b) { return max ? std::max(a, b) : std::min(a, b); };
    const int threads = gf::algo::ThreadsFor(W * H * (2 * R + 1));
    std::vector<BYTE> plane;
    std::vector<int> level;
    std::vector<std::vector<BYTE>> blocks;
    try
    {
        // Every buffer is sized before any output is written, so a failed allocation leaves the
        // pixels unchanged.
        plane.resize(static_cast<size_t>(W * H));
        level.resize(static_cast<size_t>(2 * R + 1));
        blocks.resize(threads);
        for (auto& b : blocks)
            b.resize(static_cast<size_t>(levels + 1) * W);
    }
    catch (const std::bad_alloc&)
    {
        gf::ReportOutOfMemory();
        return;
    }
    for (long long y = 0; y < H; ++y)
        GetChannelRow(pixels, width, static_cast<int>(y), plane.data() + y * W, channel, bytesPerPixel);
    // Capped at levels because a band's table has entries 0..levels only.
    for (long long dx = -R; dx <= R; ++dx)
        level[R + dx] = std::min(DiskHalfHeight(radius, dx), levels);
    auto row = [&](long long y) { return plane.data() + y * W; };

    // Count equals threads, so each t is one band of rows with its own blocks[t].
    gf::ParallelFor(threads, threads,
                    [&](long long t0, long long t1)
                    {
                        for (long long t = t0; t < t1; ++t)
                        {
                            // With H = 10 and 4 threads the bands start at rows 0, 2, 5 and 7.
                            const long long yBegin = H * t / threads, yEnd = H * (t + 1) / threads;
                            if (yBegin >= yEnd)
                                continue;
                            // block(l)[x]: extreme of column x over rows y - l .. y + l inside the image.
                            BYTE* blockData = blocks[t].data();
                            auto block = [&](int l) { return blockData + static_cast<size_t>(l) * W; };
                            // b = extreme of prev and the rows that exist (null: outside the image).
                            auto merge = [&](BYTE* b, const BYTE* prev, const BYTE* r1, const BYTE* r2)
                            {
                                for (long long x = 0; x < W; ++x)
                                {
                                    BYTE v = prev[x];
                                    if (r1)
                                        v = ext(v, r1[x]);
                                    if (r2)
                                        v = ext(v, r2[x]);
                                    b[x] = v;
                                }
                            };
                            // The band's first row builds its table from scratch: entry 0 is the
                            // row, and entry l adds rows yBegin - l and yBegin + l to entry l - 1.
                            std::copy(row(yBegin), row(yBegin) + W, block(0));
                            for (int l = 1; l <= levels; ++l)
                                merge(block(l), block(l - 1), yBegin - l >= 0 ? row(yBegin - l) : nullptr,
                                      yBegin + l < H ? row(yBegin + l) : nullptr);
                            for (long long y = yBegin; y < yEnd; ++y)
                            {
                                // Later rows update entries from the top level down, because entry
                                // l reads entry l - 1 while it still spans the previous row's y -
                                // l .. y + l - 2.
                                if (y > yBegin)
                                {
                                    // Entry l grows from entry l - 1 by the two rows entering below.
                                    for (int l = levels; l >= 1; --l)
                                        merge(block(l), block(l - 1),
                                              y + l - 1 < H ? row(y + l - 1) : nullptr,
                                              y + l < H ? row(y + l) : nullptr);
                                    std::copy(row(y), row(y) + W, block(0));
                                }
                                BYTE* out = pixels + static_cast<size_t>(y * W) * bytesPerPixel;
                                for (long long x = 0; x < W; ++x, out += bytesPerPixel)
                                {
                                    BYTE v = neutral;
                                    const long long lo = std::max(-R, -x), hi = std::min(R, W - 1 - x);
                                    // The column at x + dx contributes its extreme over the
                                    // half-height at dx; for r = 3, dx = ±3 uses entry 2 and the
                                    // rest entry 3.
                                    for (long long dx = lo; dx <= hi && v != saturated; ++dx)
                                        v = ext(v, block(level[R + dx])[x + dx]);
                                    // Channel 0 writes the result into bytes 0..2; other channels
                                    // write only their own byte.
                                    if (sel == 0)
                                        out[0] = out[1] = out[2] = v;
                                    else
                                        out[sel - 1] = v;
                                }
                            }
                        }
                    });
}
