// The dark splitter: rows that hide and show again, its bars' colours, the ghost tracker.
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Testing.h"
#include "ui/controls/BlackSplitterWnd.h"

#include <gtest/gtest.h>

namespace
{
// An empty pane class, created by name through RUNTIME_CLASS so CreateView can make each row's
// window.
class SplitPane : public CWnd
{
    DECLARE_DYNCREATE(SplitPane)
};
IMPLEMENT_DYNCREATE(SplitPane, CWnd)

// A 400 x 600 frame whose client is the splitter: preview row 200 high above the workspace row.
class SplitFrame : public CFrameWnd
{
public:
    // Any failed step returns FALSE, which makes the frame's creation fail and SetUp's assertion
    // catch it.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        if (!splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST) ||
            !splitter.CreateView(0, 0, RUNTIME_CLASS(SplitPane), SIZE{0, 0}, context) ||
            !splitter.CreateView(1, 0, RUNTIME_CLASS(SplitPane), SIZE{0, 0}, context))
            return FALSE;
        // Row 0 is 200 pixels high with a minimum of 0. Row 1 receives what remains after the bar.
        splitter.SetRowInfo(0, 200, 0);
        return TRUE;
    }
    CBlackSplitterWnd splitter;
};

class BlackSplitter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"split", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 600}, nullptr, 0));
        // Both layouts are recalculated so the row heights exist before SetUp asserts them.
        frame.RecalcLayout();
        frame.splitter.RecalcLayout();
        gf::testing::RunUntilIdle();
        preview = frame.splitter.GetPane(0, 0);
        workspace = frame.splitter.GetPane(1, 0);
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(workspace, nullptr);
        ASSERT_EQ(Height(0), 200);
        // 600 − 200 − 6 = 394, the workspace row below a 6-pixel bar.
        ASSERT_EQ(Height(1), 600 - 200 - 6) << "6-pixel bars";
    }
    void TearDown() override
    {
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    // GetRowInfo reports both the current height and the minimum. Only the current height is
    // returned.
    int Height(int row) const
    {
        int current = 0, minimum = 0;
        frame.splitter.GetRowInfo(row, current, minimum);
        return current;
    }
    SplitFrame frame;
    CWnd* preview = nullptr;
    CWnd* workspace = nullptr;
};
} // namespace

TEST_F(BlackSplitter, HidingTheWorkspaceRowActivatesThePreviewAndShowingRestoresItsHeight)
{
    CBlackSplitterWnd& s = frame.splitter;
    // Making the workspace active shows that hiding its row hands activation to the remaining
    // pane.
    s.SetActivePane(1, 0);
    ASSERT_EQ(s.GetActivePane(), workspace);
    s.HideRow(1);
    EXPECT_EQ(s.GetHiddenRow(), 1);
    EXPECT_EQ(s.GetRowCount(), 1);
    EXPECT_EQ(s.GetActivePane(), preview);
    EXPECT_EQ(frame.GetActiveView(), preview);
    EXPECT_FALSE(IsWindowVisible(workspace->GetSafeHwnd()));
    // The hidden pane's ID is moved to AFX_IDW_PANE_FIRST + 2, outside the IDs that panes at a row
    // and column get.
    EXPECT_EQ(GetDlgCtrlID(workspace->GetSafeHwnd()), AFX_IDW_PANE_FIRST + 2) << "an id past the pane range";
    // With one row and no bar, row 0 takes all 600 pixels.
    EXPECT_EQ(Height(0), 600);
    s.HideRow(1); // already hidden: nothing
    EXPECT_EQ(s.GetRowCount(), 1);

    s.ShowRow();
    EXPECT_EQ(s.GetHiddenRow(), -1);
    EXPECT_EQ(s.GetRowCount(), 2);
    EXPECT_EQ(s.GetPane(1, 0), workspace);
    EXPECT_TRUE(IsWindowVisible(workspace->GetSafeHwnd()));
    // Showing the row again gives the workspace back its row-and-column ID and restores the 200 /
    // 394 split.
    EXPECT_EQ(GetDlgCtrlID(workspace->GetSafeHwnd()), s.IdFromRowCol(1, 0));
    EXPECT_EQ(Height(0), 200);
    EXPECT_EQ(Height(1), 394);
    s.ShowRow(); // nothing hidden: nothing
    EXPECT_EQ(s.GetRowCount(), 2);
}

