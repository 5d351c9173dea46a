// The workspace view driven through the window layer: scrolling, the wheel,
// keys, Find Next and its pointer animation, drops, menus, editors over the
// view, requests from objects and the drawing.

#include "NullDocFrame.h"
#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "flow/WorkspaceServices.h"
#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap8.h"
#include "objects/compose/sources/CropEditing.h"
#include "objects/compose/sources/GraphInput.h"
#include "objects/compose/compositing/GraphMask.h"
#include "objects/compose/sources/SourceHosts.h"
#include "platform/base/Time.h"
#include "platform/files/Paths.h"
#include "platform/gdi/Gdi.h"
#include "platform/toolkit/ControlComboBox.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "resources/Menus.h"
#include "tests/flow/PlainSurface.h"
#include "tests/support/TempDir.h"
#include "views/ImageConnectionView.h"
#include "views/ViewFrame.h"
#include "views/WorkspaceSurface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace
{
// Converts a CString to UTF-8 so expectations compare plain std::string values and print readably
// when they fail.
std::string Utf8(const CString& s)
{
    return s.ToUtf8();
}

// The main frame as the view sees it: its forwarders, recorded.
class RecordingFrame : public CFrameWnd, public IViewFrame
{
public:
    // Each forwarder appends its name and arguments to calls as "Name arg,arg", the exact form
    // Called matches against.
    CString GetFindText() override
    {
        calls.push_back("GetFindText");
        // Returns whatever the test stored, so a test sets findText before it drives a search.
        return findText;
    }
    void SetFindText(const CString& text) override
    {
        findText = text;
        calls.push_back("SetFindText " + Utf8(text));
    }
    void SetPanelSearchText(const CString& text, int flag) override
    {
        calls.push_back("SetPanelSearchText " + Utf8(text) + "," + std::to_string(flag));
    }
    void SetTabValue(int tab, int value) override
    {
        calls.push_back("SetTabValue " + std::to_string(tab) + "," + std::to_string(value));
    }
    void SelectTab(int tab) override { calls.push_back("SelectTab " + std::to_string(tab)); }
    void HidePreviewView() override { calls.push_back("HidePreviewView"); }
    void ShowAllViews() override { calls.push_back("ShowAllViews"); }
    void ImportComponent(const CString& path) override { calls.push_back("ImportComponent " + Utf8(path)); }

    // A linear search for one exact recorded string; the order and number of calls are ignored.
    bool Called(const std::string& call) const
    {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    }
    // Posted before a menu is tracked: notes where the menu shows, then ends it.
    static constexpr UINT kCloseMenu = WM_APP + 7;
    // The message is posted before the menu is tracked, so it is dispatched from inside the menu's
    // own modal loop while the popup window exists.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kCloseMenu)
            return CFrameWnd::WindowProc(message, wParam, lParam);
        // TrackedMenuWindow(0) gives the open popup's window, if any; its screen rect is what the
        // menu test checks, and EndMenu then lets the tracking call return.
        if (HWND menu = gf::ui::TrackedMenuWindow(0))
        {
            menuSeen = true;
            ::GetWindowRect(menu, &menuRect);
        }
        ::EndMenu();
        return 0;
    }

    CString findText;
    std::vector<std::string> calls;
    // menuSeen stays false when no popup was open as the message arrived.
    bool menuSeen = false;
    RECT menuRect{};
};

// The document's frame: the status bar and the panels.
struct RecordingDocFrame : NullDocFrame
{
    void SetDocument(CGlowFurnaceDoc*) override { calls.push_back("SetDocument"); }
    // Only pane 0 is kept; text for other panes is dropped.
    void SetStatusText(int pane, const CString& text) override
    {
        if (pane == 0)
            status = text;
    }
    // Records the panel flag as "Panels n", the form the refresh timer tests look for.
    void ShowObjectParameters(CGraphNode*, int flag) override
    {
        calls.push_back("Panels " + std::to_string(flag));
    }
    CString status;
    std::vector<std::string> calls;
};

// A document shell whose save question counts each call in asked and answers with answer, IDNO by
// default; every other prompt cancels or returns FALSE.
struct RecordingShell : IDocShell
{
    int AskSaveChanges(const CString&, BOOL&) override
    {
        ++asked;
        // Setting answer to IDCANCEL makes a replacing drop stop before any change.
        return answer;
    }
    BOOL PromptSaveFileName(const CString&, const CString&, const CString&, const CString&, const CString&,
                            CString&) override
    {
        return FALSE;
    }
    int AskEmbeddedFlow(const CString&, BOOL&) override { return IDCANCEL; }
    BOOL PromptExportFileName(const CString&, const CString&, const CString&, const CString&, const CString&, int&,
                              CString&) override
    {
        return FALSE;
    }
    void ShowSettings() override {}
    int CheckMissingImages(const CStringArray&, const CUIntArray&, CStringArray&, CStringArray&) override
    {
        return IDCANCEL;
    }
    void OpenManual() override {}
    int asked = 0;
    int answer = IDNO;
};

// A plain object of the flow with a name and search tags.
CGraphNode* AddPlain(CGraphMaster& flow, LPCTSTR name, LPCTSTR tags, int x, int y)
{
    // Each object is 100 by 50 with a fresh id from ++m_nNextID, so ids do not repeat within a
    // flow.
    auto* node = new CGraphNode(name, u"", u"");
    node->m_strTags = tags;
    node->SetType(NODE_GAUSSIANBLUR);
    node->m_pMaster = &flow;
    node->m_nID = ++flow.m_nNextID;
    node->m_nX = x;
    node->m_nY = y;
    node->m_nWidth = 100;
    node->m_nHeight = 50;
    // The object is added to the flow, and the test compares against it through the returned
    // pointer.
    flow.AddNode(node);
    return node;
}

class WorkspaceView : public ::testing::Test
{
protected:
    // Resources and control classes are installed before any window is made, and the input state
    // is reset so no key held by an earlier test stays down.
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        gf::testing::ResetInput();
        // The document is wired to the recording frame and shell before NewFlow gives it its
        // starting objects: two, the Output among them, as the counting tests show.
        doc.SetFrame(&docFrame);
        doc.SetShell(&shell);
        doc.m_Flow.NewFlow();
        // The frame is a 1000 by 800 popup and the view its 800 by 600 child at the origin, so a
        // frame point and a view client point coincide.
        ASSERT_TRUE(
            frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 800}, nullptr, 0));
        // The view joins the document before its window exists; OnInitialUpdate then sets it up
        // and the pump delivers whatever it queued.
        doc.AddView(&view);
        ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, &frame, 1));
        view.OnInitialUpdate();
        Pump();
    }
    void TearDown() override
    {
        // The view goes before its parent frame, and the message box hook is cleared so one test's
        // answer does not carry into the next.
        view.DestroyWindow();
        frame.DestroyWindow();
        SetMessageBoxHook({});
    }
    // The program's loop: each message is offered for pre-translation first.
    static void Pump()
    {
        MSG msg;
        // At most 10000 messages are handled per call, so a handler that keeps posting cannot
        // stall the test; the loop ends as soon as the queue is empty.
        for (int n = 0; n < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
        {
            // A message claimed during pre-translation is neither translated nor dispatched, as in
            // the program's loop; this is how keys such as F3 reach the view.
            if (!CWnd::WalkPreTranslateTree(nullptr, &msg))
            {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }
    // Focus goes to the view first so the key's messages are addressed to it; pumping after each
    // half delivers the down and up separately.
    void Key(UINT vk)
    {
        view.SetFocus();
        gf::testing::KeyDown(vk);
        Pump();
        gf::testing::KeyUp(vk);
        Pump();
    }
    // Puts the pointer over a workspace point (the view unscrolled).
    void PointAt(int x, int y) { gf::testing::MouseMove(view.m_hWnd, POINT{x, y}); }
    // Counts the flow's undo list, so tests can tell how many checkpoints an action took.
    int UndoSteps() const { return static_cast<int>(doc.m_Flow.m_UndoList.GetCount()); }

    // The view's size in pixels; the scroll bars take 13 of each.
    static constexpr int kWidth = 800, kHeight = 600;
    // The manual clock moves only when a test advances it; scopedClock is declared after it, so
    // clock exists before it is installed and timers fire only through AdvanceClock.
    gf::ManualClock clock;
    gf::ScopedClock scopedClock{clock};
    // docFrame and shell are declared before doc, so they are destroyed after the document that
    // points at them.
    RecordingDocFrame docFrame;
    RecordingShell shell;
    CGlowFurnaceDoc doc;
    // frame is declared before view, matching the parent-before-child order of creation in SetUp.
    RecordingFrame frame;
    CImageConnectionView view;
};

// --- Scrolling ---

TEST_F(WorkspaceView, RangesLeaveRoomForTheBarsAndClampThePosition)
{
    // Both values start at -1 so an unfilled result cannot pass by chance.
    int min = -1, max = -1;
    view.m_wndHScroll.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min),
                                  reinterpret_cast<LPARAM>(&max));
    EXPECT_EQ(min, 0);
    // Horizontal maximum: 3000 - (800 - 12) = 2212.
    EXPECT_EQ(max, 3000 - (kWidth - 12));
    view.m_wndVScroll.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min),
                                  reinterpret_cast<LPARAM>(&max));
    // Vertical maximum: 2000 - (600 - 12) = 1412.
    EXPECT_EQ(max, 2000 - (kHeight - 12));
    // x 5000 clamps to 2212 and y -20 to 0; the bar thumb takes the clamped x.
    view.ScrollTo(5000, -20, TRUE);
    EXPECT_EQ(view.GetScrollX(), 3000 - (kWidth - 12));
    EXPECT_EQ(view.GetScrollY(), 0);
    EXPECT_EQ(view.m_wndHScroll.SendMessage(SBM_GETPOS), 3000 - (kWidth - 12));
}

