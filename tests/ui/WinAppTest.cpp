// The application object, the single-document template and the show states of top-level windows.
#include "platform/files/Profile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/ui/Testing.h"
#include "platform/ui/View.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WinApp.h"

#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Counts OnInitialUpdate calls; the DYNCREATE pair lets RUNTIME_CLASS(TinyView) build it through
// CreateObject.
class TinyView : public CView
{
    DECLARE_DYNCREATE(TinyView)
public:
    int initialUpdates = 0;
    void OnInitialUpdate() override { ++initialUpdates; }
};
IMPLEMENT_DYNCREATE(TinyView, CView)

class TinyFrame : public CFrameWnd
{
public:
    // The frame owns the view it builds, and tests reach it here.
    std::unique_ptr<CWnd> view;
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* context) override
    {
        // Without a context that names a view class no view is made, and FALSE reports that the
        // client could not be created.
        if (!context || !context->m_pNewViewClass)
            return FALSE;
        view.reset(context->m_pNewViewClass->CreateObject());
        // The context goes on to the view's Create, and the first test expects the view to be
        // among the document's views once it exists.
        return view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, this, AFX_IDW_PANE_FIRST,
                            context);
    }
};

class CountingApp : public CWinApp
{
public:
    int commands = 0;
    // Takes command 4711 alone and counts only calls with a null extra; calls carrying extra get
    // TRUE without being counted, and every other id goes on to CWinApp.
    BOOL OnCmdMsg(UINT id, int code, void* extra) override
    {
        if (id == 4711 && code == CN_COMMAND)
        {
            if (!extra)
                ++commands;
            return TRUE;
        }
        return CWinApp::OnCmdMsg(id, code, extra);
    }
};

CDocument* MakeDoc()
{
    return new CDocument;
}
CFrameWnd* MakeFrame()
{
    return new TinyFrame;
}

// Runs pending work, then removes any WM_QUIT left in the queue, so a quit posted during one test
// does not end a later test's loop.
void Drain()
{
    gf::testing::RunUntilIdle();
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}
} // namespace

TEST(WinApp, TheTemplateMakesDocumentFrameAndViewOnceAndRoutesToTheApplicationLast)
{
    // Constructing the application makes it the one AfxGetApp returns.
    CountingApp app;
    EXPECT_EQ(AfxGetApp(), &app);
    app.m_nCmdShow = SW_SHOWNORMAL;
    app.AddDocTemplate(new CSingleDocTemplate(999, &MakeDoc, &MakeFrame, RUNTIME_CLASS(TinyView)));
    CCommandLineInfo info;
    // A default CCommandLineInfo asks for a new document: the template makes the document, the
    // frame through MakeFrame and a TinyView.
    ASSERT_TRUE(app.ProcessShellCommand(info));
    CSingleDocTemplate* t = app.GetDocTemplate();
    CDocument* doc = t->GetDocument();
    auto* frame = dynamic_cast<TinyFrame*>(t->GetFrame());
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app.m_pMainWnd, frame);
    EXPECT_TRUE(frame->IsWindowVisible());
    ASSERT_EQ(doc->GetViews().size(), 1u);
    auto* view = static_cast<TinyView*>(doc->GetViews()[0]);
    EXPECT_EQ(view, frame->view.get()) << "the view joined the document as it was made";
    EXPECT_EQ(frame->GetActiveView(), view);
    EXPECT_EQ(frame->GetActiveDocument(), doc);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(doc->GetTitle(), CString(u"Untitled"));
    // A second New keeps the frame and the view.
    doc->SetTitle(u"Other");
    // A second New reuses the frame and view and resets the title, and the view gets no second
    // initial update.
    app.OnFileNew();
    EXPECT_EQ(t->GetFrame(), frame);
    EXPECT_EQ(doc->GetViews().size(), 1u);
    EXPECT_EQ(view->initialUpdates, 1);
    EXPECT_EQ(doc->GetTitle(), CString(u"Untitled"));
    // Commands no window takes reach the application; "Exit" closes the main window.
    frame->SendMessage(WM_COMMAND, 4711);
    EXPECT_EQ(app.commands, 1);
    frame->SendMessage(WM_COMMAND, ID_APP_EXIT);
    MSG msg;
    // Exit posts WM_CLOSE to the frame rather than closing it at once; PM_NOREMOVE leaves the
    // message for Drain.
    EXPECT_TRUE(PeekMessage(&msg, frame->GetSafeHwnd(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    Drain();
}

TEST(WinApp, TheCommandLineIsKeptAsTextAndItsFirstWordIsTheFile)
{
    CWinApp app;
    char* argv[] = {const_cast<char*>("prog"), const_cast<char*>("-x"), const_cast<char*>("/p/a b.flow"),
                    const_cast<char*>("second")};
    // argv[0] is dropped, and the word containing a space is quoted when the text is rebuilt.
    app.SetCommandLine(4, argv);
    EXPECT_EQ(app.m_lpCmdLine, CString(u"-x \"/p/a b.flow\" second"));
    CCommandLineInfo info;
    // The flag "-x" is skipped, the first plain word becomes the file, and "second" is ignored.
    app.ParseCommandLine(info);
    EXPECT_EQ(info.m_nShellCommand, CCommandLineInfo::FileOpen);
    EXPECT_EQ(info.m_strFileName, CString(u"/p/a b.flow"));
    CWinApp none;
    char* alone[] = {const_cast<char*>("prog")};
    // With the program name alone the text is empty and the command is FileNew.
    none.SetCommandLine(1, alone);
    CCommandLineInfo empty;
    none.ParseCommandLine(empty);
    EXPECT_TRUE(none.m_lpCmdLine.IsEmpty());
    EXPECT_EQ(empty.m_nShellCommand, CCommandLineInfo::FileNew);
}

TEST(WinApp, MaximisedWindowsFillTheScreenKeepTheStateWhenShownAndReturnWhenRestored)
{
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, nullptr, u"", WS_OVERLAPPED | WS_THICKFRAME, RECT{50, 60, 350, 260}, nullptr, 0));
    const HWND w = window.GetSafeHwnd();
    ShowWindow(w, SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(w));
    RECT r{};
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
    // SW_SHOW, and SW_SHOWNA after a hide, keep a maximised window maximised.
    ShowWindow(w, SW_SHOW);
    EXPECT_TRUE(IsZoomed(w)) << "shown as it is";
    ShowWindow(w, SW_HIDE);
    ShowWindow(w, SW_SHOWNA);
    EXPECT_TRUE(IsZoomed(w));
    // Restoring brings back the rectangle it was created with, 50,60 to 350,260.
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.right, 350);
    EXPECT_EQ(r.bottom, 260);
    window.DestroyWindow();
    Drain();
}

