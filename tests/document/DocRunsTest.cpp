// Preview and full-size runs: the preview input cut from the main image, when
// a run starts, the worker's notifications, split view, the monitor and Pause.
#include "DocFakes.h"
#include "DocumentWindowsScope.h"
#include "ShownControl.h"
#include "document/dialogs/BatchProcessDlg.h"
#include "document/dialogs/FinalExport.h"
#include "platform/base/ImageMemory.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"

#include "../flow/FlowTestObjects.h"

#include "platform/base/Time.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/ui/Testing.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <thread>

using namespace doctest;

namespace
{
// A processing object that counts its calls and the thread of the last one, and
// can be held inside its processing until released or aborted. Once inside, and
// again when let go, it reads the picture it watches, as a worker that reads the
// document's main image would: under ThreadSanitizer a change of that picture not
// ordered after the run's end is reported.
class RunProbe : public CGraphNode
{
public:
    RunProbe() : CGraphNode(u"Probe", u"", u"probe") {}
    ~RunProbe() override { CloseHandle(entered); }
    // Each call counts itself, records its thread, sets inside and signals entered before anything
    // else, so a waiter sees the worker has arrived. It then reads the watched picture, waits
    // while hold is set and aborted is not, and reads again. Only after that does it write an
    // output: a copy of the input with the first byte of each pixel inverted.
    int Process(CQuickBitmap* input) override
    {
        ++calls;
        thread = std::this_thread::get_id();
        inside = true;
        SetEvent(entered);
        unsigned sum = Look();
        // The count is loaded before the flags are tested, so a flag change landing between the
        // test and the wait bumps changes and wait(now) returns at once; no wake-up is lost.
        // aborted is only ever set by OnAbort, so a test that holds the probe clears it first or
        // the loop ends at once.
        for (unsigned now = changes.load(); hold.load() && !aborted.load(); now = changes.load())
            changes.wait(now);
        sum += Look();
        seen = sum;
        inside = false;
        // With no valid input the probe still counts and signals, but it leaves m_bmpOutput
        // untouched and returns 0.
        if (!input || !input->IsValid())
            return 0;
        m_bmpOutput.CopyFrom(input);
        BYTE* p = m_bmpOutput.GetBits();
        // Steps four bytes per pixel over width times height, so the output is taken as 32-bit.
        // Byte 0 is blue in the B, G, R, A order FillCoordinates uses: a blue of 5 becomes 250.
        for (int i = 0; i < m_bmpOutput.GetWidth() * m_bmpOutput.GetHeight(); ++i, p += 4)
            p[0] = static_cast<BYTE>(255 - p[0]);
        return 1;
    }
    // The callback runs before aborted is set, so it still sees the probe held inside Process; the
    // abort tests read the picture's width there.
    void OnAbort() override
    {
        if (onAbort)
            onAbort();
        aborted = true;
    }
    unsigned Look() const
    {
        // Reads the first byte and the width of the watched picture, or returns 0 when nothing is
        // watched or the picture is invalid.
        return watched && watched->IsValid() ? watched->GetBits()[0] + static_cast<unsigned>(watched->GetWidth())
                                             : 0;
    }

    std::atomic<int> calls{0};
    // Counts every change of hold and aborted (declared before them).
    std::atomic<unsigned> changes{0};
    std::atomic<bool> inside{false};
    // Setting either flag wakes the wait loop in Process through changes.
    flowtest::WakingFlag hold{changes}, aborted{changes};
    // Set (auto-reset) each time Process is entered.
    HANDLE entered = CreateEvent(nullptr, FALSE, FALSE, nullptr);
    std::thread::id thread;
    // Not owned; the tests point it at the document's main image or at the flow's main image.
    const CQuickBitmap* watched = nullptr;
    std::function<void()> onAbort;
    // The sum of the two Look reads taken in Process.
    unsigned seen = 0;
};

// Main image pixel (x, y from the top): B = x, G = y, R = 100 + x, A = 200.
void FillCoordinates(CQuickBitmap& image, int w, int h)
{
    // Rows are stored bottom-up, so row y from the top sits at stored row h - 1 - y. For a 40 by
    // 30 image, the top-left pixel starts at byte (29 * 40 + 0) * 4 = 4640. The casts to BYTE
    // wrap, so on a 240-wide image R = 100 + x wraps for x above 155.
    image.Create(w, h);
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            BYTE* p = image.GetBits() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            p[0] = static_cast<BYTE>(x);
            p[1] = static_cast<BYTE>(y);
            p[2] = static_cast<BYTE>(100 + x);
            p[3] = 200;
        }
    }
}

// Uses the same bottom-up addressing as FillCoordinates at four bytes a pixel, so (x, y) counts
// from the top-left corner.
const BYTE* RunPixelFromTop(const CQuickBitmap& image, int x, int y)
{
    return image.GetBits() + (static_cast<size_t>(image.GetHeight() - 1 - y) * image.GetWidth() + x) * 4;
}

// Records the export notifications in order as strings, so a test can check the last one or that
// none came.
struct RecordingExport : CFinalExport
{
    std::vector<std::string> calls;
    void OnProcessProgress(CGraphMaster*, int percent, int) override
    {
        calls.push_back("progress " + std::to_string(percent));
    }
    void OnProcessFinished() override { calls.push_back("finished"); }
    void OnProcessAborted() override { calls.push_back("aborted"); }
};

// Records the batch dialog's notifications the same way as RecordingExport.
struct RecordingBatch : CBatchProcessDlg
{
    std::vector<std::string> calls;
    void OnBatchProgress(CGraphMaster*, int percent, int) override
    {
        calls.push_back("progress " + std::to_string(percent));
    }
    void OnBatchFileFinished() override { calls.push_back("finished"); }
    void OnBatchAborted() override { calls.push_back("aborted"); }
};

