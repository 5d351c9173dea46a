/*
 * Splits paths into folder, name and extension, treating '/' and '\\' alike. Finds the folders the
 * program uses: home, XDG data and configuration, user folders such as Documents, temp and the
 * executable's folder. User folders come from running xdg-user-dir through FirstOutputLine, with
 * answers cached by UserDirAnswer.
 */
#include "platform/files/Paths.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace gf
{
namespace
{
std::string Env(const char* name)
{
    // An unset variable and an empty one both give an empty string.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// XDG base folders must be absolute; other values are ignored.
std::string XdgBase(const char* name, const char* fallbackBelowHome)
{
    const std::string v = Env(name);
    if (!v.empty() && v[0] == '/')
        return v;
    return GetHomeFolder().ToUtf8() + "/" + fallbackBelowHome;
}

bool IsDir(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Runs a program with fixed arguments (no shell) and returns its first output line.
std::string FirstOutputLine(const char* program, const char* argument)
{
    // Both pipe ends are close-on-exec; the dup onto the child's stdout clears that flag. The
    // parent closes its write end at once, so read sees end of file when the child exits. Output
    // past about 8 KiB is read and dropped, so the child never blocks on a full pipe. A failed
    // spawn, a non-zero exit or death by signal gives an empty string.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    if (rc == 0)
    {
        char buf[512];
        for (;;)
        {
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n > 0)
            {
                if (out.size() < 8192)
                    out.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
        {
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            out.clear();
    }
    ::close(fds[0]);
    const size_t nl = out.find('\n');
    if (nl != std::string::npos)
        out.resize(nl);
    return out;
}
} // namespace

int LastPathSeparator(const CString& path)
{
    // -1 when there is no separator, so adding 1 always gives the start of the name.
    const size_t p = path.str().find_last_of(u"/\\");
    return p == std::u16string::npos ? -1 : static_cast<int>(p);
}

CString PathFileName(const CString& path)
{
    return path.Mid(LastPathSeparator(path) + 1);
}

CString PathFolder(const CString& path)
{
    const int p = LastPathSeparator(path);
    if (p < 0)
        return CString();
    // "/a" gives "/", "a/b" gives "a", and "b" gives an empty folder.
    return p == 0 ? path.Left(1) : path.Left(p);
}

CString PathExtension(const CString& path)
{
    const int start = LastPathSeparator(path) + 1;
    const int dot = path.ReverseFind(u'.');
    // The dot must come after the start of the last name. "dir.d/file" and ".bashrc" have no
    // extension, while "a.tar.gz" gives ".gz", dot included.
    if (dot <= start)
        return CString();
    return path.Mid(dot);
}

CString PathRemoveExtension(const CString& path)
{
    return path.Left(path.GetLength() - PathExtension(path).GetLength());
}

CString PathJoin(const CString& folder, const CString& name)
{
    if (folder.IsEmpty())
        return name;
    const TCHAR last = folder[folder.GetLength() - 1];
    if (last == u'/' || last == u'\\')
        return folder + name;
    return folder + _T("/") + name;
}

BOOL FileExists(const CString& path)
{
    struct stat st;
    const std::string p = path.ToUtf8();
    // stat follows links, so a dangling link counts as missing.
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

BOOL FolderExists(const CString& path)
{
    return IsDir(path.ToUtf8());
}

BOOL CreateFolders(const CString& path)
{
    const std::string p = path.ToUtf8();
    if (p.empty())
        return FALSE;
    // mkdir is tried on each prefix ending before a '/' and on the whole path. Starting at index 1
    // skips the empty prefix of an absolute path: "/a/b" tries "/a", then "/a/b". EEXIST is
    // ignored at each level, and the final IsDir catches a part that exists as a file.
    for (size_t i = 1; i <= p.size(); ++i)
    {
        if (i < p.size() && p[i] != '/')
            continue;
        const std::string part = p.substr(0, i);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return FALSE;
    }
    return IsDir(p);
}

CString GetHomeFolder()
{
    std::string home = Env("HOME");
    // HOME wins; the password database is asked only when HOME is unset or empty. Trailing slashes
    // go, but a lone "/" stays.
    if (home.empty())
    {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir)
            home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/')
        home.pop_back();
    return CString::FromUtf8(home);
}

namespace
{
// xdg-user-dir's answer for one folder name. The answer comes from the user's
// user-dirs.dirs, or from the folder's own variable (XDG_DOCUMENTS_DIR) where that file
// does not name it, so it is kept and asked again only when the home folder, the
// configuration folder, that variable or that file has changed: every start reads the
// documents folder several times, and each run of the tool is a process start.
std::string UserDirAnswer(const char* xdgName)
{
    const char* home = std::getenv("HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* own = std::getenv(("XDG_" + std::string(xdgName) + "_DIR").c_str());
    std::string key = xdgName;
    key += '\n';
    key += home ? home : "";
    key += '\n';
    key += config ? config : "";
    key += '\n';
    key += own ? own : "";
    // The file sits under XDG_CONFIG_HOME when that is set and not empty, else under HOME/.config.
    // Its inode, size and modification time join the key, so editing or replacing the file misses
    // the cache.
    const std::string file =
        (config && *config ? std::string(config) : std::string(home ? home : "") + "/.config") + "/user-dirs.dirs";
    struct stat st = {};
    if (::stat(file.c_str(), &st) == 0)
        key += "\n" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    static std::mutex lock;
    static std::map<std::string, std::string> answers;
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto found = answers.find(key);
        if (found != answers.end())
            return found->second;
    }
    // The tool runs without the lock held, so two threads missing at once both run it. An empty
    // answer is cached like any other.
    std::string answer = FirstOutputLine("xdg-user-dir", xdgName);
    std::lock_guard<std::mutex> guard(lock);
    answers[key] = answer;
    return answer;
}
} // namespace

CString GetDocumentsFolder()
{
    std::string dir = UserDirAnswer("DOCUMENTS");
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // xdg-user-dir answers with the home folder itself when no documents folder
    // is configured; user data does not belong loose in the home folder.
    const std::string home = GetHomeFolder().ToUtf8();
    // An empty or relative answer, as when the tool cannot run, also falls back to Documents in
    // the home folder.
    if (dir.empty() || dir[0] != '/' || dir == home)
        dir = home + "/Documents";
    return CString::FromUtf8(dir);
}

// Reads 64 KiB chunks until fread returns 0, then uses ferror to tell end of file from a read
// error. On error the partial bytes are dropped. The unique_ptr closes the file on every return.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    bytes.clear();
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file)
        return false;
    char chunk[65536];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.append(chunk, got);
    if (std::ferror(file.get()) != 0)
    {
        bytes.clear();
        return false;
    }
    return true;
}

CString GetXdgDataHome()
{
    return CString::FromUtf8(XdgBase("XDG_DATA_HOME", ".local/share"));
}

CString GetXdgConfigHome()
{
    return CString::FromUtf8(XdgBase("XDG_CONFIG_HOME", ".config"));
}

CString GetCommonAppDataFolder()
{
    // The XDG data folder with a fixed program folder name appended; nothing is created here.
    return CString::FromUtf8(XdgBase("XDG_DATA_HOME", ".local/share") + "/GlowFurnace");
}

CString GetSettingsFolder()
{
    return CString::FromUtf8(XdgBase("XDG_CONFIG_HOME", ".config") + "/Brightmoor/GlowFurnace");
}

CString GetExecutablePath()
{
    char buf[PATH_MAX];
    // readlink adds no terminator, so the returned length bounds the string. A failure gives an
    // empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? CString::FromUtf8(std::string(buf, static_cast<size_t>(n))) : CString();
}

CString GetExecutableFolder()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return CString();
    std::string exe(buf, static_cast<size_t>(n));
    const size_t slash = exe.rfind('/');
    // An executable directly in "/" gives "/" rather than an empty folder.
    exe.resize(slash == 0 ? 1 : slash);
    return CString::FromUtf8(exe);
}

CString GetProgramFolder()
{
    return FindProgramFolder(GetExecutableFolder());
}

// A Modules folder beside the executable means that folder is used as is. Otherwise a share folder
// one level up is used when it holds Modules, resolved by realpath into an absolute path without
// "..". Failing both, the executable folder comes back.
CString FindProgramFolder(const CString& executableFolder)
{
    const std::string exe = executableFolder.ToUtf8();
    const std::string slash = exe.empty() || exe.back() == '/' ? "" : "/";
    if (IsDir(exe + slash + "Modules"))
        return executableFolder;
    const std::string installed = exe + slash + "../share/glowfurnace";
    char real[PATH_MAX];
    if (IsDir(installed + "/Modules") && ::realpath(installed.c_str(), real))
        return CString::FromUtf8(real);
    return executableFolder;
}

CString GetTempFolder()
{
    std::string dir = Env("TMPDIR");
    // TMPDIR counts only when it is absolute and an existing folder. The result always ends in
    // '/', so a prefix can follow directly.
    if (dir.empty() || dir[0] != '/' || !IsDir(dir))
        dir = "/tmp";
    if (dir.back() != '/')
        dir += '/';
    return CString::FromUtf8(dir);
}

// mkstemps replaces the six X's before the suffix and creates the file exclusively, so the name is
// unique. The descriptor is closed at once and only the path is returned, empty on failure. The
// suffix length is passed as an int, hence the INT_MAX bound.
CString CreateTempFile(const CString& prefix, const CString& suffix)
{
    // Separators in the prefix or suffix must not lead the file out of the folder.
    CString pre = prefix, suf = suffix;
    pre.Replace(u'/', u'_');
    suf.Replace(u'/', u'_');
    const std::string sufUtf8 = suf.ToUtf8();
    std::string path = GetTempFolder().ToUtf8() + pre.ToUtf8() + "XXXXXX" + sufUtf8;
    if (sufUtf8.size() > static_cast<size_t>(INT_MAX))
        return CString();
    const int fd = ::mkstemps(path.data(), static_cast<int>(sufUtf8.size()));
    if (fd < 0)
        return CString();
    ::close(fd);
    return CString::FromUtf8(path);
}

CString GetUserFolder(const char* xdgName)
{
    std::string dir = UserDirAnswer(xdgName);
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    // Unlike GetDocumentsFolder there is no fallback: an empty, relative or home-folder answer
    // gives an empty string, so callers can tell a folder that is not configured.
    if (dir.empty() || dir[0] != '/' || dir == GetHomeFolder().ToUtf8())
        return CString();
    return CString::FromUtf8(dir);
}
} // namespace gf
