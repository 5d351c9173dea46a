#pragma once
// CGlowFurnaceDoc: the one document of the program. It owns the flow, the main
// image, the preview output and monitor images and the state of how the main
// image was loaded and what the current export does. It opens projects, images,
// virtual effects and exchange files by name (OpenFileByType), saves ".flow"
// projects and ".farch" fallback archives, and reads a fallback archive held in
// memory (the flow embedded in an exported JPEG).
//
// Files are replaced whole: a save writes a new file beside the old one, syncs
// it and renames it over, so a failed save leaves the old file as it was.

#include "document/DocumentSeams.h"
#include "flow/GraphMaster.h"
#include "imaging/FileProblem.h"
#include "imaging/QuickBitmap.h"
#include "objects/compose/outputs/OutputHosts.h"
#include "platform/base/Collections.h"
#include "platform/files/MemFile.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Document.h"

#include <memory>
#include <vector>

class CGraphVirtualDevice;
class CISImageEx;
class PSDRead;
class CArchive;
class CWnd;

enum class FileProblem;
class CGlowFurnaceDoc : public CDocument, public IFlowDocument
{
public:
    // The first int32 of a project file and of a fallback archive.
    static constexpr int kProjectMagic = 222444555;
    static constexpr int kFallbackMagic = 222444666;

    CGlowFurnaceDoc();
    // Deletes the files of m_TempFiles that exist; the flow's destructor stops its worker.
    ~CGlowFurnaceDoc() override;

