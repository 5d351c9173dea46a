// Procedural patterns and fields: Noise (Fractal), Mosaic, Neural Pattern, Shape
// Burst, the Turbulence objects, Polar Coordinates, Little Planet, Distance Field and
// Gradient Mask.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/adjust/patterns/GraphFur.h"
#include "objects/adjust/stylise/GraphMosaic.h"
#include "objects/adjust/filters/GraphSegmentation.h"
#include "objects/adjust/filters/GraphShapeBurst.h"
#include "objects/adjust/patterns/GraphTurbulence.h"
#include "objects/adjust/patterns/GraphTurbulence2.h"
#include "objects/compose/math/GraphDistance.h"
#include "objects/compose/sources/GraphFractalNoise.h"
#include "objects/compose/sources/GraphGenerator.h"
#include "objects/compose/sources/GraphGradient.h"
#include "objects/compose/sources/GraphGradient2.h"
#include "objects/compose/geometry/GraphLittlePlanet.h"
#include "objects/compose/sources/GraphNoise.h"
#include "objects/compose/geometry/GraphPolar.h"
#include "platform/base/Rand.h"
#include "platform/base/Simd.h"
#include "platform/base/ThreadPool.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace objtest;
using namespace filtertest;

namespace
{
// These entries keep every default: one input, a successful run and the template's failure
// messages. Only the factory's type id and the class are checked against the table.
const ObjectEntry kPatternObjects[] = {
    {.type = NODE_FRACTALNOISE, .isClass = IsA<CGraphFractalNoise>},
    {.type = NODE_MOSAIC, .isClass = IsA<CGraphMosaic>},
    {.type = NODE_FUR, .isClass = IsA<CGraphFur>},
    {.type = NODE_SEGMENTATION, .isClass = IsA<CGraphSegmentation>},
    {.type = NODE_SHAPEBURST, .isClass = IsA<CGraphShapeBurst>},
    {.type = NODE_TURBULENCE, .isClass = IsA<CGraphTurbulence>},
    {.type = NODE_TURBULENCE2, .isClass = IsA<CGraphTurbulence2>},
    {.type = NODE_GENERATOR, .isClass = IsA<CGraphGenerator>},
    {.type = NODE_NOISE, .isClass = IsA<CGraphNoise>},
    {.type = NODE_GRADIENT, .isClass = IsA<CGraphGradient>},
    {.type = NODE_POLAR, .isClass = IsA<CGraphPolar>},
    {.type = NODE_LITTLEPLANET, .isClass = IsA<CGraphLittlePlanet>},
    {.type = NODE_DISTANCE, .isClass = IsA<CGraphDistance>},
    {.type = NODE_GRADIENT2, .isClass = IsA<CGraphGradient2>},
};

TEST(PatternObjects, PassTheHarness)
{
    CheckObjects(kPatternObjects);
}

// Runs Main Image -> object -> Output twice with the rows set as given (the
// Main Image on both inputs of a two-input object); both runs must give the
// same pixels.
void ExpectRepeatableRuns(int type, std::initializer_list<std::pair<int, double>> rows)
{
    CGraphMaster flow;
    // The odd size 61 x 43 exposes errors in row stride or vector tails that an even size could
    // hide.
    SetTestMainImage(flow, 61, 43);
    CGraphNode* node = flow.CreateNode(type, 1);
    ASSERT_NE(node, nullptr);
    flow.AddNode(node);
    // Each pair is a row index and a value. OnParamChanged follows each set, so objects that
    // derive state from a row change see the value as they would after an edit.
    for (const auto& [row, value] : rows)
    {
        node->SetParamValue(row, value);
        node->OnParamChanged(row);
    }
    // An object without inputs is left unlinked and feeds the Output alone.
    if (node->m_nInputs >= 1)
        node->m_nInput1 = flow.m_nMainImageID;
    if (node->m_nInputs >= 2)
        node->m_nInput2 = flow.m_nMainImageID;
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    std::vector<BYTE> first;
    for (int run = 0; run < 2; ++run)
    {
        flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        RunAndWait(flow, false);
        // On failure, the object's own error text is printed.
        ASSERT_TRUE(node->m_bOutputValid) << node->m_strError.ToUtf8();
        if (run == 0)
        {
            first = Pixels(node->m_bmpOutput);
            // Freeing the bitmap ensures the second run's pixels are newly made, rather than left
            // over from the first run and compared with themselves.
            node->m_bmpOutput.Free(); // the second run must make it again
        }
        else
            EXPECT_EQ(Pixels(node->m_bmpOutput), first) << "type id " << type;
    }
}

TEST(PatternObjects, RepeatTheirPicturesRunAfterRun)
{
    // Each call runs one object twice with its listed row settings. Some objects appear twice,
    // with different settings.
    ExpectRepeatableRuns(NODE_FRACTALNOISE, {{0, 3}});
    ExpectRepeatableRuns(NODE_MOSAIC, {{0, 6}, {2, 3}});
    ExpectRepeatableRuns(NODE_MOSAIC, {{0, 0}, {2, 4}, {3, 60}});
    ExpectRepeatableRuns(NODE_FUR, {{4, 1}, {1, 3}});
    ExpectRepeatableRuns(NODE_SEGMENTATION, {{0, 2}, {4, 70}, {1, 1}});
    ExpectRepeatableRuns(NODE_SEGMENTATION, {{3, 1}});
    ExpectRepeatableRuns(NODE_SHAPEBURST, {});
    ExpectRepeatableRuns(NODE_TURBULENCE, {});
    ExpectRepeatableRuns(NODE_TURBULENCE2, {{2, 0}});
    ExpectRepeatableRuns(NODE_GENERATOR, {{0, 3}});
    ExpectRepeatableRuns(NODE_NOISE, {{0, 4}});
    ExpectRepeatableRuns(NODE_NOISE, {{0, 1}});
    ExpectRepeatableRuns(NODE_GRADIENT, {{0, 3}, {1, 30}});
    ExpectRepeatableRuns(NODE_POLAR, {{0, 1}});
    ExpectRepeatableRuns(NODE_LITTLEPLANET, {{4, 0}});
    ExpectRepeatableRuns(NODE_DISTANCE, {{2, 1}});
    ExpectRepeatableRuns(NODE_GRADIENT2, {{0, 2}});
}

// Runs fn on a new thread, whose generator starts at seed 1.
void OnFreshThread(const std::function<void()>& fn)
{
    // The generator is per thread, so objects made here start from seed 1, however many draws
    // earlier tests made on the main thread. The join waits until fn has finished.
    std::thread t(fn);
    t.join();
}

// The gradient-noise tables written out plainly from their definition.
struct PlainTables
{
    // p holds a permutation of 0 to 255 followed by a copy of its first 258 entries, 514 in all.
    // The gradient tables g1, g2 and g3 are copied the same way.
    int p[514];
    double g1[514], g2[514][2], g3[514][3];