TEST_F(WorkspaceView, AClientBiggerThanTheWorkspaceDoesNotScroll)
{
    // With 3000 by 2000 left beside the bars, the whole workspace fits and nothing can scroll.
    view.MoveWindow(0, 0, 3012, 2012);
    Pump();
    // The request is clamped to (0,0) because both ranges are empty.
    view.ScrollTo(400, 300, TRUE);
    EXPECT_EQ(view.GetScrollX(), 0);
    EXPECT_EQ(view.GetScrollY(), 0);
    int min = -1, max = -1;
    view.m_wndHScroll.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min),
                                  reinterpret_cast<LPARAM>(&max));
    EXPECT_EQ(max, 0);
    view.m_wndVScroll.SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min),
                                  reinterpret_cast<LPARAM>(&max));
    EXPECT_EQ(max, 0);
}

TEST_F(WorkspaceView, TheBarsLieAlongTheRightAndBottomEdges)
{
    RECT v, h, self;
    view.GetWindowRect(&self);
    view.m_wndVScroll.GetWindowRect(&v);
    view.m_wndHScroll.GetWindowRect(&h);
    // The bars are 13 thick; the vertical one ends 13 above the bottom, where the full-width
    // horizontal bar begins.
    EXPECT_EQ(v.right - v.left, 13);
    EXPECT_EQ(v.bottom - v.top, kHeight - 13);
    EXPECT_EQ(h.bottom - h.top, 13);
    EXPECT_EQ(h.right - h.left, kWidth);
    EXPECT_EQ(h.top - self.top, kHeight - 13);
}

TEST_F(WorkspaceView, TheWheelOverEmptySpaceMovesFiftyWhateverTheDelta)
{
    view.ScrollTo(200, 500, TRUE);
    view.SetFocus();
    const struct
    {
        int delta, y;
    } turns[] = {{-120, 550}, {-480, 600}, {120, 550}, {480, 500}, {-240, 550}};
    for (const auto& t : turns)
    {
        gf::testing::Wheel(view.m_hWnd, POINT{400, 300}, t.delta);
        Pump();
        EXPECT_EQ(view.GetScrollY(), t.y) << "delta " << t.delta;
        EXPECT_EQ(view.GetScrollX(), 200) << "delta " << t.delta;
    }
    EXPECT_EQ(view.m_wndVScroll.SendMessage(SBM_GETPOS), 550);
    // At y 0 an upward turn cannot go further.
    view.ScrollTo(0, 0, TRUE);
    gf::testing::Wheel(view.m_hWnd, POINT{400, 300}, 120);
    Pump();
    EXPECT_EQ(view.GetScrollY(), 0);
}

TEST_F(WorkspaceView, HandModePansByTheDragAndTheButtonEndsIt)
{
    // Dragging by (-50,-30) in hand mode scrolls by (+50,+30): from 300 to 350 and 330.
    view.ScrollTo(300, 300, TRUE);
    view.m_nMode = CImageConnectionView::kModeHand;
    gf::testing::MouseDown(view.m_hWnd, POINT{200, 200});
    Pump();
    EXPECT_EQ(view.m_bDragging, 1);
    gf::testing::MouseMove(view.m_hWnd, POINT{150, 170});
    Pump();
    EXPECT_EQ(view.GetScrollX(), 350);
    EXPECT_EQ(view.GetScrollY(), 330);
    // After the release a bare move leaves the scroll where the drag left it.
    gf::testing::MouseUp(view.m_hWnd, POINT{150, 170});
    Pump();
    EXPECT_EQ(view.m_bDragging, 0);
    gf::testing::MouseMove(view.m_hWnd, POINT{100, 100});
    Pump();
    EXPECT_EQ(view.GetScrollX(), 350);
}

TEST_F(WorkspaceView, EachModeShowsItsCursor)
{
    // Cursors come from the module's resources by id; a failed load stops the test first.
    const HCURSOR hand = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(147));
    const HCURSOR tear = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(224));
    const HCURSOR tearCopy = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(225));
    ASSERT_NE(hand, nullptr);
    ASSERT_NE(tear, nullptr);
    ASSERT_NE(tearCopy, nullptr);
    view.m_nMode = CImageConnectionView::kModeHand;
    gf::testing::MouseMove(view.m_hWnd, POINT{700, 500});
    Pump();
    EXPECT_EQ(::GetCursor(), hand);
    view.m_nMode = CImageConnectionView::kModeTear;
    gf::testing::MouseMove(view.m_hWnd, POINT{701, 500});
    Pump();
    EXPECT_EQ(::GetCursor(), tear);
    view.SetFocus();
    // With Ctrl down, the next move in tear mode shows the tearCopy cursor.
    gf::testing::KeyDown(VK_CONTROL);
    Pump();
    gf::testing::MouseMove(view.m_hWnd, POINT{702, 500});
    Pump();
    EXPECT_EQ(::GetCursor(), tearCopy);
    gf::testing::KeyUp(VK_CONTROL);
    Pump();
}

TEST_F(WorkspaceView, TearModeMovesTheDraggedObject)
{
    // Auto bump off: the expected place is the plain drag offset.
    view.m_bAutoBump = 0;
    CGraphNode* node = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    // The command is sent as a menu command would send it.
    view.SendMessage(WM_COMMAND, 32858, 0);
    // The press at (520,420) is inside the 100 by 50 object at (500,400); dragging by (100,50)
    // carries it to (600,450).
    gf::testing::MouseDown(view.m_hWnd, POINT{520, 420});
    Pump();
    EXPECT_EQ(view.m_bDragging, 1);
    gf::testing::MouseMove(view.m_hWnd, POINT{620, 470});
    Pump();
    gf::testing::MouseUp(view.m_hWnd, POINT{620, 470});
    Pump();
    EXPECT_EQ(view.m_bDragging, 0);
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(600, 450));
    // The release keeps the mode the command set.
    EXPECT_EQ(view.m_nMode, CImageConnectionView::kModeTear);
}

TEST_F(WorkspaceView, TheBarsScrollByLinesPagesAndTheThumb)
{
    // From y 100: a line is 5, a page 20, the thumb position rides in wParam's high word, and 5000
    // clamps to 1412.
    view.ScrollTo(100, 100, TRUE);
    const struct
    {
        int code, thumb, y;
    } cases[] = {{SB_LINEDOWN, 0, 105},
                 {SB_LINEUP, 0, 100},
                 {SB_PAGEDOWN, 0, 120},
                 {SB_PAGEUP, 0, 100},
                 {SB_THUMBTRACK, 700, 700},
                 {SB_THUMBPOSITION, 5000, 2000 - (kHeight - 12)},
                 {SB_ENDSCROLL, 0, 2000 - (kHeight - 12)}};
    for (const auto& c : cases)
    {
        // The bar's handle is passed in lParam, the form a bar control uses.
        view.SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, c.thumb),
                         reinterpret_cast<LPARAM>(view.m_wndVScroll.m_hWnd));
        EXPECT_EQ(view.GetScrollY(), c.y) << c.code;
        EXPECT_EQ(view.m_wndVScroll.SendMessage(SBM_GETPOS), c.y) << c.code;
    }
    // One line left: 100 - 5 = 95.
    view.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_LINELEFT, 0),
                     reinterpret_cast<LPARAM>(view.m_wndHScroll.m_hWnd));
    EXPECT_EQ(view.GetScrollX(), 95);
}

