// FFT Convolution and its kernels.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/compose/math/GraphFFT.h"
#include "objects/compose/sources/GraphEllipse.h"
#include "objects/compose/sources/GraphHexagon.h"
#include "imaging/SimpleFFT.h"
#include "platform/base/Simd.h"
#include "platform/base/ThreadPool.h"

#include "tests/support/AddressSpaceCap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace objtest;

namespace
{
// The three objects this file tests, each checked by the harness.
const ObjectEntry kFFTObjects[] = {
    {.type = NODE_FFT, .isClass = IsA<CGraphFFT>},
    {.type = NODE_ELLIPSE, .isClass = IsA<CGraphEllipse>},
    {.type = NODE_HEXAGON, .isClass = IsA<CGraphHexagon>},
};

TEST(FFTObjects, PassTheHarness)
{
    CheckObjects(kFFTObjects);
}

// The expected K values fit floor(fullWidth * scale * r / 10): 1000 * 0.25 * 0.5 / 10 = 12.5 gives
// 12. The N values fit the smallest power of two not below 4K: 4 * 12 = 48 gives 64. K = 0 gives a
// one-pixel tile.
TEST(FFTConvolution, KernelAndTileSizes)
{
    struct Case
    {
        int fullWidth;
        double scale, r;
        int K, N;
    } cases[] = {
        {1000, 1.0, 0.5, 50, 256}, {1000, 0.25, 0.5, 12, 64}, {1000, 1.0, 0.0, 0, 1},
        {6000, 1.0, 0.5, 300, 2048}, {100, 1.0, 0.01, 0, 1}, {1000, 1.0, 0.01, 1, 4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CGraphFFT::KernelSize(c.fullWidth, c.scale, c.r), c.K) << c.fullWidth << " " << c.r;
        EXPECT_EQ(CGraphFFT::TileSize(c.K), c.N) << c.K;
    }
    // Tiles start at -K and step by N - 2K = 156, so the first tile's central part begins at pixel
    // -50 + 50 = 0, and the next origin is -50 + 156 = 106.
    const std::vector<int> origins = CGraphFFT::TileOrigins(50, 256, 1000);
    ASSERT_GE(origins.size(), 2u);
    EXPECT_EQ(origins[0], -50);
    EXPECT_EQ(origins[1], 106);
    EXPECT_LT(origins.back(), 1000);
    // The central parts [t + K, t + N - K) cover every pixel exactly once.
    for (int extent : {1, 155, 156, 157, 1000})
    {
        // Extents 155, 156 and 157 sit around one tile's central width of 156, where a second tile
        // must or must not start.
        std::vector<int> hits(extent, 0);
        for (int t : CGraphFFT::TileOrigins(50, 256, extent))
            for (int x = t + 50; x < t + 206; ++x)
                if (x >= 0 && x < extent)
                    ++hits[x];
        EXPECT_EQ(hits, std::vector<int>(extent, 1)) << extent;
    }
}

// A 1 x 1 image read from origin -1, -1: every tile position clamps to the one pixel, so all 16
// entries are equal. Only values above the threshold 200 are multiplied by the intensity 2, so B
// 210 doubles while G, at exactly 200, stays.
TEST(FFTConvolution, BloomingBoostsValuesAboveTheThreshold)
{
    CQuickBitmap image;
    image.Create(1, 1);
    BYTE* p = image.GetBits();
    p[0] = 210, p[1] = 200, p[2] = 100, p[3] = 9; // B, G, R, A
    const int N = 4;
    // re1 starts at 7 to show that PackTile overwrites it with 0.
    std::vector<float> re1(N * N, 7), im1(N * N), re2(N * N), im2(N * N);
    CGraphFFT::PackTile(p, 1, 1, -1, -1, N, 200, 2.0f, false, re1.data(), im1.data(), re2.data(), im2.data());
    for (int i = 0; i < N * N; ++i)
    {
        EXPECT_EQ(re1[i], 0.0f);
        EXPECT_EQ(im1[i], 420.0f) << "B 210 enters doubled";
        EXPECT_EQ(re2[i], 200.0f) << "G 200 stays";
        EXPECT_EQ(im2[i], 100.0f);
    }
    // In the single form only the first pair is written. Its imaginary part is the average of
    // boosted B, G and R, using the same 0.33333334f multiplier as the reference below. Index 5 is
    // row 1, column 1 of the 4 x 4 tile.
    CGraphFFT::PackTile(p, 1, 1, 0, 0, N, 200, 2.0f, true, re1.data(), im1.data(), nullptr, nullptr);
    EXPECT_FLOAT_EQ(im1[5], (200.0f + 420.0f + 100.0f) * 0.33333334f);
}

// A w x h image with varied colours and alpha 123.
void FillPattern(CQuickBitmap& image, int w, int h)
{
    image.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = image.GetBits() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<BYTE>(x * 3 + y);
            p[1] = static_cast<BYTE>((x * y) & 0xFF);
            p[2] = static_cast<BYTE>(255 - y);
            p[3] = 123;
        }
}

