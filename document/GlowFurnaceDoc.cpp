/*
 * A document that holds a flow (m_Flow) and the main image it runs on. It opens files by extension
 * and content: virtual effects, host-exchange files, pictures and projects. It saves projects by
 * serializing them to memory and then writing the file atomically. It tracks changes by comparing
 * a digest of what a save would write with the digest kept at the last save. The flow is stopped
 * before it is stored, loaded, replaced or saved. Refreshes go to the workspace and preview views
 * found among the document's views by dynamic_cast.
 */
#include "document/GlowFurnaceDoc.h"

#include "flow/GraphGroup.h"
#include "imaging/FileProblem.h"
#include "objects/compose/sources/GraphMainImage.h"
#include "objects/compose/sources/SourcePictures.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Archive.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/File.h"
#include "platform/files/MemFile.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Sound.h"
#include "platform/ui/View.h"

#include <cerrno>
#include <exception>
#include <new>
#include <optional>

namespace
{
// The last n characters of path, lower-cased ("" when the path is shorter).
CString LowerTail(const CString& path, int n)
{
    // When n is longer than the path the tail is empty, so a short name such as "a.fl" never
    // matches the 5-character test ".flow".
    if (path.GetLength() < n)
        return CString();
    CString tail = path.Right(n);
    tail.MakeLower();
    return tail;
}

// The file name's extension removed (the part after the last separator only).
CString WithoutExtension(const CString& path)
{
    return gf::PathRemoveExtension(path);
}

} // namespace

BOOL CGlowFurnaceDoc::HasImageContent(const CString& path)
{
    // A source that cannot be opened, or a format the library cannot guess from content and path,
    // counts as no image.
    HISSRC source = _is5_OpenFileSourceW(path);
    if (!source)
        return FALSE;
    const UINT32 format = _is5_GuessFileType(source, path);
    _is5_CloseSource(source);
    return format != IS_FMT_UNKNOWN;
}

CGlowFurnaceDoc::CGlowFurnaceDoc()
{
    // The flow it starts with is the unchanged one.
    m_nSavedBodyDigest = m_Flow.SavedBodyDigest();
}

CGlowFurnaceDoc::~CGlowFurnaceDoc()
{
    // The worker stops before the images it may read go.
    m_Flow.Stop();
    // The camera-RAW caches this document wrote, each also dropped from the
    // table of caches that other loaders share.
    for (INT_PTR i = 0; i < m_TempFiles.GetSize(); ++i)
        DeleteRawCache(m_TempFiles[i]);
}

// --- The framework's slots ---

BOOL CGlowFurnaceDoc::OnNewDocument()
{
    // Unfinished mask and crop edits are dropped, not applied, before the flow is replaced.
    // Saving, by contrast, applies them.
    CancelMaskEditing();
    CancelCropEditing();
    if (!CDocument::OnNewDocument())
        return FALSE;
    // The worker stops before NewFlow replaces what it runs on. History starts from the empty
    // flow, and clearing the flag stores the new flow's digest as the saved state.
    m_Flow.Stop();
    m_Flow.NewFlow();
    m_Flow.StartHistory();
    SetModifiedFlag(FALSE); // of the new flow
    m_nMonitorLockId = 0;
    m_strPathName.Empty();
    // The main image stays: the new flow runs on the part of it the previews show,
    // so that no output of the old flow stays on screen.
    for (IPreviewView* view : PreviewViews())
        view->UpdatePreviewRegion();
    return TRUE;
}

BOOL CGlowFurnaceDoc::OnOpenDocument(LPCTSTR path)
{
    CancelMaskEditing();
    CancelCropEditing();
    return OpenFileByType(path);
}

BOOL CGlowFurnaceDoc::OnSaveDocument(LPCTSTR path)
{
    ApplyMaskEditing();
    ApplyCropEditing();
    return WriteProjectFile(path);
}

