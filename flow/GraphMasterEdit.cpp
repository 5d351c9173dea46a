// Editing a flow: placing, inserting, deleting and resetting objects, finding the
// link under a box and making room beside placed objects.
#include "flow/BezierArrow.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "platform/ui/MessageBox.h"

#include <algorithm>

namespace
{
// These bounds keep placed objects between 10 and 2990 minus their width horizontally, and below
// 1990 minus their height vertically.
constexpr int kRight = 2990, kBottom = 1990, kMargin = 10;

int ClampLeft(int x, int width)
{
    // The min is taken last, so the right limit wins when both limits apply. For example, x = 2900
    // with width 200 gives min(2900, 2790) = 2790.
    return std::min(std::max(x, kMargin), kRight - width);
}

// The box a link is looked for under: a low bridge pin is widened by 10 and
// heightened by 15 on each side.
CRect LinkSearchBox(const CGraphNode* node, int x, int y)
{
    CRect box(x, y, x + node->m_nWidth, y + node->m_nHeight);
    if (node->m_bBridgePin && node->m_nHeight < 30)
        box.InflateRect(10, 15);
    // InsertIntoLinkAt and MoveNodeDrag both search for links under this box.
    return box;
}

bool OverlapsVertically(const CGraphNode* node, int y, int h)
{
    // This is a half-open overlap test, so touching edges do not count. For example, a node at y
    // 100 with height 50 does not overlap a band starting at 150.
    return y < node->m_nY + node->m_nHeight && node->m_nY < y + h;
}
} // namespace

// Inside an open group, only its members count. Outside, nodes hidden in a device are excluded,
// and so are Black Box members unless they are bridge pins.
bool CGraphMaster::IsAtCurrentLevel(const CGraphNode* node) const
{
    if (m_nOpenGroup)
        return node->m_nGroup == m_nOpenGroup;
    return !node->m_bHiddenInDevice && !(node->m_bInBlackBox && !node->m_bBridgePin);
}

int CGraphMaster::ClampX(int x, int width, int margin)
{
    // The margin is applied first and the right limit second, so the right limit wins. For
    // example, x = 2950, width 100 and margin 10 give 3000 - 10 - 100 = 2890.
    x = std::max(x, margin);
    if (x + width > 3000 - margin)
        x = 3000 - margin - width;
    return x;
}

int CGraphMaster::ClampY(int y, int height, int margin)
{
    y = std::max(y, margin);
    if (y + height > 2000 - margin)
        y = 2000 - margin - height;
    return y;
}

// A node's band runs from 80 above its top to 10 below its bottom, and every node whose band
// contains y overwrites x. The result is 50 past the last such node in m_Nodes order, which is not
// necessarily the rightmost one, or 290 when there is none.
int CGraphMaster::GetRowEndX(int y) const
{
    int x = 290;
    for (const CGraphNode* node : m_Nodes)
    {
        if (y > node->m_nY - 80 && y < node->m_nY + node->m_nHeight + 10)
            x = node->m_nX + node->m_nWidth + 50;
    }
    return x;
}

