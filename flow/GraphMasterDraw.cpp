// The workspace drawing of a flow: background, selection frame, rubber band,
// links, objects with their badges, the dragged link, the question box and the
// search pointer, painted at scale f into an off-screen surface that shrinks it.

#include "flow/BezierArrow.h"
#include "flow/DrawTools.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/WorkspaceServices.h"
#include "platform/gdi/BandedDrawing.h"
#include "platform/ui/Input.h"

#include <algorithm>
#include <memory>

using flowdraw::kOutline;
using flowdraw::BoxOf;
using flowdraw::MeetsView;
using flowdraw::SavedDC;
using flowdraw::Scaled;
using flowdraw::ScaledRect;
using flowdraw::StrictlyInside;

namespace
{
constexpr COLORREF kTagYellow = 0x00AFE3;

// The colour of a link into input n of an RGB consumer.
COLORREF RgbLinkColor(int inputs, int n, bool sameGroup)
{
    // Single-input consumers, input 1 and input 2 of a two-input consumer each have their own pair
    // of colours: the first for links inside one group, the second otherwise.
    if (inputs < 2)
        return sameGroup ? 0x484848 : 0xB4B4B4;
    if (n == 1)
        return sameGroup ? 0x50508C : 0xB4B4DC;
    return sameGroup ? 0x8C5050 : 0xDCB4B4;
}

// The pixel rectangle of a tag centred on (x, y) (or starting at x) and its
// rectangle in workspace units, for the text measured with the font selected.
CRect TagRects(CDC* dc, const CString& text, int x, int y, int sx, int sy, float f, BOOL leftAligned, CRect& pixels)
{
    // The pixel half-width is 5f + t/2 and the workspace half-margin is t/(2f) + 5, so both
    // describe the same box. For example, with t=40 and f=2 the box is 30 px from the centre,
    // which is 15 units. The height spans 8 units above and below y.
    const int t = dc->GetTextExtent(text).cx;
    const int half = static_cast<int>(5 * f + t / 2.0);
    // A left-aligned tag starts at x; any other tag is centred on x.
    pixels.left = leftAligned ? static_cast<int>((sx + x) * f) : static_cast<int>(x * f - half + sx * f);
    pixels.right = pixels.left + 2 * half;
    pixels.top = static_cast<int>(y * f - 8 * f + sy * f);
    pixels.bottom = static_cast<int>((y + 8 + sy) * f);
    const int m = static_cast<int>(t / 2.0 / f + 5);
    const int left = leftAligned ? x : x - m;
    return CRect(left, y - 8, left + 2 * m, y + 8);
}
// A tag of the geometry of TagRects: filled with brush (none: hollow),
// outlined with pen, corners of `corner` units, its text centred.
CRect PaintTag(CDC* dc, const CString& text, int x, int y, int sx, int sy, float f, BOOL leftAligned, CBrush* brush,
               CPen& pen, int corner, COLORREF textColor)
{
    CFont font;
    // The font is selected before measuring, so the measured extent matches the drawn text.
    // SavedDC restores every selection on return.
    flowdraw::MakeMenuFont(font, -static_cast<int>(11 * f));
    SavedDC saved(dc);
    dc->SelectObject(&font);
    CRect pixels;
    const CRect tag = TagRects(dc, text, x, y, sx, sy, f, leftAligned, pixels);
    if (brush)
        dc->SelectObject(brush);
    else
        dc->SelectStockObject(NULL_BRUSH);
    dc->SelectObject(&pen);
    dc->RoundRect(pixels, CPoint(Scaled(corner, f), Scaled(corner, f)));
    flowdraw::DrawCentredLine(dc, text, pixels, textColor);
    return tag;
}
} // namespace

BOOL CGraphMaster::IsCopyKeyDown()
{
    // GetKeyState sets the high bit, making the result negative, while the key is held.
    return GetKeyState(VK_CONTROL) < 0 ? TRUE : FALSE;
}

