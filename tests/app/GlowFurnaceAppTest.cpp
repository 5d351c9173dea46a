// The application object: start-up order, the command line, the welcome timer, the
// application's commands, key routing to the mask editor, message boxes and the manual.
#include "tests/app/AppFixture.h"

#include "app/AboutDlg.h"
#include "app/AppServices.h"
#include "app/PaneDlg.h"
#include "objects/common/UserData.h"
#include "resources/DialogTemplates.h"

#include "platform/base/UserFeedback.h"
#include "platform/files/Paths.h"
#include "platform/files/Programs.h"
#include "platform/toolkit/ImageManager.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/MessageBox.h"
#include "resources/CommandIds.h"
#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/FileDialogAnswer.h"
#include "views/GlowFurnaceView.h"
#include "views/ImageConnectionView.h"

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace
{
// Adds nothing to AppFixture; the tests below use its app, dir, clock, Start and Drain as they
// are.
class GlowFurnaceAppTest : public AppFixture
{
};

// Lets the logs and messages below be built and compared as std::string.
std::string Utf8(const CString& s)
{
    return s.ToUtf8();
}
} // namespace

TEST_F(GlowFurnaceAppTest, StartUpRunsItsStepsInOrder)
{
    WriteProfileInt(u"Settings", u"AutoRotateJPEG", 0);
    WriteProfileString(u"Settings", u"path", u"/moved/away");
    std::vector<std::string> log;
    // The registrar logs each file type with the registry key, the profile name and the splash
    // flag as they stand at that moment. Every entry in `expected` shows the key and profile name
    // already set, and the splash flag still 0.
    CGlowFurnaceApp::SetFileTypeRegistrar([&](const CString& ext, const CString& progId, const CString& desc) {
        CWinApp* app = AfxGetApp();
        log.push_back("register " + Utf8(ext) + " " + Utf8(progId) + " " + Utf8(desc) + " key=" +
                      Utf8(app->m_pszRegistryKey) + "/" + Utf8(app->m_pszProfileName) +
                      " splash=" + (CSplashWnd::IsSplashScreenEnabled() ? "1" : "0"));
    });
    CGlowFurnaceApp::SetHtmlControlStartup([&] { log.push_back("html"); });
    RecordingApp& a = Start();
    log.insert(log.end(), a.log.begin(), a.log.end());
    const std::vector<std::string> expected = {
        "register .flow Furnace.Document GlowFurnace Document key=Brightmoor/GlowFurnace splash=0",
        "register .vfbox Furnace.Virtual.Document GlowFurnace Virtual Effect key=Brightmoor/GlowFurnace splash=0",
        "register .furnace Furnace.Exchange Furnace Exchange key=Brightmoor/GlowFurnace splash=0",
        "html",
    };
    // The imaging library starts after the splash flag and the recent files, before the HTML control.
    ASSERT_EQ(a.log.size(), 1u);
    // The imaging entry records the splash flag and the recent-file count at the moment imaging
    // starts. splash=1 and recent=4 show that both were set before it ran.
    EXPECT_EQ(a.log[0], "imaging splash=1 recent=4");
    log.erase(log.end() - 1);
    EXPECT_EQ(log, expected);
    EXPECT_EQ(a.m_bAutoRotateJpeg, 0);
    EXPECT_EQ(GetProfileString(u"Settings", u"path", u""), gf::GetProgramFolder());

    // The template, its document, frame and views; the frame shown.
    CSingleDocTemplate* t = a.GetDocTemplate();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetResourceId(), 128u);
    EXPECT_EQ(t->GetDocString(CSingleDocTemplate::filterExt), CString(u".TQL"));
    ASSERT_NE(Doc(), nullptr);
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(a.m_pMainWnd, Frame());
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_EQ(Doc()->GetFrame(), Frame());
    ASSERT_EQ(Doc()->GetViews().size(), 2u);
    EXPECT_NE(dynamic_cast<CGlowFurnaceView*>(Doc()->GetViews()[0]), nullptr);
    EXPECT_NE(dynamic_cast<CImageConnectionView*>(Doc()->GetViews()[1]), nullptr);
    EXPECT_EQ(Frame()->GetActiveView(), Doc()->GetViews()[0]);
    EXPECT_EQ(Doc()->GetTitle(), CString(u"Untitled"));
    EXPECT_EQ(GetFlowDocument(), Doc());
    EXPECT_TRUE(CImageManager::Instance().HasIcon(cmd::kFindFirstError));
    EXPECT_TRUE(CImageManager::Instance().HasIcon(cmd::kFindSelectedObject));

    // Shutting down returns 0, logs "imaging stop" last, and leaves GetFlowDocument with no
    // document.
    EXPECT_EQ(a.ExitInstance(), 0);
    EXPECT_EQ(a.log.back(), "imaging stop");
    EXPECT_EQ(GetFlowDocument(), nullptr);
}

