#include "scripting/AngelScriptEngine.h"

#include "scripting/ByteImage.h"
#include "scripting/FloatImage.h"
#include "scripting/ScriptApi.h"
#include "scripting/ScriptFastPath.h"
#include "scripting/ScriptImageHelpers.h"

#include "flow/ArchiveLimits.h"
#include "flow/Thread.h"
#include "imaging/QuickBitmap.h"
#include "platform/base/Exceptions.h"
#include "platform/base/LargeBlocks.h"
#include "platform/base/Time.h"
#include "platform/files/Archive.h"
#include "platform/threads/Threads.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Sound.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace AngelScript;

namespace
{
// Colour markers of the output console: byte 0x07, then "fg,bg".
const char16_t kErrorMark[] = u"\x07" u"00,04>";
const char16_t kWarningMark[] = u"\x07" u"02,00>";
const char16_t kInfoMark[] = u"\x07" u"14,00";
const char16_t kLoopGuardText[] = u"\x07" u"00,04Infinite Loop Protection Engaged";
const char16_t kExceptionHeading[] = u"\x07" u"00,04Exception";
const char kModuleName[] = "module";

// The run's deadline and its host, handed to the loop guard.
struct GuardState
{
    CAngelScriptEngine* host;
    ULONGLONG deadline;
};

// The library keeps data for each thread that uses an engine; a worker thread that ran
// scripts frees it when it ends.
struct LibraryThreadData
{
    ~LibraryThreadData() { asThreadCleanup(); }
};

void CleanUpAtThreadExit()
{
    thread_local LibraryThreadData data;
    (void)data;
}

// Publishes the run-end event for the time a script executes; the field is cleared
// before the event is set, so a waiter woken by the event finds the run over.
class RunMark
{
public:
    RunMark(HANDLE ended, std::atomic<HANDLE>& field) : m_ended(ended), m_field(field)
    {
        if (!m_ended)
            return;
        ResetEvent(m_ended);
        m_field.store(m_ended);
    }
    ~RunMark()
    {
        if (!m_ended)
            return;
        m_field.store(nullptr);
        SetEvent(m_ended);
    }
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;

private:
    HANDLE m_ended;
    std::atomic<HANDLE>& m_field;
};

// Copies bottom-up 32-bit rows into a top-down buffer, or back.
void CopyRowsReversed(const BYTE* src, BYTE* dst, size_t rowBytes, size_t rows)
{
    for (size_t y = 0; y < rows; y++)
        std::memcpy(dst + y * rowBytes, src + (rows - 1 - y) * rowBytes, rowBytes);
}

BYTE FloatToByte(float v)
{
    const float s = v * 255.0f;
    if (!(s > 0.0f)) // also NaN
        return 0;
    return s >= 255.0f ? 255 : static_cast<BYTE>(s);
}

// A new buffer of the size of a run's input for a script image; null, having made `image`
// 1 x 1 for an input without pixels and raised "Out of memory" when that was the cause,
// when there is nothing to copy. Unlike Create, not zeroed: the input fills it whole.
template <class Image>
gf::script::ImageSample<Image>* NewInputBuffer(const CQuickBitmap* input, Image* image)
{
    if (!input)
        return nullptr;
    if (!input->IsValid())
    {
        image->Create(1, 1);
        return nullptr;
    }
    const size_t pixels = size_t(UINT(input->GetWidth())) * UINT(input->GetHeight());
    auto* bits = static_cast<gf::script::ImageSample<Image>*>(
        gf::AllocBlock(pixels * 4 * sizeof(gf::script::ImageSample<Image>)));
    if (!bits)
        gf::script::RaiseException("Out of memory");
    return bits;
}

// Makes the run's output the size of a script's output image; false when there is nothing
// to write (no output, an image without pixels, or the bitmap could not be had; running out
// of memory also raises "Out of memory").
template <class Image> bool SizeOutputFor(CQuickBitmap* output, const Image* image)
{
    if (!output || !image->GetBits() || image->GetWidth() == 0 || image->GetHeight() == 0)
        return false;
    try
    {
        output->Create(int(image->GetWidth()), int(image->GetHeight()));
    }
    catch (const CMemoryException&)
    {
        gf::script::RaiseException("Out of memory");
        return false;
    }
    return output->IsValid();
}
} // namespace

// ---------------------------------------------------------------------------------------
// CBytecodeStream