// A check or enable state as an update handler leaves it.
struct StateProbe : CCmdUI
{
    // enabled and checked stay at -1 when the handler never calls Enable or SetCheck.
    void Enable(BOOL on = TRUE) override { enabled = on; }
    void SetCheck(int check = 1) override { checked = check; }
    int enabled = -1, checked = -1;
};

TEST_F(WorkspaceView, CommandStatesFollowTheView)
{
    // A fresh probe carrying the command id is run through OnCmdMsg's update path, as a menu or
    // toolbar asks for a command's state.
    auto state = [&](UINT id)
    {
        StateProbe probe;
        probe.m_nID = id;
        view.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe);
        return probe;
    };
    // In hand mode only 32776's check is set among the three mode commands; tear mode moves the
    // check to 32858.
    view.m_nMode = CImageConnectionView::kModeHand;
    EXPECT_EQ(state(32776).checked, 1);
    EXPECT_EQ(state(32781).checked, 0);
    EXPECT_EQ(state(32858).checked, 0);
    view.m_nMode = CImageConnectionView::kModeTear;
    EXPECT_EQ(state(32858).checked, 1);
    EXPECT_EQ(state(32914).checked, 0);
    EXPECT_EQ(state(32918).checked, 1);
    EXPECT_EQ(state(32904).enabled, 1);
    // 32833 is disabled with no current group, enabled once group 3 is current, and disabled again
    // when that group is also the open one.
    EXPECT_EQ(state(32833).enabled, 0);
    doc.m_Flow.m_nCurrentGroup = 3;
    EXPECT_EQ(state(32833).enabled, 1);
    doc.m_Flow.m_nOpenGroup = 3;
    EXPECT_EQ(state(32833).enabled, 0);
}

TEST_F(WorkspaceView, F3RunsFindNext)
{
    // "soft" matches "Soft Glow" without regard to case; F3 reaches FindNext only through the
    // pumped pre-translation.
    CGraphNode* a = AddPlain(doc.m_Flow, u"Soft Glow", u"", 500, 400);
    frame.findText = u"soft";
    Key(VK_F3);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
}

TEST_F(WorkspaceView, DoubleClicksOnAGroupMinimiseExpandOrGoInside)
{
    CGraphMaster& flow = doc.m_Flow;
    CGraphNode* a = AddPlain(flow, u"A", u"", 600, 300);
    CGraphNode* b = AddPlain(flow, u"B", u"", 760, 300);
    a->m_bMultiSelected = b->m_bMultiSelected = 1;
    flow.GroupSelection();
    const int group = flow.m_nCurrentGroup;
    ASSERT_NE(group, 0);
    // A client point on the group's frame or title as last painted.
    auto groupPoint = [&]() -> CPoint
    {
        ::RedrawWindow(view.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        Pump();
        for (int y = 200; y < 420; y += 2)
            for (int x = 540; x < 900; x += 2)
                if (flow.HitTestGroup(CPoint(x, y)) == group)
                    return CPoint(x, y);
        return CPoint(-1, -1);
    };
    auto doubleClick = [&](CPoint at)
    {
        view.SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x, at.y));
        Pump();
    };
    CPoint at = groupPoint();
    ASSERT_NE(at.x, -1);
    doubleClick(at);
    ASSERT_NE(flow.FindGroup(group), nullptr);
    EXPECT_EQ(flow.FindGroup(group)->m_bMinimized, 1);
    // Minimised, "Double-Click Go Inside Group" off: expanded again.
    at = groupPoint();
    ASSERT_NE(at.x, -1);
    doubleClick(at);
    EXPECT_EQ(flow.FindGroup(group)->m_bMinimized, 0);
    // Minimised with the parameter on: the inside is shown.
    flow.m_nCurrentGroup = group;
    flow.MinimizeToBlackBox();
    flow.FindGroup(group)->m_Params.SetValue(9, 1);
    at = groupPoint();
    ASSERT_NE(at.x, -1);
    doubleClick(at);
    EXPECT_EQ(flow.m_nOpenGroup, group);
    EXPECT_TRUE(frame.Called("SelectTab 1"));
}

TEST_F(WorkspaceView, APressShowsThePressedObjectInTheStatusBar)
{
    doc.m_strMainImagePath = u"/pictures/main.png";
    const int image = doc.m_Flow.AddImageNode(u"/pictures/leaf.png", 400, 300);
    CGraphNode* plain = AddPlain(doc.m_Flow, u"Soft Glow", u"", 600, 300);
    const struct
    {
        POINT at;
        const char* status;
    } cases[] = {
        {{50, 40}, "Main Image: (/pictures/main.png)"},
        {{420, 320}, "Image (/pictures/leaf.png)"},
        {{620, 320}, "Soft Glow"},
    };
    for (const auto& c : cases)
    {
        gf::testing::Click(view.m_hWnd, c.at);
        Pump();
        EXPECT_EQ(Utf8(docFrame.status), c.status);
    }
    (void)image;
    (void)plain;
    EXPECT_TRUE(frame.Called("SetTabValue 1,0"));
}

TEST_F(WorkspaceView, TheFindBoxRunsFindNextOnEnter)
{
    CGraphNode* a = AddPlain(doc.m_Flow, u"Soft Glow", u"", 500, 400);
    frame.findText = u"glow";
    // The combo control and its notification are built as the command bar sends them when Enter is
    // pressed in the find box.
    CBarControl combo(32904, xtpControlComboBox);
    NMBARCONTROL info{};
    info.hdr.hwndFrom = frame.m_hWnd;
    info.hdr.idFrom = 32904;
    info.hdr.code = CBN_XTP_EXECUTE;
    info.control = &combo;
    LRESULT result = 0;
    GfNotifyInfo notify{&info.hdr, &result};
    // OnCmdMsg reports the notification handled, and the handler writes 1 through the result
    // pointer carried in GfNotifyInfo.
    EXPECT_TRUE(view.OnCmdMsg(32904, MAKELONG(CBN_XTP_EXECUTE, WM_NOTIFY), &notify));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
}

// --- Keys ---

TEST_F(WorkspaceView, SpaceHoldsHandModeAndReleasingItAlwaysGivesNormal)
{
    // Starting in tear mode shows that releasing Space does not restore the mode held before.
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
    // Plain arrows move 2 and Shift arrows 10, clamped to a 10 pixel margin: 15 - 10 = 5 becomes
    // 10, 2885 + 10 becomes 2890 (3000 - 100 - 10), 11 - 2 becomes 10, and 1935 + 10 becomes 1940
    // (2000 - 50 - 10).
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
        // Selection and start position are reset each round, so the cases do not build on one
        // another.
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
    // None of the arrow moves took an undo checkpoint.
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(WorkspaceView, ArrowsWithNothingSelectedChangeNothingAndPassTheKeyOn)
{
    CGraphNode* node = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    doc.m_Flow.m_nSelectedID = 0;
    doc.m_Flow.m_nCurrentGroup = 0;
    // The key message is built by hand and given to PreTranslateMessage; FALSE means the view let
    // it go on to normal dispatch.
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
    // The hook answers every message box with Yes, so any confirmation lets the delete go ahead.
    SetMessageBoxHook([](const CString&, UINT) { return IDYES; });
    Key(VK_DELETE);
    EXPECT_EQ(doc.m_Flow.FindNode(node->m_nID), nullptr);
    EXPECT_EQ(UndoSteps(), 1);
    // After the delete the selection falls to the Output object.
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, doc.m_Flow.m_nOutputID);
    // Nothing deletable left selected (the Output): no new undo step.
    Key(VK_BACK);
    EXPECT_EQ(UndoSteps(), 1);
}

// --- Find Next ---

