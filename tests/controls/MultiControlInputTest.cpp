// The parameter editor's input: drags, the wheel and its commit timer, typing
// a number, the pads, in-place editors, the colour pop-up, the group button,
// and what each posts to the owner.
#include "RecordingParent.h"

#include "flow/GraphConstants.h"
#include "platform/base/Time.h"
#include "platform/toolkit/ColorPopup.h"
#include "platform/ui/Window.h"
#include "ui/controls/MultiControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
using recording::PumpWithPreTranslate;
using recording::RecordingParent;

// One row's settings, in a different order from SetRow's arguments (text, value, min, max, type,
// special), which Rows maps across.
struct McIn
{
    int type;
    double value, min, max, special;
    const char16_t* text;
};

// (code, high word) of each WM_HSCROLL the editor posted.
using Posts = std::vector<std::pair<int, int>>;

class MultiControlInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Input is reset before the windows are made, so key and button states from an earlier
        // test do not leak in.
        gf::testing::ResetInput();
        ASSERT_TRUE(parent.CreateAt(RECT{0, 0, 300, 400}));
        ASSERT_TRUE(ed.CreateChild(RECT{0, 0, 200, 300}, &parent));
        PumpWithPreTranslate();
    }
    void TearDown() override
    {
        ed.DestroyWindow();
        parent.DestroyWindow();
        PumpWithPreTranslate();
        gf::testing::ResetInput();
    }
    // Rows are set with the count at 0 and the count is raised afterwards. The redraw and pump
    // fill m_rcRow, which Centre and the tests aim clicks at. Setup posts are then cleared.
    void Rows(std::initializer_list<McIn> rows)
    {
        ed.SetRowCount(0);
        int i = 0;
        for (const McIn& r : rows)
            ed.SetRow(i++, r.text, r.value, r.min, r.max, static_cast<BYTE>(r.type), r.special);
        ed.SetRowCount(i);
        ed.Redraw();
        PumpWithPreTranslate();
        parent.reports.clear();
    }
    Posts Taken()
    {
        // Each recorded post is also checked to name the editor window in its lParam.
        PumpWithPreTranslate();
        Posts out;
        for (const recording::Report& r : parent.Of(WM_HSCROLL))
        {
            EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(ed.m_hWnd));
            out.emplace_back(LOWORD(r.wParam), HIWORD(r.wParam));
        }
        parent.reports.clear();
        return out;
    }
    POINT Centre(int row) const
    {
        const RECT& r = ed.m_rcRow[row];
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // Presses start afresh: two at one point are not a double click.
    void Click(POINT p)
    {
        gf::testing::ResetInput();
        gf::testing::Click(ed.m_hWnd, p);
        PumpWithPreTranslate();
    }
    void Keys(std::initializer_list<UINT> keys)
    {
        for (UINT vk : keys)
        {
            gf::testing::PressKey(vk);
            PumpWithPreTranslate();
        }
    }
    // Client to screen, the coordinates HandleMouseWheel expects.
    POINT Screen(POINT p) const
    {
        ::ClientToScreen(ed.m_hWnd, &p);
        return p;
    }
    RecordingParent parent;
    CMultiControl ed;
};

TEST_F(MultiControlInput, SliderDragsAreQuantisedByTheirRange)
{
    struct Case
    {
        double max;
        int dx;
        double expected;
        const char* what;
    } cases[] = {
        // Track 185 pixels wide: (max - min) / 186 per pixel.
        {255, 10, 13, "0..255 whole steps (13.71)"},
        {255, -10, 0, "0..255 clamped at the minimum"},
        {100, 10, 5.3, "0..100 tenths (5.376)"},
        {1, 10, 10.0 / 186, "0..1 unrounded"},
    };
    for (const Case& c : cases)
    {
        Rows({{TYPE_SLIDER, 0, 0, c.max, 0, u"Amount"}});
        const POINT press{20, Centre(0).y};
        gf::testing::ResetInput();
        gf::testing::MouseDown(ed.m_hWnd, press);
        PumpWithPreTranslate();
        gf::testing::MouseMove(ed.m_hWnd, POINT{press.x + c.dx, press.y});
        PumpWithPreTranslate();
        gf::testing::MouseUp(ed.m_hWnd, POINT{press.x + c.dx, press.y});
        EXPECT_NEAR(ed.GetValue(0), c.expected, 1e-9) << c.what;
        const Posts posts = Taken();
        const int high = static_cast<int>(c.expected);
        // A move away from the start reports, even when the clamp keeps the value.
        EXPECT_EQ(posts, (Posts{{5, high}, {8, high}})) << c.what;
        EXPECT_FALSE(ed.m_bDragging);
    }
}

