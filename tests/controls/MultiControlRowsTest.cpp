// The parameter editor's rows: storing, value mappings, value texts and the
// rules by which switch rows enable other rows.
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "flow/GraphParameter.h"
#include "platform/ui/RuntimeClass.h"
#include "ui/controls/MultiControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// One SetRow call's inputs (value, min, max, type, special) beside the value, range and special
// the row must hold afterwards; `what` labels the failure message.
struct McRowCase
{
    const char* what;
    double value, min, max;
    int type;
    double special;
    double wantValue, wantMin, wantMax, wantSpecial;
};

// gtest builds a new fixture for each TEST_F, so every test starts from a freshly constructed
// CMultiControl and no row state carries over between tests.
class MultiControlRows : public ::testing::Test
{
protected:
    // A fresh editor with `count` plain 0..100 sliders at 50.
    void Sliders(int count)
    {
        // The count goes to 0 before the rows are written and to `count` only after, so the editor
        // sees the finished rows when it takes its new count.
        ed.SetRowCount(0);
        for (int i = 0; i < count; ++i)
            ed.SetRow(i, u"s", 50, 0, 100, TYPE_SLIDER, 0);
        ed.SetRowCount(count);
    }
    // The editor under test; the tests read its public members (m_dMin, m_bEnabled, m_nHoverRow
    // and so on) directly as well as through its getters.
    CMultiControl ed;
};
} // namespace

TEST_F(MultiControlRows, StartsWithOneDefaultRow)
{
    EXPECT_EQ(ed.GetRowCount(), 1);
    EXPECT_EQ(ed.GetRowText(0), CString(u"Default"));
    // Rows 0 and 29 are the two ends of the 30-row store: every stored row starts as a 0..100
    // slider at 50, enabled and unmarked, even past the row count.
    for (int i : {0, 29})
    {
        EXPECT_EQ(ed.GetRowType(i), TYPE_SLIDER);
        EXPECT_EQ(ed.GetValue(i), 50);
        EXPECT_EQ(ed.m_dMin[i], 0);
        EXPECT_EQ(ed.m_dMax[i], 100);
        EXPECT_EQ(ed.GetRowSpecial(i), 0);
        EXPECT_TRUE(ed.m_bEnabled[i]);
        EXPECT_FALSE(ed.m_bMarked[i]);
    }
    // Row 1 holds the default slider data but no text, since only row 0 is labelled.
    EXPECT_EQ(ed.GetRowText(1), CString());
}

TEST_F(MultiControlRows, SetRowAppliesTheTypeRules)
{
    // clang-format off
    const McRowCase cases[] = {
        {"equal ends: min lowered by 0.1",           5, 5,   5, TYPE_SLIDER,                                         0,   5, 4.9,   5,   0},
        {"gamma: range forced to 0..10",             0, 2,   3, TYPE_GAMMASLIDER,                                    0,   1,   0,  10,   5},
        {"gamma 10: knob at the bottom",            10, 2,   3, TYPE_GAMMASLIDER,                                    0,  10,   0,  10,   0},
        {"push button: value held at 0",             2, 0,   3, TYPE_PUSHBUTTON,                                     0,   0,   0,   3,   0},
        {"slider clamps above max",                150, 0, 100, TYPE_SLIDER,                                         0, 100,   0, 100,   0},
        {"slider clamps below min",                -10, 0, 100, TYPE_SLIDER,                                         0,   0,   0, 100,   0},
        {"image file: 0 in 0..1",                    7, 0,  20, TYPE_IMGFILE,                                        1,   0,   0,   1,   1},
        {"disabled gamma keeps 0..10",               4, 2,   3, TYPE_GAMMASLIDER + CMultiControl::kDisabledOffset,   7,   4,   0,  10,   7},
        {"image browser: no entries, none chosen",   9, 0,   2, TYPE_IMGFILEBROWSER,                               3.5,  -1,   0,   0, 3.5},
    };
    // clang-format on
    for (const McRowCase& c : cases)
    {
        // Every case rewrites the same row 3, so each case also checks that SetRow replaces
        // whatever the case before it left there.
        ed.SetRow(3, u"label", c.value, c.min, c.max, static_cast<BYTE>(c.type), c.special);
        EXPECT_DOUBLE_EQ(ed.GetValue(3), c.wantValue) << c.what;
        EXPECT_DOUBLE_EQ(ed.m_dMin[3], c.wantMin) << c.what;
        EXPECT_DOUBLE_EQ(ed.m_dMax[3], c.wantMax) << c.what;
        EXPECT_NEAR(ed.GetRowSpecial(3), c.wantSpecial, 1e-12) << c.what;
        // The stored type keeps kDisabledOffset, as the disabled gamma case shows.
        EXPECT_EQ(ed.GetRowType(3), c.type) << c.what;
        // An image browser names the file it shows, here one that is missing.
        EXPECT_EQ(ed.GetRowText(3), CString(c.type == TYPE_IMGFILEBROWSER ? u"Missing: label" : u"label"))
            << c.what;
    }
}

