// The evaluation of a flow on its worker thread, and what the UI thread does
// around it.
#include "FlowTestObjects.h"
#include "flow/GraphGroup.h"
#include "flow/GraphPin.h"
#include "platform/base/Exceptions.h"
#include "platform/base/ImageMemory.h"
#include "platform/base/Time.h"
#include "platform/threads/WaitHub.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>

using namespace flowtest;

namespace
{
// 30 by 2 gives 60 pixels; the largest ramp byte is 3*59 = 177, so no channel wraps and inversion
// is exact.
constexpr int kW = 30, kH = 2;

// B, G, R of pixel i of the ramp main image, inverted.
void ExpectInvertedRamp(const CQuickBitmap& image)
{
    ASSERT_EQ(image.GetWidth(), kW);
    ASSERT_EQ(image.GetHeight(), kH);
    // Pixels are 4 bytes, blue first; after inversion the alpha must read 255.
    for (int i = 0; i < kW * kH; ++i)
    {
        const BYTE* p = image.GetBits() + i * 4;
        ASSERT_EQ(p[0], 255 - i);
        ASSERT_EQ(p[1], 255 - 2 * i);
        ASSERT_EQ(p[2], 255 - 3 * i);
        ASSERT_EQ(p[3], 255);
    }
}

// The ramp main image as it was.
void ExpectRamp(const CQuickBitmap& image)
{
    ASSERT_EQ(image.GetWidth(), kW);
    ASSERT_EQ(image.GetHeight(), kH);
    for (int i = 0; i < kW * kH; ++i)
    {
        const BYTE* p = image.GetBits() + i * 4;
        // Only colour is checked, since the alpha of the original ramp is not compared here.
        ASSERT_EQ(p[0], static_cast<BYTE>(i));
        ASSERT_EQ(p[1], static_cast<BYTE>(2 * i));
        ASSERT_EQ(p[2], static_cast<BYTE>(3 * i));
    }
}

class GraphRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetRampMainImage(flow, kW, kH);
        // Beeps are global, so they are cleared for the checks that expect none.
        gf::testing::ClearBeeps();
    }
    // Stopping in TearDown ends any run a failed assertion left, so no worker outlives its flow.
    void TearDown() override { flow.Stop(); }

    void RunPreview()
    {
        // The run starts on the worker thread; WaitForRun blocks until it has finished.
        flow.RunPreview(&wnd);
        WaitForRun(flow);
    }
    void RunFinal()
    {
        flow.RunFinal(&wnd);
        WaitForRun(flow);
    }
    CGraphNode* Output() { return flow.FindNode(flow.m_nOutputID); }

    NotifyWindow wnd;
    CGraphMaster flow;
};

TEST_F(GraphRun, PreviewRunReportsEachObjectAndFillsTheOutput)
{
    struct Case
    {
        const char* name;
        bool invertBeforeOutput;
        int outputVisits;
    };
    // In wiring order one pass does the work; with the Output first, it waits a pass.
    for (const Case& c : {Case{"wiring order", true, 1}, Case{"output first", false, 2}})
    {
        SCOPED_TRACE(c.name);
        CGraphMaster local;
        SetRampMainImage(local, kW, kH);
        auto* invert = Add(local, new CInvert, 1);
        CGraphNode* output = local.FindNode(2);
        output->m_nInput1 = invert->m_nID;
        if (c.invertBeforeOutput)
            std::swap(local.m_Nodes[1], local.m_Nodes[2]);

        NotifyWindow notify;
        bool placeholderSeen = false;
        notify.onNote = [&](const Note& n)
        {
            if (n.message == WM_PROCESS_PROGRESS && n.lParam == 0)
            {
                // Before the run the Output shows the checkerboard, alpha untouched.
                const BYTE* p = output->m_bmpOutput.GetBits();
                // The first progress note comes before any object is processed, when the Output
                // must show the 0x64/0x82 checkerboard with alpha 255.
                placeholderSeen = p && (p[0] == 0x64 || p[0] == 0x82) && p[3] == 255;
            }
        };
        local.RunPreview(&notify);
        WaitForRun(local);

        const std::vector<Note> expected = {{WM_PROCESS_PROGRESS, 0, 0},
                                            {WM_PROCESS_PROGRESS, 66, invert->m_nID},
                                            {WM_PROCESS_PROGRESS, 100, output->m_nID},
                                            {WM_COMMAND, PROCESSFINISHED, 0}};
        EXPECT_EQ(notify.notes, expected);
        EXPECT_TRUE(placeholderSeen);
        ExpectInvertedRamp(output->m_bmpOutput);
        EXPECT_EQ(output->m_nVisits, c.outputVisits);
        EXPECT_EQ(invert->m_nOrder, 0);
        EXPECT_EQ(output->m_nOrder, 1);
        EXPECT_EQ(invert->calls.load(), 1);
        EXPECT_FALSE(local.IsChanged());
        // A completed preview clears the changed flag and is not a final run.
        EXPECT_FALSE(local.IsFinalRun());
    }
}

TEST_F(GraphRun, PinsCarryTheImageWithoutAnOutputOfTheirOwn)
{
    // Colour model 2 on the main image must reach the pin's empty bitmap and the Output.
    flow.m_Nodes[0]->m_bmpOutput.m_nColorModel = 2;
    auto* pin = Add(flow, new CGraphPin, 1);
    auto* invert = Add(flow, new CInvert, pin->m_nID);
    Output()->m_nInput1 = invert->m_nID;
    RunPreview();
    ExpectInvertedRamp(Output()->m_bmpOutput);
    EXPECT_FALSE(pin->m_bmpOutput.IsValid());
    EXPECT_EQ(pin->m_bmpOutput.m_nColorModel, 2);
    EXPECT_EQ(Output()->m_bmpOutput.m_nColorModel, 2);
    // The pin hands the image on without holding pixels and ends the run clean.
    EXPECT_EQ(pin->m_bDirty, 0);
}

