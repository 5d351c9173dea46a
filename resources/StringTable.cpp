// The string table.

#include "resources/StringTable.h"

namespace
{
struct StringEntry
{
    UINT id;
    const char16_t* text;
};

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
    {32776, u"Hand tool <spacebar>\nHand tool <spacebar>"},
    {32778, u"Open the manual\nManual"},
    {32781, u"Normal Mode\nNormal Mode"},
    {32791, u"Show Browser\nShow Browser"},
    {32807, u"Zoom to Actual Pixels\nActual Pixels"},
    {32808, u"Zoom In\nZoom In"},
    {32809, u"Zoom Out\nZoom Out"},
    {32810, u"Zoom Fit to Screen\nFit To Screen"},
    {32815, u"Export Output Image\nExport Output Image"},
    {32858, u"Tear and Re-Connect Mode\nTear and Re-Connect Mode"},
    {32867, u"Magic Wand\nMagic Wand"},
    {32868, u"Mask from Color\nMask From Color"},
    {32869, u"Create live mask\nCreate Live Mask"},
    {32870, u"Paint Mask\nPaint Mask"},
    {32871, u"Erase\nErase"},
    {32872, u"Move Image\nHand"},
    {32873, u"Mark Background\nMark background"},
    {32874, u"Mark Object\nMark Object"},
    {32875, u"Process Object Recognition\nProcess Recognition"},
    {32879, u"Pause\nPause"},
    {32880, u"Force Stop\nForce Stop"},
    {32883, u"Crop\nCrop"},
    {32884, u"Rotate Hoeizon\nRotate Horizon"},
    {32885, u"Reset Rotation\nReset Rotation"},
    {32886, u"Reset All\nReset All"},
    {32887, u"Show Golden Ratio\nGolden Ratio"},
    {32891, u"Invert Mask\nInvert Mask"},
    {32893, u"Clear\nClear"},
    {32897, u"Large Preview\nLarge Preview"},
    {32903, u"Object Search <F3>\nSearch <F3>"},
    {32904, u"Find Object\nFind Object"},
    {32906, u"Clear Search\nClear Search"},
    {32910, u"Find First Error\nFind First Error"},
    {32911, u"Find Selected Object\nFind Selected Object"},
    {32929, u"Split Output View\nSplit Output View"},
    {57344, u"GlowFurnace"},
    {57345, u"Ready"},
    {57600, u"New Project\nNew Project"},
    {57601, u"Open Project\nOpen Project"},
    {57603, u"Save Project\nSave Project"},
    {57634, u"Copy\nCopy"},
    {57637, u"Paste\nPaste"},
    {57643, u"Undo\nUndo"},
    {57644, u"Redo\nRedo"},
    // Status-bar indicators.
    {59137, u"CAP"},
    {59138, u"NUM"},
    {59139, u"SCRL"},
};
} // namespace

namespace gf::res
{
const char16_t* FindString(UINT id)
{
    for (const StringEntry& e : kStrings)
        if (e.id == id)
            return e.text;
    return nullptr;
}
} // namespace gf::res