// A k x k kernel, black but for a white centre pixel.
void FillDelta(CQuickBitmap& kernel, int k)
{
    // Fill(0, 255) gives black colour with alpha 255; the centre pixel then becomes white.
    kernel.Create(k, k);
    kernel.Fill(0, 255);
    // The centre pixel is (k / 2, k / 2); for k = 50 that is (25, 25).
    BYTE* p = kernel.GetBits() + (static_cast<size_t>(k / 2) * k + k / 2) * 4;
    p[0] = p[1] = p[2] = 255;
}

// An FFT Convolution with K = 50 (full width 1000 at scale 1, radius 50).
std::unique_ptr<CGraphFFT> MakeFFT()
{
    auto fft = MakeObjectAs<CGraphFFT>(NODE_FFT);
    EXPECT_EQ(fft->OnSizeInfo(1000, 700, 300, 210, 0, 0, 1, 1, 1.0), 1);
    return fft;
}

// Returns the largest channel difference of b from a, or from a's grey average when grey is set.
// An alpha mismatch anywhere returns 999, above any channel difference, since alpha must pass
// through untouched.
int MaxDifference(const CQuickBitmap& a, const CQuickBitmap& b, bool grey)
{
    int worst = 0;
    for (int i = 0; i < a.GetWidth() * a.GetHeight(); ++i)
    {
        const BYTE* p = a.GetBits() + i * 4;
        const BYTE* q = b.GetBits() + i * 4;
        for (int c = 0; c < 3; ++c)
        {
            // The grey target truncates sum * 0.33333334f, the same way the single-channel planes
            // are formed.
            const int want = grey ? static_cast<int>((p[0] + p[1] + p[2]) * 0.33333334f) : p[c];
            worst = std::max(worst, std::abs(q[c] - want));
        }
        if (q[3] != p[3])
            return 999;
    }
    return worst;
}

// A delta kernel leaves the image unchanged within one level, in both the three-channel and the
// single grey form.
TEST(FFTConvolution, DeltaKernelReturnsTheInput)
{
    CQuickBitmap image, kernel;
    FillPattern(image, 300, 210);
    FillDelta(kernel, 50);
    for (bool single : {false, true})
    {
        auto fft = MakeFFT();
        fft->SetParamValue(CGraphFFT::kRowSingle, single ? 1 : 0);
        ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
        ASSERT_EQ(fft->m_bmpOutput.GetWidth(), 300);
        EXPECT_LE(MaxDifference(image, fft->m_bmpOutput, single), 1) << "single " << single;
    }
}

TEST(FFTConvolution, AveragingKernelBlursAndRepeatsTheBorder)
{
    // A flat image stays flat up to the border: edge pixels are repeated outside it.
    CQuickBitmap image, kernel;
    image.Create(120, 80);
    image.Fill(RGB(200, 100, 50), 255);
    kernel.Create(50, 50);
    kernel.Fill(RGB(255, 255, 255), 255);
    auto fft = MakeFFT();
    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
    EXPECT_LE(MaxDifference(image, fft->m_bmpOutput, false), 1);
}

