#include <cstdio>

int main()
{
    // The image core and the flow engine stand; the main window is not built yet.
    std::puts("GlowFurnace: the main window is not built yet; nothing to show.");
    return 0;
}
