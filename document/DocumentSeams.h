#pragma once
// What the document asks of the windows above it. The workspace and preview
// views, the main frame and the application implement these; the document finds
// the views in its view list and is given the frame and the application when
// they are made. Without a frame or application the calls to them are skipped
// (a document without a shell: tests, batch use).

#include "imaging/QuickBitmap.h"
#include "platform/base/Collections.h"
#include "platform/base/Geometry.h"
#include "platform/base/String.h"
#include "platform/base/Types.h"

#include <functional>

class CGlowFurnaceDoc;
class CGraphGroup;
class CGraphMaster;
class CGraphNode;
class CWnd;

// A workspace view: the flow drawn and edited.
class IWorkspaceView
{
public:
    virtual ~IWorkspaceView() = default;
    // Sets the scroll position (workspace units).
    virtual void ScrollTo(int x, int y) = 0;
    // Brings the object into sight (centred when not fully visible); flash 1 highlights it briefly.
    virtual void ScrollToObject(int id, int flash) = 0;
    // Closes an open crop or mask editor; cancel 0 stores the edit first.
    virtual void EndCropEditing(BOOL cancel) = 0;
    virtual void EndMaskEditing(BOOL cancel) = 0;
    // Starts (or starts again) the view's timer that runs the preview again: 200 ms,
    // or the time given.
    static constexpr UINT kRefreshTimerMs = 200;
    virtual void StartRefreshTimer(UINT delayMs = kRefreshTimerMs) = 0;
    // Where pasted objects go: the cursor minus (50, 50) when it is inside the
    // view, else 100 right of and 50 below the scrolled area's top-left.
    virtual CPoint GetPastePoint() const = 0;
    // Where a new object goes: a third across and half way down the visible area.
    virtual CPoint GetInsertPoint() const = 0;
    // Imports a component file into the flow at the centre of the visible area.
    virtual void ImportComponentAtCenter(const CString& /*path*/) {}
};

// The mask editor window's one-level canvas undo (the document's Undo and Redo
// act on it while it is open).
class IMaskEditorUndo
{
public:
    virtual ~IMaskEditorUndo() = default;
    virtual BOOL CanUndo() = 0;
    virtual BOOL CanRedo() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
};

// A preview view: the output over the main image.
class IPreviewView
{
public:
    virtual ~IPreviewView() = default;
    virtual void SetLargePreview(int flag) = 0;
    // Closes the Quick Access browser shown over the view.
    virtual void CloseBrowser() = 0;
    // Fits the main image into the view; the fit computes the visible region and so starts a preview run.
    virtual void ZoomFit() = 0;
    // Hands the visible region to the document again at the zoom as it is, which cuts
    // the preview input anew and starts a preview run.
    virtual void UpdatePreviewRegion() {}
    // Repaints at once.
    virtual void RedrawNow() = 0;
    // Gives the view the keyboard focus.
    virtual void TakeFocus() = 0;
    // The progress strip of a run: shown at percent, or hidden.
    virtual void SetProgress(int percent) = 0;
    virtual void HideProgress() = 0;
};

// The main frame: its panes and status bar.
class IDocFrame
{
public:
    virtual ~IDocFrame() = default;
    // Gives the panes the document (null: none).
    virtual void SetDocument(CGlowFurnaceDoc* document) = 0;
    // The text of a status bar pane.
    virtual void SetStatusText(int pane, const CString& text) = 0;
    // The Adjustment pane.
    virtual void ShowObjectParameters(CGraphNode* node, int flag) = 0;
    virtual void ShowGroupParameters(CGraphGroup* group) = 0;
    virtual void RefreshObjectHistogram(int id) = 0;
    // The Quick Help pane in its object-help form (unless that pane is closed).
    virtual void ShowObjectHelp(const CString& description, const CString& name, const CString& helpList) = 0;
    // The Images pane's preview of the main image, and the Quick Access selection.
    virtual void RefreshMainImagePreview() = 0;
    virtual void SelectMainImageName(const CString& path) = 0;
    // The title line of the Quick Access pane, which the document uses as a status line.
    virtual void SetQuickAccessTitle(const CString& text) = 0;
    // The window the flow's runs report to (progress, finished, aborted).
    virtual CWnd* GetNotifyWindow() = 0;
    // The tab bar: selects tab 0 ("Main Flow") or 1 ("Edit Inside"); sets a tab's value.
    virtual void SelectTab(int index) = 0;
    virtual void SetTabValue(int tab, int value) = 0;
    // Puts a search text into the object lists of the Images pane.
    virtual void SetPanelSearchText(const CString& text, int flag) = 0;
    // Shows a help page (or an object help) in the Quick Help pane unless that pane is closed.
    virtual void ShowHelp(const CString& topic, const CString& title, const CString& text, int objectHelp) = 0;
    // The Images pane: reloads the "User Library" list; imports a component file
    // into the user library (an empty path asks for the file).
    virtual void RefreshUserLibrary() {}
    virtual void ImportComponent(const CString& /*path*/) {}
    // The Quick Access strip: the files it lists and their folder, then a refresh.
    virtual void SetQuickAccessFiles(const CStringArray& /*files*/, const CString& /*folder*/) {}
    virtual void RefreshQuickAccess() {}
};

