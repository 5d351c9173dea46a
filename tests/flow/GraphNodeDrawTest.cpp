// How one object looks on the workspace, its hit tests, its thumbnail and its
// histogram icon.
#include "FlowTestObjects.h"
#include "WorkspaceFakes.h"
#include "flow/GraphPin.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Rand.h"
#include "platform/base/Time.h"
#include "platform/files/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

using namespace flowtest;

namespace
{
// The colour expected at the centre of a drawn socket; it equals the default m_clrText of a new
// CGraphNode.
constexpr COLORREF kSocket = 0x828282;

// An ordinary object of 100 x 50 at (x, y).
struct Box : CGraphNode
{
    // The position and size are in workspace units; the tests draw with zero offsets, and at zoom
    // 3 a workspace point (x, y) lands on canvas pixel (3x, 3y), which is why the socket checks
    // multiply by 3.
    explicit Box(int inputs, int x = 10, int y = 20) : CGraphNode(u"Box test", u"", u"")
    {
        SetType(50);
        // The input count decides where input sockets sit: at (10, 20) two inputs lie at y 32 and
        // 56, while one input sits at the vertical middle, y 45.
        SetNumInputs(inputs);
        SetNumOutputs(1);
        m_nX = x;
        m_nY = y;
        m_nWidth = 100;
        m_nHeight = 50;
    }
};

// Processing takes exactly the given time on the hand-driven clock.
class CTimed : public CGraphNode
{
public:
    // The clock is held by reference, so it must outlive the object; each Process call moves it
    // forward by exactly m_ms, which the run then reports in m_nTimeMs.
    CTimed(gf::ManualClock& clock, int ms) : CGraphNode(u"Timed test", u"", u""), m_clock(clock), m_ms(ms) {}
    int Process(CQuickBitmap* input) override
    {
        m_clock.Advance(m_ms);
        // Passing the input on gives later objects an image, so the run ends with status 0 rather
        // than an error.
        m_bmpOutput.CopyFrom(input);
        return 1;
    }

private:
    gf::ManualClock& m_clock;
    int m_ms;
};

// A PNG in the program's Modules folder for one test, from bottom-up B, G, R, A rows.
class ModulesFile
{
public:
    // Whether the Modules folder existed beforehand is recorded so that only a folder made here is
    // removed later. The path comes from GetThumbnailPath, so the file sits exactly where an
    // object with this keyword looks for it. A failed write is a non-fatal expectation, so the
    // test goes on and fails later.
    ModulesFile(const char* keyword, const std::vector<BYTE>& bgra, int w, int h)
    {
        const CString folder = gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules"));
        m_madeFolder = !gf::FolderExists(folder);
        gf::CreateFolders(folder);
        m_folder = folder.ToUtf8();
        m_path = CGraphNode::GetThumbnailPath(CString::FromUtf8(keyword));
        EXPECT_EQ(CISImageEx::WriteBGRAasPNG(m_path, bgra.data(), w, h), 1);
    }
    ~ModulesFile()
    {
        // The file is deleted before the folder because rmdir removes only an empty folder; a
        // folder that was already there is left alone.
        std::remove(m_path.ToUtf8().c_str());
        if (m_madeFolder)
            ::rmdir(m_folder.c_str());
    }

private:
    CString m_path;
    std::string m_folder;
    bool m_madeFolder = false;
};
} // namespace

