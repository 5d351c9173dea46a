#pragma once
// CFloatImg: a planar single-precision image of up to four dimensions (width, height,
// depth, channels). Element (x, y, z, c) lies at x + width * (y + height * (z + depth * c)).
// An image without a buffer, or with a size of 0, is empty and every operation leaves it
// alone. A width x height image of depth 1 and one channel also serves as a matrix of
// `width` columns and `height` rows.
//
// Buffers come from the C allocator, large ones 2 MiB aligned on huge pages; std::free
// releases every one. When one cannot be had, the operation that allocates reports it
// (gf::ReportOutOfMemory) and leaves that image empty with all four sizes 0; nothing is
// thrown to the caller. An operation whose scratch image cannot be had leaves its image
// unchanged.
//
// Rows of the filters are split over threads only where every value is computed with
// the arithmetic of the one-thread loop, so results never depend on the thread count.

#include "platform/base/Types.h"

class CFloatImg
{
public:
    CFloatImg();
    CFloatImg(unsigned w, unsigned h, unsigned d, int c);
    CFloatImg(unsigned w, unsigned h, unsigned d, int c, float value);
    CFloatImg(const CFloatImg& src);
    CFloatImg(CFloatImg&& src) noexcept;
    CFloatImg& operator=(const CFloatImg& src);
    CFloatImg& operator=(CFloatImg&& src) noexcept;
    virtual ~CFloatImg();

    unsigned Width() const { return m_nWidth; }
    unsigned Height() const { return m_nHeight; }
    unsigned Depth() const { return m_nDepth; }
    int Channels() const { return m_nChannels; }
    float* Data() const { return m_pData; }
    // Element count (32-bit, as the data model computes it).
    unsigned Size() const { return m_nWidth * m_nHeight * m_nDepth * static_cast<unsigned>(m_nChannels); }
    bool IsEmpty() const { return m_pData == nullptr || Size() == 0; }

    float& operator()(unsigned x, unsigned y, unsigned z = 0, int c = 0)
    {
        return m_pData[x + m_nWidth * (y + m_nHeight * (z + m_nDepth * static_cast<unsigned>(c)))];
    }
    float operator()(unsigned x, unsigned y, unsigned z = 0, int c = 0) const
    {
        return m_pData[x + m_nWidth * (y + m_nHeight * (z + m_nDepth * static_cast<unsigned>(c)))];
    }
    float& operator[](unsigned i) { return m_pData[i]; }
    float operator[](unsigned i) const { return m_pData[i]; }

    // ---- Construction and conversion ----
    CFloatImg& Assign(unsigned w, unsigned h, unsigned d, int c);
    CFloatImg& AssignFrom(const float* values, unsigned w, unsigned h, unsigned d, int c);
    // w x h x 1 x 3 from bytes 0, 1, 2 of 32-bit pixels (rows 4 * w bytes apart).
    void SetFromBGRA(const BYTE* bgra, int width, int height);
    // Channels 0..2 of slice 0 into bytes 0..2, clamped to 0..255 and truncated; only for
    // a 3-channel image of exactly width x height.
    void ToBGRA(BYTE* bgra, int width, int height) const;

    float LinearAtXY(float fx, float fy, unsigned z = 0, int c = 0) const;

    // ---- Point-wise operations ----
    CFloatImg& AddScalar(float s);
    CFloatImg& SubScalar(float s);
    CFloatImg& MulScalar(float s);
    CFloatImg& Sqr();
    CFloatImg& Sqrt();
    CFloatImg& Exp();
    CFloatImg& Sin();
    CFloatImg& Cos();
    CFloatImg& Pow(double p);
    CFloatImg& Invert();
    CFloatImg& InvertFromMax();
    CFloatImg& AddImage(const CFloatImg& other);
    CFloatImg& SumChannels();

    // ---- Range and statistics ----
    CFloatImg& Cut(float a, float b);
    CFloatImg& CutPercent(float a, float b);
    CFloatImg& Normalize(float a, float b);
    float MinMax(float& minValue) const;
    void Histogram(CFloatImg& out, unsigned levels, float vmin, float vmax) const;
    CFloatImg& Equalize(unsigned levels, float vmin, float vmax);

