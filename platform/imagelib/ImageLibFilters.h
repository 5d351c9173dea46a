#pragma once
// The imaging library's filter operations on raw pixel buffers: box mean, median,
// sharpening, motion blur, despeckle, brightness and contrast, Canny edges, oil paint,
// the bump-map displacement transform and coloured noise.
//
// Buffers are given by pointer, width, height, bytes per pixel (1 to 4) and row length
// in bytes (at least width x bytes per pixel; rows may carry padding). Row order does
// not matter to any operation except where noted. Every function returns TRUE on
// success and sets the calling thread's last error (ImageLibCore.h): IS_ERR_OK, or
// IS_ERR_BADPARAM for a null buffer, a size of 0 or less, too short a row length or an
// unknown option, or IS_ERR_MEM when scratch memory cannot be had. On failure the
// destination is left as it was.
//
// Channel flags select bytes of each pixel: bit i is byte i. With 4-byte B, G, R, A
// pixels, 7 selects the colours and 15 adds alpha. Unselected bytes of the destination
// are not written; bits beyond the pixel size are ignored. Neighbourhoods reaching past
// the image border read the nearest border pixel.
//
// Windows and kernel sizes of the mean, median and sharpening filters are at most 2047.
// Source-to-destination operations accept a destination that overlaps the source.
// Results do not depend on the number of threads used.

#include "platform/base/Types.h"
#include "platform/imagelib/ImageLibCore.h"

// Arithmetic mean over a window x window square around each pixel (for an even window
// the extra row and column lie after the pixel), rounded to nearest. A window of 0 or 1
// copies the selected channels.
BOOL _is5_ArithmeticMeanFilter(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes,
                               BYTE* pDst, int dstRowBytes, int window, UINT32 channelFlags);

// Median over a window x window square (the lower median for an even window; placed as in
// the mean filter). strength 0..1 blends from the source (0) to the median (1); values
// outside are clamped. A window of 0 or 1 copies the selected channels.
BOOL _is5_MedianFilterImage(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes,
                            BYTE* pDst, int dstRowBytes, int window, double strength, UINT32 channelFlags);

// Convolution sharpening with a kernelSize x kernelSize neighbourhood (3 gives the
// classic 3 x 3 kernel): v' = v + amount x (kernelSize^2 x v - sum of the window),
// rounded to nearest and clamped to 0..255. amount 1 with size 3 is the kernel with 9 in
// the centre and -1 around it; amount 0 copies.
BOOL _is5_SharpenImage(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes,
                       BYTE* pDst, int dstRowBytes, int kernelSize, double amount, UINT32 channelFlags);

// Motion-blur flag: uniform weights along the line ("linear") instead of Gaussian ones.
#define IS_MOTIONBLUR_LINEAR 1024

// Blur along a line through each pixel, reaching radius pixels to both sides. The line's
// direction is (cos angle, sin angle) in (column, row) steps of the buffer: counter-
// clockwise on screen for the program's bottom-up images. The line is sampled once per
// pixel step along its steeper axis, interpolated linearly across it. Gaussian weights
// have sigma = radius / 3. The low four bits of flags are channel flags;
// IS_MOTIONBLUR_LINEAR selects uniform weights. A radius below 0.5 copies the selected
// channels; radii above 2048 act as 2048.
BOOL _is5_MotionBlur(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes, BYTE* pDst,
                     int dstRowBytes, double angle, double radius, UINT32 flags);

// Removes isolated specks in place with an adaptive median. With the minimum, median and
// maximum of the pixel's 3 x 3 neighbourhood: a neighbourhood of one value stays; when
// the median lies strictly between minimum and maximum, the pixel stays if it does too,
// else it takes the median. Otherwise the same test runs on the 5 x 5 neighbourhood, and
// where even there the median is the minimum or maximum, the pixel takes that median.
// Edges between flat areas and detail that is no outlier stay.
BOOL _is5_DespeckleImage(BYTE* pImage, int width, int height, int bytesPerPixel, int rowBytes,
                         UINT32 channelFlags);

// Brightness/contrast modes.
#define IS_BC_CHANNELS 1  // each colour channel on its own
#define IS_BC_LUMINANCE 8 // the luminance only: the same shift is added to every colour channel

