/*
 * Draws the bar graph of samples. AddValue and Clear keep the samples and their range, and redraw
 * only once the window exists. OnPaint sends its painting through CMemDC2 into PaintInto.
 * PaintInto fills the background, draws one bar per sample scaled between 0.9 times the lowest and
 * 1.3 times the highest sample, adds a dotted base line and top line, the value labels and the
 * caption, and frames the whole.
 */
#include "document/dialogs/MemoryGraphWnd.h"

#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/SurfaceDC.h"
#include "ui/controls/MemDC2.h"

#include <algorithm>
#include <climits>
#include <memory>

BEGIN_MESSAGE_MAP(CMemoryGraphWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

void CMemoryGraphWnd::AddValue(unsigned value)
{
    m_Values.push_back(value);
    // The range is found again over every sample. It starts at UINT_MAX and 0, so the first sample
    // sets both; Clear puts back 0 to 100.
    m_nMin = UINT_MAX;
    m_nMax = 0;
    for (unsigned v : m_Values)
    {
        m_nMin = std::min(m_nMin, v);
        m_nMax = std::max(m_nMax, v);
    }
    if (m_hWnd)
        Invalidate(FALSE);
}

void CMemoryGraphWnd::Clear()
{
    m_Values.clear();
    m_nMin = 0;
    m_nMax = 100;
    if (m_hWnd)
        Invalidate(FALSE);
}

CString CMemoryGraphWnd::Label(unsigned value) const
{
    CString text;
    if (m_nDivisor > 1)
    {
        const double v = static_cast<double>(value) / m_nDivisor;
        // With m_nDivisor 1024, the value 2048 shows as "2.00" and 10240 as "10.0": above 9, one
        // decimal is enough.
        text.Format(v > 9 ? u"%.1f" : u"%.2f", v);
    }
    else
        text.Format(u"%d", static_cast<int>(value));
    return text;
}

void CMemoryGraphWnd::PaintInto(CDC* dc, const RECT& client) const
{
    dc->FillSolidRect(&client, RGB(200, 200, 200));
    CRect plot(client);
    plot.DeflateRect(5, 5);
    plot.left += 22;
    plot.bottom -= 4;
    // With samples from 10 to 100, lo is 9 and hi is 130. The lowest bar then stands just above
    // the base line, and the highest stops below the top of the plot, leaving room for the
    // caption.
    const double lo = static_cast<int>(m_nMin) * 0.9, hi = static_cast<int>(m_nMax) * 1.3;
    // Height of a value above the plot's bottom; a graph whose samples are all 0
    // has no range and draws its bars flat.
    auto yOf = [&](unsigned v) {
        const double span = hi - lo;
        const double h = span > 0 ? (plot.bottom - plot.top) * (v - lo) / span : 0.0;
        return plot.bottom - static_cast<int>(h);
    };
    for (size_t i = 0; i < m_Values.size(); ++i)
    {
        // Sample i starts 5 pixels after sample i-1, so the 5-pixel bars touch, oldest on the
        // left.
        const int x = plot.left + 5 * static_cast<int>(i);
        const int top = yOf(m_Values[i]);
        if (top < plot.bottom)
            dc->FillSolidRect(x, top, 5, plot.bottom - top, m_crBar);
    }

    // With a single sample the top line and its label are left out, since they would show the same
    // value as the bottom label.
    const bool several = m_Values.size() > 1;
    {
        CSmartPen pen(dc, PS_DOT, 1, RGB(64, 64, 64));
        dc->MoveTo(plot.left, plot.bottom);
        dc->LineTo(plot.right, plot.bottom);
        if (several)
        {
            dc->MoveTo(plot.left, yOf(m_nMax));
            dc->LineTo(plot.right, yOf(m_nMax));
        }
    }

    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    LOGFONT lf = metrics.lfMessageFont;
    lf.lfHeight = 9;
    lf.lfWeight = FW_NORMAL;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* oldFont = dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(RGB(64, 54, 54));
    auto label = [&](unsigned value, int y) {
        // Labels go right-aligned in the strip left of the plot, in a 16-pixel band centred on the
        // line they name.
        RECT band{client.left + 3, y - 8, plot.left - 3, y + 8};
        dc->DrawText(Label(value), &band, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    };
    if (several)
        label(m_nMax, yOf(m_nMax));
    label(m_nMin, plot.bottom);
    RECT caption{plot.left, plot.top, plot.right, plot.top + 10};
    dc->DrawText(m_strCaption, &caption, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(oldFont);

    CBrush frame;
    frame.CreateSolidBrush(RGB(64, 64, 64));
    dc->FrameRect(&client, &frame);
}

void CMemoryGraphWnd::OnPaint()
{
    PAINTSTRUCT ps;
    HDC hdc = ::BeginPaint(m_hWnd, &ps);
    CRect client;
    GetClientRect(&client);
    {
        CMemDC2 memDC(CDC::FromHandle(hdc), client);
        PaintInto(&memDC, client);
    }
    ::EndPaint(m_hWnd, &ps);
}
