/*
 * Fills the output with grey fractal noise the size of the input and keeps the input's alpha.
 * Process runs two parallel passes over bands of rows. The first writes one raw float into each
 * pixel's own four bytes and records each row's low and high. The second maps every float through
 * the global range, Gain (Contrast), a bias curve (Gray) and Brightness to a grey byte. Perlin and
 * Absolute Perlin use per-column lattice data built once into NoiseColumns and summed by NoiseRow
 * with the vector OctaveRun; Perlin+Perlin uses Fbm and Marble uses Marble, per pixel.
 */
#include "objects/compose/sources/GraphFractalNoise.h"

#include "imaging/SimdLanes.h"
#include "objects/common/PixelLoop.h"
#include "platform/base/Parallel.h"
#include "platform/base/SimdDispatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

GF_REGISTER_NODE(NODE_FRACTALNOISE, CGraphFractalNoise)

namespace
{
// Mode indices, in the order of the first row's labels.
enum
{
    kPerlin,
    kAbsolutePerlin,
    kPerlinPerlin,
    kMarble,
};

// What one octave's noise keeps fixed along a lattice cell of a row.
struct OctaveCell
{
    double g00, g10, g01, g11; // x components of the four corners' gradients
    double y00, y10, y01, y11; // the row's fractions times their y components
    double sy;
    float weight;
};

using gf::algo::VecD;
using gf::algo::VecF4;

// Columns begin..end of one octave added into out (set with the first): the
// arithmetic of CPerlinTables::Noise2, four columns at a time (no fused
// multiply-adds, so every lane rounds as the scalar form does).
template <bool first, bool ridged>
GF_LANE_INLINE void OctaveRun(const OctaveCell* cell, const double* r0, const double* r1, const double* fade,
                              int begin, int end, float* out)
{
    const OctaveCell& c = *cell;
    int j = begin;
    // Memcpy loads and stores need no alignment. For example, begin 0 and end 10 do columns 0-7
    // here and columns 8-9 in the scalar tail.
    for (; j + 4 <= end; j += 4)
    {
        VecD x0, x1, f;
        std::memcpy(&x0, r0 + j, sizeof x0);
        std::memcpy(&x1, r1 + j, sizeof x1);
        std::memcpy(&f, fade + j, sizeof f);
        VecD u = x0 * c.g00 + c.y00, v = x1 * c.g10 + c.y10;
        const VecD a = u + f * (v - u);
        u = x0 * c.g01 + c.y01;
        v = x1 * c.g11 + c.y11;
        const VecD b = u + f * (v - u);
        // a and b blend along x with the column's fade, then blend across y with the row's sy.
        // Ridged folds n to 1 - |n|, as Absolute Perlin does in Fbm.
        VecD n = (a + c.sy * (b - a)) * 1.5;
        if (ridged)
            n = 1.0 - (n < 0 ? -n : n);
        const VecF4 value = __builtin_convertvector(n, VecF4);
        VecF4 sum = {0, 0, 0, 0};
        // The first octave writes without reading, so stale bytes in the row are simply
        // overwritten.
        if (!first)
            std::memcpy(&sum, out + j, sizeof sum);
        sum = sum + value * c.weight;
        std::memcpy(out + j, &sum, sizeof sum);
    }
    for (; j < end; ++j)
    {
        double u = r0[j] * c.g00 + c.y00, v = r1[j] * c.g10 + c.y10;
        const double a = u + fade[j] * (v - u);
        u = r0[j] * c.g01 + c.y01;
        v = r1[j] * c.g11 + c.y11;
        const double b = u + fade[j] * (v - u);
        const double n = (a + c.sy * (b - a)) * 1.5;
        const float value = ridged ? static_cast<float>(1.0 - std::fabs(n)) : static_cast<float>(n);
        out[j] = (first ? 0.0f : out[j]) + value * c.weight;
    }
}

template <bool first, bool ridged>
void RunOctave(const OctaveCell& cell, const double* r0, const double* r1, const double* fade, int begin,
               int end, float* out)
{
    // Each first/ridged combination is its own instantiation, so those branches are settled at
    // compile time.
    gf::LaneKernel<&OctaveRun<first, ridged>>::Run(&cell, r0, r1, fade, begin, end, out);
}
} // namespace

