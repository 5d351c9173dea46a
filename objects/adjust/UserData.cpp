/*
 * Resolves the per-user data paths. A process-wide documents-folder override is kept under a
 * mutex, and an empty override falls back to the platform's documents folder. The application
 * folder and a sub-folder are joined under that folder and created on demand. GetFilePath goes
 * through CreateFolder, so asking for a file's path also creates its folders.
 */
#include "objects/adjust/UserData.h"

#include "platform/files/Paths.h"

#include <mutex>

namespace
{
std::mutex s_overrideLock;
CString s_documentsOverride;
} // namespace

CUserData::CUserData(const CString& appFolder, int dataVersion) : m_appFolder(appFolder), m_dataVersion(dataVersion) {}

void CUserData::SetDocumentsFolderOverride(const CString& folder)
{
    std::lock_guard<std::mutex> lock(s_overrideLock);
    s_documentsOverride = folder;
}

CString CUserData::GetDocumentsFolder()
{
    CString folder;
    {
        std::lock_guard<std::mutex> lock(s_overrideLock);
        // The override is copied under the lock and used after it is released, so a concurrent
        // SetDocumentsFolderOverride cannot change it partway through.
        folder = s_documentsOverride;
    }
    if (folder.IsEmpty())
        folder = gf::GetDocumentsFolder();
    // Trailing slashes and backslashes are stripped, but a path of length 1 such as "/" is kept,
    // so a root folder never becomes empty.
    while (folder.GetLength() > 1 && (folder.Right(1) == _T("/") || folder.Right(1) == _T("\\")))
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

CString CUserData::CreateFolder(const CString& sub) const
{
    const CString path = gf::PathJoin(gf::PathJoin(GetDocumentsFolder(), m_appFolder), sub);
    gf::CreateFolders(path);
    return path;
}

CString CUserData::GetFilePath(const CString& sub, const CString& file) const
{
    return gf::PathJoin(CreateFolder(sub), file);
}

CString CUserData::MakeValidFileName(const CString& name)
{
    CString out = name;
    for (int i = 0; i < out.GetLength(); ++i)
    {
        switch (out[i])
        {
        case '<': case '>': case ':': case '"': case '/': case '\\': case '|': case '?': case '*':
            out.SetAt(i, '_');
            break;
        default:
            break;
        }
    }
    return out;
}

BOOL CUserData::FileExists(const CString& path)
{
    return gf::FileExists(path);
}
