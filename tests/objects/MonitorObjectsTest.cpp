// Monitor and Scope Monitor.
#include "ObjectHarness.h"
#include "PrintCString.h"
#include "TempDir.h"
#include "objects/compose/outputs/GraphMonitor.h"
#include "objects/compose/outputs/GraphMonitorVect.h"
#include "platform/files/Paths.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace objtest;

namespace
{
// Both entries are checked with runs set to false. Processing is exercised through a preview run
// in the next test.
const ObjectEntry kMonitorObjects[] = {
    {.type = NODE_MONITOR, .runs = false, .isClass = IsA<CGraphMonitor>},
    {.type = NODE_MONITORVECT, .runs = false, .isClass = IsA<CGraphMonitorVect>},
};

TEST(MonitorObjects, PassTheHarness)
{
    CheckObjects(kMonitorObjects);
}

// Main Image -> monitor in a preview run: the monitor builds its picture.
TEST(MonitorObjects, BuildTheirPictureInAPreviewRun)
{
    for (int type : {NODE_MONITOR, NODE_MONITORVECT})
    {
        CGraphMaster flow;
        // Each object type gets its own flow with a 64 x 48 main image.
        SetTestMainImage(flow, 64, 48);
        CGraphNode* node = flow.CreateNode(type, 1);
        ASSERT_NE(node, nullptr);
        flow.AddNode(node);
        // The node's first input is wired to the main image so the run feeds it that picture.
        node->m_nInput1 = flow.m_nMainImageID;
        flow.SendSizeInfo(0, 0, 0, 0, 1, 1, 1.0);
        // The second argument false makes this a preview run.
        RunAndWait(flow, false);
        EXPECT_EQ(node->m_nStatus, STATUS_OK) << type << " " << node->m_strError.ToUtf8();
        // A Monitor shows success through its thumbnail, a Scope Monitor through its display
        // bitmap.
        if (type == NODE_MONITOR)
            EXPECT_TRUE(static_cast<CGraphMonitor*>(node)->m_bmpThumb.IsValid());
        else
            EXPECT_TRUE(static_cast<CGraphMonitorVect*>(node)->m_bmpDisplay.IsValid());
    }
}

TEST(Monitor, BoxSizeFollowsDoubleClicksAndDoubleSize)
{
    auto m = MakeObjectAs<CGraphMonitor>(NODE_MONITOR);
    EXPECT_EQ(CSize(m->m_nWidth, m->m_nHeight), CSize(120, 120));
    // A double-click returns 1 and toggles the box between 120 x 120 and 250 x 250 without
    // changing the Double Size row.
    EXPECT_EQ(m->OnDoubleClick(CPoint(0, 0)), 1);
    EXPECT_EQ(CSize(m->m_nWidth, m->m_nHeight), CSize(250, 250));
    EXPECT_EQ(m->GetParamValue(CGraphMonitor::kRowDoubleSize), 0) << "a double-click leaves Double Size";
    m->OnDoubleClick(CPoint(0, 0));
    EXPECT_EQ(CSize(m->m_nWidth, m->m_nHeight), CSize(120, 120));
    m->SetParamValue(CGraphMonitor::kRowDoubleSize, 1);
    // Setting Double Size and reporting the change gives the large box directly.
    EXPECT_EQ(m->OnParamChanged(CGraphMonitor::kRowDoubleSize), 1);
    EXPECT_EQ(CSize(m->m_nWidth, m->m_nHeight), CSize(250, 250));
    auto s = MakeObjectAs<CGraphMonitorVect>(NODE_MONITORVECT);
    // The Scope Monitor toggles too, reaching 100 x 120 after the first double-click and 200 x 220
    // after the second.
    s->OnDoubleClick(CPoint(0, 0));
    EXPECT_EQ(CSize(s->m_nWidth, s->m_nHeight), CSize(100, 120));
    s->OnDoubleClick(CPoint(0, 0));
    EXPECT_EQ(CSize(s->m_nWidth, s->m_nHeight), CSize(200, 220));
}

TEST(Monitor, ThumbnailKeepsTheAspectInsideTheBox)
{
    struct Case
    {
        int w, h;
        CSize thumb;
    } cases[] = {{400, 100, CSize(112, 28)}, {100, 400, CSize(23, 95)}, {100, 100, CSize(95, 95)}};
    // Wide images are bound by a width of 112 and tall ones by a height of 95, keeping the aspect.
    // For 400 x 100, 112 / 4 = 28. For 100 x 400, 95 / 4 = 23.75 is stored as 23.
    for (const Case& c : cases)
    {
        auto m = MakeObjectAs<CGraphMonitor>(NODE_MONITOR);
        CQuickBitmap input;
        input.Create(c.w, c.h);
        ASSERT_EQ(m->Process(&input), 1);
        EXPECT_EQ(CSize(m->m_bmpThumb.GetWidth(), m->m_bmpThumb.GetHeight()), c.thumb) << c.w << " x " << c.h;
    }
}

TEST(Monitor, ModesShowChannelsAsGrey)
{
    CQuickBitmap input;
    input.Create(40, 40);
    input.Fill(RGB(30, 60, 90), 120); // R 30, G 60, B 90, A 120
    struct Case
    {
        int mode;
        BYTE grey, alpha;
    } cases[] = {{2, 30, 255}, {3, 60, 255}, {4, 90, 255}, {5, 120, 255}};
    // Modes 2 to 5 show R, G, B and A respectively as an opaque grey.
    for (const Case& c : cases)
    {
        auto m = MakeObjectAs<CGraphMonitor>(NODE_MONITOR);
        m->SetParamValue(CGraphMonitor::kRowMode, c.mode);
        ASSERT_EQ(m->Process(&input), 1);
        const BYTE* p = m->m_bmpThumb.GetBits();
        EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{c.grey, c.grey, c.grey, c.alpha}))
            << "mode " << c.mode;
    }
    auto m = MakeObjectAs<CGraphMonitor>(NODE_MONITOR);
    m->SetParamValue(CGraphMonitor::kRowMode, 1);
    // Mode 1 copies colours as they are: byte 0 holds blue 90 and alpha stays 120.
    ASSERT_EQ(m->Process(&input), 1);
    EXPECT_EQ(m->m_bmpThumb.GetBits()[0], 90) << "RGB Channels: the colours unchanged";
    EXPECT_EQ(m->m_bmpThumb.GetBits()[3], 120);
}

