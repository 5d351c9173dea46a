// The views' printing through the program's commands: Print (the dialog, Print
// to File), Print Direct, Print Preview and Print Setup, the pages read back from
// the PDF with poppler and held against what the views draw on the screen.
#include "tests/app/AppFixture.h"

#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "imaging/ISImageEx.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Print.h"
#include "platform/ui/PrintPreview.h"
#include "tests/support/HalvesPicture.h"
#include "tests/support/PdfPage.h"
#include "tests/support/ProgramLoop.h"
#include "views/GlowFurnaceView.h"
#include "views/ImageConnectionView.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <atomic>
#include <fstream>
#include <functional>

namespace
{
// The program's loop: keys go through the windows' pre-translation (the frame's accelerators).
void Pump()
{
    gf::testing::PumpProgramLoop();
}

// Answers the next modal dialog from inside its loop: notes its title, lets `fill`
// set its controls, then presses Enter (or Esc when `cancel`). Until a dialog is up
// it queues itself again behind what opens it.
class DialogAnswer : public CWnd
{
public:
    DialogAnswer(std::function<void(HWND)> fill, bool cancel)
        : m_fill(std::move(fill)), m_cancel(cancel), m_before(::GetActiveWindow())
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
        PostMessage(WM_APP);
    }
    std::u16string title;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        const HWND dialog = ::GetActiveWindow();
        if (dialog == m_before && ++m_waits < 100)
        {
            PostMessage(WM_APP);
            return 0;
        }
        char16_t text[128] = {};
        ::GetWindowText(dialog, text, 127);
        title = text;
        if (m_fill)
            m_fill(dialog);
        gf::testing::PressKey(m_cancel ? VK_ESCAPE : VK_RETURN);
        return 0;
    }

private:
    std::function<void(HWND)> m_fill;
    bool m_cancel;
    HWND m_before;
    int m_waits = 0;
};

class PrintCommandTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        gf::print::SessionChoice() = gf::print::Choice{};
    }
    void TearDown() override
    {
        if (m_hooked)
            SetMessageBoxHook(std::move(m_oldHook));
        if (CPrintPreviewWnd* preview = CPrintPreviewWnd::Current())
            preview->Close();
        gf::print::SessionChoice() = gf::print::Choice{};
        AppFixture::TearDown();
    }
    // Starts the program and catches its message boxes.
    void StartProgram()
    {
        Start();
        Drain();
        m_oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            boxes.push_back(text.GetString());
            return IDOK;
        });
        m_hooked = true;
    }
    CImageConnectionView* Workspace() const { return Frame()->WorkspaceViews().front(); }
    CGlowFurnaceView* Preview() const
    {
        for (CView* v : Doc()->GetViews())
            if (auto* p = dynamic_cast<CGlowFurnaceView*>(v))
                return p;
        return nullptr;
    }
    // A 64 x 48 photo of one blue as the main image, the flow run and settled.
    void LoadPlainPhoto()
    {
        const std::string photo = dir.Path() + "/photo.png";
        CISImageEx image;
        ASSERT_EQ(image.Create(64, 48, 24), 0);
        image.FillColor(RGB(90, 140, 200));
        ASSERT_EQ(image.Save(CString::FromUtf8(photo), IMAGEFILE_PNG), 0);
        ASSERT_TRUE(Doc()->LoadMainImage(CString::FromUtf8(photo), 0));
        Doc()->m_Flow.Stop();
        SettleRuns();
    }
    // A photo of a red left half and a blue right half as the main image, run and settled.
    void LoadHalvesPhoto()
    {
        const std::string photo = dir.Path() + "/halves.png";
        WriteHalves(CString::FromUtf8(photo), 160, 100, false, IMAGEFILE_PNG);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(Doc()->LoadMainImage(CString::FromUtf8(photo), 0));
        Doc()->m_Flow.Stop();
        SettleRuns();
    }
    // The first page of a printed file at the resolution that makes the printable width of
    // a file's page (the whole A4 sheet, 210 mm) `width` pixels.
    static PdfPage ReadAtViewWidth(const std::string& pdf, int width)
    {
        return PdfPage::Read(pdf, width * 25.4 / 210.0);
    }
    void PrintToFileNext()
    {
        gf::print::SessionChoice().toFile = true;
        gf::print::SessionChoice().fileName = (dir / "direct.pdf").GetString();
    }
    // With GF_PRINT_SHOTS naming a folder, a printed file is copied there to be looked at.
    static void KeepForLooking(const std::string& pdf, const char* name)
    {
        if (const char* folder = std::getenv("GF_PRINT_SHOTS"))
        {
            std::error_code ec;
            std::filesystem::copy_file(pdf, std::string(folder) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing, ec);
        }
    }
    static bool Same(const PdfPage::Rgb& a, COLORREF b, int tolerance = 12)
    {
        return std::abs(a.r - GetRValue(b)) <= tolerance && std::abs(a.g - GetGValue(b)) <= tolerance &&
               std::abs(a.b - GetBValue(b)) <= tolerance;
    }

    // No printing system here: the tests never reach one of the machine's.
    EnvVar cups{"CUPS_SERVER", dir.Path() + "/no-cups.sock"};
    std::vector<std::u16string> boxes;

