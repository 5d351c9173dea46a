/*
 * Tests the themed dialog base that the recording dialog derives from. It covers which children
 * get wrappers and how their styles are rewritten, how controls move below the painted title and
 * into a bottom row, and what is painted. It also covers the close cross and drag, the window size
 * kept, the helper calls by control id, and pane mode when the dialog is created as a child. Each
 * test makes its own dialog from the sample template, so the fixture only resets input and drains
 * messages. Subclasses override OnInitDialog or OnCancel to observe the base.
 */
#include "ThemedDialog.h"

#include "ui/controls/BlackButton.h"
#include "ui/controls/BlackEdit.h"
#include "ui/controls/BlackSlider.h"
#include "resources/Menus.h"
#include "ui/controls/Gradient.h"
#include "ui/controls/Palette.h"

#include <string>

namespace
{
using themed::RecordingDlg;

class BlackDlg : public ::testing::Test
{
protected:
    void SetUp() override { gf::testing::ResetInput(); }
    void TearDown() override
    {
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
};

TEST_F(BlackDlg, ThemedWrappersReplaceButtonsClientEdgeEditsAndTrackbars)
{
    const DialogTemplate t = themed::Sample();
    RecordingDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    struct Case
    {
        int id;
        const char* wrapper; // "", "button", "edit", "slider"
    };
    // Only the buttons, the client-edge edit and the trackbar get wrappers. The group box,
    // owner-drawn and flat buttons, plain edit, list and label get none, and FindControl gives
    // null for them.
    const Case cases[] = {
        {themed::kPush, "button"},
        {themed::kCheck, "button"},
        {themed::kRadio, "button"},
        {themed::kGroup, ""},
        {themed::kOwner, ""},
        {themed::kFlat, ""},
        {themed::kFramedEdit, "edit"},
        {themed::kPlainEdit, ""},
        {themed::kList, ""},
        {themed::kSlider, "slider"},
        {themed::kLabel, ""},
        {IDOK, "button"},
        {IDCANCEL, "button"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        CWnd* w = dlg.FindControl(c.id);
        const std::string kind = c.wrapper;
        EXPECT_EQ(w != nullptr, !kind.empty());
        EXPECT_EQ(dynamic_cast<CBlackButton*>(w) != nullptr, kind == "button");
        EXPECT_EQ(dynamic_cast<CBlackEdit*>(w) != nullptr, kind == "edit");
        EXPECT_EQ(dynamic_cast<CBlackSlider*>(w) != nullptr, kind == "slider");
        // GetItem must agree with GetDlgItem for every id, wrapped or not.
        EXPECT_EQ(dlg.GetItem(c.id), GetDlgItem(dlg, c.id));
    }
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, themed::kPush), GWL_STYLE) & 0x1F, BS_OWNERDRAW);
    // The framed edit's client edge is swapped for a plain WS_BORDER.
    EXPECT_EQ(GetWindowLong(GetDlgItem(dlg, themed::kFramedEdit), GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    EXPECT_TRUE(GetWindowLong(GetDlgItem(dlg, themed::kFramedEdit), GWL_STYLE) & WS_BORDER);
    EXPECT_EQ(GetWindowLong(dlg, GWL_STYLE) & WS_CAPTION, 0) << "the system caption is gone";
    dlg.DestroyWindow();
    // DestroyWindow empties m_wrappers, so no wrapper is left behind its window.
    EXPECT_TRUE(dlg.m_wrappers.empty());
}

// Maps the control's screen rectangle into the dialog's client coordinates; the two points are its
// top-left and bottom-right corners.
RECT PlaceOf(HWND dlg, int id)
{
    RECT r;
    GetWindowRect(GetDlgItem(dlg, id), &r);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A dialog that puts three children at chosen pixel places before the base lays them out.
class PlacedDlg : public RecordingDlg
{
public:
    using RecordingDlg::RecordingDlg;
    // The moves happen before the base's OnInitDialog, so its layout sees them. The push button's
    // bottom edge ends exactly 68 above the client bottom and the check box's ends 67 above,
    // straddling the bottom-row limit. Repaint is FALSE because the layout follows anyway.
    BOOL OnInitDialog() override
    {
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        bottom = client.bottom;
        ::MoveWindow(::GetDlgItem(m_hWnd, themed::kPush), 20, bottom - 68 - 20, 60, 20, FALSE); // bottom edge at −68
        ::MoveWindow(::GetDlgItem(m_hWnd, themed::kCheck), 100, bottom - 67 - 20, 60, 20, FALSE); // one pixel lower
        ::MoveWindow(::GetDlgItem(m_hWnd, themed::kRadio), 180, bottom - 30, 60, 15, FALSE);      // a radio button
        // Read before the base moves anything, so the test can measure the title shift.
        labelTop = PlaceOf(m_hWnd, themed::kLabel).top;
        sliderTop = PlaceOf(m_hWnd, themed::kSlider).top;
        return RecordingDlg::OnInitDialog();
    }
    int bottom = 0;
    // Where the template put two controls far above the bottom row.
    int labelTop = 0, sliderTop = 0;
};

TEST_F(BlackDlg, TheBottomRowStartsStrictlyBelow68PixelsAboveTheBottom)
{
    const DialogTemplate t = themed::Sample();
    PlacedDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    const int b = dlg.bottom;
    auto* a = dynamic_cast<CBlackButton*>(dlg.FindControl(themed::kPush));
    auto* c = dynamic_cast<CBlackButton*>(dlg.FindControl(themed::kCheck));
    auto* radio = dynamic_cast<CBlackButton*>(dlg.FindControl(themed::kRadio));
    ASSERT_TRUE(a && c && radio);
    EXPECT_EQ(a->m_bBottomRow, 0);
    // The push button's bottom at b - 68 is not strictly below the limit, so it is only shifted
    // down 30 for the title: its top goes from b - 88 to b - 58.
    EXPECT_EQ(PlaceOf(dlg, themed::kPush).top, b - 68 - 20 + 30) << "moved down by the title";
    EXPECT_EQ(c->m_bBottomRow, 1);
    // The check box's bottom at b - 67 is inside the row, so it is marked and recentred. Its
    // 20-pixel height gets top b - 29, putting its centre at b - 19.
    EXPECT_EQ(PlaceOf(dlg, themed::kCheck).top, b - 10 - 19) << "centred 19 pixels above the bottom";
    EXPECT_EQ(radio->m_bBottomRow, 0);
    // The 15-pixel radio button is recentred the same way, to top b - 26, but m_bBottomRow stays
    // 0.
    EXPECT_EQ(PlaceOf(dlg, themed::kRadio).top, b - 7 - 19) << "a radio button is moved but not marked";
    // Above the bottom row every control keeps its place below the title, 30 pixels down.
    EXPECT_EQ(PlaceOf(dlg, themed::kLabel).top, dlg.labelTop + 30);
    EXPECT_EQ(PlaceOf(dlg, themed::kSlider).top, dlg.sliderTop + 30);
    dlg.DestroyWindow();
}

TEST_F(BlackDlg, PaintsFramePanelTitleAndCross)
{
    const DialogTemplate t = themed::Sample(WS_POPUP | WS_VISIBLE | WS_CAPTION);
    RecordingDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    // A run of wide letters makes sure some white text pixels fall inside the middle half of the
    // rows the loop below counts.
    SetWindowText(dlg, u"Mmmmmmmm");
    InvalidateRect(dlg, nullptr, TRUE);
    gf::testing::RunUntilIdle();
    const gf::Pixels px = gf::testing::WindowPixels(dlg);
    const int w = px.width;
    const int h = px.height;
    EXPECT_EQ(px.At(0, 0), RGB(0, 0, 0)) << "outline";
    EXPECT_EQ(px.At(3, h / 2), gf::theme::kFrame);
    EXPECT_EQ(px.At(5, 10), gf::theme::kFrame) << "title area";
    EXPECT_EQ(px.At(5, 20), gf::theme::kTitleTop) << "the strip starts at its top colour";
    EXPECT_EQ(px.At(8, 31), RGB(0, 0, 0)) << "panel edge";
    EXPECT_EQ(px.At(8, 30), gf::theme::kFrame) << "the panel's corner pixel stays out";
    EXPECT_EQ(px.At(9, 40), gf::theme::kBevelMiddle);
    EXPECT_EQ(px.At(10, 40), gf::theme::kBevelInner);
    EXPECT_EQ(px.At(12, 33), gf::theme::kPanel);
    EXPECT_EQ(px.At(w / 4, h - 20), gf::theme::kFrame) << "bottom row band";
    int white = 0;
    for (int y = 1; y < 20; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x)
            white += px.At(x, y) == RGB(255, 255, 255);
    EXPECT_GT(white, 3) << "white title text";
    // The close cross: a diagonal from (cx − 4, cy − 3).
    const int cx = (w - 20 + w - 5) / 2;
    const int cy = (4 + 16) / 2;
    EXPECT_EQ(px.At(cx - 4, cy - 3), gf::theme::kCross);
    EXPECT_EQ(px.At(cx, cy), gf::theme::kCross);
    dlg.DestroyWindow();
}

class CancelRecorder : public RecordingDlg
{
public:
    using RecordingDlg::RecordingDlg;
    // Counts each cancel, then calls the base so the dialog still ends.
    void OnCancel() override
    {
        ++cancels;
        RecordingDlg::OnCancel();
    }
    int cancels = 0;
};

TEST_F(BlackDlg, TheCloseCrossCancelsAndWhenDisabledDrags)
{
    const DialogTemplate t = themed::Sample(WS_POPUP | WS_VISIBLE | WS_CAPTION);
    CancelRecorder dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    gf::testing::RunUntilIdle();
    RECT client;
    GetClientRect(dlg, &client);
    // The cross point is 12 pixels in from the client's right edge, in row 10.
    const POINT cross{client.right - 12, 10};
    // With the close box disabled, a click on the cross must not cancel. Instead exactly one
    // message is posted, with wParam HTCAPTION, the drag a title click starts.
    dlg.EnableCloseBox(0);
    gf::testing::Click(dlg, cross);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(dlg.cancels, 0);
    ASSERT_EQ(dlg.posted.size(), 1u);
    EXPECT_EQ(dlg.posted[0].wParam, 2u) << "HTCAPTION";
    gf::testing::Click(dlg, {client.right / 2, 35});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(dlg.posted.size(), 1u) << "below the title nothing drags";
    // Re-enabled, the same click calls OnCancel once and hides the dialog.
    dlg.EnableCloseBox(1);
    gf::testing::Click(dlg, cross);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(dlg.cancels, 1);
    EXPECT_FALSE(IsWindowVisible(dlg)) << "ended with IDCANCEL";
    dlg.DestroyWindow();
}

TEST_F(BlackDlg, ADialogKeepsTheRoomOfTheSystemCaptionAndFrame)
{
    const DialogTemplate t = themed::Sample();
    CDialog plain(&t);
    // A plain CDialog from the same template gives the window size that includes the system
    // caption and frame.
    ASSERT_TRUE(plain.CreateIndirect(&t));
    RECT framed;
    GetWindowRect(plain, &framed);
    plain.DestroyWindow();
    RecordingDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    RECT themedRect, client;
    GetWindowRect(dlg, &themedRect);
    GetClientRect(dlg, &client);
    EXPECT_EQ(themedRect.right - themedRect.left, framed.right - framed.left);
    EXPECT_EQ(themedRect.bottom - themedRect.top, framed.bottom - framed.top);
    // The themed dialog keeps that outer size while its client area covers the whole window.
    EXPECT_EQ(client.right, framed.right - framed.left) << "the client area is the whole window";
    EXPECT_EQ(client.bottom, framed.bottom - framed.top);
    dlg.DestroyWindow();
}

TEST_F(BlackDlg, HelpersByIdAnswerForMissingWrappers)
{
    constexpr int kNoSuchId = 99, kRenumbered = 116;
    const DialogTemplate t = themed::Sample();
    RecordingDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    // With no control, or no wrapper of the needed kind, the helpers answer -1 or 0 instead of
    // acting.
    EXPECT_EQ(dlg.GetSliderPos(kNoSuchId), -1);
    EXPECT_EQ(dlg.GetSliderPos(themed::kPush), -1) << "a button is no slider";
    EXPECT_EQ(dlg.EnableItem(themed::kPlainEdit, FALSE), 0) << "a standard edit has no wrapper";
    EXPECT_EQ(dlg.SetSliderPos(kNoSuchId, 3), 0);
    EXPECT_EQ(dlg.LinkSliderEdit(themed::kSlider, themed::kPlainEdit, 1.0, 0), 0);
    EXPECT_EQ(dlg.LinkSliderEdit(kNoSuchId, themed::kFramedEdit, 1.0, 0), 0);
    EXPECT_EQ(dlg.EnableItem(themed::kPush, FALSE), 1);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, themed::kPush)));
    EXPECT_EQ(dlg.FindControl(themed::kPlainEdit), nullptr);
    // GetItemDouble skips leading spaces and tabs, reads the number prefix (2.5e1 is 25) and
    // ignores the trailing x. Text with no number reads 0.
    dlg.SetItemText(themed::kPlainEdit, u"  \t 2.5e1x");
    EXPECT_DOUBLE_EQ(dlg.GetItemDouble(themed::kPlainEdit), 25.0);
    dlg.SetItemText(themed::kPlainEdit, u"abc");
    EXPECT_DOUBLE_EQ(dlg.GetItemDouble(themed::kPlainEdit), 0.0);
    dlg.InitSlider(themed::kSlider, 0, 100, 30, 0);
    EXPECT_EQ(dlg.GetSliderPos(themed::kSlider), 30);
    EXPECT_EQ(dlg.LinkSliderEdit(themed::kSlider, themed::kFramedEdit, 1.0, 0), 1);
    // 140 is beyond the 0..100 range InitSlider set, so the position is clamped to 100, and the
    // edit linked just before shows that value.
    EXPECT_EQ(dlg.SetSliderPos(themed::kSlider, 140), 1);
    EXPECT_EQ(dlg.GetSliderPos(themed::kSlider), 100);
    EXPECT_EQ(dlg.GetItemText(themed::kFramedEdit), u"100") << "the coupled edit shows the value";
    // After renumbering, the wrapper is found only under the new id.
    dlg.SetItemId(themed::kFramedEdit, kRenumbered);
    EXPECT_NE(dlg.FindControl(kRenumbered), nullptr);
    EXPECT_EQ(dlg.FindControl(themed::kFramedEdit), nullptr);
    dlg.DestroyWindow();
}

