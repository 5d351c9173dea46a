#pragma once
// CWinApp: the one application object of a program. The program derives its own
// class, makes one object of it, and main() hands that object the command line
// and calls Run(): InitInstance brings the program up, the message loop runs
// until WM_QUIT, and ExitInstance takes it down. Every message passes the
// application's PreTranslateMessage first; commands that no window, view or
// document takes reach the application's OnCmdMsg last.
//
// The single-document framework: the application holds one document template,
// which makes the document, the main frame and its views (ProcessShellCommand
// with the file-new command, OnFileNew and OpenDocumentFile go through it).

#include "platform/base/String.h"
#include "platform/base/Types.h"
#include "platform/ui/FrameworkIds.h"
#include "platform/ui/Window.h"

#include <memory>
#include <vector>

class CDocument;
class CFrameWnd;
class CSingleDocTemplate;
class CCmdUI;
class CWnd;

// What the command line asks for: the framework reads the first word that is
// no option ("-x") as a file to open.
class CCommandLineInfo
{
public:
    enum
    {
        FileNew,
        FileOpen,
        FileNothing = -1
    };
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    virtual ~CCommandLineInfo() = default;
    // One word of the command line; flag when it started with '-' (dropped from text).
    virtual void ParseParam(const CString& text, BOOL flag, BOOL last);
};

class CWinApp
{
public:
    // Becomes the application that AfxGetApp returns (the last one made).
    CWinApp();
    // Deletes the document template (and with it the document and the frame).
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Overridable steps. InitInstance FALSE ends the program at once (Run returns
    // ExitInstance's code, 1 when that is 0). The default PreTranslateMessage offers a key inside
    // the main frame to the frame's menu keys (CFrameWnd::PreTranslateMenuKey) and, unless it
    // types a character or is a view's, to the frame's accelerators; then it offers the message
    // to the objects of its window and its parents; DoMessageBox answers
    // AfxMessageBox (the default: the plain box, see PlainMessageBox).
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance();
    virtual BOOL PreTranslateMessage(MSG* msg);
    virtual int DoMessageBox(LPCTSTR text, UINT type, UINT helpId);
    // The last stop of the command routing; code and extra as CWnd::OnCmdMsg. The
    // default takes ID_APP_EXIT.
    virtual BOOL OnCmdMsg(UINT id, int code, void* extra);
    // Called when the queue is empty; the default lets the main frame update its
    // bars' command states. TRUE asks for another call before waiting.
    virtual BOOL OnIdle(LONG count);

    // InitInstance, the message loop, ExitInstance; the exit code.
    virtual int Run();

    // The command line after the program's name, words joined by blanks (a word
    // with a blank in double quotes), as the framework keeps it.
    void SetCommandLine(int argc, char** argv);
    void ParseCommandLine(CCommandLineInfo& info);
    // File-new or file-open through the template; FALSE when the document, the
    // frame or its views could not be made.
    BOOL ProcessShellCommand(CCommandLineInfo& info);

    // The profile's company key and program name (the store's place is fixed by
    // the settings folder; these say which program it belongs to).
    void SetRegistryKey(LPCTSTR company);
    // The number of recent files the framework keeps.
    void LoadStdProfileSettings(UINT maxRecent = 4);
    UINT GetMaxRecentFiles() const { return m_nMaxRecent; }

    // Takes the template over.
    void AddDocTemplate(CSingleDocTemplate* docTemplate);
    CSingleDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }
    // The framework's New: a new document through the template (the first call
    // makes the frame too).
    void OnFileNew();
    // The print-setup dialog (ViewPrinting.cpp); its choice is kept for the session.
    void OnFilePrintSetup();
    // Opens path through the template; null when not opened.
    CDocument* OpenDocumentFile(LPCTSTR path);

    CWnd* m_pMainWnd = nullptr;
    CString m_lpCmdLine;
    int m_nCmdShow = 1; // SW_SHOWNORMAL
    CString m_pszRegistryKey;
    CString m_pszProfileName;

    // The recent-files list in a menu: the item ID_FILE_MRU_FILE1 stands for the
    // list, and its update puts one entry per file there ("&1 path", ...), or
    // the item greyed when the list is empty.
    void UpdateRecentFileMenu(CCmdUI* cmdUI);
    // Opens entry index of the list through the framework's open; a file that is
    // gone (or can no longer be read) leaves the list after its open said so.
    virtual void OnOpenRecentFile(int index);

    // The framework's own box: no owner, no theme; the text on the standard
    // error stream and the answer that changes nothing (IDOK, IDNO for yes/no, IDCANCEL else).
    static int PlainMessageBox(LPCTSTR text, UINT type);

protected:
    UINT m_nMaxRecent = 4;
    std::vector<CString> m_args;
    std::unique_ptr<CSingleDocTemplate> m_pDocTemplate;
};

// The application object, or null when none exists.
CWinApp* AfxGetApp();
