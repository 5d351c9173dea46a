/*
 * Starts the display on the screen, or exits with 1 and the reason on stderr. It then installs
 * resources, prefers the desktop's file portal and routes the text clipboard through the display.
 * Finally it runs the application and returns the exit code from Run.
 */
#include "app/AppServices.h"
#include "app/GlowFurnaceApp.h"
#include "platform/display/Display.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/FilePortal.h"
#include "resources/Menus.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        std::fprintf(stderr, "GlowFurnace: no display to open the main window on (%s).\n", error.c_str());
        return 1;
    }
    gf::res::InstallResources();
    // The desktop's own file chooser where a portal answers; our dialog otherwise.
    gf::ui::portal::EnablePortal(true);
    gf::ui::SetTextClipboardBridge(
        {&gf::display::SetClipboardText, &gf::display::GetClipboardText, &gf::display::ClipboardHasText});
    int code = 1;
    {
        // The one application object: start-up, the message loop, shut-down.
        CGlowFurnaceApp app;
        app.SetCommandLine(argc, argv);
        app.m_bSelfCheck = true;
        gf::app::InstallAppServices();
        code = app.Run();
        // A null main window after Run means start-up failed, but the exit code still comes from
        // Run.
        if (!app.m_pMainWnd)
            std::fprintf(stderr, "GlowFurnace: the main window could not be created.\n");
    }
    // By this point the application object has already been destroyed at the end of the block
    // above, so it never outlives the display.
    gf::display::Stop();
    return code;
}