TEST(Monitor, NameFollowsTheModeUnlessTheTitleWasChanged)
{
    auto m = MakeObjectAs<CGraphMonitor>(NODE_MONITOR);
    // The caption follows the mode: mode 3 gives "G Channel" and mode 0 gives "Monitor".
    m->SetParamValue(CGraphMonitor::kRowMode, 3);
    DrawOnCanvas(*m);
    EXPECT_EQ(m->m_strName, u"G Channel");
    m->SetParamValue(CGraphMonitor::kRowMode, 0);
    DrawOnCanvas(*m);
    EXPECT_EQ(m->m_strName, u"Monitor");
    // Once the Title label is set, it wins over the mode-derived caption.
    m->m_Params.SetLabel(CGraphMonitor::kRowTitle, u"Mine");
    m->SetParamValue(CGraphMonitor::kRowMode, 4);
    DrawOnCanvas(*m);
    EXPECT_EQ(m->m_strName, u"Mine");
    CQuickBitmap input;
    input.Create(30, 20);
    // Drawing once more with a thumbnail present covers the path that paints the picture.
    ASSERT_EQ(m->Process(&input), 1);
    DrawOnCanvas(*m);
}

// A scope after processing a solid colour, on black (no graticule).
std::unique_ptr<CGraphMonitorVect> ScopeOn(COLORREF color, int mode, bool doubled = false)
{
    auto s = MakeObjectAs<CGraphMonitorVect>(NODE_MONITORVECT);
    s->SetParamValue(CGraphMonitorVect::kRowMode, mode);
    s->SetParamValue(CGraphMonitorVect::kRowDouble, doubled ? 1 : 0);
    CQuickBitmap input;
    input.Create(64, 48);
    input.Fill(color, 255);
    // SampleInto fills the 200 x 200 display from the input and returns 1.
    EXPECT_EQ(CGraphMonitorVect::SampleInto(s->m_bmpDisplay, input, 200, 200), 1);
    // Freeing the background leaves the drawing on plain black, so only the plotted trace is lit.
    s->m_bmpBackground.Free();
    if (mode == 0)
        s->DrawVectorscope();
    else if (mode == 1)
        s->DrawWaveform();
    else
        s->DrawRGBParade();
    return s;
}

