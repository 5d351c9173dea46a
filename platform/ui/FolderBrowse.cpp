// The system's folder browser, made from this layer's own controls.

#include "platform/ui/FolderBrowse.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Messages.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

// A named namespace: the library is built as one unit with its neighbours' helpers.
namespace folderbrowse
{
namespace fs = std::filesystem;

// Lives on SHBrowseForFolderW's stack for one modal run. BrowseProc reaches it only through
// t_open, and DialogBoxIndirectParam returns only after WM_DESTROY has removed that entry, so the
// state outlasts the window.
struct BrowseState
{
    BROWSEINFOW* info = nullptr;
    std::u16string listed;   // the folder whose sub-folders the list shows
    std::u16string selected; // the folder OK would answer
    // Holds one entry per list row, in the same order. The list box has no LBS_SORT, so row i of
    // the control is entries[i], and EntryPath can turn a row index back into a path.
    std::vector<std::u16string> entries;
    bool selectionSet = false;
};

// The browse windows now open (one per nesting level of modal loops).
thread_local std::map<HWND, BrowseState*> t_open;

// Builds one malloc block that holds the path and its terminator; for example u"/tmp" takes 5
// char16_t, which is 10 bytes. It is released with std::free, which both Select and IMalloc::Free
// use. Returns null when the allocation fails.
LPITEMIDLIST NewItem(const std::u16string& path)
{
    const size_t bytes = (path.size() + 1) * sizeof(char16_t);
    auto* item = static_cast<LPITEMIDLIST>(std::malloc(bytes));
    if (item)
        std::memcpy(item->path, path.c_str(), bytes);
    return item;
}

// Asks the file system at the time of the call, so a folder removed since it was listed no longer
// counts. Errors become false, and an empty path is rejected before any lookup.
bool IsFolder(const std::u16string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_directory(fs::path(gf::Utf16ToUtf8(path)), ec);
}

// An empty result means there is no parent, both for "/" and for a path with no slash. "/a/b"
// gives "/a", and "/a" gives "/" because its slash is at index 0.
std::u16string Parent(const std::u16string& folder)
{
    const size_t slash = folder.find_last_of(u'/');
    if (slash == std::u16string::npos || folder == u"/")
        return {};
    return slash == 0 ? std::u16string(u"/") : folder.substr(0, slash);
}

// Joins without doubling the root's slash: "/" with "x" gives "/x", and "/a" with "x" gives
// "/a/x".
std::u16string Child(const std::u16string& folder, const std::u16string& name)
{
    return folder == u"/" ? u"/" + name : folder + u"/" + name;
}

void Fill(HWND dlg, BrowseState& s, const std::u16string& folder)
{
    s.listed = folder;
    s.entries.clear();
    if (!Parent(folder).empty())
        s.entries.push_back(u"..");
    std::vector<std::u16string> names;
    std::error_code ec;
    // Reading stops at the first error, including a failure to open the folder, so an unreadable
    // folder shows only ".." when it has a parent.
    for (fs::directory_iterator it(fs::path(gf::Utf16ToUtf8(folder)), ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code kind;
        if (it->is_directory(kind))
            names.push_back(gf::Utf8ToUtf16(it->path().filename().string()));
    }
    // Sorts by UTF-16 code unit, so upper-case names come before lower-case ones. ".." stays first
    // because it was pushed ahead of the sorted block.
    std::sort(names.begin(), names.end());
    s.entries.insert(s.entries.end(), names.begin(), names.end());
    HWND list = ::GetDlgItem(dlg, GF_BROWSE_TREE);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::u16string& e : s.entries)
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e.c_str()));
}

// The item handed to the callback is freed as soon as the callback returns, so a callback that
// needs the path later must copy it.
void Select(HWND dlg, BrowseState& s, const std::u16string& path)
{
    s.selected = path;
    s.selectionSet = true;
    if (s.info->lpfn)
    {
        LPITEMIDLIST item = NewItem(path);
        s.info->lpfn(dlg, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(item), s.info->lParam);
        std::free(item);
    }
}

// Any out-of-range index, including LB_ERR (-1) when no row is selected, gives an empty path,
// which the caller treats as nothing to do.
std::u16string EntryPath(const BrowseState& s, LRESULT index)
{
    if (index < 0 || index >= static_cast<LRESULT>(s.entries.size()))
        return {};
    const std::u16string& name = s.entries[static_cast<size_t>(index)];
    return name == u".." ? Parent(s.listed) : Child(s.listed, name);
}

std::u16string StartFolder()
{
    std::error_code ec;
    std::u16string cwd = gf::Utf8ToUtf16(fs::current_path(ec).string());
    return IsFolder(cwd) ? cwd : std::u16string(u"/");
}

