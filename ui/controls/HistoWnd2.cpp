/*
 * Draws the red, green and blue histograms into a pixel picture and shows it. SetHistogram keeps
 * the caller's count arrays, smooths them and takes their maxima. Render then has RenderBars paint
 * bars into the work picture, and RenderLevels copy that into the display picture and draw the
 * levels over it; the paint handler only blits the display picture. Every render reads the counts
 * again, including the one after each resize, so the arrays must stay valid as long as the object
 * renders.
 */
#include "ui/controls/HistoWnd2.h"

#include "ui/controls/MemDC2.h"

#include "imaging/ColorModel.h"
#include "imaging/ThreePointLut.h"
#include "platform/gdi/Win32Gdi.h"

#include <algorithm>
#include <cstdint>

namespace
{
constexpr UINT kHistoId = 123456;

// Two neighbouring counts averaged without overflowing.
unsigned HistoMeanOf(unsigned a, unsigned b)
{
    // Summed in 64 bits, so two counts near the unsigned maximum still give their true mean,
    // rounded down.
    return static_cast<unsigned>((static_cast<uint64_t>(a) + b) / 2);
}

// One pass in place: each bin takes the mean of itself and its right neighbour, the last bin the
// mean of its smoothed left neighbour and itself. Example {4, 8, 0}: the loop gives {6, 4, 0}, the
// end {6, 4, 2}, and the last step averages bin 1 with bin 0 for {6, 5, 2}.
void HistoSmoothPass(unsigned* x, int n)
{
    if (!x || n < 2)
        return;
    // Each bin takes its right neighbour before that one is smoothed.
    for (int i = 0; i <= n - 2; ++i)
        x[i] = HistoMeanOf(x[i], x[i + 1]);
    x[n - 1] = HistoMeanOf(x[n - 2], x[n - 1]);
    // The last populated bin short of the end is softened once more.
    for (int i = n - 2; i >= 0; --i)
        if (x[i] > 0)
        {
            x[i] = i > 0 ? HistoMeanOf(x[i - 1], x[i]) : HistoMeanOf(x[i], x[i + 1]);
            break;
        }
}

// Starts from 0, so a null array or one with no positive entry gives 0.
template <typename T> int HistoLargestOf(const T* x, int n)
{
    int largest = 0;
    if (x)
        for (int i = 0; i < n; ++i)
            if (static_cast<int>(x[i]) > largest)
                largest = static_cast<int>(x[i]);
    return largest;
}

// One channel of a bar's pixel: (c × k + e) / 256.
inline BYTE HistoTint(int c, int k, int e)
{
    return static_cast<BYTE>((c * k + e) / 256);
}

// A bar over one pixel (channels R, G, B): the bar's own channel is raised with
// e, the other two only scaled by k.
inline void HistoTintBar(BYTE* rgb, int bar, int k, int e)
{
    for (int ch = 0; ch < 3; ++ch)
        rgb[ch] = HistoTint(rgb[ch], k, ch == bar ? e : 0);
}
} // namespace

BEGIN_MESSAGE_MAP(CHistoWnd2, CWnd)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
ON_MESSAGE(WM_SIZE, OnSizeMessage)
END_MESSAGE_MAP()

BOOL CHistoWnd2::Create(const RECT& rect, CWnd* parent)
{
    if (!CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, rect, parent, kHistoId))
        return FALSE;
    SetSize(rect.right - rect.left, rect.bottom - rect.top);
    ShowWindow(SW_SHOW);
    return TRUE;
}

void CHistoWnd2::SetSize(int width, int height)
{
    m_bmpWork.Create(width, height);
    m_bmpDisplay.Create(width, height);
}

void CHistoWnd2::SetLevels(int low, int high, int mid)
{
    m_nLow = low;
    m_nHigh = high;
    m_nMid = mid;
}

void CHistoWnd2::SetHistogram(unsigned* red, unsigned* green, unsigned* blue, int* luma, int n)
{
    m_pRed = red;
    m_pGreen = green;
    m_pBlue = blue;
    m_pLuma = luma;
    // The caller's colour arrays change in place; luma is left as given and only its maximum is
    // kept.
    for (int pass = 0; pass < 2; ++pass)
        for (unsigned* x : {red, green, blue})
            HistoSmoothPass(x, n);
    m_nMax[0] = HistoLargestOf(red, n);
    m_nMax[1] = HistoLargestOf(green, n);
    m_nMax[2] = HistoLargestOf(blue, n);
    m_nMax[3] = HistoLargestOf(luma, n);
    m_nBins = n;
    Render();
}

