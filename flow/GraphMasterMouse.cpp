// Pressing, dragging and releasing the mouse on the workspace, and the hit
// tests behind them. Points are workspace units.
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "platform/ui/Input.h"

#include <algorithm>

namespace
{
// Hit tests share one int for node ids and mask pins: a pin comes back as kPinBase plus its group
// id, so group 7 reads as 1000007, and IsPinCode tells the two apart.
constexpr int kPinBase = 1000000;
constexpr int kPinLast = 1499999;

bool IsPinCode(int code)
{
    // The strict lower bound means kPinBase itself is not a pin code; group ids start above zero.
    return code > kPinBase && code <= kPinLast;
}

bool KeyHeld(int vk)
{
    // GetKeyState sets the high bit, which makes the SHORT negative, while the key is down.
    return GetKeyState(vk) < 0;
}

// Lower bound first, the upper bound winning.
int ClampSpan(int v, int low, int high)
{
    // When low exceeds high the result is high: ClampSpan(5, 10, 8) first raises 5 to 10, then
    // lowers it to 8.
    v = std::max(v, low);
    return std::min(v, high);
}
} // namespace

bool CGraphMaster::IsOutsideOpenGroup(const CGraphNode* node) const
{
    // With no open group nothing is outside. The node must be non-null, since it is dereferenced
    // only when a group is open.
    return m_nOpenGroup && node->m_nGroup != m_nOpenGroup;
}

// When the selected object passes the test at this point, only the selected object may report a
// hit and every other object gets 0, so an object lying under the selection cannot take the press.
int CGraphMaster::SelectedHasPriority(CGraphNode* node, CPoint point, int (CGraphNode::*test)(CPoint))
{
    CGraphNode* selected = GetSelectedNode();
    if (selected && (selected->*test)(point))
        return node == selected ? (selected->*test)(point) : 0;
    return (node->*test)(point);
}

int CGraphMaster::HitTestBox(CGraphNode* node, CPoint point)
{
    return SelectedHasPriority(node, point, &CGraphNode::HitTest);
}

int CGraphMaster::HitTestOutput(CGraphNode* node, CPoint point)
{
    // The selected object's box covers whatever lies under it.
    CGraphNode* selected = GetSelectedNode();
    if (selected && selected != node && selected->HitTest(point))
        return 0;
    return SelectedHasPriority(node, point, &CGraphNode::HitTestOutputSocket);
}

int CGraphMaster::HitTestInput(CGraphNode* node, CPoint point)
{
    CGraphNode* selected = GetSelectedNode();
    if (selected && selected != node && selected->HitTest(point))
        return 0;
    return SelectedHasPriority(node, point, &CGraphNode::HitTestInputSocket);
}

int CGraphMaster::HitTestNode(CPoint point)
{
    // Scans back to front, so later entries in m_Nodes win over earlier ones where boxes overlap;
    // 0 means no object is under the point.
    for (INT_PTR i = m_Nodes.GetSize() - 1; i >= 0; --i)
    {
        if (m_Nodes[i] && m_Nodes[i]->HitTest(point))
            return m_Nodes[i]->m_nID;
    }
    return 0;
}

int CGraphMaster::HitTestMaskPins(CPoint point, bool needSource) const
{
    // Mask pins answer only at top level. needSource restricts the test to groups that already
    // have a mask source, which is what a drag starting from a pin needs.
    if (m_nOpenGroup)
        return 0;
    for (const CGraphGroup* group : m_Groups)
    {
        if (group && group->HitTestMaskPin(point) && (!needSource || group->m_nMaskSource))
            return kPinBase + group->m_nID;
    }
    return 0;
}

int CGraphMaster::FindDropTarget(CPoint point)
{
    for (INT_PTR i = m_Nodes.GetSize() - 1; i >= 0; --i)
    {
        if (m_Nodes[i] && m_Nodes[i]->HitTestDropTarget(point))
            return m_Nodes[i]->m_nID;
    }
    // Objects are tested before pins, so an object lying over a pin takes the drop.
    return HitTestMaskPins(point, false);
}

