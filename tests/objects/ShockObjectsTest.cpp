// Shock Sharpen, Shock Smoothing and Shock Smudge: identity, rows, runs, records,
// the skipped recomputation and the segment painting.
#include "FilterTestImages.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "imaging/FloatImg.h"
#include "objects/adjust/filters/GraphShockSharp.h"
#include "objects/adjust/filters/GraphSmooth.h"
#include "objects/adjust/stylise/GraphSmudge.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

using namespace objtest;
using namespace filtertest;

namespace
{

// Runs the shared object harness on the three shock nodes, each pairing a node type with a check
// of its class.
TEST(ShockObjects, PassTheHarness)
{
    const ObjectEntry entries[] = {
        {.type = NODE_SHOCKSHARP, .isClass = IsA<CGraphShockSharp>},
        {.type = NODE_SMOOTH, .isClass = IsA<CGraphSmooth>},
        {.type = NODE_SMUDGE, .isClass = IsA<CGraphSmudge>},
    };
    CheckObjects(entries);
}

// Runs the object on input; true when it computed a new output rather than keeping
// the one it had (which the test marks beforehand, a new mark each time).
bool Recomputed(CGraphNode& node, CQuickBitmap& input)
{
    // Adds 97 to the first output byte (wrapping as a BYTE). If the node keeps its old output, the
    // mark is still there and the pixels equal the snapshot. A new output overwrites the mark.
    if (node.m_bmpOutput.IsValid())
        node.m_bmpOutput.GetBits()[0] += 97;
    // With no valid output the snapshot is empty, so any output the run produces counts as
    // recomputed.
    const std::vector<BYTE> marked =
        node.m_bmpOutput.IsValid() ? Pixels(node.m_bmpOutput) : std::vector<BYTE>();
    // Uses EXPECT rather than ASSERT, so the comparison is still made and returned after a failed
    // run.
    EXPECT_EQ(node.Process(&input), 1);
    return Pixels(node.m_bmpOutput) != marked;
}

// Both nodes compute on the first run and then reuse their output while the input stays the same.
// A changed pixel, a bypass run, a new size, a freed output, or turning the check off forces a new
// computation.
TEST(ShockRecalc, UnchangedInputComputesOnce)
{
    auto sharp = Make<CGraphShockSharp>(NODE_SHOCKSHARP);
    auto smooth = Make<CGraphSmooth>(NODE_SMOOTH);
    // Casts to the shared base type so both nodes fit in one initializer list.
    for (CGraphNode* node : {static_cast<CGraphNode*>(sharp.get()), static_cast<CGraphNode*>(smooth.get())})
    {
        SCOPED_TRACE(node->m_strName.ToUtf8());
        CQuickBitmap input;
        Noise(input, 14, 10, 31);
        EXPECT_TRUE(Recomputed(*node, input));
        EXPECT_FALSE(Recomputed(*node, input));
        EXPECT_FALSE(Recomputed(*node, input));
        At(input, 3, 4)[1] ^= 1; // one changed pixel
        EXPECT_TRUE(Recomputed(*node, input));
        EXPECT_FALSE(Recomputed(*node, input));
        node->OnBypass(); // a run in bypass between
        EXPECT_TRUE(Recomputed(*node, input));
        EXPECT_FALSE(Recomputed(*node, input));
        CQuickBitmap bigger;
        Noise(bigger, 15, 10, 31);
        EXPECT_TRUE(Recomputed(*node, bigger));
        // With the output freed, Process must still succeed and leave a valid output.
        node->m_bmpOutput.Free(); // no valid output
        EXPECT_EQ(node->Process(&bigger), 1);
        EXPECT_TRUE(node->m_bmpOutput.IsValid());
        // With the check off every run computes.
        const int recalcRow = node == sharp.get() ? 0 : 7;
        node->SetParamValue(recalcRow, 0);
        EXPECT_TRUE(Recomputed(*node, bigger));
        EXPECT_TRUE(Recomputed(*node, bigger));
    }
}

// Any row change forces a recompute, including the scale-with-zoom check box. The run after it
// reuses the result again.
TEST(ShockRecalc, ChangedRowOfShockSmoothingRecomputes)
{
    auto smooth = Make<CGraphSmooth>(NODE_SMOOTH);
    CQuickBitmap input;
    Noise(input, 12, 9, 32);
    EXPECT_TRUE(Recomputed(*smooth, input));
    smooth->SetParamValue(CGraphSmooth::kRowStrength, 60);
    EXPECT_TRUE(Recomputed(*smooth, input));
    EXPECT_FALSE(Recomputed(*smooth, input));
    smooth->SetParamValue(CGraphSmooth::kRowScaleWithZoom, 0); // even a check box
    EXPECT_TRUE(Recomputed(*smooth, input));
    EXPECT_FALSE(Recomputed(*smooth, input));
}

// The output must equal CFloatImg::Sharpen with these arguments, cut to 0..255, and written over a
// copy of the input. The result must also differ from the input.
TEST(ShockSharpenObject, SharpensWithTheShockFilterWithinTheInputRange)
{
    CQuickBitmap input;
    Noise(input, 16, 12, 33);
    auto sharp = Make<CGraphShockSharp>(NODE_SHOCKSHARP);
    ASSERT_EQ(sharp->Process(&input), 1);
    CFloatImg want;
    want.SetFromBGRA(input.GetBits(), 16, 12);
    want.Sharpen(100, true, 10, 0, 0);
    want.Cut(0, 255);
    std::vector<BYTE> pixels = Pixels(input);
    want.ToBGRA(pixels.data(), 16, 12);
    EXPECT_EQ(Pixels(sharp->m_bmpOutput), pixels);
    EXPECT_NE(pixels, Pixels(input));
    // Besides the pixels, the node must draw on a canvas and carry its display name.
    DrawOnCanvas(*sharp);
    EXPECT_EQ(sharp->m_strName, CString(u"Shock Sharp"));
}

// Reference for Shock Smoothing. The tensor scale and length go in as the fourth and fifth
// arguments of BlurAnisotropic, and the result is normalised to 0..255. The output therefore spans
// the full range whatever the input's contrast.
std::vector<BYTE> SmoothedBy(const CQuickBitmap& input, float scale, float length)
{
    CFloatImg image;
    image.SetFromBGRA(input.GetBits(), input.GetWidth(), input.GetHeight());
    image.BlurAnisotropic(500, 0.3f, 1, scale, length, 0.8f, 110, 1.45f, 0, true);
    image.Normalize(0, 255);
    std::vector<BYTE> pixels = Pixels(input);
    image.ToBGRA(pixels.data(), input.GetWidth(), input.GetHeight());
    return pixels;
}

TEST(ShockSmoothingObject, PreviewScalesTensorSizesAndStretchesTheResult)
{
    float a = 0, s = 0;
    // The asserted cases: with the flag on, scale 0.5 turns 2 and 4 into 0.7 and 1.4, and scale 1
    // leaves them as they are. With the flag off, scale 0.5 leaves 2 unchanged. Scale 0.1 turns
    // length 0.5 into 0.05.
    CGraphSmooth::TensorSizes(0.5, 2, 4, true, &a, &s);
    EXPECT_FLOAT_EQ(a, 0.7f);
    EXPECT_FLOAT_EQ(s, 1.4f);
    CGraphSmooth::TensorSizes(1, 2, 4, true, &a, &s);
    EXPECT_FLOAT_EQ(a, 2);
    EXPECT_FLOAT_EQ(s, 4);
    CGraphSmooth::TensorSizes(0.5, 2, 4, false, &a, &s);
    EXPECT_FLOAT_EQ(a, 2);
    CGraphSmooth::TensorSizes(0.1, 0, 0.5, true, &a, &s);
    EXPECT_FLOAT_EQ(s, 0.05f);

    // Low contrast in, full contrast out, with the sizes above.
    CQuickBitmap input;
    Noise(input, 14, 11, 34);
    // Squeezes each colour into 100..115 (100 plus a value of at most 255 / 16 = 15), so any
    // full-range output comes from the normalisation.
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 14; ++x)
            for (int c = 0; c < 3; ++c)
                At(input, x, y)[c] = static_cast<BYTE>(100 + At(input, x, y)[c] / 16);
    auto smooth = Make<CGraphSmooth>(NODE_SMOOTH);
    smooth->SetParamValue(CGraphSmooth::kRowTensorScale, 2);
    smooth->SetParamValue(CGraphSmooth::kRowTensorLength, 4);
    SetScale(*smooth, 0.5);
    ASSERT_EQ(smooth->Process(&input), 1);
    // At scale 0.5 the node must use the scaled sizes 0.7 and 1.4, not the row values 2 and 4.
    EXPECT_EQ(Pixels(smooth->m_bmpOutput), SmoothedBy(input, 0.7f, 1.4f));
    EXPECT_NE(Pixels(smooth->m_bmpOutput), SmoothedBy(input, 2, 4));
    std::vector<BYTE> colours;
    for (int c = 0; c < 3; ++c)
    {
        const std::vector<BYTE> v = Channel(smooth->m_bmpOutput, c);
        colours.insert(colours.end(), v.begin(), v.end());
    }
    // The minimum is exactly 0 and the maximum at least 254 over all colour channels, which shows
    // the narrow 100..115 input was stretched.
    EXPECT_EQ(*std::min_element(colours.begin(), colours.end()), 0);
    EXPECT_GE(*std::max_element(colours.begin(), colours.end()), 254);
    EXPECT_EQ(Channel(smooth->m_bmpOutput, 3), Channel(input, 3));
}

