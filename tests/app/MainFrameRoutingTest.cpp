// The main frame as switchboard: commands offered to the document's other views, F3, the
// flow run's notifications, the pane factories, the wheel hand-over and what closing keeps;
// the menu bar's keys, F6 and the Find box's Escape wherever the focus is.
#include "tests/app/AppFixture.h"

#include "app/AppServices.h"
#include "app/DockPaneWnd.h"
#include "app/PaneDlg.h"
#include "app/Pane2Dlg.h"
#include "flow/GraphConstants.h"
#include "flow/Thread.h"
#include "resources/CommandIds.h"
#include "ui/controls/BlackDlg.h"
#include "platform/threads/Threads.h"
#include "platform/toolkit/ControlComboBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Input.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/View.h"
#include "tests/support/ProgramLoop.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>

namespace
{
// Adds nothing to AppFixture, from which Start, Frame, Doc, app, clock, dir and Drain all come.
class MainFrameRoutingTest : public AppFixture
{
};

// A command of no menu, which the view below alone takes.
constexpr UINT kExtraCommand = 4242;

// A view that handles one command, and records the progress a run reports to the preview.
class ExtraView : public CView, public IPreviewView
{
public:
    // commands counts OnExtra calls; progress keeps each SetProgress percent in the order it
    // arrived.
    int commands = 0;
    std::vector<int> progress;
    void OnExtra() { ++commands; }
    // The other preview members do nothing: these tests read only the progress.
    void SetLargePreview(int) override {}
    void CloseBrowser() override {}
    void ZoomFit() override {}
    void RedrawNow() override {}
    void TakeFocus() override {}
    void SetProgress(int percent) override { progress.push_back(percent); }
    void HideProgress() override {}
    DECLARE_MESSAGE_MAP()
};
// Only kExtraCommand is mapped here; every other message goes to CView's map.
BEGIN_MESSAGE_MAP(ExtraView, CView)
ON_COMMAND(kExtraCommand, OnExtra)
END_MESSAGE_MAP()

// A pane dialog that counts the wheel messages it gets.
class WheelPane : public CWnd
{
public:
    int wheels = 0;

protected:
    // Counts the wheel messages and then passes every message, wheels too, on to CWnd, so the pane
    // otherwise acts as a plain window.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MOUSEWHEEL)
            ++wheels;
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
} // namespace

TEST_F(MainFrameRoutingTest, ACommandOfAViewThatIsNotActiveStillWorks)
{
    Start();
    // The view belongs to the document but is never activated, so only the frame's routing through
    // the document's views can reach it.
    ExtraView extra;
    Doc()->AddView(&extra);
    ASSERT_NE(Frame()->GetActiveView(), &extra);
    Frame()->SendMessage(WM_COMMAND, kExtraCommand);
    EXPECT_EQ(extra.commands, 1);
    // Asking whether there is a handler runs nothing.
    int probe = 0;
    // With non-null extra info, OnCmdMsg only reports whether a handler exists, so the count stays
    // at 1.
    EXPECT_TRUE(Frame()->OnCmdMsg(kExtraCommand, CN_COMMAND, &probe));
    EXPECT_EQ(extra.commands, 1);
    // A command that no view or frame handles reports false.
    EXPECT_FALSE(Frame()->OnCmdMsg(kExtraCommand + 1, CN_COMMAND, nullptr));
    // The view is removed before it, a stack object, goes out of scope.
    Doc()->RemoveView(&extra);
}

TEST_F(MainFrameRoutingTest, F3AndNotificationsWithoutADocument)
{
    // Built directly rather than through Start, so the frame has no document at all.
    CMainFrame frame;
    ASSERT_TRUE(frame.LoadFrame(u"GlowFurnace"));
    // A hand-built F3 key-down, as the message loop would offer it to PreTranslateMessage.
    MSG f3{};
    f3.hwnd = frame.GetSafeHwnd();
    f3.message = WM_KEYDOWN;
    f3.wParam = VK_F3;
    EXPECT_TRUE(frame.PreTranslateMessage(&f3)) << "F3 is consumed without a document";
    // With no document there is nowhere for progress to go: the frame answers 0.
    EXPECT_EQ(frame.SendMessage(WM_PROCESS_PROGRESS, 50, 3), 0);
    // Finished and aborted notices without a document must pass harmlessly and leave no run in
    // progress.
    frame.SendMessage(WM_COMMAND, PROCESSFINISHED);
    frame.SendMessage(WM_COMMAND, PROCESSABORTED);
    EXPECT_FALSE(frame.IsProcessing());
    EXPECT_FALSE(frame.RouteKeyToMaskEditor(VK_DELETE));
    frame.DestroyWindow();
    // Drain clears what the destruction queued before the fixture tears down.
    Drain();
}

TEST_F(MainFrameRoutingTest, WorkerProgressReachesTheDocumentAndADropNeverCountsAsProgress)
{
    Start();
    ExtraView preview;
    Doc()->AddView(&preview);
    // wParam 40 is the percent the preview records; lParam 7 plays no part in what the view keeps.
    Frame()->SendMessage(WM_PROCESS_PROGRESS, 40, 7);
    EXPECT_EQ(preview.progress, std::vector<int>{40});
    // The strip's drop has a number of its own: the frame does not take it for progress.
    static_assert(WM_DROP_IMAGEFILE != WM_PROCESS_PROGRESS);
    Frame()->SendMessage(WM_DROP_IMAGEFILE, 0, 0);
    EXPECT_EQ(preview.progress.size(), 1u);

    // The worker sends synchronously while the UI thread waits for it to end.
    const HANDLE ended = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<HANDLE> running{ended};
    const HWND frame = Frame()->GetSafeHwnd();
    std::thread worker([&] {
        ::SendMessage(frame, WM_PROCESS_PROGRESS, 55, 3);
        SetEvent(ended);
    });
    // The wait must handle the worker's sent message while it waits: otherwise the worker never
    // returns, the event is never set, and the 20-second limit reports a timeout.
    const bool timedOut = WaitForThreadEnd(&running, 20000);
    // The worker is joined before the handle is closed, because it uses the handle.
    worker.join();
    CloseHandle(ended);
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(preview.progress, (std::vector<int>{40, 55}));
    // The end of a run goes to the document too (a run that never started: nothing to take).
    Frame()->SendMessage(WM_COMMAND, PROCESSFINISHED);
    Frame()->SendMessage(WM_COMMAND, PROCESSABORTED);
    // A run that never started left no long-process dialog to close.
    EXPECT_FALSE(Doc()->m_Flow.HasLongProcessDlg());
    Doc()->RemoveView(&preview);
}

TEST_F(MainFrameRoutingTest, PaneDialogsComeFromTheirFactoriesWhenFirstShown)
{
    std::vector<UINT> made;
    for (UINT id : {CMainFrame::kImagesPane, CMainFrame::kBrowserPane})
        CMainFrame::RegisterPaneFactory(id, [&](CMainFrame* frame, UINT paneId) -> CWnd* {
            made.push_back(paneId);
            auto* pane = new WheelPane;
            pane->CreateEx(0, nullptr, u"", WS_CHILD, RECT{0, 0, 10, 10}, frame, paneId);
            return pane;
        });
    Start();
    // Both panes were shown while the frame arranged them: each asked its factory once.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, (std::vector<UINT>{CMainFrame::kImagesPane, CMainFrame::kBrowserPane}));
    CDockingPaneManager& panes = Frame()->GetPaneManager();
    EXPECT_EQ(panes.FindPane(CMainFrame::kImagesPane)->GetChild(), Frame()->GetPaneDialog(CMainFrame::kImagesPane));
    EXPECT_EQ(Frame()->GetPaneDialog(CMainFrame::kAdjustmentPane), nullptr) << "no factory: the pane stays empty";
    EXPECT_EQ(panes.FindPane(CMainFrame::kAdjustmentPane)->GetChild(), nullptr);
    // Showing an existing pane again reuses its dialog: made stays at two.
    panes.ShowPane(CMainFrame::kBrowserPane);
    panes.ShowPane(CMainFrame::kBrowserPane);
    EXPECT_EQ(made.size(), 2u);

    // A burst of wheel steps less than 31 ms apart reaches the panes once.
    auto* images = static_cast<WheelPane*>(Frame()->GetPaneDialog(CMainFrame::kImagesPane));
    auto* browser = static_cast<WheelPane*>(Frame()->GetPaneDialog(CMainFrame::kBrowserPane));
    // The first step is then far from any earlier wheel, so it is always delivered.
    clock.Advance(1000);
    // Steps at 1000, 1020, 1050 and 1080 are each under 31 ms after the one before, so only the
    // first reaches the panes; the gap is measured from the previous step, because 1050 is 50 ms
    // after the delivered one yet still blocked.
    for (int step : {0, 20, 30, 30})
    {
        clock.Advance(static_cast<uint64_t>(step));
        // -120 is one notch down, packed as a WORD into the high word of wParam.
        Frame()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    }
    EXPECT_EQ(images->wheels, 1);
    EXPECT_EQ(browser->wheels, 1);
    // 1111 is exactly 31 ms after the step at 1080: a gap of 31 is enough to pass.
    clock.Advance(31);
    Frame()->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(images->wheels, 2);
    EXPECT_EQ(browser->wheels, 2);
    // The app and its panes go before the factories are unregistered; the factories are static and
    // capture made by reference, so they must not outlive the test.
    app.reset();
    for (UINT id : {CMainFrame::kImagesPane, CMainFrame::kBrowserPane})
        CMainFrame::RegisterPaneFactory(id, nullptr);
}

TEST_F(MainFrameRoutingTest, TheDocumentGoesToThePanesThatShowOne)
{
    for (UINT id : {CMainFrame::kImagesPane, CMainFrame::kAdjustmentPane, CMainFrame::kQuickHelpPane})
        CMainFrame::RegisterPaneFactory(id, [](CMainFrame* frame, UINT) -> CWnd* {
            auto* pane = new CDockPaneWnd<CBlackPaneDlg>(234);
            pane->Create(frame);
            return pane;
        });
    Start();
    // Showing quick help makes its factory run, so the pane has a dialog to inspect.
    Frame()->GetPaneManager().ShowPane(CMainFrame::kQuickHelpPane);
    // Only the images and adjustment panes are given the document; the quick help pane keeps null.
    Frame()->SetDocument(Doc());
    auto pane = [&](UINT id) { return dynamic_cast<CBlackPaneDlg*>(Frame()->GetPaneDialog(id)); };
    ASSERT_NE(pane(CMainFrame::kQuickHelpPane), nullptr);
    EXPECT_EQ(pane(CMainFrame::kImagesPane)->m_pDocument, Doc());
    EXPECT_EQ(pane(CMainFrame::kAdjustmentPane)->m_pDocument, Doc());
    EXPECT_EQ(pane(CMainFrame::kQuickHelpPane)->m_pDocument, nullptr);
    app.reset();
    for (UINT id : {CMainFrame::kImagesPane, CMainFrame::kAdjustmentPane, CMainFrame::kQuickHelpPane})
        CMainFrame::RegisterPaneFactory(id, nullptr);
}

TEST_F(MainFrameRoutingTest, LockLayoutSwitchesPaneOptionsAndCaptions)
{
    Start();
    CDockingPaneManager& panes = Frame()->GetPaneManager();
    // The layout starts locked, and each cmd::kLockLayout toggles it.
    EXPECT_EQ(Frame()->IsLayoutLocked(), 1);
    Frame()->SendMessage(WM_COMMAND, cmd::kLockLayout);
    EXPECT_EQ(Frame()->IsLayoutLocked(), 0);
    // Unlocked, each listed pane has options 1 and the theme shows captions; locked, they have 3
    // and captions go.
    for (UINT id : {253u, 254u, 255u, 259u})
        EXPECT_EQ(panes.FindPane(id)->GetOptions(), 1u) << id;
    EXPECT_TRUE(panes.GetCurrentTheme()->GetShowCaption());
    Frame()->SendMessage(WM_COMMAND, cmd::kLockLayout);
    for (UINT id : {253u, 254u, 255u, 259u})
        EXPECT_EQ(panes.FindPane(id)->GetOptions(), 3u) << id;
    EXPECT_FALSE(panes.GetCurrentTheme()->GetShowCaption());
    // "Quick help" closes and reopens its pane.
    Frame()->SendMessage(WM_COMMAND, cmd::kShowQuickHelpPane);
    EXPECT_TRUE(panes.FindPane(259)->IsClosed());
    Frame()->SendMessage(WM_COMMAND, cmd::kShowQuickHelpPane);
    EXPECT_FALSE(panes.FindPane(259)->IsClosed());
}

TEST_F(MainFrameRoutingTest, CloseKeepsLayoutsAndPlacementEvenWhenTheSaveQuestionIsCancelled)
{
    // Runs once with the preview row sized and once with it hidden, since a hidden row must not
    // overwrite the saved splitter height.
    for (const bool hideRow : {false, true})
    {
        gf::ResetProfileStore();
        // 150 stands as the previously saved height; only a visible row replaces it.
        WriteProfileInt(u"Settings", u"splitter", 150);
        // Cancel answers the save question, so the close stops after the layouts are written.
        Start().saveAnswer = IDCANCEL;
        ShowWindow(Frame()->GetSafeHwnd(), SW_SHOWNORMAL);
        // Placed at 40,30 with size 900 by 700, the saved right and bottom are 940 and 730.
        MoveWindow(Frame()->GetSafeHwnd(), 40, 30, 900, 700, TRUE);
        if (hideRow)
            Frame()->HidePreviewView();
        else
            Frame()->GetSplitter().SetRowInfo(0, 222, 0);
        Frame()->GetSplitter().RecalcLayout();
        // Marked modified so that closing asks the save question.
        Doc()->SetModifiedFlag(TRUE);
        Frame()->SendMessage(WM_CLOSE);
        EXPECT_EQ(app->asked, 1);
        EXPECT_TRUE(IsWindow(Frame()->GetSafeHwnd())) << "the close was cancelled";
        std::vector<BYTE> bytes;
        // Bars, docking layout, splitter and placement are all written before the question, so
        // cancelling keeps them.
        EXPECT_TRUE(gf::GetProfileStore().GetBinary(u"CommandBars", u"Bars", bytes));
        EXPECT_TRUE(gf::GetProfileStore().GetBinary(u"NormalLayout", u"DockingLayout", bytes));
        EXPECT_EQ(GetProfileInt(u"Settings", u"splitter", -1), hideRow ? 150u : 222u);
        EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Status", -1)), SW_SHOWNORMAL);
        EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Left", -10)), 40);
        EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Top", -10)), 30);
        EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Right", -10)), 940);
        EXPECT_EQ(static_cast<int>(GetProfileInt(u"Frame", u"Bottom", -10)), 730);
        // Answered "No": the frame closes and the loop ends.
        app->saveAnswer = IDNO;
        Frame()->SendMessage(WM_CLOSE);
        EXPECT_FALSE(IsWindow(Frame()->GetSafeHwnd()));
        MSG msg;
        EXPECT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
        // The app is reset and the queue drained before the next round resets the profile.
        app.reset();
        Drain();
    }
}

TEST_F(MainFrameRoutingTest, TheEditInsideTabFollowsTheTabValue)
{
    Start();
    CTabBar& tabs = Frame()->GetTabBar();
    Frame()->SetTabValue(1, 0);
    EXPECT_EQ(tabs.GetTabValue(1), 0u);
    Frame()->SetTabValue(1, 1);
    EXPECT_EQ(tabs.GetTabValue(1), 1u);
    // Index 7 is past the two tabs: the call changes nothing and adds no tab.
    Frame()->SetTabValue(7, 0); // no such tab: nothing
    EXPECT_EQ(tabs.GetTabCount(), 2);
}

TEST_F(MainFrameRoutingTest, TheFindTextIsRememberedOnceAtTheTopOfTheHistory)
{
    Start();
    CControlComboBox* combo = Frame()->GetFindCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(Frame()->GetFindText().IsEmpty());
    Frame()->SetFindText(u"Blur");
    EXPECT_EQ(Frame()->GetFindText(), CString(u"Blur"));
    Frame()->SetFindText(u"Curves");
    EXPECT_EQ(Frame()->GetFindText(), CString(u"Curves"));
    ASSERT_EQ(combo->GetCount(), 2);
    // The newest text is at index 0 of the history.
    EXPECT_EQ(combo->GetLBText(0), CString(u"Curves"));
    // Already in the history in another letter case: that entry is selected, nothing added.
    Frame()->SetFindText(u"BLUR");
    EXPECT_EQ(Frame()->GetFindText(), CString(u"BLUR"));
    EXPECT_EQ(combo->GetCount(), 2);
    EXPECT_EQ(combo->GetCurSel(), 1);
}

TEST_F(MainFrameRoutingTest, ResetLayoutGoesBackToTheFirstStartsArrangement)
{
    Start();
    CDockingPaneManager& panes = Frame()->GetPaneManager();
    // The first start records a saved layout.
    EXPECT_EQ(GetProfileInt(u"Settings", u"Layoutsave", 0), 1u);
    Frame()->SendMessage(WM_COMMAND, cmd::kShowQuickHelpPane); // Quick help closed
    ASSERT_TRUE(panes.FindPane(259)->IsClosed());
    // Closing saves the layout with quick help closed.
    Frame()->SendMessage(WM_CLOSE);
    app.reset();
    Drain();
    // The next start keeps the closed pane and does not take a new "Default".
    Start();
    CDockingPaneManager& again = Frame()->GetPaneManager();
    // The second start restores the saved layout, closed pane and all.
    EXPECT_TRUE(again.FindPane(259)->IsClosed());
    Frame()->GetSplitter().SetRowInfo(0, 150, 0);
    // Reset reopens the closed pane and sets the first splitter row to 312, whatever height it
    // had.
    Frame()->SendMessage(WM_COMMAND, cmd::kResetLayout);
    EXPECT_FALSE(again.FindPane(259)->IsClosed());
    int height = 0, minimum = 0;
    Frame()->GetSplitter().GetRowInfo(0, height, minimum);
    EXPECT_EQ(height, 312);
}

TEST_F(MainFrameRoutingTest, AnObjectChosenInTheListsIsAddedByTheWorkspace)
{
    Start();
    CGlowFurnaceDoc* doc = Frame()->GetActiveGlowDocument();
    ASSERT_NE(doc, nullptr);
    // Objects go in through a workspace view, so at least one must exist.
    ASSERT_FALSE(Frame()->WorkspaceViews().empty());
    const int before = doc->m_Flow.GetNodeCount();
    Frame()->AddObject(NODE_GAUSSIANBLUR, CString(), CString(u"Gaussian Blur"));
    EXPECT_EQ(doc->m_Flow.GetNodeCount(), before + 1);
    ASSERT_NE(doc->m_Flow.GetSelectedNode(), nullptr);
    EXPECT_EQ(doc->m_Flow.GetSelectedNode()->m_nType, NODE_GAUSSIANBLUR) << "the new object is selected";
}

TEST_F(MainFrameRoutingTest, AfterASliderDragTheFramesKeysWorkAndDigitsStillTypeIntoTheSlider)
{
    // The adjustment pane is the real CPane2Dlg, given the frame's document as soon as it is made.
    CMainFrame::RegisterPaneFactory(CMainFrame::kAdjustmentPane, [](CMainFrame* frame, UINT) -> CWnd* {
        auto* pane = new CDockPaneWnd<CPane2Dlg>;
        pane->Create(frame);
        pane->SetDocument(frame->GetActiveGlowDocument());
        return pane;
    });
    Start();
    // The file does not exist yet; its appearing is the only sign that Ctrl+S saved.
    const std::string path = dir.Path() + "/keys.flow";
    Doc()->SetPathName(CString::FromUtf8(path), FALSE);
    Frame()->AddObject(NODE_GAUSSIANBLUR, CString(), CString(u"Gaussian Blur"));
    CGraphNode* blur = Doc()->m_Flow.GetSelectedNode();
    ASSERT_NE(blur, nullptr);
    CPane2Dlg* pane = Frame()->AdjustmentPane();
    ASSERT_NE(pane, nullptr);
    CMultiControl& editor = pane->m_wndEditor;
    // A pumped loop lays out the editor, so the row rectangles read below are current.
    gf::testing::PumpProgramLoop();
    // A drag along the first slider, as a hand does it.
    const RECT row = editor.m_rcRow[0];
    // 20 pixels into the first slider row, halfway down it; the drag then moves 40 pixels right.
    const POINT from{row.left + 20, (row.top + row.bottom) / 2};
    const double before = blur->GetParamValue(0);
    gf::testing::MouseDown(editor.m_hWnd, from);
    gf::testing::PumpProgramLoop();
    gf::testing::MouseMove(editor.m_hWnd, POINT{from.x + 40, from.y});
    gf::testing::MouseUp(editor.m_hWnd, POINT{from.x + 40, from.y});
    gf::testing::PumpProgramLoop();
    ASSERT_NE(blur->GetParamValue(0), before) << "the drag moved nothing";
    // The checks below need the editor to keep focus, so that the keys start from the slider.
    ASSERT_EQ(GetFocus(), editor.m_hWnd) << "the slider keeps the keyboard";
    // Ctrl+S saves, though the slider's value box takes every other key.
    ASSERT_FALSE(std::filesystem::exists(path));
    gf::testing::KeyDown(VK_CONTROL);
    gf::testing::PressKey('S');
    gf::testing::KeyUp(VK_CONTROL);
    gf::testing::PumpProgramLoop();
    EXPECT_TRUE(std::filesystem::exists(path)) << "Ctrl+S did not save";
    // A key the frame does not take goes on to the slider: digits type its value.
    gf::testing::PressKey('3');
    gf::testing::PumpProgramLoop();
    EXPECT_EQ(editor.m_nTypingRow, 0);
    EXPECT_DOUBLE_EQ(editor.GetCurrentValue(), 3.0);
    gf::testing::PressKey(VK_RETURN);
    gf::testing::PumpProgramLoop();
    EXPECT_DOUBLE_EQ(blur->GetParamValue(0), 3.0) << "Enter commits the typed value";
    // Simulated key state is cleared so that no held key carries into later tests.
    gf::testing::ResetInput();
    app.reset();
    CMainFrame::RegisterPaneFactory(CMainFrame::kAdjustmentPane, nullptr);
}

namespace
{
// The program's own panes, so that the keys start from their lists and boxes.
class MainFrameKeysTest : public AppFixture
{
protected:
    // App services are installed after AppFixture is set up, giving the frame the program's own
    // panes.
    void SetUp() override
    {
        AppFixture::SetUp();
        gf::app::InstallAppServices();
    }
    // The spied window proc is restored first, while the window may still exist; services are
    // removed only after the fixture has torn down.
    void TearDown() override
    {
        if (m_spied && IsWindow(m_spied))
            SetWindowLongPtr(m_spied, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_next));
        gf::testing::ResetInput();
        AppFixture::TearDown();
        gf::app::RemoveAppServices();
    }
    // The commands that reach the window from now on; spy.swallowed do no more.
    void Spy(HWND wnd)
    {
        m_spied = wnd;
        s_commands.clear();
        s_next = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainFrameKeysTest::SpyProc)));
    }
    // Commands listed in s_swallowed are recorded and answered here, so Open Main Image opens
    // nothing; every other message goes to the saved proc.
    static LRESULT SpyProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COMMAND && std::find(s_swallowed.begin(), s_swallowed.end(), LOWORD(wParam)) !=
                                         s_swallowed.end())
        {
            s_commands.push_back(LOWORD(wParam));
            return 0;
        }
        return CallWindowProc(s_next, h, message, wParam, lParam);
    }
    // Alt is held around the letter, as a hand presses Alt+F.
    static void AltLetter(UINT letter)
    {
        gf::testing::KeyDown(VK_MENU);
        gf::testing::PressKey(letter);
        gf::testing::KeyUp(VK_MENU);
    }
    static void Keys(std::initializer_list<UINT> keys)
    {
        for (UINT vk : keys)
            gf::testing::PressKey(vk);
    }
    // The splitter's row 0 holds the preview and row 1 the workspace.
    CWnd* Preview() { return Frame()->GetSplitter().GetPane(0, 0); }
    CWnd* Workspace() { return Frame()->GetSplitter().GetPane(1, 0); }

    HWND m_spied = nullptr;
    // Static, because SpyProc is a plain window proc with no object; the values persist between
    // tests, so a test that changes s_swallowed sets it back.
    static inline WNDPROC s_next = nullptr;
    static inline std::vector<UINT> s_commands;
    static inline std::vector<UINT> s_swallowed{cmd::kOpenMainImage};
};

