// The common file dialogs, made from this layer's own controls.

#include "platform/ui/FileDialog.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/FilePortal.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Style shared by every control in the dialog layout: each is a child window and is shown as soon
// as the dialog is created.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Text crosses between the dialog's UTF-16 strings and the filesystem library as UTF-8. ToPath and
// FromPath are the only bridge used here, so any path that reaches fs passes through them.
fs::path ToPath(const std::u16string& s)
{
    return fs::path(gf::Utf16ToUtf8(s));
}

std::u16string FromPath(const fs::path& p)
{
    return gf::Utf8ToUtf16(p.string());
}

// Folds only ASCII A–Z, so Matches and LowerText treat other letters as case-sensitive.
char16_t Lower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string LowerText(std::u16string s)
{
    std::transform(s.begin(), s.end(), s.begin(), Lower);
    return s;
}

// These helpers pass an error_code, so an unreadable or missing path yields false instead of
// throwing out of a message handler.
bool IsFolder(const fs::path& p)
{
    std::error_code ec;
    return fs::is_directory(p, ec);
}

bool Exists(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(p, ec);
}

// A regular file (or a link to one) this user may run.
bool IsProgram(const fs::path& p)
{
    std::error_code ec;
    return fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0;
}

// Fallback start folder: $HOME when it is set, non-empty and an existing folder, otherwise the
// process's current folder. If that lookup also fails, fs::current_path gives an empty path and
// the result is an empty string.
std::u16string HomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && *home && IsFolder(home))
        return gf::Utf8ToUtf16(home);
    std::error_code ec;
    return FromPath(fs::current_path(ec));
}

// Splits a "*.jpg; *.jpeg" style list on ';', trims spaces at both ends and lower-cases each
// piece, so CFileDialog::Filter::patterns hold lower-case text. Empty pieces such as "a;;b" or a
// trailing ';' are dropped.
std::vector<std::u16string> SplitPatterns(const std::u16string& text)
{
    std::vector<std::u16string> out;
    size_t start = 0;
    // Uses <= so the last piece after the final ';' (or a text with no ';') is still taken. start
    // then steps past size() to end the loop.
    while (start <= text.size())
    {
        size_t end = text.find(u';', start);
        if (end == std::u16string::npos)
            end = text.size();
        std::u16string p = text.substr(start, end - start);
        while (!p.empty() && p.front() == u' ')
            p.erase(p.begin());
        while (!p.empty() && p.back() == u' ')
            p.pop_back();
        if (!p.empty())
            out.push_back(LowerText(p));
        start = end + 1;
    }
    return out;
}

bool HasWildcard(const std::u16string& s)
{
    return s.find_first_of(u"*?") != std::u16string::npos;
}

// Builds the dialog template in dialog units. The default button reads Select, Open or Save by
// mode, and the control ids are the ones that OnInitDialog, List, Accept and OnCommand look up.
DialogTemplate Layout(bool open, bool folderMode, const char16_t* title)
{
    const char16_t* ok = folderMode ? u"Select" : open ? u"Open" : u"Save";
    return DialogTemplate{
        WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 0, 280, 186, title,
        u"MS Sans Serif", 8,
        {
            {u"Static", -1, u"File &name:", kChild | SS_LEFT, 0, 7, 148, 50, 8},
            {u"Edit", GF_FILE_NAME, u"", kChild | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 60, 146, 150, 12},
            {u"Static", -1, u"Files of &type:", kChild | SS_LEFT, 0, 7, 166, 50, 8},
            {u"ComboBox", GF_FILE_TYPE, u"", kChild | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, 60, 164, 150,
             80},
            {u"Button", IDOK, ok, kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 220, 145, 53, 14},
            {u"Button", IDCANCEL, u"Cancel", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 220, 163, 53, 14},
            {u"ListBox", GF_FILE_LIST, u"", kChild | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0, 7, 22,
             266, 118},
            {u"Static", -1, u"Look &in:", kChild | SS_LEFT, 0, 7, 7, 40, 8},
            {u"Edit", GF_FILE_FOLDER, u"", kChild | WS_BORDER | ES_READONLY | ES_AUTOHSCROLL, 0, 50, 5, 190, 12},
            {u"Button", GF_FILE_UP, u"Up", kChild | WS_TABSTOP | BS_PUSHBUTTON, 0, 245, 5, 28, 12},
        }};
}

