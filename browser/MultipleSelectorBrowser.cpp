// The browser's entries, listing, navigation and favourites; all of it works
// without a window.
#include "browser/MultipleSelectorBrowser.h"

#include "browser/MultipleSelBrowserPath.h"
#include "imaging/FileProblem.h"

#include "platform/base/Exceptions.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Archive.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/File.h"
#include "platform/files/FileFind.h"
#include "platform/files/MemFile.h"
#include "platform/files/Paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/MessageBox.h"
#include "resources/Cursors.h"

#include <algorithm>
#include <cstdio>

namespace
{
// Matched against the last four characters of the lower-cased path, which is why "jpeg" has no
// dot: "a.JPEG" lowers to "a.jpeg" and ends in "jpeg", while "a.jpg" ends in ".jpg".
constexpr const char16_t* kImageEndings[] = {u".jpg", u"jpeg", u".png", u".bmp", u".psd", u".tif"};
// Matched against the whole lower-cased text after the last dot, so "IMG_1.CR2" gives "cr2" and
// matches.
constexpr const char16_t* kRawEndings[] = {u"bay", u"cr2", u"crw", u"dcr", u"dcs", u"dng",
                                           u"kdc", u"mrw", u"nef", u"orf", u"pef", u"raf",
                                           u"raw", u"sr2", u"srf", u"x3f", u"arw", u"rw2"};

CString Lower(const CString& s)
{
    CString copy = s;
    copy.MakeLower();
    return copy;
}

bool EndsWithSeparator(const CString& s)
{
    return !s.IsEmpty() && (s[s.GetLength() - 1] == u'/' || s[s.GetLength() - 1] == u'\\');
}

// "<folder>/.." (or "\..").
bool IsUpPath(const CString& s)
{
    const int n = s.GetLength();
    // n > 2 makes s[n - 3] exist; the shortest match is "/..", and "/a/.." matches as well.
    return n > 2 && s[n - 1] == u'.' && s[n - 2] == u'.' && (s[n - 3] == u'/' || s[n - 3] == u'\\');
}
} // namespace

// The favourites are read from their file at construction, so the list is ready before any window
// exists; a missing or unreadable file leaves it empty.
CMultipleSelectorBrowser::CMultipleSelectorBrowser()
    : CThumbLoaderThread(kPoolSize), m_hGrabCursor(gf::res::MakeCursor(147))
{
    MakeBusyPicture(m_imgBusy);
    SerializeFavorites(TRUE);
    m_strMyPictures = GetSpecialFolder(39);
    m_strDesktop = GetSpecialFolder(0);
}

CMultipleSelectorBrowser::~CMultipleSelectorBrowser()
{
    // The window goes first, while the object is whole: its destruction stops the
    // loader (OnDestroy). A windowless instance, or one whose window is gone, may
    // still have a loader to stop.
    if (m_hWnd)
        DestroyWindow();
    // Stopping the loader after the window is gone still runs for a windowless instance, and the
    // entries are freed only once no thread is left to use them.
    StopLoader();
    ClearEntries();
    if (m_hGrabCursor)
        DestroyCursor(m_hGrabCursor);
}

BOOL CMultipleSelectorBrowser::IsImageFile(const CString& path)
{
    const CString lower = Lower(path);
    if (lower.GetLength() >= 4)
    {
        const CString suffix = lower.Right(4);
        for (const char16_t* ending : kImageEndings)
            if (suffix == ending)
                return TRUE;
    }
    return IsRawFile(path);
}

BOOL CMultipleSelectorBrowser::IsRawFile(const CString& path)
{
    // With no dot the path is not raw; otherwise the extension is everything after the last dot.
    const int dot = path.ReverseFind(u'.');
    if (dot < 0)
        return FALSE;
    const CString ext = Lower(path.Mid(dot + 1));
    for (const char16_t* raw : kRawEndings)
        if (ext == raw)
            return TRUE;
    return FALSE;
}

void CMultipleSelectorBrowser::AddEntry(const CString& path, BOOL isFolder)
{
    // Each entry is owned by m_arrEntries through its unique_ptr, so ClearEntries frees them all.
    auto entry = std::make_unique<BrowserEntry>();
    entry->m_strPath = path;
    entry->m_bFolder = isFolder ? 1 : 0;
    m_arrEntries.push_back(std::move(entry));
}

void CMultipleSelectorBrowser::ClearEntries()
{
    m_arrEntries.clear();
}

