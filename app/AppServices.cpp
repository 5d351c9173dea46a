/*
 * Plugs the program's own windows, dialogs, document and application into the hooks the lower
 * layers leave open. Small adapter classes forward each call to the running application, the main
 * frame or its active document, looked up anew on every call and skipped or answered with a
 * default when absent. InstallAppServices hands static instances of these adapters, lambdas and
 * pane factories to the hooks; RemoveAppServices sets the same hooks back to null or to empty
 * structures. The hooks are given addresses of namespace-scope statics, which live until the
 * program ends.
 */
#include "app/AppServices.h"

#include "app/BrowserDlg.h"
#include "app/DockPaneWnd.h"
#include "app/GlowFurnaceApp.h"
#include "app/HistogramRenderer.h"
#include "app/InplaceCurveHost.h"
#include "app/HelpPaneDlg.h"
#include "app/MainFrame.h"
#include "app/ObjectsPaneHost.h"
#include "app/PageHost.h"
#include "app/Pane2Dlg.h"
#include "app/PaneDlg.h"
#include "app/PaneBottom.h"
#include "app/PathDialog.h"
#include "app/SettingsDlg.h"
#include "app/TutorialDlg.h"
#include "app/WelcomeDlg.h"
#include "browser/MultipleSelector.h"
#include "browser/MultipleSelectorBrowser.h"
#include "document/dialogs/BatchFolders.h"
#include "document/dialogs/DocumentWindows.h"
#include "document/dialogs/EffectList.h"
#include "document/dialogs/ExportSettings.h"
#include "document/GlowFurnaceDoc.h"
#include "document/ShellReg.h"
#include "flow/WorkspaceServices.h"
#include "objects/adjust/tone/CurveEditorHost.h"
#include "objects/compose/sources/CropEditing.h"
#include "objects/compose/sources/SourceHosts.h"
#include "platform/base/UserFeedback.h"
#include "objects/compose/sources/CropEditing.h"
#include "objects/compose/sources/SourceHosts.h"
#include "platform/html/Html.h"
#include "plugins/GenerateCode.h"
#include "scripting/editor/ScriptDlg.h"
#include "scripting/GraphScript.h"
#include "ui/controls/BlackMessageBox.h"
#include "ui/controls/LongProcessDlg.h"
#include "ui/controls/PreviewWnd24.h"
#include "views/CropWindow.h"
#include "views/ImageConnectionView.h"
#include "views/MaskWindow.h"
#include "views/PreviewSeams.h"

#include <memory>

