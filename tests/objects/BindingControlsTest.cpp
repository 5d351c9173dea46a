// The workspace controls: Slider, Switch, Knob, Knob (log), Switch Bypass and
// Recall Parameters, driven through the flow's mouse handling and binding.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "imaging/ControlColors.h"
#include "objects/compose/GraphRecall.h"
#include "objects/compose/GraphRotary.h"
#include "objects/compose/GraphRotaryLog.h"
#include "objects/compose/GraphSlider.h"
#include "objects/compose/GraphSwitch.h"
#include "objects/compose/GraphSwitchBypass.h"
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

namespace
{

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
    int type, valueRow, linkGroupRow, textRow;
};
const ControlRows kControlRows[] = {
    {NODE_SLIDER, 2, 7, 5}, {NODE_SWITCH, 2, -1, 4}, {NODE_ROTARY, 2, 5, 1}, {NODE_ROTARYLOG, 2, -1, 1}};

std::vector<BYTE> StoreFlow(CGraphMaster& flow)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        flow.Serialize(ar, 0);
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

void LoadFlow(CGraphMaster& flow, const std::vector<BYTE>& bytes)
{
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    CArchive ar(&file, CArchive::load);
    flow.Serialize(ar, 0);
}

// A default flow Main Image -> Brightness/Contrast -> Output, and a control of a
// type placed at (x, y) and wired to the Brightness/Contrast object (which binds it).
struct ControlledFlow
{
    explicit ControlledFlow(int type, int x = 300, int y = 100)
    {
        SetTestMainImage(flow, 48, 32);
        target = flow.CreateNode(NODE_CONTRAST, 1);
        flow.AddNode(target);
        target->m_nX = 100;
        target->m_nY = 100;
        target->m_nInput1 = flow.m_nMainImageID;
        flow.FindNode(flow.m_nOutputID)->m_nInput1 = target->m_nID;
        control = flow.CreateNode(type, 1);
        flow.AddNode(control);
        control->m_nX = x;
        control->m_nY = y;
        flow.Connect(target->m_nID, control->m_nID, 1);
    }
    // A press, optional drags and the release, as the workspace sends them.
    void Click(CPoint press, std::initializer_list<CPoint> drags = {})
    {
        flow.OnLButtonDown(press, nullptr);
        for (CPoint p : drags)
        {
            flow.OnMouseDrag(p, 0);
            flow.ApplyControlValue(control->m_nID);
        }
        flow.OnLButtonUp(drags.size() ? *(drags.end() - 1) : press);
    }

    CGraphMaster flow;
    CGraphNode* target = nullptr;
    CGraphNode* control = nullptr;
};

// A surface device context of w x h pixels, white.
class Canvas
{
public:
    Canvas(int w, int h) : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h))
    {
        m_dc.Attach(gf::CreateSurfaceDC(m_surface, POINT{0, 0}, nullptr));
        m_dc.FillSolidRect(0, 0, w, h, 0xFFFFFF);
    }
    ~Canvas()
    {
        m_dc.DeleteDC();
        cairo_surface_destroy(m_surface);
    }
    CDC* dc() { return &m_dc; }
    gf::Pixels Read() { return gf::ReadPixels(m_dc.m_hDC); }

private:
    cairo_surface_t* m_surface;
    CDC m_dc;
};
} // namespace

TEST(BindingControls, HaveTheirIdentityAndRowsAndKeepThemInTheRecord)
{
    for (const ObjectEntry& entry : kControls)
    {
        SCOPED_TRACE(testing::Message() << "type id " << entry.type);
        ExpectIdentity(entry);
        // A Switch Bypass applies its state to its linked object when loaded, so its
        // flow does not read back byte for byte; its reload is tested below.
        if (entry.type != NODE_SWITCHBYPASS)
            ExpectRecordRoundTrip(entry);
        if (entry.templateFailures)
            ExpectTemplateFailures(entry);
    }
    for (const ControlRows& c : kControlRows)
    {
        std::unique_ptr<CGraphNode> node(MakeObject(c.type));
        EXPECT_EQ(node->m_nValueParam, c.valueRow) << c.type;
        EXPECT_EQ(node->m_nLinkGroupParam, c.linkGroupRow) << c.type;
        EXPECT_EQ(node->m_dControlValue, 0.5) << c.type;
    }
}