TEST_F(GraphRun, BypassedObjectsPassTheirInputOn)
{
    auto* one = Add(flow, new CInvert, 1);
    auto* two = Add(flow, new CTwoInputs, one->m_nID, 1);
    // Both are bypassed: one passes the main image on, and two passes its input #1, which is one's
    // output.
    one->m_bBypass = 1;
    two->m_bBypass = 1;
    auto* after = Add(flow, new CInvert, two->m_nID);
    RunPreview();
    EXPECT_EQ(one->calls.load(), 0);
    EXPECT_EQ(one->m_bRanBypassed, 1);
    EXPECT_EQ(two->m_bRanBypassed, 1);
    EXPECT_EQ(two->size1, CSize(0, 0)) << "not processed";
    ExpectInvertedRamp(after->m_bmpOutput);
    EXPECT_EQ(one->m_nStatus, STATUS_OK);
    // The main image is used three times: by the Output, by the bypassed one, and as two's input
    // #2.
    EXPECT_EQ(flow.FindNode(1)->m_nUses, 3) << "the Output, the bypassed object and input #2";
}

TEST_F(GraphRun, FaultyWiringEndsWithStatusesInsteadOfBlocking)
{
    // Input 0 means no link; the next two objects form a cycle a↔b, and 999 names no object.
    auto* unlinked = Add(flow, new CInvert, 0);
    auto* a = Add(flow, new CInvert);
    auto* b = Add(flow, new CInvert, a->m_nID);
    a->m_nInput1 = b->m_nID;
    auto* missing = Add(flow, new CTwoInputs, 1, 999);
    RunPreview();
    EXPECT_EQ(unlinked->m_nStatus, STATUS_ERROR);
    EXPECT_EQ(unlinked->m_nVisits, 1);
    EXPECT_EQ(missing->m_nStatus, STATUS_ERROR);
    const int count = flow.GetNodeCount();
    for (CInvert* n : {a, b})
    {
        EXPECT_EQ(n->m_nStatus, STATUS_INHERITEDERROR);
        // The cycle is revisited until the pass limit ends it, here 2*count+1 visits each, and
        // neither object is processed.
        EXPECT_EQ(n->m_nVisits, 2 * count + 1);
        EXPECT_EQ(n->calls.load(), 0);
        EXPECT_FALSE(n->m_bOutputValid);
    }
    ASSERT_FALSE(wnd.notes.empty());
    // Even with broken wiring the run ends with a finished command rather than hanging.
    EXPECT_EQ(wnd.notes.back(), (Note{WM_COMMAND, PROCESSFINISHED, 0}));
    EXPECT_EQ(Output()->m_nStatus, STATUS_OK);
    EXPECT_TRUE(Output()->m_bOutputValid);
}

TEST_F(GraphRun, InputsOfDifferentSizesAreMatchedWithAWarning)
{
    struct Case
    {
        CSize in1, in2;
        bool noSizeMatch;
        CSize got1, got2;
        int status;
    };
    // Each case gives the input sizes, the sizes the object receives and the status;
    // SetNoSizeMatch turns matching off and with it the warning.
    const Case cases[] = {
        {{100, 50}, {80, 60}, false, {80, 60}, {80, 60}, STATUS_WARNING},
        {{100, 50}, {80, 60}, true, {100, 50}, {80, 60}, STATUS_OK},
        {{80, 50}, {80, 60}, false, {80, 60}, {80, 60}, STATUS_WARNING},
        {{70, 50}, {80, 60}, false, {70, 50}, {70, 50}, STATUS_WARNING},
        {{70, 50}, {70, 50}, false, {70, 50}, {70, 50}, STATUS_OK},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.in1.cx << "x" << c.in1.cy << " " << c.noSizeMatch);
        CGraphMaster local;
        SetRampMainImage(local, kW, kH);
        auto* s1 = Add(local, new CSource(c.in1.cx, c.in1.cy, 10));
        auto* s2 = Add(local, new CSource(c.in2.cx, c.in2.cy, 20));
        auto* two = Add(local, new CTwoInputs, s1->m_nID, s2->m_nID);
        if (c.noSizeMatch)
            two->SetNoSizeMatch();
        NotifyWindow notify;
        local.RunPreview(&notify);
        WaitForRun(local);
        EXPECT_EQ(two->m_nStatus, c.status);
        EXPECT_EQ(two->size1, c.got1);
        EXPECT_EQ(two->size2, c.got2);
        EXPECT_TRUE(two->m_bOutputValid);
        // Matching works on what the object receives, so the sources keep their own sizes.
        EXPECT_EQ(s1->m_bmpOutput.GetWidth(), c.in1.cx) << "the sources keep their images";
    }
}

