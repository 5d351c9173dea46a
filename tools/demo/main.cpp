#include "platform/display/Display.h"
#include "tools/demo/WindowDemo.h"

#include <cstdio>
#include <string>

// Shows the demo window on the desktop until it is closed.
int main()
{
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        std::fprintf(stderr, "window demo: no display (%s).\n", error.c_str());
        return 1;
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
