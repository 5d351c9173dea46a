// The box-drawing operations of CGraphNode: socket positions, the workspace look
// of an object, the hit tests on its box and sockets, the object-list thumbnail
// and the histogram icon.

#include "flow/DrawTools.h"
#include "flow/GraphNode.h"
#include "flow/WorkspaceServices.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Rand.h"

#include <algorithm>
#include <cstring>
#include <memory>

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace
{
constexpr COLORREF kOutline = 0x202020;
constexpr COLORREF kSocketFill = 0x828282;
constexpr COLORREF kWhite = 0xFFFFFF;

// The status badge rectangle below the bottom-left corner of the box.
CRect BadgeRect(const CRect& box, float z)
{
    // The badge straddles the bottom edge of the box: it starts 4 scaled pixels left of the box
    // and runs from 10 scaled pixels above the bottom to 6 below it. At z = 1 with box.bottom =
    // 100, it spans rows 90 to 106 and is 24 pixels wide.
    const int left = box.left - Scaled(4, z), top = box.bottom - Scaled(10, z);
    return CRect(left, top, left + Scaled(24, z), top + Scaled(16, z));
}

// Takes the rectangle by value, so the caller's copy is unchanged. Each side moves out by dx, so
// the width grows by 2 * dx and the height stays the same.
CRect Widened(CRect r, int dx)
{
    r.left -= dx;
    r.right += dx;
    return r;
}

// A rounded label filled and outlined with a 1 z pen, its text centred.
void DrawLabel(CDC* dc, const CRect& rect, const CString& text, COLORREF fill, COLORREF textColor, CFont& font,
               float z, const CRect& textRect)
{
    // textRect can be wider than the filled rectangle. DrawStatus uses this so a word longer than
    // the badge still centres over it. saved is declared after the brush and pen, so by reverse
    // destruction order it goes out of scope before they are deleted.
    CBrush brush(fill);
    CPen pen(PS_SOLID, Scaled(1, z), kOutline);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    dc->SelectObject(&font);
    dc->RoundRect(rect, CPoint(Scaled(12, z), Scaled(12, z)));
    flowdraw::DrawCentredLine(dc, text, textRect, textColor);
}
} // namespace

// Positions are in model units, before the sx/sy shift and the z scale. A collapsed object inside
// a black box, unless it is a bridge pin, uses a fixed point past its collapsed width. Otherwise
// the socket is the midpoint of the right edge: with x = 100, y = 100, width 80 and height 40 it
// is (180, 120).
CPoint CGraphNode::GetOutputSocketPos()
{
    if (m_bInBlackBox && !m_bBridgePin)
        return CPoint(m_nX + m_nCollapsedWidth + 20, m_nY + 10);
    return CPoint(m_nX + m_nWidth, m_nY + m_nHeight / 2);
}

// Any index other than 2 maps to the upper socket. With height 60 and y = 0, input 1 sits at y =
// 16 and input 2 at y = 44. With fewer than two inputs every index gives the middle of the left
// edge.
CPoint CGraphNode::GetInputSocketPos(int input)
{
    if (m_bInBlackBox && !m_bBridgePin)
        return CPoint(m_nX - 20, m_nY + 10);
    if (m_nInputs < 2)
        return CPoint(m_nX, m_nY + m_nHeight / 2);
    if (input == 2)
        return CPoint(m_nX, m_nY + 2 * (m_nHeight / 3) + 4);
    return CPoint(m_nX, m_nY + m_nHeight / 3 - 4);
}

CRect CGraphNode::GetScreenRect(int sx, int sy, float z) const
{
    // The origin is shifted and then truncated after scaling, while the size is scaled on its own.
    // For example, sx = 10, m_nX = 40 and z = 1.5 give left = 75.
    const int left = static_cast<int>((sx + m_nX) * z), top = static_cast<int>((sy + m_nY) * z);
    return CRect(left, top, left + Scaled(m_nWidth, z), top + Scaled(m_nHeight, z));
}

