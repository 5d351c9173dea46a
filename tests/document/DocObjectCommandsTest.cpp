// The Objects, Groups, View, Tools and Help commands of the document, the
// navigation the Adjustment pane calls, the help page and the external-images
// check; and the update rules of every command the document handles.
#include "DocFakes.h"

#include "document/DocCommandIds.h"
#include "flow/GraphGroup.h"
#include "platform/base/Memory.h"
#include "platform/files/Programs.h"
#include "platform/imagelib/GdiBridge.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Testing.h"
#include "tests/flow/FlowTestObjects.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>

using namespace doctest;
using namespace doccmd;

namespace
{


// The generator counts ShowModal calls and keeps the document it was given.
struct RecordingGenerator : ISourceCodeGenerator
{
    int shown = 0;
    CGlowFurnaceDoc* forDoc = nullptr;
    void ShowModal(CGlowFurnaceDoc* document) override
    {
        ++shown;
        forDoc = document;
    }
};

// The states of the update-rules table.
enum RuleState
{
    stNone,        // nothing selected
    stOne,         // object 3 selected
    stMainImage,   // id 1 selected
    stOutput,      // id 2 selected
    stMulti,       // objects 3 and 4 multi-selected
    stMultiInside, // the same while a group's inside is shown
    stGroup,       // a group current, no object selected
    stGroupSel,    // a group current and its member 3 selected
    stGroupInside, // the same with the group's inside shown
    stDevice,      // the same with the group a Device Box
    stBusy,        // object 3 selected, a main image, the long-process window shown
    stImage,       // a main image, nothing selected
    // The number of states, which is also the length each rule row must have once its spaces are
    // removed: 12.
    stStateCount
};

class ObjectCommands : public DocTest
{
protected:
    ObjectCommands()
    {
        // Three objects of type 41 are placed in a row. The selection is cleared because adding
        // objects may leave one selected.
        a = doc.m_Flow.AddNodeAt(41, 400, 300, nullptr);
        b = doc.m_Flow.AddNodeAt(41, 600, 300, nullptr);
        c = doc.m_Flow.AddNodeAt(41, 800, 300, nullptr);
        doc.m_Flow.m_nSelectedID = 0;
        // The program starter is replaced so that programs are not launched: each call is recorded
        // as "program arg ...", and 0 is returned.
        oldStarter = gf::SetProgramStarter(
            [this](const CString& program, const std::vector<CString>& args)
            {
                std::string line = Utf8(program);
                for (const CString& arg : args)
                    line += " " + Utf8(arg);
                started.push_back(line);
                return 0;
            });
    }
    ~ObjectCommands() override
    {
        // The window a test put in place is the test's; one a run opened is the flow's.
        if (busy && doc.m_Flow.m_pLongProcessDlg == busy)
            doc.m_Flow.m_pLongProcessDlg = nullptr;
        // The window is deleted only after the flow's pointer has been cleared above, so the flow
        // is never left holding a deleted window.
        delete busy;
        gf::SetProgramStarter(oldStarter);
        // The generator is unregistered so later tests find none.
        SetSourceCodeGenerator(nullptr);
    }

    CGraphNode* Node(int id) { return doc.m_Flow.FindNode(id); }

