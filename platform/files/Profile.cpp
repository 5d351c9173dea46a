/*
 * Keeps the settings file in memory as a map of sections, each a map of typed values. Both maps
 * are keyed by lower-case name, and each section and value keeps the first spelling seen for
 * writing back. Every public call takes the store's mutex and then works through the Locked
 * helpers. Reads go through FindLocked, which loads the file on first use; writes change the map,
 * then SaveLocked rewrites the whole file from Serialize. Escape and Unescape form the text
 * encoding that Serialize writes and LoadLocked reads, and the global profile functions at the end
 * forward to the one process-wide store.
 */
#include "platform/files/Profile.h"
#include "platform/files/AtomicFileWriter.h"
#include "platform/files/Paths.h"
#include "platform/files/Programs.h"
#include "platform/base/Exceptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace gf
{
namespace
{
// Folds a name to its map key. A null name becomes the empty key, which neither loading nor the
// writes ever insert, so a lookup with a null section or entry finds nothing.
std::u16string Lower(LPCTSTR s)
{
    CString c(s ? s : u"");
    c.MakeLower();
    return c.str();
}

const char kHex[] = "0123456789abcdef";

// Escapes '\', '"', ']', control characters and lone surrogates; the rest is UTF-8.
std::string Escape(const std::u16string& s)
{
    std::string out;
    // run collects plain characters so each stretch is converted to UTF-8 in one call; flush must
    // run before an escape is appended, so the output keeps the order of the input.
    std::u16string run;
    auto flush = [&]
    {
        out += Utf16ToUtf8(run);
        run.clear();
    };
    for (size_t i = 0; i < s.size(); ++i)
    {
        const char16_t c = s[i];
        const bool high = c >= 0xD800 && c < 0xDC00;
        // A high surrogate followed by a low one is a valid pair and passes through as one
        // character: U+1F600, stored as D83D DE00, becomes four UTF-8 bytes.
        const bool pairedHigh = high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000;
        if (pairedHigh)
        {
            run += c;
            run += s[++i];
            continue;
        }
        // ']' is escaped so a section name cannot end its header early, and '"' so a name or text
        // cannot end its quotes early. Line breaks are escaped so every value stays on one line,
        // as getline in LoadLocked requires.
        const char* simple = c == u'\\'   ? "\\\\"
                             : c == u'"'  ? "\\\""
                             : c == u']'  ? "\\]"
                             : c == u'\n' ? "\\n"
                             : c == u'\r' ? "\\r"
                             : c == u'\t' ? "\\t"
                                          : nullptr;
        if (simple)
        {
            flush();
            out += simple;
        }
        else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c < 0xE000))
        {
            flush();
            out += "\\u";
            for (int shift = 12; shift >= 0; shift -= 4)
                out += kHex[(c >> shift) & 0xF];
        }
        else
            run += c;
    }
    flush();
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Reads escaped text from line[pos] up to the unescaped terminator; pos ends
// after the terminator. False when the terminator is missing or an escape is bad.
bool Unescape(const std::string& line, size_t& pos, char terminator, std::u16string& out)
{
    std::string run;
    auto flush = [&]
    {
        out += Utf8ToUtf16(run);
        run.clear();
    };
    while (pos < line.size())
    {
        const char c = line[pos++];
        if (c == terminator)
        {
            flush();
            return true;
        }
        if (c != '\\')
        {
            run += c;
            continue;
        }
        // A backslash as the last character of the line leaves the escape incomplete.
        if (pos >= line.size())
            return false;
        const char e = line[pos++];
        switch (e)
        {
        case 'n':
            run += '\n';
            break;
        case 'r':
            run += '\r';
            break;
        case 't':
            run += '\t';
            break;
        case 'u':
        {
            if (pos + 4 > line.size())
                return false;
            unsigned v = 0;
            for (int k = 0; k < 4; ++k)
            {
                const int d = HexDigit(line[pos++]);
                if (d < 0)
                    return false;
                v = v * 16 + static_cast<unsigned>(d);
            }
            flush();
            out += static_cast<char16_t>(v);
            break;
        }
        // Any other escaped character stands for itself, which covers \\, \" and \].
        default:
            run += e;
            break;
        }
    }
    // The line ended before the terminator.
    return false;
}

constexpr const char* kFileName = "settings.ini";

// Guards only the creation and reset of g_store; each store guards its own contents with m_mutex.
std::mutex g_storeMutex;
std::unique_ptr<ProfileStore> g_store;
} // namespace