namespace
{
constexpr NodeFrame kFractalNoiseFrame{
    .category = CATEGORY_BUILDINGBLOCK, .inputs = 0, .width = 60, .box = 0x000000};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kFractalNoiseRows[] = {
    {u"Perlin|Absolute Perlin|Perlin+Perlin|Marble", TYPE_ONEOFMANY, 1, 0, 3},
    {u"Scale", TYPE_SLIDER, 100, 1, 200},
    {u"Brightness", TYPE_SLIDER, 100, 1, 200},
    {u"Contrast", TYPE_SLIDER, 50, 0, 100},
    {u"Gray", TYPE_SLIDER, 50, 0, 100},
    {u"Sharpness", TYPE_SLIDER, 100, 0, 200},
    {u"Fractal Variant", TYPE_SLIDER, 200, 0, 400},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphFractalNoise::CGraphFractalNoise()
    : CGraphNode(u"Noise (Fractal)", u"Generates various fractal noises", u"fractal")
{
    ApplyFrame(*this, kFractalNoiseFrame);
    AddRows(*this, kFractalNoiseRows);
    InitPerlinTables();
}

void CGraphFractalNoise::ResetParams()
{
    // The sliders return to their declared defaults, while Mode becomes Perlin (0) rather than its
    // declared 1.
    ResetToDefaults(*this, kFractalNoiseRows,
                    {kRowScale, kRowBrightness, kRowContrast, kRowGray, kRowSharpness, kRowVariant});
    // Not the declared default:
    ResetRows(*this, {{kRowMode, 0}});
}

int CGraphFractalNoise::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, kRowReset);
}

void CGraphFractalNoise::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Noise", u"Fractal Noise", dc, sx, sy, selectedId, z);
}

float CGraphFractalNoise::Fbm(float x, float y) const
{
    // The offsets 371 and 529 match those Process adds on the separable path, so both paths sample
    // the same positions. Each octave scales the coordinates by m_fLacunarity and the sample by
    // m_fWeights[k], both set by Process beforehand.
    float xs = x + 371.0f, ys = y + 529.0f, sum = 0;
    for (int k = 0; k < m_nOctaves; ++k)
    {
        float v;
        if (m_nMode == kPerlin)
            v = static_cast<float>(m_Perlin.Noise2(xs, ys));
        else if (m_nMode == kAbsolutePerlin)
            v = static_cast<float>(1.0 - std::fabs(m_Perlin.Noise2(xs, ys)));
        else
        {
            // Perlin+Perlin shifts the sample point by two further noise lookups, each scaled by
            // 10 and taken half a unit off along one axis.
            const float wy = ys + static_cast<float>(10.0 * m_Perlin.Noise2(xs, ys + 0.5));
            const float wx = xs + static_cast<float>(10.0 * m_Perlin.Noise2(xs + 0.5, ys));
            v = static_cast<float>(m_Perlin.Noise2(wx, wy));
        }
        sum += v * m_fWeights[k];
        xs *= m_fLacunarity;
        ys *= m_fLacunarity;
    }
    return sum;
}

float CGraphFractalNoise::Marble(const CPerlinTables& perlin, float x, float y, float k)
{
    // Process passes m_fLacunarity as k, so Fractal Variant scales the noise's effect here. h and
    // l are fabs of sines and lie in 0..1, which keeps the pow calls defined.
    const float e = static_cast<float>(std::fabs(perlin.Noise2(x, y))) * k;
    const float h =
        static_cast<float>(std::fabs(std::sin(std::sin(static_cast<double>(8 * e + 7 * x + 3 * y)))));
    const float l = static_cast<float>(std::fabs(std::sin(static_cast<double>(40 * e))));
    const float m = 0.15f * l + 0.85f;
    const float o = 0.5f * std::pow(h, 0.3f);
    const float q = std::pow((h + 1) * 0.5f, 0.6f);
    const float t = q * (0.6f * l + 0.3f);
    const float u = q * (0.2f * l + 0.8f);
    return std::max(t, u) * m * o + (0.5f * t + 0.35f * u) * 2 * o + (0.25f * t + 0.35f * u) * 2 * o;
}

float CGraphFractalNoise::Gain(float t, float k)
{
    // With k = 0.5 the factor is 0, so c = 0 and both branches return t. With k = 0.25 it is 2: t
    // = 0.25 gives c = 1 and 0.125, and t = 0.75 gives c = -1 and 0.875, pushing values away from
    // the middle.
    const float c = (1 - 2 * t) * (1 / k - 2);
    if (t < 0.5f)
    {
        if (c == -1)
            return 1;
        const float r = t / (c + 1);
        return r >= 1 ? 0 : r;
    }
    if (c == 1)
        return 0;
    return (c - t) / (c - 1);
}