struct Holder
{
    const char* name;
    // Looked up on each use from the frame passed in, so it always finds the current window.
    std::function<HWND(CMainFrame*)> window;
};

// Seven places the focus can be: three lists, the slider editor, the Find box's edit and both
// views.
std::vector<Holder> FocusHolders()
{
    return {
        {"the Images pane's processing list", [](CMainFrame* f) { return f->ImagesPane()->m_wndProcessing.m_hWnd; }},
        {"the Images pane's building blocks", [](CMainFrame* f) { return f->ImagesPane()->m_wndBlocks.m_hWnd; }},
        {"the Images pane's user library", [](CMainFrame* f) { return f->ImagesPane()->m_wndLibrary.m_hWnd; }},
        {"the Adjustment pane's editor", [](CMainFrame* f) { return f->AdjustmentPane()->m_wndEditor.m_hWnd; }},
        {"the Find box", [](CMainFrame* f) { return f->GetFindCombo()->GetEditCtrl(); }},
        {"the workspace", [](CMainFrame* f) { return f->GetSplitter().GetPane(1, 0)->GetSafeHwnd(); }},
        {"the preview", [](CMainFrame* f) { return f->GetSplitter().GetPane(0, 0)->GetSafeHwnd(); }},
    };
}
} // namespace

// Each of the seven holders is tried with each of the three openers: 21 runs.
TEST_F(MainFrameKeysTest, TheMenuBarAnswersAltAndF10WhereverTheFocusIs)
{
    Start();
    ASSERT_NE(Frame()->ImagesPane(), nullptr);
    ASSERT_NE(Frame()->AdjustmentPane(), nullptr);
    ASSERT_NE(Frame()->GetFindCombo(), nullptr);
    CMenuBar* bar = Frame()->GetCommandBars()->GetMenuBar();
    // The frame is spied, so the menu's Open Main Image is recorded and not run.
    Spy(Frame()->m_hWnd);
    gf::testing::PumpProgramLoop();
    struct Opener
    {
        const char* name;
        std::function<void()> press;
    };
    // Each opens "&File" with its first item lit, so that Enter runs "Open Main Image".
    const Opener openers[] = {
        {"Alt+F, Enter", [] { AltLetter('F'); Keys({VK_RETURN}); }},
        {"F10, Down, Enter", [] { Keys({VK_F10, VK_DOWN, VK_RETURN}); }},
        {"Alt, Enter, Enter", [] { Keys({VK_MENU, VK_RETURN, VK_RETURN}); }},
    };
    for (const Holder& holder : FocusHolders())
        for (const Opener& keys : openers)
        {
            HWND wnd = holder.window(Frame());
            ASSERT_TRUE(IsWindowVisible(wnd)) << holder.name;
            SetFocus(wnd);
            gf::testing::PumpProgramLoop();
            ASSERT_EQ(GetFocus(), wnd) << holder.name;
            s_commands.clear();
            keys.press();
            gf::testing::PumpProgramLoop();
            EXPECT_EQ(s_commands, std::vector<UINT>{cmd::kOpenMainImage}) << holder.name << ": " << keys.name;
            // After the menu the focus must go back to the control that had it, and the bar must
            // leave keyboard mode.
            EXPECT_EQ(GetFocus(), wnd) << holder.name << ": " << keys.name << ": the focus stays";
            EXPECT_FALSE(bar->IsKeyboardMode()) << holder.name;
        }
    // F10 alone lights the first title, from a pane too; Esc puts it out.
    SetFocus(Frame()->ImagesPane()->m_wndBlocks.m_hWnd);
    Keys({VK_F10});
    gf::testing::PumpProgramLoop();
    EXPECT_TRUE(bar->IsKeyboardMode());
    EXPECT_EQ(bar->GetHotIndex(), 0);
    Keys({VK_ESCAPE});
    gf::testing::PumpProgramLoop();
    EXPECT_FALSE(bar->IsKeyboardMode());
    EXPECT_EQ(GetFocus(), Frame()->ImagesPane()->m_wndBlocks.m_hWnd);
}