class DocRuns : public DocTest
{
protected:
    // Builds the flow Main Image, probe, Output: the probe takes the main image node as input and
    // Output is rewired to read the probe. Notifications go through forwarder, so each test can
    // read them as notes.
    DocRuns()
    {
        frame.notifyWindow = &forwarder;
        gf::testing::ClearBeeps();
        FillCoordinates(doc.m_MainImage, 40, 30);
        probe = flowtest::Add(doc.m_Flow, new RunProbe, doc.m_Flow.m_nMainImageID);
        doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_nInput1 = probe->m_nID;
    }
    // The hold is released first so a probe still waiting can return; Stop then ends any run while
    // the document still exists.
    ~DocRuns() override
    {
        probe->hold = false;
        doc.m_Flow.Stop();
    }

    // Waits, handling the worker's messages, until the probe is inside its processing.
    void WaitUntilInside()
    {
        // Pumping the worker's messages first and checking again avoids a wait when the probe
        // entered meanwhile. MsgWaitForMultipleObjects wakes on the entered event or on any queued
        // input, so posted notifications keep being handled. A stale signal left in the auto-reset
        // event only costs one extra turn.
        while (!probe->inside.load())
        {
            gf::testing::RunUntilIdle();
            if (probe->inside.load())
                break;
            MsgWaitForMultipleObjects(1, &probe->entered, FALSE, INFINITE, QS_ALLINPUT);
        }
    }
    // Waits, handling the worker's messages, until the run has ended.
    void WaitForRun() { flowtest::WaitForRun(doc.m_Flow); }
    // Keeps the preview pane's recorded calls that begin with prefix, in their order.
    std::vector<std::string> PreviewCalls(const char* prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& c : preview.calls)
        {
            if (c.starts_with(prefix))
                found.push_back(c);
        }
        return found;
    }

    // While useClock lives, time moves only through clock.Advance, so debounce gaps and run
    // durations are exact; clock is declared first because useClock refers to it.
    gf::ManualClock clock;
    gf::ScopedClock useClock{clock};
    NotifyForwarder forwarder{doc};
    RunProbe* probe = nullptr;
};
} // namespace

// The region is 4 by 6 at zoom 1, but the input comes out 10 by 10.
TEST_F(DocRuns, ANarrowRegionAtTheRightEdgeIsWidenedWithTransparentBlack)
{
    doc.SetPreviewRegion(36, 2, 40, 8, 1.0);
    const CQuickBitmap& input = doc.m_OutputImage;
    ASSERT_EQ(input.GetWidth(), 10);
    ASSERT_EQ(input.GetHeight(), 10);
    EXPECT_EQ(doc.m_nPreviewWidth, 10);
    EXPECT_EQ(doc.m_nPreviewHeight, 10);
    for (int y = 0; y < 10; ++y)
    {
        for (int x = 0; x < 10; ++x)
        {
            SCOPED_TRACE(testing::Message() << "x " << x << ", y " << y);
            const BYTE* p = RunPixelFromTop(input, x, y);
            // Columns past the image's right edge are transparent black. The height grows with
            // real rows, so rows 8 to 11 of the image also appear at x < 4.
            if (x < 4)
            {
                // Main-image column 36 + x, row 2 + y from the top, B and R where they were.
                ASSERT_EQ(p[0], 36 + x);
                ASSERT_EQ(p[1], 2 + y);
                ASSERT_EQ(p[2], 136 + x);
                ASSERT_EQ(p[3], 200);
            }
            else
            {
                // OR-ing the four channels is 0 only when each one is 0.
                ASSERT_EQ(p[0] | p[1] | p[2] | p[3], 0);
            }
        }
    }
    // The visible fractions keep the region asked for (36 / 40 = 0.9, 2 / 30, 8 / 30), not the
    // widened input.
    EXPECT_DOUBLE_EQ(doc.m_dVisibleLeft, 36.0 / 40);
    EXPECT_DOUBLE_EQ(doc.m_dVisibleRight, 1.0);
    EXPECT_DOUBLE_EQ(doc.m_dVisibleTop, 2.0 / 30);
    EXPECT_DOUBLE_EQ(doc.m_dVisibleBottom, 8.0 / 30);
    EXPECT_TRUE(doc.m_bPreviewInputValid);
    const CQuickBitmap* flowInput = doc.m_Flow.GetMainImage();
    ASSERT_EQ(flowInput->GetWidth(), 10);
    EXPECT_EQ(std::memcmp(flowInput->GetBits(), input.GetBits(), 10 * 10 * 4), 0);
    EXPECT_TRUE(doc.m_Flow.IsChanged());
}