int CGraphMaster::HitTestGroupMember(int group, CPoint point)
{
    for (INT_PTR i = m_Nodes.GetSize() - 1; i >= 0; --i)
    {
        CGraphNode* node = m_Nodes[i];
        // Members hidden inside a black box cannot be hit, even though they still belong to the
        // group.
        if (node && node->m_nGroup == group && !node->m_bInBlackBox && node->HitTest(point))
            return node->m_nID;
    }
    return HitTestMaskPins(point, false);
}

int CGraphMaster::FindFirstGroupMember(int group) const
{
    for (CGraphNode* node : m_Nodes)
    {
        if (node && node->m_nGroup == group)
            return node->m_nID;
    }
    return 0;
}

int CGraphMaster::FindFirstMultiSelected() const
{
    for (CGraphNode* node : m_Nodes)
    {
        if (node && node->m_bMultiSelected)
            return node->m_nID;
    }
    return 0;
}

int CGraphMaster::HitTestSockets(CPoint point)
{
    for (INT_PTR i = m_Nodes.GetSize() - 1; i >= 0; --i)
    {
        CGraphNode* node = m_Nodes[i];
        if (!node || IsOutsideOpenGroup(node))
            continue;
        if (node->HitTestOutputSocket(point))
            return node->m_nID;
        // An input socket counts only when it is linked. Inside an open group, a link whose source
        // lies outside the group ends the whole search with 0 rather than trying objects further
        // down.
        if (const int n = node->HitTestInputSocket(point); n && node->GetInputId(n))
        {
            const CGraphNode* source = FindNode(node->GetInputId(n));
            if (m_nOpenGroup && (!source || source->m_nGroup != m_nOpenGroup))
                return 0;
            return node->m_nID;
        }
    }
    return HitTestMaskPins(point, true);
}

void CGraphMaster::ResetDragState()
{
    // m_nLastMovedID is deliberately left alone, so the next drag can still merge with the
    // previous move into one undo step.
    m_bCheckpointOnUp = 0;
    m_nMovedOnPress = 0;
    m_nMovingID = 0;
    m_bSearchMark = 0;
    m_bButtonDown = 0;
    m_ptAnchor = CPoint(0, 0);
    m_bLinkDrag = 0;
    m_nLinkSource = 0;
    m_nLinkTarget = 0;
    m_nDragMode = 0;
    m_ptBandCorner = CPoint(0, 0);
}

void CGraphMaster::StartLinkDrag(CGraphNode* source, CPoint end, int mode)
{
    m_nLinkSource = source->m_nID;
    // The line always starts at the source's output socket. The mode records how the drag began: 3
    // from an output socket, 2 from a torn-off link.
    m_ptLinkStart = source->GetOutputSocketPos();
    m_ptLinkEnd = end;
    m_bLinkDrag = 1;
    m_nDragMode = mode;
}

void CGraphMaster::StartTornLink(CGraphNode* source, int group, CPoint point)
{
    // The old link is already gone when this runs, so a checkpoint is taken on release even if the
    // line is dropped nowhere.
    m_bCheckpointOnUp = 1;
    m_bChanged = 1;
    m_nSelectedID = source->m_nID;
    m_nCurrentGroup = group;
    StartLinkDrag(source, point, 2);
}

void CGraphMaster::RunCircuitCommand()
{
    const CGraphGroup* open = FindGroup(m_nOpenGroup);
    // Toggles: inside an open circuit group it pulls the objects off the board, otherwise it
    // builds one.
    if (open && open->m_bCircuit)
        PullFromCircuitBoard();
    else
        MakeCircuitBoard();
}

