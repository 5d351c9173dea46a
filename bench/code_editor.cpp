// Typing one character at the end of a 5,000-line script in the script editor's
// code editor (configured as the script editor configures it), headless: the
// character goes in, the changed lines are styled again, and the visible lines
// are painted. Target: under 2 ms a character, a tenth of a 60 Hz frame.
#include "platform/ui/Input.h"
#include "platform/ui/Paint.h"
#include "platform/ui/Testing.h"
#include "platform/ui/Window.h"
#include "scripting/ScintillaWnd.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
const char* const kScriptLines[] = {
    "// Blend the two inputs with a soft light curve",
    "void main()",
    "{",
    "   image@ out = INPUT1;",
    "   for (int y = 0; y < out.Height(); y++)",
    "   {",
    "      /* one row at a time */",
    "      float f = clamp(VAR1 * 0.01f, 0.0f, 1.0f) + sin(y * 0.5);",
    "      out.SetRGB(0, y, 255, 128, 64); traceint(y);",
    "   }",
    "   SetOutput(out); // \"done\"",
    "}",
};

struct CodeEditorBench
{
    CWnd host;
    CScintillaWnd editor;

    CodeEditorBench()
    {
        LoadEditorLibrary();
        host.CreateEx(0, nullptr, u"bench", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 760}, nullptr, 0);
        editor.Create(u"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 1000, 760}, &host, 10000);
        editor.Init();
        std::string text;
        for (int i = 0; i < 5000; ++i)
        {
            text += kScriptLines[i % (sizeof kScriptLines / sizeof kScriptLines[0])];
            text += "\r\n";
        }
        text += "   x = 1";
        editor.SetText(text.c_str());
        editor.GotoPosition(static_cast<long>(text.size()));
        gf::testing::RunUntilIdle();
    }
    ~CodeEditorBench()
    {
        editor.DestroyWindow();
        host.DestroyWindow();
        gf::testing::RunUntilIdle();
    }
};

// The character and a repaint of every visible line.
void BM_TypeAtTheEndAndRepaintTheVisibleLines(benchmark::State& state)
{
    CodeEditorBench b;
    const HWND h = b.editor.GetSafeHwnd();
    int typed = 0;
    for (auto _ : state)
    {
        SendMessage(h, WM_CHAR, 'x', 0);
        RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        if (++typed == 40)
        {
            // Keeps the last line short, outside the measured time.
            state.PauseTiming();
            for (; typed > 0; --typed)
                SendMessage(h, WM_KEYDOWN, VK_BACK, 0);
            UpdateWindow(h);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeAtTheEndAndRepaintTheVisibleLines)->Unit(benchmark::kMicrosecond);

// The character and the repaint of what it invalidated (the line typed on).
void BM_TypeAtTheEndAndRepaintTheChange(benchmark::State& state)
{
    CodeEditorBench b;
    const HWND h = b.editor.GetSafeHwnd();
    int typed = 0;
    for (auto _ : state)
    {
        SendMessage(h, WM_CHAR, 'x', 0);
        UpdateWindow(h);
        if (++typed == 40)
        {
            state.PauseTiming();
            for (; typed > 0; --typed)
                SendMessage(h, WM_KEYDOWN, VK_BACK, 0);
            UpdateWindow(h);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TypeAtTheEndAndRepaintTheChange)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
