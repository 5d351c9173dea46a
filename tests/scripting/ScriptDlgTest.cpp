// The script editor dialog, run modally and headless: its layout, the variables, Compile,
// Run, the console, script files, and what it hands back to the script object.

#include "scripting/editor/ScriptDlg.h"

#include "scripting/GraphScript.h"

#include "flow/GraphConstants.h"
#include "objects/common/UserData.h"
#include "platform/files/Paths.h"
#include "platform/base/Time.h"
#include "platform/gdi/Testing.h"
#include "platform/ui/ControlsInternal.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "tests/objects/ObjectHarness.h"
#include "tests/support/PrintCString.h"
#include "tests/support/TempDir.h"
#include "tests/support/DrivenDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// The dialog that, once shown, runs `during` from inside its own modal loop.
class DrivenScriptDlg : public gf::testing::DrivenDialog<CScriptDlg, DrivenScriptDlg>
{
public:
    using CScriptDlg::OnOK;
    using CScriptDlg::OnCancel;

protected:
    // With nothing left to do the dialog is cancelled.
    void OnStepsDone() override
    {
        // The window is checked first because a step may already have ended the dialog, as the
        // Close test does through OnOK. Only a dialog still shown is cancelled, so a test that
        // leaves it open gets IDCANCEL back from DoModal.
        if (m_hWnd && ::IsWindowVisible(m_hWnd))
            OnCancel();
    }
};

// Reads at most 511 characters plus the terminator; longer text comes back cut, and a failed read
// gives an empty string because the buffer starts zeroed.
std::u16string DlgText(HWND h)
{
    char16_t text[512] = {};
    GetWindowText(h, text, 512);
    return text;
}

// MapWindowPoints treats the RECT as two POINTs, top-left and bottom-right, so both corners move
// from screen to the parent's client coordinates at once.
RECT DlgChildRect(HWND parent, HWND child)
{
    RECT r{};
    ::GetWindowRect(child, &r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::vector<std::string> DlgConsoleLines(const CScriptDlg& dlg)
{
    std::vector<std::string> out;
    for (int i = 0; i < dlg.m_console.GetLineCount(); i++)
        out.push_back(dlg.m_console.GetLine(i).ToUtf8());
    return out;
}

// Returns the index of the first line equal to `line`, or -1 when none is. The tests compare these
// indexes to check order, for example Started before Trace before Finished.
int DlgLineIndex(const std::vector<std::string>& lines, const std::string& line)
{
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i] == line)
            return static_cast<int>(i);
    return -1;
}

std::string DlgEditorText(CScriptDlg& dlg)
{
    std::string s;
    dlg.m_editor.GetText(s);
    return s;
}

// Pending messages are run after the text is set, so whatever the change posts is handled before
// the caller checks the editor or compiles.
void DlgSetEditorText(CScriptDlg& dlg, const char* text)
{
    dlg.m_editor.SetText(text);
    gf::testing::RunUntilIdle();
}

// A one-byte string holding 0x07. Coloured console lines begin with it, followed by two two-digit
// palette indexes. The compile-error check pairs "00,04" with white on red and confirms that
// PaletteColor(0) is white.
const std::string kDlgMark(1, '\x07');

class ScriptDlg : public ::testing::Test
{
protected:
    // Resources are installed before any dialog loads its template. Input and beeps are reset so
    // one test's held keys or recorded beeps cannot leak into the next.
    void SetUp() override
    {
        gf::res::InstallResources();
        gf::testing::ResetInput();
        gf::testing::ClearBeeps();
        m_host.Create();
        // Every message box is recorded as UTF-8 and answered at once so none blocks. Yes/No boxes
        // get m_answer and all others get IDOK.
        m_oldHook = SetMessageBoxHook([this](const CString& text, UINT type) {
            m_boxes.push_back(text.ToUtf8());
            return (type & MB_TYPEMASK) == MB_YESNO ? m_answer : IDOK;
        });
    }
    // The previous hook is put back before the queue is drained, so a box raised by late messages
    // goes to that hook and not to this fixture's dead capture.
    void TearDown() override
    {
        SetMessageBoxHook(m_oldHook);
        gf::testing::RunUntilIdle();
        gf::testing::ResetInput();
    }
    // Points the dialog at the fixture's engine, so a test can check m_host after Compile or Run.
    // Returns DoModal's result.
    INT_PTR Show(DrivenScriptDlg& dlg, std::function<void(DrivenScriptDlg&)> during)
    {
        dlg.m_pEngine = &m_host;
        dlg.during = std::move(during);
        return dlg.DoModal();
    }

    CAngelScriptEngine m_host;
    MessageBoxHook m_oldHook;
    std::vector<std::string> m_boxes;
    // IDNO unless a test changes it; the Close test sets IDYES for its first box.
    int m_answer = IDNO;
};
} // namespace

