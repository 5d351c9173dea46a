// The "Furnace Script" object: factory and record, the default script, the time-out guard
// and its "was Aborted" picture, failed builds, two inputs, the slow mark, and the editor
// and its open flag.

#include "scripting/GraphScript.h"

#include "tests/objects/ObjectHarness.h"
#include "ScriptFixture.h"

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/Thread.h"
#include "platform/base/Time.h"
#include "platform/files/Paths.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/threads/Threads.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Testing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

using namespace objtest;

namespace
{
// A script that never returns on its own, so only the time-out guard or an abort can end its run;
// the tests use it to hold a run open while they act.
const char kEndlessLoop[] = "void main() { int n = 0; while (true) { n++; } }";

// Builds the registration record the harness is to find for NODE_SCRIPT: six disabled 0 to 100
// sliders, then the push button, which is therefore row 6, the row later tests press through
// OnButton(6, 0).
ObjectEntry ScriptEntry()
{
    ObjectEntry e;
    e.type = NODE_SCRIPT;
    e.name = u"Furnace Script";
    e.description = u"This is a furnace script object that uses c++ compiler";
    e.keyword = u"Scriptc";
    e.category = CATEGORY_BUILDINGBLOCK;
    e.width = 100;
    e.height = 90;
    e.box = 0x0099FF;
    e.text = 0x000000;
    // Each label is made by adding i to the character '0', giving "Variable 1" to "Variable 6";
    // this holds only for single digits.
    for (int i = 1; i <= 6; i++)
        e.rows.push_back({u"Variable " + std::u16string(1, char16_t(u'0' + i)), TYPE_SLIDER + TYPE_DISABLED,
                          0, 0, 100, 0});
    e.rows.push_back({u"Edit Script", TYPE_PUSHBUTTON, 0, 0, 1, 0});
    e.isClass = IsA<CGraphScript>;
    return e;
}

// Fills a w x h picture whose three colour bytes grow at different rates and wrap at 256, so a
// shifted, swapped or untouched copy shows up in a comparison. For example, pixel 100 gets 300,
// 500 and 700 mod 256, that is 44, 244 and 188, with alpha 255.
void Ramp(CQuickBitmap& b, int w, int h)
{
    b.Create(w, h);
    BYTE* p = b.GetBits();
    // The loop walks w * h packed 4-byte pixels, so it relies on the bitmap rows carrying no
    // padding.
    for (int i = 0; i < w * h; i++, p += 4)
    {
        p[0] = BYTE(i * 3);
        p[1] = BYTE(i * 5);
        p[2] = BYTE(i * 7);
        p[3] = 255;
    }
}

// Sizes are compared first, so memcmp only ever reads two buffers of equal length. An invalid
// first picture fails the check even when both sizes match.
bool SamePixels(const CQuickBitmap& a, const CQuickBitmap& b)
{
    return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() && a.IsValid() &&
           std::memcmp(a.GetBits(), b.GetBits(), size_t(a.GetWidth()) * a.GetHeight() * 4) == 0;
}

// With no source given, the script keeps whatever source it had at creation. The default script is
// then what runs on the first Process.
std::unique_ptr<CGraphScript> NewScript(const char* source = nullptr)
{
    auto node = MakeObjectAs<CGraphScript>(NODE_SCRIPT);
    if (node && source)
        node->Host().m_strSource = CString(source);
    return node;
}

// Runs Process (or ProcessTwo) on a thread of its own, so that the test can act while the
// script runs.
class BackgroundRun
{
public:
    // m_thread is declared after m_done and m_result, so both are initialised before the thread
    // starts writing them. The constructor returns only once the script's context runs, or once
    // the run has already ended.
    BackgroundRun(CGraphScript& node, CQuickBitmap* input, CQuickBitmap* input2 = nullptr)
        : m_thread(
              [this, &node, input, input2]
              {
                  // The second input decides between the two entry points, as a two-input object
                  // calls ProcessTwo.
                  m_result = input2 ? node.ProcessTwo(input, input2) : node.Process(input);
                  m_done.store(true);
              })
    {
        // The script is under way once its context executes; a build that fails ends the
        // run instead.
        while (!node.Host().IsRunning() && !m_done.load())
            std::this_thread::yield();
    }
    // Joins a thread the test never joined, for example after a failed ASSERT, since destroying a
    // joinable std::thread terminates the program.
    ~BackgroundRun()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    // m_result is read only after join, so the value written on the worker thread is visible here.
    // Join may be called once per run.
    int Join()
    {
        m_thread.join();
        return m_result;
    }
    // Lets a test assert that the script is still running after the constructor returned; true
    // there means the build failed or the run ended at once.
    bool Done() const { return m_done.load(); }

private:
    std::atomic<bool> m_done{false};
    // Stays -1 until the worker stores the value Process returned.
    int m_result = -1;
    std::thread m_thread;
};

// The default script file moved aside for one test.
class DefaultScriptHidden
{
public:
    // Renames Modules/default.gfscript under the program folder to the same name plus ".hidden".
    // std::rename returns 0 on success, and only then does m_moved let the destructor rename it
    // back.
    DefaultScriptHidden()
    {
        m_path = gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")),
                              CString(u"default.gfscript"))
                     .ToUtf8();
        m_moved = std::rename(m_path.c_str(), (m_path + ".hidden").c_str()) == 0;
    }
    ~DefaultScriptHidden()
    {
        if (m_moved)
            std::rename((m_path + ".hidden").c_str(), m_path.c_str());
    }
    bool Moved() const { return m_moved; }

private:
    std::string m_path;
    bool m_moved = false;
};

