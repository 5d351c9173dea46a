// The document's command table: every command's enabled and checked state over
// the document's states, rules that only read, the commands the menus show with
// the table's texts, and the file commands and Pause reached through the table.
#include "DocFakes.h"

#include "document/DocCommandIds.h"
#include "document/DocCommands.h"
#include "flow/GraphGroup.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Menu.h"
#include "resources/Menus.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>

using namespace doctest;
using namespace doccmd;

namespace
{


// The states of the table, in column order.
enum CommandState
{
    csNoImage,   // no main image, nothing selected
    csImage,     // a main image, nothing selected
    csBusy,      // the busy window shown, object 5 selected
    csMainImage, // id 1 selected
    csOutput,    // id 2 selected
    csFive,      // object 5 selected
    csMulti,     // objects 3 and 4 multi-selected
    csGroup,     // a group current (3 and 4 in it), nothing selected
    csGroupSel,  // the same with its member 3 selected
    csInside,    // the same with the group's inside shown
    csDevice,    // the group a Device Box, its member 3 selected
    csEffect,    // the Virtual Effect object 6 selected
    // csCount is the number of states, twelve, and so the length every table row must have once
    // its blanks are removed.
    csCount
};

// The constructor builds one flow that all states share. Enter then changes only the selection,
// the group's flags, the busy window and the main image, so the check-mark settings made in the
// constructor read the same in every column.
class DocCommands : public DocTest
{
protected:
    DocCommands()
    {
        for (int x : {400, 600, 800})
            doc.m_Flow.AddNodeAt(41, x, 300, nullptr); // ids 3, 4, 5
        // The effect object is added after the three plain objects, so its id is the largest, and
        // State walks ids 1 up to it.
        effect = doc.m_Flow.AddNodeAt(NODE_VIRTUALDEVICE, 1000, 300, nullptr);
        group = doc.m_Flow.AddGroup(doc.m_Flow.NewGroupId());
        const int groupId = group->m_nID;
        // Objects 3 and 4 become members of the group, which gives the group states a member to
        // select.
        Node(3)->m_nGroup = Node(4)->m_nGroup = group->m_nID;
        doc.m_Flow.m_nSelectedID = 0;
        // What the check marks show, the same in every state.
        Node(5)->m_bBypass = 1;
        Node(effect)->m_bBeams = 1;
        group->m_bHasMask = 1;
        group->m_bMinimized = 1;
        doc.m_bRemindToSave = 1;
        doc.m_bShowIDs = 0;
        doc.m_bShowTransparency = 1;
        doc.m_bSplitView = 0;
        doc.m_bLargePreview = 1;
        doc.m_Flow.m_bPaused = 1;
        // Undo and redo have a step to take, the object clipboard a copy, the system clipboard a bitmap.
        for (int i = 0; i < 3; ++i)
            doc.m_Flow.Checkpoint();
        // Three checkpoints and then one undo leave steps on both the undo and the redo list, so
        // Undo and Redo have something to act on.
        doc.m_Flow.Undo();
        group = doc.m_Flow.FindGroup(groupId); // the undo made the flow's objects anew
        doc.m_pClipFile = std::make_unique<CMemFile>();
        if (OpenClipboard(nullptr))
        {
            EmptyClipboard();
            // The header describes a 1x1 bitmap with one plane, 24 bits per pixel and no
            // compression. The 4 bytes after it are its one row: 3 pixel bytes padded to a 4-byte
            // boundary.
            BITMAPINFOHEADER header{sizeof header, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
            auto* dib = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof header + 4));
            std::memcpy(dib, &header, sizeof header);
            // The clipboard takes ownership of the block once it is set, so the block is not freed
            // here.
            SetClipboardData(CF_DIB, dib);
            CloseClipboard();
        }
    }
    // busy is a member of this fixture and is destroyed before the base fixture's document.
    // Detaching it first keeps the flow from pointing at a destroyed object, and unpausing undoes
    // the constructor's pause.
    ~DocCommands() override
    {
        doc.m_Flow.m_pLongProcessDlg = nullptr;
        doc.m_Flow.m_bPaused = 0;
    }

