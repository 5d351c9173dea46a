/*
 * Checks a local contrast stretch engine against plain scalar transcriptions of its steps. Helpers
 * build deterministic BGRA images and run the engine in the order SetInput, Process, GetResult.
 * Reference functions redo the envelope filters, the halo map, the strength widening and the gamma
 * recovery one value at a time, on planes whose row 0 is the image's top row, reading the
 * bottom-up buffer to match. The tests compare envelope planes and output bytes exactly across
 * sizes, settings, instruction-set levels and thread counts. They also cover flat images, zero
 * strength, single lines, the ramp and halo-map modes, reruns, progress callbacks and empty or
 * mismatched input.
 */
#include "imaging/LocalContrast.h"
#include "platform/base/ThreadPool.h"
#include "tests/support/SimdLevels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
// Colour bytes come from a generator seeded with seed, so equal seeds give equal images. Each
// alpha byte is (i * 7) & 0xFF of its own index, which lets tests check that alpha comes through
// unchanged.
std::vector<BYTE> RandomImage(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<BYTE>(i % 4 == 3 ? (i * 7) & 0xFF : rng() & 0xFF);
    return v;
}

// The output starts as a copy of the input, so any byte that GetResult leaves alone keeps its
// input value.
std::vector<BYTE> Stretch(CLocalContrast& lc, const std::vector<BYTE>& in, int w, int h)
{
    std::vector<BYTE> out = in;
    lc.SetInput(in.data(), w, h);
    lc.Process();
    lc.GetResult(out.data(), w, h);
    return out;
}

// Direct transcriptions of the envelope filters, one line at a time, on a w x h
// one-channel plane (row-major, top row first).
void RefPlainEnvelope(std::vector<float>& v, int w, int h, float r, bool upper)
{
    // The candidate blends the carried value with the pixel. For r = 6, X = 1.5 and k = 0.4, so
    // the candidate is 0.6 * carried + 0.4 * pixel. Keeping the larger (upper) or the smaller
    // (lower) of pixel and candidate lets peaks or dips spread outward and decay, and never moves
    // a pixel past its own value in the other direction.
    const float X = r * 0.25f, k = 1.0f / (X + 1.0f);
    auto keep = [upper](float a, float b) { return upper ? std::max(a, b) : std::min(a, b); };
    // Two full passes, each going along the rows forward and back and then along the columns down
    // and up. The carried value is the one just kept, so each step sees what earlier steps wrote.
    for (int it = 0; it < 2; ++it)
    {
        for (int y = 0; y < h; ++y)
        {
            float* row = &v[static_cast<size_t>(y) * w];
            float a = row[0];
            for (int x = 1; x < w; ++x)
                a = row[x] = keep(row[x], (X * a + row[x]) * k);
            float b = row[w - 1];
            for (int x = w - 2; x >= 0; --x)
                b = row[x] = keep(row[x], (X * b + row[x]) * k);
        }
        for (int x = 0; x < w; ++x)
        {
            float a = v[x];
            for (int y = 1; y < h; ++y)
            {
                float& p = v[static_cast<size_t>(y) * w + x];
                a = p = keep(p, (X * a + p) * k);
            }
            float b = v[static_cast<size_t>(h - 1) * w + x];
            for (int y = h - 2; y >= 0; --y)
            {
                float& p = v[static_cast<size_t>(y) * w + x];
                b = p = keep(p, (X * b + p) * k);
            }
        }
    }
}

// One smoothing iteration: each row forward then back, then each column likewise.
void RefSmooth(std::vector<float>& v, int w, int h, float radius)
{
    // A radius that is zero, negative or NaN leaves the plane as it is.
    if (!(radius > 0))
        return;
    // Unlike the envelopes, this overwrites each sample with its blend with the already filtered
    // neighbour, with no max or min, and runs one pass only.
    const float X = radius * 0.25f, k = 1.0f / (X + 1.0f);
    for (int y = 0; y < h; ++y)
    {
        float* row = &v[static_cast<size_t>(y) * w];
        for (int x = 1; x < w; ++x)
            row[x] = (X * row[x - 1] + row[x]) * k;
        for (int x = w - 2; x >= 0; --x)
            row[x] = (X * row[x + 1] + row[x]) * k;
    }
    for (int x = 0; x < w; ++x)
    {
        for (int y = 1; y < h; ++y)
            v[static_cast<size_t>(y) * w + x] = (X * v[static_cast<size_t>(y - 1) * w + x] + v[static_cast<size_t>(y) * w + x]) * k;
        for (int y = h - 2; y >= 0; --y)
            v[static_cast<size_t>(y) * w + x] = (X * v[static_cast<size_t>(y + 1) * w + x] + v[static_cast<size_t>(y) * w + x]) * k;
    }
}