namespace
{
// A document whose open succeeds for a file that exists.
class FileDoc : public CDocument
{
public:
    // Opening succeeds only when the path is readable, so a deleted file makes the open fail.
    BOOL OnOpenDocument(LPCTSTR path) override { return ::access(CString(path).ToUtf8().c_str(), R_OK) == 0; }
};
CDocument* MakeFileDoc()
{
    return new FileDoc;
}

// Lists each item by position with " (grey)" added when it is greyed; a separator gives an empty
// text.
std::vector<std::string> MenuTexts(HMENU menu)
{
    std::vector<std::string> out;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i)
    {
        // Text longer than 299 characters would be cut.
        TCHAR text[300] = {};
        ::GetMenuString(menu, static_cast<UINT>(i), text, 300, MF_BYPOSITION);
        const bool grey = (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0;
        out.push_back(CString(text).ToUtf8() + (grey ? " (grey)" : ""));
    }
    return out;
}
} // namespace

// The File menu's recent files: empty and greyed at first; then the newest four
// opened, each entry opening its file; a file that went away leaves the list.
TEST(WinApp, TheRecentFilesMenuShowsTheNewestFourAndOpensThem)
{
    TempDir dir;
    // The profile store is pointed at the temporary directory and reset before and after, so the
    // recent list starts empty and none of it carries into later tests.
    EnvVar config("XDG_CONFIG_HOME", dir.Utf8("config"));
    gf::ResetProfileStore();
    {
        CWinApp app;
        app.AddDocTemplate(new CSingleDocTemplate(999, &MakeFileDoc, &MakeFrame, RUNTIME_CLASS(TinyView)));
        CCommandLineInfo info;
        ASSERT_TRUE(app.ProcessShellCommand(info));
        CDocument* doc = app.GetDocTemplate()->GetDocument();
        CFrameWnd* frame = app.GetDocTemplate()->GetFrame();
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenu(menu, MF_STRING, 100, u"Open");
        ::AppendMenu(menu, MF_STRING | MF_GRAYED, ID_FILE_MRU_FILE1, u"Recent File");
        ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        ::AppendMenu(menu, MF_STRING, ID_APP_EXIT, u"Exit");
        // Before any open, the single recent placeholder stays grey; Open, id 100, has no handler
        // here and shows grey too.
        gf::ui::UpdateMenuCommands(menu, frame, TRUE);
        EXPECT_EQ(MenuTexts(menu), (std::vector<std::string>{"Open (grey)", "Recent File (grey)", "", "Exit"}));

        std::vector<CString> files;
        // Five opens against a list of four: a.flow, the oldest, falls off.
        for (const char* name : {"a.flow", "b.flow", "c&d.flow", "e.flow", "f.flow"})
        {
            files.push_back(CString::FromUtf8(dir.Utf8(name)));
            std::ofstream(dir.Utf8(name)) << "x";
            ASSERT_NE(app.OpenDocumentFile(files.back()), nullptr);
        }
        // Six is the length of "f.flow", the title of the last file opened.
        EXPECT_EQ(::GetWindowTextLength(frame->GetSafeHwnd()), 6) << "the frame shows the document's title";
        gf::ui::UpdateMenuCommands(menu, frame, TRUE);
        // Entries are numbered "&1 " to "&4 ", and an '&' in a path is shown doubled, as in
        // "c&&d.flow".
        const auto shown = [&](int i) { return "&" + std::to_string(i + 1) + " "; };
        EXPECT_EQ(MenuTexts(menu),
                  (std::vector<std::string>{"Open (grey)", shown(0) + files[4].ToUtf8(), shown(1) + files[3].ToUtf8(),
                                            shown(2) + dir.Utf8("c&&d.flow"), shown(3) + files[1].ToUtf8(), "",
                                            "Exit"}));

        // The third entry's file is gone: its open fails and the entry leaves the list.
        std::remove(files[2].ToUtf8().c_str());
        // The third entry is c&d.flow; its open fails and the entry is dropped.
        frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 2);
        EXPECT_EQ(gf::ui::GetRecentFileList(), (std::vector<CString>{files[4], files[3], files[1]}));
        // The second entry opens its file, which becomes the newest.
        frame->SendMessage(WM_COMMAND, ID_FILE_MRU_FILE1 + 1);
        EXPECT_EQ(doc->GetPathName(), files[3]);
        EXPECT_EQ(gf::ui::GetRecentFileList(), (std::vector<CString>{files[3], files[4], files[1]}));
        gf::ui::UpdateMenuCommands(menu, frame, TRUE);
        // Open, three entries, the separator and Exit make six items, where seven were shown
        // before.
        EXPECT_EQ(MenuTexts(menu).size(), 6u) << "three entries in place of four";
        // A save under a new name heads the list too.
        doc->SetPathName(files[0]);
        EXPECT_EQ(gf::ui::GetRecentFileList().front(), files[0]);
        ::DestroyMenu(menu);
        Drain();
    }
    gf::ResetProfileStore();
}

