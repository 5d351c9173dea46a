/*
 * Generates a grey noise image with no input. Process reads the sliders into m_nMode,
 * m_fLacunarity and the octave weights. It then fills a float buffer in parallel row bands with
 * Fbm or Marble, keeping each row's minimum and maximum. A second parallel pass normalises every
 * value by the overall range, reshapes it with Gain and the gray bias, and writes it to the B, G
 * and R bytes. Fbm reads those members, so they must be set before the first pass.
 */
#include "objects/compose/GraphFractalNoise.h"

#include "platform/base/Parallel.h"

#include <algorithm>
#include <cmath>
#include <vector>

GF_REGISTER_NODE(NODE_FRACTALNOISE, CGraphFractalNoise)

namespace
{
// Row indices in the order the constructor adds its parameters; GetParamValue and OnButton address
// rows by these.
enum
{
    kRowMode,
    kRowScale,
    kRowBrightness,
    kRowContrast,
    kRowGray,
    kRowSharpness,
    kRowVariant,
    kRowReset,
};

// Values of the mode row, in the order of its label. Process sends kMarble to Marble, and Fbm
// treats every other mode past kAbsolutePerlin as domain-warped noise.
enum
{
    kPerlin,
    kAbsolutePerlin,
    kPerlinPerlin,
    kMarble,
};

// Truncation to a byte; not-a-number gives 0.
inline BYTE ToByte(double v)
{
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<BYTE>(static_cast<int>(v));
}
} // namespace

CGraphFractalNoise::CGraphFractalNoise()
    : CGraphNode(u"Noise (Fractal)", u"Generates various fractal noises", u"fractal")
{
    SetCategory(CATEGORY_BUILDINGBLOCK);
    SetNumInputs(0);
    SetNumOutputs(1);
    m_nWidth = 60;
    m_nHeight = 50;
    m_clrBox = 0x000000;
    m_clrText = 0x828282;
    AddParameter(u"Perlin|Absolute Perlin|Perlin+Perlin|Marble", 1, 0, 3, TYPE_ONEOFMANY);
    AddParameter(u"Scale", 100, 1, 200, TYPE_SLIDER);
    AddParameter(u"Brightness", 100, 1, 200, TYPE_SLIDER);
    AddParameter(u"Contrast", 50, 0, 100, TYPE_SLIDER);
    AddParameter(u"Gray", 50, 0, 100, TYPE_SLIDER);
    AddParameter(u"Sharpness", 100, 0, 200, TYPE_SLIDER);
    AddParameter(u"Fractal Variant", 200, 0, 400, TYPE_SLIDER);
    AddParameter(u"Reset", 0, 0, 1, TYPE_PUSHBUTTON);
    InitPerlinTables();
}

void CGraphFractalNoise::ResetParams()
{
    ResetRows(*this, {{0, 0}, {1, 100}, {2, 100}, {3, 50}, {4, 50}, {5, 100}, {6, 200}});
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
    // The offsets keep the image corner away from the noise origin, which scaling by the
    // lacunarity each octave would otherwise leave fixed at every octave.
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
            // Domain warp: each coordinate is pushed by ten times another noise sample taken half
            // a unit aside, and the noise is read at the pushed point.
            const float wy = ys + static_cast<float>(10.0 * m_Perlin.Noise2(xs, ys + 0.5));
            const float wx = xs + static_cast<float>(10.0 * m_Perlin.Noise2(xs + 0.5, ys));
            v = static_cast<float>(m_Perlin.Noise2(wx, wy));
        }
        // With lacunarity 2, octave k samples at 2^k times the base frequency and adds its sample
        // times m_fWeights[k].
        sum += v * m_fWeights[k];
        xs *= m_fLacunarity;
        ys *= m_fLacunarity;
    }
    return sum;
}

