// The workspace view's keys, Find Next and its pointer animation, the command
// states and the context menu.

#include "WorkspaceViewTest.h"

#include "resources/CommandIds.h"

namespace workspace_view_test
{
namespace
{
// A check or enable state as an update handler leaves it.
struct StateProbe : CCmdUI
{
    // Each override records the state it is given; -1 in either field means the update handler
    // never called that method, so "not touched" is told apart from an explicit 0.
    void Enable(BOOL on = TRUE) override { enabled = on; }
    void SetCheck(int check = 1) override { checked = check; }
    int enabled = -1, checked = -1;
};

TEST_F(WorkspaceView, CommandStatesFollowTheView)
{
    // A fresh probe per command, sent through OnCmdMsg with CN_UPDATE_COMMAND_UI as the framework
    // routes an update handler, and returned by value so each check reads one command's state
    // alone.
    auto state = [&](UINT id)
    {
        StateProbe probe;
        probe.m_nID = id;
        view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe);
        return probe;
    };
    // In Hand mode only the Hand tool is checked; the other two mode commands report 0, not -1, so
    // their handlers do run.
    view.m_nMode = CImageConnectionView::kModeHand;
    EXPECT_EQ(state(cmd::kHandTool).checked, 1);
    EXPECT_EQ(state(cmd::kNormalMode).checked, 0);
    EXPECT_EQ(state(cmd::kTearMode).checked, 0);
    view.m_nMode = CImageConnectionView::kModeTear;
    EXPECT_EQ(state(cmd::kTearMode).checked, 1);
    // With the fixture's defaults the white background shows unchecked and auto bump checked.
    EXPECT_EQ(state(cmd::kWhiteBackground).checked, 0);
    EXPECT_EQ(state(cmd::kAutoBump).checked, 1);
    EXPECT_EQ(state(cmd::kFindObjectBox).enabled, 1);
    // Show Inside Group is enabled only while a current group is set and is not already the open
    // one: current 0 gives 0, current 3 with open 0 gives 1, and current 3 with open 3 gives 0
    // again.
    EXPECT_EQ(state(cmd::kShowInsideGroup).enabled, 0);
    doc.m_Flow.m_nCurrentGroup = 3;
    EXPECT_EQ(state(cmd::kShowInsideGroup).enabled, 1);
    doc.m_Flow.m_nOpenGroup = 3;
    EXPECT_EQ(state(cmd::kShowInsideGroup).enabled, 0);
}

TEST_F(WorkspaceView, F3RunsFindNext)
{
    CGraphNode* a = AddPlain(doc.m_Flow, u"Soft Glow", u"", 500, 400);
    // F3 uses the frame's find text, and the lower-case "soft" still finds "Soft Glow".
    frame.findText = u"soft";
    Key(VK_F3);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
}

TEST_F(WorkspaceView, TheFindBoxRunsFindNextOnEnter)
{
    CGraphNode* a = AddPlain(doc.m_Flow, u"Soft Glow", u"", 500, 400);
    frame.findText = u"glow";
    // The notification is built as the command bar sends it when Enter is pressed in the combo
    // box; the view gets it through OnCmdMsg with the code packed as MAKELONG(CBN_XTP_EXECUTE,
    // WM_NOTIFY), and a result of 1 marks it handled.
    CBarControl combo(cmd::kFindObjectBox, xtpControlComboBox);
    NMBARCONTROL info{};
    info.hdr.hwndFrom = frame.m_hWnd;
    info.hdr.idFrom = cmd::kFindObjectBox;
    info.hdr.code = CBN_XTP_EXECUTE;
    info.control = &combo;
    LRESULT result = 0;
    GfNotifyInfo notify{&info.hdr, &result};
    EXPECT_TRUE(view.OnCmdMsg(cmd::kFindObjectBox, MAKELONG(CBN_XTP_EXECUTE, WM_NOTIFY), &notify));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
}

// --- Keys ---

TEST_F(WorkspaceView, SpaceHoldsHandModeAndReleasingItAlwaysGivesNormal)
{
    // Starting in Tear mode rather than Normal shows that releasing Space does not restore the
    // earlier mode; it always leaves Normal.
    view.m_nMode = CImageConnectionView::kModeTear;
    view.SetFocus();
    gf::testing::KeyDown(VK_SPACE);
    Pump();
    EXPECT_EQ(view.m_nMode, CImageConnectionView::kModeHand);
    gf::testing::KeyUp(VK_SPACE);
    Pump();
    EXPECT_EQ(view.m_nMode, CImageConnectionView::kModeNormal);
}

TEST_F(WorkspaceView, ArrowsMoveTheSelectionWithinTheMargins)
{
    CGraphNode* node = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    // A plain arrow moves 2 pixels and Shift plus an arrow moves 10, with x kept within 10..2890
    // and y within 10..1940: Shift-Left from 15 stops at 10 rather than 5, and Up from 11 stops at
    // 10 rather than 9.
    const struct
    {
        UINT key;
        bool shift;
        int startX, startY, x, y;
    } cases[] = {
        {VK_LEFT, false, 500, 400, 498, 400}, {VK_RIGHT, false, 500, 400, 502, 400},
        {VK_UP, false, 500, 400, 500, 398},   {VK_DOWN, false, 500, 400, 500, 402},
        {VK_LEFT, true, 500, 400, 490, 400},  {VK_DOWN, true, 500, 400, 500, 410},
        {VK_LEFT, true, 15, 400, 10, 400},    {VK_RIGHT, true, 2885, 400, 2890, 400},
        {VK_UP, false, 500, 11, 500, 10},     {VK_DOWN, true, 500, 1935, 500, 1940},
    };
    for (const auto& c : cases)
    {
        doc.m_Flow.m_nSelectedID = node->m_nID;
        node->m_nX = c.startX;
        node->m_nY = c.startY;
        view.SetFocus();
        if (c.shift)
            gf::testing::KeyDown(VK_SHIFT);
        gf::testing::KeyDown(c.key);
        Pump();
        gf::testing::KeyUp(c.key);
        if (c.shift)
            gf::testing::KeyUp(VK_SHIFT);
        Pump();
        EXPECT_EQ(node->m_nX, c.x) << c.key << " shift " << c.shift;
        EXPECT_EQ(node->m_nY, c.y) << c.key << " shift " << c.shift;
    }
    // Nudging with the arrows adds no undo steps, however many moves were made.
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(WorkspaceView, ArrowsWithNothingSelectedChangeNothingAndPassTheKeyOn)
{
    CGraphNode* node = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    // Both the selection and the current group are cleared, so the view has nothing to move and
    // PreTranslateMessage returns FALSE to let the key go on.
    doc.m_Flow.m_nSelectedID = 0;
    doc.m_Flow.m_nCurrentGroup = 0;
    MSG msg{};
    msg.hwnd = view.m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_LEFT;
    EXPECT_FALSE(view.PreTranslateMessage(&msg));
    EXPECT_EQ(node->m_nX, 500);
    EXPECT_EQ(node->m_nY, 400);
}

TEST_F(WorkspaceView, DeleteTakesTheSelectionWithOneUndoStep)
{
    CGraphNode* node = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    doc.m_Flow.m_nSelectedID = node->m_nID;
    // The hook answers Yes to any confirmation box, so the delete goes ahead without a real
    // dialog.
    SetMessageBoxHook([](const CString&, UINT) { return IDYES; });
    Key(VK_DELETE);
    EXPECT_EQ(doc.m_Flow.FindNode(node->m_nID), nullptr);
    EXPECT_EQ(UndoSteps(), 1);
    // After the delete the selection falls back to the Output object, which Backspace then cannot
    // remove.
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, doc.m_Flow.m_nOutputID);
    // Nothing deletable left selected (the Output): no new undo step.
    Key(VK_BACK);
    EXPECT_EQ(UndoSteps(), 1);
}

// --- Find Next ---

TEST_F(WorkspaceView, FindNextWithAnEmptyTextWalksTheObjectsAndWraps)
{
    AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    const int count = doc.m_Flow.GetNodeCount();
    // The fixture's flow plus Blur make three objects; with an empty text each call selects the
    // next object in m_Nodes order, and the fourth call wraps back to the first.
    ASSERT_EQ(count, 3);
    std::vector<int> seen;
    for (int i = 0; i < count + 1; ++i)
    {
        view.FindNext();
        seen.push_back(doc.m_Flow.m_nSelectedID);
    }
    const std::vector<int> expected = {doc.m_Flow.m_Nodes[0]->m_nID, doc.m_Flow.m_Nodes[1]->m_nID,
                                       doc.m_Flow.m_Nodes[2]->m_nID, doc.m_Flow.m_Nodes[0]->m_nID};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(doc.m_Flow.ShowPointer(), 1);
    // The recorded call shows the panel search text set to empty.
    EXPECT_TRUE(frame.Called("SetPanelSearchText ,1"));
}

TEST_F(WorkspaceView, FindNextMatchesNamesAndTagsInAnyCaseAndWraps)
{
    CGraphNode* a = AddPlain(doc.m_Flow, u"Soft Glow", u"", 500, 400);
    CGraphNode* b = AddPlain(doc.m_Flow, u"Sharpen", u"detail, GLOW", 700, 400);
    // Mixed case matches a's name and b's tags alike; the third call wraps back to a.
    frame.findText = u"gLoW";
    view.FindNext();
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
    view.FindNext();
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, b->m_nID);
    view.FindNext();
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
}

