// The effect player's full-size runs: the result buffer at the caller's size and
// layout, Abort, a run that gives no image, closing while the run goes on, and
// the document's "Test VFBOX" around the player.
#include "DocumentWindowsScope.h"
#include "FurnacePlayerFixture.h"
#include "ShownControl.h"

#include "resources/CommandIds.h"
#include "resources/DialogItems.h"
#include "tests/support/InsideLoop.h"
#include "tests/support/FileContents.h"

using namespace playertest;

namespace
{
using gf::testing::InsideLoop;

// A document whose player is answered by the test: the result buffer is filled
// as a finished effect would fill it.
class PlayerDoc : public CGlowFurnaceDoc
{
public:
    // The hook returns this value to the document; only IDOK also fills the result buffer, so with
    // any other answer the buffer keeps what the caller put in it.
    INT_PTR answer = IDOK;
    // Counts every call of the player hook, whatever the answer.
    int shown = 0;
    // The width and layout flag of the last call's source; source32 starts at -1 so that "never
    // called" differs from both 0 and 1.
    int sourceWidth = 0, source32 = -1;

private:
    // The scope is handed a function that sets runEffectPlayer on the dialogs it gives; as a
    // member it is made and ended with this document, and the lambdas reach the fields above
    // through this.
    gf::testing::DocumentWindowsScope m_windows{
        [this](DocumentDialogs& dialogs)
        {
            // The source bits and height are not used; only the width and the 32-bit flag are
            // recorded.
            dialogs.runEffectPlayer = [this](const BYTE*, int width, int, int is32, BYTE* result,
                                             int resultWidth, int resultHeight) -> INT_PTR
            {
                ++shown;
                sourceWidth = width;
                source32 = is32;
                if (answer == IDOK)
                    for (int i = 0; i < resultWidth * resultHeight; ++i)
                    {
                        BYTE* p = result + static_cast<size_t>(i) * 4;
                        // Every pixel gets bytes 200, 100, 50, 255; read back from the written
                        // JPEG as R, G, B they come out as 50, 100, 200, so the buffer holds blue
                        // first.
                        p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
                    }
                return answer;
            };
        }};
};

// Returns the `bytes` values of pixel `index` in a packed buffer: index 2 with 3 bytes reads
// bits[6], bits[7] and bits[8].
std::vector<int> PixelAt(const BYTE* bits, size_t index, int bytes)
{
    std::vector<int> v;
    for (int i = 0; i < bytes; ++i)
        v.push_back(bits[index * bytes + i]);
    return v;
}
} // namespace