private:
    MessageBoxHook m_oldHook;
    bool m_hooked = false;
};
} // namespace

TEST_F(PrintCommandTest, PrintToFileFromTheWorkspaceHoldsItsBoxesAndWires)
{
    if (!PdfPage::ToolPresent())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    StartProgram();
    CGraphMaster& flow = Doc()->m_Flow;
    CGraphNode* main = flow.FindNode(1);
    CGraphNode* output = flow.FindNode(2);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(output, nullptr);
    CImageConnectionView* view = Workspace();
    // The user works in the workspace: it becomes the active view, the one the frame's Print reaches.
    ::SetFocus(view->GetSafeHwnd());
    Drain();
    ASSERT_EQ(Frame()->GetActiveView(), view);
    const gf::Pixels screen = gf::testing::WindowPixels(view->GetSafeHwnd());
    ASSERT_GT(screen.width, 0);

    const std::string pdf = dir.Utf8("workspace.pdf");
    DialogAnswer answer(
        [&](HWND dialog) {
            // No printing system: the pages can only go to a file.
            EXPECT_EQ(::IsDlgButtonChecked(dialog, CPrintDialog::IDC_TO_FILE), BST_CHECKED);
            EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(dialog, CPrintDialog::IDC_PRINTER)));
            char16_t note[256] = {};
            ::GetDlgItemText(dialog, CPrintDialog::IDC_PRINTER_NOTE, note, 255);
            EXPECT_NE(std::u16string(note).find(u"only Print to File"), std::u16string::npos);
            ::SetDlgItemText(dialog, CPrintDialog::IDC_FILE_NAME, gf::Utf8ToUtf16(pdf).c_str());
        },
        false);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    Drain();
    EXPECT_EQ(answer.title, u"Print");
    EXPECT_TRUE(boxes.empty());
    ASSERT_TRUE(std::filesystem::exists(pdf));
    EXPECT_EQ(gf::print::SessionChoice().fileName, gf::Utf8ToUtf16(pdf));

    KeepForLooking(pdf, "workspace-page.pdf");
    // The workspace is drawn three printer dots to a screen pixel at 300 dpi, or fewer where
    // that would run it off the printable area (a file's: the whole A4 sheet, 2480 x 3508
    // dots). Read back at 300 dpi divided by that factor, a pixel of the page is a pixel of
    // the view, over the whole view.
    const double scale = std::min({3.0, 2480.0 / screen.width, 3508.0 / screen.height});
    const PdfPage page = PdfPage::Read(pdf, 300.0 / scale, 0, 0, screen.width, screen.height);
    ASSERT_GT(page.width, 0);
    ASSERT_GT(page.height, screen.height / 2);
    EXPECT_GE(page.width, screen.width - 1) << "the view runs off the page";
    const int sx = view->GetScrollX(), sy = view->GetScrollY();
    const COLORREF background = RGB(0x66, 0x6B, 0x79);
    for (CGraphNode* node : {main, output})
    {
        // The box's fill inside its left edge, halfway down.
        const int x = node->m_nX - sx + 3, y = node->m_nY - sy + node->m_nHeight / 2;
        ASSERT_TRUE(x >= 0 && x < page.width && y >= 0 && y < page.height) << node->m_nID;
        const COLORREF drawn = screen.At(x, y);
        EXPECT_FALSE(Same(PdfPage::Rgb{GetRValue(drawn), GetGValue(drawn), GetBValue(drawn)}, background, 6));
        EXPECT_TRUE(Same(page.At(x, y), drawn)) << "box of object " << node->m_nID;
    }
    // The wire from the Main Image to the Output crosses the column between them.
    const int column = (main->m_nX + main->m_nWidth + output->m_nX) / 2 - sx;
    int wires = 0;
    for (int y = 0; y < screen.height - 13; ++y)
    {
        const COLORREF drawn = screen.At(column, y);
        if (Same(PdfPage::Rgb{GetRValue(drawn), GetGValue(drawn), GetBValue(drawn)}, background, 10))
            continue;
        ++wires;
        EXPECT_TRUE(Same(page.At(column, y), drawn, 40)) << "wire at row " << y;
    }
    EXPECT_GT(wires, 0);
    // Far from every object the page holds the workspace's background; below the view's
    // picture the paper is white.
    EXPECT_TRUE(Same(page.At(page.width - 30, std::min(page.height, screen.height) - 30), background));
    const PdfPage bottom = PdfPage::Read(pdf, 100, 0, 1000, 100, 100);
    ASSERT_GT(bottom.width, 0);
    EXPECT_TRUE(bottom.Near(50, 50, {255, 255, 255}));
}

