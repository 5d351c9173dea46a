#include "app/AppServices.h"

#include "app/BrowserDlg.h"
#include "app/DockPaneWnd.h"
#include "app/GlowFurnaceApp.h"
#include "app/HelpPaneDlg.h"
#include "app/MainFrame.h"
#include "app/PageHost.h"
#include "app/PaneBottom.h"
#include "app/PathDialog.h"
#include "app/SettingsDlg.h"
#include "app/TutorialDlg.h"
#include "app/WelcomeDlg.h"
#include "browser/MultipleSelectorBrowser.h"
#include "document/ExportSettings.h"
#include "document/GlowFurnaceDoc.h"
#include "document/ShellReg.h"
#include "platform/html/Html.h"
#include "plugins/GenerateCode.h"
#include "ui/controls/PreviewWnd24.h"
#include "views/ImageConnectionView.h"
#include "views/PreviewSeams.h"

#include <memory>

namespace
{
CGlowFurnaceApp* App()
{
    return dynamic_cast<CGlowFurnaceApp*>(AfxGetApp());
}

CMainFrame* Frame()
{
    CGlowFurnaceApp* app = App();
    return app ? app->GetMainFrame() : nullptr;
}

// The tutorial's picture: a preview window over the dialog's placeholder.
class CPreviewPicture : public CPagePicture
{
public:
    CPreviewPicture(CWnd* parent, HWND placeholder, COLORREF background)
    {
        m_wnd.m_crBackground = background;
        CWnd holder;
        holder.Attach(placeholder);
        m_wnd.CreateOver(parent, &holder);
        holder.Detach();
    }
    HWND GetSafeHwnd() const override { return m_wnd.GetSafeHwnd(); }
    void LoadPicture(const CString& path) override { m_wnd.LoadFile(path); }

private:
    CPreviewWnd24 m_wnd;
};

class CFramePageHost : public CPageHost
{
public:
    HWND GetMainWindow() override
    {
        CWinApp* app = AfxGetApp();
        return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
    }
    void OpenManual() override
    {
        if (CGlowFurnaceApp* app = App())
            app->OpenManual();
    }
    void OpenExample(const CString& name) override
    {
        if (CMainFrame* frame = Frame())
            frame->OpenExample(name);
    }
    std::unique_ptr<CPagePicture> CreatePicture(CWnd* parent, HWND placeholder, COLORREF background) override
    {
        return std::make_unique<CPreviewPicture>(parent, placeholder, background);
    }
};

// "Generate Source Code" of the Tools menu.
class CGeneratorDialog : public ISourceCodeGenerator
{
public:
    void ShowModal(CGlowFurnaceDoc*) override
    {
        CGenerateCode dialog;
        dialog.DoModal();
    }
};

CFramePageHost s_pageHost;
CGeneratorDialog s_generator;
} // namespace

namespace gf::app
{
void InstallAppServices()
{
    CGlowFurnaceApp::SetFileTypeRegistrar(&CShellReg::RegisterFileType);
    CGlowFurnaceApp::SetHtmlControlStartup([] { gf::html::RegisterHtmlClass(); });
    CPageHost::Set(&s_pageHost);
    SetSourceCodeGenerator(&s_generator);

    CMainFrame::RegisterPaneFactory(259, [](CMainFrame* frame, UINT) -> CWnd* {
        auto pane = std::make_unique<CDockPaneWnd<CHelpPaneDlg>>();
        return pane->Create(frame) ? pane.release() : nullptr;
    });
    CMainFrame::RegisterPaneFactory(CMainFrame::kBrowserPane, [](CMainFrame* frame, UINT) -> CWnd* {
        auto pane = std::make_unique<CDockPaneWnd<CPaneBottom>>();
        return pane->Create(frame) ? pane.release() : nullptr;
    });
    CMainFrame::SetWelcomeShower([](CMainFrame* frame) { CWelcomeDlg::ShowWelcome(frame); });
    CMainFrame::SetTutorialShower([](CMainFrame* frame) { CTutorialDlg::ShowTutorial(frame); });

    CExportSettings::SetSettingsOpener([](CWnd* parent) {
        CSettingsDlg dialog(parent);
        dialog.DoModal();
    });

    PreviewServices services;
    services.makeBrowser = []() -> std::unique_ptr<IPreviewBrowser> { return std::make_unique<CBrowserDlg>(); };
    services.pickFolder = [](CWnd* owner, const CString& caption, const CString& instruction, CString& folder) {
        CPathDialog dialog(caption, instruction, folder, owner);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        folder = dialog.GetPathName();
        return TRUE;
    };
    services.listFolder = [](const CString& folder, CStringArray& files) {
        CMultipleSelectorBrowser browser;
        browser.ListFolder(folder);
        for (int i = 0; i < browser.GetEntryCount(); ++i)
            if (!browser.GetEntry(i).m_bFolder)
                files.Add(browser.GetEntry(i).m_strPath);
        return browser.m_strFolder;
    };
    services.showHelpTopic = [](CGlowFurnaceDoc* document, const CString& topic) {
        if (document)
            document->ShowHelpTopic(topic);
    };
    services.showContextMenu = [](UINT menuId, POINT point, CView* view) {
        if (CMainFrame* frame = Frame())
            for (CImageConnectionView* workspace : frame->WorkspaceViews())
            {
                workspace->ShowContextMenu(menuId, point, view, FALSE);
                break;
            }
    };
    if (CGlowFurnaceApp* app = App())
        services.commandLine = &app->m_strCmdLine;
    gf::views::SetPreviewServices(services);
}
} // namespace gf::app
