/*
 * Drives the mask editor's canvas and its surrounding window with simulated mouse, key and command
 * input, then checks the mask bytes, display pixels, zoom, scroll and cursors that result. Before
 * each test the fixture builds a 424 x 324 popup host and a size-100 brush. Most tests open a
 * canvas on that host, call RunUntilIdle after each input so messages settle, and read the working
 * bitmap's alpha channel as the mask. Several tests call SetImageAndMask and the tool methods on a
 * canvas that was never created as a window, so those paths must work without a window handle. The
 * last test reaches the editor through the Mask object and the registered editor host.
 */
#include "views/MaskWindow.h"

#include "imaging/GeneralBrush.h"
#include "objects/compose/compositing/GraphMask.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// A 424 x 324 canvas shows a 400 x 300 picture at actual pixels 6 pixels in:
// image point (x, y) is client point (x + 6, y + 6).
constexpr int kW = 400, kH = 300, kIn = 6;

class MaskEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        gf::testing::ResetInput();
        // The canvases fill this host's 424 x 324 client, and the kIn inset, centring offsets and
        // scroll ranges below are all worked out from that size.
        ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 424, 324}, nullptr, 0));
        // Size 100 gives the 201-pixel stamp, 100 on each side of the centre, and the reach checks
        // in the stroke test depend on it.
        brush.SetSize(100);
        brush.Rebuild();
    }
    void TearDown() override
    {
        host.DestroyWindow();
        // Pending messages run after the destroy, so the next test's SetUp starts with an empty
        // queue.
        gf::testing::RunUntilIdle();
    }
    static void Grey(CQuickBitmap& picture, int w, int h, int level)
    {
        // One grey level with opaque alpha, so the wand and colour tools see a single uniform
        // region.
        picture.Create(w, h);
        picture.Fill(RGB(level, level, level), 255);
    }
    // A canvas over the host at actual pixels, showing picture with plane as its mask.
    void Open(CMaskWnd& canvas, const CQuickBitmap& picture, CQuickBitmap8* plane)
    {
        ASSERT_TRUE(canvas.CreateIn(&host));
        canvas.SetBrush(&brush);
        canvas.SetImageAndMask(&picture, plane);
        gf::testing::RunUntilIdle(); // the first paint fits the picture
        // Actual pixels forces zoom 1.0, and only at that zoom does At(x, y) map image points to
        // client points.
        canvas.ZoomActualPixels();
        gf::testing::RunUntilIdle();
    }
    static BYTE MaskAt(const CMaskWnd& canvas, int x, int y)
    {
        const CQuickBitmap& w = canvas.GetWorking();
        // The working bitmap stores its rows bottom-up at four bytes per pixel, with the mask in
        // byte 3, and flipping y makes y count from the top. For the 400 x 300 picture, (100, 150)
        // reads byte (149 * 400 + 100) * 4 + 3.
        return w.GetBits()[(size_t(w.GetHeight() - 1 - y) * w.GetWidth() + x) * 4 + 3];
    }
    static int CountMask(const CMaskWnd& canvas, BYTE value)
    {
        const CQuickBitmap& w = canvas.GetWorking();
        int n = 0;
        // Counts pixels whose mask byte equals value exactly, so a test can prove the whole plane
        // holds one level, e.g. 40 * 30 = 1200 for a cleared 40 x 30 plane.
        for (size_t i = 0, end = size_t(w.GetWidth()) * w.GetHeight(); i < end; ++i)
            n += w.GetBits()[i * 4 + 3] == value;
        return n;
    }
    // Valid only at zoom 1.0 with the 400 x 300 picture centred, which is what Open sets up.
    static POINT At(int x, int y) { return POINT{x + kIn, y + kIn}; }

    CWnd host;
    CGeneralBrush brush;
};