void CGraphFractalNoise::NoiseRow(const NoiseColumns& columns, const CPerlinTables::Axis* rows,
                                  float* out) const
{
    const CPerlinTables& t = m_Perlin;
    for (int k = 0; k < m_nOctaves; ++k)
    {
        // Noise2 of CPerlinTables with what stays the same along a lattice cell
        // (the four gradients and the row's products) taken out of the loop.
        const CPerlinTables::Axis& ay = rows[k];
        const float weight = m_fWeights[k];
        const double* r0 = columns.r0[k].data();
        const double* r1 = columns.r1[k].data();
        const double* fade = columns.s[k].data();
        const double sy = ay.s;
        const bool ridged = m_nMode == kAbsolutePerlin;
        // A run's corner values depend only on its own and the row's lattice indices, so they are
        // looked up once per run rather than once per column.
        for (const NoiseColumns::Run& run : columns.runs[k])
        {
            const int i = t.p[run.b0], jj = t.p[run.b1];
            const int b00 = t.p[i + ay.b0], b10 = t.p[jj + ay.b0], b01 = t.p[i + ay.b1],
                      b11 = t.p[jj + ay.b1];
            const double g00 = t.g2[b00][0], g10 = t.g2[b10][0], g01 = t.g2[b01][0], g11 = t.g2[b11][0];
            const double y00 = ay.r0 * t.g2[b00][1], y10 = ay.r0 * t.g2[b10][1];
            const double y01 = ay.r1 * t.g2[b01][1], y11 = ay.r1 * t.g2[b11][1];
            const OctaveCell cell{g00, g10, g01, g11, y00, y10, y01, y11, sy, weight};
            // Octave 0 sets out and later octaves add to it, so the row needs no clearing first.
            if (k == 0)
                ridged ? RunOctave<true, true>(cell, r0, r1, fade, run.begin, run.end, out)
                       : RunOctave<true, false>(cell, r0, r1, fade, run.begin, run.end, out);
            else
                ridged ? RunOctave<false, true>(cell, r0, r1, fade, run.begin, run.end, out)
                       : RunOctave<false, false>(cell, r0, r1, fade, run.begin, run.end, out);
        }
    }
}

// Transposes the axes (column j, octave k at j * octaves + k) into per-octave arrays. It also cuts
// each octave into runs of neighbouring columns sharing b0, and a run keeps its first column's b1.
// For example, if columns 0-5 share one b0 and columns 6-9 another, the runs are [0,6) and [6,10).
void CGraphFractalNoise::NoiseColumns::Build(const std::vector<CPerlinTables::Axis>& axes, int w, int octaves)
{
    for (int k = 0; k < octaves; ++k)
    {
        r0[k].resize(w);
        r1[k].resize(w);
        s[k].resize(w);
        runs[k].clear();
        for (int j = 0; j < w; ++j)
        {
            const CPerlinTables::Axis& a = axes[static_cast<size_t>(j) * octaves + k];
            r0[k][j] = a.r0;
            r1[k][j] = a.r1;
            s[k][j] = a.s;
            if (runs[k].empty() || runs[k].back().b0 != a.b0)
                runs[k].push_back({j, j + 1, a.b0, a.b1});
            else
                runs[k].back().end = j + 1;
        }
    }
}

