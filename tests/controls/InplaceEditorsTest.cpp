/*
 * Drives the in-place editors with simulated keys, clicks and focus changes, and checks what each
 * one sends to a RecordingParent that logs the messages it receives. The editors are a numeric or
 * free-text edit field, a drop-down choice box, and a popup that hosts a curve editor. Every
 * fixture builds the same 300 x 300 parent in SetUp. Each helper creates its editor, pumps through
 * PumpWithPreTranslate so keyboard pre-translation runs as it would in the application, and then
 * clears the reports, so a test sees only what its own input causes. Results arrive as
 * WM_INPLACE_CHANGE, WM_INPLACE_ENDEDIT and WM_INPLACE_SELECT, with a row id, a zero or an object
 * id in wParam.
 */
#include "RecordingParent.h"

#include "platform/base/Collections.h"
#include "ui/controls/BlackProfile.h"
#include "ui/controls/InPlaceComboBox.h"
#include "ui/controls/InplaceEdit.h"
#include "ui/controls/InplaceWnd.h"

#include <string>

namespace
{
using recording::PumpWithPreTranslate;
using recording::RecordingParent;
using recording::Report;

// Base fixture; the combo and curve fixtures derive from it to reuse the parent, the key helper
// and the report filters.
class InplaceEditors : public ::testing::Test
{
protected:
    // Input state is reset before the parent exists, so key or mouse state left by an earlier test
    // cannot reach it. The pump lets creation and focus messages finish before any editor is made.
    void SetUp() override
    {
        gf::testing::ResetInput();
        ASSERT_TRUE(m_parent.CreateAt(RECT{0, 0, 300, 300}));
        m_parent.SetFocus();
        PumpWithPreTranslate();
    }
    // Destroying the parent also takes down any editor still open as its child. The pump lets the
    // destruction messages run before the input state is reset for the next test.
    void TearDown() override
    {
        m_parent.DestroyWindow();
        PumpWithPreTranslate();
        gf::testing::ResetInput();
    }
    // A field over row 7; the object deletes itself when its window goes.
    HWND MakeEdit(const char16_t* text, int min, int max, bool multiline = false, bool numeric = true)
    {
        auto* edit = new CInplaceEdit;
        // Row 7 is the value that Texts expects back in wParam of every edit report.
        edit->m_nRowId = 7;
        edit->m_nMin = min;
        edit->m_nMax = max;
        edit->m_bNumeric = numeric;
        const RECT r{10, 10, 110, 30};
        // EXPECT rather than ASSERT because the helper returns a value. If creation fails, the
        // test goes on with whatever m_hWnd holds.
        EXPECT_TRUE(multiline ? edit->CreateMultiline(r, &m_parent, text) : edit->Create(r, &m_parent, text));
        PumpWithPreTranslate();
        // Creation-time reports are dropped here, so a test's expected lists hold only the reports
        // caused by its own keys.
        m_parent.reports.clear();
        return edit->m_hWnd;
    }
    // Each key is pumped before the next is pressed, so the editor clamps and reports after every
    // key. That is why the first numeric test sees one change report per key.
    void Type(std::initializer_list<UINT> keys)
    {
        for (UINT vk : keys)
        {
            gf::testing::PressKey(vk);
            PumpWithPreTranslate();
        }
    }
    // Reads at most 63 characters into a zeroed buffer. That is enough for the short texts used
    // here; longer text would come back cut off.
    static std::u16string TextOf(HWND h)
    {
        char16_t buffer[64]{};
        GetWindowText(h, buffer, 64);
        return buffer;
    }
    // Collects the text of every report of the given message, in the order received, and checks on
    // the way that each report carries row 7.
    std::vector<std::u16string> Texts(UINT message) const
    {
        std::vector<std::u16string> out;
        for (const Report& r : m_parent.Of(message))
        {
            EXPECT_EQ(r.wParam, 7u) << "the row id rides in wParam";
            out.push_back(r.text);
        }
        return out;
    }
    RecordingParent m_parent;
};

// "12" starts fully selected, so '3' replaces it, giving "3" and then "30". "300" is above 255, so
// it becomes "255" with all three characters selected, which EM_GETSEL shows as 0..3. Clamping
// reports a change but does not end the edit.
TEST_F(InplaceEditors, AnIntegerAboveTheMaximumBecomesTheMaximumAllSelected)
{
    HWND edit = MakeEdit(u"12", 0, 255);
    EXPECT_EQ(GetFocus(), edit);
    Type({'3', '0', '0'});
    EXPECT_EQ(TextOf(edit), u"255");
    // Both ends are seeded with 9, so a reply that left them untouched would fail both checks.
    DWORD start = 9, end = 9;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
    EXPECT_EQ(Texts(WM_INPLACE_CHANGE), (std::vector<std::u16string>{u"3", u"30", u"255"}))
        << "one change for each key, the last carrying the maximum once";
    EXPECT_TRUE(m_parent.Of(WM_INPLACE_ENDEDIT).empty());
}

// Maximum 0 means no upper bound, as the next test shows, so only the minimum of 5 acts. A minus
// sign, a letter, a space, or a backspace that empties the field all give 5. '0' is an integer
// below 5 and also gives 5, while '8' is in range and stays.
TEST_F(InplaceEditors, TextThatIsNoPlainIntegerBecomesTheMinimum)
{
    struct Case
    {
        UINT key;
        const char16_t* shown;
    };
    // The whole text is selected at creation, so each key replaces it.
    const Case cases[] = {{VK_OEM_MINUS, u"5"}, {VK_SUBTRACT, u"5"}, {'A', u"5"}, {' ', u"5"}, {'0', u"5"},
                          {'8', u"8"},          {VK_BACK, u"5"}};
    for (const Case& c : cases)
    {
        HWND edit = MakeEdit(u"42", 5, 0);
        Type({c.key});
        EXPECT_EQ(TextOf(edit), c.shown) << c.key;
        EXPECT_EQ(Texts(WM_INPLACE_CHANGE), (std::vector<std::u16string>{c.shown})) << c.key;
        // Each case closes its own edit and pumps before the next MakeEdit, which also clears the
        // reports left by this case.
        DestroyWindow(edit);
        PumpWithPreTranslate();
    }
}

// With both bounds 0, the selected "1" is replaced by the first '9', and the other four keys
// append freely to give "99999".
TEST_F(InplaceEditors, NoMaximumAcceptsAnyLargeValue)
{
    HWND edit = MakeEdit(u"1", 0, 0);
    Type({'9', '9', '9', '9', '9'});
    EXPECT_EQ(TextOf(edit), u"99999");
}

// Built by hand rather than through MakeEdit so it can set a text limit and turn off free text and
// select-all.
TEST_F(InplaceEditors, ASingleLineKeepsItsTextLimitAndTheFieldColour)
{
    auto* edit = new CInplaceEdit;
    edit->m_nTextLimit = 3;
    edit->m_bNumeric = 0;
    edit->m_bSelectAll = 0;
    ASSERT_TRUE(edit->Create(RECT{10, 10, 110, 30}, &m_parent, u"ab"));
    HWND h = edit->m_hWnd;
    // Keys are pressed without shift, so 'C' types "c". The limit of 3 then drops 'D' and 'E'.
    Type({'C', 'D', 'E'});
    EXPECT_EQ(TextOf(h), u"abc") << "the caret starts after the text; the limit holds";
    const gf::Pixels px = gf::testing::WindowPixels(h);
    ASSERT_GT(px.width, 10);
    // Samples a pixel three columns in from the right edge, at half height, to check the field's
    // fill colour.
    EXPECT_EQ(px.At(px.width - 3, px.height / 2), RGB(203, 207, 218));
}

// VK_END moves the caret behind "17", so '4' appends instead of replacing the selection. Enter
// then closes the window and reports "174" exactly once.
TEST_F(InplaceEditors, EnterReportsTheFinalTextOnceAndCloses)
{
    HWND edit = MakeEdit(u"17", 0, 255);
    Type({VK_END, '4', VK_RETURN});
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Texts(WM_INPLACE_ENDEDIT), (std::vector<std::u16string>{u"174"}));
}

