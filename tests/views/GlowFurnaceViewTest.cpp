// The preview view: zoom, fit, pan and the region it hands to the document,
// the start-up command line, the two halves and Large Preview, the progress
// strip, drops, context menus and the mask editor's zoom.
#include "NullDocFrame.h"
#include "document/GlowFurnaceDoc.h"
#include "flow/GraphConstants.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Time.h"
#include "platform/files/Profile.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Testing.h"
#include "resources/CommandIds.h"
#include "resources/Cursors.h"
#include "views/GlowFurnaceView.h"

#include "platform/ui/MessageBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The window the view lives in, standing for the main frame.
class PreviewHostFrame : public CWnd, public IPreviewFrame, public NullDocFrame
{
public:
    // The view hands its document to the frame here on its first update; the first test checks
    // that this stays null until then.
    void SetDocument(CGlowFurnaceDoc* d) override { document = d; }
    CGlowFurnaceDoc* document = nullptr;

    // Keeps the view that reported, its last rectangle and a count of reports, so a pan test can
    // read the navigator's left edge right after the move. The four values are fractions of the
    // image.
    void SetNavigatorRect(CView* view, double l, double t, double r, double b) override
    {
        navigatorView = view;
        navigator = {l, t, r, b};
        ++navigatorCalls;
    }
    // Each of these four hooks appends a fixed label to calls, so a test can check which ones ran
    // and in what order.
    void HideWorkspaceView() override { calls.push_back("hide workspace"); }
    void ShowAllViews() override { calls.push_back("show all"); }
    void InvalidateQuickAccess() override { calls.push_back("invalidate quick access"); }
    void RefreshQuickAccess() override { calls.push_back("refresh quick access"); }
    // Records only the number of files and the folder. quickFiles starts at -1, so a test can tell
    // a listing of zero files from no listing at all.
    void SetQuickAccessFiles(const CStringArray& files, const CString& folder) override
    {
        quickFiles = static_cast<int>(files.GetSize());
        quickFolder = folder;
    }
    CView* navigatorView = nullptr;
    std::vector<double> navigator;
    int navigatorCalls = 0;
    std::vector<std::string> calls;
    int quickFiles = -1;
    CString quickFolder;
};

// The mask editor as the zoom commands see it.
class PreviewMaskStandIn : public CWnd, public IPreviewZoomTarget
{
public:
    // Each zoom command lands here instead of on the view, logged by its command id in order of
    // arrival.
    void ZoomActualPixels() override { calls.push_back(cmd::kActualPixels); }
    void ZoomIn() override { calls.push_back(cmd::kZoomIn); }
    void ZoomOut() override { calls.push_back(cmd::kZoomOut); }
    void ZoomFit() override { calls.push_back(cmd::kZoomFit); }
    std::vector<int> calls;
};

// The image browser dialog: a child window over the view.
// What an update handler sets.
class PreviewCheckState : public CCmdUI
{
public:
    // Both fields start at -1, a value neither call sets in these tests, so a handler that never
    // touches them can be told apart.
    void SetCheck(int check) override { checked = check; }
    void Enable(BOOL on) override { enabled = on; }
    int checked = -1;
    int enabled = -1;
};

// Reports wheel events and its own destruction through a Log the test owns. The view deletes the
// browser itself, and the test must still read the log afterwards.
class PreviewBrowserStandIn : public IPreviewBrowser
{
public:
    struct Log
    {
        int wheels = 0;
        bool destroyed = false;
    };
    explicit PreviewBrowserStandIn(Log* log) : log(log) {}
    ~PreviewBrowserStandIn() override { log->destroyed = true; }
    // Makes a visible child window with id 77, sized to the view's client rectangle, so a test can
    // check that the view keeps it covering the view as it resizes.
    BOOL CreateOverView(CView* view) override
    {
        RECT r;
        view->GetClientRect(&r);
        return window.CreateEx(0, nullptr, u"browser", WS_CHILD | WS_VISIBLE, r, view, 77);
    }
    CWnd* GetWindow() override { return &window; }
    void HandleMouseWheel(UINT, short, CPoint) override { ++log->wheels; }
    // Appends the entries in the order the test listed them, so the first entry the view reads is
    // the first file the test chose.
    void GetSelectedFiles(CStringArray& files) override
    {
        for (const CString& f : selected)
            files.Add(f);
    }
    CWnd window;
    std::vector<CString> selected;
    Log* log;
};

// A main image of four coloured quadrants (top-left, top-right, bottom-left,
// bottom-right as seen on screen).
constexpr COLORREF kPreviewQuadrants[4] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200), RGB(200, 200, 30)};

// Builds a w by h 32-bit bitmap with bottom-up rows, so screen row y is stored at row h - 1 - y,
// and each pixel is in blue, green, red, alpha order with full alpha. The quadrant index is
// (bottom half) * 2 + (right half). For 64 x 48, the pixel at x 40, y 30 gets index 3. With odd
// sizes the right and bottom quadrants take the extra column or row.
void FillPreviewQuadrants(CQuickBitmap& bmp, int w, int h)
{
    bmp.Create(w, h);
    for (int y = 0; y < h; ++y) // y from the top
        for (int x = 0; x < w; ++x)
        {
            const COLORREF c = kPreviewQuadrants[(y >= h / 2) * 2 + (x >= w / 2)];
            BYTE* p = bmp.GetBits() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
            p[3] = 255;
        }
}

// Paints every state in order, then again in reverse: what a paint shows must not depend
// on the paint before it. Returns the paints in order.
template <class State, size_t N, class PaintState>
std::vector<gf::Pixels> PaintEachBothWays(const State (&states)[N], PaintState paint)
{
    // backward is sized up front so that the reverse pass can fill it by index and line it up with
    // forward.
    std::vector<gf::Pixels> forward, backward(N);
    // In the forward pass each state is painted after the one before it. In the backward pass it
    // follows the one after it, so every state is painted after two different predecessors, apart
    // from the ends. The last state is painted twice in a row at the turn.
    for (size_t i = 0; i < N; ++i)
        forward.push_back(paint(states[i]));
    for (size_t i = N; i-- > 0;)
        backward[i] = paint(states[i]);
    // A state whose two paints differ names itself in the failure, so the state that leaks an
    // earlier paint can be found.
    for (size_t i = 0; i < N; ++i)
        EXPECT_TRUE(forward[i].bgra == backward[i].bgra) << states[i].name;
    return forward;
}

class PreviewView : public ::testing::Test
{
protected:
    // The frame's client size, which the view fills after SetUp.
    static constexpr int W = 812, H = 432;