// Expected sizes: a region past every edge is clamped to 40 by 30. Zoom 0.5 halves it to 20 by 15.
// A region wholly outside the image still yields 10 by 10. Zoom 0.25 gives 10 by 7, since 30 *
// 0.25 = 7.5 is cut to 7.
TEST_F(DocRuns, TheRegionIsClampedToTheImageAndScaledByTheZoom)
{
    struct Case
    {
        int left, top, right, bottom;
        double zoom;
        int w, h;
    };
    for (const Case& c : {Case{-5, -5, 100, 100, 1.0, 40, 30}, Case{0, 0, 40, 30, 0.5, 20, 15},
                          Case{50, 40, 60, 50, 1.0, 10, 10}, Case{0, 0, 40, 30, 0.25, 10, 7}})
    {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " zoom " << c.zoom);
        doc.SetPreviewRegion(c.left, c.top, c.right, c.bottom, c.zoom);
        EXPECT_EQ(doc.m_OutputImage.GetWidth(), c.w);
        EXPECT_EQ(doc.m_OutputImage.GetHeight(), c.h);
        EXPECT_EQ(doc.m_dZoom, c.zoom);
    }
    // Reads the last case's input, the one resampled at zoom 0.25.
    EXPECT_EQ(RunPixelFromTop(doc.m_OutputImage, 0, 0)[3], 200) << "the alpha is resampled with the colour";

    // A document with no main image gets no input and leaves the preview input invalid.
    CGlowFurnaceDoc empty;
    empty.SetPreviewRegion(0, 0, 10, 10, 1.0);
    EXPECT_FALSE(empty.m_bPreviewInputValid);
    EXPECT_FALSE(empty.m_OutputImage.IsValid());
}

// The input is what cutting the region into a top-down R, G, B, A buffer and
// resampling that gives, whatever way the document gets there.
TEST_F(DocRuns, TheScaledInputEqualsTheFlippedAndExchangedRegionResampled)
{
    // The expected input is built independently: rows read top-down out of the bottom-up image, B
    // and R exchanged into R, G, B, A, then resized by the image library. The comparison needs
    // exact bytes.
    const int w = 97, h = 61;
    std::vector<BYTE> noise(static_cast<size_t>(w) * h * 4);
    std::mt19937 rng(5);
    for (BYTE& b : noise)
        b = static_cast<BYTE>(rng());
    doc.m_MainImage.SetFromBGRA(noise.data(), w, h);
    struct Case
    {
        int left, top, right, bottom;
        double zoom;
    };
    for (const Case& c : {Case{3, 5, 90, 58, 0.37}, Case{0, 0, 97, 61, 0.25}, Case{10, 20, 60, 61, 1.0},
                          Case{1, 2, 96, 60, 1.7}})
    {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
        const int rw = c.right - c.left, rh = c.bottom - c.top;
        std::vector<BYTE> region(static_cast<size_t>(rw) * rh * 4);
        for (int y = 0; y < rh; ++y)
        {
            for (int x = 0; x < rw; ++x)
            {
                const BYTE* s = RunPixelFromTop(doc.m_MainImage, c.left + x, c.top + y);
                BYTE* d = &region[(static_cast<size_t>(y) * rw + x) * 4];
                d[0] = s[2], d[1] = s[1], d[2] = s[0], d[3] = s[3];
            }
        }
        // Sizes are truncated: case one's 87 by 53 region at zoom 0.37 gives 32.19 and 19.61, so
        // 32 by 19. At zoom 1.7, 95 by 58 gives 161 by 98. Zoom 1 copies the region unchanged.
        const int sw = c.zoom == 1.0 ? rw : static_cast<int>(rw * c.zoom);
        const int sh = c.zoom == 1.0 ? rh : static_cast<int>(rh * c.zoom);
        std::vector<BYTE> scaled(static_cast<size_t>(sw) * sh * 4);
        if (c.zoom == 1.0)
            scaled = region;
        else
            ASSERT_TRUE(_is5_ResizeImage(region.data(), rw, rh, rw * 4, scaled.data(), sw, sh, sw * 4, 4, 0, 0));
        CQuickBitmap expected;
        // SetFromRGBA turns the R, G, B, A buffer back into the bitmap's own layout so bytes
        // compare one to one.
        expected.SetFromRGBA(scaled.data(), sw, sh);

        doc.SetPreviewRegion(c.left, c.top, c.right, c.bottom, c.zoom);
        ASSERT_EQ(doc.m_OutputImage.GetWidth(), sw);
        ASSERT_EQ(doc.m_OutputImage.GetHeight(), sh);
        size_t differ = 0;
        for (size_t i = 0; i < scaled.size(); ++i)
            differ += doc.m_OutputImage.GetBits()[i] != expected.GetBits()[i];
        EXPECT_EQ(differ, 0u);
    }
}

TEST_F(DocRuns, APreviewRunFinishesIntoTheOutputImageAndThePanes)
{
    // With the probe selected, its output and parameters are what the end of the run refreshes.
    doc.m_Flow.m_nSelectedID = probe->m_nID;
    probe->hold = true;
    doc.SetPreviewRegionAndProcess(0, 0, 40, 30, 1.0);
    ASSERT_TRUE(doc.m_Flow.m_hThread.load()) << "the run started";
    // The clock moves only while the probe is held inside, so the recorded duration is exactly the
    // 1234 added.
    WaitUntilInside();
    clock.Advance(1234);
    // Clearing here leaves only the calls made when the run ends.
    frame.calls.clear();
    probe->hold = false;
    WaitForRun();

    EXPECT_EQ(doc.m_nRunDuration, 1234);
    EXPECT_EQ(forwarder.notes.back(), "finished");
    EXPECT_EQ(probe->calls.load(), 1);
    EXPECT_NE(probe->thread, std::this_thread::get_id());
    const auto progress = PreviewCalls("SetProgress");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), "SetProgress 0");
    EXPECT_EQ(preview.calls.back(), "HideProgress");
    // Three objects: Main Image, the probe and Output.
    EXPECT_EQ(frame.status, CString(u"Objects: 3, Groups: 0"));
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "Histogram " + std::to_string(probe->m_nID)),
              frame.calls.end());
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(),
                        "ShowObjectParameters " + std::to_string(probe->m_nID) + ",1"),
              frame.calls.end());
    EXPECT_EQ(doc.m_MonitorImage.GetWidth(), 40) << "the monitor shows the selected object";
    // The output (the probe's inverted blue, alpha 200) over the checkerboard, alpha kept.
    const BYTE* p = RunPixelFromTop(doc.m_OutputImage, 5, 3);
    // Alpha 200 over the checkerboard mixes in the cells, so blue and red differ from the probe's
    // raw 250 and 105.
    EXPECT_NE(p[0], 255 - 5);
    EXPECT_NE(p[2], 105);
    EXPECT_EQ(p[3], 200);
}