CBytecodeStream::CBytecodeStream(int capacity)
{
    if (capacity > 0)
    {
        m_pBuffer = new BYTE[size_t(capacity)]();
        m_nCapacity = capacity;
    }
}

CBytecodeStream::CBytecodeStream(const BYTE* data, int length, int padding)
{
    const int capacity = std::max(length, 0) + std::max(padding, 0);
    m_pBuffer = new BYTE[size_t(capacity)]();
    m_nCapacity = capacity;
    if (length > 0)
        std::memcpy(m_pBuffer, data, size_t(length));
    m_nWriteSize = capacity;
}

CBytecodeStream::~CBytecodeStream()
{
    delete[] m_pBuffer;
}

int CBytecodeStream::Write(const void* ptr, asUINT size)
{
    if (size == 0)
        return 0;
    const long long needed = (long long)m_nWriteSize + size;
    if (needed > 0x7FFFFFFF - kGrowStep)
        return asOUT_OF_MEMORY;
    if (needed > m_nCapacity)
    {
        long long capacity = m_nCapacity;
        while (capacity < needed)
            capacity += kGrowStep;
        BYTE* grown = nullptr;
        try
        {
            grown = new BYTE[size_t(capacity)]();
        }
        catch (const std::bad_alloc&)
        {
            return asOUT_OF_MEMORY;
        }
        if (m_nWriteSize > 0)
            std::memcpy(grown, m_pBuffer, size_t(m_nWriteSize));
        delete[] m_pBuffer;
        m_pBuffer = grown;
        m_nCapacity = int(capacity);
    }
    std::memcpy(m_pBuffer + m_nWriteSize, ptr, size);
    m_nWriteSize += int(size);
    return 0;
}

int CBytecodeStream::Read(void* ptr, asUINT size)
{
    // Only damaged or foreign bytecode asks for more than is there; nothing outside the
    // buffer is read.
    if (size > asUINT(m_nWriteSize - m_nReadPos))
        return asERROR;
    if (size)
        std::memcpy(ptr, m_pBuffer + m_nReadPos, size);
    m_nReadPos += int(size);
    return 0;
}

// ---------------------------------------------------------------------------------------
// CAngelScriptEngine

CAngelScriptEngine::CAngelScriptEngine() : m_hRunEnded(CreateEvent(nullptr, TRUE, TRUE, nullptr))
{
}

CAngelScriptEngine::~CAngelScriptEngine()
{
    ReleaseContext();
    if (m_pEngine)
        m_pEngine->ShutDownAndRelease();
    m_pEngine = nullptr;
    FreeRetired();
    if (m_hRunEnded)
        CloseHandle(m_hRunEnded);
}

CAngelScriptEngine* CAngelScriptEngine::Current()
{
    asIScriptContext* ctx = asGetActiveContext();
    if (!ctx)
        return nullptr;
    return static_cast<CAngelScriptEngine*>(ctx->GetEngine()->GetUserData());
}

void CAngelScriptEngine::RetireBuffer(void* buffer)
{
    if (!buffer)
        return;
    try
    {
        m_Retired.push_back(buffer);
        return;
    }
    catch (const std::bad_alloc&)
    {
    }
    // The script may still read the buffer, so it is not freed before the run ends: the
    // run fails instead, and the buffer waits in a spare slot. Should every slot be taken
    // (several failures before the run stops), the buffer is left allocated for good.
    if (asIScriptContext* ctx = asGetActiveContext())
        ctx->SetException("Out of memory");
    for (void*& slot : m_RetiredSpare)
    {
        if (!slot)
        {
            slot = buffer;
            return;
        }
    }
}

void CAngelScriptEngine::FreeRetired()
{
    for (void* p : m_Retired)
        std::free(p);
    m_Retired.clear();
    for (void*& slot : m_RetiredSpare)
    {
        std::free(slot);
        slot = nullptr;
    }
}

