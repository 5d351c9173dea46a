/*
 * Bypasses the node wired into input 1 as the state row says. ApplyBypassLinks is the single path
 * used after loading, at each Process run, on a change of the state row and on a press. It writes
 * the state to the linked node and, if asked, to that node's group. It then hands the state to
 * every other switch set to the same bypass group. Draw colours the box by that group and tags it
 * "B1" to "B4".
 */
#include "objects/compose/controls/GraphSwitchBypass.h"

#include "flow/GraphMaster.h"

GF_REGISTER_NODE(NODE_SWITCHBYPASS, CGraphSwitchBypass)

namespace
{
// The box colour of a bypass group 1..4 (B1 to B4), 0 for none.
COLORREF BypassGroupColor(int group)
{
    // Any group outside 1..4 gives 0, which Draw reads as no group: the default grey box and no
    // tag.
    switch (group)
    {
    case 1:
        return 0x8B7238;
    case 2:
        return 0x5B3B86;
    case 3:
        return 0x4D7E6C;
    case 4:
        return 0x636437;
    default:
        return 0;
    }
}
} // namespace

namespace
{
constexpr NodeFrame kSwitchBypassFrame{.category = CATEGORY_BUILDINGBLOCK,
                                       .tags = u"binding",
                                       .outputs = 0,
                                       .width = 80,
                                       .height = 40,
                                       .box = 0x303030,
                                       .flags = NodeFlag::HelperObject};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSwitchBypassRows[] = {
    {u"Controls Bypass", TYPE_LABEL, 0, 0, 0},
    {u"Bypass Linked Object", TYPE_CHECKBOX, 0, 0, 1},
    {u"Switch Color", TYPE_COLOR, 15308886, 0, 16777215, 15308886},
    {u"All objects in the Group", TYPE_CHECKBOX, 0, 0, 1},
    {u"Bypass", TYPE_EDIT, 0, 0, 0},
    {u"Invert on/off label", TYPE_CHECKBOX, 0, 0, 1},
    {u"Bypass Group Link", TYPE_LABEL, 0, 0, 1},
    {u"No Bypass Linked Group |Link with Bypass Group B1 |Link with Bypass Group B2|Link with "
     u"Bypass Group "
     u"B3|Link with Bypass Group B4",
     TYPE_COMBO, 0, 0, 4},
};
} // namespace

CGraphSwitchBypass::CGraphSwitchBypass()
    : CGraphControl(
          u"Switch Bypass",
          u"This switch control Bypass of any object or group it links to. With Bypass you can switch whole "
          u"sections of flow On/Off",
          u"Switchb")
{
    ApplyFrame(*this, kSwitchBypassFrame);
    m_nLinkGroupParam = kRowBypassGroup;
    AddRows(*this, kSwitchBypassRows);
}

void CGraphSwitchBypass::ApplyBypass()
{
    const int state = TruncToInt(GetParamValue(kRowState));
    CGraphMaster* master = GetMaster();
    // An input id of 0 means nothing is wired; with no master or no such node, neither the node
    // nor its group is touched.
    CGraphNode* linked = master && m_nInput1 ? master->FindNode(m_nInput1) : nullptr;
    if (!linked)
        return;
    linked->m_bBypass = state;
    // Group 0 on the linked node means it stands alone. Otherwise the whole group follows the
    // state, and this switch clears its own bypass flag so that a switch inside the group it
    // bypasses still works.
    if (GetParamIsTRUE(kRowWholeGroup) && linked->m_nGroup != 0)
    {
        master->BypassGroup(linked->m_nGroup, state);
        m_bBypass = 0;
    }
}

void CGraphSwitchBypass::ApplyBypassLinks()
{
    ApplyBypass();
    CGraphMaster* master = GetMaster();
    const int group = TruncToInt(GetParamValue(kRowBypassGroup));
    // Only the values 1 to 4 link switches; 0, the "No Bypass Linked Group" entry, stops after the
    // own link.
    if (!master || group < 1 || group > 4)
        return;
    const int state = TruncToInt(GetParamValue(kRowState));
    for (int i = 0; i < master->GetNodeCount(); ++i)
    {
        auto* other = dynamic_cast<CGraphSwitchBypass*>(master->m_Nodes[i]);
        // Skips nodes that are not bypass switches, this switch itself, and switches of another
        // bypass group.
        if (!other || other == this || TruncToInt(other->GetParamValue(kRowBypassGroup)) != group)
            continue;
        other->SetParamNormalized(kRowState, state);
        // The others run only ApplyBypass. Calling ApplyBypassLinks here would make each of them
        // loop over the group again and call back into this one.
        other->ApplyBypass();
    }
}

void CGraphSwitchBypass::OnLoaded()
{
    ApplyBypassLinks();
}

int CGraphSwitchBypass::Process(CQuickBitmap*)
{
    ApplyBypassLinks();
    return 1;
}

int CGraphSwitchBypass::OnParamChanged(int param)
{
    if (param == kRowState)
        ApplyBypassLinks();
    return 1;
}

int CGraphSwitchBypass::OnMouseMove(CPoint)
{
    return SwitchMouseMove();
}

int CGraphSwitchBypass::OnMouseDown(CPoint point)
{
    // Unlike the plain switch, the pointer is kept relative to the node's top-left corner.
    m_ptPointer = CPoint(point.x - m_nX, point.y - m_nY);
    if (!PressInBand(point, 18))
        return 0;
    // The state flips as 1 − state: 0 becomes 1 and 1 becomes 0.
    SetParamNormalized(kRowState, 1 - TruncToInt(GetParamValue(kRowState)));
    ApplyBypassLinks();
    CommitControlValue();
    return 1;
}

void CGraphSwitchBypass::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_strName = GetParamLabel(kRowTitle);
    const int state = TruncToInt(GetParamValue(kRowState));
    const int invert = TruncToInt(GetParamValue(kRowInvert));
    // Clearing the flag at every drawing keeps the switch itself from staying bypassed by its own
    // group.
    m_bBypass = 0;

    const int group = TruncToInt(GetParamValue(kRowBypassGroup));
    const COLORREF groupColor = BypassGroupColor(group);
    m_clrBox = groupColor ? groupColor : 0x303030;
    m_clrText = groupColor ? 0xBEBEBE : 0x828282;
    const bool selected = selectedId == m_nID;
    DrawPlainBox(dc, sx, sy, selected ? RaiseColor(m_clrBox, 10) : m_clrBox, m_clrText, z);

    // Invert changes only the face: with state 1 and invert on, the pill is drawn off while the
    // linked node stays bypassed.
    const int shown = invert ? 1 - state : state;
    DrawSwitchPill(dc, sx, sy, shown == 1, shown == 1,
                   static_cast<COLORREF>(TruncToInt(GetParamValue(kRowColor))), selected, z);
    DrawSockets(dc, sx, sy, z);
    if (selected)
        DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    DrawStatus(dc, sx, sy, z);
    if (groupColor)
    {
        CString tag;
        tag.Format(u"B%d", group);
        const CRect box = GetScreenRect(sx, sy, z);
        // The group tag is drawn in a lighter shade of the group colour, offset by half the box's
        // width and height.
        DrawShiftedTag(dc, tag, sx, sy, box.Width() / 2, box.Height() / 2, RaiseColor(m_clrBox, 40), 0xFFFFFF,
                       z);
    }
}
