/*
 * Adds margins to an image in one of two modes. "Inside" shrinks the input to fit within the
 * margins on a canvas of the same size. "Enlarge" grows the canvas by the margins. The background
 * is a colour fill, fully opaque or fully transparent, or input #2 when the second-node row is on.
 * Margins are scaled by m_Size.m_dScale and pasted at (left, bottom) because the stored rows start
 * at the bottom. OnParamChanged enables rows and sets the input count to match the checkboxes.
 */
#include "objects/compose/geometry/GraphMargin.h"

#include "objects/common/BitmapResize.h"

#include <algorithm>
#include <cstring>

GF_REGISTER_NODE(NODE_MARGIN, CGraphMargin)

namespace
{
// Same order as the mode row's two entries.
enum
{
    kInside,
    kEnlarge,
};

// Copies all four bytes of src into dst with its bottom-left pixel at (x, y)
// of dst's stored rows, skipping what falls outside dst.
void PasteAt(CQuickBitmap& dst, const CQuickBitmap& src, int x, int y)
{
    if (!dst.IsValid() || !src.IsValid())
        return;
    // Clipping lets x or y be negative. A source 100 pixels wide pasted at x = −20 into a
    // destination 50 wide copies source columns 20 to 69.
    const int x0 = std::max(0, x), x1 = std::min(dst.GetWidth(), x + src.GetWidth());
    const int y0 = std::max(0, y), y1 = std::min(dst.GetHeight(), y + src.GetHeight());
    if (x1 <= x0)
        return;
    for (int row = y0; row < y1; ++row)
    {
        const BYTE* s = src.GetBits() + (static_cast<size_t>(row - y) * src.GetWidth() + (x0 - x)) * 4;
        BYTE* d = dst.GetBits() + (static_cast<size_t>(row) * dst.GetWidth() + x0) * 4;
        std::memcpy(d, s, static_cast<size_t>(x1 - x0) * 4);
    }
    // The bits were written directly, so the cached state is dropped afterwards.
    dst.DropCache();
}
} // namespace

namespace
{
constexpr NodeFrame kMarginFrame{.category = CATEGORY_BUILDINGBLOCK, .tags = u"frame border", .width = 70};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMarginRows[] = {
    {u"How to add Margins", TYPE_LABEL, 0, 0, 1},
    {u"Inside the Frame|Enlarge the Frame (+margins)", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Margin Left", TYPE_INTEGER, 50, 0, 4000},
    {u"Margin Right", TYPE_INTEGER, 50, 0, 4000},
    {u"Margin Top", TYPE_INTEGER, 50, 0, 4000},
    {u"Margin Bottom", TYPE_INTEGER, 50, 0, 4000},
    {u"Set Margins the Same size", TYPE_CHECKBOX, 0, 0, 1},
    {u"Solid Background", TYPE_CHECKBOX, 1, 0, 1, 9},
    {u"BG Color", TYPE_COLOR, 0, 0, 16777215, 9868167},
    {u"Background from 2nd Node", TYPE_CHECKBOX, 0, 0, 1},
    {u"If Enlarging Frame, the margin will not appear on the preview, only on the final export.", TYPE_TEXT,
     0, 0, 3},
};
} // namespace

CGraphMargin::CGraphMargin() : CGraphNode(u"Margin", u"Add Margin to the Image.", u"Margin")
{
    ApplyFrame(*this, kMarginFrame);
    AddRows(*this, kMarginRows);
}

void CGraphMargin::ResetParams()
{
    ResetToDefaults(
        *this, kMarginRows,
        {kRowLeft, kRowRight, kRowTop, kRowBottom, kRowSame, kRowSolid, kRowColor, kRowSecondInput});
    // Not the declared default:
    ResetRows(*this, {{kRowMode, kInside}});
}

CGraphMargin::Margins CGraphMargin::GetMargins() const
{
    const double s = m_Size.m_dScale;
    // Margins are scaled and truncated: 50 at a scale of 0.5 gives 25, and 0.3 gives 15.
    const int left = static_cast<int>(GetParamValue(kRowLeft) * s);
    // With "same size" on, the left margin is used for all four sides and the others are ignored.
    if (GetParamIsTRUE(kRowSame))
        return {left, left, left, left};
    return {left, static_cast<int>(GetParamValue(kRowRight) * s),
            static_cast<int>(GetParamValue(kRowTop) * s), static_cast<int>(GetParamValue(kRowBottom) * s)};
}

int CGraphMargin::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const Margins m = GetMargins();
    const int w = input->GetWidth(), h = input->GetHeight();
    const COLORREF color = static_cast<COLORREF>(GetParamValue(kRowColor));
    // With solid off, the colour is still filled but at alpha 0, leaving the margins transparent.
    const BYTE alpha = GetParamIsTRUE(kRowSolid) ? 255 : 0;
    if (static_cast<int>(GetParamValue(kRowMode)) == kInside)
    {
        CQuickBitmap inner;
        // The image shrinks by the margins: a 1000 × 800 input with margins of 50 becomes 900 ×
        // 700. If the resize fails, 0 is returned and the output is not filled.
        if (!CopyBitmapResized(&inner, input, w - m.right - m.left, h - m.bottom - m.top))
            return 0;
        m_bmpOutput.Fill(color, alpha);
        PasteAt(m_bmpOutput, inner, m.left, m.bottom);
        return 1;
    }
    // The canvas grows by the margins: 1000 × 800 with margins of 50 gives 1100 × 900.
    m_bmpOutput.Create(m.left + m.right + w, m.bottom + m.top + h);
    m_bmpOutput.Fill(color, alpha);
    PasteAt(m_bmpOutput, *input, m.left, m.bottom);
    return 1;
}

