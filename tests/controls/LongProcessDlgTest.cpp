/*
 * Tests the dialog shown while a long operation runs, with timer text driven by a manual clock. It
 * shows modeless and topmost, centred over the main window found through a lookup hook. Its close
 * cross does nothing, and its life follows a flow preview that contains a node which blocks until
 * released. The fixture installs resources and makes a visible owner that counts clicks. TearDown
 * clears the lookup hook and its global before destroying the owner and draining messages.
 */
#include "ThemedDialog.h"

#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "flow/Thread.h"
#include "platform/base/Time.h"
#include "platform/ui/ControlsInternal.h"
#include "resources/Menus.h"
#include "ui/controls/BlackMessageBox.h"
#include "ui/controls/LongProcessDlg.h"

#include <future>
#include <string>
#include <vector>

namespace
{
// A top-level window that counts the button presses it receives.
class PressCounter : public CWnd
{
public:
    int presses = 0;

protected:
    void OnLButtonDown(UINT, CPoint) { ++presses; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PressCounter, CWnd)
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

HWND g_busyMain = nullptr;
// Lookup handed to SetMainWindowLookup. It returns whatever window the running test stored, or
// null.
HWND BusyMainWindow()
{
    return g_busyMain;
}

class LongProcessDlg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::testing::ResetInput();
        gf::res::InstallResources();
        ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, 0));
    }
    void TearDown() override
    {
        // The hook is cleared before the global so no later lookup can reach a main window that
        // has already been destroyed.
        gf::theme::SetMainWindowLookup(nullptr);
        g_busyMain = nullptr;
        m_owner.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    PressCounter m_owner;
};

std::u16string WindowText(const CWnd& w)
{
    return gf::ui::detail::TextOf(w.m_hWnd);
}

// With the manual clock in scope, each 100-ms advance gives one tick, and each tick rewrites the
// text with two decimals: 0.10 s, then 0.20 s, up to 1.00 s. A further 50 ms gives no tick, so the
// text stays at 1.00 s.
TEST_F(LongProcessDlg, CountsTheSecondsOnEachTickWithTwoDecimals)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    CLongProcessDlg dlg;
    // Show returns 1 when it creates the window.
    ASSERT_EQ(dlg.Show(&m_owner), 1);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(WindowText(dlg.m_timerBar), u"") << "before the first tick";
    const char16_t* expected[] = {u"Time: 0.10 s", u"Time: 0.20 s", u"Time: 0.30 s", u"Time: 0.40 s",
                                  u"Time: 0.50 s", u"Time: 0.60 s", u"Time: 0.70 s", u"Time: 0.80 s",
                                  u"Time: 0.90 s", u"Time: 1.00 s"};
    for (const char16_t* text : expected)
    {
        gf::testing::AdvanceClock(clock, 100);
        EXPECT_EQ(WindowText(dlg.m_timerBar), text);
    }
    gf::testing::AdvanceClock(clock, 50);
    EXPECT_EQ(WindowText(dlg.m_timerBar), u"Time: 1.00 s") << "no tick in between";
    EXPECT_EQ(dlg.m_timerBar.m_nToggle, -1) << "the timer bar is a plain caption bar";
}