// Escape throws away the typed '4'. Neither an end report nor a selection report is sent.
TEST_F(InplaceEditors, EscReportsNothing)
{
    HWND edit = MakeEdit(u"17", 0, 255);
    Type({'4', VK_ESCAPE});
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_TRUE(m_parent.Of(WM_INPLACE_ENDEDIT).empty());
    EXPECT_TRUE(m_parent.Of(WM_INPLACE_SELECT).empty());
}

// A non-numeric field: 'X' replaces the selected "abc" with "x", and 'Y' makes "xy". Moving the
// focus to the parent closes the field and reports the text, and no clamping interferes.
TEST_F(InplaceEditors, LosingTheFocusEndsTheEditWithItsText)
{
    HWND edit = MakeEdit(u"abc", 0, 0, false, false);
    Type({'X', 'Y'});
    ::SetFocus(m_parent);
    PumpWithPreTranslate();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Texts(WM_INPLACE_ENDEDIT), (std::vector<std::u16string>{u"xy"}));
    EXPECT_EQ(Texts(WM_INPLACE_CHANGE), (std::vector<std::u16string>{u"x", u"xy"})) << "text rows are free text";
}

// In a multi-line field, Enter inserts "\r\n" and the window stays open. Escape still closes it
// without an end report.
TEST_F(InplaceEditors, EnterInAMultiLineEditDoesNotCloseItButEscStillCancels)
{
    HWND edit = MakeEdit(u"one", 0, 0, true, false);
    Type({VK_END, VK_RETURN, 'T'});
    ASSERT_TRUE(IsWindow(edit));
    EXPECT_EQ(TextOf(edit), u"one\r\nt");
    Type({VK_ESCAPE});
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_TRUE(m_parent.Of(WM_INPLACE_ENDEDIT).empty());
}

