#include "objects/common/UserData.h"

#include "platform/files/FileFind.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"

#include <exception>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace
{
std::mutex s_overrideLock;
CString s_documentsOverride;
CString s_programOverride;

bool IsSeparator(TCHAR c)
{
    return c == '/' || c == '\\';
}

std::filesystem::path FsPath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}

// Lower case for A-Z only: the listing's order must not depend on the locale.
CString LowerAToZ(const CString& text)
{
    CString out = text;
    for (int i = 0; i < out.GetLength(); ++i)
    {
        const TCHAR c = out[i];
        if (c >= 'A' && c <= 'Z')
            out.SetAt(i, static_cast<TCHAR>(c - 'A' + 'a'));
    }
    return out;
}

CString ProgramFolder()
{
    {
        std::lock_guard<std::mutex> lock(s_overrideLock);
        if (!s_programOverride.IsEmpty())
            return s_programOverride;
    }
    return gf::GetProgramFolder();
}

// The folders noted while fills are held, and the thread that fills them.
struct HeldFill
{
    CString appFolder;
    int version;
    CString sub;
};
std::mutex s_holdLock;
bool s_holding = false;
std::vector<HeldFill> s_held;
// Starting and joining the filler, one caller at a time.
std::mutex s_fillerLock;
std::thread s_filler;

// One sync and fill at a time, whichever thread asks.
std::mutex s_fillLock;

// Notes the folder when fills are held; false when they are not.
bool NoteHeld(const CString& appFolder, int version, const CString& sub)
{
    std::lock_guard<std::mutex> lock(s_holdLock);
    if (!s_holding)
        return false;
    for (const HeldFill& held : s_held)
        if (held.appFolder == appFolder && held.version == version && held.sub == sub)
            return true;
    s_held.push_back(HeldFill{appFolder, version, sub});
    return true;
}
} // namespace

CUserData::CUserData(const CString& appFolder, int dataVersion) : m_appFolder(appFolder), m_dataVersion(dataVersion) {}

void CUserData::SetDocumentsFolderOverride(const CString& folder)
{
    std::lock_guard<std::mutex> lock(s_overrideLock);
    s_documentsOverride = folder;
}

void CUserData::SetProgramFolderOverride(const CString& folder)
{
    std::lock_guard<std::mutex> lock(s_overrideLock);
    s_programOverride = folder;
}

