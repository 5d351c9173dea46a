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

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// The calls the keyring back end makes of the desktop's Secret Service, apart from the
// back end so that a test can stand in a service that behaves as a real one does.
// Names are given as the back end stores them (lower case, UTF-8).
class SecretService
{
public:
    virtual ~SecretService() = default;
    // Stores the value in the default collection (which may ask the user to unlock it);
    // false when it was not stored.
    virtual bool Store(const std::string& section, const std::string& entry, const std::string& label,
                       const std::string& value) = 0;
    // The value of an item of the program's schema under the names, unlocking it where the
    // service asks the user to; none when none was found. error: the service failed.
    virtual std::optional<std::string> Lookup(const std::string& section, const std::string& entry,
                                              bool& error) = 0;
    // Removes the program's items under the names, passing over locked ones; false on an error.
    virtual bool Clear(const std::string& section, const std::string& entry) = 0;
    // The program's items under the names, unlocking nothing: for each whether it is
    // locked (a locked item may not show its schema: it counts as the program's). With
    // bySchema the search names the program's schema too, and a service may then leave
    // locked items out (gnome-keyring does). None when the service cannot be asked.
    virtual std::optional<std::vector<bool>> Search(const std::string& section, const std::string& entry,
                                                    bool bySchema) = 0;
};

// The keyring back end over a Secret Service. An entry left locked, found by a search that
// a locked keyring answers, makes a lookup count as not asked and a clear as not done.
std::unique_ptr<SecretBackend> MakeKeyringBackend(std::unique_ptr<SecretService> service);
// The desktop's Secret Service through libsecret, or null when the session bus
// has no Secret Service running or ready to start.
std::unique_ptr<SecretBackend> MakeDesktopSecretBackend();
// The values in the file at path (a UTF-8 path), written whole with mode 0600 and
// never through a link; a file of another user is not read. Each change reads,
// changes and writes the file under an advisory lock on a file beside it (the path
// with ".lock" added), so that two programs changing it at once keep each other's values.
// That lock is waited for a short while only (another program holding it longer makes
// the change fail), and a lock file that is not a plain file of this user is not used.
std::unique_ptr<SecretBackend> MakePrivateFileBackend(const std::string& path);
// For tests: called with the lock file's path each time its lock is found held by
// another, before the short wait for it.
using PrivateFileLockWaitHook = void (*)(const char* lockPath);
void SetPrivateFileLockWaitHook(PrivateFileLockWaitHook hook);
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

// Writes the settings' record of a protected value; false when it could not be written.
using RecordWriter = std::function<bool(const ProtectedRecord&)>;

class ProtectedStore
{
public:
    // A null back end keeps the values in memory only. earlier: the store values were
    // kept in while the first could not be reached (the private file, when the first is
    // the desktop's keyring); a value found there moves into the first at once.
    explicit ProtectedStore(std::unique_ptr<SecretBackend> backend, std::unique_ptr<SecretBackend> earlier = nullptr);
    ProtectedStore(const ProtectedStore&) = delete;
    ProtectedStore& operator=(const ProtectedStore&) = delete;

    // Section and entry names ignore letter case, as the profile's do. record is the
    // settings' record as written; each change of the stores writes it through note (none:
    // nothing to write) in this order: a new copy of the value is made, then the record
    // is written, and an older copy is cleared only once the record is written. A record
    // that cannot be written clears no copy of the value; record then stays as written.
    //
    // The first read of a run asks the back ends, following the record and bringing it
    // up to date; every later read of the run, also after one that failed, gives what it
    // gave:
    // - a record naming a store reads that store alone. When it is out of reach, or
    //   cannot be asked, the value reads as the default and nothing is moved, rewritten
    //   or cleared (Unreached names the store). When it answers, the other store's entry
    //   is older and is cleared, and a value in the earlier store moves into the first.
    // - without a store named (a value of earlier versions), a value only the earlier
    //   store holds moves into the first; where both hold one, the first's is kept.
    // Stale stores are never read; each is cleared once it answers.
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue, ProtectedRecord& record,
                      const RecordWriter& note = nullptr);
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
    // Keeps the value for the run and returns where it is kept beyond it: the first back
    // end, else (when the first refuses it) the earlier one, else nowhere (Session). The
    // record names that store, and every other store's entry is cleared or, where that
    // cannot be done now, recorded as stale, so that no older value is read at a later
    // start. An empty value is kept nowhere. When the record cannot be written, the value
    // lasts for the run unless the record as written leads a later start to it; an older
    // copy a later start would read instead is cleared, where it can be (Unnoted).
    ProtectedPlace WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value, ProtectedRecord& record,
                               const RecordWriter& note = nullptr);
    // TRUE when the value is kept beyond the run.
    BOOL WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    // Clears the entries the record names as stale that can be cleared now, and writes the
    // record when it changed. For each start, whether the value is read or not.
    void ClearStale(LPCTSTR section, LPCTSTR entry, ProtectedRecord& record, const RecordWriter& note = nullptr);
    // Whether the value written last in this run is the one a later start reads (an empty
    // one: no value is read then).
    bool Outlives(LPCTSTR section, LPCTSTR entry);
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
    // The store that could not be reached or asked at the read of this run (the value
    // then read as the default): the one the record named, or, without a name, one that
    // might hold the value. None after a read that found its store.
    std::optional<ProtectedPlace> Unreached(LPCTSTR section, LPCTSTR entry);
    // After a write whose record could not be written: whether an older value may be read
    // at a later start (its copy could not be cleared). None after any other write.
    std::optional<bool> Unnoted(LPCTSTR section, LPCTSTR entry);