CRect CGraphNode::SocketRect(CPoint p, int sx, int sy, float z)
{
    // The socket circle is bounded from 3 scaled pixels above and left of the scaled point to the
    // scaled point 3 model units further on.
    return CRect(static_cast<int>((p.x + sx) * z) - Scaled(3, z), static_cast<int>((p.y + sy) * z) - Scaled(3, z),
                 static_cast<int>((p.x + 3 + sx) * z), static_cast<int>((p.y + 3 + sy) * z));
}

void CGraphNode::ToScreenRect(CRect& rect, int sx, int sy, float z)
{
    // Unlike GetScreenRect, each edge is shifted and scaled on its own, in place, so the width is
    // the difference of the scaled edges.
    rect.left = static_cast<int>((rect.left + sx) * z);
    rect.top = static_cast<int>((rect.top + sy) * z);
    rect.right = static_cast<int>((rect.right + sx) * z);
    rect.bottom = static_cast<int>((rect.bottom + sy) * z);
}

// --- The looks ---

void CGraphNode::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    // Types 0 and 1 take the special look below. Every higher type gets the standard look with a
    // thumbnail.
    if (m_nType > 1)
    {
        DrawStandard(dc, sx, sy, selectedId, z);
        return;
    }
    // The Main Image and the Output.
    if (m_nID == selectedId)
    {
        // Selection lightens both the fill and the text colour, then adds the dotted white frame
        // inside the box.
        DrawBox(dc, sx, sy, LightenColor(m_clrBox), LightenColor(m_clrText), z);
        DrawSelectionFrame(dc, sx, sy, kWhite, z);
    }
    else
    {
        DrawBox(dc, sx, sy, m_clrBox, m_clrText, z);
    }
    DrawSockets(dc, sx, sy, z);
    // The guard is held for the rest of the call, so the icon is read under the lock while it is
    // drawn. iconH is still used for the tag offset further down.
    const auto iconGuard = LockIcon();
    const int iconW = m_bmpIcon.IsValid() ? m_bmpIcon.GetWidth() : 0;
    const int iconH = m_bmpIcon.IsValid() ? m_bmpIcon.GetHeight() : 0;
    // The hanging preview only appears when zoomed in past 1. With no valid icon, iconW is 0 and
    // it is skipped.
    if (z > 1.0f && iconW > 0)
    {
        // The preview hangs centred across the bottom edge.
        const CRect box = GetScreenRect(sx, sy, z);
        const int left = box.CenterPoint().x - Scaled(iconW / 2, z);
        // Half the scaled icon height sits above the bottom edge. With iconH = 40 and z = 2, the
        // preview starts 40 pixels above box.bottom.
        const int top = box.bottom - static_cast<int>(iconH * z * 0.5);
        const CRect preview(left, top, left + Scaled(iconW, z), top + Scaled(iconH, z));
        CRect frame = preview;
        // The frame is 2 scaled pixels larger on each side and is painted first as a dark backing
        // with no outline. The inner scope restores the DC before the bitmap is drawn over it.
        frame.InflateRect(Scaled(2, z), Scaled(2, z));
        {
            CBrush brush(0x303030);
            SavedDC saved(dc);
            dc->SelectObject(&brush);
            dc->SelectStockObject(NULL_PEN);
            dc->RoundRect(frame, CPoint(Scaled(10, z), Scaled(10, z)));
        }
        m_bmpIcon.Draw(dc, preview.left, preview.top, preview.Width(), preview.Height());
    }
    // A nonzero parameter 0 shows parameter 1 as a percent tag; 75 becomes "75%". The tag's dy
    // adds iconH / 2 + 5 model units, which pushes it below the hanging preview.
    if (static_cast<int>(GetParamValue(0)) != 0)
    {
        CString text;
        text.Format(u"%d%%", static_cast<int>(GetParamValue(1)));
        DrawTag(dc, text, sx, iconH / 2 + sy + 5, 0xDCDCDC, 0x202020, z);
    }
    // The status is drawn last so its badges overlay everything else.
    DrawStatus(dc, sx, sy, z);
}

