// The string table.

#include "resources/StringTable.h"

#include "resources/CommandIds.h"

namespace
{
// Pairs an id with a null-terminated UTF-16 literal in static storage, so a returned pointer stays
// valid for the life of the program and must not be freed.
struct StringEntry
{
    // Plain numbers and cmd:: constants share one id space here, and nothing checks that they
    // differ.
    UINT id;
    const char16_t* text;
};

// The order does not affect lookups except for a repeated id, because FindString scans linearly
// and returns the first match. The '&' in a text marks the Windows mnemonic letter.
const StringEntry kStrings[] = {
    {267, u"&Abort"},
    {268, u"&Cancel"},
    {269, u"&Continue"},
    {270, u"Don't ask this &question again."},
    {271, u"Don't display this &message again."},
    {272, u"&Help"},
    {273, u"&Ignore"},
    {274, u"Ignore &all"},
    {275, u"&No"},
    {276, u"No to a&ll"},
    {277, u"&Ok"},
    {278, u"&Retry"},
    {279, u"&Skip"},
    {280, u"Skip &all"},
    {281, u"&Yes"},
    {282, u"Yes to &all"},
    // The document template: window title, default name, new-file name, filter, extension, type id, type name.
    {128, u"GlowFurnace\n\nToneQ\nTone Quilt Project (*.tql)\n.TQL\nGlowFurnace.Document\nGlowFurnace Document"},
    {260, u"Tabs"},
    // Pane titles.
    {253, u"Images"},
    {254, u"Adjustment"},
    {255, u"Browser"},
    {259, u"Quick Help"},
    // Toolbar and menu commands: the status-bar prompt, a line break, the tooltip.
    {cmd::kHandTool, u"Hand tool <spacebar>\nHand tool <spacebar>"},
    {cmd::kOpenManual, u"Open the manual\nManual"},
    {cmd::kNormalMode, u"Normal Mode\nNormal Mode"},
    {cmd::kOpenMainImage, u"Show Browser\nShow Browser"},
    {cmd::kActualPixels, u"Zoom to Actual Pixels\nActual Pixels"},
    {cmd::kZoomIn, u"Zoom In\nZoom In"},
    {cmd::kZoomOut, u"Zoom Out\nZoom Out"},
    {cmd::kZoomFit, u"Zoom Fit to Screen\nFit To Screen"},
    {cmd::kExportOutputImage, u"Export Output Image\nExport Output Image"},
    {cmd::kTearMode, u"Tear and Re-Connect Mode\nTear and Re-Connect Mode"},
    {cmd::kMaskMagicWand, u"Magic Wand\nMagic Wand"},
    {cmd::kMaskFromColor, u"Mask from Color\nMask From Color"},
    {cmd::kMaskLive, u"Create live mask\nCreate Live Mask"},
    {cmd::kMaskPaint, u"Paint Mask\nPaint Mask"},
    {cmd::kMaskErase, u"Erase\nErase"},
    {cmd::kMaskMoveImage, u"Move Image\nHand"},
    {cmd::kMaskMarkBackground, u"Mark Background\nMark background"},
    {cmd::kMaskMarkObject, u"Mark Object\nMark Object"},
    {cmd::kMaskRecognize, u"Process Object Recognition\nProcess Recognition"},
    {cmd::kPause, u"Pause\nPause"},
    {cmd::kForceStop, u"Force Stop\nForce Stop"},
    {cmd::kCropMode, u"Crop\nCrop"},
    {cmd::kCropRotateMode, u"Rotate Hoeizon\nRotate Horizon"},
    {cmd::kCropResetRotation, u"Reset Rotation\nReset Rotation"},
    {cmd::kCropResetAll, u"Reset All\nReset All"},
    {cmd::kCropGolden, u"Show Golden Ratio\nGolden Ratio"},
    {cmd::kMaskInvert, u"Invert Mask\nInvert Mask"},
    {cmd::kMaskClear, u"Clear\nClear"},
    {cmd::kLargePreview, u"Large Preview\nLarge Preview"},
    {cmd::kFindNext, u"Object Search <F3>\nSearch <F3>"},
    {cmd::kFindObjectBox, u"Find Object\nFind Object"},
    {cmd::kClearSearch, u"Clear Search\nClear Search"},
    {cmd::kFindFirstError, u"Find First Error\nFind First Error"},
    {cmd::kFindSelectedObject, u"Find Selected Object\nFind Selected Object"},
    {cmd::kSplitOutputView, u"Split Output View\nSplit Output View"},
    {cmd::kAppTitle, u"GlowFurnace"},
    {cmd::kIdleMessage, u"Ready"},
    {cmd::kFileNew, u"New Project\nNew Project"},
    {cmd::kFileOpen, u"Open Project\nOpen Project"},
    {cmd::kFileSave, u"Save Project\nSave Project"},
    {cmd::kEditCopy, u"Copy\nCopy"},
    {cmd::kEditPaste, u"Paste\nPaste"},
    {cmd::kEditUndo, u"Undo\nUndo"},
    {cmd::kEditRedo, u"Redo\nRedo"},
    // Status-bar indicators.
    {cmd::kIndicatorCapsLock, u"CAP"},
    {cmd::kIndicatorNumLock, u"NUM"},
    {cmd::kIndicatorScrollLock, u"SCRL"},
};
} // namespace

namespace gf::res
{
// Walks the whole table in order on every call and returns the first entry whose id matches. This
// costs one comparison per entry, which suits a table of this size.
const char16_t* FindString(UINT id)
{
    for (const StringEntry& e : kStrings)
        if (e.id == id)
            return e.text;
    // Returned for any id that is not in the table. Callers must check for it before using the
    // text.
    return nullptr;
}
} // namespace gf::res