    void SetUp() override
    {
        gf::ui::RegisterControlClasses();
        gf::ui::SetCursorLoader(gf::res::MakeCursor);
        // An empty PreviewServices clears any hooks a previous test installed, so no test sees
        // another test's lambdas.
        gf::views::SetPreviewServices(PreviewServices{});
        ASSERT_TRUE(frame.CreateEx(0, nullptr, u"frame", WS_POPUP | WS_VISIBLE, RECT{0, 0, W, H}, nullptr, 0));
        CCreateContext context;
        context.m_pCurrentDoc = &doc;
        // The view is made through its runtime class. The create context ties it to doc, so the
        // view joins the document's views when it is created.
        view = static_cast<CGlowFurnaceView*>(RUNTIME_CLASS(CGlowFurnaceView)->CreateObject());
        // Made empty and then sized, as the splitter does.
        ASSERT_TRUE(view->Create(nullptr, u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &frame, 1, &context));
        view->MoveWindow(0, 0, W, H);
        // Lets the create and size messages run before the test body starts.
        gf::testing::RunUntilIdle();
    }
    void TearDown() override
    {
        // The services are cleared before the view is deleted, so no hook that captured a finished
        // test's locals runs during destruction.
        gf::views::SetPreviewServices(PreviewServices{});
        gf::testing::ResetInput();
        doc.m_pMaskEditor = nullptr;
        // The view is deleted before its parent frame's window is destroyed.
        delete view;
        frame.DestroyWindow();
        gf::testing::RunUntilIdle();
        gf::ui::SetCursorLoader(nullptr);
    }
    // A main image, and the layout settled after the first resize.
    void WithMainImage(int w, int h)
    {
        // Sending WM_INITIALUPDATE and then waiting 300 ms, the resize settling delay that a later
        // test measures, leaves the layout and the region settled when this returns.
        FillPreviewQuadrants(doc.m_MainImage, w, h);
        view->SendMessage(WM_INITIALUPDATE);
        gf::testing::AdvanceClock(clock, 300);
    }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id); }
    gf::Pixels Paint()
    {
        // RedrawNow paints synchronously, so the pixels read next belong to this paint.
        view->RedrawNow();
        return gf::testing::WindowPixels(*view);
    }

    gf::ManualClock clock;
    // Declared after clock and before doc, frame and view. The manual clock is therefore in place
    // before any of them is made, and it stays until after they are gone.
    gf::ScopedClock scopedClock{clock};
    CGlowFurnaceDoc doc;
    PreviewHostFrame frame;
    CGlowFurnaceView* view = nullptr;
};

TEST_F(PreviewView, JoinsItsDocumentAndAnswersAsItsPreviewView)
{
    EXPECT_EQ(view->GetDocument(), &doc);
    ASSERT_EQ(doc.GetViews().size(), 1u);
    EXPECT_NE(dynamic_cast<IPreviewView*>(doc.GetViews()[0]), nullptr);
    EXPECT_EQ(view->GetScrollBarCtrl(1), &view->GetVScroll());
    EXPECT_EQ(view->GetScrollBarCtrl(0), &view->GetHScroll());
    RECT r;
    view->GetVScroll().GetWindowRect(&r);
    // The scroll bars are 13 px thick. The vertical one stops 13 px above the bottom and leaves
    // the corner free, while the horizontal one runs to the right edge.
    EXPECT_EQ(r.left, W - 13);
    EXPECT_EQ(r.bottom, H - 13);
    view->GetHScroll().GetWindowRect(&r);
    EXPECT_EQ(r.top, H - 13);
    EXPECT_EQ(r.right, W);
    // The first update hands the document to the frame's panes.
    EXPECT_EQ(frame.document, nullptr);
    // The document reaches the frame only through this first update, not at creation.
    view->SendMessage(WM_INITIALUPDATE);
    EXPECT_EQ(frame.document, &doc);
}

// Zoom In multiplies by 1.5 and Zoom Out divides by 1.5: 1.5^7 = 17.0859375 and (2/3)^6 = 64/729,
// about 0.0878. A further step past these values leaves the zoom unchanged.
TEST_F(PreviewView, ZoomStepsStopPastTheirLimits)
{
    struct Case
    {
        UINT command;
        int steps;
        double last;
    } cases[] = {{cmd::kZoomIn, 7, 17.0859375}, {cmd::kZoomOut, 6, 0.087791495198902}};
    for (const Case& c : cases)
    {
        // Each case starts back at actual pixels, so the zoom-out case does not begin from the
        // zoom-in limit.
        Command(cmd::kActualPixels);
        ASSERT_EQ(view->GetZoom(), 1.0);
        for (int i = 0; i < c.steps; ++i)
            Command(c.command);
        EXPECT_NEAR(view->GetZoom(), c.last, 1e-12) << c.command;
        Command(c.command);
        EXPECT_NEAR(view->GetZoom(), c.last, 1e-12) << c.command << " once more";
    }
}

// With no main image the fit leaves the zoom at 1.
TEST_F(PreviewView, ZoomFitUsesAnAreaTwelvePixelsWiderThanTheHalf)
{
    view->ZoomFit(); // no main image: nothing
    EXPECT_EQ(view->GetZoom(), 1.0);
    // The fit zoom is the smaller of area width over image width and area height over image
    // height. The area is 418 x 400 in the split layout and 824 x 400 in Large Preview. So 1000 x
    // 500 gives min(0.418, 0.8) = 0.418, 100 x 800 gives min(4.18, 0.5) = 0.5, and 1000 x 500 in
    // Large Preview gives min(0.824, 0.8) = 0.8.
    struct Case
    {
        int large;
        int w, h;
        double zoom;
    } cases[] = {
        {0, 1000, 500, 0.418}, // 418 x 400
        {0, 100, 800, 0.5},    // height-bound
        {1, 1000, 500, 0.8},   // 824 x 400
    };
    for (const Case& c : cases)
    {
        doc.m_bLargePreview = c.large;
        FillPreviewQuadrants(doc.m_MainImage, c.w, c.h);
        Command(cmd::kZoomFit);
        EXPECT_DOUBLE_EQ(view->GetZoom(), c.zoom) << c.w << "x" << c.h << " large " << c.large;
        // The scaled width is the product truncated to an int: 1000 * 0.418 = 418.
        EXPECT_EQ(view->GetScaledSize().cx, static_cast<int>(c.w * c.zoom));
    }
}

TEST_F(PreviewView, ZoomCommandsGoToAnOpenMaskEditor)
{
    PreviewMaskStandIn mask;
    // While this pointer is set, all four zoom commands go to the mask editor in order, and the
    // view's own zoom stays at 1.
    doc.m_pMaskEditor = &mask;
    for (UINT id : {cmd::kActualPixels, cmd::kZoomIn, cmd::kZoomOut, cmd::kZoomFit})
        Command(id);
    EXPECT_EQ(mask.calls, (std::vector<int>{cmd::kActualPixels, cmd::kZoomIn, cmd::kZoomOut, cmd::kZoomFit}));
    EXPECT_EQ(view->GetZoom(), 1.0);
}

// The menu id depends on the half that holds the point. x = W / 2 = 406 still counts as the left
// half and gives 319, and x = 407 gives 320. In Large Preview even x = 10 gives 320, the id of the
// right half.
TEST_F(PreviewView, ARightClickOpensTheMenuOfItsHalf)
{
    std::vector<UINT> menus;
    PreviewServices services;
    services.showContextMenu = [&](UINT id, POINT, CView* v) {
        EXPECT_EQ(v, view);
        menus.push_back(id);
    };
    gf::views::SetPreviewServices(services);
    auto rightClick = [&](int x) {
        POINT p{x, 100};
        ::ClientToScreen(*view, &p);
        // WM_CONTEXTMENU carries screen coordinates, so the client point is converted first.
        view->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(p.x, p.y));
    };
    rightClick(W / 2);
    rightClick(W / 2 + 1);
    doc.m_bLargePreview = 1;
    rightClick(10);
    EXPECT_EQ(menus, (std::vector<UINT>{319, 320, 320}));
}

