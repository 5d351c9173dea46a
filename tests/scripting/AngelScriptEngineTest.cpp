#include "ScriptFixture.h"

#include "scripting/ByteImage.h"

#include "flow/Thread.h"
#include "imaging/QuickBitmap.h"
#include "platform/base/Exceptions.h"
#include "platform/base/Time.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"

#include "tests/support/AllocWatch.h"

#include <atomic>
#include <latch>
#include <random>
#include <thread>

using scripttest::HasLine;
using scripttest::Lines;

namespace
{
const std::string kMark = "\x07";

class ScriptHost : public scripttest::Host
{
};

TEST_F(ScriptHost, BuildsKeepsTheLastGoodProgramAndNeedsVoidMain)
{
    EXPECT_GE(host.Compile(CString("void main(){}")), 0);
    EXPECT_EQ(Lines(host), std::vector<std::string>{"Build OK"});
    EXPECT_EQ(host.IsBuilt(), 1);
    const std::vector<BYTE> good(host.GetBytecode(), host.GetBytecode() + host.GetBytecodeLength());
    ASSERT_FALSE(good.empty());

    EXPECT_LT(host.Compile(CString("void main(){ int x = ; }")), 0);
    EXPECT_EQ(Lines(host).back(), "Build Failed");
    EXPECT_EQ(host.IsBuilt(), 0);
    EXPECT_EQ(host.Run(), 2) << "nothing to run";
    ASSERT_GE(host.m_ErrorLines.GetSize(), 1);
    for (UINT line : host.m_ErrorLines)
        EXPECT_EQ(line, 1u);
    EXPECT_TRUE(HasLine(host, kMark + "00,04>line 1 : ERROR : Expected expression value\n"));

    // The failed build left the good bytecode; loading brings that program back.
    EXPECT_EQ(std::vector<BYTE>(host.GetBytecode(), host.GetBytecode() + host.GetBytecodeLength()), good);
    EXPECT_EQ(host.LoadBytecode(), 0);
    EXPECT_EQ(Lines(host), std::vector<std::string>{"Build OK"});
    EXPECT_EQ(host.IsBuilt(), 1);
    EXPECT_EQ(host.Run(), 0);

    // A main exists, but not "void main()".
    EXPECT_GE(host.Compile(CString("void main(int x){}")), 0);
    EXPECT_EQ(host.IsBuilt(), 1);
    EXPECT_EQ(host.Run(), 2);
    EXPECT_EQ(Lines(host), std::vector<std::string>{"Cannot find void main()"});

    EXPECT_GE(host.Compile(CString("void other(){}")), 0);
    EXPECT_EQ(host.IsBuilt(), 0);
    EXPECT_EQ(Lines(host), std::vector<std::string>{"Missing correct declaration of main must be \"void main()"});
}

TEST_F(ScriptHost, WarningsAreColouredAndTheirLinesKept)
{
    EXPECT_GE(host.Compile(CString("void main()\n{\n int x = 1.5;\n}")), 0);
    ASSERT_EQ(host.m_WarningLines.GetSize(), 1);
    EXPECT_EQ(host.m_WarningLines[0], 3u);
    EXPECT_TRUE(HasLine(host, kMark + "14,00line 1 : INFO : Compiling void main()\n"));
    EXPECT_TRUE(HasLine(host, kMark + "02,00>line 3 : WARNING : Implicit conversion of value is not exact\n"));
}

LRESULT AdvanceOnTrace(HWND h, UINT m, WPARAM w, LPARAM l);
gf::ManualClock* g_traceClock = nullptr;

LRESULT AdvanceOnTrace(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_SCRIPT_TRACE && g_traceClock)
    {
        // Time passes while the script runs on: past the 1 s guard.
        g_traceClock->Advance(1001);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

HWND MakeWindow(WNDPROC proc, const char16_t* name)
{
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
    return CreateWindowEx(0, name, u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(ScriptHost, LoopGuardAbortsAnEndlessLoopAtItsDeadline)
{
    gf::ManualClock clock;
    gf::ScopedClock use(clock);
    g_traceClock = &clock;
    HWND wnd = MakeWindow(AdvanceOnTrace, u"GfScriptGuard");
    ASSERT_NE(wnd, nullptr);
    host.SetScriptTraceWindow(wnd);
    host.m_bGuard = 1;
    host.m_nTimeOut = 1;
    gf::testing::ClearBeeps();

    EXPECT_EQ(RunBody("traceint(1);\nint n = 0;\nwhile (true) { n++; }"), 2);
    EXPECT_EQ(Lines(host),
              (std::vector<std::string>{kMark + "00,04Infinite Loop Protection Engaged", "Script aborted"}));
    EXPECT_EQ(gf::testing::Beeps(),
              (std::vector<gf::sound::BeepRecord>{gf::sound::Tone(392, 200), gf::sound::Tone(392, 200)}));
    EXPECT_EQ(host.IsRunning(), 0);

    // Without the time passing the same host runs a finite script to its end.
    g_traceClock = nullptr;
    EXPECT_EQ(RunBody("traceint(2);\nfor (int i = 0; i < 1000; i++) {}"), 0);
    EXPECT_TRUE(host.GetMessages().IsEmpty());
    DestroyWindow(wnd);
}

TEST_F(ScriptHost, AnAbortWhileNoScriptRunsDoesNotStopTheNextRun)
{
    // The flow tells every script object of a stop, whether or not its script is
    // running then: a stop that came while this one waited its turn belongs to the run
    // that was stopped, not to the next.
    EXPECT_EQ(RunBody("int n = 0;\nfor (int i = 0; i < 10; i++) n++;"), 0);
    host.Abort();
    EXPECT_EQ(RunBody("int n = 0;\nfor (int i = 0; i < 10; i++) n++;"), 0);
    EXPECT_EQ(Lines(host), std::vector<std::string>{});

    // Nor does one that reaches the context just after its script finished, before the
    // run is over: it was meant for the run that was ending.
    host.m_afterExecuteForTesting = [this] { host.Abort(); };
    EXPECT_EQ(RunBody("VAR1 = 3;"), 0);
    host.m_afterExecuteForTesting = nullptr;
    EXPECT_EQ(RunBody("int n = 0;\nfor (int i = 0; i < 10; i++) n++;"), 0);
    EXPECT_EQ(Lines(host), std::vector<std::string>{});

    // A worker's stop raised before the script starts ends the run unexecuted: the flow
    // raises it first and tells its objects after, so one told before its script began
    // still stops.
    CStopFlag stop;
    stop = 1;
    host.m_pStopRequested = &stop;
    host.Globals().VAR[0] = 1;
    EXPECT_EQ(RunBody("VAR1 = 5;"), 2);
    EXPECT_EQ(host.Globals().VAR[0], 1) << "the script ran";
    stop = 0;
    EXPECT_EQ(RunBody("VAR1 = 5;"), 0);
    EXPECT_EQ(host.Globals().VAR[0], 5);
    host.m_pStopRequested = nullptr;
}

TEST_F(ScriptHost, AbortFromAnotherThreadEndsTheRun)
{
    // Only the outside abort ends the loop: without the guard, and with a guard whose
    // deadline is an hour away (the fast path checks that guard itself).
    for (const int guard : {0, 1})
    {
        SCOPED_TRACE(guard);
        host.m_bGuard = guard;
        host.m_nTimeOut = 3600;
        std::atomic<bool> running{false};
        std::thread stopper(
            [&]
            {
                while (!host.IsRunning())
                    std::this_thread::yield();
                running = true;
                host.Abort();
            });
        EXPECT_EQ(RunBody("int n = 0;\nwhile (true) { n++; }"), 2);
        stopper.join();
        EXPECT_TRUE(running.load());
        EXPECT_EQ(Lines(host).back(), "Script aborted");
    }
}

TEST_F(ScriptHost, ExceptionIsReportedWithItsLineFunctionAndText)
{
    gf::testing::ClearBeeps();
    const char* source = "void f(image@ img)\n{\n"
                         "\n\n\n\n\n\n\n\n\n" // lines 3 to 11
                         "  img.Red(5, 0) = 1;\n"
                         "}\n"
                         "void main() { image i(2, 2); f(i); }\n";
    EXPECT_EQ(RunSource(source), 3);
    EXPECT_EQ(Lines(host), (std::vector<std::string>{kMark + "00,04Exception", "line: 12", "func: void f(image@)",
                                                     "desc: X Out of range"}));
    ASSERT_EQ(host.m_ErrorLines.GetSize(), 1);
    EXPECT_EQ(host.m_ErrorLines[0], 12u);
    EXPECT_EQ(gf::testing::Beeps(),
              (std::vector<gf::sound::BeepRecord>{gf::sound::Tone(892, 200), gf::sound::Tone(392, 200)}));
    // The context is kept and serves the next run.
    EXPECT_EQ(RunBody("int a = 1;"), 0);
}

std::atomic<int> g_traceMessages{0};
CAngelScriptEngine* g_traced = nullptr;
std::string g_traceSeen;

LRESULT RecordTrace(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_SCRIPT_TRACE)
    {
        EXPECT_EQ(w, 0u);
        EXPECT_EQ(l, 0);
        g_traceSeen = g_traced->GetScriptTrace().ToUtf8();
        ++g_traceMessages;
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

TEST_F(ScriptHost, TraceReachesOnlyALiveWindowSynchronouslyFromAWorker)
{
    ASSERT_GE(host.Compile(CString("void main() { traceint(5); tracefloat(0.5f); }")), 0);
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(host.GetScriptTrace(), CString()) << "no window: nothing changes";

    g_traced = &host;
    HWND wnd = MakeWindow(RecordTrace, u"GfScriptTrace");
    host.SetScriptTraceWindow(wnd);
    ASSERT_GE(host.Compile(CString("void main() { traceint(5); }")), 0);
    int result = -1;
    std::thread worker([&] { result = host.Run(); });
    // The worker waits in SendMessage until this thread has handled the trace.
    while (g_traceMessages.load() == 0)
    {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
    }
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_traceMessages.load(), 1);
    EXPECT_EQ(g_traceSeen, "Trace: 5");

    ASSERT_GE(host.Compile(CString("void main() { tracefloat(0.5f); }")), 0);
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(host.GetScriptTrace().ToUtf8(), "Trace: 0.500000");

    DestroyWindow(wnd);
    ASSERT_GE(host.Compile(CString("void main() { traceint(7); }")), 0);
    EXPECT_EQ(host.Run(), 0);
    EXPECT_EQ(host.GetScriptTrace().ToUtf8(), "Trace: 0.500000") << "the window is gone";
    EXPECT_EQ(g_traceMessages.load(), 2);
}

// A script long enough that its bytecode passes the stream's first 32000 bytes.
std::string LongScript()
{
    std::string s;
    for (int i = 0; i < 400; i++)
        s += "float f" + std::to_string(i) + "(float x) { float y = x * " + std::to_string(i) +
             "; if (y > 3) y = sqrt(y); return y + VAR1; }\n";
    s += "void main() { VAR2 = f399(2); }\n";
    return s;
}

TEST_F(ScriptHost, RecordRoundTripKeepsEveryByteAndCompilesAtTheFirstRun)
{
    const std::string source = LongScript();
    ASSERT_GE(host.Compile(CString(source.c_str())), 0);
    ASSERT_GT(host.GetBytecodeLength(), 32000);
    host.m_nTimeOut = 9;
    const std::vector<BYTE> record = scripttest::Store(host);

    CAngelScriptEngine other;
    other.Create();
    scripttest::Load(other, record);
    EXPECT_EQ(other.m_strSource.ToUtf8(), source);
    EXPECT_EQ(other.m_nTimeOut, 9);
    EXPECT_EQ(other.IsBuilt(), 0);
    ASSERT_EQ(other.GetBytecodeLength(), host.GetBytecodeLength());
    EXPECT_TRUE(std::equal(other.GetBytecode(), other.GetBytecode() + other.GetBytecodeLength(), host.GetBytecode()));
    EXPECT_EQ(scripttest::Store(other), record) << "written back unchanged";

    // The stored bytecode is not loaded: the source is compiled.
    EXPECT_EQ(other.LoadBytecode(), 0);
    EXPECT_EQ(Lines(other), (std::vector<std::string>{"Bytecode Not loaded", "Build OK"}));
    EXPECT_EQ(other.Run(), 0);
    EXPECT_NEAR(other.Globals().VAR[1], std::sqrt(798.0f), 1e-4);
}

// Without memory to keep the new bytecode the build fails, says so, and the last good
// program stays: its bytecode is the one a stored flow keeps and loading brings back.
TEST_F(ScriptHost, ABuildWhoseBytecodeCannotBeKeptFailsAndKeepsTheLastGoodProgram)
{
    // Many small functions: bytecode beyond the stream's first buffer from a source whose
    // copies (UTF-16 and narrow) stay below the size that fails.
    std::string many;
    for (int i = 0; i < 1500; i++)
        many += "void f" + std::to_string(i) + "(){}\n";
    many += "void main(){ VAR1 = 3; }\n";
    ASSERT_GE(host.Compile(CString(many.c_str())), 0);
    ASSERT_GT(host.GetBytecodeLength(), CBytecodeStream::kGrowStep) << "the bytecode outgrows the first buffer";

    ASSERT_GE(host.Compile(CString("void main(){ VAR1 = 1; }")), 0);
    const std::vector<BYTE> good(host.GetBytecode(), host.GetBytecode() + host.GetBytecodeLength());
    const struct
    {
        const char* name;
        std::string source;
        size_t failFrom; // requests of this size and more fail
    } cases[] = {
        {"the stream's first buffer", "void main(){ VAR1 = 2; }", 16000},
        {"the stream's growth", many, 2 * CBytecodeStream::kGrowStep},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_LT(c.source.size() * sizeof(char16_t), c.failFrom) << "the source itself can be copied";
        const CString source(c.source.c_str());
        int result = 0;
        {
            AllocFailure fail(c.failFrom);
            result = host.Compile(source);
        }
        EXPECT_LT(result, 0);
        EXPECT_FALSE(HasLine(host, "Build OK"));
        const std::vector<std::string> lines = Lines(host);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
                  (std::vector<std::string>{"Out of memory", "Build Failed"}));
        EXPECT_EQ(host.IsBuilt(), 0);
        EXPECT_EQ(host.Run(), 2) << "nothing to run";
        EXPECT_EQ(std::vector<BYTE>(host.GetBytecode(), host.GetBytecode() + host.GetBytecodeLength()), good);
        host.Globals().VAR[0] = 0;
        EXPECT_EQ(host.LoadBytecode(), 0);
        EXPECT_EQ(host.Run(), 0);
        EXPECT_EQ(host.Globals().VAR[0], 1) << "the last good program ran";
    }
    // With memory again the same source builds and its bytecode is kept.
    EXPECT_GE(host.Compile(CString("void main(){ VAR1 = 2; }")), 0);
    EXPECT_EQ(Lines(host), std::vector<std::string>{"Build OK"});
    EXPECT_NE(std::vector<BYTE>(host.GetBytecode(), host.GetBytecode() + host.GetBytecodeLength()), good);
}

// Record bytes in the archive's layout: source, length, bytecode, time-out, reserved.
std::vector<BYTE> Record(const char* source, int length, const std::vector<BYTE>& bytecode, int timeOut)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << CString(source) << length;
        if (!bytecode.empty())
            ar.Write(bytecode.data(), static_cast<UINT>(bytecode.size()));
        ar << timeOut << 0;
        ar.Close();
    }
    std::vector<BYTE> bytes(static_cast<size_t>(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

TEST_F(ScriptHost, StoredRecordsWithoutBytecodeCompileAtTheirFirstRun)
{
    struct Case
    {
        const char* what;
        int length;
        std::vector<BYTE> bytecode;
    };
    std::mt19937 rng(61);
    std::vector<BYTE> noise(4000);
    for (BYTE& b : noise)
        b = static_cast<BYTE>(rng());
    const Case cases[] = {
        {"length 0", 0, {}},
        {"negative length", -5, {}},
        {"random bytes as bytecode", 4000, noise},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CAngelScriptEngine loaded;
        loaded.Create();
        scripttest::Load(loaded, Record("void main() { VAR1 = 3; }", c.length, c.bytecode, 4));
        EXPECT_EQ(loaded.m_nTimeOut, 4) << "the record reads on past the bytecode";
        EXPECT_EQ(loaded.GetBytecodeLength(), static_cast<int>(c.bytecode.size()));
        EXPECT_EQ(loaded.LoadBytecode(), 0);
        EXPECT_EQ(Lines(loaded), (std::vector<std::string>{"Bytecode Not loaded", "Build OK"}));
        EXPECT_EQ(loaded.Run(), 0);
        EXPECT_EQ(loaded.Globals().VAR[0], 3.0f);
    }
}

TEST_F(ScriptHost, ArchivedBytecodeIsNeverLoadedEvenWhenValid)
{
    // Real bytecode of this library, but from a record: with an empty source nothing is built.
    ASSERT_GE(host.Compile(CString("void main() {}")), 0);
    const std::vector<BYTE> bytecode(host.GetBytecode(), host.GetBytecode() + host.GetBytecodeLength());
    CAngelScriptEngine loaded;
    loaded.Create();
    scripttest::Load(loaded, Record("", static_cast<int>(bytecode.size()), bytecode, 5));
    EXPECT_EQ(loaded.LoadBytecode(), 0);
    EXPECT_EQ(Lines(loaded), std::vector<std::string>{"Bytecode Not loaded"});
    EXPECT_EQ(loaded.IsBuilt(), 0);
    EXPECT_EQ(loaded.Run(), 2);
}

TEST_F(ScriptHost, ReloadedBrokenSourceReportsBuildFailed)
{
    ASSERT_GE(host.Compile(CString("void main() {}")), 0);
    host.Compile(CString("void main() { broken }"));
    // Stored with the broken source and the last good bytecode.
    CAngelScriptEngine loaded;
    loaded.Create();
    scripttest::Load(loaded, scripttest::Store(host));
    EXPECT_EQ(loaded.LoadBytecode(), 0);
    EXPECT_EQ(Lines(loaded).front(), "Bytecode Not loaded");
    EXPECT_EQ(Lines(loaded).back(), "Build Failed");
    EXPECT_EQ(loaded.IsBuilt(), 0);
    EXPECT_EQ(loaded.Run(), 2);
}

TEST_F(ScriptHost, DamagedRecordRaisesWithoutAllocatingItsLength)
{
    std::vector<BYTE> record = Record("void main() {}", 0x7FFFFFF0, {}, 5);
    AllocWatch watch;
    EXPECT_THROW(scripttest::Load(host, record), CArchiveException);
    EXPECT_LT(watch.Largest(), 1u << 20);

    // A record that ends inside its bytecode, and one that ends before its time-out.
    std::vector<BYTE> shortRecord = Record("x", 100, std::vector<BYTE>(40, 1), 5);
    shortRecord.resize(shortRecord.size() - 8);
    EXPECT_THROW(scripttest::Load(host, shortRecord), CArchiveException);
    std::vector<BYTE> cut = Record("x", 0, {}, 5);
    cut.resize(cut.size() - 2);
    EXPECT_THROW(scripttest::Load(host, cut), CArchiveException);
}

TEST(BytecodeStream, GrowsInStepsAndNeverReadsPastItsEnd)
{
    CBytecodeStream stream(CBytecodeStream::kGrowStep);
    EXPECT_EQ(stream.GetCapacity(), 32000);
    std::vector<BYTE> big(70000);
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<BYTE>(i * 7);
    EXPECT_EQ(stream.Write(big.data(), 10), 0);
    EXPECT_EQ(stream.Write(big.data() + 10, 69990), 0);
    EXPECT_EQ(stream.Write(nullptr, 0), 0);
    EXPECT_EQ(stream.GetWriteSize(), 70000);
    EXPECT_EQ(stream.GetCapacity(), 96000);
    EXPECT_TRUE(std::equal(big.begin(), big.end(), stream.GetData()));

    CBytecodeStream in(big.data(), 20, 10);
    std::vector<BYTE> got(40, 0xEE);
    EXPECT_EQ(in.Read(got.data(), 25), 0);
    EXPECT_TRUE(std::equal(big.begin(), big.begin() + 20, got.begin()));
    EXPECT_EQ(got[24], 0) << "the zero padding";
    EXPECT_LT(in.Read(got.data(), 6), 0) << "5 bytes remain";
    EXPECT_EQ(got[0], big[0]) << "nothing copied";
    EXPECT_EQ(in.Read(got.data(), 5), 0);
}

// Two hosts on two threads: each sees its own globals and writes its own output.
TEST(ScriptHosts, RunAtOnceOnTwoThreadsWithTheirOwnGlobals)
{
    constexpr int kRuns = 20;
    CQuickBitmap outputs[2];
    int results[2][kRuns] = {};
    float traced[2] = {};
    std::latch start(2);
    auto work = [&](int index)
    {
        CAngelScriptEngine host;
        host.Create();
        host.m_pOutput = &outputs[index];
        host.Globals().VAR[0] = float(40 + index);
        host.Compile(CString("void main() { image o(2, 2); o.Fill(int(VAR1), 0, 0, 255); o.SetOutput();"
                             " VAR2 = VAR2 + 1; }"));
        start.arrive_and_wait();
        for (int i = 0; i < kRuns; i++)
            results[index][i] = host.Run();
        traced[index] = host.Globals().VAR[1];
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    for (int t = 0; t < 2; t++)
    {
        for (int i = 0; i < kRuns; i++)
            EXPECT_EQ(results[t][i], 0);
        EXPECT_EQ(traced[t], float(kRuns)) << "each host counts only its own runs";
        ASSERT_TRUE(outputs[t].IsValid());
        EXPECT_EQ(outputs[t].GetBits()[2], 40 + t);
    }
}
} // namespace