    // Puts the document into one state of the table from a plain one.
    void Enter(RuleState state)
    {
        CGraphMaster& flow = doc.m_Flow;
        // Every state starts from the same plain document, so nothing is carried over from the
        // state before.
        flow.m_nSelectedID = flow.m_nCurrentGroup = flow.m_nOpenGroup = 0;
        flow.ClearMultiSelection();
        flow.m_pLongProcessDlg = nullptr;
        doc.m_MainImage.Free();
        // The group is made once, holding a and b, and reused by every later state.
        if (!group)
        {
            group = flow.AddGroup(flow.NewGroupId());
            Node(a)->m_nGroup = Node(b)->m_nGroup = group->m_nID;
        }
        group->m_bDevice = 0;
        // Fallthrough builds states on one another. stMultiInside is stMulti with the group open.
        // stDevice, stGroupSel and stGroupInside select a and make the group current. stBusy is
        // stImage plus a selection and a busy window.
        switch (state)
        {
        case stOne:
            flow.m_nSelectedID = c;
            break;
        case stMainImage:
            flow.m_nSelectedID = 1;
            break;
        case stOutput:
            flow.m_nSelectedID = 2;
            break;
        case stMultiInside:
            flow.m_nOpenGroup = group->m_nID;
            [[fallthrough]];
        case stMulti:
            Node(a)->m_bMultiSelected = 1;
            Node(c)->m_bMultiSelected = 2;
            break;
        case stDevice:
            group->m_bDevice = 1;
            [[fallthrough]];
        case stGroupSel:
        case stGroupInside:
            flow.m_nSelectedID = a;
            if (state == stGroupInside)
                flow.m_nOpenGroup = group->m_nID;
            [[fallthrough]];
        case stGroup:
            flow.m_nCurrentGroup = group->m_nID;
            break;
        case stBusy:
            if (!busy)
                busy = new ShownBusyWindow;
            flow.m_pLongProcessDlg = busy;
            flow.m_nSelectedID = c;
            [[fallthrough]];
        case stImage:
            doc.m_MainImage.Create(4, 3);
            break;
        default:
            break;
        }
    }

    SeenCmdUI Update(UINT id)
    {
        SeenCmdUI ui;
        ui.m_nID = id;
        // Runs the preview view's update handler for the id. A negative enabled means the handler
        // never set the enabled state.
        ui.DoUpdate(&preview, TRUE);
        return ui;
    }

    int a = 0, b = 0, c = 0;
    CGraphGroup* group = nullptr;
    ShownBusyWindow* busy = nullptr;
    gf::ProgramStarter oldStarter;
    std::vector<std::string> started;
};
} // namespace