TEST_F(PrintCommandTest, PrintDirectFromThePreviewViewFitsItsHalvesToThePrintableWidth)
{
    if (!PdfPage::ToolPresent())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    StartProgram();
    LoadHalvesPhoto();
    if (HasFatalFailure())
        return;
    CGlowFurnaceView* view = Preview();
    ASSERT_NE(view, nullptr);
    const gf::Pixels screen = gf::testing::WindowPixels(view->GetSafeHwnd());
    const int w = screen.width, h = screen.height;
    ASSERT_GT(w, 100);

    PrintToFileNext();
    // Straight to the view: no dialog, the session's choice.
    view->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    Drain();
    EXPECT_TRUE(boxes.empty());
    const std::string pdf = dir.Utf8("direct.pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    KeepForLooking(pdf, "preview-view-page.pdf");

    // Read back with the printable width (a file's: the whole A4 sheet) as wide as the view,
    // the page shows the view pixel for pixel where it holds the view scaled to that width.
    const PdfPage page = ReadAtViewWidth(pdf, w);
    ASSERT_NEAR(page.width, w, 1);
    ASSERT_GT(page.height, h + 20);
    const COLORREF dark = RGB(16, 16, 16), red = RGB(255, 0, 0), blue = RGB(0, 0, 255);
    const COLORREF divider = RGB(0x4A, 0x4E, 0x5B);
    // Both halves as the screen shows them: each the photo's red and blue halves, the divider
    // between the view's halves, the dark ground at the left edge.
    auto isRed = [&](COLORREF c) { return Same(PdfPage::Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}, red, 4); };
    auto isBlue = [&](COLORREF c) { return Same(PdfPage::Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}, blue, 4); };
    int reds = 0, blues = 0;
    for (int x = 0; x < w; ++x)
    {
        reds += isRed(screen.At(x, h / 2));
        blues += isBlue(screen.At(x, h / 2));
    }
    ASSERT_GT(reds, w / 8) << "the photo is not in the view";
    ASSERT_GT(blues, w / 8);
    EXPECT_EQ(screen.At(2, h / 2), dark);
    EXPECT_TRUE(Same(page.At(2, h / 2), dark, 4));
    EXPECT_TRUE(Same(page.At(w / 2 - 6, h / 2), divider, 6));
    // Where the screen is flat round a point (off the edges, which the scaling softens), the
    // page has the screen's colour: over the whole width, down to the view's bottom rows.
    int compared = 0, photo = 0;
    for (int gy = 1; gy < 12; ++gy)
        for (int gx = 1; gx < 24; ++gx)
        {
            const int x = (w - 3) * gx / 23, y = (h - 3) * gy / 11;
            const COLORREF c = screen.At(x, y);
            bool flat = true;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx)
                    flat = flat && x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h &&
                           screen.At(x + dx, y + dy) == c;
            if (!flat)
                continue;
            ++compared;
            photo += isRed(c) || isBlue(c);
            EXPECT_TRUE(Same(page.At(x, y), c, 6)) << x << "," << y;
        }
    EXPECT_GT(compared, 150);
    EXPECT_GT(photo, 30);
    // The aspect is kept: the picture ends where the view's height, scaled alike, ends, and
    // the paper below is white.
    for (int x : {10, w / 2, w - 10})
    {
        EXPECT_FALSE(page.Near(x, h - 4, {255, 255, 255})) << x;
        EXPECT_TRUE(page.Near(x, h + 4, {255, 255, 255})) << x;
    }
}