TEST_F(GlowFurnaceAppTest, TheCommandLineIsKeptNotOpenedAndDecidesTheWelcomePage)
{
    // Each row gives the command-line words, the stored WelcomeStart value, the command line the
    // app must keep, and how many welcome pages must show. With no file, nothing stored or 2
    // stored shows one page and 0 shows none; any file shows none. A path with a space is kept in
    // quotes.
    const struct
    {
        std::vector<std::string> words;
        int welcomeStart; // -1: not stored
        const char16_t* kept;
        int welcomes;
    } cases[] = {
        {{}, -1, u"", 1},
        {{}, 0, u"", 0},
        {{}, 2, u"", 1},
        {{"/nowhere/a flow.flow"}, -1, u"\"/nowhere/a flow.flow\"", 0},
        {{"/nowhere/b.flow"}, 1, u"/nowhere/b.flow", 0},
    };
    for (const auto& c : cases)
    {
        // A fresh profile store for each row, so one row's WelcomeStart does not carry into the
        // next.
        gf::ResetProfileStore();
        // -1 writes a null value instead of a number: the row where no WelcomeStart is stored.
        if (c.welcomeStart >= 0)
            WriteProfileInt(u"Settings", u"WelcomeStart", c.welcomeStart);
        else
            WriteProfileString(u"Settings", u"WelcomeStart", nullptr);
        int welcomes = 0;
        // The shower only counts, so no welcome page is opened.
        CMainFrame::SetWelcomeShower([&](CMainFrame*) { ++welcomes; });
        Start(c.words);
        EXPECT_EQ(app->m_strCmdLine, CString(c.kept));
        EXPECT_TRUE(Doc()->GetPathName().IsEmpty()) << "the application opens no file of the command line";
        // The welcome timer is due at 800 ms. At 799 nothing has shown, one more millisecond fires
        // it, and 5000 more prove it fires only once.
        gf::testing::AdvanceClock(clock, 799);
        EXPECT_EQ(welcomes, 0);
        gf::testing::AdvanceClock(clock, 1);
        EXPECT_EQ(welcomes, c.welcomes) << Utf8(CString(c.kept)) << " " << c.welcomeStart;
        gf::testing::AdvanceClock(clock, 5000);
        EXPECT_EQ(welcomes, c.welcomes) << "the timer fires once";
        // The app is destroyed and drained before the next Start, so each row starts a fresh app.
        app.reset();
        EXPECT_EQ(GetFlowDocument(), nullptr) << "no object asks a document that is gone";
        Drain();
    }
}

TEST_F(GlowFurnaceAppTest, AddWithDoubleClickIsOnAtEveryStartAndStoredWhenToggled)
{
    Start();
    CCmdUI ui;
    // Records the check value the update handler sets, or keeps -1 if no handler sets one.
    struct Probe : CCmdUI
    {
        int check = -1;
        void SetCheck(int c) override { check = c; }
    } probe;
    probe.m_nID = cmd::kDoubleClickAdd;
    // A true return means the frame routed the update to a handler.
    EXPECT_TRUE(Frame()->OnCmdMsg(cmd::kDoubleClickAdd, CN_UPDATE_COMMAND_UI, &probe));
    EXPECT_EQ(probe.check, 1);
    // Toggling turns the option off in the app and stores 0 in the profile.
    Frame()->SendMessage(WM_COMMAND, cmd::kDoubleClickAdd);
    EXPECT_EQ(app->m_bDoubleClickAdd, 0);
    EXPECT_EQ(GetProfileInt(u"Settings", u"DoubleClickAdd", -1), 0u);
    Frame()->OnCmdMsg(cmd::kDoubleClickAdd, CN_UPDATE_COMMAND_UI, &probe);
    EXPECT_EQ(probe.check, 0);
    app.reset();
    Drain();
    // After a restart the option is on again even though the profile still holds 0: it is on at
    // every start and stored only when toggled.
    Start();
    EXPECT_EQ(app->m_bDoubleClickAdd, 1);
    EXPECT_EQ(GetProfileInt(u"Settings", u"DoubleClickAdd", -1), 0u);
}

