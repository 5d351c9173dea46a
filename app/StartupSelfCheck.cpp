/*
 * Checks at start-up that the program's services were registered and that its data files are in
 * place. A table of named probes, each a callable that says whether one service or resource is
 * present, is run in order by FindUnregisteredServices. FindMissingDataFiles looks for fixed files
 * under the program folder and for one picture per node type that has a keyword. Report runs both,
 * writes one log line per finding and returns their total. Probes that need a started application
 * pass while there is no main frame, and some also pass when no CGlowFurnaceApp is running.
 */
#include "app/StartupSelfCheck.h"

#include "app/AppServices.h"
#include "app/GlowFurnaceApp.h"
#include "app/MainFrame.h"
#include "app/PageHost.h"
#include "document/dialogs/BatchFolders.h"
#include "document/DocumentSeams.h"
#include "document/dialogs/ExportSettings.h"
#include "document/GlowFurnaceDoc.h"
#include "flow/GraphMaster.h"
#include "flow/GraphNode.h"
#include "flow/NodeRegistry.h"
#include "flow/WorkspaceServices.h"
#include "objects/adjust/tone/CurveEditorHost.h"
#include "objects/compose/sources/CropEditing.h"
#include "objects/compose/outputs/OutputHosts.h"
#include "objects/compose/sources/SourceHosts.h"
#include "platform/base/UserFeedback.h"
#include "platform/files/Paths.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Resource.h"
#include "plugins/PluginManager.h"
#include "resources/CommandIds.h"
#include "scripting/GraphScript.h"
#include "ui/controls/BlackMessageBox.h"
#include "views/PreviewSeams.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace
{
// name is printed in the log line "no <name> is registered". registered returns true when the
// service is present or not yet due.
struct ServiceProbe
{
    const char16_t* name;
    std::function<bool()> registered;
};

CGlowFurnaceApp* RunningApp()
{
    // This gives null when there is no application or it is not a CGlowFurnaceApp. Several probes
    // then count as passed.
    return dynamic_cast<CGlowFurnaceApp*>(AfxGetApp());
}

bool MessageBoxRegistered()
{
    // The hook has no reader of its own: taken out and put straight back.
    MessageBoxHook hook = SetMessageBoxHook(nullptr);
    const bool set = static_cast<bool>(hook);
    SetMessageBoxHook(std::move(hook));
    return set;
}

bool OutOfMemoryReportRegistered()
{
    // The handler is read the same way as the message-box hook: swapped out, set back at once and
    // then compared.
    const gf::OutOfMemoryHandler handler = gf::SetOutOfMemoryHandler(nullptr);
    gf::SetOutOfMemoryHandler(handler);
    return handler != nullptr;
}

bool MenusRegistered()
{
    // The menu is loaded and destroyed at once: only whether loading succeeds counts.
    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(128));
    if (!menu)
        return false;
    ::DestroyMenu(menu);
    return true;
}

bool PreviewServicesRegistered()
{
    const PreviewServices& s = gf::views::GetPreviewServices();
    // All five preview entry points must be set. One missing fails the whole probe.
    return s.makeBrowser && s.pickFolder && s.listFolder && s.showHelpTopic && s.showContextMenu;
}

// The services made while the application starts: with no main window yet, they are not due.
bool StartedAppHas(const std::function<bool(CGlowFurnaceApp&, CMainFrame&)>& check)
{
    CGlowFurnaceApp* app = RunningApp();
    CMainFrame* frame = app ? app->GetMainFrame() : nullptr;
    // With no application there is no frame either, so the probe passes. For example, before the
    // main frame exists, every probe wrapped here returns true.
    return !frame || check(*app, *frame);
}

