#include "imaging/LUTfunc.h"

#include "imaging/LanePasses.h"
#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{
int* AllocTable()
{
    try
    {
        return new int[256];
    }
    catch (const std::bad_alloc&)
    {
        AfxThrowMemoryException();
    }
}

void Identity(int* table)
{
    for (int i = 0; i < 256; ++i)
        table[i] = i;
}

// int(H), limited to 0..255, of the hue formula for every pixel whose largest channel is
// `top` (0: red, 1: green, 2: blue), with delta = max - min (1..255) and num the
// difference of the other two channels (-255..255), at [(top * 256 + delta) * 511 + num + 255].
// The hue depends on the pixel alone, so it is worked out once per process, with the
// very arithmetic of the per-pixel form.
constexpr int kHueNums = 511;

// Not constexpr: the compiler would otherwise try to evaluate the table at compile time.
std::vector<BYTE> MakeHueIndices()
{
    std::vector<BYTE> t(size_t(3) * 256 * kHueNums, 0);
    for (int top = 0; top < 3; ++top)
        for (int d = 1; d < 256; ++d)
            for (int num = -d; num <= d; ++num)
            {
                const double delta = d;
                double H = 2.0 * top + num / delta;
                H = H * 42.5;
                if (H < 0)
                    H += 255;
                else if (H > 255)
                    H -= 255;
                t[(size_t(top) * 256 + d) * kHueNums + num + 255] =
                    static_cast<BYTE>(std::clamp(static_cast<int>(H), 0, 255));
            }
    return t;
}

const BYTE* HueIndices()
{
    static const std::vector<BYTE> table = MakeHueIndices();
    return table.data();
}

// CLUTfunc::HslValue with the ramps' division by 42.5 done as a product with its
// reciprocal. The two quotients differ by a few units in the last place at most, which
// can change the truncated result only right next to an integer (0 and 255, where the
// result is limited, included); there the exact form decides.
inline int HslValueFast(const CLUTfunc& f, double m1, double m2, double hue)
{
    constexpr double kInvRamp = 1 / 42.5;
    double h = hue;
    if (h > 255)
        h -= 255;
    if (h < 0)
        h += 255;
    double value;
    if (h < 42.5)
        value = m1 + (m2 - m1) * h * kInvRamp;
    else if (h < 127.5)
        value = m2;
    else if (h < 170)
        value = m1 + (m2 - m1) * (170 - h) * kInvRamp;
    else
        value = m1;
    const double v = value * 255;
    // |v| stays far below 2^31 here; frac is v's distance from the integer toward zero.
    const double frac = std::fabs(v - static_cast<double>(static_cast<int>(v)));
    if (!(frac > 1e-7 && frac < 1 - 1e-7))
        return f.HslValue(m1, m2, hue);
    if (v < 0)
        return 0;
    if (v > 255)
        return 255;
    return static_cast<int>(v);
}

// m2 and m1 of the HSL-to-RGB conversion for saturation S2 and lightness L2.
inline void HslBounds(double S2, double L2, double& m1, double& m2)
{
    m2 = L2 < 128 ? (S2 + 255) * L2 / 65025 : (S2 + L2 - S2 * L2 / 255) / 255;
    m1 = L2 / 127.5 - m2;
}
} // namespace

CLUTfunc::CLUTfunc() : m_pRed(nullptr), m_pGreen(nullptr), m_pBlue(nullptr), m_pFourth(nullptr)
{
    try
    {
        m_pRed = AllocTable();
        m_pGreen = AllocTable();
        m_pBlue = AllocTable();
        m_pFourth = AllocTable();
    }
    catch (const CMemoryException&)
    {
        delete[] m_pRed;
        delete[] m_pGreen;
        delete[] m_pBlue;
        throw;
    }
    Reset();
}

CLUTfunc::~CLUTfunc()
{
    delete[] m_pRed;
    delete[] m_pGreen;
    delete[] m_pBlue;
    delete[] m_pFourth;
}

void CLUTfunc::Reset()
{
    Identity(m_pRed);
    Identity(m_pGreen);
    Identity(m_pBlue);
}

