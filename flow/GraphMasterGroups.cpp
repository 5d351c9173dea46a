// Group editing: gathering objects into a group, dissolving it, opening it for
// editing, folding it into a Black Box and moving it as a whole.
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"

#include <algorithm>
#include <vector>

namespace
{
// A bridge pin's text colour (its parameter 2), and the one it takes inside a Device Box.
constexpr int kPinColour = 0x010101;
constexpr int kDevicePinColour = 0xBFBFBF;

// Clears the Device Box and circuit-board flags, so a node that changes group does not carry
// display state from its old group.
void LeaveDeviceAndBoard(CGraphNode* node)
{
    node->m_bHiddenInDevice = 0;
    node->m_nHideSockets = 0;
    node->m_bShownInDevice = 0;
    node->m_bOnCircuit = 0;
}
} // namespace

// The new group number is one past the highest group any node carries: with nodes in groups 0, 2
// and 5 it is 6. RemoveEmptyGroups runs only after every selected node has moved, so it sees the
// final membership.
void CGraphMaster::GroupSelection()
{
    int g = 0;
    for (const CGraphNode* node : m_Nodes)
        g = std::max(g, node->m_nGroup);
    ++g;
    AddGroup(g);
    for (CGraphNode* node : m_Nodes)
    {
        // The main image and output nodes stay in their group even when selected.
        if (node->m_bMultiSelected && node->m_nID != m_nMainImageID && node->m_nID != m_nOutputID)
        {
            LeaveDeviceAndBoard(node);
            node->m_nGroup = g;
        }
    }
    ClearMultiSelection();
    m_nCurrentGroup = g;
    m_nSelectedID = 0;
    RemoveEmptyGroups();
    Checkpoint();
}

// The group id is taken before ExpandBlackBox, which acts on the current group, so members return
// to their full-size places before they leave. With no current group no node changes.
void CGraphMaster::Ungroup()
{
    const int a = m_nCurrentGroup;
    ExpandBlackBox();
    for (CGraphNode* node : m_Nodes)
    {
        if (a && node->m_nGroup == a)
        {
            LeaveDeviceAndBoard(node);
            node->m_nGroup = 0;
        }
    }
    DeleteGroupRecord(a);
    m_nCurrentGroup = 0;
    m_nOpenGroup = 0;
    RemoveEmptyGroups();
    RemoveDuplicateGroup();
}

// Deletes the record object and removes its slot. Only the first record with that id goes; an id
// with no record changes nothing.
void CGraphMaster::DeleteGroupRecord(int id)
{
    for (INT_PTR i = 0; i < m_Groups.GetSize(); ++i)
    {
        if (m_Groups[i]->m_nID == id)
        {
            delete m_Groups[i];
            m_Groups.RemoveAt(i);
            return;
        }
    }
}

// Remembers whether the group was minimized or a Device Box so LeaveGroup can restore both. The
// current group is set first because ExpandBlackBox and OpenDeviceBox act on it. The first member
// in node order becomes selected, or none if the group is empty.
void CGraphMaster::EnterGroup(int id)
{
    CGraphGroup* group = id && GroupExists(id) ? FindGroup(id) : nullptr;
    if (!group)
        return;
    m_bOpenGroupWasMinimized = group->m_bMinimized;
    m_bOpenGroupWasDevice = group->m_bDevice;
    m_nCurrentGroup = id;
    if (m_bOpenGroupWasMinimized)
        ExpandBlackBox();
    if (m_bOpenGroupWasDevice)
        OpenDeviceBox();
    m_nSelectedID = 0;
    for (const CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup == id)
        {
            m_nSelectedID = node->m_nID;
            break;
        }
    }
    ClearMultiSelection();
    m_nOpenGroup = id;
}

void CGraphMaster::LeaveGroup()
{
    // The open group becomes current again before MinimizeToBlackBox and MakeDeviceBox, which act
    // on the current group; the Device Box is rebuilt without its message.
    m_nCurrentGroup = m_nOpenGroup;
    m_nOpenGroup = 0;
    RemoveEmptyGroups();
    if (m_bOpenGroupWasMinimized)
        MinimizeToBlackBox();
    if (m_bOpenGroupWasDevice)
        MakeDeviceBox(0);
    m_bOpenGroupWasMinimized = 0;
    m_bOpenGroupWasDevice = 0;
    ClearMultiSelection();
}

