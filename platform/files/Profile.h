#pragma once
// The profile store: the program's settings by section and entry, in place of the
// registry key HKEY_CURRENT_USER\Software\Brightmoor\GlowFurnace.
//
// The settings live in one UTF-8 text file, read once and kept in memory:
//
//     [Settings]
//     "AutoRotateJPEG"=dword:00000001
//     "path"="/usr/share/glowfurnace"
//     "Layout"=hex:0a,ff
//
// Every write replaces the file atomically (gf::AtomicFileWriter: a new file in
// the same folder, flushed to disk, renamed over the old one), so a crash never
// leaves a damaged file. A settings file the user may not write (made read-only) is
// left as it is, as one on a read-only disk would be: the writes fail. Section and entry
// names ignore letter case, as registry keys do. A value
// read with the wrong type (a string as a number, ...) gives the caller's default.
// All operations are thread-safe.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gf
{
class ProfileStore
{
public:
    explicit ProfileStore(const CString& filePath);
    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    CString GetFilePath() const { return m_path; }

    UINT GetInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
    CString GetString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
    // FALSE (and data emptied) when the entry is missing or not binary.
    BOOL GetBinary(LPCTSTR section, LPCTSTR entry, std::vector<BYTE>& data);

    // The writes return FALSE when the file could not be written; the value is
    // kept in memory all the same.
    BOOL WriteInt(LPCTSTR section, LPCTSTR entry, int value);
    // A null value removes the entry; a null entry removes the whole section.
    BOOL WriteString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
    BOOL WriteBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT bytes);
    // Writes strings of one section with one write of the file (an entry without a value
    // is removed). All or nothing: when the file cannot be written, nothing changes in
    // memory either, so that what is read afterwards is what the file holds.
    BOOL WriteStrings(LPCTSTR section, const std::vector<std::pair<CString, std::optional<CString>>>& entries);
    // The system's error number of the last write of the file that failed (0: none did).
    int LastWriteError();
    // Whether values kept in memory are not in the file: a write failed, and none
    // succeeded after it (each write puts all values in the file).
    bool Unsaved();
    // The file and the system's reason why its last write failed, each on a line of its
    // own (the reason left out when unknown), for a message to the user.
    CString DescribeWriteFailure();

private:
    enum class Kind
    {
        Dword,
        String,
        Binary
    };
    struct Value
    {
        CString name;
        Kind kind = Kind::String;
        DWORD number = 0;
        std::u16string text;
        std::vector<BYTE> bytes;
    };
    struct Section
    {
        CString name;
        std::map<std::u16string, Value> values; // by lower-case name
    };

    const Value* FindLocked(LPCTSTR section, LPCTSTR entry);
    BOOL PutLocked(LPCTSTR section, LPCTSTR entry, Value value);
    void LoadLocked();
    BOOL SaveLocked();
    std::string Serialize() const;

    const CString m_path;
    std::mutex m_mutex;
    bool m_loaded = false;
    int m_lastError = 0;
    bool m_unsaved = false;
    std::map<std::u16string, Section> m_sections; // by lower-case name
};

// The process-wide store, opened at first use as "settings.ini" in the settings
// folder (GetSettingsFolder).
ProfileStore& GetProfileStore();
// Forgets the process-wide store, so that the next use opens it again (for tests
// that change XDG_CONFIG_HOME). No reference to the old store may be in use.
void ResetProfileStore();

// What a window says when the choices its OK wrote could not be saved: a heading, a
// line feed and the body, which names the settings file and the system's reason.
CString SettingsNotSavedText();
} // namespace gf

// The framework's profile calls, on the process-wide store.
UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
// On success *data is a new[] block of *bytes bytes that the caller delete[]s.
BOOL GetProfileBinary(LPCTSTR section, LPCTSTR entry, BYTE** data, UINT* bytes);
BOOL WriteProfileBinary(LPCTSTR section, LPCTSTR entry, const BYTE* data, UINT bytes);
