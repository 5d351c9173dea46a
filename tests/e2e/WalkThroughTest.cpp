// What a new user does first, start to end, through mouse and keys only: open a photo,
// drag "Brightness && Contrast" from the Objects pane onto the workspace, wire it between
// Main Image and Output, raise its "Brightness" slider to 50 in the Adjustment pane,
// export a JPEG and close without saving. The exported file must match the object run
// directly on the photo. Runs headless always, and again on a private X server when one
// starts. Nothing is written outside a fresh home folder.
#include "app/AppServices.h"
#include "app/GlowFurnaceApp.h"
#include "app/MainFrame.h"
#include "app/Pane2Dlg.h"
#include "app/PaneDlg.h"
#include "app/SplashWnd.h"
#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "flow/NodeRegistry.h"
#include "imaging/ISImageEx.h"
#include "imaging/QuickBitmap.h"
#include "platform/base/Time.h"
#include "platform/files/Profile.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "views/ImageConnectionView.h"
#include "tests/support/EnvVar.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include "tests/support/PumpUntil.h"
#include "tests/support/ScreenSession.h"
#include "tests/support/Xvfb.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// The leak checker's suppressions for this program: fontconfig's caches (as the drawing
// layer gives them) and the D-Bus connection SDL opens on a screen and keeps for the
// process. Unused without the checker.
namespace
{
// Standard error goes into a file for the life of the object.
class StandardErrorCapture
{
public:
    explicit StandardErrorCapture(std::string path) : m_path(std::move(path))
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int file = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (file >= 0)
        {
            ::dup2(file, 2);
            ::close(file);
        }
    }
    ~StandardErrorCapture() { Restore(); }
    // What was written so far; standard error is the terminal again after it.
    std::string Text()
    {
        Restore();
        std::ifstream in(m_path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    void Restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};
} // namespace

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}