// One wheel notch is one percent of the range, 2 on 0..200. Toward the user raises 100 to 102, and
// away lowers it back. Each step restarts the wait: the commit comes 1100 clock units after the
// last step, not at 1000, and only once, and the row's flash ends with it.
TEST_F(MultiControlInput, WheelStepsAPercentAndCommitsElevenTicksAfterTheLastStep)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    Rows({{TYPE_SLIDER, 100, 0, 200, 0, u"Radius"}});
    const POINT at = Screen(Centre(0));
    EXPECT_TRUE(ed.HandleMouseWheel(0, -120, at));
    EXPECT_DOUBLE_EQ(ed.GetValue(0), 102) << "towards the user raises";
    EXPECT_EQ(ed.m_nFlashRow, 0);
    gf::testing::AdvanceClock(clock, 500);
    EXPECT_TRUE(ed.HandleMouseWheel(0, 120, at));
    EXPECT_DOUBLE_EQ(ed.GetValue(0), 100) << "away from the user lowers";
    gf::testing::AdvanceClock(clock, 1000);
    EXPECT_TRUE(Taken().empty()) << "the second step restarted the count";
    gf::testing::AdvanceClock(clock, 100);
    EXPECT_EQ(Taken(), (Posts{{8, 0}}));
    EXPECT_EQ(ed.m_nFlashRow, -1);
    gf::testing::AdvanceClock(clock, 2000);
    EXPECT_TRUE(Taken().empty()) << "one commit only";
}

// HandleMouseWheel returns FALSE outside the client area or while the editor is hidden. Over a
// check box it returns TRUE but changes nothing and flashes nothing.
TEST_F(MultiControlInput, WheelOutsideTheControlOrOnOtherRowsIsNotASliderStep)
{
    Rows({{TYPE_CHECKBOX, 0, 0, 1, 0, u"Switch"}, {TYPE_SLIDER, 50, 0, 100, 0, u"Level"}});
    EXPECT_FALSE(ed.HandleMouseWheel(0, -120, Screen(POINT{250, 10}))) << "outside the client area";
    EXPECT_TRUE(ed.HandleMouseWheel(0, -120, Screen(Centre(0))));
    EXPECT_EQ(ed.GetValue(0), 0) << "a check box ignores the wheel";
    EXPECT_EQ(ed.m_nFlashRow, -1);
    ed.ShowWindow(SW_HIDE);
    EXPECT_FALSE(ed.HandleMouseWheel(0, -120, Screen(Centre(1))));
    EXPECT_EQ(ed.GetValue(1), 50);
}

// Rows that a click only selects are not stepped by the wheel: over a slider it scrolls them on.
TEST_F(MultiControlInput, WheelOverSelectOnlyRowsScrollsAndStepsNoValue)
{
    const McIn level{TYPE_SLIDER, 50, 0, 100, 0, u"Level"};
    // Twelve rows overflow the editor, so m_nScrollMin is below 0; one notch over a row then
    // scrolls by 30 instead of stepping.
    Rows({level, level, level, level, level, level, level, level, level, level, level, level});
    ed.m_bSelectOnly = TRUE;
    ASSERT_LT(ed.m_nScrollMin, 0);
    const POINT at = Screen(Centre(0));
    EXPECT_TRUE(ed.HandleMouseWheel(0, -120, at));
    EXPECT_EQ(ed.GetValue(0), 50) << "no step";
    EXPECT_EQ(ed.m_nFlashRow, -1);
    EXPECT_EQ(ed.m_nScroll, -30) << "a scroll instead";
}