TEST_F(ObjectCommands, EveryCommandsUpdateRuleAcrossTheStates)
{
    // Undo and redo have something to do, the object clipboard holds a copy and
    // the system clipboard a bitmap, whatever the state.
    for (int i = 0; i < 3; ++i)
        doc.m_Flow.Checkpoint();
    doc.m_Flow.Undo();
    // Enter selects and multi-selects through a, b and c, so these lines set the ids it uses.
    a = 3, b = 4, c = 5;
    // A non-null clip file counts as an object on the object clipboard.
    doc.m_pClipFile = std::make_unique<CMemFile>();
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // A 1 x 1 24-bit DIB: its single 3-byte row is padded to 4 bytes, hence header + 4. With
        // GMEM_FIXED the pointer itself is the handle passed to SetClipboardData.
        BITMAPINFOHEADER header{sizeof header, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
        auto* dib = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof header + 4));
        std::memcpy(dib, &header, sizeof header);
        SetClipboardData(CF_DIB, dib);
        CloseClipboard();
    }

    // One character per state, in the order of RuleState: 1 enabled, 0 disabled,
    // - the rule leaves the enabled state alone.
    // clang-format off
    const std::map<UINT, std::string> rules = {
        //                            none/one/id1/id2 multi/inside group/gSel/gIn/device busy/image
        {kEditCopy,                  "0111 00 1111 10"},
        {kEditPaste,                 "1111 11 1111 01"},
        {kPasteMainImagePath,        "0000 00 0000 00"},
        {kPasteMainImageBitmap,      "1111 11 1111 11"},
        {kPasteSecondaryImage,       "1111 11 1111 11"},
        {kEditUndo,                  "1111 11 1111 01"},
        {kEditRedo,                  "1111 11 1111 01"},
        {kSelectAll,                 "1111 11 1111 01"},
        {kRemindToSave,              "1111 11 1111 11"},
        {kBypassObject,              "0100 00 0111 10"},
        {kBypassSelection,           "0000 11 0000 00"},
        {kBypassAfter,               "0111 00 0111 10"},
        {kBypassBefore,              "0111 00 0111 10"},
        {kRemoveAllBypasses,         "1111 11 1111 11"},
        {kDeleteObject,              "0100 00 1111 10"},
        {kResetObject,               "0100 00 1111 10"},
        {kRestoreBoxSize,            "1111 11 1111 11"},
        {kConnectWithBeams,          "0111 00 0111 10"},
        {doccmd::kGroup,             "0000 10 0000 00"},
        {kUngroup,                   "0000 00 1100 00"},
        {kAddGroupMask,              "0000 00 1111 00"},
        {kMinimizeToBlackBox,        "0000 00 1101 00"},
        {kDeviceBox,                 "0000 00 1101 00"},
        {kRemoveFromGroup,           "0000 00 0100 00"},
        {kDeleteFromGroup,           "0000 00 0100 00"},
        {kMakeCircuitBoard,          "1111 11 1111 11"},
        {kPullFromCircuitBoard,      "1111 11 1111 11"},
        {kFindFirstError,            "1111 11 1111 11"},
        {kFindSelectedObject,        "0111 00 0111 10"},
        {kForceStop,                 "1111 11 1111 11"},
        {kShowObjectIDs,             "1111 11 1111 11"},
        {kShowTransparency,          "1111 11 1111 11"},
        {kSplitOutputView,           "0000 00 0000 01"},
        {kLargePreview,              "0000 00 0000 01"},
        {kGeneralSettings,           "1111 11 1111 11"},
        {kGenerateSourceCode,        "1111 11 1111 11"},
        {kCheckExternalImages,       "0000 00 0000 01"},
        {kOpenManual,                "1111 11 1111 11"},
        {kHomePage,                  "1111 11 1111 11"},
        {kResourcesWeb,              "1111 11 1111 11"},
    };
    // clang-format on
    for (int state = 0; state < stStateCount; ++state)
    {
        Enter(static_cast<RuleState>(state));
        for (const auto& [id, spaced] : rules)
        {
            std::string row = spaced;
            // The spaces in each row are only for reading; they are removed before indexing.
            row.erase(std::remove(row.begin(), row.end(), ' '), row.end());
            ASSERT_EQ(row.size(), static_cast<size_t>(stStateCount)) << id;
            const int enabled = Update(id).enabled;
            // Enabled is mapped to '-', '0' or '1' to match the table's characters.
            const char got = enabled < 0 ? '-' : static_cast<char>('0' + enabled);
            EXPECT_EQ(got, row[static_cast<size_t>(state)]) << "command " << id << ", state " << state;
        }
    }
    // The large preview stays off while an editor is open over the workspace.
    Enter(stImage);
    CWnd editor;
    doc.m_pCropEditor = &editor;
    // Either editor being open turns the large preview off, even in the image state that enables
    // it.
    EXPECT_EQ(Update(kLargePreview).enabled, 0);
    doc.m_pCropEditor = nullptr;
    doc.m_pMaskEditor = &editor;
    EXPECT_EQ(Update(kLargePreview).enabled, 0);
    doc.m_pMaskEditor = nullptr;
}

TEST_F(ObjectCommands, CheckMarksFollowWhatTheyShow)
{
    struct Case
    {
        const char* what;
        UINT id;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"bypassed", kBypassObject, [&] { Node(c)->m_bBypass = 1; }},
        {"beams", kConnectWithBeams, [&] { Node(c)->m_bBeams = 1; }},
        {"group mask", kAddGroupMask, [&] { group->m_bHasMask = 1; }},
        {"black box", kMinimizeToBlackBox, [&] { group->m_bMinimized = 1; }},
        {"device box", kDeviceBox, [&] { group->m_bDevice = 1; }},
        {"ids", kShowObjectIDs, [&] { doc.m_bShowIDs = 1; }},
        {"transparency", kShowTransparency, [&] { doc.m_bShowTransparency = 1; }},
        {"split", kSplitOutputView, [&] { doc.m_bSplitView = 1; }},
        {"large", kLargePreview, [&] { doc.m_bLargePreview = 1; }},
        {"remind", kRemindToSave, [&] { doc.m_bRemindToSave = 1; }},
    };
    // Both flags are forced off so the first loop finds every mark cleared.
    doc.m_bShowTransparency = 0;
    doc.m_bRemindToSave = 0;
    Enter(stOne);
    // The group is made current so its three marks refer to it.
    doc.m_Flow.m_nCurrentGroup = group->m_nID;
    for (const Case& k : cases)
        EXPECT_EQ(Update(k.id).checked, 0) << k.what;
    // The settings build up; each one must turn its own mark on.
    for (const Case& k : cases)
    {
        k.set();
        EXPECT_EQ(Update(k.id).checked, 1) << k.what;
    }
}

