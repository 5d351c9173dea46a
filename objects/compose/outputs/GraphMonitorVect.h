#pragma once
// CGraphMonitorVect, "Scope Monitor": a vectorscope, a luma waveform or an RGB
// parade of its input, drawn over a graticule picture in its box.

#include "objects/common/ObjectFrame.h"

class CGraphMonitorVect : public CGraphNode
{
public:
    // The rows, in stored order.
    enum
    {
        kRowTitle,
        kRowMode,
        kRowCaption,
        kRowDouble,
    };

    CGraphMonitorVect();
    int Process(CQuickBitmap* input) override;
    void Draw(CDC* dc, int sx, int sy, int selectedId, float z) override;
    int OnDoubleClick(CPoint point) override;

    // bitmap := source resampled to w x h (nearest neighbour); 0 when memory cannot be had.
    static int SampleInto(CQuickBitmap& bitmap, const CQuickBitmap& source, int w, int h);
    // The graticule of instrument mode from folder/Modules, 200 x 200; empty when the
    // file cannot be read.
    static void LoadBackground(CQuickBitmap& background, const CString& programFolder, int mode);

    // The instruments, on the display bitmap holding the sampled input.
    void DrawVectorscope();
    void DrawWaveform();
    void DrawRGBParade();

    static constexpr int kDisplaySize = 200;

    CQuickBitmap m_bmpDisplay;
    CQuickBitmap m_bmpBackground;
    int m_nLastMode = 0;
    bool m_bMinimized = false;
    unsigned m_LumaR[256], m_LumaG[256], m_LumaB[256];    // vectorscope, << 24
    unsigned m_LumaR2[256], m_LumaG2[256], m_LumaB2[256]; // waveform and parade (studio range)
    int m_U[511], m_V[511];                          // colour differences for -255 .. 255

private:
    // The common frame: the sample grid over a copy of the display, which becomes
    // the background (or black). fn(j, R, G, B) per sample of column j.
    template <class Fn> void ForSamples(Fn&& fn);
};