void CAngelScriptEngine::Create()
{
    // Engines are made on several threads (the document's flow, the effect player's); the
    // library's thread manager must exist before the first.
    if (m_pEngine)
        return;
    static std::once_flag prepared;
    std::call_once(prepared, [] { asPrepareMultithread(); });

    CleanUpAtThreadExit();
    m_pEngine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!m_pEngine)
    {
        AfxMessageBox(_T("Failed to create script engine.\n"), MB_OK | MB_ICONERROR);
        return;
    }
    m_pEngine->SetUserData(this);
    m_pEngine->SetMessageCallback(asMETHOD(CAngelScriptEngine, MessageCallback), this, asCALL_THISCALL);

    using gf::script::Check;
    Check(m_pEngine->RegisterGlobalProperty("int INPUT", &m_Globals.INPUT), "INPUT");
    Check(m_pEngine->RegisterGlobalProperty("int INPUT1", &m_Globals.INPUT1), "INPUT1");
    Check(m_pEngine->RegisterGlobalProperty("int INPUT2", &m_Globals.INPUT2), "INPUT2");
    Check(m_pEngine->RegisterGlobalProperty("float ZOOM", &m_Globals.ZOOM), "ZOOM");
    Check(m_pEngine->RegisterGlobalProperty("int FULLWIDTH", &m_Globals.FULLWIDTH), "FULLWIDTH");
    Check(m_pEngine->RegisterGlobalProperty("int FULLHEIGHT", &m_Globals.FULLHEIGHT), "FULLHEIGHT");
    const char* const vars[6] = {"float VAR1", "float VAR2", "float VAR3", "float VAR4", "float VAR5", "float VAR6"};
    for (int i = 0; i < 6; i++)
        Check(m_pEngine->RegisterGlobalProperty(vars[i], &m_Globals.VAR[i]), vars[i]);
    Check(m_pEngine->RegisterGlobalFunction("void traceint(const int &in)", asMETHOD(CAngelScriptEngine, TraceInt),
                                            asCALL_THISCALL_ASGLOBAL, this),
          "traceint");
    Check(m_pEngine->RegisterGlobalFunction("void tracefloat(const float &in)",
                                            asMETHOD(CAngelScriptEngine, TraceFloat), asCALL_THISCALL_ASGLOBAL, this),
          "tracefloat");
    RegisterScriptApi(m_pEngine);
    if (gf::script::FastPathWanted())
        gf::script::EnableFastPath(m_pEngine);
}

void CAngelScriptEngine::AddMissingMainLine()
{
    AddMessage(_T("Missing correct declaration of main must be \"void main()"));
}

int CAngelScriptEngine::Compile(const CString& source)
{
    const std::string narrow = source.ToUtf8();
    m_bBuilt = 0;
    m_strSource = source;
    m_ErrorLines.RemoveAll();
    m_WarningLines.RemoveAll();
    m_Messages.RemoveAll();
    if (!m_pEngine)
    {
        AddMessage(_T("Build Failed"));
        return asERROR;
    }
    CleanUpAtThreadExit();
    m_pEngine->SetEngineProperty(asEP_BUILD_WITHOUT_LINE_CUES, 1);
    m_pEngine->SetEngineProperty(asEP_DISALLOW_VALUE_ASSIGN_FOR_REF_TYPE, 0);
    m_pEngine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);

    asIScriptModule* module = m_pEngine->GetModule(kModuleName, asGM_ALWAYS_CREATE);
    int r = module->AddScriptSection("Script", narrow.c_str(), std::strlen(narrow.c_str()), 0);
    if (r >= 0)
        r = module->Build();
    // The global variables' initialisers ran inside the build.
    FreeRetired();
    if (r < 0)
    {
        AddMessage(_T("Build Failed"));
        return r;
    }
    if (!module->GetFunctionByName("main"))
    {
        AddMissingMainLine();
        return r;
    }
    // The bytecode is what a stored flow keeps of the program: a build whose bytecode cannot
    // be kept fails, and the earlier bytecode stays, as after any failed build. The stream
    // fails a write only for want of memory.
    if (!KeepBytecode(module))
    {
        AddMessage(_T("Out of memory"));
        AddMessage(_T("Build Failed"));
        return asOUT_OF_MEMORY;
    }
    m_bBuilt = 1;
    AddMessage(_T("Build OK"));
    return r;
}