void CGlowFurnaceDoc::OnCloseDocument()
{
    // Closing is refused, with a beep, while a long process is running.
    if (m_Flow.IsLongProcessBusy())
    {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    if (m_pFrame)
        m_pFrame->SetDocument(nullptr);
    CDocument::OnCloseDocument();
}

void CGlowFurnaceDoc::ReportSaveLoadException(LPCTSTR path, const CException* e, BOOL saving, UINT promptId)
{
    if (saving)
    {
        // The framework's own message, asked through the windows' table.
        AskDocumentMessage(SaveFailureText(path, e, promptId), MB_ICONEXCLAMATION);
        return;
    }
    // With no path there is no file to check, so only the prompt is shown.
    if (!path || !*path)
    {
        AskDocumentMessage(PromptText(promptId), MB_ICONEXCLAMATION);
        return;
    }
    // A failed load is reported as the file check's problem. A memory exception takes precedence,
    // and a file that reads but fails to load counts as damaged.
    FileProblem problem = CheckReadableFile(path);
    if (dynamic_cast<const CMemoryException*>(e))
        problem = FileProblem::OutOfMemory;
    else if (problem == FileProblem::None)
        problem = FileProblem::Damaged;
    ReportFileProblem(path, problem);
}

void CGlowFurnaceDoc::ReportFileProblem(const CString& path, FileProblem problem)
{
    AskDocumentMessage(FileProblemText(path, problem), MB_OK | MB_ICONEXCLAMATION);
}

BOOL CGlowFurnaceDoc::AskFileName(FileNameQuestion& question)
{
    // Save questions go through the shell when there is one; filterIndex > 0 selects the export
    // prompt. Open questions, or any question without a shell, go to the registered askFileName
    // callback, and with none registered the answer is FALSE.
    if (m_pShell && !question.open)
    {
        if (question.filterIndex > 0)
            return m_pShell->PromptExportFileName(question.title, question.filter, question.defExt,
                                                  question.initialName, question.initialFolder, question.filterIndex,
                                                  question.path);
        return m_pShell->PromptSaveFileName(question.title, question.filter, question.defExt, question.initialName,
                                            question.initialFolder, question.path);
    }
    const auto& ask = GetDocumentDialogs().askFileName;
    return ask && ask(question);
}

BOOL CGlowFurnaceDoc::OpenCommandLineFile(const CString& path)
{
    // The four picture extensions, or any readable file whose content is an image (for example
    // "photo.jpeg"), go through OpenFileByType. Anything else is opened as a document.
    const CString tail4 = LowerTail(path, 4);
    const bool picture = tail4 == u".jpg" || tail4 == u".png" || tail4 == u".bmp" || tail4 == u".tif";
    if (picture || (CheckReadableFile(path) == FileProblem::None && HasImageContent(path)))
        return OpenFileByType(path);
    return OpenDocumentFile(path);
}

namespace
{
// The digest of what a save of the flow would write, or nothing where it cannot be made.
std::optional<uint64_t> SavedDigestOf(CGraphMaster& flow)
{
    // Failures become "unknown", so IsModified and SetModifiedFlag never throw from computing the
    // digest.
    try
    {
        return flow.SavedBodyDigest();
    }
    catch (const CException&)
    {
        return std::nullopt;
    }
    catch (const std::bad_alloc&)
    {
        return std::nullopt;
    }
}
} // namespace

BOOL CGlowFurnaceDoc::IsModified()
{
    // A set flag decides at once. Otherwise the digests are compared, so edits undone back to the
    // saved state read as unmodified.
    if (m_bModified)
        return TRUE;
    // What a save would write is unknown: ask rather than lose it.
    const std::optional<uint64_t> digest = SavedDigestOf(m_Flow);
    return !digest || *digest != m_nSavedBodyDigest;
}

void CGlowFurnaceDoc::SetModifiedFlag(BOOL modified)
{
    // Clearing the flag makes the current digest the new saved baseline.
    CDocument::SetModifiedFlag(modified);
    if (modified)
        return;
    if (const std::optional<uint64_t> digest = SavedDigestOf(m_Flow))
        m_nSavedBodyDigest = *digest;
    else
        CDocument::SetModifiedFlag(TRUE); // not comparable with the one kept: a change until the next save
}

BOOL CGlowFurnaceDoc::SaveModified()
{
    // The document closes without a question when it is unchanged or reminders are off.
    if (!IsModified() || !m_bRemindToSave)
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : gf::PathFileName(m_strPathName);
    if (name.IsEmpty())
        name = u"Untitled";
    BOOL dontRemind = FALSE;
    int answer;
    if (m_pShell)
        answer = m_pShell->AskSaveChanges(name, dontRemind);
    else
        answer = AskDocumentMessage(CString(u"Current document: ") + name, MB_YESNOCANCEL | MB_ICONQUESTION);
    // "Don't remind" is honoured whatever the answer, Cancel included.
    if (dontRemind)
        m_bRemindToSave = 0; // for this run only
    // Yes returns the save's result, No discards the changes, and anything else keeps the document
    // open.
    switch (answer)
    {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CGlowFurnaceDoc::DoSave(LPCTSTR path, BOOL replace)
{
    m_Flow.Stop();
    CString name(path);
    if (name.IsEmpty())
    {
        // For an untitled document the title is cut at its first space, '#', '%', ';' or slash.
        // For example, "My flow #2" becomes "My.flow", and then "My" once the extension is
        // removed.
        CString initial = m_strPathName;
        if (initial.IsEmpty() && replace)
        {
            initial = m_strTitle;
            const int cut = initial.FindOneOf(u" #%;/\\");
            if (cut >= 0)
                initial = initial.Left(cut);
            initial += u".flow";
        }
        initial = WithoutExtension(gf::PathFileName(initial));
        if (initial.GetLength() > 260)
            initial = initial.Left(260);
        FileNameQuestion question;
        question.title = u"Save Project";
        question.filter = u"Glow-Furnace Project (*.flow)|*.flow||";
        question.defExt = u"*.flow";
        question.initialName = initial;
        question.initialFolder = GetProfileString(u"Document", u"outPath", u"");
        if (!AskFileName(question))
            return FALSE;
        name = question.path;
        // A chosen name with another extension gets ".flow"; the chosen folder is remembered for
        // the next save.
        if (LowerTail(name, 4) != u"flow" && !gf::PathExtension(name).IsEmpty())
            name = WithoutExtension(name) + u".flow";
        WriteProfileString(u"Document", u"outPath", gf::PathFolder(name));
    }

    const CString tail5 = LowerTail(name, 5);
    const CString tail4 = LowerTail(name, 4);
    // A ".flow" name is saved as it is. Effect names go to SaveVirtualEffect and return FALSE, so
    // the document's path and modified state stay unchanged. A host-exchange name in exchange mode
    // sends the output to the host instead. Any other name, such as "x.txt", becomes "x.flow".
    if (tail5 == u".flow")
    {
    }
    else if (tail5 == u"vfbox" || tail4 == u".vfb")
    {
        SaveVirtualEffect(name);
        return FALSE;
    }
    else if ((tail5 == u"rnace" || tail4 == u".fur") && !m_strHostOutputPath.IsEmpty())
    {
        // Exchange mode: saving sends the output to the host; the document stays modified.
        if (!ConfirmHostOverwrite())
            return FALSE;
        // The host gets a non-PNG32 export at its output path, and FALSE keeps the document marked
        // modified.
        m_bSendToHost = 1;
        m_bExportPng32 = 0;
        RunFinalExport(m_strHostOutputPath);
        return FALSE;
    }
    else
        name = WithoutExtension(name) + u".flow";

    gf::WaitCursor wait;
    if (!OnSaveDocument(name))
        return FALSE;
    // The path changes only after the write succeeded.
    SetPathName(name);
    return TRUE;
}

// --- Open and save ---

BOOL CGlowFurnaceDoc::OpenFileByType(LPCTSTR pathText)
{
    const CString path(pathText);
    // These are reset for each open; the effect and exchange branches report refusal through
    // m_bOpenRefused.
    m_strEffectPath.Empty();
    m_strHostOutputPath.Empty();
    m_bOpenRefused = false;

    // A file that cannot be read at all (no permission, or a pipe or device that would
    // hold the program on its first read) is said so before any reader opens it.
    if (CheckReadableFile(path) == FileProblem::CannotRead)
    {
        ReportFileProblem(path, FileProblem::CannotRead);
        return FALSE;
    }
    if (path.GetLength() >= 8)
    {
        const CString tail6 = LowerTail(path, 6), tail4 = LowerTail(path, 4), tail8 = LowerTail(path, 8);
        if (tail6 == u".vfbox" || tail4 == u".vfb")
        {
            OpenVirtualEffectFile(GetLongPath(path));
            return !m_bOpenRefused;
        }
        if (tail8 == u".furnace" || tail4 == u".fur")
        {
            EnterExternalImageMode(GetLongPath(path));
            return !m_bOpenRefused;
        }
    }
    if (path.GetLength() > 4)
    {
        const CString tail4 = LowerTail(path, 4);
        // A picture that does not load was said so, and opens no document.
        if (tail4 == u".jpg" || tail4 == u".png" || tail4 == u".bmp" || tail4 == u".tif")
            return LoadMainImage(GetLongPath(path), 0);
    }

    // A file that cannot be read at all (missing, a folder, no permission,
    // empty) is said so and opens nothing.
    if (const FileProblem problem = CheckReadableFile(path); problem != FileProblem::None)
    {
        ReportFileProblem(path, problem);
        return FALSE;
    }
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite))
    {
        ReportFileProblem(path, FileProblem::CannotRead);
        return FALSE;
    }
    // An image under a name the list above misses (".jpeg", ".tiff", ".gif", ...)
    // is loaded as the main image, not read as a project.
    bool projectMagic = false;
    try
    {
        int magic = 0;
        // Either magic makes the file a project even if its content could pass as an image.
        // SeekToBegin lets Serialize read from the first byte.
        projectMagic = file.Read(&magic, 4) == 4 && (magic == kProjectMagic || magic == kFallbackMagic);
        file.SeekToBegin();
    }
    catch (const CFileException&)
    {
        file.Abort();
        ReportFileProblem(path, FileProblem::CannotRead);
        return FALSE;
    }
    if (!projectMagic && HasImageContent(path))
    {
        file.Close();
        return LoadMainImage(GetLongPath(path), 0);
    }

    // Captured before SetModifiedFlag(TRUE) below so that a failed or refused open can restore it.
    const BOOL wasModified = IsModified();
    // The flow as it was, put back when the file fails half-way through.
    CMemFile before;
    m_Flow.Stop();
    // The current flow is kept in memory so that a file failing half-way can be rolled back.
    m_Flow.Store(&before);
    SetModifiedFlag(TRUE);
    // Cleared here and checked after Serialize, which is where a non-project file is recognised.
    m_bNotAProject = false;
    try
    {
        CArchive ar(&file, CArchive::load, 4096);
        gf::WaitCursor wait;
        Serialize(ar);
        ar.Close();
        file.Close();
    }
    catch (const CException& e)
    {
        // On failure the file is aborted, the worker stopped, and the earlier flow and modified
        // state put back before the error is reported.
        file.Abort();
        m_Flow.Stop();
        m_Flow.Load(&before);
        SetModifiedFlag(wasModified);
        ReportSaveLoadException(path, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    if (m_bNotAProject)
    {
        // Told already; the document keeps its flow and its name.
        SetModifiedFlag(wasModified);
        return FALSE;
    }
    SetModifiedFlag(TRUE); // an opened project counts as changed
    // Undo history starts from the loaded flow.
    m_Flow.StartHistory();
    return TRUE;
}

UINT CGlowFurnaceDoc::WriteArchiveFile(const CString& path, const CMemFile& content, int& osError)
{
    // Returns 0 on success, or the prompt to show; osError carries errno for the message.
    osError = 0;
    gf::AtomicFileWriter writer;
    if (!writer.Open(path.ToUtf8()))
    {
        // Errors about the path itself map to the invalid-filename prompt; any other error maps to
        // the general save failure.
        osError = errno;
        switch (osError)
        {
        case ENOENT:
        case ENOTDIR:
        case EISDIR:
        case ENAMETOOLONG:
        case EINVAL:
            return AFX_IDP_INVALID_FILENAME;
        default:
            return AFX_IDP_FAILED_TO_SAVE_DOC;
        }
    }
    try
    {
        const size_t size = static_cast<size_t>(content.GetLength());
        // Cleared so that a short write that sets no errno leaves osError at 0. Empty content
        // still commits an empty file.
        errno = 0;
        if (size != 0 && std::fwrite(content.GetData(), 1, size, writer.Stream()) != size)
        {
            osError = errno;
            return AFX_IDP_FAILED_TO_SAVE_DOC;
        }
        if (!writer.Commit())
        {
            osError = errno;
            return AFX_IDP_FAILED_TO_SAVE_DOC;
        }
    }
    catch (const std::exception&)
    {
        writer.Abandon();
        return AFX_IDP_FAILED_TO_SAVE_DOC;
    }
    return 0;
}

void CGlowFurnaceDoc::ReportWriteFailure(const CString& path, UINT promptId, int osError)
{
    // With osError 0 no exception is passed, and the prompt alone is shown.
    const CFileException error(gf::FileExceptionCause(osError), osError ? osError : -1);
    ReportSaveLoadException(path, osError ? &error : nullptr, TRUE, promptId);
}

BOOL CGlowFurnaceDoc::WriteProjectFile(LPCTSTR path)
{
    CMemFile content;
    UINT failure = 0;
    int osError = 0;
    try
    {
        gf::WaitCursor wait;
        // The whole project is serialized to memory first, so the file is touched only after
        // serialization succeeded. An exception here gives the general failure with no OS error.
        CArchive ar(&content, CArchive::store, 4096);
        Serialize(ar);
        ar.Close();
        failure = WriteArchiveFile(path, content, osError);
    }
    catch (const CException&)
    {
        failure = AFX_IDP_FAILED_TO_SAVE_DOC;
    }
    if (failure)
    {
        ReportWriteFailure(path, failure, osError);
        return FALSE;
    }
    // Success stores the saved digest as the new baseline.
    SetModifiedFlag(FALSE);
    for (IPreviewView* view : PreviewViews())
        view->RedrawNow();
    return TRUE;
}

BOOL CGlowFurnaceDoc::IsExternalImageMode() const
{
    // The same test DoSave uses to route exchange-mode saves to the host.
    return (LowerTail(m_strPathName, 5) == u"rnace" || LowerTail(m_strPathName, 4) == u".fur") &&
           !m_strHostOutputPath.IsEmpty();
}

// --- The views ---

std::vector<IWorkspaceView*> CGlowFurnaceDoc::WorkspaceViews() const
{
    std::vector<IWorkspaceView*> views;
    // A view can appear in both lists if it implements both interfaces.
    for (CView* view : m_views)
    {
        if (auto* workspace = dynamic_cast<IWorkspaceView*>(view))
            views.push_back(workspace);
    }
    return views;
}

std::vector<IPreviewView*> CGlowFurnaceDoc::PreviewViews() const
{
    std::vector<IPreviewView*> views;
    for (CView* view : m_views)
    {
        if (auto* preview = dynamic_cast<IPreviewView*>(view))
            views.push_back(preview);
    }
    return views;
}

// --- Small services ---

void CGlowFurnaceDoc::RefreshAfterFlowChange()
{
    for (IWorkspaceView* view : WorkspaceViews())
        view->ScrollTo(0, 0);
    ReloadMainImageIfChanged();
    UpdatePanels(1);
    UpdateStatusCounts();
    if (m_pFrame)
    {
        // "Edit Inside" only while the new flow has a group to edit.
        m_pFrame->SetTabValue(1, m_Flow.m_nCurrentGroup ? 1 : 0);
        // With no open group, the first tab is selected.
        if (!m_Flow.m_nOpenGroup)
            m_pFrame->SelectTab(0);
        m_pFrame->RefreshMainImagePreview();
    }
    UpdateAllViews(nullptr);
}

BOOL CGlowFurnaceDoc::FileExists(const CString& path)
{
    CFileStatus status;
    // An empty path is rejected without a status query.
    return !path.IsEmpty() && CFile::GetStatus(path, status);
}

void CGlowFurnaceDoc::CloseBrowsers()
{
    for (IPreviewView* view : PreviewViews())
        view->CloseBrowser();
}

void CGlowFurnaceDoc::FocusPreviewView()
{
    const auto views = PreviewViews();
    // Only the first preview view takes focus.
    if (!views.empty())
        views.front()->TakeFocus();
}

void CGlowFurnaceDoc::UpdateStatusCounts()
{
    if (!m_pFrame)
        return;
    CString text;
    text.Format(u"Objects: %d, Groups: %d", m_Flow.GetNodeCount(), static_cast<int>(m_Flow.m_Groups.GetSize()));
    m_pFrame->SetStatusText(1, text);
}

void CGlowFurnaceDoc::FindFirstError()
{
    const int id = m_Flow.FindFirstError();
    // An id of 0 means no error was found, so the views are only redrawn.
    if (id)
        SelectAndShowObject(id);
    else
        UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::SelectAndShowObject(int id)
{
    // An id of 0 or an unknown id leaves the selection as it is and only redraws.
    if (id && m_Flow.FindNode(id))
    {
        m_Flow.m_nSelectedID = id;
        UpdatePanels(0);
        for (IWorkspaceView* view : WorkspaceViews())
            view->ScrollToObject(id, 1);
    }
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::ToggleLargePreview()
{
    // The toggle is ignored without a valid main image or while the crop or mask editor is open;
    // only the first preview view is told.
    if (!m_MainImage.IsValid() || m_pCropEditor || m_pMaskEditor)
        return;
    m_bLargePreview = !m_bLargePreview;
    const auto views = PreviewViews();
    if (!views.empty())
        views.front()->SetLargePreview(m_bLargePreview);
}

void CGlowFurnaceDoc::UpdatePanels(int flag)
{
    // Without a picture the Main Image object shows no size, whatever a loaded flow stored.
    if (!IsMainImageValid())
        if (auto* mainImage = dynamic_cast<CGraphMainImage*>(m_Flow.FindNode(m_Flow.m_nMainImageID)))
            mainImage->ClearSizeInfo();
    if (m_pFrame)
    {
        // The selected node comes first, then the current group; with neither, the pane is
        // cleared.
        if (CGraphNode* node = m_Flow.GetSelectedNode())
            m_pFrame->ShowObjectParameters(node, flag);
        else if (CGraphGroup* group = m_Flow.GetCurrentGroup())
            m_pFrame->ShowGroupParameters(group);
        else
            m_pFrame->ShowObjectParameters(nullptr, flag); // nothing selected: the pane lets go
        ShowSelectionHelp();
        UpdateMonitorImage();
    }
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::ShowSelectionHelp()
{
    if (!m_pFrame)
        return;
    if (CGraphNode* node = m_Flow.GetSelectedNode())
        m_pFrame->ShowObjectHelp(node->m_strDescription, node->m_strName, m_Flow.GetNodeHelpHtml(node->m_nID, 0));
    else if (CGraphGroup* group = m_Flow.GetCurrentGroup())
        m_pFrame->ShowObjectHelp(CString(), group->GetName(), m_Flow.GetNodeHelpHtml(0, m_Flow.m_nCurrentGroup));
    else
        m_pFrame->ShowObjectHelp(CString(), CString(), CString());
}

void CGlowFurnaceDoc::RefreshMonitor(int flag)
{
    if (m_pFrame)
    {
        if (CGraphNode* node = m_Flow.GetSelectedNode())
        {
            UpdateMonitorImage();
            m_pFrame->RefreshObjectHistogram(node->m_nID);
        }
    }
    const auto views = PreviewViews();
    // A nonzero flag redraws the first preview immediately; zero updates all views instead.
    if (flag)
    {
        if (!views.empty())
            views.front()->RedrawNow();
    }
    else
        UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::ZoomFitPreviews()
{
    for (IPreviewView* view : PreviewViews())
        view->ZoomFit();
    UpdateAllViews(nullptr);
}