TEST_F(GraphRun, StopSendsTheAbortCommandAndReachesEveryObject)
{
    auto* slow = Add(flow, new CInvert, 1);
    auto* other = Add(flow, new CInvert, slow->m_nID);
    Output()->m_nInput1 = other->m_nID;
    slow->block = true;
    // The abort handler of slow waits for the worker, so Stop must return only once the worker has
    // left.
    slow->abortWaitsForWorker = true;
    flow.RunPreview(&wnd);
    WaitUntilInside(slow);
    // Stop returns true and clears the thread handle, so the run has ended by the time it returns.
    EXPECT_TRUE(flow.Stop());
    EXPECT_EQ(flow.m_hThread.load(), nullptr);
    EXPECT_TRUE(slow->aborted.load());
    EXPECT_TRUE(other->aborted.load()) << "every object hears the abort";
    ASSERT_FALSE(wnd.notes.empty());
    EXPECT_EQ(wnd.notes.back(), (Note{WM_COMMAND, PROCESSABORTED, 0}));
    for (const Note& n : wnd.notes)
        EXPECT_NE(n, (Note{WM_COMMAND, PROCESSFINISHED, 0}));
    EXPECT_EQ(other->calls.load(), 0) << "no object is started after the stop request";
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

TEST_F(GraphRun, AbortStopsQuicklyAndForgetsPendingWork)
{
    auto* slow = Add(flow, new CInvert, 1);
    slow->block = true;
    flow.RunPreview(&wnd);
    WaitUntilInside(slow);
    // A pending run and the changed flag are set by hand so that the test can see Abort clear
    // both.
    flow.m_bRunPending = 1;
    flow.SetChanged();
    flow.Abort();
    EXPECT_EQ(flow.m_hThread.load(), nullptr);
    EXPECT_TRUE(slow->aborted.load());
    EXPECT_EQ(flow.m_bRunPending.load(), 0);
    EXPECT_FALSE(flow.IsChanged());
    EXPECT_EQ(wnd.notes.back(), (Note{WM_COMMAND, PROCESSABORTED, 0}));
}

TEST_F(GraphRun, NotifyIdsAreThoseSet)
{
    // The ids are the finished command, the aborted command and the progress message, in that
    // order, as the notes below confirm.
    flow.SetNotifyIds(2050, 2051, 2049);
    auto* slow = Add(flow, new CInvert, 1);
    Output()->m_nInput1 = slow->m_nID;
    RunPreview();
    ASSERT_EQ(wnd.notes.size(), 4u);
    EXPECT_EQ(wnd.notes[1], (Note{2049, 66, slow->m_nID}));
    EXPECT_EQ(wnd.notes[3], (Note{WM_COMMAND, 2050, 0}));

    wnd.notes.clear();
    slow->block = true;
    flow.RunPreview(&wnd);
    WaitUntilInside(slow);
    flow.Stop();
    EXPECT_EQ(wnd.notes.back(), (Note{WM_COMMAND, 2051, 0}));
}

TEST_F(GraphRun, ReadyForRunDropsRequestsWithin300Ms)
{
    gf::ManualClock clock(100000);
    gf::ScopedClock use(clock);
    // The manual clock starts at 100000 ms. A request counts only if 300 ms have passed since the
    // last one, and each refused request restarts the wait.
    EXPECT_EQ(flow.ReadyForRun(), 1);
    clock.Advance(100);
    EXPECT_EQ(flow.ReadyForRun(), 0);
    clock.Advance(250);
    // 350 ms after the first request but only 250 after the refused one, so it is refused again.
    EXPECT_EQ(flow.ReadyForRun(), 0) << "a dropped request starts the window again";
    clock.Advance(350);
    EXPECT_EQ(flow.ReadyForRun(), 1);
    // Exactly 300 ms is enough.
    clock.Advance(300);
    EXPECT_EQ(flow.ReadyForRun(), 1);

    // The end of a run counts as a request.
    clock.Advance(1000);
    RunPreview();
    // The end of the run resets the wait, so a request at once is refused and one 350 ms later
    // passes.
    EXPECT_EQ(flow.ReadyForRun(), 0);
    clock.Advance(350);
    EXPECT_EQ(flow.ReadyForRun(), 1);
    EXPECT_TRUE(gf::testing::Beeps().empty());
}

// Counts a final run's uses of outputs for the flow as it stands, so an output
// is freed only after its last consumer of this run.
TEST_F(GraphRun, FinalRunAfterAddingAConsumerFreesOnlyAfterEveryUse)
{
    auto* a = Add(flow, new CInvert, 1);
    Output()->m_nInput1 = a->m_nID;
    RunFinal();
    EXPECT_TRUE(flow.IsFinalRun());
    ExpectInvertedRamp(Output()->m_bmpOutput);
    // In a final run an intermediate output is freed after its last consumer, here the Output.
    EXPECT_FALSE(a->m_bmpOutput.IsValid()) << "the last consumer frees an intermediate image";
    EXPECT_EQ(a->m_nUses, 1);
    EXPECT_FALSE(flow.GetMainImage()->IsValid()) << "so is the Main Image; the caller gives it back";

    // Edited without a run in between (as while paused): a second consumer of a.
    auto* b = Add(flow, new CInvert, a->m_nID);
    SetRampMainImage(flow, kW, kH);
    RunFinal();
    ExpectInvertedRamp(Output()->m_bmpOutput);
    EXPECT_EQ(b->m_nStatus, STATUS_OK);
    ASSERT_TRUE(b->m_bOutputValid);
    // Offset 13 is the green of pixel 3: the ramp's 6, inverted by a and back by b.
    EXPECT_EQ(b->m_bmpOutput.GetBits()[4 * 3 + 1], 6) << "b inverts a's output back";
    EXPECT_FALSE(a->m_bmpOutput.IsValid());
    EXPECT_EQ(a->m_nUses, 2);
    EXPECT_EQ(a->m_nExpectedUses, 2);
    EXPECT_EQ(wnd.notes.back(), (Note{WM_COMMAND, PROCESSFINISHED, 0}));

    // A preview run counts uses but frees nothing.
    SetRampMainImage(flow, kW, kH);
    RunPreview();
    // A preview counts the uses but keeps every output valid for display.
    EXPECT_TRUE(a->m_bmpOutput.IsValid());
    EXPECT_EQ(a->m_nUses, 2);
}

// Inverts, and may write over its input: records whether it was handed its input's
// block as its own output, and can fail its first calls.
class CInvertOver : public CInvert
{
public:
    // Marks the object as one that may write its result into its input's block, so a final run may
    // hand it that block.
    CInvertOver() { SetWritesOverInput(); }
    int Process(CQuickBitmap* input) override
    {
        // True when the run passed in its own output bitmap, meaning it was handed its input's
        // block.
        handedOn.push_back(input == &m_bmpOutput);
        if (failures > 0)
        {
            --failures;
            return 0;
        }
        const int result = CInvert::Process(input);
        // Remembers the block address so the test can see whether the Output took the same block.
        block = m_bmpOutput.GetBits();
        return result;
    }
    std::vector<bool> handedOn;
    const BYTE* block = nullptr;
    int failures = 0;
};

// In a final run an object that may write over its input takes the block of an input
// whose last consumer it is; results stay as they were and nothing else is handed on.
TEST_F(GraphRun, FinalRunHandsTheLastConsumerItsInputsBlock)
{
    auto* a = Add(flow, new CInvertOver, 1);
    auto* b = Add(flow, new CInvertOver, a->m_nID);
    auto* c = Add(flow, new CInvertOver, b->m_nID);
    auto* d = Add(flow, new CInvert, b->m_nID);
    auto* e = Add(flow, new CInvertOver, d->m_nID);
    auto* two = Add(flow, new CTwoInputs, c->m_nID, c->m_nID);
    two->SetWritesOverInput();
    Output()->m_nInput1 = e->m_nID;
    RunFinal();
    // a is the Main Image's only consumer; b has two consumers, c and d, and c comes first.
    EXPECT_EQ(a->handedOn, std::vector<bool>{true});
    EXPECT_EQ(b->handedOn, std::vector<bool>{true});
    EXPECT_EQ(c->handedOn, std::vector<bool>{false});
    EXPECT_EQ(e->handedOn, std::vector<bool>{true});
    // two reads c on both inputs, so handing c's block to input #1 would corrupt input #2; no
    // block is handed on.
    EXPECT_EQ(two->size1, CSize(kW, kH)) << "input #1 is also input #2: its own block stays";
    EXPECT_EQ(Output()->m_bmpOutput.GetBits(), e->block) << "the Output takes its input's block too";
    EXPECT_FALSE(flow.GetMainImage()->IsValid());
    EXPECT_FALSE(b->m_bmpOutput.IsValid()) << "freed after its last use as before";
    EXPECT_EQ(b->m_nUses, 2);
    // The Output gets the ramp inverted four times; two gets c's copy of b inverted, not of
    // a block d wrote over.
    ExpectRamp(Output()->m_bmpOutput);
    // two sees c's own inversion of b, unaffected by d.
    ExpectInvertedRamp(two->m_bmpOutput);

    // A preview run hands nothing on.
    for (auto* n : {a, b, c, e})
        n->handedOn.clear();
    SetRampMainImage(flow, kW, kH);
    RunPreview();
    // In a preview no object receives its input's block.
    for (auto* n : {a, b, e})
        EXPECT_EQ(n->handedOn, std::vector<bool>{false});
    ExpectRamp(Output()->m_bmpOutput);
}

TEST_F(GraphRun, FinalRunHandsOnNothingToABypassedMaskedOrFailedObject)
{
    auto* a = Add(flow, new CInvertOver, 1);
    auto* b = Add(flow, new CInvertOver, a->m_nID);
    auto* c = Add(flow, new CInvertOver, b->m_nID);
    Output()->m_nInput1 = c->m_nID;
    // Each failed try must give back the handed block untouched, so a's third try still receives
    // the unchanged main image and inverts it.
    a->failures = 2; // fails twice, then inverts what was given back untouched
    b->m_bBypass = 1;
    RunFinal();
    EXPECT_EQ(a->handedOn, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(a->m_nStatus, STATUS_OK);
    // A bypassed object is never processed, so it never receives a block.
    EXPECT_TRUE(b->handedOn.empty()) << "bypassed: not processed";
    EXPECT_EQ(c->handedOn, std::vector<bool>{true});
    // a inverts, b passes a copy on, c inverts back.
    ExpectRamp(Output()->m_bmpOutput);
}

// A preview re-run at the same size gets the very blocks the reset freed, so it neither
// faults in nor clears fresh memory; to the flow the outputs were freed all the same. A
// final run gives back what its released intermediates left.
TEST_F(GraphRun, PreviewRerunsReuseTheFreedOutputBlocksAndFinalRunsKeepNone)
{
    // Empties the pool of kept blocks so the counts below belong to this test only.
    gf::TrimImageBlocks();
    CGraphMaster local;
    SetRampMainImage(local, 300, 100); // blocks large enough to be kept
    auto* a = Add(local, new CInvert, 1);
    auto* b = Add(local, new CInvert, a->m_nID);
    CGraphNode* output = local.FindNode(local.m_nOutputID);
    output->m_nInput1 = b->m_nID;
    local.RunPreview(nullptr);
    WaitForRun(local);
    const auto blocks = [&]
    { return std::set<const BYTE*>{a->m_bmpOutput.GetBits(), b->m_bmpOutput.GetBits(), output->m_bmpOutput.GetBits()}; };
    const std::set<const BYTE*> first = blocks();
    ASSERT_EQ(first.size(), 3u);

    // The reset returns the output blocks to the kept pool; the flow counts no output memory, yet
    // at least three blocks wait for reuse.
    local.ResetForPreview();
    EXPECT_FALSE(a->m_bmpOutput.IsValid());
    EXPECT_EQ(local.GetOutputMemoryMB(), 0) << "to the flow the outputs are freed";
    EXPECT_GE(gf::KeptImageBlocks(), 3u);
    local.RunPreview(nullptr);
    WaitForRun(local);
    // Same size, same blocks: the rerun takes back exactly the three addresses.
    EXPECT_EQ(blocks(), first);

    local.RunFinal(nullptr);
    WaitForRun(local);
    EXPECT_TRUE(output->m_bmpOutput.IsValid());
    // A final run leaves nothing in the pool.
    EXPECT_EQ(gf::KeptImageBlocks(), 0u);
}

// A final run leaves the Output's placeholder over an opaque image undrawn while it runs
// (the memory figure still counts it) and draws it when the run ends without an output;
// over a translucent image it is drawn at the start, as in a preview.
TEST_F(GraphRun, FinalRunPlaceholderIsCountedThenDrawnOnlyWhenTheRunLeavesNoOutput)
{
    struct Case
    {
        const char* name;
        bool opaque;
        bool stopped;
        bool drawnAtStart;
    };
    const Case cases[] = {{"opaque, stopped", true, true, false},
                          {"opaque, finished", true, false, false},
                          {"translucent, stopped", false, true, true}};
    // 1024*256*4 bytes make 1 MiB, so the memory figure counts whole images.
    constexpr int w = 1024, h = 256; // 1 MiB an image
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGraphMaster local;
        SetRampMainImage(local, w, h);
        CQuickBitmap& main = local.FindNode(local.m_nMainImageID)->m_bmpOutput;
        main.m_nColorModel = 3;
        // One pixel with alpha 128 makes the image translucent.
        if (!c.opaque)
            main.GetBits()[4 * 700 + 3] = 128;
        // The placeholder as a preview draws it: the main image with a checkerboard over it.
        CQuickBitmap expected;
        expected.CopyFrom(&main);
        // The checker cell is w/15 = 68 pixels wide, in the two placeholder greys.
        expected.FillCheckerboard(w / 15, 0x646464, 0x828282);

        auto* slow = Add(local, new CInvert, 1);
        CGraphNode* output = local.FindNode(local.m_nOutputID);
        output->m_nInput1 = slow->m_nID;
        slow->block = c.stopped;
        NotifyWindow notify;
        bool drawnAtStart = true;
        int figureAtStart = -1;
        notify.onNote = [&](const Note& n)
        {
            if (n.message == WM_PROCESS_PROGRESS && n.lParam == 0)
            {
                drawnAtStart = output->m_bmpOutput.IsValid();
                // At the first progress note the figure is 2 MiB, the main image plus the
                // placeholder, whether or not the placeholder is drawn.
                figureAtStart = local.GetOutputMemoryMB();
            }
        };
        local.RunFinal(&notify);
        if (c.stopped)
        {
            WaitUntilInside(slow);
            local.Stop();
        }
        else
        {
            WaitForRun(local);
        }
        EXPECT_EQ(drawnAtStart, c.drawnAtStart);
        EXPECT_EQ(figureAtStart, 2) << "the main image and the placeholder";
        EXPECT_EQ(output->m_bmpOutput.m_nColorModel, 3);
        if (c.stopped)
        {
            ASSERT_EQ(output->m_bmpOutput.GetWidth(), w);
            ASSERT_EQ(output->m_bmpOutput.GetHeight(), h);
            // A stopped final run leaves no output, so the placeholder is drawn at the end and
            // must match the checkerboard over the main image.
            EXPECT_EQ(std::memcmp(output->m_bmpOutput.GetBits(), expected.GetBits(), size_t(w) * h * 4), 0);
        }
        else
        {
            EXPECT_EQ(output->m_bmpOutput.GetBits()[0], 255) << "the inverted ramp";
            // A finished run leaves only the Output's 1 MiB counted.
            EXPECT_EQ(local.GetOutputMemoryMB(), 1) << "the output alone: nothing left pending";
        }
    }
}

TEST_F(GraphRun, FinalRunKeepsAPreviewPictureOfTheImagesProcessed)
{
    CGraphMaster local;
    SetRampMainImage(local, 310, 200);
    Add(local, new CInvert, 1);
    NotifyWindow notify;
    int seenWidth = 0;
    notify.onNote = [&](const Note& n)
    {
        if (n.message == WM_PROCESS_PROGRESS && n.lParam != 0)
            seenWidth = local.m_bmpPreview.GetWidth();
    };
    local.RunFinal(&notify);
    WaitForRun(local);
    // During a final run the preview picture is half the 310-by-200 image, 155 by 100.
    EXPECT_EQ(seenWidth, 155);
    EXPECT_EQ(CSize(local.m_bmpPreview.GetWidth(), local.m_bmpPreview.GetHeight()), CSize(155, 100));
    // Pixel 0 of the ramp is black and alpha 255; the picture starts there.
    EXPECT_EQ(local.m_bmpPreview.GetBits()[3], 255);

    SetRampMainImage(local, 310, 200);
    local.RunPreview(&notify);
    WaitForRun(local);
    // A preview run starts by dropping the picture and makes none of its own.
    EXPECT_FALSE(local.m_bmpPreview.IsValid()) << "every run starts without a picture";
}

TEST_F(GraphRun, ProcessNodeNowProcessesAtOnceOrGivesUpAfterTheStopPatience)
{
    auto* a = Add(flow, new CInvert, 1);
    auto* slow = Add(flow, new CInvert, 1);
    // ProcessNodeNow runs the object at once on this thread and returns 1; an unknown id and a
    // long process return 0.
    EXPECT_EQ(flow.ProcessNodeNow(a->m_nID), 1);
    ExpectInvertedRamp(a->m_bmpOutput);
    EXPECT_EQ(flow.ProcessNodeNow(999), 0);
    a->m_bLongProcess = 1;
    EXPECT_EQ(flow.ProcessNodeNow(a->m_nID), 0);
    a->m_bLongProcess = 0;

    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    slow->block = true;
    // With watchAbort off, slow ignores the abort request, so the worker stays busy and
    // ProcessNodeNow must give up on time alone.
    slow->watchAbort = false;
    flow.RunPreview(&wnd);
    WaitUntilInside(slow);
    const int callsBefore = a->calls.load();
    // The clock moves on each time this thread blocks in its wait.
    const DWORD me = GetCurrentThreadId();
    std::atomic<bool> done{false};
    HANDLE moverOut = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::thread mover(
        [&]
        {
            while (!done.load())
            {
                // Waits until this thread has blocked once more, then moves the clock 50 ms and
                // wakes every wait, so the timeout is reached without real waiting.
                gf::wait::AwaitBlockedWaits(me, gf::wait::BlockedWaits(me) + 1);
                clock.Advance(50);
                gf::wait::NotifyAll();
            }
            SetEvent(moverOut);
        });
    const uint64_t start = clock.NowMs();
    EXPECT_EQ(flow.ProcessNodeNow(a->m_nID), 0);
    done = true;
    // The block the mover may still be waiting for.
    WaitForSingleObject(moverOut, INFINITE);
    CloseHandle(moverOut);
    mover.join();
    // ProcessNodeNow waited at least 3000 ms of clock time before returning 0.
    EXPECT_GE(clock.NowMs() - start, 3000u);
    EXPECT_EQ(a->calls.load(), callsBefore) << "not processed while the worker is busy";
    slow->block = false;
    // Unblocks slow and lets the run finish before TearDown.
    WaitForRun(flow);
}

// An object that throws what it is given instead of processing, while `failure` is set;
// otherwise it inverts as CInvert does.
class CThrowing : public CInvert
{
public:
    int Process(CQuickBitmap* input) override
    {
        ++throwingCalls;
        if (failure)
            failure();
        return CInvert::Process(input);
    }
    std::function<void()> failure;
    int throwingCalls = 0;
};

// The two checkerboard greys the Output shows until a run fills it.
bool ShowsPlaceholder(const CQuickBitmap& image)
{
    const BYTE* p = image.GetBits();
    // Only blue is checked, against the two greys; alpha is ignored.
    return p && (p[0] == 0x64 || p[0] == 0x82);
}

struct FailureCase
{
    std::function<void()> failure;
    const char16_t* text;
};
// Both memory exceptions read "Out of memory", disk full has its own text, and any other exception
// reads "Serious Error".
const FailureCase kFailures[] = {
    {[] { AfxThrowMemoryException(); }, u"Out of memory"},
    {[] { throw std::bad_alloc(); }, u"Out of memory"},
    {[] { AfxThrowFileException(CFileException::diskFull); }, u"The disk is full"},
    {[] { throw std::runtime_error("lost"); }, u"Serious Error"},
};

TEST_F(GraphRun, AnObjectThatThrowsOnTheWorkerFailsWithTheReasonAndTheRunEnds)
{
    for (const FailureCase& c : kFailures)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        CGraphMaster local;
        SetRampMainImage(local, kW, kH);
        auto* thrower = Add(local, new CThrowing, 1);
        auto* after = Add(local, new CInvert, thrower->m_nID);
        CGraphNode* output = local.FindNode(local.m_nOutputID);
        output->m_nInput1 = after->m_nID;
        thrower->failure = c.failure;
        NotifyWindow notify;
        ::testing::internal::CaptureStderr();
        local.RunPreview(&notify);
        WaitForRun(local);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no worker failure";
        EXPECT_FALSE(local.GetRunError().has_value());
        ASSERT_FALSE(notify.notes.empty());
        EXPECT_EQ(notify.notes.back(), (Note{WM_COMMAND, PROCESSFINISHED, 0})) << "the run ends as done";
        EXPECT_EQ(thrower->m_nStatus, STATUS_ERROR);
        EXPECT_EQ(thrower->m_strError, CString(c.text));
        EXPECT_TRUE(thrower->HasFailure());
        EXPECT_FALSE(thrower->IsOutputValid());
        EXPECT_EQ(thrower->throwingCalls, 1) << "a failure that threw is not tried again in the run";
        EXPECT_EQ(after->calls.load(), 0);
        // Status 2 on the consumer, which is never called, shows the failure passed on downstream.
        EXPECT_EQ(after->m_nStatus, 2) << "its consumers inherit the error";
        EXPECT_TRUE(ShowsPlaceholder(output->m_bmpOutput)) << "the preview shows no result";

        // The next run processes the object again and clears what the failure left.
        thrower->failure = nullptr;
        local.RunPreview(&notify);
        WaitForRun(local);
        EXPECT_EQ(thrower->m_nStatus, STATUS_OK);
        EXPECT_TRUE(thrower->m_strError.IsEmpty());
        EXPECT_FALSE(thrower->HasFailure());
        ExpectRamp(output->m_bmpOutput);
    }
}

