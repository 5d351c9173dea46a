// A thumbnail dragged out of the Quick Access strip and released over the
// workspace view becomes an Image object of that file at the drop point.

#include "tests/app/AppFixture.h"

#include "browser/MultipleLinearBrowser.h"
#include "imaging/ISImageEx.h"
#include "flow/GraphNode.h"
#include "views/ImageConnectionView.h"

#include <chrono>

namespace
{
class StripDropTest : public AppFixture
{
};
} // namespace

TEST_F(StripDropTest, AThumbnailDroppedOnTheWorkspaceAddsAnImageObjectThere)
{
    Start();
    ASSERT_NE(Frame(), nullptr);
    ASSERT_NE(Doc(), nullptr);
    const std::vector<CImageConnectionView*> views = Frame()->WorkspaceViews();
    ASSERT_FALSE(views.empty());
    CImageConnectionView& workspace = *views.front();
    Drain();

    const CString photo = CString::FromUtf8(dir.Path() + "/photo.png");
    {
        CISImageEx image;
        ASSERT_EQ(image.Create(40, 30, 24), 0);
        ASSERT_EQ(image.Save(photo, IMAGEFILE_PNG), 0);
    }
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{3000, 3000, 3600, 3100}, nullptr, 0));
    {
        CMultipleLinearBrowser strip;
        strip.m_bDragOut = 1;
        ASSERT_TRUE(strip.Create(RECT{0, 0, 600, 75}, &host));
        CStringArray files;
        files.Add(photo);
        strip.SetFiles(files);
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

        // An empty spot of the workspace, in the strip's client coordinates.
        RECT client;
        workspace.GetClientRect(&client);
        const CPoint target(client.right / 2 + 37, client.bottom / 2 + 11);
        POINT at = target;
        ::ClientToScreen(workspace.m_hWnd, &at);
        ::ScreenToClient(strip.m_hWnd, &at);
        const int count = Doc()->m_Flow.GetNodeCount();
        ASSERT_EQ(Doc()->m_Flow.HitTestNode(CPoint(target.x + workspace.GetScrollX(), target.y + workspace.GetScrollY())), 0) << "the spot must be empty";

        gf::testing::MouseDown(strip.m_hWnd, POINT{50, 30});
        Drain();
        gf::testing::MouseMove(strip.m_hWnd, POINT{50, 40});
        Drain();
        ASSERT_EQ(strip.m_bDragging, 1);
        gf::testing::MouseMove(strip.m_hWnd, at);
        Drain();
        gf::testing::MouseUp(strip.m_hWnd, at);
        Drain();

        ASSERT_EQ(Doc()->m_Flow.GetNodeCount(), count + 1);
        CGraphNode* node = Doc()->m_Flow.GetSelectedNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetParamLabel(1), photo);
        const CPoint drop = CPoint(target.x + workspace.GetScrollX(), target.y + workspace.GetScrollY());
        EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(drop.x - 50, drop.y - 25));
        strip.DestroyWindow();
    }
    host.DestroyWindow();
    gf::testing::ResetInput();
}
