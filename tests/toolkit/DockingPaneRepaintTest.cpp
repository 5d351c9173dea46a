// Docking panes that go away leave nothing painted behind: the windows that take their
// place show what a full repaint of the frame shows.
#include "ToolkitFixture.h"

#include <functional>

namespace
{
using demo::RectIn;
using DockingPaneRepaint = demo::ToolkitFixture;

TEST_F(DockingPaneRepaint, APaneThatGoesLeavesNothingPaintedBehind)
{
    // One way a pane is shown (before) and then made to go (go), with the name the failure trace
    // shows.
    struct Way
    {
        const char* name;
        UINT pane;
        std::function<void(CDockingPaneManager&, CDockingPane*)> before; // how it was shown
        std::function<void(CDockingPaneManager&, CDockingPane*)> go;
    };
    const auto none = [](CDockingPaneManager&, CDockingPane*) {};
    const auto slideOut = [](CDockingPaneManager& m, CDockingPane* p) {
        m.HidePane(p);
        m.SlideOut(p, TRUE);
    };
    // Panes 255 and 253 are the bottom and left panes Make creates; slideOut auto-hides a pane and
    // slides it back out.
    const Way ways[] = {
        {"a docked pane closed", 255, none, [](CDockingPaneManager& m, CDockingPane* p) { m.ClosePane(p); }},
        {"a docked pane auto-hidden", 255, none, [](CDockingPaneManager& m, CDockingPane* p) { m.HidePane(p); }},
        {"a slid-out pane closed", 255, slideOut, [](CDockingPaneManager& m, CDockingPane* p) { m.ClosePane(p); }},
        {"a slid-out pane slid in", 255, slideOut,
         [](CDockingPaneManager& m, CDockingPane* p) { m.SlideOut(p, FALSE); }},
        {"a side pane closed", 253, none, [](CDockingPaneManager& m, CDockingPane* p) { m.ClosePane(p); }},
    };
    for (const Way& w : ways)
    {
        SCOPED_TRACE(w.name);
        // A fresh 1000 by 700 frame for each way, so no way sees what an earlier one left.
        Make(1000, 700);
        CDockingPane* pane = frame->panes.FindPane(w.pane);
        w.before(frame->panes, pane);
        demo::Pump(frame.get());
        ASSERT_TRUE(IsWindowVisible(pane->GetPaneHwnd()));
        // Taken while the pane still shows: this is where stale pixels would remain once it goes.
        const RECT was = RectIn(*frame, pane->GetPaneHwnd());

        w.go(frame->panes, pane);
        demo::Pump(frame.get());
        ASSERT_FALSE(IsWindowVisible(pane->GetPaneHwnd()));
        // What incremental painting left, compared below with the frame after a full repaint with
        // erase, frame and all children.
        const gf::Pixels shown = gf::testing::WindowPixels(*frame);
        ::RedrawWindow(*frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        demo::Pump(frame.get());
        const gf::Pixels repainted = gf::testing::WindowPixels(*frame);
        ASSERT_EQ(shown.width, repainted.width);
        int stale = 0;
        // The old rectangle is clamped to the image; every differing pixel counts, but only the
        // first three are reported.
        for (int y = std::max<int>(was.top, 0); y < std::min<int>(was.bottom, shown.height); ++y)
            for (int x = std::max<int>(was.left, 0); x < std::min<int>(was.right, shown.width); ++x)
                if (shown.At(x, y) != repainted.At(x, y) && ++stale <= 3)
                    ADD_FAILURE() << "left behind at " << x << "," << y << ": " << std::hex << shown.At(x, y)
                                  << " where the frame paints " << repainted.At(x, y);
        EXPECT_EQ(stale, 0);
        // Destroying the frame and running until idle clears its messages before the next way
        // builds another.
        frame.reset();
        gf::testing::RunUntilIdle();
    }
}
} // namespace