TEST(BindingControls, BoundInAFlowRunAndComeBackFromAReload)
{
    for (const ControlRows& c : kControlRows)
    {
        SCOPED_TRACE(testing::Message() << "type id " << c.type);
        ControlledFlow f(c.type);
        CGraphNode* control = f.control;
        ASSERT_EQ(control->m_nInput1, f.target->m_nID);
        const int bound = static_cast<int>(control->GetParamValue(0));
        EXPECT_EQ(control->GetParamType(0), TYPE_ONEOFMANY);
        EXPECT_EQ(control->GetParamListItem(0, bound),
                  c.type == NODE_SWITCH ? u"(On/Off) Apply to Luminance Only" : u"Brightness");
        control->SetControlValue(c.type == NODE_SWITCH ? 0.0 : 0.75);
        f.flow.SyncControls(control->m_nID);
        control->m_Params.SetLabel(c.textRow, u"Mine");

        f.flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        RunAndWait(f.flow, false);
        EXPECT_EQ(control->m_nStatus, STATUS_OK);
        EXPECT_EQ(f.target->m_nStatus, STATUS_OK);
        const CGraphNode* output = f.flow.FindNode(f.flow.m_nOutputID);
        EXPECT_TRUE(output->m_bOutputValid && output->m_bmpOutput.IsValid());
        EXPECT_EQ(f.target->GetParamValue(bound), c.type == NODE_SWITCH ? 0 : 50);

        CGraphMaster copy;
        ASSERT_NO_THROW(LoadFlow(copy, StoreFlow(f.flow)));
        const CGraphNode* loaded = copy.FindNode(control->m_nID);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->m_nType, c.type);
        EXPECT_EQ(loaded->m_nInput1, f.target->m_nID);
        EXPECT_EQ(loaded->m_dControlValue, control->m_dControlValue);
        ASSERT_EQ(loaded->GetParamCount(), control->GetParamCount());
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
        control->SetControlValue(0.1); // Brightness -80, below the control's own 0 to 100
        f.flow.SyncControls(control->m_nID);
        f.flow.SyncControls(f.target->m_nID); // the control takes the bound row's range
        ASSERT_EQ(control->GetParamValue(c.valueRow), -80);
        const std::vector<BYTE> bytes = StoreFlow(f.flow);
        CGraphMaster copy;
        ASSERT_NO_THROW(LoadFlow(copy, bytes));
        EXPECT_EQ(copy.FindNode(control->m_nID)->GetParamValue(c.valueRow), -80);
        EXPECT_EQ(StoreFlow(copy), bytes);
    }
}

TEST(Slider, APressOnTheTrackSetsTheValueAndTheBoundParameterFollows)
{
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
        EXPECT_DOUBLE_EQ(f.target->GetParamValue(0), -100 + 200 * c.value) << "the bound Brightness";
        EXPECT_EQ(f.control->m_nX, 300) << "the slider did not move";
        EXPECT_TRUE(f.flow.IsChanged());
    }
}

TEST(Slider, ADragCarriesEachMoveIntoTheBoundParameter)
{
    ControlledFlow f(NODE_SLIDER);
    f.flow.OnLButtonDown(CPoint(304, 128), nullptr);
    EXPECT_EQ(f.control->m_dControlValue, 0);
    f.flow.OnMouseDrag(CPoint(375, 126), 0);
    EXPECT_DOUBLE_EQ(f.control->m_dControlValue, 0.5);
    EXPECT_EQ(f.control->m_nX, 300);
    f.flow.ApplyControlValue(f.control->m_nID);
    EXPECT_DOUBLE_EQ(f.target->GetParamValue(0), 0) << "written at the move";
    f.flow.OnMouseDrag(CPoint(600, 126), 0);
    f.flow.OnLButtonUp(CPoint(600, 126));
    EXPECT_EQ(f.control->m_dControlValue, 1);
    EXPECT_EQ(f.target->GetParamValue(0), 100);
}

TEST(Slider, APressInTheTitleBandDragsTheObjectInstead)
{
    ControlledFlow f(NODE_SLIDER);
    f.control->SetControlValue(0.25);
    f.flow.SyncControls(f.control->m_nID);
    f.Click(CPoint(340, 110), {CPoint(360, 130)});
    EXPECT_EQ(f.control->m_dControlValue, 0.25);
    EXPECT_EQ(f.target->GetParamValue(0), -50);
    EXPECT_EQ(f.control->m_nX, 320);
    EXPECT_EQ(f.control->m_nY, 120);
}