void CMultipleSelectorBrowser::SortPaths(CStringArray& paths)
{
    // Each path is paired with its lower-cased copy so that the sort compares keys without
    // changing the paths written back below.
    std::vector<std::pair<CString, CString>> keyed;
    keyed.reserve(static_cast<size_t>(paths.GetSize()));
    for (int i = 0; i < paths.GetSize(); ++i)
        keyed.emplace_back(Lower(paths[i]), paths[i]);
    // A stable sort by the lower-case copy orders exactly as adjacent exchanges of
    // pairs whose first compares greater, in n log n.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first.str() < b.first.str(); });
    for (int i = 0; i < paths.GetSize(); ++i)
        paths[i] = keyed[static_cast<size_t>(i)].second;
}

namespace
{
// Enumerates folder (ending in a separator) into sorted folder and file lists.
// The search text, when not empty, must be found in the lower-case name.
void EnumerateFolder(const CString& folder, const CString& search, CStringArray& folders, CStringArray& files)
{
    CFileFind finder;
    // The pattern is appended straight to folder, so folder must already end in a separator; both
    // callers add "/" when it is missing.
    BOOL more = finder.FindFile(folder + u"*.*");
    while (more)
    {
        // Each pass reads the entry found before the call, and the loop ends only after the last
        // one has been read.
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (name.IsEmpty() || finder.IsDots())
            continue;
        const CString path = finder.GetFilePath();
        bool taken;
        const bool directory = finder.IsDirectory() != FALSE;
        // Folders whose names start with a dot are skipped; files are kept only when IsImageFile
        // accepts their path.
        if (directory)
            taken = name[0] != u'.';
        else
            taken = CMultipleSelectorBrowser::IsImageFile(path) != FALSE;
        if (!taken)
            continue;
        // The search is compared with the lower-cased name, so it must be lower-case already;
        // ListFolder lowers m_strSearch first.
        if (!search.IsEmpty() && Lower(name).Find(search) < 0)
            continue;
        (directory ? folders : files).Add(path);
    }
    CMultipleSelectorBrowser::SortPaths(folders);
    CMultipleSelectorBrowser::SortPaths(files);
}
} // namespace

void CMultipleSelectorBrowser::ListFolder(CString folder)
{
    // m_strSearch is lowered in place, so the text the user typed is changed as well.
    m_strSearch.MakeLower();
    if (m_hWnd)
        SetFocus();
    if (!EndsWithSeparator(folder))
        folder += u"/";
    m_strFolder = folder;
    m_bTopLevel = false;
    // A folder that cannot be listed says so, rather than looking empty.
    const FileProblem problem = CheckReadableFolder(folder);
    m_strFolderNote = problem == FileProblem::None ? CString() : FolderProblemText(folder, problem);
    CStringArray folders, files;
    EnumerateFolder(folder, m_strSearch, folders, files);
    // An up entry leads the list only when no search is set; a second one closes lists of more
    // than 50 files. For example, 51 files give up, the folders, 51 files, then up.
    if (m_strSearch.IsEmpty())
        AddEntry(m_strFolder + u"..", TRUE);
    for (int i = 0; i < folders.GetSize(); ++i)
        AddEntry(folders[i], TRUE);
    if (m_pFoldersOut)
        m_pFoldersOut->Copy(folders);
    for (int i = 0; i < files.GetSize(); ++i)
        AddEntry(files[i], FALSE);
    if (files.GetSize() > 50 && m_strSearch.IsEmpty())
        AddEntry(m_strFolder + u"..", TRUE);
    if (m_pFilesOut)
        m_pFilesOut->Copy(files);
    // The parent hears WM_HSCROLL with SB_THUMBPOSITION and the browser's handle only when an
    // output array was filled and a window exists.
    if ((m_pFilesOut || m_pFoldersOut) && m_hWnd)
        ::PostMessage(::GetParent(m_hWnd), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0),
                      reinterpret_cast<LPARAM>(m_hWnd));
}

void CMultipleSelectorBrowser::CollectFolder(CString folder)
{
    // Unlike ListFolder, no entries are added and the outputs are appended to, so repeated calls
    // gather several folders into one list.
    if (!EndsWithSeparator(folder))
        folder += u"/";
    CStringArray folders, files;
    EnumerateFolder(folder, m_strSearch, folders, files);
    if (m_pFoldersOut)
        m_pFoldersOut->Append(folders);
    if (m_pFilesOut)
        m_pFilesOut->Append(files);
}

bool CMultipleSelectorBrowser::IsDriveRoot(const CString& folderWithSlash) const
{
    // The mount table is read again on every call.
    for (const BrowserDriveRoot& root : ReadDriveRoots(m_strMountTable, gf::GetHomeFolder()))
        if (root.path == folderWithSlash)
            return true;
    return false;
}

