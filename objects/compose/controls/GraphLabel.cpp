/*
 * Draws a text note on the workspace that is never processed and has no sockets. Draw takes its
 * text from GetShownText and its font from GetLabelFont, measures the text with that font at the
 * current zoom, and centres it on the node's screen rect. The measured size, scaled back to
 * workspace units, goes into m_nTextWidth and m_nTextHeight. The next Draw turns that size into
 * the node's box, so the box follows a text change one draw later.
 */
#include "objects/compose/controls/GraphLabel.h"

#include "flow/DrawTools.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_LABEL, CGraphLabel)

using flowdraw::SavedDC;

namespace
{
constexpr int kMaxFaceName = 31; // a font description's face holds 31 characters and its end
} // namespace

namespace
{
// No inputs and no outputs, so nothing can be wired to a label.
constexpr NodeFrame kLabelFrame{.category = CATEGORY_UIELEMENT,
                                .tags = u"text note",
                                .inputs = 0,
                                .outputs = 0,
                                .width = 40,
                                .height = 15,
                                .box = 0x404040,
                                .flags = NodeFlag::HelperObject | NodeFlag::Dummy};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kLabelRows[] = {
    {u"Text", TYPE_EDIT, 0, 0, 0},          {u"Text Color", TYPE_COLOR, 16777215, 0, 16777215, 16777215},
    {u"TextSize", TYPE_SLIDER, 15, 10, 50}, {u"Italics", TYPE_CHECKBOX, 0, 0, 1},
    {u"Bold", TYPE_CHECKBOX, 0, 0, 1},      {u"Default", TYPE_FONTCOMBO, 0, 0, 1},
};
} // namespace

CGraphLabel::CGraphLabel()
    : CGraphNode(u"Label",
                 u"This is just a non active helper object that puts a text on the workplace. It can be done to "
                 u"name inputs/outputs or put some notes.",
                 u"label")
{
    ApplyFrame(*this, kLabelFrame);
    // Rows are added in array order, which must match the header's kRow enum: kRowText is row 0
    // and kRowFace is row 5.
    AddRows(*this, kLabelRows);
}

CString CGraphLabel::GetShownText() const
{
    CString text = GetParamLabel(kRowText);
    return text.IsEmpty() ? CString(u"empty label") : text;
}

void CGraphLabel::GetLabelFont(LOGFONT& font, float z) const
{
    // SystemParametersInfo needs cbSize set before the call; the rest starts zeroed.
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    font = metrics.lfMenuFont;
    // A negative lfHeight asks GDI for the character height rather than the cell height; for
    // example, size 15 at zoom 2 gives -30.
    font.lfHeight = static_cast<LONG>(-(static_cast<float>(GetParamValue(kRowSize)) * z));
    font.lfWidth = 0;
    // The weight is reset because the menu font may be bold; the Bold row raises it again below.
    font.lfWeight = FW_NORMAL;
    if (static_cast<int>(GetParamValue(kRowItalic)) != 0)
        font.lfItalic = TRUE;
    if (static_cast<int>(GetParamValue(kRowBold)) != 0)
        font.lfWeight = FW_BOLD;
    const CString face = GetParamLabel(kRowFace);
    // The face row labelled "Default" keeps the menu font's own face.
    if (face != u"Default")
    {
        const int n = std::min(face.GetLength(), kMaxFaceName);
        // The whole array is cleared first so the copied name is terminated; for example, a
        // 40-character name copies only its first 31 characters.
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), u'\0');
        std::copy_n(static_cast<LPCTSTR>(face), n, font.lfFaceName);
    }
}

void CGraphLabel::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // The box takes the last measured size only once a measurement has produced a positive size,
    // so the first draw keeps the 40 by 15 frame.
    if (m_nTextWidth >= 1 && m_nTextHeight >= 1)
    {
        m_nWidth = m_nTextWidth;
        m_nHeight = m_nTextHeight;
    }
    const CString text = GetShownText();
    LOGFONT lf;
    GetLabelFont(lf, z);
    CFont font;
    font.CreateFontIndirect(&lf);
    {
        SavedDC saved(dc);
        dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(static_cast<COLORREF>(static_cast<int>(GetParamValue(kRowColor))));
        // With DT_CALCRECT nothing is drawn; the rect is resized to the single line of text, and
        // 100 by 100 is only its starting size.
        CRect measured(0, 0, 100, 100);
        dc->DrawText(text, &measured, DT_CALCRECT | DT_SINGLELINE | DT_VCENTER);
        // At zoom 1 or below, the stored size stays as it was. For example, at zoom 2 a measured
        // 60 by 30 is stored as 30 by 15.
        if (z > 1)
        {
            const float inverse = 1.0f / z;
            m_nTextHeight = static_cast<int>(static_cast<float>(measured.bottom - measured.top) * inverse);
            m_nTextWidth = static_cast<int>(static_cast<float>(measured.right - measured.left) * inverse);
        }
        CRect rect = GetScreenRect(sx, sy, z);
        // The rect grows by half the text size on each side so centred text wider than the box is
        // not clipped; for example, a 40-wide box with 60-wide text becomes 100 wide around the
        // same centre.
        rect.InflateRect(measured.Width() / 2, measured.Height() / 2);
        dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    // The frame is drawn for the selected label unless it sits in a black box without being a
    // bridge pin.
    if (selectedId == m_nID && !(m_bInBlackBox && !m_bBridgePin))
        DrawSelectionFrame(dc, sx, sy, RGB(255, 255, 255), z);
}
