// Rectangles, lines and ellipses drawn straight into pixel buffers.

#include "platform/imagelib/ImageLibOps.h"
#include "platform/imagelib/LastError.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using gf::imagelib::Fail;
using gf::imagelib::Ok;

namespace
{
// True when the buffer can be addressed: it is non-null, has 1, 3 or 4 bytes per pixel, and each
// row holds at least width*bpp bytes. The product is taken in 64 bits so a huge width cannot wrap
// the comparison. Height is not checked here; the callers bound rows themselves.
bool BufferOk(const BYTE* bits, UINT width, UINT bpp, UINT rowBytes)
{
    return bits && (bpp == 1 || bpp == 3 || bpp == 4) && uint64_t(rowBytes) >= uint64_t(width) * bpp;
}

// The colour's bytes in the buffer's channel order; 1-byte pixels get `single`.
struct PixelColor
{
    // Up to three colour bytes, in the order they are written into a pixel.
    BYTE b[3];
    // How many bytes of b are used: 1 for one-byte pixels, 3 otherwise, so the fourth byte of a
    // 4-byte pixel is never touched by Blend or by the line copy.
    UINT n;
};

// Without IS_DRAW_BGR red goes first, and with it blue goes first; green is always in the middle.
// For one-byte pixels the colour is ignored and the caller's `single` byte is used instead.
PixelColor MakeColor(COLORREF c, UINT bpp, UINT flags, BYTE single)
{
    PixelColor p{};
    if (bpp == 1)
    {
        p.b[0] = single;
        p.n = 1;
        return p;
    }
    const bool bgr = (flags & IS_DRAW_BGR) != 0;
    p.b[0] = bgr ? GetBValue(c) : GetRValue(c);
    p.b[1] = GetGValue(c);
    p.b[2] = bgr ? GetRValue(c) : GetBValue(c);
    p.n = 3; // alpha bytes are left alone
    return p;
}

BYTE GreyOf(COLORREF c)
{
    // Integer luma with weights 0.299, 0.587 and 0.114, scaled by 1000. White gives 255*1000/1000
    // = 255, and pure red gives 299*255/1000 = 76.
    return BYTE((299u * GetRValue(c) + 587u * GetGValue(c) + 114u * GetBValue(c)) / 1000u);
}

// Rectangle clipped to the buffer; false when nothing is left.
bool Clip(const RECT* r, UINT width, UINT height, LONG& x0, LONG& y0, LONG& x1, LONG& y1)
{
    // Right and bottom are exclusive. A rect {-5, 2, 10, 4} on an 8-pixel-wide buffer clips to
    // columns 0..7 and rows 2..3. An empty or inverted rect ends with x0 >= x1 or y0 >= y1, so the
    // function returns false.
    x0 = std::max<LONG>(0, r->left);
    y0 = std::max<LONG>(0, r->top);
    x1 = std::min<LONG>(LONG(width), r->right);
    y1 = std::min<LONG>(LONG(height), r->bottom);
    return x0 < x1 && y0 < y1;
}

// Moves each used channel toward the colour by weight a (0..1), with rounding. For example, 100
// toward 200 at a = 0.25 gives 75 + 50 + 0.5 = 125.5, which is stored as 125.
inline void Blend(BYTE* px, const PixelColor& col, double a)
{
    for (UINT k = 0; k < col.n; ++k)
        px[k] = BYTE(px[k] * (1.0 - a) + col.b[k] * a + 0.5);
}
} // namespace

BOOL _is5_FillSolidRect(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                        const RECT* rect, COLORREF color)
{
    // A rect lying wholly outside the buffer is not an error; the function returns success and
    // changes nothing.
    if (!BufferOk(bits, width, bytesPerPixel, rowBytes) || !rect)
        return Fail(IS_ERR_BADPARAM);
    LONG x0, y0, x1, y1;
    if (!Clip(rect, width, height, x0, y0, x1, y1))
        return Ok();
    // The pixel template is always R, G, B, then 255. 3-byte pixels take the first three bytes,
    // and 4-byte pixels also get an opaque fourth byte. IS_DRAW_BGR is not consulted here.
    const BYTE px[4] = {GetRValue(color), GetGValue(color), GetBValue(color), 255};
    for (LONG y = y0; y < y1; ++y)
    {
        BYTE* d = bits + size_t(y) * rowBytes + size_t(x0) * bytesPerPixel;
        if (bytesPerPixel == 1)
        {
            // One-byte pixels are filled with the low byte of the COLORREF, which is its red
            // component.
            std::memset(d, BYTE(color), size_t(x1 - x0));
            continue;
        }
        for (LONG x = x0; x < x1; ++x, d += bytesPerPixel)
            std::memcpy(d, px, bytesPerPixel);
    }
    return Ok();
}

// Pixels are packed eight per byte, with the leftmost pixel in the high bit. Any non-zero value
// sets bits and zero clears them. For example, x = 10 is mask 0x20 in byte 1.
BOOL _is5_FillSolidRect1Bit(BYTE* bits, UINT width, UINT height, UINT rowBytes, const RECT* rect,
                            COLORREF value)
{
    // Each row must hold width bits rounded up to whole bytes; 9 pixels need 2 bytes.
    if (!bits || !rect || rowBytes < (width + 7) / 8)
        return Fail(IS_ERR_BADPARAM);
    LONG x0, y0, x1, y1;
    if (!Clip(rect, width, height, x0, y0, x1, y1))
        return Ok();
    for (LONG y = y0; y < y1; ++y)
    {
        BYTE* d = bits + size_t(y) * rowBytes;
        for (LONG x = x0; x < x1; ++x)
        {
            const BYTE m = BYTE(0x80 >> (x & 7));
            if (value)
                d[x >> 3] |= m;
            else
                d[x >> 3] &= BYTE(~m);
        }
    }
    return Ok();
}