TEST_F(ScriptDlg, IsBuiltFromItsTemplateAndLaysItselfOutForAnyClientSize)
{
    DrivenScriptDlg dlg;
    // All six rows are enabled so their edits count as tab stops: GetNextDlgTabItem skips disabled
    // controls, and the tab-order check below expects every row's name, value and Enable box.
    for (int& enabled : dlg.m_bVarEnabled)
        enabled = 1;
    bool ran = false;
    Show(dlg, [&](DrivenScriptDlg& d) {
        ran = true;
        EXPECT_EQ(DlgText(d.m_hWnd), u"Furnace Script");
        EXPECT_EQ(DlgText(d.GetItem(IDOK)), u"Close");
        EXPECT_FALSE(::IsWindowVisible(d.GetItem(IDCANCEL))) << "Cancel is there but hidden";
        EXPECT_EQ(DlgText(d.GetItem(IDC_SCRIPT_VARIABLES_HEAD)), u"Variable Sliders (0...100)");
        EXPECT_EQ(DlgText(d.m_console.m_hWnd), u"Output");
        EXPECT_EQ(::GetDlgCtrlID(d.m_console.m_hWnd), 10001);
        EXPECT_TRUE(::IsWindowVisible(d.m_console.m_hWnd));
        {
            // Pending paints run first, so the captured pixels are the console's own drawing.
            gf::testing::RunUntilIdle();
            const gf::Pixels console = gf::testing::WindowPixels(d.m_console.m_hWnd);
            ASSERT_GT(console.width, 10);
            EXPECT_EQ(console.At(console.width / 2, console.height / 2), d.m_console.GetBackground())
                << "the console paints itself";
        }
        ASSERT_TRUE(d.IsEditorCreated());
        EXPECT_EQ(::GetDlgCtrlID(d.m_editor.m_hWnd), 10000);
        EXPECT_FALSE(::IsWindowVisible(d.GetItem(IDC_SCRIPT_PREVIEW_FRAME)))
            << "the preview covers its placeholder";
        EXPECT_EQ(d.m_preview.m_bInteractive, 0);
        // Three time-out choices with the first picked; the time-out test maps index 0, 1 and 2 to
        // 5, 10 and 60 seconds.
        ASSERT_EQ(d.m_wndTimeout.GetCount(), 3);
        EXPECT_EQ(d.m_wndTimeout.GetCurSel(), 0);
        EXPECT_EQ(d.m_bBottomRow, 0);

        // The anchored controls keep their distance from the right edge and their top.
        std::vector<int> anchored = {IDC_SCRIPT_LOOP_PROTECTION, IDC_SCRIPT_TIMEOUT};
        // Adds label, name, value and Enable for rows 1 to 6 as base+i, which relies on each
        // kind's six IDs being consecutive. With the two controls above, 26 controls are anchored.
        for (int i = 0; i < 6; i++)
            for (int base :
                 {IDC_SCRIPT_VAR1_LABEL, IDC_SCRIPT_VAR1_NAME, IDC_SCRIPT_VAR1_VALUE, IDC_SCRIPT_VAR1_ENABLE})
                anchored.push_back(base + i);
        RECT client{};
        ::GetClientRect(d.m_hWnd, &client);
        // The distances and tops at the template's size are the reference that every later size
        // must keep.
        std::vector<int> distance, top;
        for (int id : anchored)
        {
            const RECT r = DlgChildRect(d.m_hWnd, d.GetItem(id));
            distance.push_back(static_cast<int>(client.right - r.left));
            top.push_back(static_cast<int>(r.top));
        }

        // These are window sizes passed to SetWindowPos; the expectations use the client size read
        // back after each resize.
        for (const SIZE size : {SIZE{1000, 720}, SIZE{500, 600}})
        {
            SCOPED_TRACE(size.cx);
            ::SetWindowPos(d.m_hWnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
            ::GetClientRect(d.m_hWnd, &client);
            // The layout is checked against a width of at least 530. With the 500-wide window the
            // client is narrower, so w is 530 and the preview's left is 530-328=202, off the real
            // right edge.
            const int w = std::max(static_cast<int>(client.right), 530);
            const int h = static_cast<int>(client.bottom);
            // For a client height of 700: the console spans 568..688, the editor 60..558 with a
            // gap of 10 between them, and Close sits at 663..688. Below a height of 680, Close
            // moves to the top at 35..60.
            const struct
            {
                HWND wnd;
                RECT want;
            } placed[] = {
                {d.m_console.m_hWnd, {12, h - 132, 12 + w - 350, h - 12}},
                {d.m_editor.m_hWnd, {12, 60, 12 + w - 350, 60 + h - 202}},
                {d.m_preview.m_hWnd, {w - 328, 60, w - 17, 371}},
                {d.GetItem(IDOK), {w - 323, h < 680 ? 35 : h - 37, w - 22, (h < 680 ? 35 : h - 37) + 25}},
                {d.GetItem(IDC_SCRIPT_VARIABLES_HEAD), {w - 328, 381, w - 17, 396}},
            };
            for (const auto& p : placed)
            {
                const RECT r = DlgChildRect(d.m_hWnd, p.wnd);
                EXPECT_EQ(r.left, p.want.left) << ::GetDlgCtrlID(p.wnd);
                EXPECT_EQ(r.top, p.want.top) << ::GetDlgCtrlID(p.wnd);
                EXPECT_EQ(r.right, p.want.right) << ::GetDlgCtrlID(p.wnd);
                EXPECT_EQ(r.bottom, p.want.bottom) << ::GetDlgCtrlID(p.wnd);
            }
            // Distance is measured from w, not from the client's right edge, so below 530 the
            // anchored controls keep their place relative to the clamped width.
            for (size_t i = 0; i < anchored.size(); i++)
            {
                const RECT r = DlgChildRect(d.m_hWnd, d.GetItem(anchored[i]));
                EXPECT_EQ(w - r.left, distance[i]) << anchored[i];
                EXPECT_EQ(r.top, top[i]) << anchored[i];
            }
            // The variable rows lie below the "Variable Sliders" caption bar: none covers it.
            const RECT head = DlgChildRect(d.m_hWnd, d.GetItem(IDC_SCRIPT_VARIABLES_HEAD));
            // The caption's bottom is the floor: no anchored control may start above it.
            for (int id : anchored)
                EXPECT_GE(DlgChildRect(d.m_hWnd, d.GetItem(id)).top, head.bottom) << id;
        }

        // Tab goes through the template's tab stops in the template's order.
        const std::vector<int> templateOrder = {IDC_SCRIPT_LOAD,
                                                IDC_SCRIPT_SAVE,
                                                IDC_SCRIPT_COMPILE,
                                                IDC_SCRIPT_RUN,
                                                IDC_SCRIPT_SEARCH,
                                                IDC_SCRIPT_VAR1_NAME,
                                                IDC_SCRIPT_VAR1_VALUE,
                                                IDC_SCRIPT_VAR1_ENABLE,
                                                IDC_SCRIPT_VAR2_NAME,
                                                IDC_SCRIPT_VAR2_VALUE,
                                                IDC_SCRIPT_VAR2_ENABLE,
                                                IDC_SCRIPT_VAR3_NAME,
                                                IDC_SCRIPT_VAR3_VALUE,
                                                IDC_SCRIPT_VAR3_ENABLE,
                                                IDC_SCRIPT_VAR4_NAME,
                                                IDC_SCRIPT_VAR4_VALUE,
                                                IDC_SCRIPT_VAR4_ENABLE,
                                                IDC_SCRIPT_VAR5_NAME,
                                                IDC_SCRIPT_VAR5_VALUE,
                                                IDC_SCRIPT_VAR5_ENABLE,
                                                IDC_SCRIPT_VAR6_NAME,
                                                IDC_SCRIPT_VAR6_VALUE,
                                                IDC_SCRIPT_VAR6_ENABLE,
                                                IDC_SCRIPT_TIMEOUT,
                                                IDOK};
        // Starts at the first tab stop and keeps only IDs in the template list, so the editor,
        // console and other unlisted stops are ignored. It stops on wrapping back to the first
        // stop, or after 100 steps if the cycle never returns there.
        std::vector<int> visited;
        HWND first = ::GetNextDlgTabItem(d.m_hWnd, nullptr, FALSE);
        HWND item = first;
        for (int guard = 0; item && guard < 100; guard++)
        {
            const int id = ::GetDlgCtrlID(item);
            if (std::find(templateOrder.begin(), templateOrder.end(), id) != templateOrder.end())
                visited.push_back(id);
            item = ::GetNextDlgTabItem(d.m_hWnd, item, FALSE);
            if (item == first)
                break;
        }
        // Exact equality means each listed control was reached exactly once, in this order.
        EXPECT_EQ(visited, templateOrder);
    });
    // Fails if the dialog never ran `during`, since then every expectation inside would pass
    // without being checked.
    EXPECT_TRUE(ran);
}

TEST_F(ScriptDlg, ValuesAreCutToTwoDecimalsAndTheEnableBoxesEnableTheirEdits)
{
    DrivenScriptDlg dlg;
    // Values are cut, not rounded: 33.337 shows as 33.33 and 99.999 as 99.99, where rounding would
    // give 100.00.
    dlg.m_dVarValue[0] = 33.337;
    dlg.m_dVarValue[1] = 99.999;
    dlg.m_bVarEnabled[0] = 1;
    dlg.m_strVarName[0] = u"Radius";
    Show(dlg,
         [&](DrivenScriptDlg& d)
         {
             EXPECT_EQ(DlgText(d.GetItem(IDC_SCRIPT_VAR1_VALUE)), u"33.33");
             EXPECT_EQ(DlgText(d.GetItem(IDC_SCRIPT_VAR2_VALUE)), u"99.99");
             EXPECT_EQ(DlgText(d.GetItem(IDC_SCRIPT_VAR1_NAME)), u"Radius");
             EXPECT_TRUE(::IsWindowEnabled(d.GetItem(IDC_SCRIPT_VAR1_NAME)));
             EXPECT_TRUE(::IsWindowEnabled(d.GetItem(IDC_SCRIPT_VAR1_VALUE)));
             EXPECT_FALSE(::IsWindowEnabled(d.GetItem(IDC_SCRIPT_VAR2_NAME)));
             EXPECT_FALSE(::IsWindowEnabled(d.GetItem(IDC_SCRIPT_VAR2_VALUE)));

             // A click: the box flips itself when its notice comes back reflected.
             ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SCRIPT_VAR2_ENABLE, BN_CLICKED),
                           reinterpret_cast<LPARAM>(d.GetItem(IDC_SCRIPT_VAR2_ENABLE)));
             // The reflected BN_CLICKED enables row 2's name and value and stores 1 in its flag.
             EXPECT_TRUE(::IsWindowEnabled(d.GetItem(IDC_SCRIPT_VAR2_NAME)));
             EXPECT_TRUE(::IsWindowEnabled(d.GetItem(IDC_SCRIPT_VAR2_VALUE)));
             EXPECT_EQ(d.m_bVarEnabled[1], 1);
         });
}

