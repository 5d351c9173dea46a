#pragma once
// The desktop side of the program's files: the host exchange file (".furnace")
// that another program writes to hand an image in and name the file it wants
// back, and the registration of the program's three file types with the
// desktop, so that projects, effects and exchange files open from a file
// manager.
//
// Registration writes freedesktop.org associations for the current user: a
// shared-mime-info package, a desktop entry and the user's default
// applications. Each file is rewritten only when its content differs, and the
// desktop's caches are refreshed only after a change.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <string>
#include <vector>

// One record of an exchange file: a key, its value and two fields that belong
// to the host and are only skipped here.
class CExchangeItem
{
public:
    CString m_strKey;
    CString m_strValue;
    int64_t m_nHostValue = 0;
    int m_nHostTag = 0;
};

class CShellReg
{
public:
    CShellReg() = default;
    ~CShellReg() { ClearRecords(); }
    CShellReg(const CShellReg&) = delete;
    CShellReg& operator=(const CShellReg&) = delete;

    // Reads the records of an exchange file (magic 111111). False, with no
    // records, when the file cannot be opened, is not an exchange file, or is
    // damaged.
    BOOL ReadExchangeFile(const CString& path);
    // The value of the first record whose key equals key, ignoring letter case;
    // empty when there is none.
    CString GetValue(const CString& key) const;
    void ClearRecords() { m_Records.clear(); }
    int GetCount() const { return static_cast<int>(m_Records.size()); }

    // Registers extension (with or without its '.') as the file type progId,
    // described as description, opened by this program.
    static void RegisterFileType(const CString& extension, const CString& progId, const CString& description);
    // After HoldCacheRefresh, RegisterFileType writes its files but leaves the desktop's
    // caches to RefreshHeldCaches, which starts each tool a change made due once (in turn,
    // off the calling thread) and ends the hold.
    static void HoldCacheRefresh();
    static void RefreshHeldCaches();
    // Writes content to path (creating its folder) when the file does not hold
    // exactly that already; true when it wrote.
    static BOOL WriteRegValueIfChanged(const CString& path, const std::string& content);

    // The program the desktop is told to start; by default the running one.
    static void SetProgramPath(const CString& path);
    static CString ProgramPath();

    // The desktop's names for the registered files.
    static CString MimeType(const CString& progId);
    static CString MimePackagePath();
    static CString DesktopEntryPath();
    static CString DefaultsListPath();

private:
    std::vector<CExchangeItem> m_Records;
};