namespace
{
// A frame whose keys are Ctrl+S (4711) and the character '-' (4712); it counts them.
class KeyFrame : public TinyFrame
{
public:
    std::vector<UINT> commands;
    KeyFrame()
    {
        // Ctrl+S matches the virtual key S; '-' has no FVIRTKEY, so it matches the typed
        // character.
        const ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'S', 4711}, {0, '-', 4712}};
        m_hAccelTable = CreateAcceleratorTable(keys, 2);
    }
    // Same pattern as CountingApp: only a call with a null extra is recorded.
    BOOL OnCmdMsg(UINT id, int code, void* extra) override
    {
        if ((id == 4711 || id == 4712) && code == CN_COMMAND)
        {
            if (!extra)
                commands.push_back(id);
            return TRUE;
        }
        return TinyFrame::OnCmdMsg(id, code, extra);
    }
};
CFrameWnd* MakeKeyFrame()
{
    return new KeyFrame;
}

// A pane inside the frame: its keys are dialog keys, dispatched to its controls.
class DialogKeysPane : public CWnd
{
public:
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Only key messages go to IsDialogMessage, and a TRUE result means the dialog handling
        // consumed the message.
        return msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST && ::IsDialogMessage(m_hWnd, msg);
    }
};

// A view with a key of its own that the frame's table holds too.
class KeyView : public CView
{
public:
    int own = 0;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // A negative GetKeyState result means Ctrl is held down.
        if (msg->message == WM_KEYDOWN && msg->wParam == 'S' && ::GetKeyState(VK_CONTROL) < 0)
        {
            ++own;
            return TRUE;
        }
        return CView::PreTranslateMessage(msg);
    }
};

