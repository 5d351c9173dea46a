// A plug-in built against PluginInterface.h alone, as a plug-in author would:
// "Invert" turns every colour into its opposite (alpha kept), with three
// parameters of its own; its settings and a record of the calls it received
// are shared with the tests (TestPluginControl.h).

#include "PluginInterface.h"
#include "TestPluginControl.h"

#include <cstring>
#include <stdexcept>

namespace
{
// Starts zeroed. A test that sets nothing gets the title "Invert", width, flags and draw mode 0,
// no nulls or throws, and mouse results of 0. Every counter starts at 0.
TestPluginControl s_control = {};

// Zeroes the whole record first, so fields not set here stay 0. At most sizeof text minus 1
// characters are copied, so the text always ends in a NUL, even when cut short.
void SetRecord(PluginParameter& r, const char* text, double value, double min, double max, int type)
{
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.text, text, sizeof r.text - 1);
    r.value = value;
    r.min = min;
    r.max = max;
    r.type = type;
}

class CInvertPlugin final : public CPluginObject
{
public:
    const char* GetTitle() override { return s_control.title ? s_control.title : "Invert"; }
    const char* GetDescription() override { return "Turns every colour into its opposite."; }
    int GetInputs() override { return 1; }
    int GetOutputs() override { return 1; }
    COLORREF GetColor() override { return RGB(40, 90, 160); }
    COLORREF GetTextColor() override { return RGB(220, 220, 220); }
    int GetWidth() override { return s_control.width; }
    int GetFlags() override { return s_control.flags; }
    // Fills three records and returns 3. retypeChecked turns record 1 from a check box holding 1
    // into a slider at 0.5, giving the same name a different type.
    int InitParameters(PluginParameter* table) override
    {
        SetRecord(table[0], "Amount", 100, 0, 100, TYPE_SLIDER);
        if (s_control.retypeChecked)
            SetRecord(table[1], "Keep Alpha", 0.5, 0, 1, TYPE_SLIDER);
        else
            SetRecord(table[1], "Keep Alpha", 1, 0, 1, TYPE_CHECKBOX);
        SetRecord(table[2], "caption", 0, 0, 0, TYPE_EDIT);
        return 3;
    }
    int GetDrawMode() override { return s_control.drawMode; }
    void Draw(HDC dc, int x, int y, int width, int height, float zoom, int selected, PluginParameter*) override
    {
        ++s_control.drawCalls;
        // Six slots hold five arguments, and the last is always 0.
        const int args[6] = {x, y, width, height, selected, 0};
        std::memcpy(s_control.drawArgs, args, sizeof args);
        s_control.drawZoom = zoom;
        // A green square in the middle of the box, drawn with the program's functions.
        const int cx = static_cast<int>((x + width / 2) * zoom), cy = static_cast<int>((y + height / 2) * zoom);
        HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
        const RECT square = {cx - 4, cy - 4, cx + 4, cy + 4};
        FillRect(dc, &square, brush);
        DeleteObject(brush);
    }
    int ParameterChanged(PluginParameter*, int index) override
    {
        ++s_control.changedCalls;
        s_control.changedIndex = index;
        // Returns 7 whatever the index is.
        return 7;
    }
    void SetSizeData(int width, int height, int mainWidth, int mainHeight, double left, double top, double right,
                     double bottom, double zoom) override
    {
        ++s_control.sizeCalls;
        // The ints are widened to double so that all nine arguments fit one array, in call order.
        const double args[9] = {double(width), double(height), double(mainWidth), double(mainHeight), left, top,
                                right, bottom, zoom};
        std::memcpy(s_control.sizeArgs, args, sizeof args);
    }
    void Process(unsigned char* dest, const unsigned char* src, int width, int height, PluginParameter* table) override
    {
        // The hook runs before any counter changes, so a hook that waits holds Process before
        // processCalls rises.
        if (s_control.onProcess)
            s_control.onProcess(s_control.onProcessArg);
        ++s_control.processCalls;
        s_control.processSize[0] = width;
        s_control.processSize[1] = height;
        // Copies PLUGIN_PARAMETER_COUNT records, so the table passed in must hold at least that
        // many.
        std::memcpy(s_control.seenAtProcess, table, sizeof s_control.seenAtProcess);
        // Throws only after recording the call, so tests see the call even when it fails.
        if (s_control.throwInProcess)
            throw std::runtime_error("invert failed");
        // The multiplication is done in long, with 4 bytes per pixel. A 2x1 image gives n=8. Bytes
        // 3 and 7 are copied unchanged, and any other byte of 10 becomes 245.
        const long n = static_cast<long>(width) * height * 4;
        for (long i = 0; i < n; ++i)
            dest[i] = (i % 4 == 3) ? src[i] : static_cast<unsigned char>(255 - src[i]);
    }
    void Process2(unsigned char* dest, const unsigned char* srcA, const unsigned char* srcB, int width, int height,
                  PluginParameter* table) override
    {
        ++s_control.process2Calls;
        std::memcpy(s_control.seenAtProcess, table, sizeof s_control.seenAtProcess);
        if (s_control.throwInProcess)
            throw std::runtime_error("invert failed");
        // The difference of the two inputs, alpha of the first.
        const long n = static_cast<long>(width) * height * 4;
        // The larger value minus the smaller one avoids unsigned wrap-around. For example, 30 and
        // 100 give 70 either way round.
        for (long i = 0; i < n; ++i)
            dest[i] = (i % 4 == 3) ? srcA[i] : static_cast<unsigned char>(srcA[i] > srcB[i] ? srcA[i] - srcB[i]
                                                                                          : srcB[i] - srcA[i]);
    }
    int MouseDown(int x, int y, int width, int height, PluginParameter* table) override
    {
        ++s_control.mouseDownCalls;
        return Mouse(x, y, width, height, table);
    }
    int MouseMove(int x, int y, int width, int height, PluginParameter* table) override
    {
        ++s_control.mouseMoveCalls;
        return Mouse(x, y, width, height, table);
    }
    int MouseUp(int x, int y, int width, int height, PluginParameter* table) override
    {
        ++s_control.mouseUpCalls;
        return Mouse(x, y, width, height, table);
    }
    int PushButton(int index, int subButton, PluginParameter* table) override
    {
        ++s_control.buttonCalls;
        s_control.buttonArgs[0] = index;
        s_control.buttonArgs[1] = subButton;
        // Only a non-zero mouseResult writes mouseValue into record 1. A result of 0 leaves the
        // table untouched.
        if (s_control.mouseResult)
            table[1].value = s_control.mouseValue;
        return s_control.mouseResult;
    }

private:
    // Shared by the three mouse operations. It records the arguments but not which operation
    // called it; the per-operation counters tell them apart.
    int Mouse(int x, int y, int width, int height, PluginParameter* table)
    {
        const int args[4] = {x, y, width, height};
        std::memcpy(s_control.mouseArgs, args, sizeof args);
        if (s_control.mouseResult)
            table[1].value = s_control.mouseValue;
        return s_control.mouseResult;
    }
};
} // namespace

