#pragma once
// Four 256-entry integer tables used as per-channel level curves (red, green, blue)
// or as the counts of a sampled histogram (red, green, blue and a brightness
// measure); also carries the hue, saturation and lightness adjustment.

#include "platform/base/Object.h"
#include "platform/base/Types.h"

class CLUTfunc : public CObject
{
public:
    // Red, green and blue start as the identity; the fourth table is not filled.
    CLUTfunc();
    ~CLUTfunc() override;

    // Red, green and blue back to the identity (the fourth table untouched).
    void Reset();

    // Rebuild one table as a levels curve; (0, 255, 0, 255, 1.0) keeps the table.
    void SetRedLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma);
    void SetGreenLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma);
    void SetBlueLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma);

    // B, G, R of every B, G, R, A pixel through the blue, green and red tables.
    void Apply(BYTE* pixels, int width, int height);

    // Counts every 4th pixel of every 4th row of a B, G, R, A buffer; the fourth
    // table gets one count at max(R, G, B) and one at (R + G + B) / 3.
    void HistogramSampled4(const BYTE* pixels, int width, int height);
    // Clears the tables, then counts every 8th pixel of every 8th row (bytes 2, 1, 0
    // as R, G, B); the fourth table gets max(R, G, B).
    void HistogramSampled8(const BYTE* pixels, int width, int height, int bytesPerPixel);

    // Hue in degrees, lightness and saturation in percent; uses none of the tables.
    void HueSaturationBuffer(BYTE* pixels, int width, int height, int bytesPerPixel, int hue, int lightness,
                             int saturation, BOOL colorize);
    // The same change from `src` into `dst` (the same size; may be `src`); the fourth byte
    // of 4-byte pixels is copied.
    void HueSaturationBuffer(const BYTE* src, BYTE* dst, int width, int height, int bytesPerPixel, int hue,
                             int lightness, int saturation, BOOL colorize);
    // One channel of the HSL-to-RGB conversion, on the 0..255 hue circle.
    int HslValue(double m1, double m2, double hue) const;

    int* m_pRed;
    int* m_pGreen;
    int* m_pBlue;
    int* m_pFourth;

private:
    static void SetLevels(int* table, int inBlack, int inWhite, int outBlack, int outWhite, double gamma);
};
