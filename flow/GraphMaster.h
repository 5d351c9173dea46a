#pragma once
// CGraphMaster: one flow. It owns the objects (in evaluation and drawing order)
// and the groups, gives out object ids, makes objects by type id through the
// registration table, and evaluates the flow on its own worker thread in
// passes, reporting to a notification window with synchronous messages.
//
// Hand-over between the threads: the worker stores an object's status, message
// and output before it sends the progress or done message; the UI thread reads
// them inside those handlers or after the run has ended (m_hThread null). The UI
// thread changes the flow only after Stop.

#include "flow/GraphConstants.h"
#include "flow/GraphNode.h"
#include "flow/MiniBoxDraw.h"
#include "flow/Thread.h"
#include "flow/Undo.h"
#include "imaging/QuickBitmap.h"
#include "platform/base/Collections.h"
#include "platform/base/Geometry.h"

#include <atomic>
#include <cstdint>

class CGraphGroup;
class CGraphParameter;
struct GraphParameterItem;
class CMemFile;
class CWnd;

// The modeless busy window shown while a preview run with a slow object goes on.
// The themed-controls layer supplies it through SetLongProcessDlgMaker.
class ILongProcessDlg
{
public:
    virtual ~ILongProcessDlg() = default;
    // Creates the modeless, topmost window for parent; the owner stays enabled
    // and keeps its input. False when no window was made.
    virtual BOOL Show(CWnd* parent) = 0;
    // Destroys the window; the flow deletes the object afterwards.
    virtual void DestroyWindow() = 0;
};

using LongProcessDlgMaker = ILongProcessDlg* (*)();
// Installs the maker of busy windows (null: none is shown). Called at start-up.
void SetLongProcessDlgMaker(LongProcessDlgMaker maker);
// The installed maker, or null.
LongProcessDlgMaker GetLongProcessDlgMaker();

class CGraphMaster : public CThread, public CUndo
{
public:
    CGraphMaster();
    ~CGraphMaster() override;

    // Default flow: Main Image (id 1) at (15, 15) wired to Output (id 2) at
    // (300, 200). Deletes nothing: callers empty the flow first.
    void CreateDefaultFlow();
    // Drops the undo history, every object and group, and makes the default flow.
    void NewFlow();

    // Factory: a new object of a type id, not yet part of the flow, with the
    // counter's next id. Unknown ids and constructions that run out of memory
    // give a "Bridge Pin"; null when the counter has no id left.
    CGraphNode* CreateNode(int type, int init);
    // Object ids read from a record lie in 1 .. kStoredIdLimit - 1: far beyond any
    // real flow, so that the counter, which goes on above the largest id read,
    // keeps room below the largest int for every object a flow may still get.
    static constexpr int kStoredIdLimit = 1 << 30;
    void AddNode(CGraphNode* node) { m_Nodes.Add(node); }
    int GetNodeTypeInfo(int type, BYTE* rgb, int w, int h, CString& name, CString& tags, CString& description,
                        BYTE& category);
    static int GetNodeTypeCount() { return 118; }

    // Placing, wiring and deleting. Placement keeps boxes within x 10..2990 and
    // y 10..1990; deletions first stop the run and refuse the Main Image and the
    // Output.
    int AddNodeAt(int type, int x, int y, CWnd* view);
    int InsertNodeAfterSelection(int type, CWnd* view, const CRect& client);
    int AddImageNode(LPCTSTR file, int x, int y);
    // Replaces the Main Image object by a new one with its id, place and settings.
    void RecreateMainImage();
    void Connect(int source, int target, int input);
    int DeleteNode(int id);
    int DeleteSelection(int selectedOnly);
    void MarkControlUnlinked(CGraphNode* node);
    int ResetNode(int id);
    int ResetSelection();
    int GetRowEndX(int y) const;

    // Links under a box and room beside placed objects.
    int FindLinkAt(const CRect& rect, int& source, int& target, int& input);
    int InsertIntoLinkAt(int id);
    void MakeRoomForNode(int id, int& x, int& y, int& w, int& h);
    void ShiftNodesRight(int x, int y, int w, int h);
    int FindNearestSource(int id, int distance) const;
    static int ClampX(int x, int width, int margin);
    static int ClampY(int y, int height, int margin);

