// "Export Output Image...": the export settings, the file name, and the
// full-size run of the "Save Final Image" dialog.
#include "document/DocumentSeams.h"
#include "document/GlowFurnaceDoc.h"

#include "platform/base/ImageMemory.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"

#include <deque>

namespace
{
// The objects' screen-scale outputs (the Main Image's aside, which the export keeps apart),
// copied before a full-size run fills them at full size and put back once it has ended:
// the full-size pictures then go with the export, and the preview has its own again.
class ScreenOutputs
{
public:
    explicit ScreenOutputs(const CGraphMaster& flow)
    {
        for (CGraphNode* node : flow.m_Nodes)
        {
            if (!node || node->m_nID == flow.m_nMainImageID)
                continue;
            Kept& kept = m_Kept.emplace_back();
            kept.id = node->m_nID;
            kept.valid = node->m_bOutputValid;
            if (node->m_bmpOutput.IsValid())
                kept.output.CopyFrom(&node->m_bmpOutput);
        }
    }
    // An object without a picture before the run is left without one.
    void PutBack(CGraphMaster& flow)
    {
        for (Kept& kept : m_Kept)
        {
            CGraphNode* node = flow.FindNode(kept.id);
            if (!node)
                continue;
            node->m_bmpOutput.Free();
            node->m_bmpOutput.SwapPixels(kept.output);
            node->m_bOutputValid = kept.valid;
        }
        m_Kept.clear();
    }

private:
    struct Kept
    {
        int id = 0;
        int valid = 0;
        CQuickBitmap output;
    };
    std::deque<Kept> m_Kept;
};

// The export filters, in the order of their indexes 1 to 6.
constexpr char16_t kFilter[] = u"JPG File (*.jpg)|*.jpg|Portable Graphics (*.png)|*.png|Portable Graphics 32-bit "
                               u"with Alpha (*.png)|*.png|Windows Bitmap (*.bmp)|*.bmp|Tif File (*.tif)|*.tif|Targa "
                               u"File (*.tga)|*.tga||";
constexpr int kPng32Filter = 3;
} // namespace

void CGlowFurnaceDoc::OnExportOutputImage()
{
    if (m_Flow.IsLongProcessBusy() || m_pBatchDlg)
        return;
    const CString path = ExportOutputImage();
    if (path.IsEmpty())
        return;
    m_bSendToHost = 0;
    RunFinalExport(path);
}

CString CGlowFurnaceDoc::ProposedExportName() const
{
    CString name = m_strLastExportPath;
    if (name.IsEmpty())
        name = m_strMainImagePath;
    if (name.IsEmpty())
    {
        name = m_strTitle;
        const int cut = name.FindOneOf(u" #%;/\\");
        if (cut >= 0)
            name = name.Left(cut);
    }
    name = gf::PathFileName(name);
    if (!gf::PathExtension(name).IsEmpty())
    {
        name = gf::PathRemoveExtension(name);
        if (m_strLastExportPath.IsEmpty())
            name += u"_Final";
    }
    return name.Left(260);
}

namespace
{
// Where an export to path puts the flow: embedded in a JPEG (not written as a 32-bit PNG)
// while flows are embedded, and in the archive kept beside any image.
struct FlowCarriers
{
    bool embedded = false;
    bool kept = false;
    bool Any() const { return embedded || kept; }
};

FlowCarriers FlowCarriersOf(const CString& path, int png32)
{
    CString ext = path.Right(4);
    ext.MakeLower();
    return {GetProfileInt(u"Settings", u"EmbedData", 1) && !png32 && ext == u".jpg",
            GetProfileInt(u"Settings", u"KeepFarch", 0) != 0};
}

// What the question before an unlocked write names: what of this export carries the flow.
CString UnlockedFlowWording(const CString& path, FlowCarriers carriers)
{
    const CString archive = gf::PathFileName(gf::PathRemoveExtension(path)) + u".farch";
    if (carriers.embedded && carriers.kept)
        return u"the flow, embedded in the image and kept beside it as " + archive + u",";
    if (carriers.kept)
        return u"the flow archive kept beside the image (" + archive + u")";
    return u"the embedded flow";
}
} // namespace