// Current text of a dialog control, used to read the typed file name when OK is pressed.
std::u16string ItemText(HWND dlg, int id)
{
    return gf::ui::detail::TextOf(GetDlgItem(dlg, id));
}
} // namespace

// Splits on '|' and pairs the pieces as description and pattern list. "Text|*.txt|All|*.*||" gives
// the pieces Text, *.txt, All, *.* and "", hence two filters. A description with no pattern piece
// after it is ignored.
std::vector<CFileDialog::Filter> CFileDialog::ParseFilter(const std::u16string& text)
{
    std::vector<Filter> out;
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(u'|', start);
        if (end == std::u16string::npos)
            end = text.size();
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2)
    {
        if (parts[i].empty() && parts[i + 1].empty())
            break; // the closing "||"
        out.push_back({parts[i], SplitPatterns(parts[i + 1])});
    }
    return out;
}

// The match is case-insensitive through Lower. For "a.txt" against "*.txt", the '*' records star=0
// and mark=0. The 'a' fails against '.', so n restarts at mark 1, and ".txt" then matches to the
// end.
bool CFileDialog::Matches(const std::u16string& name, const std::u16string& pattern)
{
    // Iterative wildcard match with one back-tracking point.
    size_t n = 0;
    size_t p = 0;
    size_t star = std::u16string::npos;
    size_t mark = 0;
    // On a mismatch after a '*', the star is retried one name character later (mark+1). Only the
    // most recent '*' is kept as the retry point.
    while (n < name.size())
    {
        if (p < pattern.size() && (pattern[p] == u'?' || Lower(pattern[p]) == Lower(name[n])))
        {
            ++n;
            ++p;
        }
        else if (p < pattern.size() && pattern[p] == u'*')
        {
            star = p++;
            mark = n;
        }
        else if (star != std::u16string::npos)
        {
            p = star + 1;
            n = ++mark;
        }
        else
            return false;
    }
    // Trailing stars match the empty rest, so "abc*" matches "abc".
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    // "*.*" also takes names without a dot, as on Windows.
    return p == pattern.size() || pattern.substr(p) == u".*";
}

// An empty path gives the home folder. Otherwise the path is made absolute and normalized, then
// walked upward: "/home/u/missing/x.txt" yields "/home/u" if that exists.
std::u16string CFileDialog::NearestFolder(const std::u16string& path)
{
    if (path.empty())
        return HomeFolder();
    std::error_code ec;
    fs::path p = fs::absolute(ToPath(path), ec).lexically_normal();
    // The walk stops at the root, whose parent_path equals itself. If even the root is not a
    // folder, the home folder is returned.
    while (!p.empty() && !IsFolder(p))
    {
        const fs::path parent = p.parent_path();
        if (parent == p)
            break;
        p = parent;
    }
    return IsFolder(p) ? FromPath(p) : HomeFolder();
}

// The base dialog gets no template here. DoModal builds m_layout and points m_template at it,
// because the title in m_ofn may still change after construction.
CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : CDialog(static_cast<const DialogTemplate*>(nullptr), parent), m_open(openFileDialog != FALSE)
{
    m_ofn.lStructSize = sizeof m_ofn;
    m_ofn.Flags = flags;
    m_ofn.nFilterIndex = 1;
    m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
    if (defExt)
    {
        // "*.box", ".box" and "box" all name the extension "box".
        m_defExt = defExt;
        // Keeps only what follows the last dot: "*.box" and ".box" both reduce to "box", and "box"
        // has no dot and is kept as is.
        const size_t dot = m_defExt.find_last_of(u'.');
        if (dot != std::u16string::npos)
            m_defExt.erase(0, dot + 1);
    }
    if (fileName)
        m_initialName = fileName;
    if (filter)
        m_filters = ParseFilter(filter);
}

// Both getters derive their result from m_path, which is filled only when the dialog ended with
// IDOK. GetFileExt drops the leading dot: "/d/a.tar.gz" gives "gz".
CString CFileDialog::GetFileName() const
{
    return CString(FromPath(ToPath(m_path.GetString()).filename()).c_str());
}

CString CFileDialog::GetFileExt() const
{
    std::u16string ext = FromPath(ToPath(m_path.GetString()).extension());
    if (!ext.empty())
        ext.erase(0, 1);
    return CString(ext.c_str());
}