void RefHaloEnvelope(std::vector<float>& v, const float* halo, int w, int h, float r, bool upper)
{
    // The spread weight is scaled per pixel by the halo map, Xh = X * halo. Where the map is near
    // its floor of 0.001 the candidate is almost the pixel itself and the envelope barely moves;
    // where the map is 1 the spread is full. For r = 6, X = 0.3. This filter runs eight passes,
    // against two for the plain envelope.
    const float X = r * 0.05f;
    auto update = [&](float& p, float& c, float hv)
    {
        const float Xh = X * hv;
        const float cand = (Xh * c + p) / (Xh + 1.0f);
        p = upper ? std::max(p, cand) : std::min(p, cand);
        c = p;
    };
    for (int it = 0; it < 8; ++it)
    {
        for (int y = 0; y < h; ++y)
        {
            float* row = &v[static_cast<size_t>(y) * w];
            const float* hr = halo + static_cast<size_t>(y) * w;
            float a = row[0], b = row[w - 1];
            // The forward and backward steps alternate inside one loop. Once they pass the middle
            // of a line, each direction reads values the other has already moved, so running them
            // as two separate sweeps would give different values.
            for (int s = 1; s < w; ++s)
            {
                update(row[s], a, hr[s]);
                update(row[w - 1 - s], b, hr[w - s]);
            }
        }
        for (int x = 0; x < w; ++x)
        {
            float a = v[x], b = v[static_cast<size_t>(h - 1) * w + x];
            for (int s = 1; s < h; ++s)
            {
                update(v[static_cast<size_t>(s) * w + x], a, halo[static_cast<size_t>(s) * w + x]);
                const size_t q = static_cast<size_t>(h - 1 - s) * w + x;
                update(v[q], b, halo[q]);
            }
        }
    }
}

// The one-channel minimum or maximum of the input's three channels.
std::vector<float> ChannelExtreme(const std::vector<BYTE>& bgra, int w, int h, bool maximum)
{
    // Built with the engine's own planar bitmap calls: channel 0 first, then the minimum or
    // maximum with channels 1 and 2. The result compares position by position with the engine's
    // envelope planes.
    CPlanarBitmap rgb, plane;
    CPlanarBitmap::SetFromBGRA(&rgb, bgra.data(), w, h);
    plane.ExtractChannel(&rgb, 0);
    for (int c = 1; c < 3; ++c)
        maximum ? plane.MaxWithChannel(&rgb, c) : plane.MinWithChannel(&rgb, c);
    return std::vector<float>(plane.GetData(), plane.GetData() + plane.GetSize());
}

// Copies a plane's samples so that EXPECT_EQ can compare whole planes float for float.
std::vector<float> Values(const CPlanarBitmap& p)
{
    return std::vector<float>(p.GetData(), p.GetData() + p.GetSize());
}

// A picture with smooth ramps, a hard edge and some noise, so that narrow and wide local
// windows both occur.
std::vector<BYTE> RampImage(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<BYTE> v(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = &v[(static_cast<size_t>(y) * w + x) * 4];
            // Right of the middle column, all three channels jump by 90, which is the hard edge.
            // The modulo term gives ramps that wrap every 80 levels, and the generator adds up to
            // 11 levels of noise.
            const int edge = x > w / 2 ? 90 : 0;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<BYTE>(std::min(255, 40 + edge + (x * (c + 1) + y * 2) % 80 + int(rng() % 12)));
            // Alpha depends on position only and is truncated to a byte.
            p[3] = static_cast<BYTE>(x * 3 + y);
        }
    return v;
}

// One row of test settings, with the fields in the order that the table in the full-comparison
// test lists them.
struct Settings
{
    int mode;
    float smoothing, radius, strength, halo, shadows, highlights;
};

void Configure(CLocalContrast& lc, const Settings& s)
{
    lc.SetMode(s.mode);
    lc.SetPreSmoothing(s.smoothing);
    lc.SetRadius(s.radius);
    lc.SetStrength(s.strength);
    lc.SetHaloReduction(s.halo);
    lc.SetRecovery(s.shadows, s.highlights);
}

// |forward - backward| of the 0.1-weighted filter along every line of a plane, lines
// `count` of them `len` long, sample i of line j at j * lineStep + i * step.
void AddDifferences(const std::vector<float>& v, std::vector<float>& out, int count, int len, size_t lineStep,
                    size_t step)
{
    const float k = 1.0f / 1.1f;
    std::vector<float> back(len);
    for (int j = 0; j < count; ++j)
    {
        const size_t o = j * lineStep;
        float c = v[o + (len - 1) * step];
        for (int i = len - 1; i >= 0; --i)
            back[i] = c = (0.1f * c + v[o + i * step]) * k;
        c = v[o];
        for (int i = 0; i < len; ++i)
        {
            c = (0.1f * c + v[o + i * step]) * k;
            // Results are added into out, so one call along rows and one along columns, into the
            // same or separate planes, accumulate both directions.
            out[o + i * step] += std::fabs(c - back[i]);
        }
    }
}

