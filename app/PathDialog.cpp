/*
 * Runs a folder picker on the shell's browse-for-folder dialog with an added edit for a typed
 * path. The constructor fills BROWSEINFO and DoModal runs SHBrowseForFolderW. On BFFM_INITIALIZED
 * the callback subclasses the window with CPathDialogSub and creates the edit above the tree. Tree
 * selections copy their path into the edit, and edits copy it into m_szPathName. On OK,
 * CPathDialogSub validates and, after asking, creates the folder through MakeSurePathExists; it
 * then sets m_bGetSuccess, the only way DoModal returns IDOK. CreateFolderPath checks or builds
 * "/"-rooted paths one component at a time.
 */
#include "app/PathDialog.h"

#include "platform/files/Paths.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace
{
// Each message receives the path through CString::Format at its %s.
const TCHAR kAskCreate[] = _T("The folder:\n\n%s\n\ndoes not exist. Do you want the folder to be created?");
const TCHAR kInvalid[] = _T("The folder:\n\n%s\n\nis invalid. Please reenter.");
const TCHAR kCannotCreate[] = _T("The folder:\n\n%s\n\ncan not be created. Please double check.");

CString TextOfItem(HWND dlg, int id)
{
    // GetDlgItemText truncates longer text to MAX_PATH-1 characters.
    TCHAR buffer[MAX_PATH] = {};
    ::GetDlgItemText(dlg, id, buffer, MAX_PATH);
    return CString(buffer);
}

void CopyToPathBuffer(TCHAR* buffer, const CString& text)
{
    // Copies at most MAX_PATH-1 characters and always writes the terminator at n.
    const int n = std::min(text.GetLength(), MAX_PATH - 1);
    for (int i = 0; i < n; ++i)
        buffer[i] = text[i];
    buffer[n] = 0;
}
} // namespace

BEGIN_MESSAGE_MAP(CPathDialogSub, CWnd)
ON_MESSAGE(WM_COMMAND, OnCommandMessage)
END_MESSAGE_MAP()

LRESULT CPathDialogSub::OnCommandMessage(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    // Only edit changes and OK clicks are taken here; everything else, Cancel included, goes to
    // the browse dialog.
    if (id == GF_PATH_EDIT && code == EN_CHANGE)
    {
        OnChangeEditPath();
        return 0;
    }
    if (id == IDOK && code == BN_CLICKED)
    {
        // The browser's own OK processing is not run: OK means the typed path.
        OnOK();
        return 0;
    }
    return DefWindowProc(WM_COMMAND, wParam, lParam);
}

void CPathDialogSub::OnChangeEditPath()
{
    // OK stays enabled only while the typed path is not empty.
    CPathDialog* dlg = m_pPathDialog;
    CopyToPathBuffer(dlg->m_szPathName, TextOfItem(m_hWnd, GF_PATH_EDIT));
    ::SendMessage(m_hWnd, BFFM_ENABLEOK, 0, dlg->m_szPathName[0] != 0);
}

void CPathDialogSub::OnOK()
{
    CPathDialog* dlg = m_pPathDialog;
    CopyToPathBuffer(dlg->m_szPathName, TextOfItem(m_hWnd, GF_PATH_EDIT));
    // Any non-zero result (invalid, cannot be created, or declined with -1) keeps the dialog open
    // with the focus back in the edit.
    if (CPathDialog::MakeSurePathExists(dlg->m_szPathName, TRUE) != 0)
    {
        ::SetFocus(::GetDlgItem(m_hWnd, GF_PATH_EDIT));
        return;
    }
    // Only this path sets the flag that makes DoModal return IDOK.
    dlg->m_bGetSuccess = 1;
    ::EndDialog(m_hWnd, IDOK);
}

