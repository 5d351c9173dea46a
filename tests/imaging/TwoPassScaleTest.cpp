#include "imaging/2PassScale.h"
#include "platform/base/Simd.h"

#include "tests/support/AddressSpaceCap.h"
#include "tests/support/TestPixels.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
typedef C2PassScale<CBilinearFilter, CDataRGBA_UBYTE> BilinearRGBA;
typedef C2PassScale<CBoxFilter, CDataRGBA_UBYTE> BoxRGBA;
typedef C2PassScale<CBilinearFilter, CDataRGB_UBYTE> BilinearRGB;
typedef C2PassScale<CBilinearFilter, CDataBYTE> BilinearByte;

// Scales a single-channel row through any instance by replicating each sample into all
// channels, and checks that every channel came out alike.
template <class Scaler, int C>
std::vector<int> ScaleRow(const std::vector<int>& samples, int dstW, int dstH = 1, int srcH = 1)
{
    const int srcW = (int)samples.size();
    std::vector<BYTE> src((size_t)srcW * srcH * C), dst((size_t)dstW * dstH * C, 0xEE);
    for (int y = 0; y < srcH; y++)
        for (int x = 0; x < srcW; x++)
            for (int c = 0; c < C; c++)
                src[((size_t)y * srcW + x) * C + c] = (BYTE)samples[x];
    Scaler scaler;
    EXPECT_EQ(scaler.Scale(src.data(), srcW, srcH, dst.data(), dstW, dstH), dst.data());
    std::vector<int> out;
    for (int x = 0; x < dstW; x++)
    {
        out.push_back(dst[(size_t)x * C]);
        for (int c = 1; c < C; c++)
            EXPECT_EQ(dst[(size_t)x * C + c], dst[(size_t)x * C]) << "channel " << c;
    }
    return out;
}

// The same along a column: samples run down the image.
template <class Scaler, int C> std::vector<int> ScaleColumn(const std::vector<int>& samples, int dstH)
{
    const int srcH = (int)samples.size();
    std::vector<BYTE> src((size_t)srcH * C), dst((size_t)dstH * C, 0xEE);
    for (int y = 0; y < srcH; y++)
        for (int c = 0; c < C; c++)
            src[(size_t)y * C + c] = (BYTE)samples[y];
    Scaler scaler;
    EXPECT_EQ(scaler.Scale(src.data(), 1, srcH, dst.data(), 1, dstH), dst.data());
    std::vector<int> out;
    for (int y = 0; y < dstH; y++)
        out.push_back(dst[(size_t)y * C]);
    return out;
}

int AlwaysGoOn(BYTE)
{
    return 1;
}
} // namespace

TEST(TwoPassScaleFilters, ShapesAndWidths)
{
    CBoxFilter box;
    CBilinearFilter bilinear;
    EXPECT_EQ(box.m_dWidth, 0.5);
    EXPECT_EQ(bilinear.m_dWidth, 1.0);
    EXPECT_EQ(box.Filter(0.5), 1.0);
    EXPECT_EQ(box.Filter(-0.5), 1.0);
    EXPECT_EQ(box.Filter(0.51), 0.0);
    EXPECT_EQ(bilinear.Filter(0.25), 0.75);
    EXPECT_EQ(bilinear.Filter(-0.25), 0.75);
    EXPECT_EQ(bilinear.Filter(1.0), 0.0);
    EXPECT_EQ(bilinear.Filter(1.5), 0.0);
}

