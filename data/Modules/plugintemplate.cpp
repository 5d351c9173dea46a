// ##TITLE##: a GlowFurnace plug-in.
//
// Build it as a shared library against the plug-in interface header
// PluginInterface.h, which GlowFurnace writes beside this file (the original is
// in the program folder, share/glowfurnace of the installed program):
//     g++ -O2 -shared -fPIC Plugin##CLASSNAME##.cpp -o ##CLASSNAME##.so
// and copy the library (with a 160 x 100 ".png" of the same name as its icon)
// into your Plugins folder, ~/.local/share/GlowFurnace/Plugins; GlowFurnace asks
// once, at its next start, whether to load it.

#include "PluginInterface.h"

#include <cstring>

// The parameters, in the order of the object's panel.
##LISTDEFINES##
namespace
{
// The box height the object was designed with (the program sizes the box itself).
const int ##NODENAME##_HEIGHT = ##SIZEY##;

class CGraph##CLASSNAME## : public CPluginObject
{
public:
    const char* GetTitle() override { return "##TITLE##"; }
    const char* GetDescription() override { return "##DESCRIPTION##"; }
    int GetInputs() override { return ##REQINPUTS##; }
    int GetOutputs() override { return ##REQOUTPUTS##; }
    COLORREF GetColor() override { return ##COLORSCHEME##; }
    COLORREF GetTextColor() override { return ##COLORSCHEMETEXT##; }
    int GetWidth() override { return ##SIZEX##; }

    int GetFlags() override
    {
        int nFlag = 0;
##FLAGS##
        return nFlag;
    }

    int InitParameters(PluginParameter* table) override
    {
        m_pTable = table;
##PARAMETERS##
        return ##NUMPARAMS##;
    }

    int GetDrawMode() override { return ##DRAWCODE##; }

    void Draw(HDC dc, int x, int y, int width, int height, float zoom, int selected, PluginParameter* table) override
    {
        // Called for the draw modes other than DRAW_AUTOMATICALLY: draw the box's
        // body inside (x * zoom, y * zoom) - ((x + width) * zoom, (y + height) * zoom).
        m_pTable = table;
        (void)dc, (void)x, (void)y, (void)width, (void)height, (void)zoom, (void)selected;
    }

    int ParameterChanged(PluginParameter* table, int nParam) override
    {
        // Helpers only: a parameter changed.
        m_pTable = table;
        (void)nParam;
##BINDING##>>
        // A binding object sets the value of the objects it is linked to through
        // record 1: write it and return non-zero.
        // m_pTable[1].value = ...;
<<##BINDING##
        return 0;
    }

    void SetSizeData(int width, int height, int mainWidth, int mainHeight, double left, double top, double right,
                     double bottom, double zoom) override
    {
        (void)width, (void)height, (void)mainWidth, (void)mainHeight, (void)left, (void)top, (void)right,
            (void)bottom, (void)zoom;
##INPUTSPLICE##>>
        // The working size, the Main Image's size, the part of it the preview
        // shows (fractions) and the preview scale.
        m_nWidth = width;
        m_nHeight = height;
        m_nMainWidth = mainWidth;
        m_nMainHeight = mainHeight;
        m_dZoom = zoom;
<<##INPUTSPLICE##
    }

    void Process(unsigned char* dest, const unsigned char* src, int width, int height, PluginParameter* table) override
    {
        // dest holds a copy of src: width x height pixels, B, G, R, A, rows bottom-up.
        m_pTable = table;
##LISTPARAMETERS##
        (void)dest, (void)src, (void)width, (void)height;
    }

    void Process2(unsigned char* dest, const unsigned char* srcA, const unsigned char* srcB, int width, int height,
                  PluginParameter* table) override
    {
        // Two inputs of one size; dest holds a copy of input A.
        m_pTable = table;
        (void)dest, (void)srcA, (void)srcB, (void)width, (void)height;
    }

    int MouseDown(int x, int y, int width, int height, PluginParameter* table) override
    {
        m_pTable = table;
        (void)x, (void)y, (void)width, (void)height;
##INTERACTIVE##>>
        // The pointer relative to the box's corner: return non-zero when something changed.
<<##INTERACTIVE##
        return 0;
    }

    int MouseMove(int x, int y, int width, int height, PluginParameter* table) override
    {
        m_pTable = table;
        (void)x, (void)y, (void)width, (void)height;
        return 0;
    }

    int MouseUp(int x, int y, int width, int height, PluginParameter* table) override
    {
        m_pTable = table;
        (void)x, (void)y, (void)width, (void)height;
        return 0;
    }

    int PushButton(int nParam, int nSubButton, PluginParameter* table) override
    {
        m_pTable = table;
        (void)nParam, (void)nSubButton;
##PUSHBUTTONS##>>
##PUSHBUTTONRAMETERS##
<<##PUSHBUTTONS##
        return 0;
    }

private:
    void AddParameter(int index, const char* text, double value, double min, double max, int type, double special)
    {
        if (!m_pTable || index < 0 || index >= PLUGIN_PARAMETER_COUNT)
            return;
        PluginParameter& r = m_pTable[index];
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.text, text, sizeof r.text - 1);
        r.value = value;
        r.min = min;
        r.max = max;
        r.special = special;
        r.type = type;
    }
    double GetValue(int index) const
    {
        return m_pTable && index >= 0 && index < PLUGIN_PARAMETER_COUNT ? m_pTable[index].value : 0.0;
    }
    BOOL GetBOOLValue(int index) const { return GetValue(index) != 0.0; }

    PluginParameter* m_pTable = nullptr;
    int m_nWidth = 0, m_nHeight = 0, m_nMainWidth = 0, m_nMainHeight = 0;
    double m_dZoom = 1.0;
};
} // namespace

extern "C" {
const char* GetPluginName(void) { return "##TITLE##"; }
const char* GetPluginID(void) { return "##CLASSNAME##"; }
int GetCategory(void) { return ##CATEGORY##; }
CPluginObject* Create_Plugin(void) { return new CGraph##CLASSNAME##(); }
void Release_Plugin(CPluginObject* object) { delete static_cast<CGraph##CLASSNAME##*>(object); }
}