void CHistoWnd2::Render()
{
    RenderBars();
    RenderLevels();
    if (m_hWnd)
        Invalidate(FALSE);
}

void CHistoWnd2::RenderBars()
{
    if (!m_bmpWork.IsValid())
        return;
    const int w = m_bmpWork.GetWidth();
    const int h = m_bmpWork.GetHeight();
    BYTE* bits = m_bmpWork.GetBits();
    if (m_bHueMode)
    {
        // Each column gets the hue 360 × c / w on every row; bytes go B, G, R and each pixel's
        // fourth byte is left as it was.
        for (int c = 0; c < w; ++c)
        {
            float r, g, b;
            HSLToRGB(360.0f / static_cast<float>(w) * static_cast<float>(c), 250, 360, r, g, b);
            const BYTE bgr[3] = {static_cast<BYTE>(std::clamp(b, 0.0f, 255.0f)),
                                 static_cast<BYTE>(std::clamp(g, 0.0f, 255.0f)),
                                 static_cast<BYTE>(std::clamp(r, 0.0f, 255.0f))};
            for (int y = 0; y < h; ++y)
                std::copy(bgr, bgr + 3, bits + (static_cast<size_t>(y) * w + c) * 4);
        }
    }
    else
        m_bmpWork.FillCheckerboard(std::max(1, w / 8), RGB(105, 105, 105), RGB(113, 113, 113));

    // One scale for all three bars, from the largest of their maxima (at least 1, so empty counts
    // divide safely); luma's maximum is not included. Example: h = 100 and maxima 400, 800, 200
    // give 0.125, so a count of 400 stands 50 rows.
    const double scale = static_cast<double>(h) / std::max({1, m_nMax[0], m_nMax[1], m_nMax[2]});
    const unsigned* counts[3] = {m_pRed, m_pGreen, m_pBlue};
    const int mode = m_nDisplayMode;
    // Columns map to bins by 255 / w, whatever n is: with w = 510, column 100 reads bin 50.
    const float binStep = 255.0f / static_cast<float>(w);
    for (int c = 0; c < w && m_nBins > 0; ++c)
    {
        // The last bin is n - 1: columns at the right edge must not read past it.
        const int bin = std::min(m_nBins - 1, static_cast<int>(binStep * static_cast<float>(c)));
        int heights[3];
        for (int k = 0; k < 3; ++k)
            heights[k] = counts[k] ? std::clamp(static_cast<int>(counts[k][bin] * scale), 0, h - 1) : 0;
        const int average = (heights[0] + heights[1] + heights[2]) / 3;
        const int tallest = std::max({heights[0], heights[1], heights[2]});
        // The strong bar first, then the others in turn.
        const int first = mode >= 1 && mode <= 3 ? mode - 1 : 0;
        // Each pixel is read as R, G, B, tinted by every bar that covers it in turn, so overlaps
        // compound, and written back.
        for (int r = 0; r <= tallest; ++r)
        {
            BYTE* p = bits + (static_cast<size_t>(r) * w + c) * 4;
            BYTE rgb[3] = {p[2], p[1], p[0]};
            for (int step = 0; step < 3; ++step)
            {
                const int bar = (first + step) % 3;
                const int top = heights[bar];
                // An empty bar draws nothing, not even its top row.
                if (top == 0 || r > top)
                    continue;
                const bool topRow = r == top;
                // Mode 0 makes every bar strong, modes 1 to 3 only the first in order; mode 4
                // makes none strong.
                const bool strong = mode == 0 || (mode <= 3 && step == 0);
                if (strong)
                {
                    if (topRow)
                    {
                        rgb[0] = rgb[1] = rgb[2] = 0;
                        rgb[bar] = mode == 1 ? 128 : 64;
                    }
                    else if (mode == 0)
                        HistoTintBar(rgb, bar, 155, 25500);
                    else
                        HistoTintBar(rgb, bar, 75, 45900);
                }
                else if (mode == 4)
                    HistoTintBar(rgb, bar, topRow ? 245 : 235, topRow ? 2550 : 5100);
                else
                    HistoTintBar(rgb, bar, topRow ? 250 : 245, topRow ? 1275 : 2550);
            }
            // Mode 4 darkens rows below the average height to (v × 85 + 5440) / 256, at most 105,
            // and blacks out the average row; a zero average is skipped so row 0 keeps its colour.
            if (mode == 4 && average > 0)
            {
                if (r < average)
                    for (BYTE& v : rgb)
                        v = HistoTint(v, 85, 5440);
                else if (r == average)
                    rgb[0] = rgb[1] = rgb[2] = 0;
            }
            p[0] = rgb[2];
            p[1] = rgb[1];
            p[2] = rgb[0];
        }
    }
}

