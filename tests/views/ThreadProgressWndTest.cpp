/*
 * Checks where the progress strip is placed and how it paints. Before each test the fixture makes
 * a visible popup host with the strip inside it, and after each test it destroys the host. The
 * helpers read the strip's place in host coordinates, and its painted pixels once a percentage is
 * set. Colours are compared exactly, so the three constants must match the strip's own.
 */
#include "views/ThreadProgressWnd.h"

#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

namespace
{
constexpr COLORREF kFrame = RGB(61, 66, 78);
constexpr COLORREF kTrack = RGB(90, 105, 121);
constexpr COLORREF kBlue = RGB(86, 152, 223);

class ThreadProgressWndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 100}, nullptr, 0);
        ASSERT_TRUE(strip.CreateStrip(RECT{1, 1, 10, 10}, &host));
        gf::testing::RunUntilIdle();
    }
    void TearDown() override
    {
        host.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    RECT PlaceInParent()
    {
        RECT r;
        // GetWindowRect gives screen coordinates; mapping both corners from the screen (nullptr)
        // into the host turns them into the host's client coordinates.
        strip.GetWindowRect(&r);
        ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }
    gf::Pixels Painted(int percent)
    {
        strip.SetPercent(percent);
        // Pumping first lets the repaint caused by SetPercent happen before the pixels are read.
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(strip);
    }
    static int BlueColumns(const gf::Pixels& px)
    {
        int n = 0;
        // Only the middle row is sampled; for an 8-pixel strip that is row 4, clear of the top and
        // bottom frame lines.
        for (int x = 0; x < px.width; ++x)
            n += px.At(x, px.height / 2) == kBlue;
        return n;
    }

    CWnd host;
    CThreadProgressWnd strip;
};

TEST_F(ThreadProgressWndTest, IsMadeHiddenAtTheBottomOfItsRectangle)
{
    EXPECT_TRUE(strip.IsCreated());
    EXPECT_FALSE(strip.IsWindowVisible());
    EXPECT_EQ(strip.GetDlgCtrlID(), 123456);
    const RECT r = PlaceInParent();
    // Made in {1,1,10,10}, the strip sits at {4,4,7,10}: 3 wide and 6 high, with its bottom on the
    // rectangle's bottom.
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.top, 4);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 10);
}

TEST_F(ThreadProgressWndTest, RepositionTakesTheBottom8PixelsOneInFromTheSides)
{
    // For {0,0,100,50}: left 0+1=1, right 100-1=99, top 50-8=42, bottom 50.
    strip.Reposition(RECT{0, 0, 100, 50});
    const RECT r = PlaceInParent();
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, 42);
    EXPECT_EQ(r.right, 99);
    EXPECT_EQ(r.bottom, 50);
}

TEST_F(ThreadProgressWndTest, FillFollowsThePercentageInsideTheFrame)
{
    strip.Reposition(RECT{0, 0, 100, 50});
    strip.Show(SW_SHOW);
    const gf::Pixels empty = Painted(0);
    // 98 columns wide: the frame takes columns 0 and 97, leaving a 96-column track, so 50% fills
    // 48 of them and 100% fills all 96.
    ASSERT_EQ(empty.width, 98);
    EXPECT_EQ(BlueColumns(empty), 0);
    EXPECT_EQ(empty.At(0, 4), kFrame);
    EXPECT_EQ(empty.At(50, 4), kTrack);
    const gf::Pixels half = Painted(50);
    EXPECT_EQ(BlueColumns(half), 48);
    EXPECT_EQ(half.At(1, 4), kBlue);
    const gf::Pixels full = Painted(100);
    EXPECT_EQ(BlueColumns(full), 96); // the whole track inside the frame
    EXPECT_EQ(full.At(0, 4), kFrame);
    EXPECT_EQ(full.At(97, 4), kFrame);
    EXPECT_EQ(full.At(50, 0), kFrame);
}
} // namespace
