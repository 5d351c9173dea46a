#pragma once
// The system's folder browser: a modal window listing folders (control 14145),
// with the caller's instruction text above it (14146), a status line (14147) and
// OK and Cancel. A caller's callback hears BFFM_INITIALIZED once the window is up
// and BFFM_SELCHANGED whenever the selected folder changes, and may send the
// window BFFM_SETSELECTIONW, BFFM_SETSTATUSTEXTW and BFFM_ENABLEOK. The answer is
// an item list naming the folder that was selected when OK ended the window; the
// caller frees it through the shell allocator.
//
// The list shows the selected folder's sub-folders, ".." first when it has a
// parent: a single click selects one, a double click enters it.

#include "platform/base/String.h"
#include "platform/base/Types.h"

#define GF_BROWSE_TREE 14145
#define GF_BROWSE_TITLE 14146
#define GF_BROWSE_STATUS 14147

#define BIF_RETURNONLYFSDIRS 0x0001u
#define BIF_STATUSTEXT 0x0004u

#define BFFM_INITIALIZED 1
#define BFFM_SELCHANGED 2
#define BFFM_ENABLEOK (WM_USER + 101)
#define BFFM_SETSELECTIONW (WM_USER + 103)
#define BFFM_SETSTATUSTEXTW (WM_USER + 104)

#ifndef S_OK
#define S_OK 0
#define E_FAIL static_cast<long>(0x80004005L)
#endif

// An item list: here a zero-ended path.
struct ITEMIDLIST
{
    char16_t path[1];
};
typedef ITEMIDLIST* LPITEMIDLIST;
typedef const ITEMIDLIST* LPCITEMIDLIST;

typedef int (*BFFCALLBACK)(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);

struct BROWSEINFOW
{
    HWND hwndOwner;
    LPCITEMIDLIST pidlRoot;
    LPTSTR pszDisplayName; // receives the chosen folder's name (MAX_PATH characters)
    LPCTSTR lpszTitle;     // the instruction text above the list
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

// The shell allocator: Free takes back what the browser handed out.
struct IMalloc
{
    virtual void Free(void* block);
    virtual ULONG Release() { return 1; }
    virtual ~IMalloc() = default;
};
long SHGetMalloc(IMalloc** allocator);

// Runs the browser modally; null when it was cancelled.
LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info);
// Copies the item's path (MAX_PATH characters at most) into path; FALSE (and ""
// in path) when the item names no file-system folder.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST item, LPTSTR path);
