/*
 * Checks the caption bar static, hosted in a dialog that binds it through DDX and records each
 * click notification. Binding makes the static owner-drawn and keeps its other style bits. It
 * paints an accent band with white text centred in both directions. When it is a toggle, m_nToggle
 * flips between 1 and 0 on each click, " (Disabled)" is added to the text while it is 0, and the
 * parent's STN_CLICKED arrives after the flip. At −1 the bar only notifies. A disabled bar ignores
 * clicks and dims its text, and label mode draws m_strLabel from the left edge.
 */
#include "ThemedDialog.h"

#include "platform/ui/ControlsInternal.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/Palette.h"

#include <string>
#include <vector>

namespace
{
constexpr int kCaptionBar = 30;

// A plain dialog holding one caption bar and recording the clicks it reports.
class HeadHost : public CDialog
{
public:
    explicit HeadHost(const DialogTemplate* t) : CDialog(t) {}
    std::vector<int> clicks; // the bar's toggle state as the parent saw it at each STN_CLICKED
    CHeadStatic bar;

protected:
    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        // Binding the bar here, during dialog creation, is what turns the plain static into the
        // owner-drawn caption.
        DDX_Control(dx, kCaptionBar, bar);
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // STN_CLICKED arrives only because the template gives the static SS_NOTIFY; the bar's
        // state is copied when it arrives, so the order of flip and notification shows.
        if (LOWORD(wParam) == kCaptionBar && HIWORD(wParam) == STN_CLICKED)
        {
            clicks.push_back(bar.m_nToggle);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }
};

class HeadStatic : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        // The caption text is set after creation, and messages are pumped so the bar has settled
        // before the test starts.
        ASSERT_TRUE(m_host.CreateIndirect(&m_template));
        ::SetWindowText(m_host.bar, u"Output");
        gf::testing::RunUntilIdle();
    }
    void TearDown() override
    {
        m_host.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    gf::Pixels Paint()
    {
        m_host.bar.Invalidate();
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(m_host.bar);
    }
    // A single click each time: a quick second click on the same place would be a double-click.
    void ClickBar()
    {
        gf::testing::ResetInput();
        gf::testing::Click(m_host.bar, POINT{5, 5});
        gf::testing::RunUntilIdle();
    }

    DialogTemplate m_template{WS_POPUP | WS_VISIBLE, 0, 0, 0, 160, 40, u"", u"MS Sans Serif", 8,
                              {{u"Static", kCaptionBar, u"", themed::kChild | SS_LEFT | SS_NOTIFY, 0, 5, 5, 150, 12}}};
    HeadHost m_host{&m_template};
};