CString CMultipleSelectorBrowser::ParentOf(const CString& path) const
{
    // A path that is not an up path is returned unchanged and listed as it is.
    if (!IsUpPath(path))
        return path;
    // "<folder>/.." names the folder's parent; going up from a drive root (the
    // home folder included) leads to the top level, shown for the empty path.
    const CString folder = path.Left(path.GetLength() - 3);
    if (folder.IsEmpty() || IsDriveRoot(folder + u"/"))
        return CString();
    const int cut = gf::LastPathSeparator(folder);
    if (cut < 0)
        return CString();
    if (cut == 0)
        return CString(u"/");
    return folder.Left(cut);
}

void CMultipleSelectorBrowser::OpenFolder(CString path, BOOL sync)
{
    gf::WaitCursor wait;
    // The old entries and thumbnails go first, so nothing drawn after this refers to the old
    // folder.
    ClearEntries();
    ClearPool();
    m_strSearch.Empty();
    m_strFolderNote.Empty();
    if (m_hWnd)
        SetFocus();
    path = ParentOf(path);
    if (!path.IsEmpty())
    {
        ListFolder(path);
    }
    else
        ListTopLevel(true);
    // The coupled path pane follows when asked to.
    if (sync && m_pPathPane)
    {
        m_pPathPane->Rebuild(m_bTopLevel ? CString() : m_strFolder);
        m_pPathPane->EnsureSelectedVisible();
    }
    // A new listing always starts at the top, with nothing selected.
    m_nScroll = 0;
    m_nSelected = -1;
    Repaint();
}

void CMultipleSelectorBrowser::ListTopLevel(bool withSpecialFolders)
{
    // Only a listing with the special folders counts as the top level; Refresh's
    // ListTopLevel(false) leaves the flag false.
    m_bTopLevel = withSpecialFolders;
    const CString search = Lower(m_strSearch);
    // A probe entry marked as a folder lets the search match the caption the user sees, such as
    // "Home", not the full path.
    auto add = [&](const CString& path)
    {
        BrowserEntry probe;
        probe.m_strPath = path;
        probe.m_bFolder = 1;
        if (search.IsEmpty() || Lower(EntryCaption(probe)).Find(search) >= 0)
            AddEntry(path, TRUE);
    };
    if (withSpecialFolders)
    {
        if (!m_strDesktop.IsEmpty())
            add(m_strDesktop);
        if (!m_strMyPictures.IsEmpty())
            add(m_strMyPictures);
    }
    for (const BrowserDriveRoot& root : ReadDriveRoots(m_strMountTable, gf::GetHomeFolder()))
        add(root.path);
}

void CMultipleSelectorBrowser::FolderUp()
{
    // m_strFolder ends in "/", so adding ".." gives an up path that ParentOf resolves; sync is
    // FALSE, so the path pane is not rebuilt.
    OpenFolder(m_strFolder + u"..", FALSE);
}

void CMultipleSelectorBrowser::Refresh()
{
    ClearEntries();
    if (m_bTopLevel)
    {
        // A search typed at the top level filters the top level.
        ListTopLevel(true);
        return;
    }
    // m_strFolder is not an up path, so ParentOf returns it unchanged and the same folder is
    // listed again; only an empty m_strFolder falls back to the drives.
    const CString folder = ParentOf(m_strFolder);
    if (!folder.IsEmpty())
        ListFolder(folder);
    else
        ListTopLevel(false);
}

void CMultipleSelectorBrowser::ApplySearch()
{
    Refresh();
    if (m_hWnd)
    {
        // The offset is reset only with a window, since a windowless instance is never drawn.
        m_nScroll = 0;
        Invalidate(FALSE);
    }
}

void CMultipleSelectorBrowser::GetSelectedFiles(CStringArray& out) const
{
    // Nothing is added for an out-of-range index or a folder; out is appended to and never
    // cleared.
    if (m_nSelected < 0 || m_nSelected >= GetEntryCount())
        return;
    const BrowserEntry& e = GetEntry(m_nSelected);
    if (!e.m_bFolder)
        out.Add(e.m_strPath);
}