TEST_F(MultiControlRows, SetRowEndsHoverTypingAndGroupButtonState)
{
    // The interaction state points at rows other than 6, so the checks below show SetRow clears it
    // whichever row is written.
    ed.m_nHoverRow = 2;
    ed.m_nButtonRow = 4;
    ed.m_nTypingRow = 1;
    ed.m_dTypingSaved = 3;
    ed.m_nExpandedRow = 5;
    // Row 6 is disabled first so the last check can show SetRow enabling the row it writes.
    ed.m_bEnabled[6] = 0;
    ed.SetRow(6, u"x", 1, 0, 2, TYPE_SLIDER, 0);
    EXPECT_EQ(ed.m_nHoverRow, -1);
    EXPECT_EQ(ed.m_nButtonRow, -1);
    EXPECT_EQ(ed.m_nTypingRow, -1);
    EXPECT_EQ(ed.m_dTypingSaved, 0);
    EXPECT_EQ(ed.m_nExpandedRow, -1);
    EXPECT_TRUE(ed.m_bEnabled[6]);
}

TEST_F(MultiControlRows, RowsOutsideTheStoreAreIgnoredOrReadAsNothing)
{
    Sliders(2);
    // Row 30 is one past the 30-row store; -1 and 1000 test both sides.
    for (int row : {-1, 30, 1000})
    {
        ed.SetRow(row, u"x", 1, 0, 2, TYPE_SLIDER, 0);
        ed.SetValue(row, 7); // must not write beside the arrays
        ed.SetRowMarked(row, 1);
        EXPECT_EQ(ed.GetValue(row), 0);
        EXPECT_EQ(ed.GetRowValue(row), 0);
        EXPECT_EQ(ed.GetRowType(row), 0);
        EXPECT_EQ(ed.GetRowSpecial(row), 0);
        EXPECT_EQ(ed.GetRowText(row), CString());
        EXPECT_FALSE(ed.IsRowEnabled(row));
    }
    // Asking for 30 rows leaves the count at 2, so the count cannot be raised to the store's full
    // size this way.
    ed.SetRowCount(30);
    EXPECT_EQ(ed.GetRowCount(), 2);
    // With two rows in use, row 2 is out of range and the current row falls back to 0; row 1 is
    // accepted.
    ed.SetCurrentRow(2);
    EXPECT_EQ(ed.m_nCurrentRow, 0);
    ed.SetCurrentRow(1);
    EXPECT_EQ(ed.m_nCurrentRow, 1);
    ed.SetValue(1, 42);
    EXPECT_EQ(ed.GetCurrentValue(), 42);
}

