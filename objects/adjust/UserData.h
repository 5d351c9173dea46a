#pragma once
// The per-user data folders: <Documents>/<application folder>/<sub-folder>.
// The documents folder is the user's (gf::GetDocumentsFolder) unless the program
// or a test sets another with SetDocumentsFolderOverride.

#include "platform/base/String.h"
#include "platform/base/Types.h"

class CUserData
{
public:
    CUserData(const CString& appFolder, int dataVersion);
    ~CUserData() = default;

    // <Documents>/<application folder>/<sub>, without a trailing separator; both
    // folder levels are created when missing. Copies no files.
    CString CreateFolder(const CString& sub) const;
    // <Documents>/<application folder>/<sub>/<file>, creating the missing folder levels.
    CString GetFilePath(const CString& sub, const CString& file) const;
    // The user's documents folder, without a trailing separator.
    static CString GetDocumentsFolder();
    // Each character a file name cannot hold (< > : " / \ | ? *) becomes '_'.
    static CString MakeValidFileName(const CString& name);
    static BOOL FileExists(const CString& path);

    // Replaces the documents folder for every CUserData ("" restores the user's).
    static void SetDocumentsFolderOverride(const CString& folder);

    const CString& AppFolder() const { return m_appFolder; }
    int DataVersion() const { return m_dataVersion; }

private:
    CString m_appFolder;
    int m_dataVersion;
};
