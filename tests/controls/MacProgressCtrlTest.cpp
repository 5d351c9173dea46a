/*
 * Tests the bevelled progress bar. It checks the shades derived from the bar colour at
 * construction and the pixels painted at set positions for horizontal and vertical bars. It also
 * checks how BarRect reads upper limits of 65536 and above, and that background erasing is left
 * alone. The fixture registers the control classes and makes a 200 x 200 host. Make creates the
 * bar as a PROGRESS_CLASS child 10 px inside the host with range 0..100. At sets a position,
 * repaints, and returns the bar's pixels.
 */
#include "ThemedDialog.h"

#include "platform/ui/Dialog.h"
#include "ui/controls/MacProgressCtrl.h"
#include "ui/controls/Palette.h"

#include <vector>

namespace
{
// The bar colour and its derived shades. The light shades step 51 toward white on red and green,
// and the dark shades step 51 down on blue.
constexpr COLORREF kBarC = RGB(0, 0, 255);
constexpr COLORREF kBarLight1 = RGB(51, 51, 255);
constexpr COLORREF kBarLight2 = RGB(102, 102, 255);
constexpr COLORREF kBarLight3 = RGB(153, 153, 255);
constexpr COLORREF kBarDark1 = RGB(0, 0, 204);
constexpr COLORREF kBarDark2 = RGB(0, 0, 153);
constexpr COLORREF kBarMiddleShadow = RGB(133, 133, 133);
constexpr COLORREF kBarButtonShadow = RGB(160, 160, 160);
constexpr COLORREF kBarBlack = RGB(0, 0, 0);

struct BarDot
{
    int x, y;
    COLORREF colour;
};

class MacProgressCtrl : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::ui::RegisterControlClasses();
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, 0));
    }
    void TearDown() override
    {
        m_bar.DestroyWindow();
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    // ASSERT inside a void helper returns only from the helper. Tests that call Make therefore go
    // on after a failed creation.
    void Make(int w, int h, DWORD style = 0)
    {
        ASSERT_TRUE(m_bar.CreateEx(0, PROGRESS_CLASS, u"", WS_CHILD | WS_VISIBLE | style, RECT{10, 10, 10 + w, 10 + h},
                                   &m_host, 5));
        m_bar.SetRange(0, 100);
    }
    gf::Pixels At(int pos)
    {
        m_bar.SetPos(pos);
        // Invalidate and then drain messages, so the pixels are read after the paint for the new
        // position has run.
        m_bar.Invalidate();
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(m_bar);
    }
    static void Expect(const gf::Pixels& px, const std::vector<BarDot>& dots)
    {
        for (const BarDot& d : dots)
            EXPECT_EQ(px.At(d.x, d.y), d.colour) << "at " << d.x << "," << d.y;
    }
    CWnd m_host;
    CMacProgressCtrl m_bar;
};

// Built without a window, so the shades are fixed by the constructor alone.
TEST_F(MacProgressCtrl, ShadesComeFromTheBarColourAtConstruction)
{
    const CMacProgressCtrl c;
    EXPECT_EQ(c.m_crColor, kBarC);
    EXPECT_EQ(c.m_crLight1, kBarLight1);
    EXPECT_EQ(c.m_crLight2, kBarLight2);
    EXPECT_EQ(c.m_crLight3, kBarLight3);
    EXPECT_EQ(c.m_crDark1, kBarDark1);
    EXPECT_EQ(c.m_crDark2, kBarDark2);
    EXPECT_EQ(c.m_crMiddleShadow, kBarMiddleShadow) << "button shadow + (outer − button) / 2, toward zero";
}

// At position 0, every border pixel of the 100 x 12 client is black and every inner pixel is panel
// colour.
TEST_F(MacProgressCtrl, AtZeroOnlyTheFrameShows)
{
    Make(100, 12);
    const gf::Pixels px = At(0);
    ASSERT_EQ(px.width, 100);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const bool edge = x == 0 || y == 0 || x == 99 || y == 11;
            ASSERT_EQ(px.At(x, y), edge ? kBarBlack : gf::theme::kPanel) << x << "," << y;
        }
}

// At 100, no column on the middle row shows panel colour. The ends carry the base colour at the
// left and the two dark shades at the right.
TEST_F(MacProgressCtrl, AtTheUpperLimitTheBarSpansTheClientWidth)
{
    Make(100, 12);
    const gf::Pixels px = At(100);
    for (int x = 0; x < 100; ++x)
        EXPECT_NE(px.At(x, 5), gf::theme::kPanel) << x;
    Expect(px, {{0, 5, kBarC}, {50, 5, kBarLight3}, {98, 5, kBarDark1}, {99, 5, kBarDark2}});
}

