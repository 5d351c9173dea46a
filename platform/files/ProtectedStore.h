#pragma once
// The protected store: settings that must never be written in the clear (the
// user's pass-key). A value lives in memory for the run and outlives it in the
// user's keyring through libsecret when the desktop offers a Secret Service.
// Without one it is kept in a file of its own beside the settings file that
// only the user may read or write (mode 0600), the desktop's usual place for a
// per-user secret when no keyring runs. It never goes to the settings file.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace gf
{
// Where protected values are kept.
enum class ProtectedPlace
{
    Keyring,     // the desktop's Secret Service
    PrivateFile, // a file only the user may read, beside the settings
    Session      // memory only: gone when the program ends
};

// Where protected values outlive the run.
class SecretBackend
{
public:
    virtual ~SecretBackend() = default;
    virtual ProtectedPlace Place() const { return ProtectedPlace::Keyring; }
    // False when the value could not be stored.
    virtual bool Store(const CString& section, const CString& entry, const CString& value) = 0;
    // False when nothing is stored under the names (or the store cannot be asked).
    virtual bool Lookup(const CString& section, const CString& entry, CString& value) = 0;
    // Forgets the value; true when none is stored afterwards.
    virtual bool Clear(const CString& section, const CString& entry) = 0;
};

// The desktop's Secret Service through libsecret, or null when the session bus
// has no Secret Service running or ready to start.
std::unique_ptr<SecretBackend> MakeDesktopSecretBackend();
// The values in the file at path (a UTF-8 path), written with mode 0600 and
// never through a link; a file of another user is not read.
std::unique_ptr<SecretBackend> MakePrivateFileBackend(const std::string& path);
// The private file beside the settings file.
std::string PrivateFilePath();
// The desktop's Secret Service when there is one, else the private file.
std::unique_ptr<SecretBackend> MakeStandardSecretBackend();

class ProtectedStore
{
public:
    // A null back end keeps the values in memory only.
    explicit ProtectedStore(std::unique_ptr<SecretBackend> backend);
    ProtectedStore(const ProtectedStore&) = delete;
    ProtectedStore& operator=(const ProtectedStore&) = delete;

    // Section and entry names ignore letter case, as the profile's do.
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
    // Keeps the value for the run; TRUE when it is also kept beyond it. An empty
    // value removes a stored one.
    BOOL WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    // Values written here outlive the run.
    bool IsPersistent() const { return m_backend != nullptr; }
    ProtectedPlace Place() const { return m_backend ? m_backend->Place() : ProtectedPlace::Session; }

private:
    static std::u16string Key(LPCTSTR section, LPCTSTR entry);

    std::unique_ptr<SecretBackend> m_backend;
    std::mutex m_mutex;
    std::map<std::u16string, CString> m_values; // looked up or written in this run
};

// The process-wide store, made at first use over the standard back end.
ProtectedStore& GetProtectedStore();
// Replaces the process-wide store by one over backend (null: memory only), for
// tests and for a program that wants no keyring. No reference to the old store
// may be in use.
void ResetProtectedStore(std::unique_ptr<SecretBackend> backend);
} // namespace gf

// The framework-style calls on the process-wide store.
CString GetProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
// Also removes a clear copy of earlier versions from the settings file.
BOOL WriteProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
