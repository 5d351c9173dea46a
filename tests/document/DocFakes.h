#pragma once
// Recording stand-ins for what the document reaches above it (views, frame,
// application), and a fixture with a private settings folder, a known user pass-key and the
// message boxes answered and recorded.

#include "document/GlowFurnaceDoc.h"
#include "document/dialogs/EmbeddedImageDlg.h"
#include "document/dialogs/VirtualDeviceDlg.h"
#include "DocumentWindowsScope.h"
#include "objects/virtual/GraphVirtualDevice.h"

#include "flow/GraphConstants.h"
#include "flow/GraphGroup.h"
#include "imaging/ISImageEx.h"
#include "flow/NodeRegistry.h"
#include "platform/files/Archive.h"
#include "platform/files/MemFile.h"
#include "platform/files/Profile.h"
#include "platform/files/ProtectedStore.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/View.h"
#include "platform/ui/AppMessages.h"
#include "platform/ui/Window.h"
#include "platform/ui/Wnd.h"

#include "tests/support/EnvVar.h"
#include "tests/support/FileContents.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

namespace doctest
{
inline std::string Utf8(const CString& s)
{
    return s.ToUtf8();
}

// A small picture file of the given format.
inline void WritePicture(const std::string& path, int fileType)
{
    CISImageEx image;
    ASSERT_EQ(image.Create(6, 4, 24), 0);
    image.FillColor(RGB(200, 30, 60));
    ASSERT_EQ(image.Save(CString::FromUtf8(path), fileType), 0);
}

// What an update rule set: -1 where it set nothing.
struct SeenCmdUI : CCmdUI
{
    int enabled = -1, checked = -1;
    void Enable(BOOL on) override
    {
        enabled = on ? 1 : 0;
        m_bEnableChanged = TRUE;
    }
    void SetCheck(int check) override { checked = check; }
};

// The long-process window, shown, as far as the document's rules see it.
struct ShownBusyWindow : ILongProcessDlg
{
    BOOL Show(CWnd*) override { return TRUE; }
    void DestroyWindow() override {}
};

struct FakeWorkspace : CView, IWorkspaceView
{
    std::vector<std::string> calls;
    void ScrollTo(int x, int y) override { calls.push_back("ScrollTo " + std::to_string(x) + "," + std::to_string(y)); }
    void ScrollToObject(int id, int flash) override
    {
        calls.push_back("ScrollToObject " + std::to_string(id) + "," + std::to_string(flash));
    }
    void EndCropEditing(BOOL cancel) override { calls.push_back(cancel ? "EndCrop cancel" : "EndCrop apply"); }
    void EndMaskEditing(BOOL cancel) override { calls.push_back(cancel ? "EndMask cancel" : "EndMask apply"); }
    void StartRefreshTimer(UINT delayMs = kRefreshTimerMs) override
    {
        calls.push_back(delayMs == kRefreshTimerMs ? std::string("StartRefreshTimer")
                                                   : "StartRefreshTimer " + std::to_string(delayMs));
    }
    CPoint GetPastePoint() const override { return pastePoint; }
    CPoint GetInsertPoint() const override { return insertPoint; }
    void OnUpdate(CView*, LPARAM, CObject*) override
    {
        ++updates;
        if (order)
            order->push_back("redraw");
    }
    int updates = 0;
    CPoint pastePoint{0, 0}, insertPoint{0, 0};
    std::vector<std::string>* order = nullptr; // when set, redraws are logged there too
};

struct FakePreview : CView, IPreviewView
{
    std::vector<std::string> calls;
    void SetLargePreview(int flag) override { calls.push_back("SetLargePreview " + std::to_string(flag)); }
    void CloseBrowser() override { calls.push_back("CloseBrowser"); }
    void ZoomFit() override { calls.push_back("ZoomFit"); }
    void RedrawNow() override { calls.push_back("RedrawNow"); }
    void TakeFocus() override { calls.push_back("TakeFocus"); }
    void SetProgress(int percent) override { calls.push_back("SetProgress " + std::to_string(percent)); }
    void HideProgress() override { calls.push_back("HideProgress"); }
    void OnUpdate(CView*, LPARAM, CObject*) override { ++updates; }
    int updates = 0;
};

struct FakeFrame : IDocFrame
{
    std::vector<std::string> calls;
    CString status;
    void SetDocument(CGlowFurnaceDoc* d) override { calls.push_back(d ? "SetDocument doc" : "SetDocument null"); }
    void SetStatusText(int pane, const CString& text) override
    {
        calls.push_back("Status " + std::to_string(pane) + " " + Utf8(text));
        status = text;
    }
    void ShowObjectParameters(CGraphNode* node, int flag) override
    {
        calls.push_back("ShowObjectParameters " + (node ? std::to_string(node->m_nID) : std::string("none")) + "," +
                        std::to_string(flag));
        // As the Adjustment pane: it keeps the id only, and reads the object while it is handed over.
        shownObject = node ? node->m_nID : 0;
        shownGroup = 0;
        shownName = node ? node->m_strName : CString();
    }
    void ShowGroupParameters(CGraphGroup* group) override
    {
        calls.push_back("ShowGroupParameters");
        shownObject = 0;
        shownGroup = group ? group->m_nID : 0;
    }
    int shownObject = 0, shownGroup = 0; // what the Adjustment pane shows (0: nothing)
    CString shownName;
    void RefreshObjectHistogram(int id) override { calls.push_back("Histogram " + std::to_string(id)); }
    void ShowObjectHelp(const CString& description, const CString& name, const CString& helpList) override
    {
        calls.push_back("Help " + Utf8(name));
        shownHelp = {Utf8(description), Utf8(name), Utf8(helpList)};
    }
    std::vector<std::string> shownHelp; // the Quick Help pane's last object help: description, name, list
    void RefreshMainImagePreview() override { calls.push_back("RefreshMainImagePreview"); }
    void SelectMainImageName(const CString& path) override { calls.push_back("SelectMainImageName " + Utf8(path)); }
    void SetQuickAccessTitle(const CString& text) override { calls.push_back("QuickAccessTitle " + Utf8(text)); }
    CWnd* GetNotifyWindow() override { return notifyWindow; }
    void SelectTab(int index) override
    {
        calls.push_back("SelectTab " + std::to_string(index));
        if (order)
            order->push_back(calls.back());
    }
    std::vector<std::string>* order = nullptr; // when set, tab changes are logged there too
    void SetTabValue(int tab, int value) override
    {
        calls.push_back("SetTabValue " + std::to_string(tab) + "," + std::to_string(value));
    }
    void SetPanelSearchText(const CString& text, int flag) override
    {
        calls.push_back("Search " + Utf8(text) + "," + std::to_string(flag));
    }
    void ShowHelp(const CString& topic, const CString& title, const CString& text, int objectHelp) override
    {
        calls.push_back("ShowHelp " + Utf8(topic) + "|" + Utf8(title) + "|" + Utf8(text) + "|" +
                        std::to_string(objectHelp));
    }
    CWnd* notifyWindow = nullptr;
};

// The main frame's window for the flow's notifications: hands them to the
// document as the frame does, and records them.
class NotifyForwarder : public CWnd
{
public:
    explicit NotifyForwarder(CGlowFurnaceDoc& doc) : m_doc(doc)
    {
        static const bool registered = [] {
            WNDCLASS wc{};
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = u"GfDocTestNotify";
            return RegisterClass(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        m_hWnd = CreateWindowEx(0, u"GfDocTestNotify", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtr(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~NotifyForwarder() override { ::DestroyWindow(m_hWnd); }

    std::vector<std::string> notes;

private:
    static LRESULT Proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        auto* self = reinterpret_cast<NotifyForwarder*>(GetWindowLongPtr(h, GWLP_USERDATA));
        if (self && m == WM_PROCESS_PROGRESS)
        {
            self->notes.push_back("progress " + std::to_string(static_cast<int>(w)));
            self->m_doc.OnProcessProgress(static_cast<int>(w), static_cast<int>(l));
            return 0;
        }
        if (self && m == WM_COMMAND && LOWORD(w) == PROCESSFINISHED)
        {
            self->notes.push_back("finished");
            self->m_doc.OnProcessFinished();
            return 0;
        }
        if (self && m == WM_COMMAND && LOWORD(w) == PROCESSABORTED)
        {
            self->notes.push_back("aborted");
            self->m_doc.OnProcessAborted();
            return 0;
        }
        return ::DefWindowProc(h, m, w, l);
    }
    CGlowFurnaceDoc& m_doc;
};

struct FakeShell : IDocShell
{
    int answer = IDCANCEL;
    BOOL tickDontRemind = FALSE;
    std::vector<std::string> asked; // names shown in the save-changes dialog
    // Save dialog: the path chosen (empty: cancelled) and what it was shown.
    CString chosen;
    CString shownTitle, shownFilter, shownDefExt, shownName, shownFolder;
    int prompts = 0;

    int AskSaveChanges(const CString& name, BOOL& dontRemind) override
    {
        asked.push_back(Utf8(name));
        dontRemind = tickDontRemind;
        return answer;
    }
    BOOL PromptSaveFileName(const CString& title, const CString& filter, const CString& defExt,
                            const CString& initialName, const CString& initialFolder, CString& path) override
    {
        ++prompts;
        shownTitle = title;
        shownFilter = filter;
        shownDefExt = defExt;
        shownName = initialName;
        shownFolder = initialFolder;
        if (chosen.IsEmpty())
            return FALSE;
        path = chosen;
        return TRUE;
    }
    // The export's save dialog: the path chosen (empty: cancelled), the filter the user picks
    // (0: the one offered) and what it was shown.
    int exportPicks = 0;
    int exportOffered = 0;
    BOOL PromptExportFileName(const CString& title, const CString& filter, const CString& defExt,
                              const CString& initialName, const CString& initialFolder, int& filterIndex,
                              CString& path) override
    {
        exportOffered = filterIndex;
        if (exportPicks)
            filterIndex = exportPicks;
        return PromptSaveFileName(title, filter, defExt, initialName, initialFolder, path);
    }
    // The embedded-flow question: the answer, the box state the user leaves, and what was shown.
    int flowAnswer = IDCANCEL;
    BOOL flowTick = TRUE;
    std::vector<std::string> flowAsked; // "<name> <box state shown>"
    int AskEmbeddedFlow(const CString& name, BOOL& saveChanges) override
    {
        flowAsked.push_back(Utf8(name) + " " + std::to_string(saveChanges));
        if (flowAnswer == IDOK)
            saveChanges = flowTick;
        return flowAnswer;
    }
    // Settings, the manual and the external-images check: what was shown, and the
    // replacements the user makes (a non-empty list answers IDOK).
    int settingsShown = 0, manualOpened = 0;
    std::vector<std::pair<std::string, unsigned>> imagesShown;
    int imageChecks = 0;
    std::vector<std::pair<CString, CString>> replacements;
    void ShowSettings() override { ++settingsShown; }
    void OpenManual() override { ++manualOpened; }
    int CheckMissingImages(const CStringArray& names, const CUIntArray& found, CStringArray& oldNames,
                           CStringArray& newNames) override
    {
        ++imageChecks;
        imagesShown.clear();
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            imagesShown.emplace_back(Utf8(names[i]), found[i]);
        for (const auto& [from, to] : replacements)
        {
            oldNames.Add(from);
            newNames.Add(to);
        }
        return replacements.empty() ? IDCANCEL : IDOK;
    }
};

// A document whose hand-overs to the other modes are recorded.
class RecordingDoc : public CGlowFurnaceDoc
{
public:
    std::vector<std::string> modes;
    void OpenVirtualEffectFile(const CString& path) override { modes.push_back("effect " + Utf8(path)); }
    CString EnterExternalImageMode(const CString& path) override
    {
        modes.push_back("exchange " + Utf8(path));
        return CString();
    }
    void SaveVirtualEffect(CString&) override { modes.push_back("save effect"); }
    void RunFinalExport(const CString& path) override { modes.push_back("export " + Utf8(path)); }
    // When set, every preview request is logged there.
    std::vector<std::string>* order = nullptr;
    int previews = 0;
    void ProcessPreview() override
    {
        ++previews;
        if (order)
            order->push_back("preview");
        CGlowFurnaceDoc::ProcessPreview();
    }
};

class DocTest : public ::testing::Test
{
protected:
    static constexpr const char16_t* kUserKey = u"Sunrise-42";

    DocTest() : config("XDG_CONFIG_HOME", dir.Utf8("config"))
    {
        gf::ResetProfileStore();
        gf::ResetProtectedStore(nullptr);
        WriteProfileProtectedString(u"Settings", u"EbedPSK", kUserKey);
        oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            messages.push_back(Utf8(text));
            return IDOK;
        });
        doc.SetFrame(&frame);
        doc.SetShell(&shell);
        doc.AddView(&workspace);
        doc.AddView(&preview);
        doc.SetTitle(u"Untitled");
        doc.OnNewDocument();
    }
    ~DocTest() override
    {
        SetMessageBoxHook(oldHook);
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }

    // The flow body as a snapshot stores it: equal bytes, equal flows.
    static std::string Body(CGraphMaster& flow)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            flow.Serialize(ar, 1);
            ar.Close();
        }
        return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    }

