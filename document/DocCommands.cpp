// The document's command table and the message map made from it. Views offer
// the document the commands they do not take themselves, so each row serves the
// main menu, the context menus, the toolbars and the accelerators alike.
//
// Ctrl+X and Shift+Delete send Cut (doccmd::kEditCut), which nothing handles:
// it is in no row, so those keys do nothing and a Cut item shows disabled.
// Rules that look too generous are kept as users know them: Remove All Bypasses,
// Make Circuit Board, Pull Objects from Circuit Board and Find First Error are
// always enabled and do nothing when there is nothing to act on.

#include "document/DocCommands.h"

#include "document/DocCommandIds.h"
#include "document/DocumentSeams.h"
#include "document/GlowFurnaceDoc.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/CmdUI.h"

#include <utility>

namespace gf::doc
{
namespace
{
using namespace doccmd;
using D = CGlowFurnaceDoc;

// Both facts go in the rule's `all`, so a row made with When(kImageIdle) is enabled only while the
// main image is valid and no busy window is shown.
constexpr uint32_t kImageIdle = kFactImage | kFactIdle;

// clang-format off
constexpr DocCommand kDocCommands[] = {
    // File
    {kFileSave,             &D::OnFileSave,             Always(), {u"&Save Project\tCtrl+S"}},
    {kFileSaveAs,           &D::OnFileSaveAs,           Always(), {u"Save Project &As..."}},
    {kExportOutputImage,    &D::OnExportOutputImage,    When(kImageIdle), {u"Export Output Image..."}},
    {kBatchProcess,         &D::OnBatchProcess,         When(kImageIdle), {u"Batch Process..."}},
    {kImportLayeredPsd,     &D::OnImportLayeredPsd,     Always(), {u"Import Layered PSD..."}},
    {kSaveFlowSnapshot,     &D::OnSaveFlowSnapshot,     When(kImageIdle), {u"Save Flow Snapshot..."}},
    // Edit
    {kEditUndo,             &D::OnEditUndo,             When(kFactCanUndo), {u"&Undo\tCtrl+Z"}},
    {kEditRedo,             &D::OnEditRedo,             When(kFactCanRedo), {u"Redo"}},
    {kEditCopy,             &D::OnEditCopy,             WhenAny(kFactGroup | kFactSel), {u"&Copy\tCtrl+C"}},
    {kEditPaste,            &D::OnEditPaste,            When(kFactObjectClipboard | kFactIdle), {u"&Paste\tCtrl+V"}},
    {kPasteMainImagePath,   &D::OnPasteMainImagePath,   When(kFactClipboardText), {u"Main Image (Text Path)"}},
    {kPasteMainImageBitmap, &D::OnPasteMainImageBitmap, When(kFactClipboardBitmap), {u"Main Image (Bitmap)"}},
    {kPasteSecondaryImage,  &D::OnPasteSecondaryImage,  When(kFactClipboardBitmap), {u"Secondary Image (Bitmap)"}},
    {kSelectAll,            &D::OnSelectAll,            When(kFactIdle), {u"Select All"}},
    {kCheckExternalImages,  &D::OnCheckExternalImages,  When(kImageIdle), {u"Check External Images..."}},
    {kRemindToSave,         &D::OnRemindToSave,         Always(DocCheck::RemindToSave), {u"Remind to Save Changes"}},
    {kFindFirstError,       &D::OnFindFirstError,       Always(), {u"Find First Error"}},
    {kFindSelectedObject,   &D::OnFindSelectedObject,   When(kFactSel), {u"Find Selected Object", u"Find This Object"}},
    // Objects
    {kBypassObject,         &D::OnBypassObject,         When(kFactSelPlain, 0, DocCheck::Bypassed), {u"Bypass Object"}},
    {kBypassSelection,      &D::OnBypassSelection,      When(kFactMulti), {u"Bypass Selection"}},
    {kBypassAfter,          &D::OnBypassAfter,          When(kFactSel), {u"Bypass All Objects After"}},
    {kBypassBefore,         &D::OnBypassBefore,         When(kFactSel), {u"Bypass All Objects Before"}},
    {kRemoveAllBypasses,    &D::OnRemoveAllBypasses,    kNoUpdateRule, {u"Remove All Bypasses"}},
    {kDeleteObject,         &D::OnDeleteObject,         WhenAny(kFactGroup | kFactSelPlain), {u"Delete Object"}},
    {kResetObject,          &D::OnResetObject,          WhenAny(kFactGroup | kFactSelPlain), {u"Reset Object to Default"}},
    {kConnectWithBeams,     &D::OnConnectWithBeams,     When(kFactSel, 0, DocCheck::Beams), {u"Connect Output with Beams"}},
    {kObjectCrumbs,         &D::OnObjectCrumbs,         When(kFactIdle), {u"Object Crumbs..."}},
    // Groups
    {kGroup,                &D::OnGroup,                When(kFactMulti, kFactInside), {u"Group"}},
    {kUngroup,              &D::OnUngroup,              When(kFactGroup, kFactDevice | kFactInside), {u"Ungroup "}},
    {kAddGroupMask,         &D::OnAddGroupMask,         When(kFactGroup, 0, DocCheck::GroupMask), {u"Add Group Mask Channel"}},
    {kMinimizeToBlackBox,   &D::OnMinimizeToBlackBox,   When(kFactGroup, kFactInside, DocCheck::Minimized), {u"Minimize To Black Box"}},
    {kDeviceBox,            &D::OnDeviceBox,            When(kFactGroup, kFactInside, DocCheck::DeviceBox), {u"Set Device Box (Lock)", u"Device Box (Lock)"}},
    {kRemoveFromGroup,      &D::OnRemoveFromGroup,      When(kFactGroup | kFactSel, kFactDevice | kFactInside), {u"Remove Object From Group"}},
    {kDeleteFromGroup,      &D::OnDeleteFromGroup,      When(kFactGroup | kFactSel, kFactDevice | kFactInside), {u"Delete Object From Group"}},
    {kMakeCircuitBoard,     &D::OnMakeCircuitBoard,     Always(), {u"Make Circuit Board"}},
    {kPullFromCircuitBoard, &D::OnPullFromCircuitBoard, Always(), {u"Pull Objects from Circuit Board"}},
    // Library items and devices
    {kAddToLibrary,         &D::OnAddToLibrary,         WhenAny(kFactGroup | kFactVirtualEffect),
                            {u"Add Group to Library...", u"Add to User Library...", u"Add To Library", u"Add Group To Library"}},
    {kLibraryImportFromFile, &D::OnLibraryImportFromFile, kNoUpdateRule, {u"Import From File..."}},
    {kExportGroupToFile,    &D::OnExportGroupToFile,    When(kFactGroup), {u"Export Group to File..."}},
    {kImportDeviceFile,     &D::OnImportDeviceFile,     kNoUpdateRule, {u"Import From File..."}},
    {kRestoreBoxSize,       &D::OnRestoreBoxSize,       kNoUpdateRule, {u"Original Size"}},
    {kAddAllToLibrary,      &D::OnAddAllToLibrary,      Always(), {u"Add All to Library"}},
    // Virtual effects
    {kCreateVirtualEffect,  &D::OnCreateVirtualEffect,  When(kImageIdle | kFactCountAbove2, kFactInside), {u"Create Virtual Effect"}},
    {kUnwrapVirtualEffect,  &D::OnUnwrapVirtualEffect,  When(kFactSel | kFactVirtualEffect), {u"Unwrap Virtual Effect"}},
    {kExportToVfbox,        &D::OnExportToVfbox,        When(kFactSel | kFactVirtualEffect), {u"Export to VFBOX File..."}},
    {kImportFromVfbox,      &D::OnImportFromVfbox,      When(kImageIdle), {u"Import from VFBOX File..."}},
    {kEditParametersGroup,  &D::OnEditParametersGroup,  When(kImageIdle | kFactCountAtLeast4), {u"Add/Edit Parameters Group"}},
    {kExportAsVirtualEffect, &D::OnExportAsVirtualEffect, When(kImageIdle | kFactCountAtLeast4), {u"Export as Virtual Effect"}},
    {kTestVfbox,            &D::OnTestVfbox,            When(kImageIdle), {u"Test VFBOX"}},
    // Tools and view switches
    {kGeneralSettings,      &D::OnGeneralSettings,      kNoUpdateRule, {u"General Settings"}},
    {kGenerateSourceCode,   &D::OnGenerateSourceCode,   kNoUpdateRule, {u"Generate Source Code"}},
    {kShowTransparency,     &D::OnShowTransparency,     Always(DocCheck::ShowTransparency), {u"Show Transparency"}},
    {kShowObjectIDs,        &D::OnShowObjectIDs,        Always(DocCheck::ShowIds), {u"Show Object IDs"}},
    {kLargePreview,         &D::OnLargePreview,         When(kImageIdle, kFactEditorOpen, DocCheck::LargePreview), {u"Large Preview"}},
    {kSplitOutputView,      &D::OnSplitOutputView,      When(kImageIdle, 0, DocCheck::SplitView), {u"Split Output View"}},
    // The run and help (Pause, Force Stop and the manual are toolbar buttons)
    {kPause,                &D::OnPause,                Always(DocCheck::Paused), {u"Pause"}},
    {kForceStop,            &D::OnForceStop,            kNoUpdateRule, {}},
    {kOpenManual,           &D::OnOpenManual,           kNoUpdateRule, {}},
    {kHomePage,             &D::OnHomePage,             kNoUpdateRule, {u"Home Page"}},
    {kResourcesWeb,         &D::OnResourcesWeb,         kNoUpdateRule, {u"Furnace Resources on the Web"}},
};
// clang-format on

constexpr size_t kDocCommandCount = std::size(kDocCommands);

// Every pair of rows is compared during compilation. With N rows that is N·(N−1)/2 comparisons,
// each run once per build and never at run time.
constexpr bool EveryIdOnce()
{
    for (size_t i = 0; i < kDocCommandCount; ++i)
        for (size_t j = i + 1; j < kDocCommandCount; ++j)
            if (kDocCommands[i].id == kDocCommands[j].id)
                return false;
    return true;
}
// A second row with an id already in the table would give the map two command entries, and
// possibly two update entries, for one command. The build stops instead.
static_assert(EveryIdOnce(), "a command is listed twice in the document's table");

// One instantiation per row, so each map entry points at its own function. The target is cast to
// the document without a check: this map is only returned by CGlowFurnaceDoc::GetMessageMap.
template <size_t I> LRESULT RunDocCommand(CCmdTarget* target, WPARAM, LPARAM)
{
    (static_cast<CGlowFurnaceDoc*>(target)->*kDocCommands[I].handler)();
    return 0;
}

// The framework's CCmdUI travels in lParam. ApplyUpdateRule returns at once when it is null.
template <size_t I> LRESULT UpdateDocCommand(CCmdTarget* target, WPARAM, LPARAM lParam)
{
    ApplyUpdateRule(*static_cast<const CGlowFurnaceDoc*>(target), kDocCommands[I].rule,
                    reinterpret_cast<CCmdUI*>(lParam));
    return 0;
}

// The map's entries: one command entry per row, one update entry per row with a
// rule, then the end mark (and unused end marks after it).
template <size_t... I>
constexpr std::array<GfMessageMapEntry, 2 * kDocCommandCount + 1> MakeDocMapEntries(std::index_sequence<I...>)
{
    // The array is value-initialised, so every slot not written below stays a zeroed entry. These
    // serve as the end mark.
    std::array<GfMessageMapEntry, 2 * kDocCommandCount + 1> entries{};
    // The built-in comma in both folds runs the operands left to right, so n counts the rows in
    // table order. Every command entry is written before the first update entry. Example: with 60
    // rows of which 52 have a rule, slots 0–59 are commands, 60–111 are updates and 112–120 stay
    // zeroed.
    size_t n = 0;
    ((entries[n++] = GfMessageMapEntry{GF_COMMAND_ENTRY | kDocCommands[I].id, &RunDocCommand<I>,
                                       GF_COMMAND_ENTRY | kDocCommands[I].id, 0}),
     ...);
    (
        [&]
        {
            // kNoUpdateRule rows get no update entry at all, rather than an entry that enables
            // unconditionally.
            if (kDocCommands[I].rule.present)
                entries[n++] = GfMessageMapEntry{GF_UPDATE_ENTRY | kDocCommands[I].id, &UpdateDocCommand<I>,
                                                 GF_UPDATE_ENTRY | kDocCommands[I].id, 0};
        }(),
        ...);
    return entries;
}

// Built once during compilation from the table, so the map and the table cannot disagree.
constexpr auto kDocMapEntries = MakeDocMapEntries(std::make_index_sequence<kDocCommandCount>{});

// An open editor that does not implement IMaskEditorUndo gives false. Since kFactCanUndo and
// kFactCanRedo take this branch whenever a mask editor is open, Undo and Redo then stay disabled
// and the flow's own history is not consulted.
bool CanStepMaskEditor(CWnd* editor, bool redo)
{
    auto* mask = editor ? dynamic_cast<IMaskEditorUndo*>(editor) : nullptr;
    return mask && (redo ? mask->CanRedo() : mask->CanUndo());
}
} // namespace
} // namespace gf::doc

