/*
 * Makes an image fully opaque. One mode only sets each alpha byte to 255; the other first blends
 * each pixel over a solid colour by its alpha. Process reads both rows on every run and edits the
 * output bitmap in place once BeginProcess succeeds. Draw follows the mode: either a plain box
 * with a thumbnail, or a box split by a line with a swatch of the chosen colour below it.
 */
#include "objects/compose/channels/GraphRemoveAlpha.h"

#include "flow/DrawTools.h"
#include "objects/common/PixelLoop.h"

GF_REGISTER_NODE(NODE_REMOVEALPHA, CGraphRemoveAlpha)

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace
{
constexpr COLORREF kOutline = 0x202020;
} // namespace

namespace
{
constexpr NodeFrame kRemoveAlphaFrame{.category = CATEGORY_BUILDINGBLOCK,
                                      .width = 80,
                                      .height = 60,
                                      .box = 0x818181,
                                      .text = 0x333333,
                                      .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kRemoveAlphaRows[] = {
    {u"Remove Alpha|Compose on Solid Color", TYPE_ONEOFMANY, 0, 0, 1},
    {u"Color ", TYPE_COLOR, 0, 0, 16777215, 9868167},
};
} // namespace

CGraphRemoveAlpha::CGraphRemoveAlpha()
    : CGraphNode(u"Remove Alpha",
                 u"Either fully Remove the Alpha Channel from an image or remove it by composing the image against "
                 u"solid color background.",
                 u"removealpha")
{
    ApplyFrame(*this, kRemoveAlphaFrame);
    AddRows(*this, kRemoveAlphaRows);
}

void CGraphRemoveAlpha::ResetParams()
{
    ResetToDefaults(*this, kRemoveAlphaRows, {kRowColor});
    // Not the declared default:
    ResetRows(*this, {{kRowMode, 1}});
}

int CGraphRemoveAlpha::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const bool compose = static_cast<int>(GetParamValue(kRowMode)) != 0;
    const int color = static_cast<int>(GetParamValue(kRowColor));
    // A COLORREF keeps red in its low byte, so shifting by 16 gives blue, which matches the
    // pixel's B, G, R order.
    const int back[3] = {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF}; // B, G, R
    BYTE* bits = m_bmpOutput.GetBits();
    tone::ForPixels(static_cast<size_t>(m_bmpOutput.GetWidth()) * m_bmpOutput.GetHeight(),
                    [&](size_t first, size_t end)
                    {
                        for (size_t i = first; i < end; ++i)
                        {
                            BYTE* p = bits + i * 4;
                            const int a = p[3];
                            if (compose)
                                for (int c = 0; c < 3; ++c)
                                    p[c] = static_cast<BYTE>((a * p[c] + (255 - a) * back[c]) >> 8);
                            // Alpha becomes 255 in both modes; when not composing, the colour
                            // bytes are left unchanged.
                            p[3] = 255;
                        }
                    });
    return 1;
}

void CGraphRemoveAlpha::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool selected = selectedId == m_nID;
    const bool compose = static_cast<int>(GetParamValue(kRowMode)) != 0;
    const COLORREF swatch = static_cast<COLORREF>(static_cast<int>(GetParamValue(kRowColor)));
    const COLORREF fill = selected ? LightenColor(m_clrBox) : m_clrBox;
    const CRect box = GetScreenRect(sx, sy, z);
    // The separator sits 1.8 integer thirds of the height down: a height of 60 gives 36 units
    // before the offsets and zoom.
    const int sepY = static_cast<int>((sy + static_cast<int>(1.8 * (m_nHeight / 3) + m_nY)) * z);
    const CPoint in = GetInputSocketPos(1), out = GetOutputSocketPos();
    {
        CBrush brush(fill);
        CPen pen(PS_SOLID, Scaled(2.5, z), kOutline);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->RoundRect(box, CPoint(Scaled(12, z), Scaled(12, z)));
        if (compose)
        {
            dc->MoveTo(box.left, sepY);
            dc->LineTo(box.right, sepY);
        }
        // A dotted line joins the two sockets. When composing, a second dotted line drops from its
        // middle to the bottom, toward the colour band.
        CPen dots(PS_DOT, 1, kOutline);
        dc->SelectObject(&dots);
        const int socketY = static_cast<int>((in.y + sy) * z);
        dc->MoveTo(static_cast<int>((in.x + sx) * z), socketY);
        dc->LineTo(static_cast<int>((out.x + sx) * z), socketY);
        if (compose)
        {
            const int midX = static_cast<int>((in.x + (out.x - in.x) / 2 + sx) * z);
            dc->MoveTo(midX, socketY);
            dc->LineTo(midX, box.bottom);
        }
    }
    // The thumbnail moves up further when composing, to leave room for the colour band.
    DrawThumbnail(dc, sx, sy - (compose ? 18 : 9), fill, z);
    if (compose)
    {
        CBrush brush(swatch);
        CPen pen(PS_SOLID, Scaled(2.5, z), kOutline);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectStockObject(NULL_PEN);
        // The swatch fills from the separator to the bottom, inset by one unit, and the separator
        // line is drawn again over it.
        CRect rect(box.left + Scaled(1, z), static_cast<int>(sepY - z), box.right - Scaled(1, z),
                   static_cast<int>(box.bottom - z));
        dc->RoundRect(rect, CPoint(Scaled(10, z), Scaled(10, z)));
        dc->SelectObject(&pen);
        dc->MoveTo(box.left, sepY);
        dc->LineTo(box.right, sepY);
    }
    if (selected)
        DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
}
