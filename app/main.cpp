#include "app/MainFrame.h"
#include "platform/display/Display.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/FilePortal.h"
#include "platform/ui/MessageBox.h"
#include "plugins/GraphPlugin.h"
#include "plugins/PluginManager.h"
#include "resources/Menus.h"
#include "ui/controls/BlackMessageBox.h"
#include "ui/controls/LongProcessDlg.h"

#include <cstdio>
#include <string>

namespace
{
HWND s_mainWindow = nullptr;
HWND MainWindow()
{
    return s_mainWindow;
}
} // namespace

int main()
{
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        std::fprintf(stderr, "GlowFurnace: no display to open the main window on (%s).\n", error.c_str());
        return 1;
    }
    AfxSetAppName(u"GlowFurnace");
    gf::res::InstallResources();
    gf::theme::InstallMessageBox();
    gf::theme::SetMainWindowLookup(&MainWindow);
    gf::theme::InstallLongProcessDlg();
    // The desktop's own file chooser where a portal answers; our dialog otherwise.
    gf::ui::portal::EnablePortal(true);
    gf::ui::SetTextClipboardBridge({&gf::display::SetClipboardText, &gf::display::GetClipboardText});
    CGraphPlugin::SetMainWindowLookup(&MainWindow);
    // The program's registry of plug-in libraries, through which loaded flows find theirs.
    CPluginManager plugins;
    CPluginManager::Install(&plugins);
    int code = 1;
    {
        CMainFrame frame;
        if (frame.LoadFrame(u"GlowFurnace"))
        {
            s_mainWindow = frame.GetSafeHwnd();
            // Asks, over the main window, about libraries the user has not seen yet.
            plugins.ScanPlugins();
            MSG msg{};
            for (;;)
            {
                // Bars and menus show their commands' states as of the last idle moment.
                if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && IsWindow(frame.GetSafeHwnd()))
                    frame.OnIdleUpdateCmdUI();
                if (GetMessage(&msg, nullptr, 0, 0) <= 0)
                    break;
                if (CWnd::WalkPreTranslateTree(nullptr, &msg))
                    continue;
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            code = static_cast<int>(msg.wParam);
            s_mainWindow = nullptr;
        }
        else
            std::fprintf(stderr, "GlowFurnace: the main window could not be created.\n");
    }
    gf::display::Stop();
    return code;
}