int CGraphMaster::AnswerQuestion(CPoint point, bool onlyGroupJoin)
{
    if (!m_MiniBox.IsShown())
        return 0;
    const int question = m_MiniBox.HitTest(point);
    // Only questions 1, 2 and 4 consume the click; with onlyGroupJoin only question 1 does. Any
    // other click falls through as a normal press.
    const bool consumed = onlyGroupJoin ? question == 1 : (question == 1 || question == 2 || question == 4);
    if (!consumed)
        return 0;
    const int tag1 = m_MiniBox.GetTag1(), tag2 = m_MiniBox.GetTag2();
    CGraphNode* object = FindNode(tag1);
    // Only answer 2 changes anything, but every consumed click still selects tag1 and returns 1.
    if (m_MiniBox.GetAnswer() == 2)
    {
        if (question == 1 && object && GroupExists(tag2))
            object->m_nGroup = tag2;
        else if (question == 2 && object)
        {
            object->m_nGroup = 0;
            // Taking the object out may leave its group without members, so empty groups are
            // removed right away.
            RemoveEmptyGroups();
        }
        else if (question == 4 && object)
        {
            if (CGraphNode* target = FindNode(tag2))
            {
                object->m_nInput1 = tag2;
                const int count = target->m_Params.GetCount();
                // The choice spans 0 to count - 1 and is clamped at 0, so a target without
                // parameters still gets a valid 0..0 range.
                object->RedefineParameter(0, target->GetParamSignature(), 0, 0, std::max(count - 1, 0),
                                          TYPE_ONEOFMANY);
                SyncControls(tag2);
            }
        }
    }
    m_nSelectedID = tag1;
    return 1;
}

void CGraphMaster::PressOnBox(CGraphNode* node, CPoint point, CWnd* view, int current)
{
    const int before = m_nSelectedID;
    node->SetViewWnd(view);
    node->OnMouseDown(point);
    // Stores where inside the box the press landed, so the box keeps its grab point while dragged:
    // box at (100, 50) and press at (130, 60) give an anchor of (30, 10).
    m_ptAnchor = CPoint(point.x - node->m_nX, point.y - node->m_nY);
    m_nSelectedID = node->m_nID;
    m_nCurrentGroup = node->m_nGroup;
    m_nDragMode = 1;
    // Objects shown in a device get every later mouse move forwarded (mode 7). A dummy object that
    // belongs to a group drags the whole group instead (mode 6), with an absolute anchor.
    if (node->m_bShownInDevice)
    {
        m_nDragMode = 7;
        if (node->m_bDummy && node->m_nGroup)
        {
            m_nDragMode = 6;
            m_ptAnchor = point;
        }
        return;
    }
    // A plain press only selects; Shift or Ctrl is needed to mark objects or to change group
    // membership.
    if (!KeyHeld(VK_SHIFT) && !KeyHeld(VK_CONTROL))
        return;
    // The group question concerns the group current before the press.
    if (!current || m_nOpenGroup)
    {
        // Shift or Ctrl on an already marked object unmarks it.
        if (node->m_bMultiSelected)
        {
            node->m_bMultiSelected = 0;
            return;
        }
        CRect marked;
        const int number = GetMultiSelectionRect(marked);
        CGraphNode* previous = before != node->m_nID ? FindNode(before) : nullptr;
        // When exactly one object is marked and a different object was selected before, the two
        // are marked 1 and 2; otherwise the pressed object is marked with the returned number.
        if (number == 1 && previous)
        {
            previous->m_bMultiSelected = 1;
            node->m_bMultiSelected = 2;
        }
        else
            node->m_bMultiSelected = number;
        return;
    }
    // A modifier press while a group is current at top level asks about membership instead of
    // marking. Adding is not offered while the current group is minimized.
    m_nCurrentGroup = current;
    if (node->m_nGroup == current)
        m_MiniBox.Ask(u"Remove Object from the Group?", u"No", u"Yes", node->m_nX, node->m_nY, node->m_nID, current,
                      2);
    else if (node->m_nGroup == 0 && !IsCurrentGroupMinimized())
        m_MiniBox.Ask(u"Add object to Group?", u"No", u"Yes", node->m_nX, node->m_nY, node->m_nID, current, 1);
}