TEST_F(PrintCommandTest, CtrlPOpensThePrintDialogFromBothViews)
{
    StartProgram();
    Doc()->SetTitle(u"holiday.flow");
    for (CWnd* view : {static_cast<CWnd*>(Workspace()), static_cast<CWnd*>(Preview())})
    {
        ::SetFocus(view->GetSafeHwnd());
        gf::testing::KeyDown(VK_CONTROL);
        gf::testing::PressKey('P');
        gf::testing::KeyUp(VK_CONTROL);
        // Queued after the keys: it answers the dialog they open.
        std::u16string proposed;
        DialogAnswer answer(
            [&](HWND dialog)
            {
                char16_t text[512] = {};
                ::GetWindowText(::GetDlgItem(dialog, CPrintDialog::IDC_FILE_NAME), text, 511);
                proposed = text;
            },
            true);
        Pump();
        EXPECT_EQ(answer.title, u"Print");
        // The file proposed is named after the document without its own extension.
        EXPECT_EQ(std::filesystem::path(gf::Utf16ToUtf8(proposed)).filename(), "holiday.pdf");
    }
    // Cancelled: nothing written, nothing said.
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(gf::Utf16ToUtf8(gf::print::SessionChoice().fileName)));
}

TEST_F(PrintCommandTest, CtrlPPrintsTheViewLastClicked)
{
    if (!PdfPage::ToolPresent())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    StartProgram();
    LoadPlainPhoto();
    if (HasFatalFailure())
        return;
    CGlowFurnaceView* preview = Preview();
    ASSERT_NE(preview, nullptr);
    const gf::Pixels screen = gf::testing::WindowPixels(preview->GetSafeHwnd());
    const int w = screen.width, h = screen.height;
    ASSERT_GT(w, 100);
    const COLORREF dark = RGB(16, 16, 16), photoColour = RGB(90, 140, 200), workspace = RGB(0x66, 0x6B, 0x79);

    // Clicks in each view in turn, each followed by Ctrl+P and the dialog's Print to File.
    struct Case
    {
        CWnd* view;
        const char* file;
    };
    for (const Case c : {Case{preview, "clicked-preview.pdf"}, Case{Workspace(), "clicked-workspace.pdf"},
                         Case{preview, "clicked-preview-again.pdf"}})
    {
        SCOPED_TRACE(c.file);
        const std::string pdf = dir.Utf8(c.file);
        RECT client;
        c.view->GetClientRect(&client);
        gf::testing::ResetInput();
        gf::testing::Click(c.view->GetSafeHwnd(), POINT{client.right / 2, client.bottom / 2});
        Pump();
        EXPECT_EQ(Frame()->GetActiveView(), c.view);
        gf::testing::KeyDown(VK_CONTROL);
        gf::testing::PressKey('P');
        gf::testing::KeyUp(VK_CONTROL);
        DialogAnswer answer(
            [&](HWND dialog) {
                ::CheckDlgButton(dialog, CPrintDialog::IDC_TO_FILE, BST_CHECKED);
                ::SetDlgItemText(dialog, CPrintDialog::IDC_FILE_NAME, gf::Utf8ToUtf16(pdf).c_str());
            },
            false);
        Pump();
        EXPECT_EQ(answer.title, u"Print");
        ASSERT_TRUE(std::filesystem::exists(pdf));
        KeepForLooking(pdf, c.file);
        // The preview view fills the printable width: read back that width as wide as the
        // view, its dark ground at the left edge and the photo in the right half. The
        // workspace is its background there.
        const PdfPage page = ReadAtViewWidth(pdf, w);
        ASSERT_GT(page.height, h);
        if (c.view == preview)
        {
            EXPECT_TRUE(Same(page.At(2, h / 2), dark, 4));
            EXPECT_TRUE(Same(page.At(w * 3 / 4, h / 2), photoColour, 6));
        }
        else
        {
            EXPECT_TRUE(Same(page.At(2, h / 2), workspace));
            EXPECT_FALSE(Same(page.At(w * 3 / 4, h / 2), photoColour, 6));
        }
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PrintCommandTest, PrintDirectWithoutAPrinterSaysSoOnce)
{
    StartProgram();
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    Drain();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"No printing system"), std::u16string::npos);
    // A file that cannot be written is one message too.
    boxes.clear();
    gf::print::SessionChoice().toFile = true;
    gf::print::SessionChoice().fileName = (dir / "no/such/folder/out.pdf").GetString();
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    Drain();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(u"could not be written"), std::u16string::npos);
}