TEST(ShockSmoothingObject, ResetButtonAndTitle)
{
    auto smooth = Make<CGraphSmooth>(NODE_SMOOTH);
    // Moves rows 0 to 5 away from their defaults and turns the recalc row off. The reset button
    // must return 1, put rows 0 to 5 back to the listed values, and leave the recalc row at 0.
    const double moved[] = {10, 1, 0.6, 5, 7, 150};
    for (int i = 0; i < 6; ++i)
        smooth->SetParamValue(i, moved[i]);
    smooth->SetParamValue(CGraphSmooth::kRowRecalc, 0);
    EXPECT_EQ(smooth->OnButton(CGraphSmooth::kRowReset, 1), 1);
    const double reset[] = {50, 0.3, 1, 0, 2.9, 80};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(smooth->GetParamValue(i), reset[i]) << "row " << i;
    EXPECT_EQ(smooth->GetParamValue(CGraphSmooth::kRowRecalc), 0);
    DrawOnCanvas(*smooth);
    EXPECT_EQ(smooth->m_strName, CString(u"Shock Smooth"));
}

// A reduction of 0 gives back the input. A flat 23 x 17 image (alpha 9) gives back itself at
// reduction 3 in each of the three Square modes.
TEST(ShockSmudgeObject, ReductionZeroAndUniformImagesGiveTheInput)
{
    CQuickBitmap input;
    Noise(input, 20, 15, 35);
    auto smudge = Make<CGraphSmudge>(NODE_SMUDGE);
    smudge->SetParamValue(CGraphSmudge::kRowDetailsReduction, 0);
    ASSERT_EQ(smudge->Process(&input), 1);
    EXPECT_EQ(Pixels(smudge->m_bmpOutput), Pixels(input));

    CQuickBitmap flat;
    Fill(flat, 23, 17, 12, 200, 77, 9);
    for (int mode = 0; mode < 3; ++mode)
    {
        smudge->SetParamValue(CGraphSmudge::kRowDetailsReduction, 3);
        smudge->SetParamValue(CGraphSmudge::kRowSquare, mode);
        ASSERT_EQ(smudge->Process(&flat), 1);
        EXPECT_EQ(Pixels(smudge->m_bmpOutput), Pixels(flat)) << "mode " << mode;
    }
}