void CGraphMaster::Draw(CDC* dc, int sx, int sy, const CRect& visible, float f, BOOL whiteBackground)
{
    m_bWhiteBackground = whiteBackground ? 1 : 0;
    // Only the right and bottom are scaled by f. The surface draws at 1/f, and drawing goes
    // straight to dc when no surface can be made.
    const CRect area(visible.left, visible.top, static_cast<int>(visible.right * f),
                     static_cast<int>(visible.bottom * f));
    std::unique_ptr<IOffscreenSurface> surface(MakeOffscreenSurface(dc, area, 1.0 / f));
    CDC* out = surface ? surface->GetDC() : dc;
    // Painted in bands over the pool before the surface shrinks the picture.
    const gf::BandedDrawing banded(out->m_hDC);
    out->FillSolidRect(area, whiteBackground ? 0xFFFFFF : 0x796B66);
    // The hit rectangles are cleared on every paint so that stale ones do not linger; only the
    // selection tag is set again here.
    m_rcSelectionTag.SetRectEmpty();
    m_rcCircuit.SetRectEmpty();
    m_rcCircuitTag.SetRectEmpty();

    CRect marked;
    // The frame appears only when more than one object is marked.
    m_nMultiNext = GetMultiSelectionRect(marked);
    if (m_nMultiNext > 1 && m_bShowSelection)
    {
        // The marked box is grown by 20 on each side, plus 16 more on top for its caption, to test
        // visibility only.
        CRect reach = marked;
        reach.InflateRect(20, 20);
        reach.top -= 16;
        if (MeetsView(reach, sx, sy, visible))
            m_rcSelectionTag =
                DrawGroupFrame(out, marked, sx, sy, f, u" Selected Objects ", 0x836B66, kTagYellow, FALSE, TRUE, FALSE);
    }
    if (!m_rcBand.IsRectEmpty())
        out->FillSolidRect(ScaledRect(m_rcBand, sx, sy, f), 0x837570);

    if (!m_nOpenGroup)
    {
        // Top-level objects are drawn only when no group is open. Every link is painted before any
        // object, so objects lie over links.
        for (CGraphNode* node : m_Nodes)
        {
            if (!node->m_nGroup)
                DrawNodeLinks(out, sx, sy, f, node, FALSE, FALSE, FALSE, visible, 0);
        }
        for (CGraphNode* node : m_Nodes)
        {
            if (!node->m_nGroup && MeetsView(BoxOf(node), sx, sy, visible))
                DrawNodeWithBadges(out, node, sx, sy, f);
        }
    }
    for (INT_PTR i = 0; i < m_Groups.GetSize(); ++i)
        DrawGroup(out, m_Groups[i], sx, sy, visible, f);
    if (CGraphGroup* current = GetCurrentGroup())
        DrawGroup(out, current, sx, sy, visible, f);

    // The selected object lies over every group frame.
    CGraphNode* selected = GetSelectedNode();
    // The selected object is skipped if it sits on a circuit, lies inside a black box without
    // being a bridge pin, or falls outside the open group.
    if (selected && !selected->m_bOnCircuit && !(selected->m_bInBlackBox && !selected->m_bBridgePin) &&
        (!m_nOpenGroup || selected->m_nGroup == m_nOpenGroup) && MeetsView(BoxOf(selected), sx, sy, visible))
        DrawNodeWithBadges(out, selected, sx, sy, f);

    if (!m_rcBand.IsRectEmpty())
    {
        CBrush frame(kOutline);
        out->FrameRect(ScaledRect(m_rcBand, sx, sy, f), &frame);
    }
    if (m_bLinkDrag)
    {
        const CGraphNode* target = m_nLinkTarget ? FindNode(m_nLinkTarget) : nullptr;
        // The arrow ends at the bottom when it runs to a mask pin or to a target whose second
        // input sits at the bottom.
        const int bottom = m_bLinkToMaskPin || (target && const_cast<CGraphNode*>(target)->IsSecondInputAtBottom());
        BezierArrow arrow;
        arrow.m_fHeadWidth = 7.0f;
        arrow.DrawLink(out, m_ptLinkStart.x + sx, m_ptLinkStart.y + sy, m_ptLinkEnd.x + sx, m_ptLinkEnd.y + sy,
                       0x64BEBE, f, 1.5f, 0, bottom);
    }
    m_MiniBox.Draw(out, sx, sy, f);

    // The pointer moves by m_nPointerAnim. When the object's top is at least 100f px down, a
    // downward arrow sits above it. For example, with f=1, top=300 and anim 10, it spans y
    // 240..290. Otherwise an upward arrow sits below the object, 50 units past its height.
    if (m_bSearchMark && selected && m_nPointerAnim >= 0)
    {
        const int cx = static_cast<int>((selected->m_nX + sx) * f + selected->m_nWidth * f * 0.5);
        const int d = static_cast<int>(m_nPointerAnim * f);
        const int top = static_cast<int>((selected->m_nY + sy) * f);
        const int half = Scaled(25, f), length = Scaled(50, f);
        if (top >= 100 * f)
        {
            const int bottom = top - d;
            DrawPointer(out, CRect(cx - half, bottom - length, cx + half, bottom), 1);
        }
        else
        {
            CRect rect(cx - half, top + d - length, cx + half, top + d);
            rect.OffsetRect(0, Scaled(selected->m_nHeight + 50, f));
            DrawPointer(out, rect, 0);
        }
    }
}