    // A flow with one more object than the default: Main Image, Output and a Resize.
    void AddResize(CGlowFurnaceDoc& d) { d.m_Flow.AddNodeAt(41, 400, 300, nullptr); }

    TempDir dir;
    EnvVar config;
    MessageBoxHook oldHook;
    std::vector<std::string> messages;
    gf::testing::DocumentTableScope messageBoxes{gf::testing::ProgramMessageBoxes()};
    FakeFrame frame;
    FakeShell shell;
    FakeWorkspace workspace;
    FakePreview preview;
    RecordingDoc doc;
};
inline bool StartsWith(const std::string& text, const std::string& head)
{
    return text.rfind(head, 0) == 0;
}

// A document whose virtual-effect steps are answered by the test: the editor (null
// answers Cancel), the choice about image files (-1 cancels) and the file dialog of
// an imported effect (null: cancelled). What each step was shown is recorded. The
// editor and the choice are the modal steps of the windows' table, registered
// while the document lives.
class EffectDoc : public CGlowFurnaceDoc
{
public:
    std::function<INT_PTR(CVirtualDeviceDlg&)> editor;
    std::vector<std::string> editorRuns; // "create", "export", "group <id>,<index>"
    int textureAnswer = -1;
    std::vector<std::vector<std::string>> texturesShown;
    int textureChoiceShown = -1;
    std::function<void(CGraphVirtualDevice&)> browse;
    int browsed = 0;
    int previews = 0;