namespace
{
constexpr int kPhotoW = 1200, kPhotoH = 800;
constexpr int kSaveChangesNo = 1119;
// The final export's status line and its close button.
constexpr int kExportStatus = IDC_FINAL_EXPORT_STATUS, kExportDone = IDC_FINAL_EXPORT_DONE;

// Smooth gradients, a brighter disc with a sharp rim and a row of dark bars: what a photo
// has. The edges change brightness, not hue, as most edges in photos do (JPEG keeps colour
// at half resolution).
std::vector<BYTE> MakePhoto()
{
    std::vector<BYTE> bgra(static_cast<size_t>(kPhotoW) * kPhotoH * 4);
    for (int y = 0; y < kPhotoH; ++y)
        for (int x = 0; x < kPhotoW; ++x)
        {
            BYTE* p = &bgra[(static_cast<size_t>(y) * kPhotoW + x) * 4];
            int r = 30 + x * 150 / kPhotoW, g = 40 + y * 130 / kPhotoH, b = 70 + (x + y) * 90 / (kPhotoW + kPhotoH);
            const int dx = x - 700, dy = y - 380;
            int lift = 0;
            if (dx * dx + dy * dy < 180 * 180)
                lift = 50;
            if (x % 200 < 12 && y > 600)
                lift = -25;
            p[0] = static_cast<BYTE>(std::clamp(b + lift, 0, 255));
            p[1] = static_cast<BYTE>(std::clamp(g + lift, 0, 255));
            p[2] = static_cast<BYTE>(std::clamp(r + lift, 0, 255));
            p[3] = 255;
        }
    return bgra;
}

bool LoadPicture(const std::string& path, CQuickBitmap& out)
{
    CISImageEx image;
    const CString file = CString::FromUtf8(path);
    if (image.Load(file, IMAGEFILE_AUTO, 0) != 0 || image.ConvertTo24() != 0)
        return false;
    out.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
    return true;
}

// The application as the program makes it; only the scan for new plug-in libraries is off.
class WalkThroughApp : public CGlowFurnaceApp
{
public:
    WalkThroughApp() { m_bScanPlugins = false; }
};

// Answers the modal dialogs the walk-through meets, from inside their loops, the way a
// user would: OK on the export settings, the file name put in the file dialog's name field
// and its Save button clicked, the export's window closed once it says it has finished,
// "No" to the question about saving. Every answer is written down.
class DialogAnswers : public CWnd
{
    static constexpr UINT_PTR kLook = 1;
    static constexpr UINT kLookMs = 10;

public:
    DialogAnswers(std::u16string exportName, gf::ManualClock& clock)
        : m_exportName(std::move(exportName)), m_clock(clock)
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    }
    // Looks at the active window from inside whichever loop runs, on a timer of its own
    // that is due whenever the queue is otherwise empty: each look moves the clock on, so
    // that the timers of the dialogs it meets fall due as well. It stops by itself after
    // closing the export's window and after answering the question about saving.
    void Arm()
    {
        SetTimer(kLook, kLookMs, nullptr);
        m_clock.Advance(kLookMs);
    }
    void Disarm() { KillTimer(kLook); }
    std::vector<std::string> answered;

protected:
    // A click in the middle of the button: unlike keys, it needs no dialog loop to reach it.
    static std::u16string ItemText(HWND dialog, int id)
    {
        char16_t text[256] = {};
        ::GetDlgItemText(dialog, id, text, 255);
        return text;
    }
    static void ClickButton(HWND dialog, int id)
    {
        HWND button = ::GetDlgItem(dialog, id);
        RECT r;
        ::GetClientRect(button, &r);
        gf::testing::Click(button, POINT{r.right / 2, r.bottom / 2});
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_TIMER || wParam != kLook)
            return CWnd::WindowProc(message, wParam, lParam);
        HWND dialog = ::GetActiveWindow();
        char16_t text[256] = {};
        if (dialog)
            ::GetWindowText(dialog, text, 255);
        const std::u16string title = text;
        if (title == u"Save Final Image" && ::GetDlgItem(dialog, GF_FILE_NAME) && dialog != m_named)
        {
            m_named = dialog;
            answered.push_back("file name");
            ::SetDlgItemText(dialog, GF_FILE_NAME, m_exportName.c_str());
            ClickButton(dialog, IDOK);
        }
        else if (title == u"Save Final Image" && !::GetDlgItem(dialog, GF_FILE_NAME) && dialog != m_closed &&
                 ItemText(dialog, kExportStatus).find(u"Process Finished") == 0)
        {
            m_closed = dialog;
            answered.push_back("export closed");
            ClickButton(dialog, kExportDone);
            Disarm();
        }
        else if (HWND no = dialog ? ::GetDlgItem(dialog, kSaveChangesNo) : nullptr; no && !m_saidNo)
        {
            m_saidNo = true;
            answered.push_back("no to saving");
            ClickButton(dialog, kSaveChangesNo);
            Disarm();
        }
        else if (HWND ok = dialog ? ::GetDlgItem(dialog, IDOK) : nullptr;
                 ok && dialog != m_last && title == u"Export Settings")
        {
            m_last = dialog;
            answered.push_back("export settings");
            ClickButton(dialog, IDOK);
        }
        m_clock.Advance(kLookMs);
        return 0;
    }

private:
    std::u16string m_exportName;
    gf::ManualClock& m_clock;
    HWND m_named = nullptr, m_closed = nullptr;
    bool m_saidNo = false;
    HWND m_last = nullptr;
};

class WalkThrough
{
public:
    explicit WalkThrough(bool onScreen) : m_onScreen(onScreen) {}