void CGraphMaster::DrawNodeLinks(CDC* dc, int sx, int sy, float f, CGraphNode* node, BOOL minimized, BOOL device,
                                 BOOL, const CRect& visible, int openGroup)
{
    // At most two inputs are drawn.
    const int inputs = std::min(node->m_nInputs, 2);
    BezierArrow arrow;
    arrow.m_fHeadWidth = 7.0f;
    for (int n = 1; n <= inputs; ++n)
    {
        const int sourceId = n == 1 ? node->m_nInput1 : node->m_nInput2;
        CGraphNode* source = sourceId ? FindNode(sourceId) : nullptr;
        if (!source || (openGroup && source->m_nGroup != openGroup))
            continue;
        const CPoint from = source->GetOutputSocketPos() + CPoint(sx, sy);
        const CPoint to = node->GetInputSocketPos(n) + CPoint(sx, sy);
        const bool sameGroup = source->m_nGroup != 0 && source->m_nGroup == node->m_nGroup;
        const bool inside = minimized || device || (source->m_bOnCircuit && node->m_bOnCircuit);
        // A link is skipped when both ends share a group that is drawn as a whole (minimized,
        // device, or both on a circuit). It is also skipped when neither socket is strictly inside
        // the visible area.
        if ((inside && sameGroup) || (!StrictlyInside(from, visible) && !StrictlyInside(to, visible)))
            continue;
        const int space = source->GetColorSpace();
        // A positive colour space picks that space's colour; otherwise the RGB pair is used. A
        // relink highlight overrides both.
        COLORREF color = space <= 0 ? RgbLinkColor(node->m_nInputs, n, sameGroup)
                                    : CGraphNode::GetColorSpaceColor(space, sameGroup ? TRUE : FALSE);
        if (GetRelinkHighlight(sourceId, node))
            color = 0x86737E;
        const int bottom = n == 2 && node->IsSecondInputAtBottom();
        // Beam sources are highlighted when either end is the selected object.
        if (source->m_bBeams)
            arrow.DrawLinkBeam(dc, from.x, from.y, to.x, to.y, color, f, 1.5f, 0, bottom, source->m_nID,
                               source->m_nID == m_nSelectedID || node->m_nID == m_nSelectedID);
        else
            arrow.DrawLink(dc, from.x, from.y, to.x, to.y, color, f, 1.5f, 0, bottom);
    }
}

