/*
 * Convolves the first input's B, G and R channels with the second input, a grey kernel image,
 * through the FFT, keeping the first input's alpha. ProcessTwo reads the rows, may skip the run
 * when CRCs and settings match the last run, and calls Convolve. Convolve sizes the kernel
 * (KernelSize) and the power-of-two tile (TileSize) and transforms the kernel plane once. Then,
 * for each tile from TileOrigins, it packs the clamped pixels into complex planes (PackTile),
 * transforms them, multiplies by the kernel's transform, transforms back and writes the tile's
 * centre (UnpackTile). Channels above the blooming threshold are multiplied by the intensity
 * before the transform.
 */
#include "objects/compose/GraphFFT.h"

#include "imaging/CRC32fast.h"
#include "imaging/SimpleFFT.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

GF_REGISTER_NODE(NODE_FFT, CGraphFFT)

namespace
{
// Parameter rows in the order the constructor adds them, so each name is the index GetParamValue
// reads.
enum
{
    kRowRadius,
    kRowThreshold,
    kRowIntensity,
    kRowRecalc,
    kRowNoBlooming,
    kRowSingle,
};

// Rows of N floats per band of a parallel pass over an N x N plane.
constexpr long long kMinRowsPerBand = 16;

// Negative values and NaN give 0 (the test fails for NaN), 255 and more give 255, others are
// truncated: 254.9 becomes 254.
inline BYTE ClampTrunc(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<BYTE>(static_cast<int>(v));
}

// A float plane from the C allocator, freed on scope exit.
struct FreeDeleter
{
    void operator()(float* p) const { std::free(p); }
};
using Plane = std::unique_ptr<float, FreeDeleter>;
// Gives an empty Plane instead of throwing when malloc fails; each caller tests it.
Plane NewPlane(size_t count)
{
    return Plane(static_cast<float*>(std::malloc(count * sizeof(float))));
}
} // namespace

CGraphFFT::CGraphFFT()
    : CGraphNode(u"FFT Convolution",
                 u"Convolution using FFT. A convolution Kernel is a black & white image that will be applied to "
                 u"Fourier transformation of the main image. Could be used to do special bluring such as Bokeh.",
                 u"fft")
{
    SetCategory(CATEGORY_BUILDINGBLOCK);
    SetNumInputs(2);
    SetNumOutputs(1);
    m_nWidth = 100;
    m_nHeight = 50;
    m_clrBox = 0x483D38;
    m_clrText = 0x828282;
    SetLongProcess();
    SetNoSizeMatch();
    AddParameter(u"Radius", 50, 0, 100, TYPE_SLIDER);
    AddParameter(u"Blooming Threshold", 255, 0, 255, TYPE_SLIDER);
    AddParameter(u"Blooming Intensity", 2, 1, 3, TYPE_SLIDER);
    AddParameter(u"Recalc only when necessary", 1, 0, 1, TYPE_CHECKBOX);
    AddParameter(u"Set No Blooming", 0, 0, 0, TYPE_PUSHBUTTON);
    AddParameter(u"Single Channel (2x Faster)", 0, 0, 1, TYPE_CHECKBOX);
}

// The blooming test is channel > threshold and no byte exceeds 255, so a threshold of 255
// amplifies no channel.
int CGraphFFT::OnButton(int, int)
{
    SetParamValue(kRowThreshold, 255);
    return 1;
}

CPoint CGraphFFT::GetOutputSocketPos()
{
    return CPoint(m_nX + m_nWidth, m_nY + m_nHeight / 3 + 2);
}

// With two inputs, input 2 (the kernel) sits mid-bottom and the others on the left edge a third
// down, level with the output socket.
CPoint CGraphFFT::GetInputSocketPos(int input)
{
    if (m_bInBlackBox && !m_bBridgePin)
        return CGraphNode::GetInputSocketPos(input);
    if (m_nInputs < 2)
        return CPoint(m_nX, m_nY + m_nHeight / 2);
    if (input == 2)
        return CPoint(m_nX + m_nWidth / 2, m_nY + m_nHeight);
    return CPoint(m_nX, m_nY + m_nHeight / 3 + 2);
}

