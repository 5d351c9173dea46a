/*
 * Implements the document: it keeps the list of its views, its path, title and modified flag,
 * loads and saves its contents through Serialize and a CArchive, and keeps a recent-file list in
 * the profile. OpenDocumentFile and NewDocumentFile first ask SaveModified, which may save through
 * DoFileSave and DoSave, then call the overridable OnOpenDocument or OnNewDocument. SetPathName
 * and SetTitle pass the new name on to the frames that show the views. Saving serializes into
 * memory first and writes the file only when that succeeds.
 */
#include "platform/ui/Document.h"

#include "platform/base/UserFeedback.h"
#include "platform/files/Archive.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/File.h"
#include "platform/files/MemFile.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/files/Programs.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

CDocument::CDocument() = default;

// Views that outlive the document are cut loose so none keeps pointing at it.
CDocument::~CDocument()
{
    for (CView* view : m_views)
        view->m_pDocument = nullptr;
}

void CDocument::SetTitle(LPCTSTR title)
{
    m_strTitle = title ? title : u"";
    // The frames that show the document title themselves after it.
    std::vector<CFrameWnd*> frames;
    // Each frame is the permanent CFrameWnd of a view's top-level ancestor; two views in one frame
    // make it update its title only once.
    for (CView* view : m_views)
    {
        HWND root = view->GetSafeHwnd() ? ::GetAncestor(view->GetSafeHwnd(), GA_ROOT) : nullptr;
        auto* frame = root ? dynamic_cast<CFrameWnd*>(CWnd::FromHandlePermanent(root)) : nullptr;
        if (frame && std::find(frames.begin(), frames.end(), frame) == frames.end())
            frames.push_back(frame);
    }
    for (CFrameWnd* frame : frames)
        frame->OnUpdateFrameTitle(this);
}

void CDocument::SetPathName(LPCTSTR path, BOOL addToMRU)
{
    // A null path is stored as empty, and an empty path never reaches the recent list.
    m_strPathName = path ? path : u"";
    SetTitle(gf::PathFileName(m_strPathName));
    if (addToMRU && !m_strPathName.IsEmpty())
        gf::ui::AddToRecentFileList(m_strPathName);
}

void CDocument::AddView(CView* view)
{
    // A view belongs to one document at a time: it is first taken from its old one, and adding it
    // to this one again does nothing.
    if (!view || view->m_pDocument == this)
        return;
    if (view->m_pDocument)
        view->m_pDocument->RemoveView(view);
    m_views.push_back(view);
    view->m_pDocument = this;
}

