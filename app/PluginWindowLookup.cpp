// Compiled on its own, as the plug-in host: the plug-in interface's types clash with names the
// objects' headers use.
#include "plugins/GraphPlugin.h"

#include "app/AppServices.h"

namespace gf::app
{
void SetPluginMainWindowLookup(HWND (*lookup)())
{
    CGraphPlugin::SetMainWindowLookup(lookup);
}

bool HasPluginMainWindowLookup()
{
    return CGraphPlugin::GetMainWindowLookup() != nullptr;
}
} // namespace gf::app