// Each step flips a mark into output byte 0 and checks whether the run wrote the original value
// back.
TEST(FFTConvolution, RecalcOnlyWhenSomethingChanged)
{
    CQuickBitmap image, kernel;
    FillPattern(image, 64, 48);
    FillDelta(kernel, 9);
    auto fft = MakeFFT();
    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
    BYTE* first = fft->m_bmpOutput.GetBits();
    const BYTE kept = first[0];
    first[0] = static_cast<BYTE>(kept ^ 0x55); // a mark that a recomputation overwrites
    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
    EXPECT_EQ(fft->m_bmpOutput.GetBits()[0], kept ^ 0x55) << "nothing changed: nothing recomputed";
    // After OnBypass the next run recomputes even though the inputs are the same.
    fft->OnBypass();
    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
    EXPECT_EQ(fft->m_bmpOutput.GetBits()[0], kept) << "a bypass forces a recomputation";
    fft->m_bmpOutput.GetBits()[0] ^= 0x55;
    // One flipped bit in one input byte is enough to count as a change.
    image.GetBits()[100] ^= 1;
    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
    EXPECT_EQ(fft->m_bmpOutput.GetBits()[0], kept) << "a changed input is recomputed";
    fft->m_bmpOutput.GetBits()[0] ^= 0x55;
    // Row value 0 turns off the change test.
    fft->SetParamValue(CGraphFFT::kRowRecalc, 0);
    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
    EXPECT_EQ(fft->m_bmpOutput.GetBits()[0], kept) << "without the test every run computes";
}

// A black kernel and a zero radius both give black colour channels, while the image's alpha 123
// passes through untouched.
TEST(FFTConvolution, BlackKernelOrZeroRadiusGivesBlackWithAlphaKept)
{
    CQuickBitmap image, black, delta;
    FillPattern(image, 40, 30);
    black.Create(20, 20);
    black.Fill(0, 255);
    FillDelta(delta, 20);
    struct Case
    {
        CQuickBitmap* kernel;
        double radius;
    } cases[] = {{&black, 50}, {&delta, 0}};
    for (const Case& c : cases)
    {
        auto fft = MakeFFT();
        fft->SetParamValue(CGraphFFT::kRowRadius, c.radius);
        ASSERT_EQ(fft->ProcessTwo(&image, c.kernel), 1);
        const CQuickBitmap& out = fft->m_bmpOutput;
        for (int i = 0; i < 40 * 30; ++i)
        {
            const BYTE* p = out.GetBits() + i * 4;
            ASSERT_EQ(p[0] | p[1] | p[2], 0) << i;
            ASSERT_EQ(p[3], 123) << i;
        }
    }
}

TEST(FFTConvolution, ButtonSwitchesBloomingOffAndSocketsSitAsDrawn)
{
    auto fft = MakeFFT();
    fft->SetParamValue(CGraphFFT::kRowThreshold, 100);
    // The no-blooming button sets the threshold to 255. Only values above the threshold are
    // boosted, so no byte can be.
    EXPECT_EQ(fft->OnButton(CGraphFFT::kRowNoBlooming, 1), 1);
    EXPECT_EQ(fft->GetParamValue(CGraphFFT::kRowThreshold), 255);
    fft->m_nX = 10, fft->m_nY = 20;
    // Sockets sit at fixed offsets from the object's position: output at (+100, +18), input 1 at
    // (0, +18) and input 2 at (+50, +50).
    EXPECT_EQ(fft->GetOutputSocketPos(), CPoint(110, 20 + 16 + 2));
    EXPECT_EQ(fft->GetInputSocketPos(1), CPoint(10, 20 + 16 + 2));
    EXPECT_EQ(fft->GetInputSocketPos(2), CPoint(60, 70));
}