TEST_F(WorkspaceView, FindNextWithAnEmptyTextWalksTheObjectsAndWraps)
{
    AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);
    // The two starting objects plus the one added make 3.
    const int count = doc.m_Flow.GetNodeCount();
    ASSERT_EQ(count, 3);
    std::vector<int> seen;
    // One call more than there are objects shows the walk wrapping back to the first.
    for (int i = 0; i < count + 1; ++i)
    {
        view.FindNext();
        seen.push_back(doc.m_Flow.m_nSelectedID);
    }
    const std::vector<int> expected = {doc.m_Flow.m_Nodes[0]->m_nID, doc.m_Flow.m_Nodes[1]->m_nID,
                                       doc.m_Flow.m_Nodes[2]->m_nID, doc.m_Flow.m_Nodes[0]->m_nID};
    EXPECT_EQ(seen, expected);
    // The walk also shows the pointer and sets the panel search text to empty with flag 1.
    EXPECT_EQ(doc.m_Flow.ShowPointer(), 1);
    EXPECT_TRUE(frame.Called("SetPanelSearchText ,1"));
}

TEST_F(WorkspaceView, FindNextMatchesNamesAndTagsInAnyCaseAndWraps)
{
    CGraphNode* a = AddPlain(doc.m_Flow, u"Soft Glow", u"", 500, 400);
    CGraphNode* b = AddPlain(doc.m_Flow, u"Sharpen", u"detail, GLOW", 700, 400);
    // A mixed-case query: a matches by name, b only by its tags, and the third call wraps back to
    // a.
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
    // A nonzero search position shows that a search with no match resets it to 0.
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
    // With Ctrl held, FindNext takes the selected object's name as the find text and then finds
    // that object.
    gf::testing::KeyDown(VK_CONTROL);
    Pump();
    view.FindNext();
    gf::testing::KeyUp(VK_CONTROL);
    EXPECT_TRUE(frame.Called("SetFindText Blur"));
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a->m_nID);
}

TEST_F(WorkspaceView, ThePointerShrinksInEightTicksUnderTheTestClock)
{
    // The object at (2500,1500), 100 by 50, has its centre at (2550,1525), outside the first 800
    // by 600 of the workspace.
    CGraphNode* far = AddPlain(doc.m_Flow, u"Far", u"", 2500, 1500);
    frame.findText = u"far";
    view.FindNext();
    EXPECT_EQ(doc.m_Flow.m_nPointerAnim, 100);
    // Centred on the object it was out of sight.
    EXPECT_EQ(view.GetScrollX(), std::min(2550 - kWidth / 2, 3000 - (kWidth - 12)));
    // Centring gives y 1525 - 300 = 1225; for x, 2550 - 400 = 2150 lies under the 2212 maximum, so
    // the min keeps it.
    EXPECT_EQ(view.GetScrollY(), 1525 - kHeight / 2);
    (void)far;
    // steps records the size of each change of m_nPointerAnim between clock advances.
    std::vector<int> steps;
    int last = doc.m_Flow.m_nPointerAnim;
    // Nothing changes for 99 ms; the first step comes exactly at 100.
    gf::testing::AdvanceClock(clock, 99);
    EXPECT_EQ(doc.m_Flow.m_nPointerAnim, 100);
    gf::testing::AdvanceClock(clock, 1);
    steps.push_back(last - doc.m_Flow.m_nPointerAnim);
    last = doc.m_Flow.m_nPointerAnim;
    // Nine 60 ms advances cover the rest; a tick with no change adds nothing, so the list holds
    // only real steps.
    for (int i = 0; i < 9; ++i)
    {
        gf::testing::AdvanceClock(clock, 60);
        if (doc.m_Flow.m_nPointerAnim != last)
            steps.push_back(last - doc.m_Flow.m_nPointerAnim);
        last = doc.m_Flow.m_nPointerAnim;
    }
    // The steps add up to 101, taking the value from 100 to -1.
    EXPECT_EQ(steps, (std::vector<int>{33, 22, 15, 10, 6, 5, 5, 5}));
    EXPECT_LT(doc.m_Flow.m_nPointerAnim, 0);
}

TEST_F(WorkspaceView, TheDocumentReachesTheViewThroughItsWorkspaceInterface)
{
    // The centre (2050,1525) gives a scroll of (1650,1225), and the pointer animation restarts at
    // 100.
    CGraphNode* far = AddPlain(doc.m_Flow, u"Far", u"", 2000, 1500);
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
    // The timer is one-shot: nothing at 199 ms, a single Panels 0 call at 200, and no repeat in
    // the following second.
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
    // An 8 by 6 main image with a matching preview region gives the flow a preview to run.
    doc.m_MainImage.Create(8, 6);
    doc.SetPreviewRegion(0, 0, 8, 6, 1.0);
    doc.ProcessPreview();
    // The run ends by itself: the quiet time starts then, and the flow counts as unchanged.
    while (doc.m_Flow.m_hThread.load())
        WaitForThreadEnd(&doc.m_Flow.m_hThread, 1000);
    // After the run the flow counts as unchanged and no preview is owed, so what follows starts
    // from a quiet state.
    ASSERT_FALSE(doc.m_Flow.IsChanged());
    ASSERT_FALSE(doc.IsPreviewOwed());
    docFrame.calls.clear();

    // A request 10 ms after the run ended falls inside the quiet time and is dropped but
    // remembered as owed.
    gf::testing::AdvanceClock(clock, 10);
    doc.ProcessPreview();
    EXPECT_TRUE(doc.IsPreviewOwed()) << "too soon after the run: dropped";
    // Up to one millisecond short, the timer has not fired and the request is still owed.
    gf::testing::AdvanceClock(clock, CGraphMaster::kRunDebounceMs - 1);
    EXPECT_TRUE(docFrame.calls.empty());
    EXPECT_TRUE(doc.IsPreviewOwed());
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_EQ(docFrame.calls, (std::vector<std::string>{"Panels 0"}));
    EXPECT_FALSE(doc.IsPreviewOwed()) << "the timer made the request again, and the flow took it";
    // Stop ends any run the repeated request started, before the fixture tears down.
    doc.m_Flow.Stop();
}

// --- Drops ---

TEST(WorkspaceDropClasses, TheLastFourCharactersDecide)
{
    using V = CImageConnectionView;
    // Only the last four characters count: "c.box" ends in ".box", a component, while "e.vfbox"
    // ends in "fbox", a virtual effect; "png" alone is ignored.
    const struct
    {
        const char16_t* name;
        V::DropClass c;
    } cases[] = {
        {u"/a/b.png", V::kDropImage},        {u"PHOTO.JPG", V::kDropImage},
        {u"x.Tif", V::kDropImage},           {u"x.psd", V::kDropImage},
        {u"picture.jpeg", V::kDropIgnored},  {u"photo.JPEG", V::kDropIgnored},
        {u"p.flow", V::kDropProject},        {u"c.box", V::kDropComponent},
        {u"e.vfbox", V::kDropVirtualEffect}, {u"a.farch", V::kDropIgnored},
        {u"a.fcp", V::kDropIgnored},         {u"png", V::kDropIgnored},
    };
    for (const auto& c : cases)
        EXPECT_EQ(V::ClassifyDroppedFile(c.name), c.c) << CString(c.name).ToUtf8();
}

// A picture file of the test's folder, written for real.
static std::u16string WriteDropPicture(const TempDir& dir, const char* name, int type)
{
    // A 6 by 4, 24-bit picture with every byte 90, saved for real so a drop can load it.
    CISImageEx img;
    EXPECT_EQ(img.Create(6, 4, 24), 0);
    // The fill covers GetRowBytes() for each of the 4 rows, padding included.
    std::memset(img.GetBits(), 90, static_cast<size_t>(img.GetRowBytes()) * 4);
    const CString path = CString::FromUtf8(dir.Path() + "/" + name);
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_EQ(img.Save(path, type), 0);
    return std::u16string(path.GetString());
}