private:
    static std::u16string Key(LPCTSTR section, LPCTSTR entry);
    // The back end that keeps values in place, or null when this run has none.
    SecretBackend* Backend(ProtectedPlace place) const;
    // The record a change leads to before any copy is cleared: kept names the store that
    // holds the value (none: no store does), and the stores that refused it just now, or
    // (when the value is kept nowhere) cannot be reached, are recorded as stale.
    void PlanRecord(std::optional<ProtectedPlace> kept, const std::set<ProtectedPlace>& refused,
                    ProtectedRecord& record) const;
    // Once that record is written: clears the entry from every other store that can be
    // asked, and records the stores that could not be cleared as stale (the others not).
    void ClearOthers(LPCTSTR section, LPCTSTR entry, const std::set<ProtectedPlace>& refused,
                     ProtectedRecord& record);
    // Writes next through note when it differs from record, and makes it the record when
    // written; false when it could not be written.
    static bool Note(const RecordWriter& note, ProtectedRecord& record, const ProtectedRecord& next);
    // The stores a later start reads with the record as it is: the store it names, or
    // without one each store not stale.
    static std::set<ProtectedPlace> ReadAtStart(const ProtectedRecord& record);
    // The first reads of a run, with a store named in the record and without: the value
    // found (kept for the run), or none.
    std::optional<CString> ReadNamed(LPCTSTR section, LPCTSTR entry, ProtectedRecord& record, const RecordWriter& note);
    std::optional<CString> ReadUnnamed(LPCTSTR section, LPCTSTR entry, ProtectedRecord& record,
                                       const RecordWriter& note);

    std::unique_ptr<SecretBackend> m_backend;
    std::unique_ptr<SecretBackend> m_earlier;
    std::mutex m_mutex;
    std::map<std::u16string, CString> m_values;        // looked up or written in this run
    std::map<std::u16string, ProtectedPlace> m_places; // where those are kept
    std::map<std::u16string, ProtectedPlace> m_unreached; // read in vain: that store did not answer
    std::map<std::u16string, bool> m_unnoted;          // written without the record: an older value left
    std::set<std::u16string> m_outlives;               // written, and read so at a later start
    std::set<std::u16string> m_read;                   // read or written in this run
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

// Clears the entries of the value that the settings file names as stale, where that can be
// done now. The program calls it at each start; it asks no store when none is named.
void ClearStaleProtectedEntries(LPCTSTR section, LPCTSTR entry);
} // namespace gf

// The framework-style calls on the process-wide store. Both keep the settings file's note
// of the store that holds the value (entry + "Kept", and entry + "Stale"). A clear copy of
// earlier versions in the settings file (under entry) is read only where the note names no
// store and the stores hold no value; otherwise it is older, and removed. A removal the
// settings file refuses leaves the copy as it was.
CString GetProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
// Also removes a clear copy of earlier versions from the settings file. FALSE when the
// value is not what a later start reads: kept nowhere beyond the run, the settings file
// could not be written with the note of where it is kept, or (the value removed) a clear
// copy that could not be removed would be read instead.
BOOL WriteProfileProtectedString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