// Byte c of the display pixel at column x, row y from the top.
int At(const CGraphMonitorVect& s, int x, int y, int c)
{
    // Rows are stored bottom-up. Row y from the top is stored row 199 - y, with 200 pixels of 4
    // bytes per row.
    return s.m_bmpDisplay.GetBits()[((199 - y) * 200 + x) * 4 + c];
}

int CountLit(const CGraphMonitorVect& s)
{
    int lit = 0;
    // A pixel counts as lit when any colour byte is non-zero; alpha is ignored.
    for (int i = 0; i < 200 * 200; ++i)
        lit += s.m_bmpDisplay.GetBits()[i * 4 + 0] | s.m_bmpDisplay.GetBits()[i * 4 + 1] |
                       s.m_bmpDisplay.GetBits()[i * 4 + 2]
                   ? 1
                   : 0;
    return lit;
}

TEST(ScopeMonitor, GreyPlotsAtTheVectorscopeCentre)
{
    auto s = ScopeOn(RGB(128, 128, 128), 0);
    // Grey has no colour offset, so it plots at the centre (100, 99) and (101, 99).
    EXPECT_EQ(At(*s, 100, 99, 1), 255);
    EXPECT_EQ(At(*s, 101, 99, 1), 255);
    EXPECT_EQ(CountLit(*s), 2) << "every sample on the centre";
    // The black background is drawn with alpha 255.
    EXPECT_EQ(At(*s, 0, 0, 3), 255) << "black background is opaque";
}

TEST(ScopeMonitor, SaturatedColoursStayInsideTheDisplay)
{
    for (COLORREF c : {RGB(255, 0, 0), RGB(0, 0, 255), RGB(0, 255, 0)})
    {
        // At double gain each saturated primary still lights exactly two pixels, all within x <=
        // 199 and y <= 198.
        auto s = ScopeOn(c, 0, true);
        EXPECT_EQ(CountLit(*s), 2);
        int hits = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (At(*s, x, y, 0) == 255)
                {
                    ++hits;
                    EXPECT_TRUE(x <= 199 && y <= 198);
                }
        EXPECT_EQ(hits, 2);
    }
    // Pure blue at double gain lands on the right edge, pure red on the top one.
    auto blue = ScopeOn(RGB(0, 0, 255), 0, true);
    auto red = ScopeOn(RGB(255, 0, 0), 0, true);
    int blueEdge = 0, redEdge = 0;
    // Blue lands in column 198 and red in row 0, the far edges of the display.
    for (int i = 0; i < 199; ++i)
    {
        blueEdge = std::max(blueEdge, At(*blue, 198, i, 0));
        redEdge = std::max(redEdge, At(*red, i, 0, 0));
    }
    EXPECT_EQ(blueEdge, 255);
    EXPECT_EQ(redEdge, 255);
}

TEST(ScopeMonitor, WaveformPutsWhiteOnRow15AndBlackOnRow185)
{
    auto white = ScopeOn(RGB(255, 255, 255), 1);
    // White plots on row 15 in columns 0 to 187 and black on row 185. Column 188 and the row below
    // the white trace stay background.
    for (int x : {0, 100, 187})
        EXPECT_EQ(At(*white, x, 15, 1), 255) << x;
    EXPECT_EQ(At(*white, 188, 15, 1), 0) << "columns from 188 keep the background";
    EXPECT_EQ(At(*white, 50, 16, 1), 0);
    auto black = ScopeOn(RGB(0, 0, 0), 1);
    EXPECT_EQ(At(*black, 50, 185, 0), 255);
}