void CGraphNode::DrawStandardLook(CDC* dc, int sx, int sy, int selectedId, float z, BOOL thumbnail)
{
    // The order matters: the box first, then the thumbnail tinted with the same fill, then the
    // selection frame over the thumbnail, then the sockets, and the status on top.
    const bool selected = m_nID == selectedId;
    const COLORREF fill = selected ? LightenColor(m_clrBox) : m_clrBox;
    DrawBox(dc, sx, sy, fill, selected ? LightenColor(m_clrText) : m_clrText, z);
    if (thumbnail)
        DrawThumbnail(dc, sx, sy, fill, z);
    if (selected)
        DrawSelectionFrame(dc, sx, sy, kWhite, z);
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
}

void CGraphNode::DrawStandard(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawStandardLook(dc, sx, sy, selectedId, z, TRUE);
}

void CGraphNode::DrawSimple(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawStandardLook(dc, sx, sy, selectedId, z, FALSE);
}

void CGraphNode::DrawBoxLook(CDC* dc, int sx, int sy, COLORREF fill, COLORREF textColor, float z, BOOL separator)
{
    // The font is built before SavedDC, so it outlives the restore. It is selected only when the
    // title is shown.
    const CRect box = GetScreenRect(sx, sy, z);
    CBrush brush(fill);
    CPen pen(PS_SOLID, Scaled(2.5, z), kOutline);
    CFont font;
    flowdraw::MakeMenuFont(font, -Scaled(12, z));
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    dc->RoundRect(box, CPoint(Scaled(12, z), Scaled(12, z)));
    if (separator)
    {
        // The separator sits 18 scaled pixels down, just under the 16-pixel title strip.
        const int y = box.top + Scaled(18, z);
        dc->MoveTo(box.left, y);
        dc->LineTo(box.right - 1, y);
    }
    if (m_bShowTitle)
    {
        dc->SelectObject(&font);
        flowdraw::DrawCentredLine(
            dc, m_strName, CRect(box.left + Scaled(3, z), box.top, box.right - Scaled(3, z), box.top + Scaled(16, z)),
            textColor);
    }
}

void CGraphNode::DrawBox(CDC* dc, int sx, int sy, COLORREF fill, COLORREF textColor, float z)
{
    DrawBoxLook(dc, sx, sy, fill, textColor, z, TRUE);
}

void CGraphNode::DrawPlainBox(CDC* dc, int sx, int sy, COLORREF fill, COLORREF textColor, float z)
{
    DrawBoxLook(dc, sx, sy, fill, textColor, z, FALSE);
}

void CGraphNode::DrawBody(CDC* dc, int sx, int sy, COLORREF color, float z)
{
    // Deflating by 1 and moving the top down 19 scaled pixels keeps the body inside the outline
    // and just below the separator at 18. Drawing with NULL_PEN fills without an outline.
    CRect body = GetScreenRect(sx, sy, z);
    body.DeflateRect(Scaled(1, z), Scaled(1, z));
    body.top += Scaled(19, z);
    CBrush brush(color);
    // The wide line squares the body's upper corners.
    CPen pen(PS_SOLID, Scaled(3, z), color);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectStockObject(NULL_PEN);
    dc->RoundRect(body, CPoint(Scaled(10, z), Scaled(10, z)));
    dc->SelectObject(&pen);
    const int y = body.top + Scaled(1.5, z);
    dc->MoveTo(body.left, y);
    dc->LineTo(body.right, y);
}

void CGraphNode::DrawSelectionFrame(CDC* dc, int sx, int sy, COLORREF color, float z)
{
    CRect frame = GetScreenRect(sx, sy, z);
    // The inset is a fixed 3 device pixels and the dotted pen is 1 pixel at every zoom. NULL_BRUSH
    // leaves the interior as it was drawn.
    frame.DeflateRect(3, 3);
    CPen pen(PS_DOT, 1, color);
    SavedDC saved(dc);
    dc->SelectObject(&pen);
    dc->SelectStockObject(NULL_BRUSH);
    dc->RoundRect(frame, CPoint(Scaled(12, z), Scaled(12, z)));
}

