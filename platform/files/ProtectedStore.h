#pragma once
// The protected store: settings that must never be written in the clear (the
// user's pass-key). A value lives in memory for the run and outlives it in the
// user's keyring through libsecret when the desktop offers a Secret Service.
// Without one it is kept in a file of its own beside the settings file that
// only the user may read or write (mode 0600), the desktop's usual place for a
// per-user secret when no keyring runs; a value kept there moves into the keyring
// at the first start that has one. It never goes to the settings file, which only
// notes which of the two stores holds it.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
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
    // False when the last Lookup found nothing because the store could not be asked
    // (a keyring left locked, a file that may not be read), not because it holds nothing.
    virtual bool Answered() const { return true; }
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
    // A null back end keeps the values in memory only. earlier: the store values were
    // kept in while the first could not be reached (the private file, when the first is
    // the desktop's keyring); a value found there moves into the first at once.
    explicit ProtectedStore(std::unique_ptr<SecretBackend> backend, std::unique_ptr<SecretBackend> earlier = nullptr);
    ProtectedStore(const ProtectedStore&) = delete;
    ProtectedStore& operator=(const ProtectedStore&) = delete;

    // Section and entry names ignore letter case, as the profile's do. The first read
    // of a run asks the back ends: a value only the earlier store holds is moved into the
    // first one and removed from the earlier; where both hold one, the first's is kept
    // and the earlier's removed, unless lastKept names the earlier store's place (the
    // value was set there last, while the first could not be reached): then the earlier's
    // replaces the first's.
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr,
                      ProtectedPlace lastKept = ProtectedPlace::Session);
    // Keeps the value for the run; TRUE when it is also kept beyond it. A value goes to
    // the first back end and is removed from the earlier one; an empty value removes a
    // stored one from both.
    BOOL WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    // Values written here outlive the run.
    bool IsPersistent() const { return m_backend != nullptr; }
    ProtectedPlace Place() const { return m_backend ? m_backend->Place() : ProtectedPlace::Session; }
    // Whether a value kept in place can be read through this store.
    bool Reaches(ProtectedPlace place) const;
    // Where the value read or written in this run is kept beyond it: Session when
    // nowhere (none, or not read yet).
    ProtectedPlace KeptIn(LPCTSTR section, LPCTSTR entry);
    // Whether a value was read or written in this run that is not empty.
    bool Holds(LPCTSTR section, LPCTSTR entry);
    // Whether the last read found nothing because a back end could not be asked.
    bool Unanswered(LPCTSTR section, LPCTSTR entry);

private:
    static std::u16string Key(LPCTSTR section, LPCTSTR entry);

    std::unique_ptr<SecretBackend> m_backend;
    std::unique_ptr<SecretBackend> m_earlier;
    std::mutex m_mutex;
    std::map<std::u16string, CString> m_values;        // looked up or written in this run
    std::map<std::u16string, ProtectedPlace> m_places; // where those are kept
    std::set<std::u16string> m_unanswered;             // read in vain: a back end could not be asked
};

// The store the program uses: over the standard back end and, when that is the
// desktop's keyring, the private file as the earlier store.
std::unique_ptr<ProtectedStore> MakeStandardProtectedStore();
// The process-wide store, made at first use as the standard one.
ProtectedStore& GetProtectedStore();
// Replaces the process-wide store by one over backend (null: memory only) and the
// earlier store, for tests and for a program that wants no keyring. No reference to
// the old store may be in use.
void ResetProtectedStore(std::unique_ptr<SecretBackend> backend, std::unique_ptr<SecretBackend> earlier = nullptr);

// The settings file names the store a protected value was kept in (never the value).
// This gives that store when the process-wide store cannot reach it now and holds no
// value of its own, as when the value is in the desktop's keyring and no Secret
// Service runs, or the keyring could not be asked (left locked): the value then reads
// as empty, though one is kept.
std::optional<ProtectedPlace> UnreachedProtectedPlace(LPCTSTR section, LPCTSTR entry);
} // namespace gf

// The framework-style calls on the process-wide store.
CString GetProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
// Also removes a clear copy of earlier versions from the settings file. Both keep the
// settings file's note of the store that holds the value.
BOOL WriteProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