void CGraphMaster::DrawNodeWithBadges(CDC* dc, CGraphNode* node, int sx, int sy, float f)
{
    if (node->m_bHiddenInDevice || node->m_bOnCircuit)
        return;
    const bool selected = node->m_nID == m_nSelectedID && m_bShowSelection;
    // The moving object is drawn by DrawMovingNode. A bypassed object is drawn with DrawBypassed
    // unless it asks to be drawn normally. The halo is painted first so the object covers it.
    if (m_nMovingID && node->m_nID == m_nMovingID)
    {
        DrawMovingNode(dc, node, sx, sy, f);
    }
    else if (!node->m_bBypass || node->m_bDrawWhenBypassed)
    {
        // In the normal branch the halo is left out for objects shown in a device.
        if (selected && !node->m_bShownInDevice)
            DrawSelectionHalo(dc, node, sx, sy, f);
        node->Draw(dc, sx, sy, m_nSelectedID, f);
    }
    else
    {
        if (selected)
            DrawSelectionHalo(dc, node, sx, sy, f);
        node->DrawBypassed(dc, sx, sy, m_nSelectedID, f, FALSE);
    }

    const int w = node->m_nWidth, h = node->m_nHeight;
    // The badge is two concentric discs, of radius 10 and 8, set 8 units in from the bottom-right
    // corner.
    if (node->m_bPublished)
    {
        const CRect box = node->GetScreenRect(sx, sy, f);
        const int cx = box.right - Scaled(8, f), cy = box.bottom - Scaled(8, f);
        PaintDisc(dc, Scaled(10, f), cx, cy, 0x000000);
        PaintDisc(dc, Scaled(8, f), cx, cy, 0x525CE7);
    }
    if (node->m_nID == m_nMainImageID && !m_bFinal && !node->IsOutputValid())
    {
        node->DrawTag(dc, u"Load Image!", sx, sy, kTagYellow, 0x000000, f);
        node->DrawErrorBox(dc, u"Err!", sx, sy, f);
    }
    // An object whose processing threw shows why over its "Err" badge.
    if (node->HasFailure() && node->m_nStatus != 0 && !node->m_strError.IsEmpty())
        node->DrawErrorBox(dc, node->m_strError, sx, sy, f);
    if (node->m_bMultiSelected > 0 && m_bShowSelection)
    {
        CString number;
        number.Format(u"%d", node->m_bMultiSelected);
        // Offsets are added to the scroll values, placing the number relative to the object.
        node->DrawTag(dc, number, sx + w / 2, sy - h, kTagYellow, 0x000000, f);
    }
    if (node->m_nMaskTag == 1 || node->m_nMaskTag == 2)
        node->DrawTag(dc, node->m_nMaskTag == 1 ? u"Mask" : u"Alpha", sx + w / 2 + 20, sy - h / 2 + 15, 0x414040,
                      0xDCDCDC, f);
    const CString channel = GetChannelTag(node);
    if (!channel.IsEmpty())
        DrawOutlinedTag(dc, channel, node->m_nX + w + 12, node->m_nY + h / 2 - 14, sx, sy, 0x282828, f);
    if (m_bShowIds)
    {
        CString id;
        id.Format(u"%d", node->m_nID);
        // Both coordinates are kept at 8 or more, so the id tag stays off the workspace edge.
        DrawLabelTag(dc, id, std::max(node->m_nX - 4, 8), std::max(node->m_nY - 6, 8), sx, sy,
                     m_bWhiteBackground ? 0xF0FFFF : 0xCDF9FF, m_bWhiteBackground ? 0x000000 : 0x202020, f,
                     FALSE);
    }
}

CString CGraphMaster::GetChannelTag(CGraphNode* node) const
{
    const int channel = node->m_bmpOutput.m_nChannel;
    // The tag is empty when there is no channel or the object has no outputs.
    if (channel <= 0 || node->m_nOutputs <= 0)
        return CString();
    return CGraphNode::GetChannelCaption(node->GetColorSpace(), channel);
}

