#pragma once
// CFileFind: the entries of one folder whose names match a pattern with '*' and
// '?' wildcards. Matching ignores letter case, as on Windows, and "*.*" matches
// every name. Entries come in name order.
//
//     CFileFind ff;
//     BOOL more = ff.FindFile(_T("/photos/*.jpg"));
//     while (more)
//     {
//         more = ff.FindNextFile();
//         ... ff.GetFilePath() ...
//     }

#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <vector>

class CFileFind
{
public:
    CFileFind() = default;
    ~CFileFind() = default;

    // Pattern: a folder path plus a file-name pattern; null means "*.*" in the
    // current folder. FALSE when nothing matches or the folder cannot be read.
    BOOL FindFile(LPCTSTR pattern = nullptr, DWORD flags = 0);
    // Moves to the next match; returns FALSE when that match is the last one.
    BOOL FindNextFile();
    void Close();

    CString GetFilePath() const;
    CString GetFileName() const;
    // The file name without its extension.
    CString GetFileTitle() const;
    // The folder searched, as given in the pattern.
    CString GetRoot() const { return m_root; }
    ULONGLONG GetLength() const;
    BOOL IsDirectory() const;
    // "." or "..".
    BOOL IsDots() const;

    // Case-insensitive wildcard match of one name.
    static bool MatchPattern(const CString& pattern, const CString& name);

private:
    struct Entry
    {
        CString name;
        ULONGLONG length = 0;
        bool directory = false;
    };
    const Entry* Current() const;

    CString m_root;
    std::vector<Entry> m_entries;
    int m_current = -1;
};