TEST_F(BlackDlg, AChildStylePanePaintsOnlyFrameAndPanelAndKeepsItsLayout)
{
    const DialogTemplate host{WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 200, u"", u"MS Sans Serif", 8, {}};
    RecordingDlg frame(&host);
    ASSERT_TRUE(frame.CreateIndirect(&host));
    // DS_CONTROL with WS_CHILD, created inside another dialog, switches the themed dialog into
    // pane mode, with no bottom row and no title shift.
    const DialogTemplate t = themed::Sample(WS_CHILD | WS_VISIBLE | DS_CONTROL);
    RecordingDlg pane(&t);
    ASSERT_TRUE(pane.CreateIndirect(&t, &frame));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(pane.m_bPaneMode, 1);
    EXPECT_EQ(pane.m_bBottomRow, 0);
    RECT ok = PlaceOf(pane, IDOK);
    // OK's template rectangle in dialog units; MapDialogRect turns it into pixels for the
    // comparison.
    RECT expected{90, 128, 140, 142};
    MapDialogRect(pane, &expected);
    EXPECT_EQ(ok.top, expected.top) << "children stay where the template put them";
    const gf::Pixels px = gf::testing::WindowPixels(pane);
    // Every probed point, corners included, shows the panel colour.
    for (POINT p : {POINT{0, 0}, POINT{1, 1}, POINT{5, 10}, POINT{px.width - 2, px.height - 2}})
        EXPECT_EQ(px.At(p.x, p.y), gf::theme::kPanel) << p.x << "," << p.y;
    pane.DestroyWindow();
    frame.DestroyWindow();
}
} // namespace

