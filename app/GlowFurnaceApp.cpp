#include "app/GlowFurnaceApp.h"

#include "app/AboutDlg.h"
#include "app/MainFrame.h"
#include "app/MissingImagesDlg.h"
#include "app/SaveChangesDlg.h"
#include "app/SettingsDlg.h"
#include "app/SplashWnd.h"
#include "app/StartupSelfCheck.h"
#include "document/dialogs/EmbeddedQuestionDlg.h"
#include "document/GlowFurnaceDoc.h"
#include "objects/common/UserData.h"
#include "objects/compose/outputs/OutputHosts.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Paths.h"
#include "platform/files/Profile.h"
#include "platform/files/Programs.h"
#include "platform/files/ProtectedStore.h"
#include "platform/imagelib/ImageLibFiles.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Print.h"
#include "platform/threads/Threads.h"
#include "platform/ui/Sound.h"
#include "resources/CommandIds.h"
#include "ui/controls/BlackMessageBox.h"
#include "views/GlowFurnaceView.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

namespace
{
// The folders of the desktop's application entries, most personal first.
std::vector<std::string> ApplicationFolders()
{
    std::vector<std::string> folders;
    const char* home = std::getenv("HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome)
        folders.push_back(std::string(dataHome) + "/applications");
    else if (home && *home)
        folders.push_back(std::string(home) + "/.local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    for (size_t start = 0; start <= dirs.size();)
    {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        if (end > start)
            folders.push_back(dirs.substr(start, end - start) + "/applications");
        start = end + 1;
    }
    return folders;
}

// Whether a line "mime=..." or a desktop entry's "MimeType=" list names the type.
bool NamesType(const std::string& line, const std::string& mime)
{
    if (line.rfind(mime + "=", 0) == 0)
        return line.find_first_not_of(" \t;", mime.size() + 1) != std::string::npos;
    if (line.rfind("MimeType=", 0) != 0)
        return false;
    const std::string list = ";" + line.substr(9) + ";";
    return list.find(";" + mime + ";") != std::string::npos;
}

// Whether some application of the desktop says it opens files of the type: its entry
// or the desktop's caches and lists of them.
bool HasApplicationFor(const std::string& mime)
{
    std::error_code ec;
    for (const std::string& folder : ApplicationFolders())
    {
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            const bool list = name == "mimeinfo.cache" || name == "mimeapps.list";
            if (!list && (name.size() < 8 || name.compare(name.size() - 8, 8, ".desktop") != 0))
                continue;
            std::ifstream in(it->path());
            for (std::string line; std::getline(in, line);)
                if (NamesType(line, mime))
                    return true;
        }
        ec.clear();
    }
    return false;
}

// Until the desktop registration is installed, the three file types are only noted.
CGlowFurnaceApp::FileTypeRegistrar& Registrar()
{
    static CGlowFurnaceApp::FileTypeRegistrar registrar;
    return registrar;
}

CGlowFurnaceApp::StartupHook& HtmlStartup()
{
    static CGlowFurnaceApp::StartupHook hook;
    return hook;
}

CGlowFurnaceApp::StartupHook& WindowShown()
{
    static CGlowFurnaceApp::StartupHook hook;
    return hook;
}

CGlowFurnaceApp* TheApp()
{
    return dynamic_cast<CGlowFurnaceApp*>(AfxGetApp());
}

CDocument* MakeDocument()
{
    auto* document = new CGlowFurnaceDoc;
    if (CGlowFurnaceApp* app = TheApp())
        document->SetShell(app);
    return document;
}

CFrameWnd* MakeMainFrame()
{
    return new CMainFrame;
}

// Everything before the last separator; the whole text when there is none.
CString FolderPart(const CString& path)
{
    const int cut = std::max(path.ReverseFind(u'/'), path.ReverseFind(u'\\'));
    return cut >= 0 ? path.Left(cut) : path;
}

// Posted to the main window for an out-of-memory report made on another thread.
constexpr UINT kOutOfMemoryReport = WM_APP + 1;
std::atomic<bool> g_outOfMemoryPending{false};

void ShowOutOfMemory()
{
    AfxMessageBox(u"Out of memory.", MB_OK | MB_ICONEXCLAMATION);
    g_outOfMemoryPending = false;
}
} // namespace

CGlowFurnaceApp::FileTypeRegistrar CGlowFurnaceApp::SetFileTypeRegistrar(FileTypeRegistrar registrar)
{
    return std::exchange(Registrar(), std::move(registrar));
}

CGlowFurnaceApp::StartupHook CGlowFurnaceApp::SetWindowShownHook(StartupHook hook)
{
    return std::exchange(WindowShown(), std::move(hook));
}

CGlowFurnaceApp::StartupHook CGlowFurnaceApp::SetHtmlControlStartup(StartupHook hook)
{
    return std::exchange(HtmlStartup(), std::move(hook));
}

void CGlowFurnaceApp::ReportOutOfMemory()
{
    CGlowFurnaceApp* app = TheApp();
    HWND main = app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
    if (!main || !::IsWindow(main))
    {
        std::fprintf(stderr, "GlowFurnace: out of memory.\n");
        return;
    }
    if (g_outOfMemoryPending.exchange(true))
        return;
    if (::GetWindowThreadProcessId(main, nullptr) == ::GetCurrentThreadId())
        ShowOutOfMemory();
    else if (!::PostMessage(main, kOutOfMemoryReport, 0, 0))
        g_outOfMemoryPending = false;
}

bool CGlowFurnaceApp::HasFileTypeRegistrar()
{
    return static_cast<bool>(Registrar());
}

bool CGlowFurnaceApp::HasHtmlControlStartup()
{
    return static_cast<bool>(HtmlStartup());
}

CGlowFurnaceApp::CGlowFurnaceApp()
{
    CPluginManager::Install(&m_PluginManager);
    // Every AfxMessageBox of the program comes here.
    m_previousBoxHook = SetMessageBoxHook(
        [this](const CString& text, UINT type) { return DoMessageBox(text, type, AfxMessageBoxHelpId()); });
}

CGlowFurnaceApp::~CGlowFurnaceApp()
{
    SetMessageBoxHook(std::move(m_previousBoxHook));
    CUserData::WaitForHeldFills();
    if (GetFlowDocument() == GetDocument())
        SetFlowDocument(nullptr);
    // The document goes before the plug-in manager its flow may use.
    m_pDocTemplate.reset();
    if (CPluginManager::GetInstalled() == &m_PluginManager)
        CPluginManager::Install(nullptr);
}

void CGlowFurnaceApp::StartImagingLibrary()
{
    _is5_Initialize();
}

void CGlowFurnaceApp::StopImagingLibrary()
{
    _is5_Exit();
}

BOOL CGlowFurnaceApp::InitInstance()
{
    // 1. Control containers need nothing here.
    // 2. The profile: HKEY_CURRENT_USER\Software\Brightmoor\GlowFurnace.
    AfxSetAppName(u"GlowFurnace");
    SetRegistryKey(u"Brightmoor");
    // 3. The program's own file types.
    if (const FileTypeRegistrar& registrar = Registrar())
    {
        registrar(u".flow", u"Furnace.Document", u"GlowFurnace Document");
        registrar(u".vfbox", u"Furnace.Virtual.Document", u"GlowFurnace Virtual Effect");
        registrar(u".furnace", u"Furnace.Exchange", u"Furnace Exchange");
    }
    // 4. The frame shows the splash while it is made.
    CSplashWnd::EnableSplashScreen(TRUE);
    // 5. Four recent files.
    LoadStdProfileSettings(4);
    // 6. The imaging library, then the HTML control.
    StartImagingLibrary();
    if (const StartupHook& hook = HtmlStartup())
        hook();
    // 7.
    m_bAutoRotateJpeg = static_cast<int>(GetProfileInt(u"Settings", u"AutoRotateJPEG", 1));
    // 8. The program folder, for the parts that look for their files there.
    WriteProfileString(u"Settings", u"path", gf::GetProgramFolder());
    // Older copies of the pass-key that could not be cleared before are cleared now.
    gf::ClearStaleProtectedEntries(u"Settings", u"EbedPSK");
    // 9. The single-document template.
    AddDocTemplate(new CSingleDocTemplate(128, &MakeDocument, &MakeMainFrame, RUNTIME_CLASS(CGlowFurnaceView)));
    // 10. The framework's own shell registration of the template's type is not carried over.
    // 11.
    m_strCmdLine = m_lpCmdLine;
    // 12. Always a new empty document; the preview view opens the command line's file once it is up.
    CCommandLineInfo info;
    ParseCommandLine(info);
    info.m_strFileName.Empty();
    info.m_nShellCommand = CCommandLineInfo::FileNew;
    // The per-user folders the panes ask for while the window is made are filled once it
    // is up, off this thread: a fresh user's first fill does not hold the window back.
    CUserData::HoldFirstFills();
    // 13.
    if (!ProcessShellCommand(info))
    {
        CUserData::RunHeldFills(nullptr);
        return FALSE;
    }
    // The flow's objects ask the document that holds them.
    SetFlowDocument(GetDocument());
    // 14.
    if (m_pMainWnd)
    {
        m_pMainWnd->ShowWindow(SW_SHOW);
        m_pMainWnd->UpdateWindow();
    }
    if (const StartupHook& hook = WindowShown())
        hook();
    // Whatever the fill brings, the Objects pane lists once it is done.
    const HWND main = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
    CUserData::RunHeldFills([main](bool changed) {
        if (changed && main)
            ::PostMessage(main, CMainFrame::kUserFoldersFilled, 0, 0);
    });
    // Asks, over the main window, about plug-in libraries the user has not seen yet.
    // The Images pane was filled while the frame was built, before this scan: it
    // lists the kinds again with the plug-ins the user agreed to load.
    if (m_bScanPlugins)
    {
        m_PluginManager.ScanPlugins();
        if (CMainFrame* frame = GetMainFrame())
            frame->RefreshObjectLists();
    }
    if (m_bSelfCheck)
        CStartupSelfCheck::Report(stderr, gf::GetProgramFolder());
    return TRUE;
}

int CGlowFurnaceApp::ExitInstance()
{
    CUserData::WaitForHeldFills();
    SetFlowDocument(nullptr);
    StopImagingLibrary();
    return CWinApp::ExitInstance();
}

CMainFrame* CGlowFurnaceApp::GetMainFrame() const
{
    return dynamic_cast<CMainFrame*>(m_pMainWnd);
}

CGlowFurnaceDoc* CGlowFurnaceApp::GetDocument() const
{
    return m_pDocTemplate ? dynamic_cast<CGlowFurnaceDoc*>(m_pDocTemplate->GetDocument()) : nullptr;
}

BOOL CGlowFurnaceApp::PreTranslateMessage(MSG* msg)
{
    if (msg->message == kOutOfMemoryReport)
    {
        ShowOutOfMemory();
        return TRUE;
    }
    if (msg->message == WM_KEYDOWN &&
        (msg->wParam == VK_TAB || msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE || msg->wParam == VK_DELETE))
    {
        CMainFrame* frame = GetMainFrame();
        if (frame && ::IsWindow(frame->GetSafeHwnd()) &&
            frame->RouteKeyToMaskEditor(static_cast<UINT>(msg->wParam)))
            return TRUE;
    }
    return CWinApp::PreTranslateMessage(msg);
}

int CGlowFurnaceApp::DoMessageBox(LPCTSTR text, UINT type, UINT helpId)
{
    HWND owner = ::GetActiveWindow();
    // The splash screen goes by itself, and a box it owned would go with it
    // unseen (a file given at start that cannot be opened is told while it shows,
    // often before the desktop has made any window active). The splash is the
    // main window's own pop-up, so it is passed over however it is found.
    const HWND splash = CSplashWnd::Current() ? CSplashWnd::Current()->GetSafeHwnd() : nullptr;
    if (owner && owner == splash)
        owner = nullptr;
    if (!owner)
    {
        HWND main = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr;
        if (!main || !::IsWindow(main))
            return PlainMessageBox(text, type);
        owner = ::GetLastActivePopup(main);
        if (!owner || owner == splash)
            owner = main;
    }
    CWnd* parent = CWnd::FromHandlePermanent(owner);
    CWnd lent; // an owner not made through CWnd is lent for the box's life
    if (!parent && lent.Attach(owner))
        parent = &lent;
    CBlackMessageBox box(parent, CString(text ? text : u""), CString(), type, helpId);
    const int answer = static_cast<int>(box.DoModal());
    if (lent.GetSafeHwnd())
        lent.Detach();
    return answer;
}

BOOL CGlowFurnaceApp::OnCmdMsg(UINT id, int code, void* extra)
{
    // The map: About, New Project, "Add Objects with Double-Click" (and its
    // check mark), Open Project, print setup; a non-null extra with CN_COMMAND only asks.
    if (code == CN_UPDATE_COMMAND_UI)
    {
        if (id != cmd::kDoubleClickAdd || !extra)
            return CWinApp::OnCmdMsg(id, code, extra);
        OnUpdateDoubleClickAdd(static_cast<CCmdUI*>(extra));
        return TRUE;
    }
    if (code != CN_COMMAND)
        return CWinApp::OnCmdMsg(id, code, extra);
    void (CGlowFurnaceApp::*handler)() = nullptr;
    switch (id)
    {
    case cmd::kAppAbout:
        handler = &CGlowFurnaceApp::OnAppAbout;
        break;
    case cmd::kFileNew:
        handler = &CGlowFurnaceApp::OnNewProject;
        break;
    case cmd::kDoubleClickAdd:
        handler = &CGlowFurnaceApp::OnDoubleClickAdd;
        break;
    case cmd::kFileOpen:
        handler = &CGlowFurnaceApp::OnOpenProject;
        break;
    case cmd::kFilePrintSetup:
        handler = &CWinApp::OnFilePrintSetup;
        break;
    default:
        return CWinApp::OnCmdMsg(id, code, extra);
    }
    if (!extra)
        (this->*handler)();
    return TRUE;
}

void CGlowFurnaceApp::OnAppAbout()
{
    CAboutDlg about(m_pMainWnd);
    about.DoModal();
}

void CGlowFurnaceApp::OnNewProject()
{
    CMainFrame* frame = GetMainFrame();
    if (frame && ::IsWindow(frame->GetSafeHwnd()) && frame->IsProcessing())
    {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    gf::WaitCursor wait; // restored on every way out, an exception's too
    OnFileNew();
    if (frame)
        frame->AfterNewProject();
}

void CGlowFurnaceApp::OnDoubleClickAdd()
{
    m_bDoubleClickAdd = !m_bDoubleClickAdd;
    WriteProfileInt(u"Settings", u"DoubleClickAdd", m_bDoubleClickAdd);
}

void CGlowFurnaceApp::OnUpdateDoubleClickAdd(CCmdUI* cmdUI)
{
    cmdUI->SetCheck(m_bDoubleClickAdd);
}

void CGlowFurnaceApp::OnOpenProject()
{
    CMainFrame* frame = GetMainFrame();
    if (frame && ::IsWindow(frame->GetSafeHwnd()) && frame->IsProcessing())
    {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    const CString folder = GetProfileString(u"Document", u"Path", u"");
    CFileDialog dialog(TRUE, u"*.flow", u"*.flow", OFN_FILEMUSTEXIST,
                       u"Glow-Furnace Flow Project (*.flow)|*.flow|Glow-Furnace Virtual Effect (*.vfbox)|*.vfbox|"
                       u"Glow-Furnace fallback Archive (*.farch)|*.farch||",
                       m_pMainWnd);
    dialog.m_ofn.lpstrTitle = u"Load Project file";
    dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK)
        return;
    const CString path = dialog.GetPathName();
    OpenDocumentFile(path);
    WriteProfileString(u"Document", u"Path", FolderPart(path));
}

void CGlowFurnaceApp::OpenManual()
{
    const CString file = gf::PathJoin(gf::GetProgramFolder(), u"tonequilt.pdf");
    // The desktop's opener, started without a shell; it picks the viewer. Without a
    // viewer it fails where nobody sees it: the user is told here instead.
    if (!HasApplicationFor("application/pdf") || gf::StartProgram(u"xdg-open", {file}) != 0)
        AfxMessageBox(u"No application!\nThere is no application installed to open PDF file.", MB_OK);
}

CString CGlowFurnaceApp::GetCommonAppDataFolder()
{
    return gf::GetCommonAppDataFolder();
}

int CGlowFurnaceApp::AskSaveChanges(const CString& name, BOOL& dontRemind)
{
    CSaveChangesDlg dialog(m_pMainWnd);
    dialog.m_strDocument = name;
    dialog.DoModal();
    dontRemind = dialog.m_bDontRemind;
    return dialog.m_nResult;
}

BOOL CGlowFurnaceApp::PromptSaveFileName(const CString& title, const CString& filter, const CString& defExt,
                                         const CString& initialName, const CString& initialFolder, CString& path)
{
    CFileDialog dialog(FALSE, defExt, initialName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER, filter,
                       m_pMainWnd);
    dialog.m_ofn.lpstrTitle = title;
    dialog.m_ofn.lpstrInitialDir = initialFolder;
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    return TRUE;
}

int CGlowFurnaceApp::AskEmbeddedFlow(const CString& name, BOOL& saveChanges)
{
    return CEmbeddedQuestionDlg::Ask(m_pMainWnd, name, saveChanges);
}

BOOL CGlowFurnaceApp::PromptExportFileName(const CString& title, const CString& filter, const CString& defExt,
                                           const CString& initialName, const CString& initialFolder,
                                           int& filterIndex, CString& path)
{
    CFileDialog dialog(FALSE, defExt, initialName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER, filter,
                       m_pMainWnd);
    dialog.m_ofn.lpstrTitle = title;
    dialog.m_ofn.lpstrInitialDir = initialFolder;
    dialog.m_ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    path = dialog.GetPathName();
    filterIndex = static_cast<int>(dialog.m_ofn.nFilterIndex);
    return TRUE;
}

void CGlowFurnaceApp::ShowSettings()
{
    CSettingsDlg dialog(m_pMainWnd);
    dialog.DoModal();
}

int CGlowFurnaceApp::CheckMissingImages(const CStringArray& names, const CUIntArray& found, CStringArray& oldNames,
                                        CStringArray& newNames)
{
    CMissingImagesDlg dialog(m_pMainWnd);
    dialog.m_pPaths = &names;
    dialog.m_pFound = &found;
    const INT_PTR answer = dialog.DoModal();
    if (answer == IDOK)
    {
        oldNames.Copy(dialog.m_arrOldPaths);
        newNames.Copy(dialog.m_arrNewPaths);
    }
    return static_cast<int>(answer);
}