    PlainTables()
    {
        // Seed 1 matches the generator's start on a fresh thread.
        uint32_t x = 1;
        auto next = [&]
        {
            // A linear congruential step. The value returned keeps bits 16 to 30, so it lies in 0
            // to 32767.
            x = x * 214013u + 2531011u;
            return static_cast<int>((x >> 16) & 0x7FFF);
        };
        // next() % 512 lies in 0 to 511. Shifted by -256 and divided by 256, this gives -1 up to
        // 255/256, which is why g1 is checked as [-1, 1).
        auto value = [&] { return static_cast<double>((next() % 512) - 256) / 256; };
        // Each i takes six draws in a fixed order (g1, two for g2, three for g3). The tables only
        // match the object's if this order is the same.
        for (int i = 0; i < 256; ++i)
        {
            p[i] = i;
            g1[i] = value();
            g2[i][0] = value();
            g2[i][1] = value();
            const double l2 = std::sqrt(g2[i][0] * g2[i][0] + g2[i][1] * g2[i][1]);
            g2[i][0] = g2[i][0] / l2;
            g2[i][1] = g2[i][1] / l2;
            g3[i][0] = value();
            g3[i][1] = value();
            g3[i][2] = value();
            const double l3 = 1 / std::sqrt(g3[i][0] * g3[i][0] + g3[i][1] * g3[i][1] + g3[i][2] * g3[i][2]);
            g3[i][0] = g3[i][0] * l3;
            g3[i][1] = g3[i][1] * l3;
            g3[i][2] = g3[i][2] * l3;
        }
        // The shuffle walks down from 255 and swaps each entry with any j in 0 to 255, not just j
        // <= i. The result is still a permutation, but only this exact sequence of swaps matches
        // the object's.
        for (int i = 255; i >= 0; --i)
        {
            const int k = p[i];
            const int j = next() % 256;
            p[i] = p[j];
            p[j] = k;
        }
        // The copy lets p[i + by0] and p[i + by1] be read without wrapping: i and by are at most
        // 255, so the index is at most 510.
        for (int i = 0; i < 258; ++i)
        {
            p[256 + i] = p[i];
            g1[256 + i] = g1[i];
            g2[256 + i][0] = g2[i][0];
            g2[256 + i][1] = g2[i][1];
            g3[256 + i][0] = g3[i][0];
            g3[256 + i][1] = g3[i][1];
            g3[256 + i][2] = g3[i][2];
        }
    }