CString CUserData::GetDocumentsFolder()
{
    CString folder;
    {
        std::lock_guard<std::mutex> lock(s_overrideLock);
        folder = s_documentsOverride;
    }
    if (folder.IsEmpty())
        folder = gf::GetDocumentsFolder();
    while (folder.GetLength() > 1 && IsSeparator(folder[folder.GetLength() - 1]))
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

CString CUserData::AppPath() const
{
    return gf::PathJoin(GetDocumentsFolder(), m_appFolder);
}

CString CUserData::CreateFolder(const CString& sub) const
{
    const CString path = gf::PathJoin(AppPath(), sub);
    gf::CreateFolders(path);
    return path;
}

CString CUserData::GetFilePath(const CString& sub, const CString& file) const
{
    return gf::PathJoin(CreateFolder(sub), file);
}

CString CUserData::Prepare(const CString& sub, BOOL refill, BOOL* complete) const
{
    const CString folder = gf::PathJoin(AppPath(), sub);
    const CString defaults = gf::PathJoin(ProgramFolder(), sub);
    BOOL ok = TRUE;
    if (!FileExists(folder))
    {
        // A documents folder that is not there yet (the fall-back one) is made
        // too, as CreateFolder does.
        ok = gf::CreateFolders(folder);
        ok = CopyDefaultFiles(defaults, folder, FALSE) && ok;
    }
    else if (refill)
    {
        ok = CopyDefaultFiles(defaults, folder, FALSE);
    }
    if (complete)
        *complete = ok;
    return folder;
}

CString CUserData::PrepareFolder(const CString& sub, BOOL refill) const
{
    return Prepare(sub, refill, nullptr);
}

int CUserData::SyncFolderVersion(int version, const CString& sub) const
{
    const int recorded = static_cast<int>(GetProfileInt(_T("Sync"), sub, 0));
    if (recorded >= version)
        return 0;
    BOOL complete = FALSE;
    Prepare(sub, TRUE, &complete);
    // Recorded only after the fill: a fill that failed part way is tried again
    // on the next call instead of waiting for the next version.
    if (complete)
        WriteProfileInt(_T("Sync"), sub, version);
    return 1;
}

CString CUserData::GetFolder(const CString& sub) const
{
    if (NoteHeld(m_appFolder, m_dataVersion, sub))
        return gf::PathJoin(AppPath(), sub);
    return SyncAndPrepare(sub, nullptr);
}

CString CUserData::SyncAndPrepare(const CString& sub, bool* changed) const
{
    std::lock_guard<std::mutex> lock(s_fillLock);
    const bool existed = FileExists(gf::PathJoin(AppPath(), sub));
    const int filled = SyncFolderVersion(m_dataVersion, sub);
    const CString folder = PrepareFolder(sub, FALSE);
    if (changed)
        *changed = !existed || filled != 0;
    return folder;
}

void CUserData::HoldFirstFills()
{
    std::lock_guard<std::mutex> lock(s_holdLock);
    s_holding = true;
}

void CUserData::RunHeldFills(std::function<void(bool changed)> done)
{
    std::vector<HeldFill> held;
    {
        std::lock_guard<std::mutex> lock(s_holdLock);
        s_holding = false;
        held.swap(s_held);
    }
    std::lock_guard<std::mutex> lock(s_fillerLock);
    if (s_filler.joinable())
        s_filler.join();
    if (held.empty())
        return;
    s_filler = std::thread([held = std::move(held), done = std::move(done)] {
        bool changed = false;
        for (const HeldFill& fill : held)
        {
            // Nothing is lost when a fill fails (memory or the disk short): its version is
            // recorded only after a complete fill, so the folder's next use (GetFolder, on
            // the thread that asks, where a failure reaches the caller) syncs and fills it
            // again; the other held folders are still filled here.
            try
            {
                bool made = false;
                CUserData(fill.appFolder, fill.version).SyncAndPrepare(fill.sub, &made);
                changed = changed || made;
            }
            catch (const std::exception&)
            {
            }
        }
        if (done)
            done(changed);
    });
}

void CUserData::WaitForHeldFills()
{
    std::lock_guard<std::mutex> lock(s_fillerLock);
    if (s_filler.joinable())
        s_filler.join();
}

CString CUserData::ListFolderFiles(const CString& sub, const CString& extension, CStringArray& files) const
{
    const CString folder = GetFolder(sub);
    ListFiles(folder, extension, files, TRUE);
    return folder;
}

void CUserData::ListFiles(const CString& folder, const CString& extension, CStringArray& files, BOOL sorted)
{
    const CString pattern = StripTrailingBackslash(folder) + _T("/*.") + extension;
    CFileFind finder;
    BOOL more = finder.FindFile(pattern);
    while (more)
    {
        more = finder.FindNextFile();
        const CString name = finder.GetFileName();
        if (name.IsEmpty() || finder.IsDots() || finder.IsDirectory())
            continue;
        files.Add(finder.GetFilePath());
    }
    if (!sorted || files.GetSize() < 2)
        return;
    // Neighbour exchanges of strictly greater pairs only: entries that compare
    // equal keep their order.
    const INT_PTR count = files.GetSize();
    for (INT_PTR pass = 0; pass < count - 1; ++pass)
    {
        for (INT_PTR i = 0; i + 1 < count; ++i)
        {
            if (LowerAToZ(files[i]).Compare(LowerAToZ(files[i + 1])) > 0)
            {
                CString first = files[i];
                files[i] = files[i + 1];
                files[i + 1] = first;
            }
        }
    }
}

BOOL CUserData::CopyDefaultFiles(const CString& source, const CString& target, BOOL overwrite)
{
    CStringArray sources;
    ListFiles(source, _T("*"), sources, FALSE);
    const CString folder = StripTrailingBackslash(target);
    BOOL all = TRUE;
    for (INT_PTR i = 0; i < sources.GetSize(); ++i)
    {
        const CString& from = sources[i];
        const CString to = folder + _T("/") + gf::PathFileName(from);
        std::error_code ec;
        const auto options = overwrite ? std::filesystem::copy_options::overwrite_existing
                                       : std::filesystem::copy_options::none;
        if (std::filesystem::copy_file(FsPath(from), FsPath(to), options, ec))
            continue;
        // A file the user already has is kept, which is what a fill without
        // overwriting wants; anything else is a file missing from the target.
        if (overwrite || !std::filesystem::is_regular_file(FsPath(to), ec))
            all = FALSE;
    }
    return all;
}

CString CUserData::MakeValidFileName(const CString& name)
{
    CString out = name;
    for (int i = 0; i < out.GetLength(); ++i)
    {
        switch (out[i])
        {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
            out.SetAt(i, '_');
            break;
        default:
            break;
        }
    }
    return out;
}

BOOL CUserData::FileExists(const CString& path)
{
    std::error_code ec;
    return std::filesystem::exists(FsPath(path), ec) ? TRUE : FALSE;
}

CString CUserData::StripTrailingBackslash(const CString& path)
{
    if (!path.IsEmpty() && IsSeparator(path[path.GetLength() - 1]))
        return path.Left(path.GetLength() - 1);
    return path;
}