// The order is the portal first, then the program check on its answer, and finally the dialog's
// own window only when no portal answered (-1).
INT_PTR CFileDialog::DoModal()
{
    const std::u16string title = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : (m_open ? u"Open" : u"Save As");
    m_layout = Layout(m_open, false, title.c_str());
    m_template = &m_layout;
    // A name put into m_ofn.lpstrFile after construction replaces the constructor's fileName.
    if (m_ofn.lpstrFile && m_ofn.lpstrFile[0])
        m_initialName = m_ofn.lpstrFile;
    INT_PTR result = -1;
    // result stays -1 when the portal is disabled, which sends control to the dialog's own window
    // below.
    if (gf::ui::portal::PortalEnabled())
        result = AskPortal(title);
    // The desktop's chooser filters by name only: a program it gives must have its run bit.
    if (result == IDOK && m_open && (m_ofn.Flags & GF_OFN_PROGRAMS) && !IsProgram(ToPath(m_path.GetString())))
    {
        AfxMessageBox((FromPath(ToPath(m_path.GetString()).filename()) + u"\nThis file is not a program you may run.")
                          .c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        m_path.Empty();
        result = IDCANCEL;
    }
    // The own dialog is only shown when the portal gave no answer. A cancel or a rejected program
    // from the portal returns IDCANCEL without showing it.
    if (result == -1) // no portal answered: our own dialog
        result = CDialog::DoModal();
    // Copies at most nMaxFile-1 characters and then the terminator. With nMaxFile 5, "/a/bcdef"
    // comes back as "/a/b".
    if (result == IDOK && m_ofn.lpstrFile && m_ofn.nMaxFile > 0)
    {
        const std::u16string path = m_path.GetString();
        const size_t n = std::min<size_t>(path.size(), m_ofn.nMaxFile - 1);
        std::copy_n(path.begin(), n, m_ofn.lpstrFile);
        m_ofn.lpstrFile[n] = 0;
    }
    return result;
}

// A folder part in the initial name replaces lpstrInitialDir. "docs/a.txt" gives folder "docs/"
// (trailing slash kept) and name "a.txt". Both '/' and '\\' count as separators.
void CFileDialog::SplitInitialName(std::u16string* folder, std::u16string* name) const
{
    *name = m_initialName;
    *folder = m_ofn.lpstrInitialDir ? m_ofn.lpstrInitialDir : u"";
    const size_t slash = name->find_last_of(u"/\\");
    if (slash != std::u16string::npos)
    {
        *folder = name->substr(0, slash + 1);
        name->erase(0, slash + 1);
    }
}

// Loops so that a save which gained an extension can be asked again when the user refuses to
// replace the existing file.
INT_PTR CFileDialog::AskPortal(const std::u16string& title)
{
    namespace portal = gf::ui::portal;
    portal::Request request;
    request.save = !m_open;
    request.title = title;
    for (const Filter& f : m_filters)
        request.filters.push_back({f.description, f.patterns});
    request.filterIndex = m_ofn.nFilterIndex;
    // The initial name may carry a folder; a missing folder opens the nearest existing one.
    std::u16string start, name;
    SplitInitialName(&start, &name);
    // An empty start folder is left out, so the chooser picks its own folder.
    if (!start.empty())
        request.folder = NearestFolder(start);
    // A wildcard name such as "*.txt" is a filter for the own dialog, not a name to propose, so it
    // is not sent.
    if (!HasWildcard(name))
        request.name = name;
    for (;;)
    {
        portal::Result chosen;
        // The desktop's chooser is modal as our own dialog is: the program's windows wait for it.
        HWND owner = ModalOwner();
        // The ModalRun spans only the Ask call and is ended before any message box below.
        gf::ui::ModalRun run(nullptr, owner ? ::GetAncestor(owner, GA_ROOT) : nullptr);
        const portal::Answer answer = portal::Ask(request, &chosen);
        run.End();
        switch (answer)
        {
        case portal::Answer::NoPortal:
            return -1;
        case portal::Answer::Cancelled:
            return IDCANCEL;
        case portal::Answer::Chosen:
            break;
        }
        // A filterIndex of 0 means the chooser's filter matched none of ours, so the previous
        // index is kept.
        if (chosen.filterIndex)
            m_ofn.nFilterIndex = chosen.filterIndex;
        std::filesystem::path full = ToPath(chosen.path);
        // Open dialogs never add an extension to the portal's answer. Saves use the chosen
        // filter's extension, or the default one.
        const std::u16string ext = m_open ? std::u16string() : SaveExtension(m_ofn.nFilterIndex);
        if (!ext.empty() && !full.has_extension())
        {
            full += "." + gf::Utf16ToUtf8(ext);
            // The chooser asked about the name without its extension: replacing the file
            // of the full name is asked here, and No asks for another name.
            if ((m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(full) &&
                AfxMessageBox((FromPath(full.filename()) + u" already exists.\nDo you want to replace it?").c_str(),
                              MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
            {
                request.folder = FromPath(full.parent_path());
                request.name = FromPath(full.filename());
                request.filterIndex = m_ofn.nFilterIndex;
                continue;
            }
        }
        m_path = CString(FromPath(full).c_str());
        return IDOK;
    }
}

// "*.*" gives "*" after the prefix, which has a wildcard, so the default extension is used. "*"
// lacks the "*." prefix and falls back the same way. The returned extension is lower-case because
// the patterns are.
std::u16string CFileDialog::SaveExtension(DWORD filterIndex) const
{
    // The type the user picked is the type written: the chosen filter's extension
    // ("*.bmp" gives "bmp", "*.jpg;*.jpeg" its first), else the default one.
    if (filterIndex >= 1 && filterIndex <= m_filters.size())
    {
        const std::vector<std::u16string>& patterns = m_filters[filterIndex - 1].patterns;
        if (!patterns.empty() && patterns[0].starts_with(u"*.") && patterns[0].size() > 2 &&
            !HasWildcard(patterns[0].substr(2)))
            return patterns[0].substr(2);
    }
    return m_defExt;
}

// The combo box gets the filters in order, so combo index i is filter i+1. Accept and
// CurrentPatterns rely on that.
BOOL CFileDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    HWND types = ::GetDlgItem(m_hWnd, GF_FILE_TYPE);
    for (const Filter& f : m_filters)
        ::SendMessage(types, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(f.description.c_str()));
    if (!m_filters.empty())
    {
        // An out-of-range index is clamped: 0 selects the first filter, and 9 with three filters
        // selects the third.
        const DWORD index = std::clamp<DWORD>(m_ofn.nFilterIndex, 1, static_cast<DWORD>(m_filters.size()));
        ::SendMessage(types, CB_SETCURSEL, index - 1, 0);
    }
    // The initial name may carry a folder; a name with wildcards filters the list.
    std::u16string start, name;
    SplitInitialName(&start, &name);
    if (HasWildcard(name))
        m_typedPatterns = SplitPatterns(name);
    ::SetDlgItemText(m_hWnd, GF_FILE_NAME, name.c_str());
    Enter(NearestFolder(start));
    // Typing replaces the proposed name at once.
    ::SetFocus(::GetDlgItem(m_hWnd, GF_FILE_NAME));
    ::SendMessage(::GetDlgItem(m_hWnd, GF_FILE_NAME), EM_SETSEL, 0, -1);
    // FALSE because focus was set explicitly to the name box above.
    return FALSE;
}

// Typed wildcards win over the combo box. With no filters (no selection) every file is listed
// through "*".
std::vector<std::u16string> CFileDialog::CurrentPatterns() const
{
    if (!m_typedPatterns.empty())
        return m_typedPatterns;
    const LRESULT sel = ::SendMessage(::GetDlgItem(m_hWnd, GF_FILE_TYPE), CB_GETCURSEL, 0, 0);
    if (sel < 0 || sel >= static_cast<LRESULT>(m_filters.size()))
        return {u"*"};
    return m_filters[static_cast<size_t>(sel)].patterns;
}

void CFileDialog::Enter(const std::u16string& folder)
{
    m_folder = folder;
    ::SetDlgItemText(m_hWnd, GF_FILE_FOLDER, folder.c_str());
    List();
}

// Rebuilds m_entries and the list box together. The list box has no LBS_SORT, so list item i is
// always m_entries[i], which OnOK and OnCommand index by.
void CFileDialog::List()
{
    m_entries.clear();
    std::vector<Entry> folders;
    std::vector<Entry> files;
    const std::vector<std::u16string> patterns = CurrentPatterns();
    std::error_code ec;
    for (fs::directory_iterator it(ToPath(m_folder), ec), end; !ec && it != end; it.increment(ec))
    {
        const std::u16string name = FromPath(it->path().filename());
        // Names beginning with '.' are hidden, which also excludes "." and ".." from the scan.
        if (name.empty() || name[0] == u'.')
            continue;
        // Folders are listed whatever the patterns are. Files need a pattern match and, under
        // GF_OFN_PROGRAMS, the run bit as well.
        if (IsFolder(it->path()))
            folders.push_back({name, true});
        else if (std::any_of(patterns.begin(), patterns.end(),
                             [&](const std::u16string& p) { return Matches(name, p); }) &&
                 (!(m_ofn.Flags & GF_OFN_PROGRAMS) || IsProgram(it->path())))
            files.push_back({name, false});
    }
    // Orders names case-insensitively and breaks ties by the exact text, so "Readme" and "readme"
    // still have a fixed order.
    auto byName = [](const Entry& a, const Entry& b) {
        const std::u16string la = LowerText(a.name);
        const std::u16string lb = LowerText(b.name);
        return la != lb ? la < lb : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    // A root such as "/" has no relative part, so no ".." entry is offered there.
    if (ToPath(m_folder).has_relative_path())
        m_entries.push_back({u"..", true});
    m_entries.insert(m_entries.end(), folders.begin(), folders.end());
    m_entries.insert(m_entries.end(), files.begin(), files.end());
    HWND list = ::GetDlgItem(m_hWnd, GF_FILE_LIST);
    ::SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const Entry& e : m_entries)
    {
        const std::u16string shown = e.folder ? e.name + u"/" : e.name;
        ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(shown.c_str()));
    }
}

// Returns false to keep the dialog open. This happens after filtering by wildcards, entering a
// folder, or showing a message box.
bool CFileDialog::Accept(const std::u16string& typed)
{
    std::u16string name = typed;
    // Trailing spaces are dropped, so "a.txt " names "a.txt". Leading spaces are kept.
    while (!name.empty() && name.back() == u' ')
        name.pop_back();
    if (name.empty() || name.find(u'\0') != std::u16string::npos)
        return false;
    if (HasWildcard(name))
    {
        m_typedPatterns = SplitPatterns(name);
        List();
        return false;
    }
    std::error_code ec;
    const fs::path typedPath = ToPath(name);
    // A relative name is taken from the current folder: "sub/x" in /d becomes /d/sub/x, and "../x"
    // normalizes to /x.
    fs::path full = (typedPath.is_absolute() ? typedPath : ToPath(m_folder) / typedPath).lexically_normal();
    if (IsFolder(full))
    {
        Enter(FromPath(fs::absolute(full, ec).lexically_normal()));
        ::SetDlgItemText(m_hWnd, GF_FILE_NAME, u"");
        return false;
    }
    const LRESULT type = ::SendMessage(::GetDlgItem(m_hWnd, GF_FILE_TYPE), CB_GETCURSEL, 0, 0);
    // The combo index is turned into a filter number: selection 0 becomes filter 1, and no
    // selection (-1) becomes 0, which makes SaveExtension use the default.
    const std::u16string ext = m_open ? m_defExt : SaveExtension(type >= 0 ? static_cast<DWORD>(type) + 1 : 0);
    // Open dialogs add the default extension only when the name as typed does not exist, so an
    // existing file "notes" is opened as is.
    if (!ext.empty() && !full.has_extension() && !(m_open && Exists(full)))
        full += "." + gf::Utf16ToUtf8(ext);
    const std::u16string shown = FromPath(full.filename());
    // The checks run in a fixed order: the folder exists, then must-exist, then the run bit, then
    // the overwrite question. The first failure keeps the dialog open.
    if (!IsFolder(full.parent_path()))
    {
        AfxMessageBox((shown + u"\nThe folder does not exist.").c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (m_open && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(full))
    {
        AfxMessageBox((shown + u"\nFile not found.\nPlease verify the correct file name was given.").c_str(),
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (m_open && (m_ofn.Flags & GF_OFN_PROGRAMS) && !IsProgram(full))
    {
        AfxMessageBox((shown + u"\nThis file is not a program you may run.").c_str(), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    if (!m_open && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(full) &&
        AfxMessageBox((shown + u" already exists.\nDo you want to replace it?").c_str(),
                      MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return false;
    m_path = CString(FromPath(full).c_str());
    // The filter index is only updated on success, as the 1-based number of the combo selection.
    if (type >= 0)
        m_ofn.nFilterIndex = static_cast<DWORD>(type) + 1;
    return true;
}

// Enter on a selected list item acts on it. Only a folder entry stops there; a file entry puts its
// name in the box and goes on to Accept.
void CFileDialog::OnOK()
{
    HWND list = ::GetDlgItem(m_hWnd, GF_FILE_LIST);
    const LRESULT sel = ::SendMessage(list, LB_GETCURSEL, 0, 0);
    if (::GetFocus() == list && sel >= 0 && sel < static_cast<LRESULT>(m_entries.size()))
    {
        const Entry& e = m_entries[static_cast<size_t>(sel)];
        if (e.folder)
        {
            std::error_code ec;
            // ".." is joined and normalized like any folder name, which moves to the parent.
            Enter(FromPath(fs::absolute(ToPath(m_folder) / ToPath(e.name), ec).lexically_normal()));
            return;
        }
        ::SetDlgItemText(m_hWnd, GF_FILE_NAME, e.name.c_str());
    }
    if (Accept(ItemText(m_hWnd, GF_FILE_NAME)))
        EndDialog(IDOK);
}

BOOL CFileDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    HWND list = ::GetDlgItem(m_hWnd, GF_FILE_LIST);
    // A new selection fills the name box for files only, so browsing folders keeps the typed name.
    if (id == GF_FILE_LIST && code == LBN_SELCHANGE)
    {
        const LRESULT sel = ::SendMessage(list, LB_GETCURSEL, 0, 0);
        if (sel >= 0 && sel < static_cast<LRESULT>(m_entries.size()) && !m_entries[static_cast<size_t>(sel)].folder)
            ::SetDlgItemText(m_hWnd, GF_FILE_NAME, m_entries[static_cast<size_t>(sel)].name.c_str());
        return TRUE;
    }
    // Focus goes to the list first so that OnOK's focus test treats the double click as acting on
    // the selected item.
    if (id == GF_FILE_LIST && code == LBN_DBLCLK)
    {
        ::SetFocus(list);
        OnOK();
        return TRUE;
    }
    // Picking a type drops any typed wildcard patterns so that the chosen filter takes effect.
    if (id == GF_FILE_TYPE && code == CBN_SELCHANGE)
    {
        m_typedPatterns.clear();
        List();
        return TRUE;
    }
    if (id == GF_FILE_UP && code == BN_CLICKED)
    {
        // The parent of the root is the root, so Up at "/" stays put.
        Enter(FromPath(ToPath(m_folder).parent_path()));
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

namespace gf::ui
{
// The answer is the folder being shown, not a list item. The initial folder is passed through
// lpstrInitialDir, so SplitInitialName starts there.
BOOL PickFolder(HWND owner, LPCTSTR title, LPCTSTR initial, CString* folder)
{
    // The file dialog listing folders only; its current folder is the answer.
    class FolderDialog : public CFileDialog
    {
    public:
        // "Folders|/||" parses to one filter with the single pattern "/". No file name contains
        // '/', so only folders are listed.
        FolderDialog(CWnd* parent) : CFileDialog(TRUE, nullptr, nullptr, 0, u"Folders|/||", parent) {}
        std::u16string chosen;

    protected:
        void OnOK() override
        {
            HWND list = ::GetDlgItem(m_hWnd, GF_FILE_LIST);
            const LRESULT sel = ::SendMessage(list, LB_GETCURSEL, 0, 0);
            // With a list item focused, the base OnOK enters that folder. Otherwise the folder
            // shown in the folder box is taken.
            if (::GetFocus() == list && sel >= 0)
            {
                CFileDialog::OnOK(); // enters the folder
                return;
            }
            chosen = gf::ui::detail::TextOf(::GetDlgItem(m_hWnd, GF_FILE_FOLDER));
            EndDialog(IDOK);
        }
    };
    CWnd* parent = CWnd::FromHandlePermanent(owner);
    FolderDialog dlg(parent);
    dlg.m_ofn.lpstrTitle = title ? title : u"Select Folder";
    dlg.m_ofn.lpstrInitialDir = initial;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    if (folder)
        *folder = CString(dlg.chosen.c_str());
    return TRUE;
}
} // namespace gf::ui
