// Switch Bypass and Recall Parameters, driven through the flow's mouse handling.
#include "ControlTestSupport.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "objects/compose/controls/GraphRecall.h"
#include "objects/compose/controls/GraphSwitchBypass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace objtest;
using namespace controltest;

TEST(SwitchBypass, APressTogglesTheBypassOfTheLinkedObject)
{
    BypassFlow f;
    // The caption row reads 0 before any press. A press at (340, 125) flips kRowState between 1
    // and 0. It copies the new state onto the linked object's m_bBypass and marks the flow as
    // changed.
    EXPECT_EQ(f.sw->GetParamValue(CGraphSwitchBypass::kRowCaption), 0)
        << "not bound: a switch bypass is no binding control";
    f.Press(CPoint(340, 125));
    EXPECT_EQ(f.sw->GetParamValue(CGraphSwitchBypass::kRowState), 1);
    EXPECT_EQ(f.target->m_bBypass, 1);
    EXPECT_TRUE(f.flow.IsChanged());
    f.Press(CPoint(340, 125));
    EXPECT_EQ(f.sw->GetParamValue(CGraphSwitchBypass::kRowState), 0);
    EXPECT_EQ(f.target->m_bBypass, 0);
    // In the title band the switch is dragged instead.
    f.flow.OnLButtonDown(CPoint(340, 118), nullptr);
    // A press at y 118 lands in the title band, so the drag moves the switch instead of toggling
    // it. Dragging 10 to the right (340 to 350) leaves the state at 0 and moves m_nX to 310.
    f.flow.OnMouseDrag(CPoint(350, 118), 0);
    f.flow.OnLButtonUp(CPoint(350, 118));
    EXPECT_EQ(f.sw->GetParamValue(CGraphSwitchBypass::kRowState), 0);
    EXPECT_EQ(f.sw->m_nX, 310);
    // An edit of row 1 in the parameter editor applies at once.
    f.sw->SetParamValue(CGraphSwitchBypass::kRowState, 1);
    // Setting the state row by value and then notifying the flow of that row applies the bypass at
    // once, with no press involved.
    f.flow.NotifyParamChanged(f.sw, 1);
    EXPECT_EQ(f.target->m_bBypass, 1);
}

TEST(SwitchBypass, WithNothingConnectedOnlyTheFaceToggles)
{
    BypassFlow f;
    // The lone switch is given no linked object and sits at (300, 300). The press at (340, 325)
    // hits its face at the same offset (40, 25) that the first switch's face is pressed at.
    CGraphSwitchBypass* lone = f.Switch(nullptr, 300, 300);
    f.Press(CPoint(340, 325));
    EXPECT_EQ(lone->GetParamValue(CGraphSwitchBypass::kRowState), 1);
    // Pressing a switch with no link turns only its own state row on. Every node in the flow,
    // checked by index, keeps m_bBypass at 0.
    for (int i = 0; i < f.flow.GetNodeCount(); ++i)
        EXPECT_EQ(f.flow.m_Nodes[i]->m_bBypass, 0) << "object " << i;
}

TEST(SwitchBypass, BypassesTheWholeGroupButNeverItselfOrUserInterfaceObjects)
{
    BypassFlow f;
    CGraphNode* member = f.Add(NODE_INVERT, 200, 300);
    CGraphNode* slider = f.Add(NODE_SLIDER, 200, 400);
    CGraphNode* outside = f.Add(NODE_INVERT, 200, 500);
    // The static_cast gives the braced list a single element type. Without it, the switch pointer
    // would not match the CGraphNode pointers. Group 5 holds the target, the member, the slider
    // and the switch, while 'outside' has no group.
    for (CGraphNode* node : {f.target, member, slider, static_cast<CGraphNode*>(f.sw)})
        node->m_nGroup = 5;
    f.flow.AddGroup(5);
    f.sw->SetParamValue(CGraphSwitchBypass::kRowWholeGroup, 1);
    // With kRowWholeGroup at 1, one press bypasses the linked object and the plain group member.
    // The slider and the switch itself are excluded from the group step.
    f.Press(CPoint(340, 125));
    EXPECT_EQ(f.target->m_bBypass, 1);
    EXPECT_EQ(member->m_bBypass, 1);
    EXPECT_EQ(slider->m_bBypass, 0) << "user-interface objects keep running";
    EXPECT_EQ(f.sw->m_bBypass, 0) << "the switch itself is never bypassed";
    EXPECT_EQ(outside->m_bBypass, 0);
    // With the group step off, only the linked object follows; the members keep their state.
    f.sw->SetParamValue(CGraphSwitchBypass::kRowWholeGroup, 0);
    // This second press flips the state back to 0. With the group step off, only the linked object
    // follows it, so the member keeps the bypass it got from the first press.
    f.Press(CPoint(340, 125));
    EXPECT_EQ(f.target->m_bBypass, 0);
    EXPECT_EQ(member->m_bBypass, 1);
}