namespace
{
// Null when there is no application object or it is not a CGlowFurnaceApp; every caller in this
// file checks for that.
CGlowFurnaceApp* App()
{
    return dynamic_cast<CGlowFurnaceApp*>(AfxGetApp());
}

// Null before the application or its main window exists; handed as a plain function pointer to the
// message-box and plug-in lookups, so it takes no captures.
HWND MainWindow()
{
    CWinApp* app = AfxGetApp();
    return app && app->m_pMainWnd ? app->m_pMainWnd->GetSafeHwnd() : nullptr;
}

// Null until the application has a main frame, so each adapter's call is dropped before then.
CMainFrame* Frame()
{
    CGlowFurnaceApp* app = App();
    return app ? app->GetMainFrame() : nullptr;
}

// The tutorial's picture: a preview window over the dialog's placeholder.
class CPreviewPicture : public CPagePicture
{
public:
    // The background colour is set on the preview window before it is created over the
    // placeholder, whose raw handle CWndHandle wraps.
    CPreviewPicture(CWnd* parent, HWND placeholder, COLORREF background)
    {
        m_wnd.m_crBackground = background;
        m_wnd.CreateOver(parent, CWndHandle(placeholder).Get());
    }
    HWND GetSafeHwnd() const override { return m_wnd.GetSafeHwnd(); }
    void LoadPicture(const CString& path) override { m_wnd.LoadFile(path); }

private:
    CPreviewWnd24 m_wnd;
};

// Answers the pages' requests; without a frame or application object the request is ignored.
class CFramePageHost : public CPageHost
{
public:
    HWND GetMainWindow() override { return MainWindow(); }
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
    // The caller owns the returned picture, which is already created over the placeholder.
    std::unique_ptr<CPagePicture> CreatePicture(CWnd* parent, HWND placeholder, COLORREF background) override
    {
        return std::make_unique<CPreviewPicture>(parent, placeholder, background);
    }
};

// "Generate Source Code" of the Tools menu.
class CGeneratorDialog : public ISourceCodeGenerator
{
public:
    // The document argument is not used; the generator dialog runs modally on its own.
    void ShowModal(CGlowFurnaceDoc*) override
    {
        CGenerateCode dialog;
        dialog.DoModal();
    }
};

// What the Objects pane asks of the frame and the application.
class CFrameObjectsHost : public CObjectsPaneHost
{
public:
    HWND GetMainWindow() override { return MainWindow(); }
    void ShowHelp(const CString& text, const CString& title, const CString& info, BOOL objectHelp) override
    {
        if (CMainFrame* frame = Frame())
            frame->ShowHelp(text, title, info, objectHelp);
    }
    void AddObject(int type, const CString& description, const CString& name) override
    {
        if (CMainFrame* frame = Frame())
            frame->AddObject(type, description, name);
    }
    // FALSE without an application; otherwise the flag that OnDoubleClickAdd toggles.
    BOOL IsDoubleClickAdd() override
    {
        CGlowFurnaceApp* app = App();
        return app && app->m_bDoubleClickAdd;
    }
    // Falls back to version 1 when there is no application object.
    int GetDataVersion() override
    {
        CGlowFurnaceApp* app = App();
        return app ? app->m_nUserDataVersion : 1;
    }
};

// The batch dialog's folder picker, image listing and folder creation.
class CBatchFolderServices : public IBatchFolders
{
public:
    // folder is written only on IDOK; on cancel it keeps its value and FALSE is returned. The
    // frame owns the dialog, or nothing before the frame exists.
    BOOL PickFolder(const CString& title, const CString& instruction, const CString& initial,
                    CString& folder) override
    {
        CPathDialog dialog(title, instruction, initial, Frame());
        if (dialog.DoModal() != IDOK)
            return FALSE;
        folder = dialog.GetPathName();
        return TRUE;
    }
    // Entries already in files are kept; CollectFolder adds to them through m_pFilesOut.
    void CollectImageFiles(const CString& folder, CStringArray& files) override
    {
        CMultipleSelectorBrowser browser;
        browser.m_pFilesOut = &files;
        browser.CollectFolder(folder);
    }
    int EnsurePathExists(const CString& path) override { return CPathDialog::EnsurePathExists(path); }
};

// The active document's main image, for the crop editor of the Main Image object.
class CActiveMainImage : public IMainImageDocument
{
public:
    void LoadOriginalMainImage(CQuickBitmap& bitmap) override
    {
        if (CGlowFurnaceDoc* doc = Document())
            doc->LoadOriginalMainImage(&bitmap);
    }
    // A default-constructed crop is returned when no document is active.
    CMainImageCrop GetMainImageCrop() const override
    {
        CMainImageCrop crop;
        if (CGlowFurnaceDoc* doc = Document())
            crop = CMainImageCrop{doc->m_dCropLeft, doc->m_dCropTop, doc->m_dCropRight, doc->m_dCropBottom,
                                  doc->m_dCropAngle};
        return crop;
    }
    // Only stores the five values in the document; reloading the image is the separate
    // ReloadMainImage call.
    void SetMainImageCrop(const CMainImageCrop& crop) override
    {
        if (CGlowFurnaceDoc* doc = Document())
        {
            doc->m_dCropLeft = crop.left;
            doc->m_dCropTop = crop.top;
            doc->m_dCropRight = crop.right;
            doc->m_dCropBottom = crop.bottom;
            doc->m_dCropAngle = crop.angle;
        }
    }
    void ReloadMainImage() override
    {
        if (CGlowFurnaceDoc* doc = Document())
            doc->ReloadMainImage();
    }

private:
    // Resolved through the frame on each call, so the adapter follows whichever document is
    // active.
    static CGlowFurnaceDoc* Document()
    {
        CMainFrame* frame = Frame();
        return frame ? frame->GetActiveGlowDocument() : nullptr;
    }
};

// The effect player's library list: the icon selector as a one-column list.
class CSelectorEffectList : public IEffectList
{
public:
    // Column count and fixed cell height are set on the control before it is created at the
    // placeholder; the result is that creation's.
    BOOL CreateAtPlaceholder(CWnd* parent, CWnd* placeholder, int columns, int cellHeight) override
    {
        m_list.m_nColumns = columns;
        m_list.m_bFixedHeight = TRUE;
        m_list.m_nFixedHeight = cellHeight;
        return m_list.CreateAtPlaceholder(parent, placeholder);
    }
    void RemoveAll() override { m_list.RemoveAll(); }
    void AddItem(const CISImageEx* icon, const CString& name, const CString& description) override
    {
        m_list.AddItem(icon, name, CString(), description, 0, TRUE);
    }
    void SelectByName(const CString& name) override { m_list.SelectByName(name); }
    int GetSelectedIndex() const override { return m_list.GetSelectedIndex(); }
    CString GetItemName(int index) const override { return m_list.GetItemName(index); }
    CString GetItemDescription(int index) const override { return m_list.GetItemDescription(index); }
    HWND GetSafeHwnd() const override { return m_list.GetSafeHwnd(); }
    // Repaints without erasing the background, and only once the list window exists.
    void Redraw() override
    {
        if (m_list.GetSafeHwnd())
            m_list.Invalidate(FALSE);
    }

private:
    CMultipleSelector m_list;
};

// Their addresses go to the hooks below and stay valid until the program ends.
CFramePageHost s_pageHost;
CActiveMainImage s_mainImage;
CFrameObjectsHost s_objectsHost;
CGeneratorDialog s_generator;
CBatchFolderServices s_batchFolders;
CInplaceCurveHost s_curveHost;
} // namespace