// Brightness and contrast in place, both -1..1 (clamped); 0 and 0 leave the image
// unchanged. With v in 0..1: brightness b < 0 gives v (1 + b), b > 0 gives v + (1 - v) b;
// then contrast c gives (v - pivot) tan((c + 1) pi / 4) + pivot; pivot is 0..1 (0.5 is
// mid-grey). Colour channels are the first three bytes of each pixel (the only byte of a
// 1- or 2-byte pixel); a fourth byte (alpha) is never changed. The luminance is
// (R + 2G + B) / 4, which is the same for R, G, B and B, G, R pixel orders. mode is
// IS_BC_CHANNELS or a value with IS_BC_LUMINANCE set (9 = both bits: luminance).
BOOL _is5_AdjustBrightnessContrast2(BYTE* pImage, int width, int height, int bytesPerPixel, int rowBytes,
                                    double brightness, double contrast, double pivot, UINT32 mode);

// Canny edge detector on an 8-bit plane. The plane is smoothed with a Gaussian of sigma
// (no smoothing for sigma below 0.1), differentiated with Sobel kernels, thinned by
// non-maximum suppression and traced by hysteresis: lowThreshold and highThreshold
// (0..1, swapped when low > high) are fractions of the largest gradient magnitude; a
// pixel is an edge when it reaches the high threshold, or reaches the low one and
// touches an edge (8-connected). The destination plane receives 255 on edges and 0
// elsewhere; a flat plane gives no edges. flags: reserved, pass 0.
BOOL _is5_CannyEdgeDetector(const BYTE* pSrc, int width, int height, int srcRowBytes, BYTE* pDst,
                            int dstRowBytes, double sigma, double lowThreshold, double highThreshold,
                            UINT32 flags);

// Oil-paint flags.
#define IS_OILPAINT_BLEND_EDGES 1 // the dominant intensity level shares with its two neighbour levels
#define IS_OILPAINT_CONTRAST 2    // the result is pushed away from the window's mean colour by half

// Oil paint on 24-bit pixels (any byte order): for each pixel the intensities
// ((b0 + b1 + b2) / 3) of the (2 brushSize + 1)^2 window are put into colorDensity levels
// (2..256, clamped); the pixel becomes the average colour of the most frequent level
// (the lowest level wins a tie). brushSize is 1..1000.
BOOL _is5_OilPaintRGB(const BYTE* pSrc, int width, int height, int srcRowBytes, BYTE* pDst, int dstRowBytes,
                      int brushSize, int colorDensity, UINT32 flags);

// The calling thread's transform list, applied by _is5_TransformProcess. Each thread has
// its own list, so flows evaluated on several threads do not disturb one another.
BOOL _is5_ClearAllTransforms();

// Appends a bump-map displacement for images of width x height: the map (one byte per
// pixel, mapWidth x mapHeight, rows mapWidth bytes apart, copied by this call, stretched
// to the image size by nearest sampling) is read as a relief whose slope moves the
// sampling point: offset = strength / 16 x the map's Sobel gradient in levels per pixel.
// A uniform map, or strength 0, moves nothing.
BOOL _is5_AddBumpMapDisplacementTransform(int width, int height, double strength, const BYTE* pMap,
                                          int mapWidth, int mapHeight);

// Transform modes (bits).
#define IS_TRANSFORM_BILINEAR 2 // interpolate between pixels, else the nearest pixel
#define IS_TRANSFORM_CLAMP 4    // points outside read the nearest border pixel, else all bytes 0

// Runs the calling thread's transform list: every byte of every destination pixel is
// sampled from the source at the point the transforms (in the order added) give. The
// image size must match each transform's; an empty list copies. mode 6 is bilinear with
// clamped borders. reserved1, reserved2: pass 0.
BOOL _is5_TransformProcess(const BYTE* pSrc, int width, int height, int bytesPerPixel, int srcRowBytes,
                           BYTE* pDst, int dstRowBytes, UINT32 mode, UINT32 reserved1, UINT32 reserved2);

// Noise kinds of _is5_GenerateColoredNoise.
#define IS_NOISE_PERLIN 0
#define IS_NOISE_GAUSSIAN 2
#define IS_NOISE_NEGEXP 3
#define IS_NOISE_RAYLEIGH 4
#define IS_NOISE_UNIFORM 5

// Fills a 24-bit R, G, B buffer with coloured noise: each channel of each pixel is the
// colour's channel (COLORREF 0x00BBGGRR) times an independent noise value in 0..1.
// Gaussian: 0.5 + N(0, 1) x size / 100; negative exponential: Exp(1) x size / 100;
// Rayleigh: Rayleigh(1) x size / 100; uniform: 0.5 + (U - 0.5) x size / 100 (all clamped
// to 0..1); Perlin: four octaves of gradient noise with features of size pixels. size is
// 1..1000. The noise is a fixed function of the arguments: the same call gives the same
// picture.
BOOL _is5_GenerateColoredNoise(BYTE* pImage, int width, int height, int rowBytes, COLORREF color, int size,
                               int kind);