// At 50, the bevel fills 0..49. Columns 50 and 51 carry the two shadow shades at the top and
// bottom rows. Beyond the bar the panel shows, and the frame stays black.
TEST_F(MacProgressCtrl, HalfWayTheHorizontalBevelLinesLieAtTheirPlaces)
{
    Make(100, 12);
    // L = 0, T = 0, R = 50, B = 12.
    Expect(At(50), {
                       {2, 8, kBarLight1},   {47, 8, kBarLight1},  {2, 2, kBarLight1},   {47, 2, kBarLight1},
                       {1, 9, kBarLight1},   {1, 1, kBarLight1},   {2, 7, kBarLight2},   {46, 7, kBarLight2},
                       {47, 7, kBarLight2},  {47, 4, kBarLight2},  {47, 3, kBarLight2},  {2, 3, kBarLight2},
                       {1, 8, kBarLight2},   {1, 2, kBarLight2},   {0, 11, kBarC},       {0, 1, kBarC},
                       {0, 0, kBarC},        {1, 0, kBarC},        {1, 10, kBarC},       {2, 9, kBarC},
                       {47, 9, kBarC},       {2, 1, kBarC},        {48, 1, kBarC},       {2, 10, kBarDark1},
                       {47, 10, kBarDark1},  {48, 10, kBarDark1},  {48, 9, kBarDark1},   {48, 2, kBarDark1},
                       {2, 0, kBarDark1},    {49, 0, kBarDark1},   {1, 11, kBarDark1},   {2, 11, kBarDark2},
                       {48, 11, kBarDark2},  {49, 11, kBarDark2},  {49, 1, kBarDark2},   {50, 0, kBarMiddleShadow},
                       {50, 11, kBarMiddleShadow}, {51, 0, kBarButtonShadow}, {51, 11, kBarButtonShadow},
                       {1, 3, kBarLight3},   {20, 5, kBarLight3},  {46, 6, kBarLight3},  {52, 5, gf::theme::kPanel},
                       {98, 5, gf::theme::kPanel}, {99, 5, kBarBlack}, {60, 0, kBarBlack},
                   });
}

// Below 65536 the upper limit is used as is. From 65536 on it is split into a high half V and a
// low half U, and the bar ends at (pos - V) * width / (U - V). For example, 0x10064 gives U = 100
// and V = 1, so position 50 ends at 49.
TEST_F(MacProgressCtrl, UpperLimitsFrom65536OnAreReadAsTwoHalves)
{
    Make(100, 12);
    struct Case
    {
        int upper, pos, right;
    };
    const Case cases[] = {
        {100, 50, 50},
        {0x10064, 50, 49},   // U = 100, V = 1: (50 − 1) × 100 / 99
        {0x50005, 6, 100},   // U = V: the divisor is 1
        {0x50005, 5, 0},     // ... and the bar starts at V
        {0x20001, 3, 0},     // U < V: a bar that would end left of its start is empty
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.upper);
        m_bar.SetRange32(0, c.upper);
        m_bar.SetPos(c.pos);
        // BarRect is given the client rectangle directly, so no painting is needed to check the
        // arithmetic.
        const RECT bar = m_bar.BarRect(RECT{0, 0, 100, 12});
        EXPECT_EQ(bar.right, c.right);
        EXPECT_EQ(bar.left, 0);
    }
    // Painting at U = V must still reach the right end, which shows the zero divisor is replaced
    // before painting.
    m_bar.SetRange32(0, 0x50005);
    const gf::Pixels px = At(6);
    EXPECT_EQ(px.At(99, 5), kBarDark2) << "paints without dividing by zero";
}

// A vertical bar grows up from the bottom row: position 1 fills row 99, 2 fills rows 98..99, and 3
// fills rows 97..99. From 4 on, the shown rows carry the full bevel.
TEST_F(MacProgressCtrl, AVerticalBarUpToThreePixelsIsOneRectangleThenBevelled)
{
    Make(12, 100, PBS_VERTICAL);
    Expect(At(1), {{0, 99, kBarDark1}, {5, 99, kBarDark1}, {11, 99, kBarDark1}, {5, 98, gf::theme::kPanel}});
    Expect(At(2), {{0, 98, kBarDark1}, {5, 98, kBarDark1}, {11, 99, kBarDark1}, {5, 97, gf::theme::kPanel}});
    Expect(At(3), {{5, 97, kBarDark1}, {0, 98, kBarDark1}, {5, 98, kBarC}, {11, 98, kBarDark1}, {5, 99, kBarDark1},
                   {5, 96, gf::theme::kPanel}});
    // L = 0, T = 96, R = 12, B = 100.
    Expect(At(4), {{0, 97, kBarC},     {0, 96, kBarC},     {11, 96, kBarC},    {1, 98, kBarC},     {10, 97, kBarC},
                   {1, 97, kBarLight1}, {9, 97, kBarLight1}, {2, 97, kBarLight2}, {8, 97, kBarLight2}, {0, 99, kBarDark1},
                   {0, 98, kBarDark1},  {2, 98, kBarDark1},  {9, 98, kBarDark1},  {10, 98, kBarDark1}, {11, 97, kBarDark1},
                   {1, 99, kBarDark2},  {10, 99, kBarDark2}, {11, 99, kBarDark2}, {11, 98, kBarDark2}, {5, 97, kBarLight3},
                   {5, 95, gf::theme::kPanel}});
}

TEST_F(MacProgressCtrl, ErasingLeavesTheBackgroundAlone)
{
    Make(100, 12);
    HDC dc = GetDC(m_bar);
    // A reply of 1 to WM_ERASEBKGND tells the window that erasing is done, so no default erase
    // paints over the bar.
    EXPECT_EQ(SendMessage(m_bar, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 1);
    ReleaseDC(m_bar, dc);
}
} // namespace
