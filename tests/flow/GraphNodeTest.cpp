/*
 * Tests of CGraphNode state and helper functions that draw nothing: a new object's defaults, how
 * its kind, input count and flags shape its colours, links and sockets, and the small colour and
 * geometry tables. Each test builds its own objects, so no test depends on another's state; the
 * view-window test also registers a window class for the process. Some checks follow a set order
 * of calls, for example SetControlValue and then CommitControlValue, or AddOutputUse repeated
 * until the expected count frees the output. The last test pins the order of the virtual
 * operations in the object's table.
 */
#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"
#include "VirtualSlots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
TEST(GraphNode, NewObjectHasTheDefaults)
{
    CGraphNode n;
    EXPECT_EQ(n.m_nID, -1);
    EXPECT_EQ(n.m_nType, 0);
    EXPECT_EQ(n.m_nWidth, 100);
    EXPECT_EQ(n.m_nHeight, 50);
    EXPECT_EQ(n.m_strName, u"default");
    EXPECT_EQ(n.m_strKeyword, u"default");
    EXPECT_EQ(n.m_strDescription, u"none");
    EXPECT_TRUE(n.m_strTags.IsEmpty());
    EXPECT_EQ(n.m_nInputs, 1);
    EXPECT_EQ(n.m_nOutputs, 1);
    EXPECT_EQ(n.m_bDirty, 1);
    EXPECT_EQ(n.m_bOutputValid, 0);
    EXPECT_EQ(n.m_bShowTitle, 1);
    EXPECT_EQ(n.m_dControlValue, 0.5);
    EXPECT_EQ(n.m_dLastControlValue, 0.5);
    EXPECT_EQ(n.m_nReserved, -1);
    EXPECT_EQ(n.m_nLinkGroupParam, -1);
    EXPECT_EQ(n.m_nCollapsedWidth, 50);
    EXPECT_EQ(n.m_nCollapsedHeight, 50);
    EXPECT_EQ(n.m_nLevelLow, 0);
    EXPECT_EQ(n.m_nLevelHigh, 255);
    EXPECT_EQ(n.m_clrBox, 0x483D38u);
    EXPECT_EQ(n.m_clrText, 0x828282u);
    EXPECT_EQ(n.m_nStatus, 0);
    EXPECT_EQ(n.m_nInput1, 0);
    EXPECT_EQ(n.m_nInput2, 0);
    EXPECT_EQ(n.m_pMaster, nullptr);
    EXPECT_EQ(n.m_pViewWnd, nullptr);
    EXPECT_FALSE(n.m_bmpOutput.IsValid());
    EXPECT_FALSE(n.m_bmpIcon.IsValid());
    EXPECT_EQ(n.GetParamCount(), 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(n.m_pLut[i], i);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(n.GetCurvePoint(i), CPoint(0, 0));

    // The three strings are the name, the description and the keyword, in that order; the size
    // stays at 100 x 50.
    CGraphNode named(u"Blur", u"Softens.", u"blur");
    EXPECT_EQ(named.m_strName, u"Blur");
    EXPECT_EQ(named.m_strDescription, u"Softens.");
    EXPECT_EQ(named.m_strKeyword, u"blur");
    EXPECT_EQ(named.m_nWidth, 100);
}

TEST(GraphNode, SetTypeColoursTheMainImageAndOutputBoxes)
{
    struct Case
    {
        int type;
        COLORREF box;
    } cases[] = {
        {NODE_MAINIMAGE, 0x25285A}, {NODE_OUTPUT, 0x5F3221}, {NODE_BW, 0x483D38}, {NODE_PLUGIN, 0x483D38}};
    for (const Case& c : cases)
    {
        CGraphNode n;
        n.SetType(c.type);
        EXPECT_EQ(n.m_nType, c.type);
        EXPECT_EQ(n.m_clrBox, c.box) << c.type;
    }
}

TEST(GraphNode, InputLinksFollowTheNumberOfInputs)
{
    struct Case
    {
        int inputs;
        int n;
        int setsInput; // which field SetInputId(…, n) changes: 0 none
    } cases[] = {
        {1, 1, 1}, {1, 2, 1}, {1, 0, 1}, {2, 1, 1}, {2, 2, 2}, {2, 0, 1}, {2, 5, 1}, {0, 1, 0}, {0, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.inputs << " inputs, n = " << c.n);
        CGraphNode node;
        node.SetNumInputs(c.inputs);
        node.m_nInput1 = 11;
        node.m_nInput2 = 22;
        int expectedOld = c.setsInput == 1 ? 11 : c.setsInput == 2 ? 22 : 0;
        EXPECT_EQ(node.GetInputId(c.n), expectedOld);
        // SetInputId returns the id it replaced.
        EXPECT_EQ(node.SetInputId(33, c.n), expectedOld);
        EXPECT_EQ(node.m_nInput1, c.setsInput == 1 ? 33 : 11);
        EXPECT_EQ(node.m_nInput2, c.setsInput == 2 ? 33 : 22);
    }
}

TEST(GraphNode, ClearInput)
{
    struct Case
    {
        int inputs;
        int n;
        int input1;
        int input2;
    } cases[] = {
        {1, 2, 0, 22}, {1, 0, 0, 22}, {2, 0, 0, 0},   {2, 1, 0, 22},
        {2, 2, 11, 0}, {2, 7, 0, 22}, {0, 0, 11, 22},
    };
    for (const Case& c : cases)
    {
        CGraphNode node;
        node.SetNumInputs(c.inputs);
        node.m_nInput1 = 11;
        node.m_nInput2 = 22;
        node.ClearInput(c.n);
        EXPECT_EQ(node.m_nInput1, c.input1) << c.inputs << " inputs, n = " << c.n;
        EXPECT_EQ(node.m_nInput2, c.input2) << c.inputs << " inputs, n = " << c.n;
    }
}

TEST(GraphNode, ControlValueIsClampedToTheUnitRange)
{
    struct Case
    {
        double in;
        double out;
    } cases[] = {
        {1.7, 1}, {-0.2, 0}, {0.25, 0.25}, {1, 1}, {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
    {
        CGraphNode n;
        n.SetControlValue(c.in);
        EXPECT_EQ(n.GetControlValue(), c.out) << c.in;
    }
}

TEST(GraphNode, LogarithmicControlValueRoundsToHundredthsAndReadsBack)
{
    struct Case
    {
        double position;
        double value;
    } cases[] = {
        {0.5, (1 - 0.1) / 9.9},     {1.0, 1.0}, {0.0, 0.0}, {1.3, 1.0}, // 10^1.6 = 39.8 is beyond the top
        {0.75, (3.16 - 0.1) / 9.9},                                     // 10^0.5 = 3.1623 rounded to 3.16
    };
    for (const Case& c : cases)
    {
        CGraphNode n;
        EXPECT_NEAR(n.SetControlValueLog(c.position), c.value, 1e-12) << c.position;
        EXPECT_NEAR(n.GetControlValue(), c.value, 1e-12);
    }
    CGraphNode n;
    n.SetControlValueLog(0.5);
    EXPECT_NEAR(n.GetControlValue(), 0.0909, 1e-4);
    // GetControlValueLog inverts the mapping, so 0.0909 reads back as position 0.5.
    EXPECT_NEAR(n.GetControlValueLog(), 0.5, 1e-12);
    n.SetControlValue(1.0);
    EXPECT_NEAR(n.GetControlValueLog(), 1.0, 1e-12);
}

TEST(GraphNode, ControlValueChangeIsCommitted)
{
    CGraphNode n;
    // Changed means the value differs from m_dLastControlValue, which starts at 0.5 like the value
    // and takes the current value on CommitControlValue.
    EXPECT_EQ(n.IsControlValueChanged(), 0);
    n.SetControlValue(0.7);
    EXPECT_EQ(n.IsControlValueChanged(), 1);
    n.CommitControlValue();
    EXPECT_EQ(n.IsControlValueChanged(), 0);
    EXPECT_EQ(n.m_dLastControlValue, 0.7);
}

class ButtonNode : public CGraphNode
{
public:
    int OnButton(int param, int subButton) override
    {
        // Each call and the parameter's value at that moment are recorded, so the test can see
        // whether the value was cleared before the handler ran.
        calls.emplace_back(param, subButton);
        valueSeen = GetParamValue(param);
        return 1;
    }
    std::vector<std::pair<int, int>> calls;
    double valueSeen = -1;
};

TEST(GraphNode, FirePendingButtonsCallsOnButtonOnceAndClearsTheValue)
{
    ButtonNode n;
    n.AddParameter(u"Amount", 2, 0, 5, TYPE_SLIDER);
    // A push button with value 2 fires once with sub-button 2. The idle button, with value 0, and
    // the one whose type is offset by 150 do not fire, and the slider keeps its value.
    n.AddParameter(u"Reset All|Reset Gamma", 2, 0, 2, TYPE_PUSHBUTTON);
    n.AddParameter(u"Idle", 0, 0, 2, TYPE_PUSHBUTTON);
    n.AddParameter(u"Off", 1, 0, 2, TYPE_PUSHBUTTON + 150);
    EXPECT_EQ(n.FirePendingButtons(), 1);
    ASSERT_EQ(n.calls.size(), 1u);
    EXPECT_EQ(n.calls[0], std::make_pair(1, 2));
    EXPECT_EQ(n.valueSeen, 0.0) << "the value is cleared before the handler runs";
    EXPECT_EQ(n.GetParamValue(1), 0.0);
    EXPECT_EQ(n.GetParamValue(0), 2.0);
    // With the pending value cleared, a second pass finds nothing and returns 0.
    EXPECT_EQ(n.FirePendingButtons(), 0);
    EXPECT_EQ(n.calls.size(), 1u);
}

TEST(GraphNode, ClearPublishedFlagsSparesBridgePins)
{
    for (int type : {NODE_BLEND, NODE_PIN})
    {
        CGraphNode n;
        n.SetType(type);
        n.AddParameter(u"a", 0, 0, 1, TYPE_SLIDER);
        n.AddParameter(u"b", 0, 0, 1, TYPE_SLIDER);
        n.MarkParamPublished(0);
        n.MarkParamPublished(1);
        n.ClearPublishedFlags();
        // A NODE_PIN object keeps its published flags, while a NODE_BLEND object loses them.
        const BYTE expected = type == NODE_PIN ? 1 : 0;
        EXPECT_EQ(n.GetParamRecord(0)->bPublished, expected) << type;
        EXPECT_EQ(n.GetParamRecord(1)->bPublished, expected) << type;
    }
}

TEST(GraphNode, ParameterForwardersKeepTheListsRules)
{
    CGraphNode n;
    n.AddParameter(u"Size", 3, 1, 9, TYPE_SLIDER, 1);
    // List items are split at "|", so item 1 of "Size|More" is "More".
    n.AppendParamLabel(0, u"|More");
    EXPECT_EQ(n.GetParamListItem(0, 1), u"More");
    n.RedefineParameter(0, u"Mode", 1, 0, 2, TYPE_COMBO);
    // Redefining keeps the special value set by AddParameter's sixth argument and leaves nBoundID
    // at 0.
    EXPECT_EQ(n.GetParamSpecial(0), 1.0);
    EXPECT_EQ(n.GetParamRecord(0)->nBoundID, 0);
    n.SetParamValue(0, 7);
    // 7 on a 0..2 combo is clamped to 2, which reads as TRUE.
    EXPECT_EQ(n.GetParamValue(0), 2.0);
    EXPECT_EQ(n.GetParamIsTRUE(0), 1);
    n.SetParamNormalized(0, 0.5);
    EXPECT_EQ(n.GetParamNormalized(0), 0.5);
    EXPECT_EQ(n.GetParamSignature(), u"Selector");
    // An index with no parameter gives the label "Nop", type −1 and a null record.
    EXPECT_EQ(n.GetParamLabel(4), u"Nop");
    EXPECT_EQ(n.GetParamType(-1), -1);
    EXPECT_EQ(n.GetParamRecord(1), nullptr);
}

TEST(GraphNode, ColourSpacesChannelsAndCaptions)
{
    struct Case
    {
        int space;
        COLORREF normal;
        COLORREF highlighted;
        const char16_t* list;
        const char16_t* composite;
        const char16_t* withAlpha;
    } cases[] = {
        {0, 0x483D38, 0x483D38, u"Red Channel|Green Channel|Blue Channel",
         u"RGB|Red Channel|Green Channel|Blue Channel",
         u"Red Channel|Green Channel|Blue Channel|Alpha Channel"},
        {1, 0x28A6A8, 0x087375, u"H (Hue)|S (Saturation)|L (Lightness)",
         u"HSL|H (Hue)|S (Saturation)|L (Lightness)", u"H (Hue)|S (Saturation)|L (Lightness)|Alpha Channel"},
        {2, 0x6AA828, 0x426819, u"H (Hue)|S (Saturation)|V (Value)", u"HSV|H (Hue)|S (Saturation)|V (Value)",
         u"H (Hue)|S (Saturation)|V (Value)|Alpha Channel"},
        {3, 0x945F14, 0x945F14, u"L Channel|a Channel|b Channel", u"Lab|L Channel|a Channel|b Channel",
         u"L Channel|a Channel|b Channel|Alpha Channel"},
        {4, 0x945FFF, 0x945FFF, u"C (Cyan) Channel|M (Magenta) Channel|Y (Yellow) Channel",
         u"CMYK|C (Cyan) Channel|M (Magenta) Channel|Y (Yellow) Channel",
         u"C (Cyan) Channel|M (Magenta) Channel|Y (Yellow) Channel|K (Black) Channel"},
        {5, 0x483D38, 0x483D38, u"", u"", u""},
        {-1, 0x483D38, 0x483D38, u"", u"", u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.space);
        EXPECT_EQ(CGraphNode::GetColorSpaceColor(c.space, FALSE), c.normal);
        EXPECT_EQ(CGraphNode::GetColorSpaceColor(c.space, TRUE), c.highlighted);
        EXPECT_EQ(CGraphNode::GetChannelList(c.space, FALSE, FALSE), c.list);
        EXPECT_EQ(CGraphNode::GetChannelList(c.space, TRUE, FALSE), c.composite);
        EXPECT_EQ(CGraphNode::GetChannelList(c.space, FALSE, TRUE), c.withAlpha);
    }
    struct Caption
    {
        int space;
        int channel;
        const char16_t* text;
    } captions[] = {
        {4, 4, u"K"}, {0, 4, u"A"},    {2, 0, u"HSV"}, {0, 1, u"R"}, {3, 2, u"a"},
        {1, 3, u"L"}, {4, 9, u"CMYK"}, {3, 4, u"A"},   {7, 1, u""},  {7, 0, u""},
    };
    for (const Caption& c : captions)
        EXPECT_EQ(CGraphNode::GetChannelCaption(c.space, c.channel), c.text) << c.space << "/" << c.channel;
}

TEST(GraphNode, PaletteWrapsAndStartsAtZeroForNegativeIndexes)
{
    // A negative index gives entry 0; index 14 gives entry 0 again, while 13 and 15 differ from
    // it.
    EXPECT_EQ(CGraphNode::GetPaletteColor(-3), 0xE4A88Au);
    EXPECT_EQ(CGraphNode::GetPaletteColor(0), 0xE4A88Au);
    EXPECT_EQ(CGraphNode::GetPaletteColor(13), 0x8398F7u);
    EXPECT_EQ(CGraphNode::GetPaletteColor(14), 0xE4A88Au);
    EXPECT_EQ(CGraphNode::GetPaletteColor(15), 0x75DBFFu);
}

TEST(GraphNode, LightenColorSaturatesEachByteAndDropsTheTopByte)
{
    // 0x14 is added to each of the low three bytes, capped at 0xFF, and the top byte is cleared:
    // 0x12 becomes 0x26, and 0xF0 becomes 0xFF.
    EXPECT_EQ(CGraphNode::LightenColor(0x123456), 0x26486Au);
    EXPECT_EQ(CGraphNode::LightenColor(0x00F0EB10), 0x00FFFF24u);
    EXPECT_EQ(CGraphNode::LightenColor(0xFF000000), 0x00141414u);
}

TEST(GraphNode, SmallGeometryHelpers)
{
    // RectAround spans the point plus or minus the two half-sizes: 10 ± 3 by 20 ± 4.
    EXPECT_EQ(CGraphNode::RectAround(CPoint(10, 20), 3, 4), CRect(7, 16, 13, 24));
    CGraphNode n;
    n.m_nX = 10;
    n.m_nY = 20;
    n.m_nWidth = 101;
    n.m_nHeight = 51;
    // Integer halves: 10 + 101 / 2 = 60 and 20 + 51 / 2 = 45.
    EXPECT_EQ(n.GetCenter(), CPoint(60, 45));
    CString path = CGraphNode::GetThumbnailPath(u"blur");
    // 17 is the length of "/Modules/blur.png", so the path must end in exactly that.
    EXPECT_EQ(path.Right(17), u"/Modules/blur.png") << path.ToUtf8();
}

TEST(GraphNode, SocketPositions)
{
    struct Case
    {
        int inputs;
        bool collapsed;
        bool pin;
        CPoint in1, in2, out;
    } cases[] = {
        {2, false, false, {10, 32}, {10, 56}, {110, 45}},
        {1, false, false, {10, 45}, {10, 45}, {110, 45}},
        {2, true, false, {-10, 30}, {-10, 30}, {80, 30}},
        {2, true, true, {10, 32}, {10, 56}, {110, 45}},
    };
    for (const Case& c : cases)
    {
        CGraphNode n;
        n.m_nX = 10;
        n.m_nY = 20;
        n.SetNumInputs(c.inputs);
        n.m_bInBlackBox = c.collapsed;
        n.m_bBridgePin = c.pin;
        EXPECT_EQ(n.GetInputSocketPos(1), c.in1);
        EXPECT_EQ(n.GetInputSocketPos(2), c.in2);
        EXPECT_EQ(n.GetOutputSocketPos(), c.out);
    }
}

// A 2 x 1 picture with distinct pixels.
void MakePicture(CQuickBitmap& b)
{
    // Two BGRA pixels with alpha 255 and 128; colour model 2 is set so the test can see whether it
    // travels with a copy.
    const BYTE px[8] = {1, 2, 3, 255, 4, 5, 6, 128};
    b.SetFromBGRA(px, 2, 1);
    b.m_nColorModel = 2;
}

TEST(GraphNode, BaseProcessingPassesImagesOnlyWhereTheKindSaysSo)
{
    CQuickBitmap in, other;
    MakePicture(in);
    other.Create(3, 3);
    struct Case
    {
        int type;
        int result;
    } cases[] = {{NODE_MAINIMAGE, 1}, {NODE_OUTPUT, 1}, {NODE_BLEND, 0}};
    for (const Case& c : cases)
    {
        CGraphNode n;
        n.SetType(c.type);
        EXPECT_EQ(n.Process(&in), c.result);
        EXPECT_EQ(n.m_bmpOutput.IsValid(), c.result == 1);
        if (c.result)
        {
            EXPECT_EQ(std::memcmp(n.m_bmpOutput.GetBits(), in.GetBits(), 8), 0);
            EXPECT_EQ(n.GetColorSpace(), 2);
        }
        EXPECT_EQ(n.ProcessTwo(&in, &other), 0);
    }
    CGraphNode n;
    // FastProcessTwo copies its second image, so the output takes the 2-pixel width of in.
    EXPECT_EQ(n.FastProcessTwo(&other, &in), 1);
    EXPECT_EQ(n.m_bmpOutput.GetWidth(), 2) << "the second image is copied";
    EXPECT_EQ(n.FastProcess(&other), 1);
    EXPECT_EQ(n.m_bmpOutput.GetWidth(), 3);
    n.OnBypass();
    EXPECT_EQ(n.m_bRanBypassed, 1);
}

TEST(GraphNode, OutputValidityAndUseCounting)
{
    CGraphNode n;
    // SetProcessed clears the dirty flag, but the output counts as valid only when pixels exist.
    n.SetProcessed();
    EXPECT_EQ(n.m_bDirty, 0);
    EXPECT_EQ(n.IsOutputValid(), 0) << "no pixels, not valid";
    MakePicture(n.m_bmpOutput);
    n.SetProcessed();
    EXPECT_EQ(n.IsOutputValid(), 1);

    n.m_nExpectedUses = 2;
    // AddOutputUse returns the running count.
    EXPECT_EQ(n.AddOutputUse(FALSE), 1);
    EXPECT_EQ(n.AddOutputUse(FALSE), 2);
    EXPECT_TRUE(n.m_bmpOutput.IsValid()) << "preview runs only count";
    n.m_nUses = 0;
    // m_nUses is reset so the counting starts again at 1; on real runs, reaching m_nExpectedUses
    // frees the bitmap and clears m_bOutputValid.
    EXPECT_EQ(n.AddOutputUse(TRUE), 1);
    EXPECT_TRUE(n.m_bmpOutput.IsValid());
    EXPECT_EQ(n.AddOutputUse(TRUE), 2);
    EXPECT_FALSE(n.m_bmpOutput.IsValid()) << "the last expected use frees it";
    EXPECT_EQ(n.m_bOutputValid, 0);
    EXPECT_EQ(n.GetUseCount(), 2);
}

TEST(GraphNode, StatusSetters)
{
    struct Case
    {
        void (CGraphNode::*set)();
        int status;
        int valid;
    } cases[] = {
        {&CGraphNode::SetError, 1, 0},
        {&CGraphNode::SetInheritedError, 2, 0},
        {&CGraphNode::SetWarningInvalid, 3, 0},
        {&CGraphNode::SetWarning, 3, 1},
    };
    for (const Case& c : cases)
    {
        CGraphNode n;
        n.m_bOutputValid = 1;
        (n.*c.set)();
        EXPECT_EQ(n.m_nStatus, c.status);
        EXPECT_EQ(n.m_bOutputValid, c.valid);
    }
}

TEST(GraphNode, CurvePointsOutsideTheTenAreIgnored)
{
    CGraphNode n;
    // Only indices 0 to 9 are stored; others are ignored and read back as (0, 0).
    n.SetCurvePoint(9, 200, 100);
    n.SetCurvePoint(10, 1, 1);
    n.SetCurvePoint(-1, 1, 1);
    EXPECT_EQ(n.GetCurvePoint(9), CPoint(200, 100));
    EXPECT_EQ(n.GetCurvePoint(10), CPoint(0, 0));
    EXPECT_EQ(n.GetCurvePoint(-1), CPoint(0, 0));
}

TEST(GraphNode, CopySettingsTakesParametersCurveTableAndDisplay)
{
    CGraphNode a(u"A", u"a", u"a");
    a.AddParameter(u"p", 4, 0, 9, TYPE_SLIDER);
    a.MarkParamPublished(0);
    a.SetCurvePoint(3, 30, 40);
    a.SetCurvePointCount(4);
    BYTE inverse[256];
    for (int i = 0; i < 256; ++i)
        inverse[i] = static_cast<BYTE>(255 - i);
    a.SetLut(inverse);
    a.m_bShowDisplay = 1;
    a.m_nX = 77;

    CGraphNode b(u"B", u"b", u"b");
    b.AddParameter(u"old", 1, 0, 1, TYPE_SLIDER);
    b.AddParameter(u"old2", 1, 0, 1, TYPE_SLIDER);
    // B's two parameters are replaced by a copy of A's one, in a record of its own with the
    // published flag cleared. The curve, point count and table are copied into B's own storage,
    // and the display flag follows, while B keeps its name and position.
    b.CopySettingsFrom(a);
    EXPECT_EQ(b.GetParamCount(), 1);
    EXPECT_EQ(b.GetParamValue(0), 4.0);
    EXPECT_EQ(b.GetParamRecord(0)->bPublished, 0);
    EXPECT_NE(b.GetParamRecord(0), a.GetParamRecord(0));
    EXPECT_EQ(b.GetCurvePoint(3), CPoint(30, 40));
    EXPECT_EQ(b.m_nCurvePoints, 4);
    EXPECT_EQ(b.m_pLut[0], 255);
    EXPECT_EQ(b.m_pLut[255], 0);
    EXPECT_NE(b.m_pLut, a.m_pLut);
    EXPECT_EQ(b.m_bShowDisplay, 1);
    EXPECT_EQ(b.m_strName, u"B");
    EXPECT_EQ(b.m_nX, 0);
}

TEST(GraphNode, OutputBitsAndUiObjectFlag)
{
    CGraphNode n;
    const BYTE px[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    // 2 x 2 pixels of 4 bytes each, so 16 bytes are copied; the size comes back through the two
    // references.
    n.SetOutputBits(px, 2, 2);
    int w = 0, h = 0;
    BYTE* bits = n.GetOutputBits(w, h);
    ASSERT_NE(bits, nullptr);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(std::memcmp(bits, px, 16), 0);
    // An object counts as a UI object when its display is shown or after SetHelperObject.
    EXPECT_EQ(n.IsUIObject(), 0);
    n.m_bShowDisplay = 1;
    EXPECT_EQ(n.IsUIObject(), 1);
    n.m_bShowDisplay = 0;
    n.SetHelperObject();
    EXPECT_EQ(n.IsUIObject(), 1);
}

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l)
{
    // Passes every message to DefWindowProc.
    return DefWindowProc(h, m, w, l);
}

TEST(GraphNode, ViewWindowIsForgottenOnceItIsGone)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"GfNodeView";
    RegisterClass(&wc);
    CWnd view;
    view.m_hWnd = CreateWindowEx(0, u"GfNodeView", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(view.m_hWnd, nullptr);
    CGraphNode n;
    // GetViewWnd checks that the window still exists and forgets the pointer once it is destroyed,
    // clearing m_pViewWnd as well.
    n.SetViewWnd(&view);
    EXPECT_EQ(n.GetViewWnd(), &view);
    DestroyWindow(view.m_hWnd);
    EXPECT_EQ(n.GetViewWnd(), nullptr);
    EXPECT_EQ(n.m_pViewWnd, nullptr);
}

// A class one step below the base: its first new virtual operation follows the
// base's last slot (the destructor takes two entries under this ABI).
struct SlotProbe : CGraphNode
{
    // Never called; it only reports where a derived class's first new virtual operation lands.
    virtual void NextSlot() {}
};

TEST(GraphNode, VirtualOperationsKeepTheirSlotOrder)
{
    // VirtualSlot can read slot indexes only where the table layout is readable, so elsewhere the
    // test is skipped.
    if (!kVirtualSlotsReadable)
        GTEST_SKIP() << "vtable layout not readable on this platform";
    // Each operation must sit at the slot equal to its place in this list, so reordering, adding
    // or removing a virtual in CGraphNode fails here.
    const std::ptrdiff_t slots[] = {
        VirtualSlot(&CGraphNode::OnCreate),          VirtualSlot(&CGraphNode::OnAbort),
        VirtualSlot(&CGraphNode::OnPassThrough),     VirtualSlot(&CGraphNode::OnBypass),
        VirtualSlot(&CGraphNode::SerializeData),     VirtualSlot(&CGraphNode::OnLoaded),
        VirtualSlot(&CGraphNode::GetExportedParam),  VirtualSlot(&CGraphNode::GetExportedParamText),
        VirtualSlot(&CGraphNode::ResetParams),       VirtualSlot(&CGraphNode::ProcessTwo),
        VirtualSlot(&CGraphNode::Process),           VirtualSlot(&CGraphNode::FastProcessTwo),
        VirtualSlot(&CGraphNode::FastProcess),       VirtualSlot(&CGraphNode::Draw),
        VirtualSlot(&CGraphNode::GetThumbnail),      VirtualSlot(&CGraphNode::OnMouseUp),
        VirtualSlot(&CGraphNode::OnMouseMove),       VirtualSlot(&CGraphNode::OnMouseDown),
        VirtualSlot(&CGraphNode::OnDoubleClick),     VirtualSlot(&CGraphNode::OnMouseWheel),
        VirtualSlot(&CGraphNode::OnButton),          VirtualSlot(&CGraphNode::OnButtonWithWnd),
        VirtualSlot(&CGraphNode::OnParamChanged),    VirtualSlot(&CGraphNode::GetOutputSocketPos),
        VirtualSlot(&CGraphNode::GetInputSocketPos), VirtualSlot(&CGraphNode::OnSizeInfo),
        VirtualSlot(&CGraphNode::UpdateFromEditor),  VirtualSlot(&CGraphNode::AttachPlugin),
    };
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(std::size(slots)); ++i)
        EXPECT_EQ(slots[i], i) << "operation #" << i;
    // The destructor is the 29th operation and the last one.
    EXPECT_EQ(VirtualSlot(&SlotProbe::NextSlot), 28 + 2);
}
} // namespace