// Each test gets its own temporary folder named by process id and test name, so parallel runs and
// separate tests never share files. The folder is removed after the base teardown has deleted the
// view.
class PreviewViewFiles : public PreviewView
{
protected:
    void SetUp() override
    {
        PreviewView::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("gf-previewview-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        PreviewView::TearDown();
        std::filesystem::remove_all(dir);
    }
    // Writes a w by h 24-bit PNG with every byte set to 90 and returns its full path. Create and
    // Save return 0 on success.
    CString WritePng(const char* name, int w, int h)
    {
        CISImageEx img;
        EXPECT_EQ(img.Create(w, h, 24), 0);
        std::memset(img.GetBits(), 90, static_cast<size_t>(img.GetRowBytes()) * h);
        const CString path = CString::FromUtf8((dir / name).string());
        EXPECT_EQ(img.Save(path, IMAGEFILE_PNG), 0);
        return path;
    }
    std::filesystem::path dir;
};

// The path arrives quoted, as on a command line. Nothing opens at 199 ms and the image opens at
// 200 ms.
TEST_F(PreviewViewFiles, AQuotedCommandLineIsOpenedOnce200msAfterTheFirstUpdate)
{
    const CString path = WritePng("start.png", 30, 20);
    CString commandLine = CString(u"\"") + path + CString(u"\"");
    PreviewServices services;
    services.commandLine = &commandLine;
    gf::views::SetPreviewServices(services);
    view->SendMessage(WM_INITIALUPDATE);
    gf::testing::AdvanceClock(clock, 199);
    EXPECT_TRUE(doc.m_strMainImagePath.IsEmpty());
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_EQ(std::u16string(doc.m_strMainImagePath), std::u16string(path));
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 30);
    // The command line is emptied once it has been used, which is why the next update opens
    // nothing.
    EXPECT_TRUE(commandLine.IsEmpty());
    // Another update opens nothing again.
    doc.m_strMainImagePath = CString();
    view->SendMessage(WM_INITIALUPDATE);
    gf::testing::AdvanceClock(clock, 400);
    EXPECT_TRUE(doc.m_strMainImagePath.IsEmpty());
}

TEST_F(PreviewViewFiles, ADropTakesImagesOnlyAndMarksTheDocumentOnlyThen)
{
    view->SendMessage(WM_INITIALUPDATE);
    const std::u16string other = CString::FromUtf8((dir / "flow.flow").string()).GetString();
    const std::u16string text = CString::FromUtf8((dir / "notes.txt").string()).GetString();
    // Neither path of this drop exists or is an image, so the document stays unmodified and no
    // path is taken.
    ASSERT_TRUE(gf::ui::DropFiles(frame, POINT{100, 100}, {other, text}));
    gf::testing::RunUntilIdle();
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.m_strMainImagePath.IsEmpty());

    // The capital extension shows that the image test also accepts it. In the mixed drop only the
    // PNG is opened, and only then is the document marked.
    const CString png = WritePng("dropped.PNG", 12, 8);
    ASSERT_TRUE(gf::ui::DropFiles(frame, POINT{100, 100}, {text, std::u16string(png.GetString())}));
    gf::testing::RunUntilIdle();
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(std::u16string(doc.m_strMainImagePath), std::u16string(png.GetString()));
}

// A dropped picture that does not load is told and leaves the document unmarked.
TEST_F(PreviewViewFiles, ABadPictureDroppedIsToldAndMarksNothing)
{
    std::vector<std::string> told;
    {
        // The block limits the answerer to the drop. Every message box shown meanwhile is recorded
        // and answered OK, and the answerer is gone before the checks.
        const DocumentAnswers answers([&](const CString& text, UINT) {
            told.push_back(text.ToUtf8());
            return IDOK;
        });
        view->SendMessage(WM_INITIALUPDATE);
        // A file with a picture's extension but text inside, so the drop gets past the name and
        // then fails to load.
        std::ofstream(dir / "broken.png") << "not a picture";
        const std::u16string broken = CString::FromUtf8((dir / "broken.png").string()).GetString();
        ASSERT_TRUE(gf::ui::DropFiles(frame, POINT{100, 100}, {broken}));
        gf::testing::RunUntilIdle();
    }
    ASSERT_EQ(told.size(), 1u);
    // rfind from position 0 is a prefix test: the message must start with the line naming the
    // file.
    EXPECT_EQ(told[0].rfind("Cannot open broken.png\n", 0), 0u) << told[0];
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.m_strMainImagePath.IsEmpty());
}

TEST_F(PreviewView, APanProcessesTheRegion100msAfterTheRelease)
{
    WithMainImage(1000, 500);
    ASSERT_FALSE(view->IsRegionStale());
    ASSERT_TRUE(doc.m_bPreviewInputValid);
    // Dragging from (100, 100) to (50, 80) moves the image with the pointer, so the offsets grow
    // by 50 and 20.
    gf::testing::MouseDown(*view, POINT{100, 100});
    gf::testing::MouseMove(*view, POINT{50, 80});
    gf::testing::RunUntilIdle();
    // The document's preview input turns invalid as soon as the pan moves.
    EXPECT_FALSE(doc.m_bPreviewInputValid);
    EXPECT_EQ(view->GetScrollX(), 50);
    EXPECT_EQ(view->GetScrollY(), 20);
    // The navigator follows the pan at once.
    ASSERT_EQ(frame.navigator.size(), 4u);
    EXPECT_DOUBLE_EQ(frame.navigator[0], 0.353);
    gf::testing::MouseUp(*view, POINT{50, 80});
    // The region update runs 100 ms after release and not a millisecond earlier.
    gf::testing::AdvanceClock(clock, 99);
    EXPECT_FALSE(doc.m_bPreviewInputValid);
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_TRUE(doc.m_bPreviewInputValid);
    // Visible area 394 x 420 of a 1000 x 500 image, offsets (50, 20) from the
    // centred place: the corners (0, 0) and (394, 420) in image pixels.
    const CPoint tl = view->ClientToImage(POINT{0, 0});
    const CPoint br = view->ClientToImage(POINT{394, 420});
    // The centred place is (1000 - 394) / 2 = 303 across and (500 - 420) / 2 = 40 down. Adding the
    // offsets maps client (0, 0) to 303 + 50 = 353 and 40 + 20 = 60.
    EXPECT_EQ(tl, CPoint(353, 60));
    EXPECT_EQ(br, CPoint(747, 480));
    // The document gets the same corners as fractions: 353 / 1000, 60 / 500, 747 / 1000 and 480 /
    // 500.
    EXPECT_DOUBLE_EQ(doc.m_dVisibleLeft, 0.353);
    EXPECT_DOUBLE_EQ(doc.m_dVisibleTop, 0.12);
    EXPECT_DOUBLE_EQ(doc.m_dVisibleRight, 0.747);
    EXPECT_DOUBLE_EQ(doc.m_dVisibleBottom, 0.96);
    // The preview size is the visible area in image pixels at zoom 1.
    EXPECT_EQ(doc.m_nPreviewWidth, 394);
    EXPECT_EQ(doc.m_nPreviewHeight, 420);
    EXPECT_EQ(frame.navigatorView, view);
}

