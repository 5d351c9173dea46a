#include "platform/display/Display.h"
#include "resources/Menus.h"
#include "tools/demo/WidgetGallery.h"
#include "tools/demo/WindowDemo.h"

#include <cstdio>
#include <cstring>
#include <string>

// Shows the demo window on the desktop until it is closed; with the argument
// "gallery", the page of themed widgets.
int main(int argc, char** argv)
{
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        std::fprintf(stderr, "window demo: no display (%s).\n", error.c_str());
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "gallery") == 0)
    {
        gf::res::InstallResources();
        gf::demo::WidgetGallery gallery;
        gallery.DoModal();
        gf::display::Stop();
        return 0;
    }
    {
        gf::demo::DemoWindow demo;
        if (!demo.Create(100, 100))
            return 1;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    gf::display::Stop();
    return 0;
}