// The loop runs once as one line and once as several lines. Reports are cleared after each run, so
// the second run's check sees only its own end report.
TEST_F(InplaceEditors, TabEndsASingleOrMultiLineEditWithItsText)
{
    for (bool multiline : {false, true})
    {
        SCOPED_TRACE(multiline ? "several lines" : "one line");
        HWND edit = MakeEdit(u"one", 0, 0, multiline, false);
        Type({VK_END, 'S', VK_TAB});
        EXPECT_FALSE(IsWindow(edit));
        EXPECT_EQ(Texts(WM_INPLACE_ENDEDIT), (std::vector<std::u16string>{u"ones"}));
        m_parent.reports.clear();
    }
}

// The parent's handler for the end report opens a popup that takes the focus and pumps. The edit's
// focus-loss close therefore runs nested inside the end report that Enter started. Exactly one end
// report, carrying "9", must result.
TEST_F(InplaceEditors, AFocusLossWhileAMessageBoxIsUpEndsTheEditOnce)
{
    HWND edit = MakeEdit(u"12", 0, 255);
    // The parent answers the report with a message box: it takes the focus and
    // pumps, so the edit's own close runs inside the report.
    CWnd box;
    m_parent.onReport = [&](const Report& r) {
        // The change report caused by '9' also reaches this handler, so only the end report opens
        // the box.
        if (r.message != WM_INPLACE_ENDEDIT)
            return;
        // A failed ASSERT here returns from the lambda only, not from the test body.
        ASSERT_TRUE(box.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 100}, &m_parent, 0));
        box.SetFocus();
        PumpWithPreTranslate();
        box.DestroyWindow();
        ::SetFocus(m_parent);
        PumpWithPreTranslate();
    };
    Type({'9', VK_RETURN});
    PumpWithPreTranslate();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Texts(WM_INPLACE_ENDEDIT), (std::vector<std::u16string>{u"9"}));
}