TEST_F(MaskEditor, StampsFallEveryTwentiethOfTheStampAlongAStroke)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, kW, kH, 100);
    CQuickBitmap8 plane;
    Open(canvas, picture, &plane);
    ASSERT_EQ(canvas.GetZoom(), 1.0);
    int x = -1, y = -1;
    // At zoom 1.0 the mapping only subtracts the 6-pixel inset, so client (106, 126) becomes image
    // (100, 120).
    canvas.ClientToImage(At(100, 120), x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 120);

    // A click with a 201-pixel stamp stamps once; a 100-pixel drag places 10.
    gf::testing::MouseDown(canvas, At(100, 150));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(canvas.GetLastStampCount(), 1);
    EXPECT_EQ(MaskAt(canvas, 100, 150), 255);
    gf::testing::MouseMove(canvas, At(200, 150));
    gf::testing::RunUntilIdle();
    // A stamp falls every twentieth of the stamp width, about 10 pixels for 201, so the 100-pixel
    // move from x 100 to 200 adds 10.
    EXPECT_EQ(canvas.GetLastStampCount(), 10);
    gf::testing::MouseUp(canvas, At(200, 150));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MaskAt(canvas, 200, 150), 255);
    // The stamp reaches 100 pixels from each centre. The corner (399, 0) is 199 across and 150 up
    // from the stroke's end, so it stays unmasked.
    EXPECT_EQ(MaskAt(canvas, 399, 0), 0);

    // The overlay: (100, 100, 100) under mask 255 shows (B, G, R) = (50, 50, 176).
    const CQuickBitmap& display = canvas.GetDisplay();
    // The display bitmap is bottom-up BGRA too. Here p reads image (150, 150), on the stroke, and
    // q reads (399, 2), outside it, which keeps the plain grey.
    const BYTE* p = display.GetBits() + (size_t(kH - 1 - 150) * kW + 150) * 4;
    EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{50, 50, 176}));
    const BYTE* q = display.GetBits() + (size_t(kH - 1 - 2) * kW + 399) * 4;
    EXPECT_EQ((std::vector<int>{q[0], q[1], q[2]}), (std::vector<int>{100, 100, 100}));

    // The stroke is one undoable step; erasing takes the mask away again.
    EXPECT_TRUE(canvas.CanUndo());
    // Undo takes back the whole press-move-release stroke at once, so a point midway between the
    // stamps is cleared as well.
    canvas.Undo();
    EXPECT_EQ(MaskAt(canvas, 150, 150), 0);
    canvas.Redo();
    EXPECT_EQ(MaskAt(canvas, 150, 150), 255);
    // Tool 1 erases. One click at (150, 150) clears a disc of radius 100, which on that row runs
    // from x 50 to 250.
    canvas.SetTool(1);
    gf::testing::Click(canvas, At(150, 150));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MaskAt(canvas, 150, 150), 0);

    // The plane handed back is the working alpha.
    CQuickBitmap8 out;
    // The returned plane is bottom-up like the bitmap. x 270 lies beyond the erase disc but inside
    // the stroke's reach (200 + 100), so it stays 255 while x 150 is 0.
    canvas.GetMask(&out);
    ASSERT_EQ(out.GetWidth(), kW);
    EXPECT_EQ(out.GetData()[size_t(kH - 1 - 150) * kW + 270], 255);
    EXPECT_EQ(out.GetData()[size_t(kH - 1 - 150) * kW + 150], 0);
}

TEST_F(MaskEditor, AnEmptyPlaneIsMadeAndAnOtherSizedOneResized)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, 40, 30, 10);
    CQuickBitmap8 plane;
    // This canvas has no window, yet SetImageAndMask still creates the empty plane at the
    // picture's 40 x 30 size, with every byte 0.
    canvas.SetImageAndMask(&picture, &plane);
    EXPECT_EQ(plane.GetWidth(), 40);
    EXPECT_EQ(plane.GetHeight(), 30);
    EXPECT_EQ(CountMask(canvas, 0), 40 * 30);

    CQuickBitmap8 small;
    small.Create(20, 15);
    small.FillWhite();
    // The 20 x 15 white plane is stretched to 40 x 30, so all 1200 mask bytes become 255.
    canvas.SetImageAndMask(&picture, &small);
    EXPECT_EQ(small.GetWidth(), 40);
    EXPECT_EQ(CountMask(canvas, 255), 40 * 30);

    // Another picture size keeps the edited mask, resized to it.
    CQuickBitmap larger;
    Grey(larger, 80, 60, 10);
    // The new picture's alpha is 0, yet after scaling to 80 x 60 the mask stays 255 everywhere, so
    // the working mask does not come from the picture's alpha.
    larger.SetAlpha(0);
    canvas.SetImage(&larger);
    EXPECT_EQ(canvas.GetWorking().GetWidth(), 80);
    EXPECT_EQ(CountMask(canvas, 255), 80 * 60);
    // A null picture leaves the working bitmap at its last size.
    canvas.SetImage(nullptr);
    EXPECT_EQ(canvas.GetWorking().GetWidth(), 80);
}

