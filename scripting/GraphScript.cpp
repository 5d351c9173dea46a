#include "scripting/GraphScript.h"

#include "scripting/ScriptFile.h"

#include "flow/GraphConstants.h"
#include "flow/GraphMaster.h"
#include "flow/NodeRegistry.h"
#include "objects/common/ObjectFrame.h"
#include "platform/base/Time.h"
#include "platform/files/Archive.h"
#include "platform/files/File.h"
#include "platform/files/Paths.h"
#include "platform/gdi/Win32Gdi.h"
#include "platform/imagelib/ImageLibOps.h"
#include "platform/ui/Messages.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
const CNodeRegistration s_gsRegistration(NODE_SCRIPT, []() -> CGraphNode* { return new CGraphScript; });

constexpr int kGsVariables = 6;
constexpr int kGsEditButton = 6;
const char16_t kGsSeriousError[] = u"Serious Error";
const char16_t kGsNoValidInput[] = u"No Valid Input";
// The marker the host puts in front of the compiler's error lines.
const char16_t kGsErrorMark[] = u"\x07"
                                u"00,04>";
// Centred horizontally and vertically on one line.
constexpr UINT kGsTextFormat = 0x25;

IScriptEditor* s_gsEditor = nullptr;

// A console line without its colour codes and line end.
CString GsPlainLine(const CString& line)
{
    const std::u16string text = line.GetString();
    std::u16string out;
    for (size_t i = 0; i < text.size(); i++)
    {
        if (text[i] != 0x07)
        {
            out += text[i];
            continue;
        }
        // Marker, up to two digits, optionally a comma and two more digits.
        size_t j = i + 1;
        for (int k = 0; k < 2 && j < text.size() && text[j] >= '0' && text[j] <= '9'; k++)
            j++;
        if (j < text.size() && text[j] == ',')
        {
            j++;
            for (int k = 0; k < 2 && j < text.size() && text[j] >= '0' && text[j] <= '9'; k++)
                j++;
        }
        if (j < text.size() && text[j] == '>')
            j++;
        i = j - 1;
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return CString(out);
}

// The default script: the file's text up to the first zero byte, read as the script
// editor reads script files. An unreadable or refused file gives an empty text.
CString GsReadScriptFile(const CString& path)
{
    std::string text;
    if (CScriptFile::Read(path, text) != CScriptFile::kRead)
        return CString();
    return CString::FromUtf8(text);
}
} // namespace

void SetScriptEditor(IScriptEditor* editor)
{
    s_gsEditor = editor;
}

IScriptEditor* GetScriptEditor()
{
    return s_gsEditor;
}

namespace
{
constexpr NodeFrame kScriptFrame{
    .category = CATEGORY_BUILDINGBLOCK, .height = 90, .box = 0x0099FF, .text = 0x000000};
} // namespace

CGraphScript::CGraphScript()
    : CGraphNode(u"Furnace Script", u"This is a furnace script object that uses c++ compiler", u"Scriptc")
{
    ApplyFrame(*this, kScriptFrame);
    for (int i = 0; i < kGsVariables; i++)
    {
        CString label;
        label.Format(_T("Variable %d"), i + 1);
        AddParameter(label, 0, 0, 100, TYPE_SLIDER, 0);
    }
    AddParameter(u"Edit Script", 0, 0, 1, TYPE_PUSHBUTTON, 0);
    // Enabled by the editor for the variables the script's header names.
    for (int i = 0; i < kGsVariables; i++)
        m_Params.Enable(i, FALSE);
}

CGraphScript::~CGraphScript() = default;

void CGraphScript::OnCreate()
{
    m_Host.Create();
}

void CGraphScript::OnAbort()
{
    m_Host.Abort();
}

void CGraphScript::SerializeData(CArchive& ar, int)
{
    m_Host.Serialize(ar);
}

void CGraphScript::ResetParams()
{
    for (int i = 0; i < kGsVariables; i++)
        SetParamValue(i, 0);
}

void CGraphScript::SetScriptGlobals()
{
    ScriptGlobals& g = m_Host.Globals();
    for (int i = 0; i < kGsVariables; i++)
        g.VAR[i] = float(GetParamValue(i));
    g.FULLWIDTH = m_nFullWidth;
    g.FULLHEIGHT = m_nFullHeight;
    g.ZOOM = float(m_dZoom);
}

BOOL CGraphScript::PrepareHost()
{
    if (m_Host.IsBuilt())
        return TRUE;
    m_Host.LoadBytecode();
    if (m_Host.IsBuilt())
        return TRUE;
    // Nothing to build is not a failed build: the object passes its input on.
    return m_Host.m_strSource.IsEmpty() && m_Host.GetBytecodeLength() == 0;
}

