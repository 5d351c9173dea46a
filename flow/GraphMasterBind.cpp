// Binding controls: a control wired to an object drives one of its parameters,
// and the parameter edited elsewhere moves the control.
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/GraphParameter.h"

#include <algorithm>

namespace
{
bool IsBindableType(int type, int switchControl)
{
    if (switchControl)
        return type == TYPE_CHECKBOX || type == TYPE_CHECKBOXDISABLENEXT || type == TYPE_CHECKBOXDISABLENEXTUNTIL;
    return type == TYPE_SLIDER || type == TYPE_COLOR || type == TYPE_EXPSLIDER || type == TYPE_GAMMASLIDER ||
           type == TYPE_LOGSLIDER || type == TYPE_INTEGER;
}

// Row 0 holds the bound parameter's index; a value no int can hold (from a damaged
// file) names no parameter.
int BoundIndex(const CGraphNode* control)
{
    // A stored index counts only if it lies strictly between -1 and 2^31, and it is then
    // truncated, so 3.7 gives 3 and -0.5 gives 0. NaN fails both comparisons, so it falls to -1
    // like any out-of-range value.
    const double v = control->GetParamValue(0);
    if (!(v > -1.0 && v < 2147483648.0))
        return -1;
    return static_cast<int>(v);
}

// The target's bound parameter takes the control's value as a fraction of its range.
void DriveTarget(CGraphNode* control, CGraphNode* target)
{
    // The value is stored before OnParamChanged runs, so the target's handler already sees the new
    // setting.
    const int b = BoundIndex(control);
    target->SetParamNormalized(b, control->m_dControlValue);
    target->OnParamChanged(b);
}
} // namespace

// Returns the first parameter of the target whose type suits the control and that no other binding
// control fed from the target already holds; the control itself is left out of the check, so
// rebinding it may reuse its own index. For example, if the target has two sliders and another
// control already holds slider 0, the result is 1. Returns -1 when the target is missing or every
// suitable parameter is taken.
int CGraphMaster::FindBindableParam(int target, int control, int switchControl)
{
    const CGraphNode* object = FindNode(target);
    if (!object)
        return -1;
    for (int j = 0; j < object->GetParamCount(); ++j)
    {
        if (!IsBindableType(object->GetParamType(j), switchControl))
            continue;
        bool used = false;
        // The scan goes on after a match; this only costs time and does not change the result.
        for (CGraphNode* other : m_Nodes)
        {
            if (other->m_bBinding && other->m_nID != control && GetInputSourceId(other, 1) == target &&
                BoundIndex(other) == j)
                used = true;
        }
        if (!used)
            return j;
    }
    return -1;
}

void CGraphMaster::BindControl(CGraphNode* control, int input, int source)
{
    // With no resolved source, row 0 becomes an empty choice labelled "<no link>" with the range
    // 0..0.
    CGraphNode* s = ResolveNode(source);
    if (!s)
    {
        control->RedefineParameter(0, u"<no link>", 0, 0, 0, TYPE_ONEOFMANY);
        return;
    }
    if (s->GetParamCount() > 0)
    {
        // Nonzero when the control's value row (index 1 or above) is a checkbox, so the search
        // looks only at checkbox parameters; other controls look at slider-like ones.
        const int checkBoxes =
            control->m_nValueParam >= 1 && control->GetParamType(control->m_nValueParam) == TYPE_CHECKBOX;
        const int e = FindBindableParam(s->m_nID, control->m_nID, checkBoxes);
        if (e < 0)
        {
            // The input is still wired to the source before the question is asked, and both ids go
            // along with it so the answer can be tied to this pair.
            control->SetInputId(0, input);
            m_MiniBox.Ask(u"No Suitable Bind found.\nConnect anyway?", u"No", u"Yes", control->m_nX + 20,
                          control->m_nY + 20, control->m_nID, s->m_nID, 4);
            return;
        }
        // Row 0 turns into a choice over the source's parameter list, preselecting e and spanning
        // 0 to count-1.
        control->RedefineParameter(0, s->GetParamSignature(), e, 0, std::max(0, s->GetParamCount() - 1),
                                   TYPE_ONEOFMANY);
        // Pulls the source's current values into every control bound to it, this one included, so
        // the new control shows the live setting at once.
        SyncControls(s->m_nID);
        return;
    }
    // A source without parameters is still linked, and the user is told so next to the source.
    control->SetInputId(0, input);
    m_MiniBox.Ask(u"Object has no parameters", u"Ok", u"", s->m_nX + 20, s->m_nY + 20, 0, 0, 3);
}