TEST(SwitchBypass, SwitchesOfOneBypassGroupFollowEachOther)
{
    BypassFlow f;
    CGraphNode* other = f.Add(NODE_INVERT, 100, 300);
    CGraphNode* otherMember = f.Add(NODE_INVERT, 100, 400);
    other->m_nGroup = otherMember->m_nGroup = 7;
    f.flow.AddGroup(7);
    // The second switch links to 'other' in group 7 and uses the whole-group step. So when its
    // state changes, otherMember in group 7 is bypassed too.
    CGraphSwitchBypass* second = f.Switch(other, 300, 300);
    CGraphSwitchBypass* elsewhere = f.Switch(f.Add(NODE_INVERT, 100, 500), 300, 500);
    second->SetParamValue(CGraphSwitchBypass::kRowWholeGroup, 1);
    f.sw->SetParamValue(CGraphSwitchBypass::kRowBypassGroup, 2);
    second->SetParamValue(CGraphSwitchBypass::kRowBypassGroup, 2);
    // The first two switches share bypass group 2, and 'elsewhere' is in group 3. A press on one
    // switch in group 2 sets the same state on every switch in group 2 and on each of their links.
    elsewhere->SetParamValue(CGraphSwitchBypass::kRowBypassGroup, 3);
    f.Press(CPoint(340, 125));
    EXPECT_EQ(second->GetParamValue(CGraphSwitchBypass::kRowState), 1);
    EXPECT_EQ(other->m_bBypass, 1);
    EXPECT_EQ(otherMember->m_bBypass, 1) << "the other switch's own group step";
    EXPECT_EQ(elsewhere->GetParamValue(CGraphSwitchBypass::kRowState), 0) << "another bypass group";
    // The press at (340, 325) hits the second switch's face. Its new state 0 is passed to the
    // first switch, which un-bypasses the target.
    f.Press(CPoint(340, 325)); // the second one switches the first back off
    EXPECT_EQ(f.sw->GetParamValue(CGraphSwitchBypass::kRowState), 0);
    EXPECT_EQ(f.target->m_bBypass, 0);
}

