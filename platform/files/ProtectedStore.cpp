#include "platform/files/ProtectedStore.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace gf
{
namespace
{
const SecretSchema* SettingSchema()
{
    static const SecretSchema schema = {"org.brightmoor.GlowFurnace.Setting",
                                        SECRET_SCHEMA_NONE,
                                        {{"section", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {"entry", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
                                        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &schema;
}

// Names are stored lower-cased, so that the lookup ignores letter case as the profile does.
std::string Attribute(const CString& name)
{
    CString lower = name;
    lower.MakeLower();
    return lower.ToUtf8();
}

class LibsecretBackend : public SecretBackend
{
public:
    bool Store(const CString& section, const CString& entry, const CString& value) override
    {
        const std::string s = Attribute(section), e = Attribute(entry), v = value.ToUtf8();
        const std::string label = "GlowFurnace " + section.ToUtf8() + "/" + entry.ToUtf8();
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(SettingSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       v.c_str(), nullptr, &error, "section", s.c_str(), "entry",
                                                       e.c_str(), nullptr);
        if (error)
            g_error_free(error);
        return ok != FALSE;
    }

    bool Lookup(const CString& section, const CString& entry, CString& value) override
    {
        const std::string s = Attribute(section), e = Attribute(entry);
        GError* error = nullptr;
        gchar* found = secret_password_lookup_sync(SettingSchema(), nullptr, &error, "section", s.c_str(), "entry",
                                                   e.c_str(), nullptr);
        m_answered = error == nullptr;
        if (error)
            g_error_free(error);
        if (!found)
            return false;
        value = CString::FromUtf8(found);
        secret_password_free(found);
        return true;
    }

    bool Clear(const CString& section, const CString& entry) override
    {
        const std::string s = Attribute(section), e = Attribute(entry);
        GError* error = nullptr;
        secret_password_clear_sync(SettingSchema(), nullptr, &error, "section", s.c_str(), "entry", e.c_str(),
                                   nullptr);
        const bool ok = error == nullptr;
        if (error)
            g_error_free(error);
        return ok;
    }

    bool Answered() const override { return m_answered; }

private:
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

class PrivateFileBackend : public SecretBackend
{
public:
    explicit PrivateFileBackend(std::string path) : m_path(std::move(path)) {}

    ProtectedPlace Place() const override { return ProtectedPlace::PrivateFile; }

    bool Store(const CString& section, const CString& entry, const CString& value) override
    {
        Values values;
        if (!Read(values))
            return false;
        values[{Attribute(section), Attribute(entry)}] = value.ToUtf8();
        return Write(values);
    }

    bool Lookup(const CString& section, const CString& entry, CString& value) override
    {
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
        Values values;
        if (!Read(values))
            return false;
        if (values.erase({Attribute(section), Attribute(entry)}) == 0)
            return true;
        return Write(values);
    }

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
        const size_t slash = m_path.rfind('/');
        if (slash != std::string::npos && slash > 0 && !CreateFolders(CString::FromUtf8(m_path.substr(0, slash))))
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

std::unique_ptr<SecretBackend> MakeDesktopSecretBackend()
{
    if (!SecretServiceOnBus())
        return nullptr;
    return std::make_unique<LibsecretBackend>();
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

CString ProtectedStore::GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue, ProtectedPlace lastKept)
{
    std::lock_guard lock(m_mutex);
    const std::u16string key = Key(section, entry);
    auto at = m_values.find(key);
    if (at == m_values.end())
    {
        CString value, earlierValue;
        const bool inFirst = m_backend && m_backend->Lookup(section, entry, value);
        // A first store that could not be asked may hold the newer value: the earlier
        // one's is then taken only when it was set last.
        const bool firstAnswered = !m_backend || m_backend->Answered();
        bool inEarlier = m_earlier && m_earlier->Lookup(section, entry, earlierValue);
        ProtectedPlace place = inFirst ? m_backend->Place() : ProtectedPlace::Session;
        if (inEarlier && ((!inFirst && firstAnswered) || lastKept == m_earlier->Place()))
        {
            // The earlier store's value is the one: it moves into the first store, and
            // stays where it is when the first cannot take it.
            value = earlierValue;
            place = m_earlier->Place();
            if (m_backend->Store(section, entry, earlierValue))
            {
                place = m_backend->Place();
                m_earlier->Clear(section, entry);
            }
        }
        else if (inEarlier && inFirst)
            m_earlier->Clear(section, entry);
        else
            inEarlier = false;
        if (!inFirst && !inEarlier)
        {
            if (!firstAnswered || (m_earlier && !m_earlier->Answered()))
                m_unanswered.insert(key);
            else
                m_unanswered.erase(key);
            return CString(defaultValue);
        }
        m_unanswered.erase(key);
        at = m_values.emplace(key, value).first;
        m_places[key] = place;
    }
    return at->second.IsEmpty() && defaultValue ? CString(defaultValue) : at->second;
}

BOOL ProtectedStore::WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    std::lock_guard lock(m_mutex);
    const std::u16string key = Key(section, entry);
    const CString text(value);
    m_values[key] = text;
    m_places[key] = ProtectedPlace::Session;
    m_unanswered.erase(key);
    if (!m_backend)
        return FALSE;
    if (text.IsEmpty())
    {
        const bool cleared = m_backend->Clear(section, entry);
        const bool clearedEarlier = !m_earlier || m_earlier->Clear(section, entry);
        return cleared && clearedEarlier ? TRUE : FALSE;
    }
    if (!m_backend->Store(section, entry, text))
        return FALSE;
    m_places[key] = m_backend->Place();
    if (m_earlier)
        m_earlier->Clear(section, entry);
    return TRUE;
}

bool ProtectedStore::Reaches(ProtectedPlace place) const
{
    return (m_backend && m_backend->Place() == place) || (m_earlier && m_earlier->Place() == place);
}

ProtectedPlace ProtectedStore::KeptIn(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    const auto at = m_places.find(Key(section, entry));
    return at == m_places.end() ? ProtectedPlace::Session : at->second;
}

bool ProtectedStore::Unanswered(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    return m_unanswered.count(Key(section, entry)) != 0;
}

bool ProtectedStore::Holds(LPCTSTR section, LPCTSTR entry)
{
    std::lock_guard lock(m_mutex);
    const auto at = m_values.find(Key(section, entry));
    return at != m_values.end() && !at->second.IsEmpty();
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
// The settings file's note of the store that keeps a protected value: an entry of its
// own beside where a clear value of earlier versions was, naming the store only.
CString PlaceEntry(LPCTSTR entry)
{
    return CString(entry) + u"Kept";
}

std::optional<ProtectedPlace> NotedPlace(LPCTSTR section, LPCTSTR entry)
{
    const CString noted = GetProfileString(section, PlaceEntry(entry), u"");
    if (noted == u"keyring")
        return ProtectedPlace::Keyring;
    if (noted == u"file")
        return ProtectedPlace::PrivateFile;
    return std::nullopt;
}

// Notes where the value is kept now: a store it outlives the run in, or none.
void NotePlace(ProtectedStore& store, LPCTSTR section, LPCTSTR entry)
{
    if (store.Unanswered(section, entry))
        return; // where it is kept is as noted: the store could not be asked
    const ProtectedPlace place = store.KeptIn(section, entry);
    const CString name = place == ProtectedPlace::Keyring       ? CString(u"keyring")
                         : place == ProtectedPlace::PrivateFile ? CString(u"file")
                                                                : CString();
    if (name.IsEmpty() && !store.IsPersistent())
        return; // a value for this run only moves nothing that is kept elsewhere
    if (GetProfileString(section, PlaceEntry(entry), u"") != name)
        WriteProfileString(section, PlaceEntry(entry), name.IsEmpty() ? nullptr : static_cast<LPCTSTR>(name));
}

// The noted store when this run's store cannot reach it at all.
std::optional<ProtectedPlace> NotReached(ProtectedStore& store, LPCTSTR section, LPCTSTR entry)
{
    const std::optional<ProtectedPlace> noted = NotedPlace(section, entry);
    if (!noted || store.Reaches(*noted) || store.Holds(section, entry))
        return std::nullopt;
    return noted;
}
} // namespace

std::optional<ProtectedPlace> UnreachedProtectedPlace(LPCTSTR section, LPCTSTR entry)
{
    ProtectedStore& store = GetProtectedStore();
    if (const std::optional<ProtectedPlace> unreached = NotReached(store, section, entry))
        return unreached;
    if (store.Unanswered(section, entry))
        return NotedPlace(section, entry);
    return std::nullopt;
}
} // namespace gf

CString GetProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    gf::ProtectedStore& store = gf::GetProtectedStore();
    // A value kept in a store that cannot be reached now (the keyring, with no Secret
    // Service running) is not looked for elsewhere: an older value there is not the
    // user's key. A store that could not be asked last time is asked again.
    if (gf::NotReached(store, section, entry))
        return CString(defaultValue);
    const std::optional<gf::ProtectedPlace> noted = gf::NotedPlace(section, entry);
    // Earlier versions kept the value in the clear in the settings file: the first
    // read moves it into the store and, once the store keeps it beyond the run,
    // removes the clear copy (a store in memory only leaves the copy, or the next
    // start would have lost it).
    const CString clear = GetProfileString(section, entry, u"");
    if (!clear.IsEmpty())
    {
        const CString held = store.GetString(section, entry, u"", noted.value_or(gf::ProtectedPlace::Session));
        const BOOL kept = held.IsEmpty() ? store.WriteString(section, entry, clear) : store.IsPersistent();
        if (kept)
            WriteProfileString(section, entry, nullptr);
    }
    const CString value = store.GetString(section, entry, defaultValue, noted.value_or(gf::ProtectedPlace::Session));
    gf::NotePlace(store, section, entry);
    return value;
}

BOOL WriteProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    gf::ProtectedStore& store = gf::GetProtectedStore();
    const BOOL kept = store.WriteString(section, entry, value);
    gf::NotePlace(store, section, entry);
    // A clear copy left by earlier versions would come back as the value at the next
    // start: the value written now replaces it, and nothing stays in the clear.
    if (!GetProfileString(section, entry, u"").IsEmpty())
        WriteProfileString(section, entry, nullptr);
    return kept;
}
