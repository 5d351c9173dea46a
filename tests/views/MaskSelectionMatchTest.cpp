// The mask editor's colour tools give what the imaging functions give for the
// same picture and point: the canvas turns its image point into a row and
// carries its mask to and from the functions.

#include "views/MaskWnd.h"

#include "imaging/GeneralBrush.h"
#include "imaging/MaskSelection.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Testing.h"
#include "resources/Cursors.h"
#include "TestPixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// A picture of few colour levels (neighbouring levels of one channel are similar, of
// two are not) over a mask of 0, 128 and 255.
void NoisyPicture(CQuickBitmap& picture, int w, int h, unsigned seed)
{
    picture.Create(w, h);
    const std::vector<BYTE> colours = RandomBytes(static_cast<size_t>(w) * h * 3, seed, 6);
    const std::vector<BYTE> mask = RandomBytes(static_cast<size_t>(w) * h, seed + 1, 3);
    BYTE* p = picture.GetBits();
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i)
    {
        // Runs of one colour make regions for the wand to fill.
        const size_t from = (i / 3) * 3;
        p[i * 4] = colours[from * 3];
        p[i * 4 + 1] = colours[from * 3 + 1];
        p[i * 4 + 2] = colours[from * 3 + 2];
        p[i * 4 + 3] = mask[i] == 127 ? 128 : (mask[i] ? 255 : 0);
    }
}

std::vector<BYTE> AlphaOf(const CQuickBitmap& image)
{
    std::vector<BYTE> alpha(static_cast<size_t>(image.GetWidth()) * image.GetHeight());
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = image.GetBits()[i * 4 + 3];
    return alpha;
}

struct ToolCase
{
    int x, y;
    bool shift;
};

const ToolCase kCases[] = {{5, 5, false}, {5, 5, true}, {30, 20, false}, {47, 30, true}, {1, 1, false},
                           {62, 46, false}, {0, 10, false}, {10, 47, true}};

// Runs the canvas's tool and the imaging function on each case of each picture and
// compares the masks; check compares anything else the two report.
template <typename CanvasTool, typename Function, typename Check>
void CompareOnPictures(CanvasTool canvasTool, Function function, Check check)
{
    for (unsigned seed = 1; seed <= 3; ++seed)
        for (const ToolCase& c : kCases)
        {
            CQuickBitmap picture;
            NoisyPicture(picture, 64, 48, seed);
            CQuickBitmap8 plane;
            plane.SetFromAlpha(picture.GetBits(), 64, 48);
            CMaskWnd canvas;
            canvas.SetImageAndMask(&picture, &plane);
            canvasTool(canvas, c);
            std::vector<BYTE> expected = AlphaOf(picture);
            const long long answer =
                function(picture.GetBits(), 64, 48, 64 * 4, c.x, 47 - c.y, c.shift, expected.data(), 64);
            EXPECT_EQ(AlphaOf(canvas.GetWorking()), expected) << seed << ": " << c.x << "," << c.y;
            check(canvas, answer, c);
        }
}

TEST(MaskCanvasTools, TheMagicWandIsTheImagingFunctionAtTheClickedRow)
{
    CompareOnPictures([](CMaskWnd& canvas, const ToolCase& c) { canvas.MagicWand(c.x, c.y, c.shift); },
                      gf::mask::MagicWand,
                      [](const CMaskWnd& canvas, long long visits, const ToolCase& c) {
                          EXPECT_EQ(canvas.GetLastWandVisits(), std::max(0LL, visits)) << c.x << "," << c.y;
                      });
}

TEST(MaskCanvasTools, TheColourToolIsTheImagingFunctionAtTheClickedRow)
{
    CompareOnPictures([](CMaskWnd& canvas, const ToolCase& c) { canvas.MaskFromColor(c.x, c.y, c.shift); },
                      gf::mask::SelectByHue, [](const CMaskWnd&, long long, const ToolCase&) {});
}

TEST(MaskCanvasTools, RecognitionAddsTheImagingFunctionsObjectToTheMask)
{
    gf::res::InstallResources();
    gf::ui::RegisterControlClasses();
    gf::testing::ResetInput();
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, RECT{0, 0, 424, 324}, nullptr, 0));
    // A red disc on grey, and a mask that already holds a square.
    const int w = 200, h = 150;
    CQuickBitmap picture;
    picture.Create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = picture.GetBits() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            const bool disc = (x - 100) * (x - 100) + (y - 75) * (y - 75) <= 40 * 40;
            p[0] = p[1] = disc ? 30 : 128;
            p[2] = disc ? 220 : 128;
            p[3] = x >= 150 && x < 170 && y >= 20 && y < 40 ? 200 : 0;
        }
    CQuickBitmap8 plane;
    plane.SetFromAlpha(picture.GetBits(), w, h);
    CGeneralBrush brush;
    brush.SetSize(6);
    brush.Rebuild();
    {
        CMaskWnd canvas;
        ASSERT_TRUE(canvas.CreateIn(&host));
        canvas.SetBrush(&brush);
        canvas.SetImageAndMask(&picture, &plane);
        gf::testing::RunUntilIdle();
        canvas.ZoomActualPixels();
        gf::testing::RunUntilIdle();
        const auto stroke = [&](int tool, std::initializer_list<POINT> points) {
            canvas.SetTool(tool);
            bool continuing = false;
            for (POINT p : points)
            {
                canvas.Stroke(canvas.ImageToClient(p.x, p.y), TRUE, continuing);
                continuing = true;
            }
        };
        stroke(7, {POINT{80, 75}, POINT{120, 75}});
        stroke(6, {POINT{10, 10}, POINT{190, 10}, POINT{190, 140}, POINT{10, 140}});
        ASSERT_TRUE(canvas.IsMarksMode());
        CQuickBitmap marks;
        marks.CopyFrom(&canvas.GetMarks());
        canvas.SetTool(8);
        std::vector<BYTE> object(static_cast<size_t>(w) * h, 0);
        ASSERT_TRUE(gf::mask::RecognizeObject(picture.GetBits(), marks.GetBits(), w, h, w * 4, object.data(), w));
        std::vector<BYTE> expected = AlphaOf(picture);
        for (size_t i = 0; i < expected.size(); ++i)
            expected[i] = static_cast<BYTE>(std::min(255, expected[i] + object[i]));
        EXPECT_EQ(AlphaOf(canvas.GetWorking()), expected);
        EXPECT_GT(std::count(object.begin(), object.end(), BYTE(255)), 3000);
    }
    host.DestroyWindow();
    gf::testing::RunUntilIdle();
}
} // namespace
