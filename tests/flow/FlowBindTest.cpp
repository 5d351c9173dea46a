// Binding controls to parameters, and the question box they ask through.
#include "FlowTestObjects.h"
#include "flow/MiniBoxDraw.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace flowtest;

namespace
{
// Sliders "Amount" 0..200 and "Radius" 0..50, check boxes "Sharp" and "Soft".
class CTarget : public CGraphNode
{
public:
    // Indices follow the order of adding: 0 Sharp, 1 Amount, 2 Label, 3 Radius starting at 10, 4
    // Soft; the tests check bindings by these numbers.
    CTarget() : CGraphNode(u"Target test", u"", u"target")
    {
        AddParameter(u"Sharp", 0, 0, 1, TYPE_CHECKBOX);
        AddParameter(u"Amount", 0, 0, 200, TYPE_SLIDER);
        AddParameter(u"Label", 0, 0, 0, TYPE_LABEL);
        AddParameter(u"Radius", 10, 0, 50, TYPE_SLIDER);
        AddParameter(u"Soft", 0, 0, 1, TYPE_CHECKBOX);
    }
    // Records each changed index and returns 1, so a test can see which change reached the target.
    int OnParamChanged(int param) override
    {
        changed.push_back(param);
        return 1;
    }
    std::vector<int> changed;
};

// A knob (value row 1, 0..1) or a switch (value row 1, a check box), with a link-group row 2.
class CControl : public CGraphNode
{
public:
    explicit CControl(bool switchControl) : CGraphNode(u"Control test", u"", u"control")
    {
        SetBindingValues();
        // Starts as a '<no link>' list with no range; binding turns it into a list of the target's
        // parameters and stores the chosen index as its value.
        AddParameter(u"<no link>", 0, 0, 0, TYPE_ONEOFMANY);
        if (switchControl)
            AddParameter(u"On", 0, 0, 1, TYPE_CHECKBOX);
        else
            AddParameter(u"Value", 0, 0, 1, TYPE_SLIDER);
        AddParameter(u"Link group", 0, 0, 9, TYPE_INTEGER);
        // Tell the flow where the value and the link group live; SyncControls reads the group
        // through parameter 2.
        SetValueParamIndex(1);
        m_nLinkGroupParam = 2;
    }
};

// Only the position is set here; binding is left to Connect or BindDroppedControl.
CControl* AddControl(CGraphMaster& flow, int x, int y, bool switchControl = false)
{
    auto* control = Add(flow, new CControl(switchControl));
    control->m_nX = x;
    control->m_nY = y;
    return control;
}

TEST(ControlBinding, DroppedControlBindsTheNearestObjectWithin300)
{
    struct Case
    {
        int controlX;
        bool bound;
    };
    // The target's centre is at (150, 325); a control of the same size at x has its centre x + 50.
    const Case cases[] = {{350, true}, {400, true}, {410, false}, {10, false}};
    // At 350 the control's centre is 400, 250 from the target's 150, and binds; at 400 the
    // distance is exactly 300 and still binds; at 410 it is 310 and does not. At 10 the centre is
    // only 90 away yet nothing binds, so distance alone does not decide.
    for (const Case& c : cases)
    {
        CGraphMaster flow;
        auto* target = Add(flow, new CTarget);
        target->m_nX = 100;
        target->m_nY = 300;
        CControl* control = AddControl(flow, c.controlX, 300);
        // Selection moves to the dropped control whether or not a target was found.
        flow.BindDroppedControl(control->m_nID);
        EXPECT_EQ(flow.m_nSelectedID, control->m_nID);
        // A binding shows as the control's first input.
        EXPECT_EQ(control->m_nInput1, c.bound ? target->m_nID : 0) << c.controlX;
        if (c.bound)
        {
            // List item 1 is Amount, the same index it has on the target.
            EXPECT_EQ(control->GetParamValue(0), 1) << "the first slider";
            EXPECT_EQ(control->GetParamType(0), TYPE_ONEOFMANY);
            EXPECT_EQ(control->GetParamListItem(0, 1), u"Amount");
        }
    }
}

TEST(ControlBinding, ControlsTakeTheNextFreeParameter)
{
    CGraphMaster flow;
    auto* target = Add(flow, new CTarget);
    CControl* first = AddControl(flow, 300, 100);
    CControl* second = AddControl(flow, 300, 200);
    CControl* third = AddControl(flow, 300, 300);
    flow.Connect(target->m_nID, first->m_nID, 1);
    flow.Connect(target->m_nID, second->m_nID, 1);
    // The label at 2 is skipped: the first knob takes Amount (1), the second Radius (3).
    EXPECT_EQ(first->GetParamValue(0), 1);
    EXPECT_EQ(second->GetParamValue(0), 3);
    // A control's own binding does not count as taken, so asking again gives its current index.
    EXPECT_EQ(flow.FindBindableParam(target->m_nID, first->m_nID, 0), 1) << "its own binding is free to it";
    EXPECT_EQ(flow.FindBindableParam(target->m_nID, third->m_nID, 0), -1);
    EXPECT_EQ(flow.FindBindableParam(0, third->m_nID, 0), -1);
    // With 1 as the last argument the free Sharp check box, index 0, is found, the kind switches
    // bind in the next test.
    EXPECT_EQ(flow.FindBindableParam(target->m_nID, third->m_nID, 1), 0);

    // A third knob finds nothing: it keeps no link and asks whether to connect anyway.
    flow.Connect(target->m_nID, third->m_nID, 1);
    EXPECT_EQ(third->m_nInput1, 0);
    EXPECT_TRUE(flow.m_MiniBox.IsShown());
    EXPECT_EQ(flow.m_MiniBox.GetQuestionId(), 4);
    EXPECT_EQ(flow.m_MiniBox.GetQuestion(), u"No Suitable Bind found.\nConnect anyway?");
    // The box sits 20 right and 20 below the third control at (300, 300); tag 1 is the control and
    // tag 2 the object it tried.
    EXPECT_EQ(flow.m_MiniBox.GetPosition(), CPoint(320, 320));
    EXPECT_EQ(flow.m_MiniBox.GetTag1(), third->m_nID);
    EXPECT_EQ(flow.m_MiniBox.GetTag2(), target->m_nID);
}

TEST(ControlBinding, SwitchesBindCheckBoxesOnly)
{
    CGraphMaster flow;
    auto* target = Add(flow, new CTarget);
    CControl* a = AddControl(flow, 300, 100, true);
    CControl* b = AddControl(flow, 300, 200, true);
    CControl* c = AddControl(flow, 300, 300, true);
    flow.Connect(target->m_nID, a->m_nID, 1);
    flow.Connect(target->m_nID, b->m_nID, 1);
    // Switches skip the sliders and the label: a takes Sharp (0), b takes Soft (4), and c finds
    // nothing and gets question 4 as well.
    EXPECT_EQ(a->GetParamValue(0), 0);
    EXPECT_EQ(b->GetParamValue(0), 4);
    flow.Connect(target->m_nID, c->m_nID, 1);
    EXPECT_EQ(c->m_nInput1, 0);
    EXPECT_EQ(flow.m_MiniBox.GetQuestionId(), 4);
}

TEST(ControlBinding, ObjectWithoutParametersOrSource)
{
    CGraphMaster flow;
    auto* plain = Add(flow, new CInvert);
    plain->m_nX = 40;
    plain->m_nY = 60;
    CControl* control = AddControl(flow, 300, 100);
    flow.Connect(plain->m_nID, control->m_nID, 1);
    EXPECT_EQ(control->m_nInput1, 0);
    // Question 3 has a single button and sits 20 right and below the object at (40, 60), not the
    // control.
    EXPECT_EQ(flow.m_MiniBox.GetQuestionId(), 3);
    EXPECT_EQ(flow.m_MiniBox.GetQuestion(), u"Object has no parameters");
    EXPECT_EQ(flow.m_MiniBox.GetFirstButton(), u"Ok");
    EXPECT_EQ(flow.m_MiniBox.GetSecondButton(), u"");
    EXPECT_EQ(flow.m_MiniBox.GetPosition(), CPoint(60, 80));
}

TEST(ControlBinding, ValuesPassBothWays)
{
    CGraphMaster flow;
    auto* target = Add(flow, new CTarget);
    CControl* knob = AddControl(flow, 300, 100);
    flow.Connect(target->m_nID, knob->m_nID, 1);
    ASSERT_EQ(knob->GetParamValue(0), 1);

    // 0.25 of Amount's 0..200 range gives 50.
    knob->m_dControlValue = 0.25;
    target->SetUpdateImmediately();
    EXPECT_EQ(flow.ApplyControlValue(knob->m_nID), target->m_nID);
    EXPECT_EQ(target->GetParamValue(1), 50);
    // ApplyControlValue returns the id of the changed target, or 0 when the value equals the one
    // already passed.
    EXPECT_EQ(flow.ApplyControlValue(knob->m_nID), 0) << "the same value is not passed twice";

    target->SetParamValue(1, 150);
    // Going back, 150 of 0..200 gives 0.75, and the knob's value row takes the target's range and
    // value.
    EXPECT_EQ(flow.NotifyParamChanged(target, 1), 1);
    EXPECT_DOUBLE_EQ(knob->m_dControlValue, 0.75);
    double min = -1, max = -1;
    knob->m_Params.GetRange(1, min, max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 200);
    EXPECT_EQ(knob->GetParamValue(1), 150);

    // From the control: the target takes the value and hears of the change.
    knob->SetParamValue(1, 100);
    // Cleared so only the change made from the control is seen.
    target->changed.clear();
    EXPECT_EQ(flow.NotifyParamChanged(knob, 1), 1);
    // From the control side, 100 of 0..200 gives 0.5.
    EXPECT_DOUBLE_EQ(knob->m_dControlValue, 0.5);
    EXPECT_EQ(target->GetParamValue(1), 100);
    EXPECT_EQ(target->changed, std::vector<int>{1});
}

TEST(ControlBinding, LinkGroupsMoveTogether)
{
    CGraphMaster flow;
    auto* one = Add(flow, new CTarget);
    auto* two = Add(flow, new CTarget);
    CControl* a = AddControl(flow, 300, 100);
    CControl* b = AddControl(flow, 300, 200);
    CControl* loose = AddControl(flow, 300, 300);
    flow.Connect(one->m_nID, a->m_nID, 1);
    flow.Connect(two->m_nID, b->m_nID, 1);
    // loose binds Radius because b already holds two's Amount.
    flow.Connect(two->m_nID, loose->m_nID, 1);
    a->SetParamValue(2, 2);
    b->SetParamValue(2, 2);
    a->m_dControlValue = 0.5;
    // a and b share group 2: 0.5 sets one's Amount to 100, copies 0.5 to b and so sets two's
    // Amount to 100; loose is in group 0 and keeps 10 / 50 = 0.2.
    flow.SyncControls(a->m_nID);
    EXPECT_EQ(one->GetParamValue(1), 100);
    EXPECT_DOUBLE_EQ(b->m_dControlValue, 0.5);
    EXPECT_EQ(two->GetParamValue(1), 100);
    EXPECT_EQ(loose->m_dControlValue, 0.2) << "Radius 10 of 0..50, as bound; untouched by the group";

    // Group 0 links nothing.
    a->SetParamValue(2, 0);
    b->SetParamValue(2, 0);
    a->m_dControlValue = 0.1;
    flow.SyncControls(a->m_nID);
    // With both in group 0 only a's target moves, 0.1 of 200 being 20, and b keeps 0.5.
    EXPECT_EQ(one->GetParamValue(1), 20);
    EXPECT_DOUBLE_EQ(b->m_dControlValue, 0.5);
}

TEST(MiniBox, ClicksAnswerAndClose)
{
    CMiniBoxDraw box;
    EXPECT_EQ(box.HitTest(CPoint(0, 0)), 0) << "nothing shown";
    // The last argument is the question id that HitTest returns while the box is shown; the two
    // numbers before it are the tags.
    box.Ask(u"Add object to the Group?", u"No", u"Yes", 100, 50, 7, 3, 1);
    EXPECT_EQ(box.HitTest(CPoint(140, 115)), 1);
    EXPECT_EQ(box.GetAnswer(), 0) << "before the first drawing no button is anywhere";
    // A click on a shown box closes it even when no button is hit.
    EXPECT_FALSE(box.IsShown());

    struct Case
    {
        CPoint click;
        int answer;
    };
    // (120, 110) lies only in the first button, (160, 110) only in the second, (150, 110) in both,
    // (100, 50) outside, and (170, 118) past the second's right edge, which is not inside.
    const Case cases[] = {{{120, 110}, 1}, {{160, 110}, 2}, {{150, 110}, 2}, {{100, 50}, 0}, {{170, 118}, 0}};
    for (const Case& c : cases)
    {
        // Asked again in each case because the previous click closed the box.
        box.Ask(u"Add object to the Group?", u"No", u"Yes", 100, 50, 7, 3, 1);
        // Overlapping button areas: the second wins.
        box.SetButtonRects(CRect(110, 100, 152, 116), CRect(148, 100, 170, 116));
        EXPECT_EQ(box.HitTest(c.click), 1);
        EXPECT_EQ(box.GetAnswer(), c.answer) << c.click.x << "," << c.click.y;
        EXPECT_EQ(box.GetTag1(), 7);
        EXPECT_EQ(box.GetTag2(), 3);
        EXPECT_EQ(box.HitTest(c.click), 0) << "closed by the click";
    }
}

TEST(MiniBox, ANewQuestionReplacesTheShownOne)
{
    CMiniBoxDraw box;
    EXPECT_EQ(box.GetQuestion(), u"Default Question ?");
    box.Ask(u"Add object to the Group?", u"No", u"Yes", 100, 50, 7, 3, 1);
    box.SetButtonRects(CRect(110, 100, 150, 116), CRect(150, 100, 170, 116));
    // The new Ask drops the earlier button areas, so the click below hits no button and the tags
    // are the new zeros.
    box.Ask(u"Object has no parameters", u"Ok", u"", 20, 30, 0, 0, 3);
    EXPECT_EQ(box.HitTest(CPoint(160, 110)), 3);
    EXPECT_EQ(box.GetAnswer(), 0) << "the earlier buttons are gone";
    EXPECT_EQ(box.GetTag1(), 0);
}
} // namespace

