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

std::mutex g_storeMutex;
std::unique_ptr<ProtectedStore> g_store;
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

std::unique_ptr<ProtectedStore> MakeStandardProtectedStore()
{
    if (std::unique_ptr<SecretBackend> desktop = MakeDesktopSecretBackend())
        return std::make_unique<ProtectedStore>(std::move(desktop), MakePrivateFileBackend(PrivateFilePath()));
    return std::make_unique<ProtectedStore>(MakePrivateFileBackend(PrivateFilePath()));
}

ProtectedStore::ProtectedStore(std::unique_ptr<SecretBackend> backend, std::unique_ptr<SecretBackend> earlier)
    : m_backend(std::move(backend)), m_earlier(m_backend ? std::move(earlier) : nullptr)
{
}

std::u16string ProtectedStore::Key(LPCTSTR section, LPCTSTR entry)
{
    CString key = CString(section) + u'\n' + CString(entry);
    key.MakeLower();
    return key.str();
}

SecretBackend* ProtectedStore::Backend(ProtectedPlace place) const
{
    if (m_backend && m_backend->Place() == place)
        return m_backend.get();
    if (m_earlier && m_earlier->Place() == place)
        return m_earlier.get();
    return nullptr;
}

CString ProtectedStore::PrivateFile() const
{
    const SecretBackend* file = Backend(ProtectedPlace::PrivateFile);
    return file ? file->FilePath() : CString();
}

void ProtectedStore::PlanRecord(std::optional<ProtectedPlace> kept, const std::set<ProtectedPlace>& refused,
                                ProtectedRecord& record) const
{
    record.kept = kept;
    for (const ProtectedPlace place : {ProtectedPlace::Keyring, ProtectedPlace::PrivateFile})
    {
        if (place == kept)
            record.stale.erase(place);
        // A store that refused the value just now is not asked again: its entry waits.
        else if (refused.count(place))
            record.stale.insert(place);
        else if (!Backend(place) && !kept)
            record.stale.insert(place); // out of reach, and no store named to read instead
    }
}

void ProtectedStore::ClearOthers(LPCTSTR section, LPCTSTR entry, const std::set<ProtectedPlace>& refused,
                                 ProtectedRecord& record)
{
    for (const ProtectedPlace place : {ProtectedPlace::Keyring, ProtectedPlace::PrivateFile})
    {
        if (place == record.kept || refused.count(place))
            continue;
        if (SecretBackend* backend = Backend(place))
        {
            if (backend->Clear(section, entry))
                record.stale.erase(place);
            else
                record.stale.insert(place);
        }
    }
}

bool ProtectedStore::Note(const RecordWriter& note, ProtectedRecord& record, const ProtectedRecord& next)
{
    if (next == record)
        return true;
    if (note && !note(next))
        return false;
    record = next;
    return true;
}

std::set<ProtectedPlace> ProtectedStore::ReadAtStart(const ProtectedRecord& record)
{
    if (record.kept)
        return {*record.kept};
    std::set<ProtectedPlace> read{ProtectedPlace::Keyring, ProtectedPlace::PrivateFile};
    for (const ProtectedPlace place : record.stale)
        read.erase(place);
    return read;
}

std::optional<CString> ProtectedStore::ReadNamed(LPCTSTR section, LPCTSTR entry, ProtectedRecord& record,
                                                 const RecordWriter& note)
{
    const std::u16string key = Key(section, entry);
    SecretBackend* named = Backend(*record.kept);
    CString value;
    const bool found = named && named->Lookup(section, entry, value);
    if (!found && (!named || !named->Answered()))
    {
        // No other store's value stands in for the one kept there, and nothing moves
        // until that store answers.
        m_unreached[key] = *record.kept;
        return std::nullopt;
    }
    // The named store answered: every other store's entry is older than its value.
    std::optional<ProtectedPlace> kept = found ? record.kept : std::nullopt;
    std::set<ProtectedPlace> refused;
    if (found && named == m_earlier.get())
    {
        // Kept while the first store could not take it: it moves there now if it can.
        if (m_backend->Store(section, entry, value))
            kept = m_backend->Place();
        else
            refused.insert(m_backend->Place());
    }
    ProtectedRecord next = record;
    PlanRecord(kept, refused, next);
    // Where the record cannot be written, the copy it names stays the one read.
    if (Note(note, record, next))
    {
        ClearOthers(section, entry, refused, next);
        Note(note, record, next); // unwritten, an entry left is cleared at a later read
    }
    if (!found)
        return std::nullopt;
    m_values[key] = value;
    m_places[key] = *record.kept;
    return value;
}

