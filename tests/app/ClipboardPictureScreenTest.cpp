// Pictures from other programs on a private Xvfb server, with xclip as the other program:
// a PNG xclip puts on the desktop's clipboard enables Edit > Paste Special's picture items
// and pastes as the main image and as a new Image object with its pixels, and the main
// image put on the clipboard as the program's DIB reads in xclip with the same pixels.
// With a second X client of the test's own as the clipboard's owner: paths copied one
// after the other each load their own picture, and an owner that never answers leaves
// Paste Special greyed without being asked and a paste that gives up and says so.
#include "tests/app/AppFixture.h"

#include "document/DocCommandIds.h"
#include "flow/GraphMaster.h"
#include "imaging/ISImageEx.h"
#include "platform/display/DesktopClipboard.h"
#include "platform/display/Display.h"
#include "platform/imagelib/PictureExchange.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"
#include "tests/support/Xclip.h"
#include "tests/support/Xvfb.h"

#include <gtest/gtest.h>

// After gtest: X defines macros (None) that gtest uses as names.
#include "tests/display/ClipboardOwner.h"
#include "tests/support/ScreenSession.h"
#include "tests/support/PumpUntil.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
constexpr int kW = 24, kH = 10;

// The picture's colour at (x, y from the top): R, G, B.
void Colour(int x, int y, BYTE* rgb)
{
    rgb[0] = BYTE(x * 10);
    rgb[1] = BYTE(y * 25);
    rgb[2] = BYTE(200 - x * 3);
}

// Whether a bitmap (bottom-up B, G, R, A) shows the picture, opaque.
std::string Differences(const CQuickBitmap& image)
{
    if (image.GetWidth() != kW || image.GetHeight() != kH)
        return "size " + std::to_string(image.GetWidth()) + " x " + std::to_string(image.GetHeight());
    std::string out;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
        {
            BYTE want[3];
            Colour(x, y, want);
            const BYTE* p = image.GetBits() + (size_t(kH - 1 - y) * kW + x) * 4;
            if (p[2] != want[0] || p[1] != want[1] || p[0] != want[2] || p[3] != 255)
                out += " (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return out;
}

// Whether a command's update handler enables it.
bool Enabled(CMainFrame* frame, UINT id)
{
    struct Probe : CCmdUI
    {
        int enabled = -1;
        void Enable(BOOL on) override { enabled = on ? 1 : 0; }
    } probe;
    probe.m_nID = id;
    frame->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &probe);
    return probe.enabled == 1;
}

// The program's text goes to and comes from the desktop as the program sets it up. A
// paste waits for the other program as long as `patience`: the tests' own deadline where
// it must not give up on a loaded machine, the program's where it must.
struct ProgramText
{
    explicit ProgramText(std::chrono::milliseconds patience)
    {
        gf::ui::SetTextClipboardBridge(
            {&gf::display::SetClipboardText, &gf::display::GetClipboardText, &gf::display::ClipboardHasText});
        gf::display::SetClipboardPatience(patience);
    }
    ~ProgramText()
    {
        gf::ui::SetTextClipboardBridge({});
        gf::display::SetClipboardPatience(gf::display::DesktopClipboard::kPatience);
    }
};

// The program started on the screen, with no welcome page; ended with its frame. Its
// clipboard starts empty: the store outlives an earlier test's screen.
struct OnScreenProgram
{
    explicit OnScreenProgram(const std::string& dataHome) : data{"XDG_DATA_HOME", dataHome}
    {
        if (OpenClipboard(nullptr))
        {
            EmptyClipboard();
            CloseClipboard();
        }
        gf::res::InstallResources();
        CSplashWnd::EnableSplashScreen(FALSE);
        WriteProfileInt(u"Settings", u"WelcomeStart", 0);
        started = StartAsTheProgram(app);
    }
    ~OnScreenProgram()
    {
        if (CMainFrame* frame = app.GetMainFrame())
            frame->DestroyWindow();
        gf::testing::RunUntilIdle();
        MSG msg;
        while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }
    EnvVar data;
    RecordingApp app;
    bool started = false;
};

// The main image's colour at its middle, R, G, B.
std::string MiddleColour(const CQuickBitmap& image)
{
    if (image.GetWidth() <= 0 || image.GetHeight() <= 0)
        return "no picture";
    const BYTE* p = image.GetBits() + (size_t(image.GetHeight() / 2) * image.GetWidth() + image.GetWidth() / 2) * 4;
    return std::to_string(p[2]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[0]);
}

constexpr const char* kOwnerSilent = "the program holding the clipboard did not answer";

} // namespace