TEST(SwitchBypass, TheStateIsAppliedAgainAtEveryRunAndAfterLoading)
{
    BypassFlow f;
    f.sw->SetParamValue(CGraphSwitchBypass::kRowState, 1);
    f.sw->SetParamValue(CGraphSwitchBypass::kRowBypassGroup, 4);
    f.sw->m_Params.SetLabel(CGraphSwitchBypass::kRowTitle, u"Sharpen off");
    // The state is set to 1 by value and the target's bypass is cleared by hand. After that, only
    // the run and the load can bring the bypass back to 1.
    f.target->m_bBypass = 0; // set by hand: overwritten by the next run
    f.flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    RunAndWait(f.flow, false);
    EXPECT_EQ(f.sw->m_nStatus, STATUS_OK);
    EXPECT_EQ(f.target->m_bBypass, 1);
    // A valid output bitmap on the output node shows that the run went through the whole flow,
    // with the target running in bypass.
    const CGraphNode* output = f.flow.FindNode(f.flow.m_nOutputID);
    EXPECT_TRUE(output->m_bOutputValid && output->m_bmpOutput.IsValid());

    f.target->m_bBypass = 0;
    CGraphMaster copy;
    // The flow is stored and loaded into a fresh CGraphMaster. ASSERT_NO_THROW ends the test right
    // away if loading throws, so the later FindNode calls never see a half-loaded copy.
    ASSERT_NO_THROW(LoadBody(copy, StoreBody(f.flow)));
    EXPECT_EQ(copy.FindNode(f.target->m_nID)->m_bBypass, 1) << "applied on loading";
    const CGraphNode* loaded = copy.FindNode(f.sw->m_nID);
    EXPECT_EQ(loaded->m_nType, NODE_SWITCHBYPASS);
    EXPECT_EQ(loaded->m_nInput1, f.target->m_nID);
    ASSERT_EQ(loaded->GetParamCount(), f.sw->GetParamCount());
    // Each row's label and value are compared one by one. This covers the title "Sharpen off", the
    // bypass group 4 and the state 1 set above.
    for (int i = 0; i < f.sw->GetParamCount(); ++i)
    {
        EXPECT_EQ(loaded->GetParamLabel(i), f.sw->GetParamLabel(i)) << "row " << i;
        EXPECT_EQ(loaded->GetParamValue(i), f.sw->GetParamValue(i)) << "row " << i;
    }
}

TEST(SwitchBypass, TheFaceShowsTheStateOrItsInverseAndClearsItsOwnBypass)
{
    struct Case
    {
        int state, invert;
        COLORREF pill;
    };
    // The pill at the face pixel (50, 43) shows the kRowColor value when state and invert differ,
    // and a fixed grey otherwise. For example, state 1 with invert 1 draws grey.
    const Case cases[] = {{1, 0, 0x00FF00}, {0, 0, 0x8D7D76}, {1, 1, 0x8D7D76}, {0, 1, 0x00FF00}};
    for (const Case& c : cases)
    {
        // Each case builds a fresh switch through MakeObject. The unique_ptr deletes it at the end
        // of the case.
        std::unique_ptr<CGraphNode> sw(MakeObject(NODE_SWITCHBYPASS));
        sw->m_nX = 10;
        sw->m_nY = 10;
        sw->SetParamValue(CGraphSwitchBypass::kRowState, c.state);
        sw->SetParamValue(CGraphSwitchBypass::kRowInvert, c.invert);
        sw->SetParamValue(CGraphSwitchBypass::kRowColor, 0x00FF00);
        sw->m_Params.SetLabel(CGraphSwitchBypass::kRowTitle, u"Look");
        sw->m_bBypass = 1;
        // The canvas is 120 by 80 and the switch is placed at (10, 10), so the sampled pixel (50,
        // 43) lies 40 right and 33 down from its corner.
        Canvas canvas(120, 80);
        sw->Draw(canvas.dc(), 0, 0, 0, 1.0f);
        EXPECT_EQ(canvas.Read().At(50, 43), c.pill) << c.state << " " << c.invert;
        EXPECT_EQ(sw->m_strName, u"Look");
        // Drawing copies the title row into m_strName and resets the m_bBypass that was set to 1
        // before drawing.
        EXPECT_EQ(sw->m_bBypass, 0);
    }
}

