#pragma once
// The command ids of the document's handlers (menus, toolbars, accelerators and
// the context menus use the same numbers).

#include "platform/base/Types.h"

namespace doccmd
{
// File
constexpr UINT kFileSave = 57603;
constexpr UINT kFileSaveAs = 57604;
// Edit
constexpr UINT kEditCopy = 57634;
constexpr UINT kEditCut = 57635; // mapped by Ctrl+X and Shift+Delete; handled nowhere
constexpr UINT kEditPaste = 57637;
constexpr UINT kEditUndo = 57643;
constexpr UINT kEditRedo = 57644;
constexpr UINT kPasteMainImagePath = 32922;
constexpr UINT kPasteMainImageBitmap = 32925;
constexpr UINT kPasteSecondaryImage = 32926;
constexpr UINT kSelectAll = 32916;
constexpr UINT kRemindToSave = 32901;
// Objects and groups
constexpr UINT kBypassObject = 32853;
constexpr UINT kBypassSelection = 32857;
constexpr UINT kBypassAfter = 32854;
constexpr UINT kBypassBefore = 32855;
constexpr UINT kRemoveAllBypasses = 32856;
constexpr UINT kDeleteObject = 32890;
constexpr UINT kResetObject = 32928;
constexpr UINT kRestoreBoxSize = 32861;
constexpr UINT kConnectWithBeams = 32933;
constexpr UINT kGroup = 32821;
constexpr UINT kUngroup = 32822;
constexpr UINT kAddGroupMask = 32837;
constexpr UINT kMinimizeToBlackBox = 32825;
constexpr UINT kDeviceBox = 32827;
constexpr UINT kRemoveFromGroup = 32831;
constexpr UINT kDeleteFromGroup = 32824;
constexpr UINT kMakeCircuitBoard = 32834;
constexpr UINT kPullFromCircuitBoard = 32835;
constexpr UINT kFindFirstError = 32910;
constexpr UINT kFindSelectedObject = 32911;
constexpr UINT kForceStop = 32880;
constexpr UINT kPause = 32879;
// View, tools and help
constexpr UINT kShowObjectIDs = 32913;
constexpr UINT kShowTransparency = 32830;
constexpr UINT kSplitOutputView = 32929;
constexpr UINT kLargePreview = 32897;
constexpr UINT kGeneralSettings = 32862;
constexpr UINT kGenerateSourceCode = 32836;
constexpr UINT kExportOutputImage = 32815;
constexpr UINT kBatchProcess = 32860;
constexpr UINT kCheckExternalImages = 32921;
constexpr UINT kOpenManual = 32778;
constexpr UINT kHomePage = 32777;
constexpr UINT kResourcesWeb = 32895;
// Library items, layered PSD import, flow snapshot and Object Crumbs
constexpr UINT kObjectCrumbs = 32915;
constexpr UINT kAddToLibrary = 32823;
constexpr UINT kExportGroupToFile = 32828;
constexpr UINT kImportDeviceFile = 32829;
constexpr UINT kLibraryImportFromFile = 32896;
constexpr UINT kAddAllToLibrary = 32819;
constexpr UINT kImportLayeredPsd = 32898;
constexpr UINT kSaveFlowSnapshot = 32912;
// Virtual effects
constexpr UINT kCreateVirtualEffect = 32865;
constexpr UINT kUnwrapVirtualEffect = 32866;
constexpr UINT kExportToVfbox = 32900;
constexpr UINT kImportFromVfbox = 32899;
constexpr UINT kEditParametersGroup = 32894;
constexpr UINT kExportAsVirtualEffect = 32863;
constexpr UINT kTestVfbox = 32920;
} // namespace doccmd
