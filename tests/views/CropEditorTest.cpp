/*
 * Tests the crop editor view. CCropWnd is the canvas: it scales the source, draws a shaded preview
 * with corner handles, takes drags for cropping or rotating, and keeps the golden overlay setting.
 * CCropWindow pairs the canvas with a one-column toolbar, and the workspace session opens the
 * editor and passes the crop to the document. The fixture points XDG_CONFIG_HOME at a temporary
 * directory so profile writes land there, installs resources and control classes, and creates the
 * host window that parents each canvas. Helpers paint and read back pixels, replay a drag while
 * draining the queue after each step, and read the crop as fractions of the picture.
 */
#include "views/CropWindow.h"

#include "flow/GraphNode.h"
#include "platform/files/Profile.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/toolkit/CommandBar.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace
{
// A canvas of 320 x 240 shows a 300 x 200 picture at natural size: the target
// area is 300 x 220, so the preview lies at (10, 20).
constexpr int kX0 = 10, kY0 = 20, kPW = 300, kPH = 200;

class CropEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The earlier value is saved together with whether it existed, so TearDown can restore it
        // or unset it rather than leave an empty value behind.
        const char* old = getenv("XDG_CONFIG_HOME");
        m_hadConfig = old != nullptr;
        m_oldConfig = old ? old : "";
        setenv("XDG_CONFIG_HOME", (m_dir.Path() + "/config").c_str(), 1);
        // The profile store is reset after the variable changes, and again in TearDown after it is
        // restored.
        gf::ResetProfileStore();
        gf::res::InstallResources();
        gf::ui::RegisterControlClasses();
        gf::testing::ResetInput();
        // host is a 500 x 400 popup that parents each canvas and the crop window.
        ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 400}, nullptr, 0));
    }
    void TearDown() override
    {
        host.DestroyWindow();
        // Messages from the destruction are drained before the environment is put back.
        gf::testing::RunUntilIdle();
        if (m_hadConfig)
            setenv("XDG_CONFIG_HOME", m_oldConfig.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        gf::ResetProfileStore();
    }

    static void Grey(CQuickBitmap& picture, int w, int h, int level)
    {
        // Creates a w x h bitmap of one grey level with full alpha.
        picture.Create(w, h);
        picture.Fill(RGB(level, level, level), 255);
    }

    // A painted canvas showing a 300 x 200 grey picture.
    void MakeCanvas(CCropWnd& canvas, int level = 100)
    {
        CQuickBitmap picture;
        Grey(picture, kPW, kPH, level);
        // picture is local to this helper, so the canvas must keep its own source. The checks
        // after Paint confirm the preview shows it at its natural 300 x 200.
        ASSERT_TRUE(canvas.CreateIn(&host, RECT{0, 0, 320, 240}));
        canvas.SetSourceImage(&picture);
        Paint(canvas);
        ASSERT_TRUE(canvas.GetPreview().IsValid());
        ASSERT_EQ(canvas.GetPreview().GetWidth(), kPW);
        ASSERT_EQ(canvas.GetPreview().GetHeight(), kPH);
    }
    static gf::Pixels Paint(CWnd& wnd)
    {
        // Invalidating without erase and updating at once forces a full paint before the pixels
        // are read.
        wnd.Invalidate(FALSE);
        wnd.UpdateWindow();
        gf::testing::RunUntilIdle();
        return gf::testing::WindowPixels(wnd);
    }
    static void Drag(CWnd& wnd, POINT from, std::initializer_list<POINT> path)
    {
        gf::testing::MouseDown(wnd, from);
        gf::testing::RunUntilIdle();
        // With an empty path the release happens at the press point, which makes a plain click.
        POINT last = from;
        for (POINT p : path)
        {
            gf::testing::MouseMove(wnd, p);
            gf::testing::RunUntilIdle();
            last = p;
        }
        gf::testing::MouseUp(wnd, last);
        gf::testing::RunUntilIdle();
    }
    static CMainImageCrop Crop(const CCropWnd& canvas)
    {
        CMainImageCrop c;
        // The transform comes back as fractions of the picture plus an angle in radians.
        canvas.GetTransform(&c.left, &c.top, &c.right, &c.bottom, &c.angle);
        return c;
    }

    TempDir m_dir;
    bool m_hadConfig = false;
    std::string m_oldConfig;
    CWnd host;
};