// The whole stretch transcribed one value at a time: the bytes a run of the engine with
// these settings gives on a fresh input.
std::vector<BYTE> RefLocalContrast(const std::vector<BYTE>& in, int w, int h, const Settings& s)
{
    using gf::planar::kByteToUnit;
    using gf::planar::UnitToByte;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<float> rgb(n * 3), lum(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Input rows are read bottom-up, so plane row 0 is the image's top row. Channels go
            // from B, G, R order into red, green, blue in q[0..2].
            const BYTE* p = &in[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            float* q = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            q[0] = kByteToUnit[p[2]];
            q[1] = kByteToUnit[p[1]];
            q[2] = kByteToUnit[p[0]];
            // These are the 0.299, 0.587, 0.114 luma weights, summed in the written order. The
            // tests compare bytes exactly, and another order of float additions can round
            // differently.
            lum[static_cast<size_t>(y) * w + x] = q[1] * 0.587f + q[0] * 0.299f + q[2] * 0.114f;
        }
    std::vector<float> halo;
    // The halo map is built only when halo reduction is on. Each value is 1 minus the summed row
    // and column differences times the setting, clamped to [0.001, 1]. With halo 2.5, a sum of
    // 0.18 gives 0.55 and a sum of 0.5 gives the floor 0.001.
    if (s.halo > 0)
    {
        halo.assign(n, 0.0f);
        std::vector<float> columns(n, 0.0f);
        AddDifferences(lum, halo, h, w, w, 1);
        AddDifferences(lum, columns, w, h, 1, w);
        for (size_t i = 0; i < n; ++i)
        {
            float v = 1.0f - (halo[i] + columns[i]) * s.halo;
            if (v < 0.001f)
                v = 0.001f;
            // Written as !(v <= 1) so that a NaN also becomes 1.
            if (!(v <= 1.0f))
                v = 1.0f;
            halo[i] = v;
        }
    }
    // Takes the per-pixel minimum or maximum of red, green and blue, then pre-smooths it with the
    // smoothing setting. For NaN-free values, the !(>=) test acts as a plain less-than.
    const auto channelPlane = [&](bool maximum)
    {
        std::vector<float> v(n);
        for (size_t i = 0; i < n; ++i)
        {
            const float* p = &rgb[i * 3];
            float e = p[0];
            for (int c = 1; c < 3; ++c)
                if (maximum ? p[c] > e : !(p[c] >= e))
                    e = p[c];
            v[i] = e;
        }
        RefSmooth(v, w, h, s.smoothing);
        return v;
    };
    std::vector<float> lo, hi;
    // Mode 2 skips the envelope filters. Each envelope is a vertical linear ramp, constant along
    // every row, running from the top band's extreme at row 0 to the bottom band's extreme at row
    // h - 1.
    if (s.mode == 2)
    {
        for (const bool upper : {false, true})
        {
            const std::vector<float> src = channelPlane(upper);
            // The band height is the rounded radius, at least one row and at most the whole
            // height, so on a short image the two bands can overlap or coincide.
            const int band = std::min(h, std::max(1, static_cast<int>(std::round(s.radius))));
            const auto extreme = [&](int y0, int y1)
            {
                float best = upper ? 0.0f : FLT_MAX;
                for (int y = y0; y < y1; ++y)
                    for (int x = 0; x < w; ++x)
                    {
                        const float v = src[static_cast<size_t>(y) * w + x];
                        if (upper ? v > best : v < best)
                            best = v;
                    }
                return best;
            };
            const float top = extreme(0, band), bottom = extreme(h - band, h);
            // The slope is guarded for h == 1, where h - 1 is zero; there both bands are the one
            // row and the ramp is flat. For h = 5, top 0.2 and bottom 0.5, the rows get 0.2,
            // 0.275, 0.35, 0.425 and 0.5.
            const float slope = h > 1 ? (bottom - top) / static_cast<float>(h - 1) : 0.0f;
            std::vector<float>& e = upper ? hi : lo;
            e.resize(n);
            for (int y = 0; y < h; ++y)
                std::fill(e.begin() + static_cast<size_t>(y) * w, e.begin() + static_cast<size_t>(y + 1) * w,
                          slope * static_cast<float>(y) + top);
        }
    }
    else
    {
        // Mode 0 starts both envelopes from the unsmoothed luminance. Any other mode starts from
        // the smoothed channel minimum and maximum.
        lo = s.mode == 0 ? lum : channelPlane(false);
        hi = s.mode == 0 ? lum : channelPlane(true);
        // The filters take half the radius, so a radius setting of 12 gives r = 6, the value the
        // envelope tests pass.
        const float r = s.radius * 0.5f;
        if (s.halo > 0)
        {
            RefHaloEnvelope(lo, halo.data(), w, h, r, false);
            RefHaloEnvelope(hi, halo.data(), w, h, r, true);
        }
        else
        {
            RefPlainEnvelope(lo, w, h, r, false);
            RefPlainEnvelope(hi, w, h, r, true);
        }
    }
    // Strength below 1 sets m = 1 - strength as the narrowest allowed window. A narrower window is
    // widened to exactly m, keeping the ratio of the space below it to the space above it within
    // [0, 1]. For example, L = 0.4, upper 0.5 and m = 0.5 give L = 0.222 and upper 0.722, with
    // both ratios 0.8. At strength 0, m = 1 and every window becomes [0, 1].
    if (s.strength < 1)
    {
        const float m = 1.0f - s.strength;
        for (size_t i = 0; i < n; ++i)
        {
            float L = lo[i];
            const float R = hi[i] - L;
            if (R < m)
            {
                // Here R < m <= 1, so R - 1 is negative and never zero, and L can only move down.
                L = L + (m - R) * L / (R - 1.0f);
                lo[i] = L;
                hi[i] = L + m;
            }
        }
    }
    // Without recovery, each channel is mapped through its window as (value - L) / R.
    if (s.shadows <= 0 && s.highlights <= 0)
    {
        for (size_t i = 0; i < n; ++i)
        {
            const float L = lo[i], R = hi[i] - L;
            // Windows no wider than 1e-6, and NaN widths, are left as they are. R is compared in
            // double because the float nearest 1e-6 is not the double 1e-6, and widths between the
            // two would be sorted differently in float.
            if (!(static_cast<double>(R) > 1e-6))
                continue;
            const float inv = 1.0f / R;
            for (int c = 0; c < 3; ++c)
                rgb[i * 3 + c] = (rgb[i * 3 + c] - L) * inv;
        }
    }
    else
    {
        std::vector<float> rec = lum;
        // The recovery plane is luminance smoothed with the full radius rather than the halved
        // envelope radius, and without the halo map.
        RefSmooth(rec, w, h, s.radius);
        const double lnHalf = std::log(0.5);
        // A highlight setting of 0.5 or more is used as 0.49, which keeps log(0.5 + highlights)
        // below zero. At 0.5 it would be log 1 = 0, and gH would divide by zero.
        const float highlights = s.highlights >= 0.5f ? 0.49f : s.highlights;
        // gL and gH are the gammas that map 0.5 - shadows and 0.5 + highlights to 0.5. Shadows 0.2
        // gives gL = ln 0.5 / ln 0.3, about 0.576; highlights 0.3 gives gH of about 3.106; a
        // setting of 0 gives 1.
        const float gL = static_cast<float>(lnHalf / std::log(static_cast<double>(0.5f - s.shadows)));
        const float gH = static_cast<float>(lnHalf / std::log(static_cast<double>(0.5f + highlights)));
        for (size_t i = 0; i < n; ++i)
        {
            const float L = lo[i], R = hi[i] - L;
            float m = rec[i];
            float* p = &rgb[i * 3];
            // When the window is too narrow, neither the channels nor m are normalised, and the
            // gamma below works on the raw values.
            if (static_cast<double>(R) > 1e-6)
            {
                const float inv = 1.0f / R;
                for (int c = 0; c < 3; ++c)
                    p[c] = (p[c] - L) * inv;
                m = (m - L) * inv;
            }
            // D is the gamma that takes the local mean m to 0.5, clamped into [gL, gH]. With gL
            // 0.576 and gH 3.106, m = 0.1 gives D of about 0.301, raised to 0.576, which
            // brightens. m = 0.9 gives D of about 6.58, lowered to 3.106, which darkens. Channels
            // at or below zero are skipped because their log is undefined.
            if (m > 0 && m < 1)
            {
                const float D = static_cast<float>(lnHalf / static_cast<double>(std::log(m)));
                const float gamma = D <= gL ? gL : (D >= gH ? gH : D);
                for (int c = 0; c < 3; ++c)
                    if (p[c] > 0)
                        p[c] = std::exp(std::log(p[c]) * gamma);
            }
        }
    }
    // Starts from a copy so that alpha is kept, then writes back bottom-up in B, G, R order,
    // undoing the read above.
    std::vector<BYTE> out = in;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* d = &out[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            const float* q = &rgb[(static_cast<size_t>(y) * w + x) * 3];
            d[2] = UnitToByte(q[0]);
            d[1] = UnitToByte(q[1]);
            d[0] = UnitToByte(q[2]);
        }
    return out;
}
} // namespace