TEST(FFTConvolution, MemoryThatCannotBeHadLeavesTheImagesUnchanged)
{
#if defined(GF_ASAN) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers abort on a failed allocation instead of returning null";
#else
    CQuickBitmap image, kernel;
    FillPattern(image, 40, 30);
    FillDelta(kernel, 9);
    auto fft = MakeObjectAs<CGraphFFT>(NODE_FFT);
    // A small size comes first, so that run succeeds and leaves a result to compare against.
    ASSERT_EQ(fft->OnSizeInfo(40, 30, 40, 30, 0, 0, 1, 1, 1.0), 1);
    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
    std::vector<BYTE> before(fft->m_bmpOutput.GetBits(), fft->m_bmpOutput.GetBits() + 40 * 30 * 4);
    // K = 2000: tiles of 8192 x 8192, 256 MB a plane.
    ASSERT_EQ(fft->OnSizeInfo(40000, 30000, 40, 30, 0, 0, 1, 1, 1.0), 1);
    fft->SetParamValue(CGraphFFT::kRowRadius, 51); // the radius changed: the run computes
    {
        // The cap lasts only for this scope. With 64 MiB of address space the tile planes cannot
        // be allocated, and the run returns 0.
        AddressSpaceCap cap(64u << 20);
        ASSERT_TRUE(cap.Ok());
        EXPECT_EQ(fft->ProcessTwo(&image, &kernel), 0);
    }
    // The failed run must leave the earlier output untouched.
    EXPECT_EQ(std::vector<BYTE>(fft->m_bmpOutput.GetBits(), fft->m_bmpOutput.GetBits() + 40 * 30 * 4), before);
    ASSERT_EQ(fft->OnSizeInfo(40, 30, 40, 30, 0, 0, 1, 1, 1.0), 1);
    // The mark is flipped so that only a real recomputation restores byte 0.
    fft->m_bmpOutput.GetBits()[0] ^= 0x55;
    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
    EXPECT_NE(fft->m_bmpOutput.GetBits()[0], before[0] ^ 0x55) << "the failed run left no state that skips this one";
#endif
}

// ---- The serial form every arrangement must equal byte for byte ----

// A two-dimensional transform line by line, each line on its own: rows, then
// columns. Without im every line starts with a zero imaginary part that is dropped.
void LoneTransform2D(const CSimpleFFT& fft, float* re, float* im, int n, bool forward)
{
    // Scratch arrays that hold one line at a time.
    std::vector<float> r(n), i(n);
    // sign is 1 for the forward transform and -1 for the backward one.
    const int stages = CSimpleFFT::StagesOf(n), sign = forward ? 1 : -1;
    for (int pass = 0; pass < 2; ++pass)
        for (int line = 0; line < n; ++line)
        {
            // Pass 0 walks rows (start line * n, step 1) and pass 1 walks columns (start line,
            // step n), so the column pass works on the row results.
            const size_t start = pass == 0 ? static_cast<size_t>(line) * n : line;
            const size_t step = pass == 0 ? 1 : n;
            for (int k = 0; k < n; ++k)
            {
                r[k] = re[start + k * step];
                i[k] = im ? im[start + k * step] : 0.0f;
            }
            // Each line is reordered and then transformed in place in the scratch arrays before
            // being written back.
            CSimpleFFT::Reorder(r.data(), i.data(), n);
            fft.Transform1D(n, stages, sign, r.data(), i.data());
            for (int k = 0; k < n; ++k)
            {
                re[start + k * step] = r[k];
                // Without im the imaginary results are dropped, and only the real part is written
                // back.
                if (im)
                    im[start + k * step] = i[k];
            }
        }
}

// Non-positive values and NaN fail v > 0 and give 0, and values of 255 and above give 255. The
// rest truncate, so 254.9 gives 254.
BYTE Clamped(float v)
{
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : static_cast<BYTE>(static_cast<int>(v));
}