TEST_F(CropEditor, TheSourceIsLimitedTo1500PixelsOnItsLongerSide)
{
    struct Case
    {
        int w, h, sw, sh;
    };
    // The longer side is scaled to 1500 and the other by the same factor: 3000 x 2000 halves to
    // 1500 x 1000, and 2000 x 100 scales by 0.75 to 1500 x 75. Sides of 1500 or less stay as they
    // are.
    for (const Case& c : {Case{3000, 2000, 1500, 1000}, Case{1000, 3000, 500, 1500}, Case{1499, 1499, 1499, 1499},
                          Case{1500, 1500, 1500, 1500}, Case{2000, 100, 1500, 75}})
    {
        CQuickBitmap picture;
        Grey(picture, c.w, c.h, 90);
        picture.GetBits()[0] = 7; // a copy keeps every pixel
        CCropWnd canvas;
        canvas.SetSourceImage(&picture);
        EXPECT_EQ(canvas.GetSource().GetWidth(), c.sw) << c.w << "x" << c.h;
        EXPECT_EQ(canvas.GetSource().GetHeight(), c.sh) << c.w << "x" << c.h;
        // Only the 1499 x 1499 case stays at its size under the limit, and there the marked first
        // byte must come through unchanged.
        if (c.w == c.sw && c.h == c.sh && c.w < 1500)
        {
            EXPECT_EQ(canvas.GetSource().GetBits()[0], 7);
        }
    }
    CCropWnd canvas;
    // A null source leaves no valid source bitmap.
    canvas.SetSourceImage(nullptr);
    EXPECT_FALSE(canvas.GetSource().IsValid());
}

TEST_F(CropEditor, OutsideTheCropRectangleThePreviewIsShaded)
{
    CCropWnd canvas;
    MakeCanvas(canvas);
    // The fractions 0.25 to 0.75 select the middle half of each side of the preview.
    canvas.SetTransform(0.25, 0.25, 0.75, 0.75, 0);
    const CQuickBitmap& shaded = canvas.GetShaded();
    ASSERT_TRUE(shaded.IsValid());
    // Each pixel is 4 bytes, and each buffer row is kPW pixels wide.
    const auto at = [&shaded](int x, int row) { return shaded.GetBits() + (size_t(row) * kPW + x) * 4; };
    // Rows count from the bottom of the buffer: columns 75..223, rows 51..148 stay.
    struct Case
    {
        int x, row;
        bool kept;
    };
    for (const Case& c : {Case{75, 51, true}, Case{223, 148, true}, Case{150, 100, true}, Case{74, 100, false},
                          Case{224, 100, false}, Case{150, 50, false}, Case{150, 149, false}, Case{0, 0, false}})
    {
        // The buffer keeps blue first, so shaded pixels read as 57, 57, 72 here and appear as
        // RGB(72, 57, 57) on screen below.
        const BYTE* p = at(c.x, c.row);
        if (c.kept)
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{100, 100, 100})) << c.x << "," << c.row;
        else
            EXPECT_EQ((std::vector<int>{p[0], p[1], p[2]}), (std::vector<int>{57, 57, 72})) << c.x << "," << c.row;
    }
    // The preview itself stays as it was.
    EXPECT_EQ(canvas.GetPreview().GetBits()[0], 100);

    // On screen: the frame, the background, the shaded top rows and the kept middle.
    const gf::Pixels px = Paint(canvas);
    // (0, 0) lies on the frame and (5, 5) on the background left of the preview, which starts at
    // (10, 20).
    EXPECT_EQ(px.At(0, 0), RGB(21, 22, 26));
    EXPECT_EQ(px.At(5, 5), RGB(102, 107, 121));
    EXPECT_EQ(px.At(kX0 + 1, kY0 + 1), RGB(72, 57, 57));
    EXPECT_EQ(px.At(kX0 + 150, kY0 + 100), RGB(100, 100, 100));
    // The handles: black with a white inside.
    EXPECT_EQ(px.At(kX0 + 75 - 4, kY0 + 50 - 4), RGB(0, 0, 0));
    EXPECT_EQ(px.At(kX0 + 75, kY0 + 50), RGB(255, 255, 255));
    EXPECT_EQ(px.At(kX0 + 225, kY0 + 150), RGB(255, 255, 255));
}