TEST_F(DocRuns, RequestsWithinTheDebounceAndDuringAStartRunNothing)
{
    doc.SetPreviewRegionAndProcess(0, 0, 40, 30, 1.0);
    WaitForRun();
    ASSERT_EQ(probe->calls.load(), 1);
    const size_t notes = forwarder.notes.size();

    // Made with no clock advance since the last request, this falls within the debounce and is
    // refused.
    doc.ProcessPreview();
    WaitForRun();
    EXPECT_EQ(probe->calls.load(), 1) << "ReadyForRun refused: no run";
    EXPECT_EQ(forwarder.notes.size(), notes);

    clock.Advance(300);
    // Holding the run lock while asking makes the start guard refuse the request, even though 300
    // ms have passed.
    doc.m_Flow.LockRun();
    doc.ProcessPreview();
    doc.m_Flow.UnlockRun();
    WaitForRun();
    EXPECT_EQ(probe->calls.load(), 1) << "the start guard was set";

    clock.Advance(300);
    doc.ProcessPreview();
    WaitForRun();
    EXPECT_EQ(probe->calls.load(), 2);

    // Once the input is invalidated, a request runs nothing until SetPreviewRegion cuts a new one.
    doc.InvalidatePreviewInput();
    clock.Advance(300);
    doc.ProcessPreview();
    WaitForRun();
    EXPECT_EQ(probe->calls.load(), 2) << "no run until the next region";
}

TEST_F(DocRuns, ADroppedRequestRunsOnceTheQuietTimeAfterItHasPassed)
{
    doc.SetPreviewRegionAndProcess(0, 0, 40, 30, 1.0);
    WaitForRun();
    ASSERT_EQ(probe->calls.load(), 1);
    // The timer is asked for with the debounce interval as its delay.
    const std::string retry = "StartRefreshTimer " + std::to_string(CGraphMaster::kRunDebounceMs);
    const struct
    {
        const char* what;
        std::function<void()> drop;
    } cases[] = {
        {"just after the end of a run", [&] { doc.ProcessPreview(); }},
        {"while a run was starting",
         [&] {
             doc.m_Flow.LockRun();
             doc.ProcessPreview();
             doc.m_Flow.UnlockRun();
         }},
        {"twice, each too soon after the one before",
         [&] {
             doc.ProcessPreview();
             clock.Advance(CGraphMaster::kRunDebounceMs - 1);
             doc.ProcessPreview();
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A run that has just ended.
        clock.Advance(1000);
        doc.ProcessPreview();
        WaitForRun();
        const int runs = probe->calls.load();
        ASSERT_FALSE(doc.IsPreviewOwed());
        workspace.calls.clear();

        // 100 ms after a run is still within the debounce, as the first case's drop shows.
        clock.Advance(100);
        c.drop();
        WaitForRun();
        EXPECT_EQ(probe->calls.load(), runs) << "dropped: nothing runs now";
        EXPECT_TRUE(doc.IsPreviewOwed());
        ASSERT_FALSE(workspace.calls.empty());
        EXPECT_EQ(workspace.calls.back(), retry) << "the workspace is asked to run it again";

        // The workspace's timer, when it fires, finds the request owed and makes it again.
        clock.Advance(CGraphMaster::kRunDebounceMs);
        doc.ProcessPreview();
        WaitForRun();
        EXPECT_EQ(probe->calls.load(), runs + 1) << "the owed request ran";
        EXPECT_FALSE(doc.IsPreviewOwed());
    }
}

TEST_F(DocRuns, ARequestDroppedWhileALongRunIsBusyRunsWhenThatRunEnds)
{
    // The Restore guard puts the maker back when the test leaves, even through a failed ASSERT.
    SetLongProcessDlgMaker([]() -> ILongProcessDlg* { return new ShownBusyWindow; });
    struct Restore
    {
        ~Restore() { SetLongProcessDlgMaker(nullptr); }
    } restore;
    probe->SetLongProcess();
    probe->hold = true;
    doc.SetPreviewRegionAndProcess(0, 0, 40, 30, 1.0);
    WaitUntilInside();
    ASSERT_TRUE(doc.m_Flow.IsLongProcessBusy());
    workspace.calls.clear();

    // Too soon after the request that started the run: dropped before the busy check.
    clock.Advance(100);
    // The request is dropped and marked pending on the busy run, not owed. That is why no timer is
    // started now.
    doc.ProcessPreview();
    EXPECT_EQ(doc.m_Flow.m_bRunPending.load(), 1) << "the request waits for the busy run";
    EXPECT_FALSE(doc.IsPreviewOwed());
    EXPECT_TRUE(workspace.calls.empty()) << "no timer while the run is busy";

    probe->hold = false;
    WaitForRun();
    // The pending request makes the run's end start the refresh timer, with no delay argument, and
    // mark the flow changed.
    EXPECT_EQ(workspace.calls, std::vector<std::string>{"StartRefreshTimer"}) << "the run's end starts it";
    EXPECT_TRUE(doc.m_Flow.IsChanged());
    // Cleared before the fixture's destructor stops the flow.
    doc.m_Flow.m_bRunPending = 0;
}

TEST_F(DocRuns, PauseProcessesOnlyTheSelectedObjectAtOnce)
{
    doc.SetPreviewRegion(0, 0, 40, 30, 1.0);
    doc.OnPause();
    ASSERT_TRUE(doc.m_Flow.IsPaused());
    EXPECT_EQ(probe->calls.load(), 0) << "turning Pause on runs nothing";
    // While paused, a request with the Main Image or Output selected starts no worker and never
    // reaches the probe.
    for (int id : {doc.m_Flow.m_nMainImageID, doc.m_Flow.m_nOutputID})
    {
        doc.m_Flow.m_nSelectedID = id;
        clock.Advance(1000);
        doc.ProcessPreview();
        EXPECT_FALSE(doc.m_Flow.m_hThread.load());
        EXPECT_EQ(probe->calls.load(), 0);
    }
    doc.m_Flow.m_nSelectedID = probe->m_nID;
    frame.calls.clear();
    // With the probe selected, Pause processes it at once, synchronously on this thread. No
    // notification goes through the forwarder.
    doc.ProcessPreview();
    EXPECT_FALSE(doc.m_Flow.m_hThread.load()) << "no worker while paused";
    EXPECT_EQ(probe->calls.load(), 1);
    EXPECT_EQ(probe->thread, std::this_thread::get_id()) << "processed at once on this thread";
    EXPECT_TRUE(forwarder.notes.empty());
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "Histogram " + std::to_string(probe->m_nID)),
              frame.calls.end())
        << "the monitor was refreshed";

    clock.Advance(1000);
    // 1000 ms later, turning Pause off starts a normal run on the worker.
    doc.OnPause();
    EXPECT_FALSE(doc.m_Flow.IsPaused());
    WaitForRun();
    EXPECT_EQ(probe->calls.load(), 2) << "turning Pause off runs the preview";
    EXPECT_EQ(forwarder.notes.back(), "finished");
}

