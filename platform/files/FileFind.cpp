/*
 * Implements CFileFind by reading the whole folder inside FindFile: each matching name is stat'ed
 * into an Entry and the list is sorted. Later calls only walk m_entries by m_current. After
 * FindFile, m_current is -1, and FindNextFile must run before the getters see an entry.
 */
#include "platform/files/FileFind.h"
#include "platform/files/Paths.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// On a mismatch, the last '*' (star) retries one character later (mark). For "*.txt" against
// "a.txt.txt", the first try matches ".txt" at index 1 but leaves text over; matching succeeds
// once the star takes "a.txt". Trailing stars match an empty rest.
bool CFileFind::MatchPattern(const CString& pattern, const CString& name)
{
    const std::u16string& p = pattern.str();
    const std::u16string& s = name.str();
    if (p == u"*.*" || p == u"*")
        return true;
    // Iterative matcher with one backtrack point: linear in practice.
    size_t pi = 0, si = 0, star = std::u16string::npos, mark = 0;
    while (si < s.size())
    {
        if (pi < p.size() && p[pi] == u'*')
        {
            star = pi++;
            mark = si;
        }
        else if (pi < p.size() && (p[pi] == u'?' || GfToLower(p[pi]) == GfToLower(s[si])))
        {
            ++pi;
            ++si;
        }
        else if (star != std::u16string::npos)
        {
            pi = star + 1;
            si = ++mark;
        }
        else
            return false;
    }
    while (pi < p.size() && p[pi] == u'*')
        ++pi;
    return pi == p.size();
}

BOOL CFileFind::FindFile(LPCTSTR pattern, DWORD)
{
    Close();
    const CString full(pattern ? pattern : u"*.*");
    const int sep = gf::LastPathSeparator(full);
    const CString namePattern = full.Mid(sep + 1);
    m_root = sep < 0 ? CString() : sep == 0 ? full.Left(1) : full.Left(sep);

    const std::string dir = m_root.IsEmpty() ? std::string(".") : m_root.ToUtf8();
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return FALSE;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d))
    {
        const CString name = CString::FromUtf8(e->d_name);
        if (!MatchPattern(namePattern, name))
            continue;
        Entry entry;
        entry.name = name;
        struct stat st;
        // fstatat follows links. When it fails, the dirent type decides and the length stays 0.
        if (::fstatat(dfd, e->d_name, &st, 0) == 0)
        {
            entry.directory = S_ISDIR(st.st_mode);
            entry.length = entry.directory ? 0 : static_cast<ULONGLONG>(st.st_size);
        }
        else
            entry.directory = e->d_type == DT_DIR;
        m_entries.push_back(std::move(entry));
    }
    ::closedir(d);
    std::sort(m_entries.begin(), m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return m_entries.empty() ? FALSE : TRUE;
}

// With three matches, successive calls return TRUE, TRUE, FALSE, the third still selecting the
// last entry. A fourth call returns FALSE without moving.
BOOL CFileFind::FindNextFile()
{
    if (m_current + 1 >= static_cast<int>(m_entries.size()))
        return FALSE;
    ++m_current;
    return m_current + 1 < static_cast<int>(m_entries.size());
}

void CFileFind::Close()
{
    m_entries.clear();
    m_root.Empty();
    m_current = -1;
}

const CFileFind::Entry* CFileFind::Current() const
{
    if (m_current < 0 || m_current >= static_cast<int>(m_entries.size()))
        return nullptr;
    return &m_entries[static_cast<size_t>(m_current)];
}

CString CFileFind::GetFilePath() const
{
    const Entry* e = Current();
    return e ? gf::PathJoin(m_root, e->name) : CString();
}

CString CFileFind::GetFileName() const
{
    const Entry* e = Current();
    return e ? e->name : CString();
}

CString CFileFind::GetFileTitle() const
{
    const CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    // A leading dot keeps the whole name: ".bashrc" stays as it is, while "a.b.c" gives "a.b".
    return dot <= 0 ? name : name.Left(dot);
}

ULONGLONG CFileFind::GetLength() const
{
    const Entry* e = Current();
    return e ? e->length : 0;
}

BOOL CFileFind::IsDirectory() const
{
    const Entry* e = Current();
    return e && e->directory;
}

BOOL CFileFind::IsDots() const
{
    const Entry* e = Current();
    return e && e->directory && (e->name == _T(".") || e->name == _T(".."));
}