// Checks run in this order: a pending question, empty space inside the current group (group drag),
// the selection tag (moving the marked objects), objects back to front, then empty workspace.
int CGraphMaster::OnLButtonDown(CPoint point, CWnd* view)
{
    ResetDragState();
    if (AnswerQuestion(point, false))
        return m_nSelectedID;
    if (m_nOpenGroup)
        m_nCurrentGroup = m_nOpenGroup;
    const int currentBefore = m_nCurrentGroup;
    // A press inside the current group's area that hits none of its members drags the whole group,
    // and the first member's id is returned because nothing is selected.
    if (m_nCurrentGroup && HitTestGroup(point) == m_nCurrentGroup && !HitTestGroupMember(m_nCurrentGroup, point))
    {
        m_nDragMode = 6;
        m_nSelectedID = 0;
        m_bButtonDown = 1;
        m_ptAnchor = point;
        return FindFirstGroupMember(m_nCurrentGroup);
    }
    if (m_rcSelectionTag.PtInRect(point))
    {
        m_nDragMode = 5;
        m_nSelectedID = FindFirstMultiSelected();
        m_bButtonDown = 1;
        m_ptAnchor = point;
        return m_nSelectedID;
    }
    // The loop stops as soon as a press sets a drag mode, so only the topmost object under the
    // point is handled.
    for (INT_PTR i = m_Nodes.GetSize() - 1; i >= 0 && m_nDragMode == 0; --i)
    {
        CGraphNode* node = m_Nodes[i];
        if (!node || IsOutsideOpenGroup(node))
            continue;
        if (HitTestOutput(node, point))
        {
            m_nSelectedID = node->m_nID;
            m_nCurrentGroup = node->m_nGroup;
            StartLinkDrag(node, node->GetOutputSocketPos(), 3);
            break;
        }
        if (const int n = HitTestInput(node, point))
        {
            CGraphNode* source = FindNode(node->GetInputId(n));
            if (!source)
                break; // an unlinked input: the press goes on as on empty workspace
            // A link coming from outside the open group cannot be torn off here, and the press is
            // ignored entirely.
            if (m_nOpenGroup && source->m_nGroup != m_nOpenGroup)
                return m_nSelectedID;
            MarkControlUnlinked(node);
            // The input is cleared before the drag starts, so the torn line follows the pointer
            // from its source and is either reconnected on release or stays removed.
            node->SetInputId(0, n);
            StartTornLink(source, source->m_nGroup, point);
            break;
        }
        if (HitTestBox(node, point))
            PressOnBox(node, point, view, currentBefore);
    }
    if (m_nDragMode == 0)
        PressOnEmpty(point);
    // A negative mode marks a press that was fully handled without a drag, such as the circuit
    // tag.
    if (m_nDragMode < 0)
    {
        m_nDragMode = 0;
        return m_nSelectedID;
    }
    // For the group, band and marked-object modes the anchor becomes the absolute press point. Box
    // modes keep the offset that PressOnBox stored.
    if (m_nDragMode == 4 || m_nDragMode == 5 || m_nDragMode == 6)
    {
        m_bButtonDown = 1;
        m_ptAnchor = point;
    }
    else if (m_nDragMode != 0)
        m_bButtonDown = 1;
    if (m_nOpenGroup)
        m_nCurrentGroup = m_nOpenGroup;
    return m_nDragMode == 6 && !m_nSelectedID ? FindFirstGroupMember(m_nCurrentGroup) : m_nSelectedID;
}