// The application: its dialogs.
class IDocShell
{
public:
    virtual ~IDocShell() = default;
    // The save-changes dialog for the named document: IDYES, IDNO or IDCANCEL;
    // dontRemind set when its "don't remind me" box was ticked.
    virtual int AskSaveChanges(const CString& name, BOOL& dontRemind) = 0;
    // The save dialog: title, filter ("Description|*.ext||"), default extension, initial
    // name and folder; FALSE when cancelled, else path is the chosen file.
    virtual BOOL PromptSaveFileName(const CString& title, const CString& filter, const CString& defExt,
                                    const CString& initialName, const CString& initialFolder, CString& path) = 0;
    // The export's save dialog: as PromptSaveFileName, with the filter to show first
    // (1-based) in filterIndex and, when accepted, the one chosen.
    virtual BOOL PromptExportFileName(const CString& title, const CString& filter, const CString& defExt,
                                      const CString& initialName, const CString& initialFolder, int& filterIndex,
                                      CString& path) = 0;
    // The question whether a file with an embedded flow loads as a flow: the
    // dialog shown with "Save Changes to: <name>" in the state saveChanges holds;
    // IDOK ("Load as Flow", saveChanges then the box's state) or IDCANCEL.
    virtual int AskEmbeddedFlow(const CString& name, BOOL& saveChanges) = 0;
    // The "Settings" dialog, modal.
    virtual void ShowSettings() = 0;
    // The "External Images Check" dialog, modal, with each file name once and its
    // found flag; on IDOK oldNames and newNames hold the names the user replaced.
    virtual int CheckMissingImages(const CStringArray& names, const CUIntArray& found, CStringArray& oldNames,
                                   CStringArray& newNames) = 0;
    // Opens the PDF manual of the program folder (reports when nothing can open it).
    virtual void OpenManual() = 0;
};

// The source generator dialog, registered at start-up by whoever makes it
// (null: none, the command then does nothing).
class ISourceCodeGenerator
{
public:
    virtual ~ISourceCodeGenerator() = default;
    // Shows the dialog modally for the document's flow.
    virtual void ShowModal(CGlowFurnaceDoc* document) = 0;
};
void SetSourceCodeGenerator(ISourceCodeGenerator* generator);
ISourceCodeGenerator* GetSourceCodeGenerator();

// What a full-size run the document starts for a window reports to: the export
// and batch windows while they are open (the document's m_pFinalExportDlg and
// m_pBatchDlg).
class IFlowRunReceiver
{
public:
    virtual ~IFlowRunReceiver() = default;
    // Percent done and the object about to be processed.
    virtual void OnRunProgress(CGraphMaster* flow, int percent, int id) = 0;
    virtual void OnRunFinished() = 0;
    virtual void OnRunAborted() = 0;
};

// The document's own windows (document/dialogs/), its message boxes and its file
// dialogs, above the document model: its own code opens no window. The
// program registers them at start-up (app/AppServices.cpp); each is given the
// document's data and gives back what the window returned. One left unset is
// taken as cancelled.
// What the "Add to Library" window is shown with and, when accepted, what the
// user chose.
struct LibraryItemQuestion
{
    CString title;          // caption; "" keeps "Add to Library"
    CString name;           // the name proposed; the name typed when accepted
    int exportMode = 0;     // 1: the device export's confirmation, the name read-only
    CQuickBitmap preview;   // the rendered thumbnail
    CQuickBitmap output;    // the output image fitted into 160 x 160 (empty without one)
    CQuickBitmap thumbnail; // when accepted: the thumbnail chosen instead of the preview (empty: the preview)
};

