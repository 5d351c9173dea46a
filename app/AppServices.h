#pragma once
// The program's own implementations behind the hooks that the lower layers
// leave open: file types, the HTML control, the pages' host, the panes, the
// welcome and tutorial pages, the export's settings button, the source
// generator, and what the preview view asks for. main() installs them once,
// before the application starts.

#include "platform/base/Types.h"

namespace gf::app
{
void InstallAppServices();
// Takes them away again (tests; the program keeps them to its end).
void RemoveAppServices();

// The plug-ins' way to the main window, kept in a file of its own: the plug-in
// interface's types clash with names the objects' headers use.
void SetPluginMainWindowLookup(HWND (*lookup)());
bool HasPluginMainWindowLookup();
} // namespace gf::app
