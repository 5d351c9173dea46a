#pragma once
// The imaging library's pixel operations: depth conversions and palettes, colour
// reduction, colour matching, resizing, rotation, flips, and lines, rectangles,
// ellipses and text drawn on pixel buffers.
//
// Buffers are the caller's: rows top-down (the operations only see memory rows, so a
// bottom-up buffer simply has its row 0 at the bottom), row bytes as given, 24-bit
// pixels R, G, B and 32-bit pixels R, G, B, A unless a drawing flag says B, G, R.
// 1-bit rows hold eight pixels per byte, the leftmost in the most significant bit.
// Palettes are RGBQUAD entries (B, G, R, reserved); colours are COLORREF 0x00BBGGRR.
// Every operation sets the calling thread's last error (ImageLibCore.h); those
// returning BOOL return FALSE exactly when they set a non-zero error.

#include "platform/base/Types.h"
#include "platform/imagelib/ImageLibCore.h"

struct LOGFONTW; // platform/gdi/GdiTypes.h

// ---------------------------------------------------------------------------------
// Depth conversions
// ---------------------------------------------------------------------------------

// 8-bit palette indexes to 24-bit R, G, B. Indexes at or beyond colors give black.
BOOL _is5_8BitToRGB(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT dstRowBytes,
                    UINT colors, const RGBQUAD* palette, UINT flags);

// One row of `width` pixels of `bitsPerPixel` (1, 2, 4 or 8) to one byte per pixel.
// msbFirst 1: the leftmost pixel is in the high bits (the library's packing); 0: low.
BOOL _is5_UnpackBufferTo8Bit(const BYTE* src, UINT width, UINT bitsPerPixel, UINT msbFirst, BYTE* dst);

// Bytes of values 0 .. 2^bitsPerPixel - 1 packed into rows of bitsPerPixel (1, 2 or 4)
// bits per pixel; only the low bits of each value are kept.
BOOL _is5_Pack8BitBuffer(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                         UINT bitsPerPixel, UINT msbFirst, UINT dstRowBytes);

// Grey value of each pixel of a 3- or 4-byte R, G, B(, A) buffer into one byte:
// (299 R + 587 G + 114 B) / 1000, truncated. flags 1: pixels are B, G, R(, A).
BOOL _is5_ImageToGrayScaleSingle(const BYTE* src, UINT width, UINT height, UINT bytesPerPixel,
                                 UINT srcRowBytes, BYTE* dst, UINT dstRowBytes, UINT flags);

// Grey plane to 1-bit rows (msbFirst as above).
//  mode 1: Floyd-Steinberg error diffusion at the threshold 128 (tolerance unused);
//  mode 2: 4 x 4 ordered (Bayer) dither (tolerance unused);
//  any other mode: a pixel is 1 (white) when it lies within `tolerance` of white,
//  i.e. 255 - v <= tolerance, the rule of _is5_ColorCompare with 3 x tolerance^2.
BOOL _is5_GrayscaleTo1Bit(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                          UINT dstRowBytes, UINT msbFirst, UINT tolerance, UINT mode);

// counts[0] = number of 0 pixels, counts[1] = number of 1 pixels (padding bits excluded).
BOOL _is5_GetOneBitHistogram(const BYTE* src, UINT width, UINT height, UINT rowBytes, UINT* counts,
                             UINT flags);

// ---------------------------------------------------------------------------------
// Colour comparison and matching
// ---------------------------------------------------------------------------------

// TRUE when the squared R, G, B distance of a and b is at most `tolerance`
// (so 3 x t^2 admits a difference of t in every channel; 0 means equal colours).
BOOL _is5_ColorCompare(COLORREF a, COLORREF b, UINT tolerance);

// Nearest palette entry by squared R, G, B distance, the lowest index on a tie.
typedef struct ISColorMatcher__* HISCOLORMATCHER;
HISCOLORMATCHER _is5_CreateColorMatcher(const RGBQUAD* palette, UINT colors);
int _is5_FindClosestColor(HISCOLORMATCHER matcher, BYTE r, BYTE g, BYTE b);
void _is5_DestroyColorMatcher(HISCOLORMATCHER matcher);