TEST_F(DocRuns, AnAbortedRunLeavesTheLastOutput)
{
    doc.SetPreviewRegionAndProcess(0, 0, 40, 30, 1.0);
    WaitForRun();
    // Keeps the 40 by 30 output of the finished run to compare after the abort.
    const std::vector<BYTE> before(doc.m_OutputImage.GetBits(), doc.m_OutputImage.GetBits() + 40 * 30 * 4);
    probe->hold = true;
    probe->aborted = false;
    clock.Advance(300);
    doc.ProcessPreview();
    WaitUntilInside();
    // The notes are read right after Stop, with no wait, so Stop must have ended the run and
    // delivered the abort by then.
    doc.m_Flow.Stop();
    EXPECT_EQ(forwarder.notes.back(), "aborted");
    ASSERT_EQ(doc.m_OutputImage.GetWidth(), 40);
    EXPECT_EQ(std::memcmp(doc.m_OutputImage.GetBits(), before.data(), before.size()), 0);
}

TEST_F(DocRuns, ALoadDuringARunStopsTheRunBeforeTheImageChanges)
{
    // A 64 by 48 picture, so the load visibly changes the main image from 40 wide.
    const CString path = dir / "next.png";
    {
        CISImageEx picture;
        ASSERT_EQ(picture.Create(64, 48, 24), 0);
        picture.FillColor(RGB(1, 2, 3));
        ASSERT_EQ(picture.Save(path, IMAGEFILE_PNG), 0);
    }
    int widthAtAbort = 0;
    probe->watched = &doc.m_MainImage;
    // OnAbort is called while the probe is still held, so this records the width the worker could
    // still read.
    probe->onAbort = [&] { widthAtAbort = doc.m_MainImage.GetWidth(); };
    probe->hold = true;
    doc.SetPreviewRegionAndProcess(0, 0, 40, 30, 1.0);
    WaitUntilInside();
    ASSERT_TRUE(doc.LoadMainImage(path, 0));
    EXPECT_FALSE(doc.m_Flow.m_hThread.load()) << "no worker after the load";
    EXPECT_TRUE(probe->aborted.load());
    EXPECT_EQ(widthAtAbort, 40) << "the run was stopped before the image changed";
    EXPECT_EQ(doc.m_MainImage.GetWidth(), 64);
    EXPECT_EQ(forwarder.notes.back(), "aborted");
}

TEST_F(DocRuns, ANewRegionDuringARunStopsTheRunBeforeItsInputChanges)
{
    probe->hold = true;
    // The probe watches the flow's own main image, the input that a new region replaces.
    probe->watched = doc.m_Flow.GetMainImage();
    doc.SetPreviewRegionAndProcess(0, 0, 40, 30, 1.0);
    WaitUntilInside();
    int widthAtAbort = 0;
    probe->onAbort = [&] { widthAtAbort = doc.m_Flow.GetMainImage()->GetWidth(); };
    // A 20 by 15 region at zoom 1 is what makes the flow's main image 20 wide once the run is
    // stopped.
    doc.SetPreviewRegion(0, 0, 20, 15, 1.0);
    EXPECT_TRUE(probe->aborted.load());
    EXPECT_EQ(widthAtAbort, 40) << "stopped before the Main Image object's output changed";
    EXPECT_FALSE(doc.m_Flow.m_hThread.load());
    EXPECT_EQ(doc.m_Flow.GetMainImage()->GetWidth(), 20);
}