// FFT Convolution of image by kernel computed plainly: each tile packed with its
// edges repeated, both channel pairs (or the grey one) transformed, multiplied by the
// kernel's spectrum and transformed back, the centre written shifted by N/2.
std::vector<BYTE> PlainConvolution(const CQuickBitmap& image, const CQuickBitmap& kernelImage, int K, int T,
                                   float intensity, bool single)
{
    const int W = image.GetWidth(), H = image.GetHeight(), N = CGraphFFT::TileSize(K);
    const size_t count = static_cast<size_t>(N) * N;
    // The output starts as a copy of the image, so alpha and any byte a tile does not write keep
    // the input's values.
    std::vector<BYTE> out(image.GetBits(), image.GetBits() + static_cast<size_t>(W) * H * 4);
    CQuickBitmap resized, canvas;
    // The kernel image is resized to K x K and centred on an N x N canvas.
    resized.ResizeFrom(&kernelImage, K, K);
    canvas.SetFromBGRACentered(N, N, resized.GetBits(), K, K, 0, FALSE);
    std::vector<float> k(count);
    float sum = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        // Only the first (blue) byte of each kernel pixel counts, scaled to 0..1.
        k[i] = canvas.GetBits()[i * 4] * 0.003921568859368563f;
        sum += k[i];
    }
    // Dividing by the sum makes the kernel total 1, so a flat white kernel averages.
    const float inv = 1.0f / sum;
    for (float& v : k)
        v *= inv;
    const CSimpleFFT fft(CSimpleFFT::StagesOf(N));
    // The kernel's spectrum is computed once, and only its real part is kept because im is null.
    LoneTransform2D(fft, k.data(), nullptr, N, true);
    std::vector<float> planes[4];
    for (auto& p : planes)
        p.resize(count);
    const float threshold = static_cast<float>(T);
    // Tile origins come from TileOrigins in both directions, with rows of tiles in the outer loop.
    for (int ty : CGraphFFT::TileOrigins(K, N, H))
        for (int tx : CGraphFFT::TileOrigins(K, N, W))
        {
            for (int j = 0; j < N; ++j)
                for (int i = 0; i < N; ++i)
                {
                    // Positions outside the image clamp to the nearest edge pixel, which repeats
                    // the border.
                    const int x = std::clamp(tx + i, 0, W - 1), y = std::clamp(ty + j, 0, H - 1);
                    const BYTE* p = image.GetBits() + (static_cast<size_t>(y) * W + x) * 4;
                    float c[3] = {float(p[0]), float(p[1]), float(p[2])};
                    for (float& v : c)
                        if (v > threshold)
                            v *= intensity;
                    const size_t at = static_cast<size_t>(j) * N + i;
                    // The plane layout matches PackTile: pair 0 holds (0, B) or (0, grey), and
                    // pair 1 holds (G, R).
                    planes[0][at] = 0.0f;
                    planes[1][at] = single ? (c[1] + c[0] + c[2]) * 0.33333334f : c[0];
                    planes[2][at] = c[1];
                    planes[3][at] = c[2];
                }
            // The single form transforms only pair 0.
            for (int pair = 0; pair < (single ? 1 : 2); ++pair)
            {
                float* re = planes[2 * pair].data();
                float* im = planes[2 * pair + 1].data();
                LoneTransform2D(fft, re, im, N, true);
                for (size_t i = 0; i < count; ++i)
                {
                    // Both parts of the tile's spectrum are scaled by the kernel's real spectrum
                    // value at the same index.
                    re[i] = k[i] * re[i];
                    im[i] = k[i] * im[i];
                }
                LoneTransform2D(fft, re, im, N, false);
            }
            // Only each tile's central square [K, N - K) is written, the part that TileOrigins
            // makes cover each pixel exactly once.
            for (int j = K; j < N - K; ++j)
                for (int i = K; i < N - K; ++i)
                {
                    const int x = tx + i, y = ty + j;
                    if (x < 0 || y < 0 || x >= W || y >= H)
                        continue;
                    // N is a power of two, so XOR with N / 2 moves an index by half a tile modulo
                    // N. With N = 256, row 50 reads row 178.
                    const size_t at = static_cast<size_t>(j ^ (N / 2)) * N + (i ^ (N / 2));
                    BYTE* d = out.data() + (static_cast<size_t>(y) * W + x) * 4;
                    d[0] = Clamped(planes[1][at]);
                    // The single form writes the grey result into all three colour bytes.
                    d[1] = single ? d[0] : Clamped(planes[2][at]);
                    d[2] = single ? d[0] : Clamped(planes[3][at]);
                }
        }
    return out;
}