TEST(LocalContrast, UniformImageAtFullStrengthIsUnchanged)
{
    // Grey, so that the channel envelopes meet too; a coloured one for the luminance.
    const int w = 9, h = 7;
    for (BYTE b : {90, 40})
    {
        std::vector<BYTE> in(static_cast<size_t>(w) * h * 4);
        for (size_t i = 0; i < in.size(); i += 4)
        {
            in[i] = b;
            in[i + 1] = b == 40 ? 120 : b;
            in[i + 2] = b == 40 ? 200 : b;
            in[i + 3] = static_cast<BYTE>(i);
        }
        // The grey image runs all three envelope modes. The coloured one runs only luminance,
        // whose envelopes stay flat even though its channels differ.
        for (int mode : b == 40 ? std::vector<int>{0} : std::vector<int>{0, 1, 2})
            for (float halo : {0.0f, 3.0f})
            {
                CLocalContrast lc;
                lc.SetMode(mode);
                lc.SetStrength(1.0f);
                lc.SetHaloReduction(halo);
                // Flat envelopes leave a zero-wide window, which the stretch leaves alone. A flat
                // luminance gives no differences, so the halo map is all 1 and changes nothing.
                EXPECT_EQ(Stretch(lc, in, w, h), in) << "mode " << mode << " halo " << halo;
            }
    }
}

