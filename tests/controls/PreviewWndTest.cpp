// The preview windows laid over placeholder controls: fitting, drawing, the
// navigator rectangle and what they report to their parent.
#include "RecordingParent.h"
#include "tests/imaging/DngWriter.h"

#include "flow/GraphMaster.h"
#include "imaging/ISImageEx.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Testing.h"
#include "platform/ui/View.h"
#include "ui/controls/PreviewWnd.h"
#include "ui/controls/PreviewWnd24.h"
#include "ui/controls/PreviewWndSimple.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
// kPreviewBack is the colour the tests expect for the frame and any empty area; kNavigatorRed is
// the colour of the navigator outline.
constexpr COLORREF kPreviewBack = RGB(16, 16, 16);
constexpr COLORREF kNavigatorRed = RGB(255, 0, 0);

// A w x h bitmap of one colour.
void SolidPreviewBitmap(CQuickBitmap& bmp, int w, int h, COLORREF colour)
{
    // The bitmap is filled with a single colour at full alpha, so every pixel drawn from it is
    // that colour.
    bmp.Create(w, h);
    bmp.Fill(colour, 255);
}

// A view that records the navigator's calls.
class NavigatedView : public CView, public IPreviewNavigator
{
public:
    // Records each NavigateTo offset pair in order and counts the EndNavigate calls.
    void NavigateTo(double dx, double dy) override { moves.push_back({dx, dy}); }
    void EndNavigate() override { ++ends; }
    std::vector<std::pair<double, double>> moves;
    int ends = 0;
};

// Each test gets a 400 × 300 host that records what it is sent, and a static placeholder at (10,
// 20)–(211, 171), a 201 × 151 area with id 199, for the previews to cover.
class PreviewWindows : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::ui::RegisterControlClasses();
        ASSERT_TRUE(host.CreateAt(RECT{0, 0, 400, 300}));
        ASSERT_TRUE(placeholder.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, RECT{10, 20, 211, 171}, &host, 199));
        // Pending creation and paint messages are handled before the test starts.
        gf::testing::RunUntilIdle();
    }
    void TearDown() override
    {
        // The simulated input state is cleared so one test's clicks cannot pair with the next
        // test's clicks into a double click.
        gf::testing::ResetInput();
        // Destroying the host also destroys the placeholder and every preview made over it.
        host.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
    // The previews report hover and press to their parent as WM_HSCROLL, with the codes in wParam
    // and their own handle in lParam; this collects the codes one window sent, in order.
    std::vector<WPARAM> Codes(HWND from) const
    {
        std::vector<WPARAM> codes;
        for (const recording::Report& r : host.Of(WM_HSCROLL))
            if (reinterpret_cast<HWND>(r.lParam) == from)
                codes.push_back(r.wParam);
        return codes;
    }
    recording::RecordingParent host;
    CWnd placeholder;
};

TEST_F(PreviewWindows, ComeUpOverThePlaceholderWithTheirFitSizes)
{
    CPreviewWnd preview;
    CPreviewWnd24 preview24;
    CPreviewWndSimple simple;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    // This window leaves the placeholder shown; after all three windows are made, it is hidden.
    EXPECT_TRUE(placeholder.IsWindowVisible()); // owners hide it themselves
    ASSERT_TRUE(simple.CreateOver(&host, &placeholder));
    ASSERT_TRUE(preview24.CreateOver(&host, &placeholder));
    EXPECT_FALSE(placeholder.IsWindowVisible());
    for (CWnd* w : std::vector<CWnd*>{&preview, &preview24, &simple})
    {
        RECT r;
        w->GetWindowRect(&r);
        ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.right, 211);
        EXPECT_EQ(r.bottom, 171);
        // Each window takes the same control id, 1234567, not the placeholder's 199.
        EXPECT_EQ(w->GetDlgCtrlID(), 1234567);
        EXPECT_TRUE(w->IsWindowVisible());
    }
    // CPreviewWnd and CPreviewWndSimple fit images into 200 × 150, one pixel less than the client;
    // CPreviewWnd24 uses the full 201 × 151.
    EXPECT_EQ(preview.GetFitWidth(), 200);
    EXPECT_EQ(preview.GetFitHeight(), 150);
    EXPECT_EQ(simple.GetFitWidth(), 200);
    EXPECT_EQ(preview24.GetFitWidth(), 201);
    EXPECT_EQ(preview24.GetFitHeight(), 151);
}

