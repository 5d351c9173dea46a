#pragma once
// What the preview view asks of the windows above it and beside it: the main
// frame's forwarders to the splitter and the panes, the image browser dialog
// shown over the view, the mask editor's zoom, and the shell's services that
// live in higher libraries (the folder picker, the folder listing, the saved
// command line, the help pane, the context menus). The frame is found among
// the view's ancestors; the services are registered once at start-up. Without
// them the calls are skipped.

#include "platform/base/Collections.h"
#include "platform/base/Geometry.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>
#include <memory>

class CGlowFurnaceDoc;
class CView;
class CWnd;

// The main frame as the preview view sees it.
class IPreviewFrame
{
public:
    virtual ~IPreviewFrame() = default;
    // The navigator rectangle over the Images pane's main-image preview, as
    // fractions of the main image.
    virtual void SetNavigatorRect(CView* view, double left, double top, double right, double bottom) = 0;
    // Large Preview: the workspace row hidden, or every row shown again.
    virtual void HideWorkspaceView() = 0;
    virtual void ShowAllViews() = 0;
    // The Quick Access pane: repaint, or refresh its list.
    virtual void InvalidateQuickAccess() = 0;
    virtual void RefreshQuickAccess() = 0;
    // The files of a Quick Access folder for the Images pane.
    virtual void SetQuickAccessFiles(const CStringArray& files, const CString& folder) = 0;
};

// The image browser dialog shown over the view while it is open.
class IPreviewBrowser
{
public:
    virtual ~IPreviewBrowser() = default;
    // Creates the dialog as a child covering the view; FALSE when it could not.
    virtual BOOL CreateOverView(CView* view) = 0;
    // The dialog's window (null before creation).
    virtual CWnd* GetWindow() = 0;
    virtual void HandleMouseWheel(UINT flags, short delta, CPoint point) = 0;
    virtual void GetSelectedFiles(CStringArray& files) = 0;
};

// The mask editor, which takes the zoom commands while it is open.
class IPreviewZoomTarget
{
public:
    virtual ~IPreviewZoomTarget() = default;
    virtual void ZoomActualPixels() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    virtual void ZoomFit() = 0;
};

struct PreviewServices
{
    // A new, not yet created image browser dialog.
    std::function<std::unique_ptr<IPreviewBrowser>()> makeBrowser;
    // The folder picker: TRUE with folder set to the chosen folder; folder holds
    // the initial folder on entry.
    std::function<BOOL(CWnd* owner, const CString& caption, const CString& instruction, CString& folder)>
        pickFolder;
    // Lists the image files of folder into files; returns the folder the listing
    // ended in.
    std::function<CString(const CString& folder, CStringArray& files)> listFolder;
    // Shows a help topic in the Quick Help pane.
    std::function<void(CGlowFurnaceDoc* document, const CString& topic)> showHelpTopic;
    // Shows context menu menuId at a screen point; its command is routed through the main frame.
    std::function<void(UINT menuId, POINT screenPoint, CView* view)> showContextMenu;
    // The application's saved command line (a path), opened once by the first
    // preview view and emptied then.
    CString* commandLine = nullptr;
};

namespace gf::views
{
void SetPreviewServices(const PreviewServices& services);
const PreviewServices& GetPreviewServices();
} // namespace gf::views