    double Noise2(double x, double y) const
    {
        // The offset of 4096 keeps inputs down to -4096 positive, so the int cast truncates like a
        // floor. For example, y = -2.125 gives 4093.875, so by0 = 4093 & 255 = 253 and ry0 =
        // 0.875.
        const double tx = x + 4096, ty = y + 4096;
        // Adding 1 wraps 255 to 0, so the lattice repeats every 256 units.
        const int bx0 = static_cast<int>(tx) & 255, bx1 = (bx0 + 1) & 255;
        const int by0 = static_cast<int>(ty) & 255, by1 = (by0 + 1) & 255;
        const double rx0 = tx - static_cast<int>(tx), rx1 = rx0 - 1;
        const double ry0 = ty - static_cast<int>(ty), ry1 = ry0 - 1;
        const int i = p[bx0], j = p[bx1];
        const int b00 = p[i + by0], b10 = p[j + by0], b01 = p[i + by1], b11 = p[j + by1];
        // The smoothstep 3r² - 2r³ makes the blend's slope zero at the lattice points.
        const double sx = rx0 * rx0 * (3 - 2 * rx0), sy = ry0 * ry0 * (3 - 2 * ry0);
        // The dot product of the offset (rx, ry) from a corner with that corner's unit gradient.
        auto d = [&](int b, double rx, double ry) { return rx * g2[b][0] + ry * g2[b][1]; };
        // a blends the two lower corners along x, and b blends the two upper ones. The final line
        // blends a and b along y, and the result is scaled by 1.5.
        const double a = d(b00, rx0, ry0) + sx * (d(b10, rx1, ry0) - d(b00, rx0, ry0));
        const double b = d(b01, rx0, ry1) + sx * (d(b11, rx1, ry1) - d(b01, rx0, ry1));
        return (a + sy * (b - a)) * 1.5;
    }
};

TEST(PerlinTables, MatchTheirDefinitionOnAFreshThread)
{
    OnFreshThread(
        [&]
        {
            // The plain tables draw from this thread's generator first. The object made next
            // therefore only matches if construction seeds or reuses tables rather than drawing
            // after them.
            const PlainTables want;
            auto noise = MakeObjectAs<CGraphFractalNoise>(NODE_FRACTALNOISE);
            const CPerlinTables& t = noise->m_Perlin;
            for (int i = 0; i < 514; ++i)
            {
                SCOPED_TRACE(i);
                // ASSERT stops at the first differing index, and SCOPED_TRACE names it, rather
                // than flooding the log with 514 failures.
                ASSERT_EQ(t.p[i], want.p[i]);
                ASSERT_EQ(t.g1[i], want.g1[i]);
                ASSERT_EQ(t.g2[i][0], want.g2[i][0]);
                ASSERT_EQ(t.g2[i][1], want.g2[i][1]);
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(t.g3[i][k], want.g3[i][k]);
            }
            // A few points of the noise, between and on lattice points, also negative.
            for (const auto& [x, y] :
                 {std::pair{0.0, 0.0}, {0.25, 0.75}, {3.5, -2.125}, {200.3, 17.9}, {-7.7, 1.01}})
                EXPECT_EQ(t.Noise2(x, y), want.Noise2(x, y)) << x << "," << y;
        });
}

TEST(PerlinTables, HoldAPermutationAndUnitGradients)
{
    // No fresh thread is needed here: a permutation, the duplicated tails and unit gradients hold
    // for any seed.
    auto noise = MakeObjectAs<CGraphFractalNoise>(NODE_FRACTALNOISE);
    const CPerlinTables& t = noise->m_Perlin;
    std::vector<int> perm(t.p, t.p + 256);
    std::sort(perm.begin(), perm.end());
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(perm[i], i);
    for (int i = 0; i < 258; ++i)
    {
        // The upper half must repeat the lower one exactly, or lookups near the top would read
        // different gradients than those at the bottom.
        EXPECT_EQ(t.p[256 + i], t.p[i]);
        EXPECT_EQ(t.g2[256 + i][0], t.g2[i][0]);
        EXPECT_EQ(t.g3[256 + i][2], t.g3[i][2]);
    }
    for (int i = 0; i < 514; ++i)
    {
        EXPECT_NEAR(std::hypot(t.g2[i][0], t.g2[i][1]), 1.0, 1e-12);
        EXPECT_NEAR(std::sqrt(t.g3[i][0] * t.g3[i][0] + t.g3[i][1] * t.g3[i][1] + t.g3[i][2] * t.g3[i][2]),
                    1.0, 1e-12);
        EXPECT_GE(t.g1[i], -1.0);
        EXPECT_LT(t.g1[i], 1.0);
    }
}

TEST(PerlinTables, ObjectsMadeOneAfterTheOtherDrawDifferentTables)
{
    OnFreshThread(
        [&]
        {
            auto a = MakeObjectAs<CGraphTurbulence2>(NODE_TURBULENCE2);
            auto b = MakeObjectAs<CGraphTurbulence2>(NODE_TURBULENCE2);
            // Two objects made in a row draw consecutive values from the same generator, so their
            // permutations differ. Each object builds its own tables rather than sharing one set.
            EXPECT_FALSE(std::equal(a->m_Perlin.p, a->m_Perlin.p + 256, b->m_Perlin.p));
        });
}

TEST(FractalNoise, DefaultShapingIsTheNormalisedRidgedSum)
{
    OnFreshThread(
        [&]
        {
            const PlainTables plain;
            auto noise = MakeObjectAs<CGraphFractalNoise>(NODE_FRACTALNOISE);
            noise->SetParamValue(CGraphFractalNoise::kRowScale, 10);
            // Every SIMD level the machine supports must give the same bytes in both shaping
            // modes. Mode 0 sums the noise as it is, and mode 1 sums 1 - |n|.
            for (gf::SimdLevel level : gf::SupportedSimdLevels())
                for (int mode : {0, 1})
                {
                    ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
                    SCOPED_TRACE(testing::Message() << gf::SimdLevelName(level) << " mode " << mode);
                    noise->SetParamValue(CGraphFractalNoise::kRowMode, mode);
                    CQuickBitmap input;
                    Colours(input, 23, 17, 5);
                    ASSERT_EQ(noise->Process(&input), 1);
                    // H = 1, lacunarity 2: weights 1, 1/2, 1/4, 1/8.
                    std::vector<float> v;
                    float lo = 0, hi = 0;
                    for (int i = 0; i < 17; ++i)
                        for (int j = 0; j < 23; ++j)
                        {
                            // 371 and 529 are the fixed offsets the object adds to each pixel's
                            // coordinates. Computing the step in double and then storing it as
                            // float mirrors the object, so the sums match to the bit.
                            float x = static_cast<float>(j * (1 / 10.0)) + 371,
                                  y = static_cast<float>(i * (1 / 10.0)) + 529;
                            float sum = 0, weight = 1;
                            // The sum has four octaves, each at double the frequency and half the
                            // weight of the one before.
                            for (int k = 0; k < 4; ++k)
                            {
                                const double n = plain.Noise2(x, y);
                                sum += static_cast<float>(mode == 0 ? n : 1 - std::fabs(n)) * weight;
                                weight /= 2;
                                x *= 2;
                                y *= 2;
                            }
                            v.push_back(sum);
                            // lo and hi start at 0, so the range always includes 0. With all sums
                            // positive, for example, the darkest pixel maps above 0 rather than to
                            // 0.
                            lo = std::min(lo, sum);
                            hi = std::max(hi, sum);
                        }
                    int wrong = 0, k = 0;
                    for (int i = 0; i < 17; ++i)
                        for (int j = 0; j < 23; ++j, ++k)
                        {
                            // Normalised to 0 to 255 and truncated, so the top value may land on
                            // 254 when rounding brings the product just below 255.
                            const int want = static_cast<int>((v[k] - lo) * (1 / (hi - lo)) * 255);
                            const BYTE* p = At(noise->m_bmpOutput, j, i);
                            // All three colour channels carry the same grey, and alpha is expected
                            // to be 255 - j in column j.
                            wrong += p[0] != want || p[1] != want || p[2] != want || p[3] != 255 - j;
                        }
                    EXPECT_EQ(wrong, 0);
                }
            // The test ends on the last level that SupportedSimdLevels lists, so later tests do
            // not run at a level this test chose.
            gf::SetSimdLevelForTesting(gf::SupportedSimdLevels().back());
        });
}

TEST(FractalNoise, GainBendsTowardsTheEnds)
{
    // With g = 0.5, the factor (1/g - 2) in the comment below is 0, so c = 0 and every t passes
    // through unchanged, exactly.
    for (float t : {0.0f, 0.1f, 0.5f, 0.9f, 1.0f})
        EXPECT_EQ(CGraphFractalNoise::Gain(t, 0.5f), t);
    // t = 0.25: c = (1 - 0.5) x (1 / 0.3 - 2) = 2 / 3, giving 0.25 / (5 / 3); t = 0.75:
    // c = -2 / 3, giving (-2 / 3 - 0.75) / (-2 / 3 - 1).
    EXPECT_NEAR(CGraphFractalNoise::Gain(0.25f, 0.3f), 0.15, 1e-6);
    EXPECT_NEAR(CGraphFractalNoise::Gain(0.75f, 0.3f), 0.85, 1e-6);
    EXPECT_EQ(CGraphFractalNoise::Gain(0.0f, 1.0f), 1.0f); // c = -1
}

TEST(FractalNoise, GrayZeroGivesBlackInEveryMode)
{
    auto noise = MakeObjectAs<CGraphFractalNoise>(NODE_FRACTALNOISE);
    // A gray row of 0 must zero the colour channels in all four modes, including the modes not
    // compared with the plain sum.
    noise->SetParamValue(CGraphFractalNoise::kRowGray, 0);
    CQuickBitmap input;
    Colours(input, 40, 30, 9);
    for (int mode = 0; mode < 4; ++mode)
    {
        noise->SetParamValue(CGraphFractalNoise::kRowMode, mode);
        ASSERT_EQ(noise->Process(&input), 1);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(Channel(noise->m_bmpOutput, c), std::vector<BYTE>(1200, 0)) << "mode " << mode;
        // Alpha is taken from the input unchanged.
        EXPECT_EQ(Channel(noise->m_bmpOutput, 3), Channel(input, 3));
    }
}

TEST(FractalNoise, ScaleFollowsThePreviewAndResetGivesPerlin)
{
    // At preview scale 0.25 the default Scale 100 samples every 25 pixels: the
    // preview's pixel 1 is the full-size pixel 4.
    CQuickBitmap input;
    Colours(input, 64, 8, 3);
    auto noise = MakeObjectAs<CGraphFractalNoise>(NODE_FRACTALNOISE);
    ASSERT_EQ(noise->Process(&input), 1);
    // Fbm at x = 4/100 is what full-size pixel 4 samples with the default Scale of 100.
    const float full = noise->Fbm(static_cast<float>(4 * (1 / 100.0)), 0);
    // At preview scale 0.25, the Scale becomes 25 pixels per unit, so preview pixel 1 samples 1/25
    // = 0.04, the same point as full-size pixel 4.
    SetScale(*noise, 0.25);
    ASSERT_EQ(noise->Process(&input), 1);
    EXPECT_EQ(noise->Fbm(static_cast<float>(1 * (1 / 25.0)), 0), full);
    // The reset button restores the seven rows, in order, to 0, 100, 100, 50, 50, 100 and 200.
    noise->OnButton(CGraphFractalNoise::kRowReset, 1);
    const double want[] = {0, 100, 100, 50, 50, 100, 200};
    for (int row = 0; row < 7; ++row)
        EXPECT_EQ(noise->GetParamValue(row), want[row]) << row;
    DrawOnCanvas(*noise);
    EXPECT_EQ(noise->m_strName, CString(u"Fractal Noise"));
}

TEST(Mosaic, PointCountTableStepsAtThePoissonBounds)
{
    auto mosaic = MakeObjectAs<CGraphMosaic>(NODE_MOSAIC);
    // The last entry of each count before the next one starts.
    const int steps[] = {671, 2352, 4453, 6205, 7299, 7846, 8074, 8156, 8181};
    // count is the value the table should hold. It rises just after each step's last index, so
    // entries 0 to 671 hold 0, 672 to 2352 hold 1, and so on up to 8182 to 8191, which hold 9.
    int count = 0;
    for (int n = 0; n < 8192; ++n)
    {
        if (count < 9 && n == steps[count] + 1)
            ++count;
        ASSERT_EQ(mosaic->m_PointCount[n], count) << "entry " << n;
    }
}

TEST(Mosaic, SizeZeroGivesOnePixelCells)
{
    CQuickBitmap input;
    Colours(input, 19, 13, 21);
    auto mosaic = MakeObjectAs<CGraphMosaic>(NODE_MOSAIC);
    mosaic->SetParamValue(CGraphMosaic::kRowShape, 0); // squares
    // Size 0 gives a cell size of max(1, 0) = 1 pixel, so each pixel is its own cell and keeps its
    // own colour.
    mosaic->SetParamValue(CGraphMosaic::kRowSize, 0);
    // Thickness 0 draws no edge lines, so the output must equal the input in both edge styles.
    mosaic->SetParamValue(CGraphMosaic::kRowThickness, 0); // no edge lines
    for (int style : {0, 1})
    {
        mosaic->SetParamValue(CGraphMosaic::kRowEdgeStyle, style);
        ASSERT_EQ(mosaic->Process(&input), 1);
        EXPECT_EQ(Pixels(mosaic->m_bmpOutput), Pixels(input)) << "style " << style;
    }
}

// The Mosaic's pixel colours written out plainly: every cell's points drawn
// afresh from the thread's generator at every visit.
struct PlainMosaic
{
    // The shape index as the object's row gives it. Only 0, 1, 3 and 6 are written out below.
    int shape;
    // R and T are Randomize and Thickness as fractions (row value x 0.01). d is the cell size in
    // pixels.
    double R, T, d;
    bool solid;
    int style;
    COLORREF edge;
    // Provides the object's point-count table and Perlin tables, so the test reproduces its draws
    // without copying those tables.
    const CGraphMosaic* object;