TEST_F(DocRuns, SplitViewShowsThePreviewInputOnTheLeftWithABlackDivider)
{
    // 801 columns and 3 rows: input is B 10, G 20, R 30, A 77; output is 40, 50, 60, alpha 255.
    std::vector<BYTE> input(801 * 3 * 4), output(801 * 3 * 4);
    for (size_t i = 0; i < input.size(); i += 4)
    {
        input[i] = 10, input[i + 1] = 20, input[i + 2] = 30, input[i + 3] = 77;
        output[i] = 40, output[i + 1] = 50, output[i + 2] = 60, output[i + 3] = 255;
    }
    doc.m_Flow.SetMainImage(input.data(), 801, 3);
    doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_bmpOutput.SetFromBGRA(output.data(), 801, 3);
    doc.m_bSplitView = 1;
    // With transparency off, the output's colour values are shown directly, so the split can be
    // compared by exact bytes.
    doc.m_bShowTransparency = 0;
    doc.OnProcessFinished();
    ASSERT_EQ(doc.m_OutputImage.GetWidth(), 801);
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 801; ++x)
        {
            SCOPED_TRACE(testing::Message() << "x " << x << ", y " << y);
            const BYTE* p = RunPixelFromTop(doc.m_OutputImage, x, y);
            // The weighted sums pack B, R and A into one number (G is left out), each byte below
            // 256. Columns 0 to 397 carry the input, 398 and 399 are black with the input's alpha
            // 77, and 400 onward the output.
            if (x < 398)
                ASSERT_EQ(p[0] + 256 * p[2] + 65536 * p[3], 10 + 256 * 30 + 65536 * 77);
            else if (x < 400)
                ASSERT_EQ(p[0] + 256 * p[1] + 256 * 256 * p[2] + 65536 * 256 * p[3], 65536 * 256 * 77)
                    << "black, alpha kept";
            else
                ASSERT_EQ(p[0] + 256 * p[2] + 65536 * p[3], 40 + 256 * 60 + 65536 * 255);
        }
    }
}

TEST_F(DocRuns, TransparentOutputIsShownOverTheCheckerboardOrRaw)
{
    // Every byte zero: colour and alpha both 0.
    std::vector<BYTE> output(16 * 16 * 4, 0); // transparent black
    doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_bmpOutput.SetFromBGRA(output.data(), 16, 16);
    doc.m_bShowTransparency = 1;
    doc.OnProcessFinished();
    // Cells of 8 pixels: column 0 and column 8 lie in neighbouring cells of the first row.
    const BYTE* cell = RunPixelFromTop(doc.m_OutputImage, 0, 0);
    const BYTE* next = RunPixelFromTop(doc.m_OutputImage, 8, 0);
    EXPECT_GE(cell[0], 200) << "light grey cells";
    EXPECT_EQ(cell[0], cell[2]);
    EXPECT_NE(cell[0], next[0]) << "cells of 8 pixels alternate";
    EXPECT_EQ(cell[3], 0);
    doc.m_bShowTransparency = 0;
    doc.OnProcessFinished();
    // With the checkerboard off, the transparent black shows as raw zeros.
    EXPECT_EQ(RunPixelFromTop(doc.m_OutputImage, 0, 0)[0], 0) << "the raw colour values";
}

TEST_F(DocRuns, ARunRequestedDuringASlowRunIsStartedByTheWorkspaceTimer)
{
    // Both pending flags are set by hand, as a request arriving during a run would leave them.
    doc.m_Flow.m_bRunPending = 1;
    doc.m_bCheckImagesPending = 1;
    doc.OnProcessFinished();
    EXPECT_TRUE(doc.m_Flow.IsChanged());
    EXPECT_NE(std::find(workspace.calls.begin(), workspace.calls.end(), "StartRefreshTimer"),
              workspace.calls.end());
    EXPECT_EQ(doc.m_bCheckImagesPending, 0);
    // Cleared before the fixture's destructor stops the flow.
    doc.m_Flow.m_bRunPending = 0;
}

TEST_F(DocRuns, FullSizeRunsReportToTheExportOrTheBatchDialog)
{
    RecordingExport exporter;
    doc.m_pFinalExportDlg = &exporter;
    // The zoom 0.5 preview of a 20 by 15 region would be 10 by 7, so a 40-wide Output after
    // RunFullSize shows the whole image was used.
    doc.SetPreviewRegionAndProcess(0, 0, 20, 15, 0.5);
    EXPECT_EQ(probe->calls.load(), 0) << "no preview while an export is open";
    doc.RunFullSize();
    WaitForRun();
    EXPECT_TRUE(doc.m_Flow.IsFinalRun());
    EXPECT_EQ(probe->calls.load(), 1);
    EXPECT_EQ(doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_bmpOutput.GetWidth(), 40) << "the whole image";
    ASSERT_FALSE(exporter.calls.empty());
    EXPECT_EQ(exporter.calls.back(), "finished");
    EXPECT_TRUE(PreviewCalls("SetProgress").empty()) << "the preview's progress strip stays as it was";
    doc.m_pFinalExportDlg = nullptr;

    // A 24 by 16 picture, so its width shows the batch run used the file rather than the
    // document's image.
    const CString path = dir / "batch.png";
    {
        CISImageEx picture;
        ASSERT_EQ(picture.Create(24, 16, 24), 0);
        ASSERT_EQ(picture.Save(path, IMAGEFILE_PNG), 0);
    }
    RecordingBatch batch;
    doc.m_pBatchDlg = &batch;
    frame.calls.clear();
    EXPECT_TRUE(doc.ProcessBatchFile(path));
    WaitForRun();
    EXPECT_EQ(batch.calls.back(), "finished");
    EXPECT_EQ(doc.m_Flow.FindNode(doc.m_Flow.m_nOutputID)->m_bmpOutput.GetWidth(), 24);
    EXPECT_EQ(std::count(frame.calls.begin(), frame.calls.end(), "RefreshMainImagePreview"), 0)
        << "a batch file is loaded quietly";

    batch.calls.clear();
    // A file that fails to load returns false and starts no run, so the batch dialog gets nothing.
    EXPECT_FALSE(doc.ProcessBatchFile(dir / "missing.png"));
    WaitForRun();
    EXPECT_TRUE(batch.calls.empty()) << "no run for a file that does not load";

    // aborted is cleared so the probe really holds; the batch dialog is still set, so the abort
    // goes to it.
    probe->aborted = false;
    probe->hold = true;
    doc.RunFullSize();
    WaitUntilInside();
    doc.m_Flow.Stop();
    EXPECT_EQ(batch.calls.back(), "aborted");
    doc.m_pBatchDlg = nullptr;
}