INT_PTR BrowseProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG)
    {
        auto* s = reinterpret_cast<BrowseState*>(lParam);
        // Registered before the callback runs, so a BFFM_SETSELECTIONW sent from inside
        // BFFM_INITIALIZED already finds this state.
        t_open[dlg] = s;
        ::SetDlgItemText(dlg, GF_BROWSE_TITLE, s->info->lpszTitle ? s->info->lpszTitle : u"");
        if (!(s->info->ulFlags & BIF_STATUSTEXT))
            ::ShowWindow(::GetDlgItem(dlg, GF_BROWSE_STATUS), SW_HIDE);
        const std::u16string start = StartFolder();
        Fill(dlg, *s, start);
        // Gives the state a selection while the callback runs, without sending BFFM_SELCHANGED
        // ahead of BFFM_INITIALIZED.
        s->selected = start;
        if (s->info->lpfn)
            s->info->lpfn(dlg, BFFM_INITIALIZED, 0, s->info->lParam);
        // Announced only when the callback did not pick a folder itself; otherwise its choice
        // stands and is not overwritten by the start folder.
        if (!s->selectionSet)
            Select(dlg, *s, start);
        // Centred over the window it was opened from.
        HWND owner = ::GetWindow(dlg, GW_OWNER);
        ::CenterWindow(dlg, owner ? ::GetAncestor(owner, GA_ROOT) : nullptr);
        return TRUE;
    }
    auto found = t_open.find(dlg);
    if (found == t_open.end())
        return FALSE;
    BrowseState& s = *found->second;
    switch (message)
    {
    case BFFM_SETSELECTIONW:
    {
        // wParam FALSE would pass an item list, which is a path here as well.
        const auto* text = wParam ? reinterpret_cast<LPCTSTR>(lParam)
                                  : reinterpret_cast<LPCITEMIDLIST>(lParam)->path;
        const std::u16string path = text ? text : u"";
        // A path that is not an existing folder leaves both the list and the selection unchanged,
        // and the sender gets FALSE.
        if (!IsFolder(path))
            return FALSE;
        Fill(dlg, s, path);
        Select(dlg, s, path);
        return TRUE;
    }
    case BFFM_SETSTATUSTEXTW:
        ::SetDlgItemText(dlg, GF_BROWSE_STATUS, reinterpret_cast<LPCTSTR>(lParam));
        return TRUE;
    case BFFM_ENABLEOK:
        ::EnableWindow(::GetDlgItem(dlg, IDOK), lParam != 0);
        return TRUE;
    case WM_COMMAND:
    {
        const int id = LOWORD(wParam);
        const int code = HIWORD(wParam);
        // Both a click and a double click select a folder; only a double click also lists that
        // folder's sub-folders. Double-clicking ".." therefore lists the parent.
        if (id == GF_BROWSE_TREE && (code == LBN_SELCHANGE || code == LBN_DBLCLK))
        {
            const LRESULT sel = ::SendMessage(::GetDlgItem(dlg, GF_BROWSE_TREE), LB_GETCURSEL, 0, 0);
            const std::u16string path = EntryPath(s, sel);
            if (path.empty())
                return TRUE;
            if (code == LBN_DBLCLK)
                Fill(dlg, s, path);
            Select(dlg, s, path);
            return TRUE;
        }
        if (id == IDOK || id == IDCANCEL)
        {
            ::EndDialog(dlg, id);
            return TRUE;
        }
        return FALSE;
    }
    case WM_DESTROY:
        // Drops the entry so that a later window reusing this handle cannot reach this run's
        // state.
        t_open.erase(dlg);
        return FALSE;
    default:
        return FALSE;
    }
}

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
} // namespace folderbrowse

void IMalloc::Free(void* block)
{
    std::free(block);
}

// Every caller gets the same static allocator, and Release never destroys it. A null out-pointer
// gives E_FAIL.
long SHGetMalloc(IMalloc** allocator)
{
    static IMalloc shared;
    if (!allocator)
        return E_FAIL;
    *allocator = &shared;
    return S_OK;
}

LPITEMIDLIST SHBrowseForFolderW(BROWSEINFOW* info)
{
    if (!info)
        return nullptr;
    const DialogTemplate layout{
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 227, 270, u"Browse For Folder",
        u"MS Sans Serif", 8,
        {
            {u"Static", GF_BROWSE_TITLE, u"", folderbrowse::kChild | SS_LEFT, 0, 7, 6, 213, 16},
            {u"Static", GF_BROWSE_STATUS, u"", folderbrowse::kChild | SS_LEFT, 0, 7, 24, 213, 8},
            {u"ListBox", GF_BROWSE_TREE, u"", folderbrowse::kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 52,
             213, 188},
            {u"Button", IDOK, u"OK", folderbrowse::kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 116, 248, 50, 14},
            {u"Button", IDCANCEL, u"Cancel", folderbrowse::kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 170, 248, 50, 14},
        }};
    folderbrowse::BrowseState state;
    state.info = info;
    const INT_PTR result =
        ::DialogBoxIndirectParam(nullptr, &layout, info->hwndOwner, folderbrowse::BrowseProc, reinterpret_cast<LPARAM>(&state));
    if (result != IDOK)
        return nullptr;
    if (info->pszDisplayName)
    {
        // The display name is the last path component, so "/home/u" gives "u". The root "/" is
        // kept whole because of the size check. The name is cut to MAX_PATH - 1 characters to
        // leave room for the terminator.
        std::u16string name = state.selected;
        const size_t slash = name.find_last_of(u'/');
        if (slash != std::u16string::npos && name.size() > 1)
            name = name.substr(slash + 1);
        name = name.substr(0, MAX_PATH - 1);
        std::copy(name.begin(), name.end(), info->pszDisplayName);
        info->pszDisplayName[name.size()] = 0;
    }
    return folderbrowse::NewItem(state.selected);
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST item, LPTSTR path)
{
    if (!path)
        return FALSE;
    // Cleared first so that every later FALSE return leaves an empty string.
    path[0] = 0;
    if (!item || !folderbrowse::IsFolder(item->path))
        return FALSE;
    const std::u16string p = item->path;
    // A path of MAX_PATH characters or more is refused rather than cut, since there would be no
    // room for the terminator.
    if (p.size() >= MAX_PATH)
        return FALSE;
    std::copy(p.begin(), p.end(), path);
    path[p.size()] = 0;
    return TRUE;
}