// K = full width x scale x r / 10, truncated: width 1000, scale 0.5 and r 0.5 give 25. Zero,
// negative and NaN results, and those from 2^24 up, give 0.
int CGraphFFT::KernelSize(int fullWidth, double scale, double r)
{
    const double k = fullWidth * scale * r * 0.1;
    return k > 0 && k < 1 << 24 ? static_cast<int>(k) : 0;
}

// Smallest power of two not below 4K, so a K-wide margin on each side still leaves a centre at
// least 2K wide: K = 25 gives 4K = 100 and N = 128. K of 0 or below gives 1.
int CGraphFFT::TileSize(int K)
{
    if (4LL * K <= 1)
        return 1;
    int n = 1;
    while (n < 4 * K)
        n <<= 1;
    return n;
}

std::vector<int> CGraphFFT::TileOrigins(int K, int N, int extent)
{
    std::vector<int> origins;
    const int step = N - 2 * K;
    if (step <= 0)
        return origins;
    for (long long t = -K; t < extent; t += step)
        origins.push_back(static_cast<int>(t));
    return origins;
}

void CGraphFFT::PackTile(const BYTE* image, int w, int h, int tx, int ty, int N, int threshold, float intensity,
                         bool single, float* re1, float* im1, float* re2, float* im2)
{
    const float T = static_cast<float>(threshold);
    gf::ParallelFor(N, gf::BandsFor(N, kMinRowsPerBand),
                    [&](long long j0, long long j1)
                    {
                        for (long long j = j0; j < j1; ++j)
                        {
                            // Rows and columns outside the image take the nearest edge pixel.
                            const int y = std::min(std::max(ty + static_cast<int>(j), 0), h - 1);
                            const BYTE* row = image + static_cast<size_t>(y) * w * 4;
                            const size_t at = static_cast<size_t>(j) * N;
                            for (int i = 0; i < N; ++i)
                            {
                                const int x = std::min(std::max(tx + i, 0), w - 1);
                                const BYTE* p = row + static_cast<size_t>(x) * 4;
                                float b = p[0], g = p[1], r = p[2];
                                // A channel strictly above the threshold is multiplied by the
                                // intensity, so it can pass 255 before the transform.
                                if (b > T)
                                    b *= intensity;
                                if (g > T)
                                    g *= intensity;
                                if (r > T)
                                    r *= intensity;
                                // re1 stays zero. Single mode puts the B, G, R mean into im1;
                                // otherwise B goes into im1, G into re2 and R into im2, so two
                                // complex planes carry three channels.
                                re1[at + i] = 0.0f;
                                if (single)
                                    im1[at + i] = (g + b + r) * 0.33333334f;
                                else
                                {
                                    im1[at + i] = b;
                                    re2[at + i] = g;
                                    im2[at + i] = r;
                                }
                            }
                        }
                    });
}

void CGraphFFT::UnpackTile(BYTE* output, int w, int h, int tx, int ty, int N, int K, bool single,
                           const float* im1, const float* re2, const float* im2)
{
    // XOR with half adds N/2 modulo N, as N is a power of two: with N = 128, 10 ^ 64 = 74 and 70 ^
    // 64 = 6. This undoes the N/2 shift that centring the kernel on its canvas puts into the
    // circular convolution.
    const int half = N / 2;
    // Central positions K .. N - K - 1, clipped to the image.
    const int i0 = std::max(K, -tx), i1 = std::min(N - K, w - tx);
    const int j0 = std::max(K, -ty), j1 = std::min(N - K, h - ty);
    if (i1 <= i0 || j1 <= j0)
        return;
    gf::ParallelFor(j1 - j0, gf::BandsFor(j1 - j0, kMinRowsPerBand),
                    [&](long long a, long long b)
                    {
                        for (long long jj = j0 + a; jj < j0 + b; ++jj)
                        {
                            const int j = static_cast<int>(jj);
                            const size_t from = static_cast<size_t>(j ^ half) * N;
                            BYTE* d = output + (static_cast<size_t>(ty + j) * w + tx + i0) * 4;
                            for (int i = i0; i < i1; ++i, d += 4)
                            {
                                const size_t at = from + (i ^ half);
                                if (single)
                                    d[0] = d[1] = d[2] = ClampTrunc(im1[at]);
                                else
                                {
                                    d[0] = ClampTrunc(im1[at]);
                                    d[1] = ClampTrunc(re2[at]);
                                    d[2] = ClampTrunc(im2[at]);
                                }
                            }
                        }
                    });
}