    // Queries.
    CGraphNode* FindNode(int id) const;
    CGraphNode* ResolveNode(int id);
    int GetInputSourceId(CGraphNode* node, int n) const;
    CGraphNode* ResolveConsumer(CGraphNode* node) const;
    CGraphNode* GetConsumer(int id, int k, int* which = nullptr) const;
    CGraphGroup* FindGroup(int id) const;
    int GroupExists(int id) const;
    CString GetGroupName(int id) const;
    // Quick-help diagnosis of an object (id non-zero) or else of a group, as an HTML
    // fragment; empty when both ids are 0.
    CString GetNodeHelpHtml(int nodeId, int groupId) const;
    CGraphGroup* GetCurrentGroup() const { return m_nCurrentGroup ? FindGroup(m_nCurrentGroup) : nullptr; }
    CGraphNode* GetSelectedNode() const { return m_nSelectedID ? FindNode(m_nSelectedID) : nullptr; }
    int GetNodeCount() const { return static_cast<int>(m_Nodes.GetSize()); }
    int FindParamsGroup() const;
    CQuickBitmap* GetMainImage() const;
    CQuickBitmap* GetOutputImage() const;
    BYTE* GetOutputBits(int& width, int& height);
    int GetOutputMemoryMB() const;
    int IsFinalRun() const { return m_bFinal; }
    int IsPaused() const { return m_bPaused; }
    int IsChanged() const { return m_bChanged.load(); }
    int CurrentGroupHasMask() const;
    int IsCurrentGroupDevice() const;
    int IsCurrentGroupMinimized() const;
    int IsSelectedNodeBypassed() const;
    int IsSelectedNodeVirtualEffect() const;
    int GetSelectedBeamFlag() const;
    int IsMarked(int id) const;
    int GetMultiSelectionRect(CRect& rect) const;
    int HasLongProcessDlg() const { return m_pLongProcessDlg != nullptr; }

    // Small services.
    void SetChanged() { m_bChanged = 1; }
    void SetPaused(int flag) { m_bPaused = flag; }
    void StartPointerAnimation() { m_nPointerAnim = 100; }
    void SetOutputFormat(int dpi, int dpiFromInput, int format);
    void ClearMultiSelection();
    void FreeAllOutputs();
    void GetMainImageBitmaps(CQuickBitmap* out, CQuickBitmap* icon) const;
    void SetMainImageBitmaps(const CQuickBitmap* out, const CQuickBitmap* icon);
    void SetMainImage(const BYTE* pixels, int w, int h);
    void ResetMainImageSize();
    void SaveUseCounts();
    void RestoreUseCounts();
    void SetParamsGroupIcon(const CQuickBitmap* bitmap);

    // The run. A preview request this soon after the previous one, or after the end of a
    // run, is dropped by ReadyForRun.
    static constexpr DWORD kRunDebounceMs = 300;
    int ReadyForRun();
    void RunPreview(CWnd* notify);
    void RunFinal(CWnd* notify);
    void SendSizeInfo(int refWidth, int refHeight, double r0, double r1, double r2, double r3, double scale);
    double GetPreviewScale(double scale, int width, int height) const;
    void ResetForPreview();
    void ResetForFinal();
    void Run() override;
    int ProcessNodeNow(int id);
    bool Stop() override;
    void Abort();
    void NotifyAbort();
    void SetNotifyIds(UINT doneCmd, UINT abortCmd, UINT progressMsg);
    void LockRun() { m_bRunLock = 1; }
    void UnlockRun() { m_bRunLock = 0; }
    int OpenLongProcessDlg(CWnd* parent);
    void CloseLongProcessDlg();
    bool IsLongProcessBusy();
    static int ApplyGroupMask(const CQuickBitmap* input, CQuickBitmap* output, const CQuickBitmap* mask,
                              int mode);

