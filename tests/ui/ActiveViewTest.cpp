// The active view of a frame: the view the user clicks or focuses takes the place,
// hears of it through OnActivateView, gets the focus, and is the view the frame's
// commands reach first.
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Testing.h"
#include "platform/ui/View.h"
#include "tests/support/ProgramLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr UINT kActiveViewCommand = 4712;
std::vector<std::string> g_activeViewLog;

class NamedView : public CView
{
public:
    explicit NamedView(std::string name) : m_name(std::move(name)) {}
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override
    {
        g_activeViewLog.push_back(m_name + (activate ? " gains" : " loses"));
        CView::OnActivateView(activate, activateView, deactiveView);
    }
    void OnCommand() { g_activeViewLog.push_back(m_name + " command"); }
    void OnLButtonDown(UINT, CPoint) { g_activeViewLog.push_back(m_name + " press"); }
    std::string m_name;
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NamedView, CView)
ON_COMMAND(kActiveViewCommand, OnCommand)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

// A frame with the upper view above the lower one; the lower view holds a plain child window.
class ActiveViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_activeViewLog.clear();
        gf::testing::ResetInput();
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"Frame", WS_POPUP | WS_CAPTION | WS_VISIBLE, CRect(0, 0, 300, 300),
                                   nullptr, 0));
        ASSERT_TRUE(upper.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &frame, 1));
        ASSERT_TRUE(lower.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 100, 200, 200}, &frame, 2));
        ASSERT_TRUE(inner.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{150, 50, 200, 100}, &lower, 3));
        frame.SetActiveView(&upper, FALSE);
        gf::testing::RunUntilIdle();
        g_activeViewLog.clear();
    }
    void TearDown() override
    {
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }

    CFrameWnd frame;
    NamedView upper{"upper"};
    NamedView lower{"lower"};
    CWnd inner;
};
} // namespace

TEST_F(ActiveViewTest, AClickMakesTheViewActiveGivesItTheFocusAndRoutesCommandsToIt)
{
    frame.SendMessage(WM_COMMAND, kActiveViewCommand);
    EXPECT_EQ(g_activeViewLog, (std::vector<std::string>{"upper command"}));
    g_activeViewLog.clear();

    gf::testing::Click(lower.GetSafeHwnd(), POINT{20, 20});
    gf::testing::PumpProgramLoop();
    EXPECT_EQ(frame.GetActiveView(), &lower);
    EXPECT_EQ(::GetFocus(), lower.GetSafeHwnd());
    // The views hear the change before the press is handled as usual.
    EXPECT_EQ(g_activeViewLog, (std::vector<std::string>{"upper loses", "lower gains", "lower press"}));
    g_activeViewLog.clear();

    frame.SendMessage(WM_COMMAND, kActiveViewCommand);
    EXPECT_EQ(g_activeViewLog, (std::vector<std::string>{"lower command"}));

    // A second click in the active view changes nothing but is handled.
    g_activeViewLog.clear();
    gf::testing::ResetInput();
    gf::testing::Click(lower.GetSafeHwnd(), POINT{30, 60});
    gf::testing::PumpProgramLoop();
    EXPECT_EQ(frame.GetActiveView(), &lower);
    EXPECT_EQ(g_activeViewLog, (std::vector<std::string>{"lower press"}));
}

TEST_F(ActiveViewTest, AClickInTheActiveViewBringsTheFocusBackToIt)
{
    frame.SetActiveView(&upper, FALSE);
    ::SetFocus(frame.GetSafeHwnd());
    g_activeViewLog.clear();
    gf::testing::Click(upper.GetSafeHwnd(), POINT{20, 20});
    gf::testing::PumpProgramLoop();
    EXPECT_EQ(frame.GetActiveView(), &upper);
    EXPECT_EQ(::GetFocus(), upper.GetSafeHwnd());
    ASSERT_FALSE(g_activeViewLog.empty());
    EXPECT_EQ(g_activeViewLog.back(), "upper press");
}

TEST_F(ActiveViewTest, APressInsideAViewsChildOrOneDispatchedWithoutTheLoopActivatesTheView)
{
    struct Case
    {
        bool onChild;       // the press lands on the view's child window
        bool preTranslate;  // the program's loop or a plain dispatch
    };
    for (const Case c : {Case{true, true}, Case{false, false}})
    {
        SCOPED_TRACE(c.onChild ? "child" : "plain dispatch");
        frame.SetActiveView(&upper, FALSE);
        ::SetFocus(frame.GetSafeHwnd());
        gf::testing::ResetInput();
        if (c.onChild)
            gf::testing::Click(inner.GetSafeHwnd(), POINT{10, 10});
        else
            gf::testing::Click(lower.GetSafeHwnd(), POINT{10, 10});
        if (c.preTranslate)
            gf::testing::PumpProgramLoop();
        else
            gf::testing::RunUntilIdle();
        EXPECT_EQ(frame.GetActiveView(), &lower);
        EXPECT_EQ(::GetFocus(), lower.GetSafeHwnd());
    }
}

TEST_F(ActiveViewTest, AFocusedViewBecomesActiveAndADestroyedOneLeavesThePlace)
{
    ::SetFocus(lower.GetSafeHwnd());
    EXPECT_EQ(frame.GetActiveView(), &lower);
    EXPECT_EQ(g_activeViewLog, (std::vector<std::string>{"upper loses", "lower gains"}));

    lower.DestroyWindow();
    EXPECT_EQ(frame.GetActiveView(), nullptr);
    frame.SendMessage(WM_COMMAND, kActiveViewCommand); // reaches no destroyed view
    EXPECT_EQ(g_activeViewLog, (std::vector<std::string>{"upper loses", "lower gains"}));
}