TEST(ShockSmudgeObject, HorizontalModeAveragesSegmentsWithinRows)
{
    // Rows of two flat halves with noise: segments split at the step, never
    // across rows; the last pixel of each row is not covered.
    CQuickBitmap input;
    // Each channel becomes base plus its two lowest noise bits. The base is 40 for the left half
    // or 200 for the right, plus 5 per row, so values stay within base..base+3.
    Noise(input, 40, 6, 36);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 40; ++x)
        {
            BYTE* p = At(input, x, y);
            const int base = (x < 20 ? 40 : 200) + y * 5;
            for (int c = 0; c < 3; ++c)
                p[c] = static_cast<BYTE>(base + (p[c] & 3));
        }
    auto smudge = Make<CGraphSmudge>(NODE_SMUDGE);
    smudge->SetParamValue(CGraphSmudge::kRowDetailsReduction, 30);
    // Square mode 1 is the row-wise mode checked below.
    smudge->SetParamValue(CGraphSmudge::kRowSquare, 1);
    ASSERT_EQ(smudge->Process(&input), 1);
    for (int y = 0; y < 6; ++y)
    {
        std::set<int> left, right;
        // Only columns 0 to 38 are checked for averaging; column 39 is compared with the input
        // after the loop.
        for (int x = 0; x < 39; ++x)
        {
            const BYTE* p = At(smudge->m_bmpOutput, x, y);
            const int base = (x < 20 ? 40 : 200) + y * 5;
            for (int c = 0; c < 3; ++c)
                EXPECT_TRUE(p[c] >= base && p[c] <= base + 3) << x << "," << y;
            (x < 20 ? left : right).insert(p[0] | p[1] << 8 | p[2] << 16);
        }
        EXPECT_EQ(left.size(), 1u) << "row " << y;
        EXPECT_EQ(right.size(), 1u) << "row " << y;
        // Compares all four bytes of the last pixel, alpha included, with the input.
        EXPECT_EQ(std::memcmp(At(smudge->m_bmpOutput, 39, y), At(input, 39, y), 4), 0) << "row " << y;
    }
    EXPECT_EQ(Channel(smudge->m_bmpOutput, 3), Channel(input, 3));
}