// ---------------------------------------------------------------------------------
// Colour reduction
// ---------------------------------------------------------------------------------

// 24-bit R, G, B to indexes of the given palette (colors entries, at least 1).
// ditherMode 1: Floyd-Steinberg error diffusion; 0: nearest colour only.
// quality is accepted for the callers' argument list and not used: matching is exact.
BOOL _is5_RGBTo8BitDithered(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                            UINT dstRowBytes, UINT colors, const RGBQUAD* palette, UINT ditherMode,
                            UINT quality, UINT flags);

// Chooses a palette of at most `colors` (2..256) entries for a 24-bit image and maps
// the pixels to it: an image with no more distinct colours than that keeps them
// exactly; otherwise median cut over a 5-bit-per-channel histogram, each box
// represented by the mean of its pixels. Unused palette entries are zeroed.
// ditherMode and quality as for _is5_RGBTo8BitDithered.
BOOL _is5_QuantizeRGBTo8Bit(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                            UINT dstRowBytes, UINT colors, RGBQUAD* palette, UINT ditherMode, UINT quality,
                            UINT flags);

// ---------------------------------------------------------------------------------
// Resizing
// ---------------------------------------------------------------------------------
// Resize modes (separable two-pass filters; a reduction widens the kernel so every
// source pixel contributes):
//   0 triangle (as 2)       1 box                 2 triangle (tent)
//   3 Hamming-windowed sinc 4 Gaussian            5 Bell (quadratic)
//   6 cubic B-spline        7 cubic a = -1.0      8 cubic a = -0.75
//   9 Lanczos 3             10 Mitchell-Netravali 11 Blackman-windowed sinc (4 lobes)
//   12 Hermite              13 Hann-windowed sinc 14 Catmull-Rom
//   15 area average (exact pixel-area coverage)   16 bilinear (tent)
//   17 bicubic (Catmull-Rom) 18 nearest neighbour
// Other numbers give IS_ERR_BADPARAM. Results are rounded to nearest and clamped.

// 1, 3 or 4 bytes per pixel, every byte filtered alike (alpha included).
BOOL _is5_ResizeImage(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                      UINT newHeight, UINT dstRowBytes, UINT bytesPerPixel, UINT mode, UINT flags);

// The window (left, top, windowWidth x windowHeight) of what _is5_ResizeImage gives at
// newWidth x newHeight, byte for byte, written at dst; the window lies inside that size.
// Only the source pixels the window needs are filtered, so a small window of a very large
// result costs no more than the window.
BOOL _is5_ResizeImageWindow(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                            UINT newHeight, UINT left, UINT top, UINT windowWidth, UINT windowHeight,
                            UINT dstRowBytes, UINT bytesPerPixel, UINT mode);

namespace gf::imagelib
{
// Exact halvings whose taps reduce to small whole numbers (two at 1/2, or 1/8, 3/8, 3/8,
// 1/8) run kernels of their own with the same bytes; tests turn them off (false) to
// compare with the general sums.
void SetResizeShortcutsForTesting(bool allow);
} // namespace gf::imagelib

// 8-bit palette image. Mode 18 picks indexes; a grey-ramp palette (entry i = i, i, i)
// is filtered as grey values; any other palette is filtered in R, G, B and mapped
// back to the nearest palette entry.
BOOL _is5_ResizeImage8(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                       UINT newHeight, UINT dstRowBytes, const RGBQUAD* palette, UINT colors, UINT mode,
                       UINT flags);

// 1-bit image to 1-bit: the share of 1 pixels is filtered as 0..255 and a result pixel
// is 1 when that value reaches `bias` (a low bias keeps thin lines of 1 pixels, a high
// one thin lines of 0 pixels).
BOOL _is5_ResizeImage1(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst, UINT newWidth,
                       UINT newHeight, UINT dstRowBytes, UINT bias, UINT mode, UINT flags);

// 1-bit image to an 8-bit grey plane: 0 bits are 0, 1 bits 255, then filtered.
BOOL _is5_ResizeImage1To8Gray(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                              UINT newWidth, UINT newHeight, UINT dstRowBytes, UINT mode, UINT flags);