TEST_F(GlowFurnaceAppTest, EditingKeysGoToAnOpenMaskEditorFirst)
{
    Start();
    std::vector<UINT> taken;
    BOOL answer = TRUE;
    CWnd* seen = nullptr;
    // Records the editor and each key offered to it. `answer` becomes what PreTranslateMessage
    // returns.
    CMainFrame::SetMaskKeyHandler([&](CWnd* editor, UINT key) {
        seen = editor;
        taken.push_back(key);
        return answer;
    });
    // Builds a WM_KEYDOWN aimed at the frame and hands it to PreTranslateMessage directly, without
    // going through the queue.
    auto press = [&](UINT vk) {
        MSG msg{};
        msg.hwnd = Frame()->GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = vk;
        return app->PreTranslateMessage(&msg);
    };
    // No mask editor: nothing offered.
    EXPECT_FALSE(press(VK_DELETE));
    EXPECT_TRUE(taken.empty());
    CWnd editor;
    // A plain CWnd is enough as the editor; the test only compares its pointer.
    Doc()->m_pMaskEditor = &editor;
    for (UINT vk : {VK_TAB, VK_RETURN, VK_ESCAPE, VK_DELETE})
        EXPECT_TRUE(press(vk)) << vk;
    EXPECT_EQ(taken, (std::vector<UINT>{VK_TAB, VK_RETURN, VK_ESCAPE, VK_DELETE}));
    EXPECT_EQ(seen, &editor);
    // Other keys, and a key the editor does not take, go the usual way.
    press('A');
    EXPECT_EQ(taken.size(), 4u);
    // When the handler declines the key, PreTranslateMessage returns false and the key goes on as
    // usual.
    answer = FALSE;
    EXPECT_FALSE(press(VK_TAB));
    // Cleared before `editor` leaves scope.
    Doc()->m_pMaskEditor = nullptr;
}