    CGraphNode* Node(int id) { return doc.m_Flow.FindNode(id); }

    // Enter first resets every field an earlier state may have set, then applies the state asked
    // for. This lets states be entered in any order, with each case adding only to the common
    // base.
    void Enter(CommandState state)
    {
        CGraphMaster& flow = doc.m_Flow;
        flow.m_nSelectedID = flow.m_nCurrentGroup = flow.m_nOpenGroup = 0;
        flow.ClearMultiSelection();
        flow.m_pLongProcessDlg = nullptr;
        group->m_bDevice = 0;
        doc.m_MainImage.Free();
        // Every state except csNoImage gets a 4x3 main image, so the rows that depend on an image
        // differ between the first two columns.
        if (state != csNoImage)
            doc.m_MainImage.Create(4, 3);
        switch (state)
        {
        case csBusy:
            flow.m_pLongProcessDlg = &busy;
            flow.m_nSelectedID = 5;
            break;
        case csMainImage:
            flow.m_nSelectedID = 1;
            break;
        case csOutput:
            flow.m_nSelectedID = 2;
            break;
        case csFive:
            flow.m_nSelectedID = 5;
            break;
        case csMulti:
            Node(3)->m_bMultiSelected = 1;
            Node(4)->m_bMultiSelected = 2;
            break;
        // The fall-through chain builds the group states on top of each other. Device sets the box
        // flag and then does what GroupSel and Inside do. All three select member 3, Inside also
        // opens the group, and every path ends by making the group current.
        case csDevice:
            group->m_bDevice = 1;
            [[fallthrough]];
        case csInside:
        case csGroupSel:
            flow.m_nSelectedID = 3;
            if (state == csInside)
                flow.m_nOpenGroup = group->m_nID;
            [[fallthrough]];
        case csGroup:
            flow.m_nCurrentGroup = group->m_nID;
            break;
        case csEffect:
            // effect holds the id returned by AddNodeAt, not a fixed number.
            flow.m_nSelectedID = effect;
            break;
        default:
            break;
        }
    }

    // The update as the framework asks it: through a view, which passes it on to the document.
    SeenCmdUI Update(UINT id)
    {
        SeenCmdUI ui;
        ui.m_nID = id;
        // TRUE is MFC's disable-if-no-handler flag, which is why Cut, handled by no one, reads as
        // disabled.
        ui.DoUpdate(&workspace, TRUE);
        return ui;
    }

    // Everything an update rule could change, as one text: the flow's and the
    // document's state, then what was asked of the views, the frame and the user.
    std::string Fingerprint() { return State() + " | " + Calls(); }
    // The flow body enters as its length and a hash, which keeps the text short while any edit to
    // the serialized flow still changes it. The scalar fields follow in a fixed order, so two
    // fingerprints compare field by field.
    std::string State()
    {
        std::ostringstream s;
        const CGraphMaster& flow = doc.m_Flow;
        s << Body(doc.m_Flow).size() << ':' << std::hash<std::string>{}(Body(doc.m_Flow)) << ' '
          << flow.m_nSelectedID << ' ' << flow.m_nCurrentGroup << ' ' << flow.m_nOpenGroup << ' '
          << flow.IsChanged() << ' ' << flow.IsPaused() << ' ' << flow.m_UndoList.GetCount() << ' '
          << flow.m_RedoList.GetCount() << ' ' << (flow.m_pLongProcessDlg != nullptr) << ' '
          << doc.m_bRemindToSave << ' ' << int(doc.m_bShowIDs) << ' ' << doc.m_bShowTransparency << ' '
          << doc.m_bSplitView << ' ' << doc.m_bLargePreview << ' ' << doc.IsModified() << ' '
          << doc.m_MainImage.GetWidth() << 'x' << doc.m_MainImage.GetHeight() << ' '
          << Utf8(doc.m_strMainImagePath) << ' ' << doc.m_pClipFile.get() << ' ' << doc.m_pBatchDlg << ' '
          << doc.m_arrBatchFiles.GetSize();
        // Ids 1 up to effect cover the main image, the output and every object the constructor
        // added. Ids with no object are skipped.
        for (int id = 1; id <= effect; ++id)
        {
            const CGraphNode* n = doc.m_Flow.FindNode(id);
            if (!n)
                continue;
            s << " [" << n->m_nID << ' ' << n->m_bMultiSelected << ' ' << n->m_bBypass << ' ' << n->m_bBeams
              << ' ' << n->m_nGroup << ' ' << n->m_nX << ',' << n->m_nY << ']';
        }
        // The group's four flags are printed run together as digits after a "g".
        s << " g" << group->m_bDevice << group->m_bMinimized << int(group->m_bHasMask) << group->m_bCircuit;
        return s.str();
    }
    std::string Calls()
    {
        // Calls records only counts, not contents. Any request an update makes of the frame,
        // views, preview, user or shell, and any beep, shows up as a changed count.
        std::ostringstream s;
        s << doc.previews << ' ' << frame.calls.size() << ' ' << workspace.calls.size() << ' '
          << workspace.updates << ' ' << preview.calls.size() << ' ' << preview.updates << ' '
          << messages.size() << ' ' << shell.prompts << ' ' << shell.settingsShown << ' '
          << shell.manualOpened << ' ' << shell.imageChecks << ' ' << gf::testing::Beeps().size();
        return s.str();
    }