TEST(Slider, TheWheelStepsByATwentiethAndStopsAtTheEnds)
{
    struct Case
    {
        double before;
        int delta;
        int taken;
        double after;
    };
    const Case cases[] = {{0.5, -120, 1, 0.55},  {0.98, -120, 1, 1.0}, {1.0, -120, 1, 1.0},
                          {0.5, 120, 1, 0.45},   {0.02, 120, 1, 0.0},  {0.5, 0, 0, 0.5},
                          {0.5, 0xFF88, 1, 0.55}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.delta);
        ControlledFlow f(NODE_SLIDER);
        f.control->SetControlValue(c.before);
        f.control->CommitControlValue();
        EXPECT_EQ(f.control->OnMouseWheel(CPoint(340, 125), c.delta), c.taken);
        EXPECT_DOUBLE_EQ(f.control->m_dControlValue, c.after);
        // Through the flow: the wheel goes to the control under the point.
        f.control->SetControlValue(c.before);
        EXPECT_EQ(f.flow.OnMouseWheel(CPoint(340, 125), c.delta), c.taken ? f.control->m_nID : 0);
    }
}

TEST(Slider, PrintsTheBoundValueByItsRange)
{
    struct Case
    {
        double min, max, special, value;
        const char16_t* text;
    };
    const Case cases[] = {
        {0, 255, 1, 0.5, u"127"},  {0, 255, 0, 0.5, u"127"},  {0, 10, 1, 0.25, u"2"},
        {0, 1, 0, 0.25, u"0.250"}, {0, 10, 0, 0.25, u"2.50"}, {-100, 100, 0, 0.75, u"50"},
        {0, 2, 0, 0.3, u"0.60"},   {5, 5, 0, 0.5, u"5.500"},  {0, 1, 0, 1.0 / 3, u"0.333"},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CGraphSlider> slider = MakeObjectAs<CGraphSlider>(NODE_SLIDER);
        slider->m_Params.SetRange(2, c.min, c.max);
        slider->m_Params.SetSpecial(2, c.special);
        slider->SetControlValue(c.value);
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
        f.control->SetParamValue(0, 2); // the check box, picked by hand
        f.control->SetControlValue(c.value);
        Canvas canvas(200, 120);
        f.control->Draw(canvas.dc(), -300, -50, 0, 1.0f);
        EXPECT_EQ(f.control->m_strName, CString(c.name)) << c.value;
    }
    ControlledFlow f(NODE_SLIDER);
    f.control->m_Params.SetLabel(5, u"Gain");
    Canvas canvas(200, 120);
    f.control->Draw(canvas.dc(), -300, -50, 0, 1.0f);
    EXPECT_EQ(f.control->m_strName, u"Gain") << "a custom label wins";
}

TEST(Slider, DrawsItsBarInTheSliderColourUpToTheValue)
{
    std::unique_ptr<CGraphSlider> slider = MakeObjectAs<CGraphSlider>(NODE_SLIDER);
    slider->m_nX = 10;
    slider->m_nY = 10;
    slider->SetParamValue(1, 0x0000FF);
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
    EXPECT_EQ(slider->m_clrBox, 0x303030u);
    // With a link group the box takes its colour.
    slider->SetParamValue(7, 2);
    slider->Draw(canvas.dc(), 0, 0, 0, 1.0f);
    EXPECT_EQ(slider->m_clrBox, 0x7B2E81u);
    EXPECT_EQ(slider->m_clrText, 0xBEBEBEu);
}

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
    slider->SetParamValue(3, 1);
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
    struct Case
    {
        double before, after;
    };
    const Case cases[] = {{0.3, 1.0}, {0.5, 0.0}, {0.0, 1.0}, {1.0, 0.0}, {0.49, 1.0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        ControlledFlow f(NODE_SWITCH);
        f.control->SetControlValue(c.before);
        f.Click(CPoint(340, 125), {CPoint(345, 130)});
        EXPECT_EQ(f.control->m_dControlValue, c.after);
        EXPECT_EQ(f.control->GetParamValue(2), c.after);
        EXPECT_EQ(f.target->GetParamValue(2), c.after) << "Apply to Luminance Only";
        EXPECT_EQ(f.control->m_nX, 300) << "a drag from the pill does not move the switch";
    }
    // Inside the top 18 units the switch is dragged and keeps its value.
    ControlledFlow f(NODE_SWITCH);
    f.control->SetControlValue(1);
    f.Click(CPoint(340, 118), {CPoint(350, 118)});
    EXPECT_EQ(f.control->m_dControlValue, 1);
    EXPECT_EQ(f.control->m_nX, 310);
}