float CGraphFractalNoise::Marble(const CPerlinTables& perlin, float x, float y, float k)
{
    const float e = static_cast<float>(std::fabs(perlin.Noise2(x, y))) * k;
    const float h = static_cast<float>(std::fabs(std::sin(std::sin(static_cast<double>(8 * e + 7 * x + 3 * y)))));
    const float l = static_cast<float>(std::fabs(std::sin(static_cast<double>(40 * e))));
    const float m = 0.15f * l + 0.85f;
    const float o = 0.5f * std::pow(h, 0.3f);
    const float q = std::pow((h + 1) * 0.5f, 0.6f);
    const float t = q * (0.6f * l + 0.3f);
    const float u = q * (0.2f * l + 0.8f);
    return std::max(t, u) * m * o + (0.5f * t + 0.35f * u) * 2 * o + (0.25f * t + 0.35f * u) * 2 * o;
}

// An S-curve on t in 0..1 set by k. Contrast 50 gives k = 0.5, so c = 0 and t is unchanged. With k
// = 0.25, t = 0.25 maps to 0.125 and t = 0.75 maps to (-1 - 0.75) / (-2) = 0.875.
float CGraphFractalNoise::Gain(float t, float k)
{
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

int CGraphFractalNoise::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int w = m_bmpOutput.GetWidth(), h = m_bmpOutput.GetHeight();
    m_nMode = static_cast<int>(GetParamValue(kRowMode));
    // s is pixels per noise unit (x = j / s), times the scale stored from size info, and held at
    // 1.5 or more.
    const double s = std::max(1.5, GetParamValue(kRowScale) * m_Size.m_dScale);
    const double brightness = GetParamValue(kRowBrightness) / 100;
    const float k = std::max(0.01f, static_cast<float>(1 - GetParamValue(kRowContrast) / 100));
    const double gray = GetParamValue(kRowGray) / 100;
    // Sharpness 100 gives exponent 1, so with lacunarity 2 the weights are 1, 0.5, 0.25, 0.125,
    // 0.0625; sharpness 0 gives exponent 2 and a faster falloff.
    const double hExp = 2 - GetParamValue(kRowSharpness) / 100;
    m_fLacunarity = std::max(0.25f, static_cast<float>(GetParamValue(kRowVariant) / 100));
    float f = 1;
    for (float& weight : m_fWeights)
    {
        weight = static_cast<float>(std::pow(f, -hExp));
        f *= m_fLacunarity;
    }

    std::vector<float> values(static_cast<size_t>(w) * h);
    const int bands = gf::BandsFor(h, 4, double(w) * h, 1e4);
    // One minimum and maximum per row, so bands write only their own slots; they are combined
    // after the pass.
    std::vector<float> rowLo(h), rowHi(h);
    const double inv = 1 / s;
    gf::ParallelFor(h, bands,
                    [&](int y0, int y1)
                    {
                        for (int i = y0; i < y1; ++i)
                        {
                            // Both start at 0, so the range always includes 0; Marble, never
                            // negative, therefore normalises from 0.
                            float lo = 0, hi = 0;
                            float* row = values.data() + static_cast<size_t>(i) * w;
                            const float y = static_cast<float>(i * inv);
                            for (int j = 0; j < w; ++j)
                            {
                                const float x = static_cast<float>(j * inv);
                                const float v = m_nMode == kMarble ? Marble(m_Perlin, x, y, m_fLacunarity) : Fbm(x, y);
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
    // A flat image would make the scale infinite; widening the range maps every value to 0.
    if (hi == lo)
        hi = lo + 0.1f;
    const float scale = 1 / (hi - lo);
    // Gray 50 gives bias 0 and d = 1, leaving t alone; gray 25 gives bias 2, so t = 0.5 becomes
    // 0.5 / 2 = 0.25.
    const double bias = 1 / gray - 2;
    BYTE* out = m_bmpOutput.GetBits();
    gf::ParallelFor(h, bands,
                    [&](int y0, int y1)
                    {
                        for (size_t n = static_cast<size_t>(y0) * w; n < static_cast<size_t>(y1) * w; ++n)
                        {
                            float t = Gain((values[n] - lo) * scale, k);
                            const double d = (1 - t) * bias + 1;
                            if (d != 0)
                                t = static_cast<float>(t / d);
                            const BYTE v = ToByte(t * brightness * 255);
                            BYTE* p = out + n * 4;
                            p[0] = p[1] = p[2] = v;
                        }
                    });
    return 1;
}
