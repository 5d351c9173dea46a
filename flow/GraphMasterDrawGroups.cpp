// Group drawing: plain frames, Black Boxes, Device Boxes, mask pins and links,
// circuit boards, and the frame and title rectangles the mouse tests.

#include "flow/BezierArrow.h"
#include "flow/DrawTools.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"

#include <algorithm>
#include <functional>

using flowdraw::kOutline;
using flowdraw::BoxOf;
using flowdraw::MeetsView;
using flowdraw::SavedDC;
using flowdraw::Scaled;
using flowdraw::ScaledRect;
using flowdraw::StrictlyInside;

namespace
{

// A colour blended with white: 85 % colour, 15 % white.
COLORREF Whitened(COLORREF c)
{
    // The integer mix rounds to the nearest value, so 0 becomes (0 + 38250 + 500) / 1000 = 38, 100
    // becomes 123750 / 1000 = 123, and 255 stays 255.
    auto mix = [](int v) { return static_cast<BYTE>((850 * v + 150 * 255 + 500) / 1000); };
    return RGB(mix(GetRValue(c)), mix(GetGValue(c)), mix(GetBValue(c)));
}

// The previous key is folded back in through two shifted copies, so the result depends on the
// order of the calls; DrawCircuit relies on this when it builds its cache key from the nodes in
// m_Nodes order.
void HashIn(size_t& key, size_t value)
{
    key ^= value + 0x9E3779B97F4A7C15ull + (key << 6) + (key >> 2);
}
} // namespace

