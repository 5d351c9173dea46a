/*
 * Combines an image (first input) with a screen image (second input, tiled over the first). Each
 * channel is compared with the screen's byte 0 at that pixel and becomes white or black through a
 * soft step whose half-width comes from the Softness row. Draw paints the node's own rounded box
 * with a dividing line and captions at both input sockets, then the selection frame, the sockets
 * and the status.
 */
#include "objects/adjust/stylise/GraphLinescreen.h"

#include "flow/DrawTools.h"
#include "objects/adjust/filters/FilterRows.h"

GF_REGISTER_NODE(NODE_LINESCREEN, CGraphLinescreen)

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace
{
// Captions beside the input sockets: from 8 units right of the box's left edge to
// `right` units, 8 units above and below the socket.
void DrawCaption(CGraphNode& node, CDC* dc, LPCTSTR text, CPoint socket, int right, int sx, int sy, float z)
{
    // The rectangle is built in graph units and then converted to screen pixels with the view
    // offset and zoom.
    CRect rect(node.m_nX + 8, socket.y - 8, node.m_nX + right, socket.y + 8);
    CGraphNode::ToScreenRect(rect, sx, sy, z);
    dc->DrawText(CString(text), &rect, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}
} // namespace

namespace
{
constexpr NodeFrame kLinescreenFrame{
    .category = CATEGORY_PROCESSING, .inputs = 2, .width = 80, .flags = NodeFlag::NoSizeMatch};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kLinescreenRows[] = {
    {u"Softness", TYPE_SLIDER, 0.1, 0, 0.3},
    {u"Monochromatic", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphLinescreen::CGraphLinescreen()
    : CGraphNode(
          u"Screen Mask",
          u"Combine image with a Screen Mask which is normally a tiled texture for customized half-toning "
          u"effect",
          u"screenmask")
{
    ApplyFrame(*this, kLinescreenFrame);
    AddRows(*this, kLinescreenRows);
}

void CGraphLinescreen::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool selected = selectedId == m_nID;
    const CRect box = GetScreenRect(sx, sy, z);
    {
        CBrush brush(selected ? LightenColor(m_clrBox) : m_clrBox);
        CPen pen(PS_SOLID, Scaled(2.5, z), flowdraw::kOutline);
        // Because saved is declared after the brush and pen, it is destroyed before them when this
        // block ends.
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->RoundRect(box, CPoint(Scaled(12, z), Scaled(12, z)));
        dc->SelectStockObject(BLACK_PEN);
        // The divider crosses the box's vertical middle, offset and zoomed the same way as the
        // box.
        const int y = static_cast<int>((sy + m_nY + m_nHeight / 2) * z);
        dc->MoveTo(static_cast<int>((m_nX + sx) * z), y);
        dc->LineTo(static_cast<int>((m_nX + m_nWidth + sx) * z), y);
    }
    {
        CFont font;
        flowdraw::MakeMenuFont(font, static_cast<int>(z * -10));
        SavedDC saved(dc);
        dc->SelectObject(&font);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(flowdraw::kOutline);
        DrawCaption(*this, dc, u"Image", GetInputSocketPos(1), 50, sx, sy, z);
        DrawCaption(*this, dc, u"Screen Mask", GetInputSocketPos(2), 70, sx, sy, z);
    }
    if (selected)
        DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
}

int CGraphLinescreen::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!BeginProcessTwo(*this, input1, input2))
        return 0;
    // Softness from 0 to 0.3 becomes a half-width of 0 to 76.5 levels.
    const float soft = static_cast<float>(GetParamValue(kRowSoftness) * 255);
    const bool mono = GetParamIsTRUE(kRowMono);
    const int w = input1->GetWidth(), h = input1->GetHeight();
    const int sw = input2->GetWidth(), sh = input2->GetHeight();
    const BYTE* screen = input2->GetBits();
    BYTE* bits = m_bmpOutput.GetBits();
    // A screen value below c - soft gives 255, one at or above c + soft gives 0, and a smoothstep
    // lies between. For soft 25.5, c = 100 and o = 100, t = 0.5 and the result is 127. With soft 0
    // the middle case cannot arise, so the division is never reached.
    auto level = [soft](int c, int o)
    {
        const float lo = c - soft, hi = c + soft;
        float e;
        if (o < lo)
            e = 0;
        else if (o >= hi)
            e = 1;
        else
        {
            const float t = (o - lo) / (hi - lo);
            e = (3 - 2 * t) * t * t;
        }
        return static_cast<BYTE>(static_cast<int>((1 - e) * 255));
    };
    gf::objects::ForEachRowBand(h, 20.0 * w,
                         [&](int y0, int y1)
                         {
                             for (int y = y0; y < y1; ++y)
                             {
                                 // Row and column wrap by the screen's size, so a screen of any
                                 // size tiles over the image.
                                 const BYTE* screenRow = screen + static_cast<size_t>(y % sh) * sw * 4;
                                 BYTE* p = bits + static_cast<size_t>(y) * w * 4;
                                 for (int x = 0; x < w; ++x, p += 4)
                                 {
                                     const int o = screenRow[(x % sw) * 4];
                                     // The output bitmap's pixels are read and overwritten in
                                     // place; mono feeds the mean of the three bytes to all three.
                                     if (mono)
                                         p[0] = p[1] = p[2] = level((p[0] + p[1] + p[2]) / 3, o);
                                     else
                                         for (int c = 0; c < 3; ++c)
                                             p[c] = level(p[c], o);
                                 }
                             }
                         });
    return 1;
}
