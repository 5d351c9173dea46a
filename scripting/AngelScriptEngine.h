#pragma once
// CAngelScriptEngine: the script host. One AngelScript engine and one module, compiled
// from the script's source or loaded from bytecode this process produced, run with an
// optional time-out guard. Compiler messages, exceptions and run failures become text
// lines for the output console; colour lines start with the marker byte 0x07 and a
// "fg,bg" colour pair.
//
// Each host keeps its own script globals (INPUT, ZOOM, VAR1..VAR6, ...) and trace text,
// so hosts on different threads run scripts at the same time without sharing anything.
//
// Bytecode read from a stored record is kept only to be written back: the engine does
// not verify bytecode, so it is never executed. Such a record's source is compiled
// instead at its first run.
//
// CBytecodeStream is the in-memory stream through which bytecode is saved and loaded.

#include "scripting/AngelScript.h"

#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CArchive;
class CByteImage;
class CFloatImage;
class CQuickBitmap;

class CBytecodeStream : public AngelScript::asIBinaryStream
{
public:
    // An empty stream whose buffer starts with `capacity` zeroed bytes.
    explicit CBytecodeStream(int capacity = 0);
    // A stream to read `length` bytes from, followed by `padding` zero bytes.
    CBytecodeStream(const BYTE* data, int length, int padding);
    ~CBytecodeStream() override;
    CBytecodeStream(const CBytecodeStream&) = delete;
    CBytecodeStream& operator=(const CBytecodeStream&) = delete;

    // 0; the buffer grows in steps of kGrowStep bytes until the data fits.
    int Write(const void* ptr, AngelScript::asUINT size) override;
    // 0; a negative value, with nothing copied, when fewer than `size` bytes remain.
    int Read(void* ptr, AngelScript::asUINT size) override;

    const BYTE* GetData() const { return m_pBuffer; }
    int GetWriteSize() const { return m_nWriteSize; }
    int GetCapacity() const { return m_nCapacity; }

    static constexpr int kGrowStep = 32000;

private:
    int m_nReadPos = 0;
    int m_nWriteSize = 0;
    int m_nCapacity = 0;
    BYTE* m_pBuffer = nullptr;
};

// The values scripts see as global variables. Set by the program before a run; a script
// that assigns one changes it for the rest of that host's runs.
struct ScriptGlobals
{
    int INPUT = 0;
    int INPUT1 = 1;
    int INPUT2 = 2;
    float ZOOM = 1.0f;
    int FULLWIDTH = 100;
    int FULLHEIGHT = 100;
    float VAR[6] = {0, 0, 0, 0, 0, 0};
};

class CStopFlag;

class CAngelScriptEngine
{
public:
    CAngelScriptEngine();
    virtual ~CAngelScriptEngine();
    CAngelScriptEngine(const CAngelScriptEngine&) = delete;
    CAngelScriptEngine& operator=(const CAngelScriptEngine&) = delete;

    // Creates the engine and registers the globals, the trace functions and the script API.
    void Create();
    // Builds the source into the module; the build result (negative: failed).
    int Compile(const CString& source);
    // Brings back the last program this host compiled (0, or 2 when it has no main); without
    // one, compiles the source (0).
    int LoadBytecode();
    // Runs "void main()": 0 finished, 2 aborted or not runnable, 3 script exception.
    int Run();
    // Asks a run in progress (on any thread) to stop; it ends with result 2. An abort
    // while no run is under way stops nothing later: it belongs to no run.
    void Abort();
    int IsRunning();
    // Waits up to ms milliseconds for a script running on another thread to end, handling
    // the calling thread's messages meanwhile; returns as soon as it has ended. True when
    // no script runs any more.
    bool WaitForRunEnd(DWORD ms);
    int IsBuilt() const { return m_bBuilt; }
    void ClearBuilt() { m_bBuilt = 0; }

    CStringArray& GetMessages() { return m_Messages; }
    void AddMessage(const CString& line) { m_Messages.Add(line); }
    void Serialize(CArchive& ar);