void CGraphNode::LoadIconFile()
{
    // Loading is lazy and runs once per failure. A failed load or 24-bit conversion sets
    // m_bNoIconFile, which stops later retries. The callers shown hold LockIcon around this call.
    if (m_bmpIcon.IsValid() || m_strKeyword.IsEmpty() || m_bNoIconFile)
        return;
    CISImageEx image;
    if (image.Load(GetThumbnailPath(m_strKeyword), IMAGEFILE_AUTO, 0) != 0 || image.ConvertTo24() != 0)
    {
        m_bNoIconFile = 1;
        return;
    }
    m_bmpIcon.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
}

void CGraphNode::DrawThumbnail(CDC* dc, int sx, int sy, COLORREF tint, float z)
{
    const auto guard = LockIcon();
    LoadIconFile();
    if (!m_bmpIcon.IsValid())
        return;
    const CRect box = GetScreenRect(sx, sy, z);
    // The height first fills the space from 20 scaled pixels below the top to u above the bottom,
    // and the width follows from the aspect ratio. If that is too wide, the width is clamped and
    // the image centred vertically. For a 100x80 box at z = 1 and a 200x100 icon: v - t = 56, so w
    // = 112 > 96. That gives w = 96, h = 48, and the image moves down 4.
    const double aspect = static_cast<double>(m_bmpIcon.GetWidth()) / m_bmpIcon.GetHeight();
    const int t = static_cast<int>((sy + m_nY) * z) + Scaled(20, z);
    // The margin is 4 at exactly z = 1 and 3 scaled pixels at any other zoom.
    const int u = z == 1.0f ? Scaled(4, z) : Scaled(3, z);
    const int v = box.bottom - u;
    int w = static_cast<int>(aspect * (v - t));
    int h = v - t;
    int top = t;
    if (w > box.Width() - u)
    {
        w = box.Width() - u;
        h = static_cast<int>(w / aspect);
        top = t + (v - t - h) / 2;
    }
    // A box too small for the title strip and margins gives a non-positive size, and nothing is
    // drawn.
    if (w <= 0 || h <= 0)
        return;
    m_bmpIcon.SetTint(tint);
    m_bmpIcon.DrawTinted(dc, box.left + box.Width() / 2 - w / 2, top, w, h);
}

void CGraphNode::DrawIcon(CDC* dc, int sx, int sy, float z)
{
    const auto guard = LockIcon();
    LoadIconFile();
    const CRect box = GetScreenRect(sx, sy, z);
    // The picture fills the box below the title strip, inset 2 scaled pixels. The 1-pixel outline
    // is framed after the bitmap, so it stays visible.
    const CRect area(box.left + Scaled(2, z), box.top + Scaled(20, z), box.right - Scaled(2, z),
                     box.bottom - Scaled(2, z));
    m_bmpIcon.Draw(dc, area.left, area.top, area.Width(), area.Height());
    CBrush frame(kOutline);
    dc->FrameRect(area, &frame);
}

void CGraphNode::DrawCenteredText(CDC* dc, const CString& text, int sx, int sy, COLORREF color, float z)
{
    const CRect box = GetScreenRect(sx, sy, z);
    CFont font;
    flowdraw::MakeMenuFont(font, -Scaled(12, z));
    SavedDC saved(dc);
    dc->SelectObject(&font);
    // The text is centred in the area from 14 scaled pixels below the top down to the bottom,
    // which keeps it under the title.
    flowdraw::DrawCentredLine(dc, text, CRect(box.left, box.top + Scaled(14, z), box.right, box.bottom), color);
}

void CGraphNode::DrawTag(CDC* dc, const CString& text, int dx, int dy, COLORREF fill, COLORREF textColor, float z)
{
    // dx and dy act as extra model-unit shifts like sx and sy, so callers move the tag by adding
    // to them.
    const CRect box = GetScreenRect(dx, dy, z);
    CFont font;
    flowdraw::MakeMenuFont(font, -Scaled(11, z));
    int half;
    {
        SavedDC saved(dc);
        dc->SelectObject(&font);
        // The text is measured with the tag font selected; half is half its width plus a 5-pixel
        // margin. For a text width of 30 at z = 1, the tag is 40 wide, centred on the box.
        half = dc->GetTextExtent(text).cx / 2 + Scaled(5, z);
    }
    const int cx = box.CenterPoint().x;
    const CRect tag(cx - half, box.bottom - Scaled(10, z), cx + half, box.bottom + Scaled(6, z));
    DrawLabel(dc, tag, text, fill, textColor, font, z, tag);
}