TEST_F(GraphRun, AnObjectWithoutInputsAndOneThatThrowsInAFinalRunFailAlike)
{
    // Without inputs: the object fails at once; in a final run a failed object hands its
    // input's block back untouched.
    struct CThrowingSource : CSource
    {
        CThrowingSource() : CSource(kW, kH, 7) {}
        // Throws at once, so an object without inputs fails with the same reason as one with
        // inputs.
        int Process(CQuickBitmap*) override { AfxThrowMemoryException(); }
    };
    auto* source = Add(flow, new CThrowingSource);
    auto* thrower = Add(flow, new CThrowing, 1);
    // Writing over its input makes the thrower, the main image's last consumer, receive the main
    // image's block in the final run.
    thrower->SetWritesOverInput();
    thrower->failure = [] { AfxThrowMemoryException(); };
    Output()->m_nInput1 = thrower->m_nID;
    RunFinal();
    for (CGraphNode* node : {static_cast<CGraphNode*>(source), static_cast<CGraphNode*>(thrower)})
    {
        EXPECT_EQ(node->m_nStatus, STATUS_ERROR);
        EXPECT_EQ(node->m_strError, CString(u"Out of memory"));
    }
    EXPECT_EQ(thrower->calls.load(), 0);
    // The thrower was the Main Image's last consumer: its block came back as it was.
    ExpectRamp(flow.FindNode(1)->m_bmpOutput);
}

