#include "platform/files/ProtectedStore.h"
#include "platform/files/Profile.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>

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

ProtectedStore::ProtectedStore(std::unique_ptr<SecretBackend> backend) : m_backend(std::move(backend)) {}

std::u16string ProtectedStore::Key(LPCTSTR section, LPCTSTR entry)
{
    CString key = CString(section) + u'\n' + CString(entry);
    key.MakeLower();
    return key.str();
}

CString ProtectedStore::GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    std::lock_guard lock(m_mutex);
    const std::u16string key = Key(section, entry);
    auto at = m_values.find(key);
    if (at == m_values.end())
    {
        CString value;
        if (!m_backend || !m_backend->Lookup(section, entry, value))
            return CString(defaultValue);
        at = m_values.emplace(key, value).first;
    }
    return at->second.IsEmpty() && defaultValue ? CString(defaultValue) : at->second;
}

BOOL ProtectedStore::WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    std::lock_guard lock(m_mutex);
    const CString text(value);
    m_values[Key(section, entry)] = text;
    if (!m_backend)
        return FALSE;
    return (text.IsEmpty() ? m_backend->Clear(section, entry) : m_backend->Store(section, entry, text)) ? TRUE
                                                                                                          : FALSE;
}

ProtectedStore& GetProtectedStore()
{
    std::lock_guard lock(g_storeMutex);
    if (!g_store)
        g_store = std::make_unique<ProtectedStore>(MakeDesktopSecretBackend());
    return *g_store;
}

void ResetProtectedStore(std::unique_ptr<SecretBackend> backend)
{
    std::lock_guard lock(g_storeMutex);
    g_store = std::make_unique<ProtectedStore>(std::move(backend));
}
} // namespace gf

CString GetProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    gf::ProtectedStore& store = gf::GetProtectedStore();
    // Earlier versions kept the value in the clear in the settings file: the first
    // read moves it into the store and, once the store keeps it beyond the run,
    // removes the clear copy (without a keyring the copy stays, or the next start
    // would have lost it).
    const CString clear = GetProfileString(section, entry, u"");
    if (!clear.IsEmpty())
    {
        const CString held = store.GetString(section, entry, u"");
        const BOOL kept = held.IsEmpty() ? store.WriteString(section, entry, clear) : store.IsPersistent();
        if (kept)
            WriteProfileString(section, entry, nullptr);
    }
    return store.GetString(section, entry, defaultValue);
}

BOOL WriteProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    const BOOL kept = gf::GetProtectedStore().WriteString(section, entry, value);
    // A clear copy left by earlier versions would come back as the value at the next
    // start: the value written now replaces it, and nothing stays in the clear.
    if (!GetProfileString(section, entry, u"").IsEmpty())
        WriteProfileString(section, entry, nullptr);
    return kept;
}
