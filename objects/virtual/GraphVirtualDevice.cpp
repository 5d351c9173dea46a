#include "objects/virtual/GraphVirtualDevice.h"

#include "flow/GraphConstants.h"
#include "flow/NodeRegistry.h"
#include "imaging/FileProblem.h"
#include "objects/common/ObjectFrame.h"
#include "objects/common/UserData.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Archive.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"

// Kept by programs that link the document library (see CMakeLists.txt).
extern "C" const int gf_keep_GraphVirtualDevice = 1;

namespace
{
const CNodeRegistration s_virtualEffectRegistration(NODE_VIRTUALDEVICE,
                                                    []() -> CGraphNode* { return new CGraphVirtualDevice; });
constexpr const char16_t* kLoadButton = u"Load Virtual Effect (.vfbox)";
} // namespace

namespace
{
constexpr NodeFrame kVirtualDeviceFrame{
    .category = CATEGORY_BUILDINGBLOCK, .tags = u"vfbox", .height = 100, .flags = NodeFlag::StoreIcon};
} // namespace

CGraphVirtualDevice::CGraphVirtualDevice()
    : CGraphNode(
          u"Virtual Effect",
          u"Load and encapsulate Virtual Effect file (*.vfbox) as a single object. A Virtual Effect is a "
          u"previously Exported Full Furnace project, that will then behave as any other single object.",
          u"virtual")
{
    ApplyFrame(*this, kVirtualDeviceFrame);
    AddParameter(kLoadButton, 0, 0, 1, TYPE_PUSHBUTTON);
    // The list is replaced by the published parameters of every effect loaded: a
    // record read into this row may hold any number.
    m_Params.SetLimits(0, -GraphParameterItem::kStoredNumberLimit, GraphParameterItem::kStoredNumberLimit);
}

CGraphVirtualDevice::~CGraphVirtualDevice() = default;

void CGraphVirtualDevice::OnAbort()
{
    // A stop of the outer run ends an inner run that has started.
    m_Flow.m_bStop = 1;
    m_Flow.NotifyAbort();
}

void CGraphVirtualDevice::SerializeData(CArchive& ar, int snapshot)
{
    if (ar.IsStoring())
    {
        ar << EncodePassKey(m_strPassKey);
        m_Params.SerializeBound(ar);
        m_Flow.Serialize(ar, snapshot);
        return;
    }
    CString stored;
    ar >> stored;
    m_Params.SerializeBound(ar);
    m_Flow.Serialize(ar, snapshot);
    m_strPassKey = DecodePassKey(stored);
}

void CGraphVirtualDevice::RefreshPublished(CGraphMaster& flow, CGraphParameter& params)
{
    for (int i = 0; i < params.GetCount(); ++i)
    {
        GraphParameterItem* record = params.GetAt(i);
        CGraphNode* bound = record && record->nBoundID ? flow.FindNode(record->nBoundID) : nullptr;
        if (bound)
            bound->GetExportedParam(record->nBoundParam, record);
    }
}

void CGraphVirtualDevice::OnLoaded()
{
    RefreshPublished(m_Flow, m_Params);
}

int CGraphVirtualDevice::Process(CQuickBitmap* input)
{
    if (!input)
    {
        m_strError = u"Serious Error";
        return 0;
    }
    if (!input->IsValid())
    {
        m_strError = u"No Valid Input";
        return 0;
    }
    m_bmpOutput.CopyFrom(input);
    if (m_Flow.GetNodeCount() == 0)
        return 0;

    const int w = input->GetWidth(), h = input->GetHeight();
    CGraphNode* main = m_Flow.FindNode(m_Flow.m_nMainImageID);
    if (main)
    {
        main->SetOutputBits(input->GetBits(), w, h);
        main->m_bOutputValid = 1;
        main->m_bDirty = 0;
        main->m_nStatus = STATUS_OK;
    }
    // An input of the reference size is a full-size run: intermediate images are
    // freed after their last use. A smaller one is a preview that keeps the outputs
    // of slow objects.
    if (w == m_nRefWidth && h == m_nRefHeight)
    {
        m_Flow.m_bFinal = 1;
        m_Flow.ResetForFinal();
    }
    else
    {
        m_Flow.m_bFinal = 0;
        m_Flow.ResetForPreview();
    }
    m_Flow.m_bRunPending = 0;
    if (main && !main->IsOutputValid())
        return 0;
    CGraphNode* output = m_Flow.FindNode(m_Flow.m_nOutputID);
    if (output && main)
    {
        output->Process(&main->m_bmpOutput);
        CQuickBitmap& image = output->m_bmpOutput;
        image.FillCheckerboard(image.GetWidth() / 15, 0x646464, 0x828282);
    }

    // The stop flag goes down before the outer one is looked at: a stop that came
    // in before is seen there, one that comes later reaches the inner run.
    m_Flow.m_bStop = 0;
    if (m_pMaster && m_pMaster->m_bStop)
    {
        m_nStatus = STATUS_ABORTED;
        return 0;
    }
    m_Flow.Run();
    if (m_Flow.m_bStop)
    {
        m_nStatus = STATUS_ABORTED;
        return 0;
    }
    for (CGraphNode* node : m_Flow.m_Nodes)
    {
        if (node && node->m_nStatus != STATUS_OK)
        {
            m_nStatus = STATUS_ERROR;
            break;
        }
    }
    if (output)
        m_bmpOutput.CopyFrom(&output->m_bmpOutput);
    return 1;
}