namespace
{
// An object with one row of every record kind: a slider 0..100 at 12.5, a check
// box that is on, a list at item 2, a label, an edit box holding "abc" and a
// position (0.25, 0.75). It notes the rows it is told of.
class CRecorded : public CGraphNode
{
public:
    CRecorded() : CGraphNode(u"Recorded test", u"", u"recorded")
    {
        // The six rows get indices 0 to 5 in this order: slider, check box, list, label, edit and
        // position. The recall tests refer to these indices.
        AddParameter(u"Amount", 12.5, 0, 100, TYPE_SLIDER);
        AddParameter(u"On", 1, 0, 1, TYPE_CHECKBOX);
        AddParameter(u"a|b|c", 2, 0, 2, TYPE_ONEOFMANY);
        AddParameter(u"Caption", 0, 0, 0, TYPE_LABEL);
        AddParameter(u"abc", 0, 0, 0, TYPE_EDIT);
        AddParameter(u"Where", 0.25, 0, 1, TYPE_POSITION, 0.75);
    }
    // Each notice is appended to 'heard' in order, with repeats kept. That lets the tests check
    // both which rows were told of and that each row was told only once.
    int OnParamChanged(int param) override
    {
        heard.push_back(param);
        return 1;
    }
    std::vector<int> heard;
};

struct RecallFlow
{
    RecallFlow()
    {
        target = new CRecorded;
        // The target takes the next ID before AddNode. Connect can then link it by that ID to the
        // recall's input 1.
        target->m_nID = ++flow.m_nNextID;
        flow.AddNode(target);
        recall = static_cast<CGraphRecall*>(flow.CreateNode(NODE_RECALL, 1));
        flow.AddNode(recall);
        flow.Connect(target->m_nID, recall->m_nID, 1);
    }
    // Presses sub-button k of a row in the parameter editor.
    void Press(int row, int k)
    {
        // Setting row 'row' to k and then notifying the flow works like a click in the editor. As
        // the tests use them, rows 1 and 2 store banks 0-2 and 3-5, and rows 4 and 5 recall them.
        recall->SetParamValue(row, k);
        flow.NotifyParamChanged(recall, row);
    }

    CGraphMaster flow;
    CRecorded* target;
    CGraphRecall* recall;
};

const char16_t kExampleBank[] = u"##D12.500##C1##I2##Sabc##P0.25|0.75";
} // namespace

TEST(Recall, StoresOneRecordPerRecordableParameter)
{
    RecallFlow f;
    // Store row 1, item 1, writes bank 0, and the store button's value goes back to 0 afterwards.
    f.Press(1, 1);
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowBank0), kExampleBank);
    EXPECT_EQ(f.recall->GetParamValue(CGraphRecall::kRowStore123), 0) << "the button is released";
    f.target->SetParamValue(0, 0.12345);
    f.target->m_Params.SetLabel(4, u"\u00e9t\u00e9 ##x");
    f.target->m_Params.Enable(1, FALSE); // a greyed row has no record
    // Store row 2, item 3, writes bank 5. In that bank, 0.12345 is written with three decimals as
    // 0.123, the edit text keeps its own "##" as it is, and the greyed check box is left out.
    f.Press(2, 3);
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowBank0 + 5),
              u"##D0.123##I2##S\u00e9t\u00e9 ##x##P0.25|0.75");
    // Without a linked object nothing is stored and the bank keeps its text.
    f.recall->m_nInput1 = 0;
    f.Press(1, 1);
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowBank0), kExampleBank);
    // A linked object that is gone leaves an empty bank.
    f.recall->m_nInput1 = 99;
    f.Press(1, 1);
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowBank0), u"");
}

TEST(Recall, StoringMarksTheButtonsOnce)
{
    RecallFlow f;
    // Storing bank 1 appends "*" to item 2 of the store label and "~" to item 2 of the recall
    // label. Storing the same bank again adds no second mark.
    f.Press(1, 2);
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowStore123), u"1|2*|3");
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowRecall123), u"1|2~|3");
    f.Press(1, 2);
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowStore123), u"1|2*|3");
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowRecall123), u"1|2~|3");
    f.Press(2, 3);
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowStore456), u"4|5|6*");
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowRecall456), u"4|5|6~");
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowBank0 + 5), kExampleBank);
    // Storing bank 3 marks item 1 of the 4-6 row. The earlier mark on item 6 stays.
    f.Press(2, 1);
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowStore456), u"4*|5|6*");
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowBank0 + 3), kExampleBank);
    // Other items and rows change nothing.
    f.recall->MarkButtonItem(1, 4, u"*");
    f.recall->MarkButtonItem(1, 0, u"*");
    f.recall->MarkButtonItem(40, 1, u"*");
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowStore123), u"1|2*|3");
    f.recall->m_Params.SetLabel(CGraphRecall::kRowNotes, u"");
    // Row 6 with an empty label stays empty after MarkButtonItem.
    f.recall->MarkButtonItem(6, 1, u"*");
    EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowNotes), u"");
}

