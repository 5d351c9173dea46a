/*
 * Turns the bound value on and off from the workspace. A press inside the 18-pixel band flips the
 * control value between 0 and 1, copies it into the value row and commits it. A wheel step sets 1
 * or 0 straight away. Draw shows the label, or the bound item's text, as the name only while it
 * paints the face and the pill, and then puts "Switch" back.
 */
#include "objects/compose/controls/GraphSwitch.h"

GF_REGISTER_NODE(NODE_SWITCH, CGraphSwitch)

namespace
{
constexpr NodeFrame kSwitchFrame = BindingControlFrame(CATEGORY_BUILDINGBLOCK, 80, 40, 0x303030);

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kSwitchRows[] = {
    {u"No Link", TYPE_ONEOFMANY, 0, 0, 0},
    {u"Switch Color", TYPE_COLOR, 14653526, 0, 16777215, 14653526},
    {u"Switch Value", TYPE_CHECKBOX, 0, 0, 1},
    {u"Custom Label", TYPE_LABEL, 0, 0, 1},
    {u"", TYPE_EDIT, 0, 0, 1},
};
} // namespace

CGraphSwitch::CGraphSwitch()
    : CGraphControl(u"Switch", u"Simple Binding Switch for controlling On/Off values of other objects.",
                    u"switch")
{
    InitBindingControl(kSwitchFrame, kRowValue, -1);
    AddRows(*this, kSwitchRows);
    LetValueRowFollowBinding();
}

void CGraphSwitch::ResetParams()
{
    // Only the binding and the value rows go back to their declared defaults; the colour gets its
    // own value below.
    ResetToDefaults(*this, kSwitchRows, {kRowBinding, kRowValue});
    // Not the declared default:
    ResetRows(*this, {{kRowColor, 0xFFFF00}});
}

int CGraphSwitch::OnMouseDown(CPoint point)
{
    m_ptPointer = point;
    if (!PressInBand(point, 18))
        return 0;
    // A toggle split at one half: a value of 0.7 becomes 0.0 and 0.3 becomes 1.0.
    SetControlValue(m_dControlValue >= 0.5 ? 0.0 : 1.0);
    SetValueRowFromControl();
    CommitControlValue();
    return 1;
}

int CGraphSwitch::OnMouseMove(CPoint)
{
    return SwitchMouseMove();
}

int CGraphSwitch::OnMouseWheel(CPoint, int delta)
{
    const int direction = WheelDirection(delta);
    if (direction == 0)
        return 0;
    // Up always means on and down always means off, so repeated steps in one direction change
    // nothing. Unlike a press, this path neither copies the value into the value row nor commits
    // it.
    SetControlValue(direction > 0 ? 1.0 : 0.0);
    return 1;
}

void CGraphSwitch::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    CString title = GetParamLabel(kRowLabel);
    if (title.IsEmpty())
    {
        bool onOff = false;
        // With no custom label the bound item names the switch; when it reports an on/off item,
        // trailing blanks and colons are trimmed, so "Enabled: " becomes "Enabled".
        title = BoundItem(&onOff);
        if (onOff)
            title.TrimRight(u" \t\r\n:");
    }
    m_strName = title;
    const bool selected = selectedId == m_nID;
    DrawPlainBox(dc, sx, sy, selected ? RaiseColor(m_clrBox, 10) : m_clrBox, m_clrText, z);
    DrawSwitchPill(dc, sx, sy, m_dControlValue == 1.0, m_dControlValue >= 1.0,
                   static_cast<COLORREF>(TruncToInt(GetParamValue(kRowColor))), selected, z);
    DrawSockets(dc, sx, sy, z);
    if (selected)
        DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    DrawStatus(dc, sx, sy, z);
    // Restoring the fixed name keeps the label-derived title confined to this drawing.
    m_strName = u"Switch";
}