bool CAngelScriptEngine::KeepBytecode(asIScriptModule* module)
{
    try
    {
        CBytecodeStream stream(CBytecodeStream::kGrowStep);
        if (module->SaveByteCode(&stream, false) < 0 || stream.GetWriteSize() <= 0)
            return false;
        std::unique_ptr<BYTE[]> copy(new BYTE[size_t(stream.GetWriteSize())]);
        std::memcpy(copy.get(), stream.GetData(), size_t(stream.GetWriteSize()));
        m_pBytecode = std::move(copy);
        m_nBytecodeLength = stream.GetWriteSize();
        m_bBytecodeOwn = true;
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

int CAngelScriptEngine::LoadBytecode()
{
    m_bBuilt = 0;
    m_ErrorLines.RemoveAll();
    m_WarningLines.RemoveAll();
    m_Messages.RemoveAll();
    ReleaseContext();
    if (!m_pEngine)
        return 2;

    // Only bytecode this host produced is loaded: the engine does not verify bytecode, and
    // bytes from a stored record may come from anywhere.
    if (m_pBytecode && m_nBytecodeLength > 0 && m_bBytecodeOwn)
    {
        CleanUpAtThreadExit();
        asIScriptModule* module = m_pEngine->GetModule(kModuleName, asGM_ALWAYS_CREATE);
        CBytecodeStream stream(m_pBytecode.get(), m_nBytecodeLength, 10);
        const int r = module->LoadByteCode(&stream);
        FreeRetired();
        if (r >= 0 && module->GetFunctionByName("main"))
        {
            m_bBuilt = 1;
            AddMessage(_T("Build OK"));
            return 0;
        }
        AddMissingMainLine();
        return 2;
    }
    AddMessage(_T("Bytecode Not loaded"));
    if (!m_strSource.IsEmpty())
    {
        // Compile empties the lines; the first line stays.
        Compile(CString(m_strSource));
        m_Messages.InsertAt(0, _T("Bytecode Not loaded"));
    }
    return 0;
}

void CAngelScriptEngine::ReleaseContext()
{
    std::lock_guard<std::mutex> lock(m_contextLock);
    if (m_pContext)
        m_pContext->Release();
    m_pContext = nullptr;
}

void CAngelScriptEngine::Abort()
{
    // The library keeps an abort asked of a context that is not executing for the next
    // execution, whatever run that is; so only an executing script is told, and one
    // about to execute is stopped before it starts.
    std::lock_guard<std::mutex> lock(m_contextLock);
    if (m_bExecuting && m_pContext)
    {
        m_pContext->Abort();
        m_bAbortSent = true;
    }
    else if (m_bRunBegun)
        m_bAbortBeforeExecute = true;
}

bool CAngelScriptEngine::WaitForRunEnd(DWORD ms)
{
    return !WaitForThreadEnd(&m_hRun, ms);
}

int CAngelScriptEngine::IsRunning()
{
    std::lock_guard<std::mutex> lock(m_contextLock);
    if (!m_pContext)
        return 0;
    const asEContextState state = m_pContext->GetState();
    return state == asEXECUTION_ACTIVE || state == asEXECUTION_SUSPENDED;
}

bool CAngelScriptEngine::GuardExpired(void* param)
{
    // Checked on every pass of every loop: the coarse clock costs a fraction of the
    // fine one, and a deadline in seconds does not need the finer count.
    return gf::CurrentClock().CoarseNowMs() > static_cast<GuardState*>(param)->deadline;
}

void CAngelScriptEngine::LoopGuard(asIScriptContext* ctx, void* param)
{
    GuardState* guard = static_cast<GuardState*>(param);
    if (GuardExpired(guard))
    {
        ctx->Abort();
        guard->host->m_strScriptTrace = kLoopGuardText;
    }
}

int CAngelScriptEngine::Run()
{
    if (!m_bBuilt || !m_pEngine)
        return 2;
    m_Messages.RemoveAll();
    CleanUpAtThreadExit();

    asIScriptContext* ctx = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_contextLock);
        if (!m_pContext)
            m_pContext = m_pEngine->CreateContext();
        ctx = m_pContext;
        m_bRunBegun = true;
        m_bAbortBeforeExecute = m_bAbortSent = false;
    }
    // However the run ends, an abort from now on belongs to no run.
    struct RunEnd
    {
        CAngelScriptEngine& host;
        ~RunEnd()
        {
            std::lock_guard<std::mutex> lock(host.m_contextLock);
            host.m_bRunBegun = host.m_bExecuting = host.m_bAbortBeforeExecute = false;
        }
    } runEnd{*this};
    if (!ctx)
        return 2;
    const asEContextState state = ctx->GetState();
    if (state == asEXECUTION_ACTIVE || state == asEXECUTION_SUSPENDED)
        ctx->Abort();

    asIScriptModule* module = m_pEngine->GetModule(kModuleName, asGM_ONLY_IF_EXISTS);
    asIScriptFunction* main = module ? module->GetFunctionByDecl("void main()") : nullptr;
    if (!main)
    {
        AddMessage(_T("Cannot find void main()"));
        return 2;
    }

    GuardState guard{this, 0};
    if (m_bGuard)
        ctx->SetLineCallback(asFUNCTION(LoopGuard), &guard, asCALL_CDECL);
    else
        ctx->ClearLineCallback();

    const int prepared = ctx->Prepare(main);
    if (prepared != 0)
    {
        if (prepared == asCONTEXT_ACTIVE)
            ReleaseContext();
        return 2;
    }

    bool stoppedBeforeExecute = false;
    {
        std::lock_guard<std::mutex> lock(m_contextLock);
        stoppedBeforeExecute = m_bAbortBeforeExecute || (m_pStopRequested && m_pStopRequested->IsSet());
        m_bExecuting = !stoppedBeforeExecute;
    }
    guard.deadline = GetTickCount64() + ULONGLONG(std::max(m_nTimeOut, 0)) * 1000;
    int r = asEXECUTION_ABORTED;
    if (!stoppedBeforeExecute)
    {
        RunMark mark(m_hRunEnded, m_hRun);
        // The fast path checks the guard itself; the line callback still ends the run.
        const gf::script::FastPathGuard fastGuard{ctx, &GuardExpired, &guard};
        gf::script::ScopedFastPathGuard checked(m_bGuard ? &fastGuard : nullptr);
        r = ctx->Execute();
    }
    if (m_afterExecuteForTesting)
        m_afterExecuteForTesting();
    bool staleAbort = false;
    {
        std::lock_guard<std::mutex> lock(m_contextLock);
        m_bExecuting = false;
        // An abort that came after the script had finished stays with the context for its
        // next execution, whatever run that is: such a context is not used again.
        staleAbort = m_bAbortSent && r != asEXECUTION_ABORTED;
    }
    // What the script replaced during the run is no longer referenced.
    FreeRetired();
    switch (r)
    {
    case asEXECUTION_FINISHED:
        break;
    case asEXECUTION_ABORTED:
        AddMessage(m_strScriptTrace);
        AddMessage(_T("Script aborted"));
        Beep(392, 200);
        Beep(392, 200);
        ReleaseContext();
        break;
    case asEXECUTION_EXCEPTION:
        AddMessage(kExceptionHeading);
        Beep(892, 200);
        Beep(392, 200);
        ReportException(ctx);
        break;
    case asCONTEXT_NOT_PREPARED:
        ReleaseContext();
        break;
    default:
    {
        CString line;
        line.Format(_T("unhandled error: %d"), r);
        AddMessage(line);
        break;
    }
    }
    if (staleAbort)
        ReleaseContext();
    return r;
}

