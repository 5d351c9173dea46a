// Brightness and contrast through a lookup table: per channel (256 entries) or as a
// luminance shift (one entry per value of R + 2G + B).

#include "platform/imagelib/ByteTables.h"
#include "platform/imagelib/FilterSupport.h"
#include "platform/imagelib/ImageLibFilters.h"

#include <cmath>

using namespace gf::filters;

namespace
{

// The tone curve on 0..1.
struct ToneCurve
{
    double brightness, slope, pivot;

    double operator()(double v) const
    {
        v = brightness < 0 ? v * (1.0 + brightness) : v + (1.0 - v) * brightness;
        return (v - pivot) * slope + pivot;
    }
};

inline int RoundToInt(double v)
{
    v = std::clamp(v, -4096.0, 4096.0);
    return int(std::floor(v + 0.5));
}

} // namespace

BOOL _is5_AdjustBrightnessContrast2(BYTE* pImage, int width, int height, int bytesPerPixel, int rowBytes,
                                    double brightness, double contrast, double pivot, UINT32 mode)
{
    if (!CheckBuffer(pImage, width, height, bytesPerPixel, rowBytes))
        return FALSE;
    if (!(brightness == brightness) || !(contrast == contrast) || !(pivot == pivot) ||
        (mode & (IS_BC_CHANNELS | IS_BC_LUMINANCE)) == 0 ||
        (mode & ~UINT32(IS_BC_CHANNELS | IS_BC_LUMINANCE)))
    {
        _is5_SetLastError(IS_ERR_BADPARAM);
        return FALSE;
    }
    ToneCurve curve;
    curve.brightness = std::clamp(brightness, -1.0, 1.0);
    const double c = std::clamp(contrast, -1.0, 1.0);
    // tan(pi/4) is not exactly 1 in floating point; contrast 0 must be exact.
    curve.slope = c == 0.0 ? 1.0 : std::tan((c + 1.0) * M_PI / 4.0);
    curve.pivot = std::clamp(pivot, 0.0, 1.0);

    const int colours = bytesPerPixel >= 3 ? 3 : 1;
    const bool luminance = (mode & IS_BC_LUMINANCE) && colours == 3;
    return Guarded(
        [&]
        {
            BYTE table[256];
            int shift[1021];
            if (luminance)
            {
                // Luminance (R + 2G + B) / 4 is symmetric in the first and third byte, so the
                // result does not depend on the pixel's byte order.
                for (int s = 0; s <= 1020; ++s)
                    shift[s] = RoundToInt(curve(s / 1020.0) * 255.0 - s / 4.0);
            }
            else
            {
                for (int v = 0; v < 256; ++v)
                    table[v] = ClampByte(RoundToInt(curve(v / 255.0) * 255.0));
            }
            const int bpp = bytesPerPixel;
            if (!luminance && colours == 3 && rowBytes == width * bpp)
            {
                ApplyByteTables(pImage, pImage, size_t(width) * height, bpp, table, table, table);
                return true;
            }
            const int bands = BandCount(height, 64, double(width) * height * bpp);
            gf::ParallelFor(height, bands,
                            [&](int y0, int y1)
                            {
                                for (int y = y0; y < y1; ++y)
                                {
                                    BYTE* p = pImage + size_t(y) * rowBytes;
                                    if (luminance)
                                    {
                                        for (int x = 0; x < width; ++x, p += bpp)
                                        {
                                            const int d = shift[p[0] + 2 * p[1] + p[2]];
                                            p[0] = ClampByte(p[0] + d);
                                            p[1] = ClampByte(p[1] + d);
                                            p[2] = ClampByte(p[2] + d);
                                        }
                                    }
                                    else
                                    {
                                        for (int x = 0; x < width; ++x, p += bpp)
                                            for (int k = 0; k < colours; ++k)
                                                p[k] = table[p[k]];
                                    }
                                }
                            });
            return true;
        });
}
