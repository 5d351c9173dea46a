// Pictures of the flow for other windows, one object drawn with its labels, and
// the small queries on the flow.
#include "FlowTestObjects.h"
#include "WorkspaceFakes.h"
#include "flow/GraphGroup.h"
#include "flow/GraphPin.h"

#include <gtest/gtest.h>

using namespace flowtest;

namespace
{
// The colour at (x, y from the top) of a bottom-up picture.
COLORREF PixelAt(const CQuickBitmap& bmp, int x, int y)
{
    // Rows are stored bottom-up at 4 bytes per pixel, so the row is flipped: in an 85-row picture,
    // y 30 reads stored row 84 - 30 = 54.
    const BYTE* p = bmp.GetBits() + (size_t(bmp.GetHeight() - 1 - y) * bmp.GetWidth() + x) * 4;
    // The bytes are in B, G, R order, so they are swapped back into a COLORREF.
    return RGB(p[2], p[1], p[0]);
}

// Each test gets a fresh flow that already holds its default objects, plus the scoped workspace
// services.
class FlowPictures : public ::testing::Test
{
protected:
    // Adds a 100 x 50 box of type 50 at (x, y) with the given fill colour; Add gives it the next
    // id and appends it.
    CGraphNode* Node(int x, int y, COLORREF color = RGB(20, 180, 60))
    {
        auto* node = Add(flow, new CGraphNode(u"Picture test", u"", u""));
        node->SetType(50);
        node->m_nX = x;
        node->m_nY = y;
        node->m_nWidth = 100;
        node->m_nHeight = 50;
        node->m_clrBox = color;
        return node;
    }
    // Every object of the flow, the default ones too, near the origin.
    void PlaceDefaultsAt(int x, int y)
    {
        // Only objects already in m_Nodes move, so call this before adding the test's own boxes.
        for (CGraphNode* node : flow.m_Nodes)
        {
            node->m_nX = x;
            node->m_nY = y;
        }
    }