void CGraphMaster::PressOnEmpty(CPoint point)
{
    // Inside an open group, a press on the circuit area moves the circuit (mode 8) and a press on
    // the circuit tag runs the circuit command. At top level, a mask pin with a source tears that
    // link off, and a press on a group drags the group.
    if (m_nOpenGroup)
    {
        if (m_rcCircuit.PtInRect(point))
        {
            m_nDragMode = 8;
            m_nCurrentGroup = m_nOpenGroup;
            m_ptAnchor = point;
            return;
        }
        if (m_rcCircuitTag.PtInRect(point))
        {
            RunCircuitCommand();
            m_nDragMode = -1; // handled; no drag
            return;
        }
    }
    else
    {
        const int target = FindDropTarget(point);
        if (IsPinCode(target))
        {
            CGraphGroup* group = FindGroup(target - kPinBase);
            CGraphNode* source = group ? FindNode(group->m_nMaskSource) : nullptr;
            if (source)
            {
                group->m_nMaskSource = 0;
                StartTornLink(source, group->m_nID, point);
                return;
            }
        }
        if (const int group = HitTestGroup(point))
        {
            m_nDragMode = 6;
            m_nCurrentGroup = group;
            m_nSelectedID = 0;
            return;
        }
    }
    // Anything else starts a rubber band (mode 4) and leaves the current group. With nothing
    // selected, the main image becomes the selection.
    m_nDragMode = 4;
    m_ptBandCorner = point;
    m_rcBand.SetRectEmpty();
    m_nCurrentGroup = 0;
    if (!m_nSelectedID)
        m_nSelectedID = m_nMainImageID;
}

int CGraphMaster::OnRButtonDown(CPoint point)
{
    // Runs a full left press so selection and pending questions behave the same, then cancels any
    // drag it began, so a right click only selects.
    OnLButtonDown(point, nullptr);
    m_bButtonDown = 0;
    m_ptAnchor = CPoint(0, 0);
    m_ptBandCorner = CPoint(0, 0);
    m_bLinkDrag = 0;
    m_nDragMode = 0;
    return m_nSelectedID;
}

void CGraphMaster::MoveMultiSelection(int dx, int dy)
{
    CRect marked;
    // Moving needs at least two marked objects. The step is cut so the marked rectangle stays at
    // left >= 10 and top >= 38: a left of 15 with dx = -20 becomes dx = -5.
    if (GetMultiSelectionRect(marked) <= 1)
        return;
    if (marked.left + dx < 10)
        dx = 10 - marked.left;
    if (marked.top + dy < 38)
        dy = 38 - marked.top;
    for (CGraphNode* node : m_Nodes)
    {
        if (node && node->m_bMultiSelected)
            MoveClamped(node, dx, dy);
    }
}

void CGraphMaster::MoveClamped(CGraphNode* node, int dx, int dy)
{
    // x stays within [10, 2990 - width]. The bottom check runs after the top check, so for an
    // object taller than 1962 - 38 the bottom limit wins.
    node->m_nX = ClampSpan(node->m_nX + dx, 10, 2990 - node->m_nWidth);
    node->m_nY = std::max(node->m_nY + dy, 38);
    if (node->m_nY + node->m_nHeight > 1962)
        node->m_nY = 1962 - node->m_nHeight;
}

void CGraphMaster::MoveCircuit(int dx, int dy)
{
    for (CGraphNode* node : m_Nodes)
    {
        // Only circuit objects of the current group move; with no current group nothing moves.
        if (node && m_nCurrentGroup && node->m_nGroup == m_nCurrentGroup && node->m_bOnCircuit)
            MoveClamped(node, dx, dy);
    }
}

void CGraphMaster::DragLinkEnd(CPoint point)
{
    // Cleared on every move, so only the input socket currently under the pointer counts as the
    // target.
    m_nLinkTarget = 0;
    m_ptLinkEnd = point;
    const int h = FindDropTarget(point);
    if (IsPinCode(h))
    {
        if (const CGraphGroup* group = FindGroup(h - kPinBase))
        {
            m_ptLinkEnd = group->GetMaskPinPos();
            // The flag is reset at the start of each OnMouseDrag, so it holds only while the
            // pointer stays on a pin.
            m_bLinkToMaskPin = 1;
        }
        return;
    }
    CGraphNode* target = h ? FindNode(h) : nullptr;
    if (!target || h == m_nLinkSource || !IsAtCurrentLevel(target))
        return;
    const int input = target->GetDropInput(point);
    // The line end snaps to input 1 or 2, but only input 2 records the target object in
    // m_nLinkTarget.
    if (input == 1 || input == 2)
    {
        m_ptLinkEnd = target->GetInputSocketPos(input);
        if (input == 2)
            m_nLinkTarget = h;
    }
}

