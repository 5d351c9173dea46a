#pragma once
// CGraphHexagon, "FFT Kernel (Hexagon)": a filled regular polygon as a kernel for
// FFT Convolution (an aperture shape). Its face, a small copy of the kernel, is
// shared with the Ellipse kernel.

#include "objects/common/ObjectFrame.h"

#include "platform/base/Parallel.h"

class CGraphHexagon : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowSides,
        kRowRadius,
    };

    CGraphHexagon();
    void ResetParams() override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    GF_FULL_SIZE_INFO_STORE

    // The kernels' face: a plain box with the icon stretched inside.
    static void DrawKernelFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z);

    CSizeInfo m_Size;
};

// What the two kernels share.
namespace fftkernel
{
inline constexpr double kPi = 3.141592653589793;

// fn(row) for every stored row of a w x h kernel, rows split over threads.
template <class Fn> void ForRows(int w, int h, Fn&& fn)
{
    gf::ParallelFor(h, gf::BandsFor(h, 8, static_cast<double>(w) * h, 1 << 15),
                    [&](long long a, long long b)
                    {
                        for (long long y = a; y < b; ++y)
                            fn(static_cast<int>(y));
                    });
}

// bitmap := w x h opaque black.
inline void MakeBlack(CQuickBitmap& bitmap, int w, int h)
{
    bitmap.Create(w, h);
    bitmap.Fill(0, 255);
}
} // namespace fftkernel