void CGraphMaster::DrawMovingNode(CDC* dc, CGraphNode* node, int sx, int sy, float f)
{
    if (node->m_bHiddenInDevice || node->m_bOnCircuit)
        return;
    // With the copy key down, the original place is drawn normally; otherwise it is drawn as a
    // bypassed ghost. The object is then drawn again at m_ptMoveTo.
    const BOOL copy = IsCopyKeyDown();
    if (copy)
        node->Draw(dc, sx, sy, m_nSelectedID, f);
    else
        node->DrawBypassed(dc, sx, sy, m_nSelectedID, f, TRUE);
    // For example, an object at (100,50) moving to (160,80) gives a shift of (60,30).
    const CPoint shift(m_ptMoveTo.x - node->m_nX, m_ptMoveTo.y - node->m_nY);
    node->Draw(dc, sx + shift.x, sy + shift.y, m_nSelectedID, f);
    // Preview links appear only when the relink differs from the old one.
    if (m_nRelinkSource == m_nOldSource && m_nRelinkTarget == m_nOldTarget)
        return;

    BezierArrow arrow;
    arrow.m_fHeadWidth = 7.0f;
    const CPoint scroll(sx, sy);
    auto link = [&](int sourceId, CPoint to) {
        CGraphNode* source = sourceId ? FindNode(sourceId) : nullptr;
        if (!source)
            return;
        const CPoint from = source->GetOutputSocketPos() + scroll;
        to += scroll;
        arrow.DrawLink(dc, from.x, from.y, to.x, to.y, 0x00DDFF, f, 2.0f, 0, 0);
    };
    if (node->m_nInputs >= 1)
        link(m_nRelinkSource, node->GetInputSocketPos(1) + shift);
    if (node->m_nInputs >= 2)
        link(m_nMovingInput2, node->GetInputSocketPos(2) + shift);
    if (node->m_nOutputs > 0)
    {
        if (CGraphNode* target = m_nRelinkTarget ? FindNode(m_nRelinkTarget) : nullptr)
        {
            const CPoint from = node->GetOutputSocketPos() + shift + scroll;
            const CPoint to = target->GetInputSocketPos(m_nRelinkInput) + scroll;
            arrow.DrawLink(dc, from.x, from.y, to.x, to.y, 0x00DDFF, f, 2.0f, 0, 0);
        }
    }
    // When moving rather than copying, a link is also drawn from the old source straight to the
    // old consumer's input.
    if (!copy)
    {
        if (CGraphNode* consumer = m_nOldTarget ? FindNode(m_nOldTarget) : nullptr)
            link(m_nOldSource, consumer->GetInputSocketPos(m_nOldInput));
    }
}

int CGraphMaster::GetRelinkHighlight(int sourceId, const CGraphNode* target) const
{
    // Returns 0 while nothing moves. A link that does not touch the moving object is lit only for
    // the relink source-to-target pair. A link that does touch it is lit when the relink differs
    // from the old one and the copy key is up.
    if (!m_nMovingID || !target)
        return 0;
    if (sourceId != m_nMovingID && target->m_nID != m_nMovingID)
        return sourceId == m_nRelinkSource && target->m_nID == m_nRelinkTarget ? 1 : 0;
    const bool differs = m_nRelinkSource != m_nOldSource || m_nRelinkTarget != m_nOldTarget;
    return differs && !IsCopyKeyDown() ? 1 : 0;
}