    // The three nearest points found so far for the current pixel, nearest first. px and py hold
    // cell coordinates, offset by 1000.
    double dist[3], px[3], py[3];

    double Visit(int i, int j, double a, double b)
    {
        // Each visit reseeds from the cell's coordinates, so a cell yields the same points
        // whichever pixel visits it. The generator's state afterwards depends on the last cell
        // visited.
        GfSrand(static_cast<unsigned>(571 * i + 23 * j));
        std::vector<std::array<double, 3>> pts;
        // Multiplying a GfRand draw by r gives a fraction of the cell.
        const double r = 3.051850947599719e-05;
        if (shape == 0)
            pts.push_back(R != 0 ? std::array<double, 3>{(GfRand() * r - 0.5) * R + 0.5, 0, 1}
                                 : std::array<double, 3>{0.5, 0.5, 1});
        if (shape == 0 && R != 0)
            pts[0][1] = (GfRand() * r - 0.5) * R + 0.5;
        if (shape == 1)
            pts.push_back({0.75, i % 2 ? 0.5 : 0.0, 1});
        if (shape == 3)
        {
            // The float literals round the coordinates and weight to float before they widen to
            // double, as the object's own values do. Exact pixel equality depends on this.
            pts.push_back({0.207f, 0.207f, 1});
            // A weight of 1.6 stretches distances to this point, so it wins less area than the
            // first point.
            pts.push_back({0.707f, 0.707f, 1.6f});
        }
        if (shape == 6)
        {
            // The low 13 bits of a draw index the 8192-entry table, giving 0 to 9 points for this
            // cell.
            const int n = object->m_PointCount[GfRand() & 0x1FFF];
            for (int k = 0; k < n; ++k)
            {
                // Each point takes two draws, x first, then y.
                const double f = GfRand() * r;
                pts.push_back({f, GfRand() * r, 1});
            }
        }
        if (shape >= 1 && shape <= 5 && R != 0)
            for (auto& pt : pts)
            {
                pt[0] += object->m_Perlin.Noise2((i + pt[0]) * 271, (j + pt[1]) * 271) * R;
                pt[1] += object->m_Perlin.Noise2((i + pt[0]) * 271 + 89, (j + pt[1]) * 271 + 137) * R;
            }
        for (const auto& pt : pts)
        {
            // Each point's third value scales its distance on both axes.
            const double dx = std::fabs(a - pt[0]) * pt[2], dy = std::fabs(b - pt[1]) * pt[2];
            const double dd = std::sqrt(dx * dx + dy * dy);
            // Inserts dd into the sorted three, shifting the farther entries down. A point farther
            // than all three is dropped.
            if (dd < dist[0])
            {
                dist[2] = dist[1], px[2] = px[1], py[2] = py[1];
                dist[1] = dist[0], px[1] = px[0], py[1] = py[0];
                dist[0] = dd, px[0] = i + pt[0], py[0] = j + pt[1];
            }
            else if (dd < dist[1])
            {
                dist[2] = dist[1], px[2] = px[1], py[2] = py[1];
                dist[1] = dd, px[1] = i + pt[0], py[1] = j + pt[1];
            }
            else if (dd < dist[2])
                dist[2] = dd, px[2] = i + pt[0], py[2] = j + pt[1];
        }
        // Returns the third-nearest distance so far. Pixel uses it to decide whether a
        // neighbouring cell might still hold a nearer point.
        return dist[2];
    }

