/*
 * Implements the modal script editor dialog and installs it as the editor that script objects
 * open. ScriptDlgEditor::Edit copies an object's host engine, variables, input images and tags
 * into a CScriptDlg and runs DoModal's own message loop; it copies tags and variables back only
 * when the dialog ends with IDOK. Compile sends the editor text to the host, applies the variable
 * tags from its source, and shows messages and marked lines. Run compiles first when the text has
 * changed or nothing is built, then lends the dialog's images and window to the host for one
 * guarded run and shows the output in the preview. Layout uses fixed offsets from the client
 * edges, and the variable controls are anchored to the right edge.
 */
#include "scripting/editor/ScriptDlg.h"

#include "scripting/GraphScript.h"

#include "objects/common/UserData.h"
#include "platform/base/Time.h"
#include "platform/files/Paths.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Sound.h"
#include "resources/DialogItems.h"
#include "ui/controls/BlackButton.h"

#include <algorithm>
#include <cmath>

namespace
{
// These are the first variable row's ids. Row i adds i to each, so each column's resource ids must
// be consecutive.
constexpr int kScriptDlgNameEdit = IDC_SCRIPT_VAR1_NAME;
constexpr int kScriptDlgValueEdit = IDC_SCRIPT_VAR1_VALUE;
constexpr int kScriptDlgEnableBox = IDC_SCRIPT_VAR1_ENABLE;
constexpr int kScriptDlgLabel = IDC_SCRIPT_VAR1_LABEL;
constexpr int kScriptDlgTimeout = IDC_SCRIPT_TIMEOUT;
constexpr int kScriptDlgSearch = IDC_SCRIPT_SEARCH;
constexpr int kScriptDlgHead = IDC_SCRIPT_VARIABLES_HEAD;

// A one-character marker. The dialog's status lines start with it, followed by a digit code; host
// messages are added without it.
CString ScriptDlgMarker()
{
    return CString(TOutputWnd::kMarker, 1);
}

// A message as console lines: the console draws one line per entry and shows a line
// break as a glyph, so the text is cut at its line ends (CR LF, LF or CR) and the
// break that ends it adds no empty line.
void ScriptDlgAddLines(TOutputWnd& console, const CString& text)
{
    const std::u16string s = text.GetString();
    size_t start = 0;
    while (start <= s.size())
    {
        const size_t end = s.find_first_of(u"\r\n", start);
        if (end == std::u16string::npos)
        {
            // An empty text still adds one empty line. Otherwise, text after the last break
            // becomes the final line.
            if (start < s.size() || start == 0)
                console.AddLine(CString(s.substr(start).c_str()));
            break;
        }
        console.AddLine(CString(s.substr(start, end - start).c_str()));
        // CR LF counts as one break, and a lone CR or LF as one. Example: "a\r\nb\n" adds "a",
        // then start becomes 3; it adds "b", then start becomes 5, which equals the size, so the
        // loop stops with two lines.
        start = end + (s[end] == u'\r' && end + 1 < s.size() && s[end + 1] == u'\n' ? 2 : 1);
        if (start == s.size())
            break;
    }
}

// The window's rectangle in the client coordinates of parent.
RECT ScriptDlgChildRect(HWND parent, HWND child)
{
    RECT r{};
    // A null child gives an all-zero rectangle.
    if (!child)
        return r;
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<int> ScriptDlgLines(const CUIntArray& lines)
{
    std::vector<int> out;
    for (INT_PTR i = 0; i < lines.GetSize(); i++)
        out.push_back(static_cast<int>(lines[i]));
    return out;
}
} // namespace

BEGIN_MESSAGE_MAP(CScriptDlg, CBlackDlg)
ON_MESSAGE(WM_SCRIPT_TRACE, OnScriptTrace)
ON_WM_SIZE()
END_MESSAGE_MAP()

CScriptDlg::CScriptDlg(CWnd* parent) : CBlackDlg(IDD, parent)
{
    // The dialog places its Close button itself: no bottom button row.
    m_bBottomRow = 0;
}

CScriptDlg::~CScriptDlg() = default;

// The default script is Modules\default.gfscript in the program folder.
CString CScriptDlg::DefaultScriptPath()
{
    return gf::PathJoin(gf::PathJoin(gf::GetProgramFolder(), CString(u"Modules")), CString(u"default.gfscript"));
}

CString CScriptDlg::ScriptsFolder()
{
    return CUserData(CString(u"GlowFurnace"), 0).GetFolder(CString(u"Scripts"));
}

// Indexes match the combo entries added in OnInitDialog: 0 gives 5 seconds, 1 gives 10 and 2 gives
// 60; any other index also gives 5.
int CScriptDlg::TimeoutSeconds(int choice)
{
    switch (choice)
    {
    case 1:
        return 10;
    case 2:
        return 60;
    default:
        return 5;
    }
}

INT_PTR CScriptDlg::DoModal()
{
    // The layer's modal loop passes no message to PreTranslateMessage; this one does,
    // so that F3 and Enter reach the dialog before the dialog keys do.
    const DialogTemplate* tmpl = Template();
    // Refuses with -1 when there is no template or the window already exists.
    if (!tmpl || m_hWnd)
        return -1;
    m_bEnded = FALSE;
    m_nEndResult = -1;
    m_modal = true;
    if (!CreateIndirect(tmpl, m_parent))
    {
        m_modal = false;
        return -1;
    }
    gf::ui::ModalRun run(m_hWnd, ::GetWindow(m_hWnd, GW_OWNER));
    // Shows the window unless it was ended during creation.
    if (!m_bEnded)
        ShowWindow(SW_SHOW);
    MSG msg;
    while (m_hWnd && ::IsWindow(m_hWnd) && !m_bEnded)
    {
        // On WM_QUIT, or a GetMessage failure, the quit is posted again so the outer loop also
        // ends. The result is then whatever EndWith set, or -1.
        if (::GetMessage(&msg, nullptr, 0, 0) <= 0)
        {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // A message the pretranslate walk does not take goes to IsDialogMessage. Only a message
        // that neither takes is translated and dispatched.
        if (!WalkPreTranslateTree(m_hWnd, &msg) && !::IsDialogMessage(m_hWnd, &msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    run.End();
    if (m_hWnd)
        DestroyWindow();
    m_modal = false;
    return m_nEndResult;
}

// m_bEnded stops DoModal's loop after the current message; m_nEndResult becomes its return value.
void CScriptDlg::EndWith(int result)
{
    m_bEnded = TRUE;
    m_nEndResult = result;
    EndDialog(result);
}

void CScriptDlg::DoDataExchange(CDataExchange* dx)
{
    CBlackDlg::DoDataExchange(dx);
    DDX_Control(dx, kScriptDlgHead, m_wndVarHead);
    DDX_Control(dx, kScriptDlgTimeout, m_wndTimeout);
    for (int i = 0; i < kVariables; i++)
    {
        DDX_Text(dx, kScriptDlgNameEdit + i, m_strVarName[i]);
        DDX_Check(dx, kScriptDlgEnableBox + i, m_bVarEnabled[i]);
        // Values are read as leading numbers, never refused, and shown short.
        if (dx->m_bSaveAndValidate)
            m_dVarValue[i] = CScriptFile::LeadingNumber(GetItemText(kScriptDlgValueEdit + i));
        else
        {
            CString text;
            // %g keeps six significant digits, so 12.5 shows as 12.5 and 1234567 as 1.23457e+06.
            text.Format(u"%g", m_dVarValue[i]);
            SetItemText(kScriptDlgValueEdit + i, text);
        }
    }
    // The combo list is empty until OnInitDialog fills it, so any earlier exchange skips the
    // index. OnInitDialog then sets the selection itself.
    if (m_wndTimeout.m_hWnd && m_wndTimeout.GetCount() > 0)
        DDX_CBIndex(dx, kScriptDlgTimeout, m_nTimeoutChoice);
}

BOOL CScriptDlg::ReadControls()
{
    if (!m_hWnd)
        return FALSE;
    return UpdateData(TRUE);
}

void CScriptDlg::WriteControls()
{
    if (m_hWnd)
        UpdateData(FALSE);
}

BOOL CScriptDlg::OnInitDialog()
{
    for (double& value : m_dVarValue)
        value = std::isfinite(value) ? std::trunc(value * 100.0) * 0.01 : 0.0;
    // Every opening starts at the first time-out entry.
    m_nTimeoutChoice = 0;
    CBlackDlg::OnInitDialog();
    if (m_wndTimeout.m_hWnd && m_wndTimeout.GetCount() == 0)
    {
        for (const char16_t* entry : {u"Abort after 5 sec", u"Abort after 10 sec", u"Abort after 60 sec"})
            m_wndTimeout.AddString(entry);
        m_wndTimeout.SetCurSel(m_nTimeoutChoice);
    }

    const RECT consoleRect = ScriptDlgChildRect(m_hWnd, GetItem(IDC_SCRIPT_CONSOLE_FRAME));
    // If this fails, the editor, anchors and sizing below are skipped, and the dialog opens at its
    // template size.
    if (!m_console.CreateEx(0, nullptr, u"Output", WS_CHILD | WS_VISIBLE, consoleRect, this, kConsoleId))
    {
        AfxMessageBox(u"Can't create Edit control");
        return TRUE;
    }
    m_console.ShowWindow(SW_SHOW);
    m_console.Clear();

    m_preview.m_bInteractive = 0;
    if (CWndHandle placeholder(GetItem(IDC_SCRIPT_PREVIEW_FRAME)); placeholder.Get())
        m_preview.CreateOver(this, placeholder.Get());
    ShowItem(IDC_SCRIPT_PREVIEW_FRAME, SW_HIDE);

    for (const int id : {IDOK, IDC_SCRIPT_COMPILE, IDC_SCRIPT_RUN})
        if (auto* button = dynamic_cast<CBlackButton*>(FindControl(id)))
        {
            button->m_bHighlight = 1;
            if (id == IDC_SCRIPT_COMPILE)
                button->m_nScheme = 1;
        }

    const RECT editorRect = ScriptDlgChildRect(m_hWnd, GetItem(IDC_SCRIPT_EDITOR_FRAME));
    // Without the editor library the dialog stays up with no editor; OnSize checks the editor's
    // handle before moving it.
    if (!LoadEditorLibrary() ||
        !m_editor.Create(u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, editorRect, this, kEditorId))
        return TRUE;
    m_editor.Init();

    const CString source = m_pEngine ? m_pEngine->m_strSource : CString();
    if (!source.IsEmpty())
    {
        m_editor.SetText(source.ToUtf8().c_str());
        // The loaded source counts as unmodified, so Run recompiles only if the host has nothing
        // built.
        m_editor.SendEditor(SCI_SETSAVEPOINT);
        m_editor.GotoPosition(0);
        m_editor.ClearModified();
    }
    else
        LoadDefaultScript();

    // Anchors are measured at the template size, before SetWindowPos resizes the window; the
    // resize's OnSize then moves them to the new right edge.
    for (int i = 0; i < kVariables; i++)
        AnchorToRight(kScriptDlgLabel + i);
    for (int i = 0; i < kVariables; i++)
        AnchorToRight(kScriptDlgNameEdit + i);
    for (int i = 0; i < kVariables; i++)
        AnchorToRight(kScriptDlgValueEdit + i);
    for (int i = 0; i < kVariables; i++)
        AnchorToRight(kScriptDlgEnableBox + i);
    AnchorToRight(IDC_SCRIPT_LOOP_PROTECTION);
    AnchorToRight(kScriptDlgTimeout);

    // The window is 85% of the screen and at least 870 by 650; a 1920 by 1080 screen gives 1632 by
    // 918.
    const int width = std::max(static_cast<int>(0.85 * ::GetSystemMetrics(SM_CXSCREEN)), 870);
    const int height = std::max(static_cast<int>(0.85 * ::GetSystemMetrics(SM_CYSCREEN)), 650);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::CenterWindow(m_hWnd);
    UpdateVariableControls();
    return TRUE;
}

void CScriptDlg::LoadDefaultScript()
{
    m_editor.LoadFile(DefaultScriptPath());
    m_editor.GotoPosition(0);
    // The first Run compiles it.
    m_editor.SetModified();
}

void CScriptDlg::AnchorToRight(int id)
{
    HWND item = GetItem(id);
    if (!item)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const RECT r = ScriptDlgChildRect(m_hWnd, item);
    m_anchorIds.push_back(id);
    // The control's left edge is stored as a distance from the client's right edge. Example: at
    // client width 600, a control at left 450 stores 150, and at width 1000 it moves to 850,
    // keeping its top and size.
    m_anchorDistances.push_back(static_cast<int>(client.right - r.left));
}

void CScriptDlg::MoveAnchoredControls(int width)
{
    for (size_t i = 0; i < m_anchorIds.size(); i++)
    {
        HWND item = GetItem(m_anchorIds[i]);
        if (!item)
            continue;
        const RECT r = ScriptDlgChildRect(m_hWnd, item);
        ::MoveWindow(item, width - m_anchorDistances[i], r.top, r.right - r.left, r.bottom - r.top, FALSE);
    }
}

void CScriptDlg::OnSize(UINT type, int cx, int cy)
{
    CBlackDlg::OnSize(type, cx, cy);
    if (!m_console.m_hWnd)
        return;
    // The width is floored at 530. With cx 1000 and cy 800, the console goes to (12, 668) at 650
    // by 120, the editor to (12, 60) at 650 by 598, and the preview to x 672.
    const int w = std::max(cx, 530);
    const int h = cy;
    m_console.MoveWindow(12, h - 132, w - 350, 120, FALSE);
    if (m_editor.m_hWnd)
        m_editor.MoveWindow(12, 60, w - 350, h - 202, FALSE);
    if (m_preview.m_hWnd)
        m_preview.MoveWindow(w - 328, 60, 311, 311, FALSE);
    if (HWND close = GetItem(IDOK))
        ::MoveWindow(close, w - 323, h < 680 ? 35 : h - 37, 301, 25, FALSE);
    if (HWND head = GetItem(kScriptDlgHead))
        ::MoveWindow(head, w - 328, 381, 311, 15, FALSE);
    // Every move above passes FALSE, so the single RedrawWindow repaints the dialog and all
    // children once.
    MoveAnchoredControls(w);
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CScriptDlg::UpdateVariableControls()
{
    for (int i = 0; i < kVariables; i++)
        for (const int id : {kScriptDlgNameEdit + i, kScriptDlgValueEdit + i})
            if (!EnableItem(id, m_bVarEnabled[i] ? TRUE : FALSE))
                ::EnableWindow(GetItem(id), m_bVarEnabled[i] ? TRUE : FALSE);
}

void CScriptDlg::ApplyVariableTags()
{
    // ApplyVariableTags receives the host's source and the three arrays. The arrays, as that call
    // leaves them, are then written back to the controls.
    if (m_pEngine)
        CScriptFile::ApplyVariableTags(m_pEngine->m_strSource, m_dVarValue, m_strVarName, m_bVarEnabled);
    WriteControls();
    UpdateVariableControls();
}

void CScriptDlg::MarkHostLines()
{
    if (!m_pEngine)
        return;
    if (m_pEngine->m_ErrorLines.GetSize() > 0)
        m_editor.MarkErrorLines(ScriptDlgLines(m_pEngine->m_ErrorLines));
    if (m_pEngine->m_WarningLines.GetSize() > 0)
        m_editor.MarkWarningLines(ScriptDlgLines(m_pEngine->m_WarningLines));
}

void CScriptDlg::AddHostMessages()
{
    if (!m_pEngine || !m_console.m_hWnd)
        return;
    for (const CString& line : m_pEngine->GetMessages())
        ScriptDlgAddLines(m_console, line);
}

void CScriptDlg::OnCompile()
{
    // Controls are read first because ApplyVariableTags rewrites them from the arrays; otherwise
    // unsaved edits would be overwritten with stale values.
    ReadControls();
    m_strSource.clear();
    m_editor.GetText(m_strSource);
    m_editor.ClearLineMarkers();
    if (!m_pEngine)
        return;
    m_pEngine->Compile(CString::FromUtf8(m_strSource));
    ApplyVariableTags();
    MarkHostLines();
    if (m_console.m_hWnd)
    {
        // The console is cleared after compiling, so it shows only this compile's messages.
        m_console.Clear();
        m_console.AddLine(ScriptDlgMarker() + CString(u"02,00Compiling..."));
    }
    AddHostMessages();
    // Clearing the flag means the next Run uses this build without recompiling.
    m_editor.ClearModified();
}

void CScriptDlg::OnRun()
{
    ReadControls();
    if (m_console.m_hWnd)
        m_console.Clear();
    if (!m_pEngine)
        return;
    ScriptGlobals& globals = m_pEngine->Globals();
    // Host globals are set before any compile that Run triggers.
    for (int i = 0; i < kVariables; i++)
        globals.VAR[i] = static_cast<float>(m_dVarValue[i]);
    globals.ZOOM = m_fZoom;
    globals.FULLWIDTH = m_nFullWidth;
    globals.FULLHEIGHT = m_nFullHeight;

    if (m_editor.IsModified() || !m_pEngine->IsBuilt())
        OnCompile();
    // Compiled, or just recompiled, without a successful build: the run is refused with a console
    // line and a beep.
    if (!m_pEngine->IsBuilt())
    {
        if (m_console.m_hWnd)
            m_console.AddLine(ScriptDlgMarker() + CString(u"04,00 Last Compile was unsuccessful. Aborted"));
        MessageBeep(MB_ICONEXCLAMATION);
        return;
    }

    // While the trace window is set, trace output reaches OnScriptTrace through WM_SCRIPT_TRACE.
    m_pEngine->SetScriptTraceWindow(m_hWnd);
    if (m_console.m_hWnd)
        m_console.AddLine(CString(u"Script Started"));
    const DWORD start = GetTickCount();
    m_pEngine->m_pInput1 = &m_imgInput1;
    m_pEngine->m_pInput2 = &m_imgInput2;
    m_pEngine->m_pOutput = &m_imgOutput;
    // The test run is always guarded: the UI waits no longer than the time-out.
    m_pEngine->m_bGuard = 1;
    m_pEngine->Run();
    // Unsigned DWORD subtraction gives the right elapsed time even if the tick count wraps during
    // the run.
    const DWORD elapsed = GetTickCount() - start;
    // The images and the window belong to the dialog: the host keeps no pointer to them.
    m_pEngine->m_pInput1 = nullptr;
    m_pEngine->m_pInput2 = nullptr;
    m_pEngine->m_pOutput = nullptr;
    m_pEngine->SetScriptTraceWindow(nullptr);

    AddHostMessages();
    CString finished(u"Script Finished");
    if (elapsed == 0)
        finished += CString(u" ( <1ms )");
    else
    {
        CString time;
        time.Format(u" ( %dms )", static_cast<int>(elapsed));
        finished += time;
    }
    if (m_console.m_hWnd)
        m_console.AddLine(finished);
    MarkHostLines();
    if (m_preview.m_hWnd)
    {
        m_preview.UpdateClientSize();
        m_preview.SetImage(&m_imgOutput, TRUE);
    }
}

LRESULT CScriptDlg::OnScriptTrace(WPARAM, LPARAM)
{
    if (m_pEngine && m_console.m_hWnd)
        ScriptDlgAddLines(m_console, ScriptDlgMarker() + CString(u"02,00") + m_pEngine->GetScriptTrace());
    return 0;
}

BOOL CScriptDlg::LoadScript(const CString& path)
{
    const int result = m_editor.LoadScriptFile(path);
    if (result == CScriptFile::kTooLarge)
    {
        CString text;
        text.Format(u"Script Not Loaded\nThe file\n%s\nis larger than 4 MB and is not a script.",
                    static_cast<LPCTSTR>(path));
        AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    }
    // Only kRead and kEmpty count as loaded. A too-large file gets a message box; any other result
    // returns FALSE without one.
    return result == CScriptFile::kRead || result == CScriptFile::kEmpty;
}

BOOL CScriptDlg::SaveScript(const CString& path)
{
    if (m_editor.SaveFile(path))
        return TRUE;
    CString text;
    text.Format(u"Script Not Saved\nThe file\n%s\ncould not be written.", static_cast<LPCTSTR>(path));
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

void CScriptDlg::OnLoad()
{
    CFileDialog dlg(TRUE, u"*.gfscript", u"*.gfscript", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY,
                    u"Furnace Script (*.gfscript)| *.gfscript|Text File|*.txt||", this);
    // lpstrInitialDir keeps a raw pointer into folder's buffer, so folder must outlive DoModal.
    const CString folder = ScriptsFolder();
    dlg.m_ofn.lpstrInitialDir = folder;
    dlg.m_ofn.lpstrTitle = u"Open Furnace Script";
    if (dlg.DoModal() == IDOK)
        LoadScript(dlg.GetPathName());
}

void CScriptDlg::OnSave()
{
    CFileDialog dlg(FALSE, u"*.gfscript", u"*.gfscript", OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY,
                    u"Furnace Script (*.gfscript)| *.gfscript||", this);
    const CString folder = ScriptsFolder();
    dlg.m_ofn.lpstrInitialDir = folder;
    dlg.m_ofn.lpstrTitle = u"Save Furnace Script";
    if (dlg.DoModal() == IDOK)
        SaveScript(dlg.GetPathName());
}

void CScriptDlg::AbortRun()
{
    if (m_pEngine && m_pEngine->IsRunning())
        m_pEngine->Abort();
}

void CScriptDlg::OnOK()
{
    ReadControls();
    if (m_editor.IsModified())
    {
        const int answer = AfxMessageBox(u"Source Changed\nYou didn't compile latest source code changes.\n"
                                         u"Do you want to Compile ?\n(If you click No, all changes you made since "
                                         u"the last compile will be lost)",
                                         MB_YESNO | MB_ICONQUESTION);
        // Any answer except No compiles and keeps the dialog open; No discards the changes and
        // closes.
        if (answer != IDNO)
        {
            OnCompile();
            return;
        }
    }
    // A run still in progress is aborted before the tags are read and the dialog ends.
    AbortRun();
    if (m_pEngine)
        CScriptFile::ApplyObjectTags(m_pEngine->m_strSource, m_strName, m_strDescription, m_nInputs, m_crBack,
                                     m_crText);
    EndWith(IDOK);
}

void CScriptDlg::OnCancel()
{
    AbortRun();
    EndWith(IDCANCEL);
}

void CScriptDlg::OnEnableClicked()
{
    // The click is read into m_bVarEnabled before the row's edits are enabled or disabled to
    // match.
    ReadControls();
    UpdateVariableControls();
}

void CScriptDlg::OnTimeoutChanged()
{
    ReadControls();
    // The new time-out goes to the host immediately, not on Close.
    if (m_pEngine)
        m_pEngine->m_nTimeOut = TimeoutSeconds(m_nTimeoutChoice);
}

void CScriptDlg::OnSearchTextChanged()
{
    // The search text is also set by Ctrl+F3 through the search box's change notification.
    m_editor.m_strSearchText = GetItemText(kScriptDlgSearch).ToUtf8();
    m_editor.HighlightAll(m_editor.m_strSearchText.c_str());
}

BOOL CScriptDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    switch (id)
    {
    case IDC_SCRIPT_COMPILE:
    case IDC_SCRIPT_RUN:
    case IDC_SCRIPT_LOAD:
    case IDC_SCRIPT_SAVE:
        // These four buttons act only on clicks; other notifications fall through to the base
        // class.
        if (code != BN_CLICKED)
            break;
        if (id == IDC_SCRIPT_COMPILE)
            OnCompile();
        else if (id == IDC_SCRIPT_RUN)
            OnRun();
        else if (id == IDC_SCRIPT_LOAD)
            OnLoad();
        else
            OnSave();
        return TRUE;
    case kScriptDlgTimeout:
        if (code == CBN_SELCHANGE)
        {
            OnTimeoutChanged();
            return TRUE;
        }
        break;
    case kScriptDlgSearch:
        if (code == EN_CHANGE)
        {
            OnSearchTextChanged();
            return TRUE;
        }
        break;
    default:
        // Any of the kVariables enable boxes, identified by their consecutive ids.
        if (id >= kScriptDlgEnableBox && id < kScriptDlgEnableBox + kVariables && code == BN_CLICKED)
        {
            OnEnableClicked();
            return TRUE;
        }
        break;
    }
    return CBlackDlg::OnCommand(wParam, lParam);
}

BOOL CScriptDlg::PreTranslateMessage(MSG* msg)
{
    // Only key presses aimed at the dialog or one of its child windows are handled here.
    if (msg->message == WM_KEYDOWN && m_hWnd && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd)))
    {
        if (msg->wParam == VK_F3)
        {
            // Ctrl+F3 first takes the editor's selection as the search text; plain F3 reuses the
            // current text.
            if (::GetKeyState(VK_CONTROL) < 0)
            {
                const std::string selected = m_editor.GetSelectedText();
                m_editor.m_strSearchText = selected;
                // The box's change highlights every match.
                SetItemText(kScriptDlgSearch, CString::FromUtf8(selected));
            }
            if (!m_editor.m_strSearchText.empty())
            {
                if (::GetKeyState(VK_SHIFT) < 0)
                    m_editor.SearchBackward(m_editor.m_strSearchText.c_str());
                else
                    m_editor.SearchForward(m_editor.m_strSearchText.c_str());
            }
            // F3 is consumed even with no search text, so it never reaches the editor.
            return TRUE;
        }
        if (msg->wParam == VK_RETURN)
        {
            // Enter belongs to the focused control: it never presses Close.
            ::TranslateMessage(msg);
            ::DispatchMessage(msg);
            // Returning TRUE keeps Enter from IsDialogMessage in DoModal's loop.
            return TRUE;
        }
    }
    return CBlackDlg::PreTranslateMessage(msg);
}

LRESULT CScriptDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY && lParam && m_editor.m_hWnd)
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        LRESULT result = 0;
        // Only notifications from the editor go to its OnNotify, and its result replaces the base
        // class handling when it claims the message.
        if (header->hwndFrom == m_editor.m_hWnd && m_editor.OnNotify(wParam, lParam, &result))
            return result;
    }
    return CBlackDlg::WindowProc(message, wParam, lParam);
}

namespace
{
// The script objects' editor: the dialog, filled from the object and read back on Close.
class ScriptDlgEditor : public IScriptEditor
{
public:
    // On any result but IDOK, data is left untouched and FALSE is returned. On IDOK, the name,
    // description, input count, colours and variables are copied back; images and zoom are not.
    BOOL Edit(CGraphScript&, ScriptEditorData& data) override
    {
        // The active window (the main frame) owns the dialog.
        CScriptDlg dlg(CWnd::FromHandlePermanent(::GetActiveWindow()));
        dlg.m_pEngine = data.host;
        for (int i = 0; i < CScriptDlg::kVariables; i++)
        {
            dlg.m_bVarEnabled[i] = data.enabled[i] ? 1 : 0;
            dlg.m_strVarName[i] = data.labels[i];
            dlg.m_dVarValue[i] = data.values[i];
        }
        dlg.m_imgInput1.CopyFrom(&data.input1);
        // The second input image is copied only for two-input objects.
        if (data.inputs == 2)
            dlg.m_imgInput2.CopyFrom(&data.input2);
        dlg.m_nInputs = data.inputs;
        dlg.m_strName = data.name;
        dlg.m_strDescription = data.description;
        dlg.m_fZoom = static_cast<float>(data.zoom);
        dlg.m_nFullWidth = data.fullWidth;
        dlg.m_nFullHeight = data.fullHeight;
        dlg.m_crBack = data.boxColor;
        dlg.m_crText = data.textColor;
        if (dlg.DoModal() != IDOK)
            return FALSE;
        data.name = dlg.m_strName;
        data.description = dlg.m_strDescription;
        data.inputs = dlg.m_nInputs;
        data.boxColor = dlg.m_crBack;
        data.textColor = dlg.m_crText;
        for (int i = 0; i < CScriptDlg::kVariables; i++)
        {
            data.enabled[i] = dlg.m_bVarEnabled[i] ? TRUE : FALSE;
            data.labels[i] = dlg.m_strVarName[i];
            data.values[i] = dlg.m_dVarValue[i];
        }
        return TRUE;
    }
};

// One static instance serves every object; InstallScriptEditor passes its address, which stays
// valid for the program's lifetime.
ScriptDlgEditor s_scriptDlgEditor;
} // namespace

void InstallScriptEditor()
{
    SetScriptEditor(&s_scriptDlgEditor);
}