void CGraphMaster::DrawSelectionHalo(CDC* dc, CGraphNode* node, int sx, int sy, float f)
{
    CRect halo = node->GetScreenRect(sx, sy, f);
    // The halo grows by 8 scaled units under the search mark and by 5 otherwise.
    const int grow = Scaled(m_bSearchMark ? 8 : 5, f);
    halo.InflateRect(grow, grow);
    CBrush brush(m_bSearchMark ? 0x2A25C9 : 0x8F837F);
    CPen pen(PS_DOT, 1, kOutline);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    dc->RoundRect(halo, CPoint(Scaled(18, f), Scaled(18, f)));
}

void CGraphMaster::DrawPointer(CDC* dc, const CRect& rect, int direction)
{
    // The arrow has seven points: a head w/2 deep (h/2 for sideways arrows) and a shaft 2w/5 wide.
    // For example, a 50-wide downward arrow tips at the bottom centre, its head base is 25 up, and
    // its shaft spans cx±10. Any other direction means up.
    const int w = rect.Width(), h = rect.Height();
    const int cx = rect.left + w / 2, cy = rect.top + h / 2;
    POINT p[7];
    switch (direction)
    {
    case 1: // down
        p[0] = {cx, rect.bottom};
        p[1] = {rect.right, rect.bottom - w / 2};
        p[2] = {cx + w / 5, rect.bottom - w / 2};
        p[3] = {cx + w / 5, rect.top};
        p[4] = {cx - w / 5, rect.top};
        p[5] = {cx - w / 5, rect.bottom - w / 2};
        p[6] = {rect.left, rect.bottom - w / 2};
        break;
    case 2: // left
        p[0] = {rect.left, cy};
        p[1] = {rect.left + h / 2, rect.bottom};
        p[2] = {rect.left + h / 2, cy + h / 5};
        p[3] = {rect.right, cy + h / 5};
        p[4] = {rect.right, cy - h / 5};
        p[5] = {rect.left + h / 2, cy - h / 5};
        p[6] = {rect.left + h / 2, rect.top};
        break;
    case 3: // right
        p[0] = {rect.right, cy};
        p[1] = {rect.right - h / 2, rect.bottom};
        p[2] = {rect.right - h / 2, cy + h / 5};
        p[3] = {rect.left, cy + h / 5};
        p[4] = {rect.left, cy - h / 5};
        p[5] = {rect.right - h / 2, cy - h / 5};
        p[6] = {rect.right - h / 2, rect.top};
        break;
    default: // up
        p[0] = {cx, rect.top};
        p[1] = {rect.right, rect.top + w / 2};
        p[2] = {cx + w / 5, rect.top + w / 2};
        p[3] = {cx + w / 5, rect.bottom};
        p[4] = {cx - w / 5, rect.bottom};
        p[5] = {cx - w / 5, rect.top + w / 2};
        p[6] = {rect.left, rect.top + w / 2};
        break;
    }
    CBrush red(0x0000FF);
    SavedDC saved(dc);
    dc->SelectObject(&red);
    // The outline is closed as a path so it can be stroked and filled in one call.
    dc->BeginPath();
    dc->MoveTo(p[0].x, p[0].y);
    dc->PolylineTo(p + 1, 6);
    dc->CloseFigure();
    dc->EndPath();
    dc->StrokeAndFillPath();
}

// --- Tags ---

CRect CGraphMaster::DrawLabelTag(CDC* dc, const CString& text, int x, int y, int sx, int sy, COLORREF fill,
                                 COLORREF textColor, float f, BOOL leftAligned)
{
    CBrush brush(fill);
    // The pen width is f truncated, and the corners are 12 units.
    CPen pen(PS_SOLID, static_cast<int>(f), kOutline);
    return PaintTag(dc, text, x, y, sx, sy, f, leftAligned, &brush, pen, 12, textColor);
}

CRect CGraphMaster::DrawOutlinedTag(CDC* dc, const CString& text, int x, int y, int sx, int sy, COLORREF color,
                                    float f)
{
    CPen pen(PS_SOLID, 1, color);
    // The tag is hollow, with a 1 px pen and 15-unit corners; the text takes the outline colour.
    return PaintTag(dc, text, x, y, sx, sy, f, FALSE, nullptr, pen, 15, color);
}