TEST_F(WorkspaceView, ImagesDroppedOnEmptyWorkspaceBecomeImageObjectsInARow)
{
    TempDir dir;
    const std::u16string a_png = WriteDropPicture(dir, "a.png", IMAGEFILE_PNG);
    const std::u16string b_jpg = WriteDropPicture(dir, "b.jpg", IMAGEFILE_JPG);
    // The pointer is put over the view first; the drop is given in frame coordinates, which equal
    // the view's since the view sits at the frame's origin.
    PointAt(400, 300);
    Pump();
    const int before = doc.m_Flow.GetNodeCount();
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {a_png, b_jpg}));
    Pump();
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), before + 2);
    CGraphNode* a = doc.m_Flow.m_Nodes[before];
    CGraphNode* b = doc.m_Flow.m_Nodes[before + 1];
    EXPECT_EQ(a->m_nType, NODE_INPUT);
    // With the pointer at (400,300), the first image lands at the pointer less (50,25) and the
    // second at (400,310).
    EXPECT_EQ(CPoint(a->m_nX, a->m_nY), CPoint(350, 275));
    EXPECT_EQ(CPoint(b->m_nX, b->m_nY), CPoint(400, 310));
    EXPECT_EQ(Utf8(b->GetParamLabel(1)), Utf8(CString(b_jpg.c_str())));
    // Both images of the drop share one undo step.
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(doc.IsModified());
}

// Dropped files that are no pictures are told in one message and become no
// objects; the good ones of the same drop are placed. A drop on an Image object
// keeps its file when the new one is bad.
TEST_F(WorkspaceView, BadPicturesDroppedOnTheWorkspaceAreToldAndAddNothing)
{
    std::vector<std::string> told;
    SetMessageBoxHook([&](const CString& text, UINT) {
        told.push_back(Utf8(text));
        return IDOK;
    });
    TempDir dir;
    const std::u16string good = WriteDropPicture(dir, "good.png", IMAGEFILE_PNG);
    const std::string base = dir.Path() + "/";
    // Four kinds of bad file: an empty file, text under a picture extension, a folder named like a
    // picture, and a path that does not exist.
    std::ofstream(base + "empty.jpg").close();
    std::ofstream(base + "notes.png") << "no picture here";
    std::filesystem::create_directory(base + "folder.bmp");
    const std::u16string bad[] = {CString::FromUtf8(base + "empty.jpg").GetString(),
                                  CString::FromUtf8(base + "notes.png").GetString(),
                                  CString::FromUtf8(base + "folder.bmp").GetString(),
                                  CString::FromUtf8(base + "gone.tif").GetString()};
    PointAt(400, 300);
    Pump();
    const int before = doc.m_Flow.GetNodeCount();
    for (const std::u16string& file : bad)
    {
        SCOPED_TRACE(Utf8(CString(file.c_str())));
        told.clear();
        ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {file}));
        Pump();
        ASSERT_EQ(told.size(), 1u);
        // rfind at position 0 checks a prefix: the message must begin with "Cannot open", the
        // file's name and a newline.
        EXPECT_EQ(told[0].rfind("Cannot open " + Utf8(gf::PathFileName(CString(file.c_str()))) + "\n", 0), 0u)
            << told[0];
        EXPECT_EQ(doc.m_Flow.GetNodeCount(), before);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(UndoSteps(), 0);
    }

    told.clear();
    // A mixed drop: the two bad files are told in one message that counts them, and only the good
    // one becomes an object.
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {bad[0], good, bad[1]}));
    Pump();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Cannot open 2 files\n", 0), 0u) << told[0];
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), before + 1);
    CGraphNode* image = doc.m_Flow.m_Nodes[before];
    EXPECT_EQ(image->GetParamLabel(1), CString(good.c_str()));

    // Onto the Image object just made: a bad file leaves it with its own.
    PointAt(image->m_nX + 20, image->m_nY + 10);
    Pump();
    told.clear();
    // This point lies inside the Image object, so the drop targets that object rather than empty
    // space.
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{image->m_nX + 20, image->m_nY + 10}, {bad[1]}));
    Pump();
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(image->GetParamLabel(1), CString(good.c_str()));
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), before + 1);
}

TEST_F(WorkspaceView, OnlyTheFirstProjectOfADropIsOpenedAfterTheSaveQuestion)
{
    TempDir dir;
    // The project is written by a separate document inside its own block, so that document is gone
    // before the drop.
    const CString project = CString::FromUtf8(dir.Path() + "/b.flow");
    {
        CGlowFurnaceDoc other;
        other.m_Flow.NewFlow();
        AddPlain(other.m_Flow, u"From File", u"", 600, 600);
        ASSERT_TRUE(other.WriteProjectFile(project));
    }
    doc.SetModifiedFlag(TRUE);
    PointAt(400, 300);
    // The project sits between two pictures; only the project is opened, after one save question,
    // and neither picture becomes an Image object.
    ASSERT_TRUE(
        gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300},
                          {u"/nowhere/a.png", std::u16string(project.GetString()), u"/nowhere/c.png"}));
    Pump();
    EXPECT_EQ(shell.asked, 1);
    // The opened flow holds the two starting objects plus "From File".
    ASSERT_EQ(doc.m_Flow.GetNodeCount(), 3);
    EXPECT_EQ(Utf8(doc.m_Flow.m_Nodes[2]->m_strName), "From File");
    for (CGraphNode* node : doc.m_Flow.m_Nodes)
        EXPECT_NE(node->m_nType, NODE_INPUT);
}

TEST_F(WorkspaceView, AProjectDropCancelledAtTheSaveQuestionChangesNothing)
{
    AddPlain(doc.m_Flow, u"Mine", u"", 500, 400);
    doc.SetModifiedFlag(TRUE);
    // Cancel at the save question stops the drop: the flow keeps its 3 objects, "Mine" among them.
    shell.answer = IDCANCEL;
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {u"/nowhere/b.flow"}));
    Pump();
    EXPECT_EQ(shell.asked, 1);
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 3);
}

// A flow that replaced another starts its own history: Backspace deletes from
// it, Undo brings the object back, and no Undo reaches the flow from before.
TEST_F(WorkspaceView, UndoAfterAReplacingLoadBringsBackTheDeletedObjectNeverTheOldFlow)
{
    TempDir dir;
    const CString project = CString::FromUtf8(dir.Path() + "/b.flow");
    {
        CGlowFurnaceDoc other;
        other.m_Flow.NewFlow();
        AddPlain(other.m_Flow, u"From File", u"", 600, 600);
        ASSERT_TRUE(other.WriteProjectFile(project));
    }
    // Two ways of replacing the flow are tried in turn: opening an example and dropping a project.
    const std::vector<std::function<void()>> loads = {
        [&] { doc.OpenExample(u"soft-glow.flow"); },
        [&] {
            ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {std::u16string(project.GetString())}));
            Pump();
        },
    };
    for (size_t i = 0; i < loads.size(); ++i)
    {
        SCOPED_TRACE(i);
        // Each round starts a new document holding two objects, each behind its own checkpoint,
        // and marked unsaved, so the load must ask first.
        doc.OnNewDocument();
        AddPlain(doc.m_Flow, u"Mine", u"", 500, 400);
        doc.m_Flow.Checkpoint();
        AddPlain(doc.m_Flow, u"Mine too", u"", 500, 500);
        doc.m_Flow.Checkpoint();
        doc.SetModifiedFlag(TRUE);
        shell.asked = 0;
        shell.answer = IDNO;
        loads[i]();
        EXPECT_EQ(shell.asked, 1) << "unsaved work is offered for saving first";
        const int loaded = doc.m_Flow.GetNodeCount();
        ASSERT_GT(loaded, 2);
        // No object of the flow from before the load survives.
        for (CGraphNode* node : doc.m_Flow.m_Nodes)
            ASSERT_NE(Utf8(node->m_strName).rfind("Mine", 0), 0u);
        // The loaded flow starts with exactly one undo step and an empty redo list.
        EXPECT_EQ(UndoSteps(), 1);
        EXPECT_TRUE(doc.m_Flow.m_RedoList.IsEmpty());

        // The third object is deleted, after checking its id is above 2.
        CGraphNode* victim = doc.m_Flow.m_Nodes[2];
        ASSERT_GT(victim->m_nID, 2);
        const int victimId = victim->m_nID;
        doc.m_Flow.m_nSelectedID = victimId;
        Key(VK_BACK);
        ASSERT_EQ(doc.m_Flow.GetNodeCount(), loaded - 1);
        doc.OnEditUndo();
        EXPECT_EQ(doc.m_Flow.GetNodeCount(), loaded);
        EXPECT_NE(doc.m_Flow.FindNode(victimId), nullptr) << "the deleted object is back";
        // Two more undos find nothing older: the count stays at the loaded size and no "Mine"
        // object returns.
        doc.OnEditUndo();
        doc.OnEditUndo();
        EXPECT_EQ(doc.m_Flow.GetNodeCount(), loaded);
        for (CGraphNode* node : doc.m_Flow.m_Nodes)
            EXPECT_NE(Utf8(node->m_strName).rfind("Mine", 0), 0u) << "never the flow from before the load";
        doc.m_Flow.Stop();
    }
}