TEST_F(PreviewView, ScrollBarCodesMoveTheOffsetAndTheEndProcesses)
{
    // The offsets clamp to ±303, the centred offset (1000 - 394) / 2.
    WithMainImage(1000, 500); // x runs -303..303
    struct Case
    {
        WPARAM code;
        int x;
    } cases[] = {{SB_LINERIGHT, 5}, {SB_PAGERIGHT, 25}, {SB_LINELEFT, 20}, {SB_PAGELEFT, 0},
                 {MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(-100)), -100}, {MAKEWPARAM(SB_THUMBPOSITION, 900), 303}};
    // A line step is 5 px and a page step 20 px, applied in turn: 0 to 5, 5 to 25, 25 to 20, then
    // 20 to 0. For thumb tracking, -100 is packed as an unsigned 16-bit word and read back as
    // signed. Thumb position 900 is clamped to 303. Every code leaves the input invalid until
    // SB_ENDSCROLL.
    for (const Case& c : cases)
    {
        view->SendMessage(WM_HSCROLL, c.code, reinterpret_cast<LPARAM>(view->GetHScroll().m_hWnd));
        EXPECT_EQ(view->GetScrollX(), c.x) << c.code;
        EXPECT_FALSE(doc.m_bPreviewInputValid);
    }
    view->SendMessage(WM_HSCROLL, SB_ENDSCROLL, reinterpret_cast<LPARAM>(view->GetHScroll().m_hWnd));
    EXPECT_TRUE(doc.m_bPreviewInputValid);
    // At x = 303 the right edge lands at 303 + 303 + 394 = 1000 of 1000 px.
    EXPECT_DOUBLE_EQ(doc.m_dVisibleRight, 1.0); // scrolled to the right end
}

TEST_F(PreviewView, TheNavigatorCentresTheImagePointItNames)
{
    WithMainImage(1000, 500);
    // The offsets are the fractions times the image size: 0.25 * 1000 = 250 and -0.02 * 500 = -10.
    view->NavigateTo(0.25, -0.02);
    EXPECT_FALSE(doc.m_bPreviewInputValid);
    EXPECT_EQ(view->GetScrollX(), 250);
    EXPECT_EQ(view->GetScrollY(), -10);
    // The point at 0.75 of the width is now in the middle of the visible area.
    EXPECT_EQ(view->ClientToImage(POINT{197, 210}), CPoint(750, 240));
    // The middle of the visible area, client (197, 210), maps to image x 303 + 250 + 197 = 750 and
    // y 40 - 10 + 210 = 240. Ending the navigation processes the region.
    view->EndNavigate();
    EXPECT_TRUE(doc.m_bPreviewInputValid);
}

TEST_F(PreviewView, TheOutputIsDrawnAtItsPlaceAndFillsTheViewInLargePreview)
{
    WithMainImage(64, 48);
    // At zoom 1 the whole 64 x 48 image is the preview input, and the flow's
    // output stands for it.
    FillPreviewQuadrants(doc.m_OutputImage, 64, 48);
    ASSERT_EQ(doc.m_nPreviewWidth, 64);
    ASSERT_TRUE(doc.m_bPreviewInputValid);
    gf::Pixels px = Paint();
    // x0 = (800 - 406 - 64) / 2 = 165, y0 = (420 - 48) / 2 = 186; drawn at (406 + 165, 186 + 8).
    const int ox = 571, oy = 194;
    // A sample every 7 rows and 9 columns covers all four quadrants without checking each pixel.
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 9)
            ASSERT_EQ(px.At(ox + x, oy + y), kPreviewQuadrants[(y >= 24) * 2 + (x >= 32)]) << x << "," << y;
    // One pixel past each edge of the output is background, so the output is drawn at its own size
    // and nothing is stretched beyond it.
    EXPECT_EQ(px.At(ox - 1, oy + 10), CGlowFurnaceView::kBackground);
    EXPECT_EQ(px.At(ox + 64, oy + 10), CGlowFurnaceView::kBackground);
    EXPECT_EQ(px.At(ox + 10, oy - 1), CGlowFurnaceView::kBackground);
    // The divider sits 6 px left of the middle. Six pixels further left lies another grey, so the
    // divider is narrower than that gap.
    EXPECT_EQ(px.At(W / 2 - 6, 200), RGB(0x4A, 0x4E, 0x5B)); // the divider
    EXPECT_EQ(px.At(W / 2 - 12, 200), RGB(0x40, 0x40, 0x40));
    EXPECT_EQ(px.At(W / 2 + 100, 2), RGB(0x30, 0x41, 0x6E)); // the output's caption bar

    doc.m_bLargePreview = 1;
    // Switching Large Preview on asks the frame only to hide the workspace, and it leaves the
    // region stale until the fit 50 ms later.
    view->SetLargePreview(1);
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"hide workspace"}));
    EXPECT_TRUE(view->IsRegionStale());
    gf::testing::AdvanceClock(clock, 50); // repaint, then fit the new layout
    EXPECT_FALSE(view->IsRegionStale());
    // The fit takes the full 400 px height: 400 / 48 is about 8.33, so the 64 px width becomes 533
    // px.
    EXPECT_NEAR(view->GetZoom(), 400.0 / 48, 1e-12);
    px = Paint();
    // 533 x 400 centred in the whole client area: (139, 16).
    EXPECT_EQ(px.At(139 + 100, 16 + 100), kPreviewQuadrants[0]);
    EXPECT_EQ(px.At(139 + 400, 16 + 100), kPreviewQuadrants[1]);
    EXPECT_EQ(px.At(139 + 100, 16 + 300), kPreviewQuadrants[2]);
    // x 400 is 261 px into the picture, still left of its middle, so the bottom-left colour shows
    // where the divider would otherwise be drawn.
    EXPECT_EQ(px.At(W / 2 - 6, 300), kPreviewQuadrants[2]); // no divider
    EXPECT_EQ(px.At(130, 300), CGlowFurnaceView::kBackground);

    doc.m_bLargePreview = 0;
    view->SetLargePreview(0);
    // Switching back asks the frame to show all views.
    EXPECT_EQ(frame.calls.back(), "show all");
}

TEST_F(PreviewView, WithoutAValidPreviewTheStretchedMainImageShows)
{
    WithMainImage(64, 48);
    doc.m_OutputImage.Create(64, 48); // black, if it were drawn
    // Once the preview input is invalid, the black output must not be drawn.
    doc.InvalidatePreviewInput();
    const gf::Pixels px = Paint();
    // The main image's top-left quadrant shows at the output's corner, and no output caption bar
    // is drawn.
    EXPECT_EQ(px.At(571 + 5, 194 + 5), kPreviewQuadrants[0]);
    EXPECT_NE(px.At(W / 2 + 100, 2), RGB(0x30, 0x41, 0x6E)); // no caption
}