// Every lookup from an instance uses the one static map, so the table is the only source of the
// document's command entries.
const GfMessageMap* CGlowFurnaceDoc::GetMessageMap() const
{
    return StaticMessageMap();
}

// The function-local static is built on first use. It is chained to CDocument's map as its base,
// so ids absent from the table are left to CDocument's entries.
const GfMessageMap* CGlowFurnaceDoc::StaticMessageMap()
{
    static const GfMessageMap map{&CDocument::StaticMessageMap, gf::doc::kDocMapEntries.data()};
    return &map;
}

void CGlowFurnaceDoc::OnFileSave()
{
    DoFileSave();
}

void CGlowFurnaceDoc::OnFileSaveAs()
{
    DoSave(nullptr);
}

void CGlowFurnaceDoc::OnAddAllToLibrary()
{
    // The hidden menu's item does nothing; it is kept so that what shows it stays enabled.
}

namespace gf::doc
{
// The whole table in row order, for code that builds menus or lists commands from the same rows
// the map uses.
std::span<const DocCommand> DocumentCommands()
{
    return kDocCommands;
}

// A linear scan over the table. Because EveryIdOnce holds at compile time, the first match is the
// only one.
const DocCommand* FindDocumentCommand(UINT id)
{
    for (const DocCommand& command : kDocCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

bool HasFact(const CGlowFurnaceDoc& doc, DocFact fact)
{
    // Each call reads the flow afresh. Nothing is cached between facts or between calls.
    const CGraphMaster& flow = doc.m_Flow;
    // Computed for every fact, because both undo facts below also require it when no mask editor
    // is open.
    const bool idle = !flow.HasLongProcessDlg();
    switch (fact)
    {
    case kFactImage:
        return doc.IsMainImageValid();
    case kFactIdle:
        return idle;
    case kFactSel:
        return flow.m_nSelectedID != 0;
    case kFactSelPlain:
        // Ids 1 and 2 are Main Image and Output (see the header). A selection of either satisfies
        // kFactSel but not this fact.
        return flow.m_nSelectedID > 2;
    case kFactMulti:
        // One multi-selected object does not count. Example: a single Shift-clicked object leaves
        // Bypass Selection and Group disabled.
        return doc.CountMultiSelected() >= 2;
    case kFactGroup:
        return flow.m_nCurrentGroup != 0;
    case kFactInside:
        return flow.m_nOpenGroup != 0;
    case kFactDevice:
        return flow.IsCurrentGroupDevice() != 0;
    case kFactVirtualEffect:
        return flow.IsSelectedNodeVirtualEffect() != 0;
    case kFactCountAbove2:
        return flow.GetNodeCount() > 2;
    case kFactCountAtLeast4:
        return flow.GetNodeCount() >= 4;
    case kFactObjectClipboard:
        return doc.m_pClipFile != nullptr;
    case kFactClipboardText:
        return IsClipboardFormatAvailable(CF_TEXT) != 0;
    case kFactClipboardBitmap:
        return IsClipboardFormatAvailable(CF_DIB) != 0;
    case kFactCanUndo:
        // With a mask editor open, its own history alone decides, even while the flow is busy.
        // Without one, the flow's undo list must hold at least two entries and redo at least one,
        // and the flow must be idle.
        return doc.m_pMaskEditor ? CanStepMaskEditor(doc.m_pMaskEditor, false)
                                 : flow.m_UndoList.GetCount() >= 2 && idle;
    case kFactCanRedo:
        return doc.m_pMaskEditor ? CanStepMaskEditor(doc.m_pMaskEditor, true)
                                 : flow.m_RedoList.GetCount() >= 1 && idle;
    case kFactEditorOpen:
        return doc.m_pCropEditor != nullptr || doc.m_pMaskEditor != nullptr;
    }
    // Reached for any value that is not exactly one listed bit, such as an unused bit or two bits
    // together, so such a fact never holds.
    return false;
}

// Facts whose bits are absent from the rule are never read. So a rule such as Always() costs no
// clipboard or flow query.
bool RuleEnables(const CGlowFurnaceDoc& doc, const DocUpdateRule& rule)
{
    // Only the facts the rule names are read.
    auto holds = [&](uint32_t bit) { return HasFact(doc, static_cast<DocFact>(bit)); };
    // `all` and `none` are checked bit by bit in one pass, and the first failing bit decides.
    // Example: Group is When(kFactMulti, kFactInside). With three objects multi-selected but a
    // group's inside shown, kFactInside holds and the command is disabled. A bit set in `all` that
    // HasFact does not know can never hold, so it disables the row.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
    {
        if ((rule.all & bit) && !holds(bit))
            return false;
        if ((rule.none & bit) && holds(bit))
            return false;
    }
    // An empty `any` adds no condition. This is how Always() and every When(...) row come out
    // enabled once `all` and `none` pass.
    if (rule.any == 0)
        return true;
    // At least one `any` bit must hold. Example: Copy is WhenAny(kFactGroup | kFactSel), enabled
    // with a current group even when no object is selected.
    for (uint32_t bit = 1; bit != 0; bit <<= 1)
        if ((rule.any & bit) && holds(bit))
            return true;
    return false;
}

// Gives 1 or 0 only. The flags compared with 1 show unchecked for any other value they may hold.
int RuleCheck(const CGlowFurnaceDoc& doc, DocCheck check)
{
    const CGraphMaster& flow = doc.m_Flow;
    switch (check)
    {
    case DocCheck::None:
        return 0;
    case DocCheck::Bypassed:
        return flow.IsSelectedNodeBypassed() ? 1 : 0;
    case DocCheck::Beams:
        return flow.GetSelectedBeamFlag() == 1 ? 1 : 0;
    case DocCheck::GroupMask:
        return flow.CurrentGroupHasMask() ? 1 : 0;
    case DocCheck::Minimized:
        return flow.IsCurrentGroupMinimized() ? 1 : 0;
    case DocCheck::DeviceBox:
        return flow.IsCurrentGroupDevice() ? 1 : 0;
    case DocCheck::RemindToSave:
        return doc.m_bRemindToSave == 1 ? 1 : 0;
    case DocCheck::ShowIds:
        return doc.m_bShowIDs == 1 ? 1 : 0;
    case DocCheck::ShowTransparency:
        return doc.m_bShowTransparency == 1 ? 1 : 0;
    case DocCheck::SplitView:
        return doc.m_bSplitView == 1 ? 1 : 0;
    case DocCheck::LargePreview:
        return doc.m_bLargePreview == 1 ? 1 : 0;
    case DocCheck::Paused:
        return flow.IsPaused() ? 1 : 0;
    }
    return 0;
}

void ApplyUpdateRule(const CGlowFurnaceDoc& doc, const DocUpdateRule& rule, CCmdUI* ui)
{
    // The enable state is set on every call. The check is set only for rows that name a check
    // mark, so rows without one never touch the item's check state.
    if (!ui)
        return;
    ui->Enable(RuleEnables(doc, rule));
    if (rule.check != DocCheck::None)
        ui->SetCheck(RuleCheck(doc, rule.check));
}
} // namespace gf::doc