TEST(Switch, TheWheelSwitchesOnTowardsTheUserAndOffAway)
{
    std::unique_ptr<CGraphNode> sw(MakeObject(NODE_SWITCH));
    EXPECT_EQ(sw->OnMouseWheel(CPoint(0, 0), -120), 1);
    EXPECT_EQ(sw->m_dControlValue, 1);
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
    f.control->SetParamValue(1, 0x00FF00);
    struct Case
    {
        const char16_t* label;
        double value;
        COLORREF pill;
    };
    const Case cases[] = {{u"", 1.0, 0x00FF00}, {u"Luma", 0.0, 0x8D7D76}, {u"Luma", 1.0, 0x00FF00}};
    for (const Case& c : cases)
    {
        f.control->m_Params.SetLabel(4, c.label);
        f.control->SetControlValue(c.value);
        Canvas canvas(120, 80);
        f.control->Draw(canvas.dc(), 0, 0, 0, 1.0f);
        EXPECT_EQ(f.control->m_strName, u"Switch");
        const gf::Pixels px = canvas.Read();
        // The pill spans x 30..70 and y 27..45; its middle is free of text and handle.
        EXPECT_EQ(px.At(50, 43), c.pill) << c.value;
    }
}

TEST(Switch, ResetClearsTheBindingAndValueAndSetsTheColour)
{
    std::unique_ptr<CGraphNode> sw(MakeObject(NODE_SWITCH));
    sw->SetParamValue(2, 1);
    sw->ResetParams();
    EXPECT_EQ(sw->GetParamValue(1), 0xFFFF00);
    EXPECT_EQ(sw->GetParamValue(2), 0);
    std::unique_ptr<CGraphNode> slider(MakeObject(NODE_SLIDER));
    slider->SetParamValue(2, 40);
    slider->SetParamValue(1, 5);
    slider->ResetParams();
    EXPECT_EQ(slider->GetParamValue(2), 0);
    EXPECT_EQ(slider->GetParamValue(1), 5);
}

TEST(Knob, TheDialAngleGivesThePositionOver320Degrees)
{
    struct Case
    {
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
        EXPECT_NEAR(knob->GetParamNormalized(2), c.value, 1e-12) << "the value row";
        EXPECT_NEAR(f.target->GetParamValue(0), -100 + 200 * c.value, 1e-9) << "the bound Brightness";
        EXPECT_EQ(knob->m_nX, 300);
    }
}

TEST(Knob, ADragThroughTheBottomGapKeepsTheLastValue)
{
    ControlledFlow f(NODE_ROTARY);
    f.control->SetControlValue(0.95);
    f.flow.OnLButtonDown(CPoint(345, 145), nullptr);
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
    EXPECT_EQ(f.target->GetParamValue(0), -100);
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
    const double logHalf = 0.9 / 9.9; // position 0.5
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
        const double row = knob->GetParamValue(2);
        EXPECT_EQ(knob->OnMouseWheel(CPoint(0, 0), c.delta), 1);
        EXPECT_NEAR(knob->m_dControlValue, c.value, 1e-12) << c.type << " " << c.before << " " << c.delta;
        EXPECT_EQ(knob->GetParamValue(2), row) << "the value row stays";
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
        knob->m_Params.SetRange(2, c.min, c.max);
        knob->m_Params.SetSpecial(2, c.special);
        knob->SetControlValue(c.value);
        EXPECT_EQ(knob->GetValueText(), CString(c.text)) << c.type << " " << c.min << ".." << c.max;
    }
}