TEST(GraphNodeDraw, MainImagePreviewShowsOnlyAboveScaleOne)
{
    CGraphMaster flow;
    CGraphNode* main = flow.FindNode(flow.m_nMainImageID);
    ASSERT_NE(main, nullptr);
    main->m_nX = 10;
    main->m_nY = 10;
    main->m_nWidth = 100;
    main->m_nHeight = 50;
    // The icon is filled with pure green so its pixels are easy to find on the canvas.
    main->m_bmpIcon.Create(20, 10);
    main->m_bmpIcon.Fill(RGB(0, 255, 0), 255);
    // At 1.5 the box covers 15..165 by 15..90, so its centre x is 90 and its bottom edge is y 90;
    // the 20 x 10 icon scaled by 1.5 is 30 x 15, giving 75..105 across and 82.5..97.5, rounded to
    // 83..98, down.
    for (float z : {1.0f, 1.5f})
    {
        SCOPED_TRACE(z);
        Canvas canvas(300, 200);
        main->Draw(&canvas.dc, 0, 0, 0, z);
        const gf::Pixels px = canvas.Read();
        if (z == 1.0f)
        {
            EXPECT_EQ(CountColor(px, RGB(0, 255, 0)), 0);
        }
        else
        {
            // 30 x 15 pixels centred on x = 90, its middle on the bottom edge y = 90.
            EXPECT_EQ(ColorBounds(px, RGB(0, 255, 0)), CRect(75, 83, 105, 98));
            EXPECT_EQ(px.At(73, 90), RGB(0x30, 0x30, 0x30)) << "the dark frame around the preview";
        }
        KeepOnFailure(px, "main_image_preview");
    }
}

// The number on a control's face: one line centred in the box below its top 14 units.
TEST(GraphNodeDraw, CentredTextSitsCentredBelowTheTitleBand)
{
    // Box(1) sits at (10, 20) with size 100 x 50, so at zoom 3 it covers 30..330 by 60..210; the
    // band ends at 60 + 42 = 102, and the text must centre near x 180 and y (102 + 210) / 2 = 156.
    Box box(1);
    for (float z : {1.0f, 3.0f})
    {
        SCOPED_TRACE(z);
        Canvas canvas(400, 260);
        box.DrawCenteredText(&canvas.dc, u"88", 0, 0, RGB(0, 0, 0), z);
        const gf::Pixels px = canvas.Read();
        // The pixels the text touched.
        CRect ink(px.width, px.height, 0, 0);
        // The canvas starts white, so every non-white pixel is ink; the loop grows the smallest
        // rectangle that holds all of them.
        for (int y = 0; y < px.height; ++y)
            for (int x = 0; x < px.width; ++x)
                if (px.At(x, y) != 0xFFFFFF)
                    ink = CRect(std::min<int>(ink.left, x), std::min<int>(ink.top, y), std::max<int>(ink.right, x + 1),
                                std::max<int>(ink.bottom, y + 1));
        ASSERT_FALSE(ink.IsRectEmpty());
        const CRect screen = box.GetScreenRect(0, 0, z);
        const int bandTop = screen.top + static_cast<int>(14 * z);
        EXPECT_GE(ink.top, bandTop) << "nothing in the title band";
        EXPECT_LE(ink.bottom, screen.bottom);
        // The tolerances grow with zoom because glyph rounding grows with the text size.
        EXPECT_NEAR((ink.left + ink.right) / 2.0, screen.CenterPoint().x, 1 + z);
        EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (bandTop + screen.bottom) / 2.0, 2 * z);
    }
}

TEST(GraphNodeDraw, HiddenInputsDrawNoSocketAndHitNothing)
{
    for (int hide : {0, 1})
    {
        SCOPED_TRACE(hide);
        Box n(2);
        n.m_nHideSockets = hide;
        Canvas canvas(400, 300);
        n.Draw(&canvas.dc, 0, 0, 0, 3.0f);
        const gf::Pixels px = canvas.Read();
        for (int input : {1, 2})
        {
            const CPoint s = n.GetInputSocketPos(input);
            // Box(2) at (10, 20) has its inputs at (10, 32) and (10, 56), read at pixels (30, 96)
            // and (30, 168). A hidden input neither draws its socket nor answers a hit test, while
            // the output socket is still drawn.
            EXPECT_EQ(px.At(s.x * 3, s.y * 3) == kSocket, hide == 0) << "input " << input;
            EXPECT_EQ(n.HitTestInputSocket(s), hide ? 0 : input);
        }
        const CPoint out = n.GetOutputSocketPos();
        EXPECT_EQ(px.At(out.x * 3, out.y * 3), kSocket);
        KeepOnFailure(px, "hidden_inputs");
    }
}