TEST_F(MaskEditor, TheMagicWandFillsSimilarColoursOnce)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, 60, 40, 100);
    // A dark right half stops the fill.
    for (int y = 0; y < 40; ++y)
        for (int x = 30; x < 60; ++x)
        {
            // Rows are written top-down without a flip. The dark part is split by column, so row
            // order does not matter here.
            BYTE* p = picture.GetBits() + (size_t(y) * 60 + x) * 4;
            p[0] = p[1] = p[2] = 10;
        }
    canvas.SetImageAndMask(&picture, nullptr);
    // Seeded at (5, 5), the fill stops at column 30 where grey 100 meets grey 10, and it fills the
    // 30 x 40 left half.
    canvas.MagicWand(5, 5, FALSE);
    EXPECT_EQ(CountMask(canvas, 255), 30 * 40);
    EXPECT_EQ(MaskAt(canvas, 29, 20), 255);
    EXPECT_EQ(MaskAt(canvas, 30, 20), 0);
    EXPECT_TRUE(canvas.CanUndo());
    // With Shift it takes 255 back to 0.
    canvas.MagicWand(5, 5, TRUE);
    EXPECT_EQ(CountMask(canvas, 0), 60 * 40);

    // Clicks within one pixel of the border do nothing.
    for (POINT p : {POINT{0, 5}, POINT{5, 0}, POINT{59, 5}, POINT{5, 39}})
    {
        // Each of these points lies on the outer row or column of the 60 x 40 picture.
        canvas.MagicWand(p.x, p.y, FALSE);
        EXPECT_EQ(CountMask(canvas, 0), 60 * 40) << p.x << "," << p.y;
    }

    // With Shift on a region of 128 nothing changes: only 255 is taken back.
    CQuickBitmap8 half;
    half.Create(60, 40);
    std::fill(half.GetData(), half.GetData() + 60 * 40, BYTE(128));
    // Every mask byte is 128 here, and neither the Shift click nor the plain click below changes
    // any of them.
    canvas.SetImageAndMask(&picture, &half);
    canvas.MagicWand(5, 5, TRUE);
    EXPECT_EQ(CountMask(canvas, 128), 60 * 40);
    canvas.MagicWand(5, 5, FALSE);
    EXPECT_EQ(CountMask(canvas, 128), 60 * 40);
}

TEST_F(MaskEditor, TheMagicWandOnALargeEvenPictureLooksAtEachPixelOnce)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    // The picture is 24,000,000 pixels of one grey. The visit counter must equal the pixel count
    // exactly, so no pixel may be looked at twice during the fill.
    Grey(picture, 6000, 4000, 77);
    canvas.SetImageAndMask(&picture, nullptr);
    canvas.MagicWand(3000, 2000, FALSE);
    EXPECT_EQ(canvas.GetLastWandVisits(), 6000LL * 4000);
    EXPECT_EQ(CountMask(canvas, 255), 6000 * 4000);
}

TEST_F(MaskEditor, MaskFromColourSelectsByHue)
{
    // Greys and black report 240 rather than an undefined hue, while pure red, green and magenta
    // give 0, 120 and 300.
    EXPECT_EQ(CMaskWnd::RGBToHLS(128, 128, 128), 240.0f);
    EXPECT_EQ(CMaskWnd::RGBToHLS(0, 0, 0), 240.0f);
    EXPECT_EQ(CMaskWnd::RGBToHLS(255, 0, 0), 0.0f);
    EXPECT_EQ(CMaskWnd::RGBToHLS(0, 255, 0), 120.0f);
    EXPECT_EQ(CMaskWnd::RGBToHLS(255, 0, 255), 300.0f);
    EXPECT_NEAR(CMaskWnd::RGBToHLS(255, 128, 0), 30.0f, 0.5f);
    // The trailing numbers equal 3 * 40 * 40 and 3 * 41 * 41, the sums of squared channel
    // differences, so the similarity limit lies between them.
    EXPECT_TRUE(CMaskWnd::IsSimilarColor(RGB(100, 100, 100), RGB(140, 140, 140)));  // 4800
    EXPECT_FALSE(CMaskWnd::IsSimilarColor(RGB(100, 100, 100), RGB(141, 141, 141))); // 5043

    // Left half red, right half green: a click on the red takes exactly the red.
    CQuickBitmap picture;
    picture.Create(40, 20);
    for (int i = 0; i < 40 * 20; ++i)
    {
        BYTE* p = picture.GetBits() + size_t(i) * 4;
        // Bytes are B, G, R, A. Columns 0 to 19 of each row are red (R 200) and columns 20 to 39
        // are green (G 200).
        const bool red = i % 40 < 20;
        p[0] = 0;
        p[1] = red ? 0 : 200;
        p[2] = red ? 200 : 0;
        p[3] = 255;
    }
    CMaskWnd canvas;
    canvas.SetImageAndMask(&picture, nullptr);
    // Red and green are 120 degrees of hue apart, so only the 20 x 20 red half is taken.
    canvas.MaskFromColor(5, 10, FALSE);
    EXPECT_EQ(CountMask(canvas, 255), 20 * 20);
    EXPECT_EQ(MaskAt(canvas, 19, 3), 255);
    EXPECT_EQ(MaskAt(canvas, 20, 3), 0);
    canvas.MaskFromColor(5, 10, TRUE);
    EXPECT_EQ(CountMask(canvas, 0), 40 * 20);
    // x 0 is on the picture's border, and just as with the wand, the click changes nothing.
    canvas.MaskFromColor(0, 10, FALSE);
    EXPECT_EQ(CountMask(canvas, 0), 40 * 20);
}

