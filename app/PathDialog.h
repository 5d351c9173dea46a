#pragma once
// The folder picker: the system's folder browser with an edit box above its
// folder list in which a path can also be typed. OK takes what the edit holds and
// makes sure that folder exists, offering to create it. The path checks are also
// used on their own for folders typed elsewhere.
//
// Paths are POSIX: a path is rooted by its leading "/", which is also the root
// the checks accept on its own; components are separated by "/".

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/FolderBrowse.h"
#include "platform/ui/Wnd.h"

#define GF_PATH_EDIT 14148

class CPathDialog;

// Subclasses the browse window so that the typed path is followed and OK checks it.
class CPathDialogSub : public CWnd
{
public:
    CPathDialog* m_pPathDialog = nullptr;

protected:
    void OnChangeEditPath();
    void OnOK();
    LRESULT OnCommandMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

class CPathDialog
{
public:
    CPathDialog(LPCTSTR caption, LPCTSTR title, LPCTSTR initialPath, CWnd* parent = nullptr);
    virtual ~CPathDialog() = default;

    // IDOK when a folder was accepted, -1 otherwise.
    virtual int DoModal();
    CString GetPathName() const { return CString(m_szPathName); }

    // One path component: not empty, no leading or trailing blank, tab or '.',
    // none of " * / : < > ? \ |.
    static BOOL IsValidFolderName(LPCTSTR name);
    // 0 valid (and, unless checking only, created), 1 invalid, 2 cannot be created.
    static int CreateFolderPath(LPCTSTR path, BOOL checkOnly);
    // 0 the folder exists (now), -1 the user declined its creation, 1 invalid,
    // 2 cannot be created; tells the user about 1 and 2.
    static int MakeSurePathExists(LPCTSTR path, BOOL ask);
    // Drops one trailing "/" (an empty result becomes "/") and creates the folder
    // without asking.
    static int EnsurePathExists(const CString& path);

    static int BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

private:
    friend class CPathDialogSub;

    LPCTSTR m_lpszCaption;
    LPCTSTR m_lpszInitialPath;
    TCHAR m_szPathName[MAX_PATH];
    BROWSEINFOW m_bi{};
    HWND m_hWnd = nullptr;
    CWnd* m_pParentWnd;
    int m_bGetSuccess = 0;
    CPathDialogSub m_PathDialogSub;
};