void CAngelScriptEngine::ReportException(asIScriptContext* ctx)
{
    const int row = ctx->GetExceptionLineNumber();
    const asIScriptFunction* function = ctx->GetExceptionFunction();
    const char* text = ctx->GetExceptionString();
    CString line;
    line.Format(_T("line: %d"), row);
    AddMessage(line);
    AddMessage(_T("func: ") + CString::FromUtf8(function ? function->GetDeclaration(true, false) : ""));
    AddMessage(_T("desc: ") + CString::FromUtf8(text ? text : ""));
    m_ErrorLines.Add(UINT(row));
}

void CAngelScriptEngine::MessageCallback(const asSMessageInfo* msg)
{
    CString line;
    const char16_t* type = u"ERROR";
    if (msg->type == asMSGTYPE_WARNING)
    {
        line = kWarningMark;
        type = u"WARNING";
        m_WarningLines.Add(UINT(msg->row));
    }
    else if (msg->type == asMSGTYPE_INFORMATION)
    {
        line = kInfoMark;
        type = u"INFO";
    }
    else
    {
        line = kErrorMark;
        m_ErrorLines.Add(UINT(msg->row));
    }
    line.AppendFormat(_T("line %d : %s : %s\n"), msg->row, type, CString::FromUtf8(msg->message ? msg->message : ""));
    AddMessage(line);
}