TEST_F(DocRuns, TheMonitorShowsTheLockedSelectedOrGroupObjectByItsMode)
{
    doc.SetPreviewRegion(0, 0, 40, 30, 1.0);
    // One pixel with B 10, G 20, R 60 and alpha 128, set straight on the probe's output.
    std::vector<BYTE> px = {10, 20, 60, 128};
    probe->m_bmpOutput.SetFromBGRA(px.data(), 1, 1);
    doc.m_bShowTransparency = 0;
    struct Case
    {
        int mode;
        BYTE b, g, r, a;
    };
    // Mode 0 shows the pixel as it is. Mode 2 expects grey 128, equal to the pixel's alpha, and
    // mode 1 expects grey 30, each opaque.
    for (const Case& c : {Case{0, 10, 20, 60, 128}, Case{2, 128, 128, 128, 255}, Case{1, 30, 30, 30, 255}})
    {
        SCOPED_TRACE(c.mode);
        probe->m_nMonitorMode = c.mode;
        doc.m_Flow.m_nSelectedID = probe->m_nID;
        doc.UpdateMonitorImage();
        ASSERT_TRUE(doc.m_MonitorImage.IsValid());
        const BYTE* p = doc.m_MonitorImage.GetBits();
        EXPECT_EQ(std::vector<BYTE>(p, p + 4), (std::vector<BYTE>{c.b, c.g, c.r, c.a}));
    }
    probe->m_nMonitorMode = 0;
    // A lock id takes precedence over the selection. Output has not been processed here, so the
    // monitor gets no pixels.
    doc.m_nMonitorLockId = doc.m_Flow.m_nOutputID;
    doc.UpdateMonitorImage();
    EXPECT_FALSE(doc.m_MonitorImage.IsValid()) << "the locked Output has no pixels yet";
    doc.m_nMonitorLockId = 0;

    // A dummy probe counts as never processed, so the monitor falls back to the flow's Main Image.
    probe->m_bDummy = 1;
    doc.UpdateMonitorImage();
    EXPECT_EQ(doc.m_MonitorImage.GetWidth(), doc.m_Flow.GetMainImage()->GetWidth())
        << "a never-processed object shows the Main Image";
    probe->m_bDummy = 0;
}

namespace
{
// The export as the user runs it: the "Save Final Image" dialog made modeless, started by
// its own timer, the run on the flow's worker with the probe inside it.
class ExportRuns : public DocRuns
{
protected:
    ExportRuns()
    {
        // The resources are installed so the dialog can be created from its template.
        gf::res::InstallResources();
        // A picture whose full-size blocks are large enough to be kept for reuse.
        FillCoordinates(doc.m_MainImage, 240, 160);
        // Zoom 0.25 of the 240 by 160 picture leaves every object's output at 60 by 40, the screen
        // scale the later test checks.
        doc.SetPreviewRegionAndProcess(0, 0, 240, 160, 0.25);
        WaitForRun();
    }
    void Open(CFinalExport& dialog, const CString& path)
    {
        // The path is set before Create so the dialog starts out with it.
        dialog.m_strPath = path;
        ASSERT_TRUE(dialog.Create(CFinalExport::IDD));
        dialog.ShowWindow(SW_SHOW);
        gf::testing::RunUntilIdle();
    }
    // The dialog's own timer starts the run; the probe holds it once inside.
    void StartHeld()
    {
        // aborted is cleared so the hold works; advancing 100 ms lets the dialog's timer start the
        // run, which is then caught inside the probe.
        probe->aborted = false;
        probe->hold = true;
        gf::testing::AdvanceClock(clock, 100);
        WaitUntilInside();
        gf::testing::RunUntilIdle();
    }
    // The export command's own run of the dialog (the test document records it otherwise);
    // true when the dialog's step was reached.
    void Export(const CString& path)
    {
        const int steps = shown;
        // The qualified call bypasses the fixture document's override of RunFinalExport. The
        // dialog step set by DocumentWindowsScope must bump shown exactly once.
        doc.CGlowFurnaceDoc::RunFinalExport(path);
        EXPECT_EQ(shown, steps + 1) << "the dialog was never shown";
    }
    int shown = 0;
    // A key pressed and released on the dialog, its messages taken as a modal loop takes them.
    static void PressInDialog(HWND dialog, UINT vk)
    {
        // IsDialogMessage handles Tab and Space as a modal dialog loop would, moving focus and
        // pressing the focused button.
        gf::testing::PressKey(vk);
        MSG msg;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!::IsDialogMessage(dialog, &msg))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        gf::testing::RunUntilIdle();
    }
    std::vector<std::string> OutputSizes()
    {
        std::vector<std::string> sizes;
        // One "WxH" entry per non-null node, in the flow's node order.
        for (CGraphNode* node : doc.m_Flow.m_Nodes)
            if (node)
                sizes.push_back(std::to_string(node->m_bmpOutput.GetWidth()) + "x" +
                                std::to_string(node->m_bmpOutput.GetHeight()));
        return sizes;
    }
};
} // namespace