TEST(ScopeMonitor, ParadeSplitsTheChannelsIntoThirds)
{
    auto s = ScopeOn(RGB(255, 0, 128), 2); // R 255, G 0, B 128
    const int k = 199;
    EXPECT_EQ(At(*s, 10, 0, 2), 255) << "red trace, left third, top row";
    // The thirds start at columns 0, 62 and 124. A level v plots on row ((255 - v) * 199) >> 8.
    // For green 0 that is 50745 >> 8 = 198; for blue 128 it is 25273 >> 8 = 98; for red 255 it is
    // row 0.
    EXPECT_EQ(At(*s, 62 + 10, (255 * k) >> 8, 1), 255) << "green trace, middle third";
    EXPECT_EQ(At(*s, 124 + 10, (127 * k) >> 8, 0), 255) << "blue trace, right third";
    // The red trace is pure red, so its green byte is 0.
    EXPECT_EQ(At(*s, 10, 0, 1), 0);
}

TEST(ScopeMonitor, GraticulesComeFromTheProgramFolder)
{
    for (int mode = 0; mode < 3; ++mode)
    {
        CQuickBitmap background;
        // Each mode loads a 200 x 200 graticule whose lit pixels lie between 100 and 20000.
        CGraphMonitorVect::LoadBackground(background, gf::GetProgramFolder(), mode);
        ASSERT_TRUE(background.IsValid()) << "mode " << mode;
        EXPECT_EQ(CSize(background.GetWidth(), background.GetHeight()), CSize(200, 200));
        int lit = 0;
        for (int i = 0; i < 200 * 200; ++i)
            lit += background.GetBits()[i * 4 + 1] ? 1 : 0;
        EXPECT_GT(lit, 100) << "mode " << mode;
        EXPECT_LT(lit, 20000) << "mode " << mode;
    }
    // A missing or damaged file leaves the background empty.
    TempDir dir;
    const CString folder = CString::FromUtf8(dir.Path());
    CQuickBitmap background;
    // The 3 x 3 bitmap proves that a failed load clears a bitmap that was valid before.
    background.Create(3, 3);
    CGraphMonitorVect::LoadBackground(background, folder, 1);
    EXPECT_FALSE(background.IsValid());
    gf::CreateFolders(gf::PathJoin(folder, CString(u"Modules")));
    // A file that starts like a PNG but is cut short must also leave the background invalid.
    std::ofstream(dir.Path() + "/Modules/waveform.png") << "\x89PNG\r\n\x1a\n damaged";
    CGraphMonitorVect::LoadBackground(background, folder, 1);
    EXPECT_FALSE(background.IsValid());
}

TEST(ScopeMonitor, ProcessDrawsOverTheGraticuleAndReloadsItPerInstrument)
{
    auto s = MakeObjectAs<CGraphMonitorVect>(NODE_MONITORVECT);
    CQuickBitmap input;
    input.Create(30, 30);
    input.Fill(RGB(128, 128, 128), 255);
    // Process loads the graticule itself and plots over it, so far more than the two trace pixels
    // are lit.
    ASSERT_EQ(s->Process(&input), 1);
    EXPECT_TRUE(s->m_bmpBackground.IsValid());
    EXPECT_EQ(At(*s, 100, 99, 1), 255);
    EXPECT_GT(CountLit(*s), 100) << "the graticule shows";
    s->SetParamValue(CGraphMonitorVect::kRowMode, 1);
    ASSERT_EQ(s->Process(&input), 1);
    // After a mode change, the next Process records the new mode and holds a valid background
    // again.
    EXPECT_EQ(s->m_nLastMode, 1);
    EXPECT_TRUE(s->m_bmpBackground.IsValid());
    s->m_Params.SetLabel(CGraphMonitorVect::kRowTitle, u"Levels");
    DrawOnCanvas(*s);
    EXPECT_EQ(s->m_strName, u"Levels");
}
} // namespace