TEST_F(WorkspaceView, AComponentDropOnlyOffersTheUserLibrary)
{
    std::vector<std::string> asked;
    int answer = IDNO;
    // The hook records every message text and answers with answer, which the test switches between
    // drops.
    SetMessageBoxHook(
        [&](const CString& text, UINT)
        {
            asked.push_back(Utf8(text));
            return answer;
        });
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {u"/lib/Glow.box", u"/nowhere/a.png"}));
    Pump();
    // Only the library question is asked; the picture in the same drop is not added.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0],
              "Add Component to User Library\nAdd the component 'Glow.box' file to the User Library?");
    EXPECT_FALSE(frame.Called("ImportComponent /lib/Glow.box"));
    answer = IDYES;
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {u"/lib/Glow.box"}));
    Pump();
    EXPECT_TRUE(frame.Called("ImportComponent /lib/Glow.box"));
    // Importing adds no object to the flow and leaves the document unmodified.
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 2);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(WorkspaceView, ADropOfIgnoredFilesLeavesTheDocumentUnmodified)
{
    // ".jpeg" is ignored along with the other two, so nothing is added or checkpointed.
    ASSERT_TRUE(gf::ui::DropFiles(frame.m_hWnd, POINT{400, 300}, {u"/x/a.farch", u"/x/b.fcp", u"/x/c.jpeg"}));
    Pump();
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), 2);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(WorkspaceView, DroppedKindsArePlacedByTheirOffsetFromThePointer)
{
    view.m_bAutoBump = 0;
    // No link under the drop point.
    doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_nInput1 = 0;
    // With the pointer at (200,100), a pin lands 20 left and 7 up of it, a blur 50 left and 25 up.
    const struct
    {
        int kind, x, y;
    } cases[] = {{NODE_PIN, 180, 93}, {NODE_GAUSSIANBLUR, 150, 75}};
    for (const auto& c : cases)
    {
        PointAt(200, 100);
        // Hand mode is set before each drop to show that a drop returns the view to normal mode.
        view.m_nMode = CImageConnectionView::kModeHand;
        const int steps = UndoSteps();
        EXPECT_EQ(view.SendMessage(WM_DROP_OBJECT, static_cast<WPARAM>(c.kind), 0), 1);
        CGraphNode* node = doc.m_Flow.GetSelectedNode();
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->m_nType, c.kind);
        EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(c.x, c.y)) << c.kind;
        EXPECT_EQ(view.m_nMode, CImageConnectionView::kModeNormal);
        EXPECT_EQ(UndoSteps(), steps + 1);
        // The dropped object is deleted so the next case starts from the same flow.
        doc.m_Flow.DeleteNode(node->m_nID);
    }
}

TEST_F(WorkspaceView, ADropNamingNoKindCreatesNothingAndTakesNoCheckpoint)
{
    PointAt(200, 100);
    const int count = doc.m_Flow.GetNodeCount();
    // A kind naming nothing still answers 1, but adds no object and no undo step.
    EXPECT_EQ(view.SendMessage(WM_DROP_OBJECT, static_cast<WPARAM>(static_cast<unsigned int>(-1)), 0), 1);
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), count);
    EXPECT_EQ(UndoSteps(), 0);
    EXPECT_FALSE(doc.IsModified());
}

TEST_F(WorkspaceView, AStripImageOnEmptySpaceBecomesAnImageObject)
{
    PointAt(600, 500);
    const CString path = u"/pictures/c.png";
    // The pointer is over empty space at (600,500): the new Image object lands at (550,475), takes
    // the path and one undo step.
    EXPECT_EQ(view.SendMessage(WM_DROP_IMAGEFILE, 3, reinterpret_cast<LPARAM>(&path)), 1);
    CGraphNode* node = doc.m_Flow.GetSelectedNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->m_nType, NODE_INPUT);
    EXPECT_EQ(CPoint(node->m_nX, node->m_nY), CPoint(550, 475));
    EXPECT_EQ(Utf8(node->GetParamLabel(1)), "/pictures/c.png");
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(WorkspaceView, AStripImageOnAnImageObjectReplacesItsFileAndResetsItsCrop)
{
    const int id = doc.m_Flow.AddImageNode(u"/pictures/old.png", 400, 300);
    auto* image = dynamic_cast<CGraphInput*>(doc.m_Flow.FindNode(id));
    ASSERT_NE(image, nullptr);
    // Crop and angle are set nonzero so the reset after the drop can be seen.
    image->m_dCropLeft = 0.3;
    image->m_dAngle = 0.5;
    const int count = doc.m_Flow.GetNodeCount();
    PointAt(420, 320);
    const CString path = u"/pictures/new.png";
    view.SendMessage(WM_DROP_IMAGEFILE, 0, reinterpret_cast<LPARAM>(&path));
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), count);
    EXPECT_EQ(Utf8(image->GetParamLabel(1)), "/pictures/new.png");
    EXPECT_EQ(image->m_dCropLeft, 0.0);
    EXPECT_EQ(image->m_dAngle, 0.0);
    EXPECT_EQ(UndoSteps(), 1);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(WorkspaceView, PasteAndInsertPoints)
{
    // With scroll (100,40) and the pointer at (300,200), the paste point is (400,240) less 50 each
    // way, (350,190); the insert point is a third across and half down the view, plus the scroll.
    view.ScrollTo(100, 40, TRUE);
    PointAt(300, 200);
    EXPECT_EQ(view.GetPastePoint(), CPoint(350, 190));
    EXPECT_EQ(view.GetInsertPoint(), CPoint(kWidth / 3 + 100, kHeight / 2 + 40));
    // With the pointer off the view and then over the frame, the paste point becomes (200,90): the
    // scroll plus (100,50).
    PointAt(-30, 200);
    gf::testing::MouseMove(frame.m_hWnd, POINT{900, 700});
    EXPECT_EQ(view.GetPastePoint(), CPoint(200, 90));
}

// --- Menus and commands ---

TEST_F(WorkspaceView, TheContextMenuFollowsTheState)
{
    // The context menu id depends on state: an open group, then a mask editor, then a crop window
    // each change it.
    EXPECT_EQ(view.ContextMenuId(), 290u);
    doc.m_Flow.m_nOpenGroup = 4;
    EXPECT_EQ(view.ContextMenuId(), 293u);
    // A child window of the view is given as the mask editor.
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
    // The pointer is cleared so the document holds no destroyed window after the test.
    doc.m_pMaskEditor = nullptr;
}

TEST_F(WorkspaceView, TheKeyboardMenuOpensNearTheClientCorner)
{
    POINT corner{0, 0};
    ::ClientToScreen(view.m_hWnd, &corner);
    // (-1,-1) is the point Windows gives for a context menu opened from the keyboard; the menu
    // then goes 5 pixels in from the client's top-left corner, while other points pass through
    // unchanged.
    const POINT at = CImageConnectionView::ContextMenuPoint(POINT{-1, -1}, &view);
    EXPECT_EQ(at.x, corner.x + 5);
    EXPECT_EQ(at.y, corner.y + 5);
    const POINT given = CImageConnectionView::ContextMenuPoint(POINT{40, 50}, &view);
    EXPECT_EQ(given.x, 40);
    EXPECT_EQ(given.y, 50);
}

TEST_F(WorkspaceView, TheKeyboardMenuIsTrackedAtTheClientCorner)
{
    // The close message is posted first, so it waits in the queue until the menu's modal loop
    // picks it up.
    frame.PostMessage(RecordingFrame::kCloseMenu);
    POINT corner{0, 0};
    ::ClientToScreen(view.m_hWnd, &corner);
    // The call returns 0 because the menu closed without a choice.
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
    } cases[] = {{32776, CImageConnectionView::kModeHand},
                 {32858, CImageConnectionView::kModeTear},
                 {32781, CImageConnectionView::kModeNormal}};
    for (const auto& c : cases)
    {
        // Each mode command switches the view to its mode, in any order.
        view.SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(view.m_nMode, c.mode) << c.command;
    }
    // 32914 turns the white background on; auto bump stays on.
    view.SendMessage(WM_COMMAND, 32914, 0);
    EXPECT_EQ(view.m_bWhiteBackground, 1);
    EXPECT_EQ(view.m_bAutoBump, 1);
}