const std::vector<ServiceProbe>& Probes()
{
    // The table is built once, on the first call. Its order is the order of the "no ... is
    // registered" lines in the log.
    static const std::vector<ServiceProbe> probes = {
        {u"resources: dialog templates", [] { return gf::ui::FindDialogTemplate(314) != nullptr; }},
        {u"resources: menus", MenusRegistered},
        {u"resources: toolbars", [] { return gf::ui::FindToolBarTemplate(128) != nullptr; }},
        {u"resources: strings", [] { return !gf::ui::LoadResourceString(cmd::kIdleMessage).IsEmpty(); }},
        {u"message box", [] { return !RunningApp() || MessageBoxRegistered(); }},
        {u"out-of-memory report", OutOfMemoryReportRegistered},
        {u"themed message box's main window", [] { return gf::theme::GetMainWindowLookup() != nullptr; }},
        {u"long-process window", [] { return GetLongProcessDlgMaker() != nullptr; }},
        {u"workspace off-screen surface",
         [] { return StartedAppHas([](CGlowFurnaceApp&, CMainFrame&) { return HasOffscreenSurfaceMaker(); }); }},
        {u"workspace histogram renderer", HasHistogramRendererMaker},
        {u"workspace disc painter", HasDiscPainter},
        {u"curve editor", [] { return GetCurveEditorHost() != nullptr; }},
        {u"mask editor", [] { return GetMaskEditorHost() != nullptr; }},
        {u"crop editor", [] { return GetCropEditorHost() != nullptr; }},
        {u"main image document", [] { return GetMainImageDocument() != nullptr; }},
        {u"script editor", [] { return GetScriptEditor() != nullptr; }},
        {u"plug-in manager", [] { return !RunningApp() || CPluginManager::GetInstalled() != nullptr; }},
        {u"plug-in main window", gf::app::HasPluginMainWindowLookup},
        {u"source code generator", [] { return GetSourceCodeGenerator() != nullptr; }},
        {u"document's windows",
         []
         {
             const DocumentDialogs& windows = GetDocumentDialogs();
             // All eight document windows must be set for the probe to pass.
             return windows.runEffectPlayer && windows.askObjectCrumbs && windows.askAddToLibrary &&
                    windows.runVirtualEffectEditor && windows.askTextureChoice && windows.askExportSettings &&
                    windows.showFinalExport && windows.showBatchDialog;
         }},
        {u"batch folders", HasBatchFolders},
        {u"export settings' settings dialog", CExportSettings::HasSettingsOpener},
        {u"preview services", PreviewServicesRegistered},
        {u"HTML pages' host", [] { return CPageHost::Get() != nullptr; }},
        {u"file-type registration", CGlowFurnaceApp::HasFileTypeRegistrar},
        {u"HTML control start-up", CGlowFurnaceApp::HasHtmlControlStartup},
        {u"Objects pane", [] { return CMainFrame::HasPaneFactory(CMainFrame::kImagesPane); }},
        {u"Adjustment pane", [] { return CMainFrame::HasPaneFactory(CMainFrame::kAdjustmentPane); }},
        {u"Quick Access pane", [] { return CMainFrame::HasPaneFactory(CMainFrame::kBrowserPane); }},
        {u"Quick Help pane", [] { return CMainFrame::HasPaneFactory(CMainFrame::kQuickHelpPane); }},
        {u"welcome page", CMainFrame::HasWelcomeShower},
        {u"tutorial", CMainFrame::HasTutorialShower},
        {u"mask editor keys", CMainFrame::HasMaskKeyHandler},
        {u"flow document",
         [] { return StartedAppHas([](CGlowFurnaceApp&, CMainFrame&) { return GetFlowDocument() != nullptr; }); }},
        {u"frame request receiver",
         [] {
             // Being set is not enough: the receiver must be the main frame itself.
             return StartedAppHas(
                 [](CGlowFurnaceApp&, CMainFrame& frame) { return GetFrameRequestReceiver() == &frame; });
         }},
        {u"document's frame",
         [] {
             return StartedAppHas([](CGlowFurnaceApp& app, CMainFrame&) {
                 // This needs both a document and a frame attached to it. A missing document fails
                 // the probe like a missing frame.
                 CGlowFurnaceDoc* doc = app.GetDocument();
                 return doc && doc->GetFrame() != nullptr;
             });
         }},
    };
    return probes;
}

// Files the program opens by name from its folder.
const char16_t* const kFixedDataFiles[] = {
    u"Modules/saveproject.png", u"Modules/plugin.png", u"Modules/library.png", u"star1.cme", u"star2.cme",
    u"folder_b.cme",            u"folder_c.cme",       u"done.wav",            u"tonequilt.pdf",
    u"help/index.htm",          u"help/empty.htm",     u"tutorial/tutorialindex0.htm",
    u"Examples/welcome.htm",
};

bool FileExists(const CString& folder, const CString& relative)
{
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing. A
    // folder at that path also counts as missing.
    return std::filesystem::is_regular_file(std::filesystem::path(gf::PathJoin(folder, relative).ToUtf8()), error);
}
} // namespace

std::vector<CString> CStartupSelfCheck::FindUnregisteredServices()
{
    std::vector<CString> missing;
    // Every probe is run, so one failure does not hide the others.
    for (const ServiceProbe& probe : Probes())
        if (!probe.registered())
            missing.emplace_back(probe.name);
    return missing;
}

std::vector<CString> CStartupSelfCheck::FindMissingDataFiles(const CString& programFolder)
{
    std::vector<CString> missing;
    for (const char16_t* file : kFixedDataFiles)
        if (!FileExists(programFolder, file))
            missing.emplace_back(file);
    // Node types below 2 are not checked.
    for (int type = 2; type < CGraphMaster::GetNodeTypeCount(); ++type)
    {
        const NodeMaker make = FindNodeClass(type);
        // A type with no registered class has nothing to check.
        if (!make)
            continue;
        // The node is made only to read its keyword. The unique_ptr deletes it at the end of each
        // pass.
        std::unique_ptr<CGraphNode> node(make());
        if (!node || node->m_strKeyword.IsEmpty())
            continue;
        // For example, a keyword of "Blur" gives "Modules/Blur.png", looked for under
        // programFolder.
        const CString picture = CString(u"Modules/") + node->m_strKeyword + u".png";
        if (!FileExists(programFolder, picture))
            missing.push_back(picture);
    }
    return missing;
}

int CStartupSelfCheck::Report(std::FILE* log, const CString& programFolder)
{
    // Both lists are built before anything is printed, so all service lines come before all file
    // lines.
    const std::vector<CString> services = FindUnregisteredServices();
    const std::vector<CString> files = FindMissingDataFiles(programFolder);
    for (const CString& name : services)
        std::fprintf(log, "GlowFurnace: self-check: no %s is registered.\n", name.ToUtf8().c_str());
    for (const CString& file : files)
        std::fprintf(log, "GlowFurnace: self-check: missing data file %s in %s.\n", file.ToUtf8().c_str(),
                     programFolder.ToUtf8().c_str());
    // A zero return means nothing was found missing.
    return static_cast<int>(services.size() + files.size());
}
