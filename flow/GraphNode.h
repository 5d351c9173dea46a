#pragma once
// CGraphNode: the base of every processing object of a flow. It carries what the
// flow engine, the workspace and the file formats need to know of an object
// without knowing its kind: identity, box, texts, input links, output image,
// icon, parameter list, run state, group and binding state, a small curve and
// lookup table, and behaviour flags. Object kinds derive from it, fill their
// parameters in their constructor and override some of its 29 virtual
// operations, which keep a fixed order.

#include "flow/GraphParameter.h"
#include "imaging/QuickBitmap.h"
#include "platform/base/Geometry.h"
#include "platform/base/String.h"

#include <mutex>

class CArchive;
class CDC;
class CGraphMaster;
class CWnd;

// While one lives on a thread, the object records stored on that thread (those of the
// flows inside objects too) write the selection mark and the run's use count as 0, so
// that records differing only in them are written alike.
class CRecordStateAside
{
public:
    CRecordStateAside();
    ~CRecordStateAside();
    CRecordStateAside(const CRecordStateAside&) = delete;
    CRecordStateAside& operator=(const CRecordStateAside&) = delete;
    static bool Active();

private:
    bool m_bBefore;
};

// Sets the rows of an object ready for a comparison of saved projects: rows the program
// fills in from the picture and the preview become as a fresh object has them. One per
// object type at most (SetComparedParamsFix), kept outside the objects, whose virtual
// operations stay as plug-ins know them.
using ComparedParamsFix = void (*)(CGraphParameter& params);
void SetComparedParamsFix(int type, ComparedParamsFix fix);

class CGraphNode
{
public:
    CGraphNode();
    CGraphNode(LPCTSTR name, LPCTSTR description, LPCTSTR keyword);
    CGraphNode(const CGraphNode&) = delete;
    CGraphNode& operator=(const CGraphNode&) = delete;