    // The flow body: objects and groups; flag 1 in undo snapshots, 0 in files.
    // A body that cannot be read whole raises CArchiveException and leaves the
    // flow as it was.
    void Serialize(CArchive& ar, int flag) override;
    // A digest of the body a project file holds, the selection and the run's counts
    // aside: flows with equal digests are written alike, so the document compares it
    // with the one of its last save to tell whether the project changed. Changes
    // nothing in the flow (unlike a save, it repairs no group).
    uint64_t SavedBodyDigest();

    // Copy and paste through a private memory buffer. CopySelection writes nothing
    // when nothing is to be copied; Paste inserts the objects with new ids at x, y
    // (a damaged buffer raises CArchiveException and changes nothing).
    void CopySelection(CMemFile* file);
    int Paste(CMemFile* file, int x, int y);

    // Library components. The saves report whether the file was written.
    // ImportComponent: 0 when the file cannot be opened or is not a component,
    // else 1; a damaged component raises CArchiveException and imports nothing.
    BOOL SaveGroupAsComponent(LPCTSTR path, const CQuickBitmap* thumbnail, LPCTSTR name);
    BOOL SaveObjectAsComponent(LPCTSTR path, const CQuickBitmap* thumbnail, LPCTSTR name);
    int ImportComponent(LPCTSTR path, int x, int y);

    // Groups.
    CGraphGroup* AddGroup(int id);
    int NewGroupId() const;
    int GetGroupRect(int id, CRect& rect) const;
    BOOL MarkGroupMembers();
    void RepairGroups();
    void RemoveEmptyGroups();
    void RemoveDuplicateGroup();
    // Editing the current group; the Main Image and the Output never join one.
    void GroupSelection();
    void Ungroup();
    void EnterGroup(int id);
    void LeaveGroup();
    void MinimizeToBlackBox();
    void ExpandBlackBox();
    // A Device Box shows only the user-interface members; a circuit board stacks
    // the processing members at the group's corner.
    void MakeDeviceBox(int showMessage);
    void OpenDeviceBox();
    void MakeCircuitBoard();
    void PullFromCircuitBoard();
    // Keeps the group's left edge at 10 or more and its top at 38 or more.
    void MoveCurrentGroup(int dx, int dy);
    void BypassGroup(int id, int value);
    int GetGroupOutputId(int id) const;
    // The group whose frame or title, as last drawn, holds the point.
    int HitTestGroup(CPoint point) const;

    // Binding controls. A control wired to an object drives the parameter its
    // parameter 0 names; SyncControls passes values from a control to its target,
    // or from an object to every control bound to it.
    int FindBindableParam(int target, int control, int switchControl);
    int SyncControls(int id);
    void SyncLinkedControls(int id, int group, double value);
    int ApplyControlValue(int id);
    void BindDroppedControl(int id);
    // After an edit of parameter index: the object's controls, or for a control
    // its target's controls, take the new values.
    int NotifyParamChanged(CGraphNode* node, int index);
    // The target and parameter a control drives; the outputs stay unwritten without one.
    void GetControlBinding(int id, int& target, int& index);
    // Parameters Group candidates: the bound parameters and the Switch Bypass switches.
    void CollectControlledParams(CGraphParameter& list);
    int PressPublishedButton(CGraphParameter& list, int i, int subButton, CWnd* window);
    int ApplyPublishedValue(CGraphParameter& list, int i);
    // The other way: record i takes what its bound object holds, the parts that
    // applying gives the object (the value, and the text or second value of the
    // types that carry one). Nothing for an unbound record or a missing object.
    void TakeBoundValue(CGraphParameter& list, int i) const;
    void RelabelBoundParam(CGraphParameter& list, int id, int index, LPCTSTR label);
    // Mode 0 clears every bypass; 1, 2 and 3 bypass the objects run before the
    // given one, after it, or multi-selected.
    void BypassNodes(int id, int mode);