    // ---- Filters ----
    CFloatImg& Deriche(float sigma, int order, char axis, bool boundary);
    CFloatImg& VanVliet(float sigma, int order, char axis, bool boundary);
    CFloatImg& BlurXYZ(float sx, float sy, float sz, bool boundary);
    CFloatImg& Blur(float sigma, bool boundary);
    CFloatImg GetBlur(float sigma, bool boundary) const;
    CFloatImg GetDeriche(float sigma, int order, char axis, bool boundary) const;
    CFloatImg GetVanVliet(float sigma, int order, char axis, bool boundary) const;
    // Derivative along axis 1 (x), 2 (y) or 3 (z); schemes -1 backward, 1 forward,
    // 2 Sobel, 3 rotation-invariant, 4 Deriche, 5 Van Vliet, others central.
    CFloatImg& Gradient(CFloatImg& out, int axis, int scheme) const;
    CFloatImg& GradientNorm();
    CFloatImg& EdgeMask(float percent);

    // ---- Morphology (rectangular element, separable) ----
    CFloatImg& Erode(unsigned sx, unsigned sy, unsigned sz);
    CFloatImg& Dilate(unsigned sx, unsigned sy, unsigned sz);

    // ---- Tensor-driven smoothing and sharpening ----
    void StructureTensors(CFloatImg& out, int scheme) const;
    CFloatImg& DiffusionTensors(float sharpness, float anisotropy, float alpha, float sigma, bool isSqrt);
    CFloatImg GetDiffusionTensors(float sharpness, float anisotropy, float alpha, float sigma,
                                  bool isSqrt) const;
    CFloatImg& BlurTensorField(const CFloatImg& G, float amplitude, float dl, float da, float gaussPrec,
                               int interpolation, bool fastApprox);
    CFloatImg& BlurAnisotropic(float amplitude, float sharpness, float anisotropy, float alpha, float sigma,
                               float dl, float da, float gaussPrec, int interpolation, bool fastApprox);
    CFloatImg& Sharpen(float amplitude, bool shock, float edge, float alpha, float sigma);
    // Byte for byte what SetFromBGRA, Sharpen(amplitude, false, ...) and ToBGRA leave in
    // a copy of src (32-bit pixels, rows 4 * width bytes apart), written to dst without a
    // float image; byte 3 of every pixel is copied. src and dst must not overlap.
    static void SharpenBGRA(const BYTE* src, BYTE* dst, int width, int height, float amplitude);

    // ---- Small matrices ----
    static CFloatImg Matrix2x2(float a, float b, float c, float d);
    static CFloatImg Matrix3x3(float a, float b, float c, float d, float e, float f, float g, float h,
                               float i);
    static CFloatImg Vector1(float a);
    static CFloatImg Tensor2x2(float xx, float xy, float yy);
    static CFloatImg Tensor3x3(float xx, float xy, float xz, float yy, float yz, float zz);
    static CFloatImg Tensor1x1(float a);
    void TensorAt(CFloatImg& out, unsigned x, unsigned y, unsigned z) const;
    void Eigen(CFloatImg& val, CFloatImg& vec) const;
    void SymmetricEigen(CFloatImg& val, CFloatImg& vec) const;
    void SVD(CFloatImg& U, CFloatImg& S, CFloatImg& V, bool sorting, int maxIterations, float lambda) const;
    CFloatImg& Sort(CFloatImg& perm, bool increasing);
    void QuickSort(int lo, int hi, CFloatImg& perm, bool increasing, bool withPerm);

    unsigned m_nWidth;
    unsigned m_nHeight;
    unsigned m_nDepth;
    int m_nChannels;
    bool m_bShared;
    float* m_pData;

private:
    void MakeEmpty();
    // Takes src's sizes, buffer and sharing flag, dropping its own buffer.
    void Adopt(const CFloatImg& src);
};