void CGraphNode::DrawErrorBox(CDC* dc, const CString& text, int sx, int sy, float z)
{
    const CRect box = GetScreenRect(sx, sy, z);
    CFont font;
    flowdraw::MakeMenuFont(font, -Scaled(11, z), FW_BOLD);
    int tw;
    {
        SavedDC saved(dc);
        dc->SelectObject(&font);
        tw = dc->GetTextExtent(text).cx;
    }
    // The label is centred near the box's left edge rather than its middle: it starts half the
    // text width plus 4 to the left and is tw + 5 wide.
    const int left = box.left - tw / 2 - Scaled(4, z);
    const CRect label(left, box.bottom - Scaled(10, z), left + tw + Scaled(5, z), box.bottom + Scaled(6, z));
    DrawLabel(dc, label, text, 0x0000FF, kWhite, font, z, label);
}

void CGraphNode::DrawSocketCircles(CDC* dc, int sx, int sy, float z, BOOL output, BOOL inputs)
{
    if (output)
        dc->Ellipse(SocketRect(GetOutputSocketPos(), sx, sy, z));
    if (inputs)
    {
        // At most two input circles are drawn, whatever m_nInputs holds, and none when it is zero
        // or negative. The caller selects the pen and brush.
        for (int n = 1; n <= std::min(m_nInputs, 2); ++n)
            dc->Ellipse(SocketRect(GetInputSocketPos(n), sx, sy, z));
    }
}

void CGraphNode::DrawSockets(CDC* dc, int sx, int sy, float z)
{
    if (m_bNoSockets)
        return;
    CBrush brush(kSocketFill);
    CPen pen(PS_SOLID, Scaled(2.5, z), kOutline);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    // In m_nHideSockets, 1 hides the inputs, 2 hides the output and 3 hides both. The output also
    // needs at least one output. The hit tests use the same codes.
    DrawSocketCircles(dc, sx, sy, z, m_nOutputs > 0 && m_nHideSockets != 2 && m_nHideSockets != 3,
                      m_nHideSockets != 1 && m_nHideSockets != 3);
}

void CGraphNode::DrawStatus(CDC* dc, int sx, int sy, float z)
{
    const CRect box = GetScreenRect(sx, sy, z);
    const CRect badge = BadgeRect(box, z);
    CFont bold, normal;
    flowdraw::MakeMenuFont(bold, -Scaled(11, z), FW_BOLD);
    flowdraw::MakeMenuFont(normal, -Scaled(11, z));
    if (m_nStatus == 0)
    {
        // A status of 0 draws only a warning, and only for a run over 1000 ms, a long process or
        // high memory. MEMORY wins over TIME and widens twice as much: 20 scaled pixels on each
        // side instead of 10.
        if (m_nTimeMs > 1000 || m_bLongProcess || m_bHighMemory)
        {
            const int grow = Scaled(10, z) * (m_bHighMemory ? 2 : 1);
            DrawLabel(dc, Widened(badge, grow), m_bHighMemory ? u"MEMORY" : u"TIME", 0x062B9A, kWhite, bold, z,
                      Widened(badge, Scaled(50, z)));
        }
        return;
    }
    // Status 3 uses an 80-pixel plate centred under the box. Statuses 1, 2 and 4 use the Err
    // badge, with status 2 in a different fill. Any other value draws no label.
    if (m_nStatus == 3)
    {
        const int cx = box.CenterPoint().x;
        const CRect plate(cx - Scaled(40, z), box.bottom - Scaled(3, z), cx + Scaled(40, z), box.bottom + Scaled(14, z));
        DrawLabel(dc, plate, u"Size Mismatch", 0x0785BB, kWhite, normal, z, plate);
    }
    else if (m_nStatus == 1 || m_nStatus == 2 || m_nStatus == 4)
    {
        DrawLabel(dc, badge, u"Err", m_nStatus == 2 ? 0x2763C9 : 0x0000FF, kWhite, bold, z, badge);
    }
    if (m_nStatus == 4)
    {
        // Status 4 adds an Aborted label 50 scaled pixels to the right, beside the Err badge.
        CRect moved = badge;
        moved.OffsetRect(Scaled(50, z), 0);
        DrawLabel(dc, Widened(moved, Scaled(20, z)), u"Aborted", 0x0000FF, 0x000000, normal, z,
                  Widened(moved, Scaled(50, z)));
    }
    // Which input a two-input object is missing.
    if (m_nStatus >= 1 && m_nStatus <= 4 && m_nInputs == 2 && (m_nInput1 != 0) != (m_nInput2 != 0) &&
        !IsSecondInputAtBottom())
        DrawTag(dc, m_nInput2 == 0 ? u"2nd" : u"1st", sx, sy, 0x26B4CC, 0x404040, z);
}

