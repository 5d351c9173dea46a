/*
 * Draws word-wrapped text inside an inset of the node's box. While the note is selected and the
 * editing row is above 0, it also draws an outline and a 10-pixel handle at the bottom-right
 * corner. Draw records that handle in workspace coordinates. A press inside it starts a drag, each
 * move resizes the box down to a minimum size, and release ends the drag. Because Draw clears the
 * handle first, a press can grab only what the last drawing showed.
 */
#include "objects/compose/controls/GraphTextNote.h"

#include "flow/DrawTools.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_TEXTNOTE, CGraphTextNote)

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace
{
constexpr COLORREF kNoteText = 0x202020;
constexpr COLORREF kHandle = 0x402020;
constexpr int kHandleSize = 10;
} // namespace

namespace
{
constexpr NodeFrame kTextNoteFrame{.category = CATEGORY_BUILDINGBLOCK,
                                   .inputs = 0,
                                   .outputs = 0,
                                   .width = 130,
                                   .flags = NodeFlag::HelperObject | NodeFlag::Dummy};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kTextNoteRows[] = {
    {u"This is just a note in a resizable box", TYPE_MULTIEDIT, 0, 0, 1},
    {u"Enable Editing/Resizing", TYPE_CHECKBOX, 1, 0, 1, 1},
};
} // namespace

CGraphTextNote::CGraphTextNote() : CGraphNode(u"Text Note", u"A simple text note", u"note")
{
    ApplyFrame(*this, kTextNoteFrame);
    AddRows(*this, kTextNoteRows);
}

int CGraphTextNote::Process(CQuickBitmap* input)
{
    return BeginProcess(*this, input);
}

CString CGraphTextNote::GetShownText() const
{
    CString text = GetParamLabel(kRowText);
    return text.IsEmpty() ? CString(u"empty note") : text;
}

void CGraphTextNote::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    CFont font;
    // The negative height asks for that character height, scaled by zoom: −12 at z = 1, −24 at z =
    // 2.
    flowdraw::MakeMenuFont(font, static_cast<int>(-12 * z), FW_NORMAL);
    CRect inner = GetScreenRect(sx, sy, z);
    const int inset = Scaled(5, z);
    inner.DeflateRect(inset, inset);
    {
        SavedDC saved(dc);
        dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(kNoteText);
        CRect text = inner;
        dc->DrawText(GetShownText(), &text, DT_LEFT | DT_TOP | DT_WORDBREAK);
    }
    // Cleared on every drawing, so a note that is unselected or has editing off cannot be resized.
    m_rcHandle.SetRectEmpty();
    if (selectedId != m_nID || GetParamValue(kRowEditing) <= 0)
        return;
    {
        CPen pen(PS_SOLID, 1, kNoteText);
        SavedDC saved(dc);
        dc->SelectObject(&pen);
        dc->SelectStockObject(NULL_BRUSH);
        dc->Rectangle(inner);
    }
    // The handle uses unscaled workspace coordinates, the same space OnMouseDown tests the point
    // in; only the filled copy is converted to the screen.
    m_rcHandle.SetRect(m_nX + m_nWidth - kHandleSize, m_nY + m_nHeight - kHandleSize, m_nX + m_nWidth,
                       m_nY + m_nHeight);
    CRect screen = m_rcHandle;
    ToScreenRect(screen, sx, sy, z);
    dc->FillSolidRect(screen, kHandle);
}

int CGraphTextNote::OnMouseDown(CPoint point)
{
    m_bDragging = 0;
    if (!m_rcHandle.PtInRect(point))
        return 0;
    m_bDragging = 1;
    return 1;
}

int CGraphTextNote::OnMouseMove(CPoint point)
{
    if (!m_bDragging)
        return 0;
    // Sizes are measured from the node's origin and clamped to 40 × 20, so dragging to 15 pixels
    // below the top gives a height of 20.
    m_nHeight = std::max(kMinHeight, point.y - m_nY);
    m_nWidth = std::max(kMinWidth, point.x - m_nX);
    return 1;
}

int CGraphTextNote::OnMouseUp(CPoint)
{
    // Reports whether this release ended a drag, and always leaves the note not dragging.
    const int result = m_bDragging;
    m_bDragging = 0;
    return result;
}

int CGraphTextNote::UpdateFromEditor(CWnd*)
{
    // Accepts any editor without reading from it.
    return 1;
}
