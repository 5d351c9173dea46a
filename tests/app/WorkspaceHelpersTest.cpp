// What the program hands the workspace: the Curves object's editor over it and the
// renderer of the histogram icons.
#include "app/HistogramRenderer.h"
#include "app/InplaceCurveHost.h"
#include "platform/ui/Testing.h"
#include "ui/controls/BlackProfile.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace
{
// Returns the child at the top of parent's z-order, or null if it has none.
HWND FirstChild(HWND parent)
{
    return ::GetWindow(parent, GW_CHILD);
}
} // namespace

TEST(InplaceCurveHostTest, OpensAnEditorHoldingThePointsAndReadsItBack)
{
    CWnd workspace;
    ASSERT_TRUE(workspace.CreateEx(0, nullptr, u"workspace", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    CInplaceCurveHost host;
    const std::vector<CurvePoint> points{{0, 0}, {0.5, 0.75}, {1, 1}};
    // Opens the editor over the rectangle (20, 20)-(220, 180) of the workspace with three curve
    // points.
    ASSERT_TRUE(host.OpenInplaceEditor(&workspace, CRect(20, 20, 220, 180), 7, RGB(90, 90, 90), u"Curves", 0.3,
                                       RGB(174, 124, 65), points));
    gf::testing::RunUntilIdle();
    // The editor lies two levels down: the workspace's first child is a popup, and the popup's
    // first child is the curve editor.
    HWND popup = FirstChild(workspace.GetSafeHwnd());
    ASSERT_NE(popup, nullptr);
    HWND editorWnd = FirstChild(popup);
    ASSERT_NE(editorWnd, nullptr);
    CWnd* editor = CWnd::FromHandlePermanent(editorWnd);
    ASSERT_NE(dynamic_cast<CBlackProfile*>(editor), nullptr);

    std::vector<CurvePoint> read;
    // ReadCurve fills both the point list and this 256-entry table, which starts at zero so the
    // checks see only what it wrote.
    BYTE table[256] = {};
    ASSERT_TRUE(host.ReadCurve(editor, read, table));
    ASSERT_EQ(read.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        EXPECT_DOUBLE_EQ(read[i].x, points[i].x);
        EXPECT_DOUBLE_EQ(read[i].y, points[i].y);
    }
    // The curve through (0.5, 0.75) lifts the middle tones and keeps the ends.
    EXPECT_LE(table[0], 2);
    EXPECT_GE(table[255], 253);
    // At 128 the input is about 0.5, so the output should be about 0.75 * 255 = 191, with 8 of
    // slack for the curve's shape.
    EXPECT_NEAR(table[128], 191, 8);

    // Anything but a curve editor reads as nothing.
    EXPECT_FALSE(host.ReadCurve(&workspace, read, table));
    EXPECT_FALSE(host.ReadCurve(nullptr, read, table));
    workspace.DestroyWindow();
    gf::testing::RunUntilIdle();
}

TEST(InplaceCurveHostTest, OpensNothingWithoutAWindowToOpenOver)
{
    CInplaceCurveHost host;
    // A null parent fails, and so does a CWnd whose window was never created.
    EXPECT_FALSE(host.OpenInplaceEditor(nullptr, CRect(0, 0, 100, 100), 1, 0, u"Curves", 0.3, 0, {{0, 0}, {1, 1}}));
    CWnd gone;
    EXPECT_FALSE(host.OpenInplaceEditor(&gone, CRect(0, 0, 100, 100), 1, 0, u"Curves", 0.3, 0, {{0, 0}, {1, 1}}));
}

TEST(HistogramRendererTest, RendersAPictureOfTheAskedSizeThatFollowsTheCounts)
{
    struct Case
    {
        int peak;
        int mode;
    };
    // Peaks at 40 and 200 in mode 0, then 200 in mode 2: neighbouring cases differ in one thing
    // only.
    const Case cases[] = {{40, 0}, {200, 0}, {200, 2}};
    std::set<std::vector<BYTE>> pictures;
    for (const Case& c : cases)
    {
        std::unique_ptr<IHistogramRenderer> renderer(CHistogramRenderer::Make());
        renderer->SetSize(64, 32);
        renderer->SetLevels(0, 255, 128);
        renderer->SetChannelMode(c.mode);
        int red[256] = {}, green[256] = {}, blue[256] = {}, luma[256] = {};
        // Seven bins, peak - 3 to peak + 3, get 1000 in every channel; with peaks 40 and 200 they
        // stay inside 0..255.
        for (int i = -3; i <= 3; ++i)
        {
            red[c.peak + i] = green[c.peak + i] = blue[c.peak + i] = 1000;
            luma[c.peak + i] = 1000;
        }
        renderer->SetHistogram(red, green, blue, luma, 255);
        const CQuickBitmap* picture = renderer->GetPicture();
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(picture->IsValid());
        EXPECT_EQ(picture->GetWidth(), 64);
        EXPECT_EQ(picture->GetHeight(), 32);
        const BYTE* bits = picture->GetBits();
        // Copies the 64 by 32 picture at 4 bytes a pixel, 8192 bytes. The set keeps only distinct
        // pictures, so its size equals the case count only if all three differ.
        pictures.insert(std::vector<BYTE>(bits, bits + 64 * 32 * 4));
    }
    EXPECT_EQ(pictures.size(), std::size(cases)) << "each peak and each mode draws its own picture";
}
