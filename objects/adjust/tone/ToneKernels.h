#pragma once
// Per-pixel kernels and tables of the tone and colour objects. Pixels are B, G, R, A
// bytes; every kernel reads `src` and writes `dst` (which may be the same buffer), and
// copies alpha unless it says otherwise. Rows are independent, so the kernels split
// them over the worker pool; every pixel is computed by the arithmetic of the one-thread
// loop, so results never depend on the thread count.

#include "platform/base/Types.h"

#include <cstddef>

class CThreePointLut;

namespace tone
{
// A byte table per colour channel.
struct ChannelTables
{
    BYTE blue[256];
    BYTE green[256];
    BYTE red[256];
};

void SetIdentity(BYTE* table);
// B, G, R through their tables; alpha copied.
void ApplyChannelTables(const BYTE* src, BYTE* dst, size_t count, const ChannelTables& t);
// The same on B, G, R pixels of three bytes.
void ApplyChannelTablesBgr(const BYTE* src, BYTE* dst, size_t count, const ChannelTables& t);

// 255 - value for B, G and R.
void Invert(const BYTE* src, BYTE* dst, size_t count);

// Weighted grey v = trunc(clamp(wr R + wg G + wb B)); weights are normalised by their
// sum (all 0.3333 when the sum is not above 0). `percent` 100 writes v into all three
// channels, less mixes each channel c as min(255, (v m + c (255 - m)) >> 8) with
// m = trunc(percent 0.01 255).
void Desaturate(const BYTE* src, BYTE* dst, size_t count, double percent, double wr, double wg, double wb);

// Pushes each channel away from the other two: c' = (510 c - d (sum of the others)) / e,
// d = trunc(boost 0.01 128), e = 510 - 2 d; nothing changes when e is 0.
void ColorBoost(const BYTE* src, BYTE* dst, size_t count, double boost);

// The exposure curve of one channel for an exposure of -4..4 stops; 0 is the identity.
void ExposureTable(double exposure, BYTE* table);

// Gamma of each channel's ratio to the pixel's largest channel, k = effect 0.04 + 1.
// mode 0: every pixel; 1, 2, 3: only pixels whose largest channel is blue, red, green.
void GammaSaturation(const BYTE* src, BYTE* dst, size_t count, double effect, int mode);

// Hard Clip's level table: smooth step between low and high (single precision) or the
// clip (values up to low become `exclusionValue`, values above high become 255).
void HardClipTable(int low, int high, bool smooth, int exclusionValue, BYTE* table);
// Hard Clip's automatic levels from every 10th pixel of every 10th row of a 32-bit
// image: the 5 % and 95 % points of the grey-level histogram.
void HardClipAutoLevels(const BYTE* bgra, int width, int height, int& low, int& high);
// Per pixel with the level table: channel 0 writes R', G', B'; 1, 2, 3 only R', G' or B';
// 4 only the alpha (through the table when `clipAlpha`, else unchanged). `grey` reads
// all three channels as (B + G + R) / 3.
void HardClip(const BYTE* src, BYTE* dst, size_t count, const BYTE* table, int channel, bool grey,
              bool clipAlpha);

// Threshold: a channel becomes 255 at or above its threshold, else 0; with
// `intensity` every channel tests trunc((G + B + R) 0.3333333333333333).
void Threshold(const BYTE* src, BYTE* dst, size_t count, double tr, double tg, double tb, bool intensity);

// The sigmoidal contrast table for contrast a (>= 0.1), midpoint 0..255 and direction
// (0 increase, 1 decrease), already stretched to the full range.
void SigmoidTable(double contrast, double midpoint, int direction, BYTE* table);

// B = G = R = min(255, trunc(sqrt(R^2 + G^2 + B^2))), squares summed in single precision.
void EuclideanNorm(const BYTE* src, BYTE* dst, size_t count);

// Hue Shift: every pixel's HSV hue, saturation and value are shifted by the given
// amounts (degrees, percent, percent) times its weight, the peak table read at its hue
// over 0..360 degrees; grey pixels and pixels of weight 0 stay as they are.
void HueShift(const BYTE* src, BYTE* dst, size_t count, const CThreePointLut& weights, double hueShift,
              double satShift, double valueShift);

// Histogram of the grey level (B + G + R) / 3 over every pixel.
void GreyHistogram(const BYTE* bgra, size_t count, long long histogram[256]);
// The shadow and highlight levels of Auto-Stretch from the grey histogram and the two
// tolerances in percent.
void StretchLevels(const long long histogram[256], long long total, double shadowPercent,
                   double highlightPercent, int& low, int& high);
// T[j] = clamp(trunc((j - low) 255 / (high - low))); the identity when high <= low.
void StretchTable(int low, int high, int table[256]);
// Moves B, G and R of each pixel by the same offset: g - T[g] with g the grey level.
void StretchApply(const BYTE* src, BYTE* dst, size_t count, const int table[256]);

// The shadow, midtone and highlight weights of the tone-range objects, indexed by luma.
struct ToneWeights
{
    double shadows[256];
    double midtones[256];
    double highlights[256];
    int kind = -1; // 0 Bernstein, 1 Gaussian
};
void BuildToneWeights(int kind, ToneWeights& w);

// Per range (shadows, midtones, highlights): the hue in degrees, the magnitude 0..1 that
// pulls the pixel toward that hue and the lightness gain -1..1.
struct ThreeWaySettings
{
    double hue[3];
    double magnitude[3];
    double gain[3];
};
void ThreeWayCorrection(const BYTE* src, BYTE* dst, size_t count, const ToneWeights& w,
                        const ThreeWaySettings& s);
// Lightness of shadows, midtones and highlights changed by amounts -1..1.
void ToneCorrection(const BYTE* src, BYTE* dst, size_t count, const ToneWeights& w, double shadows,
                    double midtones, double highlights);

// The light-source gains of Temperature Correction, 18 rows of red, green, blue.
constexpr int kLightSources = 18;
extern const double kLightSourceGains[kLightSources][3];
// One channel's table for a gain, in single precision, scaled by 256 and clamped.
void TemperatureTable(double gain, BYTE* table);

// The three-colour gradient of Tritone (COLORREF low, mid, high): entry g as a COLORREF.
void TritoneTable(COLORREF low, COLORREF mid, COLORREF high, COLORREF table[256]);
// Each pixel takes the table colour of its grey level (B + G + R) / 3.
void TritoneApply(const BYTE* src, BYTE* dst, size_t count, const COLORREF table[256]);
} // namespace tone
