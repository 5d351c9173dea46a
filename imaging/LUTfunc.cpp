#include "imaging/LUTfunc.h"

#include "imaging/LanePasses.h"
#include "platform/base/Exceptions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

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
                    const double L = (mx + mn) / 2.0;
                    double S = 0, H = 0;
                    if (mx != mn)
                    {
                        const double delta = mx - mn;
                        S = L < 128 ? 255 * delta / (mx + mn) : 255 * delta / (511 - mx - mn);
                        if (R == mx)
                            H = (G - B) / delta;
                        else if (G == mx)
                            H = 2 + (B - R) / delta;
                        else
                            H = 4 + (R - G) / delta;
                        H = H * 42.5;
                        if (H < 0)
                            H += 255;
                        else if (H > 255)
                            H -= 255;
                    }
                    lightIndex = static_cast<int>(L);
                    satIndex = static_cast<int>(S);
                    pixelHue = hueTable[std::clamp(static_cast<int>(H), 0, 255)];
                }
                else
                {
                    lightIndex = (R + G + B) / 3;
                    satIndex = 128;
                    pixelHue = colorHue;
                }
                const double S2 = satTable[std::clamp(satIndex, 0, 255)];
                const double L2 = lightTable[std::clamp(lightIndex, 0, 255)];
                int r, g, bl;
                if (S2 == 0)
                {
                    r = g = bl = static_cast<int>(L2);
                }
                else
                {
                    const double m2 = L2 < 128 ? (S2 + 255) * L2 / 65025 : (S2 + L2 - S2 * L2 / 255) / 255;
                    const double m1 = L2 / 127.5 - m2;
                    r = HslValue(m1, m2, pixelHue + 85);
                    g = HslValue(m1, m2, pixelHue);
                    bl = HslValue(m1, m2, pixelHue - 85);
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