TEST_F(WorkspaceView, ClearSearchEmptiesTheBoxAndHidesThePointer)
{
    frame.findText = u"blur";
    doc.m_Flow.ShowPointer() = 1;
    view.m_nSearchPos = 2;
    view.SendMessage(WM_COMMAND, 32906, 0);
    EXPECT_TRUE(frame.findText.IsEmpty());
    EXPECT_TRUE(frame.Called("SetPanelSearchText ,1"));
    EXPECT_EQ(doc.m_Flow.ShowPointer(), 0);
    // Clearing the search leaves the search position as it was.
    EXPECT_EQ(view.m_nSearchPos, 2);
}

// --- Requests from objects and in-place editors ---

class EditedNode : public CGraphNode
{
public:
    EditedNode() : CGraphNode(u"Edited", u"", u"") {}
    // Returns changes, so a test decides whether the editor reports an edit.
    int UpdateFromEditor(CWnd*) override { return changes; }
    int changes = 1;
};

TEST_F(WorkspaceView, AnInPlaceChangeMarksTheDocumentModified)
{
    auto* node = new EditedNode;
    node->m_pMaster = &doc.m_Flow;
    node->m_nID = ++doc.m_Flow.m_nNextID;
    doc.m_Flow.AddNode(node);
    // An id with no object in the flow gives 0 and does not mark the document.
    EXPECT_EQ(view.SendMessage(WM_INPLACE_CHANGE, 999, 0), 0);
    EXPECT_FALSE(doc.IsModified());
    node->changes = 0;
    view.SendMessage(WM_INPLACE_CHANGE, static_cast<WPARAM>(node->m_nID), 0);
    EXPECT_FALSE(doc.IsModified());
    node->changes = 1;
    view.SendMessage(WM_INPLACE_CHANGE, static_cast<WPARAM>(node->m_nID), 0);
    EXPECT_TRUE(doc.IsModified());
}

// A mask editor window over the view, as the editors' layer makes it.
class FakeMaskWindow : public CWnd, public IMaskWindow
{
public:
    void SetImageAndMask(const CQuickBitmap*, CQuickBitmap8*) override {}
    void SetImage(const CQuickBitmap*) override {}
    // taken counts mask reads; being static inline, it outlives each window, so tests compare it
    // before and after.
    void GetMask(CQuickBitmap8*) override { ++taken; }
    void SetBrush(CGraphNode*, CGeneralBrush*) override {}
    BOOL CreateOverView(CWnd* parent) override
    {
        RECT r;
        parent->GetClientRect(&r);
        // The window fills the parent's client area.
        return Create(nullptr, u"", WS_CHILD | WS_VISIBLE, r, parent, 54321);
    }
    static inline int taken = 0;
};

struct FakeMaskHost : IMaskEditorHost
{
    IMaskWindow* CreateMaskWindow() override { return new FakeMaskWindow; }
};

// The main frame's receiver: every request goes to the workspace view.
struct ForwardingReceiver : IGraphRequestReceiver
{
    LRESULT OnGraphNodeRequest(CGraphNode* node, int code) override
    {
        // Passes each request to the view's OnObjectNotify and returns its result.
        return view->OnObjectNotify(node, code);
    }
    CImageConnectionView* view = nullptr;
};

TEST_F(WorkspaceView, AMaskObjectTogglesItsEditorOverTheView)
{
    FakeMaskHost host;
    ForwardingReceiver receiver;
    receiver.view = &view;
    SetMaskEditorHost(&host);
    SetFrameRequestReceiver(&receiver);
    doc.GetMainImage()->Create(40, 30);
    // AddNodeAt creates the mask object at (600,300) and returns its id.
    const int id = doc.m_Flow.AddNodeAt(NODE_MASK, 600, 300, &view);
    auto* mask = dynamic_cast<CGraphMask*>(doc.m_Flow.FindNode(id));
    ASSERT_NE(mask, nullptr);

    // The double-click and the button send the same request: the object itself.
    mask->OnDoubleClick(CPoint(610, 310));
    Pump();
    ASSERT_NE(doc.m_pMaskEditor, nullptr);
    // While the editor is open both bars are hidden and the frame is asked to hide the preview
    // view.
    EXPECT_FALSE(view.m_wndHScroll.IsWindowVisible());
    EXPECT_FALSE(view.m_wndVScroll.IsWindowVisible());
    EXPECT_TRUE(frame.Called("HidePreviewView"));
    EXPECT_EQ(view.ContextMenuId(), 308u);

    // Delete belongs to the editor: the flow keeps its objects.
    doc.m_Flow.m_nSelectedID = id;
    const int count = doc.m_Flow.GetNodeCount();
    MSG msg{};
    msg.hwnd = view.m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_DELETE;
    // PreTranslateMessage returns FALSE for Delete while the editor is open, and no flow object
    // goes.
    EXPECT_FALSE(view.PreTranslateMessage(&msg));
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), count);

    const int taken = FakeMaskWindow::taken;
    // The Edit row's button closes the editor, reading its mask once and bringing the bars and
    // other views back.
    mask->OnButton(CGraphMask::kRowEdit, 0);
    Pump();
    EXPECT_EQ(doc.m_pMaskEditor, nullptr);
    EXPECT_EQ(FakeMaskWindow::taken, taken + 1);
    EXPECT_TRUE(view.m_wndHScroll.IsWindowVisible());
    EXPECT_TRUE(frame.Called("ShowAllViews"));

    // Both are cleared so no later test reaches these local objects.
    SetFrameRequestReceiver(nullptr);
    SetMaskEditorHost(nullptr);
}

// The crop editor over the view, and the document's side of crop editing.
class FakeCropWindow : public CWnd, public ICropWindow
{
public:
    // Keeps the crop the view hands over.
    void SetImage(const CQuickBitmap*, const CMainImageCrop& c, int) override { crop = c; }
    // A fixed crop a quarter in from each side, so applying it shows as left 0.25 in the document.
    CMainImageCrop GetCrop() const override { return CMainImageCrop{0.25, 0.25, 0.75, 0.75, 0}; }
    BOOL CreateOverView(CWnd* parent) override
    {
        RECT r;
        parent->GetClientRect(&r);
        return Create(nullptr, u"", WS_CHILD | WS_VISIBLE, r, parent, 54321);
    }
    CMainImageCrop crop;
};

struct FakeCropHost : ICropEditorHost
{
    ICropWindow* CreateCropWindow() override { return new FakeCropWindow; }
};

struct FakeCropDocument : IMainImageDocument
{
    // The original main image is 40 by 30.
    void LoadOriginalMainImage(CQuickBitmap& bitmap) override { bitmap.Create(40, 30); }
    CMainImageCrop GetMainImageCrop() const override { return crop; }
    void SetMainImageCrop(const CMainImageCrop& c) override
    {
        crop = c;
        // stored and reloads count the calls so the test can tell an applied crop from a cancelled
        // one.
        ++stored;
    }
    void ReloadMainImage() override { ++reloads; }
    CMainImageCrop crop;
    int stored = 0, reloads = 0;
};

