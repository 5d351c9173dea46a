// Every lane computes the scalar double arithmetic operation for operation; AVX-512 has
// fused multiply-adds, which would round once where the scalar form rounds twice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("fp-contract=off")
#elif defined(__clang__)
#pragma clang fp contract(off)
#endif
// The unsharp mask: the blur's last pass writes it where it can, else a pass of its own
// combines the source with its blur.
#include "imaging/GaussianBlur.h"

#include "imaging/GaussianBlurLanes.h"

namespace gf::gauss::lanes
{
namespace
{
// dst = s + diff * amount (diff = s - blurred, 0 where |2 diff| < threshold),
// truncated toward zero and limited to 0..255.
template <class V>
GF_LANE_INLINE void UnsharpCombine(const BYTE* src, BYTE* dst, size_t count, double amount, int threshold)
{
    constexpr size_t W = Lanes<V>::kWidth;
    const double limit = threshold;
    size_t t = 0;
    for (; t + W <= count; t += W)
        Lanes<V>::Store(dst + t, Sharpened(Lanes<V>::Bytes(src + t), Lanes<V>::Bytes(dst + t), amount, limit));
    for (; t < count; ++t)
        dst[t] = SharpenedByte(src[t], dst[t], amount, threshold);
}
} // namespace
} // namespace gf::gauss::lanes

bool UnsharpMaskBuffer(const BYTE* src, BYTE* dst, int width, int height, double radius, double amount,
                       int threshold, int bytesPerPixel)
{
    if (src == nullptr || !gf::gauss::lanes::ValidBuffer(dst, width, height, bytesPerPixel))
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * bytesPerPixel;
    // dst = the blurred copy of src (the blur's first pass reads src directly), sharpened
    // by the blur's last pass where it can, else by a pass of its own.
    gf::gauss::lanes::Sharpening sharpen{src, amount, threshold};
    // Three-byte pixels have no alpha: to the row pass they are opaque pixels.
    sharpen.opaque = radius > 1 && amount >= 0 && std::isfinite(amount) &&
                     (bytesPerPixel == 3 ||
                      (bytesPerPixel == 4 && AllOpaque(src, static_cast<size_t>(width) * height)));
    if (gf::gauss::lanes::BlurInto(src, dst, width, height, radius, radius, bytesPerPixel, sharpen))
        return true;
    gf::ParallelFor(height, gf::SlicesFor(height, gf::algo::ThreadsFor(static_cast<long long>(rowBytes) * height)),
                    [&](int y0, int y1)
                    {
                        gf::WidthKernel<gf::gauss::lanes::UnsharpCombine<gf::gauss::lanes::VecD2>, gf::gauss::lanes::UnsharpCombine<gf::gauss::lanes::VecD>>::Run(
                            src + rowBytes * y0, dst + rowBytes * y0, rowBytes * (y1 - y0), amount, threshold);
                    });
    return true;
}