ProfileStore::ProfileStore(const CString& filePath) : m_path(filePath) {}

void ProfileStore::LoadLocked()
{
    // m_loaded is set before reading, so a missing or unreadable file is tried once and the store
    // then starts empty; the next successful write creates the file.
    if (m_loaded)
        return;
    m_loaded = true;
    std::ifstream in(m_path.ToUtf8(), std::ios::binary);
    if (!in)
        return;
    std::string line;
    Section* section = nullptr;
    while (std::getline(in, line))
    {
        // Lines ending in CRLF lose the CR, so they parse like LF lines.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // pos starts past the first character, the '[' or opening quote that the branches below
        // check.
        size_t pos = 1;
        if (line[0] == '[')
        {
            std::u16string name;
            // A bad header clears section, so the entries under it are skipped instead of landing
            // in the previous section.
            section = nullptr;
            if (!Unescape(line, pos, ']', name) || name.empty())
                continue;
            // Headers that differ only in case merge into one section, named by the first
            // spelling.
            Section& s = m_sections[Lower(name.c_str())];
            if (s.name.IsEmpty())
                s.name = CString(name);
            section = &s;
            continue;
        }
        // Lines that do not parse are skipped: a damaged line costs that entry only.
        std::u16string name;
        if (!section || line[0] != '"' || !Unescape(line, pos, '"', name) || name.empty() ||
            pos >= line.size() || line[pos] != '=')
            continue;
        ++pos;
        Value v;
        v.name = CString(name);
        const std::string rest = line.substr(pos);
        if (rest.rfind("dword:", 0) == 0)
        {
            const std::string digits = rest.substr(6);
            char* end = nullptr;
            errno = 0;
            const unsigned long n = std::strtoul(digits.c_str(), &end, 16);
            // One to eight hex digits, the most a DWORD holds: dword:0000ffff gives 65535, while
            // nine digits or a trailing non-hex character drop the entry.
            if (digits.empty() || digits.size() > 8 || *end || errno)
                continue;
            v.kind = Kind::Dword;
            v.number = static_cast<DWORD>(n);
        }
        else if (rest.rfind("hex:", 0) == 0)
        {
            v.kind = Kind::Binary;
            bool ok = true;
            // Each byte is two hex digits, separated by commas: hex:0a,ff gives {0x0a, 0xff}, and
            // a bare hex: gives an empty value.
            for (size_t i = 4; i < rest.size() && ok;)
            {
                const int hi = i + 1 < rest.size() ? HexDigit(rest[i]) : -1;
                const int lo = i + 1 < rest.size() ? HexDigit(rest[i + 1]) : -1;
                ok = hi >= 0 && lo >= 0;
                v.bytes.push_back(static_cast<BYTE>(hi * 16 + lo));
                i += 2;
                if (i < rest.size())
                    ok = ok && rest[i++] == ',';
            }
            if (!ok)
                continue;
        }
        else if (!rest.empty() && rest[0] == '"')
        {
            // p starts after the opening quote; the closing quote must be the last character of
            // the line.
            size_t p = pos + 1;
            if (!Unescape(line, p, '"', v.text) || p != line.size())
                continue;
            v.kind = Kind::String;
        }
        else
            continue;
        // A repeated entry replaces the earlier one, so the last line for a name wins.
        section->values[Lower(name.c_str())] = std::move(v);
    }
}

std::string ProfileStore::Serialize() const
{
    std::string out;
    for (const auto& [key, section] : m_sections)
    {
        // Empty sections are left out of the file, so a section that lost its last entry is gone
        // after the next load.
        if (section.values.empty())
            continue;
        out += "[" + Escape(section.name.str()) + "]\n";
        for (const auto& [vk, v] : section.values)
        {
            out += "\"" + Escape(v.name.str()) + "\"=";
            switch (v.kind)
            {
            case Kind::Dword:
            {
                char buf[16];
                // Always eight digits: 1 is written as dword:00000001, within the eight that
                // LoadLocked accepts.
                std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.number));
                out += buf;
                break;
            }
            case Kind::String:
                out += "\"" + Escape(v.text) + "\"";
                break;
            case Kind::Binary:
                out += "hex:";
                for (size_t i = 0; i < v.bytes.size(); ++i)
                {
                    if (i)
                        out += ',';
                    out += kHex[v.bytes[i] >> 4];
                    out += kHex[v.bytes[i] & 0xF];
                }
                break;
            }
            out += '\n';
        }
        // A blank line after each section for readability; LoadLocked skips it.
        out += '\n';
    }
    return out;
}