// The value text sits above the track's right end, and a click there starts fresh typing. Only six
// characters are kept, so the '6' is dropped. Each key applies the clamped value at once: -12345
// shows as -100 on the -100..100 range. Four backspaces leave "-1", and Return ends typing with a
// single commit.
TEST_F(MultiControlInput, TypedNumbersKeepSixCharactersAndClamp)
{
    Rows({{TYPE_SLIDER, 30, -100, 100, 0, u"Shift"}});
    const RECT& track = ed.m_rcRow[0];
    Click(POINT{track.right - 20, track.top - 10}); // the value text above the track
    ASSERT_EQ(ed.m_nTypingRow, 0);
    EXPECT_TRUE(ed.m_bTypingFresh);
    Keys({VK_OEM_MINUS, '1', '2', '3', '4', '5', '6'});
    EXPECT_EQ(ed.m_strTyped, CString(u"-12345"));
    EXPECT_DOUBLE_EQ(ed.GetValue(0), -100) << "clamped to the range";
    EXPECT_TRUE(Taken().empty()) << "typing posts nothing until it ends";
    Keys({VK_BACK, VK_BACK, VK_BACK, VK_BACK});
    EXPECT_DOUBLE_EQ(ed.GetValue(0), -1);
    Keys({VK_RETURN});
    EXPECT_EQ(ed.m_nTypingRow, -1);
    EXPECT_DOUBLE_EQ(ed.GetValue(0), -1);
    EXPECT_EQ(Taken(), (Posts{{8, 0}}));
}

// Esc puts back the value from before typing, 30, yet still posts the commit.
TEST_F(MultiControlInput, EscRestoresTheValueAndStillCommits)
{
    Rows({{TYPE_SLIDER, 30, 0, 100, 0, u"Level"}});
    Click(Centre(0)); // current row, a press and release
    Taken();
    Keys({'7'}); // a digit on the current slider starts typing
    ASSERT_EQ(ed.m_nTypingRow, 0);
    EXPECT_DOUBLE_EQ(ed.GetValue(0), 7);
    Keys({VK_ESCAPE});
    EXPECT_DOUBLE_EQ(ed.GetValue(0), 30);
    EXPECT_EQ(ed.m_nTypingRow, -1);
    EXPECT_EQ(Taken(), (Posts{{8, 0}}));
}

// The click that ends typing only ends it: row 1's check box keeps 0, row 0 stays current, and one
// commit is posted.
TEST_F(MultiControlInput, AClickElsewhereEndsTypingWithACommit)
{
    Rows({{TYPE_SLIDER, 30, 0, 100, 0, u"Level"}, {TYPE_CHECKBOX, 0, 0, 1, 0, u"Switch"}});
    const RECT& track = ed.m_rcRow[0];
    Click(POINT{track.right - 20, track.top - 10});
    Keys({'4', '2'});
    Click(Centre(1));
    EXPECT_EQ(ed.m_nTypingRow, -1);
    EXPECT_DOUBLE_EQ(ed.GetValue(0), 42);
    EXPECT_EQ(ed.GetValue(1), 0) << "the ending click does nothing else";
    EXPECT_EQ(ed.m_nCurrentRow, 0);
    EXPECT_EQ(Taken(), (Posts{{8, 0}}));
}

// A closed pad opens into TYPE_POSITION on release, marked by m_nExpandedRow, with no post. The
// next press elsewhere closes it and still acts on its own row, so the check box becomes 1 and
// that 1 is posted in the high word.
TEST_F(MultiControlInput, AClosedPadOpensOnReleaseAndClosesAfterTheNextPress)
{
    Rows({{ZV_POSITIONCLOSED, 1, 0, 10, 2, u"Centre"}, {TYPE_CHECKBOX, 0, 0, 1, 0, u"Switch"}});
    Click(Centre(0));
    EXPECT_EQ(ed.m_nType[0], TYPE_POSITION) << "an open pad";
    EXPECT_EQ(ed.m_nExpandedRow, 0);
    EXPECT_TRUE(Taken().empty()) << "opening posts nothing";
    Click(Centre(1));
    EXPECT_EQ(ed.m_nType[0], ZV_POSITIONCLOSED);
    EXPECT_EQ(ed.m_nExpandedRow, -1);
    EXPECT_EQ(ed.GetValue(1), 1);
    EXPECT_EQ(Taken(), (Posts{{8, 1}})) << "the check box's new value in the high word";
}