TEST_F(GraphRun, AnObjectThatThrowsInProcessNodeNowFailsWithTheReasonUntilItProcessesAgain)
{
    for (const FailureCase& c : kFailures)
    {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        // Each pass adds a new thrower to the same flow, so earlier throwers never interfere.
        auto* thrower = Add(flow, new CThrowing, 1);
        thrower->failure = c.failure;
        EXPECT_EQ(flow.ProcessNodeNow(thrower->m_nID), 0);
        EXPECT_EQ(thrower->m_nStatus, STATUS_ERROR);
        EXPECT_EQ(thrower->m_strError, CString(c.text));
        EXPECT_TRUE(thrower->HasFailure());
        // The help text for the object shows the error reason after "Error:</font> ".
        EXPECT_NE(flow.GetNodeHelpHtml(thrower->m_nID, 0).Find(CString(u"Error:</font> ") + c.text), -1);
        thrower->failure = nullptr;
        EXPECT_EQ(flow.ProcessNodeNow(thrower->m_nID), 1);
        EXPECT_EQ(thrower->m_nStatus, STATUS_OK);
        EXPECT_TRUE(thrower->m_strError.IsEmpty());
        EXPECT_FALSE(thrower->HasFailure());
        ExpectInvertedRamp(thrower->m_bmpOutput);
    }
    // Two inputs alike.
    struct CThrowingTwo : CTwoInputs
    {
        // ProcessTwo throws too, so the two-input path reports the same "Out of memory".
        int ProcessTwo(CQuickBitmap*, CQuickBitmap*) override { throw std::bad_alloc(); }
    };
    auto* two = Add(flow, new CThrowingTwo, 1, 1);
    EXPECT_EQ(flow.ProcessNodeNow(two->m_nID), 0);
    EXPECT_EQ(two->m_strError, CString(u"Out of memory"));
}