TEST(LocalContrast, ZeroStrengthKeepsEveryByteWithinOneLevel)
{
    const int w = 31, h = 17;
    const std::vector<BYTE> in = RandomImage(w, h, 5);
    for (int mode : {0, 1, 2})
    {
        CLocalContrast lc;
        lc.SetMode(mode);
        // At strength 0, every window becomes [0, 1], as in the reference. Only the conversion to
        // unit values and back can then move a byte, here by at most one level.
        lc.SetStrength(0.0f);
        lc.SetRadius(6.0f);
        const std::vector<BYTE> out = Stretch(lc, in, w, h);
        for (size_t i = 0; i < in.size(); ++i)
            ASSERT_LE(std::abs(int(out[i]) - int(in[i])), 1) << "mode " << mode << " at " << i;
    }
}

TEST(LocalContrast, EnvelopesFollowTheFiltersLineByLine)
{
    const int w = 300, h = 37; // more than one column band
    const std::vector<BYTE> in = RandomImage(w, h, 9);
    for (float halo : {0.0f, 2.5f})
    {
        CLocalContrast lc;
        lc.SetMode(1);
        lc.SetPreSmoothing(0.0f);
        lc.SetRadius(12.0f);
        lc.SetStrength(1.0f);
        lc.SetHaloReduction(halo);
        Stretch(lc, in, w, h);
        // The references start from the unsmoothed channel extremes, matching pre-smoothing 0, and
        // use r = 6, half of the radius 12 set above.
        std::vector<float> lo = ChannelExtreme(in, w, h, false), hi = ChannelExtreme(in, w, h, true);
        if (halo > 0)
        {
            ASSERT_FALSE(lc.GetHaloMap().IsEmpty());
            const float* hm = lc.GetHaloMap().GetData();
            // The map must stay inside its clamp [0.001, 1], and on a random image it must fall
            // below 1 somewhere, so the halo path really shapes the envelopes.
            EXPECT_GE(*std::min_element(hm, hm + w * h), 0.001f);
            EXPECT_LE(*std::max_element(hm, hm + w * h), 1.0f);
            EXPECT_LT(*std::min_element(hm, hm + w * h), 1.0f);
            RefHaloEnvelope(lo, hm, w, h, 6.0f, false);
            RefHaloEnvelope(hi, hm, w, h, 6.0f, true);
        }
        else
        {
            RefPlainEnvelope(lo, w, h, 6.0f, false);
            RefPlainEnvelope(hi, w, h, 6.0f, true);
        }
        // Compared exactly: a plane that is right only up to rounding fails.
        EXPECT_EQ(Values(lc.GetLowerEnvelope()), lo) << "halo " << halo;
        EXPECT_EQ(Values(lc.GetUpperEnvelope()), hi) << "halo " << halo;
    }
}

TEST(LocalContrast, SmoothedEnvelopesOnEveryInstructionSetAndWidth)
{
    // Widths below, at and past a vector and a column band, with and without the
    // smoothing before the envelopes.
    struct Case
    {
        int w, h;
        float smoothing;
    };
    const Case cases[] = {{1, 6, 0}, {3, 9, 8}, {4, 4, 0}, {7, 3, 8},    {13, 11, 20},
                          {64, 6, 0}, {65, 7, 8}, {129, 5, 20}, {203, 41, 8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " smoothing " << c.smoothing);
        const std::vector<BYTE> in = RandomImage(c.w, c.h, 17 + c.w);
        // The reference is built once per case, outside the instruction-set loop, so every level
        // must give the same floats.
        std::vector<float> lo = ChannelExtreme(in, c.w, c.h, false), hi = ChannelExtreme(in, c.w, c.h, true);
        RefSmooth(lo, c.w, c.h, c.smoothing);
        RefSmooth(hi, c.w, c.h, c.smoothing);
        RefPlainEnvelope(lo, c.w, c.h, 6.0f, false);
        RefPlainEnvelope(hi, c.w, c.h, 6.0f, true);
        ForEachSimdLevel(
            [&]
            {
                CLocalContrast lc;
                lc.SetMode(1);
                lc.SetPreSmoothing(c.smoothing);
                lc.SetRadius(12.0f);
                lc.SetStrength(1.0f);
                Stretch(lc, in, c.w, c.h);
                EXPECT_EQ(Values(lc.GetLowerEnvelope()), lo);
                EXPECT_EQ(Values(lc.GetUpperEnvelope()), hi);
            });
    }
}