TEST_F(WorkspaceView, FindNextWithoutAMatchKeepsTheSelection)
{
    CGraphNode* a = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    doc.m_Flow.m_nSelectedID = a->m_nID;
    // A nonzero search position shows that a search with no match resets it to 0 while the
    // selection stays.
    view.m_nSearchPos = 2;
    frame.findText = u"nothing like it";
    view.FindNext();
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
    EXPECT_EQ(view.m_nSearchPos, 0);
}

TEST_F(WorkspaceView, CtrlFindNextSearchesForTheSelectedName)
{
    CGraphNode* a = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    doc.m_Flow.m_nSelectedID = a->m_nID;
    view.SetFocus();
    // With Ctrl held, FindNext takes the selected object's name as the find text and hands it to
    // the frame; the only match is the selected object itself.
    gf::testing::KeyDown(VK_CONTROL);
    Pump();
    view.FindNext();
    gf::testing::KeyUp(VK_CONTROL);
    EXPECT_TRUE(frame.Called("SetFindText Blur"));
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
}

TEST_F(WorkspaceView, ThePointerShrinksInEightTicksUnderTheTestClock)
{
    CGraphNode* far = AddPlain(doc.m_Flow, u"Far", u"", 2500, 1500);
    frame.findText = u"far";
    view.FindNext();
    // The pointer animation starts at 100.
    EXPECT_EQ(doc.m_Flow.m_nPointerAnim, 100);
    // Centred on the object it was out of sight.
    EXPECT_EQ(view.GetScrollX(), std::min(2550 - kWidth / 2, 3000 - (kWidth - 12)));
    EXPECT_EQ(view.GetScrollY(), 1525 - kHeight / 2);
    (void)far;
    std::vector<int> steps;
    int last = doc.m_Flow.m_nPointerAnim;
    // Nothing changes at 99 ms; the first step comes at 100 ms, and later ones every 60 ms.
    gf::testing::AdvanceClock(clock, 99);
    EXPECT_EQ(doc.m_Flow.m_nPointerAnim, 100);
    gf::testing::AdvanceClock(clock, 1);
    steps.push_back(last - doc.m_Flow.m_nPointerAnim);
    last = doc.m_Flow.m_nPointerAnim;
    for (int i = 0; i < 9; ++i)
    {
        gf::testing::AdvanceClock(clock, 60);
        if (doc.m_Flow.m_nPointerAnim != last)
            steps.push_back(last - doc.m_Flow.m_nPointerAnim);
        last = doc.m_Flow.m_nPointerAnim;
    }
    // The value runs 100, 67, 45, 30, 20, 14, 9, 4, -1; once it drops below zero the remaining 60
    // ms ticks change nothing, so nine ticks give only seven more steps.
    EXPECT_EQ(steps, (std::vector<int>{33, 22, 15, 10, 6, 5, 5, 5}));
    EXPECT_LT(doc.m_Flow.m_nPointerAnim, 0);
}

