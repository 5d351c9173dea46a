#pragma once
// Path helpers, the special folders and temporary files.
//
// Paths are POSIX; for code written against "\"-separated paths, splitting
// happens at the last '/' or '\'.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <string>

namespace gf
{
// Index of the last '/' or '\', or -1.
int LastPathSeparator(const CString& path);
// The part after the last separator (the whole path when there is none).
CString PathFileName(const CString& path);
// The part before the last separator, without it ("" when there is none; "/"
// for a file in the root).
CString PathFolder(const CString& path);
// The file name's extension with its dot (".jpg"), or "" when the file name has
// no dot. A leading dot ("/x/.hidden") is not an extension.
CString PathExtension(const CString& path);
// The path without the file name's extension.
CString PathRemoveExtension(const CString& path);
// folder + "/" + name, without doubling a separator at the end of folder.
CString PathJoin(const CString& folder, const CString& name);

// A regular file (or anything that is not a folder) exists at path.
BOOL FileExists(const CString& path);
// The whole content of the file at path (UTF-8); false, bytes empty, when it
// cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
BOOL FolderExists(const CString& path);
// Creates the folder and its missing parents; TRUE when the folder exists afterwards.
BOOL CreateFolders(const CString& path);

// The user's home folder ($HOME, else the password database).
CString GetHomeFolder();
// The XDG documents folder (`xdg-user-dir DOCUMENTS`), else ~/Documents.
CString GetDocumentsFolder();
// $XDG_DATA_HOME (default ~/.local/share) and $XDG_CONFIG_HOME (default ~/.config).
CString GetXdgDataHome();
CString GetXdgConfigHome();
// $XDG_DATA_HOME/GlowFurnace (default ~/.local/share/GlowFurnace).
CString GetCommonAppDataFolder();
// $XDG_CONFIG_HOME/Brightmoor/GlowFurnace (default ~/.config/...): the settings.
CString GetSettingsFolder();
// The folder holding "Modules" next to the executable, else the installed
// ../share/glowfurnace, else the executable's folder.
CString GetProgramFolder();
// The program folder of an executable in the given folder, by the same rules:
// the folder itself when it holds "Modules" (the build tree), else its
// ../share/glowfurnace when that holds "Modules" (an installed tree), else the
// folder itself (the data is missing, and the program goes without it).
CString FindProgramFolder(const CString& executableFolder);
// The folder of the running executable.
CString GetExecutableFolder();
// The running executable's full path.
CString GetExecutablePath();
// $TMPDIR (when it is a folder), else /tmp; always ends in '/', as the system's
// temporary path does.
CString GetTempFolder();
// Creates a new empty file with a unique name (mkstemp, mode 0600) in the
// temporary folder: prefix + random part + suffix. Returns its path, or "" on
// failure.
CString CreateTempFile(const CString& prefix = CString(_T("gf")), const CString& suffix = CString());
// The XDG user folder of that name ("DESKTOP", "PICTURES", ...), as
// `xdg-user-dir NAME` answers; "" when the answer is the home folder itself (no
// such folder configured) or not an absolute path.
CString GetUserFolder(const char* xdgName);
} // namespace gf