    INT_PTR RunVirtualEffectEditor(CVirtualDeviceDlg& dialog)
    {
        if (dialog.m_pDocument != this)
            ADD_FAILURE() << "the editor was opened over another document";
        if (dialog.m_bGroupMode)
            editorRuns.push_back("group " + std::to_string(dialog.m_nObjectId) + "," +
                                 std::to_string(dialog.m_nParamIndex));
        else
            editorRuns.push_back(dialog.m_bCreateMode ? "create" : "export");
        return editor ? editor(dialog) : IDCANCEL;
    }
    INT_PTR AskTextureChoice(CEmbeddedImageDlg& dialog)
    {
        std::vector<std::string> shown;
        for (INT_PTR i = 0; i < dialog.m_arrTextures.GetSize(); ++i)
            shown.push_back(Utf8(dialog.m_arrTextures[i]));
        texturesShown.push_back(shown);
        textureChoiceShown = dialog.m_nChoice;
        if (textureAnswer < 0)
            return IDCANCEL;
        dialog.m_nChoice = textureAnswer;
        return IDOK;
    }
    void BrowseVirtualEffect(CGraphVirtualDevice& effect) override
    {
        ++browsed;
        if (browse)
            browse(effect);
    }
    void ProcessPreview() override { ++previews; }

private:
    gf::testing::DocumentWindowsScope m_windows{gf::docdialogs::WindowSteps{
        .virtualEffectEditor = [this](CVirtualDeviceDlg& dialog) { return RunVirtualEffectEditor(dialog); },
        .textureChoice = [this](CEmbeddedImageDlg& dialog) { return AskTextureChoice(dialog); }}};
};

// The editor answered as its OK button answers in create mode: the effect written
// to a new temporary file.
inline INT_PTR CreateLikeOK(CVirtualDeviceDlg& dialog)
{
    dialog.WriteTemporaryEffect();
    return IDOK;
}

// As DocTest, for an EffectDoc, with the temporary folder and the documents folder
// inside the test's folder and the message boxes answered by `answer` (IDOK when unset).
class EffectDocTest : public ::testing::Test
{
protected:
    static constexpr const char16_t* kUserKey = u"Sunrise-42";