// The main window covers 100..900 by 80..680, so its centre is (500, 380). The dialog must be
// centred there within a pixel, even though its owner is the separate counting window.
TEST_F(LongProcessDlg, ShowsModelessTopmostCentredOverTheMainWindow)
{
    CWnd main;
    ASSERT_TRUE(main.CreateEx(0, nullptr, u"main", WS_POPUP | WS_VISIBLE, RECT{100, 80, 900, 680}, nullptr, 0));
    g_busyMain = main.m_hWnd;
    gf::theme::SetMainWindowLookup(&BusyMainWindow);

    CLongProcessDlg dlg;
    ASSERT_EQ(dlg.Show(&m_owner), 1);
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(dlg.IsWindowVisible());
    EXPECT_TRUE(GetWindowLong(dlg, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(GetWindow(dlg, GW_OWNER), m_owner.m_hWnd);
    RECT r;
    dlg.GetWindowRect(&r);
    EXPECT_NEAR((r.left + r.right) / 2, 500, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, 380, 1);
    EXPECT_EQ(WindowText(dlg), u"Long Operation");

    EXPECT_TRUE(m_owner.IsWindowEnabled()) << "modeless: the owner is not disabled";
    // The click must reach the owner while the dialog is up, which proves that the dialog does not
    // block input.
    gf::testing::Click(m_owner, POINT{20, 20});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(m_owner.presses, 1) << "the owner keeps receiving input";

    // While one dialog exists, a second Show returns 0.
    EXPECT_EQ(dlg.Show(&m_owner), 0) << "a second window cannot be made";
    main.DestroyWindow();
}

TEST_F(LongProcessDlg, TheCloseCrossDoesNothing)
{
    CLongProcessDlg dlg;
    ASSERT_EQ(dlg.Show(&m_owner), 1);
    gf::testing::RunUntilIdle();
    EXPECT_EQ(dlg.m_bCloseEnabled, 0);
    // m_rcClose is where the cross is drawn. Its centre is clicked after an input reset, and the
    // dialog must stay open and visible.
    const RECT& box = dlg.m_rcClose;
    ASSERT_LT(box.left, box.right);
    gf::testing::ResetInput();
    gf::testing::Click(dlg, POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(IsWindow(dlg.m_hWnd));
    EXPECT_TRUE(dlg.IsWindowVisible());
}

// An object that the flow marks slow; it waits inside its processing until released.
class CSlowObject : public CGraphNode
{
public:
    // Process runs on the flow's worker thread and blocks on the shared future until the test
    // fulfils the promise. It then copies a valid input to its output and returns 1, or returns 0
    // for a missing or invalid input.
    CSlowObject() : CGraphNode(u"Slow test", u"", u"slow") { SetLongProcess(); }
    int Process(CQuickBitmap* input) override
    {
        released.wait();
        if (!input || !input->IsValid())
            return 0;
        m_bmpOutput.CopyFrom(input);
        return 1;
    }
    // release is declared before released, and released is built from release's future, so this
    // member order is required.
    std::promise<void> release;
    // Records that the promise was already fulfilled. Fulfilling it a second time would throw.
    bool freed = false;
    std::shared_future<void> released = release.get_future().share();
};

// The visible windows titled "Long Operation".
std::vector<HWND> BusyWindows()
{
    std::vector<HWND> found;
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            if (IsWindowVisible(h) && gf::ui::detail::TextOf(h) == u"Long Operation")
                reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(LongProcessDlg, APreviewRunWithASlowObjectOpensItAndTheRunsEndClosesIt)
{
    gf::theme::InstallLongProcessDlg();
    // Its destructor removes the dialog maker again, even when an ASSERT leaves the test early.
    struct Restore
    {
        ~Restore() { SetLongProcessDlgMaker(nullptr); }
    } restore;
    CGraphMaster flow;
    // A 4 x 2 main image with four bytes per pixel, all set to 128.
    std::vector<BYTE> px(4 * 2 * 4, 128);
    flow.SetMainImage(px.data(), 4, 2);
    auto* slow = new CSlowObject;
    slow->m_pMaster = &flow;
    slow->m_nID = ++flow.m_nNextID;
    // The slow node reads the main image, so the preview run reaches it.
    slow->m_nInput1 = flow.m_nMainImageID;
    flow.AddNode(slow);
    // Whatever happens below, the worker is let go before the flow ends.
    struct LetGo
    {
        CSlowObject* node;
        ~LetGo()
        {
            if (!node->freed)
                node->release.set_value();
        }
    } letGo{slow};

    // RunPreview returns while the worker is still blocked in the slow node, so the busy state and
    // the dialog can be checked mid-run.
    flow.RunPreview(&m_owner);
    ASSERT_TRUE(flow.HasLongProcessDlg());
    const std::vector<HWND> busy = BusyWindows();
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(GetWindow(busy[0], GW_OWNER), m_owner.m_hWnd);
    EXPECT_TRUE(GetWindowLong(busy[0], GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(flow.IsLongProcessBusy()) << "the run goes on";
    EXPECT_TRUE(IsWindow(busy[0]));

    // The promise is fulfilled before freed is set, so LetGo, which is destroyed before flow
    // because it is declared after it, never fulfils it twice.
    slow->release.set_value();
    slow->freed = true;
    // Waits in steps of up to 1000 ms until the worker clears its thread handle, and only then
    // checks that the dialog is gone.
    while (flow.m_hThread.load())
        WaitForThreadEnd(&flow.m_hThread, 1000);
    EXPECT_FALSE(flow.IsLongProcessBusy());
    EXPECT_FALSE(flow.HasLongProcessDlg());
    EXPECT_FALSE(IsWindow(busy[0])) << "the window is destroyed";
    EXPECT_TRUE(BusyWindows().empty());
}
} // namespace