TEST_F(ObjectCommands, BypassObjectRefusesTheMainImageAndTheOutput)
{
    for (int id : {1, 2})
    {
        doc.m_Flow.m_nSelectedID = id;
        // The command is routed for the Main Image (id 1) and the Output (id 2), but neither gets
        // bypassed.
        EXPECT_TRUE(preview.OnCmdMsg(kBypassObject, CN_COMMAND, nullptr));
        EXPECT_EQ(Node(id)->m_bBypass, 0) << id;
    }
    doc.m_Flow.m_nSelectedID = b;
    const int previews = doc.previews;
    doc.OnBypassObject();
    EXPECT_EQ(Node(b)->m_bBypass, 1);
    // Bypassing runs exactly one preview.
    EXPECT_EQ(doc.previews, previews + 1);
    doc.OnBypassObject();
    EXPECT_EQ(Node(b)->m_bBypass, 0);
}

TEST_F(ObjectCommands, BypassCommandsMarkTheirPartOfTheFlow)
{
    // The order values decide what counts as before and after b.
    Node(a)->m_nOrder = 1;
    Node(b)->m_nOrder = 2;
    Node(c)->m_nOrder = 3;
    struct Case
    {
        const char* what;
        void (CGlowFurnaceDoc::*command)();
        int selected;
        std::string bypassed; // a, b, c
    } cases[] = {
        {"after", &CGlowFurnaceDoc::OnBypassAfter, 0, "000"}, // b selected below
        {"after", &CGlowFurnaceDoc::OnBypassAfter, -1, "000"},
        {"before", &CGlowFurnaceDoc::OnBypassBefore, 0, "100"},
        {"after", &CGlowFurnaceDoc::OnBypassAfter, 0, "001"},
        {"selection", &CGlowFurnaceDoc::OnBypassSelection, 0, "101"},
    };
    cases[0].bypassed = "001";
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.what);
        // All bypasses are cleared and the multi-selection reset before each case, so the cases do
        // not build on one another.
        doc.OnRemoveAllBypasses();
        doc.m_Flow.ClearMultiSelection();
        Node(a)->m_bMultiSelected = 1;
        Node(c)->m_bMultiSelected = 2;
        // With b selected and a and c multi-selected: after b is c, before b is a, and the
        // selection is a and c. With nothing selected, nothing is bypassed.
        doc.m_Flow.m_nSelectedID = k.selected < 0 ? 0 : b;
        (doc.*k.command)();
        const std::string got = {char('0' + Node(a)->m_bBypass), char('0' + Node(b)->m_bBypass),
                                 char('0' + Node(c)->m_bBypass)};
        EXPECT_EQ(got, k.bypassed);
    }
    doc.OnRemoveAllBypasses();
    EXPECT_EQ(Node(a)->m_bBypass + Node(b)->m_bBypass + Node(c)->m_bBypass, 0);
}