TEST_F(PrintCommandTest, PrintSetupChoiceIsKeptForTheSession)
{
    if (!PdfPage::ToolPresent())
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    StartProgram();
    DialogAnswer answer(
        [](HWND dialog) {
            // Setup leaves out where the pages go.
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, CPrintDialog::IDC_TO_FILE)));
            EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(dialog, CPrintDialog::IDC_COPIES)));
            ::SendMessage(::GetDlgItem(dialog, CPrintDialog::IDC_PAPER), CB_SETCURSEL, 1, 0); // Letter
            ::CheckDlgButton(dialog, CPrintDialog::IDC_PORTRAIT, BST_UNCHECKED);
            ::CheckDlgButton(dialog, CPrintDialog::IDC_LANDSCAPE, BST_CHECKED);
        },
        false);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_SETUP);
    Drain();
    EXPECT_EQ(answer.title, u"Print Setup");
    EXPECT_EQ(gf::print::SessionChoice().paper, 1);
    EXPECT_TRUE(gf::print::SessionChoice().landscape);

    // The next print dialog starts from it; a print direct uses it.
    DialogAnswer again(
        [](HWND dialog) {
            EXPECT_EQ(::SendMessage(::GetDlgItem(dialog, CPrintDialog::IDC_PAPER), CB_GETCURSEL, 0, 0), 1);
            EXPECT_EQ(::IsDlgButtonChecked(dialog, CPrintDialog::IDC_LANDSCAPE), BST_CHECKED);
        },
        true);
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT);
    Drain();
    EXPECT_EQ(again.title, u"Print");
    PrintToFileNext();
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_DIRECT);
    Drain();
    const PdfPage page = PdfPage::Read(dir.Utf8("direct.pdf"), 72);
    EXPECT_NEAR(page.width, 792, 1); // Letter, landscape
    EXPECT_NEAR(page.height, 612, 1);
}

TEST_F(PrintCommandTest, PrintPreviewOpensZoomsPrintsAndCloses)
{
    StartProgram();
    // Of the workspace, the view last clicked.
    gf::testing::Click(Workspace()->GetSafeHwnd(), POINT{400, 300});
    Pump();
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    Drain();
    CPrintPreviewWnd* preview = CPrintPreviewWnd::Current();
    ASSERT_NE(preview, nullptr);
    // Over the whole of the frame's client area, on top.
    RECT frameClient, previewRect;
    Frame()->GetClientRect(&frameClient);
    preview->GetClientRect(&previewRect);
    EXPECT_EQ(previewRect.right, frameClient.right);
    EXPECT_EQ(previewRect.bottom, frameClient.bottom);
    EXPECT_EQ(::GetParent(preview->GetSafeHwnd()), Frame()->GetSafeHwnd());
    EXPECT_EQ(::GetFocus(), preview->GetSafeHwnd());

    // The sheet, upright A4, fits the area; the workspace is drawn from its top-left
    // corner over the sheet's width, and the paper below it is white.
    const CRect sheet = preview->SheetRect();
    EXPECT_NEAR(double(sheet.Height()) / sheet.Width(), 297.0 / 210.0, 0.02);
    EXPECT_LE(sheet.bottom, previewRect.bottom);
    gf::Pixels px = gf::testing::WindowPixels(preview->GetSafeHwnd());
    const COLORREF workspace = px.At(sheet.left + 5, sheet.top + 5);
    EXPECT_NEAR(GetRValue(workspace), 0x66, 12);
    EXPECT_NEAR(GetBValue(workspace), 0x79, 12);
    EXPECT_EQ(px.At(sheet.CenterPoint().x, sheet.bottom - 5), RGB(255, 255, 255));
    EXPECT_EQ(px.At(sheet.left - 20, sheet.CenterPoint().y), CPrintPreviewWnd::kBackground);

    // Zoom In twice doubles the sheet each time and then stops; Zoom Out comes back.
    const HWND zoomIn = ::GetDlgItem(preview->GetSafeHwnd(), CPrintPreviewWnd::IDC_PREVIEW_ZOOM_IN);
    const HWND zoomOut = ::GetDlgItem(preview->GetSafeHwnd(), CPrintPreviewWnd::IDC_PREVIEW_ZOOM_OUT);
    EXPECT_FALSE(::IsWindowEnabled(zoomOut));
    for (int zoom = 1; zoom <= 2; ++zoom)
    {
        gf::testing::Click(zoomIn, POINT{10, 10});
        Drain();
        EXPECT_EQ(preview->GetZoom(), zoom);
        EXPECT_NEAR(preview->SheetRect().Width(), sheet.Width() << zoom, 2);
    }
    EXPECT_FALSE(::IsWindowEnabled(zoomIn));
    gf::testing::Click(zoomOut, POINT{10, 10});
    Drain();
    EXPECT_EQ(preview->GetZoom(), 1);

    // Esc closes it.
    ::SetFocus(preview->GetSafeHwnd());
    gf::testing::PressKey(VK_ESCAPE);
    Pump();
    EXPECT_EQ(CPrintPreviewWnd::Current(), nullptr);

    // Print in the preview closes it and asks the print dialog.
    Frame()->SendMessage(WM_COMMAND, ID_FILE_PRINT_PREVIEW);
    Drain();
    preview = CPrintPreviewWnd::Current();
    ASSERT_NE(preview, nullptr);
    DialogAnswer answer(nullptr, true);
    gf::testing::Click(::GetDlgItem(preview->GetSafeHwnd(), CPrintPreviewWnd::IDC_PREVIEW_PRINT), POINT{10, 10});
    Drain();
    EXPECT_EQ(CPrintPreviewWnd::Current(), nullptr);
    EXPECT_EQ(answer.title, u"Print");
}