BYTE* CGraphFFT::Convolve(const CQuickBitmap& image, const CQuickBitmap& kernelImage, double r, int threshold,
                          float intensity, bool single)
{
    const int W = image.GetWidth(), H = image.GetHeight();
    const size_t bytes = static_cast<size_t>(W) * H * 4;
    // The output starts as a copy of the input; UnpackTile writes only bytes 0 to 2, so alpha
    // stays the input's.
    BYTE* out = static_cast<BYTE*>(std::malloc(bytes));
    if (!out)
        return nullptr;
    std::memcpy(out, image.GetBits(), bytes);
    try
    {
        // A size broadcast without a full size falls back to this image's size, written back into
        // m_Size.
        if (m_Size.m_nFullWidth == 0)
            m_Size.m_nFullWidth = W;
        if (m_Size.m_nFullHeight == 0)
            m_Size.m_nFullHeight = H;
        const int K = KernelSize(m_Size.m_nFullWidth, m_Size.m_dScale, r);
        const int N = TileSize(K);
        if (N > 1 << 14)
        {
            std::free(out);
            return nullptr; // tiles beyond 16384 x 16384 are more than memory holds
        }
        const size_t count = static_cast<size_t>(N) * N;

        // The kernel plane: the kernel at K x K, centred on black, normalised to a sum of 1.
        CQuickBitmap resized, canvas;
        resized.ResizeFrom(&kernelImage, K, K);
        canvas.SetFromBGRACentered(N, N, resized.IsValid() ? resized.GetBits() : nullptr,
                                   resized.IsValid() ? K : 0, resized.IsValid() ? K : 0, 0, FALSE);
        Plane kernel = NewPlane(count);
        if (!kernel || !canvas.IsValid())
        {
            std::free(out);
            return nullptr;
        }
        float* k = kernel.get();
        const BYTE* c = canvas.GetBits();
        float sum = 0.0f;
        for (size_t i = 0; i < count; ++i)
        {
            // The weight is the canvas pixel's first (blue) byte scaled by 1/255.
            k[i] = c[i * 4] * 0.003921568859368563f;
            sum += k[i];
        }
        canvas.Free();
        resized.Free();
        if (!(sum != 0.0f))
        {
            // Nothing to normalise: black colours, alpha kept.
            for (size_t i = 0; i < static_cast<size_t>(W) * H; ++i)
                out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 0;
            return out;
        }
        // A sum of 1 keeps a flat area's brightness through the convolution.
        const float inv = 1.0f / sum;
        for (size_t i = 0; i < count; ++i)
            k[i] *= inv;
        // The kernel's transform is taken once and reused for every tile and plane.
        const CSimpleFFT fft(CSimpleFFT::StagesOf(N));
        fft.Transform2DReal(k, N, N, true);

        Plane re1 = NewPlane(count), im1 = NewPlane(count);
        // In single mode re2 and im2 stay null; PackTile, the multiply loop (one pair) and
        // UnpackTile use only re1 and im1 then.
        Plane re2 = single ? Plane() : NewPlane(count), im2 = single ? Plane() : NewPlane(count);
        if (!re1 || !im1 || (!single && (!re2 || !im2)))
        {
            std::free(out);
            return nullptr;
        }
        const std::vector<int> xs = TileOrigins(K, N, W), ys = TileOrigins(K, N, H);
        const BYTE* src = image.GetBits();
        const int bands = gf::BandsFor(static_cast<long long>(count), 1 << 14);
        for (int ty : ys)
        {
            for (int tx : xs)
            {
                PackTile(src, W, H, tx, ty, N, threshold, intensity, single, re1.get(), im1.get(), re2.get(),
                         im2.get());
                const int pairs = single ? 1 : 2;
                float* re[2] = {re1.get(), re2.get()};
                float* im[2] = {im1.get(), im2.get()};
                for (int p = 0; p < pairs; ++p)
                {
                    // Forward transform, multiplication of each bin's two parts by the same kernel
                    // factor and inverse transform make one circular convolution of the tile.
                    fft.Transform2D(re[p], im[p], N, N, true);
                    float* pr = re[p];
                    float* pi = im[p];
                    gf::ParallelFor(static_cast<long long>(count), bands,
                                    [&](long long a, long long b)
                                    {
                                        for (long long i = a; i < b; ++i)
                                        {
                                            pr[i] = k[i] * pr[i];
                                            pi[i] = k[i] * pi[i];
                                        }
                                    });
                    fft.Transform2D(re[p], im[p], N, N, false);
                }
                // The channels are read back from the parts PackTile put them in.
                UnpackTile(out, W, H, tx, ty, N, K, single, im1.get(), re2.get(), im2.get());
            }
        }
        return out;
    }
    catch (const std::bad_alloc&)
    {
    }
    catch (const CMemoryException&)
    {
    }
    // An allocation failure during the tiling frees the result buffer and gives null; the Planes
    // free themselves.
    std::free(out);
    return nullptr;
}