TEST_F(MainFrameKeysTest, APanesControlWithTheUnderlinedLetterComesBeforeTheMenu)
{
    Start();
    CPaneDlg* pane = Frame()->ImagesPane();
    ASSERT_NE(pane, nullptr);
    constexpr UINT kFitButton = 4243;
    // A button whose underlined letter is F, the same letter as the File menu.
    HWND button = CreateWindowEx(0, u"Button", u"&Fit", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 40,
                                 20, pane->m_hWnd, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kFitButton)),
                                 nullptr, nullptr);
    ASSERT_NE(button, nullptr);
    // The button's command is swallowed too, so its press is recorded.
    s_swallowed = {cmd::kOpenMainImage, kFitButton};
    Spy(pane->m_hWnd);
    HWND list = pane->m_wndBlocks.m_hWnd;
    SetFocus(list);
    // The button takes Alt+F; the Escape would close the menu had it opened.
    AltLetter('F');
    Keys({VK_ESCAPE});
    gf::testing::PumpProgramLoop();
    EXPECT_EQ(s_commands, std::vector<UINT>{kFitButton}) << "the pane's button takes Alt+F";
    EXPECT_FALSE(Frame()->GetCommandBars()->GetMenuBar()->IsKeyboardMode());
    // Without it the menu does.
    DestroyWindow(button);
    // The pane's proc is put back by hand, because Spy below overwrites s_next and m_spied.
    SetWindowLongPtr(pane->m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_next));
    Spy(Frame()->m_hWnd);
    SetFocus(list);
    AltLetter('F');
    Keys({VK_RETURN});
    gf::testing::PumpProgramLoop();
    EXPECT_EQ(s_commands, std::vector<UINT>{cmd::kOpenMainImage});
    // The default is set back, because the static list outlives this test.
    s_swallowed = {cmd::kOpenMainImage};
}

