/*
 * Builds a gtest fixture that runs a workspace view as a child of a popup frame, over a fresh
 * document whose frame and shell record what they are asked. SetUp wires the document to the
 * recording doc frame and shell, creates the frame, adds the view to the document, creates the
 * view, runs its initial update and drains the message queue. Tests then drive the view with keys
 * and pointer moves through Pump, and check the recorded call lists, the status text and the undo
 * count. The clock members are declared before the document and view, so the manual clock is
 * installed before they exist and stays installed until after they are gone.
 */
#pragma once
// The workspace view's test fixture: the view in a frame over a document whose
// frame, shell and main frame record what the view asks of them.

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

namespace workspace_view_test
{
// Converts a CString so it can be joined into the std::string call records.
inline std::string Utf8(const CString& s)
{
    return s.ToUtf8();
}

// The main frame as the view sees it: its forwarders, recorded.
class RecordingFrame : public CFrameWnd, public IViewFrame
{
public:
    CString GetFindText() override
    {
        calls.push_back("GetFindText");
        return findText;
    }
    void SetFindText(const CString& text) override
    {
        findText = text;
        // Each record is the call name, a space, then the text, e.g. "SetFindText abc".
        calls.push_back("SetFindText " + Utf8(text));
    }
    void SetPanelSearchText(const CString& text, int flag) override
    {
        // The text and flag are joined by a comma, e.g. "SetPanelSearchText foo,1".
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

    // Matches a whole record exactly, so the arguments must be given too: Called("SelectTab 2") is
    // false if only "SelectTab 3" was recorded.
    bool Called(const std::string& call) const
    {
        for (const std::string& c : calls)
            if (c == call)
                return true;
        return false;
    }
    // Posted before a menu is tracked: notes where the menu shows, then ends it.
    static constexpr UINT kCloseMenu = WM_APP + 7;
    // Every other message goes to the base frame. EndMenu runs whether or not a tracked menu
    // window was found, so when none was, menuSeen stays false and menuRect stays zero.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kCloseMenu)
            return CFrameWnd::WindowProc(message, wParam, lParam);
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
    bool menuSeen = false;
    RECT menuRect{};
};

// The document's frame: the status bar and the panels.
struct RecordingDocFrame : NullDocFrame
{
    void SetDocument(CGlowFurnaceDoc*) override { calls.push_back("SetDocument"); }
    // Only pane 0 is kept; text for any other pane is dropped.
    void SetStatusText(int pane, const CString& text) override
    {
        if (pane == 0)
            status = text;
    }
    void ShowObjectParameters(CGraphNode*, int flag) override
    {
        // Records the flag only, e.g. "Panels 1"; the node is not recorded.
        calls.push_back("Panels " + std::to_string(flag));
    }
    CString status;
    std::vector<std::string> calls;
};

// AskSaveChanges counts its calls and returns answer, IDNO unless a test sets it. The other
// prompts return FALSE or IDCANCEL, and the rest do nothing.
struct RecordingShell : IDocShell
{
    int AskSaveChanges(const CString&, BOOL&) override
    {
        ++asked;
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
inline CGraphNode* AddPlain(CGraphMaster& flow, LPCTSTR name, LPCTSTR tags, int x, int y)
{
    // The id comes from pre-incrementing flow.m_nNextID, so each added node gets the next number.
    // The size is fixed at 100 by 50, so a node placed at (10,20) spans to (110,70).
    auto* node = new CGraphNode(name, u"", u"");
    node->m_strTags = tags;
    node->SetType(NODE_GAUSSIANBLUR);
    node->m_pMaster = &flow;
    node->m_nID = ++flow.m_nNextID;
    node->m_nX = x;
    node->m_nY = y;
    node->m_nWidth = 100;
    node->m_nHeight = 50;
    flow.AddNode(node);
    return node;
}

class WorkspaceView : public ::testing::Test
{
protected:
    // The document gets its frame and shell before NewFlow. The frame is created before the view
    // because the view is its child, and the final Pump handles whatever creation and the initial
    // update posted.
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        gf::testing::ResetInput();
        doc.SetFrame(&docFrame);
        doc.SetShell(&shell);
        doc.m_Flow.NewFlow();
        ASSERT_TRUE(
            frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 800}, nullptr, 0));
        doc.AddView(&view);
        ASSERT_TRUE(view.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, kWidth, kHeight}, &frame, 1));
        view.OnInitialUpdate();
        Pump();
    }
    // The view is destroyed before its parent frame, and the message box hook is cleared so it
    // does not carry into the next test.
    void TearDown() override
    {
        view.DestroyWindow();
        frame.DestroyWindow();
        SetMessageBoxHook({});
    }
    // The program's loop: each message is offered for pre-translation first.
    static void Pump()
    {
        MSG msg;
        // The 10000 cap stops the loop if handlers keep posting new messages.
        for (int n = 0; n < 10000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++n)
        {
            // A message consumed during pre-translation is neither translated nor dispatched.
            if (!CWnd::WalkPreTranslateTree(nullptr, &msg))
            {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
        }
    }
    // The view gets focus first so the key messages reach it. The queue is pumped after the key
    // goes down and again after it comes up.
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
    int UndoSteps() const { return static_cast<int>(doc.m_Flow.m_UndoList.GetCount()); }

    // The view is 800 by 600 inside a 1000 by 800 frame.
    static constexpr int kWidth = 800, kHeight = 600;
    gf::ManualClock clock;
    gf::ScopedClock scopedClock{clock};
    RecordingDocFrame docFrame;
    RecordingShell shell;
    CGlowFurnaceDoc doc;
    // Members are destroyed in reverse order, so the view goes first, then the frame, then the
    // document.
    RecordingFrame frame;
    CImageConnectionView view;
};
} // namespace workspace_view_test