    // Workspace drawing. Points are workspace units; the scroll offset (sx, sy) is
    // added before the scale f. visible: the view's client rectangle in window
    // pixels before scaling. Draw records the rectangles the mouse tests.
    static int GetWorkspaceWidth() { return 3000; }
    static int GetWorkspaceHeight() { return 2000; }
    // The views' names for ClampX and ClampY.
    static int ClampWidth(int value, int size, int margin) { return ClampX(value, size, margin); }
    static int ClampHeight(int value, int size, int margin) { return ClampY(value, size, margin); }
    void Draw(CDC* dc, int sx, int sy, const CRect& visible, float f, BOOL whiteBackground);
    void DrawNodeLinks(CDC* dc, int sx, int sy, float f, CGraphNode* node, BOOL minimized, BOOL device,
                       BOOL maskGroup, const CRect& visible, int openGroup);
    void DrawNodeWithBadges(CDC* dc, CGraphNode* node, int sx, int sy, float f);
    void DrawMovingNode(CDC* dc, CGraphNode* node, int sx, int sy, float f);
    void DrawSelectionHalo(CDC* dc, CGraphNode* node, int sx, int sy, float f);
    // A red arrow in rect pointing up (0), down (1), left (2) or right (3).
    static void DrawPointer(CDC* dc, const CRect& rect, int direction);
    // 1 when the link from source into target is drawn as one the move would change.
    int GetRelinkHighlight(int sourceId, const CGraphNode* target) const;
    // The caption of the channel an object shows, empty when none.
    CString GetChannelTag(CGraphNode* node) const;
    // Tags: the rectangle returned is in workspace units.
    static CRect DrawLabelTag(CDC* dc, const CString& text, int x, int y, int sx, int sy, COLORREF fill,
                              COLORREF textColor, float f, BOOL leftAligned);
    static CRect DrawOutlinedTag(CDC* dc, const CString& text, int x, int y, int sx, int sy, COLORREF color,
                                 float f);
    static CRect DrawTitleTag(CDC* dc, const CString& text, const CRect& rect, int sx, int sy, COLORREF fill,
                              COLORREF textColor, float f);
    static void DrawFilledFrame(CDC* dc, const CRect& rect, int sx, int sy, COLORREF fill, COLORREF pen, float f);
    static void DrawFrameCaption(CDC* dc, const CString& text, const CRect& rect, int sx, int sy, COLORREF color,
                                 float f);
    static void DrawGroupHalo(CDC* dc, const CRect& rect, int sx, int sy, COLORREF fill, int margin, float f);
    static void DrawOpenGroupOutline(CDC* dc, const CRect& rect, int sx, int sy, float f);
    // Groups: frames, Black Boxes, Device Boxes, mask pins and circuit boards.
    void DrawGroup(CDC* dc, CGraphGroup* group, int sx, int sy, const CRect& visible, float f);
    CRect DrawGroupFrame(CDC* dc, const CRect& extent, int sx, int sy, float f, const CString& name, COLORREF fill,
                         COLORREF tagColor, BOOL minimized, BOOL titleShown, BOOL hasMask);
    void DrawMaskPin(CDC* dc, CGraphGroup* group, int sx, int sy, float f);
    void DrawMaskLink(CDC* dc, int sx, int sy, float f, CGraphGroup* group, const CRect& visible);
    static void DrawBlackBoxError(CDC* dc, const CRect& frame, int sx, int sy, float f);
    int CountCircuitNodes(int groupId, CRect& rect) const;
    void DrawCircuit(CDC* dc, CGraphGroup* group, const CRect& rect, int sx, int sy, float f);
    static void DrawCircuitBoard(CDC* dc, const CRect& rect, int sx, int sy, float f);
    void DrawCircuitNode(CDC* dc, CGraphNode* node, int sx, int sy, float f, BOOL inputs, BOOL outputs);
    // One object outside the workspace, its box's bottom-left at (x, y), with its
    // labels; a bridge pin shows the object behind it under the pin's label.
    void DrawNodeWithStatus(CDC* dc, int id, int x, int y, float f, BOOL withTime, BOOL withoutSockets);
    void DrawNodeInfo(CDC* dc, int id, int x, int y, float f);
    void DrawSelectedNodeInfo(CDC* dc, int x, int y, float f);
    // Pictures of the flow, with the selection marks hidden while they are drawn.
    // The renders return 0 on success, else 1 with the bitmap left as it was
    // (a drawing surface that cannot be had gives no picture).
    int RenderFlowSnapshot(CQuickBitmap* bitmap, BOOL whiteBackground);
    int RenderNodeSnapshot(int id, CQuickBitmap* bitmap, int margin);
    int RenderCurrentView(CQuickBitmap* bitmap);
    int RenderCaptionTag(const CString& text, CQuickBitmap* bitmap, COLORREF fill, COLORREF textColor);
    void CopyNodeOutput(CQuickBitmap* bitmap, int id);
    // The source fitted into width x height; an existing destination keeps its size.
    static void MakePreviewImage(CQuickBitmap* destination, const CQuickBitmap* source, int width, int height);
    COLORREF GetNodeColor(int id) const;
    COLORREF GetSelectedNodeColor() const;
    CString GetNodeTitle(int id) const;
    CString GetSelectedNodeTitle() const;
    // The first object in evaluation order with a status, the Main Image and the Output aside.
    int FindFirstError() const;
    int CountNodesInError() const;
    int HasMultiSelection() const;
    int StepPointerAnimation(int step);
    // Ctrl is held: a move in move mode makes a copy.
    static BOOL IsCopyKeyDown();