TEST(LocalContrast, SingleRowAndSingleColumnFilterAlongTheirLine)
{
    const int n = 40;
    // The same 40 pixels are later laid out in one column. The test requires filtering along the
    // row and along the column to give the same bytes pixel for pixel, alpha included.
    const std::vector<BYTE> in = RandomImage(n, 1, 3);
    CLocalContrast row, column;
    for (CLocalContrast* lc : {&row, &column})
    {
        lc->SetMode(0);
        lc->SetStrength(1.0f);
    }
    const std::vector<BYTE> outRow = Stretch(row, in, n, 1);
    // The same pixels standing in one column (the buffer is bottom-up).
    std::vector<BYTE> colIn(in.size());
    // Row pixel i goes to buffer row n - 1 - i, which is image row i counted from the top.
    for (int i = 0; i < n; ++i)
        std::copy(&in[i * 4], &in[i * 4 + 4], &colIn[(n - 1 - i) * 4]);
    const std::vector<BYTE> outCol = Stretch(column, colIn, 1, n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(outRow[i * 4 + c], outCol[(n - 1 - i) * 4 + c]) << i;
    // Ensures the run changed something; otherwise the row-versus-column comparison would pass
    // trivially.
    EXPECT_NE(outRow, in);
}

TEST(LocalContrast, RampModeRunsBetweenBandExtremes)
{
    const int w = 4, h = 5;
    std::vector<BYTE> in(static_cast<size_t>(w) * h * 4, 128);
    // Buffer row 0 is the bottom row of the image.
    auto px = [&](int x, int yTop) { return &in[(static_cast<size_t>(h - 1 - yTop) * w + x) * 4]; };
    px(2, 0)[1] = 51;  // top band minimum 0.2
    px(1, 4)[0] = 153; // bottom band: minimum stays 128/255, maximum 0.6 ...
    px(3, 4)[2] = 204; // ... and 0.8
    CLocalContrast lc;
    lc.SetMode(2);
    lc.SetPreSmoothing(0.0f);
    // Radius 1 makes each band a single row. The lower ramp then runs from row 0's minimum,
    // 51/255, to row 4's minimum, 128/255; the upper one runs from 128/255 to 204/255.
    lc.SetRadius(1.0f);
    lc.SetStrength(1.0f);
    Stretch(lc, in, w, h);
    // Each row y of the lower ramp is top + y * (bottom - top) / 4, since h - 1 is 4, and it is
    // the same across the row.
    const float top = static_cast<float>(51 / 255.0), bottom = static_cast<float>(128 / 255.0);
    const float* lo = lc.GetLowerEnvelope().GetData();
    const float* hi = lc.GetUpperEnvelope().GetData();
    for (int y = 0; y < h; ++y)
    {
        EXPECT_EQ(lo[y * w], (bottom - top) / 4.0f * y + top) << y;
        EXPECT_EQ(lo[y * w + 3], lo[y * w]);
    }
    EXPECT_EQ(hi[0], static_cast<float>(128 / 255.0));
    EXPECT_EQ(hi[4 * w], static_cast<float>(204 / 255.0));
}

TEST(LocalContrast, RampModeOnOneRowGivesFiniteResult)
{
    const int w = 12;
    const std::vector<BYTE> in = RandomImage(w, 1, 8);
    CLocalContrast lc;
    lc.SetMode(2);
    lc.SetStrength(1.0f);
    // With one row, h - 1 is zero; the engine's envelopes must still come out finite.
    const std::vector<BYTE> out = Stretch(lc, in, w, 1);
    const float* lo = lc.GetLowerEnvelope().GetData();
    const float* hi = lc.GetUpperEnvelope().GetData();
    ASSERT_NE(lo, nullptr);
    for (int x = 0; x < w; ++x)
    {
        EXPECT_TRUE(std::isfinite(lo[x]));
        EXPECT_TRUE(std::isfinite(hi[x]));
    }
    // Lower and upper are the row's extremes over all channels: one stretch for all.
    int mn = 255, mx = 0;
    for (int i = 0; i < w * 4; ++i)
        if (i % 4 != 3)
        {
            mn = std::min(mn, int(out[i]));
            mx = std::max(mx, int(out[i]));
        }
    // The row's minimum maps to 0 and its maximum to the top. Accepting 254 as well leaves room
    // for the byte conversion.
    EXPECT_EQ(mn, 0);
    EXPECT_GE(mx, 254);
}

TEST(LocalContrast, HaloMapModeWritesBlackOrTheMapAsGrey)
{
    const int w = 6, h = 4;
    const std::vector<BYTE> in = RandomImage(w, h, 11);
    CLocalContrast plain;
    plain.SetMode(3);
    // Mode 3 with halo reduction off writes 0 to every colour byte and leaves alpha as in the
    // input.
    const std::vector<BYTE> out = Stretch(plain, in, w, h);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(out[i], i % 4 == 3 ? in[i] : 0) << i;

    CLocalContrast halo;
    halo.SetMode(3);
    halo.SetHaloReduction(4.0f);
    const std::vector<BYTE> grey = Stretch(halo, in, w, h);
    const float* hm = halo.GetHaloMap().GetData();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const BYTE* p = &grey[(static_cast<size_t>(h - 1 - y) * w + x) * 4];
            // The expected grey is the map value times 255, capped at 255 and truncated rather
            // than rounded by the cast. It is written to all three colour bytes of the flipped
            // buffer row.
            const BYTE expect = static_cast<BYTE>(std::min(255.0, static_cast<double>(hm[y * w + x]) * 255));
            EXPECT_EQ(p[0], expect);
            EXPECT_EQ(p[1], expect);
            EXPECT_EQ(p[2], expect);
        }
}