// The size scales by the smaller of fitW / w and fitH / h, and the result is cut off to whole
// pixels.
TEST(PreviewFit, KeepsTheAspectAndTouchesOneSide)
{
    struct Case
    {
        int w, h, fitW, fitH, tw, th;
    } cases[] = {
        {1000, 500, 200, 150, 200, 100}, // width-bound
        {100, 400, 200, 150, 37, 150},   // 150 / 4 = 37.5, truncated
        {10, 10, 200, 150, 150, 150},    // a small image is enlarged
        {1, 1, 0, 0, 0, 0},              // no fit size
        {1000, 1, 200, 150, 200, 0},     // too flat for one row
    };
    for (const Case& c : cases)
    {
        // Both outputs start at -1, so a case the function does not write fails.
        int tw = -1, th = -1;
        gf::PreviewFitSize(c.w, c.h, c.fitW, c.fitH, tw, th);
        EXPECT_EQ(tw, c.tw) << c.w << "x" << c.h;
        EXPECT_EQ(th, c.th) << c.w << "x" << c.h;
    }
}

TEST_F(PreviewWindows, AFittedImageIsDrawnCentredInsideTheBackgroundFrame)
{
    CPreviewWnd preview;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    CQuickBitmap wide;
    SolidPreviewBitmap(wide, 1000, 500, RGB(200, 100, 50));
    preview.SetImage(&wide, TRUE);
    ASSERT_EQ(preview.GetShown().GetWidth(), 200);
    ASSERT_EQ(preview.GetShown().GetHeight(), 100);
    gf::testing::RunUntilIdle();
    const gf::Pixels px = gf::testing::WindowPixels(preview);
    ASSERT_EQ(px.width, 201);
    ASSERT_EQ(px.height, 151);
    // The image is centred, so x = (200 - 200) / 2 = 0 and y = (150 - 100) / 2 = 25; it covers
    // rows 25..124.
    EXPECT_EQ(px.At(1, 25), RGB(200, 100, 50)); // drawn at (0, 25)
    EXPECT_EQ(px.At(199, 124), RGB(200, 100, 50));
    EXPECT_EQ(px.At(1, 24), kPreviewBack);
    EXPECT_EQ(px.At(1, 125), kPreviewBack);
    // Column 0 lies inside the image's rows, yet it shows the frame, so the frame is drawn over
    // the image's edge column.
    EXPECT_EQ(px.At(0, 60), kPreviewBack); // the frame along the client edge
    EXPECT_EQ(px.At(200, 60), kPreviewBack);

    CQuickBitmap tall;
    SolidPreviewBitmap(tall, 100, 400, RGB(0, 200, 0));
    preview.SetImage(&tall, TRUE);
    // The same sizes as the 100 × 400 case of PreviewFitSize.
    EXPECT_EQ(preview.GetShown().GetWidth(), 37);
    EXPECT_EQ(preview.GetShown().GetHeight(), 150);

    // Without fit the image is shown at its own size.
    preview.SetImage(&tall, FALSE);
    EXPECT_EQ(preview.GetShown().GetWidth(), 100);
    EXPECT_EQ(preview.GetShown().GetHeight(), 400);
    // Null and invalid images empty the window.
    preview.SetImage(nullptr, TRUE);
    EXPECT_FALSE(preview.GetShown().IsValid());
    gf::testing::RunUntilIdle();
    // After the repaint the centre shows only background.
    EXPECT_EQ(gf::testing::WindowPixels(preview).At(100, 75), kPreviewBack);
}