// What the virtual-effect editor is opened for and, when it closed, what it left.
struct VirtualEffectEdit
{
    int createMode = 0;  // 1: "Create", the flow written to a temporary effect file
    int groupMode = 0;   // 1: the Parameters Group of objectId
    int objectId = 0;
    int paramIndex = -1; // in group mode: the parameter added, -1 none
    CString tempPath;    // after create mode: the temporary file ("" none)
    int tempWritten = 0; // 1 when tempPath holds the effect
    int valuesApplied = 0; // 1 when objects took values set in the editor
};

// What the export settings window is shown with and, when accepted, what the
// user chose there (the window keeps its other settings itself).
struct ExportSettingsQuestion
{
    int snapshotMode = 0;  // 1: the flow snapshot's settings
    CQuickBitmap output;   // the preview (the Output object's image, or the flow picture)
    CQuickBitmap composed; // the snapshot with input and output previews
    int exportType = 0;    // when accepted: "ExportType"
    int showInOut = 1;     // when accepted: "ShowInOut"
    // Set while the dialog is open: shows a newer Output image as its preview.
    std::function<void(const CQuickBitmap& output)> showOutput;
};

// A file dialog the document asks for: what it is shown with and, when accepted,
// what the user chose.
struct FileNameQuestion
{
    int open = 0;          // 1: an open dialog (the file must exist); 0: a save dialog (asks before replacing)
    CString title;
    CString filter;        // "Description|*.ext||"
    CString defExt;
    CString initialName;
    CString initialFolder; // "": the dialog's own
    int filterIndex = 0;   // the filter shown first (1-based; 0: the dialog's own) and, when accepted, the one chosen
    CString path;          // when accepted: the file chosen
};

struct DocumentDialogs
{
    // A message box: its text (a first line ended by a newline is the box's heading)
    // and its MB_ flags (buttons and icon); the button pressed.
    std::function<int(const CString& text, UINT type)> showMessage;
    // A file dialog: TRUE when accepted.
    std::function<BOOL(FileNameQuestion& question)> askFileName;
    // "Object Crumbs" over the document's selection: TRUE with the add text (its
    // repeated lines already made copies) when it closed with Add.
    std::function<BOOL(CGlowFurnaceDoc& document, CString& addText)> askObjectCrumbs;
    // "Add to Library": TRUE when accepted.
    std::function<BOOL(LibraryItemQuestion& question)> askAddToLibrary;
    // "Test VFBOX": the effect player over source (width x height, 4 bytes a pixel;
    // is32 1 when its alpha counts), writing into result (resultWidth x resultHeight,
    // 4 bytes a pixel); the player's end value, IDOK when the result was written.
    std::function<INT_PTR(const BYTE* source, int width, int height, int is32, BYTE* result, int resultWidth,
                          int resultHeight)>
        runEffectPlayer;
    // The virtual-effect editor over the document: its end value.
    std::function<INT_PTR(CGlowFurnaceDoc& document, VirtualEffectEdit& edit)> runVirtualEffectEditor;
    // The question about the image files an effect uses: choice 0 linked, 1
    // embedded on the way in and, when accepted (TRUE), as answered.
    std::function<BOOL(const CStringArray& textures, int& choice)> askTextureChoice;
    // The export settings step: TRUE when accepted.
    std::function<BOOL(ExportSettingsQuestion& question)> askExportSettings;
    // "Save Final Image": runs the flow at full size and writes path; while it is
    // open the document's m_pFinalExportDlg is the window.
    std::function<void(CGlowFurnaceDoc& document, const CString& path)> showFinalExport;
    // "Batch Process" over the document's batch list; while it is open the
    // document's m_pBatchDlg is the window.
    std::function<void(CGlowFurnaceDoc& document)> showBatchDialog;
};
void SetDocumentDialogs(const DocumentDialogs& dialogs);
const DocumentDialogs& GetDocumentDialogs();
// The document's message boxes through the table. Left unset, the box is taken as
// cancelled: the answer is the one that changes nothing (IDNO to a yes/no
// question, IDCANCEL where there is a Cancel button, else IDOK).
int AskDocumentMessage(const CString& text, UINT type);