    void Pixel(const CQuickBitmap& in, int x, int y, BYTE* out)
    {
        // The offset of 1000 keeps cell indices positive for the int cast, including the cells to
        // the left and above at cx - 1 and cy - 1. fx and fy are the pixel's position inside its
        // cell.
        const double sx = x / d + 1000, sy = y / d + 1000;
        const int cx = static_cast<int>(sx), cy = static_cast<int>(sy);
        const double fx = sx - cx, fy = sy - cy;
        // Every pixel starts with huge distances, so the first points visited always fill the
        // three slots.
        dist[0] = dist[1] = dist[2] = 3.4028234663852886e38;
        double D = Visit(cx, cy, fx, fy);
        // A neighbour is visited only if its shared edge is nearer than the current third
        // distance. Each visit reseeds and draws, so both the pixels and the generator's final
        // state depend on visiting the same cells in the same order as the object.
        if (fy < D)
            D = Visit(cx, cy - 1, fx, fy + 1);
        if (D > 1 - fy)
            D = Visit(cx, cy + 1, fx, fy - 1);
        if (D > fx)
        {
            Visit(cx - 1, cy, fx + 1, fy);
            if (D > fy)
                D = Visit(cx - 1, cy - 1, fx + 1, fy + 1);
            if (D > 1 - fy)
                D = Visit(cx - 1, cy + 1, fx + 1, fy - 1);
        }
        if (D > 1 - fx)
        {
            D = Visit(cx + 1, cy, fx - 1, fy);
            if (D > fy)
                D = Visit(cx + 1, cy - 1, fx - 1, fy + 1);
            if (D > 1 - fy)
                D = Visit(cx + 1, cy + 1, fx - 1, fy - 1);
        }
        auto colour = [&](int k)
        {
            // A cell point is turned back into image coordinates, truncated and clamped into the
            // picture, and supplies the colour of its cell.
            const int ix = std::clamp(static_cast<int>((px[k] - 1000) * d), 0, in.GetWidth() - 1);
            const int iy = std::clamp(static_cast<int>((py[k] - 1000) * d), 0, in.GetHeight() - 1);
            return At(in, ix, iy);
        };
        const BYTE* c1 = colour(0);
        // A COLORREF keeps red in the low byte. Putting bits 16 to 23 in e[0] orders the edge
        // colour B, G, R like the pixels, so 0x3080F0 gives B 0x30, G 0x80 and R 0xF0.
        int e[3] = {static_cast<int>(edge >> 16 & 255), static_cast<int>(edge >> 8 & 255),
                    static_cast<int>(edge & 255)};
        // Without a solid edge, the edge colour is midway between the nearest and the
        // second-nearest cell colours.
        if (!solid)
            for (int c = 0; c < 3; ++c)
                e[c] = static_cast<int>(colour(1)[c] + (c1[c] - colour(1)[c]) * 0.5);
        // u is the gap between the nearest and second-nearest distances, measured in edge
        // thicknesses. A pixel deep inside a cell gets a large u and its cell's colour.
        const double u0 = (dist[1] - dist[0]) / T;
        float u = static_cast<float>(u0);
        if (style == 1)
        {
            const float tf = static_cast<float>(T);
            // Style 1 clamps u to [0, 1] through a smoothstep over [0, T]. A thickness of 0 gives
            // 1, the pure cell colour. Style 0 uses u as it is, and only the clamp to 0 to 255
            // below limits it.
            u = u < 0 ? 0.0f : (u >= tf || tf == 0) ? 1.0f : (3 - 2 * (u / tf)) * (u / tf) * (u / tf);
        }
        for (int c = 0; c < 3; ++c)
            out[c] = static_cast<BYTE>(
                std::clamp(static_cast<int>(e[c] + (c1[c] - e[c]) * static_cast<double>(u)), 0, 255));
    }
};

TEST(Mosaic, MatchesThePlainCellSearchAndLeavesTheGeneratorAsItDoes)
{
    struct Case
    {
        int shape;
        double size, randomize, thickness;
        bool solid;
        int style;
        double scale;
    } cases[] = {
        {1, 50, 0, 50, true, 1, 0.02}, {0, 50, 40, 30, false, 1, 0.03}, {6, 2, 0, 20, true, 1, 1},
        {6, 3, 0, 10, false, 0, 1},    {3, 4, 25, 50, true, 1, 1},      {1, 3, 70, 5, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " size " << c.size);
        CQuickBitmap input;
        Colours(input, 31, 23, 77);
        auto mosaic = MakeObjectAs<CGraphMosaic>(NODE_MOSAIC);
        mosaic->SetParamValue(CGraphMosaic::kRowShape, c.shape);
        mosaic->SetParamValue(CGraphMosaic::kRowSize, c.size);
        mosaic->SetParamValue(CGraphMosaic::kRowRandomize, c.randomize);
        mosaic->SetParamValue(CGraphMosaic::kRowThickness, c.thickness);
        mosaic->SetParamValue(CGraphMosaic::kRowSolidEdge, c.solid);
        mosaic->SetParamValue(CGraphMosaic::kRowEdgeColor, 0x3080F0);
        mosaic->SetParamValue(CGraphMosaic::kRowEdgeStyle, c.style);
        SetScale(*mosaic, c.scale);
        ASSERT_EQ(mosaic->Process(&input), 1);
        // One draw is taken right after Process. The plain search then replays all the visits, so
        // the next draw repeats this value only if the object's last visit reseeded from the same
        // cell.
        const int after = GfRand();
        PlainMosaic plain{
            c.shape, c.randomize * 0.01, c.thickness * 0.01, std::max(1.0, c.size * 3 * c.scale), c.solid,
            c.style, COLORREF(0x3080F0), mosaic.get()};
        int wrong = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 31; ++x)
            {
                BYTE want[3];
                plain.Pixel(input, x, y, want);
                const BYTE* got = At(mosaic->m_bmpOutput, x, y);
                wrong += got[0] != want[0] || got[1] != want[1] || got[2] != want[2] ||
                         got[3] != At(input, x, y)[3];
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(after, GfRand()) << "the generator goes on from the last cell visited";
    }
}

TEST(Mosaic, SmoothEdgesOfThicknessZeroShowNoEdge)
{
    CQuickBitmap input;
    Colours(input, 40, 30, 8);
    auto mosaic = MakeObjectAs<CGraphMosaic>(NODE_MOSAIC);
    mosaic->SetParamValue(CGraphMosaic::kRowShape, 0);
    // Size 2 at scale 1 gives 6-pixel cells. With Randomize at its default in this case, the point
    // sits at each cell's centre, 3 pixels in.
    mosaic->SetParamValue(CGraphMosaic::kRowSize, 2); // 6-pixel cells
    // With thickness 0 and style 0, u is infinite or clamped to the cell colour, so no edge is
    // blended in.
    mosaic->SetParamValue(CGraphMosaic::kRowThickness, 0);
    mosaic->SetParamValue(CGraphMosaic::kRowEdgeColor, 0xFFFFFF);
    mosaic->SetParamValue(CGraphMosaic::kRowEdgeStyle, 0);
    ASSERT_EQ(mosaic->Process(&input), 1);
    // Every pixel takes the colour at its cell's centre.
    int wrong = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                wrong += At(mosaic->m_bmpOutput, x, y)[c] !=
                         At(input, x / 6 * 6 + 3, std::min(29, y / 6 * 6 + 3))[c];
    EXPECT_EQ(wrong, 0);
}

// Neural Pattern's field written out plainly, wrapping every read.
std::vector<int> PlainFurField(const CQuickBitmap& in, int threshold, int iterations,
                               std::vector<int> weights, int angles)
{
    const int w = in.GetWidth(), h = in.GetHeight();
    std::vector<int> cur(w * h), next;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const BYTE* p = At(in, x, y);
            // A pixel is on when the integer mean of B, G and R is strictly above the threshold.
            cur[y * w + x] = (p[0] + p[1] + p[2]) / 3 > threshold;
        }
    // next starts as a copy of cur and is never cleared. Each pass adds the ring votes of cur onto
    // the field held in next, then swaps the two.
    next = cur;
    for (int it = 0; it < iterations; ++it)
    {
        for (size_t k = 0; k < weights.size(); ++k)
            for (int a = 0; weights[k] != 0 && a < angles; ++a)
            {
                // The rings have radii 2, 4, 8, 16 and 32 for k = 0 to 4. A weight of 0 skips its
                // ring.
                const int rho = 2 << k;
                // The cast truncates the ring offsets towards zero.
                const int dx = static_cast<int>(std::cos(a * 2 * M_PI / angles) * rho);
                const int dy = static_cast<int>(std::sin(a * 2 * M_PI / angles) * rho);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        if (cur[(((y + dy) % h + h) % h) * w + ((x + dx) % w + w) % w] > 0)
                            next[y * w + x] += weights[k];
            }
        std::swap(cur, next);
    }
    return next;
}

TEST(NeuralPattern, GrowsTheFieldOfItsRingVotes)
{
    CQuickBitmap input;
    Colours(input, 13, 9, 4); // smaller than the rings: offsets wrap several times
    struct Case
    {
        int pattern, iterations, angles;
        std::vector<int> weights;
    } cases[] = {
        {2, 3, 5, {1, 0, -1}}, {0, 2, 9, {1, 1, 1, 0, -3}}, {4, 4, 7, {1, -1, 1, -1}}, {5, 1, 3, {2}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern);
        auto fur = MakeObjectAs<CGraphFur>(NODE_FUR);
        fur->SetParamValue(CGraphFur::kRowThreshold, 100);
        fur->SetParamValue(CGraphFur::kRowIterations, c.iterations);
        fur->SetParamValue(CGraphFur::kRowPattern, c.pattern);
        fur->SetParamValue(CGraphFur::kRowAngles, c.angles);
        ASSERT_EQ(fur->Process(&input), 1);
        // m_nLevelLow reports the threshold when no dither is set.
        EXPECT_EQ(fur->m_nLevelLow, 100);
        const std::vector<int> field = PlainFurField(input, 100, c.iterations, c.weights, c.angles);
        const auto [lo, hi] = std::minmax_element(field.begin(), field.end());
        int wrong = 0;
        for (int i = 0; i < 13 * 9; ++i)
        {
            // The field is normalised from its minimum to its maximum and truncated. A flat field
            // gives 0 everywhere.
            const int want =
                *hi > *lo ? static_cast<int>((field[i] - *lo) * (1 / static_cast<float>(*hi - *lo)) * 255)
                          : 0;
            // Only channel 0 and alpha are compared. Alpha must equal the input's.
            wrong += fur->m_bmpOutput.GetBits()[i * 4] != want ||
                     fur->m_bmpOutput.GetBits()[i * 4 + 3] != input.GetBits()[i * 4 + 3];
        }
        EXPECT_EQ(wrong, 0);
        if (c.iterations == 1)
            for (int i = 0; i < 13 * 9; ++i)
            {
                const BYTE* p = input.GetBits() + i * 4;
                ASSERT_EQ(fur->m_bmpOutput.GetBits()[i * 4], (p[0] + p[1] + p[2]) / 3 > 100 ? 255 : 0);
            }
    }
}