TEST_F(ScriptDlg, CompileReportsInTheConsoleAppliesVariableTagsAndMarksErrors)
{
    DrivenScriptDlg dlg;
    dlg.m_strVarName[2] = u"Keep";
    dlg.m_dVarValue[0] = 7;
    dlg.m_bVarEnabled[0] = 1;
    Show(dlg, [&](DrivenScriptDlg& d) {
        // The tags set row 3's value to 42 and row 5's name; in the zero-based arrays these are
        // indexes 2 and 4.
        DlgSetEditorText(d, "// ##VAR3: 42\r\n// ##VAR5_NAME: Amount\r\nvoid main()\r\n{\r\n}\r\n");
        // The text must count as modified, so the compile's clearing of that state can be seen.
        ASSERT_TRUE(d.m_editor.IsModified());
        // A value typed into the dialog survives the compile.
        ::SetWindowText(d.GetItem(IDC_SCRIPT_VAR1_VALUE), u"12.5");
        d.OnCompile();
        EXPECT_TRUE(m_host.IsBuilt());
        EXPECT_FALSE(d.m_editor.IsModified());
        const auto lines = DlgConsoleLines(d);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], kDlgMark + "02,00Compiling...");
        EXPECT_EQ(d.m_bVarEnabled[2], 1);
        EXPECT_EQ(d.m_dVarValue[2], 42);
        // A value tag sets the value and enables the row but leaves the name set before Show.
        EXPECT_EQ(d.m_strVarName[2], CString(u"Keep")) << "a value tag keeps the name";
        EXPECT_EQ(DlgText(d.GetItem(IDC_SCRIPT_VAR3_VALUE)), u"42");
        EXPECT_TRUE(::IsWindowEnabled(d.GetItem(IDC_SCRIPT_VAR3_VALUE)));
        EXPECT_EQ(d.m_bVarEnabled[4], 1);
        EXPECT_EQ(DlgText(d.GetItem(IDC_SCRIPT_VAR5_NAME)), u"Amount");
        EXPECT_EQ(d.m_dVarValue[0], 12.5);

        // The error is on the fourth line. The caret is put at 0 first, so its move to the error
        // can be seen.
        DlgSetEditorText(d, "void main()\r\n{\r\n   int a = 1;\r\n   a = ;\r\n}\r\n");
        d.m_editor.GotoPosition(0);
        d.OnCompile();
        EXPECT_FALSE(m_host.IsBuilt());
        const auto errors = DlgConsoleLines(d);
        bool errorLine = false;
        // rfind with position 0 is a starts-with test.
        for (const std::string& line : errors)
            if (line.rfind(kDlgMark + "00,04>line 4 :", 0) == 0)
                errorLine = true;
        EXPECT_TRUE(errorLine) << "white on red, line 4";
        for (const std::string& line : errors)
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "no line end drawn as a glyph: " << line;
        EXPECT_EQ(TOutputWnd::PaletteColor(0), RGB(255, 255, 255));
        EXPECT_NE(d.m_editor.SendEditor(SCI_MARKERGET, 3) & (1 << 1), 0) << "arrow at line 4";
        EXPECT_EQ(d.m_editor.GetCurrentLine(), 4) << "the caret goes to the error";
    });
}

