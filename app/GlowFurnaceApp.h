#pragma once
// The program's application object. InitInstance brings the program up in a
// fixed order (profile, file types, splash, recent files, imaging library, HTML
// control, settings, the document template, the main window); ExitInstance
// shuts the imaging library down. Every message box of the program goes through
// DoMessageBox to the themed box; Tab, Enter, Esc and Delete go to an open mask
// editor before anything else sees them. It handles New Project, Open Project,
// About and "Add Objects with Double-Click", opens the manual and answers the
// document's questions to the user (save changes, save as, embedded flow).

#include "document/DocumentSeams.h"
#include "platform/base/String.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/WinApp.h"
#include "plugins/PluginManager.h"

#include <functional>

class CCmdUI;
class CGlowFurnaceDoc;
class CMainFrame;

class CGlowFurnaceApp : public CWinApp, public IDocShell
{
public:
    CGlowFurnaceApp();
    // The plug-in manager goes first.
    ~CGlowFurnaceApp() override;

    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* msg) override;
    int ExitInstance() override;
    int DoMessageBox(LPCTSTR text, UINT type, UINT helpId) override;
    BOOL OnCmdMsg(UINT id, int code, void* extra) override;

    // The commands About, New Project, Add Objects with Double-Click (and its update) and Open Project.
    void OnAppAbout();
    void OnNewProject();
    void OnDoubleClickAdd();
    void OnUpdateDoubleClickAdd(CCmdUI* cmdUI);
    void OnOpenProject();

    // Opens the PDF manual with the desktop's viewer; a message when none can be started.
    void OpenManual() override;
    // The common application-data folder ("" when there is none).
    static CString GetCommonAppDataFolder();

    CMainFrame* GetMainFrame() const;
    CGlowFurnaceDoc* GetDocument() const;

    // The document's questions to the user.
    int AskSaveChanges(const CString& name, BOOL& dontRemind) override;
    BOOL PromptSaveFileName(const CString& title, const CString& filter, const CString& defExt,
                            const CString& initialName, const CString& initialFolder, CString& path) override;
    int AskEmbeddedFlow(const CString& name, BOOL& saveChanges) override;
    BOOL PromptExportFileName(const CString& title, const CString& filter, const CString& defExt,
                              const CString& initialName, const CString& initialFolder, int& filterIndex,
                              CString& path) override;
    void ShowSettings() override;
    int CheckMissingImages(const CStringArray& names, const CUIntArray& found, CStringArray& oldNames,
                           CStringArray& newNames) override;

    // What start-up calls outside itself. The file-type registration takes
    // (extension, ProgID, description); until the desktop registration is
    // installed the calls are only recorded. The HTML control's start-up runs
    // once, after the imaging library's; none is installed by default.
    using FileTypeRegistrar = std::function<void(const CString& ext, const CString& progId, const CString& desc)>;
    static FileTypeRegistrar SetFileTypeRegistrar(FileTypeRegistrar registrar);
    using StartupHook = std::function<void()>;
    static StartupHook SetHtmlControlStartup(StartupHook hook);
    // Runs once the main window is shown and painted: what start-up leaves until then.
    static StartupHook SetWindowShownHook(StartupHook hook);
    static bool HasFileTypeRegistrar();
    static bool HasHtmlControlStartup();
    // The out-of-memory report from whichever thread ran short: the box is shown on the
    // main window's thread, once for a burst of reports.
    static void ReportOutOfMemory();

    // Members, in their order.
    CString m_strCmdLine;       // the command line as the process got it
    int m_nUserDataVersion = 1; // the per-user data version of "GlowFurnace"
    int m_bAutoRotateJpeg = 1;  // Settings "AutoRotateJPEG"
    CPluginManager m_PluginManager; // the registry of plug-in libraries
    int m_bDoubleClickAdd = 1;  // "Add Objects with Double-Click", on at every start
    // Off for tests: no scan for new plug-in libraries after start-up.
    bool m_bScanPlugins = true;
    // On for the program itself: once up, the start-up self-check writes what it finds
    // missing to standard error.
    bool m_bSelfCheck = false;

protected:
    // The imaging library's start and end (tests replace them to see the order).
    virtual void StartImagingLibrary();
    virtual void StopImagingLibrary();

private:
    MessageBoxHook m_previousBoxHook;
};
