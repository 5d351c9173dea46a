// The one-object window and its placement over a dialog's placeholder.
#include "ObjectHarness.h"
#include "flow/GraphMaster.h"
#include "objects/compose/outputs/GraphItemWnd.h"
#include "platform/gdi/Gdi.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

namespace
{
constexpr COLORREF kBackground = 0x796B66;
constexpr COLORREF kFrame = 0x202020;

// A shown top-level window standing in for the dialog, with a placeholder child.
class GraphItemWnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dialog.CreateEx(0, nullptr, u"dialog", WS_POPUP | WS_VISIBLE, CRect(50, 40, 450, 340), nullptr,
                                      0));
        ASSERT_TRUE(m_placeholder.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(20, 30, 220, 150),
                                           &m_dialog, 1001));
    }
    // Pumps the queued messages so posted work is handled before the fixture's windows are
    // destroyed.
    void TearDown() override { gf::testing::RunUntilIdle(); }

    // The item window's pixels once it is painted.
    gf::Pixels Painted()
    {
        // Invalidating with erase and then running until idle makes WM_PAINT run before the pixels
        // are read back. Without the pump, WindowPixels could capture a stale frame.
        m_item.Invalidate(TRUE);
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(m_item.GetSafeHwnd());
    }

    CWnd m_dialog, m_placeholder;
    CGraphItemWnd m_item;
};

// Counts the pixels that differ from color, skipping the outermost row and column on every side so
// that the frame is not counted.
int CountNot(const gf::Pixels& px, COLORREF color)
{
    int n = 0;
    for (int y = 1; y < px.height - 1; ++y)
        for (int x = 1; x < px.width - 1; ++x)
            n += px.At(x, y) != color;
    return n;
}

// The interior must be pure background. Four points on the border must be the frame colour: the
// top-left corner, the middle of the right edge, the middle of the bottom edge and the bottom-left
// corner.
void ExpectBackgroundAndFrameOnly(const gf::Pixels& px)
{
    ASSERT_EQ(px.width, 200);
    ASSERT_EQ(px.height, 120);
    EXPECT_EQ(CountNot(px, kBackground), 0);
    for (const auto& [x, y] : {std::pair{0, 0}, {199, 60}, {100, 119}, {0, 119}})
        EXPECT_EQ(px.At(x, y), kFrame) << x << ", " << y;
}
} // namespace

TEST_F(GraphItemWnd, TheWindowTakesThePlaceholdersPlaceAndHidesIt)
{
    m_item.SetObjectId(4); // before the window exists: only stored
    EXPECT_EQ(m_item.m_nObjectId, 4);
    // The item must take the placeholder's rectangle in dialog coordinates and become a child of
    // the dialog with control id 123456. It must also be shown while the placeholder is hidden.
    ASSERT_TRUE(CreateWndOverPlaceholder(&m_item, &m_dialog, &m_placeholder));
    EXPECT_FALSE(m_placeholder.IsWindowVisible());
    EXPECT_TRUE(m_item.IsWindowVisible());
    EXPECT_EQ(m_item.GetDlgCtrlID(), 123456);
    EXPECT_EQ(::GetParent(m_item.GetSafeHwnd()), m_dialog.GetSafeHwnd());
    CRect rect;
    m_item.GetWindowRect(&rect);
    ::MapWindowPoints(nullptr, m_dialog.GetSafeHwnd(), reinterpret_cast<LPPOINT>(&rect), 2);
    EXPECT_EQ(rect, CRect(20, 30, 220, 150));
}

TEST_F(GraphItemWnd, ThePlaceholderIsHiddenWhenCreationFails)
{
    // noDialog has no HWND, so creation fails. The placeholder is still hidden and the item has no
    // window.
    CWnd noDialog; // no window to be the parent
    CGraphItemWnd item;
    EXPECT_FALSE(CreateWndOverPlaceholder(&item, &noDialog, &m_placeholder));
    EXPECT_EQ(item.GetSafeHwnd(), nullptr);
    EXPECT_FALSE(m_placeholder.IsWindowVisible());
}

TEST_F(GraphItemWnd, NothingToShowGivesBackgroundAndFrame)
{
    ASSERT_TRUE(CreateWndOverPlaceholder(&m_item, &m_dialog, &m_placeholder));
    // A caption with no master and no node still paints only the background and the frame.
    m_item.m_strText = u"caption";
    ExpectBackgroundAndFrameOnly(Painted());

    CGraphMaster flow;
    objtest::SetTestMainImage(flow, 16, 12);
    m_item.m_pMaster = &flow;
    m_item.SetObjectId(77); // no such object
    ExpectBackgroundAndFrameOnly(Painted());

    m_item.SetObjectId(0); // the Main Image object
    const gf::Pixels shown = Painted();
    // Once the object is found, more than 500 interior pixels leave the background, and the pixel
    // at (8, 14) must have the caption tag's colour.
    EXPECT_GT(CountNot(shown, kBackground), 500);
    EXPECT_EQ(shown.At(8, 14), 0x8A5B8A) << "the caption's tag";
}

TEST_F(GraphItemWnd, AStandaloneObjectIsDrawnCentred)
{
    ASSERT_TRUE(CreateWndOverPlaceholder(&m_item, &m_dialog, &m_placeholder));
    // A write-file node at the origin, handed over through m_pNode rather than through a master.
    // Both draw modes must centre it.
    std::unique_ptr<CGraphNode> node(objtest::MakeObject(NODE_WRITEFILE));
    node->m_nX = node->m_nY = 0;
    m_item.m_pNode = node.get();
    for (int mode : {1, 0})
    {
        m_item.m_nDrawMode = mode;
        const gf::Pixels px = Painted();
        // The 70 x 50 box lies at (65, 35)..(135, 85).
        EXPECT_NE(px.At(100, 60), kBackground) << mode;
        EXPECT_EQ(px.At(50, 60), kBackground) << mode;
        EXPECT_EQ(px.At(150, 60), kBackground) << mode;
        EXPECT_EQ(px.At(100, 20), kBackground) << mode;
    }
}
