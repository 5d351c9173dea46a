#pragma once
// CGraphFFT, "FFT Convolution": convolves input 1 with the kernel image on input 2
// in the frequency domain, tile by tile, optionally boosting bright values first
// (blooming). Only the kernel's blue byte is read, as the weight.

#include "objects/common/ObjectFrame.h"

#include <cstdlib>
#include <memory>
#include <vector>

class CGraphFFT : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowRadius,
        kRowThreshold,
        kRowIntensity,
        kRowRecalc,
        kRowNoBlooming,
        kRowSingle,
    };

    CGraphFFT();
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    int OnButton(int param, int subButton) override;
    CPoint GetOutputSocketPos() override;
    CPoint GetInputSocketPos(int input) override;
    GF_FULL_SIZE_INFO_STORE

    // Kernel size K in this run's pixels: a fraction r of a tenth of the full width.
    static int KernelSize(int fullWidth, double scale, double r);
    // Tile size N: 1 when 4K <= 1, else the smallest power of two of at least 4K.
    static int TileSize(int K);
    // Tile origins -K, -K + (N - 2K), ... below extent.
    static std::vector<int> TileOrigins(int K, int N, int extent);

    // The tile of image (w x h) at (tx, ty) into the planes (N x N; re2 and im2 only
    // in three-channel mode), edge pixels repeated outside the image; channel values
    // above threshold are multiplied by intensity.
    static void PackTile(const BYTE* image, int w, int h, int tx, int ty, int N, int threshold, float intensity,
                         bool single, float* re1, float* im1, float* re2, float* im2);

    int m_nInputCRC = 0;
    int m_nKernelCRC = 0;
    double m_dLastRadius = 0;
    int m_nLastThreshold = 0;
    double m_dLastIntensity = 0;
    CSizeInfo m_Size;

private:
    struct TilePasses;
    struct FreeBlock
    {
        void operator()(float* p) const { std::free(p); }
    };
    // The kernel plane, band scratch and four tile planes of the last run, reused while
    // their sizes hold: first touching fresh memory costs more than the passes over it.
    std::unique_ptr<float, FreeBlock> m_Blocks[6];
    size_t m_nBlockBytes[6] = {};

    // The convolution of image by kernel (B, G and R convolved, alpha copied) into
    // `reuse`, a block of the image's size, or into a new one when that is null; null
    // when memory cannot be had, `reuse` then unchanged.
    BYTE* Convolve(const CQuickBitmap& image, const CQuickBitmap& kernel, double r, int threshold,
                   float intensity, bool single, BYTE* reuse);
};
