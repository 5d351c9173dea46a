/*
 * Checks CSimpleFFT against known results: an impulse, a two-point transform, the direct sum of
 * the discrete Fourier transform, round trips, and bit-exact agreement of the two-dimensional
 * forms with lone line transforms. Transform1D takes its input already in bit-reversed order,
 * which Reorder provides, and a stage count from StagesOf. A sign of 1 is the forward transform
 * and -1 the inverse. The constructor's argument bounds which sizes get butterflies, so each test
 * builds the object large enough for its longest line.
 */
#include "imaging/SimpleFFT.h"
#include "platform/base/Simd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

TEST(SimpleFFT, ImpulseAndItsInverse)
{
    // Four points take two stages; an impulse at index 0 reads the same in bit-reversed order, so
    // no Reorder is needed.
    CSimpleFFT fft(4);
    std::vector<float> re = {1, 0, 0, 0}, im = {0, 0, 0, 0};
    fft.Transform1D(4, 2, 1, re.data(), im.data());
    // Forward is unscaled: each output is the inputs summed with unit twiddles, and only index 0
    // is nonzero, so every output is 1.
    EXPECT_EQ(re, (std::vector<float>{1, 1, 1, 1}));
    EXPECT_EQ(im, (std::vector<float>{0, 0, 0, 0}));
    // 1, 1, 1, 1 is its own bit-reversed order.
    fft.Transform1D(4, 2, -1, re.data(), im.data());
    // Getting 1 back from four ones, not 4, shows the inverse divides by n.
    EXPECT_EQ(re, (std::vector<float>{1, 0, 0, 0}));
    for (float v : im)
        EXPECT_EQ(v, 0.0f);
}

TEST(SimpleFFT, TwoPointsAreSumAndDifference)
{
    // One stage of one butterfly gives a + b and a - b in both parts, e.g. re 3.25 + (-1.5) = 1.75
    // and 3.25 - (-1.5) = 4.75, im 0.5 - 2.0 = -1.5.
    CSimpleFFT fft(1);
    float re[2] = {3.25f, -1.5f}, im[2] = {0.5f, 2.0f};
    fft.Transform1D(2, 1, 1, re, im);
    EXPECT_EQ(re[0], 1.75f);
    EXPECT_EQ(re[1], 4.75f);
    EXPECT_EQ(im[0], 2.5f);
    EXPECT_EQ(im[1], -1.5f);
}

TEST(SimpleFFT, MatchesTheDefinitionOfTheTransform)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n : {8, 16, 64})
    {
        SCOPED_TRACE(n);
        std::vector<float> re(n), im(n);
        for (int i = 0; i < n; ++i)
        {
            re[i] = dist(rng);
            im[i] = dist(rng);
        }
        std::vector<std::complex<double>> expected(n);
        for (int k = 0; k < n; ++k)
            for (int t = 0; t < n; ++t)
                expected[k] += std::complex<double>(re[t], im[t]) * std::polar(1.0, -2.0 * M_PI * k * t / n);
        // Six stages cover the largest size here, 64 points.
        CSimpleFFT fft(6);
        // Input is reordered first; the comparison by index k shows the output comes back in
        // natural order.
        CSimpleFFT::Reorder(re.data(), im.data(), n);
        fft.Transform1D(n, CSimpleFFT::StagesOf(n), 1, re.data(), im.data());
        for (int k = 0; k < n; ++k)
        {
            EXPECT_NEAR(re[k], expected[k].real(), 1e-4) << k;
            EXPECT_NEAR(im[k], expected[k].imag(), 1e-4) << k;
        }
    }
}

TEST(SimpleFFT, TwoDimensionalRoundTrip)
{
    const int w = 16, h = 8;
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    std::vector<float> re(w * h), im(w * h);
    for (int i = 0; i < w * h; ++i)
    {
        re[i] = dist(rng);
        im[i] = dist(rng);
    }
    const std::vector<float> re0 = re, im0 = im;
    CSimpleFFT fft(4);
    // Transform2D does its own reordering and scaling, so forward then inverse must return the
    // input to within float rounding.
    fft.Transform2D(re.data(), im.data(), w, h, true);
    fft.Transform2D(re.data(), im.data(), w, h, false);
    for (int i = 0; i < w * h; ++i)
    {
        EXPECT_NEAR(re[i], re0[i], 1e-5);
        EXPECT_NEAR(im[i], im0[i], 1e-5);
    }
    float one[1] = {2.5f}, zero[1] = {0.0f};
    // A 1 x 1 image has zero stages each way and must come back unchanged.
    fft.Transform2D(one, zero, 1, 1, true);
    fft.Transform2D(one, zero, 1, 1, false);
    EXPECT_EQ(one[0], 2.5f);
}

TEST(SimpleFFT, RealTransformOfAnImpulseAndOfASymmetricKernel)
{
    const int w = 8, h = 4;
    CSimpleFFT fft(3);
    std::vector<float> data(w * h, 0.0f);
    // An impulse at the origin transforms to exactly 1 at every frequency.
    data[0] = 1.0f;
    fft.Transform2DReal(data.data(), w, h, true);
    for (float v : data)
        EXPECT_EQ(v, 1.0f);

    // A kernel symmetric about the origin: the real form equals the complex transform.
    std::vector<float> kernel(w * h, 0.0f);
    // Adding w or h before the modulo wraps offsets down to -w and -h, so -1 lands in the last
    // column or row.
    auto at = [&](int x, int y) -> float& { return kernel[((y + h) % h) * w + (x + w) % w]; };
    at(0, 0) = 4;
    at(1, 0) = at(-1, 0) = 2;
    at(0, 1) = at(0, -1) = 1;
    at(1, 1) = at(-1, 1) = at(1, -1) = at(-1, -1) = 0.5f;
    std::vector<float> re = kernel, im(w * h, 0.0f);
    // The imaginary parts of a kernel symmetric about the origin cancel, which the check on im
    // below confirms.
    fft.Transform2D(re.data(), im.data(), w, h, true);
    fft.Transform2DReal(kernel.data(), w, h, true);
    for (int i = 0; i < w * h; ++i)
    {
        EXPECT_NEAR(kernel[i], re[i], 1e-5);
        EXPECT_NEAR(im[i], 0.0f, 1e-5);
    }
}

