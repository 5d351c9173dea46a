// The command ids keep their numbers. A menu item, its toolbar button, its keys, its
// string and its handlers meet at one number, so a name given another number would move
// them all together, which no test that uses the names would see. This file alone writes
// the numbers (tools/check_command_ids.py lets it).

#include "flow/GraphConstants.h"
#include "platform/ui/Menu.h"
#include "resources/CommandIds.h"
#include "resources/Menus.h"
#include "resources/StringTable.h"
#include "resources/ToolBars.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
// id is the value the name compiles to, number is the literal it must equal, and name is printed
// on failure.
struct PinnedId
{
    UINT id;
    UINT number;
    const char* name;
};

// clang-format off
#define PIN(name, number) PinnedId{cmd::name, number, "cmd::" #name}
// PIN(kFileNew, 57600) expands to {cmd::kFileNew, 57600, "cmd::kFileNew"}. The last two entries
// are written out in full because their names sit outside cmd.
const PinnedId kPinnedIds[] = {
    PIN(kAppTitle, 57344), PIN(kIdleMessage, 57345), PIN(kFileNew, 57600), PIN(kFileOpen, 57601),
    PIN(kFileSave, 57603), PIN(kFileSaveAs, 57604), PIN(kFilePrintSetup, 57606), PIN(kFilePrint, 57607),
    PIN(kFilePrintDirect, 57608), PIN(kFilePrintPreview, 57609), PIN(kFileMruFirst, 57616),
    PIN(kFileMruLast, 57631), PIN(kEditCopy, 57634), PIN(kEditCut, 57635), PIN(kEditPaste, 57637),
    PIN(kEditUndo, 57643), PIN(kEditRedo, 57644), PIN(kAppAbout, 57664), PIN(kAppExit, 57665),
    PIN(kNextPane, 57680), PIN(kPrevPane, 57681), PIN(kViewToolbar, 59392), PIN(kViewStatusBar, 59393),
    PIN(kIndicatorCapsLock, 59137), PIN(kIndicatorNumLock, 59138), PIN(kIndicatorScrollLock, 59139),
    PIN(kCustomize, 35001), PIN(kOpenMainImage, 32791), PIN(kOpenQuickAccessFolder, 32812),
    PIN(kExportOutputImage, 32815), PIN(kBatchProcess, 32860), PIN(kImportLayeredPsd, 32898),
    PIN(kSaveFlowSnapshot, 32912), PIN(kPasteMainImagePath, 32922), PIN(kPasteMainImageBitmap, 32925),
    PIN(kPasteSecondaryImage, 32926), PIN(kSelectAll, 32916), PIN(kCheckExternalImages, 32921),
    PIN(kRemindToSave, 32901), PIN(kDoubleClickAdd, 32917), PIN(kAutoBump, 32918), PIN(kFind, 32902),
    PIN(kFindNext, 32903), PIN(kFindObjectBox, 32904), PIN(kClearSearch, 32906), PIN(kFindFirstError, 32910),
    PIN(kFindSelectedObject, 32911), PIN(kShowQuickHelpPane, 32794), PIN(kShowQuickAccessPane, 32852),
    PIN(kShowImagesPane, 32792), PIN(kShowAdjustmentPane, 32795), PIN(kShowWelcome, 32927),
    PIN(kShowTutorial, 32796), PIN(kLockLayout, 32888), PIN(kResetLayout, 32790), PIN(kShowTransparency, 32830),
    PIN(kShowMainFlow, 32832), PIN(kShowInsideGroup, 32833), PIN(kShowObjectIDs, 32913),
    PIN(kWhiteBackground, 32914), PIN(kLargePreview, 32897), PIN(kSplitOutputView, 32929), PIN(kNormalMode, 32781),
    PIN(kTearMode, 32858), PIN(kHandTool, 32776), PIN(kActualPixels, 32807), PIN(kZoomIn, 32808),
    PIN(kZoomOut, 32809), PIN(kZoomFit, 32810), PIN(kLockMonitor, 32931), PIN(kPause, 32879),
    PIN(kForceStop, 32880), PIN(kBypassObject, 32853), PIN(kBypassSelection, 32857), PIN(kBypassAfter, 32854),
    PIN(kBypassBefore, 32855), PIN(kRemoveAllBypasses, 32856), PIN(kDeleteObject, 32890), PIN(kResetObject, 32928),
    PIN(kRestoreBoxSize, 32861), PIN(kConnectWithBeams, 32933), PIN(kObjectCrumbs, 32915), PIN(kGroup, 32821),
    PIN(kUngroup, 32822), PIN(kAddGroupMask, 32837), PIN(kMinimizeToBlackBox, 32825), PIN(kDeviceBox, 32827),
    PIN(kRemoveFromGroup, 32831), PIN(kDeleteFromGroup, 32824), PIN(kMakeCircuitBoard, 32834),
    PIN(kPullFromCircuitBoard, 32835), PIN(kLibraryImportFromFile, 32896), PIN(kAddToLibrary, 32823),
    PIN(kAddAllToLibrary, 32819), PIN(kExportGroupToFile, 32828), PIN(kImportDeviceFile, 32829),
    PIN(kLibraryRemoveItem, 32820), PIN(kLibraryImport, 32877), PIN(kLibraryExport, 32878),
    PIN(kCreateVirtualEffect, 32865), PIN(kUnwrapVirtualEffect, 32866), PIN(kExportToVfbox, 32900),
    PIN(kImportFromVfbox, 32899), PIN(kEditParametersGroup, 32894), PIN(kExportAsVirtualEffect, 32863),
    PIN(kGeneralSettings, 32862), PIN(kGenerateSourceCode, 32836), PIN(kTestVfbox, 32920), PIN(kOpenManual, 32778),
    PIN(kHomePage, 32777), PIN(kResourcesWeb, 32895), PIN(kMaskMagicWand, 32867), PIN(kMaskFromColor, 32868),
    PIN(kMaskLive, 32869), PIN(kMaskPaint, 32870), PIN(kMaskErase, 32871), PIN(kMaskMoveImage, 32872),
    PIN(kMaskMarkBackground, 32873), PIN(kMaskMarkObject, 32874), PIN(kMaskRecognize, 32875),
    PIN(kMaskInvert, 32891), PIN(kMaskClear, 32893), PIN(kFinishMaskEditing, 32816), PIN(kCropMode, 32883),
    PIN(kCropRotateMode, 32884), PIN(kCropResetRotation, 32885), PIN(kCropResetAll, 32886),
    PIN(kCropGolden, 32887), PIN(kApplyCrop, 32881), PIN(kCancelCrop, 32882),
    // The two a flow sends its owner when a run ends, declared with the flow engine.
    PinnedId{PROCESSFINISHED, 32813, "PROCESSFINISHED"}, PinnedId{PROCESSABORTED, 32817, "PROCESSABORTED"},
};
// clang-format on
#undef PIN