    EffectDocTest()
        : config("XDG_CONFIG_HOME", dir.Utf8("config")), tmp("TMPDIR", MakeFolder(dir.Utf8("tmp")))
    {
        gf::ResetProfileStore();
        gf::ResetProtectedStore(nullptr);
        WriteProfileProtectedString(u"Settings", u"EbedPSK", kUserKey);
        oldHook = SetMessageBoxHook([this](const CString& text, UINT) {
            messages.push_back(Utf8(text));
            return answer ? answer(Utf8(text)) : IDOK;
        });
        doc.SetFrame(&frame);
        doc.SetShell(&shell);
        doc.AddView(&workspace);
        doc.AddView(&preview);
        doc.SetTitle(u"Untitled");
        doc.OnNewDocument();
    }
    ~EffectDocTest() override
    {
        SetMessageBoxHook(oldHook);
        gf::ResetProtectedStore(nullptr);
        gf::ResetProfileStore();
    }
    static std::string MakeFolder(const std::string& path)
    {
        ::mkdir(path.c_str(), 0700);
        return path;
    }
    // The files left in the temporary folder.
    std::vector<std::string> TempFiles() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.Utf8("tmp").c_str()))
        {
            while (dirent* e = ::readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }
    static std::string Body(CGraphMaster& flow)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            flow.Serialize(ar, 1);
            ar.Close();
        }
        return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
    }

    TempDir dir;
    EnvVar config;
    EnvVar tmp;
    MessageBoxHook oldHook;
    std::vector<std::string> messages;
    std::function<int(const std::string&)> answer;
    FakeFrame frame;
    FakeShell shell;
    FakeWorkspace workspace;
    FakePreview preview;
    EffectDoc doc;
};
} // namespace doctest