TEST_F(MaskEditor, ClearAndInvertAreStepsOfTheOneLevelOfUndo)
{
    CMaskWindow window;
    CQuickBitmap picture;
    Grey(picture, 30, 20, 90);
    CQuickBitmap8 plane;
    plane.Create(30, 20);
    std::fill(plane.GetData(), plane.GetData() + 600, BYTE(200));
    // Picture, mask and brush are all set before CreateOverView. The plane starts at 200
    // everywhere.
    window.SetImageAndMask(&picture, &plane);
    window.SetBrush(nullptr, &brush);
    ASSERT_TRUE(window.CreateOverView(&host));
    gf::testing::RunUntilIdle();
    CMaskWnd& canvas = window.GetCanvas();

    window.SendMessage(WM_COMMAND, cmd::kMaskClear, 0); // Clear
    EXPECT_EQ(CountMask(canvas, 0), 600);
    EXPECT_TRUE(window.CanUndo());
    window.Undo();
    EXPECT_EQ(CountMask(canvas, 200), 600);
    EXPECT_TRUE(window.CanRedo());
    window.Redo();
    EXPECT_EQ(CountMask(canvas, 0), 600);

    // Undoing the Clear first puts the mask back to 200, so Invert then gives 255 - 200 = 55.
    window.Undo();
    window.SendMessage(WM_COMMAND, cmd::kMaskInvert, 0); // Invert
    EXPECT_EQ(CountMask(canvas, 55), 600);
    EXPECT_TRUE(window.CanUndo());
    window.Undo();
    EXPECT_EQ(CountMask(canvas, 200), 600);

    // A marking phase: marks are drawn hard, and Clear ends it with the mask from before, without an undo step.
    brush.SetSoftness(40);
    brush.SetOpacity(60);
    brush.Rebuild();
    // Entering the marking phase selects tool 7 and forces the brush to softness 0 and opacity 100
    // so marks come out hard. The phase itself adds no undo step.
    window.SendMessage(WM_COMMAND, cmd::kMaskMarkObject, 0);
    EXPECT_EQ(canvas.GetTool(), 7);
    EXPECT_TRUE(canvas.IsMarksMode());
    EXPECT_EQ(brush.m_dSoftness, 0.0);
    EXPECT_EQ(brush.m_nOpacity, 100);
    EXPECT_FALSE(window.CanUndo());
    // Here Clear ends the phase instead of clearing: the marks bitmap is dropped, tool 0 comes
    // back and the 200 mask stays.
    window.SendMessage(WM_COMMAND, cmd::kMaskClear, 0);
    EXPECT_FALSE(canvas.IsMarksMode());
    EXPECT_FALSE(canvas.GetMarks().IsValid());
    EXPECT_EQ(canvas.GetTool(), 0);
    EXPECT_EQ(CountMask(canvas, 200), 600);
    EXPECT_FALSE(window.CanUndo());
    // Leaving the phase gave the softness back; the opacity stays full.
    EXPECT_EQ(brush.m_dSoftness, 40.0);
    EXPECT_EQ(brush.m_nOpacity, 100);

    // The tool buttons: the one chosen is shown pressed.
    window.SendMessage(WM_COMMAND, cmd::kMaskMagicWand, 0);
    EXPECT_EQ(canvas.GetTool(), 4);
    // Updating the command UI is what sets each toolbar button's checked state from the current
    // tool.
    window.GetToolBar().OnUpdateCmdUI(&window, TRUE);
    EXPECT_TRUE(window.GetToolBar().FindControl(cmd::kMaskMagicWand)->GetChecked());
    EXPECT_FALSE(window.GetToolBar().FindControl(cmd::kMaskPaint)->GetChecked());
    EXPECT_EQ(window.GetToolBar().GetControlCount(), 11);

    // The preview view's zoom commands and the document's Undo reach the editor through their seams.
    IPreviewZoomTarget* zoom = &window;
    zoom->ZoomActualPixels();
    EXPECT_EQ(canvas.GetZoom(), 1.0);
    zoom->ZoomIn();
    EXPECT_EQ(canvas.GetZoom(), 1.5);
    zoom->ZoomOut();
    EXPECT_EQ(canvas.GetZoom(), 1.0);
    // The document holds the editor only as a CWnd, so both interfaces must be reachable from that
    // pointer by dynamic_cast.
    CWnd* asDocumentHoldsIt = &window;
    EXPECT_NE(dynamic_cast<IMaskEditorUndo*>(asDocumentHoldsIt), nullptr);
    EXPECT_NE(dynamic_cast<IPreviewZoomTarget*>(asDocumentHoldsIt), nullptr);
}