TEST_F(MultiControlInput, AnOpenPadEditedOnceClosesAgain)
{
    Rows({{ZV_POSITIONCLOSED, 1, 0, 10, 2, u"Centre"}});
    Click(Centre(0));
    ASSERT_EQ(ed.m_nType[0], TYPE_POSITION);
    const RECT& pad = ed.m_rcRow[0];
    // The middle of the inner area: half the range on both axes.
    Click(POINT{(pad.left + pad.right) / 2, (pad.top + pad.bottom) / 2});
    EXPECT_EQ(ed.m_nType[0], ZV_POSITIONCLOSED);
    EXPECT_NEAR(ed.GetValue(0), 5, 0.1);
    EXPECT_NEAR(ed.GetRowSpecial(0), 5, 0.1);
    const Posts posts = Taken();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].first, 5);
    EXPECT_EQ(posts[1].first, 8);
}

// With Ctrl held, a press at the pad's far corner keeps the integer parts 3 and 4 and sets only
// the fractional parts, each to .999.
TEST_F(MultiControlInput, CtrlDragsOnlyTheFractionalPartsOfAPad)
{
    Rows({{TYPE_POSITION, 3.2, 0, 10, 4.5, u"Pad"}});
    const RECT pad = ed.m_rcRow[0];
    gf::testing::KeyDown(VK_CONTROL);
    gf::testing::MouseDown(ed.m_hWnd, POINT{pad.right - 5, pad.bottom - 5});
    PumpWithPreTranslate();
    gf::testing::MouseUp(ed.m_hWnd, POINT{pad.right - 5, pad.bottom - 5});
    gf::testing::KeyUp(VK_CONTROL);
    PumpWithPreTranslate();
    EXPECT_DOUBLE_EQ(ed.GetValue(0), 3.999);
    EXPECT_DOUBLE_EQ(ed.GetRowSpecial(0), 4.999);
}

// The push buttons post on release with the high word as shown, 3 at the right end of
// "One|Two|Three". The choice row splits its width into four equal parts, so 3/8 falls in the
// second one, index 1.
TEST_F(MultiControlInput, PushButtonsAndChoicesReportTheChosenIndexOnRelease)
{
    Rows({{TYPE_PUSHBUTTON, 0, 0, 3, 0, u"One|Two|Three"},
          {CMultiControl::kHorizontalOneOfMany, 0, 0, 3, 0, u"a|b|c|d"}});
    const RECT buttons = ed.m_rcRow[0];
    Click(POINT{buttons.right - 5, (buttons.top + buttons.bottom) / 2});
    EXPECT_EQ(Taken(), (Posts{{8, 3}}));
    const RECT choice = ed.m_rcRow[1];
    Click(POINT{choice.left + (choice.right - choice.left) * 3 / 8, (choice.top + choice.bottom) / 2});
    EXPECT_EQ(ed.GetValue(1), 1);
    EXPECT_EQ(Taken(), (Posts{{8, 1}}));
}

// WM_INPLACE_CHANGE updates without posting. An integer row clamps to 2..50 (500 gives 50, -3
// gives 2) and keeps its label as text. An edit row takes the text as its row text.
// WM_INPLACE_ENDEDIT applies its text and commits; for row 29, past the rows, it changes nothing
// but still commits.
TEST_F(MultiControlInput, InplaceEditsUpdateSilentlyAndCommitAtTheEnd)
{
    Rows({{TYPE_INTEGER, 5, 2, 50, 0, u"Count"}, {TYPE_EDIT, 0, 0, 1, 0, u"old"}});
    struct Case
    {
        int row;
        const char16_t* text;
        double value;
        const char16_t* rowText;
    } cases[] = {
        {0, u"500", 50, u"Count"}, {0, u"-3", 2, u"Count"}, {0, u"17", 17, u"Count"}, {1, u"new", 0, u"new"}};
    for (const Case& c : cases)
    {
        ed.SendMessage(WM_INPLACE_CHANGE, c.row, reinterpret_cast<LPARAM>(c.text));
        EXPECT_EQ(ed.GetValue(c.row), c.value) << CString(c.text).ToUtf8();
        EXPECT_EQ(ed.GetRowText(c.row), CString(c.rowText));
        EXPECT_TRUE(Taken().empty()) << "no notification while the text changes";
    }
    ed.SendMessage(WM_INPLACE_ENDEDIT, 0, reinterpret_cast<LPARAM>(u"9"));
    EXPECT_EQ(ed.GetValue(0), 9);
    EXPECT_EQ(Taken(), (Posts{{8, 0}}));
    ed.SendMessage(WM_INPLACE_ENDEDIT, 29, reinterpret_cast<LPARAM>(u"9"));
    EXPECT_EQ(Taken(), (Posts{{8, 0}})) << "a row out of range changes nothing but still commits";
}