TEST_F(MainFrameKeysTest, F6MovesBetweenTheViewsAndBackToTheLastOneFromAnywhereElse)
{
    Start();
    ASSERT_NE(Frame()->ImagesPane(), nullptr);
    ASSERT_NE(Frame()->GetFindCombo(), nullptr);
    gf::testing::PumpProgramLoop();
    HWND preview = Preview()->GetSafeHwnd();
    HWND workspace = Workspace()->GetSafeHwnd();
    // 2 last views × 7 holders × 2 shift states: 28 runs.
    for (HWND last : {workspace, preview})
        for (const Holder& holder : FocusHolders())
            for (UINT shift : {0u, static_cast<UINT>(VK_SHIFT)})
            {
                const std::string what =
                    std::string(holder.name) + (shift ? ": Shift+F6" : ": F6") +
                    (last == workspace ? " after the workspace" : " after the preview");
                // Focusing a view first makes it the view last used.
                SetFocus(last);
                gf::testing::PumpProgramLoop();
                HWND wnd = holder.window(Frame());
                SetFocus(wnd);
                gf::testing::PumpProgramLoop();
                ASSERT_EQ(GetFocus(), wnd) << what;
                if (shift)
                    gf::testing::KeyDown(shift);
                gf::testing::PressKey(VK_F6);
                if (shift)
                    gf::testing::KeyUp(shift);
                gf::testing::PumpProgramLoop();
                // From a view to the other one; from anywhere else back to the view last used.
                HWND expected = wnd == workspace ? preview : wnd == preview ? workspace : last;
                EXPECT_EQ(GetFocus(), expected) << what;
                EXPECT_EQ(Frame()->GetActiveView()->GetSafeHwnd(), expected) << what;
            }
    // With the preview row hidden the workspace is the only view: F6 keeps it there.
    Frame()->HidePreviewView();
    SetFocus(workspace);
    gf::testing::PressKey(VK_F6);
    gf::testing::PumpProgramLoop();
    EXPECT_EQ(GetFocus(), workspace);
    // The preview row is shown again for the tests that follow.
    Frame()->ShowAllViews();
}