BOOL ProfileStore::SaveLocked()
{
    const CString folder = PathFolder(m_path);
    const std::string path = m_path.ToUtf8();
    // errno is cleared so that a value left over from an earlier call is not reported when
    // CreateFolders fails without setting it.
    errno = 0;
    int error = 0;
    if (!folder.IsEmpty() && !CreateFolders(folder))
        // Something other than a folder in the way reads as "File exists" otherwise.
        error = errno && errno != EEXIST ? errno : ENOTDIR;
    // The file is replaced by renaming a new one over it, which its own mode would not
    // stop: a file the user may not write is refused here.
    else if (::access(path.c_str(), W_OK) != 0 && errno != ENOENT)
        error = errno;
    // A new settings file is private to the user; an existing one keeps its mode.
    else if (!SaveFileSafely(path, Serialize(), 0600))
        error = errno ? errno : EIO;
    // A success clears m_unsaved because the file now holds the whole map; m_lastError keeps the
    // last failure even then.
    m_unsaved = error != 0;
    if (!error)
        return TRUE;
    m_lastError = error;
    return FALSE;
}

const ProfileStore::Value* ProfileStore::FindLocked(LPCTSTR section, LPCTSTR entry)
{
    // The file is loaded here, at the first lookup, not in the constructor.
    LoadLocked();
    const auto s = m_sections.find(Lower(section));
    if (s == m_sections.end())
        return nullptr;
    const auto v = s->second.values.find(Lower(entry));
    return v == s->second.values.end() ? nullptr : &v->second;
}

BOOL ProfileStore::PutLocked(LPCTSTR section, LPCTSTR entry, Value value)
{
    // Empty or null names are refused before anything changes, so the map never gains an empty
    // key.
    if (!section || !*section || !entry || !*entry)
        return FALSE;
    LoadLocked();
    Section& s = m_sections[Lower(section)];
    if (s.name.IsEmpty())
        s.name = section;
    Value& slot = s.values[Lower(entry)];
    // An existing entry keeps its first spelling: writing "autorotatejpeg" over "AutoRotateJPEG"
    // leaves "AutoRotateJPEG" in the file.
    value.name = slot.name.IsEmpty() ? CString(entry) : slot.name;
    slot = std::move(value);
    // The value stays in memory even when saving fails.
    return SaveLocked();
}

UINT ProfileStore::GetInt(LPCTSTR section, LPCTSTR entry, int defaultValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Value* v = FindLocked(section, entry);
    // Both the stored DWORD and the default come back as UINT, so a default of -1 reads as
    // 0xFFFFFFFF.
    return v && v->kind == Kind::Dword ? v->number : static_cast<UINT>(defaultValue);
}

CString ProfileStore::GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Value* v = FindLocked(section, entry);
    return v && v->kind == Kind::String ? CString(v->text) : CString(defaultValue);
}

BOOL ProfileStore::GetBinary(LPCTSTR section, LPCTSTR entry, std::vector<BYTE>& data)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const Value* v = FindLocked(section, entry);
    if (!v || v->kind != Kind::Binary)
    {
        data.clear();
        return FALSE;
    }
    data = v->bytes;
    return TRUE;
}

BOOL ProfileStore::WriteInt(LPCTSTR section, LPCTSTR entry, int value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Value v;
    v.kind = Kind::Dword;
    v.number = static_cast<DWORD>(value);
    return PutLocked(section, entry, std::move(v));
}

BOOL ProfileStore::WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!section || !*section)
        return FALSE;
    // A null entry or value deletes instead of storing; deleting from a section that does not
    // exist needs no write and reports success.
    if (!entry || !value)
    {
        LoadLocked();
        const auto s = m_sections.find(Lower(section));
        if (s == m_sections.end())
            return TRUE;
        if (!entry)
            m_sections.erase(s);
        else
            s->second.values.erase(Lower(entry));
        return SaveLocked();
    }
    Value v;
    v.kind = Kind::String;
    v.text = value;
    return PutLocked(section, entry, std::move(v));
}