namespace
{
// Reads the frame's status bar when its message comes, which is only while the thread
// runs its messages, and lets the job being sent go on.
class JobReleaser : public CWnd
{
public:
    JobReleaser(CFrameWnd* frame, std::atomic<bool>& release) : m_frame(frame), m_release(release)
    {
        CreateEx(0, nullptr, nullptr, WS_POPUP, CRect(0, 0, 1, 1), nullptr, 0);
    }
    std::u16string status;
    bool frameThere = false;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_APP)
            return CWnd::WindowProc(message, wParam, lParam);
        frameThere = ::IsWindow(m_frame->GetSafeHwnd()) != FALSE;
        char16_t text[128] = {};
        if (HWND bar = ::GetDlgItem(m_frame->GetSafeHwnd(), AFX_IDW_STATUS_BAR))
            ::GetWindowText(bar, text, 127);
        status = text;
        m_release = true;
        m_release.notify_all();
        return 0;
    }

private:
    CFrameWnd* m_frame;
    std::atomic<bool>& m_release;
};
} // namespace

TEST_F(PrintCommandTest, QuittingWhileAJobIsSentWaitsForItSayingSoAndTheJobsFileGoes)
{
    StartProgram();
    std::atomic<bool> release{false};
    std::atomic<bool> sent{false};
    gf::print::SetJobSubmitter(
        [&](const std::u16string&, const std::string&, const std::u16string&, int, const char*, bool)
        {
            release.wait(false);
            sent = true;
            return std::u16string();
        });
    const std::string pdf = dir.Utf8("job.pdf");
    std::ofstream(pdf) << "%PDF-1.4\n";
    gf::print::Choice choice;
    choice.printer = u"desk";
    gf::print::SendToPrinter(choice, pdf, u"Flow");
    JobReleaser releaser(Frame(), release);
    releaser.PostMessage(WM_APP);
    const HWND frame = Frame()->GetSafeHwnd();

    ::SendMessage(frame, WM_CLOSE, 0, 0);
    EXPECT_TRUE(sent.load()) << "the job was finished before the program went";
    EXPECT_TRUE(releaser.frameThere) << "the window waited with the job";
    EXPECT_EQ(releaser.status, u"Waiting for the print job to be sent to the printer...");
    EXPECT_FALSE(::IsWindow(frame)) << "then the program closed";
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(boxes.empty());
    // Without the wait the job is still under way here: it is let go before the next test.
    release = true;
    release.notify_all();
    gf::print::WaitForJobs();
    gf::print::SetJobSubmitter(nullptr);
    releaser.DestroyWindow();
    Drain();
}