    void Run()
    {
        const std::string photo = m_home.Path() + "/Pictures/meadow.png";
        std::filesystem::create_directories(m_home.Path() + "/Pictures");
        const std::vector<BYTE> pixels = MakePhoto();
        ASSERT_NE(CISImageEx::WriteBGRAasPNG(CString::FromUtf8(photo), pixels.data(), kPhotoW, kPhotoH), 0);
        const std::string exported = m_home.Path() + "/Pictures/meadow_final.jpg";

        gf::ResetProfileStore();
        gf::res::InstallResources();
        CSplashWnd::EnableSplashScreen(FALSE);
        if (!m_onScreen)
            gf::SetScreenSize(1600, 1000);
        m_app = std::make_unique<WalkThroughApp>();
        gf::app::InstallAppServices();
        std::vector<char*> argv{const_cast<char*>("glowfurnace"), const_cast<char*>(photo.c_str())};
        m_app->SetCommandLine(static_cast<int>(argv.size()), argv.data());
        ASSERT_TRUE(m_app->InitInstance());
        Settle();
        CMainFrame* frame = m_app->GetMainFrame();
        CGlowFurnaceDoc* doc = m_app->GetDocument();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(WaitFor([&] { return doc->GetMainImage()->IsValid(); })) << Shot("photo not opened");
        ASSERT_EQ(doc->GetMainImage()->GetWidth(), kPhotoW);

        // 1. Drag the kind from the Objects pane onto the workspace.
        CPaneDlg* objects = frame->ImagesPane();
        ASSERT_NE(objects, nullptr) << Shot("no Objects pane");
        CMultipleSelector& list = objects->m_wndProcessing;
        int item = -1;
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetItemName(i) == u"Brightness && Contrast")
                item = i;
        ASSERT_GE(item, 0) << Shot("kind not listed");
        list.m_nSelected = item;
        list.EnsureVisible();
        Settle();
        std::vector<CImageConnectionView*> views = frame->WorkspaceViews();
        ASSERT_FALSE(views.empty());
        CImageConnectionView* workspace = views[0];
        CGraphMaster& flow = doc->m_Flow;
        CGraphNode* source = flow.FindNode(flow.m_nMainImageID);
        CGraphNode* output = flow.FindNode(flow.m_nOutputID);
        ASSERT_TRUE(source && output);
        const int before = flow.GetNodeCount();
        const RECT cell = list.CellRect(item);
        const POINT from{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
        // Between the two objects and below them, in the workspace's client area.
        POINT drop = Client(workspace, CPoint((source->GetOutputSocketPos().x + output->GetInputSocketPos(1).x) / 2,
                                              source->GetOutputSocketPos().y + 160));
        ::ClientToScreen(workspace->GetSafeHwnd(), &drop);
        ::ScreenToClient(list.GetSafeHwnd(), &drop);
        gf::testing::ResetInput();
        gf::testing::MouseDown(list, from);
        Settle();
        gf::testing::MouseMove(list, POINT{from.x + 10, from.y});
        gf::testing::MouseMove(list, drop);
        gf::testing::MouseUp(list, drop);
        Settle();
        ASSERT_EQ(flow.GetNodeCount(), before + 1) << Shot("nothing dropped");
        CGraphNode* contrast = nullptr;
        for (int i = 0; i < flow.GetNodeCount(); ++i)
            if (flow.m_Nodes[i]->m_nType == NODE_CONTRAST)
                contrast = flow.m_Nodes[i];
        ASSERT_NE(contrast, nullptr);

        // 2. Wire Main Image -> it -> Output, socket to socket.
        Drag(workspace, source->GetOutputSocketPos(), contrast->GetInputSocketPos(1));
        Drag(workspace, contrast->GetOutputSocketPos(), output->GetInputSocketPos(1));
        ASSERT_EQ(contrast->GetInputId(1), source->m_nID) << Shot("Main Image not wired in");
        ASSERT_EQ(output->GetInputId(1), contrast->m_nID) << Shot("Output not wired");

        // 3. Select it: its parameters go to the Adjustment pane.
        const CPoint middle(contrast->m_nX + contrast->m_nWidth / 2, contrast->m_nY + 12);
        const POINT at = Client(workspace, middle);
        gf::testing::Click(workspace->GetSafeHwnd(), at);
        Settle();
        CPane2Dlg* adjustment = frame->AdjustmentPane();
        ASSERT_NE(adjustment, nullptr);
        ASSERT_EQ(adjustment->m_nCurrentId, contrast->m_nID) << Shot("not selected");

        // 4. Drag the "Brightness" slider until its value reads 50.
        CMultiControl& editor = adjustment->m_wndEditor;
        ASSERT_EQ(editor.GetValueText(0), CString(u"0")) << editor.GetValueText(0).ToUtf8();
        const RECT row = editor.m_rcRow[0];
        const int y = (row.top + row.bottom) / 2;
        int x = (row.left + row.right) / 2;
        gf::testing::MouseDown(editor.GetSafeHwnd(), POINT{x, y});
        Settle();
        for (int step = 0; step < row.right - row.left && editor.GetValueText(0) != u"50"; ++step)
        {
            x += editor.GetValueText(0).IsEmpty() || std::atof(editor.GetValueText(0).ToUtf8().c_str()) < 50 ? 1 : -1;
            gf::testing::MouseMove(editor.GetSafeHwnd(), POINT{x, y});
            Settle();
        }
        gf::testing::MouseUp(editor.GetSafeHwnd(), POINT{x, y});
        ASSERT_EQ(editor.GetValueText(0), CString(u"50")) << Shot("slider never read 50");
        ASSERT_EQ(contrast->GetParamValue(0), 50);

        // 5. Wait for the preview run.
        ASSERT_TRUE(WaitFor([&] { return Brightened(source->m_bmpOutput, output->m_bmpOutput); }))
            << Shot("no preview run");

        // 6. Export a JPEG through the command, answering its dialogs. On a screen without a
        // sound device the finished export's sound is the desktop's bell, and nothing of
        // the sound libraries reaches the terminal.
        DialogAnswers answers(CString::FromUtf8(exported).str(), m_clock);
        answers.Arm();
        {
            StandardErrorCapture terminal(m_home.Path() + "/stderr.txt");
            frame->SendMessage(WM_COMMAND, cmd::kExportOutputImage, 0);
            ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(exported) && !doc->m_pFinalExportDlg; }))
                << Shot("no export");
            if (m_onScreen)
            {
                EXPECT_EQ(terminal.Text(), "") << "the export wrote to standard error";
            }
        }

        // 7. Close without saving.
        answers.Arm();
        frame->PostMessage(WM_CLOSE);
        ASSERT_TRUE(WaitFor([&] { return m_app->m_pMainWnd == nullptr || !::IsWindow(frame->GetSafeHwnd()); }))
            << Shot("did not close");
        answers.Disarm();
        EXPECT_EQ(answers.answered,
                  (std::vector<std::string>{"export settings", "file name", "export closed", "no to saving"}));
        answers.DestroyWindow();
        // The program's loop ends on the quit its closing posted, and takes it off the queue.
        MSG quit{};
        EXPECT_TRUE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && quit.message == WM_QUIT);
        m_app->ExitInstance();
        m_app.reset();
        gf::app::RemoveAppServices();
        Settle();

        // The file: 1200 x 800 and, within JPEG's loss, the object run on the photo.
        CQuickBitmap result, input;
        ASSERT_TRUE(LoadPicture(exported, result));
        ASSERT_EQ(result.GetWidth(), kPhotoW);
        ASSERT_EQ(result.GetHeight(), kPhotoH);
        ASSERT_TRUE(LoadPicture(photo, input));
        std::unique_ptr<CGraphNode> direct(FindNodeClass(NODE_CONTRAST)());
        direct->SetParamValue(0, 50);
        ASSERT_EQ(direct->Process(&input), 1);
        const BYTE* a = result.GetBits();
        const BYTE* b = direct->m_bmpOutput.GetBits();
        double sum = 0;
        int worst = 0;
        const size_t n = static_cast<size_t>(kPhotoW) * kPhotoH;
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
            {
                const int d = std::abs(a[i * 4 + c] - b[i * 4 + c]);
                sum += d;
                worst = std::max(worst, d);
            }
        const double mean = sum / (n * 3.0);
        // The comparison means something only if the object changed the photo a lot.
        double change = 0;
        for (size_t i = 0; i < n * 4; i += 4)
            change += std::abs(b[i + 1] - input.GetBits()[i + 1]);
        EXPECT_GT(change / n, 20.0) << "Brightness 50 should lift the photo";
        EXPECT_LE(mean, 2.0);
        EXPECT_LE(worst, 16);
        if (mean > 2.0 || worst > 16)
        {
            gf::Pixels shot;
            shot.width = kPhotoW;
            shot.height = kPhotoH;
            shot.bgra.assign(a, a + n * 4);
            ADD_FAILURE() << "export kept in " << gf::SaveFailureImage(shot, Name("export"));
        }
    }

