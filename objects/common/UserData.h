#pragma once
// The per-user data folders: <Documents>/<application folder>/<sub-folder>.
// The documents folder is the user's (gf::GetDocumentsFolder) unless the program
// or a test sets another with SetDocumentsFolderOverride.
//
// A folder reached through GetFolder (or ListFolderFiles) is filled with the
// default files that <program folder>/<sub-folder> holds, never overwriting a
// file of the user's: on first use, and again whenever the data version given
// at construction rises above the one recorded in the profile, section "Sync",
// entry <sub-folder>. The version is recorded only once every default file is in
// place, so a fill that failed part way is tried again on the next call.
//
// While the program starts, the folders the panes ask for as the main window is
// made are only noted (HoldFirstFills); their syncs and fills run once the window
// is up, on a thread of their own (RunHeldFills).
//
// A small value object: it holds no handles and caches no paths.

#include "platform/base/Collections.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

class CUserData
{
public:
    CUserData(const CString& appFolder, int dataVersion);
    virtual ~CUserData() = default;

    // The user's documents folder, without a trailing separator.
    static CString GetDocumentsFolder();
    static void GetDocumentsFolder(CString* folder) { *folder = GetDocumentsFolder(); }

    // The sub-folder after the version sync and the first-use fill.
    CString GetFolder(const CString& sub) const;
    // As GetFolder, then appends the plain files <sub>/*.<extension> (extension
    // without its dot), sorted by name without regard to A-Z case. Returns the folder.
    CString ListFolderFiles(const CString& sub, const CString& extension, CStringArray& files) const;
    // <Documents>/<application folder>/<sub>, without a trailing separator; both
    // folder levels are created when missing. Copies no files.
    CString CreateFolder(const CString& sub) const;
    // <Documents>/<application folder>/<sub>/<file>, creating the missing folder levels.
    CString GetFilePath(const CString& sub, const CString& file) const;
    // Creates the sub-folder when missing and fills it with the default files then;
    // with refill set an existing folder is filled too. Returns the folder.
    CString PrepareFolder(const CString& sub, BOOL refill) const;
    // Fills the sub-folder when the recorded version is below version and then
    // records it; 1 when it filled, 0 when the recorded version was high enough.
    int SyncFolderVersion(int version, const CString& sub) const;

    // Appends the full paths of the plain files folder/*.<extension> ("*": all);
    // with sorted set, sorts the whole array afterwards (stable, by the copies
    // lower-cased in A-Z only, compared by UTF-16 code unit).
    static void ListFiles(const CString& folder, const CString& extension, CStringArray& files, BOOL sorted);
    // Copies every plain file of source into target; without overwrite a file the
    // target already has stays. TRUE when every file of source is in the target
    // afterwards (copied now or kept).
    static BOOL CopyDefaultFiles(const CString& source, const CString& target, BOOL overwrite);

    // Each character a file name cannot hold (< > : " / \ | ? *) becomes '_'.
    static CString MakeValidFileName(const CString& name);
    // A file or a folder is at path.
    static BOOL FileExists(const CString& path);
    // The path without one trailing separator ('/' or '\').
    static CString StripTrailingBackslash(const CString& path);

    // From HoldFirstFills on, GetFolder and ListFolderFiles note the sub-folder and give
    // its path (and the files it already has) without the version sync, the first-use
    // fill or making the folder. RunHeldFills ends the hold and runs the noted syncs
    // and fills in turn on a thread of their own, then calls done there with whether
    // a folder was made or filled; nothing noted, nothing runs. A GetFolder on any
    // thread meanwhile waits for the fill in progress, so each folder is filled once
    // and before anyone uses it.
    static void HoldFirstFills();
    static void RunHeldFills(std::function<void(bool changed)> done);
    // Waits until the fills RunHeldFills started have ended.
    static void WaitForHeldFills();

    // Replaces the documents folder for every CUserData ("" restores the user's).
    static void SetDocumentsFolderOverride(const CString& folder);
    // Replaces the program folder the default files come from ("" restores it).
    static void SetProgramFolderOverride(const CString& folder);

    const CString& AppFolder() const { return m_appFolder; }
    int DataVersion() const { return m_dataVersion; }

private:
    // PrepareFolder; *complete is FALSE when a folder or a default file could not be put in place.
    CString Prepare(const CString& sub, BOOL refill, BOOL* complete) const;
    // GetFolder's sync and fill, one at a time in the process; *changed tells whether
    // the folder was made or filled.
    CString SyncAndPrepare(const CString& sub, bool* changed) const;
    CString AppPath() const;

    CString m_appFolder;
    int m_dataVersion;
};