    // Declared before flow, so the services are built before the flow and destroyed after it.
    ScopedWorkspaceServices services;
    CGraphMaster flow;
};

TEST_F(FlowPictures, FlowSnapshotIncludesTheMarginAroundTheObjects)
{
    PlaceDefaultsAt(30, 30);
    // Clears the selection so no selection mark is drawn over the boxes.
    flow.m_nSelectedID = 0;
    CGraphNode* node = Node(0, 0);
    // The expected size is the union of every object's box, including the default objects now at
    // (30, 30).
    CRect all(0, 0, 0, 0);
    for (CGraphNode* n : flow.m_Nodes)
    {
        const CRect box(n->m_nX, n->m_nY, n->m_nX + n->m_nWidth, n->m_nY + n->m_nHeight);
        all.UnionRect(&all, &box);
    }
    CQuickBitmap picture;
    ASSERT_EQ(flow.RenderFlowSnapshot(&picture, TRUE), 0);
    ASSERT_TRUE(picture.IsValid());
    // A 20-pixel margin on each side adds 40 to each dimension.
    EXPECT_EQ(picture.GetWidth(), all.Width() + 40);
    EXPECT_EQ(picture.GetHeight(), all.Height() + 40);
    // The picture starts at (-20, -20): the margin is white, the box at (0, 0) lies at 20, 20.
    EXPECT_EQ(PixelAt(picture, 3, 3), RGB(255, 255, 255));
    // (70, 22) in the picture is (50, 2) in flow coordinates, just inside the top of the box.
    EXPECT_EQ(PixelAt(picture, 20 + 50, 20 + 2), node->m_clrBox) << "the box's top edge area";
    // The snapshot hides selection marks while drawing and must set the flag back to 1 afterwards.
    EXPECT_EQ(flow.m_bShowSelection, 1) << "the selection marks come back";
}

TEST_F(FlowPictures, FlowSnapshotOfAnEmptyFlowIsNothing)
{
    // The objects are deleted and then the array is cleared, so no deleted pointer is left in the
    // flow.
    for (CGraphNode* node : flow.m_Nodes)
        delete node;
    flow.m_Nodes.RemoveAll();
    CQuickBitmap picture;
    // An empty flow counts as success but yields no picture.
    EXPECT_EQ(flow.RenderFlowSnapshot(&picture, TRUE), 0);
    EXPECT_FALSE(picture.IsValid());
}

TEST_F(FlowPictures, FlowSnapshotTooLargeForASurfaceGivesAnErrorAndNoPicture)
{
    PlaceDefaultsAt(30, 30);
    // A box at 60000 stretches the union past what one surface can hold.
    Node(60000, 60000);
    CQuickBitmap picture;
    EXPECT_NE(flow.RenderFlowSnapshot(&picture, TRUE), 0);
    EXPECT_FALSE(picture.IsValid());
    // The selection flag is restored even when rendering fails.
    EXPECT_EQ(flow.m_bShowSelection, 1);
}

TEST_F(FlowPictures, NodeSnapshotNearTheCornerStartsAtZeroWithARedFrame)
{
    // The defaults are moved far from the corner so they stay outside the captured area.
    PlaceDefaultsAt(800, 800);
    CGraphNode* node = Node(5, 5);
    CQuickBitmap picture;
    ASSERT_EQ(flow.RenderNodeSnapshot(node->m_nID, &picture, 30), 0);
    ASSERT_TRUE(picture.IsValid());
    // Box (5, 5, 105, 55) inflated by 30, left and top raised to 0.
    EXPECT_EQ(picture.GetWidth(), 135);
    // Height: the bottom is 55 + 30 = 85 and the top, -25, is raised to 0, giving 85.
    EXPECT_EQ(picture.GetHeight(), 85);
    // The frame: the box inflated by 10, right edge at x 114, three pixels deep.
    for (int x : {112, 113, 114})
        EXPECT_EQ(PixelAt(picture, x, 30), RGB(255, 0, 0)) << x;
    // The pixels on either side of the three-pixel band are not red, which pins the frame's width.
    EXPECT_NE(PixelAt(picture, 111, 30), RGB(255, 0, 0));
    EXPECT_NE(PixelAt(picture, 115, 30), RGB(255, 0, 0));

    CQuickBitmap none;
    // An unknown id still returns 0, but the bitmap stays empty.
    EXPECT_EQ(flow.RenderNodeSnapshot(9999, &none, 30), 0);
    EXPECT_FALSE(none.IsValid());
}

TEST_F(FlowPictures, NodeSnapshotIsCutTo1000)
{
    CGraphNode* node = Node(400, 400);
    CQuickBitmap picture;
    // Box (400, 400, 500, 450) inflated by 700 and clamped at 0 gives 1200 x 1150, which is then
    // cut to 1000 on each side.
    ASSERT_EQ(flow.RenderNodeSnapshot(node->m_nID, &picture, 700), 0);
    EXPECT_EQ(picture.GetWidth(), 1000);
    EXPECT_EQ(picture.GetHeight(), 1000);
}

TEST_F(FlowPictures, CurrentViewWithNothingMarkedIsTheAreaAroundTheOrigin)
{
    // With no object marked, only the 20-pixel margin around the origin is left: 40 x 40.
    for (CGraphNode* node : flow.m_Nodes)
        node->m_bMarked = 0;
    CQuickBitmap picture;
    ASSERT_EQ(flow.RenderCurrentView(&picture), 0);
    EXPECT_EQ(picture.GetWidth(), 40);
    EXPECT_EQ(picture.GetHeight(), 40);

    CGraphNode* a = Node(100, 100);
    CGraphNode* b = Node(300, 200);
    a->m_bMarked = b->m_bMarked = 1;
    ASSERT_EQ(flow.RenderCurrentView(&picture), 0);
    // Marked boxes (100, 100, 200, 150) and (300, 200, 400, 250) unite to 300 x 150, plus the 40
    // of margin.
    EXPECT_EQ(picture.GetWidth(), 300 + 40);
    EXPECT_EQ(picture.GetHeight(), 150 + 40);
}

TEST_F(FlowPictures, CaptionTagIsAnEightyBySixteenLabel)
{
    CQuickBitmap tag;
    ASSERT_EQ(flow.RenderCaptionTag(u"Input", &tag, 0x25285A, 0xFFFFFF), 0);
    ASSERT_EQ(tag.GetWidth(), 80);
    ASSERT_EQ(tag.GetHeight(), 16);
    // The middle of the tag's edge is its fill colour, near enough after reduction.
    const COLORREF c = PixelAt(tag, 4, 8);
    // 0x25285A is a COLORREF, so red is 0x5A, green 0x28 and blue 0x25; the tolerance of 12 allows
    // for the reduction.
    EXPECT_NEAR(GetRValue(c), 0x5A, 12);
    EXPECT_NEAR(GetGValue(c), 0x28, 12);
    EXPECT_NEAR(GetBValue(c), 0x25, 12);
}

TEST_F(FlowPictures, CopyNodeOutputCopiesOnlyAnExistingObject)
{
    CGraphNode* node = Node(100, 100);
    node->GetOutput()->Create(7, 5);
    CQuickBitmap out;
    // Id 0 and an unknown id both leave the destination untouched and invalid.
    flow.CopyNodeOutput(&out, 0);
    flow.CopyNodeOutput(&out, 9999);
    EXPECT_FALSE(out.IsValid());
    // Only a real object's id copies its 7 x 5 output.
    flow.CopyNodeOutput(&out, node->m_nID);
    EXPECT_EQ(out.GetWidth(), 7);
    EXPECT_EQ(out.GetHeight(), 5);
}

TEST(FlowPreviewImage, FitsKeepsOrCopies)
{
    struct Case
    {
        // Source size, an optional existing destination size (0 means none), the box to fit, and
        // the expected result size.
        int sw, sh, dw, dh, w, h, ew, eh;
    };
    const Case cases[] = {
        {200, 100, 0, 0, 155, 135, 155, 77}, // wide source: height cut to trunc(155 / 2)
        {100, 200, 0, 0, 155, 135, 67, 135}, // tall source: width becomes trunc(0.5 x 135)
        {50, 20, 0, 0, 50, 20, 50, 20},      // exact size: copied
        {100, 100, 50, 20, 155, 135, 50, 20}, // an existing destination keeps its size
    };
    for (const Case& c : cases)
    {
        CQuickBitmap src, dst;
        src.Create(c.sw, c.sh);
        // Every byte is 200, so any stretched pixel of the destination must read 200 as well.
        for (int i = 0; i < c.sw * c.sh * 4; ++i)
            src.GetBits()[i] = 200;
        if (c.dw)
            dst.Create(c.dw, c.dh);
        CGraphMaster::MakePreviewImage(&dst, &src, c.w, c.h);
        ASSERT_TRUE(dst.IsValid()) << c.sw << "x" << c.sh;
        EXPECT_EQ(dst.GetWidth(), c.ew) << c.sw << "x" << c.sh;
        EXPECT_EQ(dst.GetHeight(), c.eh) << c.sw << "x" << c.sh;
        // The source is stretched over the whole destination.
        EXPECT_EQ(dst.GetBits()[0], 200);
        // The first byte of the last pixel shows the stretch reached the far corner.
        EXPECT_EQ(dst.GetBits()[(size_t(dst.GetWidth()) * dst.GetHeight() - 1) * 4], 200);
    }
    CQuickBitmap empty, dst;
    // An empty source leaves the destination empty.
    CGraphMaster::MakePreviewImage(&dst, &empty, 155, 135);
    EXPECT_FALSE(dst.IsValid());
}

TEST_F(FlowPictures, FindFirstErrorSkipsMainImageAndOutputAndTakesTheEarliestRun)
{
    CGraphNode* a = Node(100, 100);
    CGraphNode* b = Node(300, 100);
    CGraphNode* c = Node(500, 100);
    // Fresh objects have no error status, so the result is 0.
    EXPECT_EQ(flow.FindFirstError(), 0);
    for (CGraphNode* n : flow.m_Nodes)
    {
        n->m_nOrder = 5;
        n->m_nStatus = 0;
    }
    // Ids 1 and 2 are the default Main Image and Output: with run order 0 they would win, but
    // FindFirstError skips them.
    flow.FindNode(1)->m_nStatus = 1;
    flow.FindNode(1)->m_nOrder = 0;
    flow.FindNode(2)->m_nStatus = 4;
    flow.FindNode(2)->m_nOrder = 0;
    EXPECT_EQ(flow.FindFirstError(), 0);
    // CountNodesInError still counts the two skipped objects.
    EXPECT_EQ(flow.CountNodesInError(), 2);
    b->m_nStatus = 3;
    c->m_nStatus = 2;
    // b and c share run order 5, so the one earlier in m_Nodes wins.
    EXPECT_EQ(flow.FindFirstError(), b->m_nID) << "a tie goes to the first in array order";
    // A lower run order now puts c ahead of b.
    c->m_nOrder = 2;
    EXPECT_EQ(flow.FindFirstError(), c->m_nID);
    EXPECT_EQ(flow.CountNodesInError(), 4);
    EXPECT_EQ(a->m_nStatus, 0);
}

TEST_F(FlowPictures, SmallQueries)
{
    CGraphNode* a = Node(100, 100, RGB(1, 2, 3));
    a->m_strName = u"Blur";
    EXPECT_EQ(flow.GetNodeColor(a->m_nID), RGB(1, 2, 3));
    // An unknown id gives colour 0 and an empty title.
    EXPECT_EQ(flow.GetNodeColor(9999), 0u);
    EXPECT_EQ(flow.GetNodeTitle(a->m_nID), CString(u"Blur"));
    EXPECT_EQ(flow.GetNodeTitle(9999), CString());
    flow.m_nSelectedID = a->m_nID;
    EXPECT_EQ(flow.GetSelectedNodeTitle(), CString(u"Blur"));
    EXPECT_EQ(flow.GetSelectedNodeColor(), RGB(1, 2, 3));
    // A group whose mask source is a changes a's title into the "Mask ( Blur )" form.
    CGraphGroup* group = flow.AddGroup(7);
    group->m_nMaskSource = a->m_nID;
    EXPECT_EQ(flow.GetNodeTitle(a->m_nID), CString(u"Mask ( Blur )"));

    for (CGraphNode* n : flow.m_Nodes)
        n->m_bMultiSelected = 0;
    EXPECT_EQ(flow.HasMultiSelection(), 0);
    // Any non-zero value counts as multi-selected, not just 1.
    a->m_bMultiSelected = 3;
    EXPECT_EQ(flow.HasMultiSelection(), 1);

    flow.m_nPointerAnim = 10;
    // Starting at 10, steps of 6 and 4 each return 1, the next step returns 0, and the counter is
    // left at -1.
    EXPECT_EQ(flow.StepPointerAnimation(6), 1);
    EXPECT_EQ(flow.StepPointerAnimation(4), 1);
    EXPECT_EQ(flow.StepPointerAnimation(1), 0);
    EXPECT_EQ(flow.m_nPointerAnim, -1);
}

TEST_F(FlowPictures, SelectedInfoWithNothingSelectedDrawsNothing)
{
    Canvas canvas(300, 200, RGB(1, 2, 3));
    flow.m_nSelectedID = 0;
    // The canvas starts as 300 x 200 pixels of RGB(1, 2, 3); both id 0 and an unknown id must
    // leave every one of them unchanged.
    flow.DrawSelectedNodeInfo(&canvas.dc, 50, 150, 1.0f);
    EXPECT_EQ(CountColor(canvas.Read(), RGB(1, 2, 3)), 300 * 200);
    flow.m_nSelectedID = 9999;
    flow.DrawSelectedNodeInfo(&canvas.dc, 50, 150, 1.0f);
    EXPECT_EQ(CountColor(canvas.Read(), RGB(1, 2, 3)), 300 * 200);
}

TEST_F(FlowPictures, BridgePinIsDrawnAsTheObjectBehindItUnderItsLabel)
{
    CGraphNode* source = Node(700, 700, RGB(20, 180, 60));
    auto* pin = Add(flow, new CGraphPin(), source->m_nID);
    pin->m_nX = 900;
    pin->m_nY = 900;
    // Parameter 1 holds the pin's label colour, stored as a double.
    pin->m_Params.SetValue(1, double(RGB(200, 40, 160)));
    Canvas canvas(300, 200, RGB(1, 2, 3));
    flow.DrawNodeInfo(&canvas.dc, pin->m_nID, 50, 150, 1.0f);
    const gf::Pixels px = canvas.Read();
    // The source's box at (50, 100, 150, 150), the pin's label tag centred above it.
    EXPECT_GT(CountColor(px, RGB(20, 180, 60), CRect(50, 100, 150, 150)), 1000);
    EXPECT_GT(CountColor(px, RGB(200, 40, 160), CRect(50, 70, 150, 100)), 50);
    // None of the label colour may appear at or below the top of the box.
    EXPECT_EQ(CountColor(px, RGB(200, 40, 160), CRect(0, 100, 300, 200)), 0);
    KeepOnFailure(px, "bridge_pin_info");
}

TEST_F(FlowPictures, StatusLabelsAndTime)
{
    CGraphNode* node = Node(700, 700);
    node->m_nStatus = 1;
    node->m_nTimeMs = 12;
    Canvas canvas(300, 200, RGB(1, 2, 3));
    flow.DrawNodeInfo(&canvas.dc, node->m_nID, 50, 150, 1.0f);
    const gf::Pixels px = canvas.Read();
    // Status 1 puts red "In Error" text above the box.
    EXPECT_GT(CountColor(px, RGB(227, 0, 0), CRect(50, 70, 150, 100)), 50) << "In Error";
    EXPECT_GT(CountColor(px, RGB(64, 52, 64), CRect(20, 80, 60, 100)), 20) << "the id";
    // Some pixels of the top-left strip change, which shows the 12 ms time was drawn.
    EXPECT_LT(CountColor(px, RGB(1, 2, 3), CRect(0, 0, 100, 20)), 100 * 20) << "the time";
    KeepOnFailure(px, "status_info");
}
TEST_F(FlowPictures, BindingControlShowsWhatItControls)
{
    CGraphNode* target = Node(700, 700, RGB(20, 180, 60));
    CGraphNode* control = Node(900, 900, RGB(90, 90, 200));
    // A binding control is drawn as the object it controls, not as itself.
    control->m_bBinding = 1;
    // The name uses the "Radius|Amount" form; the linked case below expects a parameter name to be
    // drawn.
    control->AddParameter(u"Radius|Amount", 1, 0, 1, TYPE_EDIT);
    {
        Canvas canvas(400, 200, RGB(1, 2, 3));
        flow.DrawNodeInfo(&canvas.dc, control->m_nID, 50, 150, 1.0f);
        const gf::Pixels px = canvas.Read();
        // While unlinked, only a "Not Linked" note below the box is drawn.
        EXPECT_EQ(CountColor(px, RGB(90, 90, 200)), 0) << "the control itself is not drawn";
        EXPECT_GT(CountColor(px, RGB(124, 167, 123), CRect(50, 135, 150, 160)), 50) << "Not Linked";
        KeepOnFailure(px, "control_unlinked");
    }
    // Linking input 1 to target makes the target the drawn object.
    control->m_nInput1 = target->m_nID;
    Canvas canvas(400, 200, RGB(1, 2, 3));
    flow.DrawNodeInfo(&canvas.dc, control->m_nID, 50, 150, 1.0f);
    const gf::Pixels px = canvas.Read();
    EXPECT_GT(CountColor(px, RGB(20, 180, 60), CRect(50, 100, 150, 150)), 1000) << "the controlled object";
    EXPECT_GT(CountColor(px, RGB(124, 167, 123), CRect(155, 135, 215, 160)), 50) << "Wired To";
    // "Wired To" and the parameter's name sit in that order to the right of the box.
    EXPECT_GT(CountColor(px, RGB(124, 124, 124), CRect(215, 135, 300, 160)), 50) << "the parameter's name";
    EXPECT_GT(CountColor(px, RGB(100, 100, 100), CRect(50, 70, 150, 100)), 50) << "Controls";
    KeepOnFailure(px, "control_linked");
}
} // namespace