BOOL _is5_DrawLineOnImage(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                          COLORREF color, POINT p0, POINT p1, UINT flags)
{
    if (!BufferOk(bits, width, bytesPerPixel, rowBytes))
        return Fail(IS_ERR_BADPARAM);
    // One-byte pixels take the low (red) byte of the colour.
    const PixelColor col = MakeColor(color, bytesPerPixel, flags, BYTE(color));
    long x = p0.x, y = p0.y;
    // Bresenham's method, with dy stored negative. From (0,0) to (3,1): dx 3, dy -1, err 2. The
    // path plots (0,0), then (1,0), then steps diagonally to (2,1), then plots (3,1).
    const long dx = std::labs(long(p1.x) - x), dy = -std::labs(long(p1.y) - y);
    const long sx = x < p1.x ? 1 : -1, sy = y < p1.y ? 1 : -1;
    long err = dx + dy;
    for (;;)
    {
        // The walk covers the whole line, including points outside the buffer; only points inside
        // are written, so a line may start or end off the image. Both endpoints are drawn.
        if (x >= 0 && y >= 0 && x < long(width) && y < long(height))
            std::memcpy(bits + size_t(y) * rowBytes + size_t(x) * bytesPerPixel, col.b, col.n);
        if (x == p1.x && y == p1.y)
            break;
        const long e2 = 2 * err;
        if (e2 >= dy)
        {
            err += dy;
            x += sx;
        }
        if (e2 <= dx)
        {
            err += dx;
            y += sy;
        }
    }
    return Ok();
}

BOOL _is5_FillTransparentRectOnImage(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                                     const RECT* rect, COLORREF color, double opacity, UINT flags)
{
    if (!BufferOk(bits, width, bytesPerPixel, rowBytes) || !rect)
        return Fail(IS_ERR_BADPARAM);
    // Opacity is clamped to 0..1, and zero draws nothing but still returns success.
    const double a = std::clamp(opacity, 0.0, 1.0);
    LONG x0, y0, x1, y1;
    if (a <= 0.0 || !Clip(rect, width, height, x0, y0, x1, y1))
        return Ok();
    // One-byte pixels blend toward the colour's grey level rather than toward one channel.
    const PixelColor col = MakeColor(color, bytesPerPixel, flags, GreyOf(color));
    for (LONG y = y0; y < y1; ++y)
    {
        BYTE* d = bits + size_t(y) * rowBytes + size_t(x0) * bytesPerPixel;
        for (LONG x = x0; x < x1; ++x, d += bytesPerPixel)
            Blend(d, col, a);
    }
    return Ok();
}

BOOL _is5_DrawEllipseOnImage(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                             COLORREF color, POINT centre, int rx, int ry, int filled, double opacity,
                             const BYTE* /*pattern*/, UINT /*patternSize*/, UINT flags)
{
    if (!BufferOk(bits, width, bytesPerPixel, rowBytes) || rx < 0 || ry < 0)
        return Fail(IS_ERR_BADPARAM);
    const double a = std::clamp(opacity, 0.0, 1.0);
    if (a <= 0.0)
        return Ok();
    const PixelColor col = MakeColor(color, bytesPerPixel, flags, GreyOf(color));
    // The ellipse reaches the centres of the pixels rx and ry away from the centre pixel.
    const double ax = rx + 0.5, ay = ry + 0.5;
    // Tests whether the offset (px, py) lies inside the ellipse with both semi-axes widened by
    // `grow`; for rx = 2, ax is 2.5, so grow -1 gives 1.5.
    auto inside = [&](double px, double py, double grow)
    {
        const double u = px / (ax + grow), v = py / (ay + grow);
        return u * u + v * v <= 1.0;
    };
    // Anti-aliasing applies only to filled ellipses; an outline is always hard-edged.
    const bool aa = (flags & IS_DRAW_ANTIALIAS) != 0 && filled;
    // The scan box is the ellipse's bounds plus one pixel on each side, clipped to the buffer. If
    // the ellipse lies wholly outside, yA > yB or xA > xB and no pixel is visited.
    const LONG yA = std::max<LONG>(0, centre.y - ry - 1),
               yB = std::min<LONG>(LONG(height) - 1, centre.y + ry + 1);
    const LONG xA = std::max<LONG>(0, centre.x - rx - 1),
               xB = std::min<LONG>(LONG(width) - 1, centre.x + rx + 1);
    for (LONG y = yA; y <= yB; ++y)
    {
        BYTE* row = bits + size_t(y) * rowBytes;
        for (LONG x = xA; x <= xB; ++x)
        {
            const double px = x - centre.x, py = y - centre.y;
            double cover;
            // For an outline, a pixel counts when it is inside the ellipse but outside the one
            // shrunk by a pixel, which gives a ring about one pixel wide.
            if (!filled)
                cover = inside(px, py, 0.0) && !inside(px, py, -1.0) ? 1.0 : 0.0;
            else if (!aa)
                cover = inside(px, py, 0.0) ? 1.0 : 0.0;
            else
            {
                // Samples a 4x4 grid at offsets -0.375, -0.125, 0.125 and 0.375 from the pixel
                // centre. If 12 of the 16 samples are inside, the cover is 0.75 and the blend
                // weight is opacity*0.75.
                int n = 0;
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i)
                        n += inside(px - 0.5 + (i + 0.5) / 4, py - 0.5 + (j + 0.5) / 4, 0.0);
                cover = n / 16.0;
            }
            if (cover > 0.0)
                Blend(row + size_t(x) * bytesPerPixel, col, a * cover);
        }
    }
    return Ok();
}