// A clock that moves on by a step at every reading: each run looks long.
class SteppingClock : public gf::Clock
{
public:
    // NowMs adds the step before returning, so any two readings differ by at least one step.
    // Starting at 1000 with a step of 2000, a run that reads the clock at its start and its end
    // sees 3000 and 5000, a run time of 2000 ms.
    explicit SteppingClock(uint64_t step) : m_step(step) {}
    uint64_t NowMs() override { return m_now.fetch_add(m_step) + m_step; }
    // Sleeping moves the clock on by the amount asked for instead of waiting, so a timed wait ends
    // at once.
    void SleepMs(uint32_t ms) override { m_now.fetch_add(ms); }

private:
    // Atomic because both the script's thread and the test's thread read it.
    std::atomic<uint64_t> m_now{1000};
    uint64_t m_step;
};

// The editor dialog as a test stands it in.
class FakeEditor : public IScriptEditor
{
public:
    // Records what the object and the editor data look like while the dialog is open, and tries a
    // run meanwhile. On cancel it returns before touching data, so a cancelled edit changes
    // nothing. On accept it writes every field, with a value of 150 that lies above the row's
    // range of 100.
    BOOL Edit(CGraphScript& object, ScriptEditorData& data) override
    {
        ++calls;
        openSeen = object.IsEditorOpen();
        // -1 when the data carries no host.
        guardSeen = data.host ? data.host->m_bGuard : -1;
        input1Width = data.input1.GetWidth();
        input1Height = data.input1.GetHeight();
        CQuickBitmap input;
        Ramp(input, 4, 4);
        processWhileOpen = object.Process(&input);
        if (!accept)
            return FALSE;
        data.name = u"Sharpen";
        data.description = u"Sharpens";
        data.inputs = 2;
        data.boxColor = 0x112233;
        data.textColor = 0x445566;
        data.enabled[0] = TRUE;
        data.labels[0] = u"Strength";
        data.values[0] = 150;
        return TRUE;
    }

    bool accept = true;
    int calls = 0;
    // The -1 values mean "not recorded" until Edit runs.
    int openSeen = -1;
    int guardSeen = -1;
    int input1Width = 0, input1Height = 0;
    int processWhileOpen = -1;
};

// Registers the editor for one test and clears it again, so later tests never reach a FakeEditor
// that has gone out of scope.
class ScopedEditor
{
public:
    explicit ScopedEditor(IScriptEditor* editor) { SetScriptEditor(editor); }
    ~ScopedEditor() { SetScriptEditor(nullptr); }
};
} // namespace

TEST(GraphScript, PassesTheHarness)
{
    const ObjectEntry entries[] = {ScriptEntry()};
    CheckObjects(entries);
}