// The busy window that the themed controls would supply.
struct FakeBusyWindow : ILongProcessDlg
{
    // The counters are static because the flow creates and deletes windows itself; the test resets
    // them first.
    static inline int shown = 0, destroyed = 0, deleted = 0;
    static inline CWnd* parent = nullptr;
    BOOL Show(CWnd* p) override
    {
        ++shown;
        parent = p;
        return TRUE;
    }
    void DestroyWindow() override { ++destroyed; }
    ~FakeBusyWindow() override { ++deleted; }
};

TEST_F(GraphRun, BusyWindowOpensForSlowObjectsAndHoldsBackNewRuns)
{
    FakeBusyWindow::shown = FakeBusyWindow::destroyed = FakeBusyWindow::deleted = 0;
    SetLongProcessDlgMaker([]() -> ILongProcessDlg* { return new FakeBusyWindow; });
    struct Restore
    {
        // Clears the maker at scope exit so that later tests do not get the fake window, even
        // after a failed assertion.
        ~Restore() { SetLongProcessDlgMaker(nullptr); }
    } restore;

    auto* fast = Add(flow, new CInvert, 1);
    RunPreview();
    EXPECT_EQ(FakeBusyWindow::shown, 0) << "no slow object, no window";

    auto* slow = Add(flow, new CInvert, fast->m_nID);
    slow->SetLongProcess();
    slow->block = true;
    slow->watchAbort = false;
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    flow.RunPreview(&wnd);
    // The window opens as soon as a run starts with a slow object, with the notify window as its
    // parent.
    EXPECT_EQ(FakeBusyWindow::shown, 1);
    EXPECT_EQ(FakeBusyWindow::parent, &wnd);
    EXPECT_TRUE(flow.HasLongProcessDlg());
    WaitUntilInside(slow);

    EXPECT_TRUE(flow.IsLongProcessBusy());
    clock.Advance(1000);
    // While the window is busy a request is refused even after 1000 ms, kept as pending, and
    // answered with an MB_OK beep.
    EXPECT_EQ(flow.ReadyForRun(), 0);
    EXPECT_EQ(flow.m_bRunPending.load(), 1);
    EXPECT_EQ(gf::testing::Beeps(), std::vector<gf::sound::BeepRecord>{gf::sound::Message(MB_OK)});
    flow.RunFinal(&wnd);
    // A final run requested now does not start.
    EXPECT_FALSE(flow.IsFinalRun()) << "a final run waits while the window is open";

    slow->block = false;
    WaitForRun(flow);
    // The pending request survives the end of the run, while the window is destroyed and deleted
    // once.
    EXPECT_EQ(flow.m_bRunPending.load(), 1);
    EXPECT_FALSE(flow.IsLongProcessBusy());
    EXPECT_FALSE(flow.HasLongProcessDlg());
    EXPECT_EQ(FakeBusyWindow::destroyed, 1);
    EXPECT_EQ(FakeBusyWindow::deleted, 1);

    // Stop on an idle flow closes a window still open.
    flow.m_pLongProcessDlg = new FakeBusyWindow;
    EXPECT_TRUE(flow.Stop());
    EXPECT_FALSE(flow.HasLongProcessDlg());
    EXPECT_EQ(FakeBusyWindow::deleted, 2);
}