// Works in two directions. If id is a binding control, its value is pushed into its target and 1
// is returned. Otherwise the object's bound parameters are pulled into every binding control whose
// input 1 comes from it, and 1 is returned if at least one did.
int CGraphMaster::SyncControls(int id)
{
    CGraphNode* object = FindNode(id);
    if (!object)
        return 0;
    if (object->m_bBinding)
    {
        CGraphNode* target = FindNode(GetInputSourceId(object, 1));
        if (!target)
            return 0;
        DriveTarget(object, target);
        FollowLinkGroup(object);
        return 1;
    }
    int passed = 0;
    for (CGraphNode* control : m_Nodes)
    {
        if (!control->m_bBinding || GetInputSourceId(control, 1) != id)
            continue;
        const int b = BoundIndex(control);
        // The control value is the normalised target value clamped to 0..1.
        control->m_dControlValue = std::clamp(object->GetParamNormalized(b), 0.0, 1.0);
        const int v = control->m_nValueParam;
        if (v >= 1)
        {
            // A slider value row gets special 1 when the bound parameter is discrete and 0
            // otherwise.
            if (control->GetParamType(v) == TYPE_SLIDER)
                control->m_Params.SetSpecial(v, object->m_Params.IsDiscrete(b) ? 1.0 : 0.0);
            double min = 0, max = 0;
            object->m_Params.GetRange(b, min, max);
            // A zero-width range is widened by one, so 5..5 becomes 5..6 and the value row still
            // has a non-empty range.
            if (max == min)
                max = min + 1;
            control->m_Params.SetRange(v, min, max);
            // The value row takes the target's range before the normalised value is set, so the
            // number it shows matches the target's number.
            control->SetParamNormalized(v, control->m_dControlValue);
        }
        // Controls in the same link group follow each control that was updated.
        FollowLinkGroup(control);
        passed = 1;
    }
    return passed;
}

void CGraphMaster::FollowLinkGroup(CGraphNode* control)
{
    if (control->m_nLinkGroupParam < 0)
        return;
    // The group number is truncated from the link-group row. Zero or a negative number means no
    // group, and a negative row index means the control has no such row.
    const int group = static_cast<int>(control->GetParamValue(control->m_nLinkGroupParam));
    if (group > 0)
        SyncLinkedControls(control->m_nID, group, control->m_dControlValue);
}

void CGraphMaster::SyncLinkedControls(int id, int group, double value)
{
    // Each other binding control that has a value row and the same group number copies the value
    // and drives its own target. This does not call FollowLinkGroup again, so the spread stops
    // after one pass.
    for (CGraphNode* other : m_Nodes)
    {
        if (!other->m_bBinding || other->m_nID == id || other->m_nLinkGroupParam < 0 || other->m_nValueParam < 1 ||
            static_cast<int>(other->GetParamValue(other->m_nLinkGroupParam)) != group)
            continue;
        other->SetParamNormalized(other->m_nValueParam, value);
        other->m_dControlValue = std::clamp(value, 0.0, 1.0);
        if (CGraphNode* target = FindNode(GetInputSourceId(other, 1)))
            DriveTarget(other, target);
    }
}

int CGraphMaster::ApplyControlValue(int id)
{
    CGraphNode* control = FindNode(id);
    // Acts only when the value has changed since it was last applied.
    if (!control || !control->m_bBinding || control->m_dControlValue == control->m_dLastControlValue)
        return 0;
    // The value is recorded before the target is looked up, so a missing target does not cause the
    // same value to be retried.
    control->m_dLastControlValue = control->m_dControlValue;
    CGraphNode* target = FindNode(GetInputSourceId(control, 1));
    if (!target)
        return 0;
    // Unlike DriveTarget, this does not call OnParamChanged. The caller gets the target id back
    // only when the target wants an immediate update, and 0 otherwise.
    target->SetParamNormalized(BoundIndex(control), control->m_dControlValue);
    return target->m_bUpdateImmediately ? target->m_nID : 0;
}