TEST_F(MaskEditor, EnterAndEscNeverCloseItAndDeleteTakesBackAnOpenShapesPoint)
{
    CMaskWindow window;
    CQuickBitmap picture;
    Grey(picture, kW, kH, 90);
    window.SetImageAndMask(&picture, nullptr);
    ASSERT_TRUE(window.CreateOverView(&host));
    gf::testing::RunUntilIdle();
    // Both keys, sent to the canvas, are swallowed by PreTranslateMessage and reported unhandled
    // by the router, and the window stays open.
    for (UINT key : {UINT(VK_RETURN), UINT(VK_ESCAPE)})
    {
        MSG msg{};
        msg.hwnd = window.GetCanvas().m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        EXPECT_TRUE(window.PreTranslateMessage(&msg));
        EXPECT_EQ(RouteKeyToMaskWindow(&window, int(key)), 0);
    }
    EXPECT_TRUE(window.IsWindowVisible());

    // Delete belongs to the live-mask tool only.
    EXPECT_EQ(window.HandleKey(VK_DELETE), 0);
    EXPECT_EQ(window.HandleKey(VK_TAB), 0);
    window.SendMessage(WM_COMMAND, cmd::kMaskLive, 0);
    CMaskWnd& canvas = window.GetCanvas();
    ASSERT_EQ(canvas.GetTool(), 5);
    RECT r;
    canvas.GetClientRect(&r);
    // One click in the middle with the live-mask tool starts an open shape with one point.
    gf::testing::Click(canvas, POINT{r.right / 2, r.bottom / 2});
    gf::testing::RunUntilIdle();
    ASSERT_EQ(canvas.GetShape().GetCount(), 1);
    EXPECT_TRUE(canvas.IsAddingPoints());
    // Routed Delete takes back that point and reports 1, while a null window is refused with 0.
    EXPECT_EQ(RouteKeyToMaskWindow(&window, VK_DELETE), 1);
    EXPECT_EQ(canvas.GetShape().GetCount(), 0);
    EXPECT_FALSE(canvas.IsAddingPoints());
    EXPECT_EQ(RouteKeyToMaskWindow(nullptr, VK_DELETE), 0);
}

TEST_F(MaskEditor, AClosedLiveShapeIsFilledIntoTheMask)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, kW, kH, 90);
    Open(canvas, picture, nullptr);
    // Tool 5 is the live-mask tool. Clicking back on the first corner closes the 200 x 100
    // rectangle, which is then filled into the mask.
    canvas.SetTool(5);
    for (POINT p : {At(100, 100), At(300, 100), At(300, 200), At(100, 200), At(100, 100)})
    {
        gf::testing::ResetInput();
        gf::testing::Click(canvas, p);
        gf::testing::RunUntilIdle();
    }
    EXPECT_TRUE(canvas.GetShape().m_bClosed);
    EXPECT_EQ(MaskAt(canvas, 200, 150), 255);
    EXPECT_EQ(MaskAt(canvas, 20, 20), 0);
    // Delete on the closed shape turns it into one that takes away; the key goes on.
    EXPECT_EQ(canvas.HandleKey(VK_DELETE), 0);
    EXPECT_EQ(MaskAt(canvas, 200, 150), 0);
    EXPECT_EQ(canvas.HandleKey(VK_DELETE), 0);
    EXPECT_EQ(MaskAt(canvas, 200, 150), 255);
    // A corner handle dragged out fills the changed shape again.
    EXPECT_EQ(MaskAt(canvas, 330, 230), 0);
    gf::testing::ResetInput();
    gf::testing::MouseDown(canvas, At(300, 200));
    gf::testing::MouseMove(canvas, At(360, 260));
    gf::testing::MouseUp(canvas, At(360, 260));
    gf::testing::RunUntilIdle();
    EXPECT_EQ(MaskAt(canvas, 200, 150), 255);
    EXPECT_EQ(MaskAt(canvas, 320, 220), 255);
    // Esc puts the mask back from before the shape.
    EXPECT_EQ(canvas.HandleKey(VK_ESCAPE), 0);
    EXPECT_EQ(MaskAt(canvas, 200, 150), 0);
    EXPECT_FALSE(canvas.GetShape().HasPoints());
}