// The first row's mean over its first five values is (10+20+30+40+50) / 5 = 30, and the last pixel
// keeps 250. The second row checks that splitting has a bound.
TEST(ShockSmudgeObject, ShortRowsTakeOneMeanAndBudgetBoundsTheSplits)
{
    // A row of Lmin + 1 pixels: one segment, its mean on all but the last pixel.
    CQuickBitmap input;
    input.Create(6, 1);
    const BYTE values[6] = {10, 20, 30, 40, 50, 250};
    for (int x = 0; x < 6; ++x)
    {
        BYTE* p = At(input, x, 0);
        p[0] = p[1] = p[2] = values[x];
        p[3] = 255;
    }
    auto smudge = Make<CGraphSmudge>(NODE_SMUDGE);
    smudge->SetParamValue(CGraphSmudge::kRowDetailsReduction, 5);
    smudge->SetParamValue(CGraphSmudge::kRowSquare, 1);
    ASSERT_EQ(smudge->Process(&input), 1);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(At(smudge->m_bmpOutput, x, 0)[0], 30) << x;
    EXPECT_EQ(At(smudge->m_bmpOutput, 5, 0)[0], 250);

    // Alternating values split at every pixel: 30 nested splits at most, so a
    // long row keeps an averaged tail.
    CQuickBitmap zigzag;
    zigzag.Create(200, 1);
    for (int x = 0; x < 200; ++x)
    {
        BYTE* p = At(zigzag, x, 0);
        // The first 100 pixels ramp from 0 to 198 in steps of 2. From 100 on, even columns are 200
        // and odd columns are 0.
        p[0] = p[1] = p[2] = x < 100 ? static_cast<BYTE>(x * 2) : static_cast<BYTE>(x % 2 ? 0 : 200);
        p[3] = 255;
    }
    smudge->SetParamValue(CGraphSmudge::kRowDetailsReduction, 1);
    ASSERT_EQ(smudge->Process(&zigzag), 1);
    int averaged = 0;
    // Counts pixels in columns 100 to 198 that differ from the input. At least one must, so not
    // every alternation got its own segment.
    for (int x = 100; x < 199; ++x)
        averaged += At(smudge->m_bmpOutput, x, 0)[0] != At(zigzag, x, 0)[0];
    EXPECT_GT(averaged, 0);
}