TEST_F(PlayerTest, ProcessFillsTheResultBufferAtItsSizeAndEndsWithOk)
{
    WriteEffect(LibraryFile("half.vfbox"), u"Half", {kHalfType});
    WriteProfileString(u"Settings", u"Lastvfbox", CString::FromUtf8(LibraryFile("half.vfbox")));
    // The caller's 4000 x 3000 image in both layouts.
    const int w = 4000, h = 3000;
    const struct
    {
        int is32;
        int bytes;
        std::vector<int> expected;
    } layouts[] = {{1, 4, {30, 200, 10, 255}}, {0, 3, {10, 200, 30}}};
    for (const auto& layout : layouts)
    {
        // Every source byte is 77 and the result starts at 0, so a pixel the run never wrote would
        // show zeros.
        std::vector<BYTE> pixels(static_cast<size_t>(w) * h * layout.bytes, 77);
        std::vector<BYTE> result(pixels.size(), 0);
        CFurnacePlayer modal;
        modal.SetSourceImage(pixels.data(), w, h, layout.is32);
        modal.SetResultBuffer(result.data(), w, h);
        // The counter is shared by all runs of the object, so it is reset for each layout.
        HalfObject::runs = 0;
        InsideLoop press(
            [&]
            {
                // The first preview runs to its end: "Process" would stop it otherwise.
                Tick(100);
                flowtest::WaitForRun(*modal.m_pFlow);
                // One second past the preview, so "Process" is not within 300 ms of the last run,
                // which would start nothing.
                Tick(1000);
                ::SendMessage(::GetActiveWindow(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            });
        EXPECT_EQ(modal.DoModal(), IDOK) << layout.is32;
        EXPECT_EQ(modal.m_nFullRuns, 1);
        // The effect stored under Lastvfbox is reopened when the dialog opens, and Tick(100) lets
        // its first preview fall due.
        EXPECT_EQ(modal.m_nPreviewRuns, 1) << "the first preview of the reopened effect";
        EXPECT_EQ(HalfObject::runs.load(), 2) << "the preview and the full-size run";
        // 4000 x 3000 gives last = 11,999,999; the first, middle (5,999,999) and last pixels are
        // checked.
        const size_t last = static_cast<size_t>(w) * h - 1;
        for (size_t index : {size_t{0}, last / 2, last})
            EXPECT_EQ(PixelAt(result.data(), index, layout.bytes), layout.expected)
                << layout.is32 << " " << index;
        EXPECT_EQ(modal.GetSafeHwnd(), nullptr);
        // After DoModal returns, both the window and its flow are gone.
        EXPECT_EQ(modal.m_pFlow, nullptr) << "the flow went with the window";
        Tick(1000);
    }
}

TEST_F(PlayerTest, AbortStopsTheFullRunAndGivesTheControlsBack)
{
    WriteEffect(LibraryFile("hold.vfbox"), u"Hold", {kHoldType});
    Open();
    ASSERT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("hold.vfbox"))), 1);
    // Starts the full run; the hold object keeps it going until it is aborted.
    Click(IDOK);
    ASSERT_EQ(player->m_nFullRuns, 1);
    EXPECT_TRUE(Visible(IDC_PLAYER_ABORT));
    EXPECT_FALSE(Enabled(IDOK));
    EXPECT_FALSE(Enabled(IDCANCEL));
    EXPECT_FALSE(Enabled(IDC_PLAYER_IMPORT));
    EXPECT_FALSE(player->m_pPanel->IsWindowEnabled());
    EXPECT_FALSE(::IsWindowEnabled(listWindow));
    // Waits until the hold object is inside its run, so that the progress and Abort checks below
    // see a run that is still going.
    WaitUntilHeld();
    EXPECT_GT(Progress(), 0) << "the run reports its progress";
    EXPECT_EQ(player->m_wndPreview.m_nProcessingId, -1) << "the object mark lasts one repaint";
    gf::testing::RunUntilIdle();
    EXPECT_EQ(ShownAsItPaints(player->GetItem(IDC_PLAYER_ABORT)), "") << "Abort while the run goes";

    // Clicked where it shows.
    HWND abort = player->GetItem(IDC_PLAYER_ABORT);
    RECT r;
    ::GetClientRect(abort, &r);
    // A real mouse click at the centre of the client rectangle, not a command message.
    gf::testing::Click(abort, POINT{r.right / 2, r.bottom / 2});
    gf::testing::RunUntilIdle();
    // The flow's thread handle is cleared once the stopped run has ended.
    EXPECT_FALSE(player->m_pFlow->m_hThread.load());
    EXPECT_TRUE(HoldObject::aborted.load());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(Visible(IDC_PLAYER_ABORT));
    // The button's caption is "Abort" again, ready for the next run.
    EXPECT_EQ(Utf8(player->GetItemText(IDC_PLAYER_ABORT)), "Abort");
    EXPECT_TRUE(::IsWindowEnabled(listWindow));
    EXPECT_EQ(Progress(), 0);
    EXPECT_TRUE(::IsWindowVisible(player->GetSafeHwnd())) << "the dialog stays";
    // The preview asked for after the stop comes within the window of the full run's start: it follows later.
    EXPECT_EQ(player->m_nPreviewRuns, 0);
    // 300 ms is the debounce: after it the owed preview starts.
    Tick(300);
    EXPECT_EQ(player->m_nPreviewRuns, 1);
    WaitForRun();
}