// Repeated drags of one object are one undo step: the first takes a checkpoint and
// each further one renews it, as long as no other step came between.
void CGraphMaster::HistoryChanged()
{
    m_nLastMovedID = 0;
}

int CGraphMaster::OnMouseDrag(CPoint point, UINT flags)
{
    m_bLinkToMaskPin = 0;
    m_nMovingID = 0;
    if (!m_bButtonDown)
        return m_nSelectedID;
    // Dragging a different object than the last one moved breaks the merge chain and requests a
    // fresh checkpoint on release.
    if (m_nSelectedID != m_nLastMovedID)
    {
        if (m_bUndoMoves)
            m_bCheckpointOnUp = 1;
        m_nLastMovedID = 0;
    }
    // In modes 5, 6 and 8 the anchor follows the pointer, so the delta is the step since the last
    // event. In mode 4 it stays at the press point.
    const CPoint delta(point.x - m_ptAnchor.x, point.y - m_ptAnchor.y);
    switch (m_nDragMode)
    {
    case 5:
    case 6:
        if (m_bUndoMoves)
            m_bCheckpointOnUp = 1;
        if (m_nDragMode == 5)
            MoveMultiSelection(delta.x, delta.y);
        else
            MoveCurrentGroup(delta.x, delta.y);
        m_ptAnchor = point;
        return 0;
    case 8:
        MoveCircuit(delta.x, delta.y);
        m_ptAnchor = point;
        return 0;
    case 4:
        m_ptBandCorner = point;
        // The rectangle is normalized, so dragging up or to the left still yields a positive-size
        // band.
        m_rcBand.SetRect(std::min(m_ptAnchor.x, point.x), std::min(m_ptAnchor.y, point.y),
                         std::max(m_ptAnchor.x, point.x), std::max(m_ptAnchor.y, point.y));
        return 0;
    case 7:
    {
        CGraphNode* node = GetSelectedNode();
        if (!node || IsOutsideOpenGroup(node))
            return 0;
        node->OnMouseMove(point);
        (void)flags;
        return m_nSelectedID;
    }
    case 1:
    case 2:
    case 3:
    {
        CGraphNode* node = GetSelectedNode();
        if (!node || IsOutsideOpenGroup(node))
            return 0;
        // Only plain box drags (mode 1) join the merge chain that FinishRelease uses to renew
        // instead of adding undo steps.
        if (m_nDragMode == 1 && m_bUndoMoves)
            m_nLastMovedID = m_nMovedOnPress = m_nSelectedID;
        if (m_bLinkDrag)
            DragLinkEnd(point);
        else if (!node->OnMouseMove(point))
        {
            node->m_nX = ClampSpan(point.x - m_ptAnchor.x, 10, 2990 - node->m_nWidth);
            node->m_nY = ClampSpan(point.y - m_ptAnchor.y, 10, 1990 - node->m_nHeight);
        }
        return m_nSelectedID;
    }
    default:
        return m_nSelectedID;
    }
}

void CGraphMaster::DropLink(CPoint point)
{
    const int t = FindDropTarget(point);
    // A drop on a pin makes the dragged source that group's mask source.
    if (IsPinCode(t))
    {
        if (CGraphGroup* group = FindGroup(t - kPinBase))
        {
            group->m_nMaskSource = m_nLinkSource;
            m_bChanged = 1;
            m_bCheckpointOnUp = 1;
        }
        return;
    }
    CGraphNode* target = t ? FindNode(t) : nullptr;
    if (!target || IsOutsideOpenGroup(target))
        return;
    const int input = target->GetDropInput(point);
    // Only inputs 1 and 2 connect. A drop elsewhere on an object still selects it and marks the
    // flow changed, but requests no checkpoint.
    if (input == 1 || input == 2)
    {
        Connect(m_nLinkSource, t, input);
        m_bCheckpointOnUp = 1;
    }
    m_nSelectedID = t;
    m_bChanged = 1;
}