TEST(GraphNodeDraw, TimeBadgeShowsAfterMoreThanOneSecond)
{
    // 1000 ms shows no badge and 1001 ms does, so the badge needs strictly more than one second.
    for (int ms : {1000, 1001})
    {
        SCOPED_TRACE(ms);
        gf::ManualClock clock(50000);
        gf::ScopedClock use(clock);
        CGraphMaster flow;
        SetRampMainImage(flow, 8, 2);
        auto* timed = Add(flow, new CTimed(clock, ms), 1);
        timed->SetType(50);
        timed->m_nX = 40;
        timed->m_nY = 20;
        // Wiring the output node's first input to the timed object puts that object on the path of
        // the final run.
        flow.FindNode(flow.m_nOutputID)->m_nInput1 = timed->m_nID;
        NotifyWindow wnd;
        flow.RunFinal(&wnd);
        WaitForRun(flow);
        // This checks that the measured time is exactly the Advance made inside Process, with
        // nothing else moving the clock.
        ASSERT_EQ(timed->m_nTimeMs, ms);
        ASSERT_EQ(timed->m_nStatus, 0);
        Canvas canvas(600, 400);
        timed->DrawStatus(&canvas.dc, 0, 0, 3.0f);
        const gf::Pixels px = canvas.Read();
        // More than 200 pixels are required, so a few anti-aliased pixels of a similar shade
        // cannot pass.
        EXPECT_EQ(CountColor(px, 0x062B9A) > 200, ms > 1000);
        KeepOnFailure(px, "time_badge");
    }
}

// Each status from 1 to 4 must show its own badge colour and not a listed other one; status 1 on a
// two-input object whose second input is 0 shows the "2nd" colour in place of the status-1 colour.
TEST(GraphNodeDraw, StatusBadges)
{
    struct Case
    {
        int status;
        int input2;
        COLORREF present;
        COLORREF absent;
    } cases[] = {
        {1, 5, 0x0000FF, 0x0785BB},
        {2, 5, 0x2763C9, 0x0000FF},
        {3, 5, 0x0785BB, 0x0000FF},
        {4, 5, 0x0000FF, 0x26B4CC},
        {1, 0, 0x26B4CC, 0x0785BB}, // "2nd": input #2 is missing
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.status << "/" << c.input2);
        Box n(2, 50, 30);
        n.m_nStatus = c.status;
        n.m_nInput1 = 4;
        n.m_nInput2 = c.input2;
        Canvas canvas(600, 400);
        n.DrawStatus(&canvas.dc, 0, 0, 3.0f);
        const gf::Pixels px = canvas.Read();
        EXPECT_GT(CountColor(px, c.present), 100);
        EXPECT_EQ(CountColor(px, c.absent), 0);
        KeepOnFailure(px, "status_badges");
    }
}

TEST(GraphNodeDraw, MissingThumbnailIsTriedOnceAndKeepsTheKeyword)
{
    Box n(1, 0, 0);
    n.m_strKeyword = u"gf-draw-test-missing";
    Canvas canvas(400, 300);
    // This draw looks for the keyword's thumbnail, finds none, and the icon stays invalid.
    n.Draw(&canvas.dc, 0, 0, 0, 3.0f);
    EXPECT_FALSE(n.m_bmpIcon.IsValid());
    EXPECT_EQ(n.m_strKeyword, u"gf-draw-test-missing") << "the keyword is part of the object's record";

    // A file that appears later is not read.
    std::vector<BYTE> green(4 * 4 * 4, 0);
    // A 4 x 4 BGRA picture with G and A at 255 and B and R at 0, which is opaque green.
    for (size_t i = 0; i < green.size(); i += 4)
        green[i + 1] = green[i + 3] = 255;
    ModulesFile file("gf-draw-test-missing", green, 4, 4);
    // Once an object has failed to find its file, it does not look again, so this draw still
    // leaves the icon invalid.
    n.Draw(&canvas.dc, 0, 0, 0, 3.0f);
    EXPECT_FALSE(n.m_bmpIcon.IsValid());

    // A new object finds it and draws it into its body.
    Box fresh(1, 0, 0);
    fresh.m_strKeyword = u"gf-draw-test-missing";
    Canvas other(400, 300);
    fresh.Draw(&other.dc, 0, 0, 0, 3.0f);
    EXPECT_TRUE(fresh.m_bmpIcon.IsValid());
    // Tinted with the box colour, green stays the strongest channel in the middle.
    const COLORREF mid = other.Read().At(150, 100);
    EXPECT_GT(GetGValue(mid), GetRValue(mid));
}