std::optional<CString> ProtectedStore::ReadUnnamed(LPCTSTR section, LPCTSTR entry, ProtectedRecord& record,
                                                   const RecordWriter& note)
{
    const std::u16string key = Key(section, entry);
    // Stale entries are older than any value, and the record says so already: they are
    // cleared now where that can be done, and never read.
    ProtectedRecord next = record;
    for (const ProtectedPlace place : record.stale)
        if (SecretBackend* backend = Backend(place); backend && backend->Clear(section, entry))
            next.stale.erase(place);
    const auto readable = [&](SecretBackend* backend)
    { return backend && !record.stale.count(backend->Place()) ? backend : nullptr; };
    SecretBackend* first = readable(m_backend.get());
    SecretBackend* earlier = readable(m_earlier.get());
    CString value, earlierValue;
    const bool inFirst = first && first->Lookup(section, entry, value);
    const bool firstAnswered = !first || first->Answered();
    const bool inEarlier = earlier && earlier->Lookup(section, entry, earlierValue);
    if (!inFirst && !(inEarlier && firstAnswered))
    {
        // A store that could not be asked may hold the value: the value is not taken
        // for gone, nor looked for elsewhere.
        if (!firstAnswered)
            m_unreached[key] = first->Place();
        else if (earlier && !earlier->Answered())
            m_unreached[key] = earlier->Place();
        Note(note, record, next);
        return std::nullopt;
    }
    std::optional<ProtectedPlace> kept;
    std::set<ProtectedPlace> refused;
    if (inFirst)
        kept = first->Place();
    else
    {
        // Only the earlier store holds it: it moves into the first, and stays where it
        // is when the first cannot take it.
        value = earlierValue;
        kept = earlier->Place();
        if (m_backend->Store(section, entry, value))
            kept = m_backend->Place();
        else
            refused.insert(m_backend->Place());
    }
    PlanRecord(kept, refused, next);
    // The other store's entry, where there is one, is older (or the same): cleared once
    // the record names the store that keeps the value.
    if (Note(note, record, next) && inEarlier && kept != earlier->Place())
    {
        if (earlier->Clear(section, entry))
            next.stale.erase(earlier->Place());
        else
            next.stale.insert(earlier->Place());
        Note(note, record, next);
    }
    // Unwritten, no record names a store, and a later start finds the value where it is.
    m_values[key] = value;
    m_places[key] = *kept;
    return value;
}

CString ProtectedStore::GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue, ProtectedRecord& record,
                                  const RecordWriter& note)
{
    std::lock_guard lock(m_mutex);
    const std::u16string key = Key(section, entry);
    // The stores are asked once a run: a read that found no value, or no store to ask,
    // gives the same at every later read (a keyring left locked prompts once).
    if (m_read.insert(key).second)
    {
        if (record.kept)
            ReadNamed(section, entry, record, note);
        else
            ReadUnnamed(section, entry, record, note);
    }
    const auto at = m_values.find(key);
    if (at == m_values.end())
        return CString(defaultValue);
    return at->second.IsEmpty() && defaultValue ? CString(defaultValue) : at->second;
}

CString ProtectedStore::GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    ProtectedRecord record;
    return GetString(section, entry, defaultValue, record);
}

ProtectedPlace ProtectedStore::WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value, ProtectedRecord& record,
                                           const RecordWriter& note)
{
    std::lock_guard lock(m_mutex);
    const std::u16string key = Key(section, entry);
    const CString text(value);
    m_read.insert(key);
    m_unreached.erase(key);
    m_unnoted.erase(key);
    m_outlives.erase(key);
    m_values[key] = text;
    // The new copy first.
    SecretBackend* target = nullptr;
    std::set<ProtectedPlace> refused;
    if (!text.IsEmpty())
        for (SecretBackend* backend : {m_backend.get(), m_earlier.get()})
        {
            if (!backend)
                continue;
            if (backend->Store(section, entry, text))
            {
                target = backend;
                break;
            }
            refused.insert(backend->Place());
        }
    const std::optional<ProtectedPlace> kept = target ? std::optional(target->Place()) : std::nullopt;
    ProtectedRecord next = record;
    PlanRecord(kept, refused, next);
    bool outlives = false;
    if (Note(note, record, next))
    {
        // Then the older copies.
        ClearOthers(section, entry, refused, next);
        Note(note, record, next); // unwritten, an entry left is cleared at a later read
        outlives = text.IsEmpty() ? m_backend != nullptr : target != nullptr;
    }
    else
    {
        // The record as written leads a later start to the copies the value replaces:
        // they are cleared, so that none of them is read instead of it. The value lasts
        // for the run, unless that record leads to its new copy.
        const std::set<ProtectedPlace> read = ReadAtStart(record);
        bool olderLeft = false;
        for (const ProtectedPlace place : read)
            if (place != kept)
            {
                SecretBackend* backend = Backend(place);
                olderLeft = olderLeft || !backend || !backend->Clear(section, entry);
            }
        m_unnoted[key] = olderLeft;
        outlives = !olderLeft && (text.IsEmpty() ? m_backend != nullptr : kept && read.count(*kept));
    }
    if (outlives)
        m_outlives.insert(key);
    m_places[key] = outlives && kept ? *kept : ProtectedPlace::Session;
    return m_places[key];
}