TEST_F(CropEditor, TheWholePictureIsShownUnshaded)
{
    CCropWnd canvas;
    MakeCanvas(canvas);
    const gf::Pixels px = Paint(canvas);
    EXPECT_EQ(px.At(kX0 + 20, kY0 + 30), RGB(100, 100, 100));
    EXPECT_EQ(px.At(kX0 + 280, kY0 + 180), RGB(100, 100, 100));
    // With the whole picture selected, the shaded buffer holds the unshaded grey.
    EXPECT_EQ(canvas.GetShaded().GetBits()[0], 100);
}

TEST_F(CropEditor, WithoutASourceOnlyTheBackgroundShowsAndTheMouseIsIgnored)
{
    CCropWnd canvas;
    ASSERT_TRUE(canvas.CreateIn(&host, RECT{0, 0, 320, 240}));
    const gf::Pixels px = Paint(canvas);
    EXPECT_EQ(px.At(160, 120), RGB(102, 107, 121));
    // Without a source, the drag changes nothing.
    Drag(canvas, POINT{50, 50}, {POINT{200, 200}});
    EXPECT_TRUE(canvas.IsWholePicture());
}

TEST_F(CropEditor, AClickWithoutAMoveKeepsTheWholePicture)
{
    CCropWnd canvas;
    MakeCanvas(canvas);
    Drag(canvas, POINT{100, 100}, {});
    EXPECT_TRUE(canvas.IsWholePicture());
    // A drag that leaves the rectangle under 2 preview pixels either way.
    Drag(canvas, POINT{100, 100}, {POINT{94, 94}});
    EXPECT_TRUE(canvas.IsWholePicture());
}

TEST_F(CropEditor, ARectangleIsDrawnAndChangedOnlyThroughItsCorners)
{
    CCropWnd canvas;
    MakeCanvas(canvas);
    // A new rectangle from the press point (5 pixels of grab to the left and above).
    Drag(canvas, POINT{kX0 + 35, kY0 + 25}, {POINT{kX0 + 120, kY0 + 80}, POINT{kX0 + 150, kY0 + 100}});
    CMainImageCrop c = Crop(canvas);
    // The press at preview (35, 25) starts the corner at (30, 20), and the end at (150, 100) gives
    // (152, 102). Dividing by 300 and 200 yields the fractions checked.
    EXPECT_DOUBLE_EQ(c.left, 30.0 / kPW);
    EXPECT_DOUBLE_EQ(c.top, 20.0 / kPH);
    EXPECT_DOUBLE_EQ(c.right, 152.0 / kPW);
    EXPECT_DOUBLE_EQ(c.bottom, 102.0 / kPH);
    Paint(canvas);

    // A press away from the two handles changes nothing.
    Drag(canvas, POINT{kX0 + 250, kY0 + 150}, {POINT{kX0 + 10, kY0 + 10}});
    // top is not checked here; left, right and bottom show that the press at (250, 150), away from
    // both corners at (30, 20) and (152, 102), was ignored.
    EXPECT_DOUBLE_EQ(Crop(canvas).left, c.left);
    EXPECT_DOUBLE_EQ(Crop(canvas).right, c.right);
    EXPECT_DOUBLE_EQ(Crop(canvas).bottom, c.bottom);

    // The top-left handle, grabbed at its centre, follows the mouse.
    Paint(canvas);
    // Grabbed at its centre, the handle moves without offset: releasing at (60, 40) sets left to
    // 60 / 300 and top to 40 / 200, leaving right at 152.
    Drag(canvas, POINT{kX0 + 30, kY0 + 20}, {POINT{kX0 + 60, kY0 + 40}});
    c = Crop(canvas);
    EXPECT_DOUBLE_EQ(c.left, 60.0 / kPW);
    EXPECT_DOUBLE_EQ(c.top, 40.0 / kPH);
    EXPECT_DOUBLE_EQ(c.right, 152.0 / kPW);

    // Dragged past the opposite corner, it swaps sides.
    Paint(canvas);
    // The handle, now at (60, 40), ends at (200, 150), past the fixed corner at (152, 102). The
    // fixed corner therefore becomes the top-left and the dragged one the bottom-right.
    Drag(canvas, POINT{kX0 + 60, kY0 + 40}, {POINT{kX0 + 200, kY0 + 150}});
    c = Crop(canvas);
    EXPECT_DOUBLE_EQ(c.left, 152.0 / kPW);
    EXPECT_DOUBLE_EQ(c.right, 200.0 / kPW);
    EXPECT_DOUBLE_EQ(c.top, 102.0 / kPH);
    EXPECT_DOUBLE_EQ(c.bottom, 150.0 / kPH);

    // The bottom-right handle squeezed onto the other corner gives the whole picture back.
    Paint(canvas);
    // Moving the bottom-right corner onto (152, 102) leaves a rectangle of zero size.
    Drag(canvas, POINT{kX0 + 200, kY0 + 150}, {POINT{kX0 + 152, kY0 + 102}});
    EXPECT_TRUE(canvas.IsWholePicture());
}

