#pragma once
// CScriptDlg: the modal "Furnace Script" dialog in which the user writes, compiles and
// test-runs the script of one script object. It shows the source in the code editor,
// the compiler's and the script's messages in the console and a test run's result in a
// preview square; it edits the six script variables and the loop time-out, and loads
// and saves ".gfscript" files.
//
// It works directly on the object's own script host: Compile and Run change the host's
// source, program and built state at once, however the dialog is closed. Everything
// else is handed back only when the dialog ends with Close (IDOK); the object tags of
// the last compiled source ("##NAME:", "##INPUTS:", ...) are applied then.

#include "scripting/AngelScriptEngine.h"
#include "scripting/OutputWnd.h"
#include "scripting/ScintillaWnd.h"
#include "scripting/ScriptFile.h"

#include "imaging/QuickBitmap.h"
#include "ui/controls/BlackComboBox.h"
#include "ui/controls/BlackDlg.h"
#include "ui/controls/HeadStatic.h"
#include "ui/controls/PreviewWnd.h"

#include <string>
#include <vector>

class CScriptDlg : public CBlackDlg
{
public:
    enum
    {
        IDD = 312
    };
    static constexpr int kVariables = CScriptFile::kVariables;
    static constexpr UINT kEditorId = 10000;
    static constexpr UINT kConsoleId = 10001;

    explicit CScriptDlg(CWnd* parent = nullptr);
    ~CScriptDlg() override;

    static CString GetHeaderTag(const CString& source, const CString& tag)
    {
        return CScriptFile::GetHeaderTag(source, tag);
    }
    static COLORREF ParseHexColor(const CString& value) { return CScriptFile::ParseHexColor(value); }
    static int HexDigitValue(TCHAR c) { return CScriptFile::HexDigitValue(c); }
    // <program folder>/Modules/default.gfscript.
    static CString DefaultScriptPath();
    // The user's Scripts folder, filled from the program folder's on first use.
    static CString ScriptsFolder();
    // The host time-out in seconds of a time-out choice (5 for an unknown one).
    static int TimeoutSeconds(int choice);

    CString m_strName;
    CString m_strDescription;
    CString m_strVarName[kVariables];
    int m_bVarEnabled[kVariables] = {};
    int m_nTimeoutChoice = 0;
    double m_dVarValue[kVariables] = {};
    CAngelScriptEngine* m_pEngine = nullptr;
    std::vector<int> m_anchorIds;
    std::vector<int> m_anchorDistances;
    CPreviewWnd m_preview;
    CQuickBitmap m_imgInput1;
    CQuickBitmap m_imgInput2;
    CQuickBitmap m_imgOutput;
    int m_nInputs = 1;
    float m_fZoom = 0.0f;
    int m_nFullWidth = 1;
    int m_nFullHeight = 1;
    COLORREF m_crBack = 0;
    COLORREF m_crText = 0;
    CScintillaWnd m_editor;
    std::string m_strSource;
    TOutputWnd m_console;
    CHeadStatic m_wndVarHead;
    CBlackComboBox m_wndTimeout;

    void OnCompile();
    void OnRun();
    void OnLoad();
    void OnSave();
    // Loads path into the editor as Load does after its file dialog; a file too large
    // to be a script is refused with a message. TRUE when the editor took the file.
    BOOL LoadScript(const CString& path);
    // Writes the editor text to path as Save does after its file dialog; a failure is
    // reported with a message naming the file. TRUE when saved.
    BOOL SaveScript(const CString& path);
    void UpdateVariableControls();
    BOOL IsEditorCreated() const { return m_editor.m_hWnd != nullptr; }

    // Modal, with the dialog's own key handling (F3, Enter) ahead of the dialog keys.
    INT_PTR DoModal() override;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnScriptTrace(WPARAM, LPARAM);
    void OnSize(UINT type, int cx, int cy);
    void OnEnableClicked();
    void OnTimeoutChanged();
    void OnSearchTextChanged();
    DECLARE_MESSAGE_MAP()

private:
    void AnchorToRight(int id);
    void MoveAnchoredControls(int width);
    void ApplyVariableTags();
    void LoadDefaultScript();
    void MarkHostLines();
    void AddHostMessages();
    // The controls into the members (FALSE when the dialog has no window).
    BOOL ReadControls();
    void WriteControls();
    void AbortRun();
    void EndWith(int result);

    BOOL m_bEnded = FALSE;
    int m_nEndResult = -1;
};

// Makes script objects open CScriptDlg on a double-click and on "Edit Script". The
// program calls it once at start-up, on the UI thread.
void InstallScriptEditor();