TEST(Recall, RecallingRestoresTheValuesAndTellsTheObject)
{
    RecallFlow f;
    f.Press(1, 3);
    f.target->SetParamValue(0, 80);
    f.target->SetParamValue(1, 0);
    f.target->m_Params.SetLabel(4, u"other");
    f.target->heard.clear();
    // Recall row 4, item 3, reads bank 2, which was filled by the store of item 3 above. Only rows
    // 0, 1 and 4 differ from the stored values, so only they are told of. The list, already at 2,
    // and the unchanged position are not.
    f.Press(4, 3);
    EXPECT_EQ(f.target->GetParamValue(0), 12.5);
    EXPECT_EQ(f.target->GetParamValue(1), 1);
    EXPECT_EQ(f.target->GetParamValue(2), 2);
    EXPECT_EQ(f.target->GetParamLabel(4), u"abc");
    EXPECT_EQ(f.target->heard, (std::vector<int>{0, 1, 4})) << "each changed row, once";
    // A bank recalled before anything was stored changes nothing.
    f.target->heard.clear();
    // Bank 4 was never stored, so recall row 5, item 2, finds no record that changes anything.
    f.Press(5, 2);
    EXPECT_EQ(f.target->GetParamValue(0), 12.5);
    EXPECT_TRUE(f.target->heard.empty());
}

// Each case writes a text into bank 1 and recalls it into a fresh CRecorded, then checks which
// rows were told of. It then stores bank 0 to read all six rows back. For example,
// "##D500##C0##I7##S##P-3|9" clamps 500 to the slider's maximum, 100.000, and leaves the list at
// 2, so row 2 is not heard. It clamps x from -3 to 0, while y 9 comes back as 9.00.
TEST(Recall, ReadsEveryBankTextRecordByRecordWithinTheRowsAndTheirRanges)
{
    struct Case
    {
        const char16_t* bank;
        const char16_t* after; // the object's rows, stored again
        std::vector<int> heard;
    };
    const Case cases[] = {
        {kExampleBank, kExampleBank, {}},
        {u"##D0.123", u"##D0.123##C1##I2##Sabc##P0.25|0.75", {0}},
        // Clamped into the rows' ranges.
        {u"##D500##C0##I7##S##P-3|9", u"##D100.000##C0##I2##S##P0.00|9.00", {0, 1, 4, 5}},
        {u"##D-1e308##C1##I-99999999999", u"##D0.000##C1##I0##Sabc##P0.25|0.75", {0, 2}},
        {u"##Dnan##Cx##Inan", u"##D0.000##C0##I0##Sabc##P0.25|0.75", {0, 1, 2}},
        {u"##Dinf", u"##D100.000##C1##I2##Sabc##P0.25|0.75", {0}},
        // A record of another tag is used up without effect.
        {u"##Q5##C0##X##Sxyz", u"##D12.500##C0##I2##Sxyz##P0.25|0.75", {1, 4}},
        // Missing numbers read as 0; text before the first record is skipped.
        {u"junk##D##C##I", u"##D0.000##C0##I0##Sabc##P0.25|0.75", {0, 1, 2}},
        // A point needs a number before its bar; a second coordinate that is no number stays.
        {u"##D1##C1##I1##S##P|5", u"##D1.000##C1##I1##S##P0.25|0.75", {0, 2, 4}},
        {u"##D1##C1##I1##S##P0.5", u"##D1.000##C1##I1##S##P0.25|0.75", {0, 2, 4}},
        {u"##D1##C1##I1##S##P0.5|nan", u"##D1.000##C1##I1##S##P0.50|0.75", {0, 2, 4, 5}},
        // An edit text holding "##" was cut there: the rest is the next record.
        {u"##D1##C1##I1##Sx##P0.5|0.5", u"##D1.000##C1##I1##Sx##P0.50|0.50", {0, 2, 4, 5}},
        // More records than rows, and records that end the text early.
        {u"##D1##C1##I1##Sa##P0.5|0.5##D2##D3##C0", u"##D1.000##C1##I1##Sa##P0.50|0.50", {0, 2, 4, 5}},
        {u"##D1##", u"##D1.000##C1##I2##Sabc##P0.25|0.75", {0}},
        {u"##D1##C", u"##D1.000##C0##I2##Sabc##P0.25|0.75", {0, 1}},
        {u"##", u"##D12.500##C1##I2##Sabc##P0.25|0.75", {}},
        {u"#", kExampleBank, {}},
        {u"", kExampleBank, {}},
        {u"Dummy 1", kExampleBank, {}},
        {u"####D5", u"##D12.500##C1##I2##Sabc##P0.25|0.75", {}},
    };
    for (const Case& c : cases)
    {
        // SCOPED_TRACE tags every failure in this case with the bank text as UTF-8, so the failing
        // case can be found.
        SCOPED_TRACE(CString(c.bank).ToUtf8());
        RecallFlow f;
        f.recall->m_Params.SetLabel(CGraphRecall::kRowBank0 + 1, c.bank);
        // Calling RecallBank and StoreBank directly skips the button rows, so no button labels get
        // marked.
        f.recall->RecallBank(1);
        EXPECT_EQ(f.target->heard, c.heard);
        f.recall->StoreBank(0);
        EXPECT_EQ(f.recall->GetParamLabel(CGraphRecall::kRowBank0), CString(c.after));
    }
}