int CGraphFFT::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!CheckInputs(*this, input1, input2))
        return 0;
    // Radius 0..100 becomes r 0..1.
    const double r = GetParamValue(kRowRadius) * 0.01;
    const int T = static_cast<int>(GetParamValue(kRowThreshold));
    const double I = GetParamValue(kRowIntensity);
    const bool recalcTest = GetParamIsTRUE(kRowRecalc);
    const bool single = GetParamIsTRUE(kRowSingle);
    const int W = input1->GetWidth(), H = input1->GetHeight();
    // With the recalc box on, the run is skipped when both CRCs and the settings match the last
    // run and the output still has the input's size; the new values are stored either way.
    if (recalcTest)
    {
        const CCRC32fast crc;
        bool tooLarge = false; // beyond what one CRC pass covers: always computed
        const auto Crc = [&](const CQuickBitmap* b)
        {
            // The CRC covers at most the first INT_MAX bytes, so a larger image is always treated
            // as changed.
            const long long n = static_cast<long long>(b->GetWidth()) * b->GetHeight() * 4;
            tooLarge = tooLarge || n > INT_MAX;
            return static_cast<int>(crc.Compute(b->GetBits(), n > INT_MAX ? INT_MAX : static_cast<int>(n)));
        };
        const int inputCRC = Crc(input1), kernelCRC = Crc(input2);
        const bool changed = tooLarge || r != m_dLastRadius || T != m_nLastThreshold || I != m_dLastIntensity ||
                             inputCRC != m_nInputCRC || kernelCRC != m_nKernelCRC || m_bRanBypassed ||
                             !m_bmpOutput.IsValid() || m_bmpOutput.GetWidth() != W || m_bmpOutput.GetHeight() != H;
        m_nInputCRC = inputCRC;
        m_nKernelCRC = kernelCRC;
        m_dLastRadius = r;
        m_nLastThreshold = T;
        m_dLastIntensity = I;
        if (!changed)
            return 1;
    }
    // Once this run computes, the flag no longer forces the next run to compute.
    m_bRanBypassed = 0;
    BYTE* result = Convolve(*input1, *input2, r, T, static_cast<float>(I), single);
    if (!result)
    {
        m_dLastRadius = -1; // no stored state may match: the next run computes
        return 0;
    }
    // The buffer from Convolve becomes the output's pixels.
    m_bmpOutput.Attach(result, W, H);
    m_bmpOutput.CopyColorTags(input1);
    return 1;
}