TEST(NeuralPattern, UniformInputGivesBlack)
{
    CQuickBitmap input;
    // A uniform input gives a flat field, which normalises to 0.
    Fill(input, 20, 10, 200, 200, 200, 255);
    auto fur = MakeObjectAs<CGraphFur>(NODE_FUR);
    ASSERT_EQ(fur->Process(&input), 1);
    // 20 x 10 gives 200 pixels.
    EXPECT_EQ(Channel(fur->m_bmpOutput, 1), std::vector<BYTE>(200, 0));
    DrawOnCanvas(*fur);
    EXPECT_EQ(fur->m_strName, CString(u"Neural"));
}

TEST(NeuralPattern, DitherDrawsOneNumberPerPixel)
{
    CQuickBitmap input;
    Colours(input, 7, 5, 12);
    OnFreshThread(
        [&]
        {
            auto fur = MakeObjectAs<CGraphFur>(NODE_FUR);
            fur->SetParamValue(CGraphFur::kRowIterations, 1);
            fur->SetParamValue(CGraphFur::kRowDither, 1);
            ASSERT_EQ(fur->Process(&input), 1);
            EXPECT_EQ(fur->m_nLevelLow, 0);
            // The expected bits are the first 35 draws from seed 1, taken in pixel order, one per
            // pixel.
            GfSrand(1);
            for (int i = 0; i < 35; ++i)
            {
                const BYTE* p = input.GetBits() + i * 4;
                // A pixel is on when its draw, scaled to 0 to 255 and truncated, is at most the
                // pixel's mean grey.
                const bool on = static_cast<int>(GfRand() * (1.0 / 32767) * 255) <= (p[0] + p[1] + p[2]) / 3;
                EXPECT_EQ(fur->m_bmpOutput.GetBits()[i * 4] != 0, on) << i;
            }
        });
}

TEST(ShapeBurst, BlackStaysBlackAndWhiteRisesInward)
{
    CQuickBitmap black, white;
    Fill(black, 12, 9, 0, 0, 0, 77);
    auto burst = MakeObjectAs<CGraphShapeBurst>(NODE_SHAPEBURST);
    EXPECT_EQ(burst->m_nWeightB, 57);
    EXPECT_EQ(burst->m_nWeightC, 91);
    ASSERT_EQ(burst->Process(&black), 1);
    // All black stays all black, alpha 77 included.
    EXPECT_EQ(Pixels(burst->m_bmpOutput), Pixels(black));

    // A black frame around white: grey rises towards the middle.
    Fill(white, 11, 11, 255, 255, 255, 255);
    for (int i = 0; i < 11; ++i)
        for (BYTE* p : {At(white, i, 0), At(white, i, 10), At(white, 0, i), At(white, 10, i)})
            p[0] = p[1] = p[2] = 0;
    ASSERT_EQ(burst->Process(&white), 1);
    const CQuickBitmap& out = burst->m_bmpOutput;
    EXPECT_EQ(At(out, 0, 5)[0], 0);
    EXPECT_LT(At(out, 2, 5)[0], At(out, 3, 5)[0]);
    EXPECT_LT(At(out, 3, 5)[0], At(out, 5, 5)[0]);
    EXPECT_EQ(At(out, 5, 5)[0], 255);
    // (5, 3) and (3, 5) both lie two pixels inside the frame, so the burst is symmetric across the
    // diagonal.
    EXPECT_EQ(At(out, 5, 3)[1], At(out, 3, 5)[1]);
    DrawOnCanvas(*burst);
    EXPECT_EQ(burst->m_strName, CString(u"Shape Burst"));
}

TEST(Turbulence, WithoutTurbulenceTheInputStays)
{
    CQuickBitmap input;
    Colours(input, 30, 20, 3);
    auto turb = MakeObjectAs<CGraphTurbulence>(NODE_TURBULENCE);
    // A turbulence of 0 must leave the input as it is.
    turb->SetParamValue(CGraphTurbulence::kRowTurbulence, 0);
    ASSERT_EQ(turb->Process(&input), 1);
    EXPECT_EQ(Pixels(turb->m_bmpOutput), Pixels(input));
    turb->SetParamValue(CGraphTurbulence::kRowTurbulence, 100);
    turb->SetParamValue(CGraphTurbulence::kRowScale, 0.04); // a = 0.08
    ASSERT_EQ(turb->Process(&input), 1);
    EXPECT_EQ(Pixels(turb->m_bmpOutput), Pixels(input));
    // Defaults: every pixel is a sample at the distance Displacement Amount.
    turb->OnButton(CGraphTurbulence::kRowReset, 1);
    ASSERT_EQ(turb->Process(&input), 1);
    EXPECT_NE(Pixels(turb->m_bmpOutput), Pixels(input));
    // After a reset, the displacement amount is 34.375, and the offset tables hold vectors of that
    // length. Entry 77 is one sample of them.
    EXPECT_EQ(turb->m_dTableAmount, 34.375);
    EXPECT_NEAR(std::hypot(turb->m_dOffsetX[77], turb->m_dOffsetY[77]), 34.375, 1e-9);
}

TEST(Turbulence2, SeededNoiseOnlyMovesContentTowardsTheOrigin)
{
    // B rises along x, G along y: sampling at or beyond the own position never lowers them.
    CQuickBitmap input;
    input.Create(60, 50);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
        {
            // B rises by 4 per column and G by 5 per row, and both stay below 256 on 60 x 50.
            At(input, x, y)[0] = static_cast<BYTE>(x * 4);
            At(input, x, y)[1] = static_cast<BYTE>(y * 5);
        }
    auto turb = MakeObjectAs<CGraphTurbulence2>(NODE_TURBULENCE2);
    turb->SetParamValue(CGraphTurbulence2::kRowScale, 1);
    ASSERT_EQ(turb->Process(&input), 1);
    int below = 0, moved = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
        {
            below += At(turb->m_bmpOutput, x, y)[0] < At(input, x, y)[0] ||
                     At(turb->m_bmpOutput, x, y)[1] < At(input, x, y)[1];
            moved += At(turb->m_bmpOutput, x, y)[0] != At(input, x, y)[0];
        }
    EXPECT_EQ(below, 0);
    // With more than 100 pixels changed, the unchanged check above is not passing just because
    // nothing moved.
    EXPECT_GT(moved, 100);
    turb->SetParamValue(CGraphTurbulence2::kRowSeed, 0); // signed noise: both ways
    ASSERT_EQ(turb->Process(&input), 1);
    below = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 60; ++x)
            below += At(turb->m_bmpOutput, x, y)[0] < At(input, x, y)[0];
    // Seed 0 makes the noise signed, so some pixels now sample towards the origin and read lower
    // values.
    EXPECT_GT(below, 100);
    turb->SetParamValue(CGraphTurbulence2::kRowScale, 0.005); // D below 0.1
    ASSERT_EQ(turb->Process(&input), 1);
    EXPECT_EQ(Pixels(turb->m_bmpOutput), Pixels(input));
}