TEST_F(WorkspaceView, TheDocumentReachesTheViewThroughItsWorkspaceInterface)
{
    CGraphNode* far = AddPlain(doc.m_Flow, u"Far", u"", 2000, 1500);
    // The document's request centres 2050,1525 and restarts the pointer at 100; a second request
    // for an object already in sight leaves the scroll as it is.
    doc.SelectAndShowObject(far->m_nID);
    EXPECT_EQ(view.GetScrollX(), 2050 - kWidth / 2);
    EXPECT_EQ(view.GetScrollY(), 1525 - kHeight / 2);
    EXPECT_EQ(doc.m_Flow.m_nPointerAnim, 100);
    // An object already in sight is not centred again.
    doc.SelectAndShowObject(far->m_nID);
    EXPECT_EQ(view.GetScrollX(), 2050 - kWidth / 2);
}

TEST_F(WorkspaceView, TheRefreshTimerFiresOnceAfterTwoHundredMs)
{
    AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    doc.m_Flow.m_nSelectedID = 3;
    docFrame.calls.clear();
    // The timer is one-shot: at 199 ms nothing has happened, at 200 ms the document frame gets one
    // "Panels 0", and a further second adds no call.
    view.StartRefreshTimer();
    gf::testing::AdvanceClock(clock, 199);
    EXPECT_TRUE(docFrame.calls.empty());
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_EQ(docFrame.calls, (std::vector<std::string>{"Panels 0"}));
    gf::testing::AdvanceClock(clock, 1000);
    EXPECT_EQ(docFrame.calls.size(), 1u);
}

