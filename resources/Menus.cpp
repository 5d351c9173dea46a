// Menus and accelerator tables.

#include "resources/Menus.h"

#include "platform/ui/Input.h"
#include "platform/ui/ImageList.h"
#include "resources/Bitmaps.h"
#include "resources/CommandIds.h"
#include "resources/Cursors.h"
#include "resources/DialogTemplates.h"
#include "resources/Icons.h"
#include "resources/StringTable.h"
#include "resources/ToolBars.h"

namespace
{
// The "User Library" list's context menu.
const MenuTemplate k292{
    {u"Library",
     0,
     0,
     {
         {u"Remove Item", cmd::kLibraryRemoveItem, 0, {}},
         {nullptr, 0, 0, {}},
         {u"Import From File", cmd::kLibraryImport, 0, {}},
         {u"Export To File", cmd::kLibraryExport, 0, {}},
     }},
};

// Shorthands for the tables below.
MenuItemTemplate Item(const char16_t* text, UINT id, UINT flags = 0)
{
    // A plain command item, kept a command rather than a popup by its empty child list. Flags
    // default to 0, an enabled item; the menu bar passes MF_GRAYED only for the recent-file
    // placeholder. Text after a tab is the shortcut shown at the item's right, and an ampersand
    // marks the next letter as its access key. Every Ctrl shortcut named in the menu bar has an
    // entry in k128.
    return {text, id, flags, {}};
}
MenuItemTemplate Separator()
{
    // A null text with id 0 and no children is a separator row; k292 writes the same value out
    // directly.
    return {nullptr, 0, 0, {}};
}
MenuItemTemplate Popup(const char16_t* text, std::vector<MenuItemTemplate> items)
{
    // A submenu with id 0, whose children are moved in from the by-value parameter. Popups nest,
    // as Paste Special does inside Edit, and the top level of every template here holds only
    // popups.
    return {text, 0, 0, std::move(items)};
}

// The main frame's menu bar.
const MenuTemplate kMenuBar{
    Popup(u"&File",
          {Item(u"Open Main Image", cmd::kOpenMainImage),
           Item(u"Open Quick Access Folder...", cmd::kOpenQuickAccessFolder), Separator(),
           Item(u"Export Output Image...", cmd::kExportOutputImage),
           Item(u"Batch Process...", cmd::kBatchProcess), Separator(),
           Item(u"&New Project\tCtrl+N", cmd::kFileNew), Item(u"&Open Project...\tCtrl+O", cmd::kFileOpen),
           Item(u"&Save Project\tCtrl+S", cmd::kFileSave), Item(u"Save Project &As...", cmd::kFileSaveAs),
           Separator(), Item(u"Import Layered PSD...", cmd::kImportLayeredPsd),
           Item(u"Save Flow Snapshot...", cmd::kSaveFlowSnapshot), Separator(),
           Item(u"Recent File", cmd::kFileMruFirst, MF_GRAYED), Separator(), Item(u"E&xit", cmd::kAppExit)}),
    Popup(u"&Edit",
          {Item(u"&Undo\tCtrl+Z", cmd::kEditUndo), Item(u"Redo", cmd::kEditRedo), Separator(),
           Item(u"&Copy\tCtrl+C", cmd::kEditCopy), Item(u"&Paste\tCtrl+V", cmd::kEditPaste),
           Popup(u"Paste Special", {Item(u"Main Image (Text Path)", cmd::kPasteMainImagePath),
                                    Item(u"Main Image (Bitmap)", cmd::kPasteMainImageBitmap), Separator(),
                                    Item(u"Secondary Image (Bitmap)", cmd::kPasteSecondaryImage)}),
           Item(u"Select All", cmd::kSelectAll), Separator(),
           Item(u"Check External Images...", cmd::kCheckExternalImages), Separator(),
           Item(u"Remind to Save Changes", cmd::kRemindToSave),
           Item(u"Add Objects with Double-Click", cmd::kDoubleClickAdd),
           Item(u"Auto-Bump Objects", cmd::kAutoBump), Separator(), Item(u"Find Next\tF3", cmd::kFindNext),
           Item(u"Find First Error", cmd::kFindFirstError),
           Item(u"Find Selected Object", cmd::kFindSelectedObject)}),
    Popup(u"&View",
          {Popup(u"Menu Bars",
                 {Item(u"&Toolbar", cmd::kViewToolbar), Item(u"&Status Bar", cmd::kViewStatusBar)}),
           Popup(u"Panels", {Item(u"Quick help", cmd::kShowQuickHelpPane),
                             Item(u"Quick Access", cmd::kShowQuickAccessPane),
                             Item(u"Show Objects Panel", cmd::kShowImagesPane),
                             Item(u"Show Adjustment Panel", cmd::kShowAdjustmentPane)}),
           Item(u"Show Welcome", cmd::kShowWelcome), Item(u"Show Tutorial", cmd::kShowTutorial),
           Popup(u"Layout", {Item(u"Lock Layout", cmd::kLockLayout), Separator(),
                             Item(u"Reset Layout", cmd::kResetLayout)}),
           Separator(), Item(u"Show Transparency", cmd::kShowTransparency), Separator(),
           Item(u"Show Main Flow", cmd::kShowMainFlow), Item(u"Show Inside Group", cmd::kShowInsideGroup),
           Item(u"Show Object IDs", cmd::kShowObjectIDs), Item(u"White Background", cmd::kWhiteBackground),
           Separator(), Item(u"Large Preview", cmd::kLargePreview),
           Item(u"Split Output View", cmd::kSplitOutputView)}),
    Popup(u"Objects",
          {Item(u"Bypass Object", cmd::kBypassObject), Item(u"Bypass Selection", cmd::kBypassSelection),
           Item(u"Bypass All Objects After", cmd::kBypassAfter),
           Item(u"Bypass All Objects Before", cmd::kBypassBefore), Separator(),
           Item(u"Remove All Bypasses", cmd::kRemoveAllBypasses), Separator(),
           Item(u"Delete Object", cmd::kDeleteObject), Separator(),
           Item(u"Object Crumbs...", cmd::kObjectCrumbs)}),
    Popup(u"Groups", {Item(u"Group", cmd::kGroup), Item(u"Ungroup ", cmd::kUngroup),
                      Item(u"Add Group Mask Channel", cmd::kAddGroupMask), Separator(),
                      Item(u"Minimize To Black Box", cmd::kMinimizeToBlackBox),
                      Item(u"Set Device Box (Lock)", cmd::kDeviceBox), Separator(),
                      Item(u"Remove Object From Group", cmd::kRemoveFromGroup),
                      Item(u"Delete Object From Group", cmd::kDeleteFromGroup), Separator(),
                      Item(u"Go Inside Group", cmd::kShowInsideGroup)}),
    Popup(u"Library", {Item(u"Import From File...", cmd::kLibraryImportFromFile),
                       Item(u"Add Group to Library...", cmd::kAddToLibrary)}),
    Popup(u"Virtual Effect", {Item(u"Create Virtual Effect", cmd::kCreateVirtualEffect),
                              Item(u"Unwrap Virtual Effect", cmd::kUnwrapVirtualEffect), Separator(),
                              Item(u"Export to VFBOX File...", cmd::kExportToVfbox),
                              Item(u"Import from VFBOX File...", cmd::kImportFromVfbox), Separator(),
                              Item(u"Add to User Library...", cmd::kAddToLibrary), Separator(),
                              Item(u"Add/Edit Parameters Group", cmd::kEditParametersGroup)}),
    Popup(u"Tools", {Item(u"General Settings", cmd::kGeneralSettings), Separator(),
                     Item(u"Generate Source Code", cmd::kGenerateSourceCode), Separator(),
                     Item(u"Test VFBOX", cmd::kTestVfbox)}),
    Popup(u"&Help", {Item(u"&About GlowFurnace", cmd::kAppAbout),
                     Item(u"Furnace Resources on the Web", cmd::kResourcesWeb)}),
};

// The workspace's context menu for the main flow.
const MenuTemplate k290{
    Popup(u"Connection",
          {Popup(u"Bypass", {Item(u"Bypass Object", cmd::kBypassObject),
                             Item(u"Bypass Selection", cmd::kBypassSelection),
                             Item(u"Bypass All Objects After", cmd::kBypassAfter),
                             Item(u"Bypass All Objects Before", cmd::kBypassBefore), Separator(),
                             Item(u"Remove All Bypasses", cmd::kRemoveAllBypasses)}),
           Item(u"Delete Object", cmd::kDeleteObject), Item(u"Reset Object to Default", cmd::kResetObject),
           Popup(u"Line Draw", {Item(u"Connect Output with Beams", cmd::kConnectWithBeams)}), Separator(),
           Item(u"Group", cmd::kGroup), Item(u"Ungroup ", cmd::kUngroup),
           Item(u"Add Group Mask Channel", cmd::kAddGroupMask), Separator(),
           Item(u"Add To Library", cmd::kAddToLibrary), Item(u"Go Inside Group", cmd::kShowInsideGroup),
           Separator(), Item(u"Minimize To Black Box", cmd::kMinimizeToBlackBox),
           Item(u"Device Box (Lock)", cmd::kDeviceBox), Separator(),
           Item(u"Remove Object From Group", cmd::kRemoveFromGroup), Separator(),
           Popup(u"Virtual Effect", {Item(u"Create Virtual Effect", cmd::kCreateVirtualEffect),
                                     Item(u"Unwrap Virtual Effect", cmd::kUnwrapVirtualEffect), Separator(),
                                     Item(u"Add/Edit Parameters Group", cmd::kEditParametersGroup)})}),
};

// The workspace's context menu inside an open group.
const MenuTemplate k293{
    Popup(u"Connection",
          {Item(u"Go to Main Flow", cmd::kShowMainFlow), Item(u"Add Group To Library", cmd::kAddToLibrary),
           Separator(), Item(u"Make Circuit Board", cmd::kMakeCircuitBoard),
           Item(u"Pull Objects from Circuit Board", cmd::kPullFromCircuitBoard)}),
};

// A menu no window shows: it holds the commands that have no item elsewhere.
const MenuTemplate k248{
    Popup(u"Hidden",
          {Item(u"Export Group to File...", cmd::kExportGroupToFile),
           Item(u"Import From File...", cmd::kImportDeviceFile), Separator(),
           Item(u"Original Size", cmd::kRestoreBoxSize), Item(u"Add All to Library", cmd::kAddAllToLibrary),
           Separator(), Item(u"Export as Virtual Effect", cmd::kExportAsVirtualEffect), Separator(),
           Item(u"Home Page", cmd::kHomePage)}),
};

// Mask and crop editing.
const MenuTemplate k308{Popup(u"Mask", {Item(u"Finish Mask Editing", cmd::kFinishMaskEditing)})};
// Reset All uses cmd::kCropResetAll, the same id DrawEditorToolPicture draws the reset-all arrow
// for, so the menu item and that tool reach one command.
const MenuTemplate k309{
    Popup(u"Crop", {Item(u"Apply and Return", cmd::kApplyCrop), Item(u"Cancel and Return", cmd::kCancelCrop),
                    Separator(), Item(u"Reset All", cmd::kCropResetAll)}),
};

// The preview's menus: the left half (source) and the right half (output).
const MenuTemplate k319{
    Popup(u"MONITOR", {Item(u"Open Main Image", cmd::kOpenMainImage), Separator(),
                       Item(u"Actual Pixels", cmd::kActualPixels), Item(u"Zoom Fit", cmd::kZoomFit),
                       Item(u"Lock Monitor", cmd::kLockMonitor), Separator(),
                       Item(u"Find First Error", cmd::kFindFirstError),
                       Item(u"Find This Object", cmd::kFindSelectedObject)}),
};
// Actual Pixels and Zoom Fit share their ids with k319, so both preview halves run the same zoom
// commands. Large Preview here also carries the View menu's id.
const MenuTemplate k320{
    Popup(u"MONITOR", {Item(u"Export Output Image...", cmd::kExportOutputImage), Separator(),
                       Item(u"Actual Pixels", cmd::kActualPixels), Item(u"Zoom Fit", cmd::kZoomFit),
                       Separator(), Item(u"Pause", cmd::kPause), Item(u"Large Preview", cmd::kLargePreview)}),
};

// FVIRTKEY makes the key field a virtual-key code. Rows with flags 0, such as '-' and '=', are
// matched as typed characters instead.
constexpr BYTE kKey = FVIRTKEY;
// With FVIRTKEY, letters and digits are given as their uppercase and digit characters, which equal
// those keys' virtual-key codes. Several commands get two keys: copy on Ctrl+C and Ctrl+Insert,
// paste on Ctrl+V and Shift+Insert, cut on Ctrl+X and Shift+Delete, undo on Ctrl+Z and
// Alt+Backspace, zoom in on '=' and numpad plus, Zoom Fit on Ctrl+0 and numpad 0, and Actual
// Pixels on Ctrl+1 and numpad 1.
constexpr BYTE kCtrl = FVIRTKEY | FCONTROL;

// The main frame's keys.
const std::vector<ACCEL> k128{
    {0, '-', cmd::kZoomOut},
    {kCtrl, '0', cmd::kZoomFit},
    {kCtrl, '1', cmd::kActualPixels},
    {0, '=', cmd::kZoomIn},
    {kCtrl, 'C', cmd::kEditCopy},
    {kCtrl, 'F', cmd::kFind},
    {kCtrl, 'N', cmd::kFileNew},
    {kCtrl, 'O', cmd::kFileOpen},
    {kCtrl, 'P', cmd::kFilePrint},
    {kCtrl, 'S', cmd::kFileSave},
    {kCtrl, 'V', cmd::kEditPaste},
    {kKey, VK_ADD, cmd::kZoomIn},
    {FVIRTKEY | FALT, VK_BACK, cmd::kEditUndo},
    {FVIRTKEY | FSHIFT, VK_DELETE, cmd::kEditCut},
    {kKey, VK_F6, cmd::kNextPane},
    {FVIRTKEY | FSHIFT, VK_F6, cmd::kPrevPane},
    {kCtrl, VK_INSERT, cmd::kEditCopy},
    {FVIRTKEY | FSHIFT, VK_INSERT, cmd::kEditPaste},
    {kKey, VK_NUMPAD0, cmd::kZoomFit},
    {kKey, VK_NUMPAD1, cmd::kActualPixels},
    {kCtrl, 'X', cmd::kEditCut},
    {kCtrl, 'Z', cmd::kEditUndo},
};
} // namespace