void CGraphMaster::BindDroppedControl(int id)
{
    CGraphNode* node = FindNode(id);
    if (!node)
        return;
    // A dropped binding control that was not placed into an existing link is wired to the nearest
    // source found with reach 300. The main image and objects with no outputs are skipped. The
    // dropped object is selected in every case.
    if (!InsertIntoLinkAt(id) && node->m_bBinding)
    {
        const int source = FindNearestSource(id, 300);
        const CGraphNode* s = FindNode(source);
        if (s && source != m_nMainImageID && s->m_nOutputs > 0)
            Connect(source, id, 1);
    }
    m_nSelectedID = id;
}

int CGraphMaster::NotifyParamChanged(CGraphNode* node, int index)
{
    if (!node)
        return 0;
    // An edit of the value row updates the control value before the handlers run.
    if (node->m_bBinding && index >= 1 && index == node->m_nValueParam)
        node->m_dControlValue = node->GetParamNormalized(index);
    node->FirePendingButtons();
    node->OnParamChanged(index);
    // Row 0 of a binding control selects the bound parameter, so the target is synced to pull the
    // newly chosen parameter's value into the control. A zero m_nInput1 means there is no target.
    if (node->m_bBinding && index == 0)
    {
        const CGraphNode* target = node->m_nInput1 ? FindNode(GetInputSourceId(node, 1)) : nullptr;
        return target ? SyncControls(target->m_nID) : 0;
    }
    return SyncControls(node->m_nID);
}

void CGraphMaster::GetControlBinding(int id, int& target, int& index)
{
    // Ids 1 and 2 are never reported. The outputs are left untouched when nothing is bound, so
    // callers must preset them.
    const CGraphNode* control = id > 2 ? FindNode(id) : nullptr;
    if (!control || !control->m_bBinding)
        return;
    if (const CGraphNode* bound = FindNode(GetInputSourceId(const_cast<CGraphNode*>(control), 1)))
    {
        target = bound->m_nID;
        index = BoundIndex(control);
    }
}

void CGraphMaster::CollectControlledParams(CGraphParameter& list)
{
    // Each binding control adds its target's bound parameter record. Each switch-bypass object
    // adds a checkbox for its own row 1, labelled with its row 4 label and the target's name.
    // Objects with id 2 or lower, and objects without a target, add nothing.
    for (CGraphNode* node : m_Nodes)
    {
        if (node->m_nID <= 2)
            continue;
        CGraphNode* target = FindNode(GetInputSourceId(node, 1));
        if (!target)
            continue;
        if (node->m_bBinding)
        {
            const int b = BoundIndex(node);
            const GraphParameterItem* p = target->GetParamRecord(b);
            if (!p)
                continue;
            // Special values are carried only for colour and position types; every other type gets
            // 0.
            const bool keepSpecial = p->nType == TYPE_COLOR || p->nType == TYPE_POSITION ||
                                     p->nType == TYPE_POSITIONBALL || p->nType == ZV_POSITIONBALLFLAT;
            list.Add(p->strLabel, p->dValue, p->dMin, p->dMax, p->nType, keepSpecial ? p->dSpecial : 0,
                     target->m_nID, b);
        }
        else if (node->m_nType == NODE_SWITCHBYPASS)
        {
            CString name = target->m_strName;
            // Names longer than 15 characters are cut, so a 20-character name becomes its first 15
            // characters plus "...".
            if (name.GetLength() > 15)
                name = name.Left(15) + CString(u"...");
            list.Add(node->GetParamLabel(4) + CString(u" (") + name + CString(u")"), node->GetParamValue(1), 0, 1.0,
                     TYPE_CHECKBOX, 0, node->m_nID, 1);
        }
    }
}

CGraphNode* CGraphMaster::BoundObject(const GraphParameterItem* record) const
{
    // A null record or a zero nBoundID gives null.
    return record && record->nBoundID ? FindNode(record->nBoundID) : nullptr;
}