TEST(GraphNodeDraw, ThumbnailOfMissingFileIsGrey)
{
    CGraphNode n(u"Thumb test", u"", u"gf-draw-test-none");
    // One guard byte past w x h x 3 is set to 7, so any write beyond the RGB area would show up.
    std::vector<BYTE> rgb(80 * 50 * 3 + 1, 7);
    n.GetThumbnail(rgb.data(), 80, 50);
    // Without a file, each of the 80 x 50 x 3 bytes becomes 64.
    EXPECT_EQ(std::count(rgb.begin(), rgb.end() - 1, BYTE(64)), 80 * 50 * 3);
    EXPECT_EQ(rgb.back(), 7) << "nothing written past w x h x 3";
}

TEST(GraphNodeDraw, ThumbnailIsTheFileFitted)
{
    // Quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
    const int w = 16, h = 8;
    std::vector<BYTE> bgra(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Rows are stored bottom-up, as ModulesFile expects, so the loop's y counts picture
            // rows from the top.
            BYTE* p = &bgra[(size_t(h - 1 - y) * w + x) * 4];
            const bool right = x >= w / 2, bottom = y >= h / 2;
            const COLORREF c = bottom ? (right ? RGB(255, 255, 255) : RGB(0, 0, 255))
                                      : (right ? RGB(0, 255, 0) : RGB(255, 0, 0));
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 255;
        }
    ModulesFile file("gf-draw-test-quadrants", bgra, w, h);
    CGraphNode n(u"Thumb test", u"", u"gf-draw-test-quadrants");
    // 16 x 8 fitted to 8 x 4 keeps the same shape, so each corner pixel of the result lies well
    // inside one quadrant.
    const int tw = 8, th = 4;
    std::vector<BYTE> rgb(size_t(tw) * th * 3, 0);
    n.GetThumbnail(rgb.data(), tw, th);
    // The thumbnail is read as top-down rows of R, G, B bytes; the corner checks below confirm
    // that order, for example red top-left with byte 0 high and byte 2 low.
    auto at = [&](int x, int y) { return &rgb[(size_t(y) * tw + x) * 3]; };
    EXPECT_GT(at(0, 0)[0], 200);
    EXPECT_LT(at(0, 0)[2], 50);
    EXPECT_GT(at(tw - 1, 0)[1], 200);
    EXPECT_LT(at(tw - 1, 0)[0], 50);
    EXPECT_GT(at(0, th - 1)[2], 200);
    EXPECT_LT(at(0, th - 1)[0], 50);
    EXPECT_GT(at(tw - 1, th - 1)[0], 200);
    EXPECT_GT(at(tw - 1, th - 1)[2], 200);
}