// While a group is open, only that group is drawn. The frame, title and board are drawn only when
// the widened frame meets the view. Links and members are handled afterwards on every call, each
// with its own view test.
void CGraphMaster::DrawGroup(CDC* dc, CGraphGroup* group, int sx, int sy, const CRect& visible, float f)
{
    const int g = group->m_nID;
    if (m_nOpenGroup && g != m_nOpenGroup)
        return;
    // This is cleared on every group draw so that DrawCircuitNode draws the status of only the
    // first flagged board member.
    m_bCircuitStatusDrawn = 0;
    CRect extent;
    GetGroupRect(g, extent);
    const bool minimized = group->m_bMinimized != 0;
    const bool device = !minimized && group->m_bDevice;
    // A minimized group shrinks to 50 x 20 at the extent's top-left. For example, left 100 and top
    // 200 give 100,200,150,220, and after the inflate below the frame is 80,180,170,240.
    if (minimized)
        extent = CRect(extent.left, extent.top, extent.left + 50, extent.top + 20);
    // m_rcFrame keeps the frame in unscaled coordinates for later use by DrawMaskPin, DrawMaskLink
    // and DrawBlackBoxError.
    group->m_rcFrame = extent;
    group->m_rcFrame.InflateRect(20, 20);

    const bool current = g == m_nCurrentGroup;
    COLORREF tag = group->GetColor(current ? TRUE : FALSE);
    COLORREF fill;
    if (minimized)
    {
        fill = current ? 0x373737 : 0x2D2D2D;
    }
    else if (device)
    {
        // For a Device Box the fill comes from the group's own solid colour, and the tag colour
        // set above is replaced.
        fill = current ? Whitened(group->m_clrSolid) : group->m_clrSolid;
        tag = current ? 0xB4A8A7 : 0xA09493;
    }
    else if (group->m_bHasMask)
    {
        fill = current ? 0x9C8E89 : 0x938580;
    }
    else
    {
        fill = current ? 0xAB9D98 : 0x978984;
    }

    // The view test is widened to match what DrawGroupFrame draws outside m_rcFrame. It reaches 8
    // below for a minimized box, and 16 above otherwise, because the title tag sits 8 above a top
    // that was already raised by 8.
    CRect reach = group->m_rcFrame;
    if (minimized)
        reach.bottom += 8;
    else
        reach.top -= 16;
    if (MeetsView(reach, sx, sy, visible))
    {
        // In the closed view each group gets its frame or face plate. In the open view the open
        // group gets a title tag and an outline instead.
        if (!m_nOpenGroup)
        {
            if (current && (device || minimized))
                DrawGroupHalo(dc, extent, sx, sy, 0x92847F, 5, f);
            // A face plate bitmap replaces the frame and is stretched over the scaled m_rcFrame.
            // The title rect is emptied, so it gives no title area to test.
            if (device && group->m_bmpFacePlate.IsValid())
            {
                if (!current)
                    DrawGroupHalo(dc, extent, sx, sy, 0x564843, 5, f);
                const CRect plate = ScaledRect(group->m_rcFrame, sx, sy, f);
                group->m_bmpFacePlate.Draw(dc, plate.left, plate.top, plate.Width(), plate.Height());
                CBrush frame(kOutline);
                dc->FrameRect(plate, &frame);
                group->m_rcTitle.SetRectEmpty();
            }
            else
            {
                // A device is passed titleShown FALSE, so DrawGroupFrame returns an empty title
                // rect for it.
                group->m_rcTitle = DrawGroupFrame(dc, extent, sx, sy, f, group->GetName(), fill, tag,
                                                  minimized ? TRUE : FALSE, device ? FALSE : TRUE, group->m_bHasMask);
            }
            if (group->m_bHasMask)
                DrawMaskPin(dc, group, sx, sy, f);
        }
        else
        {
            // The tag is placed in the visible rect's own coordinates with zero offsets, so it
            // stays on the top 20 units of the view whatever the scroll position.
            DrawTitleTag(dc, group->GetName(), CRect(visible.left, visible.top, visible.right, visible.top + 20), 0, 0,
                         tag, 0x000000, f);
            DrawOpenGroupOutline(dc, extent, sx, sy, f);
        }
        // Only plain groups get a circuit board. When closed they show a placeholder frame. When
        // open, m_rcCircuit is stored for BeginMoveNode and the real circuit is drawn.
        if (!minimized && !device)
        {
            CRect board;
            const int n = CountCircuitNodes(g, board);
            if (n > 0)
            {
                board.InflateRect(4, 4);
                if (!m_nOpenGroup)
                {
                    DrawFilledFrame(dc, board, sx, sy, 0x807673, 0x6D6065, f);
                    DrawFrameCaption(dc, u"Locked Circuit", board, sx, sy, 0xAB9D98, f);
                }
                else
                {
                    m_rcCircuit = board;
                    if (MeetsView(board, sx, sy, visible))
                        DrawCircuit(dc, group, board, sx, sy, f);
                }
            }
            // The tag text and colour depend on whether the board has any nodes. Its rect is
            // stored in m_rcCircuitTag, which BeginMoveNode tests before calling
            // RunCircuitCommand.
            if (m_nOpenGroup && m_bOpenGroupWasDevice)
                m_rcCircuitTag = DrawLabelTag(dc, n == 0 ? u"Make Circuit" : u"Pull Circuit", extent.left - 15,
                                              extent.bottom + 25, sx, sy, n == 0 ? 0x527797 : 0x628465, 0x202020, f,
                                              TRUE);
        }
    }

    // This call sits outside the reach test because a mask link can enter the view while the group
    // frame is outside it; DrawMaskLink checks visibility itself.
    if (!m_nOpenGroup && group->m_bHasMask)
        DrawMaskLink(dc, sx, sy, f, group, visible);

    // An input id of 0 means no input, so it is not looked up.
    auto isMember = [&](int id) {
        const CGraphNode* node = id ? FindNode(id) : nullptr;
        return node && node->m_nGroup == g;
    };
    // All links are drawn before any member node, so the nodes cover the link ends. Non-members
    // that take input from this group get their incoming links drawn here too, but only in the
    // closed view of an expanded group.
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup == g)
            DrawNodeLinks(dc, sx, sy, f, node, minimized, device, group->m_bHasMask, visible, m_nOpenGroup);
        else if (!m_nOpenGroup && !minimized && (isMember(node->m_nInput1) || isMember(node->m_nInput2)))
            DrawNodeLinks(dc, sx, sy, f, node, minimized, device, group->m_bHasMask, visible, 0);
    }

    // A minimized box shows a single Err badge however many members have a status, and of its
    // members it draws only the bridge pins. An expanded group culls its members against the view.
    bool errorShown = false;
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != g)
            continue;
        if (minimized)
        {
            if (node->m_nStatus && !errorShown)
            {
                DrawBlackBoxError(dc, group->m_rcFrame, sx, sy, f);
                errorShown = true;
            }
            if (node->m_bBridgePin)
                node->Draw(dc, sx, sy, m_nSelectedID, f);
        }
        else if (MeetsView(BoxOf(node), sx, sy, visible))
        {
            DrawNodeWithBadges(dc, node, sx, sy, f);
        }
    }
}

