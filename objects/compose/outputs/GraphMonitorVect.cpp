/*
 * Turns the input into a scope display: a vectorscope, a luma waveform or an RGB parade. Process
 * resamples the input into m_bmpDisplay at kDisplaySize square. It then loads a background image
 * for the mode when the mode has changed or no background is held. The chosen Draw method then
 * calls ForSamples, which takes a copy of the resampled picture, restores the background into
 * m_bmpDisplay and hands each sample to a plotting lambda. The luma tables use 24-bit fixed point
 * and are filled once in the constructor.
 */
#include "objects/compose/outputs/GraphMonitorVect.h"

#include "imaging/ISImageEx.h"
#include "objects/common/BitmapResize.h"
#include "objects/compose/outputs/GraphMonitor.h"
#include "platform/base/Exceptions.h"
#include "platform/files/Paths.h"
#include "platform/gdi/DC.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_MONITORVECT, CGraphMonitorVect)

namespace
{
constexpr int kNearestMode = 18;
constexpr int kLumaBlack = 16;

// Entries reach 255 * 0.587 * 2^24, beyond the int range: they are unsigned 32-bit.
inline unsigned TableEntry(int i, double c)
{
    // Rounds i times c, scaled by 2^24. The three weights of a table set add up to at most 1, so a
    // sum of three entries stays below 2^32.
    return static_cast<unsigned>(i * 16777216.0 * c + 0.5);
}
// U(d) and V(d), also for d beyond -255 .. 255.
inline int DiffU(int d)
{
    return static_cast<int>(d * 0.492 * 2);
}
inline int DiffV(int d)
{
    return static_cast<int>(d * 0.877 * 2);
}
inline BYTE AddSat(BYTE v, int add)
{
    return static_cast<BYTE>(std::min(v + add, 255));
}
} // namespace

