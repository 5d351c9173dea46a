// The script editor's code editor with a coloured script, error and warning
// lines, a bookmark, highlighted search matches and a selection, to look at on
// the desktop (or under Xvfb).
#include "platform/display/Display.h"
#include "platform/ui/Window.h"
#include "scripting/ScintillaWnd.h"

#include <cstdio>
#include <string>

namespace
{
// The script uses CRLF line ends and holds a header line, a line comment, a define, a two-line
// block comment, tab indents and a quoted string inside a trailing comment, giving the editor's
// styling a mix of cases.
const char kDemoScript[] = "##NAME: Soft light\r\n"
                           "// Blends the two inputs with a soft light curve\r\n"
                           "#define STRENGTH 0.5\r\n"
                           "\r\n"
                           "void main()\r\n"
                           "{\r\n"
                           "\timage@ out = INPUT1;\r\n"
                           "\tfloat k = clamp(VAR1 * 0.01f, 0.0f, 1.0f);\r\n"
                           "\tfor (int y = 0; y < out.Height(); y++)\r\n"
                           "\t{\r\n"
                           "\t\t/* one row at a time,\r\n"
                           "\t\t   pixel by pixel */\r\n"
                           "\t\tfor (int x = 0; x < out.Width(); x++)\r\n"
                           "\t\t{\r\n"
                           "\t\t\tpixel p = INPUT2.Pixel(x, y);\r\n"
                           "\t\t\tout.SetRGB(x, y, p.Red() * k, p.Green(), undefined);\r\n"
                           "\t\t}\r\n"
                           "\t\ttraceint(y);\r\n"
                           "\t}\r\n"
                           "\tSetOutput(out); // \"done\"\r\n"
                           "}\r\n";

// A borderless top-level window whose whole client area is taken by the script editor child.
class CodeEditorDemo : public CWnd
{
public:
    BOOL Make()
    {
        if (!CreateEx(0, nullptr, u"Code editor", WS_POPUP | WS_VISIBLE, RECT{0, 0, 760, 440}, nullptr, 0))
            return FALSE;
        // The editor library is loaded before the child is created; if loading fails, the || stops
        // there and Create is never called.
        if (!LoadEditorLibrary() ||
            !m_editor.Create(u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 760, 440}, this, 10000))
            return FALSE;
        m_editor.Init();
        // The bookmark, the marked lines, the highlights and the selection all come after SetText,
        // since they refer to lines and positions of that text.
        m_editor.SetText(kDemoScript);
        m_editor.AddBookmark(5);
        m_editor.MarkWarningLines({8});
        m_editor.MarkErrorLines({16});
        m_editor.HighlightAll("out");
        // The selection is set with a raw SCI_SETSEL message sent straight to the control, from
        // position 95 to position 104 of the text.
        m_editor.SendEditor(SCI_SETSEL, 95, 104);
        return TRUE;
    }

protected:
    // WM_NOTIFY goes to the editor first; only when OnNotify reports it handled is its result
    // returned, otherwise the base class handles the message.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT result = 0;
        if (message == WM_NOTIFY && m_editor.OnNotify(wParam, lParam, &result))
            return result;
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    CScintillaWnd m_editor;
};
} // namespace

int main()
{
    std::string error;
    if (!gf::display::Start(gf::display::Mode::Screen, &error))
    {
        std::fprintf(stderr, "code editor demo: no display (%s).\n", error.c_str());
        return 1;
    }
    {
        // The demo lives in an inner block so that its windows are destroyed before the display is
        // stopped.
        CodeEditorDemo demo;
        if (!demo.Make())
            return 1;
        MSG msg;
        while (GetMessage(&msg, nullptr, 0, 0) > 0)
        {
            // When the pre-translate walk consumes a message, it is neither translated nor
            // dispatched.
            if (CWnd::WalkPreTranslateTree(nullptr, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    gf::display::Stop();
    return 0;
}