int CGraphMaster::OnLButtonUp(CPoint point)
{
    CGraphNode* node = GetSelectedNode();
    if (m_bButtonDown && node && IsAtCurrentLevel(node))
    {
        if (m_bLinkDrag)
        {
            const int t = FindDropTarget(point);
            const CGraphNode* target = t && !IsPinCode(t) ? FindNode(t) : nullptr;
            // A drop onto an object outside the open group ends the drag without connecting or
            // selecting anything.
            if (target && IsOutsideOpenGroup(target))
            {
                FinishRelease();
                return m_nSelectedID;
            }
            DropLink(point);
        }
        else if (node->OnMouseUp(point))
        {
            SyncControls(node->m_nID);
            if (!node->m_bDummy)
                m_bChanged = 1;
        }
    }
    FinishRelease();
    return m_nSelectedID;
}

void CGraphMaster::FinishRelease()
{
    const int moved = m_nMovedOnPress;
    // A checkpoint is taken when one was requested or when a box other than the last moved one was
    // dragged. Dragging A gives a checkpoint, dragging A again renews it, and dragging B then
    // gives a new one.
    if (m_bCheckpointOnUp || (moved && m_nLastMovedID != moved))
    {
        Checkpoint();
        m_nLastMovedID = moved;
    }
    else if (moved)
    {
        RenewCheckpoint();
    }
    m_bCheckpointOnUp = 0;
    m_nMovedOnPress = 0;
    // The band must be evaluated before the mode is cleared, because EndRubberBand is chosen by
    // mode 4.
    if (m_nDragMode == 4)
        EndRubberBand();
    m_nDragMode = 0;
    m_bButtonDown = 0;
    m_bLinkDrag = 0;
}

void CGraphMaster::EndRubberBand()
{
    int marked = 0;
    for (CGraphNode* node : m_Nodes)
    {
        if (!node || node->m_bInBlackBox || node->m_bHiddenInDevice)
            continue;
        // An object is inside when its center lies in the band, so a box partly covered can still
        // be marked.
        const bool inside = m_rcBand.PtInRect(node->GetCenter()) != 0;
        if (m_nOpenGroup)
        {
            if (node->m_nGroup == m_nOpenGroup && inside)
                node->m_bMultiSelected = ++marked;
        }
        else if (inside && node->m_nGroup == 0 && !node->m_bOnCircuit)
            node->m_bMultiSelected = ++marked;
        else
            node->m_bMultiSelected = 0;
    }
    if (!marked)
        ClearMultiSelection();
    m_rcBand.SetRectEmpty();
}

int CGraphMaster::OnLButtonDblClk(CPoint point)
{
    // Returns 1 when the selected object handled the double click, 2 inside an open group, 3 after
    // making a group current, and otherwise the selected id.
    if (CGraphNode* node = GetSelectedNode(); node && node->OnDoubleClick(point))
        return 1;
    if (m_nOpenGroup)
        return 2;
    if (const int group = HitTestGroup(point))
    {
        m_nCurrentGroup = group;
        m_nSelectedID = 0;
        return 3;
    }
    return m_nSelectedID;
}

int CGraphMaster::OnMouseWheel(CPoint point, int delta)
{
    // Scans front to back, unlike the hit tests above, and only binding controls that report a
    // change count.
    for (CGraphNode* node : m_Nodes)
    {
        if (node && node->HitTest(point) && node->IsBindingControl() && node->OnMouseWheel(point, delta))
        {
            m_bChanged = 1;
            return node->m_nID;
        }
    }
    return 0;
}
