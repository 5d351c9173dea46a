/*
 * Draws the face shared by two-input objects and starts their processing. DrawTwoInputFace picks
 * the fill for the selection state and calls DrawTwoInputBox, then draws the sockets and status
 * over it. BeginProcessTwoSized checks the inputs, records the full size once and seeds the output
 * with input #1.
 */
#include "objects/compose/compositing/TwoInputBox.h"

#include "flow/DrawTools.h"

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace
{
constexpr COLORREF kOutline = 0x202020;

void DrawCaption(CDC* dc, LPCTSTR text, CRect rect, int sx, int sy, float z)
{
    // Captions are laid out in node units and converted here to screen pixels.
    CGraphNode::ToScreenRect(rect, sx, sy, z);
    dc->DrawText(CString(text), &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}
} // namespace

void DrawTwoInputBox(CGraphNode& node, CDC* dc, int sx, int sy, COLORREF fill, float z, LPCTSTR caption1,
                     LPCTSTR caption2)
{
    const CRect box = node.GetScreenRect(sx, sy, z);
    const CPoint in1 = node.GetInputSocketPos(1), in2 = node.GetInputSocketPos(2);
    node.GetOutputSocketPos();
    {
        CBrush brush(fill);
        CPen pen(PS_SOLID, Scaled(2.5, z), kOutline);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->RoundRect(box, CPoint(Scaled(12, z), Scaled(12, z)));
        dc->SelectStockObject(BLACK_PEN);
        // A line across the box's full width at its vertical middle separates the two input
        // halves.
        const int y = static_cast<int>((sy + node.m_nY + node.m_nHeight / 2) * z);
        dc->MoveTo(static_cast<int>((node.m_nX + sx) * z), y);
        dc->LineTo(static_cast<int>((node.m_nX + node.m_nWidth + sx) * z), y);
    }
    CFont font;
    flowdraw::MakeMenuFont(font, static_cast<int>(z * -10));
    SavedDC saved(dc);
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(kOutline);
    // Each caption is 16 units tall, centred on its socket's y and starting 8 units in; the second
    // is 10 units wider.
    DrawCaption(dc, caption1, CRect(node.m_nX + 8, in1.y - 8, node.m_nX + 50, in1.y + 8), sx, sy, z);
    DrawCaption(dc, caption2, CRect(node.m_nX + 8, in2.y - 8, node.m_nX + 60, in2.y + 8), sx, sy, z);
}

void DrawTwoInputFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z, LPCTSTR caption1,
                      LPCTSTR caption2)
{
    if (selectedId == node.m_nID)
    {
        DrawTwoInputBox(node, dc, sx, sy, CGraphNode::LightenColor(node.m_clrBox), z, caption1, caption2);
        node.DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    }
    else
        DrawTwoInputBox(node, dc, sx, sy, node.m_clrBox, z, caption1, caption2);
    // Sockets and status are drawn after the box so they lie on top of it.
    node.DrawSockets(dc, sx, sy, z);
    node.DrawStatus(dc, sx, sy, z);
}

int BeginProcessTwoSized(CGraphNode& node, CSizeInfo& size, const CQuickBitmap* input1,
                         const CQuickBitmap* input2, const char16_t* sizeError)
{
    if (!CheckInputs(node, input1, input2, sizeError))
        return 0;
    // A full size is replaced only while either dimension is still 0, so later runs keep the first
    // one.
    if (size.m_nFullWidth == 0 || size.m_nFullHeight == 0)
    {
        size.m_nFullWidth = input1->GetWidth();
        size.m_nFullHeight = input1->GetHeight();
    }
    // The output starts as a copy of input #1, which callers then draw over.
    node.m_bmpOutput.CopyFrom(input1);
    return 1;
}
