/*
 * Builds fonts from the system menu font with their height and weight replaced, and draws single
 * lines of text centred in a rectangle over whatever lies beneath.
 */
#include "flow/DrawTools.h"

namespace flowdraw
{
void MakeMenuFont(CFont& font, int height, int weight)
{
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONT lf = metrics.lfMenuFont;
    lf.lfHeight = height;
    // A zero width lets the font mapper choose a width to match the new height.
    lf.lfWidth = 0;
    lf.lfWeight = weight;
    font.CreateFontIndirect(&lf);
}

void DrawCentredLine(CDC* dc, const CString& text, CRect rect, COLORREF color)
{
    // The mode and colour set here stay on the context after the call.
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(color);
    dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}
} // namespace flowdraw