TEST(ClipboardPictureOnScreen, AnotherProgramsPicturePastesAndTheMainImageGoesBackOut)
{
    GF_SKIP_WITHOUT_XCLIP();
    GF_OPEN_SCREEN("1280x800x24");
    TempDir dir;
    EnvVar data{"XDG_DATA_HOME", dir.Path() + "/data"};
    gf::res::InstallResources();
    CSplashWnd::EnableSplashScreen(FALSE);
    WriteProfileInt(u"Settings", u"WelcomeStart", 0);
    const std::string file = dir.Path() + "/copied.png";
    {
        CISImageEx picture;
        ASSERT_EQ(picture.Create(kW, kH, 24), 0);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                Colour(x, y, picture.GetBits() + (size_t(y) * kW + x) * 3);
        ASSERT_EQ(picture.Save(CString::FromUtf8(file), IMAGEFILE_PNG), 0);
    }
    auto pump = [] { gf::testing::RunUntilIdle(); };
    {
        RecordingApp app;
        ASSERT_TRUE(StartAsTheProgram(app));
        CMainFrame* frame = app.GetMainFrame();
        CGlowFurnaceDoc* doc = app.GetDocument();
        ASSERT_NE(doc, nullptr);
        EXPECT_FALSE(Enabled(frame, doccmd::kPasteMainImageBitmap)) << "nothing on the clipboard yet";

        // Another program copies a PNG picture.
        xclip::Offer copied("image/png", file);
        ASSERT_TRUE(gf::testing::PumpUntil(
            nullptr, nullptr, pump, [&] { return Enabled(frame, doccmd::kPasteMainImageBitmap); }))
            << "Main Image (Bitmap) stayed disabled";
        EXPECT_TRUE(Enabled(frame, doccmd::kPasteSecondaryImage));
        frame->SendMessage(WM_COMMAND, doccmd::kPasteMainImageBitmap);
        doc->m_Flow.Stop();
        EXPECT_EQ(Differences(doc->m_MainImage), "") << "the pasted main image";
        const int objects = doc->m_Flow.GetNodeCount();
        frame->SendMessage(WM_COMMAND, doccmd::kPasteSecondaryImage);
        doc->m_Flow.Stop();
        ASSERT_EQ(doc->m_Flow.GetNodeCount(), objects + 1) << "no Image object was added";

        // The main image as the program's DIB, read by the other program.
        std::vector<BYTE> bmp;
        {
            CISImageEx out;
            ASSERT_EQ(out.Create(kW, kH, 24), 0);
            doc->m_MainImage.ToRGB24(out.GetBits(), kW, kH);
            ASSERT_EQ(out.Save(CString::FromUtf8(dir.Path() + "/main.bmp"), IMAGEFILE_BMP), 0);
        }
        {
            std::ifstream in(dir.Path() + "/main.bmp", std::ios::binary);
            bmp.assign(std::istreambuf_iterator<char>(in), {});
        }
        ASSERT_GT(bmp.size(), 14u);
        HGLOBAL dib = GlobalAlloc(GMEM_FIXED, bmp.size() - 14);
        std::memcpy(dib, bmp.data() + 14, bmp.size() - 14);
        ASSERT_TRUE(OpenClipboard(frame->GetSafeHwnd()));
        EmptyClipboard();
        ASSERT_EQ(SetClipboardData(CF_DIB, dib), dib);
        CloseClipboard();
        EXPECT_TRUE(gf::testing::PumpUntil(nullptr, nullptr, pump, [&] { return copied.Ended(); }))
            << "the other program kept the clipboard";
        const std::string png = xclip::Run({"xclip", "-o", "-selection", "clipboard", "-t", "image/png"}, pump);
        const CString back = CString::FromUtf8(dir.Path() + "/back.png");
        {
            std::ofstream(dir.Path() + "/back.png", std::ios::binary).write(png.data(), std::streamsize(png.size()));
        }
        CISImageEx read;
        ASSERT_EQ(read.Load(back, IMAGEFILE_AUTO, 0), 0) << png.size() << " bytes came";
        CQuickBitmap again;
        again.SetFromRGB24(read.GetBits(), read.m_nWidth, read.m_nHeight);
        EXPECT_EQ(Differences(again), "") << "the picture the other program read";
        frame->DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    MSG msg;
    while (PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE))
    {
    }
}