TEST_F(ObjectCommands, DeleteObjectTakesAnUndoStepAndSelectsTheMainImage)
{
    // The confirmation box is answered yes, so the deletion goes ahead.
    SetMessageBoxHook([](const CString&, UINT) { return IDYES; });
    doc.m_Flow.m_nSelectedID = b;
    const INT_PTR undo = doc.m_Flow.m_UndoList.GetCount();
    doc.OnDeleteObject();
    EXPECT_EQ(Node(b), nullptr);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, 1);
    EXPECT_EQ(doc.m_Flow.m_UndoList.GetCount(), undo + 1);
    // Five objects minus the deleted one leaves four; there are no groups.
    EXPECT_EQ(Utf8(frame.status), "Objects: 4, Groups: 0");
}

TEST_F(ObjectCommands, AMonitorLockedOnAnObjectThatGoesIsEmptiedAndUnlocked)
{
    SetMessageBoxHook([](const CString&, UINT) { return IDYES; });
    const struct
    {
        const char* how;
        std::function<void(int)> remove;
    } cases[] = {
        {"deleted",
         [this](int id)
         {
             doc.m_Flow.m_nSelectedID = id;
             doc.OnDeleteObject();
         }},
        {"undone", [this](int) { doc.OnEditUndo(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        // Checkpoints before and after the add let the undo case remove the object.
        doc.m_Flow.Checkpoint();
        const int shown = doc.m_Flow.AddNodeAt(41, 300, 500, nullptr);
        doc.m_Flow.Checkpoint();
        // The object gets an output picture, so the monitor has something to show.
        Node(shown)->m_bmpOutput.Create(6, 4);
        Node(shown)->m_bmpOutput.Fill(RGB(200, 10, 10), 255);
        doc.m_Flow.m_nSelectedID = shown;
        doc.m_nMonitorLockId = shown;
        doc.UpdateMonitorImage();
        ASSERT_TRUE(doc.m_MonitorImage.IsValid());
        // Another object chosen meanwhile: the lock holds the monitor.
        doc.m_Flow.m_nSelectedID = a;
        c.remove(shown);
        ASSERT_EQ(Node(shown), nullptr);
        EXPECT_EQ(doc.m_nMonitorLockId, 0) << "unlocked";
        EXPECT_FALSE(doc.m_MonitorImage.IsValid()) << "no picture of the object that is gone";
    }
}

TEST_F(ObjectCommands, GroupNeedsTwoObjectsAndUngroupUndoesIt)
{
    Node(a)->m_bMultiSelected = 1;
    doc.OnGroup();
    EXPECT_EQ(doc.m_Flow.m_Groups.GetSize(), 0) << "one object is no group";

    Node(b)->m_bMultiSelected = 2;
    frame.calls.clear();
    doc.OnGroup();
    ASSERT_EQ(doc.m_Flow.m_Groups.GetSize(), 1);
    EXPECT_NE(doc.m_Flow.m_nCurrentGroup, 0);
    EXPECT_NE(Node(a)->m_nGroup, 0);
    // Grouping tells the frame "SetTabValue 1,1"; ungrouping sends "SetTabValue 1,0".
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "SetTabValue 1,1"), frame.calls.end());

    frame.calls.clear();
    doc.OnUngroup();
    EXPECT_EQ(doc.m_Flow.m_Groups.GetSize(), 0);
    EXPECT_EQ(Node(a)->m_nGroup, 0);
    EXPECT_NE(std::find(frame.calls.begin(), frame.calls.end(), "SetTabValue 1,0"), frame.calls.end());
}

TEST_F(ObjectCommands, GroupMaskChannelTogglesWithItsRows)
{
    Enter(stGroup);
    doc.OnAddGroupMask();
    EXPECT_EQ(group->m_bHasMask, 1);
    // With the mask on, the group shows rows up to 11; with it off, rows up to 9.
    EXPECT_EQ(group->m_Params.GetLastShown(), 11);
    doc.OnAddGroupMask();
    EXPECT_EQ(group->m_bHasMask, 0);
    EXPECT_EQ(group->m_Params.GetLastShown(), 9);
}

TEST_F(ObjectCommands, RemovingTheLastMemberDeletesTheGroup)
{
    Enter(stGroupSel);
    doc.OnRemoveFromGroup();
    EXPECT_EQ(Node(a)->m_nGroup, 0);
    EXPECT_EQ(doc.m_Flow.m_Groups.GetSize(), 1) << "b is still in it";
    doc.m_Flow.m_nSelectedID = b;
    doc.OnRemoveFromGroup();
    EXPECT_EQ(doc.m_Flow.m_Groups.GetSize(), 0);
    // The group is gone, so the pointer is cleared to keep Enter from using it.
    group = nullptr;
}

TEST_F(ObjectCommands, OriginalSizeAndBeamsActOnTheSelectedObjectOnly)
{
    CGraphNode* node = Node(b);
    const int width = node->m_nWidth;
    const COLORREF box = node->m_clrBox;
    node->m_nWidth += 40;
    node->m_clrBox = 0x123456;
    Node(1)->m_nWidth += 40;
    doc.m_Flow.m_nSelectedID = 1;
    doc.OnRestoreBoxSize();
    // With the Main Image selected, its box keeps its widened size.
    EXPECT_NE(Node(1)->m_nWidth, width) << "the Main Image keeps its size";
    const int nodes = doc.m_Flow.GetNodeCount();
    doc.m_Flow.m_nSelectedID = b;
    doc.OnRestoreBoxSize();
    EXPECT_EQ(node->m_nWidth, width);
    EXPECT_EQ(node->m_clrBox, box);
    // The box is restored from a model object that is never added to the flow.
    EXPECT_EQ(doc.m_Flow.GetNodeCount(), nodes) << "the model never entered the flow";

    doc.OnConnectWithBeams();
    EXPECT_EQ(node->m_bBeams, 1);
    doc.OnConnectWithBeams();
    EXPECT_EQ(node->m_bBeams, 0);
}

TEST_F(ObjectCommands, NavigationFollowsTheLinksAndFindsTheObject)
{
    // The link runs from a into b's input 1.
    doc.m_Flow.Connect(a, b, 1);
    // From b back to a, whose name goes to the Images pane's search as "resize".
    doc.m_Flow.m_nSelectedID = b;
    workspace.calls.clear();
    doc.GoToInputLink(1);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a);
    EXPECT_EQ(doc.m_Flow.m_bSearchMark, 1);
    EXPECT_EQ(frame.calls.back(), "Search resize,1");
    EXPECT_EQ(workspace.calls, std::vector<std::string>{"ScrollToObject " + std::to_string(a) + ",1"});
    // From a forward to b.
    doc.GoToOutputLink(1);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, b);
    // Dead ends do nothing.
    doc.m_Flow.m_nSelectedID = c;
    doc.GoToInputLink(1);
    doc.GoToOutputLink(1);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, c);
    // Flag 0 leaves the search alone.
    frame.calls.clear();
    doc.GoToSelectedObject(0);
    // With flag 0, no frame call may start with "Search".
    for (const std::string& call : frame.calls)
        EXPECT_EQ(call.rfind("Search", 0), std::string::npos);
}