namespace
{
// A Switch Bypass stand-in: parameter 1 its switch, parameter 4 its caption.
class CSwitchBypass : public CGraphNode
{
public:
    CSwitchBypass() : CGraphNode(u"Switch Bypass test", u"", u"switchbypass")
    {
        SetType(NODE_SWITCHBYPASS);
        AddParameter(u"<no link>", 0, 0, 0, TYPE_ONEOFMANY);
        // Parameter 1 starts on, which the collected entry reports as value 1.
        AddParameter(u"On", 1, 0, 1, TYPE_CHECKBOX);
        AddParameter(u"a", 0, 0, 1, TYPE_SLIDER);
        AddParameter(u"b", 0, 0, 1, TYPE_SLIDER);
        AddParameter(u"Bypass", 0, 0, 0, TYPE_LABEL);
    }
};

TEST(PublishedParams, CollectedFromControlsAndSwitchBypasses)
{
    struct Case
    {
        const char16_t* name;
        const char16_t* label;
    };
    // Names of up to 15 characters go in whole; a longer one is cut to its first 15 and given
    // '...', so 'A name of 25 ch...' ends the first label.
    const Case cases[] = {
        {u"A name of 25 characters..", u"Bypass (A name of 25 ch...)"},
        {u"Exactly fifteen", u"Bypass (Exactly fifteen)"},
    };
    for (const Case& c : cases)
    {
        CGraphMaster flow;
        auto* target = Add(flow, new CTarget);
        target->m_strName = c.name;
        CControl* knob = AddControl(flow, 300, 100);
        flow.Connect(target->m_nID, knob->m_nID, 1);
        // The bypass is added with the target's id, and its label quotes the target's name.
        auto* bypass = Add(flow, new CSwitchBypass, target->m_nID);
        CGraphParameter list;
        flow.CollectControlledParams(list);
        // Two entries: the knob's binding to Amount, then the bypass's On switch, bound to the
        // bypass itself at parameter 1.
        ASSERT_EQ(list.GetCount(), 2);
        EXPECT_EQ(list.GetLabel(0), u"Amount");
        EXPECT_EQ(list.GetAt(0)->nBoundID, target->m_nID);
        EXPECT_EQ(list.GetAt(0)->nBoundParam, 1);
        EXPECT_EQ(list.GetLabel(1), c.label);
        EXPECT_EQ(list.GetType(1), TYPE_CHECKBOX);
        EXPECT_EQ(list.GetValue(1), 1);
        EXPECT_EQ(list.GetAt(1)->nBoundID, bypass->m_nID);
        EXPECT_EQ(list.GetAt(1)->nBoundParam, 1);

        int boundTarget = -1, index = -1;
        // Reports the bound object and the parameter index held in the knob's parameter 0.
        flow.GetControlBinding(knob->m_nID, boundTarget, index);
        EXPECT_EQ(boundTarget, target->m_nID);
        EXPECT_EQ(index, 1);
    }
}

// A damaged file can store any double as the bound index; one that no int can hold
// names no parameter, and the target is left alone.
TEST(ControlBinding, AbsurdBoundIndexNamesNoParameter)
{
    // 2147483648.0 is one past the largest int; -1.0 fits an int but is below every index.
    const double absurd[] = {1e30, -1e30, 2147483648.0, -1.0, std::nan("")};
    for (const double v : absurd)
    {
        CGraphMaster flow;
        auto* target = Add(flow, new CTarget);
        CControl* knob = AddControl(flow, 300, 100);
        flow.Connect(target->m_nID, knob->m_nID, 1);
        knob->GetParamRecord(0)->dValue = v;
        int boundTarget = -1, index = 7;
        flow.GetControlBinding(knob->m_nID, boundTarget, index);
        // The target is still reported; only the index is refused.
        EXPECT_EQ(boundTarget, target->m_nID) << v;
        EXPECT_EQ(index, -1) << v;
        knob->m_dControlValue = 0.25;
        flow.ApplyControlValue(knob->m_nID);
        // Amount and Radius keep their constructed 0 and 10, so no parameter took the 0.25.
        EXPECT_EQ(target->GetParamValue(1), 0) << v;
        EXPECT_EQ(target->GetParamValue(3), 10) << v;
    }
}

TEST(PublishedParams, ValuesAndLabelsReachTheBoundObject)
{
    CGraphMaster flow;
    auto* target = Add(flow, new CTarget);
    // Caption becomes parameter 5, which the edit entry below names.
    target->AddParameter(u"Caption", 0, 0, 0, TYPE_EDIT);
    CControl* knob = AddControl(flow, 300, 100);
    flow.Connect(target->m_nID, knob->m_nID, 1);
    CGraphParameter list;
    // An entry carries label, value, range and type, then the bound object's id and parameter
    // index; no object has id 999.
    list.Add(u"Amount", 500, 0, 200, TYPE_SLIDER, 0, target->m_nID, 1);
    list.Add(u"New caption", 0, 0, 0, TYPE_EDIT, 0, target->m_nID, 5);
    list.Add(u"Gone", 1, 0, 1, TYPE_SLIDER, 0, 999, 1);
    // 500 is clamped to Amount's 200, and the knob bound to it follows to 200 / 200 = 1.0.
    EXPECT_EQ(flow.ApplyPublishedValue(list, 0), 1);
    EXPECT_EQ(target->GetParamValue(1), 200) << "clamped to the range";
    EXPECT_DOUBLE_EQ(knob->m_dControlValue, 1.0);
    // An edit entry passes its label to the bound parameter.
    flow.ApplyPublishedValue(list, 1);
    EXPECT_EQ(target->GetParamLabel(5), u"New caption");
    // No object has id 999, so nothing is applied and 0 comes back.
    EXPECT_EQ(flow.ApplyPublishedValue(list, 2), 0);

    // Only the entry bound to the target's parameter 1 is relabelled; the entry bound to 5 keeps
    // its label.
    flow.RelabelBoundParam(list, target->m_nID, 1, u"Strength");
    EXPECT_EQ(list.GetLabel(0), u"Strength");
    EXPECT_EQ(list.GetLabel(1), u"New caption");
}

TEST(PublishedParams, BypassByRunOrderOrSelection)
{
    CGraphMaster flow;
    std::vector<CInvert*> nodes;
    for (int i = 0; i < 4; ++i)
    {
        nodes.push_back(Add(flow, new CInvert));
        // Run order 1 to 4 follows the list; object 3 is a helper and object 0 the only
        // multi-selected one.
        nodes.back()->m_nOrder = i + 1;
    }
    nodes[3]->SetHelperObject();
    nodes[0]->m_bMultiSelected = 1;
    struct Case
    {
        int mode;
        std::vector<int> bypassed;
    };
    // With object 1 as reference, mode 1 bypasses object 0, the one earlier in order; mode 2
    // bypasses object 2 but not the helper 3; mode 3 bypasses the selected object 0; mode 0
    // bypasses none. The reference itself is never bypassed here.
    const Case cases[] = {{1, {1, 0, 0, 0}}, {2, {0, 0, 1, 0}}, {3, {1, 0, 0, 0}}, {0, {0, 0, 0, 0}}};
    for (const Case& c : cases)
    {
        // Clears every bypass first so each case starts from none.
        flow.BypassNodes(0, 0);
        flow.BypassNodes(nodes[1]->m_nID, c.mode);
        std::vector<int> got;
        for (const CInvert* node : nodes)
            got.push_back(node->m_bBypass);
        EXPECT_EQ(got, c.bypassed) << c.mode;
    }
}
} // namespace