// A new node goes either after the selection, taking over the selection's consumer link, or in
// front of the Output, taking the Output's place and input. The function returns the new id, or 0
// if creation fails.
int CGraphMaster::InsertNodeAfterSelection(int type, CWnd* view, const CRect& client)
{
    CGraphNode* node = CreateNode(type, 1);
    if (!node)
        return 0;
    node->SetViewWnd(view);
    // Plugins get a gap of 100 instead of 50 in the room made for them.
    const int gap = type == NODE_PLUGIN ? 100 : 50;

    CGraphNode* selected = GetSelectedNode();
    // Selecting the Output counts as no selection, so the node is inserted in front of the Output.
    const bool afterSelection = selected && selected->m_nID != m_nOutputID;
    CGraphNode* anchor = afterSelection ? selected : FindNode(m_nOutputID);
    int x = 100, y = 100, source = 0, target = 0, targetInput = 1;
    if (afterSelection)
    {
        x = std::max(kMargin, anchor->m_nX + anchor->m_nWidth + 50);
        // This check adds the anchor's width rather than the new node's width to x.
        if (anchor->m_nWidth + x > kRight)
            x = kRight - anchor->m_nWidth;
        y = std::min(std::max(anchor->m_nY, kMargin), kBottom - anchor->m_nHeight);
        // The third argument receives the consumer's input number. With no consumer, the target
        // stays 0 and the input is reset to 1.
        if (CGraphNode* consumer = GetConsumer(anchor->m_nID, 0, &targetInput))
            target = consumer->m_nID;
        else
            targetInput = 1;
        source = anchor->m_nID;
        // If the node would pass the client's right edge, it wraps to a row 140 lower and starts
        // where that row's objects end.
        if (client.right < node->m_nWidth + x + 10)
        {
            y += 140;
            x = GetRowEndX(y);
        }
        ShiftNodesRight(x, y, node->m_nWidth + gap, node->m_nHeight + 30);
    }
    else if (anchor)
    {
        x = std::max(kMargin, anchor->m_nX);
        if (anchor->m_nWidth + x > kRight)
            x = kRight - anchor->m_nWidth;
        y = std::min(std::max(anchor->m_nY, kMargin), kBottom - anchor->m_nHeight);
        source = anchor->m_nInput1;
        target = anchor->m_nID;
        anchor->m_nX = x + node->m_nWidth + gap;
        anchor->m_nY = y;
        if (client.right < anchor->m_nWidth + anchor->m_nX + 10)
        {
            anchor->m_nX = GetRowEndX(y + 140);
            anchor->m_nY = y + 140;
        }
    }
    PlaceNewNode(node, x, y);
    // The source link is made only for a positive source, but the link to the target is requested
    // even when the target is 0.
    if (source > 0)
        Connect(source, node->m_nID, 1);
    Connect(node->m_nID, target, targetInput);
    return node->m_nID;
}

void CGraphMaster::PlaceNewNode(CGraphNode* node, int x, int y)
{
    node->m_nX = x;
    node->m_nY = y;
    // New nodes are appended, and BeginMoveNode scans from the end, so the newest node is
    // hit-tested first.
    m_Nodes.Add(node);
    m_nSelectedID = node->m_nID;
    if (m_nOpenGroup)
        node->m_nGroup = m_nOpenGroup;
}

void CGraphMaster::ShiftNodesRight(int x, int y, int w, int h)
{
    ShiftNodesRightExcept(x, y, w, h, 0);
}

// The first pass checks whether any node at the current level (excluding the given group, where 0
// excludes none) overlaps the rect; if none does, nothing moves. The second pass shifts every such
// node in the row band whose right edge passes x. For example, with x = 500 and w = 200, a node at
// 600 moves to 800.
void CGraphMaster::ShiftNodesRightExcept(int x, int y, int w, int h, int group)
{
    const CRect rect(x, y, x + w, y + h);
    bool overlap = false;
    for (const CGraphNode* node : m_Nodes)
    {
        const CRect box(node->m_nX, node->m_nY, node->m_nX + node->m_nWidth, node->m_nY + node->m_nHeight);
        if (IsAtCurrentLevel(node) && (!group || node->m_nGroup != group) && box.left < rect.right &&
            rect.left < box.right && box.top < rect.bottom && rect.top < box.bottom)
            overlap = true;
    }
    if (!overlap)
        return;
    for (CGraphNode* node : m_Nodes)
    {
        if (IsAtCurrentLevel(node) && (!group || node->m_nGroup != group) && OverlapsVertically(node, y, h) &&
            node->m_nX + node->m_nWidth > x)
            node->m_nX = ClampLeft(node->m_nX + w, node->m_nWidth);
    }
}

// Three passes run over the other current-level nodes in the band from y to y+h, each skipping the
// placed node's source when crowding or shifting. A node whose left edge lies strictly inside the
// span from x to x+w marks the row as crowded. If it is crowded, everything right of x shifts by
// w. Finally, x is pushed past any node that straddles x with its centre in the band.
void CGraphMaster::MakeRoomForNode(int id, int& x, int& y, int& w, int& h)
{
    CGraphNode* placed = FindNode(id);
    if (!placed)
        return;
    const int source = placed->m_nInput1;
    auto others = [&](auto&& visit) {
        for (CGraphNode* node : m_Nodes)
        {
            if (node != placed && IsAtCurrentLevel(node) && OverlapsVertically(node, y, h))
                visit(node);
        }
    };
    bool crowded = false;
    others([&](CGraphNode* node) {
        if (x < node->m_nX && node->m_nX < x + w && node->m_nID != source)
            crowded = true;
    });
    if (crowded)
    {
        others([&](CGraphNode* node) {
            if (node->m_nX > x && node->m_nID != source)
                node->m_nX = ClampLeft(node->m_nX + w, node->m_nWidth);
        });
    }
    int d = 0;
    others([&](CGraphNode* node) {
        const int centre = node->m_nY + node->m_nHeight / 2;
        if (node->m_nX < x && x < node->m_nX + node->m_nWidth && y < centre && centre < y + h)
            d = std::max(d, node->m_nX + node->m_nWidth - x);
    });
    // For example, with x = 400, w = 130, a placed width of 100, and a node from 300 to 450, d =
    // 50 and x becomes 400 + 50 + 30 = 480.
    if (d > 0)
        x = ClampLeft(x + std::min(w, d) + (w - placed->m_nWidth), placed->m_nWidth);
}