void CDocument::RemoveView(CView* view)
{
    auto at = std::find(m_views.begin(), m_views.end(), view);
    if (at == m_views.end())
        return;
    m_views.erase(at);
    view->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* sender, LPARAM hint, CObject* hintObject)
{
    // A view may leave the list while it updates.
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
    {
        // Each view is checked against the live list, so one removed by an earlier update is
        // skipped; the sender itself is never updated.
        if (view != sender && std::find(m_views.begin(), m_views.end(), view) != m_views.end())
            view->OnUpdate(sender, hint, hintObject);
    }
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.Empty();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(LPCTSTR path)
{
    CFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &error))
    {
        ReportSaveLoadException(path, &error, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    // Contents are deleted only once the file has opened. The flag stays TRUE until the load ends,
    // and OpenDocumentFile reads it after a failure to learn that the old contents are gone.
    DeleteContents();
    SetModifiedFlag(TRUE); // the old contents are gone
    try
    {
        gf::WaitCursor wait;
        CArchive ar(&file, CArchive::load | CArchive::bNoFlushOnDelete);
        // An empty file loads as an empty document without Serialize.
        if (file.GetLength() != 0)
            Serialize(ar);
        ar.Close();
        file.Close();
    }
    catch (const CException& e)
    {
        file.Abort();
        DeleteContents();
        ReportSaveLoadException(path, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnSaveDocument(LPCTSTR path)
{
    // Serializing into memory first means an exception there leaves the file on disk untouched.
    CMemFile content;
    try
    {
        gf::WaitCursor wait;
        CArchive ar(&content, CArchive::store | CArchive::bNoFlushOnDelete);
        Serialize(ar);
        ar.Close();
    }
    catch (const CException& e)
    {
        ReportSaveLoadException(path, &e, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(content.GetData()),
                                 static_cast<size_t>(content.GetLength()));
    bool saved = false;
    int osError = 0;
    try
    {
        // errno is cleared so that a nonzero value afterwards belongs to this write. When it is
        // zero, no file exception is passed on and SaveFailureText gives no reason line.
        errno = 0;
        saved = gf::SaveFileSafely(CString(path).ToUtf8(), bytes);
        osError = errno;
    }
    catch (const std::exception&)
    {
        saved = false; // the new file is gone, the old one stands
    }
    if (!saved)
    {
        const CFileException error(gf::FileExceptionCause(osError), osError ? osError : -1);
        ReportSaveLoadException(path, osError ? &error : nullptr, TRUE, AFX_IDP_FAILED_TO_SAVE_DOC);
        return FALSE;
    }
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    // Iterates a copy, because destroying a window may remove views. Each view's top-level window
    // is destroyed (the view's own when it has none); views no longer listed or without a live
    // window are skipped. Contents go after all windows.
    const std::vector<CView*> views = m_views;
    for (CView* view : views)
    {
        if (std::find(m_views.begin(), m_views.end(), view) == m_views.end())
            continue;
        const HWND hwnd = view->GetSafeHwnd();
        if (!hwnd || !::IsWindow(hwnd))
            continue;
        const HWND root = ::GetAncestor(hwnd, GA_ROOT);
        ::DestroyWindow(root ? root : hwnd);
    }
    DeleteContents();
}

// TRUE lets the caller go on: No discards the changes, Cancel stops, and Yes saves, with the
// save's result deciding. The name shown is the path's file name, else the title, else "Untitled".
BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    CString name = m_strPathName.IsEmpty() ? m_strTitle : gf::PathFileName(m_strPathName);
    if (name.IsEmpty())
        name = u"Untitled";
    const CString text = CString(u"Save changes to ") + name + u"?";
    switch (AfxMessageBox(text, MB_YESNOCANCEL | MB_ICONEXCLAMATION))
    {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

BOOL CDocument::DoSave(LPCTSTR path, BOOL replace)
{
    // Without a path, the user picks one in a save dialog that starts at the current path or the
    // title. With replace, the saved name becomes the document's path and title.
    CString name = path ? path : u"";
    if (name.IsEmpty())
    {
        const CString initial = m_strPathName.IsEmpty() ? m_strTitle : m_strPathName;
        CFileDialog dialog(FALSE, nullptr, initial, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        name = dialog.GetPathName();
    }
    if (!OnSaveDocument(name))
        return FALSE;
    if (replace)
        SetPathName(name);
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    // An existing file that access reports as not writable goes to the save dialog, and so does an
    // empty path, through DoSave's empty name.
    if (!m_strPathName.IsEmpty())
    {
        const std::string path = m_strPathName.ToUtf8();
        if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
            return DoSave(nullptr); // a read-only file is saved under a new name
    }
    return DoSave(m_strPathName);
}

// Unknown prompt ids give an empty text.
CString CDocument::PromptText(UINT promptId)
{
    switch (promptId)
    {
    case AFX_IDP_INVALID_FILENAME:
        return CString(u"Incorrect filename.");
    case AFX_IDP_FAILED_TO_OPEN_DOC:
        return CString(u"Failed to open document.");
    case AFX_IDP_FAILED_TO_SAVE_DOC:
        return CString(u"Failed to save document.");
    default:
        return CString();
    }
}

// Builds the prompt, then a line with the path when one is given, then the reason. The reason is
// the OS error text of a file exception with a positive OS error, else the exception's own
// message.
CString CDocument::SaveFailureText(LPCTSTR path, const CException* e, UINT promptId)
{
    CString text = PromptText(promptId);
    if (path && *path)
        text += CString(u"\nThe file could not be written:\n") + path;
    CString reason;
    if (const auto* fileError = dynamic_cast<const CFileException*>(e);
        fileError && fileError->m_lOsError > 0)
        reason = gf::SystemErrorText(static_cast<int>(fileError->m_lOsError));
    else if (e)
    {
        TCHAR buffer[256] = {};
        if (e->GetErrorMessage(buffer, 256))
            reason = buffer;
    }
    if (!reason.IsEmpty())
        text += u"\n" + reason;
    return text;
}

void CDocument::ReportSaveLoadException(LPCTSTR path, const CException* e, BOOL saving, UINT promptId)
{
    // Load failures show only the prompt; save failures add the path and the reason.
    AfxMessageBox(saving ? SaveFailureText(path, e, promptId) : PromptText(promptId), MB_ICONEXCLAMATION);
}

BOOL CDocument::OpenDocumentFile(LPCTSTR path, BOOL addToMRU)
{
    if (!SaveModified())
        return FALSE;
    // Clearing the flag first lets IsModified after a failure tell whether OnOpenDocument got as
    // far as deleting the contents. If it did, the document is reset to a new untitled one;
    // otherwise it keeps what it had.
    SetModifiedFlag(FALSE);
    BOOL opened;
    {
        gf::WaitCursor wait;
        opened = OnOpenDocument(path);
    }
    if (!opened)
    {
        if (IsModified())
        {
            // The old contents are gone: start afresh.
            SetTitle(u"Untitled");
            OnNewDocument();
        }
        return FALSE;
    }
    // The path, title and recent entry change only after a successful load.
    SetPathName(path, addToMRU);
    return TRUE;
}

BOOL CDocument::NewDocumentFile()
{
    if (!SaveModified())
        return FALSE;
    SetTitle(u"Untitled");
    return OnNewDocument();
}

namespace gf::ui
{
namespace
{
constexpr const char16_t* kRecentSection = u"Recent File List";

CString RecentEntry(int i)
{
    CString entry;
    entry.Format(u"File%d", i + 1);
    return entry;
}

// Writes every key File1..FileN for N = maxEntries; slots past the list get a null value.
void WriteRecentFileList(const std::vector<CString>& list, int maxEntries)
{
    for (int i = 0; i < maxEntries; ++i)
        WriteProfileString(kRecentSection, RecentEntry(i),
                           i < static_cast<int>(list.size()) ? static_cast<LPCTSTR>(list[static_cast<size_t>(i)])
                                                             : nullptr);
}
} // namespace

std::vector<CString> GetRecentFileList(int maxEntries)
{
    std::vector<CString> list;
    for (int i = 0; i < maxEntries; ++i)
    {
        // Empty entries are skipped, so the list closes up: File1 "a", File2 empty, File3 "b"
        // gives {a, b}.
        const CString path = GetProfileString(kRecentSection, RecentEntry(i), u"");
        if (!path.IsEmpty())
            list.push_back(path);
    }
    return list;
}

// Moves path to the front. Any earlier equal entry is removed first, so no duplicate stays. With
// maxEntries 4 and four other entries, the oldest falls off. Rewriting all the slots closes any
// gaps.
void AddToRecentFileList(const CString& path, int maxEntries)
{
    if (path.IsEmpty() || maxEntries <= 0)
        return;
    std::vector<CString> list = GetRecentFileList(maxEntries);
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    list.insert(list.begin(), path);
    if (static_cast<int>(list.size()) > maxEntries)
        list.resize(static_cast<size_t>(maxEntries));
    WriteRecentFileList(list, maxEntries);
}

// The entries after the removed path move up one slot, and the last slot is written with a null
// value.
void RemoveFromRecentFileList(const CString& path, int maxEntries)
{
    if (path.IsEmpty() || maxEntries <= 0)
        return;
    std::vector<CString> list = GetRecentFileList(maxEntries);
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
    WriteRecentFileList(list, maxEntries);
}
} // namespace gf::ui