TEST(LocalContrast, HighlightRecoveryOfHalfIsUsedAsJustBelow)
{
    const int w = 8, h = 8;
    const std::vector<BYTE> in = RandomImage(w, h, 2);
    CLocalContrast a, b;
    a.SetRecovery(0.1f, 0.5f);
    b.SetRecovery(0.1f, 0.49f);
    // A setting of 0.5 must act exactly as 0.49, and the getter must report 0.49 after the run and
    // again after another Process.
    EXPECT_EQ(Stretch(a, in, w, h), Stretch(b, in, w, h));
    EXPECT_EQ(a.GetHighlightRecovery(), 0.49f);
    a.Process();
    EXPECT_EQ(a.GetHighlightRecovery(), 0.49f);
}

TEST(LocalContrast, RecoveryLiftsShadowsAndHoldsBackHighlights)
{
    const int w = 16, h = 16;
    const std::vector<BYTE> in = RandomImage(w, h, 4);
    CLocalContrast none, shadows;
    const std::vector<BYTE> plain = Stretch(none, in, w, h);
    // Shadows 0.3 with highlights 0 gives gL = ln 0.5 / ln 0.2, about 0.431, and gH = 1. The gamma
    // is then at most 1, so a normalised value in [0, 1] can only rise; the one level of slack
    // allows for byte conversion.
    shadows.SetRecovery(0.3f, 0.0f);
    const std::vector<BYTE> lifted = Stretch(shadows, in, w, h);
    long sumPlain = 0, sumLifted = 0;
    for (size_t i = 0; i < in.size(); ++i)
        if (i % 4 != 3)
        {
            sumPlain += plain[i];
            sumLifted += lifted[i];
            EXPECT_GE(int(lifted[i]) + 1, int(plain[i])) << i; // never darker
        }
        else
            EXPECT_EQ(lifted[i], in[i]);
    // Summed over all colour bytes, the lifted image must be brighter in total, not merely no
    // darker.
    EXPECT_GT(sumLifted, sumPlain);
}

TEST(LocalContrast, SecondRunRebuildsOnlyTheRecoveryPlane)
{
    const int w = 20, h = 12;
    const std::vector<BYTE> in = RandomImage(w, h, 6);
    CLocalContrast lc;
    lc.SetHaloReduction(2.0f);
    lc.SetRecovery(0.2f, 0.1f);
    std::vector<BYTE> first = Stretch(lc, in, w, h);
    const std::vector<float> lower = Values(lc.GetLowerEnvelope()), upper = Values(lc.GetUpperEnvelope());
    const std::vector<float> halo = Values(lc.GetHaloMap()), recovery = Values(lc.GetRecoveryPlane());

    // Only the recovery setting changes, so the envelopes and the halo map must come back equal.
    // Process runs again with no new SetInput.
    lc.SetRecovery(0.2f, 0.3f);
    lc.Process();
    // Starts from the first output, so any byte GetResult does not write matches the first run.
    std::vector<BYTE> second = first;
    lc.GetResult(second.data(), w, h);
    EXPECT_EQ(Values(lc.GetLowerEnvelope()), lower);
    EXPECT_EQ(Values(lc.GetUpperEnvelope()), upper);
    EXPECT_EQ(Values(lc.GetHaloMap()), halo);
    // Rebuilt from the luminance of the original input, not of the first result.
    EXPECT_EQ(Values(lc.GetRecoveryPlane()), recovery);
    // The run worked on the first result: a fresh run on the original input differs.
    CLocalContrast fresh;
    fresh.SetHaloReduction(2.0f);
    fresh.SetRecovery(0.2f, 0.3f);
    EXPECT_NE(Stretch(fresh, in, w, h), second);

    // Changing the radius instead rebuilds the envelopes too.
    lc.SetRadius(30.0f);
    lc.Process();
    EXPECT_NE(Values(lc.GetLowerEnvelope()), lower);
}

TEST(LocalContrast, ProgressIsReportedOnlyWithCellAndRedraw)
{
    const std::vector<BYTE> in = RandomImage(4, 4, 1);
    CLocalContrast lc;
    double cell = -1;
    std::vector<double> seen;
    // The callback records the cell's value at each call; a run must report 0.1, 0.3, 0.5, 0.8 and
    // 1.0 in that order.
    lc.SetProgress(&cell, [&] { seen.push_back(cell); });
    Stretch(lc, in, 4, 4);
    EXPECT_EQ(seen, (std::vector<double>{0.1, 0.3, 0.5, 0.8, 1.0}));
    // The same cell is passed with a null callback, and then nothing must be recorded.
    lc.SetProgress(&cell, nullptr);
    seen.clear();
    lc.Process();
    EXPECT_TRUE(seen.empty());
}

TEST(LocalContrast, EmptyInputAndMismatchedResultDoNothing)
{
    CLocalContrast lc;
    // Process before any input, and GetResult after it, must leave the buffer untouched.
    lc.Process();
    std::vector<BYTE> buf(16, 9);
    lc.GetResult(buf.data(), 2, 2);
    EXPECT_EQ(buf, std::vector<BYTE>(16, 9));
    const std::vector<BYTE> in = RandomImage(2, 2, 1);
    lc.SetInput(in.data(), 2, 2);
    lc.Process();
    std::vector<BYTE> other(4 * 6, 9);
    // A result size that differs from the input's, 3 x 2 against 2 x 2, must also leave every byte
    // as it was.
    lc.GetResult(other.data(), 3, 2);
    EXPECT_EQ(other, std::vector<BYTE>(24, 9));
}