// The frame is the extent plus 20, raised 8 more when not minimized, and its top is kept at 8 or
// lower down. For a device it moves down 8 more, but never above 16; for example a top of 12
// becomes 4, is clamped to 8, and for a device becomes 16. The function returns the rect that
// title hit tests use.
CRect CGraphMaster::DrawGroupFrame(CDC* dc, const CRect& extent, int sx, int sy, float f, const CString& name,
                                   COLORREF fill, COLORREF tagColor, BOOL minimized, BOOL titleShown, BOOL hasMask)
{
    CRect r = extent;
    r.InflateRect(20, 20);
    if (!minimized)
        r.top -= 8;
    r.top = std::max<LONG>(r.top, 8);
    const bool device = !minimized && !titleShown;
    if (device)
        r.top = std::max<LONG>(r.top + 8, 16);
    const CRect scaled = ScaledRect(r, sx, sy, f);
    {
        CBrush brush(fill);
        CPen pen(minimized ? PS_SOLID : PS_DOT, minimized ? Scaled(2.5, f) : 1, kOutline);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->RoundRect(scaled, CPoint(Scaled(15, f), Scaled(15, f)));
    }
    if (minimized)
    {
        if (m_bmpLibrary.IsValid())
        {
            // The icon is fitted to the box height minus a top and bottom margin, and its width
            // keeps the bitmap's proportions. For example, h = 50 with a 32 x 16 bitmap gives w =
            // 50 * 32 / 16 = 100. The ph check prevents a division by zero.
            const int h = scaled.Height() - Scaled(10, f);
            const int pw = Scaled(m_bmpLibrary.GetWidth(), f), ph = Scaled(m_bmpLibrary.GetHeight(), f);
            const int w = ph > 0 ? h * pw / ph : 0;
            if (w > 0 && h > 0)
                m_bmpLibrary.Draw(dc, scaled.CenterPoint().x - w / 2, scaled.top + Scaled(5, f), w, h);
        }
        // The mask pin takes the bottom edge, the name moves to the top.
        return DrawLabelTag(dc, name, r.CenterPoint().x, hasMask ? r.top : r.bottom, sx, sy, tagColor, 0x000000, f,
                            FALSE);
    }
    if (device)
        return CRect();
    return DrawTitleTag(dc, name, CRect(r.left, r.top - 8, r.right, r.top + 8), sx, sy, tagColor, 0x000000, f);
}