    // The virtual operations, in their fixed order.
    virtual void OnCreate();
    virtual void OnAbort();
    virtual void OnPassThrough();
    virtual void OnBypass();
    virtual void SerializeData(CArchive& ar, int snapshot);
    virtual void OnLoaded();
    virtual void GetExportedParam(int index, GraphParameterItem* entry);
    virtual void GetExportedParamText(int index, CString& text);
    virtual void ResetParams();
    virtual int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2);
    virtual int Process(CQuickBitmap* input);
    virtual int FastProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2);
    virtual int FastProcess(CQuickBitmap* input);
    virtual void Draw(CDC* dc, int sx, int sy, int selectedId, float z);
    virtual void GetThumbnail(BYTE* rgb, int width, int height);
    virtual int OnMouseUp(CPoint point);
    virtual int OnMouseMove(CPoint point);
    virtual int OnMouseDown(CPoint point);
    virtual int OnDoubleClick(CPoint point);
    virtual int OnMouseWheel(CPoint point, int delta);
    virtual int OnButton(int param, int subButton);
    virtual int OnButtonWithWnd(int param, int subButton, CWnd* parent);
    virtual int OnParamChanged(int param);
    virtual CPoint GetOutputSocketPos();
    virtual CPoint GetInputSocketPos(int input);
    // The size broadcast: reference size, Main Image size, view region as
    // fractions of the image, preview scale.
    virtual int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                           double r2, double r3, double scale);
    virtual int UpdateFromEditor(CWnd* editor);
    virtual void AttachPlugin(LPCTSTR libraryPath);
    virtual ~CGraphNode();

    // The object record. Storing subtracts the id offset and (dx, dy) and may drop
    // links; loading adds them. snapshot is 1 in undo snapshots (no icon).
    void Serialize(CArchive& ar, int idOffset, int dx, int dy, BOOL dropInput1, BOOL dropInput2, int snapshot);
    // End-of-load fix-up of a plug-in object: re-attaches the library that the
    // plug-in manager registered for the id in the keyword.
    void ReattachPlugin();
    // One "Object Crumbs" line.
    CString GetCrumbsText() const;

    // Copies what a Ctrl-drag duplicate takes over: parameters, curve, table,
    // curve point count and the display flag.
    void CopySettingsFrom(const CGraphNode& other);

    // The icon may be replaced while the object is processed on the flow's
    // worker and drawn on the UI thread meanwhile: writers replace it through
    // SetIconPicture, readers hold LockIcon() while they use m_bmpIcon.
    void SetIconPicture(const CQuickBitmap* picture);
    std::unique_lock<std::recursive_mutex> LockIcon() const { return std::unique_lock(m_IconLock); }

    // Parameters (index rules of CGraphParameter).
    void AddParameter(LPCTSTR label, double value, double min, double max, int type, double special = 0);
    void AppendParamLabel(int n, LPCTSTR text) { m_Params.AppendLabel(n, text); }
    void RedefineParameter(int n, LPCTSTR label, double value, double min, double max, int type)
    {
        m_Params.SetAt(n, label, value, min, max, type, 0, 0);
    }
    int GetParamCount() const { return m_Params.GetCount(); }
    double GetParamValue(int n) const { return m_Params.GetValue(n); }
    void SetParamValue(int n, double v) { m_Params.SetValue(n, v); }
    double GetParamNormalized(int n) const { return m_Params.GetNormalized(n); }
    void SetParamNormalized(int n, double f) { m_Params.SetNormalized(n, f); }
    int GetParamIsTRUE(int n) const { return m_Params.IsTrue(n); }
    CString GetParamLabel(int n) const { return m_Params.GetLabel(n); }
    int GetParamType(int n) const { return m_Params.GetType(n); }
    double GetParamSpecial(int n) const { return m_Params.GetSpecial(n); }
    GraphParameterItem* GetParamRecord(int n) const { return m_Params.GetAt(n); }
    CString GetParamListItem(int n, int k) const { return m_Params.GetListItem(n, k); }
    CString GetParamSignature() const { return m_Params.GetSignature(); }
    void MarkParamPublished(int n) { m_Params.MarkPublished(n); }
    void ClearPublishedFlags();
    // Fires every push button holding a pressed sub-button; 1 if any fired.
    int FirePendingButtons();

    // Flag setters.
    void SetType(int type);
    void SetNumInputs(int n) { m_nInputs = n; }
    void SetNumOutputs(int n) { m_nOutputs = n; }
    void SetCategory(BYTE c) { m_nCategory = c; }
    int GetColorSpace() const { return m_bmpOutput.m_nColorModel; }
    void SetColorSpace(int space) { m_bmpOutput.m_nColorModel = space; }
    void SetHelperObject() { m_bHelper = 1; }
    void SetBindingValues() { m_bBinding = 1; }
    void SetBridgePin() { m_bBridgePin = 1; }
    void SetDummy() { m_bDummy = 1; }
    void SetSkipFinal() { m_bSkipFinal = 1; }
    void SetUpdateImmediately() { m_bUpdateImmediately = 1; }
    void SetLongProcess() { m_bLongProcess = 1; }
    void SetHighMemory() { m_bHighMemory = 1; }
    void SetKeepOutput() { m_bKeepOutput = 1; }
    void SetNoSizeMatch() { m_bNoSizeMatch = 1; }
    // Process (ProcessTwo: on input #1) gives the same output when the input image is the
    // object's own output image, and fails only before writing it.
    void SetWritesOverInput() { m_bWritesOverInput = 1; }
    void HideTitle() { m_bShowTitle = 0; }
    void SetInteractive(BYTE b) { m_bInteractive = b; }
    void SetValueParamIndex(int n) { m_nValueParam = n; }
    void SetViewWnd(CWnd* wnd) { m_pViewWnd = wnd; }
    void ClearDirty() { m_bDirty = 0; }
    void SetProcessed()
    {
        m_bOutputValid = 1;
        m_bDirty = 0;
    }
    void SetError()
    {
        m_nStatus = 1;
        m_bOutputValid = 0;
    }
    void SetInheritedError()
    {
        m_nStatus = 2;
        m_bOutputValid = 0;
    }
    void SetWarningInvalid()
    {
        m_nStatus = 3;
        m_bOutputValid = 0;
    }
    void SetWarning() { m_nStatus = 3; }
    // Processing ended by an exception: status 1 with the output invalid, not tried
    // again in this run, and the reason as the message text, which the box and the
    // quick help show.
    void SetFailure(const CString& reason)
    {
        SetError();
        m_bDirty = 0;
        m_strError = reason;
        m_bFailed = 1;
    }
    // Clears SetFailure's mark (the message text and status stay to the caller).
    void ClearFailure() { m_bFailed = 0; }
    BYTE HasFailure() const { return m_bFailed; }

    // Getters.
    int IsUpdateImmediately() const { return m_bUpdateImmediately; }
    int IsBindingControl() const { return m_bBinding; }
    BYTE IsInteractive() const { return m_bInteractive; }
    int IsSkipFinal() const { return m_bSkipFinal; }
    int GetNumInputs() const { return m_nInputs; }
    int GetUseCount() const { return m_nUses; }
    CGraphMaster* GetMaster() const { return m_pMaster; }
    double GetControlValue() const { return m_dControlValue; }
    int IsUIObject() const { return m_bHelper || m_bShowDisplay ? 1 : 0; }
    CPoint GetCenter() const { return CPoint(m_nX + m_nWidth / 2, m_nY + m_nHeight / 2); }
    CQuickBitmap* GetOutput() { return &m_bmpOutput; }
    BYTE* GetOutputBits(int& width, int& height);
    void SetOutputBits(const BYTE* bits, int width, int height);
    // The workspace window, or null once that window is gone.
    CWnd* GetViewWnd();
    // Clears the valid flag first when the output holds no pixels.
    int IsOutputValid();

    // Input links. With one input, input #2 means input #1.
    int GetInputId(int n) const;
    int SetInputId(int id, int n);
    void ClearInput(int n);

    // Binding-control value 0..1, and its place on the logarithmic knob's scale.
    void SetControlValue(double v);
    double GetControlValueLog() const;
    double SetControlValueLog(double p);
    int IsControlValueChanged() const { return m_dControlValue != m_dLastControlValue ? 1 : 0; }
    void CommitControlValue() { m_dLastControlValue = m_dControlValue; }

    // Curve points 0..9 and the lookup table.
    CPoint GetCurvePoint(int i) const;
    void SetCurvePoint(int i, BYTE x, BYTE y);
    void SetCurvePointCount(int n) { m_nCurvePoints = n; }
    void SetLut(const BYTE* table);

    // Counts one use of the output; with low memory on, the last expected use
    // frees it. Returns the new count.
    int AddOutputUse(BOOL lowMemory);

    // Workspace drawing. sx, sy: scroll offset in workspace units, added before
    // the scale z; window coordinates are truncated.
    void DrawStandard(CDC* dc, int sx, int sy, int selectedId, float z);
    void DrawSimple(CDC* dc, int sx, int sy, int selectedId, float z);
    void DrawBox(CDC* dc, int sx, int sy, COLORREF fill, COLORREF textColor, float z);
    void DrawPlainBox(CDC* dc, int sx, int sy, COLORREF fill, COLORREF textColor, float z);
    void DrawBody(CDC* dc, int sx, int sy, COLORREF color, float z);
    void DrawSelectionFrame(CDC* dc, int sx, int sy, COLORREF color, float z);
    void DrawThumbnail(CDC* dc, int sx, int sy, COLORREF tint, float z);
    void DrawIcon(CDC* dc, int sx, int sy, float z);
    // Text centred on one line in the box below its top 14 units (the number on a
    // control's face).
    void DrawCenteredText(CDC* dc, const CString& text, int sx, int sy, COLORREF color, float z);
    // A small label across the bottom edge of the box as seen at offset (dx, dy).
    void DrawTag(CDC* dc, const CString& text, int dx, int dy, COLORREF fill, COLORREF textColor, float z);
    void DrawErrorBox(CDC* dc, const CString& text, int sx, int sy, float z);
    void DrawSockets(CDC* dc, int sx, int sy, float z);
    void DrawStatus(CDC* dc, int sx, int sy, float z);
    // plain: the outline of an object being moved (no link line, no "Bypass").
    void DrawBypassed(CDC* dc, int sx, int sy, int selectedId, float z, BOOL plain);
    // The look of an object stacked on a circuit board.
    void DrawPassLines(CDC* dc, int sx, int sy, float z, BOOL lines, BOOL chip);
    int IsSecondInputAtBottom();
    // Hit tests on workspace points.
    int HitTest(CPoint point);
    int HitTestDropTarget(CPoint point);
    int HitTestInputSocket(CPoint point);
    int HitTestOutputSocket(CPoint point);
    int GetDropInput(CPoint point);
    CRect GetScreenRect(int sx, int sy, float z) const;
    static void ToScreenRect(CRect& rect, int sx, int sy, float z);
    // The window rectangle of a socket circle (radius 3 units) at a workspace point.
    static CRect SocketRect(CPoint socket, int sx, int sy, float z);
    // Renders the histograms of an image into the icon.
    void UpdateHistogramIcon(const CQuickBitmap* image, int w, int h);

    // Helpers without object state.
    static COLORREF LightenColor(COLORREF c);
    static CRect RectAround(CPoint point, int dx, int dy);
    static CString GetThumbnailPath(LPCTSTR keyword);
    static COLORREF GetColorSpaceColor(int space, BOOL highlighted);
    static CString GetChannelList(int space, BOOL withComposite, BOOL withAlpha);
    static CString GetChannelCaption(int space, int channel);
    static COLORREF GetPaletteColor(int i);

    // Fields, in their order.
    CQuickBitmap m_bmpIcon;
    CQuickBitmap m_bmpOutput;
    CString m_strError;
    int m_nID;
    int m_nType;
    int m_nX, m_nY;
    int m_nWidth, m_nHeight;
    int m_bShowTitle;
    CString m_strName;
    CString m_strTags;
    CString m_strDescription;
    CString m_strKeyword;
    int m_bHelper;
    int m_bDirty;
    int m_bOutputValid;
    int m_bBinding;
    int m_nReserved;
    double m_dControlValue;
    int m_nValueParam;
    double m_dLastControlValue;
    int m_nStatus;
    int m_bUpdateImmediately;
    int m_nVisits;
    int m_nInputs;
    int m_nOutputs;
    int m_nCollapsedHeight, m_nCollapsedWidth;
    BYTE* m_pCurveX;
    BYTE* m_pCurveY;
    BYTE* m_pLut;
    int m_nCurvePoints;
    int m_nInput1, m_nInput2;
    CGraphParameter m_Params;
    mutable std::recursive_mutex m_IconLock;
    COLORREF m_clrBox;
    COLORREF m_clrText;
    int m_nUses;
    int m_nExpectedUses;
    int m_bMultiSelected;
    int m_nGroup;
    int m_bInBlackBox;
    int m_bHiddenInDevice;
    int m_nHideSockets;
    int m_bShownInDevice;
    CPoint m_ptBlackBoxOffset;
    int m_bOnCircuit;
    CPoint m_ptCircuitOffset;
    int m_bSkipFinal;
    int m_bMarked;
    int m_bBridgePin;
    int m_bDummy;
    int m_bOutputPin;
    BYTE m_nCategory;
    CWnd* m_pViewWnd;
    int m_bStoreIcon;
    int m_bShowDisplay;
    BYTE m_bHistogramOfInput;
    int m_nLevelLow, m_nLevelHigh, m_nLevelMid;
    int m_nHistoChannel;
    BYTE m_nMaskTag;
    int m_nTimeMs;
    BYTE m_bLongProcess;
    BYTE m_bHighMemory;
    BYTE m_bKeepOutput;
    BYTE m_bNoSizeMatch;
    BYTE m_bWritesOverInput = 0; // see SetWritesOverInput
    BYTE m_bNoSockets;
    BYTE m_bDrawWhenBypassed;
    BYTE m_bPassThrough;
    int m_nOrder;
    int m_bBypass;
    int m_bRanBypassed;
    CGraphMaster* m_pMaster;
    int m_bHueHistogram;
    BYTE m_bInteractive;
    BYTE m_bPendingRequest;
    int m_nLinkGroupParam;
    BYTE m_bPublished;
    int m_bBeams;
    // The thumbnail file was looked for and is missing; it is not tried again.
    BYTE m_bNoIconFile = 0;
    // See SetFailure; cleared with the message text before each run.
    BYTE m_bFailed = 0;
    // How the document's monitor shows the output: 0 colour, 2 its alpha as grey,
    // any other value its brightness as grey. Not stored.
    int m_nMonitorMode = 0;

    static constexpr int kCurvePoints = 10;
    static constexpr int kLutSize = 256;

private:
    // Reads Modules/<keyword>.png into the icon once, when the icon is empty.
    void LoadIconFile();
    // The socket circles with the pen and brush selected in dc.
    void DrawSocketCircles(CDC* dc, int sx, int sy, float z, BOOL output, BOOL inputs);
    void DrawStandardLook(CDC* dc, int sx, int sy, int selectedId, float z, BOOL thumbnail);
    void DrawBoxLook(CDC* dc, int sx, int sy, COLORREF fill, COLORREF textColor, float z, BOOL separator);
    void AllocArrays();
    void InitDefaults();
};

// The plug-in manager's lookup of the library it registered for a plug-in id; an
// empty result means no such plug-in. None is installed until plug-ins exist.
using PluginPathFinder = CString (*)(const CString& pluginId);
void SetPluginPathFinder(PluginPathFinder finder);