TEST(PolarCoordinates, SinglePixelAndDirections)
{
    CQuickBitmap one;
    // A 1 x 1 image must come back unchanged in both directions.
    Fill(one, 1, 1, 10, 20, 30, 40);
    auto polar = MakeObjectAs<CGraphPolar>(NODE_POLAR);
    for (int direction : {0, 1})
    {
        polar->SetParamValue(CGraphPolar::kRowRectangularToPolar, direction);
        ASSERT_EQ(polar->Process(&one), 1);
        EXPECT_EQ(Pixels(polar->m_bmpOutput), Pixels(one));
    }
    // Rectangular to polar: the column at the centre's right (a = pi / 2) reads
    // from three quarters of the width; the centre row from radius 0.
    CQuickBitmap input;
    input.Create(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            At(input, x, y)[0] = static_cast<BYTE>(x * 6);
            At(input, x, y)[1] = static_cast<BYTE>(y * 8);
            At(input, x, y)[3] = static_cast<BYTE>(x + y);
        }
    polar->SetParamValue(CGraphPolar::kRowRectangularToPolar, 0);
    ASSERT_EQ(polar->Process(&input), 1);
    // (30, 15): u = 10, v = 0: a = pi / 2, r = 10; sx = 39 - 39 x 0.25, sy = 30 x 10 / 20 = 15.
    const float sx = static_cast<float>(39 - 39 * 0.1591549430919102 * 1.5707964f);
    const float fx = sx - std::floor(sx);
    // Linear interpolation between columns 29 and 30 at fraction fx, truncated.
    EXPECT_EQ(At(polar->m_bmpOutput, 30, 15)[0],
              static_cast<int>(At(input, 29, 15)[0] * (1 - fx) + At(input, 30, 15)[0] * fx));
    // Row 15 is reached exactly (sy = 15), so G is 15 x 8 = 120 with no blending.
    EXPECT_EQ(At(polar->m_bmpOutput, 30, 15)[1], 15 * 8);
    EXPECT_EQ(Channel(polar->m_bmpOutput, 3), Channel(input, 3));
    // Polar to rectangular: column 0 (t = 0) reads straight down from the centre.
    polar->SetParamValue(CGraphPolar::kRowRectangularToPolar, 1);
    ASSERT_EQ(polar->Process(&input), 1);
    // Row 6 of 30 maps to radius 6 / 30 x 20 = 4, read straight down from the centre row 15, so
    // from row 11: G = 11 x 8 = 88. Column 20 is the centre, so B = 20 x 6 = 120.
    EXPECT_EQ(At(polar->m_bmpOutput, 0, 6)[1], (15 - 4) * 8); // r = 6 / 30 x 20 = 4
    EXPECT_EQ(At(polar->m_bmpOutput, 0, 6)[0], 20 * 6);
    DrawOnCanvas(*polar);
    EXPECT_EQ(polar->m_strName, CString(u"Polar Coordinates"));
}

TEST(LittlePlanet, SeamBlendSpansAThirdOfTheWidthTimesThePercentage)
{
    CQuickBitmap input;
    Fill(input, 900, 2, 0, 0, 0, 255);
    for (int x = 0; x < 900; ++x)
        for (int y = 0; y < 2; ++y)
            At(input, x, y)[0] = static_cast<BYTE>(x < 450 ? 200 : 0);
    CQuickBitmap mirror;
    mirror.CopyFrom(&input);
    // 30 % of a third of 900 is 90 columns, 810 to 899. The left edge the seam fades to is 200 in
    // every column below 450.
    CGraphLittlePlanet::BlendSeam(mirror, 30, 0);
    // Columns 810..899 fade to the mirrored left edge; column 899 equals column 0.
    int changed = 0;
    for (int x = 0; x < 900; ++x)
        changed += At(mirror, x, 0)[0] != At(input, x, 0)[0];
    EXPECT_EQ(changed, 90); // 810..899
    EXPECT_EQ(At(mirror, 899, 1)[0], 200);
    // Column x blends (x - 809) / 90 of the mirrored 200 into the original 0. At 855 this gives 46
    // / 90 = 1 - 44/90 of 200.
    EXPECT_EQ(At(mirror, 855, 1)[0], static_cast<int>(200 * (1 - 44 / 90.0)));

    CQuickBitmap overlap;
    overlap.CopyFrom(&input);
    At(overlap, 0, 0)[3] = 0;
    // Mode 1 overlaps the seam columns and stretches the result back, keeping the size at 900 x 2.
    CGraphLittlePlanet::BlendSeam(overlap, 30, 1);
    EXPECT_EQ(overlap.GetWidth(), 900);
    EXPECT_EQ(overlap.GetHeight(), 2);
    // Column 0 was covered by column 810 (black, opaque) before the stretch.
    EXPECT_LT(At(overlap, 0, 1)[0], 20);
    CQuickBitmap untouched;
    untouched.CopyFrom(&input);
    // A percentage of 0 blends no columns.
    CGraphLittlePlanet::BlendSeam(untouched, 0, 1);
    EXPECT_EQ(Pixels(untouched), Pixels(input));
}

TEST(LittlePlanet, ZoomHundredIsZoomNinetyNineAndAlphaStays)
{
    CQuickBitmap input;
    Colours(input, 64, 32, 19);
    auto planet = MakeObjectAs<CGraphLittlePlanet>(NODE_LITTLEPLANET);
    planet->SetParamValue(CGraphLittlePlanet::kRowZoom, 99);
    ASSERT_EQ(planet->Process(&input), 1);
    const std::vector<BYTE> at99 = Pixels(planet->m_bmpOutput);
    planet->SetParamValue(CGraphLittlePlanet::kRowZoom, 100);
    ASSERT_EQ(planet->Process(&input), 1);
    // A zoom of 100 gives the same picture as 99.
    EXPECT_EQ(Pixels(planet->m_bmpOutput), at99);
    EXPECT_EQ(Channel(planet->m_bmpOutput, 3), Channel(input, 3));
    // Nearest sampling while dragging takes input pixels only.
    planet->SetParamValue(CGraphLittlePlanet::kRowBlend, 0);
    // With blend 0 and interactive on, the object samples the nearest pixel, so each output colour
    // must be one found in the input.
    planet->SetInteractive(1);
    ASSERT_EQ(planet->Process(&input), 1);
    std::vector<uint32_t> colours;
    for (int i = 0; i < 64 * 32; ++i)
    {
        const BYTE* p = input.GetBits() + i * 4;
        // The 24-bit colour keys are sorted so each output pixel is looked up by binary search.
        colours.push_back(p[0] | p[1] << 8 | p[2] << 16);
    }
    std::sort(colours.begin(), colours.end());
    int foreign = 0;
    for (int i = 0; i < 64 * 32; ++i)
    {
        const BYTE* p = planet->m_bmpOutput.GetBits() + i * 4;
        foreign +=
            !std::binary_search(colours.begin(), colours.end(), uint32_t(p[0] | p[1] << 8 | p[2] << 16));
    }
    EXPECT_EQ(foreign, 0);
    // A uniform panorama stays uniform, bicubic or not.
    Fill(input, 31, 17, 90, 91, 92, 93);
    planet->SetInteractive(0);
    // A uniform input stays uniform, alpha 93 included, whichever sampling the compress row leads
    // to.
    planet->SetParamValue(CGraphLittlePlanet::kRowCompress, 0.5);
    ASSERT_EQ(planet->Process(&input), 1);
    EXPECT_EQ(Pixels(planet->m_bmpOutput), Pixels(input));
}

