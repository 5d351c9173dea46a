/*
 * Fills the output with one of thirteen signals picked by the mode row: colour bars,
 * checkerboards, an HLS spectrum, flat fills, or grey versions of the pixels the output already
 * holds. Process reads the mode and colour rows once, then dispatches to the static painters or to
 * ToGrey. The input-image mode has no case, so the output stays as BeginProcess left it. Draw
 * reads the same two rows to colour the box and to label the tag.
 */
#include "objects/compose/sources/GraphGenerator.h"

#include "objects/common/PixelLoop.h"
#include "platform/base/Parallel.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_GENERATOR, CGraphGenerator)

namespace
{
// Mode numbers follow the mode row's labels, so the row's value selects them directly.
enum
{
    kTestBars,
    kCheckBoard,
    kCheckBoardGray,
    kSpectrum,
    kInputImage,
    kDesaturated,
    kDesaturatedNegative,
    kRedChannel,
    kGreenChannel,
    kBlueChannel,
    kSolidColor,
    kTransparent,
    kVectorscope,
};

constexpr COLORREF kBoxColor = 0x1E2977;
// PaintBars does not draw these as colours. A bar whose low byte is 5 becomes the grey ramp and
// one whose low byte is 10 becomes the line bursts, so no plain bar colour may end in either byte.
constexpr COLORREF kGreyRamp = 0x050505, kLineBursts = 0x0A0A0A;

struct Rect
{
    int left, top, right, bottom;
    COLORREF colour;
};

// V of the spectrum's HLS conversion.
double HueValue(double m1, double m2, double hue)
{
    // Only one turn is added or removed, which covers the ±120 offsets PaintSpectrum adds to hues
    // in [0, 360).
    if (hue > 360)
        hue -= 360;
    else if (hue < 0)
        hue += 360;
    double v;
    // Example: m1 = 0, m2 = 1 and hue 30 give 0.5, so 127.5 is returned.
    if (hue < 60)
        v = m1 + (m2 - m1) * hue / 60;
    else if (hue < 180)
        v = m2;
    else if (hue < 240)
        v = m1 + (m2 - m1) * (240 - hue) / 60;
    else
        v = m1;
    return v * 255;
}

// B = G = R = v on every pixel of an input's copy, from a per-pixel function.
template <class Fn> void ToGrey(CQuickBitmap& image, Fn&& fn)
{
    BYTE* bits = image.GetBits();
    const size_t n = static_cast<size_t>(image.GetWidth()) * image.GetHeight();
    // Each pixel range writes only its own pixels, and fn reads a pixel before its colour bytes
    // are overwritten. Byte 3 (alpha) is left unchanged.
    tone::ForPixels(n,
                    [&](size_t i0, size_t i1)
                    {
                        for (BYTE* p = bits + i0 * 4; p != bits + i1 * 4; p += 4)
                            p[0] = p[1] = p[2] = fn(p);
                    });
}
} // namespace