TEST_F(MaskEditor, RecognitionFromMarksCoversTheDisc)
{
    // A red disc of radius 40 at (100, 75) on grey.
    CQuickBitmap picture;
    picture.Create(200, 150);
    const auto inDisc = [](int x, int y) { return (x - 100) * (x - 100) + (y - 75) * (y - 75) <= 40 * 40; };
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
        {
            // Rows are written bottom-up to match MaskAt, so (x, y) here is the same point MaskAt
            // reads.
            BYTE* p = picture.GetBits() + (size_t(149 - y) * 200 + x) * 4;
            const bool disc = inDisc(x, y);
            p[0] = disc ? 30 : 128;
            p[1] = disc ? 30 : 128;
            p[2] = disc ? 220 : 128;
            p[3] = 255;
        }
    CMaskWnd canvas;
    ASSERT_TRUE(canvas.CreateIn(&host));
    // A small brush keeps the crossing marks well inside the radius-40 disc.
    brush.SetSize(6);
    brush.Rebuild();
    canvas.SetBrush(&brush);
    canvas.SetImageAndMask(&picture, nullptr);
    gf::testing::RunUntilIdle();
    canvas.ZoomActualPixels();
    gf::testing::RunUntilIdle();
    RECT r;
    canvas.GetClientRect(&r);
    // The 200 x 150 picture is centred at zoom 1. With the 424 x 324 client this gives ox 106 and
    // oy 81, just as the 6-pixel inset does for 400 x 300.
    const int ox = (r.right - 12 - 200) / 2, oy = (r.bottom - 12 - 150) / 2;
    // Selects a tool, presses at the first point, moves through the rest and releases at the last,
    // with every point shifted by the centring offset.
    const auto stroke = [&](int tool, std::initializer_list<POINT> points) {
        canvas.SetTool(tool);
        gf::testing::ResetInput();
        auto it = points.begin();
        gf::testing::MouseDown(canvas, POINT{it->x + ox, it->y + oy});
        for (++it; it != points.end(); ++it)
            gf::testing::MouseMove(canvas, POINT{it->x + ox, it->y + oy});
        gf::testing::MouseUp(canvas, POINT{(points.end() - 1)->x + ox, (points.end() - 1)->y + oy});
        gf::testing::RunUntilIdle();
    };
    // The two crossing tool-7 marks lie inside the disc, and the tool-6 loop runs along the
    // picture's edge, well outside it.
    stroke(7, {POINT{80, 75}, POINT{120, 75}});
    stroke(7, {POINT{100, 55}, POINT{100, 95}});
    stroke(6, {POINT{10, 10}, POINT{190, 10}, POINT{190, 140}, POINT{10, 140}, POINT{10, 12}});
    ASSERT_TRUE(canvas.IsMarksMode());
    // Choosing tool 8 runs the recognition from the marks at once, and the mask is read right
    // after.
    canvas.SetTool(8);
    int inside = 0, covered = 0, outside = 0, spill = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
        {
            // A mask byte above 127 counts as on. The test needs at least 95 % of the disc's
            // pixels on and fewer than 2 % of the rest.
            const bool on = MaskAt(canvas, x, y) > 127;
            if (inDisc(x, y))
                ++inside, covered += on;
            else
                ++outside, spill += on;
        }
    EXPECT_GE(covered, inside * 95 / 100);
    EXPECT_LT(spill, outside * 2 / 100);
    // The phase stays open: the marks bitmap still holds the result as its alpha.
    EXPECT_TRUE(canvas.GetMarks().IsValid());
}

TEST_F(MaskEditor, RecognitionOfATinyPictureIsRefusedWithABeep)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, 5, 5, 90);
    canvas.SetBrush(&brush);
    canvas.SetImageAndMask(&picture, nullptr);
    // Tool 7 opens the marking phase first. Beeps are cleared after it, so only the recognition's
    // refusal is counted.
    canvas.SetTool(7);
    gf::testing::ClearBeeps();
    canvas.SetTool(8);
    EXPECT_EQ(gf::testing::Beeps().size(), 1u);
    // The refusal leaves all 25 mask bytes at 0.
    EXPECT_EQ(CountMask(canvas, 0), 25);
}

TEST_F(MaskEditor, ZoomStaysWithinItsLimitsRoundedToHundredths)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, kW, kH, 90);
    Open(canvas, picture, nullptr);
    canvas.ZoomFit();
    // The 400 x 300 picture plus its inset fits the 424 x 324 client at exactly 1.0, and the
    // expression rounds to hundredths as the canvas does.
    EXPECT_DOUBLE_EQ(canvas.GetZoom(), int(std::min(424.0 / 424, 324.0 / 324) * 100 + 0.5) * 0.01);
    canvas.ZoomActualPixels();
    std::vector<double> seen;
    for (int i = 0; i < 3; ++i)
    {
        canvas.ZoomIn();
        seen.push_back(canvas.GetZoom());
    }
    // Each step multiplies by 1.5 and rounds to hundredths, so 3.375 becomes 3.38.
    EXPECT_EQ(seen, (std::vector<double>{1.5, 2.25, int(3.375 * 100 + 0.5) * 0.01}));
    // Thirty steps overshoot both ends. The zoom stays in (0.05, 0.1] going out and in [16, 24]
    // going in, so it is held near its limits.
    for (int i = 0; i < 30; ++i)
        canvas.ZoomOut();
    EXPECT_GT(canvas.GetZoom(), 0.05);
    EXPECT_LE(canvas.GetZoom(), 0.1);
    for (int i = 0; i < 30; ++i)
        canvas.ZoomIn();
    EXPECT_GE(canvas.GetZoom(), 16.0);
    EXPECT_LE(canvas.GetZoom(), 24.0);
}