TEST(SimpleFFT, SizesBeyondTheTablesGetNoButterflies)
{
    // Built for two stages, so the three-stage eight-point call below leaves the data exactly as
    // given.
    CSimpleFFT fft(2);
    std::vector<float> re = {1, 2, 3, 4, 5, 6, 7, 8}, im(8, 0.0f);
    fft.Transform1D(8, 3, 1, re.data(), im.data());
    EXPECT_EQ(re, (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Six is no power of two and gives -1; one point needs zero stages; 1024 is 2^10.
    EXPECT_EQ(CSimpleFFT::StagesOf(6), -1);
    EXPECT_EQ(CSimpleFFT::StagesOf(1), 0);
    EXPECT_EQ(CSimpleFFT::StagesOf(1024), 10);
}

TEST(SimpleFFT, TwoDimensionalFormsAreRowsThenColumnsBitForBit)
{
    // Lines are transformed side by side in bands; each must equal its lone transform.
    struct Case
    {
        int w, h;
    };
    // 128 x 64 is large enough for the bands to be split over threads; odd and even
    // stage counts, bands narrower than a full one, sizes that are no power of two.
    const Case cases[] = {{32, 16}, {8, 4}, {16, 48}, {64, 1}, {128, 64}, {256, 2}, {20, 12}};
    // Seven stages cover the 128-point lines. The references come from this same object, so even
    // 256-point rows and sizes that are no power of two go through the same tables as the
    // two-dimensional forms.
    CSimpleFFT fft(7);
    std::mt19937 rng(43);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (const Case& c : cases)
        for (bool forward : {true, false})
        {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << (forward ? " forward" : " inverse"));
            const int sign = forward ? 1 : -1;
            std::vector<float> re(c.w * c.h), im(c.w * c.h);
            for (int k = 0; k < c.w * c.h; ++k)
            {
                re[k] = dist(rng);
                im[k] = dist(rng);
            }
            // eReal starts from the real part alone; its imaginary input is zero on every line.
            std::vector<float> eRe = re, eIm = im, eReal = re;
            std::vector<float> r(std::max(c.w, c.h)), i(r.size()), zero(r.size());
            // Copies n values spaced by step into r and i, transforms them as one line and writes
            // them back. With b null the imaginary part starts at zero and is dropped afterwards,
            // so the real reference keeps only real parts after each pass.
            auto lone = [&](std::vector<float>& a, std::vector<float>* b, int start, int step, int n)
            {
                for (int k = 0; k < n; ++k)
                {
                    r[k] = a[start + k * step];
                    i[k] = b ? (*b)[start + k * step] : 0.0f;
                }
                CSimpleFFT::Reorder(r.data(), b ? i.data() : nullptr, n);
                fft.Transform1D(n, CSimpleFFT::StagesOf(n), sign, r.data(), i.data());
                for (int k = 0; k < n; ++k)
                {
                    a[start + k * step] = r[k];
                    if (b)
                        (*b)[start + k * step] = i[k];
                }
            };
            // Rows first, then columns: the order both two-dimensional forms must follow to match
            // to the bit.
            for (int y = 0; y < c.h; ++y)
            {
                lone(eRe, &eIm, y * c.w, 1, c.w);
                lone(eReal, nullptr, y * c.w, 1, c.w);
            }
            for (int x = 0; x < c.w; ++x)
            {
                lone(eRe, &eIm, x, c.w, c.h);
                lone(eReal, nullptr, x, c.w, c.h);
            }
            // The real form is the reordering and real transform of every row, then of
            // every column.
            std::vector<float> eLines = re;
            auto lineAlone = [&](int start, int step, int n)
            {
                for (int k = 0; k < n; ++k)
                    r[k] = eLines[start + k * step];
                fft.ReorderAndTransformReal(r.data(), CSimpleFFT::StagesOf(n), n, forward);
                for (int k = 0; k < n; ++k)
                    eLines[start + k * step] = r[k];
            };
            for (int y = 0; y < c.h; ++y)
                lineAlone(y * c.w, 1, c.w);
            for (int x = 0; x < c.w; ++x)
                lineAlone(x, c.w, c.h);
            // The current level is saved so it can be restored after each supported one has been
            // tried.
            const gf::SimdLevel active = gf::ActiveSimdLevel();
            for (gf::SimdLevel level : gf::SupportedSimdLevels())
            {
                SCOPED_TRACE(gf::SimdLevelName(level));
                ASSERT_TRUE(gf::SetSimdLevelForTesting(level));
                std::vector<float> r2 = re, i2 = im, real = re;
                fft.Transform2D(r2.data(), i2.data(), c.w, c.h, forward);
                fft.Transform2DReal(real.data(), c.w, c.h, forward);
                // EXPECT_EQ on float vectors demands identical bits, not closeness, and must hold
                // at every SIMD level.
                EXPECT_EQ(r2, eRe);
                EXPECT_EQ(i2, eIm);
                EXPECT_EQ(real, eReal);
                EXPECT_EQ(real, eLines);
            }
            gf::SetSimdLevelForTesting(active);
        }
}