TEST_F(GraphRun, PausedFlowAndMissingMainImageStartNothing)
{
    flow.SetPaused(1);
    flow.RunPreview(&wnd);
    // A paused flow starts no run and sends no notes.
    EXPECT_TRUE(wnd.notes.empty());
    flow.SetPaused(0);
    // With the main image freed, neither a preview nor a final run starts.
    flow.FreeAllOutputs();
    flow.RunPreview(&wnd);
    flow.RunFinal(&wnd);
    EXPECT_TRUE(wnd.notes.empty());
    EXPECT_EQ(flow.m_hThread.load(), nullptr);
}

TEST_F(GraphRun, DestroyingAFlowStopsItsRun)
{
    auto* local = new CGraphMaster;
    SetRampMainImage(*local, kW, kH);
    auto* slow = Add(*local, new CInvert, 1);
    slow->block = true;
    local->RunPreview(&wnd);
    WaitUntilInside(slow);
    // Deleting the flow stops its worker before the flow is destroyed and reports the abort.
    delete local;
    EXPECT_EQ(wnd.notes.back(), (Note{WM_COMMAND, PROCESSABORTED, 0}));
}

TEST_F(GraphRun, GroupMaskBlendsMembersWithTheirInput)
{
    auto* maskSource = Add(flow, new CSource(kW, kH, 255));
    auto* member = Add(flow, new CInvert, 1);
    // The member belongs to group 5, whose mask is the white source.
    member->m_nGroup = 5;
    Output()->m_nInput1 = member->m_nID;
    auto* group = new CGraphGroup;
    group->m_nID = 5;
    group->m_bHasMask = 1;
    group->m_nMaskSource = maskSource->m_nID;
    flow.m_Groups.Add(group);
    RunPreview();
    // A white mask keeps the processed pixel: (in * 0 + out * 255) >> 8.
    const BYTE* p = member->m_bmpOutput.GetBits();
    // Pixel 2's blue is 253 after inversion; a white mask gives 253*255>>8 = 252.
    EXPECT_EQ(p[4 * 2 + 0], ((255 - 2) * 255) >> 8);
    EXPECT_EQ(group->m_nMaskState, 0);
    // Mask state 0 and a mask tag of 1 on the source record that the mask was used.
    EXPECT_EQ(maskSource->m_nMaskTag, 1);

    group->m_nMaskSource = 0;
    RunPreview();
    // With no mask source the state becomes 2 and the output is left unblended.
    EXPECT_EQ(group->m_nMaskState, 2);
    ExpectInvertedRamp(member->m_bmpOutput);
}