TEST_F(GlowFurnaceAppTest, AMessageBoxWithNoWindowAtAllIsThePlainOne)
{
    // The app is made but never started, so no main window exists.
    app = std::make_unique<RecordingApp>(); // not started: no main window
    std::vector<HWND> before;
    // The top-level windows are listed before and after the three boxes; equal lists show that
    // none of the boxes made a window.
    EnumWindows(
        [](HWND h, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&before));
    // Each plain box answers without a user: IDNO for Yes/No, IDOK for OK, IDCANCEL for OK/Cancel.
    EXPECT_EQ(AfxMessageBox(u"Early\nNothing to show it on.", MB_YESNO), IDNO);
    EXPECT_EQ(AfxMessageBox(u"Early", MB_OK), IDOK);
    EXPECT_EQ(AfxMessageBox(u"Early", MB_OKCANCEL), IDCANCEL);
    std::vector<HWND> after;
    EnumWindows(
        [](HWND h, LPARAM l) {
            reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(before, after) << "no box window was made";
}

TEST_F(GlowFurnaceAppTest, TheManualOpensThroughTheDesktopOpener)
{
    // A desktop whose only application list names a PDF viewer.
    const std::string apps = dir.Path() + "/share";
    // A mime cache in the test's folder names a viewer for application/pdf, and XDG_DATA_DIRS
    // points the lookup at that folder.
    std::filesystem::create_directories(apps + "/applications");
    std::ofstream(apps + "/applications/mimeinfo.cache") << "[MIME Cache]\napplication/pdf=viewer.desktop;\n";
    EnvVar dataDirs("XDG_DATA_DIRS", apps);
    app = std::make_unique<RecordingApp>();
    std::vector<std::string> started;
    int result = 0;
    auto previous = gf::SetProgramStarter([&](const CString& program, const std::vector<CString>& args) {
        std::string line = Utf8(program);
        for (const CString& a : args)
            line += " " + Utf8(a);
        started.push_back(line);
        return result;
    });
    std::vector<std::string> boxes;
    // Records each message box's text and answers OK.
    auto box = SetMessageBoxHook([&](const CString& text, UINT) {
        boxes.push_back(Utf8(text));
        return IDOK;
    });
    app->OpenManual();
    ASSERT_EQ(started.size(), 1u);
    // The manual is started as `xdg-open` with the PDF joined to the program folder, and no box is
    // shown.
    EXPECT_EQ(started[0], "xdg-open " + Utf8(gf::PathJoin(gf::GetProgramFolder(), u"tonequilt.pdf")));
    EXPECT_TRUE(boxes.empty());
    // ENOENT from the starter makes OpenManual show the "No application!" box.
    result = ENOENT;
    app->OpenManual();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "No application!\nThere is no application installed to open PDF file.");
    // No application takes PDF files: xdg-open would fail unseen, so the user is told and nothing starts.
    std::filesystem::remove(apps + "/applications/mimeinfo.cache");
    // The only desktop entry now lists text/plain and application/pdfx, which is not
    // application/pdf, so no application takes PDF files.
    std::ofstream(apps + "/applications/editor.desktop") << "[Desktop Entry]\nMimeType=text/plain;application/pdfx;\n";
    result = 0;
    started.clear();
    app->OpenManual();
    EXPECT_TRUE(started.empty());
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], boxes[0]);
    // A desktop entry naming application/pdf is enough for OpenManual to start the opener again,
    // even without the cache.
    std::ofstream(apps + "/applications/viewer.desktop") << "[Desktop Entry]\nMimeType=application/pdf;\n";
    app->OpenManual();
    EXPECT_EQ(started.size(), 1u) << "a desktop entry that names the type is enough";
    SetMessageBoxHook(std::move(box));
    gf::SetProgramStarter(std::move(previous));
    // The common data folder lies under the fixture's dir/data.
    EXPECT_EQ(CGlowFurnaceApp::GetCommonAppDataFolder(), CString::FromUtf8(dir.Path() + "/data/GlowFurnace"));
}

TEST_F(GlowFurnaceAppTest, OpenProjectRemembersTheFolderOnlyWhenAFileWasChosen)
{
    Start();
    WriteProfileString(u"Document", u"Path", u"/earlier");
    {
        // An empty answer cancels the dialog. The answer also records the dialog's title.
        FileDialogAnswer cancel(u"");
        Frame()->SendMessage(WM_COMMAND, cmd::kFileOpen);
        EXPECT_EQ(cancel.m_title, u"Load Project file");
    }
    // Cancelling leaves the remembered folder as it was.
    EXPECT_EQ(GetProfileString(u"Document", u"Path", u""), CString(u"/earlier"));
    const std::string file = dir.Path() + "/chosen.flow";
    {
        // A file that is no project: the open fails, the folder is remembered all the same.
        FILE* f = std::fopen(file.c_str(), "wb");
        std::fputs("not a flow", f);
        std::fclose(f);
        // Answers the error box the failed open shows, so the command can return.
        auto box = SetMessageBoxHook([](const CString&, UINT) { return IDOK; });
        FileDialogAnswer choose(CString::FromUtf8(file).GetString());
        Frame()->SendMessage(WM_COMMAND, cmd::kFileOpen);
        SetMessageBoxHook(std::move(box));
    }
    // The chosen file's folder is stored even though the open failed.
    EXPECT_EQ(GetProfileString(u"Document", u"Path", u""), CString::FromUtf8(dir.Path()));
}