    // The mouse on the workspace. Group pins are reported as 1000000 + group id.
    int OnLButtonDown(CPoint point, CWnd* view);
    int OnRButtonDown(CPoint point);
    int OnMouseDrag(CPoint point, UINT flags);
    int OnLButtonUp(CPoint point);
    int OnLButtonDblClk(CPoint point);
    int OnMouseWheel(CPoint point, int delta);
    int HitTestSockets(CPoint point);
    int HitTestNode(CPoint point);
    // One object's tests; where the selected object passes, only it passes.
    int HitTestBox(CGraphNode* node, CPoint point);
    int HitTestOutput(CGraphNode* node, CPoint point);
    int HitTestInput(CGraphNode* node, CPoint point);
    int FindDropTarget(CPoint point);
    int HitTestGroupMember(int group, CPoint point);
    int FindFirstGroupMember(int group) const;
    int FindFirstMultiSelected() const;
    void EndRubberBand();
    void MoveMultiSelection(int dx, int dy);
    void MoveCircuit(int dx, int dy);
    // Move mode: the dragged object leaves its chain and is dropped into a link;
    // with Ctrl a copy of it is inserted instead.
    int BeginMoveNode(CPoint point, CWnd* view);
    int MoveNodeDrag(CPoint point);
    int EndMoveNode();

    // The image files of the flow: the file of every Image object and those of the
    // flows inside Virtual Effect objects, nested ones included, in object order.
    void GetImageFiles(CStringArray& names);
    // The same with a found flag each (0 when the object's file failed to load);
    // returns the number of missing files.
    int GetImageFileStates(CStringArray& names, CUIntArray& found);
    // An Image object whose file equals an old name (exactly; the first match wins)
    // takes the new name at the same index; Virtual Effects do the same inside.
    void ReplaceImagePaths(const CStringArray& oldNames, const CStringArray& newNames);
    // The files used inside the Virtual Effect object with that id, appended without
    // repeats; returns the array's size (unchanged for any other object).
    int GetVirtualEffectTextures(int id, CStringArray& names);
    // The painted planes of the Mask objects, which undo snapshots do not carry:
    // SaveMasks appends a copy of each (a CQuickBitmap8*, empty when nothing was
    // painted) in object order; RestoreMasks gives them back in the same order as
    // far as both reach, deletes every copy and empties the array.
    void SaveMasks(CPtrArray* masks) const;
    void RestoreMasks(CPtrArray* masks);
    // Removes repeated names in place: exact comparison, the first stays, order kept.
    static void RemoveDuplicatePaths(CStringArray& names);
    // Replaces this flow's objects and groups by other's, which is left empty: a
    // body read into a flow of its own becomes this flow's once all of it was read.
    void TakeBodyFrom(CGraphMaster& other);

    // Published parameters of the Parameters Group list.
    void MarkPublishedParams(const CGraphParameter& list);
    void ApplyParamsGroup();

