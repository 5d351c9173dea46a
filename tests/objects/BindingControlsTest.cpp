// The workspace controls: Slider, Switch, Knob and Knob (log), driven through the
// flow's mouse handling and binding (Switch Bypass and Recall Parameters: their own file).
#include "ControlTestSupport.h"
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "imaging/ColorModel.h"
#include "objects/adjust/tone/GraphContrast.h"
#include "objects/compose/controls/GraphControl.h"
#include "objects/compose/controls/GraphRecall.h"
#include "objects/compose/controls/GraphRotary.h"
#include "objects/compose/controls/GraphRotaryLog.h"
#include "objects/compose/controls/GraphSlider.h"
#include "objects/compose/controls/GraphSwitch.h"
#include "objects/compose/controls/GraphSwitchBypass.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/gdi/Testing.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace objtest;
using namespace controltest;

namespace
{

// The objects whose identity and record round trip are checked; the Recall entry names no
// templateFailures, so it takes that field's default from ObjectEntry.
const ObjectEntry kControls[] = {
    {.type = NODE_SLIDER, .templateFailures = false, .isClass = IsA<CGraphSlider>},
    {.type = NODE_SWITCH, .templateFailures = false, .isClass = IsA<CGraphSwitch>},
    {.type = NODE_ROTARY, .templateFailures = false, .isClass = IsA<CGraphRotary>},
    {.type = NODE_ROTARYLOG, .templateFailures = false, .isClass = IsA<CGraphRotaryLog>},
    {.type = NODE_SWITCHBYPASS, .templateFailures = false, .isClass = IsA<CGraphSwitchBypass>},
    {.type = NODE_RECALL, .isClass = IsA<CGraphRecall>},
};

// The value, link-group and title text rows of each binding control.
struct ControlRows
{
    // Each row index is a parameter row of the control; a link-group row of -1 is what the control
    // reports as its m_nLinkGroupParam when it has none, as for Switch and Knob (log).
    int type, valueRow, linkGroupRow, textRow;
};
// Only the four controls that bind a row of another object and show a value; Switch Bypass and
// Recall have no entry here.
const ControlRows kControlRows[] = {
    {NODE_SLIDER, 2, 7, 5}, {NODE_SWITCH, 2, -1, 4}, {NODE_ROTARY, 2, 5, 1}, {NODE_ROTARYLOG, 2, -1, 1}};

} // namespace

TEST(BindingControls, HaveTheirIdentityAndRowsAndKeepThemInTheRecord)
{
    // Identity, record round trip and template failures run for all six objects, Switch Bypass and
    // Recall included.
    for (const ObjectEntry& entry : kControls)
    {
        SCOPED_TRACE(testing::Message() << "type id " << entry.type);
        ExpectIdentity(entry);
        // A Switch Bypass applies its state to its linked object when loaded, so its
        // flow does not read back byte for byte; its reload is tested below.
        if (entry.type != NODE_SWITCHBYPASS)
            ExpectRecordRoundTrip(entry);
        // The four explicit entries set this false, so these checks run only where the flag's
        // default makes it true.
        if (entry.templateFailures)
            ExpectTemplateFailures(entry);
    }
    for (const ControlRows& c : kControlRows)
    {
        // MakeObject hands back a raw pointer; the unique_ptr owns and frees the node at the end
        // of each pass.
        std::unique_ptr<CGraphNode> node(MakeObject(c.type));
        EXPECT_EQ(node->m_nValueParam, c.valueRow) << c.type;
        EXPECT_EQ(node->m_nLinkGroupParam, c.linkGroupRow) << c.type;
        // Every binding control starts at the middle of its range before any binding or press.
        EXPECT_EQ(node->m_dControlValue, 0.5) << c.type;
    }
}