TEST_F(MultiControlInput, AClickOnANumberRowOpensAnEditThatCommitsOnFocusLoss)
{
    Rows({{TYPE_INTEGER, 5, 0, 50, 0, u"Count"}});
    // A click on an integer row opens a child edit that takes the focus, and m_nPressedRow stays
    // cleared. When focus returns to the editor, the typed 42 is applied and a commit is the last
    // post.
    Click(Centre(0));
    EXPECT_EQ(ed.m_nEditRow, 0);
    EXPECT_EQ(ed.m_nPressedRow, -1);
    Taken();
    const HWND edit = ::GetFocus();
    ASSERT_NE(edit, ed.m_hWnd);
    ASSERT_EQ(::GetParent(edit), ed.m_hWnd);
    Keys({'4', '2'});
    ed.SetFocus();
    PumpWithPreTranslate();
    EXPECT_EQ(ed.GetValue(0), 42);
    const Posts posts = Taken();
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back(), (std::pair<int, int>{8, 0}));
}

TEST_F(MultiControlInput, ComboChoicesAreLimitedToTheRow)
{
    Rows({{TYPE_COMBO, 0, 0, 2, 0, u"a|b|c"}});
    Click(Centre(0));
    ASSERT_EQ(ed.m_nComboRow, 0);
    Taken();
    // An index of 7 is clamped to the row's maximum, 2.
    ed.SendMessage(WM_INPLACE_SELECT, 0, 7);
    EXPECT_EQ(ed.GetValue(0), 2);
    EXPECT_EQ(Taken(), (Posts{{8, 0}}));
}

TEST_F(MultiControlInput, TheStepperStepsWithinTheRowAndPostsChanges)
{
    Rows({{TYPE_COMBO, 1, 0, 2, 1, u"a|b|c"}});
    const RECT r = ed.m_rcRow[0];
    const int y = (r.top + r.bottom) / 2;
    struct Step
    {
        int x;
        double value;
    } steps[] = {{r.right - 25, 2}, {r.right - 25, 2}, {r.right - 40, 1}, {r.right - 40, 0}, {r.right - 40, 0}};
    for (const Step& s : steps)
    {
        gf::testing::ResetInput();
        gf::testing::MouseDown(ed.m_hWnd, POINT{s.x, y});
        PumpWithPreTranslate();
        EXPECT_NE(ed.m_nStepperHalf, 0);
        gf::testing::MouseUp(ed.m_hWnd, POINT{s.x, y});
        EXPECT_EQ(ed.GetValue(0), s.value);
        const Posts posts = Taken();
        ASSERT_EQ(posts.size(), 2u);
        EXPECT_EQ(posts[0].first, 5);
        EXPECT_EQ(posts[1], (std::pair<int, int>{8, static_cast<int>(s.value)}));
    }
}