TEST_F(CropEditor, ARotationDragTurnsByTheAngleSweptAroundTheCentre)
{
    CCropWnd canvas;
    MakeCanvas(canvas);
    // Mode 1 is rotation; the toolbar test pairs it with cmd::kCropRotateMode.
    canvas.SetMode(1);
    Paint(canvas);
    // Back to where it began: no change.
    Drag(canvas, POINT{280, 120}, {POINT{280, 0}, POINT{280, 120}});
    EXPECT_EQ(Crop(canvas).angle, 0.0);
    EXPECT_TRUE(canvas.GetPreview().IsValid()) << "an unchanged angle keeps the preview";

    // The centre is (160, 120): from due right to 45 degrees up.
    Drag(canvas, POINT{280, 120}, {POINT{280, 0}});
    // Relative to (160, 120), the drag goes from offset (120, 0) to (120, -120), a quarter-pi
    // turn. After release the pending delta is folded into the angle and set back to 0.
    EXPECT_NEAR(Crop(canvas).angle, std::numbers::pi / 4, 1e-12);
    EXPECT_EQ(canvas.GetRotationDelta(), 0.0);
    Paint(canvas);
    // The turned picture's bounding box sets the preview: its height fills the 220-pixel target
    // and its width keeps the box's aspect ratio, truncated to an integer.
    const SIZE turned = _is5_GetRotatedPixelSize(std::numbers::pi / 4, kPW, kPH);
    const double ratio = double(turned.cx) / turned.cy;
    EXPECT_EQ(canvas.GetPreview().GetWidth(), int(220 * ratio));
    EXPECT_EQ(canvas.GetPreview().GetHeight(), 220);
    // The corners the picture does not cover are opaque white.
    EXPECT_EQ(canvas.GetPreview().GetBits()[0], 255);

    // Reset Rotation keeps the crop; Reset All restores both.
    canvas.SetTransform(0.1, 0.2, 0.9, 0.8, Crop(canvas).angle);
    canvas.ResetRotation();
    CMainImageCrop c = Crop(canvas);
    EXPECT_EQ(c.angle, 0.0);
    EXPECT_EQ(c.left, 0.1);
    EXPECT_EQ(c.bottom, 0.8);
    canvas.SetTransform(0.1, 0.2, 0.9, 0.8, 0.5);
    canvas.ResetAll();
    c = Crop(canvas);
    EXPECT_TRUE(canvas.IsWholePicture());
    EXPECT_EQ(c.angle, 0.0);
}

