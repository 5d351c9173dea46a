// The main frame's two views are made by the splitter from their class descriptions.
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Testing.h"
#include "ui/controls/BlackSplitterWnd.h"
#include "views/GlowFurnaceView.h"
#include "views/ImageConnectionView.h"

#include <gtest/gtest.h>

namespace
{
// The client area is a static splitter of two rows and one column. The preview view goes on top
// and the workspace view below, each made from its runtime class with the frame's create context.
class TwoRowFrame : public CFrameWnd
{
public:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        // Any failure returns FALSE, so frame creation fails and the test's ASSERT on CreateEx
        // reports it.
        if (!splitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST) ||
            !splitter.CreateView(0, 0, RUNTIME_CLASS(CGlowFurnaceView), SIZE{0, 0}, context) ||
            !splitter.CreateView(1, 0, RUNTIME_CLASS(CImageConnectionView), SIZE{0, 0}, context))
            return FALSE;
        // Row 0 asks for 200 pixels with no minimum; the workspace row takes the rest.
        splitter.SetRowInfo(0, 200, 0);
        return TRUE;
    }
    CBlackSplitterWnd splitter;
};
} // namespace

TEST(Views, TheSplitterMakesThePreviewAboveTheWorkspace)
{
    TwoRowFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"views", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 600}, nullptr, 0));
    // The frame and then the splitter lay out again, so the panes have their final rectangles
    // before those are read.
    frame.RecalcLayout();
    frame.splitter.RecalcLayout();
    gf::testing::RunUntilIdle();
    CWnd* preview = frame.splitter.GetPane(0, 0);
    CWnd* workspace = frame.splitter.GetPane(1, 0);
    ASSERT_NE(dynamic_cast<CGlowFurnaceView*>(preview), nullptr);
    ASSERT_NE(dynamic_cast<CImageConnectionView*>(workspace), nullptr);
    RECT top, bottom;
    preview->GetWindowRect(&top);
    workspace->GetWindowRect(&bottom);
    EXPECT_LT(top.bottom, bottom.top + 1);
    // Of the 600-pixel frame, the preview takes about 200, leaving the workspace more than 300.
    EXPECT_GT(bottom.bottom - bottom.top, 300);
    frame.DestroyWindow();
}