TEST(TwoPassScale, ContributionsOfBilinearHalving)
{
    BilinearByte scaler;
    const auto table = scaler.CalcContributions(3, 6, 0.5);
    EXPECT_EQ(table.WindowSize, 5u);
    EXPECT_EQ(table.LineLength, 3u);
    // Output 0 sits on source 0 with no half-sample offset.
    EXPECT_EQ(table.ContribRow[0].Left, 0);
    EXPECT_EQ(table.ContribRow[0].Right, 2);
    EXPECT_DOUBLE_EQ(table.ContribRow[0].Weights[0], 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(table.ContribRow[0].Weights[1], 1.0 / 3.0);
    EXPECT_EQ(table.ContribRow[0].Weights[2], 0.0);
    // The right end is clamped to the last source sample.
    EXPECT_EQ(table.ContribRow[2].Left, 2);
    EXPECT_EQ(table.ContribRow[2].Right, 5);
    EXPECT_EQ(table.ContribRow[2].Weights[1], 0.25);
    EXPECT_EQ(table.ContribRow[2].Weights[2], 0.5);
    EXPECT_EQ(table.ContribRow[2].Weights[3], 0.25);
}

TEST(TwoPassScale, ContributionRowsNeverExceedTheWindow)
{
    BilinearRGBA scaler;
    const auto table = scaler.CalcContributions(1920, 6000, 1920.0 / 6000.0);
    ASSERT_EQ(table.WindowSize, 9u); // half-width 3.125
    for (const auto& row : table.ContribRow)
    {
        ASSERT_LE(row.Right - row.Left + 1, 9);
        ASSERT_GE(row.Left, 0);
        ASSERT_LE(row.Right, 5999);
        double total = 0;
        for (int i = 0; i <= row.Right - row.Left; i++)
            total += row.Weights[i];
        ASSERT_NEAR(total, 1.0, 1e-12);
    }
}

// Each instance rounds its sums its own way: RGBA to nearest, RGB and bytes truncated.
TEST(TwoPassScale, BoxFourToTwoAveragesAndRoundsPerInstance)
{
    const std::vector<int> row = {10, 11, 0, 2}; // means 10.5 and 13 / 3
    EXPECT_EQ((ScaleRow<BoxRGBA, 4>(row, 2)), (std::vector<int>{11, 4}));
    EXPECT_EQ((ScaleRow<C2PassScale<CBoxFilter, CDataRGB_UBYTE>, 3>(row, 2)), (std::vector<int>{10, 4}));
    EXPECT_EQ((ScaleRow<C2PassScale<CBoxFilter, CDataBYTE>, 1>(row, 2)), (std::vector<int>{10, 4}));
    const std::vector<int> row2 = {200, 100, 30, 31}; // means 150 and 53.67
    EXPECT_EQ((ScaleRow<BoxRGBA, 4>(row2, 2)), (std::vector<int>{150, 54}));
    EXPECT_EQ((ScaleRow<C2PassScale<CBoxFilter, CDataBYTE>, 1>(row2, 2)), (std::vector<int>{150, 53}));
}

TEST(TwoPassScale, TwoSampleAverageOfTenAndElevenPerInstance)
{
    // Doubling: output 1 averages samples 0 and 1.
    EXPECT_EQ((ScaleRow<BilinearRGBA, 4>({10, 11}, 4))[1], 11);
    EXPECT_EQ((ScaleRow<BilinearRGB, 3>({10, 11}, 4))[1], 10);
    EXPECT_EQ((ScaleRow<BilinearByte, 1>({10, 11}, 4))[1], 10);
}

TEST(TwoPassScale, BilinearHalvingWeighsOneTwoOne)
{
    // Output 0 = (2 s0 + s1) / 3; output u = (s(2u-1) + 2 s(2u) + s(2u+1)) / 4.
    const std::vector<int> s = {30, 61, 100, 20, 40, 80};
    const std::vector<int> expect = {40, (61 + 200 + 20) / 4, (20 + 80 + 80) / 4}; // 40.33, 70.25, 45
    EXPECT_EQ((ScaleRow<BilinearByte, 1>(s, 3)), expect);
    EXPECT_EQ((ScaleRow<BilinearRGB, 3>(s, 3)), expect);
    EXPECT_EQ((ScaleRow<BilinearRGBA, 4>(s, 3)), (std::vector<int>{40, 70, 45}));
    // The vertical pass follows the same rule down a column.
    EXPECT_EQ((ScaleColumn<BilinearByte, 1>(s, 3)), expect);
}

TEST(TwoPassScale, BilinearDoublingInterpolatesAndRepeatsTheLastSample)
{
    const std::vector<int> s = {10, 20, 50};
    const std::vector<int> expect = {10, 15, 20, 35, 50, 50};
    EXPECT_EQ((ScaleRow<BilinearRGBA, 4>(s, 6)), expect);
    EXPECT_EQ((ScaleRow<BilinearByte, 1>(s, 6)), expect);
    EXPECT_EQ((ScaleColumn<BilinearRGB, 3>(s, 6)), expect);
}

TEST(TwoPassScale, UpsamplingOnePixelWideGivesAConstantRow)
{
    EXPECT_EQ((ScaleRow<BilinearRGBA, 4>({77}, 7)), std::vector<int>(7, 77));
    EXPECT_EQ((ScaleRow<BoxRGBA, 4>({77}, 5)), std::vector<int>(5, 77));
    EXPECT_EQ((ScaleColumn<BilinearByte, 1>({77}, 5)), std::vector<int>(5, 77));
}

TEST(TwoPassScale, EqualSizesReturnACopy)
{
    const auto src = RandomBytes(7 * 5 * 4, 1);
    std::vector<BYTE> dst(src.size());
    BilinearRGBA scaler;
    EXPECT_EQ(scaler.Scale(src.data(), 7, 5, dst.data(), 7, 5), dst.data());
    EXPECT_EQ(dst, src);
    // Through the filtering path (a hook disables the copy) the weights are 1 and 0.
    std::vector<BYTE> filtered(src.size());
    BilinearRGBA hooked(AlwaysGoOn);
    hooked.Scale(src.data(), 7, 5, filtered.data(), 7, 5);
    EXPECT_EQ(filtered, src);
}

TEST(TwoPassScale, ZeroDestinationWritesNothing)
{
    const auto src = RandomBytes(4 * 4 * 4, 2);
    struct Case
    {
        int w, h;
    } cases[] = {{0, 3}, {3, 0}, {0, 0}, {-2, 3}};
    for (const Case& c : cases)
    {
        std::vector<BYTE> dst(64, 0xAB);
        BilinearRGBA scaler;
        EXPECT_EQ(scaler.Scale(src.data(), 4, 4, dst.data(), c.w, c.h), dst.data());
        EXPECT_EQ(dst, std::vector<BYTE>(64, 0xAB)) << c.w << "x" << c.h;
    }
}

namespace
{
std::vector<int> g_hookCalls;
int g_stopAt = -1;
int RecordingHook(BYTE percent)
{
    g_hookCalls.push_back(percent);
    return percent == g_stopAt ? 0 : 1;
}
} // namespace

TEST(TwoPassScale, HookSeesProgressAndCanStop)
{
    const auto src = RandomBytes(4 * 4 * 4, 3);
    std::vector<BYTE> dst(2 * 2 * 4, 0xCD);
    g_hookCalls.clear();
    g_stopAt = -1;
    BilinearRGBA scaler(RecordingHook);
    EXPECT_EQ(scaler.Scale(src.data(), 4, 4, dst.data(), 2, 2), dst.data());
    EXPECT_EQ(g_hookCalls, (std::vector<int>{0, 12, 25, 37, 50, 75}));

    // Stopped in the horizontal pass: null, destination untouched.
    g_hookCalls.clear();
    g_stopAt = 25;
    std::vector<BYTE> dst2(2 * 2 * 4, 0xCD);
    BilinearRGBA stopping(RecordingHook);
    EXPECT_EQ(stopping.Scale(src.data(), 4, 4, dst2.data(), 2, 2), nullptr);
    EXPECT_EQ(dst2, std::vector<BYTE>(16, 0xCD));
    EXPECT_EQ(g_hookCalls.back(), 25);

    // Stopped before the second column of the vertical pass: the first column is written.
    g_hookCalls.clear();
    g_stopAt = 75;
    std::vector<BYTE> dst3(2 * 2 * 4, 0xCD);
    EXPECT_EQ(stopping.Scale(src.data(), 4, 4, dst3.data(), 2, 2), nullptr);
    EXPECT_EQ(std::vector<BYTE>(dst3.begin(), dst3.begin() + 4),
              std::vector<BYTE>(dst.begin(), dst.begin() + 4));
    EXPECT_EQ(std::vector<BYTE>(dst3.begin() + 4, dst3.begin() + 8), std::vector<BYTE>(4, 0xCD));
    // A later call starts with the abort flag cleared.
    g_stopAt = -1;
    EXPECT_EQ(stopping.Scale(src.data(), 4, 4, dst3.data(), 2, 2), dst3.data());
    EXPECT_EQ(dst3, dst);
}

// The row-wise, threaded vertical pass must give exactly what per-column filtering gives.
// A scaler with a hook runs the plain per-row and per-column filters.
template <class Scaler, int C> void ExpectFastMatchesPlain(int sw, int sh, int dw, int dh, unsigned seed)
{
    const auto src = RandomBytes((size_t)sw * sh * C, seed);
    std::vector<BYTE> fast((size_t)dw * dh * C), plain((size_t)dw * dh * C);
    Scaler a;
    Scaler b(AlwaysGoOn);
    ASSERT_EQ(a.Scale(src.data(), sw, sh, fast.data(), dw, dh), fast.data());
    ASSERT_EQ(b.Scale(src.data(), sw, sh, plain.data(), dw, dh), plain.data());
    ASSERT_EQ(fast, plain) << sw << "x" << sh << " -> " << dw << "x" << dh << " channels " << C;
}

TEST(TwoPassScale, FastPathIsBitIdenticalToPlainFiltering)
{
    struct Case
    {
        int sw, sh, dw, dh;
    } cases[] = {
        {1200, 900, 397, 298}, // shrinking, large enough for threads
        {2001, 999, 1000, 333}, // shrinking by odd factors in many bands
        {601, 403, 1207, 811},  // enlarging in many bands
        {90, 70, 301, 233},    // enlarging
        {500, 400, 500, 123},  // width unchanged: vertical pass from the source
        {333, 211, 111, 211},  // height unchanged
        // Short lines, some with fewer source samples than filter taps.
        {13, 1, 5, 1},
        {1, 17, 1, 6},
        {3, 2, 1, 1},
        {2, 2, 7, 3},
        {9, 5, 4, 2},
    };
    // On every instruction set the processor runs.
    const gf::SimdLevel active = gf::ActiveSimdLevel();
    for (gf::SimdLevel level : gf::SupportedSimdLevels())
    {
        SCOPED_TRACE(gf::SimdLevelName(level));
        ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
        for (const Case& c : cases)
        {
            ExpectFastMatchesPlain<BilinearRGBA, 4>(c.sw, c.sh, c.dw, c.dh, 11);
            ExpectFastMatchesPlain<BoxRGBA, 4>(c.sw, c.sh, c.dw, c.dh, 12);
            ExpectFastMatchesPlain<BilinearRGB, 3>(c.sw, c.sh, c.dw, c.dh, 13);
            ExpectFastMatchesPlain<BilinearByte, 1>(c.sw, c.sh, c.dw, c.dh, 14);
        }
    }
    gf::SetSimdLevelForTesting(active);
}

TEST(TwoPassScale, ChannelsAreFilteredIndependently)
{
    // Two RGBA pixels averaged: each channel on its own, alpha included.
    const BYTE src[8] = {0, 100, 200, 255, 10, 101, 0, 0};
    BYTE dst[4 * 4] = {};
    BilinearRGBA scaler;
    scaler.Scale(src, 2, 1, dst, 4, 1);
    const BYTE mid[4] = {5, 101, 100, 128}; // 5, 100.5, 100, 127.5 rounded to nearest
    EXPECT_EQ(0, std::memcmp(dst + 4, mid, 4));
    EXPECT_EQ(0, std::memcmp(dst, src, 4));
}

TEST(TwoPassScale, ExhaustedTemporaryRaisesMemoryException)
{
#if defined(GF_ASAN)
    GTEST_SKIP() << "AddressSanitizer aborts on a failed allocation instead of returning null";
#else
    // 2 x 2 to 8M x 1: the temporary of 2 rows x 8M pixels (64 MB) cannot be had.
    const int dstW = 8 << 20;
    const auto src = RandomBytes(2 * 2 * 4, 4);
    std::vector<BYTE> dst((size_t)dstW * 4, 0xAB);
    BilinearRGBA scaler;
    {
        AddressSpaceCap cap(32u << 20);
        ASSERT_TRUE(cap.Ok());
        EXPECT_THROW(scaler.Scale(src.data(), 2, 2, dst.data(), dstW, 1), CMemoryException);
    }
    EXPECT_EQ(dst[0], 0xAB);
    EXPECT_EQ(dst.back(), 0xAB);
#endif
}

TEST(TwoPassScale, WorkerExceptionsReachTheCaller)
{
    // Every block runs and a memory exception raised on a worker thread is rethrown here
    // instead of ending the process.
    std::vector<int> hits(1000, 0);
    EXPECT_THROW(gf::ParallelFor((int)hits.size(), gf::PassThreads(hits.size() * 1e6),
                                 [&](int b, int e)
                                 {
                                     for (int i = b; i < e; i++)
                                         hits[i]++;
                                     AfxThrowMemoryException();
                                 }),
                 CMemoryException);
    EXPECT_EQ(hits, std::vector<int>(1000, 1));
}