void CGraphNode::DrawBypassed(CDC* dc, int sx, int sy, int selectedId, float z, BOOL plain)
{
    const CRect box = GetScreenRect(sx, sy, z);
    {
        CBrush brush(0xC0C0C0);
        CPen pen(PS_SOLID, Scaled(2.5, z), 0xA0A0A0);
        CFont font;
        flowdraw::MakeMenuFont(font, -Scaled(12, z));
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->RoundRect(box, CPoint(Scaled(12, z), Scaled(12, z)));
        // Unless plain, a straight line from input 1 to the output shows the pass-through. This
        // needs at least one input and one output.
        if (!plain && m_nInputs > 0 && m_nOutputs > 0)
        {
            const CPoint in = GetInputSocketPos(1), out = GetOutputSocketPos();
            dc->MoveTo(static_cast<int>((in.x + sx) * z), static_cast<int>((in.y + sy) * z));
            dc->LineTo(static_cast<int>((out.x + sx) * z), static_cast<int>((out.y + sy) * z));
        }
        dc->SelectObject(&font);
        if (m_bShowTitle)
            flowdraw::DrawCentredLine(
                dc, m_strName,
                CRect(box.left + Scaled(3, z), box.top, box.right - Scaled(3, z), box.top + Scaled(16, z)), 0xA0A0A0);
        if (!plain)
            flowdraw::DrawCentredLine(dc, u"Bypass", CRect(box.left, box.bottom - Scaled(20, z), box.right, box.bottom),
                                      0xA0A0A0);
    }
    // The frame is drawn after the greyed scope has restored the DC. The sockets follow with a
    // lighter outline but the same hide rules as DrawSockets.
    if (m_nID == selectedId)
        DrawSelectionFrame(dc, sx, sy, kWhite, z);
    if (m_bNoSockets)
        return;
    {
        CBrush brush(kSocketFill);
        CPen pen(PS_SOLID, Scaled(2.5, z), 0xAAAAAA);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        DrawSocketCircles(dc, sx, sy, z, m_nOutputs > 0 && m_nHideSockets != 2 && m_nHideSockets != 3,
                          m_nHideSockets != 1 && m_nHideSockets != 3);
    }
    DrawStatus(dc, sx, sy, z);
}