// These windows are never created, so their fit size is 0 × 0 and a fitted 1 × 1 image comes out
// empty; the simple window's scale stays 1.0.
TEST(PreviewWndUncreated, AFitWithoutAFitSizeShowsNothing)
{
    CPreviewWnd preview;
    CPreviewWndSimple simple;
    CQuickBitmap one;
    SolidPreviewBitmap(one, 1, 1, RGB(9, 9, 9));
    preview.SetImage(&one, TRUE);
    simple.SetImage(&one, TRUE);
    EXPECT_FALSE(preview.GetShown().IsValid());
    EXPECT_FALSE(simple.m_bmpShown.IsValid());
    EXPECT_EQ(simple.m_dScale, 1.0);
    // Copied at its own size it is kept, window or not.
    preview.SetImage(&one, FALSE);
    EXPECT_TRUE(preview.GetShown().IsValid());
}

TEST_F(PreviewWindows, TheNavigatorRectangleFollowsFractionsOfTheShownImage)
{
    CPreviewWnd preview;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    NavigatedView view;
    // Without a shown image the rectangle is not set.
    preview.SetViewRect(&view, 0.25, 0.25, 0.75, 0.75);
    // The view is attached even though no rectangle is set.
    EXPECT_TRUE(::IsRectEmpty(&preview.GetViewRect()));
    EXPECT_EQ(preview.GetAttachedView(), &view);

    CQuickBitmap wide;
    SolidPreviewBitmap(wide, 1000, 500, RGB(0, 0, 200));
    preview.SetImage(&wide, TRUE);
    preview.SetViewRect(&view, 0.25, 0.25, 0.75, 0.75);
    const RECT r = preview.GetViewRect();
    // The fractions apply to the 200 × 100 shown image: 0.25 × 200 = 50, 0.25 × 100 = 25, 0.75 ×
    // 200 = 150 and 0.75 × 100 = 75.
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 25);
    EXPECT_EQ(r.right, 150);
    EXPECT_EQ(r.bottom, 75);
    const gf::Pixels px = gf::testing::WindowPixels(preview); // redrawn at once
    // Moved by the image's place (0, 25): a two-pixel red outline.
    EXPECT_EQ(px.At(50, 60), kNavigatorRed);
    EXPECT_EQ(px.At(51, 60), kNavigatorRed);
    EXPECT_EQ(px.At(52, 60), RGB(0, 0, 200));
    EXPECT_EQ(px.At(100, 50), kNavigatorRed);
    EXPECT_EQ(px.At(100, 51), kNavigatorRed);

    // With the image emptied the old rectangle stays.
    preview.SetImage(nullptr, TRUE);
    preview.SetViewRect(&view, 0.0, 0.0, 0.5, 0.5);
    // The old right edge of 150 is still there, not the 100 that 0.5 would give.
    EXPECT_EQ(preview.GetViewRect().right, 150);

    // Fractions outside 0..1 empty it but still attach the view.
    NavigatedView other;
    preview.SetImage(&wide, TRUE);
    preview.SetViewRect(&other, 0.1, 0.1, 1.2, 0.5);
    EXPECT_TRUE(::IsRectEmpty(&preview.GetViewRect()));
    EXPECT_EQ(preview.GetAttachedView(), &other);
    // A click inside the image does nothing while the rectangle is empty.
    gf::testing::Click(preview, POINT{100, 75});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(other.moves.empty());
    EXPECT_EQ(other.ends, 0);
}