// Candidates must lie strictly left of the object, be ungrouped, not be bindings or bridge pins,
// and have outputs. On a tie the first is kept. Squares are computed in long long so they cannot
// overflow int; a distance of 100 allows a bestSquare up to 10000.
int CGraphMaster::FindNearestSource(int id, int distance) const
{
    const CGraphNode* object = FindNode(id);
    if (!object)
        return 0;
    const CPoint centre = object->GetCenter();
    int best = 0;
    long long bestSquare = 0;
    for (const CGraphNode* node : m_Nodes)
    {
        if (node == object || !IsAtCurrentLevel(node) || node->m_nGroup || node->m_bBinding || node->m_bBridgePin ||
            node->m_nOutputs <= 0 || node->GetCenter().x >= centre.x)
            continue;
        const long long dx = node->GetCenter().x - centre.x, dy = node->GetCenter().y - centre.y;
        const long long square = dx * dx + dy * dy;
        if (!best || square < bestSquare)
        {
            best = node->m_nID;
            bestSquare = square;
        }
    }
    return best && bestSquare <= static_cast<long long>(distance) * distance ? best : 0;
}

// The outputs are cleared first, so they read 0 when nothing is hit. Inputs 1 and 2 of each shown
// node are tried, and the first hit in m_Nodes order is returned. When a group is open, only links
// from its members count. In the closed view, links inside one group are skipped.
int CGraphMaster::FindLinkAt(const CRect& rect, int& source, int& target, int& input)
{
    source = target = input = 0;
    BezierArrow arrow;
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_bHiddenInDevice || (node->m_bInBlackBox && !node->m_bBridgePin))
            continue;
        const int inputs = std::min(node->m_nInputs, 2);
        for (int n = 1; n <= inputs; ++n)
        {
            CGraphNode* from = FindNode(node->GetInputId(n));
            if (!from || (m_nOpenGroup && from->m_nGroup != m_nOpenGroup))
                continue;
            if (!m_nOpenGroup && from->m_nGroup && from->m_nGroup == node->m_nGroup)
                continue;
            const CPoint out = from->GetOutputSocketPos();
            const CPoint in = node->GetInputSocketPos(n);
            // A second input whose socket is at or below the node's bottom is tested as entering
            // from below.
            const int bottomEntry = n == 2 && in.y >= node->m_nY + node->m_nHeight;
            if (arrow.HitTestLink(out.x, out.y, in.x, in.y, rect, bottomEntry))
            {
                source = from->m_nID;
                target = node->m_nID;
                input = n;
                return 1;
            }
        }
    }
    return 0;
}

// The node is spliced between the found link's source and target at its current position. The
// function returns 0 when no link lies under it.
int CGraphMaster::InsertIntoLinkAt(int id)
{
    CGraphNode* node = FindNode(id);
    if (!node)
        return 0;
    int source = 0, target = 0, input = 0;
    if (!FindLinkAt(LinkSearchBox(node, node->m_nX, node->m_nY), source, target, input))
        return 0;
    Connect(source, id, 1);
    Connect(id, target, input);
    return 1;
}