namespace
{
// Answers the next file dialog from inside its loop as a user who picks a type in its
// list and keeps the proposed name: Enter.
class PickTypeAndSave : public CWnd
{
public:
    // A hidden one-pixel pop-up window. Posting WM_APP to itself queues the message, so it is
    // handled only once the file dialog's modal loop pumps messages.
    explicit PickTypeAndSave(int type) : m_type(type)
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        PostMessage(WM_APP);
    }
    std::u16string m_name;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        // The active window is taken to be the file dialog.
        HWND dialog = ::GetActiveWindow();
        // CB_SETCURSEL sends no CBN_SELCHANGE, so the change is sent to the dialog by hand. Type 1
        // is list index 0.
        HWND types = ::GetDlgItem(dialog, GF_FILE_TYPE);
        ::SendMessage(types, CB_SETCURSEL, static_cast<WPARAM>(m_type - 1), 0);
        ::SendMessage(dialog, WM_COMMAND, MAKEWPARAM(GF_FILE_TYPE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(types));
        // The name is read after the type change, so it is the name the dialog proposes for that
        // type.
        char16_t name[260] = {};
        ::GetDlgItemText(dialog, GF_FILE_NAME, name, 259);
        m_name = name;
        ::SetFocus(::GetDlgItem(dialog, GF_FILE_NAME));
        // Enter accepts the dialog with the proposed name.
        gf::testing::PressKey(VK_RETURN);
        return 0;
    }

private:
    int m_type;
};
} // namespace

TEST_F(GlowFurnaceAppTest, TheExportWritesTheTypePickedInTheSaveDialog)
{
    Start();
    CGlowFurnaceDoc* doc = Doc();
    // A small filled image gives the export something to write.
    doc->m_MainImage.Create(8, 6);
    doc->m_MainImage.Fill(RGB(200, 100, 50), 255);
    WriteProfileInt(u"Settings", u"UseExportStep", 0);
    const CString folder = CString::FromUtf8(dir.Path());
    const char* extensions[] = {"jpg", "png", "png", "bmp", "tif", "tga"};
    for (int type = 1; type <= 6; ++type)
    {
        SCOPED_TRACE(type);
        // The output folder and the last export path are reset each round, so every dialog
        // proposes the same folder and "Untitled".
        WriteProfileString(u"Document", u"outPath", folder);
        doc->m_strLastExportPath.Empty();
        PickTypeAndSave answer(type);
        const CString path = doc->ExportOutputImage();
        EXPECT_EQ(answer.m_name, u"Untitled") << "the proposed name has no extension";
        EXPECT_EQ(Utf8(path), dir.Path() + "/Untitled." + extensions[type - 1]);
        EXPECT_EQ(doc->m_bExportPng32, type == 3 ? 1 : 0);
    }
}