TEST_F(WorkspaceView, TheCropEditorCoversTheViewUntilAppliedOrCancelled)
{
    FakeCropHost host;
    FakeCropDocument cropDoc;
    SetCropEditorHost(&host);
    SetMainImageDocument(&cropDoc);
    doc.GetMainImage()->Create(40, 30);
    CGraphNode* blur = AddPlain(doc.m_Flow, u"Blur", u"", 500, 400);

    // A request from an object that is not an Image object crops the main image.
    view.OnObjectNotify(blur, 3);
    // The editor is open and the document holds the same window as the view.
    ASSERT_NE(view.GetCropWindow(), nullptr);
    EXPECT_EQ(doc.m_pCropEditor, view.GetCropWindow());
    EXPECT_FALSE(view.m_wndHScroll.IsWindowVisible());
    EXPECT_TRUE(frame.Called("HidePreviewView"));
    EXPECT_EQ(view.ContextMenuId(), 309u);
    // Delete and Backspace are the editor's: no flow object goes.
    doc.m_Flow.m_nSelectedID = blur->m_nID;
    // Both keys come back FALSE from PreTranslateMessage while the crop editor is open.
    for (UINT key : {VK_DELETE, VK_BACK})
    {
        MSG msg{};
        msg.hwnd = view.m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        EXPECT_FALSE(view.PreTranslateMessage(&msg));
    }
    EXPECT_NE(doc.m_Flow.FindNode(blur->m_nID), nullptr);

    // The same request again applies the crop and closes the editor.
    view.OnObjectNotify(blur, 3);
    // Applying stores the window's crop once and reloads the main image once.
    EXPECT_EQ(view.GetCropWindow(), nullptr);
    EXPECT_EQ(doc.m_pCropEditor, nullptr);
    EXPECT_EQ(cropDoc.stored, 1);
    EXPECT_EQ(cropDoc.crop.left, 0.25);
    EXPECT_EQ(cropDoc.reloads, 1);
    EXPECT_TRUE(view.m_wndHScroll.IsWindowVisible());
    EXPECT_TRUE(frame.Called("ShowAllViews"));

    // Cancel and Return stores nothing.
    view.OnObjectNotify(nullptr, 3);
    // A request with no object opens the editor again.
    ASSERT_NE(view.GetCropWindow(), nullptr);
    // This command closes the editor without storing, so stored stays 1.
    view.SendMessage(WM_COMMAND, 32882, 0);
    EXPECT_EQ(view.GetCropWindow(), nullptr);
    EXPECT_EQ(cropDoc.stored, 1);

    SetMainImageDocument(nullptr);
    SetCropEditorHost(nullptr);
}

TEST_F(WorkspaceView, ARequestFromAnObjectOutsideTheFlowIsIgnored)
{
    CGraphNode stranger(u"Stranger", u"", u"");
    // An object that is not in the flow gets 0, and no editor opens.
    EXPECT_EQ(view.SendMessage(WM_GRAPHNODE_REQUEST, reinterpret_cast<WPARAM>(&stranger), 0), 0);
    EXPECT_EQ(doc.m_pMaskEditor, nullptr);
}

// --- Drawing ---

class WorkspaceDrawing : public WorkspaceView
{
protected:
    // The flow drawn by the engine into a surface of the given size at scroll (sx, sy),
    // on a fresh surface shrunk whole.
    gf::Pixels Reference(int w, int h, int sx, int sy)
    {
        // The engine's picture is drawn through the plain surface; the workspace surface maker is
        // put back before returning so the view's own paints use it again.
        SetOffscreenSurfaceMaker(flowtest::PlainSurface::Make);
        CDC dc;
        dc.CreateCompatibleDC(nullptr);
        CBitmap bitmap;
        bitmap.CreateCompatibleBitmap(&dc, w, h);
        CBitmap* old = dc.SelectObject(&bitmap);
        // Draw takes the scroll as negative offsets, so the workspace point (sx,sy) lands at the
        // bitmap's corner.
        doc.m_Flow.Draw(&dc, -sx, -sy, CRect(0, 0, w, h), 3.0f, FALSE);
        gf::Pixels px = gf::ReadPixels(dc.m_hDC);
        dc.SelectObject(old);
        SetOffscreenSurfaceMaker(CWorkspaceSurface::Make);
        return px;
    }
    // The view's client pixels, painted now.
    gf::Pixels ViewPixels()
    {
        ::RedrawWindow(view.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        // RDW_UPDATENOW paints before RedrawWindow returns; the pump then handles whatever
        // painting queued.
        Pump();
        return gf::testing::WindowPixels(view.m_hWnd);
    }
    // Differing pixels of the area (w x h) at (ax, ay) of a and (bx, by) of b.
    static int Differences(const gf::Pixels& a, int ax, int ay, const gf::Pixels& b, int bx, int by, int w,
                           int h)
    {
        // Each differing pixel is reported with both colours in hex and counted, so zero means an
        // exact match.
        int n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (a.At(ax + x, ay + y) != b.At(bx + x, by + y))
                {
                    ++n;
                    ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << a.At(ax + x, ay + y) << " "
                                  << b.At(bx + x, by + y) << std::dec;
                }
        return n;
    }
};

TEST_F(WorkspaceDrawing, TheViewShowsWhatTheEngineDrawsAndScrollingShiftsIt)
{
    AddPlain(doc.m_Flow, u"One", u"", 120, 150);
    AddPlain(doc.m_Flow, u"Two", u"", 400, 260);
    doc.m_Flow.m_nSelectedID = 0;
    // The compared area leaves out the 13 pixel bars on the right and bottom.
    const int w = kWidth - 13, h = kHeight - 13;

    const gf::Pixels shown = ViewPixels();
    const gf::Pixels reference = Reference(kWidth, kHeight, 0, 0);
    EXPECT_EQ(Differences(shown, 0, 0, reference, 0, 0, w, h), 0);

    view.ScrollTo(100, 50, TRUE);
    const gf::Pixels scrolled = ViewPixels();
    // A reference 100 wider and 50 taller, read from (101,51), covers what the view shows after
    // scrolling to (100,50).
    const gf::Pixels wide = Reference(kWidth + 100, kHeight + 50, 0, 0);
    // The shrink's filter reads one row and column beyond a window's edge: the
    // outermost pixels see the neighbours only the wider picture has.
    EXPECT_EQ(Differences(scrolled, 1, 1, wide, 101, 51, w - 1, h - 1), 0);
    // The surface stays for the next paint.
    EXPECT_GE(CWorkspaceSurface::KeptBytes(), 3LL * (kWidth + 100) * 3 * (kHeight + 50) * 4);
}

TEST_F(WorkspaceDrawing, RepaintsAfterAMoveAndAScrollShowWhatAWholeShrinkShows)
{
    CGraphNode* one = AddPlain(doc.m_Flow, u"One", u"", 120, 150);
    CGraphNode* two = AddPlain(doc.m_Flow, u"Two", u"", 400, 260);
    // Two takes One as input, so a link is drawn as well.
    two->m_nInput1 = one->m_nID;
    doc.m_Flow.m_nSelectedID = two->m_nID;
    const int w = kWidth - 13, h = kHeight - 13;
    ViewPixels();
    view.SetFocus();
    const struct
    {
        const char* step;
        int dx, wheel;
    } steps[] = {{"moved", 2, 0},
                 {"moved again", 10, 0},
                 {"scrolled down", 0, -120},
                 {"scrolled down again", 0, -120},
                 {"scrolled up", 0, 120},
                 {"unchanged", 0, 0}};
    // Each step moves Two or turns the wheel, then compares a fresh paint with a whole reference
    // drawn at the view's current scroll.
    for (const auto& s : steps)
    {
        two->m_nX += s.dx;
        if (s.wheel)
        {
            gf::testing::Wheel(view.m_hWnd, POINT{700, 500}, s.wheel);
            Pump();
        }
        const gf::Pixels shown = ViewPixels();
        const gf::Pixels reference = Reference(kWidth, kHeight, view.GetScrollX(), view.GetScrollY());
        EXPECT_EQ(Differences(shown, 0, 0, reference, 0, 0, w, h), 0) << s.step;
    }
    // Down 50, down 50 and up 50 leave y at 50.
    EXPECT_EQ(view.GetScrollY(), 50);
}

TEST_F(WorkspaceDrawing, OnlyTheViewsPaintsKeepTheirSurfaces)
{
    // Kept surfaces are released first so the counts start from zero.
    CWorkspaceSurface::ReleaseKept();
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, 300, 200);
    CBitmap* old = dc.SelectObject(&bitmap);
    // A snapshot-like picture drawn through the maker keeps nothing.
    doc.m_Flow.Draw(&dc, 0, 0, CRect(0, 0, 300, 200), 3.0f, FALSE);
    EXPECT_EQ(CWorkspaceSurface::KeptBytes(), 0);
    dc.SelectObject(old);
    ViewPixels();
    // After the view's own paint the kept bytes are (3*800*3*600 + 800*600)*4 = 19,200,000.
    EXPECT_EQ(CWorkspaceSurface::KeptBytes(), (3LL * kWidth * 3 * kHeight + 1LL * kWidth * kHeight) * 4);
}

TEST_F(WorkspaceDrawing, TheWhiteBackgroundCommandPaintsTheWorkspaceWhite)
{
    // A point clear of objects shows the default background colour, then white after the command.
    EXPECT_EQ(ViewPixels().At(700, 500), RGB(0x66, 0x6B, 0x79));
    view.SendMessage(WM_COMMAND, 32914, 0);
    EXPECT_EQ(ViewPixels().At(700, 500), RGB(255, 255, 255));
}
} // namespace