TEST_F(ScriptDlg, RunReportsTraceLinesAndTheTimeAndShowsTheOutput)
{
    // The manual clock is installed for this scope and never advanced, so the run's elapsed time
    // is expected to show as "( <1ms )".
    gf::ManualClock clock;
    gf::ScopedClock scoped(clock);
    DrivenScriptDlg dlg;
    // The run gets an 8x6 input image.
    dlg.m_imgInput1.Create(8, 6);
    Show(dlg, [&](DrivenScriptDlg& d) {
        EXPECT_FALSE(d.m_preview.GetShown().IsValid()) << "empty until the first run";
        DlgSetEditorText(d, "void main()\r\n{\r\n   traceint(5);\r\n}\r\n");
        d.OnRun();
        const auto lines = DlgConsoleLines(d);
        // A missing "Script Started" fails the assertion. A missing trace or finish line gives -1,
        // which fails the ordering checks that follow.
        const int started = DlgLineIndex(lines, "Script Started");
        const int trace = DlgLineIndex(lines, kDlgMark + "02,00Trace: 5");
        const int finished = DlgLineIndex(lines, "Script Finished ( <1ms )");
        ASSERT_GE(started, 0);
        EXPECT_GT(trace, started);
        EXPECT_GT(finished, trace);
        // After a run the engine holds no output pointer, so nothing outlives the dialog's
        // preview.
        EXPECT_EQ(m_host.m_pOutput, nullptr) << "the host keeps no pointer into the dialog";
        gf::testing::RunUntilIdle();
        const gf::Pixels console = gf::testing::WindowPixels(d.m_console.m_hWnd);
        ASSERT_GT(console.width, 10);
        EXPECT_EQ(console.At(console.width - 3, console.height - 3), d.m_console.GetBackground())
            << "the console shows after a run";
    });
}