CString CMultipleSelectorBrowser::EntryCaption(const BrowserEntry& entry) const
{
    CString path = entry.m_strPath;
    if (entry.m_bFolder)
    {
        // For a folder path ending in a separator, the path without that separator is compared
        // with the home folder; otherwise the separator is dropped so the caption is the folder's
        // last part, for example "/home/u/pics/" gives "pics".
        if (path == u"/")
            return path;
        if (EndsWithSeparator(path))
        {
            const CString home = gf::GetHomeFolder();
            if (path.Left(path.GetLength() - 1) == home)
                return CString(u"Home");
            path = path.Left(path.GetLength() - 1);
        }
    }
    const int cut = gf::LastPathSeparator(path);
    return cut >= 0 ? path.Mid(cut + 1) : path;
}

// --- Favourites ---

CString CMultipleSelectorBrowser::FavoritesPath()
{
    CString folder = gf::GetCommonAppDataFolder();
    if (!EndsWithSeparator(folder))
        folder += u"/";
    return folder + u"browseravg.fav";
}

CString CMultipleSelectorBrowser::GetSpecialFolder(int csidl)
{
    switch (csidl)
    {
    case 0:
        return gf::GetUserFolder("DESKTOP");
    case 39:
        return gf::GetUserFolder("PICTURES");
    default:
        return CString();
    }
}

BOOL CMultipleSelectorBrowser::IsFavorite(const CString& folder) const
{
    for (int i = 0; i < m_arrFavorites.GetSize(); ++i)
        if (m_arrFavorites[i] == folder)
            return TRUE;
    return FALSE;
}

BOOL CMultipleSelectorBrowser::SerializeFavorites(BOOL load)
{
    const CString path = FavoritesPath();
    if (load)
    {
        CFile file;
        // When the file cannot be opened, FALSE is returned and the list is unchanged; a
        // successful load appends to any favourites already held.
        if (!file.Open(path, CFile::modeRead))
            return FALSE;
        // A damaged file keeps what was read before the fault; a count beyond what
        // the file holds ends at its end, and nothing is reserved for it up front.
        try
        {
            CArchive ar(&file, CArchive::load, 4096);
            int count = 0;
            ar >> count;
            for (int i = 0; i < count; ++i)
            {
                CString s;
                ar >> s;
                m_arrFavorites.Add(s);
            }
        }
        catch (const CException&)
        {
            return FALSE;
        }
        return TRUE;
    }
    // The inner scope closes the archive, flushing it into memory, before the bytes are read.
    CMemFile memory;
    {
        CArchive ar(&memory, CArchive::store, 4096);
        ar << static_cast<int>(m_arrFavorites.GetSize());
        for (int i = 0; i < m_arrFavorites.GetSize(); ++i)
            ar << m_arrFavorites[i];
        ar.Close();
    }
    gf::CreateFolders(gf::PathFolder(path));
    gf::AtomicFileWriter writer;
    bool written = writer.Open(path.ToUtf8());
    if (written)
    {
        const size_t n = static_cast<size_t>(memory.GetLength());
        // The file is replaced only when every byte was written and the commit succeeded;
        // otherwise the partial file is abandoned.
        written = std::fwrite(memory.GetData(), 1, n, writer.Stream()) == n && writer.Commit();
        if (!written)
            writer.Abandon();
    }
    return written ? TRUE : FALSE;
}

void CMultipleSelectorBrowser::WriteFavorites()
{
    // Returns quietly when saving succeeded or when a failure was already reported once.
    if (SerializeFavorites(FALSE) || m_bFavoritesWriteReported)
        return;
    // Said once: a read-only data folder would otherwise repeat it at every change.
    m_bFavoritesWriteReported = true;
    CString text;
    text.Format(u"The favourite folders could not be saved to \"%s\".",
                static_cast<LPCTSTR>(FavoritesPath()));
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

void CMultipleSelectorBrowser::AddFavorite(const CString& folder, POINT screenPoint)
{
    // A folder already in the list is not added twice; instead its entry blinks for 10 steps at
    // 100 ms, and a running blink is not restarted.
    for (int i = 0; i < m_arrFavorites.GetSize(); ++i)
    {
        if (m_arrFavorites[i] != folder)
            continue;
        m_nBlinkIndex = i;
        if (m_nBlinkCountdown <= 0)
        {
            m_nBlinkCountdown = 10;
            if (m_hWnd)
                StartTimer(100);
        }
        return;
    }
    // A new favourite flies in from the given screen point, converted to client coordinates,
    // starting a full client height away; it is saved before the repaint.
    m_arrFavorites.Add(folder);
    POINT pt = screenPoint;
    if (m_hWnd)
        ::ScreenToClient(m_hWnd, &pt);
    m_ptFlyFrom = pt;
    m_nFlyIn = ClientHeight();
    WriteFavorites();
    Repaint();
}