// The object's output must equal PlainConvolution byte for byte for every case, instruction set
// and thread count, on two runs each.
TEST(FFTConvolution, EqualsThePlainSerialFormOnEveryThreadCountAndInstructionSet)
{
    // Odd sizes; kernel sizes giving tiles of 16 to 128 and from one tile to dozens.
    struct Case
    {
        int w, h;
        double radius;
        int threshold;
        bool single;
    } cases[] = {
        {37, 23, 50, 255, false}, {161, 97, 50, 200, false}, {161, 97, 100, 128, true},
        {301, 45, 20, 255, false}, {9, 131, 90, 60, true},    {253, 199, 64, 255, false},
    };
    // A 21 x 17 grey ramp, neither square nor symmetric.
    CQuickBitmap kernel;
    kernel.Create(21, 17);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 21; ++x)
        {
            BYTE* p = kernel.GetBits() + (static_cast<size_t>(y) * 21 + x) * 4;
            p[0] = p[1] = p[2] = static_cast<BYTE>((x * 37 + y * 11) % 251);
            p[3] = 255;
        }
    // The global thread count and instruction set are saved here and restored after all cases.
    const int threadsBefore = gf::MaxThreads();
    const gf::SimdLevel simdBefore = gf::ActiveSimdLevel();
    for (const Case& c : cases)
    {
        CQuickBitmap image;
        FillPattern(image, c.w, c.h);
        // K follows from the image width at scale 1, with the radius passed as a fraction.
        const int K = CGraphFFT::KernelSize(c.w, 1.0, c.radius * 0.01);
        // The reference is computed once per case, with intensity 2, and compared against every
        // arrangement.
        const std::vector<BYTE> want = PlainConvolution(image, kernel, K, c.threshold, 2.0f, c.single);
        for (gf::SimdLevel level : gf::SupportedSimdLevels())
            for (int threads : {1, 2, 3, 8})
            {
                SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " K " << K << " "
                                                << gf::SimdLevelName(level) << " threads " << threads);
                ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
                gf::SetMaxThreadsForTesting(threads);
                auto fft = MakeObjectAs<CGraphFFT>(NODE_FFT);
                // The full size equals the image size, matching the width used for K above.
                ASSERT_EQ(fft->OnSizeInfo(c.w, c.h, c.w, c.h, 0, 0, 1, 1, 1.0), 1);
                fft->SetParamValue(CGraphFFT::kRowRadius, c.radius);
                fft->SetParamValue(CGraphFFT::kRowThreshold, c.threshold);
                fft->SetParamValue(CGraphFFT::kRowSingle, c.single ? 1 : 0);
                fft->SetParamValue(CGraphFFT::kRowRecalc, 0); // every run computes
                // The second run writes over the first one's result with the kept planes.
                for (int run = 0; run < 2; ++run)
                {
                    ASSERT_EQ(fft->ProcessTwo(&image, &kernel), 1);
                    const BYTE* got = fft->m_bmpOutput.GetBits();
                    const size_t bytes = static_cast<size_t>(c.w) * c.h * 4;
                    size_t differ = 0;
                    // Counts differing bytes, so a failure reports how much of the image is off.
                    for (size_t i = 0; i < bytes; ++i)
                        differ += got[i] != want[i];
                    EXPECT_EQ(differ, 0u) << "run " << run;
                }
            }
    }
    gf::SetMaxThreadsForTesting(threadsBefore);
    gf::SetSimdLevelForTesting(simdBefore);
}

// ---- Kernels ----