void CGraphNode::DrawPassLines(CDC* dc, int sx, int sy, float z, BOOL lines, BOOL chip)
{
    // The program's own 15-bit generator: both fractions stay inside the board.
    const double t = GfRand() / 32767.0 * 0.8 + 0.1;
    const double s = GfRand() / 32767.0 * 0.5 + 0.3;
    CPen pen(PS_SOLID, Scaled(2.5, z), 0x487773);
    {
        SavedDC saved(dc);
        dc->SelectObject(&pen);
        const CPoint out = GetOutputSocketPos();
        const int ox = static_cast<int>((out.x + sx) * z), oy = static_cast<int>((out.y + sy) * z);
        auto elbow = [&](int input) {
            const CPoint in = GetInputSocketPos(input);
            const int ix = static_cast<int>((in.x + sx) * z), iy = static_cast<int>((in.y + sy) * z);
            // The elbow bends at fraction t of the way from input to output. With ix = 0, ox = 100
            // and t = 0.5, it turns at x = 50.
            const int xm = ix + static_cast<int>((ox - ix) * t);
            dc->MoveTo(ix, iy);
            dc->LineTo(xm, iy);
            dc->LineTo(xm, oy);
            dc->LineTo(ox, oy);
        };
        if (lines)
            elbow(1);
        if (chip)
        {
            // This uses the same fraction t across the box width. Outside a black box, the chip
            // therefore sits on the first elbow's vertical leg.
            const int cx = static_cast<int>((sx + m_nX + m_nWidth * t) * z);
            const int cy = static_cast<int>((sy + m_nY + m_nHeight * s) * z);
            const int left = cx - Scaled(9, z), top = cy - Scaled(5, z);
            const CRect body(left, top, left + Scaled(18, z), top + Scaled(10, z));
            dc->FillSolidRect(body, 0x23231A);
            const int leg = Scaled(2, z);
            // Four legs are drawn in each of two rows, one near the chip's top edge and one near
            // its bottom edge, before the 3-D border is drawn over them.
            for (int row = 0; row < 2; ++row)
            {
                for (int i = 0; i < 4; ++i)
                {
                    const int x = left + Scaled(2, z) + i * Scaled(4, z);
                    const int y = top - leg + row * Scaled(10, z);
                    dc->FillSolidRect(x, y, leg, leg, 0x677978);
                }
            }
            dc->Draw3dRect(body, 0x879494, 0x13150D);
        }
        // The second elbow is drawn after the chip, so it crosses over it.
        if (lines && m_nInputs >= 2)
            elbow(2);
    }
    // The sockets are drawn last so they cover the line ends.
    DrawSockets(dc, sx, sy, z);
}

// --- Geometry and hit tests ---

int CGraphNode::IsSecondInputAtBottom()
{
    // Returns 1 only for an object with exactly two inputs that is not collapsed in a black box.
    // Its second socket must also sit on the bottom edge, more than 10 units right of the left
    // edge.
    if (m_nInputs != 2 || (m_bInBlackBox && !m_bBridgePin))
        return 0;
    const CPoint p = GetInputSocketPos(2);
    return p.y == m_nY + m_nHeight && p.x > m_nX + 10 ? 1 : 0;
}

int CGraphNode::HitTest(CPoint point)
{
    // The test works in model units, so the point must not be shifted or scaled. Objects inside a
    // black box, hidden, on a circuit, or shown in a device (unless they are UI objects) never
    // hit.
    if (m_bInBlackBox || m_bHiddenInDevice || m_bOnCircuit || (m_bShownInDevice && !IsUIObject()))
        return 0;
    CRect box(m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight);
    // Widening by 6 horizontally lets clicks on the side sockets count as hits on the box.
    box.InflateRect(6, 1);
    return box.PtInRect(point) ? 1 : 0;
}

int CGraphNode::HitTestDropTarget(CPoint point)
{
    // Unlike HitTest, a bridge pin inside a black box can still take a drop. Objects with hidden
    // inputs cannot.
    if ((m_bInBlackBox && !m_bBridgePin) || m_bHiddenInDevice || m_bDummy || m_nHideSockets == 1 ||
        m_nHideSockets == 3 || m_bOnCircuit)
        return 0;
    CRect box(m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight);
    box.InflateRect(1, 1);
    return box.PtInRect(point) ? 1 : 0;
}

int CGraphNode::HitTestInputSocket(CPoint point)
{
    if (m_nInputs <= 0 || m_bHiddenInDevice || m_nHideSockets == 1 || m_nHideSockets == 3 || m_bOnCircuit)
        return 0;
    // Inside a black box, only bridge pins that are not output pins expose inputs.
    if (m_bInBlackBox && (!m_bBridgePin || m_bOutputPin))
        return 0;
    // Sockets are checked in order, so where the areas overlap input 1 wins. Returns the input
    // index, or 0.
    for (int n = 1; n <= std::min(m_nInputs, 2); ++n)
    {
        if (RectAround(GetInputSocketPos(n), 5, 5).PtInRect(point))
            return n;
    }
    return 0;
}