    // The image bridge of the script API.
    void GetInputImage(CByteImage* image, int selector);
    void SetOutputImage(CByteImage* image);
    void GetInputFImage(CFloatImage* image, int selector);
    void SetOutputFImage(CFloatImage* image);

    // The window that receives WM_SCRIPT_TRACE from this host's trace functions (null: none).
    void SetScriptTraceWindow(HWND hwnd) { m_hTraceWindow = hwnd; }
    // The last trace output or loop-guard text.
    const CString& GetScriptTrace() const { return m_strScriptTrace; }
    ScriptGlobals& Globals() { return m_Globals; }

    // The host whose script runs on the calling thread; null outside a run or build.
    static CAngelScriptEngine* Current();
    // Frees a pixel buffer the running script may still reference when the run ends;
    // at once when no run is in progress. Without memory to keep it, the run fails with
    // "Out of memory" and the buffer is still kept to the end of the run.
    void RetireBuffer(void* buffer);

    const BYTE* GetBytecode() const { return m_pBytecode.get(); }
    int GetBytecodeLength() const { return m_nBytecodeLength; }
    AngelScript::asIScriptEngine* GetEngine() const { return m_pEngine; }

    CUIntArray m_ErrorLines;
    CUIntArray m_WarningLines;
    CQuickBitmap* m_pInput1 = nullptr;
    CQuickBitmap* m_pInput2 = nullptr;
    CQuickBitmap* m_pOutput = nullptr;
    // Set by the caller for a run on a stoppable worker: a stop raised before the script
    // starts executing ends the run as an abort would (the worker's flag is raised before
    // the worker's objects are told to abort).
    const CStopFlag* m_pStopRequested = nullptr;
    CString m_strSource;
    int m_nTimeOut = 5;
    int m_bGuard = 0;
    // Called on the running thread as soon as Execute returns, before the run is marked
    // as no longer executing: lets a test put an abort in that window.
    std::function<void()> m_afterExecuteForTesting;

private:
    void MessageCallback(const AngelScript::asSMessageInfo* msg);
    void TraceInt(const int& value);
    void TraceFloat(const float& value);
    void Trace(const CString& text);
    static bool GuardExpired(void* param);
    static void LoopGuard(AngelScript::asIScriptContext* ctx, void* param);
    void ReportException(AngelScript::asIScriptContext* ctx);
    void ReleaseContext();
    void FreeRetired();
    void AddMissingMainLine();
    // Saves the built module's bytecode and makes a copy of it the host's; false, with the
    // earlier bytecode kept, when there is no memory for either.
    bool KeepBytecode(AngelScript::asIScriptModule* module);

    std::unique_ptr<BYTE[]> m_pBytecode;
    int m_nBytecodeLength = 0;
    // The bytecode was produced by this host's Compile, so it may be loaded.
    bool m_bBytecodeOwn = false;
    CStringArray m_Messages;
    AngelScript::asIScriptEngine* m_pEngine = nullptr;
    AngelScript::asIScriptContext* m_pContext = nullptr;
    // Guards m_pContext against Abort from another thread.
    std::mutex m_contextLock;
    // Under m_contextLock: a run has begun (Run was called and has not returned), and
    // its script executes (so Abort reaches it through the context).
    bool m_bRunBegun = false;
    bool m_bExecuting = false;
    // Under m_contextLock: Abort came after the run began, before its script executed.
    bool m_bAbortBeforeExecute = false;
    // Under m_contextLock: Abort reached the context during this run's execution.
    bool m_bAbortSent = false;
    int m_bBuilt = 0;

    ScriptGlobals m_Globals;
    CString m_strScriptTrace;
    HWND m_hTraceWindow = nullptr;
    std::vector<void*> m_Retired;
    // Where a retired buffer goes when m_Retired cannot grow.
    void* m_RetiredSpare[4] = {};
    // Signalled while no script executes (manual reset); m_hRun holds it during a run
    // and is null otherwise, so a pumping wait for the run's end can wait on it.
    HANDLE m_hRunEnded = nullptr;
    std::atomic<HANDLE> m_hRun{nullptr};
};