TEST_F(PreviewWindows, PressingAndDraggingInTheRectangleNavigatesTheView)
{
    CPreviewWnd preview;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    CQuickBitmap wide;
    SolidPreviewBitmap(wide, 1000, 500, RGB(0, 0, 200));
    preview.SetImage(&wide, TRUE);
    NavigatedView view;
    preview.SetViewRect(&view, 0.25, 0.25, 0.75, 0.75);
    // The press is at the rectangle's top-right corner in window coordinates, which is (150, 25)
    // in the image.
    gf::testing::MouseDown(preview, POINT{150, 50});
    gf::testing::MouseMove(preview, POINT{0, 125});
    gf::testing::MouseUp(preview, POINT{0, 125});
    gf::testing::RunUntilIdle();
    ASSERT_EQ(view.moves.size(), 2u);
    // Client 201 x 151, image 200 x 100 at (0, 25).
    EXPECT_DOUBLE_EQ(view.moves[0].first, 150.0 / 200 - 0.5);
    EXPECT_DOUBLE_EQ(view.moves[0].second, 25.0 / 100 - 0.5);
    EXPECT_DOUBLE_EQ(view.moves[1].first, -0.5);
    EXPECT_DOUBLE_EQ(view.moves[1].second, 0.5);
    // The release ends the navigation once and adds no third move.
    EXPECT_EQ(view.ends, 1);
    EXPECT_EQ(preview.IsPressed(), 0);
}

TEST_F(PreviewWindows, HoverAndPressArePostedToTheParent)
{
    CPreviewWnd preview;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    gf::testing::MouseMove(preview, POINT{20, 20});
    gf::testing::MouseMove(preview, POINT{30, 20});
    gf::testing::RunUntilIdle();
    // Two moves inside the window post a single SB_LINELEFT, only on entry.
    EXPECT_EQ(Codes(preview), (std::vector<WPARAM>{SB_LINELEFT}));
    EXPECT_EQ(preview.IsHover(), 1);
    gf::Pixels px = gf::testing::WindowPixels(preview);
    // Hovering draws a two-pixel coloured strip along the left edge; column 2 is background again.
    EXPECT_EQ(px.At(0, 70), RGB(178, 115, 117));
    EXPECT_EQ(px.At(1, 70), RGB(178, 115, 117));
    EXPECT_EQ(px.At(2, 70), kPreviewBack);

    gf::testing::MouseDown(preview, POINT{30, 20});
    gf::testing::RunUntilIdle();
    // A press posts SB_ENDSCROLL; the release that follows posts nothing.
    EXPECT_EQ(Codes(preview), (std::vector<WPARAM>{SB_LINELEFT, SB_ENDSCROLL}));
    gf::testing::MouseUp(preview, POINT{30, 20});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(Codes(preview), (std::vector<WPARAM>{SB_LINELEFT, SB_ENDSCROLL}));
    gf::testing::MouseMove(host, POINT{350, 250}); // out of the preview
    gf::testing::RunUntilIdle();
    // Leaving the window posts SB_LINELEFT again, clears the hover and removes the strip.
    EXPECT_EQ(Codes(preview), (std::vector<WPARAM>{SB_LINELEFT, SB_ENDSCROLL, SB_LINELEFT}));
    EXPECT_EQ(preview.IsHover(), 0);
    px = gf::testing::WindowPixels(preview);
    EXPECT_EQ(px.At(0, 70), kPreviewBack);
}

TEST_F(PreviewWindows, AWindowThatIsNotInteractiveReportsNothing)
{
    CPreviewWnd preview;
    // The flag is cleared before creation, so the window is never interactive during the events
    // below.
    preview.m_bInteractive = 0;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    CPreviewWndSimple simple; // not interactive from construction
    RECT r{250, 20, 350, 120};
    CWnd second;
    // The simple preview gets its own placeholder, so the two windows do not overlap.
    ASSERT_TRUE(second.CreateEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, r, &host, 200));
    ASSERT_TRUE(simple.CreateOver(&host, &second));
    for (HWND w : {preview.m_hWnd, simple.m_hWnd})
    {
        gf::testing::MouseMove(w, POINT{20, 20});
        gf::testing::Click(w, POINT{20, 20});
        gf::testing::RunUntilIdle();
    }
    // Moving to the host's far corner makes the mouse leave whichever preview it was last over.
    gf::testing::MouseMove(host, POINT{390, 290});
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(host.Of(WM_HSCROLL).empty());
    EXPECT_EQ(preview.IsHover(), 0);

    // Turned on, the player's preview reports as the other one does.
    simple.m_bInteractive = 1;
    gf::testing::ResetInput(); // no double click with the click above
    gf::testing::MouseMove(simple, POINT{20, 20});
    gf::testing::MouseDown(simple, POINT{20, 20});
    gf::testing::MouseUp(simple, POINT{20, 20});
    gf::testing::RunUntilIdle();
    gf::testing::MouseMove(host, POINT{390, 290});
    gf::testing::RunUntilIdle();
    // The flag is set after creation and still takes effect, so it is read when the events arrive.
    EXPECT_EQ(Codes(simple), (std::vector<WPARAM>{SB_LINELEFT, SB_ENDSCROLL, SB_LINELEFT}));
}