void CGraphScript::ShowBuildFailure()
{
    CString first;
    CString last;
    for (const CString& line : m_Host.GetMessages())
    {
        if (line.IsEmpty())
            continue;
        if (first.IsEmpty() && line.Find(kGsErrorMark) == 0)
            first = GsPlainLine(line);
        last = GsPlainLine(line);
    }
    m_strError = first.IsEmpty() ? (last.IsEmpty() ? CString(_T("Build Failed")) : last) : first;
    m_nStatus = 1;
    // The output holds the copied input, so the flow still shows a picture; a broken
    // source fails again, so no re-run is asked for.
    m_bOutputValid = 1;
    m_bDirty = 0;
}

int CGraphScript::Process(CQuickBitmap* input)
{
    if (!input)
    {
        m_strError = kGsSeriousError;
        return 0;
    }
    if (!input->IsValid())
    {
        m_strError = kGsNoValidInput;
        return 0;
    }
    if (IsEditorOpen())
        return 0;

    m_bmpOutput.CopyFrom(input);
    const ULONGLONG start = GetTickCount64();
    SetScriptGlobals();
    CGraphMaster* master = GetMaster();
    const BOOL final = master && master->IsFinalRun();
    const BOOL fullSize = input->GetWidth() >= m_nFullWidth && input->GetHeight() >= m_nFullHeight;
    m_Host.m_bGuard = (fullSize || final) ? 0 : 1;
    m_Host.SetScriptTraceWindow(nullptr);

    if (m_Host.m_strSource.IsEmpty() && m_Host.GetBytecodeLength() == 0)
    {
        m_Host.m_strSource = GsReadScriptFile(gf::PathJoin(
            gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), CString(u"default.gfscript")));
        m_Host.ClearBuilt();
    }

    const BOOL buildable = PrepareHost();
    const int result = m_Host.IsBuilt() ? RunHost(input, nullptr) : 0;
    m_bLongProcess = (GetTickCount64() - start > ULONGLONG(kSlowRunMs)) ? 1 : 0;

    if (!buildable)
    {
        ShowBuildFailure();
        return 0;
    }
    if (result == 0)
        return 1;
    // Stopped with the flow (a newer run takes this one's place, or the user stopped it):
    // the script did not finish, so the object stays to be run again, as any other
    // object the stop interrupts does. Only an abort of the script's own (its time-out)
    // shows the aborted picture and settles the object.
    if (FlowStopping())
        return 0;

    CString text = _T("'");
    text += m_strName;
    text += _T("' was Aborted");
    MakeMessageImage(input->GetWidth(), input->GetHeight(), text);
    m_nStatus = 4;
    m_bOutputValid = 1;
    m_bDirty = 0;
    if (master)
        master->m_bRunPending = 0;
    return 0;
}

int CGraphScript::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    if (!input1)
    {
        m_strError = kGsSeriousError;
        return 0;
    }
    if (!input1->IsValid())
    {
        m_strError = kGsNoValidInput;
        return 0;
    }
    if (!input2)
    {
        m_strError = kGsSeriousError;
        return 0;
    }
    if (!input2->IsValid())
    {
        m_strError = kGsNoValidInput;
        return 0;
    }
    if (input1->GetWidth() != input2->GetWidth() || IsEditorOpen())
        return 0;

    m_bmpOutput.CopyFrom(input1);
    const ULONGLONG start = GetTickCount64();
    SetScriptGlobals();
    m_Host.m_bGuard = (input1->GetWidth() == m_nFullWidth && input1->GetHeight() == m_nFullHeight) ? 0 : 1;
    m_Host.SetScriptTraceWindow(nullptr);

    const BOOL buildable = PrepareHost();
    const int result = m_Host.IsBuilt() ? RunHost(input1, input2) : 0;
    m_bLongProcess = (GetTickCount64() - start > ULONGLONG(kSlowRunMs)) ? 1 : 0;
    if (!buildable)
    {
        ShowBuildFailure();
        return 0;
    }
    // A run the flow stopped left a half-made picture: run again, as above.
    if (result != 0 && FlowStopping())
        return 0;
    return 1;
}

int CGraphScript::RunHost(CQuickBitmap* input1, CQuickBitmap* input2)
{
    CGraphMaster* master = GetMaster();
    m_Host.m_pInput1 = input1;
    m_Host.m_pInput2 = input2;
    m_Host.m_pOutput = &m_bmpOutput;
    m_Host.m_pStopRequested = master ? &master->m_bStop : nullptr;
    const int result = m_Host.Run();
    m_Host.m_pInput1 = m_Host.m_pInput2 = m_Host.m_pOutput = nullptr;
    m_Host.m_pStopRequested = nullptr;
    return result;
}

bool CGraphScript::FlowStopping()
{
    CGraphMaster* master = GetMaster();
    return master && master->m_bStop;
}

