// The mask editor over the workspace view, end to end: the Mask object's
// request opens it over the view, the user paints, "Finish Editing" keeps the mask.

#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "objects/compose/compositing/GraphMask.h"
#include "objects/compose/sources/SourceHosts.h"
#include "platform/base/Time.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/Menus.h"
#include "views/ImageConnectionView.h"
#include "views/MaskWindow.h"

#include <gtest/gtest.h>

namespace
{
// The main frame's receiver: every request goes to the workspace view.
struct MaskRequestsToView : IGraphRequestReceiver
{
    LRESULT OnGraphNodeRequest(CGraphNode* node, int code) override { return view->OnObjectNotify(node, code); }
    CImageConnectionView* view = nullptr;
};

TEST(MaskEditorOverTheWorkspace, AStrokeAndFinishEditingChangeTheMasksPlaneAlongTheStroke)
{
    gf::res::InstallResources();
    gf::ui::RegisterControlClasses();
    gf::testing::ResetInput();
    gf::ManualClock clock;
    gf::ScopedClock scopedClock{clock};
    CGlowFurnaceDoc doc;
    doc.m_Flow.NewFlow();
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 700}, nullptr, 0));
    CImageConnectionView view;
    doc.AddView(&view);
    ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, &frame, 1));
    view.OnInitialUpdate();
    gf::testing::RunUntilIdle();

    MaskRequestsToView receiver;
    receiver.view = &view;
    SetFrameRequestReceiver(&receiver);
    SetMaskEditorHost(GetMaskWindowHost());
    doc.GetMainImage()->Create(400, 300);
    doc.GetMainImage()->Fill(RGB(90, 90, 90), 255);
    const int id = doc.m_Flow.AddNodeAt(NODE_MASK, 600, 300, &view);
    auto* mask = dynamic_cast<CGraphMask*>(doc.m_Flow.FindNode(id));
    ASSERT_NE(mask, nullptr);

    // A double-click opens the editor over the whole view.
    mask->OnDoubleClick(CPoint(610, 310));
    gf::testing::RunUntilIdle();
    auto* window = dynamic_cast<CMaskWindow*>(doc.m_pMaskEditor);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(::GetParent(window->m_hWnd), view.m_hWnd);
    RECT placed, client;
    window->GetClientRect(&placed);
    view.GetClientRect(&client);
    EXPECT_EQ(placed.right, client.right);
    EXPECT_EQ(placed.bottom, client.bottom);
    EXPECT_EQ(window->m_pOwner, mask);

    // A stroke across the middle at actual pixels.
    CMaskWnd& canvas = window->GetCanvas();
    canvas.ZoomActualPixels();
    gf::testing::RunUntilIdle();
    RECT r;
    canvas.GetClientRect(&r);
    const int ox = (r.right - 12 - 400) / 2, oy = (r.bottom - 12 - 300) / 2;
    gf::testing::MouseDown(canvas, POINT{ox + 60, oy + 150});
    gf::testing::MouseMove(canvas, POINT{ox + 200, oy + 150});
    gf::testing::MouseMove(canvas, POINT{ox + 340, oy + 150});
    gf::testing::MouseUp(canvas, POINT{ox + 340, oy + 150});
    gf::testing::RunUntilIdle();
    // The document's Undo acts on the editor while it is open.
    auto* undo = dynamic_cast<IMaskEditorUndo*>(doc.m_pMaskEditor);
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->CanUndo());

    // "Finish Editing" keeps the mask.
    mask->OnButton(CGraphMask::kRowEdit, 0);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(doc.m_pMaskEditor, nullptr);
    ASSERT_EQ(mask->m_Plane.GetWidth(), 400);
    ASSERT_EQ(mask->m_Plane.GetHeight(), 300);
    const BYTE* row = mask->m_Plane.GetData() + size_t(300 - 1 - 150) * 400;
    for (int x = 60; x <= 340; x += 20)
        EXPECT_GT(row[x], 200) << x;
    // Far from the stroke nothing is painted.
    ASSERT_LT(mask->m_Brush.m_nSize, 120);
    EXPECT_EQ(mask->m_Plane.GetData()[size_t(300 - 1 - 10) * 400 + 200], 0);

    SetMaskEditorHost(nullptr);
    SetFrameRequestReceiver(nullptr);
    view.DestroyWindow();
    frame.DestroyWindow();
    gf::testing::RunUntilIdle();
}
} // namespace