// The pin sits at the bottom centre of m_rcFrame. Only states 1 and 2 add a coloured tag: a short
// one at the bottom-right corner of a minimized box, or a longer one 50 units right of the pin.
void CGraphMaster::DrawMaskPin(CDC* dc, CGraphGroup* group, int sx, int sy, float f)
{
    const CRect& frame = group->m_rcFrame;
    const CPoint pin(frame.left + frame.Width() / 2, frame.bottom);
    const bool minimized = group->m_bMinimized != 0;
    if (!group->m_bDevice || minimized)
    {
        CBrush band(0x303030);
        SavedDC saved(dc);
        dc->SelectObject(&band);
        dc->SelectStockObject(NULL_PEN);
        // The rounded rect rounds all four corners of the 20-unit band. The plain rectangle then
        // covers its upper 9 units, which squares the upper corners.
        dc->RoundRect(ScaledRect(CRect(frame.left, frame.bottom - 20, frame.right, frame.bottom), sx, sy, f),
                      CPoint(Scaled(15, f), Scaled(15, f)));
        dc->Rectangle(ScaledRect(CRect(frame.left, frame.bottom - 20, frame.right, frame.bottom - 11), sx, sy, f));
    }
    const CRect circle = CGraphNode::SocketRect(pin, sx, sy, f);
    {
        CBrush brush(0x828282);
        CPen pen(PS_SOLID, Scaled(2.5, f), kOutline);
        CFont font;
        flowdraw::MakeMenuFont(font, -Scaled(10, f));
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->Ellipse(circle);
        CRect caption = circle;
        caption.InflateRect(Scaled(20, f), Scaled(8, f));
        caption.OffsetRect(0, -Scaled(12, f));
        dc->SelectObject(&font);
        flowdraw::DrawCentredLine(dc, u"Mask", caption, 0xBEBEBE);
    }
    const int state = group->m_nMaskState;
    if (state != 1 && state != 2)
        return;
    const COLORREF tag = state == 1 ? 0x1237BC : 0x0886BC;
    if (minimized)
        DrawLabelTag(dc, u"Mask", frame.right, frame.bottom, sx, sy, tag, 0xFFFFFF, f, FALSE);
    else
        DrawLabelTag(dc, state == 1 ? u"Mask Error" : u"Mask Warning", pin.x + 50, pin.y, sx, sy, tag, 0xFFFFFF, f,
                     FALSE);
}

// If the group has no mask source id, or the node is not found, nothing is drawn. Both ends
// include the scroll offset before the visibility test, and the link is drawn when at least one
// end lies strictly inside the visible rect.
void CGraphMaster::DrawMaskLink(CDC* dc, int sx, int sy, float f, CGraphGroup* group, const CRect& visible)
{
    CGraphNode* source = group->m_nMaskSource ? FindNode(group->m_nMaskSource) : nullptr;
    if (!source)
        return;
    const CRect& frame = group->m_rcFrame;
    const CPoint from = source->GetOutputSocketPos() + CPoint(sx, sy);
    const CPoint to = CPoint(frame.left + frame.Width() / 2, frame.bottom) + CPoint(sx, sy);
    if (!StrictlyInside(from, visible) && !StrictlyInside(to, visible))
        return;
    BezierArrow arrow;
    arrow.m_fHeadWidth = 7.0f;
    arrow.DrawLink(dc, from.x, from.y, to.x, to.y, 0x101010, f, 1.5f, 1, 1);
}

void CGraphMaster::DrawBlackBoxError(CDC* dc, const CRect& frame, int sx, int sy, float f)
{
    const CRect scaled = ScaledRect(frame, sx, sy, f);
    const int cx = scaled.CenterPoint().x;
    // The badge is 24 units wide, centred on the frame's top edge, and extends 8 units above and 8
    // below that edge.
    const CRect badge(cx - Scaled(12, f), scaled.top - Scaled(8, f), cx + Scaled(12, f), scaled.top + Scaled(8, f));
    CBrush brush(0x0000FF);
    CPen pen(PS_SOLID, static_cast<int>(f), kOutline);
    CFont font;
    flowdraw::MakeMenuFont(font, -Scaled(11, f), FW_BOLD);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    dc->SelectObject(&font);
    dc->RoundRect(badge, CPoint(Scaled(12, f), Scaled(12, f)));
    flowdraw::DrawCentredLine(dc, u"Err", badge, 0xFFFFFF);
}

// The result is the union of the boxes of members that are on the circuit and are not UI objects,
// and the return value is their count. With none, the rect stays empty and 0 is returned; the
// first box seeds the rect.
int CGraphMaster::CountCircuitNodes(int groupId, CRect& rect) const
{
    rect.SetRectEmpty();
    int n = 0;
    for (const CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != groupId || !node->m_bOnCircuit || node->IsUIObject())
            continue;
        const CRect box = BoxOf(node);
        if (n == 0)
            rect = box;
        else
            rect.UnionRect(&rect, &box);
        ++n;
    }
    return n;
}

