#pragma once
// What the help pane, the tutorial and the welcome page ask of the program
// around them, and where their pages may come from.
//
// The main frame installs one host at start-up (CPageHost::Set). Without one
// there is no main window, so the pages' program commands (open the main image,
// save, show the tutorial, open an example) do nothing, the manual is not
// opened and the tutorial shows no picture.
//
// Pages are named by link texts that pages themselves carry. Every such name is
// resolved ("..", ".", symbolic links) and refused unless it lies inside one of
// the program folder's help, Plugins, tutorial or Examples folders, so that no
// page can lead the program to another file on the disk.

#include "platform/base/String.h"
#include "platform/ui/Wnd.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// The tutorial's page picture: a window over a placeholder of the dialog.
class CPagePicture
{
public:
    virtual ~CPagePicture() = default;
    // The picture's window; shown and hidden with the dialog's pages.
    virtual HWND GetSafeHwnd() const = 0;
    // Shows the picture file fitted to the window.
    virtual void LoadPicture(const CString& path) = 0;
};

class CPageHost
{
public:
    virtual ~CPageHost() = default;

    // The application's main window; null when there is none.
    virtual HWND GetMainWindow() = 0;
    // Opens the PDF manual.
    virtual void OpenManual() = 0;
    // Opens the example flow Examples/<name> in the active document.
    virtual void OpenExample(const CString& name) = 0;
    // The tutorial's picture window over `placeholder` (which it hides), painted
    // on `background` where the picture leaves room; null for none.
    virtual std::unique_ptr<CPagePicture> CreatePicture(CWnd* parent, HWND placeholder, COLORREF background);
    // The folder that holds help, Plugins, tutorial and Examples.
    virtual CString GetProgramFolder();

    // The installed host; null before the frame installs one.
    static CPageHost* Get();
    static void Set(CPageHost* host);

    // The host's program folder, else the program's own.
    static CString ProgramFolder();
    // `path` resolved; empty when it is not a file name inside the help,
    // Plugins, tutorial or Examples folder of `programFolder`.
    static CString ConfinePage(const CString& programFolder, const CString& path);
    // TRUE when `path`, resolved, lies inside programFolder/<folder>.
    static BOOL IsInFolder(const CString& programFolder, LPCTSTR folder, const CString& path);

    // The client rectangles of the dialog's children, taken before the themed
    // base lays them out.
    static std::vector<std::pair<HWND, RECT>> ChildRects(HWND dlg);
    // The themed base moves every child whose bottom lies near the dialog's
    // bottom onto the button row; a page placeholder that tall would then hang
    // out of the dialog. This puts the placeholder back below the title strip,
    // where the base puts the other children, and ends it above the topmost
    // child of the button row. `placeholders` are the ids of the page placeholders.
    static void KeepAboveButtonRow(HWND dlg, std::initializer_list<int> placeholders,
                                   const std::vector<std::pair<HWND, RECT>>& before);
};