BOOL ProtectedStore::WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    ProtectedRecord record;
    WriteString(section, entry, value, record);
    return Outlives(section, entry) ? TRUE : FALSE;
}

void ProtectedStore::ClearStale(LPCTSTR section, LPCTSTR entry, ProtectedRecord& record, const RecordWriter& note)
{
    std::lock_guard lock(m_mutex);
    ProtectedRecord next = record;
    for (const ProtectedPlace place : record.stale)
        if (SecretBackend* backend = Backend(place); backend && backend->Clear(section, entry))
            next.stale.erase(place);
    Note(note, record, next);
}

bool ProtectedStore::Outlives(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    return m_outlives.count(Key(section, entry)) != 0;
}

ProtectedPlace ProtectedStore::KeptIn(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    const auto at = m_places.find(Key(section, entry));
    return at == m_places.end() ? ProtectedPlace::Session : at->second;
}

bool ProtectedStore::Holds(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    const auto at = m_values.find(Key(section, entry));
    return at != m_values.end() && !at->second.IsEmpty();
}

bool ProtectedStore::Known(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    return m_read.count(Key(section, entry)) != 0;
}

std::optional<ProtectedPlace> ProtectedStore::Unreached(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    const auto at = m_unreached.find(Key(section, entry));
    return at == m_unreached.end() ? std::nullopt : std::optional(at->second);
}

std::optional<bool> ProtectedStore::Unnoted(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    const auto at = m_unnoted.find(Key(section, entry));
    return at == m_unnoted.end() ? std::nullopt : std::optional(at->second);
}

ProtectedStore& GetProtectedStore()
{
    std::lock_guard lock(g_storeMutex);
    if (!g_store)
        g_store = MakeStandardProtectedStore();
    return *g_store;
}

void ResetProtectedStore(std::unique_ptr<SecretBackend> backend, std::unique_ptr<SecretBackend> earlier)
{
    std::lock_guard lock(g_storeMutex);
    g_store = std::make_unique<ProtectedStore>(std::move(backend), std::move(earlier));
}

namespace
{
// The settings file's record of a protected value, beside where a clear value of
// earlier versions was: the store that keeps it ("keyring" or "file"), and the stores
// whose older entries are still to be cleared. Names of stores only, never the value.
CString KeptEntry(LPCTSTR entry)
{
    return CString(entry) + u"Kept";
}

CString StaleEntry(LPCTSTR entry)
{
    return CString(entry) + u"Stale";
}

CString PlaceName(ProtectedPlace place)
{
    return place == ProtectedPlace::Keyring ? CString(u"keyring") : CString(u"file");
}

std::optional<ProtectedPlace> PlaceNamed(const CString& name)
{
    if (name == u"keyring")
        return ProtectedPlace::Keyring;
    if (name == u"file")
        return ProtectedPlace::PrivateFile;
    return std::nullopt;
}

ProtectedRecord LoadRecord(LPCTSTR section, LPCTSTR entry)
{
    ProtectedRecord record;
    record.kept = PlaceNamed(GetProfileString(section, KeptEntry(entry), u""));
    const CString stale = GetProfileString(section, StaleEntry(entry), u"");
    for (int start = 0; start < stale.GetLength();)
    {
        int end = stale.Find(u' ', start);
        if (end < 0)
            end = stale.GetLength();
        if (const std::optional<ProtectedPlace> place = PlaceNamed(stale.Mid(start, end - start)))
            record.stale.insert(*place);
        start = end + 1;
    }
    return record;
}

// Writes the record, both entries with one write of the settings file. With clearCopy, the
// clear copy of earlier versions goes in that same write: a record that leaves the copy
// older never stands on disk beside it, nor is that copy removed while the record on disk
// says nothing that makes it older (a later start would take it for the value).
bool SaveRecord(LPCTSTR section, LPCTSTR entry, const ProtectedRecord& record, bool clearCopy)
{
    CString names;
    for (const ProtectedPlace place : record.stale)
        names += (names.IsEmpty() ? CString() : CString(u" ")) + PlaceName(place);
    std::vector<std::pair<CString, std::optional<CString>>> entries{
        {KeptEntry(entry), record.kept ? std::optional(PlaceName(*record.kept)) : std::nullopt},
        {StaleEntry(entry), names.IsEmpty() ? std::nullopt : std::optional(names)}};
    if (clearCopy)
        entries.emplace_back(CString(entry), std::nullopt);
    return GetProfileStore().WriteStrings(section, entries) != FALSE;
}

// The writer of the record. copyOlder: the clear copy of earlier versions is older than the
// value (a new value is written, or the record read named a store); otherwise it is older
// once the record names the store that keeps the value (it was moved there).
RecordWriter RecordWriterFor(LPCTSTR section, LPCTSTR entry, bool copyOlder)
{
    return [section = CString(section), entry = CString(entry), copyOlder](const ProtectedRecord& record)
    { return SaveRecord(section, entry, record, copyOlder || record.kept.has_value()); };
}

// Removes the clear copy of earlier versions; true when none is left. Where the settings
// file cannot be written the copy stays as it was, in memory too.
bool RemoveClearCopy(LPCTSTR section, LPCTSTR entry)
{
    if (GetProfileString(section, entry, u"").IsEmpty())
        return true;
    return GetProfileStore().WriteStrings(section, {{CString(entry), std::nullopt}}) != FALSE;
}
} // namespace