TEST_F(WorkspaceView, ThePreviewTheFlowDroppedRunsWhenTheRefreshTimerFires)
{
    doc.m_MainImage.Create(8, 6);
    doc.SetPreviewRegion(0, 0, 8, 6, 1.0);
    // Waiting for the worker thread to end lets the run finish on its own, so the flow counts as
    // unchanged and no preview is owed.
    doc.ProcessPreview();
    // The run ends by itself: the quiet time starts then, and the flow counts as unchanged.
    while (doc.m_Flow.m_hThread.load())
        WaitForThreadEnd(&doc.m_Flow.m_hThread, 1000);
    ASSERT_FALSE(doc.m_Flow.IsChanged());
    ASSERT_FALSE(doc.IsPreviewOwed());
    docFrame.calls.clear();

    gf::testing::AdvanceClock(clock, 10);
    // A second request 10 ms after the run falls inside the quiet time and is dropped but kept as
    // owed.
    doc.ProcessPreview();
    EXPECT_TRUE(doc.IsPreviewOwed()) << "too soon after the run: dropped";
    // The refresh fires exactly kRunDebounceMs after the dropped request, not after the end of the
    // run, and then makes the owed request again.
    gf::testing::AdvanceClock(clock, CGraphMaster::kRunDebounceMs - 1);
    EXPECT_TRUE(docFrame.calls.empty());
    EXPECT_TRUE(doc.IsPreviewOwed());
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_EQ(docFrame.calls, (std::vector<std::string>{"Panels 0"}));
    EXPECT_FALSE(doc.IsPreviewOwed()) << "the timer made the request again, and the flow took it";
    // Stops the run that the timer's request started.
    doc.m_Flow.Stop();
}

// --- Menus and commands ---

