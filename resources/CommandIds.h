#pragma once
// The program's command ids by name: every command of the menus, toolbars and
// accelerators, and the string-table ids at and above 0x8000 (a command's string
// is its status-bar prompt and tooltip). The numbers are fixed: a menu item, its
// toolbar button, its keys, its string and the handlers that take it all meet at
// one number. The framework's standard ids that the framework acts on itself come
// from platform/ui/FrameworkIds.h and are named here too.

#include "platform/base/Types.h"
#include "platform/ui/FrameworkIds.h"

namespace cmd
{
// The framework's standard commands and strings.
constexpr UINT kAppTitle = 57344;
constexpr UINT kIdleMessage = AFX_IDS_IDLEMESSAGE; // "Ready"
constexpr UINT kFileNew = 57600;
constexpr UINT kFileOpen = 57601;
constexpr UINT kFileSave = 57603;
constexpr UINT kFileSaveAs = 57604;
constexpr UINT kFilePrintSetup = ID_FILE_PRINT_SETUP;
constexpr UINT kFilePrint = ID_FILE_PRINT;
constexpr UINT kFilePrintDirect = ID_FILE_PRINT_DIRECT;
constexpr UINT kFilePrintPreview = ID_FILE_PRINT_PREVIEW;
constexpr UINT kFileMruFirst = ID_FILE_MRU_FILE1; // the File menu's "Recent File" stands for the list
constexpr UINT kFileMruLast = ID_FILE_MRU_LAST;
constexpr UINT kEditCopy = 57634;
constexpr UINT kEditCut = 57635; // mapped by Ctrl+X and Shift+Delete; handled nowhere
constexpr UINT kEditPaste = 57637;
constexpr UINT kEditUndo = 57643;
constexpr UINT kEditRedo = 57644;
constexpr UINT kAppAbout = 57664;
constexpr UINT kAppExit = ID_APP_EXIT;
constexpr UINT kNextPane = ID_NEXT_PANE; // F6: the next view of the frame's splitter
constexpr UINT kPrevPane = ID_PREV_PANE; // Shift+F6: the previous view
constexpr UINT kViewToolbar = AFX_IDW_TOOLBAR;
constexpr UINT kViewStatusBar = AFX_IDW_STATUS_BAR;
constexpr UINT kIndicatorCapsLock = gf::ui::kIndicatorCapsLock;
constexpr UINT kIndicatorNumLock = gf::ui::kIndicatorNumLock;
constexpr UINT kIndicatorScrollLock = gf::ui::kIndicatorScrollLock;
// The command bars' "Customize..." of the toolbar menu.
constexpr UINT kCustomize = 35001;

// File
constexpr UINT kOpenMainImage = 32791; // "Show Browser" on the toolbar
constexpr UINT kOpenQuickAccessFolder = 32812;
constexpr UINT kExportOutputImage = 32815;
constexpr UINT kBatchProcess = 32860;
constexpr UINT kImportLayeredPsd = 32898;
constexpr UINT kSaveFlowSnapshot = 32912;

// Edit
constexpr UINT kPasteMainImagePath = 32922;
constexpr UINT kPasteMainImageBitmap = 32925;
constexpr UINT kPasteSecondaryImage = 32926;
constexpr UINT kSelectAll = 32916;
constexpr UINT kCheckExternalImages = 32921;
constexpr UINT kRemindToSave = 32901;
constexpr UINT kDoubleClickAdd = 32917;
constexpr UINT kAutoBump = 32918;
constexpr UINT kFind = 32902; // Ctrl+F; handled nowhere
constexpr UINT kFindNext = 32903;
constexpr UINT kFindObjectBox = 32904; // the toolbar's "Find Object" combo box
constexpr UINT kClearSearch = 32906;
constexpr UINT kFindFirstError = 32910;
constexpr UINT kFindSelectedObject = 32911;

// View
constexpr UINT kShowQuickHelpPane = 32794;
constexpr UINT kShowQuickAccessPane = 32852;
constexpr UINT kShowImagesPane = 32792; // "Show Objects Panel"
constexpr UINT kShowAdjustmentPane = 32795;
constexpr UINT kShowWelcome = 32927;
constexpr UINT kShowTutorial = 32796;
constexpr UINT kLockLayout = 32888;
constexpr UINT kResetLayout = 32790;
constexpr UINT kShowTransparency = 32830;
constexpr UINT kShowMainFlow = 32832;
constexpr UINT kShowInsideGroup = 32833;
constexpr UINT kShowObjectIDs = 32913;
constexpr UINT kWhiteBackground = 32914;
constexpr UINT kLargePreview = 32897;
constexpr UINT kSplitOutputView = 32929;

// The workspace's modes (the tools toolbar).
constexpr UINT kNormalMode = 32781;
constexpr UINT kTearMode = 32858;
constexpr UINT kHandTool = 32776;

// The preview: zoom, monitor lock, and the run.
constexpr UINT kActualPixels = 32807;
constexpr UINT kZoomIn = 32808;
constexpr UINT kZoomOut = 32809;
constexpr UINT kZoomFit = 32810;
constexpr UINT kLockMonitor = 32931;
constexpr UINT kPause = 32879;
constexpr UINT kForceStop = 32880;

// Objects
constexpr UINT kBypassObject = 32853;
constexpr UINT kBypassSelection = 32857;
constexpr UINT kBypassAfter = 32854;
constexpr UINT kBypassBefore = 32855;
constexpr UINT kRemoveAllBypasses = 32856;
constexpr UINT kDeleteObject = 32890;
constexpr UINT kResetObject = 32928;
constexpr UINT kRestoreBoxSize = 32861; // "Original Size"
constexpr UINT kConnectWithBeams = 32933;
constexpr UINT kObjectCrumbs = 32915;

// Groups
constexpr UINT kGroup = 32821;
constexpr UINT kUngroup = 32822;
constexpr UINT kAddGroupMask = 32837;
constexpr UINT kMinimizeToBlackBox = 32825;
constexpr UINT kDeviceBox = 32827;
constexpr UINT kRemoveFromGroup = 32831;
constexpr UINT kDeleteFromGroup = 32824;
constexpr UINT kMakeCircuitBoard = 32834;
constexpr UINT kPullFromCircuitBoard = 32835;

// Library
constexpr UINT kLibraryImportFromFile = 32896;
constexpr UINT kAddToLibrary = 32823;
constexpr UINT kAddAllToLibrary = 32819;
constexpr UINT kExportGroupToFile = 32828;
constexpr UINT kImportDeviceFile = 32829;
// The "User Library" list's context menu.
constexpr UINT kLibraryRemoveItem = 32820;
constexpr UINT kLibraryImport = 32877;
constexpr UINT kLibraryExport = 32878;

// Virtual effects
constexpr UINT kCreateVirtualEffect = 32865;
constexpr UINT kUnwrapVirtualEffect = 32866;
constexpr UINT kExportToVfbox = 32900;
constexpr UINT kImportFromVfbox = 32899;
constexpr UINT kEditParametersGroup = 32894;
constexpr UINT kExportAsVirtualEffect = 32863;

// Tools and help
constexpr UINT kGeneralSettings = 32862;
constexpr UINT kGenerateSourceCode = 32836;
constexpr UINT kTestVfbox = 32920;
constexpr UINT kOpenManual = 32778;
constexpr UINT kHomePage = 32777;
constexpr UINT kResourcesWeb = 32895;

// The mask editor: its toolbar's tools (a contiguous range), then its two actions.
constexpr UINT kMaskMagicWand = 32867;
constexpr UINT kMaskFromColor = 32868;
constexpr UINT kMaskLive = 32869;
constexpr UINT kMaskPaint = 32870;
constexpr UINT kMaskErase = 32871;
constexpr UINT kMaskMoveImage = 32872;
constexpr UINT kMaskMarkBackground = 32873;
constexpr UINT kMaskMarkObject = 32874;
constexpr UINT kMaskRecognize = 32875;
constexpr UINT kMaskInvert = 32891;
constexpr UINT kMaskClear = 32893;
constexpr UINT kFinishMaskEditing = 32816;

// The crop editor.
constexpr UINT kCropMode = 32883;
constexpr UINT kCropRotateMode = 32884;
constexpr UINT kCropResetRotation = 32885;
constexpr UINT kCropResetAll = 32886;
constexpr UINT kCropGolden = 32887;
constexpr UINT kApplyCrop = 32881;
constexpr UINT kCancelCrop = 32882;
} // namespace cmd
