#pragma once
// The document's command table: for every command the document handles, its id,
// its texts in the menus, its handler and the rule that enables and checks what
// shows it (menu items, toolbar buttons). The document's message map is made
// from this table, so a command is listed once; adding a command is adding a row.
//
// A rule reads facts of the document when the framework asks and changes nothing:
// it is evaluated on a const document.

#include "platform/base/Types.h"

#include <array>
#include <cstdint>
#include <span>

class CCmdUI;
class CGlowFurnaceDoc;

namespace gf::doc
{
// What an update rule can ask of the document, one bit each.
enum DocFact : uint32_t
{
    kFactImage = 1u << 0,            // the main image has pixels and a size
    kFactIdle = 1u << 1,             // the flow's busy window is not shown
    kFactSel = 1u << 2,              // an object is selected
    kFactSelPlain = 1u << 3,         // the selected id is above 2 (not Main Image, not Output)
    kFactMulti = 1u << 4,            // at least 2 objects are multi-selected
    kFactGroup = 1u << 5,            // a group is current
    kFactInside = 1u << 6,           // a group's inside is shown
    kFactDevice = 1u << 7,           // the current group is a Device Box
    kFactVirtualEffect = 1u << 8,    // the selected object is a Virtual Effect
    kFactCountAbove2 = 1u << 9,      // the flow holds more than 2 objects
    kFactCountAtLeast4 = 1u << 10,   // the flow holds at least 4 objects
    kFactObjectClipboard = 1u << 11, // the document's object clipboard holds a copy
    kFactClipboardText = 1u << 12,   // the system clipboard offers text
    kFactClipboardBitmap = 1u << 13, // the system clipboard offers a device-independent bitmap
    kFactCanUndo = 1u << 14,         // the open mask editor can undo; without one, the flow can and is idle
    kFactCanRedo = 1u << 15,         // the same for redo
    kFactEditorOpen = 1u << 16,      // the crop or the mask editor is open
};

// What a check mark shows.
enum class DocCheck : uint8_t
{
    None,
    Bypassed,  // the selected object is bypassed
    Beams,     // the selected object's beams flag is 1
    GroupMask, // the current group has a mask channel
    Minimized, // the current group is minimised
    DeviceBox, // the current group is a Device Box
    RemindToSave,
    ShowIds,
    ShowTransparency,
    SplitView,
    LargePreview,
    Paused,
};

// Enabled when every fact of `all` holds, none of `none` and, when `any` is not
// 0, at least one of `any`. A rule that is not present gives the command no
// update handler (the framework then shows it enabled, as it has a handler).
struct DocUpdateRule
{
    bool present = false;
    uint32_t all = 0;
    uint32_t none = 0;
    uint32_t any = 0;
    DocCheck check = DocCheck::None;
};

constexpr DocUpdateRule kNoUpdateRule{};
constexpr DocUpdateRule Always(DocCheck check = DocCheck::None)
{
    return {true, 0, 0, 0, check};
}
constexpr DocUpdateRule When(uint32_t all, uint32_t none = 0, DocCheck check = DocCheck::None)
{
    return {true, all, none, 0, check};
}
constexpr DocUpdateRule WhenAny(uint32_t any, DocCheck check = DocCheck::None)
{
    return {true, 0, 0, any, check};
}

struct DocCommand
{
    UINT id;
    void (CGlowFurnaceDoc::*handler)();
    DocUpdateRule rule;
    // The texts the menus hold for it (a command may stand in several menus
    // under different texts); unused places are null, none for a command
    // without a menu item.
    std::array<const char16_t*, 4> menuTexts;
};

// The table, in menu order.
std::span<const DocCommand> DocumentCommands();
// The row of a command id; null when the document does not handle it.
const DocCommand* FindDocumentCommand(UINT id);

// Whether the fact holds now (one fact bit).
bool HasFact(const CGlowFurnaceDoc& doc, DocFact fact);
// Whether a rule enables its command now, and the check mark it shows (0 or 1).
bool RuleEnables(const CGlowFurnaceDoc& doc, const DocUpdateRule& rule);
int RuleCheck(const CGlowFurnaceDoc& doc, DocCheck check);
// What the update handler made from the rule does: enables, and checks when the rule has a check mark.
void ApplyUpdateRule(const CGlowFurnaceDoc& doc, const DocUpdateRule& rule, CCmdUI* ui);
} // namespace gf::doc