void CGraphScript::MakeMessageImage(int width, int height, const CString& text)
{
    m_bmpOutput.Create(width, height);
    if (!m_bmpOutput.IsValid())
        return;
    m_bmpOutput.Fill(RGB(0, 0, 0), 255);

    NONCLIENTMETRICS metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    LOGFONT font = metrics.lfMenuFont;
    font.lfHeight = -std::max(10, width / 40);
    font.lfWidth = 0;
    font.lfWeight = 700;

    const UINT rowBytes = UINT(width) * 3;
    std::vector<BYTE> rgb(size_t(rowBytes) * size_t(height), 0);
    const RECT rect{0, 0, width, height};
    _is5_DrawSmoothTextOnRGB2(rgb.data(), UINT(width), UINT(height), rowBytes, text.GetString(), &font, 2,
                              &rect, kGsTextFormat, 0x0000FF, 0);

    // Top-down R, G, B rows into the bottom-up B, G, R, A output.
    BYTE* bits = m_bmpOutput.GetBits();
    for (int y = 0; y < height; y++)
    {
        const BYTE* s = rgb.data() + size_t(y) * rowBytes;
        BYTE* d = bits + size_t(height - 1 - y) * size_t(width) * 4;
        for (int x = 0; x < width; x++, s += 3, d += 4)
        {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = 255;
        }
    }
}

void CGraphScript::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_strKeyword = _T("Script");
    DrawStandard(dc, sx, sy, selectedId, z);
}

int CGraphScript::OnDoubleClick(CPoint)
{
    if (m_Host.IsRunning())
    {
        if (CGraphMaster* master = GetMaster())
            master->Abort();
        return 0;
    }
    OpenEditor();
    return 1;
}

int CGraphScript::OnButton(int param, int)
{
    if (param == kGsEditButton)
        OpenEditor();
    return 1;
}

int CGraphScript::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double, double,
                             double, double, double scale)
{
    if (refWidth == 0 || refHeight == 0 || imageWidth == 0 || imageHeight == 0)
        return 0;
    m_nFullWidth = refWidth;
    m_nFullHeight = refHeight;
    m_dZoom = scale;
    return 1;
}

void CGraphScript::FillEditorInput(CQuickBitmap& target, int inputId, bool outputsQuiet)
{
    CGraphMaster* master = outputsQuiet ? GetMaster() : nullptr;
    CGraphNode* source = master && inputId ? master->ResolveNode(inputId) : nullptr;
    if (source && source->m_bmpOutput.IsValid())
    {
        target.CopyFrom(&source->m_bmpOutput);
        return;
    }
    CQuickBitmap* main = master ? master->GetMainImage() : nullptr;
    if (main && main->IsValid())
    {
        target.CopyFrom(main);
        return;
    }
    target.Create(300, 300);
    target.FillCheckerboard(20, RGB(0x80, 0x80, 0x80), RGB(0xC8, 0xC8, 0xC8));
}

void CGraphScript::OpenEditor()
{
    if (m_Host.IsRunning())
    {
        // The button press must not restart the run it stops.
        m_bPendingRequest = 1;
        if (CGraphMaster* master = GetMaster())
            master->Abort();
        else
            m_Host.Abort();
        // Handles messages meanwhile and goes on as soon as the run has ended.
        m_Host.WaitForRunEnd(kAbortWaitMs);
        return;
    }
    IScriptEditor* editor = GetScriptEditor();
    if (!editor)
        return;
    // The editor copies other objects' outputs, which a run in progress writes on the flow's
    // worker; while the editor is open this object does nothing, so such a run could not
    // finish anyway. It is stopped first, and this object runs again afterwards. A worker
    // that would not stop may still write, so its outputs are not read then.
    bool outputsQuiet = true;
    CGraphMaster* master = GetMaster();
    if (master && master->m_hThread.load())
    {
        outputsQuiet = master->Stop();
        m_bDirty = 1;
    }

    ScriptEditorData data;
    data.host = &m_Host;
    for (int i = 0; i < kGsVariables; i++)
    {
        data.enabled[i] = m_Params.IsEnabled(i);
        data.labels[i] = GetParamLabel(i);
        data.values[i] = GetParamValue(i);
    }
    data.inputs = m_nInputs;
    data.name = m_strName;
    data.description = m_strDescription;
    data.zoom = m_dZoom;
    data.fullWidth = m_nFullWidth;
    data.fullHeight = m_nFullHeight;
    data.boxColor = m_clrBox;
    data.textColor = m_clrText;
    FillEditorInput(data.input1, m_nInput1, outputsQuiet);
    if (m_nInputs == 2)
        FillEditorInput(data.input2, m_nInput2, outputsQuiet);

    m_Host.m_bGuard = 1;
    m_bEditorOpen.store(1, std::memory_order_release);
    if (editor->Edit(*this, data))
    {
        m_strName = data.name;
        m_strDescription = data.description;
        m_nInputs = data.inputs;
        m_clrBox = data.boxColor;
        m_clrText = data.textColor;
        for (int i = 0; i < kGsVariables; i++)
        {
            m_Params.Enable(i, data.enabled[i]);
            m_Params.SetLabel(i, data.labels[i]);
            SetParamValue(i, data.values[i]);
        }
        m_bDirty = 1;
    }
    m_bEditorOpen.store(0, std::memory_order_release);
}