TEST(CommandIds, EveryNameKeepsItsNumber)
{
    for (const PinnedId& p : kPinnedIds)
        EXPECT_EQ(p.id, p.number) << p.name;
}

TEST(CommandIds, NoTwoNamesShareANumber)
{
    std::map<UINT, const char*> seen;
    for (const PinnedId& p : kPinnedIds)
    {
        // emplace refuses a key that is already present and points at the entry that holds it, so
        // the message names both entries. The test checks the compiled ids, so once
        // EveryNameKeepsItsNumber passes, the written numbers are distinct too.
        const auto [at, added] = seen.emplace(p.id, p.name);
        EXPECT_TRUE(added) << p.name << " and " << at->second << " are both " << p.id;
    }
}

// Walks sub-menus to any depth. An item with id 0 is not recorded, but its children are still
// walked.
void AddMenuCommands(const std::vector<MenuItemTemplate>& items, std::set<UINT>& ids)
{
    for (const MenuItemTemplate& item : items)
    {
        if (item.id)
            ids.insert(item.id);
        AddMenuCommands(item.items, ids);
    }
}

TEST(CommandIds, EveryCommandOfTheResourcesIsPinned)
{
    // The menus, accelerator tables and toolbars by resource id, and the strings of the
    // command range.
    std::set<UINT> used;
    // Only resource ids 1 to 1023 are looked up. A resource may be a menu, an accelerator table, a
    // toolbar or several of these.
    for (UINT resource = 1; resource < 1024; ++resource)
    {
        if (const MenuTemplate* menu = gf::res::FindMenu(resource))
            AddMenuCommands(*menu, used);
        if (const std::vector<ACCEL>* keys = gf::res::FindAccelerators(resource))
            for (const ACCEL& key : *keys)
                used.insert(key.cmd);
        if (const ToolBarTemplate* bar = gf::res::FindToolBar(resource))
            for (UINT item : bar->items)
                if (item)
                    used.insert(item);
    }
    // The loop variable is a UINT, so reaching 0xFFFF does not overflow.
    for (UINT id = 0x8000; id <= 0xFFFF; ++id)
        if (gf::res::FindString(id))
            used.insert(id);
    // Without this check, a walk that found nothing would make the check below pass with nothing
    // to compare.
    ASSERT_GT(used.size(), 100u) << "the walk found the resources";

    std::set<UINT> pinned;
    for (const PinnedId& p : kPinnedIds)
        pinned.insert(p.id);
    // Only one direction is checked: every id found in the resources must be pinned, but a pinned
    // id need not be used.
    for (UINT id : used)
        EXPECT_TRUE(pinned.count(id)) << id << " is in the resources without a pinned name";
}
} // namespace
