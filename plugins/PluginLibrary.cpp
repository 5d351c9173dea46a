#include "plugins/PluginLibrary.h"

#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/ui/MessageBox.h"
#include "resources/StringTable.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The answers, one entry per library path: "<size>:<mtime ns>:<1 allowed, 0 refused>:<path>".
// Entry names ignore letter case, so the exact path is kept in the value too.
constexpr const char16_t* kConsentSection = u"Plugins";

std::mutex s_hookLock;
CPluginLibrary::ConsentHook s_consentHook;

bool AskWithMessageBox(const CString& path)
{
    CString text;
    text.Format(u"Load the plug-in library\n%s?\n\nA plug-in runs inside GlowFurnace with all your rights: load "
                u"it only when you trust where it came from.",
                static_cast<LPCTSTR>(path));
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The folder part of a path, without a trailing separator.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool SameFolder(const std::string& a, const std::string& b)
{
    struct stat sa{}, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool InPluginFolder(const std::string& path)
{
    const std::string folder = FolderOf(path);
    if (folder.empty())
        return false;
    for (const CString& f : CPluginLibrary::GetPluginFolders())
    {
        if (SameFolder(folder, f.ToUtf8()))
            return true;
    }
    return false;
}

bool SafeFile(const struct stat& st)
{
    if (!S_ISREG(st.st_mode))
        return false;
    if (st.st_uid != ::getuid() && st.st_uid != 0)
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

CPluginLibrary::Stamp StampOf(const struct stat& st)
{
    return {static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

// A path of the file open as fd, spelled as no earlier load spelled it. The
// loader takes a library whose name (or any name it was loaded by) equals the
// name asked for as already loaded; descriptor numbers come back, so the plain
// "/proc/self/fd/<n>" would give the library loaded earlier through the same
// number. Each load spells the same folder differently ("./" or "../fd/" per
// bit of a count), for a million loads. A file loaded already under another
// name is still found by its identity, as it should be.
std::string DescriptorPath(int fd)
{
    static std::atomic<uint32_t> s_loads{0};
    const uint32_t count = s_loads++;
    std::string path = "/proc/self/fd/";
    for (int bit = 0; bit < 20; ++bit)
        path += (count >> bit) & 1 ? "../fd/" : "./";
    return path + std::to_string(fd);
}

// An open descriptor of a library that passes the file checks, or -1.
int OpenChecked(const CString& path, CPluginLibrary::Stamp* stamp)
{
    const std::string utf8 = path.ToUtf8();
    if (utf8.empty() || utf8[0] != '/' || !InPluginFolder(utf8))
        return -1;
    // No link is followed and a fifo does not block: only a regular file passes.
    const int fd = ::open(utf8.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !SafeFile(st))
    {
        ::close(fd);
        return -1;
    }
    if (stamp)
        *stamp = StampOf(st);
    return fd;
}
} // namespace

std::vector<CString> CPluginLibrary::GetPluginFolders()
{
    return {gf::PathJoin(gf::GetProgramFolder(), CString(u"Plugins")),
            gf::PathJoin(gf::GetCommonAppDataFolder(), CString(u"Plugins"))};
}

bool CPluginLibrary::Inspect(const CString& path, Stamp* stamp)
{
    const int fd = OpenChecked(path, stamp);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

CPluginLibrary::Consent CPluginLibrary::GetConsent(const CString& path, const Stamp& stamp)
{
    const std::string record = gf::GetProfileStore().GetString(kConsentSection, path).ToUtf8();
    long long size = 0, mtime = 0;
    int allowed = 0, used = 0;
    if (std::sscanf(record.c_str(), "%lld:%lld:%d:%n", &size, &mtime, &allowed, &used) != 3 || used <= 0)
        return Consent::Unknown;
    if (record.compare(static_cast<size_t>(used), std::string::npos, path.ToUtf8()) != 0 || size != stamp.size ||
        mtime != stamp.mtimeNs)
        return Consent::Unknown;
    return allowed == 1 ? Consent::Allowed : Consent::Refused;
}

void CPluginLibrary::SetConsent(const CString& path, const Stamp& stamp, bool allowed)
{
    const std::string record = std::to_string(stamp.size) + ":" + std::to_string(stamp.mtimeNs) + ":" +
                               (allowed ? "1" : "0") + ":" + path.ToUtf8();
    gf::GetProfileStore().WriteString(kConsentSection, path, CString::FromUtf8(record));
}

bool CPluginLibrary::RequestConsent(const CString& path)
{
    Stamp stamp;
    if (!Inspect(path, &stamp))
        return false;
    switch (GetConsent(path, stamp))
    {
    case Consent::Allowed:
        return true;
    case Consent::Refused:
        return false;
    case Consent::Unknown:
        break;
    }
    ConsentHook hook;
    {
        std::lock_guard lock(s_hookLock);
        hook = s_consentHook;
    }
    const bool allowed = hook ? hook(path) : AskWithMessageBox(path);
    // The answer holds for the file as it was when the question was put.
    SetConsent(path, stamp, allowed);
    return allowed;
}

void* CPluginLibrary::Load(const CString& path, CString* why)
{
    const auto fail = [why](const CString& reason) -> void* {
        if (why)
            *why = reason;
        return nullptr;
    };
    Stamp stamp;
    const int fd = OpenChecked(path, &stamp);
    if (fd < 0)
        return fail(u"The library is missing, outside the Plugins folders, or not a file only its owner may change: " + path);
    if (GetConsent(path, stamp) != Consent::Allowed)
    {
        ::close(fd);
        return fail(u"Loading the library was not allowed: " + path);
    }
    // Loading through the descriptor loads the very file that was checked.
    ::dlerror();
    void* handle = ::dlopen(DescriptorPath(fd).c_str(), RTLD_NOW | RTLD_LOCAL);
    ::close(fd);
    if (!handle)
    {
        const char* error = ::dlerror();
        return fail(u"The library could not be loaded: " + CString::FromUtf8(error ? error : "unknown error"));
    }
    return handle;
}

void CPluginLibrary::Unload(void* handle)
{
    if (handle)
        ::dlclose(handle);
}

void* CPluginLibrary::Symbol(void* handle, const char* name)
{
    return handle ? ::dlsym(handle, name) : nullptr;
}

void CPluginLibrary::SetConsentHook(ConsentHook hook)
{
    std::lock_guard lock(s_hookLock);
    s_consentHook = std::move(hook);
}

CString CPluginLibrary::TextFromPlugin(const char* text)
{
    if (!text)
        return CString();
    const auto value = reinterpret_cast<uintptr_t>(text);
    if (value < 0x10000)
    {
        const char16_t* resource = gf::res::FindString(static_cast<UINT>(value));
        return resource ? CString(resource) : CString();
    }
    return CString::FromUtf8(std::string_view(text, std::strlen(text)));
}