// The colour of the dial at radius 30 and an angle clockwise from straight up.
COLORREF DialAt(const gf::Pixels& px, double degrees)
{
    // A knob drawn at (10, 10): the dial's centre is (55, 72).
    const double a = degrees * 3.14159265358979 / 180;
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
    EXPECT_EQ(DialAt(canvas.Read(), 0), 0x505066u);
    EXPECT_EQ(DialAt(canvas.Read(), 180), 0x202026u);
    std::unique_ptr<CGraphNode> grouped(MakeObject(NODE_ROTARY));
    grouped->m_nX = 10;
    grouped->m_nY = 10;
    grouped->SetParamValue(5, 1);
    grouped->Draw(canvas.dc(), 0, 0, 0, 1.0f);
    EXPECT_EQ(DialAt(canvas.Read(), 180), 0x813E2Eu);
}

TEST(Knob, TakesItsNameFromItsTitleRowAndKeepsItsRowsOnReset)
{
    ControlledFlow f(NODE_ROTARY);
    f.control->m_Params.SetLabel(1, u"Gain");
    f.control->SetParamValue(5, 3);
    f.control->SetParamValue(2, 40);
    f.control->SetParamValue(0, 1);
    Canvas canvas(200, 200);
    f.control->Draw(canvas.dc(), -290, -90, 0, 1.0f);
    EXPECT_EQ(f.control->m_strName, u"Gain");
    f.control->ResetParams();
    EXPECT_EQ(f.control->GetParamValue(0), 1);
    EXPECT_EQ(f.control->GetParamValue(2), 40);
    EXPECT_EQ(f.control->GetParamValue(5), 3);
}

namespace
{
// A flow Main Image -> Brightness/Contrast -> Output with a Switch Bypass at
// (300, 100) wired to the Brightness/Contrast object, and more objects on demand.
struct BypassFlow
{
    BypassFlow()
    {
        SetTestMainImage(flow, 48, 32);
        target = Add(NODE_CONTRAST, 100, 100);
        target->m_nInput1 = flow.m_nMainImageID;
        flow.FindNode(flow.m_nOutputID)->m_nInput1 = target->m_nID;
        sw = Switch(target, 300, 100);
    }
    CGraphNode* Add(int type, int x, int y)
    {
        CGraphNode* node = flow.CreateNode(type, 1);
        flow.AddNode(node);
        node->m_nX = x;
        node->m_nY = y;
        return node;
    }
    CGraphSwitchBypass* Switch(CGraphNode* linked, int x, int y)
    {
        auto* node = static_cast<CGraphSwitchBypass*>(Add(NODE_SWITCHBYPASS, x, y));
        if (linked)
            flow.Connect(linked->m_nID, node->m_nID, 1);
        return node;
    }
    void Press(CPoint p)
    {
        flow.OnLButtonDown(p, nullptr);
        flow.OnLButtonUp(p);
    }

    CGraphMaster flow;
    CGraphNode* target;
    CGraphSwitchBypass* sw;
};
} // namespace

TEST(SwitchBypass, APressTogglesTheBypassOfTheLinkedObject)
{
    BypassFlow f;
    EXPECT_EQ(f.sw->GetParamValue(0), 0) << "not bound: a switch bypass is no binding control";
    f.Press(CPoint(340, 125));
    EXPECT_EQ(f.sw->GetParamValue(1), 1);
    EXPECT_EQ(f.target->m_bBypass, 1);
    EXPECT_TRUE(f.flow.IsChanged());
    f.Press(CPoint(340, 125));
    EXPECT_EQ(f.sw->GetParamValue(1), 0);
    EXPECT_EQ(f.target->m_bBypass, 0);
    // In the title band the switch is dragged instead.
    f.flow.OnLButtonDown(CPoint(340, 118), nullptr);
    f.flow.OnMouseDrag(CPoint(350, 118), 0);
    f.flow.OnLButtonUp(CPoint(350, 118));
    EXPECT_EQ(f.sw->GetParamValue(1), 0);
    EXPECT_EQ(f.sw->m_nX, 310);
    // An edit of row 1 in the parameter editor applies at once.
    f.sw->SetParamValue(1, 1);
    f.flow.NotifyParamChanged(f.sw, 1);
    EXPECT_EQ(f.target->m_bBypass, 1);
}

