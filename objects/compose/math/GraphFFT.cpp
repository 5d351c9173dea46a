#include "objects/compose/math/GraphFFT.h"

#include "imaging/CRC32fast.h"
#include "imaging/SimpleFFT.h"
#include "platform/base/Exceptions.h"
#include "platform/base/LargeBlocks.h"
#include "platform/base/Parallel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include <sys/mman.h>

GF_REGISTER_NODE(NODE_FFT, CGraphFFT)

namespace
{
inline BYTE ClampTrunc(float v)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<BYTE>(static_cast<int>(v));
}

// The blocks kept between runs.
enum
{
    kKernelBlock,
    kScratchBlock,
    kPlaneBlocks, // four
};

// A block for std::free; large ones on huge pages, so that first touching them costs
// few page faults. Null when memory cannot be had.
void* NewBlock(size_t bytes)
{
    return gf::AllocBlock(bytes);
}
} // namespace

namespace
{
constexpr NodeFrame kFFTFrame{
    .category = CATEGORY_BUILDINGBLOCK, .inputs = 2, .flags = NodeFlag::LongProcess | NodeFlag::NoSizeMatch};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kFFTRows[] = {
    {u"Radius", TYPE_SLIDER, 50, 0, 100},           {u"Blooming Threshold", TYPE_SLIDER, 255, 0, 255},
    {u"Blooming Intensity", TYPE_SLIDER, 2, 1, 3},  {u"Recalc only when necessary", TYPE_CHECKBOX, 1, 0, 1},
    {u"Set No Blooming", TYPE_PUSHBUTTON, 0, 0, 0}, {u"Single Channel (2x Faster)", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphFFT::CGraphFFT()
    : CGraphNode(u"FFT Convolution",
                 u"Convolution using FFT. A convolution Kernel is a black & white image that will be applied to "
                 u"Fourier transformation of the main image. Could be used to do special bluring such as Bokeh.",
                 u"fft")
{
    ApplyFrame(*this, kFFTFrame);
    AddRows(*this, kFFTRows);
}

int CGraphFFT::OnButton(int, int)
{
    SetParamValue(kRowThreshold, 255);
    return 1;
}

CPoint CGraphFFT::GetOutputSocketPos()
{
    return CPoint(m_nX + m_nWidth, m_nY + m_nHeight / 3 + 2);
}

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

int CGraphFFT::KernelSize(int fullWidth, double scale, double r)
{
    const double k = fullWidth * scale * r * 0.1;
    return k > 0 && k < 1 << 24 ? static_cast<int>(k) : 0;
}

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

namespace
{
constexpr int kLanes = CSimpleFFT::kBandLanes;

// B, G and R of a pixel as they enter the planes: values above the threshold boosted.
inline void PackPixel(const BYTE* p, float threshold, float intensity, float& b, float& g, float& r)
{
    b = p[0], g = p[1], r = p[2];
    if (b > threshold)
        b *= intensity;
    if (g > threshold)
        g *= intensity;
    if (r > threshold)
        r *= intensity;
}

// What a tile's planes hold: pair 0 is (0, B) or (0, grey), pair 1 is (G, R).
inline void PairValues(int pair, bool single, float b, float g, float r, float& re, float& im)
{
    if (pair == 1)
    {
        re = g;
        im = r;
        return;
    }
    re = 0.0f;
    im = single ? (g + b + r) * 0.33333334f : b;
}
} // namespace

void CGraphFFT::PackTile(const BYTE* image, int w, int h, int tx, int ty, int N, int threshold, float intensity,
                         bool single, float* re1, float* im1, float* re2, float* im2)
{
    const float T = static_cast<float>(threshold);
    for (int j = 0; j < N; ++j)
    {
        const int y = std::min(std::max(ty + j, 0), h - 1);
        const BYTE* row = image + static_cast<size_t>(y) * w * 4;
        const size_t at = static_cast<size_t>(j) * N;
        for (int i = 0; i < N; ++i)
        {
            const int x = std::min(std::max(tx + i, 0), w - 1);
            float b, g, r;
            PackPixel(row + static_cast<size_t>(x) * 4, T, intensity, b, g, r);
            PairValues(0, single, b, g, r, re1[at + i], im1[at + i]);
            if (!single)
                PairValues(1, single, b, g, r, re2[at + i], im2[at + i]);
        }
    }
}

// A tile's convolution runs as four passes over bands of kLanes lines, each band moved
// once into scratch for both channel pairs: rows packed from the image and transformed;
// columns transformed and multiplied by the kernel's spectrum; rows transformed back;
// columns transformed back and written, shifted by N/2, into the output's central part.
// Every value sees exactly the operations of packing, two-dimensional transforms
// (rows, then columns), the product and unpacking done one after another.
struct CGraphFFT::TilePasses
{
    const BYTE* src;
    BYTE* out;
    int W, H, N, K;
    float threshold, intensity;
    bool single;
    float* planes[4]; // re and im of pair 0, then of pair 1
    const float* kernel;
    CSimpleFFT::BandPlan forward, inverse;
    int threads;
    float* scratch; // per slice of a pass: real parts of a band, then imaginary ones

    // Floats from a band's real parts to its imaginary ones: a little more than the
    // band, so that the two do not fall on the same cache sets.
    static size_t ScratchFloats(int N) { return static_cast<size_t>(N) * kLanes + 3 * kLanes; }

    int Pairs() const { return single ? 1 : 2; }

    template <class Body> void Bands(Body&& body) const
    {
        const long long bands = (N + kLanes - 1) / kLanes;
        std::atomic<long long> next{0};
        gf::ParallelFor(std::min<long long>(threads, bands), threads,
                        [&](long long slice, long long)
                        {
                            float* r = scratch + 2 * ScratchFloats(N) * static_cast<size_t>(slice);
                            float* i = r + ScratchFloats(N);
                            for (long long b; (b = next.fetch_add(1, std::memory_order_relaxed)) < bands;)
                            {
                                const int first = static_cast<int>(b) * kLanes;
                                const int lanes = std::min(kLanes, N - first);
                                for (int pair = 0; pair < Pairs(); ++pair)
                                {
                                    if (lanes < kLanes)
                                    {
                                        std::fill(r, r + static_cast<size_t>(N) * kLanes, 0.0f);
                                        std::fill(i, i + static_cast<size_t>(N) * kLanes, 0.0f);
                                    }
                                    body(first, lanes, pair, r, i);
                                }
                            }
                        });
    }

    void Run(int tx, int ty) const
    {
        const size_t NN = static_cast<size_t>(N);
        // Rows from the image, edge pixels repeated outside it.
        Bands(
            [&](int first, int lanes, int pair, float* r, float* i)
            {
                for (int k0 = 0; k0 < N; k0 += kLanes)
                {
                    const int k1 = std::min(N, k0 + kLanes);
                    for (int l = 0; l < lanes; ++l)
                    {
                        const int y = std::min(std::max(ty + first + l, 0), H - 1);
                        const BYTE* row = src + static_cast<size_t>(y) * W * 4;
                        for (int k = k0; k < k1; ++k)
                        {
                            const int x = std::min(std::max(tx + k, 0), W - 1);
                            float b, g, rr;
                            PackPixel(row + static_cast<size_t>(x) * 4, threshold, intensity, b, g, rr);
                            const size_t q = static_cast<size_t>(k) * kLanes + l;
                            PairValues(pair, single, b, g, rr, r[q], i[q]);
                        }
                    }
                }
                CSimpleFFT::TransformBand(forward, r, i);
                CSimpleFFT::MoveBandRows(false, planes[2 * pair] + first * NN, planes[2 * pair + 1] + first * NN, NN, N, lanes,
                                         r, i);
            });
        // Columns, then the product with the kernel's spectrum.
        Bands(
            [&](int first, int lanes, int pair, float* r, float* i)
            {
                float* pr = planes[2 * pair] + first;
                float* pi = planes[2 * pair + 1] + first;
                CSimpleFFT::MoveBandColumns(true, pr, pi, NN, N, lanes, r, i);
                CSimpleFFT::TransformBand(forward, r, i);
                for (int k = 0; k < N; ++k)
                {
                    const float* kk = kernel + k * NN + first;
                    float* kr = r + static_cast<size_t>(k) * kLanes;
                    float* ki = i + static_cast<size_t>(k) * kLanes;
                    for (int l = 0; l < lanes; ++l)
                    {
                        kr[l] = kk[l] * kr[l];
                        ki[l] = kk[l] * ki[l];
                    }
                }
                CSimpleFFT::MoveBandColumns(false, pr, pi, NN, N, lanes, r, i);
            });
        // Rows back.
        Bands(
            [&](int first, int lanes, int pair, float* r, float* i)
            {
                float* pr = planes[2 * pair] + first * NN;
                float* pi = planes[2 * pair + 1] + first * NN;
                CSimpleFFT::MoveBandRows(true, pr, pi, NN, N, lanes, r, i);
                CSimpleFFT::TransformBand(inverse, r, i);
                CSimpleFFT::MoveBandRows(false, pr, pi, NN, N, lanes, r, i);
            });
        // Columns back, straight into the output: plane (j, i) is pixel (j ^ N/2, i ^ N/2)
        // of the tile, written where it falls in the central part K .. N - K - 1.
        const int half = N / 2;
        const int i0 = std::max(K, -tx), i1 = std::min(N - K, W - tx);
        const int j0 = std::max(K, -ty), j1 = std::min(N - K, H - ty);
        if (i1 <= i0 || j1 <= j0)
            return;
        Bands(
            [&](int first, int lanes, int pair, float* r, float* i)
            {
                CSimpleFFT::MoveBandColumns(true, planes[2 * pair] + first, planes[2 * pair + 1] + first, NN, N, lanes, r, i);
                CSimpleFFT::TransformBand(inverse, r, i);
                for (int k = 0; k < N; ++k)
                {
                    const int j = k ^ half;
                    if (j < j0 || j >= j1)
                        continue;
                    // The tile's left edge may lie left of the image: the row offset is
                    // signed, and a pixel's place is formed whole before it meets a pointer.
                    const ptrdiff_t rowAt = (static_cast<ptrdiff_t>(ty + j) * W + tx) * 4;
                    const float* kr = r + static_cast<size_t>(k) * kLanes;
                    const float* ki = i + static_cast<size_t>(k) * kLanes;
                    for (int l = 0; l < lanes; ++l)
                    {
                        const int x = (first + l) ^ half;
                        if (x < i0 || x >= i1)
                            continue;
                        const ptrdiff_t at = rowAt + static_cast<ptrdiff_t>(x) * 4;
                        BYTE* d = out + at;
                        if (pair == 1)
                        {
                            d[1] = ClampTrunc(kr[l]);
                            d[2] = ClampTrunc(ki[l]);
                            continue;
                        }
                        d[0] = ClampTrunc(ki[l]);
                        if (single)
                            d[1] = d[2] = d[0];
                        d[3] = src[at + 3];
                    }
                }
            });
    }
};

BYTE* CGraphFFT::Convolve(const CQuickBitmap& image, const CQuickBitmap& kernelImage, double r, int threshold,
                          float intensity, bool single, BYTE* reuse)
{
    const int W = image.GetWidth(), H = image.GetHeight();
    const size_t pixels = static_cast<size_t>(W) * H;
    // Every pixel of the result is written: by a tile's centre, or below as black; only
    // after everything the passes need is had, so a failure leaves `reuse` unchanged.
    BYTE* out = reuse ? reuse : static_cast<BYTE*>(NewBlock(pixels * 4));
    if (!out)
        return nullptr;
    const auto Release = [&](BYTE* block)
    {
        if (block != reuse)
            std::free(block);
    };
    // A kept block of `bytes`, or a new one in its place (null when it cannot be had).
    const auto Block = [&](int slot, size_t bytes)
    {
        if (!m_Blocks[slot] || m_nBlockBytes[slot] != bytes)
        {
            m_Blocks[slot].reset();
            m_Blocks[slot].reset(static_cast<float*>(NewBlock(bytes)));
            m_nBlockBytes[slot] = m_Blocks[slot] ? bytes : 0;
        }
        return m_Blocks[slot].get();
    };
    try
    {
        if (m_Size.m_nFullWidth == 0)
            m_Size.m_nFullWidth = W;
        if (m_Size.m_nFullHeight == 0)
            m_Size.m_nFullHeight = H;
        const int K = KernelSize(m_Size.m_nFullWidth, m_Size.m_dScale, r);
        const int N = TileSize(K);
        if (N > 1 << 14)
        {
            Release(out);
            return nullptr; // tiles beyond 16384 x 16384 are more than memory holds
        }
        const size_t count = static_cast<size_t>(N) * N;
        const int threads = gf::ThreadsFor(static_cast<double>(count) * 8, 1 << 16);

        // The kernel plane: the kernel at K x K, centred on black, normalised to a sum of
        // 1 (the black around it adds nothing to the sum).
        float* k = Block(kKernelBlock, count * sizeof(float));
        if (!k)
        {
            Release(out);
            return nullptr;
        }
        float sum = 0.0f;
        {
            CQuickBitmap resized;
            resized.ResizeFrom(&kernelImage, K, K);
            const int o = (N - K) / 2;
            gf::ParallelFor(N, threads,
                            [&](long long a, long long b)
                            { std::fill(k + a * N, k + b * N, 0.0f); });
            if (resized.IsValid() && K > 0)
                for (int j = 0; j < K; ++j)
                {
                    const BYTE* s = resized.GetBits() + static_cast<size_t>(j) * K * 4;
                    float* d = k + static_cast<size_t>(o + j) * N + o;
                    for (int i = 0; i < K; ++i)
                    {
                        d[i] = s[i * 4] * 0.003921568859368563f;
                        sum += d[i];
                    }
                }
        }
        if (!(sum != 0.0f))
        {
            // Nothing to normalise: black colours, alpha kept.
            const BYTE* s = image.GetBits();
            for (size_t i = 0; i < pixels; ++i)
            {
                out[i * 4] = out[i * 4 + 1] = out[i * 4 + 2] = 0;
                out[i * 4 + 3] = s[i * 4 + 3];
            }
            return out;
        }
        const float inv = 1.0f / sum;
        gf::ParallelFor(static_cast<long long>(count), threads,
                        [&](long long a, long long b)
                        {
                            for (long long i = a; i < b; ++i)
                                k[i] *= inv;
                        });
        const CSimpleFFT fft(CSimpleFFT::StagesOf(N));
        fft.Transform2DReal(k, N, N, true);

        const std::vector<int> xs = TileOrigins(K, N, W), ys = TileOrigins(K, N, H);
        const int pairs = single ? 1 : 2;
        float* scratch = Block(kScratchBlock, 2 * TilePasses::ScratchFloats(N) * threads * sizeof(float));
        float* planes[4] = {};
        for (int p = 0; p < 2 * pairs; ++p)
            planes[p] = Block(kPlaneBlocks + p, count * sizeof(float));
        if (!scratch || !planes[0] || !planes[1] || (!single && (!planes[2] || !planes[3])))
        {
            Release(out);
            return nullptr;
        }
        const TilePasses passes{image.GetBits(),
                                out,
                                W,
                                H,
                                N,
                                K,
                                static_cast<float>(threshold),
                                intensity,
                                single,
                                {planes[0], planes[1], planes[2], planes[3]},
                                k,
                                fft.PlanBand(N, true),
                                fft.PlanBand(N, false),
                                threads,
                                scratch};
        for (int ty : ys)
            for (int tx : xs)
                passes.Run(tx, ty);
        return out;
    }
    catch (const std::bad_alloc&)
    {
    }
    Release(out);
    return nullptr;
}

int CGraphFFT::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!CheckInputs(*this, input1, input2))
        return 0;
    const double r = GetParamValue(kRowRadius) * 0.01;
    const int T = static_cast<int>(GetParamValue(kRowThreshold));
    const double I = GetParamValue(kRowIntensity);
    const bool recalcTest = GetParamIsTRUE(kRowRecalc);
    const bool single = GetParamIsTRUE(kRowSingle);
    const int W = input1->GetWidth(), H = input1->GetHeight();
    if (recalcTest)
    {
        const CCRC32fast crc;
        bool tooLarge = false; // beyond what one CRC pass covers: always computed
        const auto Crc = [&](const CQuickBitmap* b)
        {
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
    m_bRanBypassed = 0;
    // The last result's block is written over when it has the size and is no input.
    const bool reuse = m_bmpOutput.IsValid() && m_bmpOutput.GetWidth() == W && m_bmpOutput.GetHeight() == H &&
                       m_bmpOutput.GetBits() != input1->GetBits() && m_bmpOutput.GetBits() != input2->GetBits();
    BYTE* result = Convolve(*input1, *input2, r, T, static_cast<float>(I), single,
                            reuse ? m_bmpOutput.GetBits() : nullptr);
    if (!result)
    {
        m_dLastRadius = -1; // no stored state may match: the next run computes
        return 0;
    }
    m_bmpOutput.Attach(result, W, H);
    m_bmpOutput.CopyColorTags(input1);
    return 1;
}