std::optional<ProtectedPlace> UnreachedProtectedPlace(LPCTSTR section, LPCTSTR entry)
{
    ProtectedStore& store = GetProtectedStore();
    // Whether the store answers is known only once it was asked.
    if (!store.Known(section, entry))
        GetProfileProtectedString(section, entry, u"");
    return store.Unreached(section, entry);
}

void ClearStaleProtectedEntries(LPCTSTR section, LPCTSTR entry)
{
    ProtectedRecord record = LoadRecord(section, entry);
    if (!record.stale.empty())
        GetProtectedStore().ClearStale(section, entry, record,
                                       RecordWriterFor(section, entry, record.kept.has_value()));
}
} // namespace gf

CString GetProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    gf::ProtectedStore& store = gf::GetProtectedStore();
    gf::ProtectedRecord record = gf::LoadRecord(section, entry);
    // Earlier versions kept the value in the clear in the settings file. Beside a record
    // that names a store, or a value kept in a store, that copy is older: it is removed,
    // never read. Where the first read of a run finds neither it is the value: it moves
    // into the store, and the record that then names the store takes the copy out (a store
    // in memory only leaves it, or the next start would have lost it).
    const bool copyOlder = record.kept.has_value();
    const bool firstRead = !store.Known(section, entry);
    const gf::RecordWriter note = gf::RecordWriterFor(section, entry, copyOlder);
    CString value = store.GetString(section, entry, u"", record, note);
    // A value kept in a store that cannot be reached now is not looked for elsewhere,
    // and nothing is moved or rewritten until that store answers.
    if (store.Unreached(section, entry))
        return CString(defaultValue);
    if (!GetProfileString(section, entry, u"").IsEmpty())
    {
        if (copyOlder || store.KeptIn(section, entry) != gf::ProtectedPlace::Session)
            gf::RemoveClearCopy(section, entry);
        else if (value.IsEmpty() && firstRead)
        {
            value = GetProfileString(section, entry, u"");
            store.WriteString(section, entry, value, record, note);
            if (store.Outlives(section, entry))
                gf::RemoveClearCopy(section, entry);
        }
    }
    return value.IsEmpty() && defaultValue ? CString(defaultValue) : value;
}

BOOL WriteProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    gf::ProtectedStore& store = gf::GetProtectedStore();
    gf::ProtectedRecord record = gf::LoadRecord(section, entry);
    // A clear copy left by earlier versions would come back as the value at the next
    // start: the value written now replaces it, and nothing stays in the clear. Where the
    // record changes the copy goes with it; otherwise it goes after.
    store.WriteString(section, entry, value, record, gf::RecordWriterFor(section, entry, true));
    const bool copyLeft = !gf::RemoveClearCopy(section, entry);
    if (!store.Outlives(section, entry))
        return FALSE;
    // A copy left is read at a later start where no store keeps a value (an empty one was
    // written) and the record on disk names none.
    const bool keptInAStore = store.KeptIn(section, entry) != gf::ProtectedPlace::Session;
    return copyLeft && !keptInAStore && !record.kept ? FALSE : TRUE;
}