TEST(BindingControls, BoundInAFlowRunAndComeBackFromAReload)
{
    for (const ControlRows& c : kControlRows)
    {
        SCOPED_TRACE(testing::Message() << "type id " << c.type);
        // ControlledFlow builds a flow with the control bound to a Contrast object, f.target,
        // which the control's first input names.
        ControlledFlow f(c.type);
        CGraphNode* control = f.control;
        ASSERT_EQ(control->m_nInput1, f.target->m_nID);
        // The bound row is a choice among the target's rows; its index here is also the target row
        // the control writes.
        const int bound = static_cast<int>(control->GetParamValue(CGraphControl::kRowBoundList));
        EXPECT_EQ(control->GetParamType(CGraphControl::kRowBoundList), TYPE_ONEOFMANY);
        EXPECT_EQ(control->GetParamListItem(CGraphControl::kRowBoundList, bound),
                  c.type == NODE_SWITCH ? u"(On/Off) Apply to Luminance Only" : u"Brightness");
        // Switch goes off (0); the others go to 0.75, which the bound Brightness, -100..100, turns
        // into -100 + 200 x 0.75 = 50 once SyncControls pushes it across.
        control->SetControlValue(c.type == NODE_SWITCH ? 0.0 : 0.75);
        f.flow.SyncControls(control->m_nID);
        // A label of the control's own is set so that the reload below must also keep text, not
        // just numbers.
        control->m_Params.SetLabel(c.textRow, u"Mine");

        // The flow is given its size info before the run, which RunAndWait needs to produce an
        // output.
        f.flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        RunAndWait(f.flow, false);
        EXPECT_EQ(control->m_nStatus, STATUS_OK);
        EXPECT_EQ(f.target->m_nStatus, STATUS_OK);
        // The run counts only if the flow's output object holds a valid bitmap, not just if both
        // statuses are OK.
        const CGraphNode* output = f.flow.FindNode(f.flow.m_nOutputID);
        EXPECT_TRUE(output->m_bOutputValid && output->m_bmpOutput.IsValid());
        EXPECT_EQ(f.target->GetParamValue(bound), c.type == NODE_SWITCH ? 0 : 50);

        // The copy is loaded from the stored body bytes, so every compared field has passed
        // through the record format.
        CGraphMaster copy;
        ASSERT_NO_THROW(LoadBody(copy, StoreBody(f.flow)));
        const CGraphNode* loaded = copy.FindNode(control->m_nID);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_nType, c.type);
        EXPECT_EQ(loaded->m_nInput1, f.target->m_nID);
        EXPECT_EQ(loaded->m_dControlValue, control->m_dControlValue);
        ASSERT_EQ(loaded->GetParamCount(), control->GetParamCount());
        // Labels and values are compared row by row, which covers the bound-list choice and the
        // custom label set above.
        for (int i = 0; i < control->GetParamCount(); ++i)
        {
            EXPECT_EQ(loaded->GetParamLabel(i), control->GetParamLabel(i)) << "row " << i;
            EXPECT_EQ(loaded->GetParamValue(i), control->GetParamValue(i)) << "row " << i;
        }
    }
}

TEST(BindingControls, AValueInTheBoundRangeOutsideTheControlsOwnComesBackFromAReload)
{
    for (const ControlRows& c : kControlRows)
    {
        if (c.type == NODE_SWITCH)
            continue; // a switch binds on/off rows, whose range is its own
        SCOPED_TRACE(testing::Message() << "type id " << c.type);
        ControlledFlow f(c.type);
        CGraphNode* control = f.control;
        // 0.1 of Brightness's -100..100 is -100 + 200 x 0.1 = -80.
        control->SetControlValue(0.1); // Brightness -80, below the control's own 0 to 100
        f.flow.SyncControls(control->m_nID);
        // Syncing the target makes the control's value row take Brightness's range, so the row can
        // hold -80 below the control's own 0..100.
        f.flow.SyncControls(f.target->m_nID); // the control takes the bound row's range
        ASSERT_EQ(control->GetParamValue(c.valueRow), -80);
        const std::vector<BYTE> bytes = StoreBody(f.flow);
        CGraphMaster copy;
        ASSERT_NO_THROW(LoadBody(copy, bytes));
        EXPECT_EQ(copy.FindNode(control->m_nID)->GetParamValue(c.valueRow), -80);
        // Storing the reloaded copy must give the same bytes, so the out-of-range value is neither
        // clamped nor rescaled on load.
        EXPECT_EQ(StoreBody(copy), bytes);
    }
}