TEST(GroupMask, BlendsByIntensityOrAlpha)
{
    CQuickBitmap in, out, mask, smallMask, other;
    in.Create(2, 1);
    out.Create(2, 1);
    mask.Create(2, 1);
    smallMask.Create(1, 1);
    other.Create(3, 1);
    const BYTE inPx[8] = {200, 100, 0, 255, 200, 100, 0, 255};
    const BYTE maskPx[8] = {30, 60, 90, 0, 0, 0, 0, 128};
    auto reset = [&]
    {
        std::memcpy(in.GetBits(), inPx, 8);
        std::memset(out.GetBits(), 40, 8);
        std::memcpy(mask.GetBits(), maskPx, 8);
    };
    reset();
    // Mode 0 weighs by intensity: pixel 0's mask is 30, 60, 90, so m is 60. Blue becomes (200*195
    // + 40*60)>>8 = 41400>>8 = 161.
    EXPECT_EQ(CGraphMaster::ApplyGroupMask(&in, &out, &mask, 0), 1);
    // m = 60 for pixel 0, 0 for pixel 1.
    EXPECT_EQ(out.GetBits()[0], (200 * 195 + 40 * 60) >> 8);
    EXPECT_EQ(out.GetBits()[2], (0 * 195 + 40 * 60) >> 8);
    EXPECT_EQ(out.GetBits()[3], 40) << "alpha is not blended";
    EXPECT_EQ(out.GetBits()[4], (200 * 255) >> 8);
    reset();
    // Mode 1 weighs by mask alpha: 0 keeps the input, as 200*255>>8 = 199, and 128 mixes it with
    // the output.
    EXPECT_EQ(CGraphMaster::ApplyGroupMask(&in, &out, &mask, 1), 1);
    EXPECT_EQ(out.GetBits()[0], 200 * 255 >> 8);
    EXPECT_EQ(out.GetBits()[5], (100 * 127 + 40 * 128) >> 8);
    reset();
    // Mode 2 leaves the output as it was.
    EXPECT_EQ(CGraphMaster::ApplyGroupMask(&in, &out, &mask, 2), 1);
    EXPECT_EQ(out.GetBits()[0], 40);
    EXPECT_EQ(CGraphMaster::ApplyGroupMask(&other, &out, &mask, 0), 1);
    EXPECT_EQ(out.GetBits()[0], 40) << "input and output of different sizes are not blended";
    // A mask of another size returns 3, and a null input or an empty mask returns 0, all without
    // blending.
    EXPECT_EQ(CGraphMaster::ApplyGroupMask(&in, &out, &smallMask, 0), 3);
    EXPECT_EQ(CGraphMaster::ApplyGroupMask(nullptr, &out, &mask, 0), 0);
    CQuickBitmap empty;
    EXPECT_EQ(CGraphMaster::ApplyGroupMask(&in, &out, &empty, 0), 0);
}

// Records the size broadcast.
struct SizeProbe : CGraphNode
{
    int OnSizeInfo(int rw, int rh, int w, int h, double r0, double, double, double r3, double scale) override
    {
        // Records the reference and image sizes, the sum of region values 0 and 3, and the scale.
        got = {rw, rh, w, h};
        region = r0 + r3;
        this->scale = scale;
        return 1;
    }
    std::vector<int> got;
    double region = 0, scale = 0;
};

TEST(GraphRunSetup, SizeInfoFillsAMissingReferenceFromTheMainImage)
{
    CGraphMaster flow;
    SetRampMainImage(flow, 40, 30);
    auto* probe = Add(flow, new SizeProbe, 1);
    // A zero reference width and height are filled from the 40-by-30 main image; the region sum is
    // 0.25 + 0.5 = 0.75.
    flow.SendSizeInfo(0, 0, 0.25, 0, 0, 0.5, 0.3);
    EXPECT_EQ(probe->got, (std::vector<int>{40, 30, 40, 30}));
    EXPECT_EQ(probe->region, 0.75);
    EXPECT_EQ(probe->scale, 0.3);
    flow.SendSizeInfo(400, 0, 0, 0, 1, 1, 1);
    // A non-zero reference width of 400 is kept, while the zero height is still filled with 30.
    EXPECT_EQ(probe->got, (std::vector<int>{400, 30, 40, 30}));
}

TEST(GraphRunSetup, PreviewScaleFollowsTheFirstCorrelatingScaleIf)
{
    struct Case
    {
        double scale;
        int w, h;
        int smaller, limit, correlate;
        double expected;
    };
    // The chosen side times the scale is divided by the limit and capped at 1. For example,
    // 4000*0.25 = 1000 and 1000/2000 = 0.5, or the smaller side 3000*0.25 = 750 gives 0.375.
    const Case cases[] = {
        {0.25, 4000, 3000, 0, 2000, 1, 0.5},   // 1000 / 2000
        {1.0, 4000, 3000, 0, 2000, 1, 1.0},    // full size stays full size
        {0.25, 4000, 3000, 0, 2000, 0, 0.25},  // switch off: unchanged
        {0.25, 1500, 1000, 0, 2000, 1, 0.25},  // not bigger than the limit
        {0.25, 4000, 3000, 1, 2000, 1, 0.375}, // smaller side 3000: 750 / 2000
        {0.25, 4000, 3000, 0, 0, 1, 1.0},      // limit 0: the scaled side itself
        {0.9, 4000, 3000, 0, 2000, 1, 1.0},    // at most 1
    };
    for (const Case& c : cases)
    {
        CGraphMaster flow;
        auto* scaleIf = Add(flow, new CGraphNode, 1);
        scaleIf->SetType(NODE_SCALEIF);
        // The parameter order matters: the side choice sits at 1, the limit at 2 and the correlate
        // switch at 5, with the two spaces at 3 and 4.
        scaleIf->AddParameter(u"Scale", 0, 0, 1, TYPE_SLIDER);
        scaleIf->AddParameter(u"Larger Size|Smaller Size", c.smaller, 0, 1, TYPE_COMBO);
        scaleIf->AddParameter(u"Is Bigger than", c.limit, 0, 4000, TYPE_INTEGER);
        scaleIf->AddParameter(u"", 0, 0, 1, TYPE_SPACE);
        scaleIf->AddParameter(u"", 0, 0, 1, TYPE_SPACE);
        scaleIf->AddParameter(u"Correlate Effects in Preview", c.correlate, 0, 1, TYPE_CHECKBOX);
        EXPECT_DOUBLE_EQ(flow.GetPreviewScale(c.scale, c.w, c.h), c.expected)
            << c.scale << " " << c.w << "x" << c.h << " limit " << c.limit;
    }
    CGraphMaster plain;
    // A flow without a ScaleIf returns the scale it was given.
    EXPECT_EQ(plain.GetPreviewScale(0.25, 4000, 3000), 0.25);
}
} // namespace