TEST(SwitchBypass, WithNothingConnectedOnlyTheFaceToggles)
{
    BypassFlow f;
    CGraphSwitchBypass* lone = f.Switch(nullptr, 300, 300);
    f.Press(CPoint(340, 325));
    EXPECT_EQ(lone->GetParamValue(1), 1);
    for (int i = 0; i < f.flow.GetNodeCount(); ++i)
        EXPECT_EQ(f.flow.m_Nodes[i]->m_bBypass, 0) << "object " << i;
}

TEST(SwitchBypass, BypassesTheWholeGroupButNeverItselfOrUserInterfaceObjects)
{
    BypassFlow f;
    CGraphNode* member = f.Add(NODE_INVERT, 200, 300);
    CGraphNode* slider = f.Add(NODE_SLIDER, 200, 400);
    CGraphNode* outside = f.Add(NODE_INVERT, 200, 500);
    for (CGraphNode* node : {f.target, member, slider, static_cast<CGraphNode*>(f.sw)})
        node->m_nGroup = 5;
    f.flow.AddGroup(5);
    f.sw->SetParamValue(3, 1);
    f.Press(CPoint(340, 125));
    EXPECT_EQ(f.target->m_bBypass, 1);
    EXPECT_EQ(member->m_bBypass, 1);
    EXPECT_EQ(slider->m_bBypass, 0) << "user-interface objects keep running";
    EXPECT_EQ(f.sw->m_bBypass, 0) << "the switch itself is never bypassed";
    EXPECT_EQ(outside->m_bBypass, 0);
    // With the group step off, only the linked object follows; the members keep their state.
    f.sw->SetParamValue(3, 0);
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
    CGraphSwitchBypass* second = f.Switch(other, 300, 300);
    CGraphSwitchBypass* elsewhere = f.Switch(f.Add(NODE_INVERT, 100, 500), 300, 500);
    second->SetParamValue(3, 1);
    f.sw->SetParamValue(7, 2);
    second->SetParamValue(7, 2);
    elsewhere->SetParamValue(7, 3);
    f.Press(CPoint(340, 125));
    EXPECT_EQ(second->GetParamValue(1), 1);
    EXPECT_EQ(other->m_bBypass, 1);
    EXPECT_EQ(otherMember->m_bBypass, 1) << "the other switch's own group step";
    EXPECT_EQ(elsewhere->GetParamValue(1), 0) << "another bypass group";
    f.Press(CPoint(340, 325)); // the second one switches the first back off
    EXPECT_EQ(f.sw->GetParamValue(1), 0);
    EXPECT_EQ(f.target->m_bBypass, 0);
}