// ---------------------------------------------------------------------------------
// Rotation and flips
// ---------------------------------------------------------------------------------

// Size of the box that holds a width x height picture turned by `radians`
// (counter-clockwise as seen with row 0 at the top). At least 1 x 1.
SIZE _is5_GetRotatedPixelSize(double radians, UINT width, UINT height);

// Turns the source by `radians` (counter-clockwise, row 0 at the top) about its centre
// into a destination of _is5_GetRotatedPixelSize, centres aligned. Destination pixels
// that the picture does not cover keep what the caller put there. flags 2: bilinear
// smoothing, where taps outside the picture take the destination's own pixel, so edges
// blend into the caller's background; otherwise nearest neighbour.
BOOL _is5_RotateImage(const BYTE* src, UINT width, UINT height, UINT bytesPerPixel, UINT srcRowBytes,
                      BYTE* dst, UINT dstRowBytes, double radians, UINT flags);

// Quarter turns; selector 0: 90 degrees clockwise (row 0 at the top), 1: 180,
// 2: 90 degrees counter-clockwise. The destination is height x width for 0 and 2.
BOOL _is5_QuickRotateImage(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                           UINT dstRowBytes, UINT selector, UINT bytesPerPixel, UINT flags);
// In place on packed rows (width x bytesPerPixel); afterwards the rows are packed for
// the new width.
BOOL _is5_QuickRotateImageInPlace(BYTE* bits, UINT width, UINT height, UINT selector, UINT bytesPerPixel,
                                  UINT flags);
BOOL _is5_QuickRotate1Bit(const BYTE* src, UINT width, UINT height, UINT srcRowBytes, BYTE* dst,
                          UINT dstRowBytes, UINT selector);

// Mirror left-right in place.
BOOL _is5_HorizontalFlipImage(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                              UINT flags);
// Mirror top-bottom in place: any depth, whole rows are exchanged.
BOOL _is5_VerticalFlipImage(BYTE* bits, UINT rowBytes, UINT height);
BOOL _is5_FlipHorizontal1Bit(BYTE* bits, UINT width, UINT height, UINT rowBytes);

// ---------------------------------------------------------------------------------
// Drawing on pixels
// ---------------------------------------------------------------------------------
// Rectangles are Windows rectangles (right and bottom exclusive), clipped to the
// buffer. Drawing flags: IS_DRAW_BGR: multi-byte pixels are B, G, R(, A); alpha bytes
// are never changed by drawing. 1-byte pixels receive the colour's low byte as index.

enum : UINT
{
    IS_DRAW_BGR = 1,      // pixels in B, G, R(, A) order (the program's bitmaps)
    IS_DRAW_ANTIALIAS = 8 // ellipses: anti-aliased edge
};

// Sets every pixel of the rectangle: 1 byte: the colour's low byte; 3 bytes: R, G, B;
// 4 bytes: R, G, B and alpha 255.
BOOL _is5_FillSolidRect(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                        const RECT* rect, COLORREF color);
// 1-bit rows: value 0 clears the pixels of the rectangle, any other value sets them.
BOOL _is5_FillSolidRect1Bit(BYTE* bits, UINT width, UINT height, UINT rowBytes, const RECT* rect,
                            COLORREF value);

// One-pixel line from p0 to p1, both ends included (Bresenham).
BOOL _is5_DrawLineOnImage(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                          COLORREF color, POINT p0, POINT p1, UINT flags);

// Blends the colour over the rectangle with opacity 0..1 (3 or 4 bytes per pixel;
// 1 byte: grey value of the colour).
BOOL _is5_FillTransparentRectOnImage(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                                     const RECT* rect, COLORREF color, double opacity, UINT flags);

// Ellipse with radii rx, ry about centre. filled 1: the whole disc, else a one-pixel
// outline. Blended with opacity; IS_DRAW_ANTIALIAS smooths the filled edge by pixel
// coverage (4 x 4 samples). pattern and patternSize are reserved (null, 0).
BOOL _is5_DrawEllipseOnImage(BYTE* bits, UINT width, UINT height, UINT bytesPerPixel, UINT rowBytes,
                             COLORREF color, POINT centre, int rx, int ry, int filled, double opacity,
                             const BYTE* pattern, UINT patternSize, UINT flags);