TEST_F(PreviewWindows, SharpeningChangesTheShownImageOnly)
{
    CPreviewWnd preview;
    // With no shown image, sharpening is a no-op.
    preview.SharpenImage(1.0); // nothing shown: nothing to do
    CQuickBitmap edge;
    edge.Create(8, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Pixels are four bytes each, and row y starts at byte y × 8 × 4; the left four
            // columns are 60 and the right four are 180.
            BYTE* p = edge.GetBits() + (y * 8 + x) * 4;
            p[0] = p[1] = p[2] = x < 4 ? 60 : 180;
            p[3] = 255;
        }
    preview.SetImage(&edge, FALSE);
    preview.SharpenImage(1.0);
    const BYTE* s = preview.GetShown().GetBits();
    // Byte 0 of pixel 3 in row 0 is the last dark pixel, and pixel 4 is the first light one.
    EXPECT_LT(s[3 * 4], 60);  // the dark side of the edge darker
    EXPECT_GT(s[4 * 4], 180); // the light side lighter
    // The source bitmap is unchanged, so only the preview's own copy was sharpened.
    EXPECT_EQ(edge.GetBits()[3 * 4], 60);
}

TEST_F(PreviewWindows, ThePlayersPreviewKeepsItsScaleAndShowsTheProcessingStrip)
{
    CPreviewWndSimple simple;
    ASSERT_TRUE(simple.CreateOver(&host, &placeholder));
    CQuickBitmap wide;
    SolidPreviewBitmap(wide, 1000, 500, RGB(0, 120, 0));
    simple.SetImage(&wide, TRUE);
    // A width of 1000 shown at 200 gives a scale of 200 / 1000 = 0.2.
    EXPECT_DOUBLE_EQ(simple.m_dScale, 0.2);
    simple.SetImage(nullptr, TRUE); // unchanged by an empty image
    EXPECT_DOUBLE_EQ(simple.m_dScale, 0.2);
    simple.SetImage(&wide, FALSE);
    EXPECT_DOUBLE_EQ(simple.m_dScale, 1.0);
    simple.SetImage(&wide, TRUE);
    gf::testing::RunUntilIdle();
    // The image covers rows 25..124, so row 5 is background.
    EXPECT_EQ(gf::testing::WindowPixels(simple).At(100, 5), kPreviewBack);

    CGraphMaster flow;
    simple.m_pProcessingFlow = &flow;
    simple.m_nProcessingId = 7;
    ::RedrawWindow(simple, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    simple.m_nProcessingId = -1;
    const gf::Pixels px = gf::testing::WindowPixels(simple);
    // The strip covers rows 0..15 at the top; row 16 is background again.
    EXPECT_EQ(px.At(3, 1), RGB(119, 49, 65));
    EXPECT_EQ(px.At(3, 15), RGB(119, 49, 65));
    EXPECT_EQ(px.At(3, 16), kPreviewBack);
    int light = 0;
    for (int x = 0; x < px.width; ++x)
        for (int y = 0; y < 16; ++y)
            light += GetGValue(px.At(x, y)) > 150;
    EXPECT_GT(light, 20); // the note's white text
    // Below the strip the image is still drawn.
    EXPECT_EQ(px.At(100, 75), RGB(0, 120, 0));
}

class PreviewWnd24Files : public PreviewWindows
{
protected:
    void SetUp() override
    {
        PreviewWindows::SetUp();
        // The directory name includes the process id and the test name, so concurrent runs and
        // tests do not share files.
        dir = std::filesystem::temp_directory_path() /
              ("gf-preview24-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        // The files are removed before the base TearDown destroys the windows.
        std::filesystem::remove_all(dir);
        PreviewWindows::TearDown();
    }
    // A w x h JPEG of a horizontal grey ramp.
    CString WriteJpeg(const char* name, int w, int h)
    {
        CISImageEx img;
        EXPECT_EQ(img.Create(w, h, 24), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                std::memset(img.GetBits() + static_cast<size_t>(y) * img.GetRowBytes() + x * 3, x * 255 / w, 3);
        const CString path = CString::FromUtf8((dir / name).string());
        // Save, like Create, returns 0 on success.
        EXPECT_EQ(img.Save(path, IMAGEFILE_JPG), 0);
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(PreviewWnd24Files, ALargeJpegIsDecodedReducedAndShrunkToTheWindow)
{
    CPreviewWnd24 preview;
    // The placeholder becomes 300 × 200, which becomes the preview size passed to the decoder.
    ASSERT_TRUE(::MoveWindow(placeholder, 10, 20, 300, 200, TRUE));
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    const CString path = WriteJpeg("big.jpg", 6000, 4000);
    ASSERT_TRUE(preview.LoadFile(path));
    const CISImageEx& img = preview.GetImage();
    // The window's size went to the decoder, which read the file at an eighth.
    EXPECT_EQ(img.m_nPreviewWidth, 300);
    EXPECT_EQ(img.m_nPreviewHeight, 200);
    EXPECT_EQ(img.m_nJpegFullWidth, 6000);
    CISImageEx reduced;
    reduced.SetPreviewSize(300, 200);
    ASSERT_EQ(reduced.Load(path, IMAGEFILE_JPG, 0), 0);
    // A separate load with the same preview size comes out 750 wide, an eighth of 6000; the
    // preview then shrinks it to exactly 300 × 200, since 6000 × 4000 has the same 3:2 shape.
    EXPECT_EQ(reduced.m_nWidth, 750);
    EXPECT_EQ(img.m_nWidth, 300);
    EXPECT_EQ(img.m_nHeight, 200);
    EXPECT_EQ(img.m_nBpp, 24);
}

TEST_F(PreviewWnd24Files, ASmallImageKeepsItsSizeAndIsDrawnCentred)
{
    CPreviewWnd24 preview;
    // The background is set before creation and is used for the area around the image.
    preview.m_crBackground = RGB(101, 107, 121);
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    const CString path = WriteJpeg("small.jpg", 40, 20);
    ASSERT_TRUE(preview.LoadFile(path));
    // The image is not enlarged to the 201 × 151 client, unlike the fitted CPreviewWnd.
    EXPECT_EQ(preview.GetImage().m_nWidth, 40);
    EXPECT_EQ(preview.GetImage().m_nHeight, 20);
    gf::testing::RunUntilIdle();
    const gf::Pixels px = gf::testing::WindowPixels(preview);
    // Client 201 x 151: the image spans x 80..119, y 65..84.
    EXPECT_EQ(px.At(79, 75), RGB(101, 107, 121));
    EXPECT_NE(px.At(81, 75), RGB(101, 107, 121));
    EXPECT_EQ(px.At(100, 64), RGB(101, 107, 121));
    EXPECT_NE(px.At(100, 65), RGB(101, 107, 121));
    EXPECT_EQ(px.At(100, 85), RGB(101, 107, 121));
}

TEST_F(PreviewWnd24Files, AFileThatGivesNoPixelsLeavesTheImageEmptyWithoutARepaint)
{
    CPreviewWnd24 preview;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    ASSERT_TRUE(preview.LoadFile(WriteJpeg("fine.jpg", 40, 20)));
    gf::testing::RunUntilIdle();
    const std::filesystem::path bad = dir / "broken.jpg";
    {
        FILE* f = fopen(bad.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs("no picture here", f);
        fclose(f);
    }
    for (const std::string& p : {bad.string(), (dir / "missing.png").string(), (dir / "noextension").string()})
    {
        // A good file is loaded before each bad one, and its repaint is flushed, so any emptiness
        // or update region can only come from the failed load.
        ASSERT_TRUE(preview.LoadFile(WriteJpeg("fine.jpg", 40, 20)));
        gf::testing::RunUntilIdle();
        EXPECT_FALSE(preview.LoadFile(CString::FromUtf8(p))) << p;
        EXPECT_TRUE(preview.GetImage().IsEmpty()) << p;
        RECT update{};
        // No update region is pending, so the failed load invalidated nothing.
        EXPECT_FALSE(::GetUpdateRect(preview, &update, FALSE)) << p;
    }
    EXPECT_FALSE(preview.LoadFile(CString()));
}

TEST_F(PreviewWnd24Files, ARawFileShowsItsEmbeddedThumbnail)
{
    CPreviewWnd24 preview;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    // A tiny DNG whose embedded preview is a 64 x 32 JPEG, dark left and light right.
    const CString jpegPath = WriteJpeg("thumb.jpg", 64, 32);
    // Reads the written JPEG's bytes back so they can be embedded in the DNG.
    FILE* f = fopen(jpegPath.ToUtf8().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> jpeg;
    for (int c; (c = fgetc(f)) != EOF;)
        jpeg.push_back(static_cast<uint8_t>(c));
    fclose(f);
    DngLayout layout;
    layout.jpeg = jpeg;
    layout.previewWidth = 64;
    layout.previewHeight = 32;
    const std::string dng = (dir / "tiny.dng").string();
    ASSERT_TRUE(WriteDng(dng, layout));
    ASSERT_TRUE(preview.LoadFile(CString::FromUtf8(dng)));
    const CISImageEx& img = preview.GetImage();
    EXPECT_EQ(img.m_nWidth, 64);
    EXPECT_EQ(img.m_nHeight, 32);
    // Byte 0 is the first pixel of row 0; byte 63 × 3 is the last pixel of that row, the light end
    // of the ramp.
    EXPECT_LT(img.GetBits()[0], 40);
    EXPECT_GT(img.GetBits()[63 * 3], 200);
}

TEST_F(PreviewWindows, SetBitmapFitsOrShowsAtFullSize)
{
    CPreviewWnd24 preview;
    ASSERT_TRUE(preview.CreateOver(&host, &placeholder));
    CQuickBitmap wide;
    SolidPreviewBitmap(wide, 1000, 500, RGB(10, 20, 30));
    preview.SetBitmap(&wide, TRUE);
    // The image is fitted into 201 × 151, so 1000 × 500 becomes 201 × 100.5, cut off to 100.
    EXPECT_EQ(preview.GetImage().m_nWidth, 201); // the full placeholder width
    EXPECT_EQ(preview.GetImage().m_nHeight, 100);
    EXPECT_EQ(preview.GetImage().GetBits()[0], 10); // R, G, B
    EXPECT_EQ(preview.GetImage().GetBits()[2], 30);
    // Without fit the image keeps its 1000 × 500 size.
    preview.SetBitmap(&wide, FALSE);
    EXPECT_EQ(preview.GetImage().m_nWidth, 1000);
    EXPECT_EQ(preview.GetImage().m_nHeight, 500);
    preview.SetBitmap(nullptr, TRUE);
    // A null bitmap empties the image.
    EXPECT_TRUE(preview.GetImage().IsEmpty());
}
} // namespace