TEST(SwitchBypass, TheStateIsAppliedAgainAtEveryRunAndAfterLoading)
{
    BypassFlow f;
    f.sw->SetParamValue(1, 1);
    f.sw->SetParamValue(7, 4);
    f.sw->m_Params.SetLabel(4, u"Sharpen off");
    f.target->m_bBypass = 0; // set by hand: overwritten by the next run
    f.flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    RunAndWait(f.flow, false);
    EXPECT_EQ(f.sw->m_nStatus, STATUS_OK);
    EXPECT_EQ(f.target->m_bBypass, 1);
    const CGraphNode* output = f.flow.FindNode(f.flow.m_nOutputID);
    EXPECT_TRUE(output->m_bOutputValid && output->m_bmpOutput.IsValid());

    f.target->m_bBypass = 0;
    CGraphMaster copy;
    ASSERT_NO_THROW(LoadFlow(copy, StoreFlow(f.flow)));
    EXPECT_EQ(copy.FindNode(f.target->m_nID)->m_bBypass, 1) << "applied on loading";
    const CGraphNode* loaded = copy.FindNode(f.sw->m_nID);
    EXPECT_EQ(loaded->m_nType, NODE_SWITCHBYPASS);
    EXPECT_EQ(loaded->m_nInput1, f.target->m_nID);
    ASSERT_EQ(loaded->GetParamCount(), f.sw->GetParamCount());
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
    const Case cases[] = {{1, 0, 0x00FF00}, {0, 0, 0x8D7D76}, {1, 1, 0x8D7D76}, {0, 1, 0x00FF00}};
    for (const Case& c : cases)
    {
        std::unique_ptr<CGraphNode> sw(MakeObject(NODE_SWITCHBYPASS));
        sw->m_nX = 10;
        sw->m_nY = 10;
        sw->SetParamValue(1, c.state);
        sw->SetParamValue(5, c.invert);
        sw->SetParamValue(2, 0x00FF00);
        sw->m_Params.SetLabel(4, u"Look");
        sw->m_bBypass = 1;
        Canvas canvas(120, 80);
        sw->Draw(canvas.dc(), 0, 0, 0, 1.0f);
        EXPECT_EQ(canvas.Read().At(50, 43), c.pill) << c.state << " " << c.invert;
        EXPECT_EQ(sw->m_strName, u"Look");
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
        AddParameter(u"Amount", 12.5, 0, 100, TYPE_SLIDER);
        AddParameter(u"On", 1, 0, 1, TYPE_CHECKBOX);
        AddParameter(u"a|b|c", 2, 0, 2, TYPE_ONEOFMANY);
        AddParameter(u"Caption", 0, 0, 0, TYPE_LABEL);
        AddParameter(u"abc", 0, 0, 0, TYPE_EDIT);
        AddParameter(u"Where", 0.25, 0, 1, TYPE_POSITION, 0.75);
    }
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
        target->m_nID = ++flow.m_nNextID;
        flow.AddNode(target);
        recall = static_cast<CGraphRecall*>(flow.CreateNode(NODE_RECALL, 1));
        flow.AddNode(recall);
        flow.Connect(target->m_nID, recall->m_nID, 1);
    }
    // Presses sub-button k of a row in the parameter editor.
    void Press(int row, int k)
    {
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
    f.Press(1, 1);
    EXPECT_EQ(f.recall->GetParamLabel(8), kExampleBank);
    EXPECT_EQ(f.recall->GetParamValue(1), 0) << "the button is released";
    f.target->SetParamValue(0, 0.12345);
    f.target->m_Params.SetLabel(4, u"\u00e9t\u00e9 ##x");
    f.target->m_Params.Enable(1, FALSE); // a greyed row has no record
    f.Press(2, 3);
    EXPECT_EQ(f.recall->GetParamLabel(13), u"##D0.123##I2##S\u00e9t\u00e9 ##x##P0.25|0.75");
    // Without a linked object nothing is stored and the bank keeps its text.
    f.recall->m_nInput1 = 0;
    f.Press(1, 1);
    EXPECT_EQ(f.recall->GetParamLabel(8), kExampleBank);
    // A linked object that is gone leaves an empty bank.
    f.recall->m_nInput1 = 99;
    f.Press(1, 1);
    EXPECT_EQ(f.recall->GetParamLabel(8), u"");
}

TEST(Recall, StoringMarksTheButtonsOnce)
{
    RecallFlow f;
    f.Press(1, 2);
    EXPECT_EQ(f.recall->GetParamLabel(1), u"1|2*|3");
    EXPECT_EQ(f.recall->GetParamLabel(4), u"1|2~|3");
    f.Press(1, 2);
    EXPECT_EQ(f.recall->GetParamLabel(1), u"1|2*|3");
    EXPECT_EQ(f.recall->GetParamLabel(4), u"1|2~|3");
    f.Press(2, 3);
    EXPECT_EQ(f.recall->GetParamLabel(2), u"4|5|6*");
    EXPECT_EQ(f.recall->GetParamLabel(5), u"4|5|6~");
    EXPECT_EQ(f.recall->GetParamLabel(13), kExampleBank);
    f.Press(2, 1);
    EXPECT_EQ(f.recall->GetParamLabel(2), u"4*|5|6*");
    EXPECT_EQ(f.recall->GetParamLabel(11), kExampleBank);
    // Other items and rows change nothing.
    f.recall->MarkButtonItem(1, 4, u"*");
    f.recall->MarkButtonItem(1, 0, u"*");
    f.recall->MarkButtonItem(40, 1, u"*");
    EXPECT_EQ(f.recall->GetParamLabel(1), u"1|2*|3");
    f.recall->m_Params.SetLabel(6, u"");
    f.recall->MarkButtonItem(6, 1, u"*");
    EXPECT_EQ(f.recall->GetParamLabel(6), u"");
}