CString CGlowFurnaceDoc::ExportOutputImage()
{
    if (!m_MainImage.IsValid())
        return CString();
    int type = 0;
    bool lockAsked = false;
    if (GetProfileInt(u"Settings", u"UseExportStep", 1))
    {
        ExportSettingsQuestion settings;
        if (const CQuickBitmap* out = m_Flow.GetOutputImage(); out && out->IsValid())
            settings.output.CopyFrom(out);
        const auto& ask = GetDocumentDialogs().askExportSettings;
        // The dialog takes the focus from where the user was typing: the edit's last value
        // reaches the flow then, and the preview run it starts ends while the dialog is open.
        struct Asking
        {
            ExportSettingsQuestion*& open;
            ~Asking() { open = nullptr; }
        } asking{m_pExportQuestion = &settings};
        if (!ask || !ask(settings))
            return CString();
        type = settings.exportType;
        lockAsked = GetProfileInt(u"Settings", u"LockEmbed", 0) != 0;
    }
    else
    {
        WriteProfileInt(u"Settings", u"JPGQuality", 92);
        // Without the step nothing asks about the lock: the flow goes in unlocked.
        WriteProfileInt(u"Settings", u"LockEmbed", 0);
    }

    CString defExt = u"*.jpg";
    int index = 1;
    if (type == 1)
        defExt = u"*.png", index = kPng32Filter;
    else if (m_Flow.m_nExportFormat == 1)
        defExt = u"*.png", index = 2;
    else if (m_Flow.m_nExportFormat == 2)
        defExt = u"*.png", index = kPng32Filter;
    else if (m_Flow.m_nExportFormat == 3)
        defExt = u"*.bmp", index = 4;

    FileNameQuestion question;
    question.title = u"Save Final Image";
    question.filter = kFilter;
    question.defExt = defExt;
    question.initialName = ProposedExportName();
    question.initialFolder = GetProfileString(u"Document", u"outPath", u"");
    question.filterIndex = index;
    if (!AskFileName(question))
        return CString();
    const CString path = question.path;
    const int png32 = question.filterIndex == kPng32Filter ? 1 : 0;
    // The flow goes out locked when the user asked so: where the key cannot be had, the
    // user is asked first, for the files that carry the flow (a JPEG, an archive kept
    // beside any image) and for no other.
    const FlowCarriers carriers = FlowCarriersOf(path, png32);
    if (lockAsked && carriers.Any() && !ConfirmLockWithoutKey(UnlockedFlowWording(path, carriers)))
    {
        if (m_pFrame)
            m_pFrame->SetStatusText(0, u"Export cancelled: " + gf::PathFileName(path) +
                                           u" was not written, so that its flow does not go out unlocked.");
        return CString();
    }
    m_strLastExportPath = path;
    m_bExportPng32 = png32;
    WriteProfileString(u"Document", u"outPath", gf::PathFolder(path));
    return path;
}

void CGlowFurnaceDoc::RunFinalExport(const CString& path)
{
    if (m_Flow.IsLongProcessBusy() || m_pBatchDlg)
        return;
    m_pFinalExportDlg = nullptr;
    if (path.IsEmpty())
        return;
    m_strExportTarget = path;
    // A preview run still going writes the outputs about to be copied: it ends first (the
    // full-size run would stop it anyway).
    m_Flow.Stop();
    CQuickBitmap mainOutput, mainIcon;
    m_Flow.GetMainImageBitmaps(&mainOutput, &mainIcon);
    ScreenOutputs screen(m_Flow);
    if (const auto& show = GetDocumentDialogs().showFinalExport)
        show(*this, path);
    m_pFinalExportDlg = nullptr;
    // The dialog has ended, and the run with it: no worker reads the outputs any more.
    m_Flow.Stop();
    m_Flow.SetMainImageBitmaps(&mainOutput, &mainIcon);
    screen.PutBack(m_Flow);
    // The full-size blocks just freed would be kept for reuse that no preview has: the
    // memory the run took goes back to the system now.
    gf::TrimImageBlocks();
    m_strExportTarget.Empty();
    ProcessPreview();
}