    // The framework's slots.
    void Serialize(CArchive& ar) override;
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR path) override;
    BOOL OnSaveDocument(LPCTSTR path) override;
    void OnCloseDocument() override;
    BOOL SaveModified() override;
    // The project is changed when a change was marked (an opened project counts as
    // one) or when the flow a save would write, the selection aside, is no longer the
    // one the flag was last cleared on (a save, a new project). So every change asks
    // before New, Open and Exit drop it, with or without an undo step, and a
    // selection, a scroll or a zoom does not.
    BOOL IsModified() override;
    // Clearing the flag takes the flow as it is now as the unchanged one.
    void SetModifiedFlag(BOOL modified = TRUE) override;
    BOOL DoSave(LPCTSTR path, BOOL replace = TRUE) override;
    // A failed load names the file and why (the wording of FileProblem); a
    // failed save keeps the framework's message.
    void ReportSaveLoadException(LPCTSTR path, const CException* e, BOOL saving, UINT promptId) override;
    // The user's file could not be used: one message naming it and the reason.
    void ReportFileProblem(const CString& path, FileProblem problem);
    // A file given at start: a picture becomes the main image as the open
    // dispatcher makes it; anything else opens as the framework's open does, so
    // the document takes its path and title.
    BOOL OpenCommandLineFile(const CString& path);

    // The frame and the application (null: none).
    void SetFrame(IDocFrame* frame) { m_pFrame = frame; }
    void SetShell(IDocShell* shell) { m_pShell = shell; }
    IDocFrame* GetFrame() const { return m_pFrame; }
    // The document's file dialogs: a save dialog is the application's (its export
    // form when a filter index is given), an open dialog and any dialog without an
    // application the windows' table's; FALSE when cancelled.
    BOOL AskFileName(FileNameQuestion& question);

    // Opens a path by what its name (and, for a name that says nothing, its
    // content) tells: virtual effect, exchange file, image, project.
    BOOL OpenFileByType(LPCTSTR path);
    BOOL WriteProjectFile(LPCTSTR path);
    // Exchange mode: the path name ends like an exchange file and a host waits for the output.
    BOOL IsExternalImageMode() const;

    // Project and fallback archives. WriteFallbackArchive returns the path
    // written, or "" after a report; LoadEmbeddedFlow FALSE when the bytes are no
    // fallback archive or cannot be read (the flow then stays as it was).
    CString WriteFallbackArchive(const CString& passKey);
    BOOL LoadEmbeddedFlow(const BYTE* bytes, UINT length);
    // Replaces the flow by Main Image -> one sealed Virtual Effect -> Output; the
    // effect reads the rest of the archive as its inner flow and is locked with
    // passKey. Damaged data raises CArchiveException with the flow unchanged.
    void LoadEmbeddedFlowAsEffect(CArchive& ar, const CString& passKey);
    // Final images and the flow embedded in a JPEG. SaveFinalImage writes the
    // Output object's image of the finished full-size run (bitmap null) or the
    // given snapshot; batch 1 for a batch file. OpenDroppedImage offers the flow
    // embedded in the first dropped file, else (unless embeddedOnly) loads it as
    // the main image (FALSE when that fails, which is told). AskLoadAsFlow: TRUE = load as flow (the current flow saved
    // first when the user asked for it and the save went through).
    BOOL SaveFinalImage(const CString& path, CQuickBitmap* bitmap, int batch);
    BOOL OpenDroppedImage(const CStringArray& files, int embeddedOnly);
    // Keeps in `files` the pictures that load and tells the others in one
    // message; FALSE when none is left.
    BOOL KeepLoadablePictures(CStringArray& files);
    BOOL AskLoadAsFlow();
    // The program's byte substitution (its own inverse), in place.
    static void SubstituteBytes(BYTE* buffer, UINT length);
    // Archives up to kMaxRawEmbedded bytes are embedded as they are, larger ones
    // up to kMaxEmbedded compressed; larger ones stay beside the image.
    static constexpr UINT kMaxRawEmbedded = 10000;
    static constexpr UINT kMaxEmbedded = 63999;
    // The APP2 payload that carries archive (empty: it is not embedded).
    static std::vector<BYTE> PackEmbeddedFlow(const BYTE* archive, UINT length);
    // The archive an APP2 payload carries; FALSE (archive emptied) when it
    // carries none or the data is damaged.
    static BOOL UnpackEmbeddedFlow(const BYTE* payload, UINT length, std::vector<BYTE>& archive);

    // The user's pass-key from the protected store ("" when none).
    static CString GetUserPassKey();
    // Before what (the embedded flow, the Virtual Effect) is written that the user asked
    // to lock: when the pass-key is kept in a store that cannot be reached now, it would
    // go out unlocked; the user is told and chooses. TRUE to write it.
    static BOOL ConfirmLockWithoutKey(const CString& what);

    // Small services.
    // After the flow was replaced: every workspace at its start, and the panes, the
    // counts and the views on the new flow.
    void RefreshAfterFlowChange();
    static BOOL FileExists(const CString& path);
    // The long form of a path: POSIX paths have only one form.
    static CString GetLongPath(const CString& path) { return path; }
    CQuickBitmap* GetMainImage() { return &m_MainImage; }
    void CloseBrowsers();
    void FocusPreviewView();
    void UpdateStatusCounts();
    void FindFirstError();
    void SelectAndShowObject(int id);
    void ToggleLargePreview();
    void UpdatePanels(int flag);
    void ShowSelectionHelp();
    void RefreshMonitor(int flag);
    void ZoomFitPreviews();

    // The main image. A load that fails leaves the previous image, its path and
    // the flow as they were, and says nothing (the caller reports).
    BOOL LoadMainImage(LPCTSTR path, int quiet);
    BOOL ReloadMainImage();
    void ReloadMainImageIfChanged();
    // A parameter of the Main Image object changed: canvas, reload or nothing.
    void ApplyMainImageParameters();
    void CreateEmptyCanvas(int width, int height, COLORREF colour, int transparent, int rotation);
    void ShowNewMainImage();
    void ResetMainImageCrop();
    // The main image file as loaded, quarter-turned only, for the crop editor.
    void LoadOriginalMainImage(CQuickBitmap* bitmap);
    void CancelCropEditing();
    void ApplyCropEditing();
    void CancelMaskEditing();
    void ApplyMaskEditing();
    // Opens <program folder>/Examples/<name> as an untitled flow, with the
    // tutorial picture as the main image when there is none.
    void OpenExample(const CString& name);

    // Runs. The preview processes the visible part of the main image at the
    // view's zoom; a full-size run the whole image.
    void SetPreviewRegionAndProcess(int left, int top, int right, int bottom, double zoom);
    void SetPreviewRegion(int left, int top, int right, int bottom, double zoom);
    void InvalidatePreviewInput() { m_bPreviewInputValid = 0; }
    virtual void ProcessPreview();
    // Whether a preview request was dropped (too soon after the last one or the end of a
    // run, or while a run was starting) and has not run since: the workspace's refresh
    // timer asks for it again once the quiet time has passed.
    BOOL IsPreviewOwed() const { return m_bPreviewOwed; }
    virtual void RunFullSize();
    BOOL ProcessBatchFile(const CString& path);
    // Why the last main-image load failed (None after one that worked).
    FileProblem m_LastLoadProblem = FileProblem::None;
    // The worker's notifications, forwarded by the frame (UI thread, while the
    // worker waits: no modal loop here).
    void OnProcessProgress(int percent, int id);
    void OnProcessFinished();
    void OnProcessAborted();
    void UpdateMonitorImage();
    // Command "Pause".
    void OnPause();
    // Commands "Save Project" and "Save Project As...", through the save dispatcher.
    void OnFileSave();
    void OnFileSaveAs();
    // "Add All to Library" of the hidden menu: nothing.
    void OnAddAllToLibrary();
    // Lists the image files of the flow (each once, with its found flag) in the
    // "External Images Check" dialog and applies the names the user replaced;
    // flag 0 shows it only when a file is missing. Clears m_bCheckImagesPending.
    virtual void CheckExternalImages(int flag);

    // Edit commands. The object clipboard is the document's own store of the
    // objects copied last; the image pastes read the system clipboard.
    void OnEditCopy();
    void OnEditPaste();
    void OnPasteMainImagePath();
    void OnPasteMainImageBitmap();
    void OnPasteSecondaryImage();
    void OnEditUndo();
    void OnEditRedo();
    // One step back (or forward) in the flow's history, or in the open mask editor's.
    void StepHistory(bool redo);
    void OnSelectAll();
    void OnRemindToSave();
    // Whether a file is a picture the imaging library reads (by its content).
    static BOOL HasImageContent(const CString& path);

    // Object and group commands, navigation, view switches, tools and help.
    void OnBypassObject();
    void OnBypassSelection();
    void OnBypassAfter();
    void OnBypassBefore();
    void OnRemoveAllBypasses();
    void OnDeleteObject();
    void OnResetObject();
    void OnRestoreBoxSize();
    void OnConnectWithBeams();
    void OnGroup();
    void OnUngroup();
    void OnAddGroupMask();
    void OnMinimizeToBlackBox();
    void OnDeviceBox();
    void OnRemoveFromGroup();
    void OnDeleteFromGroup();
    void OnMakeCircuitBoard();
    void OnPullFromCircuitBoard();
    void OnFindFirstError();
    void OnFindSelectedObject();
    void OnForceStop();
    void OnShowObjectIDs();
    void OnShowTransparency();
    void OnSplitOutputView();
    void OnLargePreview();
    void OnGeneralSettings();
    void OnGenerateSourceCode();
    void OnCheckExternalImages();
    void OnOpenManual();
    void OnHomePage();
    void OnResourcesWeb();
    // Navigation, also called by the Adjustment pane's buttons: the selected
    // object, made current with the found-object highlight (flag 1 also puts its
    // name into the Images pane's search); the first object its output feeds or
    // the one on its input #1; the first Parameters Group object (its id, 0 when none).
    void GoToSelectedObject(int flag);
    void GoToOutputLink(int flag);
    void GoToInputLink(int flag);
    int SelectParametersGroup();
    // Shows a help page in the Quick Help pane (".htm" added to a bare page
    // name); the page shown last is not shown again.
    void ShowHelpTopic(const CString& topic);
    // The web pages of the Help menu.
    static constexpr const char16_t* kHomePageUrl = u"https://www.glowfurnace.org/";
    static constexpr const char16_t* kResourcesWebUrl = u"https://www.glowfurnace.org/resources/";
    // Facts the update rules read.
    BOOL IsMainImageValid() const;
    int CountMultiSelected() const;

    // What the flow's objects ask of the document that holds their flow (the
    // program registers the document at start-up): the main image file, and the
    // target of a full-size export in progress.
    CString GetMainImagePath(const CGraphMaster* flow) override;
    CString GetExportPath(const CGraphMaster* flow) override;

    // The modes the open dispatcher and the save dispatcher hand over to. A locked
    // effect is inserted into the flow as one object (the document becomes
    // "Untitled"); an unlocked one becomes the document's flow (VFBOX mode).
    virtual void OpenVirtualEffectFile(const CString& path);
    virtual CString EnterExternalImageMode(const CString& path);
    // Why the host's output path cannot be written over ("" when it can): it must
    // name an image file the writer knows, and neither a folder, the input image
    // nor the exchange file itself.
    static CString HostOutputProblem(const CString& output, const CString& input, const CString& exchangeFile);
    // Before the first send-back of the program's life over an existing file: asks
    // whether to replace it; FALSE when the user says no.
    BOOL ConfirmHostOverwrite();
    // Wraps the flow and writes it as a ".vfbox" file at path (which a save
    // dialog may change when a file of that name exists).
    virtual void SaveVirtualEffect(CString& path);
    virtual void RunFinalExport(const CString& path);

    // Command "Export Output Image...": the settings, the file name, the run.
    void OnExportOutputImage();
    // The settings step and the save dialog: the chosen path, or "" when cancelled.
    CString ExportOutputImage();
    // The name the save dialog proposes, without folder and extension.
    CString ProposedExportName() const;

    // Command "Batch Process...": the batch dialog over the document's
    // batch list; the document's own main image is put back afterwards.
    void OnBatchProcess();
    // Command "Test VFBOX": the main image through an effect of the user's
    // library in the effect player; the result is written to a temporary JPEG
    // that the desktop opens.
    void OnTestVfbox();
    // Object Crumbs: the dialog, then the objects its add text describes.
    void OnObjectCrumbs();
    // The dialog, modal; TRUE with the text to add when it closed with OK.
    virtual BOOL AskObjectCrumbs(CString& addText);
    // Creates the objects the crumbs lines describe below those near the insert
    // point, links them among themselves; returns how many were created.
    int AddObjectsFromCrumbs(const CString& text);

    // Library items and devices: groups and Virtual Effect objects as items of
    // the user library, groups exported as device files, device files imported.
    void OnAddToLibrary();
    void OnExportGroupToFile();
    void OnImportDeviceFile();
    void OnLibraryImportFromFile();
    void AddGroupToLibrary();
    void AddVirtualEffectToLibrary();
    // The 160 x 100 thumbnail of the current group's area (the whole flow without one).
    void RenderGroupThumbnail(CQuickBitmap* bitmap);
    // source fitted into 160 x 100 and centred on a canvas of colour back (alpha 0).
    static void FitThumbnail(const CQuickBitmap& source, CQuickBitmap& thumbnail, COLORREF back);
    // <user library folder>/<name made valid for a file name>.fcp
    static CString LibraryItemPath(const CString& name);
    // The open-file dialog, apart so that tests answer it.
    virtual BOOL PromptOpenFileName(const CString& title, const CString& filter, const CString& defExt,
                                    const CString& initialName, const CString& initialFolder, CString& path);

    // Layered PSD import: a chain of Image and Blend Layers objects, one
    // per further layer, with the first layer as the main image. The layer files
    // go into a new folder of their own (CreatePsdLayerFolder) and are kept.
    void OnImportLayeredPsd();
    void ImportPsdAsFlow(const CString& path);
    // A new folder <data home>/GlowFurnace/PSD Layers/<base name>_<n>, mode 0700
    // ("" when none could be made).
    static CString CreatePsdLayerFolder(const CString& psdPath);
    // Reads the file's layers (apart so that tests give layers of their own).
    virtual void ReadPsdLayers(const CString& path, PSDRead& reader);

    // Flow snapshot: the flow's picture, with the input and output
    // previews under it when the settings say so, written as a final image.
    void OnSaveFlowSnapshot();
    // The flow picture F and the composed picture C; FALSE (both empty) when
    // either cannot be had.
    BOOL BuildFlowSnapshot(CQuickBitmap& flowPicture, CQuickBitmap& composed);
    // The side of the input and output previews for a flow picture of that width.
    static int SnapshotPreviewSide(int flowWidth);
    // The file name proposed for a document title ("dream.flow": "dream_snapshot").
    static CString ProposedSnapshotName(const CString& title);
    // "Glow-Furnace" in the lower right corner of a 24-bit image.
    static void DrawSnapshotCaption(CISImageEx& image);

    // Virtual effects. CreateVirtualEffect wraps the flow into Main Image -> one
    // Virtual Effect -> Output through the editor; TRUE when the flow is such a
    // flow afterwards (also when it already was). The flow is replaced only once the
    // effect was written and read back whole.
    BOOL CreateVirtualEffect(int rerun);
    // Inserts a ".vfbox" file as an unlinked Virtual Effect object; FALSE when the file does not exist.
    BOOL AddVirtualEffectObject(const CString& path);
    void AddParametersGroupObject();
    void AddParameterToGroup(int id, int index);
    void EditParametersGroup();
    // A new default flow replaced by the flow of a ".vfbox" file (unchanged default
    // flow when the file cannot be opened).
    void LoadVirtualEffectFlow(const CString& path);
    // The flow is Main Image, Output and one Virtual Effect: that effect, else null.
    CGraphVirtualDevice* GetOnlyVirtualEffect() const;
    void OnCreateVirtualEffect();
    void OnUnwrapVirtualEffect();
    void OnExportToVfbox();
    void OnImportFromVfbox();
    void OnEditParametersGroup();
    void OnExportAsVirtualEffect();
    // The file dialog of an inserted effect, apart so that tests answer it (the
    // editor and the question about image files are the document windows' table's).
    virtual void BrowseVirtualEffect(CGraphVirtualDevice& effect);
    // The main image from the tutorial picture of the program folder.
    void LoadDefaultMainImage();

    // Members, in their order.
    CGraphMaster m_Flow;
    CQuickBitmap m_MainImage;
    CQuickBitmap m_OutputImage;
    CQuickBitmap m_MonitorImage;
    // Set by every successful main-image load; callers clear it to learn whether a step loaded one.
    int m_bMainImageLoaded = 0;
    CString m_strMainImagePath;
    double m_dCropLeft = 0, m_dCropTop = 0, m_dCropRight = 1, m_dCropBottom = 1;
    double m_dCropAngle = 0;
    int m_nLoadedResize = 100, m_nLoadedRotation = 0;
    double m_dResolutionX = 72.0, m_dResolutionY = 72.0;
    int m_nResolutionUnit = 2;
    int m_bEmptyCanvas = 0, m_nCanvasColor = 0, m_bCanvasTransparent = 0, m_nCanvasRotation = 0;
    double m_dVisibleLeft = 0, m_dVisibleRight = 1, m_dVisibleTop = 0, m_dVisibleBottom = 1, m_dZoom = 1.0;
    int m_bPreviewInputValid = 0;
    int m_nPreviewWidth = 0, m_nPreviewHeight = 0;
    DWORD m_dwRunStart = 0;
    int m_nRunDuration = 0;
    int m_bShowTransparency = 1;
    int m_bSplitView = 0;
    int m_bLargePreview = 0;
    int m_nMonitorLockId = 0;
    int m_bRemindToSave = 1;
    CString m_strLibItemName = CString(u"New Component");
    CStringArray m_TempFiles;
    CString m_strLastExportPath;
    CString m_strExportTarget;
    int m_bExportPng32 = 0;
    int m_bSendToHost = 0;
    CString m_strHostOutputPath;
    int m_bHostOverwriteConfirmed = 0;
    CString m_strEffectPath;
    IFlowRunReceiver* m_pFinalExportDlg = nullptr;
    // The export settings being asked: a preview run that ends meanwhile shows there.
    ExportSettingsQuestion* m_pExportQuestion = nullptr;
    IFlowRunReceiver* m_pBatchDlg = nullptr;
    CStringArray m_arrBatchFiles; // the batch list, kept between batches while "KeppFiles" is on
    int m_bCheckImagesPending = 0;
    BOOL m_bPreviewOwed = FALSE;
    CWnd* m_pCropEditor = nullptr;
    CWnd* m_pMaskEditor = nullptr;
    // The object clipboard: the objects of the last Copy (null before the first).
    std::unique_ptr<CMemFile> m_pClipFile;
    BYTE m_bShowIDs = 0;
    CString m_strLastHelpTopic;

    DECLARE_MESSAGE_MAP()

protected:
    // The views that show the flow and the output.
    std::vector<IWorkspaceView*> WorkspaceViews() const;
    std::vector<IPreviewView*> PreviewViews() const;
    // Writes what ar stored into content as the whole new file at path, replacing
    // an old one only once the new one is complete; 0 on success, else the prompt
    // id of the failure (reported by the caller), with the system's error number in
    // osError where it gave one (0 otherwise).
    static UINT WriteArchiveFile(const CString& path, const CMemFile& content, int& osError);
    // Reports a file that could not be written: the prompt, the path and the reason.
    void ReportWriteFailure(const CString& path, UINT promptId, int osError);

private:
    // Set by Serialize when the file is no project at all, so that the open
    // leaves the document (and its path name) as it was.
    bool m_bNotAProject = false;
    // Set by an effect or exchange file that was refused (and told so), so that
    // the open leaves the document's name as it was.
    bool m_bOpenRefused = false;
    // Set while a caller that tells a failed main-image load itself reloads it.
    bool m_bQuietLoad = false;
    // The flow's SavedBodyDigest when the modified flag was last cleared.
    uint64_t m_nSavedBodyDigest = 0;
    IDocFrame* m_pFrame = nullptr;
    IDocShell* m_pShell = nullptr;
};
