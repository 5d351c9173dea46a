// A thumbnail dragged out of the Quick Access strip and released over the
// workspace view becomes an Image object of that file at the drop point.

#include "tests/app/AppFixture.h"

#include "app/AppServices.h"
#include "app/PaneBottom.h"
#include "browser/MultipleLinearBrowser.h"
#include "imaging/ISImageEx.h"
#include "flow/GraphNode.h"
#include "views/ImageConnectionView.h"

#include <algorithm>
#include <chrono>

namespace
{
// Uses the base fixture alone: the strip here is a free-standing window over its own host, not one
// of the program's panes.
class StripDropTest : public AppFixture
{
};

// The program's own panes, the Quick Access pane among them.
class StripPaneDropTest : public AppFixture
{
protected:
    void SetUp() override
    {
        // Services are installed after the base SetUp and removed after the base TearDown, so they
        // bracket the fixture's own lifetime.
        AppFixture::SetUp();
        gf::app::InstallAppServices();
    }
    void TearDown() override
    {
        AppFixture::TearDown();
        gf::app::RemoveAppServices();
    }
};
} // namespace

TEST_F(StripDropTest, AThumbnailDroppedOnTheWorkspaceAddsAnImageObjectThere)
{
    Start();
    ASSERT_NE(Frame(), nullptr);
    ASSERT_NE(Doc(), nullptr);
    const std::vector<CImageConnectionView*> views = Frame()->WorkspaceViews();
    ASSERT_FALSE(views.empty());
    // The first workspace view is the drop target, and Drain lets start-up messages finish before
    // any positions are read.
    CImageConnectionView& workspace = *views.front();
    Drain();

    const CString photo = CString::FromUtf8(dir.Path() + "/photo.png");
    {
        // A 40 by 30, 24-bit picture is saved as PNG so the strip has a real file to make a
        // thumbnail from; the inner scope frees the image object before the strip loads the file.
        CISImageEx image;
        ASSERT_EQ(image.Create(40, 30, 24), 0);
        ASSERT_EQ(image.Save(photo, IMAGEFILE_PNG), 0);
    }
    CWnd host;
    // The host sits at screen 3000,3000, away from the frame, so the drop point in the strip's
    // client coordinates lies outside the strip.
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{3000, 3000, 3600, 3100}, nullptr, 0));
    {
        CMultipleLinearBrowser strip;
        strip.m_bDragOut = 1;
        ASSERT_TRUE(strip.Create(RECT{0, 0, 600, 75}, &host));
        CStringArray files;
        files.Add(photo);
        strip.SetFiles(files);
        bool loaded = false;
        // Thumbnails load in passes. Each round repaints the strip, drains messages and, if the
        // photo's entry is not loaded yet, waits up to one second for one more pass, giving up
        // after 100 rounds.
        for (int i = 0; i < 100 && !loaded; ++i)
        {
            strip.Invalidate(FALSE);
            Drain();
            const int e = strip.Pool().Find(photo);
            loaded = e >= 0 && strip.Pool().GetAt(e).m_bLoaded.load();
            if (!loaded)
                strip.Pool().WaitForPasses(strip.Pool().GetPasses() + 1, std::chrono::milliseconds(1000));
        }
        ASSERT_TRUE(loaded);

        // An empty spot of the workspace, in the strip's client coordinates.
        RECT client;
        workspace.GetClientRect(&client);
        // The target lies 37 and 11 pixels off the workspace centre, a spot checked below to hold
        // no node.
        const CPoint target(client.right / 2 + 37, client.bottom / 2 + 11);
        // The point goes from workspace client to screen and then to strip client coordinates,
        // because every mouse event below is sent to the strip window.
        POINT at = target;
        ::ClientToScreen(workspace.m_hWnd, &at);
        ::ScreenToClient(strip.m_hWnd, &at);
        const int count = Doc()->m_Flow.GetNodeCount();
        // HitTestNode takes flow coordinates, so the scroll offsets are added to the client point;
        // 0 means no node is there.
        ASSERT_EQ(Doc()->m_Flow.HitTestNode(CPoint(target.x + workspace.GetScrollX(), target.y + workspace.GetScrollY())), 0) << "the spot must be empty";

        // A press at 50,30 and a 10-pixel move down must start the drag while the pointer is still
        // inside the strip.
        gf::testing::MouseDown(strip.m_hWnd, POINT{50, 30});
        Drain();
        gf::testing::MouseMove(strip.m_hWnd, POINT{50, 40});
        Drain();
        ASSERT_EQ(strip.m_bDragging, 1);
        gf::testing::MouseMove(strip.m_hWnd, at);
        Drain();
        gf::testing::MouseUp(strip.m_hWnd, at);
        Drain();

        // The drop adds exactly one node and leaves it selected, with the photo's path as
        // parameter label 1.
        ASSERT_EQ(Doc()->m_Flow.GetNodeCount(), count + 1);
        CGraphNode* node = Doc()->m_Flow.GetSelectedNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParamLabel(1), photo);
        const CPoint drop = CPoint(target.x + workspace.GetScrollX(), target.y + workspace.GetScrollY());
        // The node's corner is the drop point in flow coordinates less 50 and 25; for example, a
        // drop at 437,311 puts the node at 387,286.
        EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(drop.x - 50, drop.y - 25));
        strip.DestroyWindow();
    }
    host.DestroyWindow();
    // Clearing the simulated input keeps a later press from being taken as the second half of a
    // double-click.
    gf::testing::ResetInput();
}