void CAngelScriptEngine::Trace(const CString& text)
{
    // Without a window to show it the text is left as it was.
    if (!m_hTraceWindow || !IsWindow(m_hTraceWindow))
        return;
    m_strScriptTrace = text;
    SendMessage(m_hTraceWindow, WM_SCRIPT_TRACE, 0, 0);
}

void CAngelScriptEngine::TraceInt(const int& value)
{
    CString text;
    text.Format(_T("Trace: %d"), value);
    Trace(text);
}

void CAngelScriptEngine::TraceFloat(const float& value)
{
    CString text;
    text.Format(_T("Trace: %f"), double(value));
    Trace(text);
}

void CAngelScriptEngine::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << m_strSource;
        ar << int(m_pBytecode ? m_nBytecodeLength : 0);
        if (m_pBytecode && m_nBytecodeLength > 0)
            ar.Write(m_pBytecode.get(), UINT(m_nBytecodeLength));
        ar << m_nTimeOut;
        ar << int(0);
        return;
    }
    CString source;
    int length = 0;
    ar >> source;
    ar >> length;
    std::unique_ptr<BYTE[]> bytes;
    if (length > 0)
    {
        // A length beyond the data is a damaged record, found before anything is allocated.
        if (ULONGLONG(length) > gf::ArchiveBytesLeft(ar))
            AfxThrowArchiveException(CArchiveException::endOfFile);
        try
        {
            bytes.reset(new BYTE[size_t(length)]);
        }
        catch (const std::bad_alloc&)
        {
            AfxThrowMemoryException();
        }
        if (ar.Read(bytes.get(), UINT(length)) != UINT(length))
            AfxThrowArchiveException(CArchiveException::endOfFile);
    }
    int timeOut = 0, reserved = 0;
    ar >> timeOut >> reserved;
    m_strSource = source;
    m_pBytecode = std::move(bytes);
    m_nBytecodeLength = m_pBytecode ? length : 0;
    // Kept to be written back, never loaded: the first run compiles the source.
    m_bBytecodeOwn = false;
    m_nTimeOut = timeOut;
    m_bBuilt = 0;
}

void CAngelScriptEngine::GetInputImage(CByteImage* image, int selector)
{
    CQuickBitmap* input = selector == 2 ? m_pInput2 : m_pInput1;
    auto* bits = NewInputBuffer(input, image);
    if (!bits)
        return;
    const UINT w = UINT(input->GetWidth()), h = UINT(input->GetHeight());
    CopyRowsReversed(input->GetBits(), bits, size_t(w) * 4, h);
    image->Attach(bits, w, h);
}

void CAngelScriptEngine::GetInputFImage(CFloatImage* image, int selector)
{
    CQuickBitmap* input = selector == 2 ? m_pInput2 : m_pInput1;
    auto* bits = NewInputBuffer(input, image);
    if (!bits)
        return;
    const UINT w = UINT(input->GetWidth()), h = UINT(input->GetHeight());
    const size_t rowValues = size_t(w) * 4;
    const BYTE* src = input->GetBits();
    for (UINT y = 0; y < h; y++)
    {
        const BYTE* s = src + size_t(h - 1 - y) * rowValues;
        float* d = bits + size_t(y) * rowValues;
        for (size_t i = 0; i < rowValues; i++)
            d[i] = float(s[i]) * (1.0f / 255.0f);
    }
    image->Attach(bits, w, h);
}

void CAngelScriptEngine::SetOutputImage(CByteImage* image)
{
    if (!SizeOutputFor(m_pOutput, image))
        return;
    const int w = int(image->GetWidth()), h = int(image->GetHeight());
    CopyRowsReversed(image->GetBits(), m_pOutput->GetBits(), size_t(w) * 4, size_t(h));
}

void CAngelScriptEngine::SetOutputFImage(CFloatImage* image)
{
    if (!SizeOutputFor(m_pOutput, image))
        return;
    const int w = int(image->GetWidth()), h = int(image->GetHeight());
    const size_t rowValues = size_t(w) * 4;
    for (int y = 0; y < h; y++)
    {
        const float* s = image->GetBits() + size_t(y) * rowValues;
        BYTE* d = m_pOutput->GetBits() + size_t(h - 1 - y) * rowValues;
        for (size_t i = 0; i < rowValues; i++)
            d[i] = FloatToByte(s[i]);
    }
}
