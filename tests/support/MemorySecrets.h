#pragma once
// Protected stores in memory for tests: a shelf of values that outlives the back ends
// made over it, as the desktop's keyring and the private file outlive a run, with the
// faults a real store shows.

#include "platform/files/ProtectedStore.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gf::testing
{
struct MemorySecrets
{
    std::map<std::string, CString> values; // "section/entry", lower case
    int stores = 0;
    int lookups = 0;
    bool locked = false;        // cannot be asked: a keyring left locked, a file that may not be read
    bool refusesStores = false; // answers, but takes no value (a declined unlock, a read-only folder)
    bool failsClears = false;   // answers and takes values, but cannot forget one

    const CString* Find(const char* key) const
    {
        const auto at = values.find(key);
        return at == values.end() ? nullptr : &at->second;
    }
    // The pass-key's entry, empty when there is none.
    CString PassKey() const
    {
        const CString* held = Find("settings/ebedpsk");
        return held ? *held : CString();
    }
};

class MemorySecretBackend : public gf::SecretBackend
{
public:
    explicit MemorySecretBackend(MemorySecrets& shelf, gf::ProtectedPlace place = gf::ProtectedPlace::Keyring,
                                 CString filePath = CString())
        : m_shelf(shelf), m_place(place), m_filePath(std::move(filePath))
    {
    }
    gf::ProtectedPlace Place() const override { return m_place; }
    bool Answered() const override { return !m_shelf.locked; }
    CString FilePath() const override { return m_filePath; }
    bool Store(const CString& section, const CString& entry, const CString& value) override
    {
        if (m_shelf.locked || m_shelf.refusesStores)
            return false;
        ++m_shelf.stores;
        m_shelf.values[Key(section, entry)] = value;
        return true;
    }
    bool Lookup(const CString& section, const CString& entry, CString& value) override
    {
        ++m_shelf.lookups;
        if (m_shelf.locked)
            return false;
        const auto at = m_shelf.values.find(Key(section, entry));
        if (at == m_shelf.values.end())
            return false;
        value = at->second;
        return true;
    }
    bool Clear(const CString& section, const CString& entry) override
    {
        const std::string key = Key(section, entry);
        if (m_shelf.locked || (m_shelf.failsClears && m_shelf.values.count(key)))
            return false;
        m_shelf.values.erase(key);
        return true;
    }

private:
    static std::string Key(const CString& section, const CString& entry)
    {
        CString key = section + u"/" + entry;
        key.MakeLower();
        return key.ToUtf8();
    }
    MemorySecrets& m_shelf;
    gf::ProtectedPlace m_place;
    CString m_filePath;
};

// A desktop's Secret Service over the shelf, as gnome-keyring answers libsecret's calls
// while its collection is locked (the shelf's locked): a store asks for an unlock, which
// the user declines; a lookup or a search that names the program's schema does not list
// a locked item, and no error is said; a clear passes over it. Only a search without the
// schema's name lists it, as locked. Put under the keyring back end with
// gf::MakeKeyringBackend.
class MemorySecretService : public gf::SecretService
{
public:
    explicit MemorySecretService(MemorySecrets& shelf) : m_shelf(shelf) {}
    bool Store(const std::string& section, const std::string& entry, const std::string&,
               const std::string& value) override
    {
        if (m_shelf.locked || m_shelf.refusesStores)
            return false;
        ++m_shelf.stores;
        m_shelf.values[section + "/" + entry] = CString::FromUtf8(value);
        return true;
    }
    std::optional<std::string> Lookup(const std::string& section, const std::string& entry, bool& error) override
    {
        ++m_shelf.lookups;
        error = false;
        const CString* held = m_shelf.locked ? nullptr : m_shelf.Find((section + "/" + entry).c_str());
        return held ? std::optional(held->ToUtf8()) : std::nullopt;
    }
    bool Clear(const std::string& section, const std::string& entry) override
    {
        if (!m_shelf.locked && !m_shelf.failsClears)
            m_shelf.values.erase(section + "/" + entry);
        return true;
    }
    std::optional<std::vector<bool>> Search(const std::string& section, const std::string& entry,
                                            bool bySchema) override
    {
        if (!m_shelf.Find((section + "/" + entry).c_str()) || (m_shelf.locked && bySchema))
            return std::vector<bool>();
        return std::vector<bool>{m_shelf.locked};
    }

private:
    MemorySecrets& m_shelf;
};
} // namespace gf::testing
