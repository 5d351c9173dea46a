#pragma once
// The protected store: settings that must never be written in the clear (the
// user's pass-key). A value lives in memory for the run and outlives it in the
// user's keyring through libsecret when the desktop offers a Secret Service.
// Without one it is kept in a file of its own beside the settings file that
// only the user may read or write (mode 0600), the desktop's usual place for a
// per-user secret when no keyring runs, and the place of a value the keyring
// refuses; a value kept there moves into the keyring at the first start that has
// one and takes it. It never goes to the settings file, which only notes which of
// the two stores holds it and which older entries are still to be cleared.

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
    // The file the values are kept in, for the user to find; empty for other stores.
    virtual CString FilePath() const { return CString(); }
};

// The desktop's Secret Service through libsecret, or null when the session bus
// has no Secret Service running or ready to start.
std::unique_ptr<SecretBackend> MakeDesktopSecretBackend();
// The values in the file at path (a UTF-8 path), written whole with mode 0600 and
// never through a link; a file of another user is not read. Each change reads,
// changes and writes the file under an advisory lock on a file beside it (the path
// with ".lock" added), so that two programs changing it at once keep each other's values.
std::unique_ptr<SecretBackend> MakePrivateFileBackend(const std::string& path);
// The private file beside the settings file.
std::string PrivateFilePath();
// The desktop's Secret Service when there is one, else the private file.
std::unique_ptr<SecretBackend> MakeStandardSecretBackend();

// What the settings file records of a protected value, never the value itself: the
// store that keeps it, and the stores whose entries are older than it and still to be
// cleared (a clear that failed, or a store out of reach when the value was set).
struct ProtectedRecord
{
    std::optional<ProtectedPlace> kept; // Keyring or PrivateFile; none: kept in neither
    std::set<ProtectedPlace> stale;     // never read; cleared once they answer

    bool operator==(const ProtectedRecord&) const = default;
};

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
    // of a run asks the back ends, following the record and bringing it up to date:
    // - a record naming a store reads that store alone. When it is out of reach, or
    //   cannot be asked, the value reads as the default and nothing is moved, rewritten
    //   or cleared (Unreached names the store). When it answers, the other store's entry
    //   is older and is cleared, and a value in the earlier store moves into the first.
    // - without a store named (a value of earlier versions), a value only the earlier
    //   store holds moves into the first; where both hold one, the first's is kept.
    // Stale stores are never read; each is cleared once it and the named store answer.
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue, ProtectedRecord& record);
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
    // Keeps the value for the run and returns where it is kept beyond it: the first back
    // end, else (when the first refuses it) the earlier one, else nowhere (Session). The
    // record names that store, and every other store's entry is cleared or, where that
    // cannot be done now, recorded as stale, so that no older value is read at a later
    // start. An empty value is kept nowhere.
    ProtectedPlace WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value, ProtectedRecord& record);
    // TRUE when the value is kept beyond the run.
    BOOL WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    // Whether what WriteString(value) left with this record outlives the run: a value
    // kept in a store, or an empty value where stores are kept.
    bool Outlives(LPCTSTR value, const ProtectedRecord& record) const;
    // Values written here outlive the run.
    bool IsPersistent() const { return m_backend != nullptr; }
    ProtectedPlace Place() const { return m_backend ? m_backend->Place() : ProtectedPlace::Session; }
    // The private file this store keeps values in, when it has one (empty otherwise).
    CString PrivateFile() const;
    // Where the value read or written in this run is kept beyond it: Session when
    // nowhere (none, or not read yet).
    ProtectedPlace KeptIn(LPCTSTR section, LPCTSTR entry);
    // Whether a value was read or written in this run that is not empty.
    bool Holds(LPCTSTR section, LPCTSTR entry);
    // Whether the value was read or written in this run.
    bool Known(LPCTSTR section, LPCTSTR entry);
    // The store that could not be reached or asked at the last read (the value then
    // read as the default): the one the record named, or, without a name, one that
    // might hold the value. None after a read that found its store.
    std::optional<ProtectedPlace> Unreached(LPCTSTR section, LPCTSTR entry);

private:
    static std::u16string Key(LPCTSTR section, LPCTSTR entry);
    // The back end that keeps values in place, or null when this run has none.
    SecretBackend* Backend(ProtectedPlace place) const;
    // Clears the entry from every store but kept. A store that refused the value just
    // now, or cannot be cleared, or (when the value is kept nowhere) cannot be reached,
    // is recorded as stale instead.
    void ClearOthers(LPCTSTR section, LPCTSTR entry, std::optional<ProtectedPlace> kept,
                     const std::set<ProtectedPlace>& refused, ProtectedRecord& record);
    // The first reads of a run, with a store named in the record and without: the value
    // found (kept for the run), or none.
    std::optional<CString> ReadNamed(LPCTSTR section, LPCTSTR entry, ProtectedRecord& record);
    std::optional<CString> ReadUnnamed(LPCTSTR section, LPCTSTR entry, ProtectedRecord& record);

    std::unique_ptr<SecretBackend> m_backend;
    std::unique_ptr<SecretBackend> m_earlier;
    std::mutex m_mutex;
    std::map<std::u16string, CString> m_values;        // looked up or written in this run
    std::map<std::u16string, ProtectedPlace> m_places; // where those are kept
    std::map<std::u16string, ProtectedPlace> m_unreached; // read in vain: that store did not answer
    std::set<std::u16string> m_asked;                  // read or written in this run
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
// This gives that store when it could not be reached or asked at the read of this run
// (reading the value first when it has not been read yet), as when the value is in
// the desktop's keyring and no Secret Service runs, the keyring was left locked, or the
// private file may not be read: the value then reads as empty, though one is kept.
std::optional<ProtectedPlace> UnreachedProtectedPlace(LPCTSTR section, LPCTSTR entry);
} // namespace gf

// The framework-style calls on the process-wide store.
CString GetProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
// Also removes a clear copy of earlier versions from the settings file. Both keep the
// settings file's note of the store that holds the value.
BOOL WriteProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