    // Fields, in their order.
    ILongProcessDlg* m_pLongProcessDlg = nullptr;
    CUIntArray m_SavedUses;
    int m_bCheckpointOnUp = 0, m_nLastMovedID = 0;
    // The object the press now going on has moved (mode 1), 0 for none: its
    // release takes the checkpoint of a new run of drags or renews the run's.
    int m_nMovedOnPress = 0;
    int m_nPointerAnim = -1;
    int m_bPaused = 0;
    int m_bUndoMoves = 1;
    CQuickBitmap m_bmpPreview;
    int m_nDragMode = 0;
    int m_nDpi = 300;
    int m_nExportFormat = 0;
    int m_bDpiFromInput = 0;
    // The file of the main image the document loaded last (empty when none).
    CString m_strMainImagePath;
    CRect m_rcCircuit;
    int m_bFinal = 0;
    int m_bCircuitStatusDrawn = 0;
    std::atomic<int> m_bChanged{0};
    int m_nMainImageID = 1;
    int m_nOutputID = 2;
    CArray<CGraphNode*, CGraphNode*> m_Nodes;
    CArray<CGraphGroup*, CGraphGroup*> m_Groups;
    int m_nSelectedID = 0;
    BYTE m_bSearchMark = 0;
    // The views' name for the search marker flag (the pointer drawn above the
    // selected object): the same flag, not a copy.
    BYTE& ShowPointer() { return m_bSearchMark; }
    int m_bButtonDown = 0;
    CPoint m_ptAnchor, m_ptBandCorner;
    CRect m_rcBand;
    CWnd* m_pNotifyWnd = nullptr;
    CRect m_rcSelectionTag;
    int m_bShowSelection = 1;
    CQuickBitmap m_bmpLibrary;
    int m_nLinkSource = 0, m_nLinkTarget = 0;
    CPoint m_ptLinkStart, m_ptLinkEnd;
    int m_bLinkDrag = 0;
    int m_nNextID = 2;
    int m_nCurrentGroup = 0;
    int m_nMultiNext = 0;
    BYTE m_bFastMode = 0;
    int m_nOpenGroup = 0;
    int m_bOpenGroupWasMinimized = 0;
    int m_bOpenGroupWasDevice = 0;
    CRect m_rcCircuitTag;
    int m_bLinkToMaskPin = 0, m_nMovingID = 0;
    CPoint m_ptMoveTo, m_ptMoveFrom;
    int m_nRelinkSource = 0, m_nMovingInput2 = 0, m_nRelinkTarget = 0, m_nRelinkInput = 0;
    int m_nOldSource = 0, m_nOldTarget = 0, m_nOldInput = 0;
    // Written by the UI thread while a run may be going on, read at its end.
    std::atomic<int> m_bRunPending{0};
    std::atomic<DWORD> m_dwLastRunRequest{0};
    int m_bRunLock = 0;
    UINT m_nDoneCmd = PROCESSFINISHED;
    UINT m_nAbortCmd = PROCESSABORTED;
    UINT m_nProgressMsg = 2049;
    BYTE m_bShowIds = 0;
    BYTE m_bWhiteBackground = 0;
    CMiniBoxDraw m_MiniBox;

private:
    // The storing half of Serialize, without the group repairs of a file's save.
    void StoreBody(CArchive& ar, int flag);
    // Any checkpoint, undo or redo ends the run of drags (a drag's own checkpoint
    // then starts the next run): the next drag is a new step.
    void HistoryChanged() override;
    bool IsOutsideOpenGroup(const CGraphNode* node) const;
    // Draws rect of the workspace at scale f into a picture of its size, framing
    // one object in red when given.
    int RenderArea(CQuickBitmap* bitmap, const CRect& rect, float f, BOOL whiteBackground, const CGraphNode* framed);
    int SelectedHasPriority(CGraphNode* node, CPoint point, int (CGraphNode::*test)(CPoint));
    // The pin code of the first group with a mask channel whose pin is under the point (main view only).
    int HitTestMaskPins(CPoint point, bool needSource) const;
    void ResetDragState();
    void StartLinkDrag(CGraphNode* source, CPoint end, int mode);
    // A link torn off an input or a mask pin is carried on from its source.
    void StartTornLink(CGraphNode* source, int group, CPoint point);
    // Stacks the open group on its circuit board, or pulls it off.
    void RunCircuitCommand();
    // Answers a shown question box; 1 when the click was consumed.
    int AnswerQuestion(CPoint point, bool onlyGroupJoin);
    void PressOnBox(CGraphNode* node, CPoint point, CWnd* view, int current);
    void PressOnEmpty(CPoint point);
    void MoveClamped(CGraphNode* node, int dx, int dy);
    void DragLinkEnd(CPoint point);
    void DropLink(CPoint point);
    void FinishRelease();
    // The link the moved object would be dropped into is the one it came from.
    bool RelinkEqualsOld() const;