TEST_F(ScriptDlg, RunWithoutASuccessfulCompileStopsWithAWarning)
{
    DrivenScriptDlg dlg;
    Show(dlg, [&](DrivenScriptDlg& d) {
        // This source does not compile. The run ends on the last console line in colours 04,00 and
        // logs no "Script Started", with one exclamation beep.
        DlgSetEditorText(d, "void main() { nonsense }");
        d.OnRun();
        const auto lines = DlgConsoleLines(d);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), kDlgMark + "04,00 Last Compile was unsuccessful. Aborted");
        EXPECT_EQ(DlgLineIndex(lines, "Script Started"), -1);
        EXPECT_EQ(gf::testing::Beeps(),
                  std::vector<gf::sound::BeepRecord>{gf::sound::Message(MB_ICONEXCLAMATION)});
    });
}

TEST_F(ScriptDlg, TheTimeoutChoiceSetsTheHostsTimeout)
{
    DrivenScriptDlg dlg;
    // Opening the dialog selects index 0 (5 seconds), yet the host keeps 60. Each pick below
    // differs from the one before, so every change is seen.
    m_host.m_nTimeOut = 60;
    Show(dlg, [&](DrivenScriptDlg& d) {
        EXPECT_EQ(m_host.m_nTimeOut, 60) << "only a pick changes it";
        for (const auto& [index, seconds] : {std::pair{1, 10}, std::pair{0, 5}, std::pair{2, 60}})
        {
            d.m_wndTimeout.SetCurSel(index);
            ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SCRIPT_TIMEOUT, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(d.m_wndTimeout.m_hWnd));
            EXPECT_EQ(m_host.m_nTimeOut, seconds);
        }
    });
}

TEST_F(ScriptDlg, ScriptFilesSaveAndLoadBackAndFailuresAreReported)
{
    TempDir dir;
    DrivenScriptDlg dlg;
    Show(dlg, [&](DrivenScriptDlg& d) {
        const std::string text = "// ##NAME: Saved\r\nvoid main()\r\n{\r\n}\r\n";
        DlgSetEditorText(d, text.c_str());
        // The file is one byte longer than the text: a zero byte follows it, as the file-dialog
        // test shows.
        ASSERT_TRUE(d.SaveScript(dir / "a.gfscript"));
        EXPECT_EQ(std::filesystem::file_size(dir.Utf8("a.gfscript")), text.size() + 1);
        // Taken right after the save. Its equality with the modified state after the load shows
        // the save did not clear the modified state.
        const BOOL before = d.m_editor.IsModified();
        DlgSetEditorText(d, "other");
        d.m_editor.ClearModified();
        ASSERT_TRUE(d.LoadScript(dir / "a.gfscript"));
        gf::testing::RunUntilIdle();
        EXPECT_EQ(DlgEditorText(d), text);
        EXPECT_TRUE(d.m_editor.IsModified()) << "a load is a change";
        EXPECT_EQ(before, d.m_editor.IsModified());

        // An empty file loads successfully but leaves the text, moves the caret from 10 to 0, and
        // raises no box.
        std::ofstream(dir.Utf8("empty.gfscript")).close();
        d.m_editor.GotoPosition(10);
        EXPECT_TRUE(d.LoadScript(dir / "empty.gfscript"));
        EXPECT_EQ(DlgEditorText(d), text) << "an empty file keeps the text";
        EXPECT_EQ(d.m_editor.GetCurrentPosition(), 0);
        EXPECT_TRUE(m_boxes.empty());

        // One byte over kMaxBytes is refused. The text is kept and one box names the full path.
        const std::string huge = dir.Utf8("huge.gfscript");
        std::ofstream(huge).put('x');
        std::filesystem::resize_file(huge, CScriptFile::kMaxBytes + 1);
        EXPECT_FALSE(d.LoadScript(dir / "huge.gfscript"));
        EXPECT_EQ(DlgEditorText(d), text);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].find(huge), std::string::npos) << m_boxes[0];
    });
}

TEST_F(ScriptDlg, ASaveIntoAFolderThatCannotBeWrittenIsReportedAndWritesNothing)
{
    // A process running as root can write despite 0555, so the refusal this test needs would not
    // happen.
    if (::geteuid() == 0)
        GTEST_SKIP() << "run as root, which may write into a read-only folder: the refusal cannot happen";
    TempDir dir;
    const std::string folder = dir.Utf8("readonly");
    std::filesystem::create_directory(folder);
    ::chmod(folder.c_str(), 0555);
    const std::string target = folder + "/b.gfscript";
    DrivenScriptDlg dlg;
    // Both start at the failing value, so the checks fail if the dialog never ran `during`.
    BOOL saved = TRUE;
    bool empty = false;
    Show(dlg, [&](DrivenScriptDlg& d) {
        DlgSetEditorText(d, "// ##NAME: Saved\r\nvoid main()\r\n{\r\n}\r\n");
        saved = d.SaveScript(CString::FromUtf8(target));
        empty = std::filesystem::is_empty(folder);
    });
    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(saved);
    EXPECT_TRUE(empty) << "nothing written";
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].find(target), std::string::npos) << m_boxes[0];
}

