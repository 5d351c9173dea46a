#pragma once
// CGraphScript: the "Furnace Script" flow object. Its processing is a script the user
// writes: the object owns one script host, hands it the input image, the six variables
// and the size of the run, and shows the script's result as its output.
//
// The script editor dialog works on the object's own host. It registers itself through
// SetScriptEditor; the object then opens it on a double-click or the "Edit Script" button.
// While the editor is open the object's runs do nothing, so the run on the flow's worker
// and the editor never use the host at once.

#include "scripting/AngelScriptEngine.h"

#include "flow/GraphNode.h"
#include "imaging/QuickBitmap.h"

#include <atomic>

class CGraphScript;

// What the object hands the script editor and takes back when the editor ends with OK.
struct ScriptEditorData
{
    CAngelScriptEngine* host = nullptr;
    BOOL enabled[6] = {};
    CString labels[6];
    double values[6] = {};
    int inputs = 1;
    CString name;
    CString description;
    double zoom = 1.0;
    int fullWidth = 1;
    int fullHeight = 1;
    COLORREF boxColor = 0;
    COLORREF textColor = 0;
    // The images the editor runs the script on.
    CQuickBitmap input1;
    CQuickBitmap input2;
};

// The script editor dialog, as the object sees it.
class IScriptEditor
{
public:
    virtual ~IScriptEditor() = default;
    // Shows the editor modally on the UI thread; TRUE when it ended with OK, data then
    // holding what the object takes back.
    virtual BOOL Edit(CGraphScript& object, ScriptEditorData& data) = 0;
};

// Registers the editor the objects open (null: none; opening then does nothing). The
// caller keeps ownership. UI thread.
void SetScriptEditor(IScriptEditor* editor);
IScriptEditor* GetScriptEditor();

class CGraphScript : public CGraphNode
{
public:
    CGraphScript();
    ~CGraphScript() override;

    void OnCreate() override;
    void OnAbort() override;
    void SerializeData(CArchive& ar, int snapshot) override;
    void ResetParams() override;
    int ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2) override;
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnDoubleClick(CPoint point) override;
    int OnButton(int param, int subButton) override;
    int OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0, double r1,
                   double r2, double r3, double scale) override;

    // Opens the script editor; while a script runs, aborts the run instead.
    void OpenEditor();

    CAngelScriptEngine& Host() { return m_Host; }
    int IsEditorOpen() const { return m_bEditorOpen.load(std::memory_order_acquire); }
    double GetZoom() const { return m_dZoom; }
    int GetFullWidth() const { return m_nFullWidth; }
    int GetFullHeight() const { return m_nFullHeight; }

    // A run longer than this marks the object slow.
    static constexpr int kSlowRunMs = 3000;
    // How long an open request waits for an aborted run to end.
    static constexpr int kAbortWaitMs = 300;

private:
    void SetScriptGlobals();
    // Loads or compiles the host's program when it is not built; FALSE when it cannot be
    // built from a source it has.
    BOOL PrepareHost();
    // Runs the built program on the inputs into the output, stoppable by the flow's stop;
    // the host's result (0: finished).
    int RunHost(CQuickBitmap* input1, CQuickBitmap* input2);
    // The flow has been told to stop: a newer run takes this one's place, or the user
    // stopped it.
    bool FlowStopping();
    // The failed build: the compiler's first error line as the error text, status 1.
    void ShowBuildFailure();
    // The red "was Aborted" picture of the input's size in the output.
    void MakeMessageImage(int width, int height, const CString& text);
    // The picture of input inputId for the editor: the wired object's output, else the Main
    // Image, else a checkerboard; only the checkerboard unless outputsQuiet says that no
    // worker of the flow can be writing them.
    void FillEditorInput(CQuickBitmap& target, int inputId, bool outputsQuiet);

    CAngelScriptEngine m_Host;
    // Written by the UI thread, read by the flow's worker before it touches the host.
    std::atomic<int> m_bEditorOpen{0};
    double m_dZoom = 1.0;
    int m_nFullWidth = 1;
    int m_nFullHeight = 1;
};