TEST_F(CropEditor, TheGoldenOverlayCyclesAndIsRemembered)
{
    {
        CCropWnd canvas;
        // A fresh canvas starts at 0 because the fixture's new config directory holds no setting.
        EXPECT_EQ(canvas.GetGoldenOverlay(), 0);
        std::vector<int> seen;
        // The overlay cycles through 0 to 4 and wraps back to 0, so after five steps it is off
        // again and two more leave it at 2.
        for (int i = 0; i < 5; ++i)
        {
            canvas.NextGoldenOverlay();
            seen.push_back(canvas.GetGoldenOverlay());
        }
        EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 0}));
        canvas.NextGoldenOverlay();
        canvas.NextGoldenOverlay();
    }
    // The value is in the profile by the time the canvas is destroyed, and the next canvas reads
    // it back.
    EXPECT_EQ(::GetProfileInt(u"Settings", u"Fibonacci", -1), 2u);
    CCropWnd next;
    EXPECT_EQ(next.GetGoldenOverlay(), 2);
    // A value out of range is read as off.
    ::WriteProfileInt(u"Settings", u"Fibonacci", 9);
    CCropWnd odd;
    EXPECT_EQ(odd.GetGoldenOverlay(), 0);
}

TEST_F(CropEditor, TheGoldenSpiralLiesInTheCropRectangleInItsFourOrientations)
{
    CCropWnd canvas;
    MakeCanvas(canvas, 200);
    // On the 300 x 200 preview, the fractions 0.1 to 0.9 and 0.1 to 0.7 give columns 30 to 270 and
    // rows 20 to 140, which the preview offset moves to the screen bounds below.
    canvas.SetTransform(0.1, 0.1, 0.9, 0.7, 0);
    const gf::Pixels plain = Paint(canvas);
    // The crop rectangle on screen: columns 40..280, rows 40..160.
    const int l = kX0 + 30, t = kY0 + 20, r = kX0 + 270, b = kY0 + 140;
    std::vector<std::vector<bool>> changed;
    // Each call to NextGoldenOverlay selects the next orientation. A pixel that differs from the
    // plain paint belongs to the overlay; each such pixel must lie inside the rectangle, and there
    // must be more than 300 in all.
    for (int overlay = 1; overlay <= 4; ++overlay)
    {
        canvas.NextGoldenOverlay();
        ASSERT_EQ(canvas.GetGoldenOverlay(), overlay);
        const gf::Pixels px = Paint(canvas);
        std::vector<bool> mask(size_t(px.width) * px.height);
        int inside = 0, outside = 0;
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (px.At(x, y) != plain.At(x, y))
                {
                    mask[size_t(y) * px.width + x] = true;
                    (x >= l && x <= r && y >= t && y <= b ? inside : outside)++;
                }
        EXPECT_GT(inside, 300) << overlay;
        EXPECT_EQ(outside, 0) << overlay;
        changed.push_back(mask);
    }
    // Each orientation is the upright spiral mirrored: most of its pixels have their mirror image there.
    const auto mirrored = [&](int from, int to, bool mx, bool my) {
        int hits = 0, total = 0;
        for (int y = t; y <= b; ++y)
            for (int x = l; x <= r; ++x)
                if (changed[from][size_t(y) * 320 + x])
                {
                    ++total;
                    // Mirroring across the centre maps x to l + r - x, so l and r trade places.
                    const int x2 = mx ? l + r - x : x, y2 = my ? t + b - y : y;
                    // Lines end one pixel short, so a mirrored pixel may lie one step aside.
                    bool near = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            near = near || changed[to][size_t(y2 + dy) * 320 + x2 + dx];
                    hits += near;
                }
        return total ? double(hits) / total : 0.0;
    };
    // Index 0 is the upright spiral; 1 is its left-right mirror, 2 is mirrored both ways and 3 is
    // mirrored top to bottom.
    EXPECT_GT(mirrored(0, 1, true, false), 0.8);
    EXPECT_GT(mirrored(0, 2, true, true), 0.8);
    EXPECT_GT(mirrored(0, 3, false, true), 0.8);
    // The upright spiral is no mirror image of itself.
    EXPECT_LT(mirrored(0, 0, true, false), 0.6);
    EXPECT_LT(mirrored(0, 0, false, true), 0.6);
}