TEST_F(MultiControlInput, AColourRowOpensThePopUpAndTakesTheChosenSwatch)
{
    Rows({{TYPE_COLOR, RGB(10, 20, 30), 0, 0xFFFFFF, RGB(255, 255, 255), u"Colour"}});
    const RECT r = ed.m_rcRow[0];
    // A click near the right of a colour row opens the pop-up with the focus and the row's colour
    // as current. Clicking swatch 3 stores that swatch's colour as the value and commits.
    Click(POINT{r.right - 30, (r.top + r.bottom) / 2});
    EXPECT_EQ(ed.m_nColorRow, 0);
    auto* popup = dynamic_cast<CColorPopup*>(CWnd::FromHandlePermanent(::GetFocus()));
    ASSERT_NE(popup, nullptr) << "the pop-up has the focus";
    EXPECT_EQ(popup->GetCurrent(), RGB(10, 20, 30));
    Taken();
    const RECT swatch = popup->SwatchRect(3);
    gf::testing::Click(popup->m_hWnd, POINT{(swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2});
    PumpWithPreTranslate();
    EXPECT_EQ(static_cast<COLORREF>(ed.GetValue(0)), CColorPopup::SwatchColour(3));
    EXPECT_EQ(Taken(), (Posts{{8, 0}}));
}

TEST_F(MultiControlInput, TheGroupButtonShowsOnRightClickAndReportsItsRow)
{
    // A nonzero m_nGroupButton enables the button. A right click shows it on the clicked row, and
    // a second right click anywhere hides it. Its rectangle is only known after a redraw. Clicking
    // it commits and leaves its row for TakeChangedRow, which returns the row once and then -1.
    ed.m_nGroupButton = 1;
    Rows({{TYPE_SLIDER, 10, 0, 100, 0, u"A"}, {TYPE_SLIDER, 20, 0, 100, 0, u"B"}});
    gf::testing::Click(ed.m_hWnd, Centre(1), VK_RBUTTON);
    PumpWithPreTranslate();
    EXPECT_EQ(ed.m_nButtonRow, 1);
    gf::testing::Click(ed.m_hWnd, Centre(0), VK_RBUTTON);
    PumpWithPreTranslate();
    EXPECT_EQ(ed.m_nButtonRow, -1) << "a second right click hides it";
    gf::testing::Click(ed.m_hWnd, Centre(1), VK_RBUTTON);
    PumpWithPreTranslate();
    ed.Redraw();
    ASSERT_FALSE(::IsRectEmpty(&ed.m_rcGroupButton));
    Click(POINT{(ed.m_rcGroupButton.left + ed.m_rcGroupButton.right) / 2,
                (ed.m_rcGroupButton.top + ed.m_rcGroupButton.bottom) / 2});
    EXPECT_EQ(Taken(), (Posts{{8, 0}}));
    EXPECT_EQ(ed.TakeChangedRow(), 1);
    EXPECT_EQ(ed.TakeChangedRow(), -1) << "reading clears it";
    EXPECT_EQ(ed.m_nButtonRow, -1);
}

TEST_F(MultiControlInput, SelectOnlyClicksSelectAndShowTheGroupButton)
{
    // In select-only mode a click just makes its row current and shows the group button there; no
    // value changes, and the change of current row is committed.
    ed.m_nGroupButton = 2;
    ed.m_bSelectOnly = TRUE;
    ed.m_bHighlightCurrent = TRUE;
    Rows({{TYPE_SLIDER, 10, 0, 100, 0, u"A"}, {TYPE_CHECKBOX, 0, 0, 1, 0, u"B"}});
    Click(Centre(1));
    EXPECT_EQ(ed.m_nCurrentRow, 1);
    EXPECT_EQ(ed.m_nButtonRow, 1);
    EXPECT_EQ(ed.GetValue(1), 0) << "no value changes";
    const Posts posts = Taken();
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.front(), (std::pair<int, int>{8, 0})) << "the current row changed";
}