TEST(DistanceField, NoSiteClearsAndSignedFieldIsMidGreyOnTheBoundary)
{
    CQuickBitmap bright;
    Fill(bright, 12, 10, 200, 200, 200, 99);
    auto field = MakeObjectAs<CGraphDistance>(NODE_DISTANCE);
    ASSERT_EQ(field->Process(&bright), 1);
    // With no dark pixel there is no site, so every byte is cleared, alpha included.
    EXPECT_EQ(Pixels(field->m_bmpOutput), std::vector<BYTE>(12 * 10 * 4, 0));
    // m_nLevelLow is 128 here.
    EXPECT_EQ(field->m_nLevelLow, 128);

    // Left half dark, right half bright.
    CQuickBitmap half;
    Fill(half, 20, 12, 0, 0, 0, 255);
    for (int y = 0; y < 12; ++y)
        for (int x = 10; x < 20; ++x)
            At(half, x, y)[0] = At(half, x, y)[1] = At(half, x, y)[2] = 255;
    ASSERT_EQ(field->Process(&half), 1);
    // Dark pixels are the sites and read 0. The bright side rises to 255 at its farthest column.
    EXPECT_EQ(At(field->m_bmpOutput, 5, 5)[0], 0);    // a site
    EXPECT_EQ(At(field->m_bmpOutput, 18, 5)[0], 255); // the farthest inner column
    EXPECT_LT(At(field->m_bmpOutput, 11, 5)[0], At(field->m_bmpOutput, 15, 5)[0]);
    // Inverse measures from the bright side instead, so the roles of the halves swap.
    field->SetParamValue(CGraphDistance::kRowInverse, 1); // distance to the bright side instead
    ASSERT_EQ(field->Process(&half), 1);
    EXPECT_EQ(At(field->m_bmpOutput, 15, 5)[0], 0);
    EXPECT_EQ(At(field->m_bmpOutput, 1, 5)[0], 255);
    field->SetParamValue(CGraphDistance::kRowInverse, 0);
    field->SetParamValue(CGraphDistance::kRowSigned, 1);
    ASSERT_EQ(field->Process(&half), 1);
    // The signed field: below 128 on the dark side, above on the bright one, one
    // step of each side's scale (127 / 9) away from 128 at the boundary.
    EXPECT_EQ(At(field->m_bmpOutput, 9, 5)[0], 255 - 142);
    EXPECT_EQ(At(field->m_bmpOutput, 10, 5)[0], 142);
    EXPECT_GT(At(field->m_bmpOutput, 15, 5)[0], 142);
    EXPECT_LT(At(field->m_bmpOutput, 4, 5)[0], 128);
    EXPECT_EQ(At(field->m_bmpOutput, 4, 5)[3], 255);
    // Where each side reaches farther than 127 pixels, one pixel's step is below
    // one grey level: the pixels on both sides of the boundary read 128.
    Fill(half, 300, 6, 0, 0, 0, 255);
    for (int y = 0; y < 6; ++y)
        for (int x = 150; x < 300; ++x)
            At(half, x, y)[0] = At(half, x, y)[1] = At(half, x, y)[2] = 255;
    ASSERT_EQ(field->Process(&half), 1);
    // With 150 columns on each side, 127 / 149 is below one level, so both columns at the boundary
    // truncate to 128.
    EXPECT_EQ(At(field->m_bmpOutput, 149, 3)[0], 128);
    EXPECT_EQ(At(field->m_bmpOutput, 150, 3)[0], 128);
    EXPECT_EQ(At(field->m_bmpOutput, 1, 3)[0], 0);
    EXPECT_EQ(At(field->m_bmpOutput, 298, 3)[0], 255);
    DrawOnCanvas(*field);
    EXPECT_EQ(field->m_strName, CString(u"Distance"));
}

TEST(GradientMask, DefaultsRampFromTheCentreLineAndKeepColours)
{
    CQuickBitmap input;
    Colours(input, 100, 20, 14);
    auto mask = MakeObjectAs<CGraphGradient2>(NODE_GRADIENT2);
    ASSERT_EQ(mask->Process(&input), 1);
    // Only alpha is written, and the colour channels stay the input's.
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(mask->m_bmpOutput, c), Channel(input, c));
    for (int y = 0; y < 20; ++y)
    {
        EXPECT_EQ(At(mask->m_bmpOutput, 50, y)[3], 255);
        EXPECT_EQ(At(mask->m_bmpOutput, 0, y)[3], 0);
        // Column 99 is 1 of the 50 steps in from the edge, so 255 / 50 = 5.1, truncated to 5.
        // Column 25 is halfway: 127.5 truncated to 127.
        EXPECT_EQ(At(mask->m_bmpOutput, 99, y)[3], 5); // 1 / 50 of the way from the edge
        EXPECT_EQ(At(mask->m_bmpOutput, 25, y)[3], 127);
    }
    // The icon shows the mask: 64 x 12, grey = alpha.
    EXPECT_EQ(mask->m_bmpIcon.GetWidth(), 64);
    EXPECT_EQ(mask->m_bmpIcon.GetHeight(), 12);
    // After Process, the icon is already made, so no icon is pending.
    EXPECT_EQ(mask->m_bIconPending, 0);
    const BYTE* icon = At(mask->m_bmpIcon, 32, 6);
    EXPECT_EQ(icon[0], icon[3]);
    EXPECT_GT(icon[0], 200);

    // Radial with length 0: alpha 0, or 255 with Negative.
    mask->SetParamValue(CGraphGradient2::kRowShape, 2);
    mask->SetParamValue(CGraphGradient2::kRowLength, 0);
    ASSERT_EQ(mask->Process(&input), 1);
    EXPECT_EQ(Channel(mask->m_bmpOutput, 3), std::vector<BYTE>(2000, 0));
    mask->SetParamValue(CGraphGradient2::kRowNegative, 1);
    ASSERT_EQ(mask->Process(&input), 1);
    EXPECT_EQ(Channel(mask->m_bmpOutput, 3), std::vector<BYTE>(2000, 255));
    EXPECT_EQ(At(mask->m_bmpIcon, 0, 0)[0], 255);
    DrawOnCanvas(*mask);
}

TEST(GradientMask, NonLinearityBendsTheRamp)
{
    CQuickBitmap input;
    Fill(input, 100, 4, 1, 2, 3, 4);
    auto mask = MakeObjectAs<CGraphGradient2>(NODE_GRADIENT2);
    for (double k : {0.5, -0.5})
    {
        mask->SetParamValue(CGraphGradient2::kRowNonLinearity, k);
        ASSERT_EQ(mask->Process(&input), 1);
        // Column 25 lies halfway (j = 0.5) along the 50-pixel ramp.
        const double j = 25 / 50.0;
        const double bent =
            k > 0 ? j * j * 2 * k + (1 - 2 * k) * j : (1 - (1 - j) * (1 - j)) * -2 * k + (1 + 2 * k) * j;
        EXPECT_EQ(At(mask->m_bmpOutput, 25, 0)[3], static_cast<int>((1 - bent) * 255)) << k;
    }
}
} // namespace