TEST_F(MainFrameKeysTest, EscapeInTheFindBoxGoesBackToTheWorkspaceAndTypingStaysInIt)
{
    Start();
    CControlComboBox* find = Frame()->GetFindCombo();
    ASSERT_NE(find, nullptr);
    HWND edit = find->GetEditCtrl();
    ASSERT_NE(edit, nullptr);
    // Escape ends in the workspace even when the preview was the view last used.
    for (CWnd* last : {Workspace(), Preview()})
    {
        SetFocus(last->GetSafeHwnd());
        gf::testing::PumpProgramLoop();
        SetFocus(edit);
        find->SetEditText(u"");
        // Letters, and "-" and "=" (the zoom accelerators), type into the box.
        Keys({'B', 'L', VK_OEM_MINUS, VK_OEM_PLUS});
        gf::testing::PumpProgramLoop();
        EXPECT_EQ(find->GetEditText(), CString(u"bl-="));
        EXPECT_EQ(GetFocus(), edit);
        Keys({VK_ESCAPE});
        gf::testing::PumpProgramLoop();
        EXPECT_EQ(GetFocus(), Workspace()->GetSafeHwnd()) << "Escape leaves the box for the workspace";
        EXPECT_EQ(Frame()->GetActiveView(), Workspace());
    }
    // Escape elsewhere is not the box's.
    SetFocus(Preview()->GetSafeHwnd());
    Keys({VK_ESCAPE});
    gf::testing::PumpProgramLoop();
    EXPECT_EQ(GetFocus(), Preview()->GetSafeHwnd());
}