TEST(Recall, ACheckBoxOnComesBackAtItsCurrentMax)
{
    RecallFlow f;
    // Bank 0 holds "C1". After the check box's range is widened to 0..2, recalling that bank sets
    // the row to its new maximum, 2, not to 1.
    f.Press(1, 1);
    f.target->m_Params.SetRange(1, 0, 2);
    f.target->SetParamValue(1, 0);
    f.Press(4, 1);
    EXPECT_EQ(f.target->GetParamValue(1), 2);
    // Once row 5 is an integer row, the P record no longer fits it. The row keeps the 1 set by
    // hand.
    f.target->m_Params.SetType(5, TYPE_INTEGER); // now the point's record no longer fits
    f.target->SetParamValue(5, 1);
    f.Press(4, 1);
    EXPECT_EQ(f.target->GetParamValue(5), 1) << "a record of another class is used up without effect";
}

// As the cases show, NextRecord searches from 'position' for "##". It returns "##" plus the next
// character as the tag and sets 'value' to the text up to the next "##" or the end. It then moves
// 'position' to the end of that value. For example, "##D1.5##C1" from 0 gives "##D", "1.5" and 6.
// When there is no record, including for positions -5 and 99, it returns an empty tag and leaves
// 'value' and 'position' as they were.
TEST(Recall, NextRecordTakesTagAndValueText)
{
    struct Case
    {
        const char16_t* text;
        int position;
        const char16_t* tag;
        const char16_t* value;
        int next;
    };
    const Case cases[] = {
        {u"##D1.5##C1", 0, u"##D", u"1.5", 6},
        {u"##D1.5##C1", 6, u"##C", u"1", 10},
        {u"##D1.5##C1", 10, u"", u"-", 10},
        {u"abc##Sx", 0, u"##S", u"x", 7},
        {u"##", 0, u"##", u"", 2},
        {u"##D", 0, u"##D", u"", 3},
        {u"no records", 0, u"", u"-", 0},
        {u"##S##", 0, u"##S", u"", 3},
        {u"###D", 0, u"###", u"D", 4},
        {u"", 0, u"", u"-", 0},
        {u"##D1", -5, u"", u"-", -5},
        {u"##D1", 99, u"", u"-", 99},
    };
    for (const Case& c : cases)
    {
        int position = c.position;
        CString value = u"-";
        EXPECT_EQ(CGraphRecall::NextRecord(c.text, position, value), CString(c.tag))
            << CString(c.text).ToUtf8();
        EXPECT_EQ(value, CString(c.value)) << CString(c.text).ToUtf8();
        EXPECT_EQ(position, c.next) << CString(c.text).ToUtf8();
    }
}