// The source is compiled before storing, so the record carries bytecode as well as source. Storing
// the loaded copy again must give the same bytes. The loaded object holds bytecode of the same
// length but does not count as built.
TEST(GraphScript, RecordWithSourceAndBytecodeReadsBackByteForByte)
{
    CGraphMaster flow;
    CGraphNode* node = flow.CreateNode(NODE_SCRIPT, 1);
    ASSERT_NE(node, nullptr);
    flow.AddNode(node);
    CGraphScript* script = dynamic_cast<CGraphScript*>(node);
    ASSERT_NE(script, nullptr);
    // Compile returns a negative value when the source fails to build.
    ASSERT_GE(script->Host().Compile(CString("void main() { image i(INPUT); i.SetOutput(); }")), 0);
    // A time-out set here only, so reading back 10 shows that the field is stored.
    script->Host().m_nTimeOut = 10;
    const std::vector<BYTE> bytes = StoreBody(flow);

    CGraphMaster copy;
    ASSERT_NO_THROW(LoadBody(copy, bytes));
    EXPECT_EQ(StoreBody(copy), bytes);
    CGraphScript* loaded = dynamic_cast<CGraphScript*>(copy.FindNode(node->m_nID));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Host().m_strSource, script->Host().m_strSource);
    EXPECT_EQ(loaded->Host().m_nTimeOut, 10);
    EXPECT_EQ(loaded->Host().GetBytecodeLength(), script->Host().GetBytecodeLength());
    EXPECT_FALSE(loaded->Host().IsBuilt());
}

TEST(GraphScript, NewObjectRunsTheDefaultScript)
{
    // No source is set, so the first Process loads the default script. That script copies the
    // input to the output, and the source then holds a main function.
    auto node = NewScript();
    ASSERT_NE(node, nullptr);
    CQuickBitmap input;
    Ramp(input, 6, 4);
    EXPECT_EQ(node->Process(&input), 1);
    EXPECT_EQ(node->m_nStatus, STATUS_OK);
    EXPECT_TRUE(node->Host().IsBuilt()) << node->m_strError.ToUtf8();
    EXPECT_NE(node->Host().m_strSource.Find(u"void main()"), -1);
    EXPECT_TRUE(SamePixels(node->m_bmpOutput, input));

    // The default script's result is the output, not merely the copied input: a script
    // that writes a 2 x 2 picture replaces it.
    auto other = NewScript("void main() { image o(2, 2); o.Fill(255, 0, 0, 255); o.SetOutput(); }");
    EXPECT_EQ(other->Process(&input), 1);
    EXPECT_EQ(other->m_bmpOutput.GetWidth(), 2);
}

// Without the default file the source stays empty and the host logs that no bytecode was loaded.
// The object still reports success and passes its input through.
TEST(GraphScript, MissingDefaultScriptLeavesTheCopiedInput)
{
    DefaultScriptHidden hidden;
    ASSERT_TRUE(hidden.Moved());
    auto node = NewScript();
    CQuickBitmap input;
    Ramp(input, 6, 4);
    EXPECT_EQ(node->Process(&input), 1);
    EXPECT_TRUE(SamePixels(node->m_bmpOutput, input));
    EXPECT_TRUE(node->Host().m_strSource.IsEmpty());
    EXPECT_TRUE(scripttest::HasLine(node->Host(), "Bytecode Not loaded"));
    EXPECT_EQ(node->m_nStatus, STATUS_OK);
}

namespace
{
// A script object with an endless loop in `flow`, set up for a preview (a reduced image
// of a 400 x 200 picture) with a run pending; null when it cannot be made.
CGraphScript* AddEndlessPreviewScript(CGraphMaster& flow)
{
    // The sizes are a full picture of 400 x 200 shown at zoom 0.5, so a 200 x 100 input is a
    // reduced image and the time-out guard applies. OnSizeInfo returns 1 when it keeps the sizes.
    CGraphScript* node = dynamic_cast<CGraphScript*>(flow.CreateNode(NODE_SCRIPT, 1));
    if (!node)
        return nullptr;
    flow.AddNode(node);
    node->Host().m_strSource = CString(kEndlessLoop);
    if (node->OnSizeInfo(400, 200, 400, 200, 0, 0, 1, 1, 0.5) != 1)
        return nullptr;
    // A pending run is raised here so the tests can see whether ending the script clears it or
    // keeps it.
    flow.m_bRunPending = 1;
    return node;
}
} // namespace