// ---------------------------------------------------------------------------------
// Text on pixels (Cairo over the buffer; faces by the drawing layer's name mapping)
// ---------------------------------------------------------------------------------
// Format flags (the DrawText numbers): 1 centre, 2 right, 4 vertical centre and
// 8 bottom (both only with 32), 32 one line; without 32 the text breaks at '\n'.
// Each line is drawn clipped to the box it measures and to the rectangle.
// Font height as in a LOGFONT: negative = character (em) height in pixels, positive
// = cell height (ascent + descent), 0 = 12 pixels. Weight 600 and above is bold.
// Glyphs 1024 pixels high and more are filled as outlines, tile by tile on a grid that
// starts at the rectangle's top left, and only those that reach into the buffer: their
// edges fall at exact fractional places (smaller glyphs stand on whole pixels), and a
// part of a larger buffer drawn alone, the rectangle moved, gets the larger one's bytes.

// Transparency of the text background on the calling thread: 1 (the default) draws
// the glyphs only; below 1 the line box is first darkened toward black by 1 - t.
void _is5_SetTextTransparency(double transparency);

// Width and height of one line (the advance or the ink, whichever reaches further,
// and ascent + descent), rounded up. quality is accepted and not used.
BOOL _is5_GetTextLineSize2(const char* utf8Text, const LOGFONTW* font, const RECT* rect, UINT format,
                           int quality, int* width, int* height);
BOOL _is5_GetTextLineSize2(LPCWSTR text, const LOGFONTW* font, const RECT* rect, UINT format, int quality,
                           int* width, int* height);

// Anti-aliased text on a 24-bit R, G, B buffer. smoothing 0 draws hard-edged glyphs.
BOOL _is5_DrawSmoothTextOnRGB2(BYTE* bits, UINT width, UINT height, UINT rowBytes, const char* utf8Text,
                               const LOGFONTW* font, int smoothing, const RECT* rect, UINT format,
                               COLORREF color, UINT flags);
BOOL _is5_DrawSmoothTextOnRGB2(BYTE* bits, UINT width, UINT height, UINT rowBytes, LPCWSTR text,
                               const LOGFONTW* font, int smoothing, const RECT* rect, UINT format,
                               COLORREF color, UINT flags);

// The same text in white on an 8-bit grey plane whose rows lie rowStep bytes apart
// (negative: the plane's rows run bottom-up): every pixel becomes what each channel of
// _is5_DrawSmoothTextOnRGB2 gives for white text on a buffer of the same greys.
// The rectangle may reach beyond the plane, so that a plane holds one part of a larger
// one. With `scale` below 1 (down to above 0) the text is laid out in `rect` as given and
// drawn reduced by that factor about the plane's top left: a smaller copy of the plane.
BOOL _is5_DrawSmoothTextOnGrey(BYTE* bits, UINT width, UINT height, ptrdiff_t rowStep, LPCWSTR text,
                               const LOGFONTW* font, int smoothing, const RECT* rect, UINT format,
                               double scale = 1.0);

// Text by face name (UTF-8) and font height (LOGFONT convention) and weight (0 normal).
// 24 bits: anti-aliased. 8 bits: covered pixels take `index`, partly covered ones the
// palette entry nearest to the blend. 1 bit: pixels at least half covered take index.
BOOL _is5_DrawTextOnRGB(BYTE* bits, UINT width, UINT height, UINT rowBytes, LPCWSTR text, const char* face,
                        int fontHeight, const RECT* rect, UINT weight, UINT format, COLORREF color);
BOOL _is5_DrawTextOn8Bit(BYTE* bits, UINT width, UINT height, UINT rowBytes, LPCWSTR text, const char* face,
                         int fontHeight, const RECT* rect, UINT weight, UINT format, BYTE index,
                         const RGBQUAD* palette, UINT colors);
BOOL _is5_DrawTextOn1Bit(BYTE* bits, UINT width, UINT height, UINT rowBytes, LPCWSTR text, const char* face,
                         int fontHeight, const RECT* rect, UINT weight, UINT format, BYTE index);