TEST(Recall, HidesTheStoreButtonsOnRequest)
{
    RecallFlow f;
    f.recall->SetParamValue(CGraphRecall::kRowHideStore, 1);
    // Row 7, kRowHideStore at 1, turns both store rows into TYPE_SPACE once the flow is notified
    // of that row. Setting it back to 0 restores them as push buttons.
    f.flow.NotifyParamChanged(f.recall, 7);
    EXPECT_EQ(f.recall->GetParamType(CGraphRecall::kRowStore123), TYPE_SPACE);
    EXPECT_EQ(f.recall->GetParamType(CGraphRecall::kRowStore456), TYPE_SPACE);
    f.recall->SetParamValue(CGraphRecall::kRowHideStore, 0);
    f.flow.NotifyParamChanged(f.recall, 7);
    EXPECT_EQ(f.recall->GetParamType(CGraphRecall::kRowStore123), TYPE_PUSHBUTTON);
    EXPECT_EQ(f.recall->GetParamType(CGraphRecall::kRowStore456), TYPE_PUSHBUTTON);
}

TEST(Recall, RunsAsAGreyCopyAndKeepsItsBanksThroughAReload)
{
    BypassFlow f; // Main Image -> Brightness/Contrast -> Output
    CGraphNode* recall = f.Add(NODE_RECALL, 300, 300);
    f.flow.Connect(f.target->m_nID, recall->m_nID, 1);
    // OnButton on the 1-3 store row with item 2 stores bank 1 from the target. Its "*" mark is
    // what comes back after the reload.
    recall->OnButton(CGraphRecall::kRowStore123, 2);
    f.flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    RunAndWait(f.flow, false);
    EXPECT_EQ(recall->m_nStatus, STATUS_OK);
    const CQuickBitmap& in = f.target->m_bmpOutput;
    const CQuickBitmap& out = recall->m_bmpOutput;
    ASSERT_TRUE(out.IsValid());
    // Each sampled pixel of the recall's output must be the grey (B + G + R) / 3, truncated, in
    // all three colour bytes. Alpha is copied from the input.
    for (int i : {0, 17, 48 * 32 - 1})
    {
        const BYTE* p = in.GetBits() + i * 4;
        const BYTE* q = out.GetBits() + i * 4;
        const BYTE grey = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
        EXPECT_EQ(q[0], grey);
        EXPECT_EQ(q[1], grey);
        EXPECT_EQ(q[2], grey);
        EXPECT_EQ(q[3], p[3]);
    }
    CGraphMaster copy;
    ASSERT_NO_THROW(LoadBody(copy, StoreBody(f.flow)));
    const CGraphNode* loaded = copy.FindNode(recall->m_nID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_nInput1, f.target->m_nID);
    EXPECT_EQ(loaded->GetParamLabel(CGraphRecall::kRowBank0 + 1),
              recall->GetParamLabel(CGraphRecall::kRowBank0 + 1));
    EXPECT_EQ(loaded->GetParamLabel(CGraphRecall::kRowStore123), u"1|2*|3");
    // After the reload, the bank rows keep their text and are typed TYPE_PLACEHOLDER.
    EXPECT_EQ(loaded->GetParamType(CGraphRecall::kRowBank0 + 1), TYPE_PLACEHOLDER);
}

TEST(Recall, ADoubleClickTogglesTheBoxSize)
{
    std::unique_ptr<CGraphNode> recall(MakeObject(NODE_RECALL));
    // The first double click returns 0 and sets the box to 140 by 100. The second sets it back to
    // 70 by 50.
    EXPECT_EQ(recall->OnDoubleClick(CPoint(0, 0)), 0);
    EXPECT_EQ(recall->m_nWidth, 140);
    EXPECT_EQ(recall->m_nHeight, 100);
    recall->OnDoubleClick(CPoint(0, 0));
    EXPECT_EQ(recall->m_nWidth, 70);
    EXPECT_EQ(recall->m_nHeight, 50);
    DrawOnCanvas(*recall);
    EXPECT_EQ(recall->m_strName, u"Recall Parameters");
}