// While the run goes, Abort is drawn over the dialog (Start and Close greyed beside it);
// a click on it, or Tab to it and Space, stops the worker and ends the run as aborted.
TEST_F(ExportRuns, AbortIsDrawnWhileTheRunGoesAndAClickOrItsKeyEndsTheRun)
{
    for (const bool byKeys : {false, true})
    {
        SCOPED_TRACE(byKeys ? "keys" : "click");
        const CString path = dir / (byKeys ? "keys.png" : "click.png");
        // The scope replaces the dialog's run with this step, which opens the dialog modelessly
        // and holds the run inside the probe.
        gf::testing::DocumentWindowsScope windows{gf::docdialogs::WindowSteps{.finalExport = [&](CFinalExport& d) {
            ++shown;
            ASSERT_NO_FATAL_FAILURE(Open(d, path));
            StartHeld();
            HWND abort = d.GetItem(IDC_FINAL_EXPORT_ABORT);
            ASSERT_TRUE(::IsWindowVisible(abort) && ::IsWindowEnabled(abort));
            EXPECT_EQ(ShownAsItPaints(abort), "") << "Abort while the run goes";
            EXPECT_FALSE(::IsWindowEnabled(d.GetItem(IDOK)));
            EXPECT_FALSE(::IsWindowEnabled(d.GetItem(IDCANCEL)));
            ASSERT_TRUE(doc.m_Flow.m_hThread.load()) << "the worker is inside the probe";
            if (byKeys)
            {
                // At most eight Tabs, so a layout where Abort never takes focus fails here instead
                // of looping forever.
                for (int tab = 0; tab < 8 && ::GetFocus() != abort; ++tab)
                    PressInDialog(d, VK_TAB);
                ASSERT_EQ(::GetFocus(), abort) << "Tab reaches Abort";
                PressInDialog(d, VK_SPACE);
            }
            else
            {
                RECT r;
                ::GetClientRect(abort, &r);
                // The click lands in the middle of Abort's client area.
                gf::testing::Click(abort, POINT{r.right / 2, r.bottom / 2});
            }
            gf::testing::RunUntilIdle();
            EXPECT_TRUE(probe->aborted.load());
            EXPECT_FALSE(doc.m_Flow.m_hThread.load()) << "the worker has ended";
            EXPECT_EQ(Utf8(d.GetStatus()), "Process Aborted");
            EXPECT_EQ(d.m_bAborted, 1);
            EXPECT_FALSE(::IsWindowVisible(abort)) << "hidden again after the run";
            EXPECT_EQ(Utf8(d.GetItemText(IDC_FINAL_EXPORT_DONE)), "Aborted");
            EXPECT_EQ(ShownAsItPaints(d.GetItem(IDC_FINAL_EXPORT_DONE)), "");
            EXPECT_TRUE(::IsWindowEnabled(d.GetItem(IDCANCEL)));
            d.DestroyWindow();
        }}};
        Export(path);
        // An aborted export writes no file.
        EXPECT_FALSE(std::filesystem::exists(path.ToUtf8()));
    }
}

// What the full-size run took goes with the export, written or aborted: every object holds
// its screen-scale picture again (the size the preview left), and no full-size block is
// kept for a reuse that will not come.
TEST_F(ExportRuns, TheFullSizeOutputsGoOnceTheExportEnds)
{
    const std::vector<std::string> screen = OutputSizes();
    // Each of the three objects holds the 60 by 40 picture the preview at zoom 0.25 left.
    ASSERT_EQ(screen, (std::vector<std::string>{"60x40", "60x40", "60x40"}));
    for (const bool aborted : {false, true})
    {
        SCOPED_TRACE(aborted ? "aborted" : "written");
        const CString path = dir / (aborted ? "aborted.png" : "written.png");
        std::vector<std::string> during;
        gf::testing::DocumentWindowsScope windows{gf::docdialogs::WindowSteps{.finalExport = [&](CFinalExport& d) {
            ++shown;
            ASSERT_NO_FATAL_FAILURE(Open(d, path));
            StartHeld();
            during = OutputSizes();
            if (aborted)
            {
                ::SendMessage(d, WM_COMMAND, IDC_FINAL_EXPORT_ABORT, 0);
                EXPECT_EQ(Utf8(d.GetStatus()), "Process Aborted");
            }
            else
            {
                probe->hold = false;
                WaitForRun();
                gf::testing::RunUntilIdle();
                // rfind with position 0 matches only at the start, so this checks that the status
                // begins with "Process Finished".
                EXPECT_EQ(Utf8(d.GetStatus()).rfind("Process Finished", 0), 0u) << Utf8(d.GetStatus());
                EXPECT_EQ(OutputSizes()[1], "240x160") << "the Output at full size";
            }
            d.DestroyWindow();
        }}};
        Export(path);
        EXPECT_EQ(std::filesystem::exists(path.ToUtf8()), !aborted) << path.ToUtf8();
        ASSERT_FALSE(during.empty());
        EXPECT_EQ(during[0], "240x160") << "the run had the whole picture";
        // Afterwards the screen-scale sizes are back, and nothing is kept for reuse, whether the
        // file was written or not.
        EXPECT_EQ(OutputSizes(), screen);
        EXPECT_EQ(gf::KeptImageBytes(), 0u);
        WaitForRun();
    }
}