// A control that takes every key pressed on it for itself (a value box being typed into).
class KeyTaker : public CWnd
{
public:
    std::vector<UINT> taken;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Takes only key-downs sent to the taker itself; anything else returns FALSE and goes on.
        if (msg->message != WM_KEYDOWN || msg->hwnd != m_hWnd)
            return FALSE;
        taken.push_back(static_cast<UINT>(msg->wParam));
        return TRUE;
    }
};
} // namespace

TEST(WinApp, TheFramesAcceleratorsComeBeforeTheFocusedControlButTypedCharactersGoToIt)
{
    gf::ui::RegisterControlClasses();
    CWinApp app;
    app.AddDocTemplate(new CSingleDocTemplate(999, &MakeDoc, &MakeKeyFrame, RUNTIME_CLASS(TinyView)));
    CCommandLineInfo info;
    ASSERT_TRUE(app.ProcessShellCommand(info));
    auto* frame = dynamic_cast<KeyFrame*>(app.GetDocTemplate()->GetFrame());
    ASSERT_NE(frame, nullptr);
    DialogKeysPane pane;
    ASSERT_TRUE(pane.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, frame, 77));
    HWND edit = ::CreateWindowEx(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 5, 5, 100, 20,
                                 pane.GetSafeHwnd(), reinterpret_cast<HMENU>(1), nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    KeyTaker taker;
    ASSERT_TRUE(taker.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{5, 40, 100, 60}, &pane, 2));
    HWND view = frame->view->GetSafeHwnd();
    KeyView keyView;
    ASSERT_TRUE(keyView.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 110, 50, 150}, frame, 78));
    // A message loop that gives the application's PreTranslateMessage the first look;
    // TranslateMessage then makes the WM_CHAR that the edit types.
    auto pump = [&] {
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!app.PreTranslateMessage(&msg))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
    };
    struct Case
    {
        HWND focus;
        bool ctrl;
        UINT vk;
        std::vector<UINT> commands;
        const char16_t* typed; // the edit's text after
        size_t taken;          // keys the taker took
    };
    // With the edit focused, '-' is typed into it even though the frame's table holds '-'. With
    // the view focused, no control takes it and the frame gets 4712.
    const Case cases[] = {
        {taker.GetSafeHwnd(), true, 'S', {4711}, u"", 1}, // Ctrl only: the S is the frame's
        {edit, true, 'S', {4711}, u"", 0},
        {edit, false, 'A', {}, u"a", 0},
        {edit, false, VK_OEM_MINUS, {}, u"-", 0},   // a character for the box, though the frame has it
        {taker.GetSafeHwnd(), false, VK_OEM_MINUS, {}, u"", 1},
        {view, false, VK_OEM_MINUS, {4712}, u"", 0}, // no control takes it: the frame's
        {keyView.GetSafeHwnd(), true, 'S', {}, u"", 0}, // a view's own key stays its own
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.vk << (c.ctrl ? " with Ctrl" : ""));
        ::SetWindowText(edit, u"");
        frame->commands.clear();
        taker.taken.clear();
        ::SetFocus(c.focus);
        if (c.ctrl)
            gf::testing::KeyDown(VK_CONTROL);
        gf::testing::PressKey(c.vk);
        if (c.ctrl)
            gf::testing::KeyUp(VK_CONTROL);
        pump();
        EXPECT_EQ(frame->commands, c.commands);
        char16_t text[16] = {};
        ::GetWindowText(edit, text, 16);
        EXPECT_EQ(std::u16string(text), c.typed);
        EXPECT_EQ(taker.taken.size(), c.taken);
    }
    EXPECT_EQ(keyView.own, 1);
    // While the frame is disabled (a modal window over it) its keys do nothing.
    frame->commands.clear();
    // Disabled, the frame gets no command from Ctrl+S even with its child edit focused.
    frame->EnableWindow(FALSE);
    ::SetFocus(edit);
    gf::testing::KeyDown(VK_CONTROL);
    gf::testing::PressKey('S');
    gf::testing::KeyUp(VK_CONTROL);
    pump();
    EXPECT_TRUE(frame->commands.empty());
    frame->EnableWindow(TRUE);
    // Clears the key state the synthetic presses left, so later tests start with no key held.
    gf::testing::ResetInput();
    taker.DestroyWindow();
    pane.DestroyWindow();
    keyView.DestroyWindow();
    Drain();
}