TEST(ClipboardPictureOnScreen, PathsCopiedOneAfterTheOtherEachLoadTheirOwnPicture)
{
    GF_OPEN_SCREEN("1280x800x24");
    TempDir dir;
    struct Copied
    {
        const char* name;
        BYTE r, g, b;
    };
    const Copied copies[] = {{"red.png", 220, 30, 20}, {"blue.png", 20, 40, 230}};
    for (const Copied& c : copies)
    {
        CISImageEx picture;
        ASSERT_EQ(picture.Create(8, 6, 24), 0);
        for (int i = 0; i < 8 * 6; ++i)
        {
            picture.GetBits()[i * 3] = c.r;
            picture.GetBits()[i * 3 + 1] = c.g;
            picture.GetBits()[i * 3 + 2] = c.b;
        }
        ASSERT_EQ(picture.Save(CString::FromUtf8(dir.Path() + "/" + c.name), IMAGEFILE_PNG), 0);
    }
    auto pump = [] { gf::testing::RunUntilIdle(); };
    ProgramText text(gf::testing::kScreenDeadline);
    OnScreenProgram program(dir.Path() + "/data");
    ASSERT_TRUE(program.started);
    CMainFrame* frame = program.app.GetMainFrame();
    CGlowFurnaceDoc* doc = program.app.GetDocument();
    ASSERT_NE(doc, nullptr);
    for (int round = 0; round < 2; ++round)
        for (const Copied& c : copies)
        {
            const std::string path = dir.Path() + "/" + c.name;
            SCOPED_TRACE(path);
            // Another program copies the path as text, and stays.
            clipboard_owner::StepOwner owner(server.Name(), clipboard_owner::Bytes(path.begin(), path.end()),
                                             {.type = "UTF8_STRING"});
            ASSERT_TRUE(owner.Owns());
            ASSERT_TRUE(gf::testing::PumpUntil(nullptr, "Main Image (Text Path) enabled", pump,
                                               [&] { return Enabled(frame, doccmd::kPasteMainImagePath); }));
            frame->SendMessage(WM_COMMAND, doccmd::kPasteMainImagePath);
            doc->m_Flow.Stop();
            EXPECT_EQ(doc->m_strMainImagePath.ToUtf8(), path);
            EXPECT_EQ(MiddleColour(doc->m_MainImage),
                      std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b));
            EXPECT_EQ(owner.DataAsked(), 1) << "the path was not read from the program holding the clipboard";
        }
    // The last program has gone: no program offers text.
    EXPECT_TRUE(gf::testing::PumpUntil(nullptr, "Main Image (Text Path) greyed", pump,
                                       [&] { return !Enabled(frame, doccmd::kPasteMainImagePath); }));
}

// An owner that never answers: Paste Special's state is known without asking it again,
// and a paste (sent as the command, the items being greyed) gives up by itself and says
// so in the status bar.
TEST(ClipboardPictureOnScreen, AnOwnerThatNeverAnswersLeavesPasteSpecialGreyedAndAPasteSaysSo)
{
    GF_OPEN_SCREEN("1280x800x24");
    TempDir dir;
    auto pump = [] { gf::testing::RunUntilIdle(); };
    ProgramText text(gf::display::DesktopClipboard::kPatience);
    OnScreenProgram program(dir.Path() + "/data");
    ASSERT_TRUE(program.started);
    CMainFrame* frame = program.app.GetMainFrame();
    CGlowFurnaceDoc* doc = program.app.GetDocument();
    ASSERT_NE(doc, nullptr);
    const CString mainImage = doc->m_strMainImagePath;
    clipboard_owner::StepOwner owner(server.Name(), clipboard_owner::Bytes{'x'},
                                     {.type = "UTF8_STRING", .answers = clipboard_owner::StepOwner::Answers::Nothing});
    ASSERT_TRUE(owner.Owns());
    ASSERT_TRUE(gf::testing::PumpUntil(nullptr, "the owner asked what it offers", pump,
                                       [&] { return owner.TargetsAsked() == 1; }));
    for (int opening = 0; opening < 3; ++opening)
        for (UINT id : {doccmd::kPasteMainImagePath, doccmd::kPasteMainImageBitmap, doccmd::kPasteSecondaryImage})
            EXPECT_FALSE(Enabled(frame, id)) << id;
    EXPECT_EQ(owner.TargetsAsked(), 1) << "Paste Special's state asked the owner again";

    for (UINT id : {doccmd::kPasteMainImagePath, doccmd::kPasteMainImageBitmap, doccmd::kPasteSecondaryImage})
    {
        SCOPED_TRACE(id);
        const int objects = doc->m_Flow.GetNodeCount();
        frame->GetStatusBar().SetPaneText(0, u"");
        frame->SendMessage(WM_COMMAND, id);
        pump();
        EXPECT_NE(frame->GetStatusBar().GetPaneText(0).ToUtf8().find(kOwnerSilent), std::string::npos)
            << "the status bar says: " << frame->GetStatusBar().GetPaneText(0).ToUtf8();
        EXPECT_EQ(owner.Outwaited(), 0) << "the paste waited until the owner let it go";
        EXPECT_EQ(doc->m_Flow.GetNodeCount(), objects);
        EXPECT_EQ(doc->m_strMainImagePath, mainImage);
    }
    EXPECT_EQ(owner.TargetsAsked(), 1) << "a paste asked the owner again";
    EXPECT_EQ(owner.DataAsked(), 0);
}