TEST_F(PlayerTest, AFullRunWithoutAnImageSaysSoAndGivesTheControlsBack)
{
    // This effect's full run ends without an image, which is the case the message below reports.
    WriteEffect(LibraryFile("blind.vfbox"), u"Blind", {kHalfType}, false, false);
    Open();
    ASSERT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("blind.vfbox"))), 1);
    // Cleared so that only the messages of the run itself are compared.
    messages.clear();
    Click(IDOK);
    ASSERT_EQ(player->m_nFullRuns, 1);
    WaitForRun();
    EXPECT_EQ(messages, std::vector<std::string>{"Furnace Player\nThe effect gave no image."});
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_FALSE(Visible(IDC_PLAYER_ABORT));
    EXPECT_TRUE(::IsWindowVisible(player->GetSafeHwnd()));
}

TEST_F(PlayerTest, ClosingThePlayerDuringAFullRunEndsCleanly)
{
    WriteEffect(LibraryFile("hold.vfbox"), u"Hold", {kHoldType});
    // false closes the window and keeps the C++ object; true deletes the object while its window
    // is still open.
    for (const bool deleteObject : {false, true})
    {
        HoldObject::aborted = false;
        ::ResetEvent(HoldObject::inside);
        Open();
        ASSERT_EQ(player->LoadEffect(CString::FromUtf8(LibraryFile("hold.vfbox"))), 1);
        Click(IDOK);
        ASSERT_EQ(player->m_nFullRuns, 1);
        WaitUntilHeld();
        // Kept before the object can go, so that the window can still be checked after reset().
        const HWND window = player->GetSafeHwnd();
        if (deleteObject)
            player.reset();
        else
        {
            player->DestroyWindow();
            EXPECT_EQ(player->m_pFlow, nullptr);
            // DestroyWindow alone releases the flow and the panel.
            EXPECT_EQ(player->m_pPanel, nullptr);
        }
        // Both ways of closing abort the held run before they return.
        EXPECT_TRUE(HoldObject::aborted.load()) << deleteObject;
        EXPECT_FALSE(::IsWindow(window));
        gf::testing::RunUntilIdle();
        player.reset();
        Tick(1000);
    }
}

TEST_F(PlayerTest, TestVfboxWritesAFreshJpegAndHasTheDesktopOpenIt)
{
    PlayerDoc testDoc;
    testDoc.SetFrame(&frame);
    testDoc.SetShell(&shell);
    testDoc.OnNewDocument();
    testDoc.m_MainImage.Create(30, 20);
    testDoc.m_MainImage.Fill(RGB(1, 2, 3), 255);

    // The hook answers Cancel: the player is shown once, but no JPEG is written and nothing is
    // started.
    testDoc.answer = IDCANCEL;
    testDoc.OnTestVfbox();
    EXPECT_EQ(testDoc.shown, 1);
    EXPECT_TRUE(started.empty());
    EXPECT_TRUE(std::filesystem::is_empty(dir.Utf8("tmp")));

    testDoc.answer = IDOK;
    testDoc.OnTestVfbox();
    // Two OK answers in a row must give two different temporary files.
    testDoc.OnTestVfbox();
    EXPECT_EQ(testDoc.sourceWidth, 30);
    // The main image reaches the player as 32-bit.
    EXPECT_EQ(testDoc.source32, 1);
    ASSERT_EQ(testDoc.m_TempFiles.GetSize(), 2);
    EXPECT_NE(testDoc.m_TempFiles[0], testDoc.m_TempFiles[1]) << "a new name each time";
    ASSERT_EQ(started.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        const std::string path = Utf8(testDoc.m_TempFiles[i]);
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(dir.Utf8("tmp")));
        EXPECT_EQ(std::filesystem::path(path).extension(), ".jpg");
        // The shell fake records each start as the command followed by the path in brackets.
        EXPECT_EQ(started[static_cast<size_t>(i)], "xdg-open [" + path + "]");
        CISImageEx written;
        ASSERT_EQ(written.Load(testDoc.m_TempFiles[i], IMAGEFILE_AUTO, 0), 0);
        EXPECT_EQ(written.m_nWidth, 30);
        EXPECT_EQ(written.m_nBpp, 24);
        // Row 10, column 15 of a 30-wide 24-bit image: (10 * 30 + 15) * 3 = 945.
        const BYTE* p = written.GetBits() + (10 * 30 + 15) * 3; // R, G, B
        // Within 3 of the hook's 50, 100, 200, because JPEG compression changes values slightly.
        EXPECT_NEAR(p[0], 50, 3);
        EXPECT_NEAR(p[1], 100, 3);
        EXPECT_NEAR(p[2], 200, 3);
    }
}