void CLUTfunc::SetLevels(int* table, int inBlack, int inWhite, int outBlack, int outWhite, double gamma)
{
    if (inBlack == 0 && inWhite == 255 && outBlack == 0 && outWhite == 255 && gamma == 1.0)
        return;
    const double k = 1.0 / 255;
    for (int j = 0; j < 256; ++j)
    {
        double x = j * k * 255 - inBlack;
        if (inWhite != inBlack)
            x = x / (inWhite - inBlack);
        if (gamma != 0)
            x = x >= 0 ? std::pow(x, 1 / gamma) : -std::pow(-x, 1 / gamma);
        const double y = outBlack + (outWhite - outBlack) * x;
        const double v = y * k * 255 + 0.5;
        table[j] = v < 0 ? 0 : v >= 255 ? 255 : static_cast<int>(v);
    }
}

void CLUTfunc::SetRedLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma)
{
    SetLevels(m_pRed, inBlack, inWhite, outBlack, outWhite, gamma);
}

void CLUTfunc::SetGreenLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma)
{
    SetLevels(m_pGreen, inBlack, inWhite, outBlack, outWhite, gamma);
}

void CLUTfunc::SetBlueLevels(int inBlack, int inWhite, int outBlack, int outWhite, double gamma)
{
    SetLevels(m_pBlue, inBlack, inWhite, outBlack, outWhite, gamma);
}

void CLUTfunc::Apply(BYTE* pixels, int width, int height)
{
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    BYTE blue[256], green[256], red[256];
    for (int i = 0; i < 256; ++i)
    {
        blue[i] = static_cast<BYTE>(m_pBlue[i]);
        green[i] = static_cast<BYTE>(m_pGreen[i]);
        red[i] = static_cast<BYTE>(m_pRed[i]);
    }
    const size_t count = static_cast<size_t>(width) * height;
    for (size_t p = 0; p < count; ++p)
    {
        BYTE* px = pixels + p * 4;
        px[0] = blue[px[0]];
        px[1] = green[px[1]];
        px[2] = red[px[2]];
    }
}

void CLUTfunc::HistogramSampled4(const BYTE* pixels, int width, int height)
{
    if (pixels == nullptr)
        return;
    std::memset(m_pRed, 0, 256 * sizeof(int));
    std::memset(m_pGreen, 0, 256 * sizeof(int));
    std::memset(m_pBlue, 0, 256 * sizeof(int));
    std::memset(m_pFourth, 0, 256 * sizeof(int));
    for (int y = 0; y < height; y += 4)
    {
        const BYTE* row = pixels + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; x += 4)
        {
            const BYTE* px = row + static_cast<size_t>(x) * 4;
            const int b = px[0], g = px[1], r = px[2];
            ++m_pRed[r];
            ++m_pGreen[g];
            ++m_pBlue[b];
            ++m_pFourth[std::max({r, g, b})];
            ++m_pFourth[(r + g + b) / 3];
        }
    }
}

void CLUTfunc::HistogramSampled8(const BYTE* pixels, int width, int height, int bytesPerPixel)
{
    std::memset(m_pRed, 0, 256 * sizeof(int));
    std::memset(m_pGreen, 0, 256 * sizeof(int));
    std::memset(m_pBlue, 0, 256 * sizeof(int));
    std::memset(m_pFourth, 0, 256 * sizeof(int));
    if (pixels == nullptr || height <= 0 || bytesPerPixel < 3)
        return;
    for (int y = 0; y < height; y += 8)
    {
        const BYTE* row = pixels + static_cast<size_t>(y) * width * bytesPerPixel;
        for (int x = 0; x < width; x += 8)
        {
            const BYTE* px = row + static_cast<size_t>(x) * bytesPerPixel;
            const int r = px[2], g = px[1], b = px[0];
            ++m_pRed[r];
            ++m_pGreen[g];
            ++m_pBlue[b];
            ++m_pFourth[std::max({r, g, b})];
        }
    }
}

int CLUTfunc::HslValue(double m1, double m2, double hue) const
{
    if (hue > 255)
        hue -= 255;
    if (hue < 0)
        hue += 255;
    double value;
    if (hue < 42.5)
        value = m1 + (m2 - m1) * hue / 42.5;
    else if (hue < 127.5)
        value = m2;
    else if (hue < 170)
        value = m1 + (m2 - m1) * (170 - hue) / 42.5;
    else
        value = m1;
    const double v = value * 255;
    if (!(v >= 0))
        return 0;
    if (v > 255)
        return 255;
    return static_cast<int>(v);
}