int CGraphMargin::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    // Both inputs must be valid; otherwise the error text is set and nothing is drawn.
    if (!input1 || !input2 || !input1->IsValid() || !input2->IsValid())
    {
        m_strError = kNoValidInput;
        return 0;
    }
    const Margins m = GetMargins();
    const int w = input1->GetWidth(), h = input1->GetHeight();
    if (static_cast<int>(GetParamValue(kRowMode)) == kInside)
    {
        CQuickBitmap inner;
        if (!CopyBitmapResized(&inner, input1, w - m.right - m.left, h - m.bottom - m.top))
            return 0;
        // The background is a copy of input #2 at its own size, with input #1's colour tags.
        m_bmpOutput.CopyFrom(input2);
        m_bmpOutput.CopyColorTags(input1);
        PasteAt(m_bmpOutput, inner, m.left, m.bottom);
        return 1;
    }
    // When enlarging, input #2 is stretched to fill the whole enlarged canvas.
    if (!CopyBitmapResized(&m_bmpOutput, input2, m.left + m.right + w, m.bottom + m.top + h))
        return 0;
    m_bmpOutput.CopyColorTags(input1);
    PasteAt(m_bmpOutput, *input1, m.left, m.bottom);
    return 1;
}

int CGraphMargin::OnParamChanged(int param)
{
    if (param == kRowSame)
    {
        // "Same size" greys out the right, top and bottom rows, since GetMargins then reads only
        // the left one.
        const BOOL separate = !GetParamIsTRUE(kRowSame);
        for (int row : {kRowRight, kRowTop, kRowBottom})
            m_Params.Enable(row, separate);
    }
    else if (param == kRowSecondInput)
    {
        const bool second = GetParamIsTRUE(kRowSecondInput);
        // The second-node checkbox adds or removes input #2 and disables the solid-colour rows
        // while input #2 supplies the background.
        SetNumInputs(second ? 2 : 1);
        for (int row : {kRowSolid, kRowColor})
            m_Params.Enable(row, !second);
    }
    return 1;
}