TEST(LocalContrast, EveryModeMatchesTheValueByValueFormOnEveryInstructionSetAndThreadCount)
{
    // Widths below, at and past a vector, a block of rows and a column band; heights
    // that leave strips of rows short. The last two are large enough to be split.
    struct Size
    {
        int w, h;
    };
    const Size sizes[] = {{1, 1},   {1, 9},  {2, 5},   {3, 33},  {5, 2},   {7, 40},  {8, 8},
                          {9, 31},  {15, 3}, {16, 17}, {17, 1},  {31, 7},  {33, 34}, {63, 9},
                          {64, 65}, {65, 12}, {70, 37}, {70, 1000}, {257, 300}};
    // mode, smoothing, radius, strength, halo, shadow and highlight recovery
    const Settings settings[] = {
        {0, 0, 12, 1.0f, 0, 0, 0},       {0, 0, 30, 0.5f, 0, 0, 0},      {0, 0, 12, 0.3f, 2.5f, 0, 0},
        {1, 0, 12, 0.6f, 0, 0, 0},       {1, 8, 20, 1.0f, 3, 0, 0},      {1, 0, 16, 0.5f, 0, 0.2f, 0.3f},
        {2, 4, 3, 0.7f, 0, 0, 0},        {0, 0, 10, 0.8f, 1.5f, 0.1f, 0.5f}};
    // Saved so that the thread limit can be restored after each settings row.
    const int allThreads = gf::MaxThreads();
    for (const Size& size : sizes)
    {
        const std::vector<BYTE> in = RampImage(size.w, size.h, 31 + size.w * 7 + size.h);
        for (const Settings& s : settings)
        {
            SCOPED_TRACE(testing::Message() << size.w << " x " << size.h << " mode " << s.mode << " smoothing "
                                            << s.smoothing << " radius " << s.radius << " strength " << s.strength
                                            << " halo " << s.halo << " recovery " << s.shadows << "/"
                                            << s.highlights);
            // The expected bytes are computed once per size and settings; every thread count and
            // instruction set must reproduce them exactly.
            const std::vector<BYTE> expected = RefLocalContrast(in, size.w, size.h, s);
            // Runs one thread and at least four, so that the split work is tried even where the
            // machine allows fewer.
            for (const int threads : {1, std::max(4, allThreads)})
            {
                SCOPED_TRACE(testing::Message() << threads << " threads");
                gf::SetMaxThreadsForTesting(threads);
                ForEachSimdLevel(
                    [&]
                    {
                        CLocalContrast lc;
                        Configure(lc, s);
                        // ASSERT_EQ inside the lambda returns from the lambda only, ending this
                        // level's check at the first mismatch.
                        ASSERT_EQ(Stretch(lc, in, size.w, size.h), expected);
                    });
            }
            gf::SetMaxThreadsForTesting(allThreads);
        }
    }
}

TEST(LocalContrast, WindowsNoWiderThanAMillionthAreLeftAlone)
{
    // One pixel a level brighter on grey: the upper envelope falls off from it by a
    // factor of five per pixel, through windows just above and just below 1e-6, which
    // must be told apart as in double precision.
    const int w = 40, h = 3;
    // The bright pixel sits at the left end, inside, and at the right end of the middle row.
    for (int spot : {0, 13, 39})
    {
        std::vector<BYTE> in(static_cast<size_t>(w) * h * 4, 100);
        BYTE* p = &in[(static_cast<size_t>(1) * w + spot) * 4];
        p[0] = p[1] = p[2] = 101;
        // Mode 0 with radius 2 gives r = 1 and X = 0.25, so the candidate is 0.2 * carried + 0.8 *
        // pixel. The 1/255 excess is about 1.3e-6 five pixels away and 2.5e-7 six pixels away,
        // straddling 1e-6.
        const Settings s = {0, 0, 2, 1.0f, 0, 0, 0};
        const std::vector<BYTE> expected = RefLocalContrast(in, w, h, s);
        ForEachSimdLevel(
            [&]
            {
                CLocalContrast lc;
                Configure(lc, s);
                EXPECT_EQ(Stretch(lc, in, w, h), expected) << "spot " << spot;
                const std::vector<float> lo = Values(lc.GetLowerEnvelope()), hi = Values(lc.GetUpperEnvelope());
                // Counts windows wider than zero but no wider than 1e-6 in double. At least one
                // must exist, or the test would not reach the threshold at all.
                int tiny = 0;
                for (size_t i = 0; i < lo.size(); ++i)
                    tiny += hi[i] - lo[i] > 0 && static_cast<double>(hi[i] - lo[i]) <= 1e-6;
                EXPECT_GT(tiny, 0) << "spot " << spot;
            });
    }
}