BOOL ProfileStore::WriteBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT bytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Value v;
    v.kind = Kind::Binary;
    // A null pointer or zero length stores an empty binary value; it does not remove the entry.
    if (data && bytes)
        v.bytes.assign(data, data + bytes);
    return PutLocked(section, entry, std::move(v));
}

BOOL ProfileStore::WriteStrings(LPCTSTR section,
                                const std::vector<std::pair<CString, std::optional<CString>>>& entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!section || !*section)
        return FALSE;
    LoadLocked();
    // A copy of the whole map and of the unsaved flag, put back on an empty entry name or a failed
    // save so that memory matches the file.
    const std::map<std::u16string, Section> before = m_sections;
    const bool unsavedBefore = m_unsaved;
    Section& s = m_sections[Lower(section)];
    if (s.name.IsEmpty())
        s.name = section;
    for (const auto& [entry, value] : entries)
    {
        if (entry.IsEmpty())
        {
            m_sections = before;
            return FALSE;
        }
        if (!value)
        {
            s.values.erase(Lower(entry));
            continue;
        }
        Value& slot = s.values[Lower(entry)];
        Value v;
        v.name = slot.name.IsEmpty() ? entry : slot.name;
        v.text = value->str();
        slot = std::move(v);
    }
    if (SaveLocked())
        return TRUE;
    m_sections = before;
    m_unsaved = unsavedBefore;
    return FALSE;
}

int ProfileStore::LastWriteError()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastError;
}

bool ProfileStore::Unsaved()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unsaved;
}

CString ProfileStore::DescribeWriteFailure()
{
    // LastWriteError takes the mutex itself, so no lock is held here; m_path is const and needs
    // none.
    const CString reason = SystemErrorText(LastWriteError());
    return m_path + (reason.IsEmpty() ? CString() : u"\n" + reason);
}

ProfileStore& GetProfileStore()
{
    std::lock_guard<std::mutex> lock(g_storeMutex);
    // Created on first call from the settings folder as it is at that moment; after
    // ResetProfileStore a later call picks up a changed folder.
    if (!g_store)
        g_store = std::make_unique<ProfileStore>(PathJoin(GetSettingsFolder(), CString(kFileName)));
    return *g_store;
}

void ResetProfileStore()
{
    std::lock_guard<std::mutex> lock(g_storeMutex);
    g_store.reset();
}

CString SettingsNotSavedText()
{
    return u"Settings could not be saved\nThe settings file could not be written:\n\n" +
           GetProfileStore().DescribeWriteFailure() +
           u"\n\nYour choices are kept until the program ends. At the next start the earlier ones are back: "
           u"choose them again then.";
}
} // namespace gf

UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue)
{
    return gf::GetProfileStore().GetInt(section, entry, defaultValue);
}

CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue)
{
    return gf::GetProfileStore().GetString(section, entry, defaultValue);
}

BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value)
{
    return gf::GetProfileStore().WriteInt(section, entry, value);
}

BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value)
{
    return gf::GetProfileStore().WriteString(section, entry, value);
}

BOOL GetProfileBinary(LPCTSTR section, LPCTSTR entry, BYTE** data, UINT* bytes)
{
    // The outputs are cleared first, so a caller sees null and zero on every failure.
    if (data)
        *data = nullptr;
    if (bytes)
        *bytes = 0;
    if (!data || !bytes)
        return FALSE;
    std::vector<BYTE> v;
    if (!gf::GetProfileStore().GetBinary(section, entry, v))
        return FALSE;
    // A zero-byte value still gets a one-byte block, so every successful call hands back a pointer
    // the caller can delete[]; a failed allocation is raised as the framework's memory exception.
    try
    {
        *data = new BYTE[v.empty() ? 1 : v.size()];
    }
    catch (const std::bad_alloc&)
    {
        throw CMemoryException();
    }
    std::copy(v.begin(), v.end(), *data);
    *bytes = static_cast<UINT>(v.size());
    return TRUE;
}

BOOL WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT bytes)
{
    return gf::GetProfileStore().WriteBinary(section, entry, data, bytes);
}