    // Objects that the workspace shows and edits in the current view.
    bool IsAtCurrentLevel(const CGraphNode* node) const;
    // Moves the objects beside a rectangle right, leaving a group's own members in place.
    void ShiftNodesRightExcept(int x, int y, int w, int h, int group);
    // An imported component dropped onto a link joins it through its entry and exit.
    void PlaceImportedOnLink(int group, int last, int entry, int exit);
    // Binds a control just wired on input from source, or asks why it cannot.
    void BindControl(CGraphNode* control, int input, int source);
    void FollowLinkGroup(CGraphNode* control);
    void KeepCurrentGroupOnScreen();
    // The object a Parameters Group record is bound to, or null.
    CGraphNode* BoundObject(const GraphParameterItem* record) const;
    // Deletes the first group record with this id.
    void DeleteGroupRecord(int id);
    // Puts a new object at (x, y), appends and selects it; in an open group it joins the group.
    void PlaceNewNode(CGraphNode* node, int x, int y);
    // Follows bridge pins and pass-through objects along input #1; with
    // updateTags each one passed takes the colour tags of the next.
    CGraphNode* Resolve(int id, bool updateTags);
    void DeleteAll();
    void LoadLibraryPicture();
    void StartRun(CWnd* notify);
    // Draws the Output's placeholder that StartRun left for later, when the run ended
    // without filling the Output (stopped, or the Output never became ready).
    void DrawDeferredPlaceholder();
    void Notify(UINT message, WPARAM wParam, LPARAM lParam);
    void RefreshPreview(const CQuickBitmap* image);
    bool SkipInRun(CGraphNode* node);
    // Fills m_nExpectedUses with the uses the coming final run will make of each output.
    void CountExpectedUses();
    void ProcessWithoutInputs(CGraphNode* node, CGraphNode* mainImage, int& order);
    void ProcessOneInput(CGraphNode* node, int& progress, int count, int& order, const CQuickBitmap* mask,
                         int maskMode);
    void ProcessTwoInputs(CGraphNode* node, int& progress, int count, int& order, const CQuickBitmap* mask,
                          int maskMode);
    void ReportProgress(CGraphNode* node, const CQuickBitmap* input, int& progress, int count);
    // Reports progress, then bypasses or processes an object whose inputs are
    // ready (use2 null: one input), timed and numbered. With `handOn` (input #1's own
    // image, which the run frees after this object) the object writes over that block.
    int ProcessReady(CGraphNode* node, int& progress, int count, int& order, CQuickBitmap* input1,
                     CQuickBitmap* use1, CQuickBitmap* use2, CQuickBitmap* handOn = nullptr);
    // Whether `node` may take input #1's pixels from `source`: a final run, an object that
    // writes over its input, and this the last of the source's counted uses.
    bool MayHandOn(const CGraphNode* node, const CGraphNode* source, const CQuickBitmap* mask) const;
    // A final run's Output placeholder not drawn yet: its size and its bytes, which the
    // memory figure counts as if it were drawn (0: none pending).
    int m_nPlaceholderWidth = 0, m_nPlaceholderHeight = 0;
    std::atomic<long long> m_nPlaceholderBytes{0};
    void FinishProcessing(CGraphNode* node, int result, const CQuickBitmap* input, const CQuickBitmap* mask,
                          int maskMode);
};
