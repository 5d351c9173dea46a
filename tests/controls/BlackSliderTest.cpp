/*
 * Checks the dark slider inside a RecordingDlg built from themed::Sample. The dialog turns each
 * scroll notification into a Scroll {code, pos}, and Seen runs the queue and then takes everything
 * recorded so far. SetUp resizes the slider to 100 pixels and sets a range of 0..100 at position
 * 50. It then clears what setup itself produced, so each test sees only the notifications its own
 * mouse, key, wheel or edit input causes. Expected positions follow from the 81-pixel travel and
 * from the line and page sizes the tests set.
 */
#include "ThemedDialog.h"

#include "platform/base/Time.h"
#include "ui/controls/BlackSlider.h"

namespace
{
using themed::RecordingDlg;
using themed::Scroll;

class BlackSlider : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        ASSERT_TRUE(m_dlg.CreateIndirect(&m_template));
        ShowWindow(m_dlg, SW_SHOW);
        // FindControl returns a plain window pointer. The cast confirms the control really is a
        // CBlackSlider before the tests call its members.
        m_slider = dynamic_cast<CBlackSlider*>(m_dlg.FindControl(themed::kSlider));
        ASSERT_NE(m_slider, nullptr);
        // 100 pixels wide: a travel of 81 and 101 steps for 0..100.
        m_slider->MoveWindow(10, 80, 100, 25);
        // InitSlider takes the minimum, maximum and position (0, 100, 50), as the later calls with
        // (20, 99, 60) confirm through GetPos.
        m_dlg.InitSlider(themed::kSlider, 0, 100, 50, 0);
        gf::testing::RunUntilIdle();
        // Initialising can itself record notifications. Clearing them makes every test start from
        // an empty list.
        m_dlg.scrolls.clear();
    }
    void TearDown() override
    {
        m_dlg.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    std::vector<Scroll> Seen()
    {
        gf::testing::RunUntilIdle();
        // std::exchange leaves an empty vector behind, so consecutive calls never return the same
        // notification twice.
        return std::exchange(m_dlg.scrolls, {});
    }
    // m_template is declared before m_dlg, so it is constructed first and the dialog's pointer to
    // it is valid.
    DialogTemplate m_template = themed::Sample(WS_POPUP | WS_VISIBLE);
    RecordingDlg m_dlg{&m_template};
    CBlackSlider* m_slider = nullptr;
};

TEST_F(BlackSlider, ADragSendsChangingWhileMovingAndCommitsOnRelease)
{
    gf::testing::MouseDown(*m_slider, {30, 12});
    gf::testing::RunUntilIdle();
    gf::testing::MouseMove(*m_slider, {60, 12});
    gf::testing::RunUntilIdle();
    gf::testing::MouseMove(*m_slider, {70, 12});
    gf::testing::RunUntilIdle();
    gf::testing::MouseUp(*m_slider, {70, 12});
    const std::vector<Scroll> seen = Seen();
    // One SB_THUMBTRACK per move, or more, followed by the SB_ENDSCROLL from the release.
    ASSERT_GE(seen.size(), 3u);
    for (size_t i = 0; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i].code, SB_THUMBTRACK) << i;
    EXPECT_EQ(seen.back().code, SB_ENDSCROLL);
    // (70 − 10) / (81 / 101) + 0, truncated, plus one.
    EXPECT_EQ(m_slider->GetPos(), 75);
    EXPECT_EQ(seen.back().pos, 75) << "the position rides in the high word";
    // The press also moves keyboard focus to the slider.
    EXPECT_EQ(GetFocus(), m_slider->m_hWnd);
}