// Parameter 1 mirrors the minimized flag. Each member stores its offset from the group rectangle's
// top-left and then collapses onto that corner; the rectangle is read before any node moves. An
// already minimized group returns at once, so the saved offsets are never overwritten by collapsed
// positions.
void CGraphMaster::MinimizeToBlackBox()
{
    CGraphGroup* group = GetCurrentGroup();
    if (!group || group->m_bMinimized)
        return;
    const int g = group->m_nID;
    group->m_Params.SetValue(1, 1);
    group->m_bMinimized = 1;
    CRect rect;
    GetGroupRect(g, rect);
    std::vector<CGraphNode*> inputs, outputs;
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != g)
            continue;
        node->m_bMultiSelected = 0;
        node->m_ptBlackBoxOffset = CPoint(node->m_nX - rect.left, node->m_nY - rect.top);
        node->m_bInBlackBox = 1;
        node->m_nX = rect.left;
        node->m_nY = rect.top;
        if (node->m_bBridgePin)
        {
            const CGraphNode* from = FindNode(node->m_nInput1);
            // A bridge pin fed from inside the group is an output pin; any other bridge pin,
            // including one with no source, is an input pin.
            node->m_bOutputPin = from && from->m_nGroup == g ? 1 : 0;
            (node->m_bOutputPin ? outputs : inputs).push_back(node);
        }
    }
    auto stack = [&](const std::vector<CGraphNode*>& pins, int x) {
        // Pins are spaced 30 apart around the box: one pin sits at top+5, three sit at top-25,
        // top+5 and top+35. Inputs go 30 left of the corner, outputs 40 right of it.
        int y = rect.top + (30 - static_cast<int>(pins.size()) * 30) / 2 + 5;
        for (CGraphNode* pin : pins)
        {
            pin->m_nX = x;
            pin->m_nY = y;
            y += 30;
        }
    };
    stack(inputs, rect.left - 30);
    stack(outputs, rect.left + 40);
}

// Members return to the group's current top-left plus their saved offsets, so moving the collapsed
// box moves where they land. A group that is not minimized returns before the on-screen check.
void CGraphMaster::ExpandBlackBox()
{
    const int g = m_nCurrentGroup;
    CGraphGroup* group = g && GroupExists(g) ? FindGroup(g) : nullptr;
    if (group)
    {
        if (!group->m_bMinimized)
            return;
        group->m_bMinimized = 0;
        group->m_Params.SetValue(1, 0);
        CRect rect;
        GetGroupRect(g, rect);
        for (CGraphNode* node : m_Nodes)
        {
            if (node->m_nGroup != g)
                continue;
            node->m_bMultiSelected = 0;
            node->m_bInBlackBox = 0;
            node->m_nX = rect.left + node->m_ptBlackBoxOffset.x;
            node->m_nY = rect.top + node->m_ptBlackBoxOffset.y;
        }
    }
    KeepCurrentGroupOnScreen();
}

void CGraphMaster::KeepCurrentGroupOnScreen()
{
    // The correction is passed as a negative vector; the move's own clamp turns it into the right one.
    CRect rect;
    GetGroupRect(m_nCurrentGroup, rect);
    // Example: left -20 and top 10 pass (-20, -6); MoveCurrentGroup finds both sums too small and
    // moves by (30, 28), so the group lands at left 10, top 38.
    if (rect.top < 16 || rect.left < 0)
        MoveCurrentGroup(-std::max(0, -static_cast<int>(rect.left)), -std::max(0, 16 - static_cast<int>(rect.top)));
}

// Parameter 2 mirrors the Device Box flag. Non-UI members are hidden; UI members other than bridge
// pins get socket mode 3. A bridge pin fed from inside gets mode 1, and if its first consumer is
// also inside, the whole pin is hidden; a pin whose consumer alone is inside gets mode 2.
void CGraphMaster::MakeDeviceBox(int showMessage)
{
    const int g = m_nCurrentGroup;
    CGraphGroup* group = g && GroupExists(g) ? FindGroup(g) : nullptr;
    if (!group || group->m_bDevice)
        return;
    group->m_Params.SetValue(2, 1);
    group->m_bDevice = 1;
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != g)
            continue;
        if (!node->IsUIObject())
        {
            node->m_bHiddenInDevice = 1;
            continue;
        }
        node->m_bHiddenInDevice = 0;
        node->m_nHideSockets = 0;
        node->m_bShownInDevice = 1;
        if (!node->m_bBridgePin)
        {
            node->m_nHideSockets = 3;
            continue;
        }
        const CGraphNode* from = FindNode(node->m_nInput1);
        if (from && from->m_nGroup == g)
            node->m_nHideSockets = 1;
        // Only a pin still in the default colour is recoloured, so a custom colour survives.
        if (static_cast<int>(node->GetParamValue(2)) == kPinColour)
            node->SetParamValue(2, kDevicePinColour);
        const CGraphNode* consumer = GetConsumer(node->m_nID, 0);
        if (consumer && consumer->m_nGroup == g)
        {
            if (node->m_nHideSockets == 1)
                node->m_bHiddenInDevice = 1;
            else
                node->m_nHideSockets = 2;
        }
    }
    if (showMessage)
    {
        CRect rect;
        GetGroupRect(g, rect);
        // The message is centred on the group as a 100 by 80 box.
        m_MiniBox.Ask(u"Device hides all connections and non UI objects", u"Ok", u"",
                      rect.left + (rect.Width() - 100) / 2, rect.top + (rect.Height() - 80) / 2, 0, 0, 3);
    }
}