TEST_F(ObjectCommands, TheParametersGroupIsFoundWhenThereIsOne)
{
    doc.m_Flow.m_nSelectedID = a;
    EXPECT_EQ(doc.SelectParametersGroup(), 0);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, a);
    const int params = doc.m_Flow.AddNodeAt(NODE_VFBOXPARAMS, 200, 600, nullptr);
    doc.m_Flow.m_nSelectedID = a;
    EXPECT_EQ(doc.SelectParametersGroup(), params);
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, params);
}

TEST_F(ObjectCommands, HelpTopicsGetTheirExtensionAndAreShownOnceInARow)
{
    const struct
    {
        const char16_t* topic;
        const char* shown; // "" = not shown again
    } steps[] = {
        {u"index", "index.htm"},     {u"index", "index.htm"}, // the stored topic carries ".htm"
        {u"a.html", "a.html"},       {u"a.html", ""},         {u"b.htm", "b.htm"}, {u"b.htm", ""},
        {u"index.htm", "index.htm"},
    };
    for (const auto& step : steps)
    {
        frame.calls.clear();
        doc.ShowHelpTopic(step.topic);
        if (*step.shown)
            EXPECT_EQ(frame.calls, std::vector<std::string>{std::string("ShowHelp ") + step.shown + "|||0"});
        else
            EXPECT_TRUE(frame.calls.empty()) << Utf8(step.topic);
    }
}