    CGraphGroup* group = nullptr;
    int effect = 0;
    // busy is set as the flow's busy window in csBusy and in the busy-window test, and the
    // destructor detaches it.
    ShownBusyWindow busy;
};

// Squeezed removes the blanks that group the table's columns, leaving one character per state. For
// example, "11 1 111 1 1111 1" becomes 12 characters, which equals csCount.
std::string Squeezed(std::string row)
{
    row.erase(std::remove(row.begin(), row.end(), ' '), row.end());
    return row;
}
} // namespace

TEST_F(DocCommands, EveryCommandIsEnabledAndCheckedAsItsRuleSaysInEveryState)
{
    // Per command, one character per state in the order of CommandState:
    // noImage image | busy | id1 id2 id5 | multi | group groupSel inside device | effect.
    // Checks: 0/1 the check mark, - no check mark set.
    struct Row
    {
        UINT id;
        const char* enabled;
        const char* checked;
    };
    // clang-format off
    const Row rows[] = {
        {kFileSave,             "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kFileSaveAs,           "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kExportOutputImage,    "01 0 111 1 1111 1", "-- - --- - ---- -"},
        {kBatchProcess,         "01 0 111 1 1111 1", "-- - --- - ---- -"},
        {kImportLayeredPsd,     "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kSaveFlowSnapshot,     "01 0 111 1 1111 1", "-- - --- - ---- -"},
        {kEditUndo,             "11 0 111 1 1111 1", "-- - --- - ---- -"},
        {kEditRedo,             "11 0 111 1 1111 1", "-- - --- - ---- -"},
        {kEditCopy,             "00 1 111 0 1111 1", "-- - --- - ---- -"},
        {kEditPaste,            "11 0 111 1 1111 1", "-- - --- - ---- -"},
        {kPasteMainImagePath,   "00 0 000 0 0000 0", "-- - --- - ---- -"},
        {kPasteMainImageBitmap, "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kPasteSecondaryImage,  "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kSelectAll,            "11 0 111 1 1111 1", "-- - --- - ---- -"},
        {kCheckExternalImages,  "01 0 111 1 1111 1", "-- - --- - ---- -"},
        {kRemindToSave,         "11 1 111 1 1111 1", "11 1 111 1 1111 1"},
        {kFindFirstError,       "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kFindSelectedObject,   "00 1 111 0 0111 1", "-- - --- - ---- -"},
        {kBypassObject,         "00 1 001 0 0111 1", "00 1 001 0 0000 0"},
        {kBypassSelection,      "00 0 000 1 0000 0", "-- - --- - ---- -"},
        {kBypassAfter,          "00 1 111 0 0111 1", "-- - --- - ---- -"},
        {kBypassBefore,         "00 1 111 0 0111 1", "-- - --- - ---- -"},
        {kRemoveAllBypasses,    "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kDeleteObject,         "00 1 001 0 1111 1", "-- - --- - ---- -"},
        {kResetObject,          "00 1 001 0 1111 1", "-- - --- - ---- -"},
        {kConnectWithBeams,     "00 1 111 0 0111 1", "00 0 000 0 0000 1"},
        {kObjectCrumbs,         "11 0 111 1 1111 1", "-- - --- - ---- -"},
        {doccmd::kGroup,        "00 0 000 1 0000 0", "-- - --- - ---- -"},
        {kUngroup,              "00 0 000 0 1100 0", "-- - --- - ---- -"},
        {kAddGroupMask,         "00 0 000 0 1111 0", "00 0 000 0 1111 0"},
        {kMinimizeToBlackBox,   "00 0 000 0 1101 0", "00 0 000 0 1111 0"},
        {kDeviceBox,            "00 0 000 0 1101 0", "00 0 000 0 0001 0"},
        {kRemoveFromGroup,      "00 0 000 0 0100 0", "-- - --- - ---- -"},
        {kDeleteFromGroup,      "00 0 000 0 0100 0", "-- - --- - ---- -"},
        {kMakeCircuitBoard,     "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kPullFromCircuitBoard, "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kAddToLibrary,         "00 0 000 0 1111 1", "-- - --- - ---- -"},
        {kLibraryImportFromFile,"11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kExportGroupToFile,    "00 0 000 0 1111 0", "-- - --- - ---- -"},
        {kImportDeviceFile,     "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kRestoreBoxSize,       "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kAddAllToLibrary,      "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kGeneralSettings,      "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kGenerateSourceCode,   "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kShowTransparency,     "11 1 111 1 1111 1", "11 1 111 1 1111 1"},
        {kShowObjectIDs,        "11 1 111 1 1111 1", "00 0 000 0 0000 0"},
        {kCreateVirtualEffect,  "01 0 111 1 1101 1", "-- - --- - ---- -"},
        {kUnwrapVirtualEffect,  "00 0 000 0 0000 1", "-- - --- - ---- -"},
        {kExportToVfbox,        "00 0 000 0 0000 1", "-- - --- - ---- -"},
        {kImportFromVfbox,      "01 0 111 1 1111 1", "-- - --- - ---- -"},
        {kEditParametersGroup,  "01 0 111 1 1111 1", "-- - --- - ---- -"},
        {kExportAsVirtualEffect, "01 0 111 1 1111 1", "-- - --- - ---- -"},
        {kTestVfbox,            "01 0 111 1 1111 1", "-- - --- - ---- -"},
        {kLargePreview,         "01 0 111 1 1111 1", "11 1 111 1 1111 1"},
        {kSplitOutputView,      "01 0 111 1 1111 1", "00 0 000 0 0000 0"},
        {kPause,                "11 1 111 1 1111 1", "11 1 111 1 1111 1"},
        {kForceStop,            "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kOpenManual,           "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kHomePage,             "11 1 111 1 1111 1", "-- - --- - ---- -"},
        {kResourcesWeb,         "11 1 111 1 1111 1", "-- - --- - ---- -"},
        // Handled by nobody: shown disabled everywhere.
        {kEditCut,              "00 0 000 0 0000 0", "-- - --- - ---- -"},
    };
    // clang-format on
    // Every command of the table has its row here.
    std::set<UINT> listed;
    // The coverage check runs one way only. A row whose id is not in the table, such as Cut, is
    // allowed, but a table command with no row fails.
    for (const Row& row : rows)
        listed.insert(row.id);
    for (const gf::doc::DocCommand& command : gf::doc::DocumentCommands())
        EXPECT_TRUE(listed.count(command.id)) << command.id << " has no expected row";

    // All states are entered one after another on the same fixture. Enter's reset keeps each
    // column independent of the ones checked before it.
    for (int state = 0; state < csCount; ++state)
    {
        Enter(static_cast<CommandState>(state));
        for (const Row& row : rows)
        {
            const std::string enabled = Squeezed(row.enabled), checked = Squeezed(row.checked);
            // A row whose state string has the wrong length stops the test here, instead of being
            // compared against the wrong columns.
            ASSERT_EQ(enabled.size(), size_t(csCount)) << row.id;
            ASSERT_EQ(checked.size(), size_t(csCount)) << row.id;
            const SeenCmdUI ui = Update(row.id);
            // A negative value means no rule set it and prints as '-'. Otherwise the value prints
            // as the digit 0 or 1.
            const char gotEnabled = ui.enabled < 0 ? '-' : char('0' + ui.enabled);
            const char gotChecked = ui.checked < 0 ? '-' : char('0' + ui.checked);
            EXPECT_EQ(gotEnabled, enabled[size_t(state)]) << "command " << row.id << ", state " << state;
            EXPECT_EQ(gotChecked, checked[size_t(state)]) << "check of " << row.id << ", state " << state;
        }
    }
}

TEST_F(DocCommands, UpdateRulesOnlyRead)
{
    for (int state = 0; state < csCount; ++state)
    {
        Enter(static_cast<CommandState>(state));
        // The fingerprint is taken once per state and checked after each command, so a change is
        // reported at the first command that made it.
        const std::string before = Fingerprint();
        for (const gf::doc::DocCommand& command : gf::doc::DocumentCommands())
        {
            Update(command.id);
            Update(command.id);
            ASSERT_EQ(Fingerprint(), before)
                << "the update of " << command.id << " changed something, state " << state;
        }
    }
}

TEST_F(DocCommands, WithoutAMainImageTheImageCommandsAreOff)
{
    Enter(csNoImage);
    for (UINT id : {kExportOutputImage, kBatchProcess, kSaveFlowSnapshot, kCheckExternalImages, kTestVfbox,
                    kSplitOutputView, kLargePreview})
        EXPECT_EQ(Update(id).enabled, 0) << id;
    // A key still reaches the batch command, which says why it does nothing.
    EXPECT_TRUE(workspace.OnCmdMsg(kBatchProcess, CN_COMMAND, nullptr));
    // Exactly one message is expected. Only its first 14 characters are checked: "Not yet ready"
    // plus a newline.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, 14), "Not yet ready\n");
    // The command creates no batch dialog.
    EXPECT_EQ(doc.m_pBatchDlg, nullptr);
}

TEST_F(DocCommands, WhileTheBusyWindowIsShownTheEditingCommandsAreOff)
{
    Enter(csImage);
    const UINT ids[] = {kEditUndo, kEditRedo, kEditPaste, kSelectAll, kObjectCrumbs};
    for (UINT id : ids)
        EXPECT_EQ(Update(id).enabled, 1) << id;
    // The state is csImage in both loops and only the busy pointer differs, so the change from 1
    // to 0 comes from the busy window alone.
    doc.m_Flow.m_pLongProcessDlg = &busy;
    for (UINT id : ids)
        EXPECT_EQ(Update(id).enabled, 0) << id;
}

TEST_F(DocCommands, RulesThatAlwaysEnableDoNothingWithNothingToActOn)
{
    Enter(csImage);
    // Clearing the constructor's bypass on object 5 leaves the flow with no bypass for Remove All
    // Bypasses to remove.
    Node(5)->m_bBypass = 0;
    // Only State is compared, so any messages or other calls these commands make are not checked.
    const std::string before = State();
    for (UINT id : {kRemoveAllBypasses, kMakeCircuitBoard, kPullFromCircuitBoard, kFindFirstError})
    {
        EXPECT_EQ(Update(id).enabled, 1) << id;
        EXPECT_TRUE(workspace.OnCmdMsg(id, CN_COMMAND, nullptr)) << id;
    }
    // Remove All Bypasses on a flow without bypasses, the circuit-board commands without a group:
    // the flow is the same.
    EXPECT_EQ(State(), before);
}

TEST_F(DocCommands, PauseAndTheFileCommandsAreReachedThroughTheTable)
{
    // The test starts unpaused, the opposite of the constructor, so the first Pause visibly turns
    // pausing on.
    doc.m_Flow.m_bPaused = 0;
    EXPECT_TRUE(workspace.OnCmdMsg(kPause, CN_COMMAND, nullptr));
    EXPECT_EQ(doc.m_Flow.IsPaused(), 1);
    EXPECT_EQ(Update(kPause).checked, 1);
    EXPECT_TRUE(workspace.OnCmdMsg(kPause, CN_COMMAND, nullptr));
    EXPECT_EQ(doc.m_Flow.IsPaused(), 0);
    EXPECT_EQ(Update(kPause).checked, 0);

    // Save under the document's name; Save As asks for one.
    const std::string path = dir.Utf8("kept.flow");
    // FALSE is MFC's add-to-recent-files flag, so the name is set without touching the
    // recent-files list.
    doc.SetPathName(CString::FromUtf8(path), FALSE);
    // Marking the document modified lets the test see the save clear the flag.
    doc.SetModifiedFlag(TRUE);
    EXPECT_TRUE(workspace.OnCmdMsg(kFileSave, CN_COMMAND, nullptr));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(shell.prompts, 0);
    // chosen is the name the fake save dialog returns. Save As writes to it and takes it as the
    // document's new path.
    shell.chosen = CString::FromUtf8(dir.Utf8("other.flow"));
    EXPECT_TRUE(workspace.OnCmdMsg(kFileSaveAs, CN_COMMAND, nullptr));
    EXPECT_EQ(shell.prompts, 1);
    EXPECT_EQ(Utf8(shell.shownTitle), "Save Project");
    EXPECT_TRUE(std::filesystem::exists(dir.Utf8("other.flow")));
    EXPECT_EQ(Utf8(doc.GetPathName()), dir.Utf8("other.flow"));
}

TEST_F(DocCommands, TheMenusShowTheTablesTextsAndEveryTextIsInAMenu)
{
    // Installs the resources so LoadMenu can find the menus walked below.
    gf::res::InstallResources();
    // id -> the texts the menus give it.
    std::map<UINT, std::set<std::u16string>> shown;
    // walk recurses into submenus and skips separators and other items with id 0. It keeps every
    // text seen for an id, since one command can appear in several menus.
    std::function<void(HMENU)> walk = [&](HMENU menu)
    {
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
        {
            if (HMENU sub = GetSubMenu(menu, i))
            {
                walk(sub);
                continue;
            }
            const UINT id = GetMenuItemID(menu, i);
            if (id == 0)
                continue;
            TCHAR text[256] = {};
            // Reading at most 255 characters leaves room in the 256-element buffer for the
            // terminator.
            GetMenuString(menu, static_cast<UINT>(i), text, 255, MF_BYPOSITION);
            shown[id].insert(text);
        }
    };
    for (UINT menuId : {128u, 290u, 293u, 319u, 320u, 248u})
    {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(menuId)) << menuId;
        walk(menu.m_hMenu);
    }
    int documentItems = 0;
    for (const auto& [id, texts] : shown)
    {
        // Menu ids that the document's table does not hold are left out of both checks.
        const gf::doc::DocCommand* command = gf::doc::FindDocumentCommand(id);
        if (!command)
            continue;
        ++documentItems;
        for (const std::u16string& text : texts)
        {
            const auto& own = command->menuTexts;
            // A null entry in a command's menuTexts never matches, and the reverse check below
            // skips it.
            EXPECT_TRUE(
                std::any_of(own.begin(), own.end(), [&](const char16_t* t) { return t && text == t; }))
                << id << " shows \"" << Utf8(CString(text.c_str())) << "\", which the table does not give it";
        }
    }
    // This lower bound keeps a failed resource load, or a walk that found nothing, from passing
    // without checking anything.
    EXPECT_GE(documentItems, 50);
    // This is the reverse direction: every non-null text in the table must appear under its
    // command's id in some menu.
    for (const gf::doc::DocCommand& command : gf::doc::DocumentCommands())
        for (const char16_t* text : command.menuTexts)
        {
            if (!text)
                continue;
            EXPECT_TRUE(shown[command.id].count(text))
                << command.id << " \"" << Utf8(CString(text)) << "\" is in no menu";
        }
    // The texts users know, blanks and all.
    EXPECT_TRUE(shown[kUngroup].count(u"Ungroup "));
    EXPECT_TRUE(shown[kAddToLibrary].count(u"Add Group To Library"));
    EXPECT_FALSE(shown.count(kEditCut)) << "Cut is on keys only";
}