TEST(Slider, APressOnTheTrackSetsTheValueAndTheBoundParameterFollows)
{
    // A press point on the track and the control value it must produce.
    struct Case
    {
        int x;
        double value;
    };
    // The slider lies at x 300..450; the track maps x - 304 over 142 units.
    const Case cases[] = {{301, 0.0},        {304, 0.0}, {339, 35.0 / 142},
                          {375, 71.0 / 142}, {446, 1.0}, {453, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        ControlledFlow f(NODE_SLIDER);
        f.Click(CPoint(c.x, 128));
        EXPECT_DOUBLE_EQ(f.control->m_dControlValue, c.value);
        EXPECT_DOUBLE_EQ(f.control->GetParamNormalized(2), c.value) << "the value row follows";
        // The bound Brightness follows linearly: 71/142 gives -100 + 200 x 0.5 = 0.
        EXPECT_DOUBLE_EQ(f.target->GetParamValue(CGraphContrast::kRowBrightness), -100 + 200 * c.value)
            << "the bound Brightness";
        EXPECT_EQ(f.control->m_nX, 300) << "the slider did not move";
        EXPECT_TRUE(f.flow.IsChanged());
    }
}

TEST(Slider, ADragCarriesEachMoveIntoTheBoundParameter)
{
    ControlledFlow f(NODE_SLIDER);
    // Pressing at the left end of the track sets 0 before any move.
    f.flow.OnLButtonDown(CPoint(304, 128), nullptr);
    EXPECT_EQ(f.control->m_dControlValue, 0);
    // x 375 is 71 units along the 142-unit track, so the drag sets exactly 0.5; y may stray from
    // the press point.
    f.flow.OnMouseDrag(CPoint(375, 126), 0);
    EXPECT_DOUBLE_EQ(f.control->m_dControlValue, 0.5);
    EXPECT_EQ(f.control->m_nX, 300);
    f.flow.ApplyControlValue(f.control->m_nID);
    EXPECT_DOUBLE_EQ(f.target->GetParamValue(CGraphContrast::kRowBrightness), 0) << "written at the move";
    // x 600 lies far past the track's right end and clamps to 1, so Brightness reaches its maximum
    // of 100 on release.
    f.flow.OnMouseDrag(CPoint(600, 126), 0);
    f.flow.OnLButtonUp(CPoint(600, 126));
    EXPECT_EQ(f.control->m_dControlValue, 1);
    EXPECT_EQ(f.target->GetParamValue(CGraphContrast::kRowBrightness), 100);
}

TEST(Slider, APressInTheTitleBandDragsTheObjectInstead)
{
    ControlledFlow f(NODE_SLIDER);
    // 0.25 gives Brightness -100 + 200 x 0.25 = -50, which must survive the title-band press.
    f.control->SetControlValue(0.25);
    f.flow.SyncControls(f.control->m_nID);
    // A press at y 110, above the track band, moved by (20, 20), shifts the slider from (300, 100)
    // to (320, 120) and leaves its value alone.
    f.Click(CPoint(340, 110), {CPoint(360, 130)});
    EXPECT_EQ(f.control->m_dControlValue, 0.25);
    EXPECT_EQ(f.target->GetParamValue(CGraphContrast::kRowBrightness), -50);
    EXPECT_EQ(f.control->m_nX, 320);
    EXPECT_EQ(f.control->m_nY, 120);
}

TEST(Slider, TheWheelStepsByATwentiethAndStopsAtTheEnds)
{
    // The control value before the wheel, the wheel delta, whether the control takes it (1) or not
    // (0), and the value after.
    struct Case
    {
        double before;
        int delta;
        int taken;
        double after;
    };
    // Each notch of 120 moves by 0.05, towards 1 for negative deltas; 0.98 and 0.02 clamp at the
    // ends; delta 0 is not taken; 0xFF88 acts as -120 does, being -120 in 16-bit two's complement.
    const Case cases[] = {{0.5, -120, 1, 0.55},  {0.98, -120, 1, 1.0}, {1.0, -120, 1, 1.0},
                          {0.5, 120, 1, 0.45},   {0.02, 120, 1, 0.0},  {0.5, 0, 0, 0.5},
                          {0.5, 0xFF88, 1, 0.55}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.delta);
        ControlledFlow f(NODE_SLIDER);
        f.control->SetControlValue(c.before);
        // The value is committed before the wheel so the wheel starts from it.
        f.control->CommitControlValue();
        EXPECT_EQ(f.control->OnMouseWheel(CPoint(340, 125), c.delta), c.taken);
        EXPECT_DOUBLE_EQ(f.control->m_dControlValue, c.after);
        // Through the flow: the wheel goes to the control under the point.
        f.control->SetControlValue(c.before);
        // The flow returns the ID of the control that took the wheel, and 0 when the delta is
        // refused.
        EXPECT_EQ(f.flow.OnMouseWheel(CPoint(340, 125), c.delta), c.taken ? f.control->m_nID : 0);
    }
}