TEST_F(ObjectCommands, ExternalImagesAreListedOnceAndReplacedEverywhere)
{
    for (int i = 0; i < 3; ++i)
        doc.m_Flow.AddImageNode(u"/pics/shared.png", 100 * i, 500);
    doc.m_Flow.AddImageNode(u"/pics/other.png", 400, 500);

    // Flag 0 with no file missing opens no check.
    doc.CheckExternalImages(0);
    EXPECT_EQ(shell.imageChecks, 0) << "flag 0 and nothing missing";
    doc.m_bCheckImagesPending = 1;
    shell.replacements = {{u"/pics/shared.png", u"/new/shared.png"}};
    const int previews = doc.previews;
    doc.OnCheckExternalImages();
    EXPECT_EQ(doc.m_bCheckImagesPending, 0);
    ASSERT_EQ(shell.imageChecks, 1);
    // Each distinct path is listed once, although shared.png is used by three objects.
    EXPECT_EQ(shell.imagesShown, (std::vector<std::pair<std::string, unsigned>>{{"/pics/shared.png", 1u},
                                                                                {"/pics/other.png", 1u}}));
    CStringArray names;
    doc.m_Flow.GetImageFiles(names);
    ASSERT_EQ(names.GetSize(), 4);
    // The single replacement reaches all three objects that used the path.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Utf8(names[i]), "/new/shared.png");
    EXPECT_EQ(Utf8(names[3]), "/pics/other.png");
    // The replacement marks the flow changed and runs one preview.
    EXPECT_TRUE(doc.m_Flow.IsChanged());
    EXPECT_EQ(doc.previews, previews + 1);
}

TEST_F(ObjectCommands, TheCheckOpensWithEmptyListsWhenAskedAndChangesNothingOnCancel)
{
    const std::string before = Body(doc.m_Flow);
    // Flag 1 opens the check even with nothing missing, with empty lists; the flow's text stays
    // the same.
    doc.CheckExternalImages(1);
    EXPECT_EQ(shell.imageChecks, 1);
    EXPECT_TRUE(shell.imagesShown.empty());
    EXPECT_EQ(Body(doc.m_Flow), before);
}

TEST_F(ObjectCommands, ViewSwitchesFlipTheirFlags)
{
    doc.OnShowObjectIDs();
    EXPECT_EQ(doc.m_bShowIDs, 1);
    EXPECT_EQ(doc.m_Flow.m_bShowIds, 1) << "the workspace draws the ids";
    const int previews = doc.previews;
    doc.OnShowTransparency();
    // The flag flips to 0, so it must have started at 1; the change runs one preview.
    EXPECT_EQ(doc.m_bShowTransparency, 0);
    EXPECT_EQ(doc.previews, previews + 1);
    doc.OnSplitOutputView();
    EXPECT_EQ(doc.m_bSplitView, 1);
    // Without a main image, switching the split view runs no preview.
    EXPECT_EQ(doc.previews, previews + 1) << "no main image: no run";
    doc.m_MainImage.Create(4, 4);
    preview.calls.clear();
    doc.OnLargePreview();
    EXPECT_EQ(doc.m_bLargePreview, 1);
    EXPECT_EQ(preview.calls, std::vector<std::string>{"SetLargePreview 1"});
}