void CGraphVirtualDevice::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawSimple(dc, sx, sy, selectedId, z);
}

int CGraphVirtualDevice::OnDoubleClick(CPoint)
{
    return 0;
}

int CGraphVirtualDevice::OnButton(int param, int subButton)
{
    // An effect not loaded yet holds the default Main Image and Output only.
    if (m_Flow.GetNodeCount() == 2)
    {
        if (param == 0)
            BrowseAndLoad();
        return 1;
    }
    m_Flow.PressPublishedButton(m_Params, param, subButton, nullptr);
    return 1;
}

int CGraphVirtualDevice::OnParamChanged(int param)
{
    return m_Flow.ApplyPublishedValue(m_Params, param);
}

int CGraphVirtualDevice::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0,
                                    double r1, double r2, double r3, double scale)
{
    if (!refWidth || !refHeight || !imageWidth || !imageHeight)
        return 0;
    m_nRefWidth = refWidth;
    m_nRefHeight = refHeight;
    m_dView[0] = r0;
    m_dView[1] = r1;
    m_dView[2] = r2;
    m_dView[3] = r3;
    m_dZoom = scale;
    for (CGraphNode* node : m_Flow.m_Nodes)
    {
        if (!node)
            continue;
        node->OnSizeInfo(refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale);
        if (node->m_bLongProcess && !node->m_bBypass)
            SetLongProcess();
    }
    return 1;
}

void CGraphVirtualDevice::LoadInnerFlow(CArchive& ar, int flag)
{
    m_Flow.Serialize(ar, flag);
    m_Params.RemoveAll();
    CGraphNode* face = m_Flow.FindNode(m_Flow.FindParamsGroup());
    if (!face)
    {
        m_Flow.CollectControlledParams(m_Params);
        return;
    }
    m_strName = face->m_strName;
    m_strDescription = face->m_strDescription;
    m_Params.Copy(face->m_Params);
    m_nWidth = face->m_nWidth;
    m_nHeight = face->m_nHeight;
    m_clrBox = face->m_clrBox;
    m_clrText = face->m_clrText;
    const auto guard = face->LockIcon();
    if (face->m_bmpIcon.IsValid())
        SetIconPicture(&face->m_bmpIcon);
}

CGraphNode* CGraphVirtualDevice::GetInnerMainImage()
{
    return m_Flow.FindNode(m_Flow.m_nMainImageID);
}

int CGraphVirtualDevice::CheckPassKey() const
{
    if (m_strPassKey.IsEmpty())
        return 1;
    // Exact, letter case included: the lock is a courtesy between users, not a secret.
    return m_strPassKey == GetProfileProtectedString(u"Settings", u"EbedPSK", u"") ? 1 : 0;
}

void CGraphVirtualDevice::BrowseAndLoad()
{
    CFileDialog dialog(TRUE, u"*.vfbox", u"*.vfbox", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                       u"Glow-Furnace Virtual Device|*.vfbox||");
    const CString folder = CUserData(CString(u"GlowFurnace"), 0).CreateFolder(CString(u"VFBOX"));
    dialog.m_ofn.lpstrInitialDir = folder;
    dialog.m_ofn.lpstrTitle = u"Load VFbox file";
    if (dialog.DoModal() != IDOK)
        return;
    LoadChosenFile(dialog.GetPathName());
}

BOOL CGraphVirtualDevice::LoadChosenFile(const CString& path)
{
    m_bLoadRefused = FALSE;
    // What keeps the file from being read is said here; a file that is no
    // effect was told by the reader.
    FileProblem problem = CheckReadableFile(path);
    if (problem == FileProblem::None)
    {
        try
        {
            if (LoadFile(path))
                return TRUE;
            m_bLoadRefused = TRUE;
            return FALSE;
        }
        catch (const CException& e)
        {
            // Gone or shut since it was looked at, unreadable part of the way, or
            // damaged: the effect stays as it was.
            problem = ReadFailureProblem(e);
        }
    }
    m_bLoadRefused = TRUE;
    AfxMessageBox(FileProblemText(path, problem), MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

int CGraphVirtualDevice::CollectImageStatus(CStringArray& names, CUIntArray& found)
{
    return m_Flow.GetImageFileStates(names, found);
}

void CGraphVirtualDevice::CollectImagePaths(CStringArray& names)
{
    m_Flow.GetImageFiles(names);
}

void CGraphVirtualDevice::ReplaceImagePaths(const CStringArray& oldNames, const CStringArray& newNames)
{
    m_Flow.ReplaceImagePaths(oldNames, newNames);
}