TEST_F(MultiControlRows, KnobPositionsFollowTheValues)
{
    // Log: min + r (log10(9.9 f + 0.1) + 1) / 2; exponential: min + r sqrt(f).
    ed.SetRow(0, u"log", 25, 0, 100, TYPE_LOGSLIDER, 0);
    // The case traces as f = 25 / 100 = 0.25 and log10(2.575) ≈ 0.4108, which gives a knob of
    // about 100 × 1.4108 / 2 ≈ 70.54.
    EXPECT_NEAR(ed.GetRowSpecial(0), 100 * (std::log10(9.9 * 0.25 + 0.1) + 1) / 2, 1e-9);
    ed.SetRow(0, u"log", 0, 0, 100, TYPE_LOGSLIDER, 0);
    // At f = 0 the log term is log10(0.1) = -1, so the knob sits at min.
    EXPECT_NEAR(ed.GetRowSpecial(0), 0, 1e-9);
    ed.SetRow(0, u"exp", 25, 0, 100, TYPE_EXPSLIDER, 0);
    // The case traces as f = 0.25, sqrt(f) = 0.5 and a knob of 50.
    EXPECT_NEAR(ed.GetRowSpecial(0), 50, 1e-9);
    ed.SetRow(0, u"exp", 3, 2, 6, TYPE_EXPSLIDER, 0);
    // The range 2..6 gives f = (3 - 2) / 4 = 0.25, so the knob is 2 + 4 × 0.5 = 4.
    EXPECT_NEAR(ed.GetRowSpecial(0), 2 + 4 * std::sqrt(0.25), 1e-9);
    ed.SetRow(0, u"gamma", 0.1, 0, 10, TYPE_GAMMASLIDER, 0);
    // Gamma runs the other way: 0.1 is the top (10), 1 is the middle (5) and 10 is the bottom (0),
    // as the drag table below shows.
    EXPECT_NEAR(ed.GetRowSpecial(0), 10, 1e-9);
    // A disabled row keeps its knob: the mapping looks at the stored type.
    ed.SetRow(0, u"gamma off", 2, 0, 10, TYPE_GAMMASLIDER + CMultiControl::kDisabledOffset, 7);
    EXPECT_EQ(ed.GetRowSpecial(0), 7);
}

// Each case sets the knob by dragging and checks the value this gives; log rows hold the power of
// ten to hundredths before mapping it into the range.
TEST_F(MultiControlRows, DraggedKnobsGiveValuesToHundredths)
{
    struct
    {
        int type;
        double min, max, position, want;
    } const cases[] = {
        {TYPE_LOGSLIDER, 0, 100, 50, 100 * (1.0 - 0.1) / 9.9},  // 10^0 = 1
        {TYPE_LOGSLIDER, 0, 100, 75, 100 * (3.16 - 0.1) / 9.9}, // 10^0.5 = 3.16 to hundredths
        {TYPE_LOGSLIDER, 0, 100, 0, 0},                         // 10^-1 = 0.1
        {TYPE_GAMMASLIDER, 0, 10, 5, 1},                        // gamma 1 / 10^0
        {TYPE_GAMMASLIDER, 0, 10, 7.5, 0.32},                   // 1 / 10^0.5
        {TYPE_GAMMASLIDER, 0, 10, 2.5, 3.16},                   // 1 / 10^-0.5
        {TYPE_EXPSLIDER, 0, 100, 50, 25},                       // square
        {TYPE_EXPSLIDER, 10, 30, 20, 15},                       // 10 + 20 * 0.25
        {TYPE_EXPSLIDER, 0, 100, 150, 100},                     // position clamped first
    };
    for (const auto& c : cases)
    {
        // The row starts at its minimum with the knob at 0, so only the drag sets the value.
        ed.SetRow(2, u"k", c.min, c.min, c.max, static_cast<BYTE>(c.type), 0);
        ed.SetPositionFromDrag(2, c.position);
        EXPECT_NEAR(ed.GetValue(2), c.want, 1e-9) << "type " << c.type << " at " << c.position;
        // Only the upper bound is clamped here: a position of 150 is stored as 100.
        EXPECT_EQ(ed.GetRowSpecial(2), std::min(c.position, c.max)) << "the knob stays where it was put";
    }
}