void CHistoWnd2::RenderLevels()
{
    // Rebuilt from the work picture each time, so levels never stack over earlier ones.
    m_bmpDisplay.CopyFrom(&m_bmpWork);
    if (!m_bmpDisplay.IsValid())
        return;
    const int w = m_bmpDisplay.GetWidth();
    const int h = m_bmpDisplay.GetHeight();
    BYTE* bits = m_bmpDisplay.GetBits();
    const auto pixel = [&](int c, int r) { return bits + (static_cast<size_t>(r) * w + c) * 4; };
    if (!m_bHueMode)
    {
        if (m_nLow == 0 && m_nHigh == 255)
            return;
        // With w = 256, low 51 and high 204 give columns 51 and 204; columns outside them are
        // dimmed to 165/256.
        const int low = static_cast<int>(m_nLow / 255.0 * w);
        const int high = static_cast<int>(m_nHigh / 255.0 * w);
        for (int c = 0; c < w; ++c)
            if (c < low || c > high)
                for (int r = 0; r < h; ++r)
                {
                    BYTE* p = pixel(c, r);
                    for (int k = 0; k < 3; ++k)
                        p[k] = static_cast<BYTE>(p[k] * 165 / 256);
                }
        int mid = 0;
        // With m_nMid 0, or low not below high, the mark goes on column 0.
        if (m_nMid != 0 && low < high)
            mid = static_cast<int>(m_nMid / 255.0 * (high - low) + low);
        // A mid level at the top of the range would fall just right of the picture.
        if (mid >= 0 && mid < w)
            for (int r = 0; r < h; ++r)
                pixel(mid, r)[2] = 255;
        return;
    }
    // Here low is read as a hue out of 360 and high as a strength out of 255.
    if (m_nHigh == 0 && m_nLow == 0)
        return;
    if (m_nHigh > 0)
    {
        CThreePointLut peak;
        peak.SetPeak(m_nLow / 360.0, 1, m_nHigh / 255.0);
        for (int c = 0; c < w; ++c)
        {
            const double v = peak.Lookup(c, 0, w);
            // A lookup value of 255 brightens 90 % of the height.
            const int band = static_cast<int>(v / 255 * 0.9 * h);
            for (int r = 0; r < std::min(band, h); ++r)
            {
                BYTE* p = pixel(c, r);
                // The band's top ten rows lose 3 per row: with band 50, row 45 loses 15 and row 49
                // loses 27 after doubling.
                const int fade = r >= band - 10 ? static_cast<int>((r - band + 10) * 0.1 * 30) : 0;
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<BYTE>(std::max(0, std::min(255, p[k] * 2) - fade));
            }
        }
    }
    const int mid = static_cast<int>(m_nMid / 360.0 * w);
    if (mid >= 0 && mid < w)
        for (int r = 0; r < h; ++r)
        {
            BYTE* p = pixel(mid, r);
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<BYTE>(p[k] * 0.6);
        }
}

LRESULT CHistoWnd2::OnSizeMessage(WPARAM wParam, LPARAM lParam)
{
    // Default handling first, then both pictures follow the client size and are redrawn from the
    // kept counts.
    DefWindowProc(WM_SIZE, wParam, lParam);
    RECT client;
    GetClientRect(&client);
    SetSize(client.right - client.left, client.bottom - client.top);
    Render();
    return 0;
}

LRESULT CHistoWnd2::OnPaintMessage(WPARAM, LPARAM)
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    {
        RECT client;
        GetClientRect(&client);
        // The inner block ends dc before EndPaint; the frame is drawn last, over the blitted
        // picture.
        CMemDC2 dc(CDC::FromHandle(hdc), client);
        dc.FillSolidRect(&client, m_crBackground);
        if (m_bmpDisplay.IsValid())
            m_bmpDisplay.Blit(&dc, 0, 0);
        CBrush black;
        black.Attach(::CreateSolidBrush(RGB(0, 0, 0)));
        dc.FrameRect(&client, &black);
    }
    ::EndPaint(m_hWnd, &ps);
    return 0;
}