CPathDialog::CPathDialog(LPCTSTR caption, LPCTSTR title, LPCTSTR initialPath, CWnd* parent)
    : m_lpszCaption(caption), m_lpszInitialPath(initialPath), m_szPathName{}, m_pParentWnd(parent)
{
    // The safe owner: the window the user works in under the parent's top-level window
    // (a dialog open over it), so that the browse window opens above that one.
    HWND owner = parent ? ::GetAncestor(parent->GetSafeHwnd(), GA_ROOT) : nullptr;
    if (owner)
        owner = ::GetLastActivePopup(owner);
    m_bi.hwndOwner = owner;
    m_bi.pidlRoot = nullptr;
    m_bi.lpszTitle = title;
    // Only file-system folders can be chosen; the status line is hidden once the window is
    // initialized.
    m_bi.ulFlags = BIF_STATUSTEXT | BIF_RETURNONLYFSDIRS;
    m_bi.lpfn = BrowseCallbackProc;
    // The callback finds this object through lParam; DoModal sets it again before each run.
    m_bi.lParam = reinterpret_cast<LPARAM>(this);
    m_PathDialogSub.m_pPathDialog = this;
}

int CPathDialog::DoModal()
{
    TCHAR displayName[MAX_PATH] = {};
    m_bi.lParam = reinterpret_cast<LPARAM>(this);
    m_bi.pszDisplayName = displayName;
    IMalloc* allocator = nullptr;
    // The shell allocator is needed to free the returned item list; without it nothing is shown
    // and -1 is returned.
    if (SHGetMalloc(&allocator) != S_OK || !allocator)
        return -1;
    m_bGetSuccess = 0;
    // The item list is not used: the chosen folder is what the edit held on OK.
    LPITEMIDLIST item = SHBrowseForFolderW(&m_bi);
    if (item)
        allocator->Free(item);
    allocator->Release();
    // The callback set m_hWnd; it is cleared because the browse window no longer exists.
    m_hWnd = nullptr;
    return m_bGetSuccess == 1 ? IDOK : -1;
}

int CPathDialog::BrowseCallbackProc(HWND hwnd, UINT message, LPARAM lParam, LPARAM data)
{
    auto* dlg = reinterpret_cast<CPathDialog*>(data);
    if (!dlg)
        return 0;
    if (message == BFFM_INITIALIZED)
    {
        dlg->m_hWnd = hwnd;
        if (dlg->m_lpszCaption)
            ::SetWindowText(hwnd, dlg->m_lpszCaption);
        // Subclassing at initialization lets CPathDialogSub receive WM_COMMAND from the edit and
        // the OK button.
        dlg->m_PathDialogSub.SubclassWindow(hwnd);
        ::ShowWindow(::GetDlgItem(hwnd, GF_BROWSE_STATUS), SW_HIDE);

        // The edit takes the band from 27 to 4 pixels above the folder list.
        RECT tree{};
        ::GetWindowRect(::GetDlgItem(hwnd, GF_BROWSE_TREE), &tree);
        POINT topLeft{tree.left, tree.top};
        POINT bottomRight{tree.right, tree.bottom};
        ::ScreenToClient(hwnd, &topLeft);
        ::ScreenToClient(hwnd, &bottomRight);
        // The edit is 23 pixels high, as wide as the tree, and uses the dialog's font.
        HWND edit = ::CreateWindowEx(WS_EX_CLIENTEDGE, _T("EDIT"), _T(""),
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, topLeft.x, topLeft.y - 27,
                                     bottomRight.x - topLeft.x, 23, hwnd,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(GF_PATH_EDIT)), nullptr, nullptr);
        ::SendMessage(edit, WM_SETFONT, ::SendMessage(hwnd, WM_GETFONT, 0, 0), FALSE);

        // Without a folder from the caller the user's pictures are the place to start, not
        // whatever folder the program happened to be started from.
        CString start;
        if (dlg->m_lpszInitialPath && dlg->m_lpszInitialPath[0])
            start = dlg->m_lpszInitialPath;
        else
        {
            start = gf::GetUserFolder("PICTURES");
            if (start.IsEmpty() || !gf::FolderExists(start))
                start = gf::GetHomeFolder();
        }
        ::SendMessage(hwnd, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(start)));
        return 0;
    }
    if (message == BFFM_SELCHANGED)
    {
        TCHAR path[MAX_PATH] = {};
        // Fails for items outside the file system; OK is then disabled and the edit is emptied.
        const BOOL found = SHGetPathFromIDListW(reinterpret_cast<LPCITEMIDLIST>(lParam), path);
        if (!found)
            path[0] = 0;
        ::SendMessage(hwnd, BFFM_ENABLEOK, 0, found && path[0] != 0);
        ::SendMessage(hwnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
        ::SetDlgItemText(hwnd, GF_PATH_EDIT, path);
    }
    return 0;
}