// Decimals follow the type and the range's width: a plain 0..100 slider shows whole numbers, cut
// off rather than rounded (42.7 gives 42), while 0..1 shows three decimals and 0..50 or -5..5 show
// two. Special 1 forces whole numbers; exponential and gamma rows show two decimals over 0..100;
// check boxes and integers show no text.
TEST_F(MultiControlRows, ValueTextsFollowRangeAndSpecial)
{
    struct
    {
        int type;
        double value, min, max, special;
        const char16_t* want;
    } const cases[] = {
        {TYPE_SLIDER, 42.7, 0, 100, 0, u"42"},
        {TYPE_SLIDER, 0.25, 0, 1, 0, u"0.250"},
        {TYPE_SLIDER, 12.345, 0, 50, 0, u"12.35"},
        {TYPE_SLIDER, 0.7, 0, 1, 1, u"0"},
        {TYPE_SLIDER, 7.9, 0, 50, 1, u"7"},
        {TYPE_SLIDER, -3.5, -5, 5, 0, u"-3.50"},
        {TYPE_EXPSLIDER, 42.7, 0, 100, 0, u"42.70"},
        {TYPE_GAMMASLIDER, 0.5, 0, 10, 0, u"0.50"},
        {TYPE_LOGSLIDER, 0.5, 0, 1, 0, u"0.500"},
        {TYPE_SLIDER + CMultiControl::kDisabledOffset, 42.7, 0, 100, 0, u"42"},
        {TYPE_CHECKBOX, 1, 0, 1, 0, u""},
        {TYPE_INTEGER, 5, 0, 10, 0, u""},
    };
    for (const auto& c : cases)
    {
        // The count is reset to 3 on each pass so row 1 is in use when its text is read.
        ed.SetRowCount(3);
        ed.SetRow(1, u"v", c.value, c.min, c.max, static_cast<BYTE>(c.type), c.special);
        EXPECT_EQ(ed.GetValueText(1), CString(c.want)) << "type " << c.type << " value " << c.value;
    }
    // Row 1 still holds the last case's data, yet once it is beyond the count it has no text.
    ed.SetRowCount(1);
    EXPECT_EQ(ed.GetValueText(1), CString()) << "a row not in use has no text";
}

TEST_F(MultiControlRows, LinkedSlidersFollowWithinTheirOwnRanges)
{
    Sliders(5);
    ed.SetRow(1, u"narrow", 5, 0, 10, TYPE_SLIDER, 0);
    ed.SetRow(2, u"off", 5, 0, 100, TYPE_SLIDER + CMultiControl::kDisabledOffset, 0);
    ed.SetRow(3, u"far", 5, 0, 100, TYPE_SLIDER, 0);
    // The lead is written last, with special 2000, so the links act on the rows set above; SetRow
    // itself carries the value 40 to the rows that follow.
    ed.SetRow(0, u"lead", 40, 0, 100, TYPE_SLIDER, 2000);
    EXPECT_EQ(ed.GetValue(0), 40);
    EXPECT_EQ(ed.GetValue(1), 10) << "clamped to its own 0..10";
    EXPECT_EQ(ed.GetValue(2), 5) << "a disabled slider counts but is left alone";
    EXPECT_EQ(ed.GetValue(3), 5) << "only the next two rows follow";
    // A check box now sits in row 1; moving the lead with SetValue leaves it at 0, not clamped to
    // its own 0..1.
    ed.SetRow(1, u"check", 0, 0, 1, TYPE_CHECKBOX, 0);
    ed.SetValue(0, 70);
    EXPECT_EQ(ed.GetValue(1), 0) << "a row of another type is skipped";
    // Near the end of the store the link stops at the last row.
    ed.SetRow(28, u"lead", 1, 0, 100, TYPE_SLIDER, 5000);
    ed.SetRow(29, u"last", 1, 0, 100, TYPE_SLIDER, 0);
    ed.SetValue(28, 60);
    EXPECT_EQ(ed.GetValue(29), 60);
}