int CGraphNode::HitTestOutputSocket(CPoint point)
{
    if (m_nOutputs <= 0 || m_bHiddenInDevice || m_nHideSockets == 2 || m_nHideSockets == 3 || m_bOnCircuit)
        return 0;
    // Inside a black box, only output bridge pins expose an output. The catch area is wider than
    // for inputs.
    if (m_bInBlackBox && (!m_bBridgePin || !m_bOutputPin))
        return 0;
    return RectAround(GetOutputSocketPos(), 8, 8).PtInRect(point) ? 1 : 0;
}

int CGraphNode::GetDropInput(CPoint point)
{
    if (m_nInputs <= 0)
        return 0;
    const CPoint s1 = GetInputSocketPos(1);
    if (m_nInputs == 1)
        return CRect(s1.x - 8, m_nY, m_nX + m_nWidth, m_nY + m_nHeight).PtInRect(point) ? 1 : 0;
    // The first input takes the band down to 15 below its socket, and the second input is tested
    // only after it. With y = 0 and height 60, input 1 covers rows 0 to 31 and the side region for
    // input 2 starts at 29. Rows 29 to 31 therefore go to input 1.
    if (CRect(s1.x - 8, m_nY, m_nX + m_nWidth, s1.y + 15).PtInRect(point))
        return 1;
    const CPoint s2 = GetInputSocketPos(2);
    const CRect second = IsSecondInputAtBottom()
                             ? CRect(m_nX, s2.y - 30, m_nX + m_nWidth, s2.y + 15)
                             : CRect(s2.x - 8, s2.y - 15, m_nX + m_nWidth, m_nY + m_nHeight);
    return second.PtInRect(point) ? 2 : 0;
}

// --- Pictures ---

void CGraphNode::GetThumbnail(BYTE* rgb, int width, int height)
{
    // rgb must hold width * height * 3 bytes.
    if (!rgb || width <= 0 || height <= 0)
        return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    CISImageEx image;
    const SIZE size{width, height};
    if (image.Load(GetThumbnailPath(m_strKeyword), IMAGEFILE_AUTO, 0) != 0 || image.ConvertTo24() != 0 ||
        image.Resize(&size, 20, 0) != 0 || image.m_nWidth != width || image.m_nHeight != height)
    {
        // Any failure, including a resize that does not end at exactly the requested size, fills
        // the whole buffer with the value 64.
        std::memset(rgb, 64, bytes);
        return;
    }
    std::memcpy(rgb, image.GetBits(), bytes);
}

void CGraphNode::UpdateHistogramIcon(const CQuickBitmap* image, int w, int h)
{
    if (!image || !image->IsValid())
        return;
    int red[256] = {}, green[256] = {}, blue[256] = {}, brightness[256] = {};
    const BYTE* bits = image->GetBits();
    const int width = image->GetWidth(), height = image->GetHeight();
    // Only every fourth row and column is sampled: a 100x100 image gives 625 samples. Each pixel
    // is read as 4 bytes with blue, green and red at offsets 0, 1 and 2.
    for (int y = 0; y < height; y += 4)
    {
        const BYTE* row = bits + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; x += 4)
        {
            const int b = row[x * 4], g = row[x * 4 + 1], r = row[x * 4 + 2];
            ++red[r];
            ++green[g];
            ++blue[b];
            // Every sample adds two brightness counts, one at its largest channel and one at its
            // channel mean.
            ++brightness[std::max(r, std::max(g, b))];
            ++brightness[std::min(255, (r + g + b) / 3)];
        }
    }
    std::unique_ptr<IHistogramRenderer> renderer(MakeHistogramRenderer());
    if (!renderer)
        return;
    // w and h size the rendered icon, not the source image. Without a renderer, or if it returns
    // no valid picture, the current icon is left as it was.
    renderer->SetSize(w, h);
    renderer->SetLevels(m_nLevelLow, m_nLevelHigh, m_nLevelMid);
    renderer->SetChannelMode(m_nHistoChannel);
    renderer->SetHistogram(red, green, blue, brightness, 255);
    if (const CQuickBitmap* picture = renderer->GetPicture(); picture && picture->IsValid())
        SetIconPicture(picture);
}