void CLUTfunc::HueSaturationBuffer(BYTE* pixels, int width, int height, int bytesPerPixel, int hue,
                                   int lightness, int saturation, BOOL colorize)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || bytesPerPixel < 3)
        return;
    int hueTable[256], lightTable[256], satTable[256];
    const int s = static_cast<int>(hue * 255.0 * (1 / 360.0));
    const int a = static_cast<int>(lightness * 127.0 * 0.01);
    const int b = std::clamp(static_cast<int>(saturation * 255.0 * 0.01), -255, 255);
    for (int g = 0; g < 256; ++g)
    {
        int h = g + s;
        if (h < 0)
            h += 255;
        else if (h > 255)
            h -= 255;
        hueTable[g] = h;
        if (a > 255)
            lightTable[g] = 255;
        else if (a >= 0)
            lightTable[g] = g + (255 - g) * a / 255;
        else
            lightTable[g] = g * (255 + std::max(a, -255)) / 255;
        satTable[g] = std::max(0, std::min(255, g * (255 + b) / 255));
    }
    const int colorHue = static_cast<int>((hue + 180) * 255.0 * (1 / 360.0));
    const BYTE* hueIndices = colorize ? nullptr : HueIndices();
    // m1 and m2 depend on the table entries of the pixel's saturation and lightness
    // alone: large images look them up instead of dividing per pixel.
    const size_t count = static_cast<size_t>(width) * height;
    std::vector<double> bounds;
    if (count >= (size_t(1) << 18))
    {
        bounds.resize(size_t(2) * 256 * 256);
        for (int si = 0; si < 256; ++si)
            for (int li = 0; li < 256; ++li)
            {
                double* mm = &bounds[(size_t(si) * 256 + li) * 2];
                HslBounds(satTable[si], lightTable[li], mm[0], mm[1]);
            }
    }

    auto processRows = [&](int y0, int y1)
    {
        for (int y = y0; y < y1; ++y)
        {
            BYTE* row = pixels + static_cast<size_t>(y) * width * bytesPerPixel;
            for (int x = 0; x < width; ++x)
            {
                BYTE* px = row + static_cast<size_t>(x) * bytesPerPixel;
                const int B = px[0], G = px[1], R = px[2];
                int lightIndex, satIndex, pixelHue;
                if (!colorize)
                {
                    const int mx = std::max({R, G, B}), mn = std::min({R, G, B});
                    const int sum = mx + mn;
                    // The quotients are exact integer divisions: a quotient of integers
                    // with a divisor below 512 is never within rounding of the next integer.
                    lightIndex = sum >> 1;
                    satIndex = 0;
                    int hueIndex = 0;
                    if (mx != mn)
                    {
                        const int delta = mx - mn;
                        satIndex = 255 * delta / (sum < 256 ? sum : 511 - sum);
                        int top, num;
                        if (R == mx)
                        {
                            top = 0;
                            num = G - B;
                        }
                        else if (G == mx)
                        {
                            top = 1;
                            num = B - R;
                        }
                        else
                        {
                            top = 2;
                            num = R - G;
                        }
                        hueIndex = hueIndices[(size_t(top) * 256 + delta) * kHueNums + num + 255];
                    }
                    pixelHue = hueTable[hueIndex];
                }
                else
                {
                    lightIndex = (R + G + B) / 3;
                    satIndex = 128;
                    pixelHue = colorHue;
                }
                const int si = std::clamp(satIndex, 0, 255), li = std::clamp(lightIndex, 0, 255);
                const double S2 = satTable[si];
                const double L2 = lightTable[li];
                int r, g, bl;
                if (S2 == 0)
                {
                    r = g = bl = static_cast<int>(L2);
                }
                else
                {
                    double m1, m2;
                    if (!bounds.empty())
                    {
                        const double* mm = &bounds[(size_t(si) * 256 + li) * 2];
                        m1 = mm[0];
                        m2 = mm[1];
                    }
                    else
                        HslBounds(S2, L2, m1, m2);
                    r = HslValueFast(*this, m1, m2, pixelHue + 85);
                    g = HslValueFast(*this, m1, m2, pixelHue);
                    bl = HslValueFast(*this, m1, m2, pixelHue - 85);
                }
                px[0] = static_cast<BYTE>(bl);
                px[1] = static_cast<BYTE>(g);
                px[2] = static_cast<BYTE>(r);
            }
        }
    };
    // Pixels are independent: rows are split over threads.
    gf::ParallelFor(height, gf::algo::ThreadsFor(static_cast<long long>(width) * height), processRows);
}