// The switch sits in row 1 of six rows and its tick is its value. Special is a 1-based row number:
// the check box with 5 governs index 4, and the disable-until box with 4 governs indexes up to 3.
// A negative special inverts the switch.
TEST_F(MultiControlRows, SwitchRowsEnableOtherRows)
{
    struct Case
    {
        const char* what;
        int type;
        double special;
        bool ticked;
        bool want[6]; // rows 0..5, the switch in row 1
    } const cases[] = {
        {"disable-next box ticked enables the rest", TYPE_CHECKBOXDISABLENEXT, 0, true, {1, 1, 1, 1, 1, 1}},
        {"disable-next box unticked disables the rest",
         TYPE_CHECKBOXDISABLENEXT,
         0,
         false,
         {1, 1, 0, 0, 0, 0}},
        {"disable-next box inverted, ticked, disables",
         TYPE_CHECKBOXDISABLENEXT,
         -1,
         true,
         {1, 1, 0, 0, 0, 0}},
        {"disable-next box inverted, unticked, enables",
         TYPE_CHECKBOXDISABLENEXT,
         -1,
         false,
         {1, 1, 1, 1, 1, 1}},
        {"disable-until box stops at row 4 (index 3)",
         TYPE_CHECKBOXDISABLENEXTUNTIL,
         4,
         false,
         {1, 1, 0, 0, 1, 1}},
        {"disable-until box inverted", TYPE_CHECKBOXDISABLENEXTUNTIL, -4, true, {1, 1, 0, 0, 1, 1}},
        {"disable-until box naming a row above does nothing",
         TYPE_CHECKBOXDISABLENEXTUNTIL,
         1,
         false,
         {1, 1, 1, 1, 1, 1}},
        {"check box governs one row", TYPE_CHECKBOX, 5, false, {1, 1, 1, 1, 0, 1}},
        {"check box inverted", TYPE_CHECKBOX, -5, true, {1, 1, 1, 1, 0, 1}},
        {"check box may govern a row above", TYPE_CHECKBOX, 1, false, {0, 1, 1, 1, 1, 1}},
        {"check box naming its own row changes nothing", TYPE_CHECKBOX, 2, false, {1, 1, 1, 1, 1, 1}},
        {"check box with special 0 changes nothing", TYPE_CHECKBOX, 0, false, {1, 1, 1, 1, 1, 1}},
        {"check box beyond the store changes nothing", TYPE_CHECKBOX, 31, false, {1, 1, 1, 1, 1, 1}},
        {"a disabled switch still governs",
         TYPE_CHECKBOXDISABLENEXT + CMultiControl::kDisabledOffset,
         0,
         false,
         {1, 1, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        // Sliders re-enables all six rows for each case, so each case's flags come from that
        // case's switch alone.
        Sliders(6);
        ed.SetRow(1, u"switch", c.ticked ? 1 : 0, 0, 1, static_cast<BYTE>(c.type), c.special);
        // The count is set again after the switch is written, and the flags are read only after
        // that.
        ed.SetRowCount(6);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(ed.m_bEnabled[i] != 0, c.want[i]) << c.what << ", row " << i;
    }
}

// Row 0 disables rows 1..4, row 2 among them, yet the ticked check box in row 2 still enables
// index 3, so switches act in row order and a switch disabled by an earlier one still governs.
TEST_F(MultiControlRows, LaterSwitchesOverrideEarlierOnes)
{
    Sliders(5);
    ed.SetRow(0, u"all", 0, 0, 1, TYPE_CHECKBOXDISABLENEXT, 0); // disables 1..4
    ed.SetRow(2, u"one", 1, 0, 1, TYPE_CHECKBOX, 4);            // then enables row index 3
    ed.SetRowCount(5);
    EXPECT_FALSE(ed.m_bEnabled[1]);
    EXPECT_FALSE(ed.m_bEnabled[2]);
    EXPECT_TRUE(ed.m_bEnabled[3]);
    EXPECT_FALSE(ed.m_bEnabled[4]);
}

// IsRowEnabled needs all three: the m_bEnabled flag, a type without kDisabledOffset and a type
// other than kPlaceholder. Each of rows 1..3 fails exactly one of them.
TEST_F(MultiControlRows, UsableRowsAreEnabledStoredEnabledAndReal)
{
    Sliders(4);
    ed.SetRow(1, u"off", 5, 0, 10, TYPE_SLIDER + CMultiControl::kDisabledOffset, 0);
    ed.SetRow(2, u"", 0, 0, 1, CMultiControl::kPlaceholder, 0);
    ed.m_bEnabled[3] = 0;
    EXPECT_TRUE(ed.IsRowEnabled(0));
    EXPECT_FALSE(ed.IsRowEnabled(1));
    EXPECT_FALSE(ed.IsRowEnabled(2));
    EXPECT_FALSE(ed.IsRowEnabled(3));
}

TEST_F(MultiControlRows, IsMadeByItsClassDescription)
{
    // The object comes from the class description's CreateObject, and unique_ptr deletes it at the
    // end of the test.
    std::unique_ptr<CWnd> made(RUNTIME_CLASS(CMultiControl)->CreateObject());
    auto* editor = dynamic_cast<CMultiControl*>(made.get());
    ASSERT_NE(editor, nullptr);
    EXPECT_STREQ(RUNTIME_CLASS(CMultiControl)->m_lpszClassName, "CMultiControl");
    EXPECT_EQ(editor->GetRowCount(), 1);
}

TEST_F(MultiControlRows, AnObjectsParametersSurviveFillAndReadBack)
{
    CGraphMaster flow;
    // The test, not `flow`, owns and deletes the node, through unique_ptr.
    std::unique_ptr<CGraphNode> node(flow.CreateNode(NODE_CONTRAST, 1));
    ASSERT_NE(node, nullptr);
    node->m_pMaster = nullptr;
    ASSERT_EQ(node->m_strName, CString(u"Brightness && Contrast"));
    CGraphParameter& params = node->m_Params;
    // The values go into the parameters before the fill, so the round trip carries values other
    // than the defaults.
    params.SetValue(0, 37);
    params.SetValue(1, -12.5);
    params.SetValue(2, 0);
    ed.SetRowCount(0);
    // FillPanel writes one row per parameter; ReadFromPanel below reads them back, and all six
    // fields must come through unchanged.
    params.FillPanel(ed);
    ASSERT_EQ(ed.GetRowCount(), params.GetCount());
    struct Snapshot
    {
        CString label;
        double value, min, max, special;
        int type;
    };
    std::vector<Snapshot> before;
    for (int i = 0; i < params.GetCount(); ++i)
    {
        const GraphParameterItem* p = params.GetAt(i);
        before.push_back({p->strLabel, p->dValue, p->dMin, p->dMax, p->dSpecial, p->nType});
        EXPECT_EQ(ed.GetRowText(i), p->strLabel);
        EXPECT_EQ(ed.GetValue(i), p->dValue);
        EXPECT_EQ(ed.GetRowType(i), p->nType);
    }
    EXPECT_EQ(before[3].value, 0) << "the push button is shown up";
    params.ReadFromPanel(ed);
    for (int i = 0; i < params.GetCount(); ++i)
    {
        const GraphParameterItem* p = params.GetAt(i);
        EXPECT_EQ(p->strLabel, before[i].label) << i;
        EXPECT_EQ(p->dValue, before[i].value) << i;
        EXPECT_EQ(p->dMin, before[i].min) << i;
        EXPECT_EQ(p->dMax, before[i].max) << i;
        EXPECT_EQ(p->dSpecial, before[i].special) << i;
        EXPECT_EQ(p->nType, before[i].type) << i;
    }
    // The two values set before the fill are still there after the read back.
    EXPECT_EQ(params.GetValue(0), 37);
    EXPECT_EQ(params.GetValue(1), -12.5);
}