TEST_F(ObjectCommands, ToolsAndHelpGoToTheShellThePagesAndTheGenerator)
{
    doc.OnGeneralSettings();
    doc.OnOpenManual();
    EXPECT_EQ(shell.settingsShown, 1);
    EXPECT_EQ(shell.manualOpened, 1);

    // With no generator registered, the command does nothing.
    doc.OnGenerateSourceCode(); // nothing registered: nothing happens
    RecordingGenerator generator;
    SetSourceCodeGenerator(&generator);
    doc.OnGenerateSourceCode();
    EXPECT_EQ(generator.shown, 1);
    EXPECT_EQ(generator.forDoc, &doc);

    doc.OnHomePage();
    doc.OnResourcesWeb();
    // Both pages are opened with xdg-open through the recording starter, in call order.
    EXPECT_EQ(started, (std::vector<std::string>{"xdg-open " + Utf8(CGlowFurnaceDoc::kHomePageUrl),
                                                 "xdg-open " + Utf8(CGlowFurnaceDoc::kResourcesWebUrl)}));
}

TEST_F(ObjectCommands, ForceStopClearsTheChangedFlag)
{
    doc.m_Flow.SetChanged();
    doc.OnForceStop();
    EXPECT_FALSE(doc.m_Flow.IsChanged());
}

TEST_F(ObjectCommands, FindFirstErrorSelectsAndShowsTheObject)
{
    // A non-zero status on b is the first error the command finds.
    Node(b)->m_nStatus = 1;
    workspace.calls.clear();
    doc.OnFindFirstError();
    EXPECT_EQ(doc.m_Flow.m_nSelectedID, b);
    EXPECT_EQ(doc.m_Flow.m_bSearchMark, 1);
    EXPECT_EQ(workspace.calls, std::vector<std::string>{"ScrollToObject " + std::to_string(b) + ",1"});
}

TEST_F(ObjectCommands, DeletingAndResettingAreRefusedWithABeepWhileALongRunIsBusy)
{
    // While a run is busy, every long-process window made is a shown busy window. Restore removes
    // the maker when the test ends.
    SetLongProcessDlgMaker([]() -> ILongProcessDlg* { return new ShownBusyWindow; });
    struct Restore
    {
        ~Restore() { SetLongProcessDlgMaker(nullptr); }
    } restore;
    SetMessageBoxHook([](const CString&, UINT) { return IDYES; });
    flowtest::SetRampMainImage(doc.m_Flow, 8, 4);
    auto* slow = flowtest::Add(doc.m_Flow, new flowtest::CInvert, doc.m_Flow.m_nMainImageID);
    slow->SetLongProcess();
    // The object blocks inside its work and ignores abort, so the run stays busy until it is
    // released below.
    slow->block = true;
    slow->watchAbort = false;
    flowtest::NotifyWindow wnd;
    doc.m_Flow.RunPreview(&wnd);
    // The commands are tried only once the run is really inside the object.
    flowtest::WaitUntilInside(slow);

    // A changed parameter shows whether a reset went through.
    Node(b)->SetParamValue(0, 50);
    for (void (CGlowFurnaceDoc::*command)() :
         {&CGlowFurnaceDoc::OnDeleteObject, &CGlowFurnaceDoc::OnResetObject,
          &CGlowFurnaceDoc::OnDeleteFromGroup})
    {
        doc.m_Flow.m_nSelectedID = b;
        const INT_PTR undo = doc.m_Flow.m_UndoList.GetCount();
        gf::testing::ClearBeeps();
        (doc.*command)();
        // Each refused command gives one information beep and leaves the object, its value and the
        // undo list as they were.
        EXPECT_EQ(gf::testing::Beeps(),
                  std::vector<gf::sound::BeepRecord>{gf::sound::Message(MB_ICONINFORMATION)});
        ASSERT_NE(Node(b), nullptr);
        EXPECT_EQ(Node(b)->GetParamValue(0), 50);
        EXPECT_EQ(doc.m_Flow.m_UndoList.GetCount(), undo);
    }

    // The object is released and the run waited for, so the run ends before the fixture is torn
    // down.
    slow->block = false;
    flowtest::WaitForRun(doc.m_Flow);
}