TEST(GraphNodeDraw, PinSockets)
{
    CGraphPin pin;
    pin.m_nX = 100;
    pin.m_nY = 100;
    // At zoom 3 these sockets land on pixels (303, 321) and (417, 321), and x 360 is midway
    // between them on the pin's face.
    EXPECT_EQ(pin.GetInputSocketPos(1), CPoint(101, 107));
    EXPECT_EQ(pin.GetOutputSocketPos(), CPoint(139, 107));
    // RGB(255, 255, 0) packs to 0x00FFFF, so the face colour read back is exactly this parameter
    // value.
    pin.SetParamValue(1, 0x00FFFF);
    Canvas canvas(600, 400);
    pin.Draw(&canvas.dc, 0, 0, 0, 3.0f);
    const gf::Pixels px = canvas.Read();
    EXPECT_EQ(px.At(303, 321), kSocket);
    EXPECT_EQ(px.At(417, 321), kSocket);
    EXPECT_EQ(px.At(360, 321), RGB(255, 255, 0)) << "the face takes parameter 1";
    KeepOnFailure(px, "pin_sockets");
}

TEST(GraphNodeDraw, CollapsedPinsShowOneSocketAndWriteOutwards)
{
    for (int outputPin : {0, 1})
    {
        SCOPED_TRACE(outputPin);
        CGraphPin pin;
        pin.m_nX = 100;
        pin.m_nY = 100;
        // A collapsed pin shows the socket only on its own side: the left for an input pin and the
        // right for an output pin.
        pin.m_bInBlackBox = 1;
        pin.m_bOutputPin = outputPin;
        // 0x0000FF is RGB(255, 0, 0); the test expects the text in this red.
        pin.SetParamValue(3, 0x0000FF);
        pin.m_Params.SetAt(0, u"Signal", 0, 0, 0, TYPE_EDIT, 0, 0);
        Canvas canvas(800, 400);
        pin.Draw(&canvas.dc, 0, 0, 0, 3.0f);
        const gf::Pixels px = canvas.Read();
        EXPECT_EQ(px.At(303, 321) == kSocket, outputPin == 0);
        EXPECT_EQ(px.At(417, 321) == kSocket, outputPin == 1);
        // Red text pixels (smoothed text keeps red dominant) beside the face.
        auto reddish = [&](int x0, int x1) {
            // Counts pixels with red above 150 and green below 100 in rows 250..319, within the
            // given column span.
            int n = 0;
            for (int y = 250; y < 320; ++y)
                for (int x = x0; x < x1; ++x)
                {
                    const COLORREF c = px.At(x, y);
                    n += GetRValue(c) > 150 && GetGValue(c) < 100 ? 1 : 0;
                }
            return n;
        };
        // The label must appear only on the outward side: to the left of an input pin and to the
        // right of an output pin.
        const int left = reddish(100, 300), right = reddish(420, 700);
        EXPECT_EQ(left > 0, outputPin == 0);
        EXPECT_EQ(right > 0, outputPin == 1);
        KeepOnFailure(px, "collapsed_pin");
    }
}

TEST(GraphNodeDraw, PassLinesKeepChipsOnTheBoard)
{
    Box n(1, 30, 30);
    for (unsigned seed : {1u, 7u, 12345u})
    {
        // The passes use the random generator; fixed seeds make runs repeatable, and ten draws per
        // seed try several placements, each of which must keep the chip pixels inside the box.
        GfSrand(seed);
        for (int i = 0; i < 10; ++i)
        {
            Canvas canvas(500, 300);
            n.DrawPassLines(&canvas.dc, 0, 0, 3.0f, TRUE, TRUE);
            const CRect chip = ColorBounds(canvas.Read(), 0x23231A);
            ASSERT_FALSE(chip.IsRectEmpty());
            const CRect box = n.GetScreenRect(0, 0, 3.0f);
            EXPECT_TRUE(chip.left >= box.left && chip.right <= box.right && chip.top >= box.top &&
                        chip.bottom <= box.bottom)
                << chip.left << "," << chip.top << " " << chip.right << "," << chip.bottom;
        }
    }
}