TEST_F(GlowFurnaceAppTest, NewProjectStartsANewFlowUnderTheWaitCursor)
{
    Start();
    Doc()->SetTitle(u"Old");
    const long cursors = gf::RecordedWaitCursors();
    gf::testing::ClearBeeps();
    Frame()->SendMessage(WM_COMMAND, cmd::kFileNew);
    EXPECT_EQ(Doc()->GetTitle(), CString(u"Untitled"));
    // One wait cursor is recorded for the command and none is left open; no beep means the command
    // was not refused.
    EXPECT_EQ(gf::RecordedWaitCursors(), cursors + 1);
    EXPECT_EQ(gf::OpenWaitCursors(), 0);
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

namespace
{
// The About box, read and closed from inside its own loop.
class ReadAbout : public CAboutDlg
{
public:
    CString title, version;
    RECT picture{};
    bool pictureDrawn = false;

protected:
    // Posting WM_APP from here queues the read, which runs once the dialog's own loop pumps.
    BOOL OnInitDialog() override
    {
        const BOOL r = CAboutDlg::OnInitDialog();
        PostMessage(WM_APP);
        return r;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CAboutDlg::WindowProc(message, wParam, lParam);
        char16_t text[128] = {};
        ::GetWindowText(m_hWnd, text, 127);
        title = text;
        // The picture frame's client size is checked against a width of 300 in the test.
        HWND frame = ::GetDlgItem(m_hWnd, kPictureFrame);
        ::GetClientRect(frame, &picture);
        ::UpdateWindow(m_hWnd);
        const gf::Pixels pixels = gf::testing::WindowPixels(frame);
        // The picture is not the plain black the frame starts from.
        for (int y = 0; y < pixels.height && !pictureDrawn; y += 7)
            for (int x = 0; x < pixels.width && !pictureDrawn; x += 7)
                pictureDrawn = (pixels.At(x, y) & 0xFFFFFF) != 0;
        ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return 0;
    }
};
} // namespace

TEST_F(GlowFurnaceAppTest, TheAboutBoxShowsThePictureAndCloses)
{
    const DialogTemplate* t = gf::res::FindDialogTemplate(CAboutDlg::IDD);
    ASSERT_NE(t, nullptr);
    ReadAbout about;
    EXPECT_EQ(about.DoModal(), IDOK);
    EXPECT_EQ(about.title, CString(u"Glow-Furnace (64-bit build) UNICODE"));
    EXPECT_GT(about.picture.right, 300);
    EXPECT_TRUE(about.pictureDrawn);
}

TEST_F(GlowFurnaceAppTest, TheSplashIsShownWhileTheFrameIsMadeAndGoesAfterOneAndAHalfSeconds)
{
    Start();
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    gf::testing::AdvanceClock(clock, 1499);
    EXPECT_NE(CSplashWnd::Current(), nullptr);
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

TEST_F(GlowFurnaceAppTest, MessageBoxesAreThemedAndOwnedByTheProgramsWindow)
{
    Start();
    // Pressing Esc makes the OK/Cancel box return IDCANCEL. m_title records the title of the
    // window that was active.
    FileDialogAnswer escape(u""); // presses Esc in whatever window is active
    EXPECT_EQ(AfxMessageBox(u"Heading\nThe body.", MB_OKCANCEL), IDCANCEL);
    // An empty caption becomes the application's name.
    EXPECT_EQ(escape.m_title, u"GlowFurnace");
}

namespace
{
// From inside the next modal loop: notes the active window (the box), its owner and
// whether it shows, lets the splash's time run out, notes whether the box is still
// there, and presses Esc.
class BoxProbe : public CWnd
{
public:
    // Like PickTypeAndSave, WM_APP is queued so it is handled inside the message box's modal loop.
    BoxProbe(gf::ManualClock& clock) : m_clock(clock)
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        PostMessage(WM_APP);
    }
    HWND box = nullptr, owner = nullptr;
    bool shown = false, outlivedSplash = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        box = ::GetActiveWindow();
        owner = ::GetWindow(box, GW_OWNER);
        shown = ::IsWindowVisible(box) != FALSE;
        // Advances the clock by the splash's whole show time, so the splash goes while the box is
        // still open.
        gf::testing::AdvanceClock(m_clock, CSplashWnd::kShowMs);
        outlivedSplash = ::IsWindow(box) != FALSE;
        gf::testing::PressKey(VK_ESCAPE);
        return 0;
    }

private:
    gf::ManualClock& m_clock;
};
} // namespace

// A file given at start that cannot be opened is told while the splash still shows,
// often before the window manager has made any window active: the box belongs to
// the main window, never to the splash, and stays until the user answers it.
TEST_F(GlowFurnaceAppTest, AMessageBoxWhileTheSplashShowsIsOwnedByTheMainWindowAndStays)
{
    CSplashWnd::EnableSplashScreen(TRUE);
    Start();
    ASSERT_NE(CSplashWnd::Current(), nullptr);
    const HWND splash = CSplashWnd::Current()->GetSafeHwnd();
    ::SetActiveWindow(splash);
    BoxProbe probe(clock);
    // The probe pressed Esc, so even an OK-only box returns IDCANCEL.
    EXPECT_EQ(AfxMessageBox(u"Cannot open noise.jpg\nThis is not a picture.", MB_OK), IDCANCEL);
    EXPECT_NE(probe.box, splash);
    EXPECT_EQ(probe.owner, Frame()->GetSafeHwnd());
    EXPECT_TRUE(probe.shown);
    EXPECT_TRUE(probe.outlivedSplash) << "the box went with the splash, unseen";
    EXPECT_EQ(CSplashWnd::Current(), nullptr);
}

namespace
{
// Show reports success and DestroyWindow does nothing, so the flow's long-run dialog has no
// window.
struct FakeBusyWindow : ILongProcessDlg
{
    BOOL Show(CWnd*) override { return TRUE; }
    void DestroyWindow() override {}
};
} // namespace