int CGraphFractalNoise::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    // Every byte of the output is written below: B, G, R from the noise, alpha
    // from the input.
    const int w = input->GetWidth(), h = input->GetHeight();
    // At the same size the pixels are reused and only the cache is dropped, since every byte is
    // rewritten below.
    if (m_bmpOutput.IsValid() && m_bmpOutput.GetWidth() == w && m_bmpOutput.GetHeight() == h)
        m_bmpOutput.DropCache();
    else
        m_bmpOutput.Create(w, h);
    m_bmpOutput.CopyColorTags(input);
    m_nMode = static_cast<int>(GetParamValue(kRowMode));
    // s is the noise period in pixels: column j and row i are sampled at j / s and i / s.
    const double s = std::max(1.5, GetParamValue(kRowScale) * m_Size.m_dScale);
    const double brightness = GetParamValue(kRowBrightness) / 100;
    // Contrast 0 gives k = 1; Contrast 100 would give 0 and is floored at 0.01 because Gain
    // divides by k.
    const float k = std::max(0.01f, static_cast<float>(1 - GetParamValue(kRowContrast) / 100));
    const double gray = GetParamValue(kRowGray) / 100;
    const double hExp = 2 - GetParamValue(kRowSharpness) / 100;
    m_fLacunarity = std::max(0.25f, static_cast<float>(GetParamValue(kRowVariant) / 100));
    // The defaults (Sharpness 100, Fractal Variant 200) give hExp 1 and lacunarity 2, so the
    // weights are 1, 0.5, 0.25 and so on. Sharpness 0 gives hExp 2 and weights 1, 0.25, 0.0625.
    float f = 1;
    for (float& weight : m_fWeights)
    {
        weight = static_cast<float>(std::pow(f, -hExp));
        f *= m_fLacunarity;
    }

    // The raw values are kept in the output's own pixels, one float in each
    // pixel's four bytes, until they are shaped into grey; alpha is then taken
    // from the input again.
    static_assert(sizeof(float) == 4);
    float* values = reinterpret_cast<float*>(m_bmpOutput.GetBits());
    const int bands = gf::BandsFor(h, 4, double(w) * h, 1e4);
    // Each row has its own low/high slot, so bands never write the same slot; the global range is
    // reduced after the pass.
    std::vector<float> rowLo(h), rowHi(h);
    const double inv = 1 / s;
    // Modes 0 and 1 sample the noise at x' and y' that depend on the column or the
    // row alone: their lattice axes are found once per column and row.
    const bool separable = m_nMode == kPerlin || m_nMode == kAbsolutePerlin;
    NoiseColumns columns;
    if (separable)
    {
        std::vector<CPerlinTables::Axis> axes;
        axes.reserve(static_cast<size_t>(w) * m_nOctaves);
        for (int j = 0; j < w; ++j)
        {
            // Uses the same float arithmetic as Fbm, so column coordinates match the per-pixel
            // path exactly.
            float xs = static_cast<float>(j * inv) + 371.0f;
            for (int k = 0; k < m_nOctaves; ++k, xs *= m_fLacunarity)
                axes.emplace_back(xs);
        }
        columns.Build(axes, w, m_nOctaves);
    }
    gf::ParallelFor(h, bands,
                    [&](int y0, int y1)
                    {
                        for (int i = y0; i < y1; ++i)
                        {
                            // Starting both at 0 makes the range always include 0.
                            float lo = 0, hi = 0;
                            float* row = values + static_cast<size_t>(i) * w;
                            const float y = static_cast<float>(i * inv);
                            if (separable)
                            {
                                std::vector<CPerlinTables::Axis> rows;
                                float ys = y + 529.0f;
                                for (int k = 0; k < m_nOctaves; ++k, ys *= m_fLacunarity)
                                    rows.emplace_back(ys);
                                NoiseRow(columns, rows.data(), row);
                                for (int j = 0; j < w; ++j)
                                {
                                    lo = std::min(lo, row[j]);
                                    hi = std::max(hi, row[j]);
                                }
                            }
                            else
                                for (int j = 0; j < w; ++j)
                                {
                                    const float x = static_cast<float>(j * inv);
                                    const float v = m_nMode == kMarble ? Marble(m_Perlin, x, y, m_fLacunarity)
                                                                       : Fbm(x, y);
                                    row[j] = v;
                                    lo = std::min(lo, v);
                                    hi = std::max(hi, v);
                                }
                            rowLo[i] = lo;
                            rowHi[i] = hi;
                        }
                    });
    const float lo = *std::min_element(rowLo.begin(), rowLo.end());
    float hi = *std::max_element(rowHi.begin(), rowHi.end());
    // A flat field would divide by zero here. Widening hi instead makes every t 0, so the image
    // comes out black.
    if (hi == lo)
        hi = lo + 0.1f;
    const float scale = 1 / (hi - lo);
    // Gray 50 gives bias 0 and d = 1. Gray 25 gives bias 2, so t = 0.5 becomes 0.25. Gray 100
    // gives d = t, so any t > 0 becomes 1, and t = 0 is kept by the d != 0 check.
    const double bias = 1 / gray - 2;
    const bool neutral = k == 0.5f && bias == 0;
    BYTE* out = m_bmpOutput.GetBits();
    const BYTE* alpha = input->GetBits() + 3;
    gf::ParallelFor(h, bands,
                    [&](int y0, int y1)
                    {
                        for (size_t n = static_cast<size_t>(y0) * w; n < static_cast<size_t>(y1) * w; ++n)
                        {
                            // values[n] occupies pixel n's four bytes, so it is read into t before
                            // p overwrites them.
                            float t = (values[n] - lo) * scale;
                            // At the neutral Contrast and Gray both shapings give t back exactly.
                            if (!neutral)
                            {
                                t = Gain(t, k);
                                const double d = (1 - t) * bias + 1;
                                if (d != 0)
                                    t = static_cast<float>(t / d);
                            }
                            const BYTE v = tone::TruncToByte(t * brightness * 255);
                            BYTE* p = out + n * 4;
                            p[0] = p[1] = p[2] = v;
                            // The input has the output's size, since w and h were taken from it.
                            p[3] = alpha[n * 4];
                        }
                    });
    return 1;
}