TEST(GraphScript, EndlessLoopInAPreviewShowsTheAbortedPicture)
{
    // The manual clock moves only when Advance is called, so the guard can see its time-out pass
    // only at that call.
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    CGraphMaster flow;
    CGraphScript* node = AddEndlessPreviewScript(flow);
    ASSERT_NE(node, nullptr);
    node->Host().m_nTimeOut = 1;
    const int w = 200, h = 100;
    CQuickBitmap input;
    Ramp(input, w, h);

    BackgroundRun run(*node, &input);
    ASSERT_FALSE(run.Done()) << node->m_strError.ToUtf8();
    clock.Advance(1500);
    // A run ended by the guard reports no picture made, yet it settles: the status is aborted, the
    // object is clean, the pending run is cleared and the slow mark is off.
    EXPECT_EQ(run.Join(), 0);

    EXPECT_EQ(node->m_nStatus, STATUS_ABORTED);
    EXPECT_EQ(node->m_bDirty, 0);
    EXPECT_EQ(flow.m_bRunPending.load(), 0);
    EXPECT_EQ(node->m_bLongProcess, 0);
    // The aborted picture has the input's size, 200 x 100.
    ASSERT_EQ(node->m_bmpOutput.GetWidth(), w);
    ASSERT_EQ(node->m_bmpOutput.GetHeight(), h);

    // The same text drawn as the picture is: red, bold, centred, max(10, width / 40) high.
    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONT font = metrics.lfMenuFont;
    // The height is max(10, 200 / 40 = 5) = 10. A negative LOGFONT height asks for that character
    // height. A weight of 700 is bold.
    font.lfHeight = -10;
    font.lfWidth = 0;
    font.lfWeight = 700;
    // Three bytes per pixel, top row first and all zero, so whatever is not text stays black.
    std::vector<BYTE> expected(size_t(w) * h * 3, 0);
    const RECT rect{0, 0, w, h};
    ASSERT_TRUE(_is5_DrawSmoothTextOnRGB2(expected.data(), w, h, w * 3, u"'Furnace Script' was Aborted",
                                          &font, 2, &rect, 0x25, 0x0000FF, 0));
    const BYTE* out = node->m_bmpOutput.GetBits();
    int red = 0, mismatches = 0, minX = w, maxX = -1, minY = h, maxY = -1;
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            const BYTE* e = &expected[(size_t(y) * w + x) * 3];
            // The output is four bytes per pixel stored bottom row first, so expected row y is
            // output row h - 1 - y. The colour bytes come in the opposite order to the expected
            // buffer's.
            const BYTE* p = out + (size_t(h - 1 - y) * w + x) * 4;
            mismatches += p[0] != e[2] || p[1] != e[1] || p[2] != e[0] || p[3] != 255;
            // A red byte above 128 marks a text pixel. Its green byte must be 0, and the pixel
            // widens the box used for the centring checks.
            if (p[2] > 128)
            {
                red++;
                EXPECT_EQ(p[1], 0);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    ASSERT_GT(red, 20);
    // The text box's centre must lie within 3 pixels of the picture's centre in both directions.
    EXPECT_NEAR((minX + maxX) / 2.0, w / 2.0, 3);
    EXPECT_NEAR((minY + maxY) / 2.0, h / 2.0, 3);
    // Corners black and opaque.
    for (int i : {0, w - 1, w * h - 1})
        EXPECT_EQ(std::memcmp(out + size_t(i) * 4, "\0\0\0\xff", 4), 0);
}

TEST(GraphScript, AScriptTheFlowStopsStaysToRunAgain)
{
    // The flow stops a run whenever a newer one takes its place (a zoom step, a new
    // preview region): the flag goes up, then the objects hear the abort. The script
    // object is left as every interrupted object is, to run with the next run; it does
    // not settle on the aborted picture, which would stay until something upstream
    // changed.
    for (const bool two : {false, true})
    {
        SCOPED_TRACE(two ? "two inputs" : "one input");
        gf::ManualClock clock;
        gf::ScopedClock scoped(clock);
        CGraphMaster flow;
        CGraphScript* node = AddEndlessPreviewScript(flow);
        ASSERT_NE(node, nullptr);
        // The object is made dirty beforehand, so the check below shows that the interrupted run
        // leaves it dirty.
        node->m_bDirty = 1;
        CQuickBitmap input, input2;
        Ramp(input, 200, 100);
        Ramp(input2, 200, 100);

        BackgroundRun run(*node, &input, two ? &input2 : nullptr);
        ASSERT_FALSE(run.Done()) << node->m_strError.ToUtf8();
        flow.m_bStop = 1;
        // The stop flag is raised before the abort, in the order the flow uses.
        node->OnAbort();
        EXPECT_EQ(run.Join(), 0) << "an interrupted script reported its picture as made";
        EXPECT_NE(node->m_nStatus, STATUS_ABORTED);
        EXPECT_EQ(node->m_bDirty, 1);
        EXPECT_EQ(flow.m_bRunPending.load(), 1) << "the request made meanwhile was dropped";
        flow.m_bStop = 0;
    }
}

// Two ways past the guard: an input of 40 x 40 that matches the full size at zoom 1.0, and a 20 x
// 20 reduced input with the flow's final flag set. In neither case does a time-out of 1 plus 10000
// ms on the clock end the run; only OnAbort does. With the flow's stop flag down, that abort
// leaves the status aborted.
TEST(GraphScript, FullSizeAndFinalRunsRunWithoutTheGuard)
{
    struct Case
    {
        const char* what;
        int size;
        bool final;
    } cases[] = {{"input at full size", 40, false}, {"final run", 20, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        gf::ManualClock clock;
        gf::ScopedClock scoped(clock);
        CGraphMaster flow;
        CGraphScript* node = dynamic_cast<CGraphScript*>(flow.CreateNode(NODE_SCRIPT, 1));
        ASSERT_NE(node, nullptr);
        flow.AddNode(node);
        flow.m_bFinal = c.final ? 1 : 0;
        node->Host().m_strSource = CString(kEndlessLoop);
        node->Host().m_nTimeOut = 1;
        node->OnSizeInfo(40, 40, 40, 40, 0, 0, 1, 1, 1.0);
        CQuickBitmap input;
        Ramp(input, c.size, c.size);

        BackgroundRun run(*node, &input);
        ASSERT_FALSE(run.Done());
        EXPECT_EQ(node->Host().m_bGuard, 0);
        clock.Advance(10000);
        EXPECT_TRUE(node->Host().IsRunning()) << "the time-out stopped a full-size run";
        node->OnAbort();
        EXPECT_EQ(run.Join(), 0);
        EXPECT_EQ(node->m_nStatus, STATUS_ABORTED);
    }
}

// The first case has a syntax error, and the second builds but has no main. rfind with position 0
// is a starts-with test. The error text must be a single line with no bell or newline, and the
// output is still the input, marked valid.
TEST(GraphScript, BrokenSourceFailsWithTheCompilersErrorLine)
{
    struct Case
    {
        const char* source;
        const char* error; // the start of the error text
    } cases[] = {
        {"void main() { int x = ; }", "line 1 : ERROR : "},
        {"void f() {}", "Missing correct declaration of main"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        auto node = NewScript(c.source);
        CQuickBitmap input;
        Ramp(input, 5, 3);
        EXPECT_EQ(node->Process(&input), 0);
        EXPECT_EQ(node->m_nStatus, STATUS_ERROR);
        EXPECT_EQ(node->m_strError.ToUtf8().rfind(c.error, 0), 0u) << node->m_strError.ToUtf8();
        EXPECT_EQ(node->m_strError.Find(u'\x07'), -1);
        EXPECT_EQ(node->m_strError.Find(u'\n'), -1);
        EXPECT_TRUE(SamePixels(node->m_bmpOutput, input)) << "the output is the copied input";
        EXPECT_TRUE(node->m_bOutputValid);
    }
    // Two inputs fail the same way.
    auto node = NewScript("void main() { int x = ; }");
    // The object is set to two inputs before ProcessTwo is called on it.
    node->SetNumInputs(2);
    CQuickBitmap a, b;
    Ramp(a, 5, 3);
    Ramp(b, 5, 3);
    EXPECT_EQ(node->ProcessTwo(&a, &b), 0);
    EXPECT_EQ(node->m_nStatus, STATUS_ERROR);
}

// a is 8 x 4, tall is 8 x 6 and wide is 9 x 4. Equal widths with different heights run, and the
// output is the second input. Unequal widths return 0. The error is emptied beforehand, so finding
// it still empty shows that this case writes no error text.
TEST(GraphScript, TwoInputsMustAgreeInWidthOnly)
{
    const char* source = "void main() { image a(INPUT1); image b(INPUT2); b.SetOutput(); }";
    auto node = NewScript(source);
    node->SetNumInputs(2);
    CQuickBitmap a, tall, wide;
    Ramp(a, 8, 4);
    Ramp(tall, 8, 6);
    Ramp(wide, 9, 4);
    EXPECT_EQ(node->ProcessTwo(&a, &tall), 1);
    EXPECT_TRUE(SamePixels(node->m_bmpOutput, tall)) << "the script saw the second input";

    node->m_strError.Empty();
    EXPECT_EQ(node->ProcessTwo(&a, &wide), 0);
    EXPECT_TRUE(node->m_strError.IsEmpty());
}

// A stepping clock of 2000 makes any run measure at least 2000 ms and sets the mark. A manual
// clock that is never advanced measures 0 ms and clears it. Two inputs follow the same rule.
TEST(GraphScript, SlowMarkFollowsTheRunTime)
{
    auto node = NewScript("void main() {}");
    CQuickBitmap input;
    Ramp(input, 4, 4);
    {
        SteppingClock slow(2000);
        gf::ScopedClock scoped(slow);
        EXPECT_EQ(node->Process(&input), 1);
        EXPECT_EQ(node->m_bLongProcess, 1);
    }
    {
        gf::ManualClock still;
        gf::ScopedClock scoped(still);
        EXPECT_EQ(node->Process(&input), 1);
        EXPECT_EQ(node->m_bLongProcess, 0);
    }
    node->SetNumInputs(2);
    SteppingClock slow(2000);
    gf::ScopedClock scoped(slow);
    EXPECT_EQ(node->ProcessTwo(&input, &input), 1);
    EXPECT_EQ(node->m_bLongProcess, 1);
}

TEST(GraphScript, ScriptSeesVariablesAndSize)
{
    // Fill's arguments land in the BGRA bytes as red, green and blue: VAR2 is 42, FULLWIDTH is 77,
    // and ZOOM * 100 is 0.25 * 100 = 25.
    auto node = NewScript("void main() { image o(2, 2); o.Fill(int(VAR2), FULLWIDTH, int(ZOOM * 100), 255);"
                          " o.SetOutput(); }");
    // Parameter index 1 feeds VAR2, so the indexes start at 0 while the script's variable names
    // start at 1.
    node->SetParamValue(1, 42);
    node->OnSizeInfo(77, 50, 77, 50, 0, 0, 1, 1, 0.25);
    CQuickBitmap input;
    Ramp(input, 4, 4);
    ASSERT_EQ(node->Process(&input), 1) << node->m_strError.ToUtf8();
    const BYTE* p = node->m_bmpOutput.GetBits();
    EXPECT_EQ(p[2], 42);
    EXPECT_EQ(p[1], 77);
    EXPECT_EQ(p[0], 25);
}

TEST(GraphScript, SizeInfoKeepsOnlyCompleteSizes)
{
    auto node = NewScript();
    // A zero in the first or the fourth size is refused with 0, and the earlier values stay: a
    // full width of 1 and a zoom of 1.0.
    EXPECT_EQ(node->OnSizeInfo(0, 10, 10, 10, 0, 0, 1, 1, 0.5), 0);
    EXPECT_EQ(node->OnSizeInfo(10, 10, 10, 0, 0, 0, 1, 1, 0.5), 0);
    EXPECT_EQ(node->GetFullWidth(), 1);
    EXPECT_EQ(node->GetZoom(), 1.0);
    EXPECT_EQ(node->OnSizeInfo(640, 480, 320, 240, 0, 0, 1, 1, 0.5), 1);
    EXPECT_EQ(node->GetFullWidth(), 640);
    EXPECT_EQ(node->GetFullHeight(), 480);
    EXPECT_EQ(node->GetZoom(), 0.5);
}

// A double click during a run aborts it and returns 0 without calling the editor, and the run then
// reports no picture.
TEST(GraphScript, DoubleClickWhileRunningAbortsAndOpensNothing)
{
    FakeEditor editor;
    ScopedEditor registered(&editor);
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    CGraphMaster flow;
    CGraphScript* node = dynamic_cast<CGraphScript*>(flow.CreateNode(NODE_SCRIPT, 1));
    flow.AddNode(node);
    node->Host().m_strSource = CString(kEndlessLoop);
    CQuickBitmap input;
    Ramp(input, 10, 10);
    BackgroundRun run(*node, &input);
    ASSERT_FALSE(run.Done());
    EXPECT_EQ(node->OnDoubleClick(CPoint(0, 0)), 0);
    EXPECT_EQ(run.Join(), 0);
    EXPECT_EQ(editor.calls, 0);
    EXPECT_EQ(node->IsEditorOpen(), 0);
}

TEST(GraphScript, EditButtonWhileRunningAbortsAndSuppressesTheReRun)
{
    FakeEditor editor;
    ScopedEditor registered(&editor);
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    CGraphMaster flow;
    CGraphScript* node = dynamic_cast<CGraphScript*>(flow.CreateNode(NODE_SCRIPT, 1));
    flow.AddNode(node);
    node->Host().m_strSource = CString(kEndlessLoop);
    CQuickBitmap input;
    Ramp(input, 10, 10);
    BackgroundRun run(*node, &input);
    ASSERT_FALSE(run.Done());
    const uint64_t before = clock.NowMs();
    // Row 6 is the Edit Script button. It returns 1 once the run has stopped, and the editor is
    // not called.
    EXPECT_EQ(node->OnButton(6, 0), 1);
    // Back as soon as the run has ended: the clock, which only a fixed wait would move,
    // stands still.
    EXPECT_FALSE(node->Host().IsRunning()) << "back before the run ended";
    // The manual clock does not move on its own, so any fixed wait through the clock would add
    // kAbortWaitMs or more.
    EXPECT_LT(clock.NowMs() - before, uint64_t(CGraphScript::kAbortWaitMs)) << "a fixed wait";
    EXPECT_EQ(run.Join(), 0);
    EXPECT_EQ(editor.calls, 0);
    // After the run is aborted, the object records a pending request.
    EXPECT_EQ(node->m_bPendingRequest, 1);
}

TEST(GraphScript, EditorOkTakesBackItsValuesAndCancelChangesNothing)
{
    FakeEditor editor;
    ScopedEditor registered(&editor);
    auto node = NewScript("void main() {}");
    // The object is cleaned first, so a dirty flag afterwards can only come from the edit.
    node->ClearDirty();

    editor.accept = false;
    // Cancel: while the dialog is open the object reports the editor open and the guard on, and it
    // refuses to run, returning 0. Afterwards the name, the dirty flag and the disabled first
    // variable are all unchanged.
    EXPECT_EQ(node->OnDoubleClick(CPoint(0, 0)), 1);
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(editor.openSeen, 1);
    EXPECT_EQ(editor.guardSeen, 1);
    EXPECT_EQ(editor.processWhileOpen, 0) << "a run while the editor owns the host";
    // No flow and no Main Image: the checkerboard stands in.
    EXPECT_EQ(editor.input1Width, 300);
    EXPECT_EQ(editor.input1Height, 300);
    EXPECT_EQ(node->IsEditorOpen(), 0);
    EXPECT_EQ(node->m_strName, CString(u"Furnace Script"));
    EXPECT_EQ(node->m_bDirty, 0);
    EXPECT_FALSE(node->m_Params.IsEnabled(0));

    editor.accept = true;
    // OK: the name, description, inputs, colours and first row are copied back. The value of 150
    // is held to the row's maximum of 100, and the object turns dirty.
    EXPECT_EQ(node->OnButton(6, 0), 1);
    EXPECT_EQ(editor.calls, 2);
    EXPECT_EQ(node->IsEditorOpen(), 0);
    EXPECT_EQ(node->m_strName, CString(u"Sharpen"));
    EXPECT_EQ(node->m_strDescription, CString(u"Sharpens"));
    EXPECT_EQ(node->m_nInputs, 2);
    EXPECT_EQ(node->m_clrBox, COLORREF(0x112233));
    EXPECT_EQ(node->m_clrText, COLORREF(0x445566));
    EXPECT_TRUE(node->m_Params.IsEnabled(0));
    EXPECT_FALSE(node->m_Params.IsEnabled(1));
    EXPECT_EQ(node->GetParamLabel(0), CString(u"Strength"));
    EXPECT_EQ(node->GetParamValue(0), 100) << "clamped to the row's range";
    EXPECT_EQ(node->m_bDirty, 1);
}

// With the input unwired, the editor receives the 30 x 20 Main Image as its input picture.
TEST(GraphScript, EditorGetsTheResolvedInputImage)
{
    FakeEditor editor;
    editor.accept = false;
    ScopedEditor registered(&editor);
    CGraphMaster flow;
    SetTestMainImage(flow, 30, 20);
    CGraphNode* node = flow.CreateNode(NODE_SCRIPT, 1);
    flow.AddNode(node);
    node->OnDoubleClick(CPoint(0, 0));
    EXPECT_EQ(editor.input1Width, 30) << "the Main Image stands in for an unwired input";
    EXPECT_EQ(editor.input1Height, 20);
}

namespace
{
// Keeps rewriting its output until the run is aborted, as a slow object working on its
// output does.
class BusyWriter : public CGraphNode
{
public:
    BusyWriter() : CGraphNode(u"Busy writer", u"", u"busy") {}
    ~BusyWriter() override { CloseHandle(entered); }
    // Copies the input, signals that it has started, and then overwrites every byte with a value
    // that counts up and wraps at 256 until it is aborted. It returns 1 even then.
    int Process(CQuickBitmap* input) override
    {
        if (!input || !input->IsValid())
            return 0;
        m_bmpOutput.CopyFrom(input);
        SetEvent(entered);
        const size_t bytes = size_t(m_bmpOutput.GetWidth()) * m_bmpOutput.GetHeight() * 4;
        for (BYTE v = 0; !aborted.load(); v++)
            std::memset(m_bmpOutput.GetBits(), v, bytes);
        return 1;
    }
    void OnAbort() override { aborted = true; }

    std::atomic<bool> aborted{false};
    // A manual-reset event that starts unsignalled; once set it stays set, so a zero-time wait
    // made later still sees it.
    HANDLE entered = CreateEvent(nullptr, TRUE, FALSE, nullptr);
};
} // namespace

// Under ThreadSanitizer: the editor's input picture is never copied while the flow's
// worker writes it.
TEST(GraphScript, OpeningTheEditorDuringAPreviewRunCopiesNoPictureBeingWritten)
{
    FakeEditor editor;
    editor.accept = false;
    ScopedEditor registered(&editor);
    CGraphMaster flow;
    SetTestMainImage(flow, 30, 20);
    // The chain is Main Image, then busy, then the script, then the output. Busy is given its ID
    // from ++m_nNextID so that it cannot clash with the IDs CreateNode hands out.
    BusyWriter* busy = new BusyWriter;
    busy->m_pMaster = &flow;
    busy->m_nID = ++flow.m_nNextID;
    busy->m_nInput1 = flow.m_nMainImageID;
    flow.AddNode(busy);
    CGraphNode* node = flow.CreateNode(NODE_SCRIPT, 1);
    flow.AddNode(node);
    node->m_nInput1 = busy->m_nID;
    flow.FindNode(flow.m_nOutputID)->m_nInput1 = node->m_nID;
    node->ClearDirty();

    // Messages are pumped until the worker has signalled entry. MsgWaitForMultipleObjects wakes on
    // the event or on a new message, so the loop neither spins nor stalls the message queue.
    flow.RunPreview(nullptr);
    // The worker is inside the busy object, writing its output over and over.
    for (;;)
    {
        gf::testing::RunUntilIdle();
        if (WaitForSingleObject(busy->entered, 0) == WAIT_OBJECT_0)
            break;
        MsgWaitForMultipleObjects(1, &busy->entered, FALSE, INFINITE, QS_ALLINPUT);
    }
    // Opening the editor must stop the preview run and wait for its thread to end; the null thread
    // handle shows it ended. Only then is busy's output read as the input picture, and the object
    // is left dirty so the stopped run is made up.
    EXPECT_EQ(node->OnDoubleClick(CPoint(0, 0)), 1);
    EXPECT_EQ(editor.calls, 1);
    EXPECT_EQ(flow.m_hThread.load(), nullptr) << "the run was left writing while the editor read";
    EXPECT_TRUE(busy->aborted.load());
    EXPECT_EQ(editor.input1Width, busy->m_bmpOutput.GetWidth()) << "the wired object's output";
    EXPECT_EQ(editor.input1Height, busy->m_bmpOutput.GetHeight());
    EXPECT_EQ(node->m_bDirty, 1) << "the stopped run is made up for";
}

TEST(GraphScript, DrawingSetsTheKeyword)
{
    // After drawing, the keyword reads "Script" rather than the "Scriptc" of the registration
    // record.
    auto node = NewScript();
    DrawOnCanvas(*node);
    EXPECT_EQ(node->m_strKeyword, CString(u"Script"));
}

TEST(GraphScript, ResetParamsClearsTheVariables)
{
    auto node = NewScript();
    for (int i = 0; i < 6; i++)
        node->SetParamValue(i, 10 + i);
    // All six variables are set to 10 to 15 first, so that each zero afterwards comes from
    // ResetParams.
    node->ResetParams();
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(node->GetParamValue(i), 0);
}
