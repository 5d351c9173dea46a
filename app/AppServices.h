#pragma once
// The program's own implementations behind the hooks that the lower layers
// leave open: file types, the HTML control, the pages' host, the panes, the
// welcome and tutorial pages, the export's settings button, the source
// generator, and what the preview view asks for. main() installs them once,
// before the application starts.

namespace gf::app
{
void InstallAppServices();
// Takes them away again (tests; the program keeps them to its end).
void RemoveAppServices();
} // namespace gf::app