bool White(const CQuickBitmap& b, int x, int row)
{
    // Also expects the pixel to be opaque.
    const BYTE* p = b.GetBits() + (static_cast<size_t>(row) * b.GetWidth() + x) * 4;
    EXPECT_EQ(p[3], 255);
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

TEST(FFTKernels, HexagonCornersLieOnTheCircle)
{
    // Radius 100 on a 200 x 100 input.
    auto hex = MakeObjectAs<CGraphHexagon>(NODE_HEXAGON);
    hex->SetParamValue(CGraphHexagon::kRowRadius, 100);
    CQuickBitmap input;
    input.Create(200, 100);
    ASSERT_EQ(hex->Process(&input), 1);
    const CQuickBitmap& out = hex->m_bmpOutput;
    ASSERT_EQ(CSize(out.GetWidth(), out.GetHeight()), CSize(200, 100));
    // Centre (100, 50); circumradius 50 with corners left and right.
    EXPECT_TRUE(White(out, 100 + 49, 50));
    EXPECT_FALSE(White(out, 100 + 51, 50));
    EXPECT_TRUE(White(out, 100 - 49, 50));
    // Flat top and bottom at 50 cos 30° = 43.3.
    EXPECT_TRUE(White(out, 100, 50 + 43));
    EXPECT_FALSE(White(out, 100, 50 + 44));
    EXPECT_TRUE(White(out, 100, 50 - 43));
    EXPECT_FALSE(White(out, 100, 50 - 44));
    EXPECT_FALSE(White(out, 0, 0));
    // The icon is square.
    EXPECT_TRUE(hex->m_bmpIcon.IsValid());
    EXPECT_EQ(hex->m_bmpIcon.GetWidth(), hex->m_bmpIcon.GetHeight());
    hex->ResetParams();
    // ResetParams sets sides to 3 and radius to 0.
    EXPECT_EQ(hex->GetParamValue(CGraphHexagon::kRowSides), 3);
    EXPECT_EQ(hex->GetParamValue(CGraphHexagon::kRowRadius), 0);
    DrawOnCanvas(*hex);
}

int Blue(const CQuickBitmap& b, int x, int row)
{
    // The first byte of the pixel, which is blue in B, G, R, A order.
    return b.GetBits()[(static_cast<size_t>(row) * b.GetWidth() + x) * 4];
}

TEST(FFTKernels, EllipseFollowsItsAngle)
{
    // ExpApprox(0, 0) equals six times the constant exactly. The other checks pin where each form
    // turns negative: between -1.59 and -1.60 when the second argument is 0, and between -3.33 and
    // -3.34 when it is 1.
    EXPECT_DOUBLE_EQ(CGraphEllipse::ExpApprox(0, 0), 6 * 0.1666666567325592);
    EXPECT_LT(CGraphEllipse::ExpApprox(0, 1), 1.0);
    EXPECT_GT(CGraphEllipse::ExpApprox(-1.59f, 0), 0);
    EXPECT_LT(CGraphEllipse::ExpApprox(-1.60f, 0), 0);
    EXPECT_GT(CGraphEllipse::ExpApprox(-3.33f, 1), 0);
    EXPECT_LT(CGraphEllipse::ExpApprox(-3.34f, 1), 0);
    CQuickBitmap input;
    input.Create(101, 101);
    for (int angle : {0, 90})
    {
        auto e = MakeObjectAs<CGraphEllipse>(NODE_ELLIPSE);
        e->SetParamValue(CGraphEllipse::kRowAngle, angle);
        e->SetParamValue(CGraphEllipse::kRowLength, 20);
        ASSERT_EQ(e->Process(&input), 1);
        const CQuickBitmap& out = e->m_bmpOutput;
        // The centre reads 254, not 255.
        EXPECT_EQ(Blue(out, 50, 50), 254) << "the centre";
        // Samples 10 pixels from the centre along the row and along the column. The side along
        // which the ellipse's length lies must be brighter by more than 50.
        const int alongRow = Blue(out, 50 + 10, 50), alongColumn = Blue(out, 50, 50 + 10);
        if (angle == 0)
            EXPECT_GT(alongRow, alongColumn + 50);
        else
            EXPECT_GT(alongColumn, alongRow + 50);
    }
    // The output always has the Main Image's size; the icon is square.
    auto e = MakeObjectAs<CGraphEllipse>(NODE_ELLIPSE);
    input.Create(120, 60);
    ASSERT_EQ(e->Process(&input), 1);
    EXPECT_EQ(CSize(e->m_bmpOutput.GetWidth(), e->m_bmpOutput.GetHeight()), CSize(120, 60));
    EXPECT_EQ(CSize(e->m_bmpIcon.GetWidth(), e->m_bmpIcon.GetHeight()), CSize(100, 100));
    // Unchanged rows and size: the output is kept as it is.
    e->m_bmpOutput.GetBits()[0] = 77;
    ASSERT_EQ(e->Process(&input), 1);
    EXPECT_EQ(e->m_bmpOutput.GetBits()[0], 77);
    // Changing a row makes the next run rewrite the output.
    e->SetParamValue(CGraphEllipse::kRowOpacity, 50);
    ASSERT_EQ(e->Process(&input), 1);
    EXPECT_NE(e->m_bmpOutput.GetBits()[0], 77);
    e->ResetParams();
    // After ResetParams, width reads 0 and opacity reads 50.
    EXPECT_EQ(e->GetParamValue(CGraphEllipse::kRowWidth), 0);
    EXPECT_EQ(e->GetParamValue(CGraphEllipse::kRowOpacity), 50);
    DrawOnCanvas(*e);
}
} // namespace