void CGraphMaster::PlaceImportedOnLink(int group, int last, int entry, int exit)
{
    CGraphNode* lastNode = FindNode(last);
    CRect rect;
    // When the group is missing or has an empty rect, the last node's box is used instead.
    if (!GetGroupRect(group, rect) || rect.IsRectEmpty())
    {
        rect.SetRectEmpty();
        if (lastNode)
            rect = CRect(lastNode->m_nX, lastNode->m_nY, lastNode->m_nX + lastNode->m_nWidth,
                         lastNode->m_nY + lastNode->m_nHeight);
    }
    int source = 0, consumer = 0, input = 0;
    if (!rect.IsRectEmpty() && FindLinkAt(rect, source, consumer, input))
    {
        Connect(source, entry, 1);
        Connect(exit, consumer, input);
    }
    // Without a group, room is made around the last node with a 30-unit margin, and only its x is
    // taken back. With a group, other nodes are shifted out from under the group's rect, and the
    // group's own members are left in place.
    if (!GroupExists(group))
    {
        if (lastNode)
        {
            int x = lastNode->m_nX, y = lastNode->m_nY;
            int w = lastNode->m_nWidth + 30, h = lastNode->m_nHeight + 30;
            MakeRoomForNode(last, x, y, w, h);
            lastNode->m_nX = x;
        }
    }
    else if (!rect.IsRectEmpty())
        ShiftNodesRightExcept(rect.left, rect.top, rect.Width(), rect.Height(), group);
}

// A bridge pin or pass-through is first followed to its consumer, so the binding behind it is the
// one marked as having no link.
void CGraphMaster::MarkControlUnlinked(CGraphNode* node)
{
    if (node && (node->m_bBridgePin || node->m_bPassThrough))
        node = GetConsumer(node->m_nID, 0);
    if (node && node->m_bBinding)
        node->RedefineParameter(0, u"No Link", 0, 0, 0, TYPE_ONEOFMANY);
}

int CGraphMaster::DeleteNode(int id)
{
    // The Output, the Main Image and id 0 are never deleted.
    if (id == 0 || id == m_nOutputID || id == m_nMainImageID)
        return 0;
    Stop();
    for (CGraphGroup* group : m_Groups)
    {
        // Any mask that used this node as its source loses it.
        if (group->m_bHasMask == 1 && group->m_nMaskSource == id)
            group->m_nMaskSource = 0;
    }
    INT_PTR index = -1;
    for (INT_PTR i = 0; i < m_Nodes.GetSize(); ++i)
    {
        if (m_Nodes[i]->m_nID == id)
            index = i;
    }
    if (index < 0)
        return 0;
    CGraphNode* node = m_Nodes[index];
    // This is computed before any link is cleared. It is true when the node was a non-dummy,
    // non-binding object with outputs and all of its inputs filled.
    int changed = !node->m_bDummy && !node->m_bBinding && node->m_nOutputs > 0 &&
                  (node->m_nInputs < 1 || node->m_nInput1) && (node->m_nInputs < 2 || node->m_nInput2);
    int consumerInput = 0;
    // Before the references are cleared, the node's first input is connected to the node's
    // consumer on the same input number, so the chain stays joined.
    if (node->m_nInput1)
    {
        if (CGraphNode* consumer = GetConsumer(id, 0, &consumerInput))
            Connect(node->m_nInput1, consumer->m_nID, consumerInput);
    }
    for (CGraphNode* other : m_Nodes)
    {
        if (other->m_nInput1 == id)
        {
            MarkControlUnlinked(other);
            other->m_nInput1 = 0;
            changed = 1;
        }
        if (other->m_nInput2 == id)
        {
            other->m_nInput2 = 0;
            changed = 1;
        }
    }
    // The node is removed from m_Nodes first and deleted only after the loops that use its fields.
    m_Nodes.RemoveAt(index);
    if (node->m_nType == NODE_VFBOXPARAMS)
    {
        for (CGraphNode* other : m_Nodes)
            other->ClearPublishedFlags();
    }
    if (changed)
        m_bChanged = 1;
    delete node;
    // If the deleted node was selected, the selection falls back to the Output.
    if (m_nSelectedID == id)
        m_nSelectedID = m_nOutputID;
    return id;
}

namespace
{
CGraphNode* FirstMultiSelected(const CArray<CGraphNode*, CGraphNode*>& nodes)
{
    for (CGraphNode* node : nodes)
    {
        if (node->m_bMultiSelected)
            return node;
    }
    return nullptr;
}
} // namespace

