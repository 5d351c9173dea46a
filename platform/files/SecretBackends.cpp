// The stores that keep a secret for the current user: the desktop's keyring through
// libsecret, and the private file beside the settings that stands in where no keyring
// answers.
#include "platform/files/ProtectedStore.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/base/Time.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gf
{
namespace
{
// The settings' schema: entries named by section and entry. With
// SECRET_SCHEMA_DONT_MATCH_NAME a search does not name it (gnome-keyring leaves a locked
// item out of a search that names its schema).
SecretSchema SettingSchemaWith(SecretSchemaFlags flags)
{
    return {"org.brightmoor.GlowFurnace.Setting",
            flags,
            {{"section", SECRET_SCHEMA_ATTRIBUTE_STRING},
             {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING},
             {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
            0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}

const SecretSchema* SettingSchema()
{
    static const SecretSchema schema = SettingSchemaWith(SECRET_SCHEMA_NONE);
    return &schema;
}

const SecretSchema* UnnamedSettingSchema()
{
    static const SecretSchema schema = SettingSchemaWith(SECRET_SCHEMA_DONT_MATCH_NAME);
    return &schema;
}

// Names are stored lower-cased, so that the lookup ignores letter case as the profile does.
std::string Attribute(const CString& name)
{
    CString lower = name;
    lower.MakeLower();
    return lower.ToUtf8();
}

class LibsecretService : public SecretService
{
public:
    bool Store(const std::string& section, const std::string& entry, const std::string& label,
               const std::string& value) override
    {
        GError* error = nullptr;
        const gboolean ok =
            secret_password_store_sync(SettingSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                       nullptr, &error, "section", section.c_str(), "entry", entry.c_str(), nullptr);
        if (error)
            g_error_free(error);
        return ok != FALSE;
    }

    std::optional<std::string> Lookup(const std::string& section, const std::string& entry, bool& failed) override
    {
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(SettingSchema(), nullptr, &error, "section", section.c_str(),
                                                   "entry", entry.c_str(), nullptr);
        failed = error != nullptr;
        if (error)
            g_error_free(error);
        if (!found)
            return std::nullopt;
        std::string value = found;
        secret_password_free(found);
        return value;
    }

    bool Clear(const std::string& section, const std::string& entry) override
    {
        GError* error = nullptr;
        secret_password_clear_sync(SettingSchema(), nullptr, &error, "section", section.c_str(), "entry",
                                   entry.c_str(), nullptr);
        const bool ok = error == nullptr;
        if (error)
            g_error_free(error);
        return ok;
    }

    std::optional<std::vector<bool>> Search(const std::string& section, const std::string& entry,
                                            bool bySchema) override
    {
        const SecretSchema* schema = bySchema ? SettingSchema() : UnnamedSettingSchema();
        GHashTable* attributes =
            secret_attributes_build(schema, "section", section.c_str(), "entry", entry.c_str(), nullptr);
        if (!attributes)
            return std::nullopt;
        GError* error = nullptr;
        GList* items = secret_service_search_sync(nullptr, schema, attributes, SECRET_SEARCH_ALL, nullptr, &error);
        std::optional<std::vector<bool>> found;
        if (!error)
        {
            found.emplace();
            for (GList* item = items; item; item = item->next)
            {
                SecretItem* it = SECRET_ITEM(item->data);
                const bool locked = secret_item_get_locked(it) != FALSE;
                // Another program's unlocked item under the same names is not ours; a
                // locked one may not show its schema.
                const gchar* name = secret_item_get_schema_name(it);
                if (locked || !name || std::strcmp(name, SettingSchema()->name) == 0)
                    found->push_back(locked);
            }
        }
        g_list_free_full(items, g_object_unref);
        g_hash_table_unref(attributes);
        if (error)
            g_error_free(error);
        return found;
    }
};

class KeyringBackend : public SecretBackend
{
public:
    explicit KeyringBackend(std::unique_ptr<SecretService> service) : m_service(std::move(service)) {}

    bool Store(const CString& section, const CString& entry, const CString& value) override
    {
        const std::string label = "GlowFurnace " + section.ToUtf8() + "/" + entry.ToUtf8();
        return m_service->Store(Attribute(section), Attribute(entry), label, value.ToUtf8());
    }

    bool Lookup(const CString& section, const CString& entry, CString& value) override
    {
        const std::string s = Attribute(section), e = Attribute(entry);
        bool failed = false;
        const std::optional<std::string> found = m_service->Lookup(s, e, failed);
        m_answered = !failed;
        // Nothing found without an error is no answer either while an entry under the
        // names is left locked: a keyring left locked, or an unlock the user declined.
        if (!found && m_answered)
            m_answered = !EntryLeft(s, e, true);
        if (!found)
            return false;
        value = CString::FromUtf8(*found);
        return true;
    }

    bool Clear(const CString& section, const CString& entry) override
    {
        const std::string s = Attribute(section), e = Attribute(entry);
        // A locked entry is passed over without an error: cleared means none is left.
        return m_service->Clear(s, e) && !EntryLeft(s, e, false);
    }

    bool Answered() const override { return m_answered; }

private:
    // Whether the keyring holds an entry under the names (only a locked one, when
    // lockedOnly), or cannot say; asked without unlocking anything, so no one is
    // prompted, and without the schema's name, so that a locked entry is listed.
    bool EntryLeft(const std::string& section, const std::string& entry, bool lockedOnly)
    {
        const std::optional<std::vector<bool>> items = m_service->Search(section, entry, false);
        if (!items)
            return true;
        for (const bool locked : *items)
            if (locked || !lockedOnly)
                return true;
        return false;
    }

    std::unique_ptr<SecretService> m_service;
    bool m_answered = true;
};

constexpr const char* kPrivateFileName = "protected.keys";
constexpr const char* kPrivateFileHeader = "# GlowFurnace settings kept for this user only. Keep this file to yourself.\n";
constexpr off_t kPrivateFileLimit = 1 << 20;

// One value a line: section, entry and value separated by tabs, each with its
// backslashes, tabs and line ends escaped.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Unescape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\\' || i + 1 == text.size())
        {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// How long a change of the private file waits for another program's lock, and in what
// steps: the change is made on the window's thread, which must not hang on it.
constexpr uint32_t kLockWaitMs = 1000;
constexpr uint32_t kLockStepMs = 10;
std::atomic<PrivateFileLockWaitHook> g_lockWaitHook{nullptr};

// An advisory lock on the file at path (made empty with mode 0600 when missing), held
// for the object's life. A lock file that is not a plain file of this user (a link, a
// pipe, another's file) is not used, and a lock another program holds past a short wait
// is not had: Held() is false then.
class FileLock
{
public:
    explicit FileLock(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0)
            return;
        struct stat st
        {
        };
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
        {
            ::close(fd);
            return;
        }
        for (uint32_t waited = 0;;)
        {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            {
                m_fd = fd;
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK || waited >= kLockWaitMs)
                break;
            if (PrivateFileLockWaitHook hook = g_lockWaitHook.load())
                hook(path.c_str());
            ::Sleep(kLockStepMs);
            waited += kLockStepMs;
        }
        ::close(fd);
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // lets the lock go
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

class PrivateFileBackend : public SecretBackend
{
public:
    explicit PrivateFileBackend(std::string path) : m_path(std::move(path)) {}

    ProtectedPlace Place() const override { return ProtectedPlace::PrivateFile; }

    bool Store(const CString& section, const CString& entry, const CString& value) override
    {
        if (!MakeFolder())
            return false;
        const FileLock lock(LockPath());
        Values values;
        if (!lock.Held() || !Read(values))
            return false;
        values[{Attribute(section), Attribute(entry)}] = value.ToUtf8();
        return Write(values);
    }

    bool Lookup(const CString& section, const CString& entry, CString& value) override
    {
        // The file is replaced whole, never changed in place: it reads without the lock.
        Values values;
        m_answered = Read(values);
        if (!m_answered)
            return false;
        const auto at = values.find({Attribute(section), Attribute(entry)});
        if (at == values.end())
            return false;
        value = CString::FromUtf8(at->second);
        return true;
    }

    bool Clear(const CString& section, const CString& entry) override
    {
        // No file: nothing to clear, and no lock file is made for it.
        struct stat st
        {
        };
        if (::lstat(m_path.c_str(), &st) != 0 && errno == ENOENT)
            return true;
        const FileLock lock(LockPath());
        Values values;
        if (!lock.Held() || !Read(values))
            return false;
        if (values.erase({Attribute(section), Attribute(entry)}) == 0)
            return true;
        return Write(values);
    }

    CString FilePath() const override { return CString::FromUtf8(m_path); }

    bool Answered() const override { return m_answered; }

private:
    using Values = std::map<std::pair<std::string, std::string>, std::string>;

    // No file gives no values. False when the file there may not be used: not a
    // plain file of this user (a link is not followed), unreadable or too large.
    bool Read(Values& values) const
    {
        values.clear();
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT;
        struct stat st
        {
        };
        bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                  st.st_size <= kPrivateFileLimit;
        // A file that others could read is closed to them before anything is read from it.
        if (ok && (st.st_mode & 077) != 0)
            ok = ::fchmod(fd, 0600) == 0;
        std::string bytes;
        while (ok)
        {
            char buffer[4096];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || bytes.size() + static_cast<size_t>(n) > static_cast<size_t>(kPrivateFileLimit))
                ok = false;
            else if (n == 0)
                break;
            else
                bytes.append(buffer, static_cast<size_t>(n));
        }
        ::close(fd);
        if (!ok)
            return false;
        size_t start = 0;
        while (start < bytes.size())
        {
            size_t end = bytes.find('\n', start);
            if (end == std::string::npos)
                end = bytes.size();
            const std::string line = bytes.substr(start, end - start);
            start = end + 1;
            const size_t tab1 = line.find('\t');
            const size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
            if (line.empty() || line[0] == '#' || tab2 == std::string::npos)
                continue;
            values[{Unescape(line.substr(0, tab1)), Unescape(line.substr(tab1 + 1, tab2 - tab1 - 1))}] =
                Unescape(line.substr(tab2 + 1));
        }
        return true;
    }

    // The whole file anew, made with mode 0600 beside the old one and put in its
    // place at once; no values remove it.
    bool Write(const Values& values) const
    {
        if (values.empty())
            return ::unlink(m_path.c_str()) == 0 || errno == ENOENT;
        struct stat st
        {
        };
        if (::lstat(m_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
            return false;
        std::string text = kPrivateFileHeader;
        for (const auto& [names, value] : values)
            text += Escape(names.first) + '\t' + Escape(names.second) + '\t' + Escape(value) + '\n';
        AtomicFileWriter writer;
        if (!writer.Open(m_path, 0600) || ::fchmod(::fileno(writer.Stream()), 0600) != 0)
            return false;
        if (std::fwrite(text.data(), 1, text.size(), writer.Stream()) != text.size())
            return false;
        return writer.Commit();
    }

    std::string LockPath() const { return m_path + ".lock"; }

    bool MakeFolder() const
    {
        const size_t slash = m_path.rfind('/');
        return slash == std::string::npos || slash == 0 ||
               CreateFolders(CString::FromUtf8(m_path.substr(0, slash)));
    }

    std::string m_path;
    bool m_answered = true;
};

// Whether the session bus names the Secret Service as running or as one it can start.
// Asked with short time-outs, so that a desktop without one costs no waiting.
bool SecretServiceOnBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address || !*address)
    {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime)
            return false;
        const std::string socket = std::string(runtime) + "/bus";
        if (!g_file_test(socket.c_str(), G_FILE_TEST_EXISTS))
            return false;
    }
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus)
    {
        if (error)
            g_error_free(error);
        return false;
    }
    bool found = false;
    if (GVariant* owner = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 1000,
            nullptr, nullptr))
    {
        gboolean has = FALSE;
        g_variant_get(owner, "(b)", &has);
        found = has != FALSE;
        g_variant_unref(owner);
    }
    if (!found)
    {
        if (GVariant* names = g_dbus_connection_call_sync(
                bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 1000, nullptr,
                nullptr))
        {
            GVariantIter* iter = nullptr;
            g_variant_get(names, "(as)", &iter);
            const gchar* name = nullptr;
            while (!found && g_variant_iter_next(iter, "&s", &name))
                found = std::strcmp(name, "org.freedesktop.secrets") == 0;
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
    }
    g_object_unref(bus);
    return found;
}
} // namespace


std::unique_ptr<SecretBackend> MakeKeyringBackend(std::unique_ptr<SecretService> service)
{
    return std::make_unique<KeyringBackend>(std::move(service));
}

std::unique_ptr<SecretBackend> MakeDesktopSecretBackend()
{
    if (!SecretServiceOnBus())
        return nullptr;
    return MakeKeyringBackend(std::make_unique<LibsecretService>());
}

void SetPrivateFileLockWaitHook(PrivateFileLockWaitHook hook)
{
    g_lockWaitHook.store(hook);
}

std::unique_ptr<SecretBackend> MakePrivateFileBackend(const std::string& path)
{
    return std::make_unique<PrivateFileBackend>(path);
}

std::string PrivateFilePath()
{
    return PathJoin(GetSettingsFolder(), CString::FromUtf8(kPrivateFileName)).ToUtf8();
}

std::unique_ptr<SecretBackend> MakeStandardSecretBackend()
{
    if (std::unique_ptr<SecretBackend> desktop = MakeDesktopSecretBackend())
        return desktop;
    return MakePrivateFileBackend(PrivateFilePath());
}
} // namespace gf