TEST(Recall, RecallingRestoresTheValuesAndTellsTheObject)
{
    RecallFlow f;
    f.Press(1, 3);
    f.target->SetParamValue(0, 80);
    f.target->SetParamValue(1, 0);
    f.target->m_Params.SetLabel(4, u"other");
    f.target->heard.clear();
    f.Press(4, 3);
    EXPECT_EQ(f.target->GetParamValue(0), 12.5);
    EXPECT_EQ(f.target->GetParamValue(1), 1);
    EXPECT_EQ(f.target->GetParamValue(2), 2);
    EXPECT_EQ(f.target->GetParamLabel(4), u"abc");
    EXPECT_EQ(f.target->heard, (std::vector<int>{0, 1, 4})) << "each changed row, once";
    // A bank recalled before anything was stored changes nothing.
    f.target->heard.clear();
    f.Press(5, 2);
    EXPECT_EQ(f.target->GetParamValue(0), 12.5);
    EXPECT_TRUE(f.target->heard.empty());
}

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
        SCOPED_TRACE(CString(c.bank).ToUtf8());
        RecallFlow f;
        f.recall->m_Params.SetLabel(9, c.bank);
        f.recall->RecallBank(1);
        EXPECT_EQ(f.target->heard, c.heard);
        f.recall->StoreBank(0);
        EXPECT_EQ(f.recall->GetParamLabel(8), CString(c.after));
    }
}

TEST(Recall, ACheckBoxOnComesBackAtItsCurrentMax)
{
    RecallFlow f;
    f.Press(1, 1);
    f.target->m_Params.SetRange(1, 0, 2);
    f.target->SetParamValue(1, 0);
    f.Press(4, 1);
    EXPECT_EQ(f.target->GetParamValue(1), 2);
    f.target->m_Params.SetType(5, TYPE_INTEGER); // now the point's record no longer fits
    f.target->SetParamValue(5, 1);
    f.Press(4, 1);
    EXPECT_EQ(f.target->GetParamValue(5), 1) << "a record of another class is used up without effect";
}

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
    f.recall->SetParamValue(7, 1);
    f.flow.NotifyParamChanged(f.recall, 7);
    EXPECT_EQ(f.recall->GetParamType(1), TYPE_SPACE);
    EXPECT_EQ(f.recall->GetParamType(2), TYPE_SPACE);
    f.recall->SetParamValue(7, 0);
    f.flow.NotifyParamChanged(f.recall, 7);
    EXPECT_EQ(f.recall->GetParamType(1), TYPE_PUSHBUTTON);
    EXPECT_EQ(f.recall->GetParamType(2), TYPE_PUSHBUTTON);
}

TEST(Recall, RunsAsAGreyCopyAndKeepsItsBanksThroughAReload)
{
    BypassFlow f; // Main Image -> Brightness/Contrast -> Output
    CGraphNode* recall = f.Add(NODE_RECALL, 300, 300);
    f.flow.Connect(f.target->m_nID, recall->m_nID, 1);
    recall->OnButton(1, 2);
    f.flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
    RunAndWait(f.flow, false);
    EXPECT_EQ(recall->m_nStatus, STATUS_OK);
    const CQuickBitmap& in = f.target->m_bmpOutput;
    const CQuickBitmap& out = recall->m_bmpOutput;
    ASSERT_TRUE(out.IsValid());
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
    ASSERT_NO_THROW(LoadFlow(copy, StoreFlow(f.flow)));
    const CGraphNode* loaded = copy.FindNode(recall->m_nID);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_nInput1, f.target->m_nID);
    EXPECT_EQ(loaded->GetParamLabel(9), recall->GetParamLabel(9));
    EXPECT_EQ(loaded->GetParamLabel(1), u"1|2*|3");
    EXPECT_EQ(loaded->GetParamType(9), TYPE_PLACEHOLDER);
}

TEST(Recall, ADoubleClickTogglesTheBoxSize)
{
    std::unique_ptr<CGraphNode> recall(MakeObject(NODE_RECALL));
    EXPECT_EQ(recall->OnDoubleClick(CPoint(0, 0)), 0);
    EXPECT_EQ(recall->m_nWidth, 140);
    EXPECT_EQ(recall->m_nHeight, 100);
    recall->OnDoubleClick(CPoint(0, 0));
    EXPECT_EQ(recall->m_nWidth, 70);
    EXPECT_EQ(recall->m_nHeight, 50);
    DrawOnCanvas(*recall);
    EXPECT_EQ(recall->m_strName, u"Recall Parameters");
}