private:
    std::string Name(const char* what) const
    {
        return std::string("WalkThrough.") + (m_onScreen ? "Screen." : "Headless.") + what;
    }
    // The screen (or the main window's pixels headless) kept for a failure.
    std::string Shot(const char* what)
    {
        CMainFrame* frame = m_app ? m_app->GetMainFrame() : nullptr;
        if (!frame)
            return what;
        return std::string(what) + "; window kept in " +
               gf::SaveFailureImage(gf::testing::WholeWindowPixels(frame->GetSafeHwnd()), Name(what));
    }
    // Whether the preview's Output shows the Main Image brighter nearly everywhere.
    static bool Brightened(const CQuickBitmap& in, const CQuickBitmap& out)
    {
        if (!in.IsValid() || !out.IsValid() || in.GetWidth() != out.GetWidth() || in.GetHeight() != out.GetHeight())
            return false;
        const int w = in.GetWidth(), h = in.GetHeight();
        int brighter = 0, samples = 0;
        for (int y = h / 20; y < h; y += h / 10)
            for (int x = w / 20; x < w; x += w / 10, ++samples)
            {
                const BYTE* a = in.GetBits() + (static_cast<size_t>(y) * w + x) * 4;
                const BYTE* b = out.GetBits() + (static_cast<size_t>(y) * w + x) * 4;
                brighter += b[0] + b[1] + b[2] > a[0] + a[1] + a[2] + 30;
            }
        return brighter * 10 >= samples * 9;
    }
    static POINT Client(CImageConnectionView* view, CPoint workspacePoint)
    {
        return POINT{workspacePoint.x - view->GetScrollX(), workspacePoint.y - view->GetScrollY()};
    }
    void Drag(CImageConnectionView* view, CPoint from, CPoint to)
    {
        const HWND w = view->GetSafeHwnd();
        const POINT a = Client(view, from), b = Client(view, to);
        gf::testing::MouseMove(w, a);
        gf::testing::MouseDown(w, a);
        Settle();
        for (int i = 1; i <= 4; ++i)
            gf::testing::MouseMove(w, POINT{a.x + (b.x - a.x) * i / 4, a.y + (b.y - a.y) * i / 4});
        gf::testing::MouseUp(w, b);
        Settle();
    }
    // Runs the loop and lets the clock move a little, so that debounced work falls due.
    void Settle()
    {
        gf::testing::RunUntilIdle();
        gf::testing::AdvanceClock(m_clock, 20);
    }
    // Pumps until the condition holds, with a deadline of wall-clock time: the flow runs on
    // its own thread, which the rests between two looks leave the processor to.
    bool WaitFor(const std::function<bool()>& done)
    {
        return gf::testing::PumpUntil(nullptr, nullptr, [&] { Settle(); }, done);
    }

    bool m_onScreen;
    TempDir m_home;
    EnvVar m_homeVar{"HOME", m_home.Path()};
    EnvVar m_config{"XDG_CONFIG_HOME", m_home.Path() + "/.config"};
    EnvVar m_data{"XDG_DATA_HOME", m_home.Path() + "/.local/share"};
    EnvVar m_cache{"XDG_CACHE_HOME", m_home.Path() + "/.cache"};
    EnvVar m_docs{"XDG_DOCUMENTS_DIR", m_home.Path() + "/Documents"};
    gf::ManualClock m_clock;
    gf::ScopedClock m_scoped{m_clock};
    std::unique_ptr<WalkThroughApp> m_app;
};
} // namespace

TEST(WalkThroughTest, HeadlessFromPhotoToExportedJpeg)
{
    WalkThrough walk(false);
    walk.Run();
}

TEST(WalkThroughTest, OnAnXServerFromPhotoToExportedJpeg)
{
    Xvfb server("1600x1000x24");
    if (!server.Running())
        GTEST_SKIP() << "Xvfb could not be started: the on-screen walk-through is skipped";
    // No sound device: no ALSA card by that name, no sound server.
    EnvVar alsa("AUDIODEV", std::string("hw:99"));
    EnvVar pulse("PULSE_SERVER", std::string("unix:/nonexistent/pulse"));
    EnvVar pipewire("PIPEWIRE_REMOTE", std::string("/nonexistent/pipewire"));
    ScreenSession session(server);
    if (!session.Started())
        GTEST_SKIP() << "the SDL2 back end did not start on Xvfb: " << session.Error();
    WalkThrough walk(true);
    walk.Run();
}