namespace gf::res
{
// The templates are namespace-scope objects, so a returned pointer stays valid for the whole run;
// an id with no case gives null.
const MenuTemplate* FindMenu(UINT id)
{
    switch (id)
    {
    // Id 128 is shared: it names the menu bar here, the only accelerator table in FindAccelerators
    // and the only icon IconPictureFor draws.
    case 128: return &kMenuBar;
    case 248: return &k248;
    // 290 and 293 are the workspace's two context menus, for the main flow and for inside a group;
    // the caller chooses between them by id.
    case 290: return &k290;
    case 292: return &k292;
    case 293: return &k293;
    case 308: return &k308;
    case 309: return &k309;
    // 319 and 320 are the preview's source half and output half.
    case 319: return &k319;
    case 320: return &k320;
    default: return nullptr;
    }
}

const std::vector<ACCEL>* FindAccelerators(UINT id)
{
    // Only the main frame's id 128 has keys; every other id, including the menu ids above, gives
    // null.
    return id == 128 ? &k128 : nullptr;
}

void InstallResources()
{
    // Registers one lookup per resource kind (dialogs, menus, accelerators, bitmaps, cursors,
    // icons, strings, toolbars) with the ui layer, passing function addresses only. The menu and
    // accelerator tables those functions answer from are namespace-scope objects in this file,
    // already built when this runs. FindDialogTemplate gives null for an id without a template, as
    // FindMenu and FindAccelerators do.
    gf::ui::SetDialogTemplateLookup(&gf::res::FindDialogTemplate);
    gf::ui::SetMenuLookup(&FindMenu);
    gf::ui::SetAcceleratorLookup(&FindAccelerators);
    gf::ui::SetBitmapLookup(&MakeBitmap);
    gf::ui::SetCursorLoader(&MakeCursor);
    // IconPictureFor answers only id 128, filling a 32 x 32 image whose pixels are either opaque
    // or fully clear.
    gf::ui::SetIconLookup(&IconPictureFor);
    gf::ui::SetStringLookup(&FindString);
    gf::ui::SetToolBarLookup(&FindToolBar);
}
} // namespace gf::res