TEST_F(MaskEditor, TheHandAndTheBarsScrollWithinTheZoomedPicture)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, 1000, 800, 90);
    Open(canvas, picture, nullptr);
    ASSERT_EQ(canvas.GetZoom(), 1.0);
    CWnd* hbar = nullptr;
    // The horizontal bar is the child with neither SBS_VERT nor SBS_SIZEBOX set.
    for (HWND child = ::GetWindow(canvas.m_hWnd, GW_CHILD); child && !hbar; child = ::GetWindow(child, GW_HWNDNEXT))
        if ((::GetWindowLong(child, GWL_STYLE) & (SBS_VERT | SBS_SIZEBOX)) == 0)
            hbar = CWnd::FromHandlePermanent(child);
    ASSERT_NE(hbar, nullptr);
    int min = 0, max = 0;
    hbar->SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(&min), reinterpret_cast<LPARAM>(&max));
    // The range is centred on 0. The 1000-pixel picture is 589 wider than the 411 visible, so the
    // range runs from -294 to 294.
    EXPECT_EQ(min, -(1000 - (424 - 13)) / 2);
    EXPECT_EQ(max, (1000 - (424 - 13)) / 2);
    int x = 0, y = 0;
    // Scroll position 0 shows the middle: 200 + 294 = 494 across and 200 + 244 = 444 down, where
    // 244 is (800 - 312) / 2.
    canvas.ClientToImage(POINT{200, 200}, x, y);
    EXPECT_EQ(x, 494);
    EXPECT_EQ(y, 444);

    // Tool 2 drags the view. Moving the mouse 100 left and 50 up scrolls by 100 and 50, and the
    // bar follows.
    canvas.SetTool(2);
    gf::testing::MouseDown(canvas, POINT{200, 200});
    gf::testing::MouseMove(canvas, POINT{100, 150});
    gf::testing::MouseUp(canvas, POINT{100, 150});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(canvas.GetScrollX(), 100);
    EXPECT_EQ(canvas.GetScrollY(), 50);
    EXPECT_EQ(hbar->SendMessage(SBM_GETPOS), 100);
    // The image point under the mouse stays under it.
    canvas.ClientToImage(POINT{100, 150}, x, y);
    EXPECT_EQ(x, 494);
    EXPECT_EQ(y, 444);
    // A far drag stops at the end of the range; the bar's own steps are 5 and 20.
    gf::testing::ResetInput();
    gf::testing::MouseDown(canvas, POINT{400, 300});
    gf::testing::MouseMove(canvas, POINT{0, 0});
    gf::testing::MouseUp(canvas, POINT{0, 0});
    gf::testing::RunUntilIdle();
    // Dragging by 400 and 300 would pass the ends, so both positions stop at their maximum, 294
    // and 244.
    EXPECT_EQ(canvas.GetScrollX(), (1000 - 412) / 2);
    EXPECT_EQ(canvas.GetScrollY(), (800 - 312) / 2);
    // Page up takes 20 and line up takes 5: 294 - 20 = 274, then 269.
    canvas.SendMessage(WM_HSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(canvas.GetScrollX(), (1000 - 411) / 2 - 20);
    canvas.SendMessage(WM_HSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(canvas.GetScrollX(), (1000 - 411) / 2 - 25);
    // The thumb position travels in the high word as 16 bits. -40 comes back as -40, so it is read
    // as signed and the range below 0 is reachable.
    canvas.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(-40)), 0);
    EXPECT_EQ(canvas.GetScrollX(), -40);
}

TEST_F(MaskEditor, EachToolShowsItsCursor)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, kW, kH, 90);
    Open(canvas, picture, nullptr);
    struct Case
    {
        int tool;
        POINT hotSpot;
    };
    // Tools 0, 6 and 7 share the hot spot (5, 19), and each other tool has its own.
    for (const Case& c : {Case{0, {5, 19}}, Case{1, {9, 19}}, Case{2, {15, 9}}, Case{3, {13, 17}},
                          Case{4, {10, 11}}, Case{5, {14, 12}}, Case{6, {5, 19}}, Case{7, {5, 19}}})
    {
        canvas.SetTool(c.tool);
        gf::ui::CursorImage image;
        ASSERT_TRUE(gf::ui::CursorPicture(canvas.CursorForTool(), &image)) << c.tool;
        EXPECT_EQ(image.hotSpot.x, c.hotSpot.x) << c.tool;
        EXPECT_EQ(image.hotSpot.y, c.hotSpot.y) << c.tool;
    }
    // Tool 8 has no cursor of its own, so CursorForTool returns null.
    canvas.SetTool(8);
    EXPECT_EQ(canvas.CursorForTool(), nullptr);
    // Over the canvas the window sets it itself.
    canvas.SetTool(4);
    gf::testing::MouseMove(canvas, At(50, 50));
    gf::testing::RunUntilIdle();
    gf::ui::CursorImage shown;
    ASSERT_TRUE(gf::ui::CursorPicture(::GetCursor(), &shown));
    EXPECT_EQ(shown.hotSpot.x, 10);
}