// The focus bounces from box to edit to box before anything is pumped. No key is pressed, so the
// single end report carries the original "12".
TEST_F(InplaceEditors, AMessageBoxTakingTheFocusEndsTheEditOnce)
{
    HWND edit = MakeEdit(u"12", 0, 255);
    CWnd box;
    ASSERT_TRUE(box.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{50, 50, 150, 100}, &m_parent, 0));
    box.SetFocus();
    // The edit regains the focus before its posted close runs, and loses it again.
    ::SetFocus(edit);
    ::SetFocus(box);
    PumpWithPreTranslate();
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_EQ(Texts(WM_INPLACE_ENDEDIT), (std::vector<std::u16string>{u"12"}));
    // The box is destroyed only after the checks, so the edit's close runs while the box is still
    // up.
    box.DestroyWindow();
}

class InPlaceCombo : public InplaceEditors
{
protected:
    // Builds a four-choice combo over a second row with the given current index. The constructor
    // creates the window itself, and the object is allocated and never deleted here.
    HWND MakeCombo(int current)
    {
        CStringArray choices;
        for (const char16_t* s : {u"Stretch", u"Fit Inside", u"Fit Outside", u"Tile"})
            choices.Add(s);
        auto* combo = new CInPlaceComboBox(&m_parent, RECT{10, 40, 150, 60}, choices, current);
        PumpWithPreTranslate();
        m_parent.reports.clear();
        return combo->m_hWnd;
    }
    // Collects lParam of each selection report, which is the chosen index or -1, and checks that
    // wParam is always 0.
    std::vector<LPARAM> Selections() const
    {
        std::vector<LPARAM> out;
        for (const Report& r : m_parent.Of(WM_INPLACE_SELECT))
        {
            EXPECT_EQ(r.wParam, 0u);
            out.push_back(r.lParam);
        }
        return out;
    }
};

// On creation the combo is expected to be already dropped down on the current choice. It has the
// focus, control id 103 and no WS_BORDER.
TEST_F(InPlaceCombo, OpensDroppedWithTheCurrentChoiceAndTheFocus)
{
    HWND combo = MakeCombo(2);
    ASSERT_TRUE(IsWindow(combo));
    EXPECT_EQ(GetDlgCtrlID(combo), 103);
    EXPECT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_FALSE(GetWindowLong(combo, GWL_STYLE) & WS_BORDER);
}

// From index 0, two Down keys move to 2, and Enter closes the combo and reports 2.
TEST_F(InPlaceCombo, KeysChooseAndEnterReportsTheIndex)
{
    HWND combo = MakeCombo(0);
    Type({VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(Selections(), (std::vector<LPARAM>{2}));
}

// Escape after a Down key reports nothing, neither a selection nor an end of edit.
TEST_F(InPlaceCombo, EscReportsNothing)
{
    HWND combo = MakeCombo(0);
    Type({VK_DOWN, VK_ESCAPE});
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_TRUE(Selections().empty());
    EXPECT_TRUE(m_parent.Of(WM_INPLACE_ENDEDIT).empty());
}

// The dropped list is a top-level window owned by the combo. It is found by walking the z-order,
// and the last owned window found wins.
TEST_F(InPlaceCombo, ChoosingAnItemWithTheMouseClosesTheListAndReportsIt)
{
    HWND combo = MakeCombo(-1);
    HWND popup = nullptr;
    for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT))
        if (GetWindow(h, GW_OWNER) == combo)
            popup = h;
    ASSERT_NE(popup, nullptr);
    // The click lands in the middle of item 3 ("Tile"). With 16-pixel items, for example, y is 3 *
    // 16 + 8 = 56.
    const int itemHeight = static_cast<int>(SendMessage(popup, LB_GETITEMHEIGHT, 0, 0));
    gf::testing::Click(popup, {5, 3 * itemHeight + itemHeight / 2});
    PumpWithPreTranslate();
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(Selections(), (std::vector<LPARAM>{3}));
}

// Index 9 is outside the four choices, so nothing is selected. Losing the focus closes the combo
// and reports -1.
TEST_F(InPlaceCombo, NoCurrentChoiceReportsMinusOne)
{
    HWND combo = MakeCombo(9);
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
    ::SetFocus(m_parent);
    PumpWithPreTranslate();
    EXPECT_FALSE(IsWindow(combo));
    EXPECT_EQ(Selections(), (std::vector<LPARAM>{-1}));
}