// The box around the pixels that are not the fill colour.
RECT CaptionInkBox(const gf::Pixels& px, COLORREF fill)
{
    // The box starts inverted, left at the width and right at −1. With no ink it stays inverted,
    // so left ≥ right signals an empty caption.
    RECT box{px.width, px.height, -1, -1};
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (px.At(x, y) != fill)
            {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are one past the last ink pixel, so right − left is the ink
                // width.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

bool CaptionHolds(const gf::Pixels& px, COLORREF c)
{
    for (int y = 0; y < px.height; ++y)
        for (int x = 0; x < px.width; ++x)
            if (px.At(x, y) == c)
                return true;
    return false;
}

TEST_F(HeadStatic, SubclassingMakesTheStaticOwnerDrawn)
{
    EXPECT_EQ(GetWindowLong(m_host.bar, GWL_STYLE) & SS_TYPEMASK, SS_OWNERDRAW);
    EXPECT_TRUE(GetWindowLong(m_host.bar, GWL_STYLE) & SS_NOTIFY) << "other style bits stay";
}

TEST_F(HeadStatic, PaintsTheBandWithWhiteTextCentred)
{
    const gf::Pixels px = Paint();
    ASSERT_GT(px.width, 100);
    // All four corners must be the accent fill, showing the band covers the whole control.
    for (POINT p : {POINT{0, 0}, POINT{px.width - 1, 0}, POINT{0, px.height - 1}, POINT{px.width - 1, px.height - 1}})
        EXPECT_EQ(px.At(p.x, p.y), gf::theme::kAccent) << p.x << "," << p.y;
    EXPECT_TRUE(CaptionHolds(px, RGB(255, 255, 255)));
    const RECT ink = CaptionInkBox(px, gf::theme::kAccent);
    ASSERT_LT(ink.left, ink.right);
    // Equal margins on both sides, within two pixels.
    EXPECT_NEAR(ink.left, px.width - ink.right, 2) << "centred across";
    EXPECT_NEAR(ink.top, px.height - ink.bottom, 2) << "centred up and down";

    m_host.bar.m_crFill = RGB(255, 0, 0);
    EXPECT_EQ(Paint().At(0, 0), RGB(255, 0, 0)) << "an owner may change the fill";
}

TEST_F(HeadStatic, AToggleFlipsOnEachClickAndShowsTheSuffixWhenOff)
{
    m_host.bar.m_nToggle = 1;
    // The ink width with the toggle on, the baseline for the suffix check.
    const int plainWidth = CaptionInkBox(Paint(), gf::theme::kAccent).right - CaptionInkBox(Paint(), gf::theme::kAccent).left;
    EXPECT_EQ(m_host.bar.CaptionText(), u"Output");

    ClickBar();
    EXPECT_EQ(m_host.bar.m_nToggle, 0) << "reports off";
    EXPECT_EQ(m_host.bar.CaptionText(), u"Output (Disabled)");
    const gf::Pixels off = Paint();
    // The suffix must widen the ink by more than 20 pixels.
    EXPECT_GT(CaptionInkBox(off, gf::theme::kAccent).right - CaptionInkBox(off, gf::theme::kAccent).left, plainWidth + 20);

    ClickBar();
    EXPECT_EQ(m_host.bar.m_nToggle, 1);
    EXPECT_EQ(m_host.bar.CaptionText(), u"Output");
    EXPECT_EQ(m_host.clicks, (std::vector<int>{0, 1})) << "the parent hears after the flip";
}

TEST_F(HeadStatic, ABarThatIsNoToggleOnlyNotifies)
{
    ClickBar();
    // −1 means the bar is no toggle; clicking leaves it there and the parent still hears it.
    EXPECT_EQ(m_host.bar.m_nToggle, -1);
    EXPECT_EQ(m_host.bar.CaptionText(), u"Output");
    EXPECT_EQ(m_host.clicks, (std::vector<int>{-1}));
}

TEST_F(HeadStatic, ADisabledBarIgnoresClicksAndDrawsItsTextDim)
{
    m_host.bar.m_nToggle = 1;
    m_host.bar.m_bEnabled = 0;
    ClickBar();
    EXPECT_EQ(m_host.bar.m_nToggle, 1) << "nothing flips";
    const gf::Pixels px = Paint();
    // With the bar disabled, the text is drawn in this dim colour and no white is drawn at all.
    EXPECT_TRUE(CaptionHolds(px, RGB(89, 95, 114)));
    EXPECT_FALSE(CaptionHolds(px, RGB(255, 255, 255)));
    EXPECT_EQ(px.At(0, 0), gf::theme::kAccent);
}

TEST_F(HeadStatic, LabelAppearanceFillsTheBandAndDrawsTheLabelText)
{
    m_host.bar.m_bLabelMode = 1;
    m_host.bar.m_strLabel = u"Mode";
    const gf::Pixels px = Paint();
    EXPECT_EQ(px.At(px.width - 1, 0), gf::theme::kAccent);
    EXPECT_TRUE(CaptionHolds(px, RGB(71, 76, 91)));
    const RECT ink = CaptionInkBox(px, gf::theme::kAccent);
    // Label text starts within three pixels of the left edge and ends before the middle, unlike
    // the centred caption.
    EXPECT_LT(ink.left, 3) << "drawn from the left edge";
    EXPECT_LT(ink.right, px.width / 2);
}
} // namespace