namespace gf::app
{
// Sets each hook and factory below. The file-type registrar and HTML startup must be set before
// CGlowFurnaceApp::InitInstance, which calls them, or they are skipped.
void InstallAppServices()
{
    // Message boxes, busy windows and plug-ins find the main window through these.
    gf::theme::SetMainWindowLookup(&MainWindow);
    SetPluginMainWindowLookup(&MainWindow);
    gf::theme::InstallLongProcessDlg();
    gf::SetOutOfMemoryHandler(&CGlowFurnaceApp::ReportOutOfMemory);
    SetCurveEditorHost(&s_curveHost);
    SetHistogramRendererMaker(&CHistogramRenderer::Make);
    // The registration's files are written before the main window; the desktop's caches,
    // refreshed by starting their tools, only once the window is up.
    CGlowFurnaceApp::SetFileTypeRegistrar([](const CString& ext, const CString& progId, const CString& desc) {
        CShellReg::HoldCacheRefresh();
        CShellReg::RegisterFileType(ext, progId, desc);
    });
    // Runs after InitInstance shows the main window, releasing the refreshes HoldCacheRefresh put
    // off during registration.
    CGlowFurnaceApp::SetWindowShownHook(&CShellReg::RefreshHeldCaches);
    CGlowFurnaceApp::SetHtmlControlStartup([] { gf::html::RegisterHtmlClass(); });
    CPageHost::Set(&s_pageHost);
    SetSourceCodeGenerator(&s_generator);
    SetDocumentDialogs(gf::docdialogs::MakeDocumentWindows());
    SetBatchFolders(&s_batchFolders);
    // A new list per call, owned by the caller.
    SetEffectListMaker([]() -> std::unique_ptr<IEffectList> { return std::make_unique<CSelectorEffectList>(); });
    InstallScriptEditor();
    SetMaskEditorHost(GetMaskWindowHost());
    SetCropEditorHost(GetCropWindowHost());
    SetMainImageDocument(&s_mainImage);
    // The key is narrowed to int for RouteKeyToMaskWindow, and its nonzero result becomes TRUE.
    CMainFrame::SetMaskKeyHandler(
        [](CWnd* editor, UINT key) -> BOOL { return RouteKeyToMaskWindow(editor, static_cast<int>(key)) != 0; });

    // The unique_ptr frees the pane when Create fails and null is returned; on success ownership
    // passes to the caller through release.
    CMainFrame::RegisterPaneFactory(CMainFrame::kImagesPane, [](CMainFrame* frame, UINT) -> CWnd* {
        // Host and document first: the dialog's start fills its lists.
        auto pane = std::make_unique<CDockPaneWnd<CPaneDlg>>();
        pane->SetHost(&s_objectsHost);
        pane->SetDocument(frame->GetActiveGlowDocument());
        return pane->Create(frame) ? pane.release() : nullptr;
    });
    // Unlike the Images pane, this one gets its document only after a successful Create.
    CMainFrame::RegisterPaneFactory(CMainFrame::kAdjustmentPane, [](CMainFrame* frame, UINT) -> CWnd* {
        auto pane = std::make_unique<CDockPaneWnd<CPane2Dlg>>();
        if (!pane->Create(frame))
            return nullptr;
        pane->SetDocument(frame->GetActiveGlowDocument());
        return pane.release();
    });
    // What the Adjustment pane's buttons ask of the document; the Parameters Group's
    // own commands come with the virtual-effect editor.
    CPane2Dlg::DocumentCommands& commands = CPane2Dlg::Commands();
    // Each command does nothing for a null document; this one reports false then.
    commands.selectParametersGroup = [](CGlowFurnaceDoc* doc) { return doc && doc->SelectParametersGroup(); };
    commands.goToSelectedObject = [](CGlowFurnaceDoc* doc, int flag) {
        if (doc)
            doc->GoToSelectedObject(flag);
    };
    commands.goToInputLink = [](CGlowFurnaceDoc* doc, int flag) {
        if (doc)
            doc->GoToInputLink(flag);
    };
    commands.goToOutputLink = [](CGlowFurnaceDoc* doc, int flag) {
        if (doc)
            doc->GoToOutputLink(flag);
    };
    commands.addParametersGroupObject = [](CGlowFurnaceDoc* doc) {
        if (doc)
            doc->AddParametersGroupObject();
    };
    commands.addParameterToGroup = [](CGlowFurnaceDoc* doc, int id, int row) {
        if (doc)
            doc->AddParameterToGroup(id, row);
    };
    commands.editParametersGroup = [](CGlowFurnaceDoc* doc) {
        if (doc)
            doc->EditParametersGroup();
    };
    // A ".vfbox" file dropped on the workspace becomes a Virtual Effect object.
    CImageConnectionView::m_pfnAddVirtualEffect = [](CGlowFurnaceDoc* doc, const CString& path) -> BOOL {
        // FALSE without a document, else the document's own answer.
        return doc && doc->AddVirtualEffectObject(path);
    };
    CMainFrame::RegisterPaneFactory(CMainFrame::kQuickHelpPane, [](CMainFrame* frame, UINT) -> CWnd* {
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

    // Filled field by field and handed over whole; fields left unset keep the values of a default
    // PreviewServices.
    PreviewServices services;
    services.makeBrowser = []() -> std::unique_ptr<IPreviewBrowser> { return std::make_unique<CBrowserDlg>(); };
    // folder is both the start folder and the result; on cancel it is left unchanged and FALSE
    // returned.
    services.pickFolder = [](CWnd* owner, const CString& caption, const CString& instruction, CString& folder) {
        CPathDialog dialog(caption, instruction, folder, owner);
        if (dialog.DoModal() != IDOK)
            return FALSE;
        folder = dialog.GetPathName();
        return TRUE;
    };
    // Only file entries are appended, folders skipped, and files is not cleared first. The
    // browser's own m_strFolder after listing is returned, not the argument.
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
    // Only the first workspace view shows the menu; without a frame or any workspace view nothing
    // is shown.
    services.showContextMenu = [](UINT menuId, POINT point, CView* view) {
        if (CMainFrame* frame = Frame())
            for (CImageConnectionView* workspace : frame->WorkspaceViews())
            {
                workspace->ShowContextMenu(menuId, point, view, FALSE);
                break;
            }
    };
    // Without an application object commandLine keeps its default; otherwise it points at the
    // application's own string.
    if (CGlowFurnaceApp* app = App())
        services.commandLine = &app->m_strCmdLine;
    gf::views::SetPreviewServices(services);
}

// Undoes InstallAppServices hook by hook; structured hooks get empty default-constructed values
// rather than null.
void RemoveAppServices()
{
    gf::theme::SetMainWindowLookup(nullptr);
    SetPluginMainWindowLookup(nullptr);
    SetLongProcessDlgMaker(nullptr);
    gf::SetOutOfMemoryHandler(nullptr);
    SetCurveEditorHost(nullptr);
    SetHistogramRendererMaker(nullptr);
    CGlowFurnaceApp::SetFileTypeRegistrar(nullptr);
    CGlowFurnaceApp::SetWindowShownHook(nullptr);
    CGlowFurnaceApp::SetHtmlControlStartup(nullptr);
    CPageHost::Set(nullptr);
    SetSourceCodeGenerator(nullptr);
    SetDocumentDialogs(DocumentDialogs{});
    SetBatchFolders(nullptr);
    SetEffectListMaker(nullptr);
    SetScriptEditor(nullptr);
    SetMaskEditorHost(nullptr);
    SetCropEditorHost(nullptr);
    SetMainImageDocument(nullptr);
    CMainFrame::SetMaskKeyHandler(nullptr);
    // Each of the four pane factories is cleared by registering null for its id.
    for (UINT id : {CMainFrame::kImagesPane, CMainFrame::kAdjustmentPane, CMainFrame::kBrowserPane,
                    CMainFrame::kQuickHelpPane})
        CMainFrame::RegisterPaneFactory(id, nullptr);
    CMainFrame::SetWelcomeShower(nullptr);
    CMainFrame::SetTutorialShower(nullptr);
    CExportSettings::SetSettingsOpener(nullptr);
    // Assigning a fresh DocumentCommands clears every command slot set in InstallAppServices at
    // once.
    CPane2Dlg::Commands() = CPane2Dlg::DocumentCommands{};
    CImageConnectionView::m_pfnAddVirtualEffect = nullptr;
    gf::views::SetPreviewServices(PreviewServices{});
}
} // namespace gf::app