TEST_F(BlackSplitter, HidingRowZeroThenRowOneShowsRowZeroFirst)
{
    CBlackSplitterWnd& s = frame.splitter;
    s.HideRow(0);
    EXPECT_EQ(s.GetHiddenRow(), 0);
    // After row 0 is hidden, the workspace moves up to row 0 and takes that row's ID.
    EXPECT_EQ(s.GetPane(0, 0), workspace) << "the rows below move up";
    EXPECT_EQ(GetDlgCtrlID(workspace->GetSafeHwnd()), s.IdFromRowCol(0, 0));
    EXPECT_EQ(Height(0), 600);
    // The hidden preview is shown again first. Row 1 then names the workspace, which is the row
    // that ends up hidden.
    s.HideRow(1);
    EXPECT_EQ(s.GetHiddenRow(), 1);
    EXPECT_EQ(s.GetRowCount(), 1);
    EXPECT_EQ(s.GetPane(0, 0), preview);
    EXPECT_TRUE(IsWindowVisible(preview->GetSafeHwnd()));
    EXPECT_FALSE(IsWindowVisible(workspace->GetSafeHwnd()));
    s.ShowRow();
    EXPECT_EQ(s.GetPane(0, 0), preview);
    EXPECT_EQ(s.GetPane(1, 0), workspace);
    EXPECT_EQ(Height(0), 200);
    // Out of range: nothing.
    s.HideRow(5);
    s.HideRow(-1);
    EXPECT_EQ(s.GetHiddenRow(), -1);
    EXPECT_EQ(s.GetRowCount(), 2);
}

TEST_F(BlackSplitter, BarsAndBordersAreDrawnInTheDarkColours)
{
    const gf::Pixels px = gf::testing::WindowPixels(frame.splitter.GetSafeHwnd());
    // Rows 200..205 are the 6-pixel bar between the panes.
    for (int y = 200; y < 206; ++y)
        EXPECT_EQ(px.At(100, y), CBlackSplitterWnd::kFace) << y;
    EXPECT_EQ(CBlackSplitterWnd::kFace, RGB(74, 78, 91));

    // A border: outer frame, then shadow at the top and left and light at the bottom and right.
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    // The negative height makes a top-down 20 x 20 32-bit DIB, so ReadPixels' y runs downward as
    // drawn.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 20, -20, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, b);
    frame.splitter.OnDrawSplitter(dc, CSplitterWnd::splitBorder, RECT{0, 0, 20, 20});
    const gf::Pixels border = gf::ReadPixels(dc);
    // The outermost ring, at x 0 and at (19, 19), is in the face colour kFace.
    EXPECT_EQ(border.At(0, 10), RGB(74, 78, 91));
    EXPECT_EQ(border.At(19, 19), RGB(74, 78, 91));
    EXPECT_EQ(border.At(1, 10), RGB(64, 64, 64));
    EXPECT_EQ(border.At(10, 1), RGB(64, 64, 64));
    // Inside the outer ring, the shadow colour is at 1 on the top and left, and the light colour
    // is at 18 on the bottom and right.
    EXPECT_EQ(border.At(18, 10), RGB(160, 160, 160));
    EXPECT_EQ(border.At(10, 18), RGB(160, 160, 160));
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
}