namespace
{
constexpr NodeFrame kGeneratorFrame{
    .category = CATEGORY_BUILDINGBLOCK, .inputs = 0, .box = kBoxColor, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kGeneratorRows[] = {
    {u"Test Bars|CheckBoard Black/White|CheckBoard Gray|Spectrum|Input Image|Desaturated Input Image|"
     u"Desaturated Negative|Input Red Channel|Input Green Channel|Input Blue Channel|Solid Color|"
     u"Transparent Image|Vectorscope Calibration",
     TYPE_ONEOFMANY, 0, 0, 12},
    {u"Color", TYPE_LABEL, 0, 0, 0},
    {u"Set Color", TYPE_COLOR, 0, 0, 16777215},
};
} // namespace

CGraphGenerator::CGraphGenerator()
    : CGraphNode(
          u"Generator",
          u"A great tool than can generate different visible signals and can be used to adjust or debug the "
          u"flow.<br>It can also be used as a remote object that simply generates the copy of the input "
          u"image.",
          u"generator")
{
    ApplyFrame(*this, kGeneratorFrame);
    AddRows(*this, kGeneratorRows);
}

void CGraphGenerator::PaintBars(CQuickBitmap& image, bool vectorscope)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    // a is one ninth of the width, giving nine columns. For example, w = 900 gives a = 100, and
    // with w = 905 the last 5 columns stay black from the Fill.
    const int a = static_cast<int>(w * 0.1111111111111111);
    // The lower bands start at b (58.33% down). The two middle bands are t high (10% each), and
    // the bottom band runs from y2 to h.
    const int b = static_cast<int>(h * 0.5833), t = static_cast<int>(h * 0.1);
    const int y1 = b + t, y2 = b + 2 * t;
    const int barBottom = vectorscope ? h : b;
    const Rect bars[] = {
        {0, 0, a, barBottom, vectorscope ? 0x000000u : 0x666666u},
        {a, 0, 2 * a, barBottom, 0xC0C0C0},
        {2 * a, 0, 3 * a, barBottom, 0x00C0C0},
        {3 * a, 0, 4 * a, barBottom, 0xC0C000},
        {4 * a, 0, 5 * a, barBottom, 0x00C000},
        {5 * a, 0, 6 * a, barBottom, 0xC000C0},
        {6 * a, 0, 7 * a, barBottom, 0x0000C0},
        {7 * a, 0, 8 * a, barBottom, 0xC00000},
        {8 * a, 0, 9 * a, barBottom, vectorscope ? 0x000000u : 0x666666u},
        {0, b, a, y1, 0xFFFF00},
        {a, b, 2 * a, y1, 0xFFFFFF},
        {8 * a, b, 9 * a, y1, 0xFF0000},
        {0, y1, a, y2, 0x00FFFF},
        {8 * a, y1, 9 * a, y2, 0x0000FF},
        {2 * a, b, 8 * a, y1, 0xC0C0C0},
        {2 * a, y1, 8 * a, y2, kGreyRamp},
        {0, y2, a, h, 0x202020},
        {8 * a, y2, 9 * a, h, 0x202020},
        {a, y2, 2 * a, h, 0x000000},
        {2 * a, y2, 3 * a, h, 0xFFFFFF},
        {3 * a, y2, 8 * a, h, kLineBursts},
    };
    // With vectorscope, only the first nine rects are drawn, and they reach the bottom. The twelve
    // lower patches are dropped.
    const int count = vectorscope ? 9 : 21;
    image.Fill(0x000000, 255);
    // The ramp spans 2a..8a, so 6a pixels go from 0 to 255. For example, a = 100 and x 300 past
    // the left edge give 127. When a = 0 the factor is 0, which avoids a division by zero.
    const float rampFactor = a > 0 ? 255.0f / static_cast<float>(6 * a) : 0.0f;
    for (int r = 0; r < count; ++r)
    {
        const Rect& rc = bars[r];
        for (int top = std::max(0, rc.top); top < std::min(h, rc.bottom); ++top)
        {
            // Rect rows count from the top and map to stored row h - 1 - top.
            BYTE* row = image.GetBits() + static_cast<size_t>(h - 1 - top) * w * 4;
            for (int x = std::max(0, rc.left); x < std::min(w, rc.right); ++x)
            {
                BYTE* p = row + static_cast<size_t>(x) * 4;
                const int low = static_cast<int>(rc.colour & 0xFF);
                if (low == 5)
                {
                    const BYTE v =
                        static_cast<BYTE>(std::min(255, static_cast<int>((x - rc.left) * rampFactor)));
                    p[0] = p[1] = p[2] = v;
                }
                else if (low == 10)
                {
                    const int d = x - rc.left;
                    bool on;
                    // Bursts get coarser to the right. In the first a pixels every other pixel is
                    // lit. Beyond a, 2a and 3a the periods are 4, 6 and 8.
                    if (d > 3 * a)
                        on = d % 8 < 4;
                    else if (d > 2 * a)
                        on = d % 6 < 3;
                    else if (d > a)
                        on = d % 4 < 2;
                    else
                        on = d % 2 == 0;
                    p[0] = p[1] = p[2] = on ? 255 : 0;
                }
                else
                {
                    // A COLORREF keeps red in its low byte, while the pixel stores blue, green,
                    // red, so the bytes are written in reverse. Alpha stays 255 from the Fill.
                    p[0] = GetBValue(rc.colour);
                    p[1] = GetGValue(rc.colour);
                    p[2] = GetRValue(rc.colour);
                }
            }
        }
    }
}