TEST(ShockSmudgeObject, VerticalModeWorksOnColumnsAndSquareOnBoth)
{
    CQuickBitmap input;
    Noise(input, 9, 30, 37);
    auto smudge = Make<CGraphSmudge>(NODE_SMUDGE);
    // A reduction of 100 is longer than the 30 rows and the 9 columns, so each line is one
    // segment.
    smudge->SetParamValue(CGraphSmudge::kRowDetailsReduction,
                          100); // longer than every line: one mean per line
    smudge->SetParamValue(CGraphSmudge::kRowSquare, 2);
    ASSERT_EQ(smudge->Process(&input), 1);
    for (int x = 0; x < 9; ++x)
    {
        int sum = 0;
        // In mode 2 each column's first 29 green values become their integer mean, and row 29
        // keeps the input value.
        for (int y = 0; y < 29; ++y)
            sum += At(input, x, y)[1];
        for (int y = 0; y < 29; ++y)
            EXPECT_EQ(At(smudge->m_bmpOutput, x, y)[1], sum / 29) << x << "," << y;
        EXPECT_EQ(At(smudge->m_bmpOutput, x, 29)[1], At(input, x, 29)[1]);
    }
    // Mode 0 averages rows first and then the columns of that result. The reference below checks
    // the blue channel of row 0.
    smudge->SetParamValue(CGraphSmudge::kRowSquare, 0);
    ASSERT_EQ(smudge->Process(&input), 1);
    // Rows first, then the columns of that result.
    std::vector<int> rows(30 * 9);
    for (int y = 0; y < 30; ++y)
    {
        int sum = 0;
        for (int x = 0; x < 8; ++x)
            sum += At(input, x, y)[2];
        for (int x = 0; x < 9; ++x)
            rows[y * 9 + x] = x < 8 ? sum / 8 : At(input, 8, y)[2];
    }
    for (int x = 0; x < 9; ++x)
    {
        int sum = 0;
        for (int y = 0; y < 29; ++y)
            sum += rows[y * 9 + x];
        EXPECT_EQ(At(smudge->m_bmpOutput, x, 0)[2], sum / 29) << x;
    }
    DrawOnCanvas(*smudge);
    EXPECT_EQ(smudge->m_strName, CString(u"Shock Smudge (Detail Reducer)"));
    // ResetParams must bring the reduction back to 0.
    smudge->ResetParams();
    EXPECT_EQ(smudge->GetParamValue(CGraphSmudge::kRowDetailsReduction), 0);
}

#if defined(GF_ASAN) || defined(__SANITIZE_THREAD__)
// Under these sanitizers an address-space limit cannot be set low enough, so the memory test is
// skipped.
#define GF_NO_ADDRESS_LIMIT 1
#endif

TEST(ShockSmudgeObject, WorkPlanesThatCannotBeHadEndWithAMessage)
{
#ifdef GF_NO_ADDRESS_LIMIT
    GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#else
    // The threadsafe style runs the death-test child by re-executing the test binary.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child limits its address space to what it has mapped now (statm pages x 4096) plus 64
    // MiB, then runs Smudge on a 3000 x 2000 image. It exits 0 only if Process returns 0 with the
    // "Not enough memory" message, and 3 if statm cannot be read.
    EXPECT_EXIT(
        {
            CQuickBitmap input;
            Fill(input, 3000, 2000, 1, 2, 3, 4); // 24 MB; the planes want 144 MB
            auto smudge = Make<CGraphSmudge>(NODE_SMUDGE);
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            // Room for what is mapped now and a little more.
            FILE* f = std::fopen("/proc/self/statm", "r");
            unsigned long pages = 0;
            if (!f || std::fscanf(f, "%lu", &pages) != 1)
                std::_Exit(3);
            std::fclose(f);
            limit.rlim_cur = pages * 4096ul + (64ul << 20);
            setrlimit(RLIMIT_AS, &limit);
            const int result = smudge->Process(&input);
            const bool message = smudge->m_strError == CString(u"Not enough memory");
            std::_Exit(result == 0 && message ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
#endif
}
} // namespace
