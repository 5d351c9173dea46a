// The Edit menu of the document: copy and paste of objects through the
// document's own object clipboard, pictures pasted from the system clipboard as
// the main image or as a new Image object, undo and redo of flow edits, Select
// All and the "Remind to Save Changes" switch.
//
// Pasted pictures are written to files of their own made in the temporary
// folder (never under a fixed name another instance or a planted link could
// take over), and the document deletes them when it goes.

#include "document/GlowFurnaceDoc.h"

#include "flow/GraphConstants.h"
#include "imaging/ISImageEx.h"
#include "platform/base/Memory.h"
#include "platform/files/Paths.h"
#include "platform/imagelib/GdiBridge.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Sound.h"

#include <algorithm>
#include <sys/stat.h>

namespace
{
constexpr int kImageFileParam = 1;

// The clipboard's device-independent bitmap as a 24-bit picture. The clipboard
// is open; FALSE when there is none or it cannot be converted. lockFailed is set
// when the bitmap's memory could not be locked (the caller then stops at once).
BOOL ReadClipboardDib(CISImageEx& picture, bool& lockFailed)
{
    lockFailed = false;
    HANDLE data = GetClipboardData(CF_DIB);
    if (!data)
        return FALSE;
    const void* dib = GlobalLock(data);
    if (!dib)
    {
        GlobalUnlock(data);
        lockFailed = true;
        return FALSE;
    }
    BOOL converted = FALSE;
    const UINT w = _is5_DIBWidth(dib), h = _is5_DIBHeight(dib);
    if (w > 0 && h > 0 && w <= INT_MAX && h <= INT_MAX && picture.Create(int(w), int(h), 24) == 0)
        converted = _is5_DIBToRGB(dib, picture.GetBits()) != 0;
    GlobalUnlock(data);
    return converted;
}

// Saves the picture as a BMP file of its own named prefix...bmp; "" when it cannot.
CString SavePastedPicture(CISImageEx& picture, const CString& prefix)
{
    const CString path = gf::CreateTempFile(prefix, CString(u".bmp"));
    if (path.IsEmpty())
        return path;
    if (picture.Save(path, IMAGEFILE_BMP) != 0)
    {
        std::remove(path.ToUtf8().c_str());
        return CString();
    }
    return path;
}

// A paste that found nothing because the program holding the desktop's clipboard did
// not answer in time says so: the user would otherwise see nothing happen.
void SayIfTheOwnerDidNotAnswer(IDocFrame* frame)
{
    if (frame && !gf::ui::ClipboardOwnerAnswered())
        frame->SetStatusText(0, u"Nothing pasted: the program holding the clipboard did not answer.");
}

bool IsRegularFile(const CString& path)
{
    struct stat st
    {
    };
    return !path.IsEmpty() && ::stat(path.ToUtf8().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
} // namespace

// --- The object clipboard ---

void CGlowFurnaceDoc::OnEditCopy()
{
    m_pClipFile.reset();
    m_pClipFile = std::make_unique<CMemFile>(1024);
    m_Flow.CopySelection(m_pClipFile.get());
}

void CGlowFurnaceDoc::OnEditPaste()
{
    // A Copy with nothing to copy leaves the store empty (the keys reach Copy
    // whatever its menu item shows): there is nothing to paste then.
    if (!m_pClipFile || m_pClipFile->GetLength() == 0)
        return;
    CPoint point(0, 0);
    for (IWorkspaceView* view : WorkspaceViews())
        point = view->GetPastePoint();
    m_Flow.Stop();
    try
    {
        m_Flow.Paste(m_pClipFile.get(), point.x, point.y);
    }
    catch (const CException&)
    {
        // The flow is as it was; no step to undo.
        UpdateAllViews(nullptr);
        return;
    }
    m_Flow.Checkpoint();
    UpdateAllViews(nullptr);
    UpdatePanels(1);
    UpdateStatusCounts();
}

// --- Pictures from the system clipboard ---

void CGlowFurnaceDoc::OnPasteMainImageBitmap()
{
    if (!OpenClipboard(nullptr))
        return;
    CString path;
    CISImageEx picture;
    bool lockFailed = false;
    if (ReadClipboardDib(picture, lockFailed))
    {
        path = SavePastedPicture(picture, CString(u"paste_main_"));
        if (!path.IsEmpty())
            m_TempFiles.Add(path);
    }
    else if (!lockFailed)
        SayIfTheOwnerDidNotAnswer(m_pFrame);
    CloseClipboard();
    if (lockFailed || path.IsEmpty() || !FileExists(path))
        return;
    ResetMainImageCrop();
    LoadMainImage(path, 0);
}

void CGlowFurnaceDoc::OnPasteMainImagePath()
{
    if (!OpenClipboard(nullptr))
        return;
    CString path;
    if (HANDLE data = GetClipboardData(CF_TEXT))
    {
        if (const auto* text = static_cast<const char*>(GlobalLock(data)))
            path = CString::FromUtf8(text);
        GlobalUnlock(data);
    }
    else
        SayIfTheOwnerDidNotAnswer(m_pFrame);
    CloseClipboard();
    if (path.IsEmpty())
        return;
    // Text that happens to be on the clipboard is not trusted as a path: only a
    // picture file that exists is taken.
    if (!IsRegularFile(path) || !HasImageContent(path))
    {
        MessageBeep(MB_OK);
        return;
    }
    ResetMainImageCrop();
    LoadMainImage(path, 0);
}

void CGlowFurnaceDoc::OnPasteSecondaryImage()
{
    CPoint point(0, 0);
    for (IWorkspaceView* view : WorkspaceViews())
        point = view->GetInsertPoint();
    if (!OpenClipboard(nullptr))
        return;
    CISImageEx picture;
    bool lockFailed = false;
    const BOOL converted = ReadClipboardDib(picture, lockFailed);
    if (lockFailed)
    {
        CloseClipboard();
        return;
    }
    if (converted)
    {
        m_Flow.Stop();
        const int id = m_Flow.AddImageNode(u"", point.x, point.y);
        CString prefix;
        prefix.Format(u"paste_%d_", id);
        const CString path = SavePastedPicture(picture, prefix);
        if (!path.IsEmpty())
            m_TempFiles.Add(path);
        if (CGraphNode* node = m_Flow.FindNode(id))
            node->m_Params.SetLabel(kImageFileParam, path);
        GoToSelectedObject(0);
        m_Flow.Checkpoint();
        UpdatePanels(0);
    }
    else
        SayIfTheOwnerDidNotAnswer(m_pFrame);
    CloseClipboard();
    if (m_Flow.IsChanged())
        ProcessPreview();
    UpdateAllViews(nullptr);
}

// --- Undo and redo ---

namespace
{
IMaskEditorUndo* MaskUndoOf(CWnd* editor)
{
    return editor ? dynamic_cast<IMaskEditorUndo*>(editor) : nullptr;
}
} // namespace

void CGlowFurnaceDoc::OnEditUndo()
{
    StepHistory(false);
}

void CGlowFurnaceDoc::OnEditRedo()
{
    StepHistory(true);
}

void CGlowFurnaceDoc::StepHistory(bool redo)
{
    if (m_pMaskEditor)
    {
        if (IMaskEditorUndo* mask = MaskUndoOf(m_pMaskEditor))
            redo ? mask->Redo() : mask->Undo();
        return;
    }
    m_Flow.Stop();
    // Snapshots carry neither the painted masks nor the main image's pictures.
    CPtrArray masks;
    m_Flow.SaveMasks(&masks);
    CQuickBitmap output, icon;
    m_Flow.GetMainImageBitmaps(&output, &icon);
    if (redo)
        m_Flow.Redo();
    else
        m_Flow.Undo();
    m_Flow.RestoreMasks(&masks);
    m_Flow.SetMainImageBitmaps(&output, &icon);
    if (m_pFrame)
        m_pFrame->SelectTab(m_Flow.m_nOpenGroup ? 1 : 0);
    UpdateAllViews(nullptr);
    ProcessPreview();
    // The panes show the restored flow: its selected object, or none.
    UpdatePanels(1);
    UpdateStatusCounts();
}

// --- Selection and the save reminder ---

void CGlowFurnaceDoc::OnSelectAll()
{
    int rank = 0;
    for (CGraphNode* node : m_Flow.m_Nodes)
        rank = std::max(rank, node->m_bMultiSelected);
    for (CGraphNode* node : m_Flow.m_Nodes)
    {
        if (node->m_nType == NODE_MAINIMAGE || node->m_nType == NODE_OUTPUT || node->m_nGroup != 0)
            continue;
        if (!node->m_bMultiSelected)
            node->m_bMultiSelected = ++rank;
    }
    UpdateAllViews(nullptr);
}

void CGlowFurnaceDoc::OnRemindToSave()
{
    m_bRemindToSave = !m_bRemindToSave;
}