// A cached bitmap of the board is reused while the key is unchanged. On a miss, the board is
// drawn, then every member's input lines, then every member's output lines so outputs lie on top,
// and finally the scaled area is copied back into the cache.
void CGraphMaster::DrawCircuit(CDC* dc, CGraphGroup* group, const CRect& rect, int sx, int sy, float f)
{
    CRect frame = rect;
    frame.InflateRect(2, 2);
    DrawFilledFrame(dc, frame, sx, sy, 0x597472, 0x4D4142, f);
    const CRect scaled = ScaledRect(rect, sx, sy, f);

    // The cached picture shows the board as it was: it goes when the members,
    // their links or their status change, or the board is drawn at another size.
    size_t key = std::hash<float>()(f);
    // Width and height are packed into one value before hashing; for example, 300 x 200 gives (300
    // << 16) ^ 200.
    HashIn(key, static_cast<size_t>(scaled.Width()) << 16 ^ static_cast<size_t>(scaled.Height()));
    // Only members with m_bOnCircuit enter the key. A change in any one's id, status, inputs or
    // position therefore drops the cache.
    for (const CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != group->m_nID || !node->m_bOnCircuit)
            continue;
        HashIn(key, static_cast<size_t>(node->m_nID));
        HashIn(key, static_cast<size_t>(node->m_nStatus));
        HashIn(key, static_cast<size_t>(node->m_nInput1) << 20 ^ static_cast<size_t>(node->m_nInput2));
        HashIn(key, static_cast<size_t>(node->m_nX) << 20 ^ static_cast<size_t>(node->m_nY));
    }
    if (key != group->m_nCircuitKey)
    {
        group->m_bmpCircuit.DropCache();
        group->m_nCircuitKey = key;
    }
    // On a cache hit, DrawCircuitNode is not called, so any status appears only as part of the
    // cached picture.
    if (group->m_bmpCircuit.DrawCached(dc, scaled.left, scaled.top))
        return;
    DrawCircuitBoard(dc, rect, sx, sy, f);
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup == group->m_nID)
            DrawCircuitNode(dc, node, sx, sy, f, TRUE, FALSE);
    }
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup == group->m_nID)
            DrawCircuitNode(dc, node, sx, sy, f, FALSE, TRUE);
    }
    group->m_bmpCircuit.EnableCache();
    group->m_bmpCircuit.CacheFromDC(dc, scaled.left, scaled.top, scaled.Width(), scaled.Height());
}

void CGraphMaster::DrawCircuitBoard(CDC* dc, const CRect& rect, int sx, int sy, float f)
{
    CRect scaled = ScaledRect(rect, sx, sy, f);
    CBrush brush(0x333F22);
    // The pen width stays 4 at every zoom, while the corner radius and the font scale with f.
    CPen pen(PS_SOLID, 4, kOutline);
    CFont font;
    flowdraw::MakeMenuFont(font, -Scaled(11, f), FW_BOLD);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    dc->RoundRect(scaled, CPoint(Scaled(15, f), Scaled(15, f)));
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(0x487773);
    dc->DrawText(u"Circuit", &scaled, DT_CENTER | DT_TOP | DT_SINGLELINE);
}

// The flags choose which pass lines DrawPassLines draws. Nodes that are hidden in a device or off
// the board are skipped. A status is drawn only for the first flagged node after DrawGroup cleared
// m_bCircuitStatusDrawn.
void CGraphMaster::DrawCircuitNode(CDC* dc, CGraphNode* node, int sx, int sy, float f, BOOL inputs, BOOL outputs)
{
    if (node->m_bHiddenInDevice || !node->m_bOnCircuit)
        return;
    node->DrawPassLines(dc, sx, sy, f, inputs, outputs);
    if (node->m_nStatus && !m_bCircuitStatusDrawn)
    {
        node->DrawStatus(dc, sx, sy, f);
        m_bCircuitStatusDrawn = 1;
    }
}
