// The drawing functions plug-ins may call on the device context they are given
// (declared for plug-in authors at the end of PluginInterface.h). Programs that
// host plug-ins link this library whole: the table keeps each function in the
// program, and the dynamic list written from PluginDrawingExports.h puts it into
// the dynamic symbol table.

#include "platform/gdi/Win32Gdi.h"

extern const void* const g_PluginDrawingExports[];
const void* const g_PluginDrawingExports[] = {
#define GF_PLUGIN_DRAWING_EXPORT(name, parameters) reinterpret_cast<const void*>(&name),
#include "plugins/PluginDrawingExports.h"
#undef GF_PLUGIN_DRAWING_EXPORT
    nullptr,
};