TEST_F(PreviewView, TheProgressStripShowsHalfFilledAndGoesWhenTheRunEnds)
{
    WithMainImage(64, 48);
    // The first progress report creates the strip and shows it.
    doc.OnProcessProgress(50, 3);
    CThreadProgressWnd& strip = view->GetProgressStrip();
    ASSERT_TRUE(strip.IsCreated());
    EXPECT_TRUE(strip.IsWindowVisible());
    // Rectangle (406, 0, 798, 417): the strip takes its bottom 8 px, 1 px in.
    RECT r;
    strip.GetWindowRect(&r);
    ::MapWindowPoints(nullptr, *view, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 407);
    EXPECT_EQ(r.right, 797);
    EXPECT_EQ(r.top, 409);
    EXPECT_EQ(r.bottom, 417);
    // Painted at once, while the worker waits for the message to be handled.
    const gf::Pixels px = gf::testing::WindowPixels(*view);
    // Row 413 is the middle of the strip's 8 rows.
    const COLORREF fill = RGB(86, 152, 223), track = RGB(90, 105, 121);
    int filled = 0;
    for (int x = r.left; x < r.right; ++x)
        filled += px.At(x, 413) == fill;
    // The frame takes 1 px on each side of the 390 px strip, leaving 388, and progress 50 fills
    // 194 of them. The pixel 300 px in lies past the fill and shows the track colour.
    EXPECT_EQ(filled, 194); // half of the 388 px inside the frame
    EXPECT_EQ(px.At(r.left + 300, 413), track);

    doc.OnProcessFinished();
    EXPECT_FALSE(strip.IsWindowVisible());

    // A strip left up when no run goes on is taken down by the next paint.
    doc.OnProcessProgress(20, 3);
    ASSERT_TRUE(strip.IsWindowVisible());
    // After Stop the flow has no thread, which the next paint takes to mean that no run is going
    // on.
    doc.m_Flow.Stop(); // the preview runs of the region updates have ended
    ASSERT_EQ(doc.m_Flow.m_hThread.load(), nullptr);
    Paint();
    EXPECT_FALSE(strip.IsWindowVisible());
}

TEST_F(PreviewView, LockingTheMonitorShowsUnlockWhichUnlocksWithoutAPan)
{
    WithMainImage(64, 48);
    // Locking takes the id of the flow's selected object, here 5.
    doc.m_Flow.m_nSelectedID = 5;
    Command(cmd::kLockMonitor);
    EXPECT_EQ(doc.m_nMonitorLockId, 5);
    Paint();
    const RECT unlock = view->GetUnlockRect();
    ASSERT_FALSE(::IsRectEmpty(&unlock));
    // The unlock button is 50 px wide and ends 11 px left of the middle: W / 2 - 5 - 6 = 395.
    EXPECT_EQ(unlock.right - unlock.left, 50);
    EXPECT_EQ(unlock.right, W / 2 - 5 - 6);
    // The hand everywhere but over the button, which keeps the arrow.
    const HCURSOR hand = ::LoadCursor(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(147));
    ASSERT_NE(hand, nullptr);
    gf::testing::MouseMove(*view, POINT{300, 300});
    gf::testing::RunUntilIdle();
    ::SetCursor(nullptr);
    // The cursor is cleared before each WM_SETCURSOR, so only what the view's handler sets is
    // seen.
    view->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(::GetCursor(), hand);
    gf::testing::MouseMove(*view, POINT{unlock.left + 5, unlock.top + 3});
    gf::testing::RunUntilIdle();
    ::SetCursor(nullptr);
    view->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(view->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_NE(::GetCursor(), hand);
    // A click on the button unlocks without starting a pan, so the preview input stays valid. The
    // next paint removes the button and empties its rectangle.
    gf::testing::Click(*view, POINT{unlock.left + 5, unlock.top + 3});
    gf::testing::RunUntilIdle();
    EXPECT_EQ(doc.m_nMonitorLockId, 0);
    EXPECT_TRUE(doc.m_bPreviewInputValid); // no pan started
    Paint();
    EXPECT_TRUE(::IsRectEmpty(&view->GetUnlockRect()));
}

TEST_F(PreviewView, AResizeMarksTheRegionStaleAndLaysOutAfter300ms)
{
    WithMainImage(1000, 500);
    // Shrinking to 600 x 400 takes 212 px off the width, shared by the two halves, and 32 px off
    // the height, so the visible area goes from 394 x 420 to 288 x 388.
    view->MoveWindow(0, 0, 600, 400);
    EXPECT_TRUE(view->IsRegionStale());
    // The new layout waits 300 ms after the resize.
    gf::testing::AdvanceClock(clock, 299);
    EXPECT_TRUE(view->IsRegionStale());
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_FALSE(view->IsRegionStale());
    // Visible 288 x 388 at zoom 1: the region shrinks with the view.
    EXPECT_EQ(doc.m_nPreviewWidth, 288);
    EXPECT_EQ(doc.m_nPreviewHeight, 388);
}

TEST_F(PreviewView, TheMonitorHalfShowsTheObjectOrItsNote)
{
    // 400 wide at zoom 1: the centred x0 is -3, so the monitor goes flush left.
    WithMainImage(400, 48);
    // The region is clipped to the visible width of 394, not the image's 400.
    ASSERT_EQ(doc.m_nPreviewWidth, 394);
    gf::Pixels px = Paint();
    // The note's text is counted as light grey pixels, with equal channels above 0x60, in a 32-row
    // band of the left half.
    int grey = 0; // "Object Not Processed"
    for (int y = 200; y < 232; ++y)
        for (int x = 0; x < W / 2 - 12; ++x)
        {
            const COLORREF c = px.At(x, y);
            grey += GetRValue(c) > 0x60 && GetRValue(c) == GetGValue(c) && GetGValue(c) == GetBValue(c);
        }
    EXPECT_GT(grey, 20);

    // A monitor picture of the region's size replaces the note. It is drawn flush left at x 0,
    // from row 194 to row 241 inclusive, with background just above.
    doc.m_MonitorImage.Create(394, 48);
    doc.m_MonitorImage.Fill(RGB(10, 180, 90), 255);
    px = Paint();
    EXPECT_EQ(px.At(0, 194), RGB(10, 180, 90));  // y0 = 186, + 8
    EXPECT_EQ(px.At(200, 241), RGB(10, 180, 90));
    EXPECT_EQ(px.At(200, 193), CGlowFurnaceView::kBackground);

    // Paused: the band across the output half.
    doc.m_Flow.SetPaused(1);
    px = Paint();
    const COLORREF band = RGB(0xDB, 0xBD, 0x26);
    // The paused band covers the 16 rows from H / 2 - 8 to H / 2 + 7, and not the row on either
    // side.
    EXPECT_EQ(px.At(W - 40, H / 2 - 8), band);
    EXPECT_EQ(px.At(W - 40, H / 2 + 7), band);
    EXPECT_NE(px.At(W - 40, H / 2 - 9), band);
    EXPECT_NE(px.At(W - 40, H / 2 + 8), band);
    EXPECT_EQ(px.At(100, H / 2), RGB(10, 180, 90)); // the monitor half lies over it
    doc.m_Flow.SetPaused(0);
}

TEST_F(PreviewView, TheBrowserLivesOverTheViewUntilAFileIsChosen)
{
    PreviewBrowserStandIn::Log log;
    PreviewBrowserStandIn* made = nullptr;
    std::vector<std::u16string> topics;
    std::vector<UINT> menus;
    PreviewServices services;
    // The factory keeps a pointer to the browser it makes so that the test can reach its window.
    // The view owns the browser.
    services.makeBrowser = [&]() {
        auto browser = std::make_unique<PreviewBrowserStandIn>(&log);
        made = browser.get();
        return browser;
    };
    services.showHelpTopic = [&](CGlowFurnaceDoc* d, const CString& topic) {
        EXPECT_EQ(d, &doc);
        topics.push_back(topic.GetString());
    };
    services.showContextMenu = [&](UINT id, POINT, CView*) { menus.push_back(id); };
    gf::views::SetPreviewServices(services);

    // Opening the browser hides both scroll bars, invalidates the quick-access pane and shows the
    // source-browser help topic.
    Command(cmd::kOpenMainImage);
    ASSERT_NE(view->GetBrowser(), nullptr);
    EXPECT_FALSE(view->GetHScroll().IsWindowVisible());
    EXPECT_FALSE(view->GetVScroll().IsWindowVisible());
    EXPECT_EQ(frame.calls, (std::vector<std::string>{"invalidate quick access"}));
    EXPECT_EQ(topics, (std::vector<std::u16string>{u"sourcebrowser"}));
    PreviewCheckState state;
    state.m_nID = cmd::kOpenMainImage;
    // The update handler checks Open Main Image while the browser is open.
    view->OnCmdMsg(cmd::kOpenMainImage, CN_UPDATE_COMMAND_UI, &state);
    EXPECT_EQ(state.checked, 1);

    // It covers the view as the view changes size, takes the wheel, and keeps the menus away.
    view->MoveWindow(0, 0, 500, 300);
    RECT r;
    made->window.GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 300);
    // The wheel goes to the browser, and a context menu shows nothing while the browser is open.
    view->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(10, 10));
    EXPECT_EQ(log.wheels, 1);
    view->SendMessage(WM_CONTEXTMENU, 0, MAKELPARAM(10, 10));
    EXPECT_TRUE(menus.empty());

    // A choice of nothing closes it and loads nothing.
    view->OpenFromBrowser(CString());
    EXPECT_EQ(view->GetBrowser(), nullptr);
    EXPECT_TRUE(log.destroyed);
    EXPECT_TRUE(view->GetHScroll().IsWindowVisible());
    EXPECT_EQ(frame.calls.back(), "refresh quick access");
    EXPECT_EQ(topics.back(), u"index");
    EXPECT_TRUE(doc.m_strMainImagePath.IsEmpty());

    // A second Open Main Image closes an open browser.
    Command(cmd::kOpenMainImage);
    ASSERT_NE(view->GetBrowser(), nullptr);
    Command(cmd::kOpenMainImage);
    EXPECT_EQ(view->GetBrowser(), nullptr);
}