TEST_F(MultiControlInput, SelectOnlyRowsAreSelectedAnywhereAndNeverEdited)
{
    ed.m_nGroupButton = 1;
    ed.m_bSelectOnly = TRUE;
    ed.m_bHighlightCurrent = TRUE;
    Rows({{TYPE_SLIDER, 10, 0, 100, 0, u"Amount"},
          {TYPE_SLIDER, 20, 0, 100, 0, u"Radius"},
          {TYPE_LOGSLIDER, 4.5, 0.1, 250, 0, u"Spread"},
          {TYPE_CHECKBOX, 0, 0, 1, 0, u"Mask"}});
    // Each press lands on a row that is not the current one.
    const auto label = [this](int row) { return POINT{10, ed.m_rcRow[row].top - 12}; };
    // The label line lies about 12 pixels above a slider's track rectangle, and the value text
    // about 10 above its right end.
    const auto valueText = [this](int row) { return POINT{ed.m_rcRow[row].right - 10, ed.m_rcRow[row].top - 10}; };
    const struct
    {
        const char* where;
        int row;
        POINT point;
    } cases[] = {
        {"the label line of a slider", 1, label(1)},
        {"the value text of a slider", 0, valueText(0)},
        {"the label line of a log slider", 2, label(2)},
        {"the track of a slider", 1, Centre(1)},
        {"a check box row", 3, Centre(3)},
        {"the value text of a log slider", 2, valueText(2)},
    };
    // The values given to the rows, which no click may change.
    const double values[] = {10, 20, 4.5, 0};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.where);
        ASSERT_NE(ed.m_nCurrentRow, c.row);
        Click(c.point);
        EXPECT_EQ(ed.m_nCurrentRow, c.row);
        EXPECT_EQ(ed.m_nButtonRow, c.row) << "the add mark shows on the chosen row";
        EXPECT_EQ(ed.m_nTypingRow, -1) << "no typing starts";
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(ed.GetValue(i), values[i], 1e-9) << "row " << i;
        const Posts posts = Taken();
        ASSERT_FALSE(posts.empty());
        EXPECT_EQ(posts.front(), (std::pair<int, int>{8, 0})) << "the current row changed";
        // Redrawn between cases, so the next click aims at rectangles of the current layout.
        ed.Redraw();
        PumpWithPreTranslate();
    }
}

TEST_F(MultiControlInput, TheFontListStartsWithDefaultAndIsSortedWithoutDuplicates)
{
    // The font list starts with "Default". After it comes no name containing '@', in strictly
    // ascending case-sensitive order, with no two equal when case is ignored. A second call does
    // not refill it.
    ed.LoadFontList();
    ASSERT_GT(ed.m_arrFonts.GetSize(), 1);
    EXPECT_EQ(ed.m_arrFonts[0], CString(u"Default"));
    for (int i = 1; i < ed.m_arrFonts.GetSize(); ++i)
    {
        EXPECT_LT(ed.m_arrFonts[i].Find(u'@'), 0);
        if (i > 1)
        {
            EXPECT_LT(ed.m_arrFonts[i - 1].Compare(ed.m_arrFonts[i]), 0);
            EXPECT_NE(ed.m_arrFonts[i - 1].CompareNoCase(ed.m_arrFonts[i]), 0);
        }
    }
    const int n = static_cast<int>(ed.m_arrFonts.GetSize());
    ed.LoadFontList();
    EXPECT_EQ(ed.m_arrFonts.GetSize(), n) << "filled once";
}
} // namespace

namespace
{
TEST(MultiControlTypingBox, TheTypedNumberIsDrawnInALightBoxSelectedUntilTheFirstKey)
{
    CMultiControl ed;
    // With m_bTypingFresh, the typed text is drawn selected and right-aligned inside a light box
    // over the value text; once it is FALSE, the box shows no selection.
    ed.SetRow(0, u"Level", 30, 0, 100, TYPE_SLIDER, 0);
    ed.SetRowCount(1);
    ed.m_nTypingRow = 0;
    ed.m_strTyped = u"30";
    const auto paint = [&]
    {
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap surface;
        surface.CreateCompatibleBitmap(&dc, 200, 60);
        CBitmap* old = dc.SelectObject(&surface);
        dc.FillSolidRect(0, 0, 200, 60, ed.m_clrBack);
        ed.DrawRows(&dc, RECT{0, 0, 200, 60});
        gf::Pixels px = gf::ReadPixels(dc.m_hDC);
        dc.SelectObject(old);
        return px;
    };
    // Row 0: Y = 7, W = 185; the box spans x 145..189 and y -5..13.
    ed.m_bTypingFresh = TRUE;
    gf::Pixels px = paint();
    EXPECT_EQ(px.At(146, 1), RGB(0xDC, 0xDC, 0xDC)) << "the box left of the selection";
    EXPECT_EQ(px.At(185, 1), RGB(0x52, 0x57, 0x64)) << "the selection right-aligned at the box's right";
    ed.m_bTypingFresh = FALSE;
    px = paint();
    EXPECT_EQ(px.At(185, 1), RGB(0xDC, 0xDC, 0xDC)) << "no selection once typing went on";
}
} // namespace