int CGraphMaster::PressPublishedButton(CGraphParameter& list, int i, int subButton, CWnd* window)
{
    const GraphParameterItem* record = list.GetAt(i);
    CGraphNode* node = BoundObject(record);
    if (!node)
        return 0;
    const int b = record->nBoundParam;
    // Fires only when both the record and the bound parameter are push buttons. A mask object's
    // row 0 uses the window form when a window is given. The button row is reset to 0 after the
    // press, and the method returns 0 in every case.
    if (node->GetParamType(b) == TYPE_PUSHBUTTON && record->nType == TYPE_PUSHBUTTON)
    {
        if (node->m_nType == NODE_MASK && window && b == 0)
            node->OnButtonWithWnd(0, subButton, window);
        else
            node->OnButton(b, subButton);
        node->SetParamValue(b, 0);
    }
    return 0;
}

int CGraphMaster::ApplyPublishedValue(CGraphParameter& list, int i)
{
    const GraphParameterItem* record = list.GetAt(i);
    CGraphNode* node = BoundObject(record);
    if (!node)
        return 0;
    const int b = record->nBoundParam;
    // The value is always written. Text types also copy their label, and gamma, log and position
    // types copy their special value. NotifyParamChanged then syncs controls and returns its
    // result.
    node->SetParamValue(b, record->dValue);
    switch (record->nType)
    {
    case TYPE_IMGFILE:
    case TYPE_EDIT:
    case TYPE_FONTCOMBO:
    case TYPE_MULTIEDIT:
    case TYPE_IMGFILEBROWSER:
        node->m_Params.SetLabel(b, record->strLabel);
        break;
    case TYPE_GAMMASLIDER:
    case TYPE_LOGSLIDER:
    case TYPE_POSITION:
    case TYPE_POSITIONBALL:
    case ZV_POSITIONBALLFLAT:
        node->m_Params.SetSpecial(b, record->dSpecial);
        break;
    default:
        break;
    }
    return NotifyParamChanged(node, b);
}

void CGraphMaster::TakeBoundValue(CGraphParameter& list, int i) const
{
    GraphParameterItem* record = list.GetAt(i);
    const CGraphNode* node = BoundObject(record);
    // Reverses ApplyPublishedValue; a bound index outside the object's rows is ignored.
    if (!node || record->nBoundParam < 0 || record->nBoundParam >= node->GetParamCount())
        return;
    const int b = record->nBoundParam;
    const int type = record->nType;
    record->dValue = node->GetParamValue(b);
    if (CGraphParameter::IsTextType(type))
        record->strLabel = node->GetParamLabel(b);
    else if (type == TYPE_GAMMASLIDER || type == TYPE_LOGSLIDER || CGraphParameter::IsSecondCoordinateType(type))
        record->dSpecial = node->GetParamSpecial(b);
}

void CGraphMaster::RelabelBoundParam(CGraphParameter& list, int id, int index, LPCTSTR label)
{
    // Every matching record is relabelled, duplicates included.
    for (int i = 0; i < list.GetCount(); ++i)
    {
        GraphParameterItem* record = list.GetAt(i);
        if (record && record->nBoundID == id && record->nBoundParam == index)
            record->strLabel = label;
    }
}

void CGraphMaster::BypassNodes(int id, int mode)
{
    const CGraphNode* given = FindNode(id);
    // An unknown id leaves order at 0.
    const int order = given ? given->m_nOrder : 0;
    for (CGraphNode* node : m_Nodes)
    {
        // Mode 0 clears bypass on every object, helpers and ids 1 and 2 included. Modes 1, 2 and 3
        // set bypass on objects ordered before the given one, after it, or multi-selected, and
        // leave all other flags as they were.
        if (mode == 0)
        {
            node->m_bBypass = 0;
            continue;
        }
        if (node->m_nID <= 2 || node->m_bHelper)
            continue;
        if ((mode == 1 && node->m_nOrder < order) || (mode == 2 && node->m_nOrder > order) ||
            (mode == 3 && node->m_bMultiSelected))
            node->m_bBypass = 1;
    }
}