void CGraphMaster::OpenDeviceBox()
{
    const int g = m_nCurrentGroup;
    CGraphGroup* group = g && GroupExists(g) ? FindGroup(g) : nullptr;
    if (!group || !group->m_bDevice)
        return;
    group->m_Params.SetValue(2, 0);
    group->m_bDevice = 0;
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup == g)
        {
            node->m_bHiddenInDevice = 0;
            node->m_nHideSockets = 0;
            node->m_bShownInDevice = 0;
        }
        // Pins of every Device Box get their colour back.
        if (node->m_bBridgePin && static_cast<int>(node->GetParamValue(2)) == kDevicePinColour)
            node->SetParamValue(2, kPinColour);
    }
}

// Refused while minimized. Non-UI members that are neither in a Black Box nor already on the board
// collapse onto the group's top-left. Members already on the board are skipped so their saved
// offsets stay intact.
void CGraphMaster::MakeCircuitBoard()
{
    CGraphGroup* group = GetCurrentGroup();
    if (!group || group->m_bMinimized)
        return;
    const int g = group->m_nID;
    group->m_bCircuit = 1;
    CRect rect;
    GetGroupRect(g, rect);
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != g || node->IsUIObject() || node->m_bInBlackBox || node->m_bOnCircuit)
            continue;
        node->m_bMultiSelected = 0;
        node->m_bOnCircuit = 1;
        node->m_ptCircuitOffset = CPoint(node->m_nX - rect.left, node->m_nY - rect.top);
        node->m_nX = rect.left;
        node->m_nY = rect.top;
    }
}

// A minimized group is left as it is. Only non-UI members on the board return to their offsets,
// but every member loses the on-board flag.
void CGraphMaster::PullFromCircuitBoard()
{
    const int g = m_nCurrentGroup;
    CGraphGroup* group = g && GroupExists(g) ? FindGroup(g) : nullptr;
    if (group && group->m_bMinimized)
        return;
    if (group)
    {
        group->m_bCircuit = 0;
        group->m_bmpCircuit.DropCache();
        CRect rect;
        GetGroupRect(g, rect);
        for (CGraphNode* node : m_Nodes)
        {
            if (node->m_nGroup != g)
                continue;
            if (!node->IsUIObject() && node->m_bOnCircuit)
            {
                node->m_bMultiSelected = 0;
                node->m_nX = rect.left + node->m_ptCircuitOffset.x;
                node->m_nY = rect.top + node->m_ptCircuitOffset.y;
            }
            node->m_bOnCircuit = 0;
        }
    }
    KeepCurrentGroupOnScreen();
}

void CGraphMaster::MoveCurrentGroup(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const int g = m_nCurrentGroup;
    CRect rect;
    GetGroupRect(g, rect);
    // The move is cut so the group rectangle keeps left at least 10 and top at least 38: left 15
    // with dx -20 gives 15 - 5 = 10.
    const int mx = rect.left + dx > 9 ? dx : 10 - rect.left;
    const int my = rect.top + dy > 37 ? dy : 38 - rect.top;
    for (CGraphNode* node : m_Nodes)
    {
        if (!g || node->m_nGroup != g)
            continue;
        node->m_nX += mx;
        node->m_nY += my;
        // Bridge pins skip the canvas clamp, so Black Box pins can sit outside the group's edge.
        if (!node->m_bBridgePin)
        {
            node->m_nX = std::min(std::max(node->m_nX, 10), 2990 - node->m_nWidth);
            node->m_nY = std::min(std::max(node->m_nY, 38), 1962 - node->m_nHeight);
        }
    }
}

void CGraphMaster::BypassGroup(int id, int value)
{
    for (CGraphNode* node : m_Nodes)
    {
        // Members with id 2 or less and helper members keep their bypass state.
        if (node->m_nGroup == id && node->m_nID > 2 && !node->m_bHelper)
            node->m_bBypass = value;
    }
}

// The first member is the default; each later member whose first consumer lies outside the group
// replaces it, so the last such member in node order wins. An empty group gives 0.
int CGraphMaster::GetGroupOutputId(int id) const
{
    int result = 0;
    for (const CGraphNode* node : m_Nodes)
    {
        if (node->m_nGroup != id)
            continue;
        const CGraphNode* consumer = GetConsumer(node->m_nID, 0);
        if (!result || (consumer && consumer->m_nGroup != id))
            result = node->m_nID;
    }
    return result;
}

int CGraphMaster::HitTestGroup(CPoint point) const
{
    // Nothing is hit while a group is open. The current group is tested first so it wins where
    // frames overlap; otherwise the first group in list order whose frame or title holds the
    // point.
    if (m_nOpenGroup)
        return 0;
    auto hits = [&](const CGraphGroup* group) {
        return group->m_rcFrame.PtInRect(point) || group->m_rcTitle.PtInRect(point);
    };
    if (const CGraphGroup* current = GetCurrentGroup(); current && hits(current))
        return current->m_nID;
    for (const CGraphGroup* group : m_Groups)
    {
        if (hits(group))
            return group->m_nID;
    }
    return 0;
}
