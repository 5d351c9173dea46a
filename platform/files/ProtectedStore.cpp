#include "platform/files/ProtectedStore.h"
#include "platform/files/Profile.h"

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

namespace gf
{
namespace
{
std::mutex g_storeMutex;
std::unique_ptr<ProtectedStore> g_store;
} // namespace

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