TEST(Slider, PrintsTheBoundValueByItsRange)
{
    struct Case
    {
        // The value row's range, its special flag and the control value, with the text the slider
        // must show.
        double min, max, special, value;
        const char16_t* text;
    };
    // 0..255 with special 1 at 0.5 prints 127, not 127.5, and 0..10 with special 1 prints 2; with
    // special 0 the places shrink as the span grows: span 1 three, spans 2 and 10 two, 200 none.
    const Case cases[] = {
        {0, 255, 1, 0.5, u"127"},  {0, 255, 0, 0.5, u"127"},  {0, 10, 1, 0.25, u"2"},
        {0, 1, 0, 0.25, u"0.250"}, {0, 10, 0, 0.25, u"2.50"}, {-100, 100, 0, 0.75, u"50"},
        {0, 2, 0, 0.3, u"0.60"},   {5, 5, 0, 0.5, u"5.500"},  {0, 1, 0, 1.0 / 3, u"0.333"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CGraphSlider> slider = MakeObjectAs<CGraphSlider>(NODE_SLIDER);
        slider->m_Params.SetRange(CGraphSlider::kRowValue, c.min, c.max);
        slider->m_Params.SetSpecial(CGraphSlider::kRowValue, c.special);
        slider->SetControlValue(c.value);
        // GetValueText reads the value row's range, so it reflects SetRange without any flow or
        // binding.
        EXPECT_EQ(slider->GetValueText(), CString(c.text))
            << c.min << ".." << c.max << " special " << c.special;
    }
}

TEST(Slider, ACheckBoxTitleEndsInOnOnlyAtExactlyOne)
{
    struct Case
    {
        double value;
        const char16_t* name;
    };
    const Case cases[] = {{1.0, u" Apply to Luminance Only (On)"},
                          {0.999, u" Apply to Luminance Only (Off)"},
                          {0.0, u" Apply to Luminance Only (Off)"}};
    for (const Case& c : cases)
    {
        ControlledFlow f(NODE_SLIDER);
        // Row 2 of the binding list is picked by hand, binding the slider to the check box instead
        // of the default.
        f.control->SetParamValue(CGraphSlider::kRowBinding, 2); // the check box, picked by hand
        f.control->SetControlValue(c.value);
        Canvas canvas(200, 120);
        // Drawing is what sets m_strName, so the title is read only after Draw.
        f.control->Draw(canvas.dc(), -300, -50, 0, 1.0f);
        // Only exactly 1.0 shows On; 0.999 still counts as Off.
        EXPECT_EQ(f.control->m_strName, CString(c.name)) << c.value;
    }
    ControlledFlow f(NODE_SLIDER);
    f.control->m_Params.SetLabel(CGraphSlider::kRowLabel, u"Gain");
    Canvas canvas(200, 120);
    f.control->Draw(canvas.dc(), -300, -50, 0, 1.0f);
    // With a label in the label row, the check box state is no longer appended to the title.
    EXPECT_EQ(f.control->m_strName, u"Gain") << "a custom label wins";
}

TEST(Slider, DrawsItsBarInTheSliderColourUpToTheValue)
{
    std::unique_ptr<CGraphSlider> slider = MakeObjectAs<CGraphSlider>(NODE_SLIDER);
    slider->m_nX = 10;
    slider->m_nY = 10;
    // The colour is passed as a COLORREF and must read back from the canvas as the same value.
    slider->SetParamValue(CGraphSlider::kRowColor, 0x0000FF);
    slider->SetControlValue(0.25);
    Canvas canvas(200, 80);
    slider->Draw(canvas.dc(), 0, 0, 0, 1.0f);
    const gf::Pixels px = canvas.Read();
    // Track x 14..155, y 27..44; the bar x 16..16 + 34, y 29..42.
    EXPECT_EQ(px.At(20, 31), 0x0000FFu);
    EXPECT_EQ(px.At(49, 42), 0x0000FFu);
    EXPECT_EQ(px.At(50, 31), 0x796962u) << "the track beyond the bar";
    EXPECT_EQ(px.At(20, 28), 0x796962u) << "the track above the bar";
    EXPECT_EQ(px.At(150, 44), 0x796962u);
    // Without a link group the box keeps its default colour.
    EXPECT_EQ(slider->m_clrBox, 0x303030u);
    // With a link group the box takes its colour.
    slider->SetParamValue(CGraphSlider::kRowGroup, 2);
    slider->Draw(canvas.dc(), 0, 0, 0, 1.0f);
    // A link group replaces both box and text colours at the next Draw.
    EXPECT_EQ(slider->m_clrBox, 0x7B2E81u);
    EXPECT_EQ(slider->m_clrText, 0xBEBEBEu);
}

// Converts an HSL triple to a packed colour as the slider's strip is expected to: each float is
// capped at 255 and truncated, not rounded.
COLORREF HslBytes(float hue, float lightness, float saturation)
{
    float r, g, b;
    HSLToRGB(hue, lightness, saturation, r, g, b);
    const auto byte = [](float c) { return static_cast<int>(std::min(c, 255.0f)); };
    return RGB(byte(r), byte(g), byte(b));
}

TEST(Slider, HueModeDrawsTheSpectrumAndAMarker)
{
    std::unique_ptr<CGraphSlider> slider = MakeObjectAs<CGraphSlider>(NODE_SLIDER);
    slider->m_nX = 10;
    slider->m_nY = 10;
    // Turning the hue row on replaces the plain bar with a spectrum strip.
    slider->SetParamValue(CGraphSlider::kRowHue, 1);
    slider->SetControlValue(0.0);
    Canvas canvas(200, 80);
    slider->Draw(canvas.dc(), 0, 0, 0, 1.0f);
    const gf::Pixels px = canvas.Read();
    // The strip has one column per track pixel (142): column i shows hue 360 i / 142.
    for (int i : {10, 47, 100, 141})
        EXPECT_EQ(px.At(14 + i, 36), HslBytes(360.0f * i / 142, 220, 300)) << "column " << i;
    // The marker, 6 wide around the bar's end at x 16, framed in black.
    EXPECT_EQ(px.At(13, 29), 0x000000u);
    EXPECT_EQ(px.At(18, 42), 0x000000u);
    EXPECT_EQ(px.At(16, 36), HslBytes(0, 270, 360));
}

TEST(Switch, APressTogglesAroundTheMiddleAndTheBoundCheckBoxFollows)
{
    // The switch value before a press and after it.
    struct Case
    {
        double before, after;
    };
    // Below 0.5 a press turns the switch on; 0.5 and above turn it off, so 0.49 goes to 1 and 0.5
    // to 0.
    const Case cases[] = {{0.3, 1.0}, {0.5, 0.0}, {0.0, 1.0}, {1.0, 0.0}, {0.49, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        ControlledFlow f(NODE_SWITCH);
        f.control->SetControlValue(c.before);
        // A press at y 125 with a small drag counts as a press on the pill: it toggles and does
        // not move the switch.
        f.Click(CPoint(340, 125), {CPoint(345, 130)});
        EXPECT_EQ(f.control->m_dControlValue, c.after);
        EXPECT_EQ(f.control->GetParamValue(CGraphSwitch::kRowValue), c.after);
        EXPECT_EQ(f.target->GetParamValue(CGraphContrast::kRowApplyToLuminanceOnly), c.after)
            << "Apply to Luminance Only";
        EXPECT_EQ(f.control->m_nX, 300) << "a drag from the pill does not move the switch";
    }
    // Inside the top 18 units the switch is dragged and keeps its value.
    ControlledFlow f(NODE_SWITCH);
    f.control->SetControlValue(1);
    // y 118 lies in the top band, so the 10-unit drag moves the switch from x 300 to 310 instead
    // of toggling it.
    f.Click(CPoint(340, 118), {CPoint(350, 118)});
    EXPECT_EQ(f.control->m_dControlValue, 1);
    EXPECT_EQ(f.control->m_nX, 310);
}

TEST(Switch, TheWheelSwitchesOnTowardsTheUserAndOffAway)
{
    std::unique_ptr<CGraphNode> sw(MakeObject(NODE_SWITCH));
    // A wheel towards the user (negative delta) sets the switch on, rather than toggling it, and
    // is taken.
    EXPECT_EQ(sw->OnMouseWheel(CPoint(0, 0), -120), 1);
    EXPECT_EQ(sw->m_dControlValue, 1);
    // A zero delta is refused and leaves the state alone.
    EXPECT_EQ(sw->OnMouseWheel(CPoint(0, 0), 0), 0);
    EXPECT_EQ(sw->m_dControlValue, 1);
    EXPECT_EQ(sw->OnMouseWheel(CPoint(0, 0), 120), 1);
    EXPECT_EQ(sw->m_dControlValue, 0);
}

TEST(Switch, IsNamedSwitchAfterEveryDrawingAndShowsItsState)
{
    ControlledFlow f(NODE_SWITCH);
    f.control->m_nX = 10;
    f.control->m_nY = 10;
    f.control->SetParamValue(CGraphSwitch::kRowColor, 0x00FF00);
    struct Case
    {
        const char16_t* label;
        double value;
        COLORREF pill;
    };
    // The pill is drawn in the colour row when on and a fixed grey when off, whatever label is
    // set.
    const Case cases[] = {{u"", 1.0, 0x00FF00}, {u"Luma", 0.0, 0x8D7D76}, {u"Luma", 1.0, 0x00FF00}};
    for (const Case& c : cases)
    {
        f.control->m_Params.SetLabel(CGraphSwitch::kRowLabel, c.label);
        f.control->SetControlValue(c.value);
        Canvas canvas(120, 80);
        f.control->Draw(canvas.dc(), 0, 0, 0, 1.0f);
        // Unlike Slider and Knob, a label does not rename the switch: it stays Switch after every
        // Draw.
        EXPECT_EQ(f.control->m_strName, u"Switch");
        const gf::Pixels px = canvas.Read();
        // The pill spans x 30..70 and y 27..45; its middle is free of text and handle.
        EXPECT_EQ(px.At(50, 43), c.pill) << c.value;
    }
}

TEST(Switch, ResetClearsTheBindingAndValueAndSetsTheColour)
{
    std::unique_ptr<CGraphNode> sw(MakeObject(NODE_SWITCH));
    sw->SetParamValue(CGraphSwitch::kRowValue, 1);
    // Reset clears the switch's value and sets its colour to yellow.
    sw->ResetParams();
    EXPECT_EQ(sw->GetParamValue(CGraphSwitch::kRowColor), 0xFFFF00);
    EXPECT_EQ(sw->GetParamValue(CGraphSwitch::kRowValue), 0);
    std::unique_ptr<CGraphNode> slider(MakeObject(NODE_SLIDER));
    slider->SetParamValue(CGraphSlider::kRowValue, 40);
    slider->SetParamValue(CGraphSlider::kRowColor, 5);
    // A slider's reset clears its value but keeps its colour row, unlike the switch's.
    slider->ResetParams();
    EXPECT_EQ(slider->GetParamValue(CGraphSlider::kRowValue), 0);
    EXPECT_EQ(slider->GetParamValue(CGraphSlider::kRowColor), 5);
}

TEST(Knob, TheDialAngleGivesThePositionOver320Degrees)
{
    struct Case
    {
        // The pressed point, the dial position it gives and the control value that position maps
        // to.
        int type;
        CPoint pointer;
        double position, value;
    };
    // The knob lies at (300, 100), 90 wide: the dial's centre is (345, 145).
    const Case cases[] = {
        {NODE_ROTARY, CPoint(300, 145), 0.21875, 0.21875}, {NODE_ROTARY, CPoint(345, 105), 0.5, 0.5},
        {NODE_ROTARY, CPoint(390, 145), 0.78125, 0.78125}, {NODE_ROTARY, CPoint(330, 190), 0.0, 0.0},
        {NODE_ROTARY, CPoint(360, 190), 1.0, 1.0},         {NODE_ROTARYLOG, CPoint(345, 105), 0.5, 0.9 / 9.9},
        {NODE_ROTARYLOG, CPoint(360, 190), 1.0, 1.0},      {NODE_ROTARYLOG, CPoint(330, 190), 0.0, 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.pointer.x << "," << c.pointer.y);
        ControlledFlow f(c.type);
        auto* knob = static_cast<CGraphRotary*>(f.control);
        // Through the top first, so that no move crosses the gap at the bottom.
        f.Click(CPoint(345, 145), {CPoint(345, 106), c.pointer});
        EXPECT_NEAR(knob->GetPosition(), c.position, 1e-12);
        EXPECT_NEAR(knob->m_dControlValue, c.value, 1e-12);
        // The value row carries the control value, not the dial position, which differs for Knob
        // (log).
        EXPECT_NEAR(knob->GetParamNormalized(2), c.value, 1e-12) << "the value row";
        // The bound Brightness takes the control value linearly: 0.5 gives 0, 0.21875 gives
        // -56.25.
        EXPECT_NEAR(f.target->GetParamValue(CGraphContrast::kRowBrightness), -100 + 200 * c.value, 1e-9)
            << "the bound Brightness";
        EXPECT_EQ(knob->m_nX, 300);
    }
}

TEST(Knob, ADragThroughTheBottomGapKeepsTheLastValue)
{
    ControlledFlow f(NODE_ROTARY);
    f.control->SetControlValue(0.95);
    f.flow.OnLButtonDown(CPoint(345, 145), nullptr);
    // Each pointer step of the drag and the control value it must leave.
    const struct
    {
        CPoint pointer;
        double value;
    } path[] = {
        {CPoint(389, 170), 0.8738},  // lower right
        {CPoint(346, 190), 1.0},     // just right of the bottom: the end stop
        {CPoint(344, 190), 1.0},     // across the gap: kept
        {CPoint(300, 170), 1.0},     // lower left, still across: kept
        {CPoint(345, 100), 0.5},     // back over the top
        {CPoint(301, 145), 0.21875}, // and down the left half
    };
    for (const auto& step : path)
    {
        f.flow.OnMouseDrag(step.pointer, 0);
        EXPECT_NEAR(f.control->m_dControlValue, step.value, 1e-3) << step.pointer.x << "," << step.pointer.y;
    }
    // From the left half the pointer may not jump to the right end either.
    f.flow.OnMouseDrag(CPoint(330, 190), 0);
    f.flow.OnMouseDrag(CPoint(360, 190), 0);
    EXPECT_EQ(f.control->m_dControlValue, 0.0);
    f.flow.OnLButtonUp(CPoint(360, 190));
    // On release Brightness is -100 + 200 x 0 = -100.
    EXPECT_EQ(f.target->GetParamValue(CGraphContrast::kRowBrightness), -100);
}

TEST(Knob, APressOutsideTheDialBandMovesTheKnob)
{
    struct Case
    {
        int y;
        bool moved;
    };
    // The knob lies at y 100..208: presses strictly between 120 and 204 turn it.
    const Case cases[] = {{110, true}, {120, true}, {121, false}, {203, false}, {204, true}};
    for (const Case& c : cases)
    {
        ControlledFlow f(NODE_ROTARY);
        f.Click(CPoint(345, c.y), {CPoint(355, c.y)});
        EXPECT_EQ(f.control->m_nX != 300, c.moved) << c.y;
    }
}

TEST(Knob, TheWheelTurnsThePositionByATwentieth)
{
    struct Case
    {
        int type;
        double before;
        int delta;
        double value;
    };
    // Worked: (10^0 - 0.1) / 9.9 = 0.9/9.9 is Knob (log)'s control value at position 0.5.
    const double logHalf = 0.9 / 9.9; // position 0.5
    // Each notch of 120 moves the position, not the control value, by 0.05; for Knob (log) the
    // value then follows the logarithmic map.
    const Case cases[] = {
        {NODE_ROTARY, 0.5, -120, 0.55},
        {NODE_ROTARY, 0.5, 120, 0.45},
        {NODE_ROTARY, 0.98, -120, 1.0},
        {NODE_ROTARY, 0.5, 0, 0.5},
        {NODE_ROTARYLOG, logHalf, 0, logHalf},
        // Position 0.55 is 10^0.1 = 1.26 on the scale; 0.45 is 0.79.
        {NODE_ROTARYLOG, logHalf, -120, (1.26 - 0.1) / 9.9},
        {NODE_ROTARYLOG, logHalf, 120, (0.79 - 0.1) / 9.9},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CGraphNode> knob(MakeObject(c.type));
        knob->SetControlValue(c.before);
        const double row = knob->GetParamValue(CGraphRotary::kRowValue);
        EXPECT_EQ(knob->OnMouseWheel(CPoint(0, 0), c.delta), 1);
        EXPECT_NEAR(knob->m_dControlValue, c.value, 1e-12) << c.type << " " << c.before << " " << c.delta;
        // The wheel changes the control value but leaves the value row as it was before the turn.
        EXPECT_EQ(knob->GetParamValue(CGraphRotary::kRowValue), row) << "the value row stays";
    }
}

TEST(Knob, PrintsTheBoundValueByItsRangeAndScale)
{
    struct Case
    {
        int type;
        double min, max, special, value;
        const char16_t* text;
    };
    // The text is min + value x (max - min): 0..50 at 0.125 gives 6.25, at 0.19 gives 9.50. A
    // linear knob at 0..1 shows two places (0.12) where a slider shows three; these log cases fit
    // three significant figures, and special 1 on a log knob still shows 12.5.
    const Case cases[] = {
        {NODE_ROTARY, 0, 255, 1, 0.5, u"127"},     {NODE_ROTARY, 0, 100, 0, 0.25, u"25"},
        {NODE_ROTARY, 0, 10, 1, 0.25, u"2"},       {NODE_ROTARY, 0, 10, 0, 0.25, u"2.50"},
        {NODE_ROTARY, 0, 1, 0, 0.125, u"0.12"},    {NODE_ROTARYLOG, 0, 50, 0, 0.125, u"6.25"},
        {NODE_ROTARYLOG, 0, 50, 0, 0.25, u"12.5"}, {NODE_ROTARYLOG, 0, 50, 0, 0.19, u"9.50"},
        {NODE_ROTARYLOG, 0, 200, 0, 0.75, u"150"}, {NODE_ROTARYLOG, 0, 200, 1, 0.0625, u"12.5"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CGraphRotary> knob = MakeObjectAs<CGraphRotary>(c.type);
        knob->m_Params.SetRange(CGraphRotary::kRowValue, c.min, c.max);
        knob->m_Params.SetSpecial(CGraphRotary::kRowValue, c.special);
        knob->SetControlValue(c.value);
        EXPECT_EQ(knob->GetValueText(), CString(c.text)) << c.type << " " << c.min << ".." << c.max;
    }
}

// The colour of the dial at radius 30 and an angle clockwise from straight up.
COLORREF DialAt(const gf::Pixels& px, double degrees)
{
    // A knob drawn at (10, 10): the dial's centre is (55, 72).
    const double a = degrees * 3.14159265358979 / 180;
    // Screen y grows downward, so the cosine is subtracted; lround picks the pixel nearest the
    // point on the circle.
    return px.At(55 + static_cast<int>(std::lround(30 * std::sin(a))),
                 72 - static_cast<int>(std::lround(30 * std::cos(a))));
}

TEST(Knob, TheValueWedgeGrowsClockwiseFromTheLowerLeft)
{
    const COLORREF ring = 0x505050, value = 0xBEBEBE, dark = 0x202020;
    struct Case
    {
        double position;
        COLORREF at[5]; // at -140, -90, 0, 90, 140 degrees
    };
    const Case cases[] = {
        {0.0, {ring, ring, ring, ring, ring}},
        {0.5, {value, value, ring, ring, ring}},
        {1.0, {value, value, value, value, value}},
    };
    const double angles[] = {-140, -90, 0, 90, 140};
    for (const Case& c : cases)
    {
        std::unique_ptr<CGraphNode> knob(MakeObject(NODE_ROTARY));
        knob->m_nX = 10;
        knob->m_nY = 10;
        knob->SetControlValue(c.position);
        Canvas canvas(140, 160);
        knob->Draw(canvas.dc(), 0, 0, 0, 1.0f);
        const gf::Pixels px = canvas.Read();
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(DialAt(px, angles[i]), c.at[i]) << "position " << c.position << " at " << angles[i];
        // The bottom lies outside the 320-degree sweep, so it stays dark at every position.
        EXPECT_EQ(DialAt(px, 180), dark) << "the gap at the bottom";
        EXPECT_EQ(px.At(55, 72 + 15), dark) << "the cap";
    }
    // Knob (log) draws its own colours; a Knob in link group A its group colour.
    std::unique_ptr<CGraphNode> knob(MakeObject(NODE_ROTARYLOG));
    knob->m_nX = 10;
    knob->m_nY = 10;
    knob->SetControlValue(0);
    Canvas canvas(140, 160);
    knob->Draw(canvas.dc(), 0, 0, 0, 1.0f);
    // Knob (log) draws its ring and gap in tints of its own rather than the Knob's greys.
    EXPECT_EQ(DialAt(canvas.Read(), 0), 0x505066u);
    EXPECT_EQ(DialAt(canvas.Read(), 180), 0x202026u);
    std::unique_ptr<CGraphNode> grouped(MakeObject(NODE_ROTARY));
    grouped->m_nX = 10;
    grouped->m_nY = 10;
    // Link group 1 recolours even the gap at the bottom.
    grouped->SetParamValue(CGraphRotary::kRowGroup, 1);
    grouped->Draw(canvas.dc(), 0, 0, 0, 1.0f);
    EXPECT_EQ(DialAt(canvas.Read(), 180), 0x813E2Eu);
}

TEST(Knob, TakesItsNameFromItsTitleRowAndKeepsItsRowsOnReset)
{
    ControlledFlow f(NODE_ROTARY);
    f.control->m_Params.SetLabel(CGraphRotary::kRowTitle, u"Gain");
    f.control->SetParamValue(CGraphRotary::kRowGroup, 3);
    f.control->SetParamValue(CGraphRotary::kRowValue, 40);
    f.control->SetParamValue(CGraphRotary::kRowBinding, 1);
    Canvas canvas(200, 200);
    // The offsets bring the knob at (300, 100) onto the 200 x 200 canvas; drawing sets m_strName
    // from the title row.
    f.control->Draw(canvas.dc(), -290, -90, 0, 1.0f);
    EXPECT_EQ(f.control->m_strName, u"Gain");
    // Unlike the switch, a knob's reset keeps its binding, value and group rows.
    f.control->ResetParams();
    EXPECT_EQ(f.control->GetParamValue(CGraphRotary::kRowBinding), 1);
    EXPECT_EQ(f.control->GetParamValue(CGraphRotary::kRowValue), 40);
    EXPECT_EQ(f.control->GetParamValue(CGraphRotary::kRowGroup), 3);
}