TEST_F(PlayerTest, TestVfboxRunsTheProgramsPlayerOverTheMainImage)
{
    WriteEffect(LibraryFile("half.vfbox"), u"Half", {kHalfType});
    WriteProfileString(u"Settings", u"Lastvfbox", CString::FromUtf8(LibraryFile("half.vfbox")));
    gf::testing::DocumentWindowsScope windows;
    CGlowFurnaceDoc testDoc;
    testDoc.SetFrame(&frame);
    testDoc.SetShell(&shell);
    testDoc.OnNewDocument();
    testDoc.m_MainImage.Create(30, 20);
    testDoc.m_MainImage.Fill(RGB(1, 2, 3), 255);
    int width = 0, height = 0, is32 = -1;
    InsideLoop press(
        [&]
        {
            // The modal player is the active window while the loop runs.
            auto* shown = dynamic_cast<CFurnacePlayer*>(CWnd::FromHandlePermanent(::GetActiveWindow()));
            ASSERT_NE(shown, nullptr) << "the player is the modal window";
            width = shown->m_nSourceWidth, height = shown->m_nSourceHeight, is32 = shown->m_bSource32;
            Tick(100);
            // Its first preview runs to its end, then the clock passes the debounce before
            // "Process" is sent.
            flowtest::WaitForRun(*shown->m_pFlow);
            Tick(1000);
            ::SendMessage(shown->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        });
    testDoc.OnTestVfbox();
    EXPECT_EQ(width, 30);
    EXPECT_EQ(height, 20);
    EXPECT_EQ(is32, 1);
    ASSERT_EQ(testDoc.m_TempFiles.GetSize(), 1);
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0], "xdg-open [" + Utf8(testDoc.m_TempFiles[0]) + "]");
    CISImageEx written;
    ASSERT_EQ(written.Load(testDoc.m_TempFiles[0], IMAGEFILE_AUTO, 0), 0);
    EXPECT_EQ(written.m_nWidth, 30);
    // The Half effect's bytes 30, 200, 10 in the four-byte buffer are blue first, so they read
    // back here as R 10, G 200, B 30.
    const BYTE* p = written.GetBits() + (10 * 30 + 15) * 3; // R, G, B of the effect's picture
    EXPECT_NEAR(p[0], 10, 3);
    EXPECT_NEAR(p[1], 200, 3);
    EXPECT_NEAR(p[2], 30, 3);
    Tick(1000);
}

TEST_F(PlayerTest, TestVfboxNeedsAMainImageAndAnIdleFlow)
{
    ShownBusyWindow busy;
    const struct
    {
        bool image, busy;
        int enabled;
    } cases[] = {{false, false, 0}, {true, false, 1}, {true, true, 0}};
    for (const auto& c : cases)
    {
        if (c.image)
            doc.m_MainImage.Create(4, 4);
        else
            doc.m_MainImage.Free();
        // A long-process dialog set on the flow is what marks it as busy.
        doc.m_Flow.m_pLongProcessDlg = c.busy ? &busy : nullptr;
        SeenCmdUI ui;
        ui.m_nID = cmd::kTestVfbox;
        EXPECT_TRUE(ui.DoUpdate(&doc, TRUE));
        EXPECT_EQ(ui.enabled, c.enabled) << c.image << c.busy;
    }
    // Cleared so the fixture's document is not left pointing at the local busy window.
    doc.m_Flow.m_pLongProcessDlg = nullptr;
}