TEST_F(GlowFurnaceAppTest, NewAndOpenProjectOnlyBeepWhileALongRunIsGoing)
{
    Start();
    FakeBusyWindow busy;
    CGraphMaster& flow = Doc()->m_Flow;
    flow.m_pLongProcessDlg = &busy;
    // Any non-null thread handle makes the frame report that a run is going.
    flow.m_hThread = reinterpret_cast<HANDLE>(1); // a run is going on
    ASSERT_TRUE(Frame()->IsProcessing());
    Doc()->SetTitle(u"Old");
    gf::testing::ClearBeeps();
    const long cursors = gf::RecordedWaitCursors();
    {
        FileDialogAnswer escape(u""); // would close a dialog that must not come
        Frame()->SendMessage(WM_COMMAND, cmd::kFileNew);
        Frame()->SendMessage(WM_COMMAND, cmd::kFileOpen);
        gf::testing::RunUntilIdle();
        // The title seen is the main window's, so neither command opened a dialog for Esc to
        // close.
        EXPECT_EQ(escape.m_title, u"Old - GlowFurnace") << "the main window stayed active: no dialog was shown";
    }
    // One information beep for each refused command, with no title change and no wait cursor.
    EXPECT_EQ(gf::testing::Beeps(),
              (std::vector<gf::sound::BeepRecord>{gf::sound::Message(MB_ICONINFORMATION),
                                                  gf::sound::Message(MB_ICONINFORMATION)}));
    EXPECT_EQ(Doc()->GetTitle(), CString(u"Old"));
    EXPECT_EQ(gf::RecordedWaitCursors(), cursors);
    // Cleared before teardown, so the flow does not keep pointing at `busy`.
    flow.m_hThread = nullptr;
    flow.m_pLongProcessDlg = nullptr;
}

TEST_F(GlowFurnaceAppTest, AFreshUsersLibraryIsFilledAfterTheWindowAndThenListed)
{
    // The program's panes, with a documents folder and a program folder of the test's,
    // whose library holds two default items.
    TempDir docs, program;
    std::filesystem::create_directories(program.Utf8("Library"));
    WriteFileBytes(program.Utf8("Library/one.fcp"), "first");
    WriteFileBytes(program.Utf8("Library/two.fcp"), "second");
    // Setup overrides the documents and program folders, installs the app services, and clears the
    // file-type registrar and window-shown hook. Its destructor waits for held fills before
    // removing the services and overrides, so no fill is still running when they go.
    struct Setup
    {
        Setup(const TempDir& docs, const TempDir& program)
        {
            CUserData::SetDocumentsFolderOverride(CString::FromUtf8(docs.Path()));
            CUserData::SetProgramFolderOverride(CString::FromUtf8(program.Path()));
            gf::app::InstallAppServices();
            CGlowFurnaceApp::SetFileTypeRegistrar(nullptr);
            CGlowFurnaceApp::SetWindowShownHook(nullptr);
        }
        ~Setup()
        {
            CUserData::WaitForHeldFills();
            gf::app::RemoveAppServices();
            CUserData::SetDocumentsFolderOverride(u"");
            CUserData::SetProgramFolderOverride(u"");
        }
    } setup(docs, program);

    Start();
    CPaneDlg* objects = Frame()->ImagesPane();
    ASSERT_NE(objects, nullptr);
    // The pane was made with the window, before the fill: nothing of the user's yet.
    EXPECT_EQ(objects->m_wndLibrary.GetItemCount(), 0);
    CUserData::WaitForHeldFills();
    // The fill copies the program's library under documents/GlowFurnace, makes a Thumbnails
    // folder, and stores 1 under Sync/Library.
    EXPECT_EQ(ReadFileBytes(docs.Utf8("GlowFurnace/Library/two.fcp")), "second");
    EXPECT_TRUE(std::filesystem::is_directory(docs.Utf8("GlowFurnace/Thumbnails")));
    EXPECT_EQ(GetProfileInt(u"Sync", u"Library", 0), 1u);
    // The fill's word reaches the window, which lists the library again.
    Drain();
    ASSERT_EQ(objects->m_wndLibrary.GetItemCount(), 2);
    EXPECT_EQ(objects->m_wndLibrary.GetItemName(0), CString(u"One"));
}