TEST_F(BlackSlider, UnboundedSetPosDoesNotClamp)
{
    m_dlg.SetSliderPos(themed::kSlider, 500);
    // Without jog mode, SetSliderPos clamps 500 to the maximum of 100.
    EXPECT_EQ(m_dlg.GetSliderPos(themed::kSlider), 100);
    // After jog mode is set with (0, 1, 1.0f), positions outside 0..100 are stored as given.
    m_dlg.SetSliderJogMode(themed::kSlider, 0, 1, 1.0f);
    m_dlg.SetSliderPos(themed::kSlider, 500);
    EXPECT_EQ(m_dlg.GetSliderPos(themed::kSlider), 500);
    m_dlg.SetSliderPos(themed::kSlider, -20);
    EXPECT_EQ(m_dlg.GetSliderPos(themed::kSlider), -20);
    EXPECT_TRUE(Seen().empty()) << "SetPos never notifies";
}

TEST_F(BlackSlider, KeysStepByTheTrackbarsLineAndPageSizesAndWrap)
{
    // Line and page sizes are set with the standard trackbar messages, to 7 and 30.
    m_slider->SendMessage(TBM_SETLINESIZE, 0, 7);
    m_slider->SendMessage(TBM_SETPAGESIZE, 0, 30);
    m_slider->SetFocus();
    struct Case
    {
        UINT vk;
        int code;
        int pos;
    };
    // The trace starts from 50. Right gives 57, Down 64, Left 57, and Next 87. Next again reaches
    // 117, which wraps by the 101 values of 0..100 to 16. Prior gives −14, which wraps to 87, and
    // Up gives 80.
    const Case cases[] = {
        {VK_RIGHT, SB_LINERIGHT, 57}, {VK_DOWN, SB_LINERIGHT, 64}, {VK_LEFT, SB_LINELEFT, 57},
        {VK_NEXT, SB_PAGERIGHT, 87},  {VK_NEXT, SB_PAGERIGHT, 16}, // past the end wraps round
        {VK_PRIOR, SB_PAGELEFT, 87},  {VK_UP, SB_LINELEFT, 80},
    };
    for (const Case& c : cases)
    {
        gf::testing::PressKey(c.vk);
        // Every key gives its step code and then SB_ENDSCROLL, both carrying the new position.
        EXPECT_EQ(Seen(), (std::vector<Scroll>{{c.code, c.pos}, {SB_ENDSCROLL, c.pos}})) << c.vk;
        EXPECT_EQ(m_slider->GetPos(), c.pos);
    }
    // Home is not mapped to a step, so at most an SB_ENDSCROLL arrives and the position stays at
    // 80.
    gf::testing::PressKey(VK_HOME);
    for (const Scroll& seen : Seen())
        EXPECT_EQ(seen.code, SB_ENDSCROLL) << "Home moves nothing";
    EXPECT_EQ(m_slider->GetPos(), 80);
}

TEST_F(BlackSlider, LineStepsWrapAroundTheEnds)
{
    // With a range of 0..10 there are 11 values. Left from 0 wraps to 10, and Right from 10 wraps
    // back to 0.
    m_dlg.InitSlider(themed::kSlider, 0, 10, 0, 0);
    m_slider->SetFocus();
    gf::testing::PressKey(VK_LEFT);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_slider->GetPos(), 10);
    gf::testing::PressKey(VK_RIGHT);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_slider->GetPos(), 0);
}

TEST_F(BlackSlider, JogModeMovesByTheDistanceAndCommitsOnceOnRelease)
{
    m_dlg.InitSlider(themed::kSlider, 20, 99, 60, 0);
    // With jog mode set to (1, 0, 1.0f), the position moves by how far the mouse travels, not to
    // where it points.
    m_dlg.SetSliderJogMode(themed::kSlider, 1, 0, 1.0f);
    gf::testing::MouseDown(*m_slider, {30, 12});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_slider->GetPos(), 60) << "a press alone changes nothing";
    gf::testing::MouseMove(*m_slider, {40, 12});
    gf::testing::RunUntilIdle();
    gf::testing::MouseUp(*m_slider, {40, 12});
    // trunc(80 / 101 × 10) = 7
    EXPECT_EQ(m_slider->GetPos(), 67);
    EXPECT_EQ(Seen(), (std::vector<Scroll>{{SB_THUMBTRACK, 67}, {SB_ENDSCROLL, 67}}));
}