// Every drawing function the program exports, from the program's own list:
// compiling this shows that the interface header declares each of them, and as
// the library is loaded with all its symbols bound at once, loading it shows
// that the program exports each of them.
extern "C" GF_PLUGIN_EXPORT const void* const TestPlugin_DrawingFunctions[];
// Holds one address per entry of PluginDrawingExports.h, followed by nullptr, so a reader can find
// the end without a count.
const void* const TestPlugin_DrawingFunctions[] = {
#define GF_PLUGIN_DRAWING_EXPORT(name, parameters) reinterpret_cast<const void*>(&name),
#include "PluginDrawingExports.h"
#undef GF_PLUGIN_DRAWING_EXPORT
    nullptr,
};

extern "C" {
// Returns the same static block on every call, so settings made through it reach the next object
// and the next call.
GF_PLUGIN_EXPORT TestPluginControl* TestPlugin_Control(void)
{
    return &s_control;
}

const char* GetPluginName(void)
{
    return "Test Invert";
}

const char* GetPluginID(void)
{
    // Counts every call.
    ++s_control.idCalls;
    return "MyFilter";
}

int GetCategory(void)
{
    return CATEGORY_EFFECT;
}

CPluginObject* Create_Plugin(void)
{
    // A null return leaves created unchanged.
    if (s_control.createNull)
        return nullptr;
    ++s_control.created;
    return new CInvertPlugin;
}

void Release_Plugin(CPluginObject* object)
{
    // Counts every call, including one with a null pointer, for which delete does nothing.
    ++s_control.released;
    delete static_cast<CInvertPlugin*>(object);
}
}