TEST_F(PreviewViewFiles, TheBrowsersSelectedFileBecomesTheMainImage)
{
    PreviewBrowserStandIn::Log log;
    const CString chosen = WritePng("chosen.png", 16, 12);
    PreviewServices services;
    services.makeBrowser = [&]() {
        auto browser = std::make_unique<PreviewBrowserStandIn>(&log);
        // Two files are selected, and the checks below show that the first one becomes the main
        // image.
        browser->selected = {chosen, WritePng("second.png", 4, 4)};
        return browser;
    };
    gf::views::SetPreviewServices(services);
    Command(cmd::kOpenMainImage);
    // A crop is set before the load so that the test can see the load reset it.
    doc.m_dCropLeft = 0.25;
    // An empty name still takes the browser's selection.
    view->OpenFromBrowser(CString());
    EXPECT_EQ(view->GetBrowser(), nullptr);
    EXPECT_EQ(std::u16string(doc.m_strMainImagePath), std::u16string(chosen));
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 16);
    EXPECT_EQ(doc.m_dCropLeft, 0.0); // the crop was reset first
}

TEST_F(PreviewViewFiles, AQuickAccessFolderIsListedForTheImagesPaneAndRemembered)
{
    // XDG_CONFIG_HOME is pointed at a folder inside the test's temporary folder and the profile
    // store is reloaded, so the settings written here never reach the user's. Only EXPECT checks
    // run before the restore, so the restore at the end always runs.
    const std::string config = (dir / "config").string();
    const char* old = getenv("XDG_CONFIG_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    gf::ResetProfileStore();
    ::WriteProfileString(u"Settings", u"TempOut", u"/pictures/old");

    CString offered;
    PreviewServices services;
    // The picker is offered the folder saved under TempOut and answers with a new one.
    services.pickFolder = [&](CWnd* owner, const CString& caption, const CString& instruction, CString& folder) {
        EXPECT_EQ(owner, view);
        EXPECT_EQ(std::u16string(caption), u"Select Directory");
        EXPECT_EQ(std::u16string(instruction), u"Input Images");
        offered = folder;
        folder = CString(u"/pictures/new");
        return TRUE;
    };
    // The listing returns its folder with a trailing slash. The frame and the browser's init
    // setting get that form, while TempOut keeps the picked folder as it was given.
    services.listFolder = [&](const CString& folder, CStringArray& files) {
        EXPECT_EQ(std::u16string(folder), u"/pictures/new");
        files.Add(CString(u"/pictures/new/a.jpg"));
        files.Add(CString(u"/pictures/new/b.png"));
        return CString(u"/pictures/new/");
    };
    gf::views::SetPreviewServices(services);
    Command(cmd::kOpenQuickAccessFolder);
    EXPECT_EQ(std::u16string(offered), u"/pictures/old");
    EXPECT_EQ(frame.quickFiles, 2);
    EXPECT_EQ(std::u16string(frame.quickFolder), u"/pictures/new/");
    EXPECT_EQ(frame.calls.back(), "refresh quick access");
    EXPECT_EQ(std::u16string(::GetProfileString(u"Settings", u"TempOut", u"")), u"/pictures/new");
    EXPECT_EQ(std::u16string(::GetProfileString(u"browser", u"init", u"")), u"/pictures/new/");

    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    gf::ResetProfileStore();
}

TEST_F(PreviewView, SwitchingLargePreviewClosesTheBrowserAndTakesDownTheStrip)
{
    WithMainImage(1000, 500);
    PreviewBrowserStandIn::Log log;
    PreviewServices services;
    services.makeBrowser = [&]() { return std::make_unique<PreviewBrowserStandIn>(&log); };
    gf::views::SetPreviewServices(services);
    // A pan ended just before: its region update is dropped, the fit does it.
    gf::testing::MouseDown(*view, POINT{100, 100});
    gf::testing::MouseMove(*view, POINT{90, 100});
    gf::testing::MouseUp(*view, POINT{90, 100});
    gf::testing::RunUntilIdle();
    Command(cmd::kOpenMainImage);
    ASSERT_NE(view->GetBrowser(), nullptr);
    // SetProgress shows the strip directly, without a flow run.
    view->SetProgress(30);
    ASSERT_TRUE(view->GetProgressStrip().IsWindowVisible());
    doc.m_bLargePreview = 1;
    // Switching closes the browser, hides the strip and leaves the preview input invalid.
    view->SetLargePreview(1);
    EXPECT_EQ(view->GetBrowser(), nullptr);
    EXPECT_TRUE(log.destroyed);
    EXPECT_FALSE(view->GetProgressStrip().IsWindowVisible());
    EXPECT_FALSE(doc.m_bPreviewInputValid);
    // The input turns valid at 50 ms, the fit's delay. The zoom is 0.8, the Large Preview fit of
    // 1000 x 500: min(824 / 1000, 400 / 500).
    gf::testing::AdvanceClock(clock, 49);
    EXPECT_FALSE(doc.m_bPreviewInputValid);
    gf::testing::AdvanceClock(clock, 1);
    EXPECT_TRUE(doc.m_bPreviewInputValid);
    EXPECT_DOUBLE_EQ(view->GetZoom(), 0.8);
    // The strip of Large Preview spans the whole width.
    view->SetProgress(40);
    RECT r;
    view->GetProgressStrip().GetWindowRect(&r);
    ::MapWindowPoints(nullptr, *view, reinterpret_cast<POINT*>(&r), 2);
    // In Large Preview the strip runs from x 1 to W - 15 = 797.
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.right, W - 15);
}