TEST(GraphNodeDraw, HitTests)
{
    Box one(1);
    Box two(2);
    // The box spans 10..110 by 20..70; x 5 hits and x 3 misses.
    EXPECT_EQ(one.HitTest(CPoint(5, 20)), 1) << "grown by 6 sideways";
    EXPECT_EQ(one.HitTest(CPoint(3, 20)), 0);
    // y 19 hits and y 18 misses, so the top edge reaches exactly one unit higher.
    EXPECT_EQ(one.HitTest(CPoint(50, 19)), 1);
    EXPECT_EQ(one.HitTest(CPoint(50, 18)), 0);
    // The output socket is at (110, 45); x 117 hits and x 119 misses.
    EXPECT_EQ(one.HitTestOutputSocket(CPoint(117, 45)), 1);
    EXPECT_EQ(one.HitTestOutputSocket(CPoint(119, 45)), 0);
    EXPECT_EQ(two.HitTestInputSocket(CPoint(12, 58)), 2);
    // A one-input box accepts a drop anywhere in its body on input 1; a two-input box splits at
    // the middle, y 45, into input 1 above and input 2 below, and a point outside the box gives 0.
    EXPECT_EQ(one.GetDropInput(CPoint(50, 60)), 1);
    EXPECT_EQ(two.GetDropInput(CPoint(50, 40)), 1);
    EXPECT_EQ(two.GetDropInput(CPoint(50, 60)), 2);
    EXPECT_EQ(two.GetDropInput(CPoint(120, 60)), 0);

    struct Flag
    {
        const char* name;
        void (*set)(CGraphNode&);
    } flags[] = {
        {"hidden in device", [](CGraphNode& n) { n.m_bHiddenInDevice = 1; }},
        {"on circuit", [](CGraphNode& n) { n.m_bOnCircuit = 1; }},
        {"collapsed", [](CGraphNode& n) { n.m_bInBlackBox = 1; }},
    };
    for (const Flag& f : flags)
    {
        SCOPED_TRACE(f.name);
        Box n(1);
        // Each flag alone must turn all four hit tests off at points that hit a plain box.
        f.set(n);
        EXPECT_EQ(n.HitTest(CPoint(50, 40)), 0);
        EXPECT_EQ(n.HitTestDropTarget(CPoint(50, 40)), 0);
        EXPECT_EQ(n.HitTestInputSocket(n.GetInputSocketPos(1)), 0);
        EXPECT_EQ(n.HitTestOutputSocket(n.GetOutputSocketPos()), 0);
    }
}

TEST(GraphNodeDraw, HistogramIconSamplesEverySixteenthPixel)
{
    ScopedWorkspaceServices services;
    Box n(1);
    n.m_nLevelLow = 3;
    n.m_nLevelHigh = 250;
    n.m_nLevelMid = 128;
    n.m_nHistoChannel = 4;
    CQuickBitmap image;
    // An 8 x 8 image sampled every sixteenth pixel gives 64 / 16 = 4 samples, so a full bin holds
    // 4.
    image.Create(8, 8);
    image.Fill(RGB(200, 100, 50), 255);
    image.GetBits()[1] = 0; // pixel (0, bottom row) is sampled: its green becomes 0
    n.UpdateHistogramIcon(&image, 40, 30);
    const auto& r = HistogramRecorder::last;
    EXPECT_EQ(r.levels, (std::vector<int>{3, 250, 128}));
    EXPECT_EQ(r.mode, 4);
    EXPECT_EQ(r.bins, 255);
    EXPECT_EQ(r.red[200], 4);
    EXPECT_EQ(r.green[100], 3);
    EXPECT_EQ(r.green[0], 1);
    EXPECT_EQ(r.blue[50], 4);
    // The brightness histogram gets two entries per sample, its maximum and its integer mean; the
    // changed pixel adds 200 and (200 + 0 + 50) / 3 = 83, for 8 entries in all.
    EXPECT_EQ(r.brightness[200], 4) << "the maximum of each sample";
    EXPECT_EQ(r.brightness[116], 3) << "(200 + 100 + 50) / 3";
    EXPECT_EQ(r.brightness[83], 1);
    EXPECT_EQ(n.m_bmpIcon.GetWidth(), 40);
    EXPECT_EQ(n.m_bmpIcon.GetHeight(), 30);
}