TEST_F(ScriptDlg, CloseWithUncompiledChangesAsksAndCompilesUnlessToldNo)
{
    DrivenScriptDlg dlg;
    m_answer = IDYES;
    const INT_PTR result = Show(dlg, [&](DrivenScriptDlg& d) {
        DlgSetEditorText(d, "// ##NAME: Asked\r\nvoid main() {}\r\n");
        // Yes compiles the changed source and keeps the dialog open. The second OnOK, answered No,
        // closes it without compiling.
        d.OnOK();
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].rfind("Source Changed\nYou didn't compile latest source code changes.", 0), 0u);
        EXPECT_TRUE(::IsWindowVisible(d.m_hWnd)) << "Yes compiles and stays open";
        EXPECT_TRUE(m_host.IsBuilt());
        DlgSetEditorText(d, "// ##NAME: Dropped\r\n");
        m_answer = IDNO;
        d.OnOK();
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(m_boxes.size(), 2u);
    // The name comes from the last successful compile, "Asked", not from the uncompiled "Dropped"
    // text.
    EXPECT_EQ(dlg.m_strName, CString(u"Asked")) << "the tags of the last compile";
}

namespace
{
// Acts on the script dialog the script object opens, from inside its modal loop.
class DialogDriver : public CWnd
{
public:
    std::function<void(CScriptDlg&)> during;
    bool found = false;

protected:
    // WM_APP is posted before the object opens its dialog, so it is handled only once the dialog's
    // modal loop pumps messages.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_APP)
        {
            CScriptDlg* dlg = nullptr;
            ::EnumWindows(
                [](HWND h, LPARAM out) -> BOOL {
                    // Enumeration stops at the first top-level window whose permanent CWnd is a
                    // CScriptDlg. If that window is hidden, dlg stays null.
                    auto* found = dynamic_cast<CScriptDlg*>(CWnd::FromHandlePermanent(h));
                    if (found && ::IsWindowVisible(h))
                        *reinterpret_cast<CScriptDlg**>(out) = found;
                    return found == nullptr;
                },
                reinterpret_cast<LPARAM>(&dlg));
            found = dlg != nullptr;
            if (dlg && during)
                during(*dlg);
            // A dialog still open after `during` is a failure. It is then cancelled so the
            // object's modal call returns and the test cannot hang.
            if (dlg && dlg->m_hWnd && ::IsWindowVisible(dlg->m_hWnd))
            {
                ADD_FAILURE() << "the dialog is still open";
                dlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            }
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Installs the script editor for the scope. The destructor clears it even when an assertion ends
// the test early.
class InstalledEditor
{
public:
    InstalledEditor() { InstallScriptEditor(); }
    ~InstalledEditor() { SetScriptEditor(nullptr); }
};
} // namespace

TEST_F(ScriptDlg, TheObjectOpensTheDialogAndTakesBackOnlyWhatCloseHandsBack)
{
    InstalledEditor installed;
    DialogDriver driver;
    ASSERT_TRUE(driver.CreateEx(0, nullptr, u"", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    auto node = MakeObjectAs<CGraphScript>(NODE_SCRIPT);
    ASSERT_NE(node, nullptr);
    node->Host().m_strSource = CString(u"void main() {}");
    // The dirty flag is cleared first, so the later 0 and 1 come from the dialog alone.
    node->ClearDirty();
    const CString name = node->m_strName;

    // Esc after a compile: the host keeps the compiled script, the object nothing else.
    driver.during = [&](CScriptDlg& d) {
        EXPECT_EQ(DlgEditorText(d), "void main() {}") << "the host's source fills the editor";
        EXPECT_FALSE(d.m_editor.IsModified());
        DlgSetEditorText(d, "// ##NAME: Escaped\r\n// ##VAR2_NAME: Width\r\nvoid main() {}\r\n");
        d.OnCompile();
        ::SetWindowText(d.GetItem(IDC_SCRIPT_VAR1_NAME), u"Typed");
        ::SendMessage(d.GetItem(IDC_SCRIPT_VAR1_ENABLE), BM_SETCHECK, BST_CHECKED, 0);
        // Esc: the dialog keys turn it into IDCANCEL.
        ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    };
    // Posted before the double-click opens the dialog, so it waits in the queue until the modal
    // loop picks it up.
    driver.PostMessage(WM_APP);
    EXPECT_EQ(node->OnDoubleClick(CPoint(0, 0)), 1);
    EXPECT_TRUE(driver.found);
    // The source comes back from the compile even though the dialog ended by cancel. Its name and
    // variable tags, the typed name and the checked box do not.
    EXPECT_EQ(node->Host().m_strSource, CString(u"// ##NAME: Escaped\r\n// ##VAR2_NAME: Width\r\nvoid main() {}\r\n"));
    EXPECT_EQ(node->m_strName, name);
    EXPECT_FALSE(node->m_Params.IsEnabled(0));
    EXPECT_FALSE(node->m_Params.IsEnabled(1));
    EXPECT_NE(node->GetParamLabel(1), CString(u"Width"));
    EXPECT_EQ(node->m_bDirty, 0);
    EXPECT_EQ(node->IsEditorOpen(), 0);

    // Close hands back the tags, names, values and enabled boxes.
    driver.found = false;
    driver.during = [&](CScriptDlg& d) {
        // The editor again holds the host's source, now the escaped text, so this compile applies
        // its NAME and VAR2_NAME tags.
        d.OnCompile();
        ::SetWindowText(d.GetItem(IDC_SCRIPT_VAR1_NAME), u"Typed");
        ::SetWindowText(d.GetItem(IDC_SCRIPT_VAR1_VALUE), u"33.337");
        ::SendMessage(d.GetItem(IDC_SCRIPT_VAR1_ENABLE), BM_SETCHECK, BST_CHECKED, 0);
        ::SendMessage(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(d.GetItem(IDOK)));
    };
    driver.PostMessage(WM_APP);
    // Button 6 also opens the dialog and returns 1.
    EXPECT_EQ(node->OnButton(6, 0), 1);
    EXPECT_TRUE(driver.found);
    EXPECT_EQ(node->m_strName, CString(u"Escaped"));
    EXPECT_TRUE(node->m_Params.IsEnabled(0));
    EXPECT_TRUE(node->m_Params.IsEnabled(1));
    EXPECT_EQ(node->GetParamLabel(0), CString(u"Typed"));
    EXPECT_EQ(node->GetParamLabel(1), CString(u"Width"));
    // The full 33.337 comes back, even though the edit shows values cut to two decimals.
    EXPECT_NEAR(node->GetParamValue(0), 33.337, 1e-9);
    EXPECT_EQ(node->m_bDirty, 1);
    driver.DestroyWindow();
}

TEST(ScriptDlgFiles, TheExampleScriptsCompileRunAndCarryValidTags)
{
    const CString folder = gf::PathJoin(gf::GetProgramFolder(), CString(u"Scripts"));
    CStringArray files;
    CUserData::ListFiles(folder, CString(u"gfscript"), files, TRUE);
    // At least three example scripts must be shipped in the program folder's Scripts.
    ASSERT_GE(files.GetSize(), 3);
    for (const CString& path : files)
    {
        SCOPED_TRACE(path.ToUtf8());
        std::string text;
        ASSERT_EQ(CScriptFile::Read(path, text), CScriptFile::kRead);
        CAngelScriptEngine host;
        host.Create();
        ASSERT_GE(host.Compile(CString::FromUtf8(text)), 0);
        CString name, description;
        // Starts at -1, so a script without an inputs tag fails the 1-or-2 check.
        int inputs = -1;
        COLORREF back = 0, fore = 0;
        CScriptFile::ApplyObjectTags(host.m_strSource, name, description, inputs, back, fore);
        EXPECT_FALSE(name.IsEmpty());
        EXPECT_FALSE(description.IsEmpty());
        ASSERT_TRUE(inputs == 1 || inputs == 2);

        CQuickBitmap input1, input2, output;
        input1.Create(6, 4);
        input2.Create(6, 4);
        output.Create(6, 4);
        host.m_pInput1 = &input1;
        // A second input is given only to scripts that declare two.
        host.m_pInput2 = inputs == 2 ? &input2 : nullptr;
        host.m_pOutput = &output;
        EXPECT_EQ(host.Run(), 0);
        EXPECT_EQ(output.GetWidth(), 6);
    }
}

namespace
{
CString DlgPath(const std::string& utf8)
{
    return CString::FromUtf8(utf8);
}
} // namespace

TEST(ScriptDlgFiles, TheScriptsFolderIsTheUsersFilledFromTheProgramFolder)
{
    TempDir dir;
    // The override is cleared right after ScriptsFolder, before any check, so a failure cannot
    // leave it set for later tests.
    CUserData::SetDocumentsFolderOverride(DlgPath(dir.Path()));
    const CString folder = CScriptDlg::ScriptsFolder();
    CUserData::SetDocumentsFolderOverride(CString());
    EXPECT_EQ(folder, DlgPath(dir.Path() + "/GlowFurnace/Scripts"));
    // The scripts folder is created under the documents folder, and the program folder's examples,
    // such as Invert.gfscript, are copied into it.
    EXPECT_TRUE(std::filesystem::exists(dir.Utf8("GlowFurnace/Scripts/Invert.gfscript")));
}

TEST_F(ScriptDlg, F3SearchesFromTheSearchBoxAndEnterNeverPressesClose)
{
    DrivenScriptDlg dlg;
    dlg.m_bVarEnabled[0] = 1;
    // Each entry ends by pressing a key, and the next entry checks what that key did.
    dlg.steps = {
        [&](DrivenScriptDlg& d)
        {
            d.m_editor.SetText("abc def abc def");
            ::SetWindowText(d.GetItem(IDC_SCRIPT_SEARCH), u"def");
            // Text put into the search box becomes the editor's search text.
            EXPECT_EQ(d.m_editor.m_strSearchText, "def") << "the box's text is the search text";
            d.m_editor.GotoPosition(0);
            ::SetFocus(d.m_editor.m_hWnd);
            gf::testing::PressKey(VK_F3);
        },
        [&](DrivenScriptDlg& d)
        {
            // From position 0, the first "def" lies at 4..7.
            EXPECT_EQ(d.m_editor.GetSelectionStart(), 4);
            EXPECT_EQ(d.m_editor.GetSelectionEnd(), 7);
            gf::testing::PressKey(VK_F3);
        },
        [&](DrivenScriptDlg& d)
        {
            // F3 went on to the second "def" at 12; Shift+F3 is pressed next.
            EXPECT_EQ(d.m_editor.GetSelectionStart(), 12);
            gf::testing::KeyDown(VK_SHIFT);
            gf::testing::PressKey(VK_F3);
            gf::testing::KeyUp(VK_SHIFT);
        },
        [&](DrivenScriptDlg& d)
        {
            EXPECT_EQ(d.m_editor.GetSelectionStart(), 4) << "Shift+F3 goes back";
            // Selecting 0..3 gives "abc". Ctrl+F3 is expected to put it in the search box and find
            // the next "abc" at 8.
            d.m_editor.SendEditor(SCI_SETSEL, 0, 3);
            gf::testing::KeyDown(VK_CONTROL);
            gf::testing::PressKey(VK_F3);
            gf::testing::KeyUp(VK_CONTROL);
        },
        [&](DrivenScriptDlg& d)
        {
            EXPECT_EQ(DlgText(d.GetItem(IDC_SCRIPT_SEARCH)), u"abc") << "Ctrl+F3 searches for the selection";
            EXPECT_EQ(d.m_editor.GetSelectionStart(), 8);
            ::SetFocus(d.GetItem(IDC_SCRIPT_VAR1_VALUE));
            // Enter in a value edit must not press Close; the last entry checks the dialog is
            // still shown.
            gf::testing::PressKey(VK_RETURN);
        },
        [&](DrivenScriptDlg& d) { EXPECT_TRUE(::IsWindowVisible(d.m_hWnd)) << "Enter did not press Close"; },
    };
    // With no `during`, the steps drive the dialog. IDCANCEL comes from OnStepsDone, and the
    // emptied list shows that every step ran.
    EXPECT_EQ(Show(dlg, nullptr), IDCANCEL);
    EXPECT_TRUE(dlg.steps.empty());
}

namespace
{
// The test fills title and choose; the answering timer fills the seen fields and the count.
struct ScriptFileAnswer
{
    std::u16string title;  // the dialog to answer
    std::u16string choose; // the name typed into it
    std::u16string seenFolder;
    std::vector<std::u16string> seenTypes;
    int answered = 0;
};
// Kept global because the thread timer's callback receives no user data.
ScriptFileAnswer g_scriptFileAnswer;

// Runs inside the file dialog's modal loop: records it and answers.
void AnswerScriptFileDialog(HWND, UINT, UINT_PTR id, DWORD)
{
    // The timer fires every 10 ms inside the file dialog's modal loop. It returns until the active
    // window carries the expected title, then kills itself so each dialog is answered only once.
    HWND dlg = GetActiveWindow();
    if (gf::ui::detail::TextOf(dlg) != g_scriptFileAnswer.title)
        return; // not open yet
    KillTimer(nullptr, id);
    ++g_scriptFileAnswer.answered;
    g_scriptFileAnswer.seenFolder = gf::ui::detail::TextOf(GetDlgItem(dlg, GF_FILE_FOLDER));
    HWND types = GetDlgItem(dlg, GF_FILE_TYPE);
    const int count = static_cast<int>(SendMessage(types, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; i++)
    {
        char16_t text[128] = {};
        SendMessage(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        g_scriptFileAnswer.seenTypes.push_back(text);
    }
    // The name is typed and Enter is pressed in the name box, just as a user accepts the dialog.
    SetDlgItemText(dlg, GF_FILE_NAME, g_scriptFileAnswer.choose.c_str());
    SetFocus(GetDlgItem(dlg, GF_FILE_NAME));
    gf::testing::PressKey(VK_RETURN);
}
} // namespace

TEST_F(ScriptDlg, LoadAndSaveGoThroughTheFileDialogsInTheUsersScriptsFolder)
{
    TempDir docs;
    CUserData::SetDocumentsFolderOverride(DlgPath(docs.Path()));
    const std::string scripts = docs.Path() + "/GlowFurnace/Scripts";
    DrivenScriptDlg dlg;
    Show(dlg, [&](DrivenScriptDlg& d) {
        DlgSetEditorText(d, "// mine\r\n");
        // Aggregate assignment empties the seen fields and zeroes the count, so each dialog starts
        // from nothing.
        g_scriptFileAnswer = {u"Save Furnace Script", u"mine.gfscript"};
        // The timer is set before OnSave because OnSave blocks in the file dialog, and only the
        // timer can act inside its loop.
        SetTimer(nullptr, 0, 10, AnswerScriptFileDialog);
        d.OnSave();
        EXPECT_EQ(g_scriptFileAnswer.answered, 1);
        EXPECT_EQ(g_scriptFileAnswer.seenFolder, DlgPath(scripts).GetString());
        EXPECT_EQ(g_scriptFileAnswer.seenTypes, std::vector<std::u16string>{u"Furnace Script (*.gfscript)"});
        std::ifstream saved(scripts + "/mine.gfscript", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
        // The saved bytes are the editor's text followed by one zero byte.
        EXPECT_EQ(bytes, std::string("// mine\r\n") + std::string(1, '\0'));

        // Cleared first, so the modified state after the load shows the load set it.
        d.m_editor.ClearModified();
        g_scriptFileAnswer = {u"Open Furnace Script", u"Invert.gfscript"};
        SetTimer(nullptr, 0, 10, AnswerScriptFileDialog);
        d.OnLoad();
        gf::testing::RunUntilIdle();
        EXPECT_EQ(g_scriptFileAnswer.answered, 1);
        EXPECT_EQ(g_scriptFileAnswer.seenTypes,
                  (std::vector<std::u16string>{u"Furnace Script (*.gfscript)", u"Text File"}));
        // Invert.gfscript is found in the user's Scripts folder because the example was copied
        // there.
        EXPECT_EQ(DlgEditorText(d).rfind("// ##NAME: Invert", 0), 0u) << "the example copied into the user's folder";
        EXPECT_TRUE(d.m_editor.IsModified());
    });
    CUserData::SetDocumentsFolderOverride(CString());
}