TEST_F(MaskEditor, TheBrushsReachIsTintedAroundTheMouse)
{
    CMaskWnd canvas;
    CQuickBitmap picture;
    Grey(picture, kW, kH, 90);
    Open(canvas, picture, nullptr);
    brush.SetSize(40);
    brush.SetSoftness(50);
    brush.Rebuild(); // inner radius 30
    gf::testing::MouseMove(canvas, At(200, 150));
    gf::testing::RunUntilIdle();
    gf::Pixels px = gf::testing::WindowPixels(canvas);
    // Inside the inner radius red rises: (90 * 95 + 160 * 255) >> 8; between the radii blue does.
    EXPECT_EQ(px.At(kIn + 200, kIn + 150), RGB(192, 90, 90));
    // 35 pixels out lies between the radii. 32385 is 127 * 255, giving (11520 + 32385) >> 8 = 171
    // blue.
    EXPECT_EQ(px.At(kIn + 200 + 35, kIn + 150), RGB(90, 90, (90 * 128 + 32385) >> 8));
    // 45 pixels out is beyond the size-40 reach, so the pixel is untouched.
    EXPECT_EQ(px.At(kIn + 200 + 45, kIn + 150), RGB(90, 90, 90));
    // The erase tool tints blue inside.
    canvas.SetTool(1);
    gf::testing::MouseMove(canvas, At(201, 150));
    gf::testing::RunUntilIdle();
    px = gf::testing::WindowPixels(canvas);
    // Erase inside gives (4050 + 53550) >> 8 = 225 blue.
    EXPECT_EQ(px.At(kIn + 201, kIn + 150), RGB(90, 90, (90 * 45 + 210 * 255) >> 8));
    // Leaving takes it away.
    canvas.SendMessage(WM_MOUSELEAVE, 0, 0);
    gf::testing::RunUntilIdle();
    px = gf::testing::WindowPixels(canvas);
    EXPECT_EQ(px.At(kIn + 201, kIn + 150), RGB(90, 90, 90));
}

// The Mask object opens the registered editor over its parent; a stroke and
// "Finish Editing" leave the object's mask changed along the stroke.
TEST_F(MaskEditor, TheMaskObjectEditsItsPlaneThroughTheRegisteredEditor)
{
    // The Mask object finds its editor through this registered host. It is set back to null at the
    // end so later tests start without one.
    SetMaskEditorHost(GetMaskWindowHost());
    CQuickBitmap picture;
    Grey(picture, kW, kH, 90);
    CGraphMask mask;
    // BeginMaskEditing returns the editor as IMaskWindow. It must be a CMaskWindow owned by this
    // mask and already shown.
    IMaskWindow* editor = mask.BeginMaskEditing(&host, &picture);
    ASSERT_NE(editor, nullptr);
    auto* window = dynamic_cast<CMaskWindow*>(editor);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_pOwner, &mask);
    EXPECT_TRUE(window->IsWindowVisible());
    gf::testing::RunUntilIdle();
    CMaskWnd& canvas = window->GetCanvas();
    canvas.ZoomActualPixels();
    gf::testing::RunUntilIdle();
    RECT r;
    canvas.GetClientRect(&r);
    // The same centring as above: with the window's own canvas size, the picture's origin sits at
    // (ox, oy).
    const int ox = (r.right - 12 - kW) / 2, oy = (r.bottom - 12 - kH) / 2;
    gf::testing::MouseDown(canvas, POINT{ox + 50, oy + 150});
    gf::testing::MouseMove(canvas, POINT{ox + 350, oy + 150});
    gf::testing::MouseUp(canvas, POINT{ox + 350, oy + 150});
    gf::testing::RunUntilIdle();
    // EndMaskEditing(0) writes the edited mask into m_Plane at the picture size.
    mask.EndMaskEditing(0);
    ASSERT_EQ(mask.m_Plane.GetWidth(), kW);
    // Row 150 of the bottom-up plane. Every sampled x from 50 to 350 lies on the stroke.
    const BYTE* row = mask.m_Plane.GetData() + size_t(kH - 1 - 150) * kW;
    for (int x : {50, 120, 200, 280, 350})
        EXPECT_GT(row[x], 0) << x;
    // Byte 0 is the bottom-left image pixel, far from the stroke.
    EXPECT_EQ(mask.m_Plane.GetData()[0], 0);
    SetMaskEditorHost(nullptr);
}
} // namespace