namespace
{
TEST(BlackPaneDlg, EscAndEnterAreNeverDialogKeysInAPane)
{
    // The pane is built from resource 234, so resources are installed first.
    gf::res::InstallResources();
    const DialogTemplate host{WS_POPUP | WS_VISIBLE, 0, 0, 0, 300, 420, u"", u"MS Sans Serif", 8, {}};
    RecordingDlg frame(&host);
    ASSERT_TRUE(frame.CreateIndirect(&host));
    CBlackPaneDlg pane(234);
    ASSERT_TRUE(pane.Create(&frame));
    EXPECT_EQ(pane.m_bPaneMode, 1);
    EXPECT_EQ(GetParent(pane), frame.m_hWnd);
    ShowWindow(pane, SW_SHOW);
    SetFocus(pane);
    // PreTranslateMessage returns false for Esc and Enter, so they are not taken as dialog keys
    // that would end the pane. Tab is still taken, and the pane stays visible.
    for (UINT vk : {VK_ESCAPE, VK_RETURN})
    {
        MSG msg{pane, WM_KEYDOWN, vk, 0, 0, {}};
        EXPECT_FALSE(pane.PreTranslateMessage(&msg)) << vk;
    }
    MSG tab{pane, WM_KEYDOWN, VK_TAB, 0, 0, {}};
    EXPECT_TRUE(pane.PreTranslateMessage(&tab)) << "other keys are dialog keys";
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(IsWindowVisible(pane));
    pane.DestroyWindow();
    frame.DestroyWindow();
    gf::testing::RunUntilIdle();
}

TEST(BlackDlgTitle, TheHighlightPaintsTheWarmGradient)
{
    const DialogTemplate t = themed::Sample(WS_POPUP | WS_VISIBLE);
    RecordingDlg dlg(&t);
    ASSERT_TRUE(dlg.CreateIndirect(&t));
    gf::testing::RunUntilIdle();
    dlg.SetTitleHighlight(1);
    const gf::Pixels px = gf::testing::WindowPixels(dlg);
    // The expected value is MixColor of the two shown colours with weight 1 - 1/20 = 0.95. It is
    // the colour expected in row 1 of the highlighted title area.
    EXPECT_EQ(px.At(3, 1), MixColor(RGB(216, 153, 151), RGB(194, 97, 102), 1.0f - 1.0f / 20.0f))
        << "the title area's second row, inside its outline";
    EXPECT_EQ(px.At(3, 20), RGB(130, 54, 24)) << "the strip's top";
    dlg.DestroyWindow();
    gf::testing::RunUntilIdle();
}
} // namespace
