// The HTML control showing a page (the file named on the command line, or a page of
// its own), to look at on the desktop (or under Xvfb). Links clicked are printed.
#include "platform/base/String.h"
#include "platform/display/Display.h"
#include "platform/html/Html.h"
#include "platform/ui/Window.h"

#include <cstdio>
#include <string>

namespace
{
// Shown when no file is named; it exercises a style block, an inline style, font tags, both kinds
// of link, ordered and nested lists and a bordered table.
const char16_t kDemoPage[] =
    u"<html><head><style>.note { background-color: #FFF4C0; border: 1px solid #C0A040; padding: 4px; }"
    u"</style></head><body>"
    u"<h1>Welcome</h1>"
    u"<p align=\"center\"><font color=\"#A02020\" size=\"5\">Centred, red and large</font></p>"
    u"<p>Plain text, <b>bold</b>, <i>italic</i> and <strong><i>both</i></strong>, with a "
    u"<a href=\"tutorial:filters\">tutorial link</a> and a <a href=\"https://example.org/\">web link</a>.<br>"
    u"A second line after a break.</p>"
    u"<h2>Steps</h2><ol><li>Open a picture</li><li>Add an object</li><li>Save the flow</li></ol>"
    u"<ul><li>Bullet one</li><li>Bullet two<ul><li>Nested</li></ul></li></ul>"
    u"<table border=\"1\"><tr><td><b>Key</b></td><td><b>Action</b></td></tr>"
    u"<tr><td>F5</td><td>Run the flow</td></tr></table>"
    u"<p class=\"note\" style=\"color: #204080\">A styled note from a style block and an inline style.</p>"
    u"</body></html>";

// Host window procedure; every WM_NOTIFY is read as an HtmlLinkNotify and answered with 0, but
// only a link click that carries text prints anything.
LRESULT DemoHostProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_NOTIFY)
    {
        auto* n = reinterpret_cast<HtmlLinkNotify*>(l);
        if (n->hdr.code == gf::html::kHtmlLinkClicked && n->linkText)
        {
            std::printf("link: %s\n", CString(n->linkText).ToUtf8().c_str());
            // Flushing shows each link at once, even when stdout is a pipe.
            std::fflush(stdout);
            n->result = 0;
        }
        return 0;
    }
    // Closing the host posts WM_QUIT, which ends the message loop in main.
    if (m == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
}
} // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        std::fprintf(stderr, "html demo: no display (%s).\n", error.c_str());
        return 1;
    }
    // The HTML class is registered before any window of kHtmlClassName is created.
    gf::html::RegisterHtmlClass();
    WNDCLASS wc{};
    wc.lpfnWndProc = DemoHostProc;
    wc.lpszClassName = u"HtmlDemoHost";
    RegisterClass(&wc);
    HWND host = CreateWindowEx(0, u"HtmlDemoHost", u"HTML control", WS_POPUP | WS_VISIBLE, 0, 0, 420, 520, nullptr,
                               nullptr, nullptr, nullptr);
    // The child fills the 420x520 host with id 102; its window text is the page shown until a file
    // or the demo page replaces it.
    HWND html = CreateWindowEx(0, gf::html::kHtmlClassName, u"<body>Missing Help file</body>",
                               WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 420, 520, host, reinterpret_cast<HMENU>(102),
                               nullptr, nullptr);
    if (argc > 1)
    {
        // The path is converted to UTF-16 and kept alive in path while SendMessage runs, since
        // only its pointer is passed.
        const std::u16string path = CString::FromUtf8(argv[1]).str();
        SendMessage(html, gf::html::kHtmlLoadFile, 0, reinterpret_cast<LPARAM>(path.c_str()));
    }
    else
        SetWindowText(html, kDemoPage);
    MSG msg;
    while (GetMessage(&msg, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    gf::display::Stop();
    return 0;
}