TEST_F(PreviewView, TheMonitorCaptionTakesTheObjectsColourLighterWhenLocked)
{
    WithMainImage(64, 48);
    const int id = doc.m_Flow.AddNodeAt(NODE_RESIZE, 100, 100, nullptr);
    CGraphNode* node = doc.m_Flow.FindNode(id);
    ASSERT_NE(node, nullptr);
    doc.m_Flow.m_nSelectedID = id;
    // Unlocked, the caption bar takes the box colour. Locked, each channel gains 20, capped at
    // 255: (100, 240, 30) becomes (120, 255, 50) and (235, 0, 216) becomes (255, 20, 236).
    struct Case
    {
        COLORREF box;
        int locked;
        COLORREF bar;
    } cases[] = {
        {RGB(100, 240, 30), 0, RGB(100, 240, 30)},
        {RGB(100, 240, 30), 1, RGB(120, 255, 50)}, // 240 is past 235: 255
        {RGB(235, 0, 216), 1, RGB(255, 20, 236)},
    };
    for (const Case& c : cases)
    {
        node->m_clrBox = c.box;
        doc.m_nMonitorLockId = c.locked ? id : 0;
        const gf::Pixels px = Paint();
        EXPECT_EQ(px.At(10, 2), c.bar) << c.locked;
        if (c.locked)
        {
            // While locked, the unlock button is drawn: its edge pixel is grey and the pixel 2 px
            // inside has the button's fill colour.
            const RECT u = view->GetUnlockRect();
            EXPECT_EQ(px.At(u.left, u.top + 2), RGB(0x40, 0x40, 0x40));
            EXPECT_EQ(px.At(u.left + 2, u.top + 2), RGB(0xD9, 0x63, 0x56));
        }
    }
}

TEST_F(PreviewView, AnOutputOfAnotherSizeSitsCentredOnABlackCanvasOfThePreviewSize)
{
    WithMainImage(64, 48);
    // The 32 x 24 output is centred on a black 64 x 48 canvas at offset (16, 12). Canvas pixels
    // (1, 1) and (62, 46) stay black, while (17, 13) and (46, 34) are output pixels (1, 1) and
    // (30, 22), in its top-left and bottom-right quadrants.
    FillPreviewQuadrants(doc.m_OutputImage, 32, 24);
    doc.m_bSplitView = 1;
    const gf::Pixels px = Paint();
    const int ox = 571, oy = 194; // as the 64 x 48 output would be
    EXPECT_EQ(px.At(ox + 1, oy + 1), RGB(0, 0, 0));
    EXPECT_EQ(px.At(ox + 62, oy + 46), RGB(0, 0, 0));
    EXPECT_EQ(px.At(ox + 17, oy + 13), kPreviewQuadrants[0]);
    EXPECT_EQ(px.At(ox + 46, oy + 34), kPreviewQuadrants[3]);
    // Split Output View: the left half of the caption bar names the main image.
    EXPECT_EQ(px.At(W / 2 + 3, 2), RGB(0x55, 0x2B, 0x24));
    EXPECT_EQ(px.At(W - 20, 2), RGB(0x30, 0x41, 0x6E));
}
} // namespace

namespace
{
TEST_F(PreviewView, EveryPaintCoversTheWholeClientAreaAsTheViewGrowsAndShrinks)
{
    WithMainImage(64, 48);
    FillPreviewQuadrants(doc.m_OutputImage, 64, 48);
    // The picture a paint leaves is drawn off screen, on a surface kept from paint to
    // paint: each size must get a surface of its own size, all of it painted.
    struct Size
    {
        int w, h;
    } sizes[] = {{W, H}, {1000, 520}, {600, 400}, {W, H}};
    for (const Size& s : sizes)
    {
        // The frame is resized with the view, and 300 ms let the layout settle at each size before
        // the paint.
        frame.MoveWindow(0, 0, s.w, s.h);
        view->MoveWindow(0, 0, s.w, s.h);
        gf::testing::AdvanceClock(clock, 300);
        const gf::Pixels px = Paint();
        // The painted surface must have exactly the new size, both when growing and when shrinking
        // back.
        ASSERT_EQ(px.width, s.w);
        ASSERT_EQ(px.height, s.h);
        // The far corners of both halves are the view's background, the caption bars
        // reach the right edge, and the divider stands at the new middle.
        EXPECT_EQ(px.At(s.w - 15, s.h - 15), CGlowFurnaceView::kBackground) << s.w;
        EXPECT_EQ(px.At(5, s.h - 15), CGlowFurnaceView::kBackground) << s.w;
        EXPECT_EQ(px.At(s.w - 20, 2), RGB(0x30, 0x41, 0x6E)) << s.w;
        EXPECT_EQ(px.At(s.w / 2 - 6, s.h / 2), RGB(0x4A, 0x4E, 0x5B)) << s.w;
    }
}
} // namespace