TEST_F(BlackSlider, WheelStepsCommitOnce880MillisecondsAfterTheLast)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    m_slider->SetFocus();
    for (int i = 0; i < 3; ++i)
    {
        // A wheel delta of −120 is one notch and raises the position by one, producing only
        // SB_THUMBTRACK.
        gf::testing::Wheel(*m_slider, {50, 12}, -120);
        gf::testing::AdvanceClock(clock, 100);
    }
    EXPECT_EQ(Seen(), (std::vector<Scroll>{{SB_THUMBTRACK, 51}, {SB_THUMBTRACK, 52}, {SB_THUMBTRACK, 53}}));
    // The last notch came at 200 ms of manual time. At 1000 ms, which is 800 ms after it, nothing
    // has been committed yet.
    gf::testing::AdvanceClock(clock, 700);
    EXPECT_TRUE(Seen().empty());
    // By 1100 ms exactly one SB_ENDSCROLL carries the final 53.
    gf::testing::AdvanceClock(clock, 100);
    EXPECT_EQ(Seen(), (std::vector<Scroll>{{SB_ENDSCROLL, 53}}));
}

TEST_F(BlackSlider, ADisabledSliderIgnoresTheMouseButNotTheKeys)
{
    m_dlg.EnableSlider(themed::kSlider, FALSE);
    // The click on the disabled slider is ignored, and neither notifications nor the position
    // change.
    gf::testing::Click(*m_slider, {80, 12});
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(m_slider->GetPos(), 50);
    m_slider->SetFocus();
    // Keys still step a disabled slider, giving the usual step code plus SB_ENDSCROLL.
    gf::testing::PressKey(VK_RIGHT);
    EXPECT_EQ(Seen().size(), 2u);
    EXPECT_EQ(m_slider->GetPos(), 51);
}

TEST_F(BlackSlider, TypingIntoTheCoupledEditCommitsWithoutRewritingIt)
{
    // LinkSliderEdit(slider, edit, 1.0, 0) returns 1 on success.
    ASSERT_EQ(m_dlg.LinkSliderEdit(themed::kSlider, themed::kFramedEdit, 1.0, 0), 1);
    HWND edit = GetDlgItem(m_dlg, themed::kFramedEdit);
    SetWindowText(edit, u"");
    SetFocus(edit);
    for (UINT vk : {UINT('3'), UINT(VK_OEM_PERIOD), UINT('7')})
        gf::testing::PressKey(vk);
    const std::vector<Scroll> seen = Seen();
    // Each keystroke sets the slider from the edit's text, and "3.7" yields 3.
    EXPECT_EQ(m_slider->GetPos(), 3) << "the integer part";
    ASSERT_FALSE(seen.empty());
    for (const Scroll& s : seen)
        EXPECT_EQ(s.code, SB_ENDSCROLL);
    char16_t text[16];
    GetWindowText(edit, text, 16);
    // The edit keeps the user's text and is not overwritten with the slider's integer value.
    EXPECT_EQ(std::u16string(text), u"3.7");
}
} // namespace

TEST_F(BlackSlider, CouplingAnEditShowsTheSlidersValueAtOnce)
{
    SetWindowText(GetDlgItem(m_dlg, themed::kFramedEdit), u"");
    // The coupling uses a factor of 2.0 and an offset of 10, so the edit shows (50 − 10) × 2 = 80
    // at once.
    ASSERT_EQ(m_dlg.LinkSliderEdit(themed::kSlider, themed::kFramedEdit, 2.0, 10), 1);
    EXPECT_EQ(m_dlg.GetItemText(themed::kFramedEdit), u"80") << "(50 - 10) * 2, before the slider moves";
    EXPECT_EQ(m_slider->GetPos(), 50);
    EXPECT_TRUE(Seen().empty()) << "showing the value commits nothing";
}