TEST_F(CropEditor, TheWindowCoversTheViewWithItsToolbarAndCanvas)
{
    CCropWindow window;
    CQuickBitmap picture;
    Grey(picture, 600, 400, 120);
    // The crop fractions and object id 17 are handed over before the window exists.
    window.SetImage(&picture, CMainImageCrop{0.1, 0.2, 0.6, 0.7, 0}, 17);
    EXPECT_EQ(window.m_nObjectID, 17);
    ASSERT_TRUE(CCropWindow::CreateOverView(&window, &host));
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(window.IsWindowVisible());
    RECT client, placed;
    host.GetClientRect(&client);
    window.GetWindowRect(&placed);
    ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right, client.right);
    EXPECT_EQ(placed.bottom, client.bottom);

    CToolBar& bar = window.GetToolBar();
    // The toolbar has five controls stacked in one column to the left of the canvas, which takes
    // the rest of the width.
    ASSERT_EQ(bar.GetControlCount(), 5);
    EXPECT_EQ(bar.GetDlgCtrlID(), 0xE800);
    RECT barRect, canvasRect;
    bar.GetWindowRect(&barRect);
    window.GetCanvas().GetWindowRect(&canvasRect);
    EXPECT_EQ(canvasRect.left, barRect.right);
    EXPECT_EQ(canvasRect.right, placed.right);
    EXPECT_GT(bar.GetControl(4)->GetRect().top, bar.GetControl(3)->GetRect().bottom) << "one column";
    // 600 is under the 1500 limit, so the source keeps its width.
    EXPECT_EQ(window.GetCanvas().GetSource().GetWidth(), 600);

    // The commands of the toolbar, and the update that shows them pressed.
    struct Step
    {
        UINT command;
        int mode, golden;
    };
    // The commands switch to rotate mode, step to overlay 1, switch back to crop mode and step to
    // overlay 2. Each update pass then checks only the active mode's button, plus the overlay
    // button while an overlay is on.
    for (const Step& s : {Step{cmd::kCropRotateMode, 1, 0}, Step{cmd::kCropGolden, 1, 1},
                          Step{cmd::kCropMode, 0, 1}, Step{cmd::kCropGolden, 0, 2}})
    {
        window.SendMessage(WM_COMMAND, s.command, 0);
        EXPECT_EQ(window.GetCanvas().GetMode(), s.mode) << s.command;
        EXPECT_EQ(window.GetCanvas().GetGoldenOverlay(), s.golden) << s.command;
        // OnUpdateCmdUI is called directly, so the checked states are refreshed before they are
        // read.
        bar.OnUpdateCmdUI(&window, TRUE);
        EXPECT_EQ(bar.FindControl(cmd::kCropMode)->GetChecked(), s.mode == 0);
        EXPECT_EQ(bar.FindControl(cmd::kCropRotateMode)->GetChecked(), s.mode == 1);
        EXPECT_EQ(bar.FindControl(cmd::kCropGolden)->GetChecked(), s.golden != 0);
        EXPECT_TRUE(bar.FindControl(cmd::kCropResetAll)->GetEnabled());
    }

    // Reset Rotation keeps the rectangle; Reset All (as the workspace's crop menu sends it) clears both.
    window.GetCanvas().SetTransform(0.1, 0.2, 0.6, 0.7, 0.3);
    window.SendMessage(WM_COMMAND, cmd::kCropResetRotation, 0);
    CMainImageCrop c = window.GetCrop();
    EXPECT_EQ(c.angle, 0.0);
    EXPECT_EQ(c.left, 0.1);
    window.GetCanvas().SetTransform(0.1, 0.2, 0.6, 0.7, 0.3);
    // ResetAll gives the full picture, 0, 0, 1, 1, with no angle.
    window.SendMessage(WM_COMMAND, cmd::kCropResetAll, 0);
    c = window.GetCrop();
    EXPECT_EQ((std::vector<double>{c.left, c.top, c.right, c.bottom, c.angle}),
              (std::vector<double>{0, 0, 1, 1, 0}));

    // Enter and Esc never close it.
    for (UINT key : {UINT(VK_RETURN), UINT(VK_ESCAPE)})
    {
        MSG msg{};
        msg.hwnd = window.GetCanvas().m_hWnd;
        msg.message = WM_KEYDOWN;
        msg.wParam = key;
        // PreTranslateMessage reports both keys as handled, so they are consumed and the window
        // stays visible.
        EXPECT_TRUE(window.PreTranslateMessage(&msg));
    }
    EXPECT_TRUE(window.IsWindowVisible());
}

