// Group editing: gathering objects into a group, dissolving it, opening it for
// editing, folding it into a Black Box and moving it as a whole.
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"

#include <algorithm>
#include <vector>

namespace
{
void LeaveDeviceAndBoard(CGraphNode* node)
{
    node->m_bHiddenInDevice = 0;
    node->m_nHideSockets = 0;
    node->m_bShownInDevice = 0;
    node->m_bOnCircuit = 0;
}
} // namespace

void CGraphMaster::GroupSelection()
{
    int g = 0;
    for (const CGraphNode* node : m_Nodes)
        g = std::max(g, node->m_nGroup);
    ++g;
    AddGroup(g);
    for (CGraphNode* node : m_Nodes)
    {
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
    for (INT_PTR i = 0; i < m_Groups.GetSize(); ++i)
    {
        if (m_Groups[i]->m_nID == a)
        {
            delete m_Groups[i];
            m_Groups.RemoveAt(i);
            break;
        }
    }
    m_nCurrentGroup = 0;
    m_nOpenGroup = 0;
    RemoveEmptyGroups();
    RemoveDuplicateGroup();
}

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
    m_nCurrentGroup = m_nOpenGroup;
    m_nOpenGroup = 0;
    RemoveEmptyGroups();
    if (m_bOpenGroupWasMinimized)
        MinimizeToBlackBox();
    m_bOpenGroupWasMinimized = 0;
    m_bOpenGroupWasDevice = 0;
    ClearMultiSelection();
}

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
            node->m_bOutputPin = from && from->m_nGroup == g ? 1 : 0;
            (node->m_bOutputPin ? outputs : inputs).push_back(node);
        }
    }
    auto stack = [&](const std::vector<CGraphNode*>& pins, int x) {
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
    // The correction is passed as a negative vector; the move's own clamp turns it into the right one.
    CRect rect;
    GetGroupRect(g, rect);
    if (rect.top < 16 || rect.left < 0)
        MoveCurrentGroup(-std::max(0, -static_cast<int>(rect.left)), -std::max(0, 16 - static_cast<int>(rect.top)));
}

void CGraphMaster::MoveCurrentGroup(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    const int g = m_nCurrentGroup;
    CRect rect;
    GetGroupRect(g, rect);
    const int mx = rect.left + dx > 9 ? dx : 10 - rect.left;
    const int my = rect.top + dy > 37 ? dy : 38 - rect.top;
    for (CGraphNode* node : m_Nodes)
    {
        if (!g || node->m_nGroup != g)
            continue;
        node->m_nX += mx;
        node->m_nY += my;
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
        if (node->m_nGroup == id && node->m_nID > 2 && !node->m_bHelper)
            node->m_bBypass = value;
    }
}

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
