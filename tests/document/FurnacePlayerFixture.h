#pragma once
// The effect player's test bench: a private documents folder, effect files made
// by the tests from small flows of stand-in objects, a recording library list,
// a recording mask editor, message boxes answered from a queue and the test clock.

#include "DocFakes.h"

#include "../flow/FlowTestObjects.h"

#include "document/dialogs/EffectList.h"
#include "document/dialogs/FurnacePlayer.h"
#include "document/dialogs/PlayerEditDlg.h"
#include "flow/GraphParameter.h"
#include "imaging/QuickBitmap8.h"
#include "objects/common/UserData.h"
#include "objects/compose/compositing/GraphMask.h"
#include "objects/compose/sources/SourceHosts.h"
#include "objects/virtual/GraphVirtualDevice.h"
#include "objects/virtual/VfboxHeader.h"
#include "platform/base/Time.h"
#include "platform/files/File.h"
#include "platform/files/Paths.h"
#include "platform/files/Programs.h"
#include "platform/threads/Threads.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ProgressBar.h"
#include "platform/ui/Testing.h"
#include "resources/DialogItems.h"
#include "resources/Menus.h"
#include "ui/controls/MultiControl.h"

#include <atomic>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace playertest
{
using doctest::Utf8;

// Stand-in objects of the effects, put in place of two object types while a test runs.
constexpr int kHalfType = NODE_SMUDGE; // halves the picture and paints it one colour
constexpr int kHoldType = NODE_EMBOSS; // held inside its processing until the run is stopped

// Writes an effect file of the flow, its published rows and its header.
inline void WriteVfboxFile(const std::string& path, CGraphMaster& flow, CGraphParameter& params,
                           VfboxHeader& header)
{
    CFile file;
    ASSERT_TRUE(file.Open(CString::FromUtf8(path), CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store, 4096);
    CGraphVirtualDevice::SerializeVfbox(ar, flow, params, header, 0);
    ar.Close();
    file.Close();
}

class HalfObject : public CGraphNode
{
public:
    HalfObject() : CGraphNode(u"Half", u"", u"half")
    {
        SetNumInputs(1);
        SetNumOutputs(1);
        m_Params.Add(u"Amount", 10, 0, 100, TYPE_SLIDER);
    }
    int Process(CQuickBitmap* input) override
    {
        ++runs;
        if (!input || !input->IsValid())
            return 0;
        m_bmpOutput.Create(std::max(1, input->GetWidth() / 2), std::max(1, input->GetHeight() / 2));
        // The red is the Amount, so that a picture tells which value made it: RGB(10, 200, 30) by default.
        m_bmpOutput.Fill(RGB(static_cast<int>(GetParamValue(0)), 200, 30), 255);
        return 1;
    }
    static inline std::atomic<int> runs{0};
};

class HoldObject : public CGraphNode
{
public:
    HoldObject() : CGraphNode(u"Hold", u"", u"hold")
    {
        SetNumInputs(1);
        SetNumOutputs(1);
    }
    int Process(CQuickBitmap* input) override
    {
        if (inside)
            ::SetEvent(inside);
        while (!aborted.load())
            aborted.wait(false);
        if (!input || !input->IsValid())
            return 0;
        m_bmpOutput.CopyFrom(input);
        return 1;
    }
    void OnAbort() override
    {
        aborted = true;
        aborted.notify_all();
    }
    static inline std::atomic<bool> aborted{false};
    static inline HANDLE inside = nullptr;
};

// The library list the program would show: what it was given.
struct RecordingList : IEffectList
{
    struct Item
    {
        std::string name, description;
        int iconWidth;
    };
    std::vector<Item>* items;
    std::string* selectedName;
    int* selected;
    HWND* window;
    RecordingList(std::vector<Item>* i, std::string* s, int* sel, HWND* w)
        : items(i), selectedName(s), selected(sel), window(w)
    {
    }
    ~RecordingList() override
    {
        if (::IsWindow(*window))
            ::DestroyWindow(*window);
        *window = nullptr;
    }
    // A plain child window stands for the list, so that its notifications can be told apart.
    BOOL CreateAtPlaceholder(CWnd* parent, CWnd*, int columns, int cellHeight) override
    {
        layout = std::to_string(columns) + "x" + std::to_string(cellHeight);
        *window = ::CreateWindowEx(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, parent->GetSafeHwnd(), nullptr,
                                   nullptr, nullptr);
        return *window != nullptr;
    }
    std::string layout;
    void RemoveAll() override { items->clear(); }
    void AddItem(const CISImageEx* icon, const CString& name, const CString& description) override
    {
        items->push_back({Utf8(name), Utf8(description), icon ? icon->m_nWidth : -1});
    }
    void SelectByName(const CString& name) override { *selectedName = Utf8(name); }
    int GetSelectedIndex() const override { return *selected; }
    CString GetItemName(int i) const override
    {
        return CString::FromUtf8((*items)[static_cast<size_t>(i)].name);
    }
    CString GetItemDescription(int i) const override
    {
        return CString::FromUtf8((*items)[static_cast<size_t>(i)].description);
    }
    HWND GetSafeHwnd() const override { return *window; }
    void Redraw() override {}
};

// A mask editor that paints the whole mask at 200 and covers its parent.
class FakeMaskWindow : public IMaskWindow
{
public:
    ~FakeMaskWindow() override
    {
        if (::IsWindow(m_child))
            ::DestroyWindow(m_child);
    }
    void SetImageAndMask(const CQuickBitmap* image, CQuickBitmap8*) override
    {
        m_width = image ? image->GetWidth() : 0;
    }
    void SetImage(const CQuickBitmap*) override {}
    void GetMask(CQuickBitmap8* plane) override
    {
        plane->Create(4, 4);
        std::memset(plane->GetData(), 200, 16);
    }
    void SetBrush(CGraphNode*, CGeneralBrush*) override {}
    BOOL CreateOverView(CWnd* parent) override
    {
        RECT r;
        ::GetClientRect(parent->GetSafeHwnd(), &r);
        m_child = ::CreateWindowEx(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom,
                                   parent->GetSafeHwnd(), nullptr, nullptr, nullptr);
        return m_child != nullptr;
    }
    HWND m_child = nullptr;
    int m_width = 0;
};

struct FakeMaskHost : IMaskEditorHost
{
    int made = 0;
    IMaskWindow* CreateMaskWindow() override
    {
        ++made;
        return new FakeMaskWindow;
    }
};

class PlayerTest : public doctest::DocTest
{
protected:
    PlayerTest() : tmp("TMPDIR", dir.Utf8("tmp"))
    {
        std::filesystem::create_directories(dir.Utf8("tmp"));
        std::filesystem::create_directories(dir.Utf8("other"));
        gf::res::InstallResources();
        CUserData::SetDocumentsFolderOverride(dir / "docs");
        oldHalf = SetNodeClass(kHalfType, [] { return static_cast<CGraphNode*>(new HalfObject); });
        oldHold = SetNodeClass(kHoldType, [] { return static_cast<CGraphNode*>(new HoldObject); });
        HalfObject::runs = 0;
        HoldObject::aborted = false;
        HoldObject::inside = ::CreateEvent(nullptr, TRUE, FALSE, nullptr);
        SetMessageBoxHook(
            [this](const CString& text, UINT)
            {
                messages.push_back(Utf8(text));
                if (answers.empty())
                    return IDOK;
                const int answer = answers.front();
                answers.pop_front();
                return answer;
            });
        SetEffectListMaker(
            [this]() -> std::unique_ptr<IEffectList>
            { return std::make_unique<RecordingList>(&listed, &listSelected, &listIndex, &listWindow); });
        SetMaskEditorHost(&maskHost);
        oldStarter = gf::SetProgramStarter(
            [this](const CString& program, const std::vector<CString>& args)
            {
                std::string line = Utf8(program);
                for (const CString& a : args)
                    line += " [" + Utf8(a) + "]";
                started.push_back(line);
                return 0;
            });
        source.Create(64, 48);
        source.Fill(RGB(90, 60, 30), 255);
    }
    ~PlayerTest() override
    {
        player.reset();
        gf::testing::RunUntilIdle();
        gf::SetProgramStarter(oldStarter);
        SetMaskEditorHost(nullptr);
        SetEffectListMaker(nullptr);
        HoldObject::aborted = true;
        ::CloseHandle(HoldObject::inside);
        HoldObject::inside = nullptr;
        SetNodeClass(kHalfType, oldHalf);
        SetNodeClass(kHoldType, oldHold);
        CUserData::SetDocumentsFolderOverride(CString());
    }

    std::string LibraryFile(const char* name) { return dir.Utf8("docs") + "/GlowFurnace/VFBOX/" + name; }

    // An effect file: Main Image -> objects of the types given -> Output (none
    // when withOutput is false), with the records given bound to the objects in
    // chain order (record.nBoundID holds the object's position in the chain).
    static void WriteEffect(const std::string& path, const char16_t* name, const std::vector<int>& chain,
                            bool thumbnail = false, bool withOutput = true,
                            const std::vector<GraphParameterItem>& records = {})
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        CGraphMaster flow;
        std::vector<int> ids;
        int previous = flow.m_nMainImageID;
        for (int type : chain)
        {
            const int id = flow.AddNodeAt(type, 100 + 60 * static_cast<int>(ids.size()), 100, nullptr);
            flow.Connect(previous, id, 1);
            ids.push_back(id);
            previous = id;
        }
        flow.Connect(previous, flow.m_nOutputID, 1);
        if (!withOutput)
            for (INT_PTR i = 0; i < flow.m_Nodes.GetSize(); ++i)
                if (flow.m_Nodes[i]->m_nID == flow.m_nOutputID)
                {
                    delete flow.m_Nodes[i];
                    flow.m_Nodes.RemoveAt(i);
                    break;
                }
        CGraphParameter params;
        for (const GraphParameterItem& r : records)
        {
            params.Add(r.strLabel, r.dValue, r.dMin, r.dMax, r.nType, r.dSpecial);
            GraphParameterItem* added = params.GetAt(params.GetCount() - 1);
            added->nBoundID = ids[static_cast<size_t>(r.nBoundID)];
            added->nBoundParam = r.nBoundParam;
        }
        VfboxHeader header;
        header.name = name;
        if (thumbnail)
        {
            header.thumbnail.Create(12, 8);
            header.thumbnail.Fill(RGB(1, 2, 3), 255);
        }
        WriteVfboxFile(path, flow, params, header);
    }

    // The player as the caller opens it, made modeless so that the test can drive it.
    void Open(const CQuickBitmap* image = nullptr, int is32 = 1)
    {
        const CQuickBitmap& from = image ? *image : source;
        player = std::make_unique<CFurnacePlayer>();
        player->SetSourceImage(from.GetBits(), from.GetWidth(), from.GetHeight(), is32);
        ASSERT_TRUE(player->Create(CFurnacePlayer::IDD));
        player->ShowWindow(SW_SHOW);
        gf::testing::RunUntilIdle();
    }
    void Click(int id) { ::SendMessage(player->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    bool Visible(int id) { return ::IsWindowVisible(::GetDlgItem(player->GetSafeHwnd(), id)) != 0; }
    bool Enabled(int id) { return ::IsWindowEnabled(::GetDlgItem(player->GetSafeHwnd(), id)) != 0; }
    int Progress()
    {
        return static_cast<int>(
            ::SendDlgItemMessage(player->GetSafeHwnd(), IDC_PLAYER_PROGRESS, PBM_GETPOS, 0, 0));
    }
    void Tick(uint64_t ms) { gf::testing::AdvanceClock(clock, ms); }
    // Handles the worker's messages until the private flow's run has ended.
    void WaitForRun() { flowtest::WaitForRun(*player->m_pFlow); }
    // Handles the worker's messages until a Hold object is inside its processing.
    static void WaitUntilHeld()
    {
        while (::MsgWaitForMultipleObjects(1, &HoldObject::inside, FALSE, INFINITE, QS_ALLINPUT) !=
               WAIT_OBJECT_0)
            gf::testing::RunUntilIdle();
    }
    // The red of the middle of what the preview shows (a Half object's Amount), -1 when it shows nothing.
    int ShownRed()
    {
        const CQuickBitmap& shown = player->m_wndPreview.GetShown();
        if (!shown.IsValid())
            return -1;
        return shown.GetBits()[(shown.GetWidth() * (shown.GetHeight() / 2) + shown.GetWidth() / 2) * 4 + 2];
    }
    // The panel's row 0 set to value and reported as a finished change.
    void ChangeParameter(double value)
    {
        player->m_pPanel->SetCurrentRow(0);
        player->m_pPanel->SetValue(0, value);
        ::SendMessage(player->GetSafeHwnd(), WM_HSCROLL, MAKEWPARAM(8, 0),
                      reinterpret_cast<LPARAM>(player->m_pPanel->GetSafeHwnd()));
    }
    // The controls a full-size run disables.
    bool ControlsEnabled()
    {
        return Enabled(IDOK) && Enabled(IDCANCEL) && Enabled(IDC_PLAYER_IMPORT) &&
               player->m_pPanel->IsWindowEnabled();
    }

    EnvVar tmp;
    gf::ManualClock clock{10000};
    gf::ScopedClock scoped{clock};
    NodeMaker oldHalf = nullptr, oldHold = nullptr;
    std::deque<int> answers;
    std::vector<RecordingList::Item> listed;
    std::string listSelected;
    int listIndex = -1;
    HWND listWindow = nullptr;
    FakeMaskHost maskHost;
    gf::ProgramStarter oldStarter;
    std::vector<std::string> started;
    CQuickBitmap source;
    std::unique_ptr<CFurnacePlayer> player;
};
} // namespace playertest