CRect CGraphMaster::DrawTitleTag(CDC* dc, const CString& text, const CRect& rect, int sx, int sy, COLORREF fill,
                                 COLORREF textColor, float f)
{
    CFont font;
    flowdraw::MakeMenuFont(font, -static_cast<int>(11 * f));
    CBrush brush(fill);
    CPen pen(PS_SOLID, static_cast<int>(f), kOutline);
    SavedDC saved(dc);
    dc->SelectObject(&font);
    const int t = dc->GetTextExtent(text).cx;
    const int half = static_cast<int>(5 * f + t / 2.0);
    const int m = static_cast<int>(t / 2.0 / f + 5);
    const CRect scaled = ScaledRect(rect, sx, sy, f);
    CRect pixels = scaled, tag = rect;
    // A rect narrower than the text box gets a tag centred on its middle at text width. Otherwise
    // the tag starts at the rect's left and reaches at least text width. The returned rect is in
    // workspace units.
    if (scaled.Width() < 2 * half)
    {
        const int cx = scaled.CenterPoint().x, wx = rect.CenterPoint().x;
        pixels.left = cx - half;
        pixels.right = cx + half;
        tag.left = wx - m;
        tag.right = wx + m;
    }
    else
    {
        pixels.right = std::max<LONG>(scaled.right, scaled.left + 2 * half);
        tag.right = std::max<LONG>(rect.right, rect.left + 2 * m);
    }
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    dc->RoundRect(pixels, CPoint(Scaled(15, f), Scaled(15, f)));
    flowdraw::DrawCentredLine(dc, text, pixels, textColor);
    return tag;
}

void CGraphMaster::DrawFilledFrame(CDC* dc, const CRect& rect, int sx, int sy, COLORREF fill, COLORREF pen, float f)
{
    CBrush brush(fill);
    // The outline width is 1.5f truncated.
    CPen outline(PS_SOLID, static_cast<int>(1.5 * f), pen);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&outline);
    dc->RoundRect(ScaledRect(rect, sx, sy, f), CPoint(Scaled(15, f), Scaled(15, f)));
}

void CGraphMaster::DrawFrameCaption(CDC* dc, const CString& text, const CRect& rect, int sx, int sy, COLORREF color,
                                    float f)
{
    CFont font;
    flowdraw::MakeMenuFont(font, -static_cast<int>(11 * f));
    SavedDC saved(dc);
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(color);
    CRect area = ScaledRect(rect, sx, sy, f);
    // The text is centred and wrapped inside the scaled rect.
    dc->DrawText(text, &area, DT_CENTER | DT_WORDBREAK);
}

void CGraphMaster::DrawGroupHalo(CDC* dc, const CRect& rect, int sx, int sy, COLORREF fill, int margin, float f)
{
    CRect halo = ScaledRect(rect, sx, sy, f);
    // The 20-unit base and the margin are scaled separately, then added.
    const int grow = Scaled(20, f) + Scaled(margin, f);
    halo.InflateRect(grow, grow);
    CBrush brush(fill);
    CPen pen(PS_DOT, 1, kOutline);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    dc->RoundRect(halo, CPoint(Scaled(18, f), Scaled(18, f)));
}

void CGraphMaster::DrawOpenGroupOutline(CDC* dc, const CRect& rect, int sx, int sy, float f)
{
    CRect outline = ScaledRect(rect, sx, sy, f);
    // The dotted outline sits 27 scaled units outside the group rect, with no fill.
    outline.InflateRect(Scaled(27, f), Scaled(27, f));
    CPen pen(PS_DOT, 1, 0x404040);
    SavedDC saved(dc);
    dc->SelectStockObject(NULL_BRUSH);
    dc->SelectObject(&pen);
    dc->RoundRect(outline, CPoint(Scaled(15, f), Scaled(15, f)));
}