void CGraphGenerator::PaintSpectrum(CQuickBitmap& image)
{
    const int w = image.GetWidth(), h = image.GetHeight();
    gf::ParallelFor(h, gf::BandsFor(h, 16, double(w) * h, 1e5),
                    [&](int i0, int i1)
                    {
                        for (int i = i0; i < i1; ++i)
                        {
                            // l rises from 0 toward 0.5 but never reaches it. So m2 = 2l and m1 =
                            // 0 on every row, row 0 is black, and the last row nears full colour.
                            const double l = 0.5 * i / h;
                            const double m2 = l > 0.5 ? 1.0 : 2 * l;
                            const double m1 = 2 * l - m2;
                            BYTE* p = image.GetBits() + static_cast<size_t>(i) * w * 4;
                            for (int j = 0; j < w; ++j, p += 4)
                            {
                                // The three channels read the same curve 120 degrees apart. At hue
                                // 0, red gets m2 while green and blue get m1 = 0, giving pure red.
                                const double hue = 360.0 * j / w;
                                p[2] = static_cast<BYTE>(static_cast<int>(HueValue(m1, m2, hue + 120)));
                                p[1] = static_cast<BYTE>(static_cast<int>(HueValue(m1, m2, hue)));
                                p[0] = static_cast<BYTE>(static_cast<int>(HueValue(m1, m2, hue - 120)));
                                p[3] = 255;
                            }
                        }
                    });
}

int CGraphGenerator::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int mode = static_cast<int>(GetParamValue(kRowMode));
    const COLORREF colour = static_cast<COLORREF>(static_cast<int>(GetParamValue(kRowColor)));
    CQuickBitmap& out = m_bmpOutput;
    // These are the Rec. 709 weights on red (byte 2), green and blue. They sum to 1, so the
    // truncated result stays within 0..255.
    auto luma = [](const BYTE* p) { return static_cast<int>(0.2126 * p[2] + 0.7152 * p[1] + 0.0722 * p[0]); };
    switch (mode)
    {
    case kTestBars:
        PaintBars(out, false);
        break;
    case kCheckBoard:
        out.FillCheckerboard(out.GetWidth() / 15, 0x000000, 0xFFFFFF);
        out.SetAlpha(255);
        break;
    case kCheckBoardGray:
        out.FillCheckerboard(out.GetWidth() / 15, 0x646464, 0x9C9C9C);
        out.SetAlpha(255);
        break;
    case kSpectrum:
        PaintSpectrum(out);
        break;
    // These modes rewrite only the colour bytes of what the output holds.
    case kDesaturated:
        ToGrey(out, [&](const BYTE* p) { return static_cast<BYTE>(luma(p)); });
        break;
    case kDesaturatedNegative:
        ToGrey(out, [&](const BYTE* p) { return static_cast<BYTE>(255 - luma(p)); });
        break;
    case kRedChannel:
        ToGrey(out, [](const BYTE* p) { return p[2]; });
        break;
    case kGreenChannel:
        ToGrey(out, [](const BYTE* p) { return p[1]; });
        break;
    case kBlueChannel:
        ToGrey(out, [](const BYTE* p) { return p[0]; });
        break;
    case kSolidColor:
        out.Fill(colour, 255);
        break;
    case kTransparent:
        out.Fill(colour, 0);
        break;
    case kVectorscope:
        PaintBars(out, true);
        break;
    default: // the input image
        break;
    }
    return 1;
}

void CGraphGenerator::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const int mode = static_cast<int>(GetParamValue(kRowMode));
    // Only Solid Color paints the box in the chosen colour. The other modes restore kBoxColor
    // because m_clrBox persists between draws.
    if (mode == kSolidColor)
    {
        m_clrBox = static_cast<COLORREF>(static_cast<int>(GetParamValue(kRowColor)));
        DrawSimple(dc, sx, sy, selectedId, z);
    }
    else
    {
        m_clrBox = kBoxColor;
        DrawStandard(dc, sx, sy, selectedId, z);
    }
    // The tag above the node shows the mode's list label in that mode's palette colour.
    DrawTag(dc, GetParamListItem(kRowMode, mode), sx, sy - m_nHeight, GetPaletteColor(mode), 0, z);
}