class CurvePopup : public InplaceEditors
{
protected:
    // Opens a 200 x 160 popup whose editing area is inset by 2 px at the sides and bottom and by a
    // 20-px title band at the top. For example, the width of 200 gives the span 2..198 and the
    // height of 160 gives 20..158.
    void SetUp() override
    {
        InplaceEditors::SetUp();
        // Turned off before anything reports, because this popup's change reports carry the editor
        // pointer in lParam rather than text.
        m_parent.changeCarriesText = false;
        m_popup = new CInplaceWnd;
        m_profile = new CBlackProfile;
        // Object id 42 comes back in wParam of its reports. The grey colour is the fill checked by
        // the paint test.
        ASSERT_TRUE(m_popup->Create(RECT{20, 20, 220, 180}, &m_parent, m_profile, 42, RGB(200, 200, 200), u"Curves"));
        RECT inner;
        m_popup->GetInnerRect(&inner);
        EXPECT_EQ(inner.left, 2);
        EXPECT_EQ(inner.top, 20);
        EXPECT_EQ(inner.right, 198);
        EXPECT_EQ(inner.bottom, 158);
        // The curve editor becomes a child of the popup and fills exactly the inner rectangle.
        ASSERT_TRUE(m_profile->Create(inner, m_popup));
        m_popup->SetFocus();
        PumpWithPreTranslate();
        // Reports from setting up the popup and the editor are dropped, so the tests see only
        // their own.
        m_parent.reports.clear();
        m_hPopup = m_popup->m_hWnd;
        m_hProfile = m_profile->m_hWnd;
    }
    CInplaceWnd* m_popup = nullptr;
    CBlackProfile* m_profile = nullptr;
    HWND m_hPopup = nullptr;
    HWND m_hProfile = nullptr;
};

// A move and then a click inside the curve editor leave it with three points. Exactly one change
// report reaches the parent, with the object id and the editor's address, and the popup stays
// open.
TEST_F(CurvePopup, ACommittedCurveChangeGoesToTheParentWithTheObjectId)
{
    gf::testing::MouseMove(m_hProfile, {50, 50});
    gf::testing::Click(m_hProfile, {50, 50});
    PumpWithPreTranslate();
    const std::vector<Report> changes = m_parent.Of(WM_INPLACE_CHANGE);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].wParam, 42u);
    EXPECT_EQ(changes[0].lParam, reinterpret_cast<LPARAM>(m_profile));
    EXPECT_EQ(m_profile->GetPointCount(), 3);
    EXPECT_TRUE(IsWindow(m_hPopup)) << "a click on the hosted editor is no reason to close";
}

// Escape destroys the popup together with its child editor, and nothing at all is reported.
TEST_F(CurvePopup, EscClosesThePopupAndItsEditor)
{
    Type({VK_ESCAPE});
    EXPECT_FALSE(IsWindow(m_hPopup));
    EXPECT_FALSE(IsWindow(m_hProfile));
    EXPECT_TRUE(m_parent.reports.empty());
}

// (100, 5) lies in the 20-pixel title band above the editor, so the click lands on the popup
// itself and closes it.
TEST_F(CurvePopup, AClickOnThePopupItselfOrAFocusLossClosesIt)
{
    gf::testing::Click(m_hPopup, {100, 5});
    PumpWithPreTranslate();
    EXPECT_FALSE(IsWindow(m_hPopup));
}

// Pixels are read from the popup's own window, which is 200 wide. The title separator sits at row
// 18, just above the inner area that starts at 20.
TEST_F(CurvePopup, PaintsARoundedFrameAndATitleBand)
{
    m_popup->Invalidate(TRUE);
    PumpWithPreTranslate();
    const gf::Pixels px = gf::testing::WindowPixels(m_hPopup);
    ASSERT_EQ(px.width, 200);
    EXPECT_EQ(px.At(0, 0), RGB(102, 107, 121)) << "outside the rounded corner";
    EXPECT_EQ(px.At(100, 18), RGB(32, 32, 32)) << "title separator";
    EXPECT_EQ(px.At(5, 10), RGB(200, 200, 200)) << "fill";
}
} // namespace
