// "Export Output Image...": the export settings, the file name, and the
// full-size run of the "Save Final Image" dialog.
#include "document/DocumentSeams.h"
#include "document/GlowFurnaceDoc.h"

#include "platform/files/Paths.h"
#include "platform/files/Profile.h"

namespace
{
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

bool CGlowFurnaceDoc::CarriesFlow(const CString& path, int png32)
{
    if (GetProfileInt(u"Settings", u"KeepFarch", 0))
        return true;
    CString ext = path.Right(4);
    ext.MakeLower();
    return GetProfileInt(u"Settings", u"EmbedData", 1) && !png32 && ext == u".jpg";
}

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
    if (lockAsked && CarriesFlow(path, png32) && !ConfirmLockWithoutKey(u"the embedded flow"))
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
    CQuickBitmap mainOutput, mainIcon;
    m_Flow.GetMainImageBitmaps(&mainOutput, &mainIcon);
    if (const auto& show = GetDocumentDialogs().showFinalExport)
        show(*this, path);
    m_pFinalExportDlg = nullptr;
    m_Flow.SetMainImageBitmaps(&mainOutput, &mainIcon);
    m_strExportTarget.Empty();
    ProcessPreview();
}
