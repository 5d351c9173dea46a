/*
 * Saves a file atomically: Open creates a hidden temporary file beside the target, the caller
 * writes through the stream, and Commit flushes, syncs and renames it over the target, then syncs
 * the folder. Abandon, which also runs in the destructor, closes and deletes an unfinished
 * temporary file while keeping errno. Open resolves the target with realpath, so a symlink's
 * destination is the file replaced. Two atomic hooks let tests inject failures before the rename
 * or on open.
 */
#include "platform/files/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace gf
{
namespace
{
// When set, this hook is called with the temporary path just before the rename.
std::atomic<SaveFaultHook> g_faultHook{nullptr};
std::atomic<OpenFaultHook> g_openFaultHook{nullptr};

// The process's umask, read without changing it (umask() would race with other threads).
mode_t CurrentUmask()
{
    // 022 is used when /proc cannot be read or has no Umask line.
    mode_t mask = 022;
    if (FILE* f = std::fopen("/proc/self/status", "re"))
    {
        char line[256];
        while (std::fgets(line, sizeof line, f))
        {
            unsigned value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1)
            {
                mask = mode_t(value);
                break;
            }
        }
        std::fclose(f);
    }
    return mask;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "a.txt" gives ".", "/a" gives "/", and "/x/y" gives "/x".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the rename durable; a folder that cannot be synced costs nothing but that.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
} // namespace

AtomicFileWriter::~AtomicFileWriter()
{
    Abandon();
}

bool AtomicFileWriter::Open(const std::string& target, mode_t newFileMode)
{
    // Discards any earlier save that was never committed.
    Abandon();
    if (target.empty())
    {
        errno = ENOENT;
        return false;
    }
    if (OpenFaultHook hook = g_openFaultHook.load())
        if (const int error = hook(target.c_str()))
        {
            errno = error;
            return false;
        }
    m_target = target;
    // realpath fails for a target that does not exist yet; then the given path is used as it is.
    if (char* real = ::realpath(target.c_str(), nullptr))
    {
        m_target = real;
        std::free(real);
    }
    struct stat st
    {
    };
    const bool exists = ::stat(m_target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode))
    {
        errno = EISDIR;
        return false;
    }
    // An existing file keeps its permission bits; a new file gets newFileMode minus the umask.
    const mode_t mode = exists ? (st.st_mode & 07777) : (newFileMode & ~CurrentUmask() & 07777);

    // A hidden name beside the target, short enough for any file-name limit.
    const std::string folder = FolderOf(m_target);
    const size_t slash = m_target.rfind('/');
    std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    // 200 characters plus "." and ".XXXXXX" come to 208, below the usual 255-byte limit.
    if (name.size() > 200)
        name.resize(200);
    std::string temp = (slash == std::string::npos ? std::string() : folder + (folder == "/" ? "" : "/")) +
                       "." + name + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    // fchmod applies the chosen mode because mkostemp creates the file with mode 0600.
    FILE* f = ::fchmod(fd, mode) == 0 ? ::fdopen(fd, "w+b") : nullptr;
    if (!f)
    {
        // errno is saved because close and unlink may change it.
        const int error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    m_file = f;
    m_temp = std::move(temp);
    return true;
}

bool AtomicFileWriter::Commit()
{
    if (!m_file)
        return false;
    bool ok = std::fflush(m_file) == 0 && !std::ferror(m_file);
    ok = ok && ::fsync(::fileno(m_file)) == 0;
    // fclose runs even after a failed flush so the stream is always released; its failure also
    // counts.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    if (ok)
    {
        if (SaveFaultHook hook = g_faultHook.load())
            hook(m_temp.c_str());
        ok = ::rename(m_temp.c_str(), m_target.c_str()) == 0;
    }
    if (!ok)
    {
        Abandon();
        return false;
    }
    // Clearing the path leaves Abandon, and so the destructor, nothing to unlink.
    m_temp.clear();
    SyncFolder(FolderOf(m_target));
    return true;
}

void AtomicFileWriter::Abandon()
{
    const int error = errno;
    if (m_file)
    {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty())
    {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
    errno = error;
}

bool SaveFileSafely(const std::string& target, std::string_view data, mode_t newFileMode)
{
    AtomicFileWriter writer;
    if (!writer.Open(target, newFileMode))
        return false;
    // On a failed write, the writer's destructor removes the temporary file; empty data still
    // commits an empty file.
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), writer.Stream()) != data.size())
        return false;
    return writer.Commit();
}

void SetSaveFaultHook(SaveFaultHook hook)
{
    g_faultHook.store(hook);
}

void SetOpenFaultHook(OpenFaultHook hook)
{
    g_openFaultHook.store(hook);
}
} // namespace gf