// The session the workspace runs: the registered host makes this editor, the
// user drags a rectangle, and applying the edit hands the values to the document.
struct CropDocumentStub : IMainImageDocument
{
    // Hands the editor a 600 x 400 picture of one colour.
    void LoadOriginalMainImage(CQuickBitmap& bitmap) override
    {
        bitmap.Create(600, 400);
        bitmap.Fill(RGB(50, 90, 130), 255);
    }
    CMainImageCrop GetMainImageCrop() const override { return crop; }
    // stored counts the writes, so the test can check that the crop is written exactly once.
    void SetMainImageCrop(const CMainImageCrop& c) override
    {
        crop = c;
        ++stored;
    }
    // reloads counts how often the document is asked to reload after the edit.
    void ReloadMainImage() override { ++reloads; }
    CMainImageCrop crop;
    int stored = 0, reloads = 0;
};

TEST_F(CropEditor, TheRegisteredHostOpensThisEditorAndTheDragReachesTheDocument)
{
    CropDocumentStub document;
    SetMainImageDocument(&document);
    // The crop window host is registered so that ToggleCropEditing has an editor to open; both
    // registrations are cleared at the end.
    SetCropEditorHost(GetCropWindowHost());
    CGraphNode object(u"Blur", u"", u"");
    // A return of 1 means the editor was opened for object.
    ASSERT_EQ(ToggleCropEditing(&object, &host, nullptr), 1);
    ASSERT_TRUE(IsCropEditing());
    CCropWindow* window = nullptr;
    // The editor is found among host's children as the one whose object is a CCropWindow.
    for (HWND child = ::GetWindow(host.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
        if (auto* w = dynamic_cast<CCropWindow*>(CWnd::FromHandlePermanent(child)))
            window = w;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->m_nObjectID, 0);
    CCropWnd& canvas = window->GetCanvas();
    Paint(canvas);
    ASSERT_TRUE(canvas.GetPreview().IsValid());
    RECT cr;
    canvas.GetClientRect(&cr);
    const int pw = canvas.GetPreview().GetWidth(), ph = canvas.GetPreview().GetHeight();
    // The preview is centred in the canvas, so x0, y0 is its top-left corner.
    const int x0 = (cr.right - pw) / 2, y0 = (cr.bottom - ph) / 2;
    // As in the rectangle test, a press 5 pixels inside the corner starts at the preview's corner.
    // The release 2 pixels short of the centre lands on the centre, giving fractions of 0 and
    // about 0.5.
    Drag(canvas, POINT{x0 + 5, y0 + 5}, {POINT{x0 + pw / 2 - 2, y0 + ph / 2 - 2}});
    // Ending the edit writes the crop to the document once, asks it to reload once and removes the
    // editor window.
    EndCropEditing(0);
    EXPECT_FALSE(IsCropEditing());
    EXPECT_EQ(document.stored, 1);
    EXPECT_EQ(document.reloads, 1);
    EXPECT_EQ(document.crop.left, 0.0);
    EXPECT_EQ(document.crop.top, 0.0);
    EXPECT_NEAR(document.crop.right, 0.5, 0.01);
    EXPECT_NEAR(document.crop.bottom, 0.5, 0.01);
    EXPECT_EQ(::GetWindow(host.m_hWnd, GW_CHILD), nullptr) << "the editor window is gone";
    SetCropEditorHost(nullptr);
    SetMainImageDocument(nullptr);
}
} // namespace
