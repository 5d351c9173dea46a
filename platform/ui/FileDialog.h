#pragma once
// The common file dialogs: open and save (filters in the framework's
// "Description|*.a;*.b|...||" form, default extension, initial name and folder,
// must-exist and overwrite checks, the chosen filter's index) and a folder
// picker. They are dialogs of this layer, made from controls, so they also run
// headless. A missing initial folder opens the nearest existing one.

#include "platform/base/String.h"
#include "platform/ui/Dialog.h"

#include <string>
#include <vector>

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_ALLOWMULTISELECT 0x00000200
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000
#define OFN_ENABLESIZING 0x00800000
// This layer's own: an open dialog for a program. It lists only regular files the user
// may run (their run bit), whatever their name, and takes no other file.
#define GF_OFN_PROGRAMS 0x40000000

struct OPENFILENAME
{
    DWORD lStructSize;
    HWND hwndOwner;
    LPCTSTR lpstrFilter;   // pairs of texts, each ended by a zero, the list by two
    DWORD nFilterIndex;    // 1-based
    LPTSTR lpstrFile;      // in: the initial name; out: the chosen path
    DWORD nMaxFile;
    LPCTSTR lpstrInitialDir;
    LPCTSTR lpstrTitle;
    DWORD Flags;
    LPCTSTR lpstrDefExt;
};

// The control ids of the file dialog.
#define GF_FILE_LIST 1120
#define GF_FILE_NAME 1152
#define GF_FILE_TYPE 1136
#define GF_FILE_FOLDER 1137
#define GF_FILE_UP 1138

class CFileDialog : public CDialog
{
public:
    // filter: "Description|patterns|...||"; defExt may be given as "box", ".box" or "*.box".
    CFileDialog(BOOL openFileDialog, LPCTSTR defExt = nullptr, LPCTSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR filter = nullptr,
                CWnd* parent = nullptr);

    // IDOK with the chosen path, or IDCANCEL.
    INT_PTR DoModal() override;
    CString GetPathName() const { return m_path; }
    // The name with its extension.
    CString GetFileName() const;
    CString GetFileExt() const;

    OPENFILENAME m_ofn{};

    struct Filter
    {
        std::u16string description;
        std::vector<std::u16string> patterns; // lower-case
    };
    // The framework's filter text split into its entries.
    static std::vector<Filter> ParseFilter(const std::u16string& text);
    // Whether a file name matches a pattern with * and ?, without regard to ASCII case.
    static bool Matches(const std::u16string& name, const std::u16string& pattern);
    // The existing folder nearest to path (itself, or its closest existing ancestor).
    static std::u16string NearestFolder(const std::u16string& path);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    struct Entry
    {
        std::u16string name;
        bool folder;
    };
    void Enter(const std::u16string& folder);
    void List();
    // Takes what the user named; true when the dialog ends with it.
    bool Accept(const std::u16string& name);
    std::vector<std::u16string> CurrentPatterns() const;
    // The initial folder and name: the name may carry a folder, which wins over the initial one.
    void SplitInitialName(std::u16string* folder, std::u16string* name) const;
    // The desktop's chooser: IDOK or IDCANCEL, -1 when no portal answered.
    INT_PTR AskPortal(const std::u16string& title);
    // The extension a saved name without one gets with filter filterIndex (1-based)
    // chosen: the filter's own, else the default extension; empty for none.
    std::u16string SaveExtension(DWORD filterIndex) const;

    bool m_open;
    std::u16string m_defExt;
    std::u16string m_initialName;
    std::vector<Filter> m_filters;
    std::vector<std::u16string> m_typedPatterns; // a name with wildcards filters the list
    std::u16string m_folder;
    std::vector<Entry> m_entries;
    CString m_path;
    DialogTemplate m_layout;
};

namespace gf::ui
{
// A folder chosen by the user, starting at initial (or its nearest existing
// ancestor); FALSE when cancelled.
BOOL PickFolder(HWND owner, LPCTSTR title, LPCTSTR initial, CString* folder);
} // namespace gf::ui