TEST_F(BlackSplitter, TheGhostTrackerInvertsFourPixelsOnlyWithoutFullDrag)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -40, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, b);
    const RECT all{0, 0, 40, 40};
    // The surface starts black, so each drawn tracker shows up as white.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    auto white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    CBlackSplitterWnd& s = frame.splitter;
    // With full drag on, DrawTracker paints nothing.
    s.SetFullDrag(TRUE);
    s.DrawTracker(dc, RECT{0, 10, 40, 16}, white);
    EXPECT_EQ(gf::ReadPixels(dc).At(5, 11), RGB(0, 0, 0)) << "a live drag draws no tracker";
    s.SetFullDrag(FALSE);
    // A rectangle wider than tall inverts its top 4 rows, 10..13. A taller one inverts its right 4
    // columns, 22..25.
    s.DrawTracker(dc, RECT{0, 10, 40, 16}, white); // lying: its top 4 pixels
    s.DrawTracker(dc, RECT{20, 20, 26, 40}, white); // upright: its right 4 pixels
    gf::Pixels px = gf::ReadPixels(dc);
    EXPECT_EQ(px.At(5, 10), RGB(255, 255, 255));
    EXPECT_EQ(px.At(5, 13), RGB(255, 255, 255));
    EXPECT_EQ(px.At(5, 14), RGB(0, 0, 0));
    EXPECT_EQ(px.At(21, 30), RGB(0, 0, 0));
    EXPECT_EQ(px.At(22, 30), RGB(255, 255, 255));
    EXPECT_EQ(px.At(25, 30), RGB(255, 255, 255));
    // Drawing a tracker inverts the pixels, so drawing the same rectangle again restores the
    // black.
    s.DrawTracker(dc, RECT{0, 10, 40, 16}, white); // drawn twice: erased
    EXPECT_EQ(gf::ReadPixels(dc).At(5, 10), RGB(0, 0, 0));
    SelectObject(dc, old);
    DeleteObject(b);
    DeleteDC(dc);
}

TEST_F(BlackSplitter, ALiveDragMovesTheBarWhileTheMouseMoves)
{
    CBlackSplitterWnd& s = frame.splitter;
    s.SetFullDrag(TRUE);
    const HWND w = s.GetSafeHwnd();
    // y 202 lies on the bar (200..205), 2 pixels below its top.
    gf::testing::MouseDown(w, {100, 202});
    gf::testing::RunUntilIdle();
    gf::testing::MouseMove(w, {100, 252});
    gf::testing::RunUntilIdle();
    // With full drag, the row follows each move: 252 − 2 = 250.
    EXPECT_EQ(Height(0), 250);
    gf::testing::MouseUp(w, {100, 262});
    gf::testing::RunUntilIdle();
    // The height follows the release point: 262 − 2 = 260.
    EXPECT_EQ(Height(0), 260);
    // Input is reset so the released capture does not carry into the next test.
    gf::testing::ResetInput();
}

TEST_F(BlackSplitter, AGhostDragAppliesOnlyOnReleaseAndRestoresTheClipStyles)
{
    CBlackSplitterWnd& s = frame.splitter;
    s.SetFullDrag(FALSE);
    const HWND w = s.GetSafeHwnd();
    // The splitter starts with WS_CLIPCHILDREN set.
    ASSERT_NE(GetWindowLong(w, GWL_STYLE) & WS_CLIPCHILDREN, 0);
    gf::testing::MouseDown(w, {100, 202});
    gf::testing::RunUntilIdle();
    // The style is cleared while a ghost drag is tracking.
    EXPECT_EQ(GetWindowLong(w, GWL_STYLE) & WS_CLIPCHILDREN, 0);
    gf::testing::MouseMove(w, {100, 252});
    gf::testing::RunUntilIdle();
    // During a ghost drag the rows keep their sizes until the button is released.
    EXPECT_EQ(Height(0), 200);
    gf::testing::MouseUp(w, {100, 252});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Height(0), 250);
    // On release the style is set again and the row takes the new height.
    EXPECT_NE(GetWindowLong(w, GWL_STYLE) & WS_CLIPCHILDREN, 0);
    gf::testing::ResetInput();
}