BOOL CPathDialog::IsValidFolderName(LPCTSTR name)
{
    if (!name || !name[0])
        return FALSE;
    const CString text(name);
    const auto edge = [](TCHAR c) { return c == '\t' || c == ' ' || c == '.'; };
    // A name that starts or ends with a tab, space or dot fails. For example, " x", "data." and
    // ".." are all rejected.
    if (edge(text[0]) || edge(text[text.GetLength() - 1]))
        return FALSE;
    for (int i = 0; i < text.GetLength(); ++i)
    {
        switch (text[i])
        {
        // Both separators are among the rejected characters, so only a single path component can
        // pass.
        case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|':
            return FALSE;
        default:
            break;
        }
    }
    return TRUE;
}

// Returns 0 when the path is valid (and, unless checkOnly, exists), 1 when it is invalid and 2
// when a folder could not be created.
int CPathDialog::CreateFolderPath(LPCTSTR path, BOOL checkOnly)
{
    if (!path)
        return 1;
    const CString text(path);
    // Paths of MAX_PATH characters or more count as invalid, as do paths not starting with "/".
    if (text.GetLength() >= MAX_PATH)
        return 1;
    if (text.IsEmpty() || text[0] != '/')
        return 1;
    // The root alone is accepted in checkOnly mode; otherwise it must already exist.
    if (text.GetLength() == 1)
        return checkOnly || gf::FolderExists(text) ? 0 : 2;
    // Component by component after the root; an empty one (a doubled or a
    // trailing "/") is not a folder name.
    int start = 1;
    for (;;)
    {
        // For example, "/a/b" checks "a" (start 1, end 2), then "b" (start 3, end 4, the length),
        // and returns 0. "/a//b" meets an empty component and returns 1.
        int end = text.Find('/', start);
        if (end < 0)
            end = text.GetLength();
        const CString component = text.Mid(start, end - start);
        if (!IsValidFolderName(component))
            return 1;
        if (!checkOnly)
        {
            const CString upTo = text.Left(end);
            ::mkdir(upTo.ToUtf8().c_str(), 0777);
            // The mkdir result is not checked; existence afterwards decides, so a folder that
            // already exists passes.
            if (!gf::FolderExists(upTo))
                return 2;
        }
        if (end >= text.GetLength())
            return 0;
        start = end + 1;
    }
}

int CPathDialog::MakeSurePathExists(LPCTSTR path, BOOL ask)
{
    const CString text(path ? path : _T(""));
    // Syntax is checked in full before anything is created, so an invalid path creates no leading
    // folders.
    int r = CreateFolderPath(path, TRUE);
    if (r == 0)
    {
        if (gf::FolderExists(text))
            return 0;
        // With ask FALSE, a missing folder is created without a question.
        if (ask)
        {
            CString question;
            question.Format(kAskCreate, static_cast<LPCTSTR>(text));
            if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
                return -1;
        }
        r = CreateFolderPath(path, FALSE);
        if (r == 0)
            return 0;
    }
    CString message;
    // r of 1 picks the invalid-path message; r of 2 picks the cannot-create message.
    message.Format(r == 1 ? kInvalid : kCannotCreate, static_cast<LPCTSTR>(text));
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
    return r;
}

int CPathDialog::EnsurePathExists(const CString& path)
{
    CString folder = path;
    // One trailing "/" is dropped, so "/a/b/" is checked as "/a/b". A path that becomes empty, "/"
    // included, is checked as the root.
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == '/')
        folder = folder.Left(folder.GetLength() - 1);
    if (folder.IsEmpty())
        folder = _T("/");
    // No question is asked, but a failure still shows its warning box.
    return MakeSurePathExists(folder, FALSE);
}