namespace
{
constexpr NodeFrame kMonitorVectFrame{.category = CATEGORY_UIELEMENT,
                                      .tags = u"vectorscope waveform",
                                      .outputs = 0,
                                      .width = 200,
                                      .height = 220,
                                      .box = 0x404040,
                                      .flags = NodeFlag::SkipFinal | NodeFlag::HelperObject};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMonitorVectRows[] = {
    {u"Scope", TYPE_EDIT, 0, 0, 0},
    {u"Vector-Scope|Waveform|RGB Parade", TYPE_ONEOFMANY, 0, 0, 2},
    {u"Vectorscope Setting", TYPE_LABEL, 0, 0, 1},
    {u"Multiply (Cr,Cb) 2x", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphMonitorVect::CGraphMonitorVect()
    : CGraphNode(u"Scope Monitor",
                 u"Shows and instrument panel in the workspace that can be connected to any objects. Displays "
                 u"Vectorscope and Waveforms.\nDouble-clicking can minimize the display.",
                 u"scope")
{
    ApplyFrame(*this, kMonitorVectFrame);
    AddRows(*this, kMonitorVectRows);
    m_bmpDisplay.EnableCache();
    for (int i = 0; i < 256; ++i)
    {
        m_LumaR[i] = TableEntry(i, 0.299);
        m_LumaG[i] = TableEntry(i, 0.587);
        m_LumaB[i] = TableEntry(i, 0.114);
        m_LumaR2[i] = TableEntry(i, 0.2567890625);
        m_LumaG2[i] = TableEntry(i, 0.50412890625);
        m_LumaB2[i] = TableEntry(i, 0.0979625);
    }
    // The tables cover differences from -255 to 255 at index d + 255. The doubled vectorscope
    // computes wider differences directly.
    for (int d = -255; d <= 255; ++d)
    {
        m_U[d + 255] = DiffU(d);
        m_V[d + 255] = DiffV(d);
    }
}

int CGraphMonitorVect::SampleInto(CQuickBitmap& bitmap, const CQuickBitmap& source, int w, int h)
{
    return CGraphMonitor::ResizeInto(bitmap, source, w, h, kNearestMode);
}

void CGraphMonitorVect::LoadBackground(CQuickBitmap& background, const CString& programFolder, int mode)
{
    static const char16_t* const kFiles[3] = {u"vectorscope.png", u"waveform.png", u"rgbparade.png"};
    background.Free();
    if (mode < 0 || mode > 2)
        return;
    // Only 24-bit images are accepted. Any load failure leaves the background empty, and
    // ForSamples then fills the display instead.
    const CString path = gf::PathJoin(gf::PathJoin(programFolder, CString(u"Modules")), CString(kFiles[mode]));
    CISImageEx image;
    if (image.Load(path, IMAGEFILE_AUTO, 0) != 0 || image.IsEmpty() || image.m_nBpp != 24 || image.m_nWidth <= 0 ||
        image.m_nHeight <= 0)
        return;
    try
    {
        background.SetFromRGB24(image.GetBits(), image.m_nWidth, image.m_nHeight);
    }
    catch (const std::bad_alloc&)
    {
        background.Free();
        return;
    }
    // The background is scaled to the display size, because ForSamples uses it only when the sizes
    // match.
    if (!ResizeBitmapInPlace(nullptr, &background, kDisplaySize, kDisplaySize))
        background.Free();
}

int CGraphMonitorVect::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    const int m = static_cast<int>(GetParamValue(kRowMode));
    if (!SampleInto(m_bmpDisplay, *input, kDisplaySize, kDisplaySize))
        return 0;
    // Changing the mode drops the old background, so the image for the new mode is loaded. A mode
    // outside 0 to 2 draws no scope over the resampled input.
    if (m != m_nLastMode)
        m_bmpBackground.Free();
    if (!m_bmpBackground.IsValid())
        LoadBackground(m_bmpBackground, gf::GetProgramFolder(), m);
    if (m == 0)
        DrawVectorscope();
    else if (m == 1)
        DrawWaveform();
    else if (m == 2)
        DrawRGBParade();
    m_nLastMode = m;
    m_bmpDisplay.DropCache();
    return 1;
}

template <class Fn> void CGraphMonitorVect::ForSamples(Fn&& fn)
{
    const int w = m_bmpDisplay.GetWidth(), h = m_bmpDisplay.GetHeight();
    if (w < 2 || !m_bmpDisplay.IsValid())
        return;
    CQuickBitmap sample;
    sample.CopyFrom(&m_bmpDisplay);
    // The display is copied first, because it is overwritten with the background before the
    // samples are read.
    if (m_bmpBackground.IsValid() && m_bmpBackground.GetWidth() == w && m_bmpBackground.GetHeight() == h)
        m_bmpDisplay.CopyFrom(&m_bmpBackground);
    else
        m_bmpDisplay.Fill(0, 255);
    // Samples cover 94% of the width in n columns and all h rows. The steps are in 1/256 units:
    // for w = h = 256, n is 240 and sx is 273.
    const int n = static_cast<int>(w * 0.94);
    const int sw = sample.GetWidth(), sh = sample.GetHeight();
    const int sx = static_cast<int>(static_cast<float>(sw) / n * 256);
    const int sy = static_cast<int>(static_cast<float>(sh) / h * 256);
    const BYTE* bits = sample.GetBits();
    int r = 0;
    for (int y = 0; y < h; ++y, r += sy)
    {
        const BYTE* row = bits + static_cast<size_t>(std::min(r >> 8, sh - 1)) * sw * 4;
        int c = 0;
        for (int j = 0; j < n; ++j, c += sx)
        {
            const BYTE* p = row + static_cast<size_t>(std::min(c >> 8, sw - 1)) * 4;
            // The bytes are stored in B, G, R order, so the callback gets R from byte 2 and B from
            // byte 0.
            fn(j, p[2], p[1], p[0]);
        }
    }
}

void CGraphMonitorVect::DrawVectorscope()
{
    const int w = m_bmpDisplay.GetWidth(), h = m_bmpDisplay.GetHeight();
    const int u = GetParamIsTRUE(kRowDouble) ? 2 : 1;
    const int radius = static_cast<int>(h * 0.91 * 0.5);
    ForSamples(
        [&](int, int R, int G, int B)
        {
            const unsigned sum = m_LumaR[R] + m_LumaB[B] + m_LumaG[G] + 1u;
            // The full-range weights add up to 1, and the +1 can push the result past 255, hence
            // the clamp.
            const int Y = std::min(static_cast<int>(sum >> 24), 255);
            const int db = u * (B - Y), dr = u * (R - Y);
            const int U = db >= -255 && db <= 255 ? m_U[db + 255] : DiffU(db);
            const int V = dr >= -255 && dr <= 255 ? m_V[dr + 255] : DiffV(dr);
            // x is clamped to w - 2 so that the right-hand neighbour, written at p + 4, stays in
            // the row.
            const int x = std::clamp(w / 2 + (U * radius) / 256, 0, w - 2);
            const int y = std::clamp(h - (V * radius) / 256 - h / 2 - 1, 0, h - 2);
            BYTE* p = m_bmpDisplay.GetBits() + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
            for (int k = 0; k < 3; ++k)
            {
                // Each sample adds 10 to its own pixel and 5 to its right neighbour, stopping at
                // 255.
                p[k] = AddSat(p[k], 10);
                p[4 + k] = AddSat(p[4 + k], 5);
            }
        });
}

namespace
{
// The level scale of the waveform and the parade: rows per 1/256 of a level step.
int LevelScale(int h)
{
    // The result is (h - 1)/255 rows per level, times 256. For h = 256 it is 256, so each level
    // moves the plot by one row.
    return static_cast<int>(static_cast<float>((h - 1) * 0.00392156862745098) * 256);
}
} // namespace

void CGraphMonitorVect::DrawWaveform()
{
    const int w = m_bmpDisplay.GetWidth(), h = m_bmpDisplay.GetHeight();
    const int k = LevelScale(h);
    ForSamples(
        [&](int j, int R, int G, int B)
        {
            const unsigned sum = m_LumaR2[R] + m_LumaB2[B] + m_LumaG2[G] + 1u;
            // The second weight set adds up to about 0.859, so Y is at most about 219, and 255 - Y
            // - 16 runs from about 20 to 239.
            const int Y = static_cast<int>(sum >> 24);
            const int y = std::clamp(((255 - Y - kLumaBlack) * k) >> 8, 0, h - 1);
            BYTE* p = m_bmpDisplay.GetBits() + (static_cast<size_t>(h - 1 - y) * w + j) * 4;
            p[0] = p[1] = p[2] = AddSat(p[1], 30);
        });
}

void CGraphMonitorVect::DrawRGBParade()
{
    const int w = m_bmpDisplay.GetWidth(), h = m_bmpDisplay.GetHeight();
    const int k = LevelScale(h);
    // t is a third of the sampled width, so each channel gets its own strip. For n = 240, t is 79.
    const int t = static_cast<int>(static_cast<int>(w * 0.94) * 0.3333333333333333);
    BYTE* bits = m_bmpDisplay.GetBits();
    const auto Plot = [&](int x, int value, int byte)
    {
        const int y = std::clamp(((255 - value) * k) >> 8, 0, h - 1);
        BYTE* p = bits + (static_cast<size_t>(h - 1 - y) * w + x) * 4;
        p[byte] = AddSat(p[byte], 20);
    };
    ForSamples(
        [&](int j, int R, int G, int B)
        {
            // j * 85 >> 8 is about j/3, so every column falls inside its strip: for j = 239 it
            // gives 79.
            const int xj = (j * 85) >> 8;
            Plot(xj, R, 2);
            Plot(t + xj, G, 1);
            Plot(2 * t + xj, B, 0);
        });
}

void CGraphMonitorVect::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_strName = GetParamLabel(kRowTitle);
    CGraphMonitor::DrawFace(*this, dc, sx, sy, selectedId, z, m_bmpDisplay, 18, 0, 0);
}

int CGraphMonitorVect::OnDoubleClick(CPoint)
{
    m_bMinimized = !m_bMinimized;
    // Minimized is 100 x 120 units and normal is 200 x 220, the sizes in the frame.
    m_nWidth = m_bMinimized ? 100 : 200;
    m_nHeight = m_bMinimized ? 120 : 220;
    return 1;
}