TEST_F(WorkspaceView, TheContextMenuFollowsTheState)
{
    // The menus are 290 by default, 293 with a group open, 308 while a mask editor is open and 309
    // while the crop window is open, with the crop window taking precedence over the mask editor.
    EXPECT_EQ(view.ContextMenuId(), 290u);
    doc.m_Flow.m_nOpenGroup = 4;
    EXPECT_EQ(view.ContextMenuId(), 293u);
    CWnd editor;
    ASSERT_TRUE(editor.Create(nullptr, u"", WS_CHILD, RECT{0, 0, 10, 10}, &view, 2));
    doc.m_pMaskEditor = &editor;
    EXPECT_EQ(view.ContextMenuId(), 308u);
    view.m_pCropWindow = &editor;
    EXPECT_EQ(view.ContextMenuId(), 309u);
    view.m_pCropWindow = nullptr;
    editor.DestroyWindow();
    // A mask editor that is no longer a window counts as closed.
    EXPECT_EQ(view.ContextMenuId(), 293u);
    doc.m_pMaskEditor = nullptr;
}

TEST_F(WorkspaceView, TheKeyboardMenuOpensNearTheClientCorner)
{
    POINT corner{0, 0};
    ::ClientToScreen(view.m_hWnd, &corner);
    // The point (-1,-1) marks a menu opened from the keyboard, which goes 5 pixels inside the
    // client corner in screen coordinates; any other point is used as given.
    const POINT at = CImageConnectionView::ContextMenuPoint(POINT{-1, -1}, &view);
    EXPECT_EQ(at.x, corner.x + 5);
    EXPECT_EQ(at.y, corner.y + 5);
    const POINT given = CImageConnectionView::ContextMenuPoint(POINT{40, 50}, &view);
    EXPECT_EQ(given.x, 40);
    EXPECT_EQ(given.y, 50);
}

TEST_F(WorkspaceView, TheKeyboardMenuIsTrackedAtTheClientCorner)
{
    // The message is queued before the menu's modal loop starts, so it is handled inside that
    // loop; no command is chosen, and ShowContextMenu returns 0.
    frame.PostMessage(RecordingFrame::kCloseMenu);
    POINT corner{0, 0};
    ::ClientToScreen(view.m_hWnd, &corner);
    EXPECT_EQ(view.ShowContextMenu(290, POINT{-1, -1}, &view, TRUE), 0u);
    ASSERT_TRUE(frame.menuSeen);
    EXPECT_EQ(frame.menuRect.left, corner.x + 5);
    EXPECT_EQ(frame.menuRect.top, corner.y + 5);
}

TEST_F(WorkspaceView, ModeCommandsAndTheirChecks)
{
    const struct
    {
        UINT command;
        int mode;
    } cases[] = {{cmd::kHandTool, CImageConnectionView::kModeHand},
                 {cmd::kTearMode, CImageConnectionView::kModeTear},
                 {cmd::kNormalMode, CImageConnectionView::kModeNormal}};
    for (const auto& c : cases)
    {
        // Each mode command sets m_nMode directly, whatever mode was set before.
        view.SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(view.m_nMode, c.mode) << c.command;
    }
    view.SendMessage(WM_COMMAND, cmd::kWhiteBackground, 0);
    EXPECT_EQ(view.m_bWhiteBackground, 1);
    // The white background command turns the background on and leaves auto bump as it was.
    EXPECT_EQ(view.m_bAutoBump, 1);
}

TEST_F(WorkspaceView, ClearSearchEmptiesTheBoxAndHidesThePointer)
{
    frame.findText = u"blur";
    doc.m_Flow.ShowPointer() = 1;
    view.m_nSearchPos = 2;
    // Clearing the search empties the box and hides the pointer but leaves m_nSearchPos at 2.
    view.SendMessage(WM_COMMAND, cmd::kClearSearch, 0);
    EXPECT_TRUE(frame.findText.IsEmpty());
    EXPECT_TRUE(frame.Called("SetPanelSearchText ,1"));
    EXPECT_EQ(doc.m_Flow.ShowPointer(), 0);
    EXPECT_EQ(view.m_nSearchPos, 2);
}
} // namespace
} // namespace workspace_view_test