// There are three paths: the current group with all its members, a multi-selection, or the single
// selection. The first two ask for confirmation first. The return value is the last DeleteNode
// result.
int CGraphMaster::DeleteSelection(int selectedOnly)
{
    Stop();
    const INT_PTR count = m_Nodes.GetSize();
    int result = 0;
    if (m_nCurrentGroup && !selectedOnly && !m_nOpenGroup)
    {
        const int groupId = m_nCurrentGroup;
        CString text = u"Group Delete\nDo you want to delete the selected group ";
        if (CGraphGroup* group = FindGroup(groupId))
            text += CString(u"'") + group->GetName() + CString(u"' ");
        text += u"with all its objects?";
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        // outside is the first non-member whose first input comes from the group, that is, the
        // group's consumer.
        int outside = 0;
        for (const CGraphNode* node : m_Nodes)
        {
            const CGraphNode* from = FindNode(node->m_nInput1);
            if (node->m_nGroup != groupId && from && from->m_nGroup == groupId)
            {
                outside = node->m_nID;
                break;
            }
        }
        int bridge = 0;
        // The starting count bounds the loop. Each pass deletes one member, and the Main Image and
        // the Output are never picked, so the loop cannot repeat on them.
        for (INT_PTR i = 0; i < count; ++i)
        {
            // The Main Image and the Output are refused; the members after them still go.
            CGraphNode* member = nullptr;
            for (CGraphNode* node : m_Nodes)
            {
                if (node->m_nGroup == groupId && node->m_nID != m_nMainImageID && node->m_nID != m_nOutputID)
                {
                    member = node;
                    break;
                }
            }
            if (!member)
                break;
            const CGraphNode* from = FindNode(member->m_nInput1);
            // bridge ends up as the last member input that comes from outside the group. After the
            // deletion, it is joined to outside on input 1 so the chain runs around the removed
            // group.
            if (member->m_nInput1 && (!from || from->m_nGroup != groupId))
                bridge = member->m_nInput1;
            member->m_bMultiSelected = 0;
            result = DeleteNode(member->m_nID);
        }
        DeleteGroupRecord(groupId);
        m_nCurrentGroup = 0;
        RemoveEmptyGroups();
        RemoveDuplicateGroup();
        if (bridge && outside)
            Connect(bridge, outside, 1);
        return result;
    }
    if (!selectedOnly && FirstMultiSelected(m_Nodes))
    {
        if (AfxMessageBox(u"Multiple Selection Delete\nDo you want to delete multiple objects in the selection ?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        // Clearing the flag before deleting means a refused node is not found again.
        for (INT_PTR i = 0; i < count; ++i)
        {
            CGraphNode* node = FirstMultiSelected(m_Nodes);
            if (!node)
                break;
            node->m_bMultiSelected = 0;
            result = DeleteNode(node->m_nID);
        }
        RemoveEmptyGroups();
        RemoveDuplicateGroup();
        return result;
    }
    result = DeleteNode(m_nSelectedID);
    RemoveEmptyGroups();
    RemoveDuplicateGroup();
    return result;
}

// The default parameters come from a temporary node of the same type, created with 0 as the second
// argument and deleted afterwards.
int CGraphMaster::ResetNode(int id)
{
    if (id == 0 || id == m_nOutputID || id == m_nMainImageID)
        return 0;
    Stop();
    CGraphNode* node = FindNode(id);
    if (!node)
        return 0;
    CGraphNode* fresh = CreateNode(node->m_nType, 0);
    if (!fresh)
        return 0;
    node->m_Params.Copy(fresh->m_Params);
    node->ClearPublishedFlags();
    delete fresh;
    m_bChanged = 1;
    return id;
}

int CGraphMaster::ResetSelection()
{
    Stop();
    if (FirstMultiSelected(m_Nodes))
    {
        if (AfxMessageBox(u"Multiple Selection Reset\nDo you want to Reset all objects in the selection ?",
                          MB_YESNO | MB_ICONQUESTION) != IDYES)
            return 0;
        int result = 0;
        for (INT_PTR i = 0; i < m_Nodes.GetSize(); ++i)
        {
            CGraphNode* node = FirstMultiSelected(m_Nodes);
            if (!node)
                break;
            node->m_bMultiSelected = 0;
            result = ResetNode(node->m_nID);
        }
        return result;
    }
    // A single reset returns 1 even when ResetNode refused or failed.
    if (m_nSelectedID && m_nSelectedID != m_nOutputID && m_nSelectedID != m_nMainImageID)
    {
        ResetNode(m_nSelectedID);
        return 1;
    }
    return 0;
}

int CGraphMaster::AddImageNode(LPCTSTR file, int x, int y)
{
    // The changed flag is set before creation, so it stays set even when creation fails.
    m_bChanged = 1;
    CGraphNode* node = CreateNode(NODE_INPUT, 1);
    if (!node)
        return 0;
    // Parameter record 1 receives the file name, or an empty string when file is null.
    if (GraphParameterItem* item = node->GetParamRecord(1))
        item->strLabel = file ? file : u"";
    node->m_nX = x;
    node->m_nY = y;
    m_Nodes.Add(node);
    m_nSelectedID = node->m_nID;
    return node->m_nID;
}

// The Main Image is replaced in place, keeping its id and position. Parameter 0 carries over as 1
// only when it was at its maximum, and parameter 1 is truncated to int. If no Main Image is found,
// the fresh node is deleted.
void CGraphMaster::RecreateMainImage()
{
    CGraphNode* fresh = CreateNode(NODE_MAINIMAGE, 1);
    if (!fresh)
        return;
    for (INT_PTR i = 0; i < m_Nodes.GetSize(); ++i)
    {
        CGraphNode* old = m_Nodes[i];
        if (old->m_nID != m_nMainImageID)
            continue;
        const GraphParameterItem* on = old->GetParamRecord(0);
        fresh->SetParamValue(0, on && on->dValue == on->dMax ? 1 : 0);
        fresh->SetParamValue(1, static_cast<int>(old->GetParamValue(1)));
        fresh->m_nID = m_nMainImageID;
        fresh->m_nX = old->m_nX;
        fresh->m_nY = old->m_nY;
        m_Nodes[i] = fresh;
        delete old;
        return;
    }
    delete fresh;
}

// --- Move mode: an object dragged out of its chain and dropped into a link ---

int CGraphMaster::BeginMoveNode(CPoint point, CWnd* view)
{
    // A click that answers a question ends here with the current selection.
    ResetDragState();
    if (AnswerQuestion(point, true))
        return m_nSelectedID;
    if (m_nOpenGroup)
        m_nCurrentGroup = m_nOpenGroup;
    // A click inside the current group that misses all of its members starts no move.
    if (m_nCurrentGroup && HitTestGroup(point) == m_nCurrentGroup && !HitTestGroupMember(m_nCurrentGroup, point))
        return 0;
    // The scan runs from the end so the topmost node under the point wins.
    for (INT_PTR i = m_Nodes.GetSize() - 1; i >= 0; --i)
    {
        CGraphNode* node = m_Nodes[i];
        if (!node || !IsAtCurrentLevel(node) || !HitTestBox(node, point))
            continue;
        if (node->m_bShownInDevice)
            return 0;
        node->SetViewWnd(view);
        // The starting position and the pointer offset are recorded. The relink fields begin equal
        // to the old links, so a drop without movement changes nothing.
        m_ptMoveFrom = m_ptMoveTo = CPoint(node->m_nX, node->m_nY);
        m_ptAnchor = CPoint(point.x - node->m_nX, point.y - node->m_nY);
        m_nSelectedID = node->m_nID;
        m_nCurrentGroup = node->m_nGroup;
        m_nOldSource = node->GetInputId(1);
        // A one-input object answers input #1 for input #2: it has no second source.
        m_nMovingInput2 = node->m_nInputs == 2 ? node->GetInputId(2) : 0;
        int which = 0;
        const CGraphNode* consumer = GetConsumer(node->m_nID, 0, &which);
        m_nOldTarget = consumer ? consumer->m_nID : 0;
        m_nOldInput = consumer ? which : 0;
        m_nRelinkSource = m_nOldSource;
        m_nRelinkTarget = m_nOldTarget;
        m_nRelinkInput = m_nOldInput;
        m_nDragMode = 1;
        m_bButtonDown = 1;
        m_nMovingID = node->m_nID;
        return m_nSelectedID;
    }
    // When nothing is hit in an open group, a click on the circuit tag outside the board runs the
    // circuit command.
    if (m_nOpenGroup && !m_rcCircuit.PtInRect(point) && m_rcCircuitTag.PtInRect(point))
        RunCircuitCommand();
    return 0;
}

// The input number is not compared.
bool CGraphMaster::RelinkEqualsOld() const
{
    return m_nRelinkSource == m_nOldSource && m_nRelinkTarget == m_nOldTarget;
}

int CGraphMaster::MoveNodeDrag(CPoint point)
{
    m_bLinkToMaskPin = 0;
    CGraphNode* node = FindNode(m_nMovingID);
    if (!node || m_nDragMode != 1)
        return m_nSelectedID;
    // The drop position is clamped to 10 through 2990 minus the width horizontally, and 10 through
    // 1990 minus the height vertically.
    int x = std::max(point.x - m_ptAnchor.x, 10);
    x = std::min(x, 2990 - node->m_nWidth);
    int y = std::max(point.y - m_ptAnchor.y, 10);
    y = std::min(y, 1990 - node->m_nHeight);
    m_ptMoveTo = CPoint(x, y);
    // Within 15 units of the start on both axes, the node follows the pointer and keeps its old
    // links; for example, a move from 100,100 to 110,108 stays here.
    if (std::abs(x - m_ptMoveFrom.x) < 15 && std::abs(y - m_ptMoveFrom.y) < 15)
    {
        m_nRelinkSource = m_nOldSource;
        m_nRelinkTarget = m_nOldTarget;
        m_nRelinkInput = m_nOldInput;
        node->m_nX = x;
        node->m_nY = y;
        return m_nSelectedID;
    }
    // Otherwise the node stays at its start while the link search uses the drop position, which
    // m_ptMoveTo holds.
    node->m_nX = m_ptMoveFrom.x;
    node->m_nY = m_ptMoveFrom.y;
    int source = 0, target = 0, input = 0;
    if (!FindLinkAt(LinkSearchBox(node, x, y), source, target, input))
    {
        m_nRelinkSource = m_nRelinkTarget = m_nRelinkInput = 0;
        return m_nSelectedID;
    }
    // A link that comes out of the node itself is replaced by the node's own source. A target that
    // is the node itself, or any target when the node is a binding control, becomes 0.
    m_nRelinkSource = source == node->m_nID ? node->GetInputId(1) : source;
    m_nRelinkInput = input;
    m_nRelinkTarget = node->IsBindingControl() || target == node->m_nID ? 0 : target;
    return m_nSelectedID;
}

int CGraphMaster::EndMoveNode()
{
    CGraphNode* node = FindNode(m_nMovingID);
    // The drag state is cleared before any check, so every return ends the drag.
    m_nMovingID = 0;
    m_nDragMode = 0;
    m_bButtonDown = 0;
    m_bLinkDrag = 0;
    if (!node || !IsAtCurrentLevel(node))
        return 0;
    // With the copy key held, the original returns to its start. A copy is spliced into the new
    // link with its own inputs cleared.
    if (IsCopyKeyDown())
    {
        node->m_nX = m_ptMoveFrom.x;
        node->m_nY = m_ptMoveFrom.y;
        // A copy is made only when a link is under it to take it.
        if (node->m_nID == m_nMainImageID || node->m_nID == m_nOutputID || RelinkEqualsOld() || !m_nRelinkInput)
            return 0;
        CGraphNode* copy = CreateNode(node->m_nType, 1);
        if (!copy)
            return 0;
        copy->CopySettingsFrom(*node);
        PlaceNewNode(copy, m_ptMoveTo.x, m_ptMoveTo.y);
        copy->SetInputId(0, 1);
        copy->SetInputId(0, 2);
        Connect(m_nRelinkSource, copy->m_nID, 1);
        Connect(copy->m_nID, m_nRelinkTarget, m_nRelinkInput);
        Checkpoint();
        return copy->m_nID;
    }
    node->m_nX = m_ptMoveTo.x;
    node->m_nY = m_ptMoveTo.y;
    // A move onto the same source and target only moves the node.
    if (RelinkEqualsOld())
        return 0;
    const int id = node->m_nID;
    // Every input that referenced the node is cleared. The old source is then joined to the old
    // target to close the gap, except for binding controls.
    if (node->m_nOutputs > 0)
    {
        for (CGraphNode* other : m_Nodes)
        {
            for (int n = 1; other && n <= 2; ++n)
            {
                if (other->GetInputId(n) == id)
                    other->SetInputId(0, n);
            }
        }
    }
    if (!node->IsBindingControl())
        Connect(m_nOldSource, m_nOldTarget, m_nOldInput);
    // The first input is cleared before the new source is linked, and the saved second input is
    // put back for two-input nodes.
    node->SetInputId(0, 1);
    Connect(m_nRelinkSource, id, 1);
    if (node->m_nInputs == 2)
        node->SetInputId(m_nMovingInput2, 2);
    Connect(id, m_nRelinkTarget, m_nRelinkInput);
    Checkpoint();
    m_bChanged = 1;
    return id;
}