namespace
{
TEST_F(PreviewView, WhatAPaintShowsDoesNotDependOnWhatThePaintBeforeItShowed)
{
    WithMainImage(64, 48);
    ASSERT_EQ(doc.m_nPreviewWidth, 64);
    // States of the document that put pictures at different places (or none); each paint
    // lays its background around the pictures it draws, so nothing of an earlier paint
    // may show through.
    struct State
    {
        const char* name;
        bool validPreview;
        int outputW, outputH; // 0: no output
        int monitorW, monitorH; // 0: no monitor picture
        int splitView;
        int previewW, previewH;
    } states[] = {
        {"output", true, 64, 48, 0, 0, 0, 64, 48},
        {"output and monitor", true, 64, 48, 64, 48, 0, 64, 48},
        {"large output and monitor", true, 300, 400, 300, 400, 0, 300, 400},
        {"smaller output on its canvas", true, 32, 24, 64, 48, 1, 64, 48},
        {"no output yet", true, 0, 0, 0, 0, 0, 64, 48},
        {"no valid preview", false, 64, 48, 64, 48, 0, 64, 48},
    };
    // Each state is set from scratch: sizes, validity, split view, and both pictures freed and
    // rebuilt. A paint's inputs therefore come from its own state alone.
    const auto paint = [&](const State& s)
    {
        doc.m_nPreviewWidth = s.previewW;
        doc.m_nPreviewHeight = s.previewH;
        doc.m_bPreviewInputValid = s.validPreview;
        doc.m_bSplitView = s.splitView;
        doc.m_OutputImage.Free();
        if (s.outputW)
            FillPreviewQuadrants(doc.m_OutputImage, s.outputW, s.outputH);
        doc.m_MonitorImage.Free();
        if (s.monitorW)
            FillPreviewQuadrants(doc.m_MonitorImage, s.monitorW, s.monitorH);
        return Paint();
    };
    const std::vector<gf::Pixels> forward = PaintEachBothWays(states, paint);
    // The pictures are where they belong: the output at (571, 194), the monitor at
    // (165, 194), the background beside them.
    const gf::Pixels& both = forward[1];
    // Output pixel (40, 30) is in the bottom-right quadrant and monitor pixel (10, 10) in the
    // top-left. x 164 and 229 lie one pixel either side of the monitor's 64 columns.
    EXPECT_EQ(both.At(571 + 40, 194 + 30), kPreviewQuadrants[3]);
    EXPECT_EQ(both.At(165 + 10, 194 + 10), kPreviewQuadrants[0]);
    EXPECT_EQ(both.At(164, 200), CGlowFurnaceView::kBackground);
    EXPECT_EQ(both.At(165 + 64, 200), CGlowFurnaceView::kBackground);
    // With no output picture, the place where the output would go shows background.
    EXPECT_EQ(forward[4].At(571 + 40, 194 + 30), CGlowFurnaceView::kBackground);
}
} // namespace

namespace
{
TEST_F(PreviewView, InLargePreviewAPaintShowsNothingOfThePaintBeforeIt)
{
    WithMainImage(64, 48);
    doc.m_bLargePreview = 1;
    view->SetLargePreview(1);
    // Waits for the 50 ms fit, so the zoom stays fixed while the states change only the preview
    // and output sizes.
    gf::testing::AdvanceClock(clock, 50); // repaint, then fit the new layout
    ASSERT_FALSE(view->IsRegionStale());
    // Outputs of the preview size, large and small, one on its canvas, and none.
    struct State
    {
        const char* name;
        int previewW, previewH, outputW, outputH;
    } states[] = {
        {"large", 533, 400, 533, 400},
        {"small", 64, 48, 64, 48},
        {"on its canvas", 120, 90, 60, 45},
        {"none", 64, 48, 0, 0},
    };
    const auto paint = [&](const State& s)
    {
        doc.m_nPreviewWidth = s.previewW;
        doc.m_nPreviewHeight = s.previewH;
        doc.m_OutputImage.Free();
        if (s.outputW)
            FillPreviewQuadrants(doc.m_OutputImage, s.outputW, s.outputH);
        return Paint();
    };
    const std::vector<gf::Pixels> forward = PaintEachBothWays(states, paint);
    // 533 x 400 at (139, 16); the small output at the same corner, background past it.
    EXPECT_EQ(forward[0].At(139 + 400, 16 + 300), kPreviewQuadrants[3]);
    EXPECT_EQ(forward[1].At(139 + 40, 16 + 30), kPreviewQuadrants[3]);
    EXPECT_EQ(forward[1].At(139 + 400, 16 + 300), CGlowFurnaceView::kBackground);
    EXPECT_EQ(forward[3].At(139 + 40, 16 + 30), CGlowFurnaceView::kBackground);
    doc.m_bLargePreview = 0;
    view->SetLargePreview(0);
}
} // namespace

// CaptionPlace centres a text of the given width in the bar, then shifts it into the room. In a
// 200 px bar a 40 px text centres at 80 to 120. A room ending at 110 moves it to 70 to 110, and a
// room starting at 95 moves it to 95 to 135.
TEST(PreviewCaption, StaysCentredWhereItCanAndWithinTheRoomTheOtherTextsLeave)
{
    struct Case
    {
        const char* what;
        int width;
        RECT room;
        RECT placed;
    } cases[] = {
        {"room enough: centred in the bar", 40, {0, 0, 200, 14}, {80, 0, 120, 14}},
        {"the time at the right: moved left", 40, {0, 0, 110, 14}, {70, 0, 110, 14}},
        {"a time at the left: moved right", 40, {95, 0, 200, 14}, {95, 0, 135, 14}},
        {"exactly the room", 40, {30, 0, 70, 14}, {30, 0, 70, 14}},
        {"wider than the room: not placed", 41, {30, 0, 70, 14}, {0, 0, 0, 0}},
    };
    const RECT bar{0, 0, 200, 14};
    for (const Case& c : cases)
    {
        // Only the left and right edges are compared. A text 1 px wider than its room gets an
        // empty rectangle.
        const RECT r = CGlowFurnaceView::CaptionPlace(c.width, bar, c.room);
        EXPECT_EQ(r.left, c.placed.left) << c.what;
        EXPECT_EQ(r.right, c.placed.right) << c.what;
    }
}

TEST_F(PreviewView, InANarrowViewTheMonitorTitleKeepsClearOfTheObjectsTime)
{
    // The width the preview has when the frame is 669 wide.
    view->MoveWindow(0, 0, 230, H);
    WithMainImage(400, 300);
    const int id = doc.m_Flow.AddNodeAt(NODE_RESIZE, 100, 100, nullptr);
    CGraphNode* node = doc.m_Flow.FindNode(id);
    ASSERT_NE(node, nullptr);
    doc.m_Flow.m_nSelectedID = id;
    node->m_nTimeMs = 8888;
    node->m_clrBox = RGB(0, 0, 0);
    // The time alone, with an empty title, then with a title far wider than the bar.
    node->m_strName = u"";
    const gf::Pixels alone = Paint();
    node->m_strName = u"A Title Far Wider Than The Narrow Monitor Half";
    const gf::Pixels both = Paint();
    // With a black box colour, the caption's ink is told apart as the pixels whose red exceeds
    // 0x80.
    auto ink = [](COLORREF c) { return GetRValue(c) > 0x80; };
    int timeEnd = -1;
    // timeEnd becomes the last column with ink in the time-only paint, searched across the left
    // half's 103 px.
    for (int x = 0; x < 230 / 2 - 12; ++x)
        for (int y = 0; y < 12; ++y)
            if (ink(alone.At(x, y)))
                timeEnd = x;
    ASSERT_GT(timeEnd, 10) << "the time is drawn at the bar's left";
    // With the long title, every column up to one past the time must match the time-only paint.
    // The title therefore neither overwrites the time nor touches it.
    for (int x = 0; x <= timeEnd + 1; ++x)
        for (int y = 0; y < 12; ++y)
            ASSERT_EQ(both.At(x, y), alone.At(x, y)) << "the title runs into the time at " << x << "," << y;
    int titleInk = 0;
    // Ink past that gap shows the title drawn shortened beside the time.
    for (int x = timeEnd + 2; x < 230 / 2 - 12; ++x)
        for (int y = 0; y < 12; ++y)
            titleInk += ink(both.At(x, y));
    EXPECT_GT(titleInk, 10) << "the title is shown, shortened, beside the time";
}