namespace
{
// How many rows of the strip show on the screen: the rows where the strip, not a
// window lying over it, takes the mouse, and where the screen holds what the strip
// paints when asked.
int VisibleStripRows(CWnd& strip)
{
    RECT r;
    strip.GetWindowRect(&r);
    const gf::Pixels shown = gf::testing::WindowPixels(strip.m_hWnd);
    ::RedrawWindow(strip.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const gf::Pixels painted = gf::testing::WindowPixels(strip.m_hWnd);
    // If either capture does not cover the window's full height, rows cannot be compared and 0 is
    // returned.
    if (shown.height != r.bottom - r.top || painted.height != shown.height)
        return 0;
    // Each row is width times 4 bytes of BGRA.
    const size_t row = size_t(shown.width) * 4;
    int rows = 0;
    // A row counts only when the window's horizontal middle at that height hits the strip and the
    // pixels before and after the forced repaint match, so an overlapping window or stale screen
    // content lowers the count.
    for (int y = 0; y < shown.height; ++y)
        if (::WindowFromPoint(POINT{(r.left + r.right) / 2, r.top + y}) == strip.m_hWnd &&
            std::equal(shown.bgra.begin() + y * row, shown.bgra.begin() + (y + 1) * row, painted.bgra.begin() + y * row))
            ++rows;
    return rows;
}
} // namespace

TEST_F(StripPaneDropTest, TheQuickAccessStripKeepsItsHeightAfterAThumbnailIsDraggedOut)
{
    Start();
    ASSERT_NE(Frame(), nullptr);
    CDockingPaneManager& panes = Frame()->GetPaneManager();
    CDockingPane* browser = panes.FindPane(CMainFrame::kBrowserPane);
    ASSERT_NE(browser, nullptr);
    Drain();
    // The tab of the auto-hidden pane, clicked as a user does.
    const RECT stripRect = panes.GetAutoHideStripRect(xtpPaneDockBottom);
    const RECT tab = panes.GetAutoHideTabRect(browser);
    gf::testing::Click(Frame()->m_hWnd, POINT{stripRect.left + (tab.left + tab.right) / 2, stripRect.top + (tab.top + tab.bottom) / 2});
    Drain();
    ASSERT_EQ(panes.GetSlidOutPane(), browser);
    CPaneBottom* quick = Frame()->QuickAccessPane();
    ASSERT_NE(quick, nullptr);

    const CString photo = CString::FromUtf8(dir.Path() + "/photo.png");
    {
        CISImageEx image;
        ASSERT_EQ(image.Create(40, 30, 24), 0);
        ASSERT_EQ(image.Save(photo, IMAGEFILE_PNG), 0);
    }
    CStringArray files;
    files.Add(photo);
    quick->SetFileList(files, TRUE);
    CMultipleLinearBrowser& strip = quick->m_wndStrip;
    bool loaded = false;
    for (int i = 0; i < 100 && !loaded; ++i)
    {
        strip.Invalidate(FALSE);
        Drain();
        const int e = strip.Pool().Find(photo);
        loaded = e >= 0 && strip.Pool().GetAt(e).m_bLoaded.load();
        if (!loaded)
            strip.Pool().WaitForPasses(strip.Pool().GetPasses() + 1, std::chrono::milliseconds(1000));
    }
    ASSERT_TRUE(loaded);
    RECT before;
    strip.GetClientRect(&before);
    // Before any drag the strip is over 40 pixels high and every client row shows on screen; each
    // case later compares against this.
    ASSERT_GT(before.bottom, 40);
    ASSERT_EQ(VisibleStripRows(strip), before.bottom);

    CImageConnectionView& workspace = *Frame()->WorkspaceViews().front();
    RECT client;
    workspace.GetClientRect(&client);
    POINT onWorkspace{client.right / 2 + 37, client.bottom / 2 + 11};
    ::ClientToScreen(workspace.m_hWnd, &onWorkspace);
    RECT frame;
    Frame()->GetWindowRect(&frame);
    // 40 pixels right of the frame at its vertical middle, this is a release point off the main
    // window.
    const POINT outside{frame.right + 40, (frame.top + frame.bottom) / 2};
    struct Case
    {
        const char* name;
        bool docked; // else slid out over the client
        POINT end;   // screen
        bool escape; // Esc pressed on the way
    };
    const Case cases[] = {
        {"slid out, onto the workspace", false, onWorkspace, false},
        {"slid out, released outside the window", false, outside, false},
        {"slid out, Esc on the way", false, onWorkspace, true},
        {"docked, onto the workspace", true, onWorkspace, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The first three cases run with the pane slid out. The docked case comes last and docks
        // the pane at the bottom only if it is still auto-hidden.
        if (c.docked && browser->IsHidden())
        {
            panes.DockPane(browser, xtpPaneDockBottom);
            Drain();
        }
        // The height is read again for each case because docking may change it, and each case must
        // keep the height it started with.
        strip.GetClientRect(&before);
        ASSERT_GT(before.bottom, 40);
        POINT at = c.end;
        ::ScreenToClient(strip.m_hWnd, &at);
        gf::testing::ResetInput(); // a fresh press, not the second of a double-click
        // A press at 30,30 and a 10-pixel move up start the drag inside the strip.
        gf::testing::MouseDown(strip.m_hWnd, POINT{30, 30});
        Drain();
        gf::testing::MouseMove(strip.m_hWnd, POINT{30, 20});
        Drain();
        ASSERT_EQ(strip.m_bDragging, 1);
        // Esc comes mid-drag, and the release below must still end the drag with the strip's
        // height intact.
        if (c.escape)
        {
            gf::testing::PressKey(VK_ESCAPE);
            Drain();
        }
        gf::testing::MouseMove(strip.m_hWnd, at);
        Drain();
        gf::testing::MouseUp(strip.m_hWnd, at);
        Drain();
        EXPECT_EQ(strip.m_bDragging, 0);

        // A slid-out pane stays slid out after the release; once docked, no pane is slid out.
        EXPECT_EQ(panes.GetSlidOutPane(), c.docked ? nullptr : browser);
        RECT after;
        strip.GetClientRect(&after);
        EXPECT_EQ(after.bottom, before.bottom);
        // The workspace draws a new object at once, and again when the flow has run.
        ::RedrawWindow(workspace.m_hWnd, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
        // The workspace was forced to repaint at once before counting, so any repaint that covers
        // the strip shows up as fewer visible rows.
        EXPECT_EQ(VisibleStripRows(strip), before.bottom);
    }
    gf::testing::ResetInput();
}
