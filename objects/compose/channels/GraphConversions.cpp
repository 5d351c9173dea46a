/*
 * Converts 32-bit B, G, R, A pixels between RGB and HSL, HSV, Lab or CMYK, with one pixel function
 * for each direction, and wraps each pair in a conversion node. Each node holds a reference to one
 * file-scope Model, which names its two directions and supplies the span functions that walk runs
 * of pixels. Process picks forward or inverse from the direction row, or, with auto-sense on, from
 * the input's colour-model tag. It then runs the span over the image in pixel ranges and tags the
 * output with the new model. Draw reads the same rows, and the direction recorded by the last
 * Process, to title and shade the box.
 */
#include "objects/compose/channels/GraphConversions.h"

#include "flow/DrawTools.h"
#include "imaging/ColorModel.h"
#include "objects/common/PixelLoop.h"
#include "objects/common/ToneObjectSupport.h"

#include <algorithm>
#include <cmath>

GF_REGISTER_NODE(NODE_HSL, CGraphHSL)
GF_REGISTER_NODE(NODE_HSV, CGraphHSV)
GF_REGISTER_NODE(NODE_XYZ, CGraphXYZ)
GF_REGISTER_NODE(NODE_CMYK, CGraphCMYK)

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace convert
{
namespace
{
constexpr double kUnit = 0.00392156862745098;

// Truncates a 0..1 value to a byte; the factor 255.999 lets 1.0 reach 255, while 0.5 gives 127
// (127.9995 truncated).
BYTE Encode(double v)
{
    return static_cast<BYTE>(static_cast<int>(v * 255.999));
}

BYTE Round(double v)
{
    return static_cast<BYTE>(static_cast<int>(v * 255 + 0.5));
}

// A value clamped to 0..hi (not-a-number to 0), truncated.
BYTE Clamped(double v, double hi)
{
    // The negated test catches not-a-number, because every comparison with it is false.
    if (!(v > 0))
        return 0;
    return static_cast<BYTE>(static_cast<int>(std::min(v, hi)));
}

double LabF(double v)
{
    return v > 0.008856 ? std::pow(v, 0.3333333333333333) : 7.78 * v + 0.13793103448275862;
}
} // namespace

// Since pixels are B, G, R, A, src[2] is red; hue is packed into the red byte, saturation into
// green and lightness into blue, and alpha is copied.
void RgbToHsl(const BYTE* src, BYTE* dst)
{
    double h, s, l;
    RgbToHslTurns(src[2] * kUnit, src[1] * kUnit, src[0] * kUnit, h, s, l);
    dst[2] = Encode(h), dst[1] = Encode(s), dst[0] = Encode(l), dst[3] = src[3];
}

void HslToRgb(const BYTE* src, BYTE* dst)
{
    double r, g, b;
    HslTurnsToRgb(src[2] * kUnit, src[1] * kUnit, src[0] * kUnit, r, g, b);
    dst[2] = Round(r), dst[1] = Round(g), dst[0] = Round(b), dst[3] = src[3];
}

void RgbToHsv(const BYTE* src, BYTE* dst)
{
    const double r = src[2] * kUnit, g = src[1] * kUnit, b = src[0] * kUnit;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double v = mx;
    double h = 0, s = 0;
    // Black (v=0) and greys (s=0) keep hue and saturation at zero, so d is never divided by when
    // it is zero.
    if (v != 0)
    {
        const double d = mx - mn;
        s = d / v;
        if (s != 0)
        {
            // The hue offset depends on which channel is largest: red gives (g-b)/d, blue (when
            // green is not also largest) adds 4, and otherwise green adds 2. Pure green (0,255,0)
            // gives h=2, then 0.333 after the scaling below, stored as 85.
            h = r == mx ? (g - b) / d : b == mx && g != mx ? (r - g) / d + 4 : (b - r) / d + 2;
            h *= 1.0 / 6;
            // Only the red-max branch can go negative, down to -1/6, and one wrap brings it into
            // 0..1.
            if (h < 0)
                h += 1;
            else if (h > 1)
                h -= 1;
        }
    }
    dst[2] = Encode(h), dst[1] = Encode(s), dst[0] = Encode(v), dst[3] = src[3];
}

void HsvToRgb(const BYTE* src, BYTE* dst)
{
    const double h = src[2] * kUnit, s = src[1] * kUnit, v = src[0] * kUnit;
    double r = v, g = v, b = v;
    if (s != 0)
    {
        double e = 6 * h;
        // A hue byte of 255 scales to exactly 1, which makes e equal to 6; it is folded to sector
        // 0, the same as hue 0.
        if (e == 6)
            e = 0;
        const int i = static_cast<int>(e);
        const double f = e - i, p = (1 - s) * v, q = (1 - f * s) * v, t = (1 - (1 - f) * s) * v;
        switch (i)
        {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    dst[2] = Round(r), dst[1] = Round(g), dst[0] = Round(b), dst[3] = src[3];
}

void RgbToLab(const BYTE* src, BYTE* dst)
{
    const double r = src[2] * kUnit, g = src[1] * kUnit, b = src[0] * kUnit;
    const double y = 0.222 * r + 0.707 * g + 0.071 * b;
    const double x = (0.431 * r + 0.342 * g + 0.178 * b) * 1.0515247108307046;
    const double z = (0.02 * r + 0.13 * g + 0.939 * b) * 0.9182736455463728;
    const double fy = LabF(y);
    const double lstar = y > 0.008856 ? 116 * fy - 16 : 903.3 * y;
    const double fx = LabF(x), fz = LabF(z);
    // L* (0..100) is scaled so that 100 lands just under 256 and truncates to 255; a and b are
    // offset by 128 so that zero sits mid-byte.
    dst[2] = Clamped(lstar * 2.5599, 256);
    dst[1] = Clamped((fx - fy) * 635 + 128, 255.999);
    dst[0] = Clamped((fy - fz) * 254 + 128, 255.999);
    dst[3] = src[3];
}

void LabToRgb(const BYTE* src, BYTE* dst)
{
    const double lstar = src[2] * 0.3921568627450981;
    const double a = (src[1] - 128) * 0.7874015748031495, bb = (src[0] - 128) * 0.7874015748031495;
    double fy = (lstar + 16) * 0.008620689655172414;
    double y = fy * fy * fy, fx, fz;
    // Above the threshold, Y is the cube of fy. Below it, Y comes from the linear segment, fy is
    // rebuilt as its cube root, and a and b are scaled down by the same factor.
    if (y > 0.008856)
    {
        fx = a * 0.002 + fy;
        fz = fy - bb * 0.005;
    }
    else
    {
        y = lstar * 0.0011070519207350825;
        fy = std::pow(y, 0.3333333333333333);
        fx = a * 0.002 * 0.1284191601386927 + fy;
        fz = fy - bb * 0.005 * 0.1284191601386927;
    }
    const double x = 0.951 * fx * fx * fx, z = 1.089 * fz * fz * fz;
    // Rows are ordered so that rgb[0] lands in the blue byte and rgb[2] in red; each is clamped to
    // 0..1 before encoding.
    const double rgb[3] = {0.068 * x - 0.229 * y + 1.069 * z, -0.969 * x + 1.876 * y + 0.042 * z,
                           3.063 * x - 1.393 * y - 0.476 * z};
    for (int c = 0; c < 3; ++c)
    {
        const double v = rgb[c] > 0 ? std::min(rgb[c], 1.0) : 0.0;
        dst[c] = Encode(v);
    }
    dst[3] = src[3];
}

// Orange (R 255, G 128, B 0) gives c1 0, m1 0.498 and y1 1, so K is 0 and the bytes are C 0, M
// 127, Y 255, K 0.
void RgbToCmyk(const BYTE* src, BYTE* dst)
{
    const double c1 = 1 - src[2] * kUnit, m1 = 1 - src[1] * kUnit, y1 = 1 - src[0] * kUnit;
    const double k = std::min({1.0, c1, m1, y1});
    double c = 0, m = 0, y = 0;
    // Pure black has K of 1; skipping the division avoids dividing by zero and leaves C, M and Y
    // at zero.
    if (k < 1)
    {
        c = (c1 - k) / (1 - k);
        m = (m1 - k) / (1 - k);
        y = (y1 - k) / (1 - k);
    }
    // K is stored in the alpha byte, so the source alpha is lost; the inverse returns alpha as
    // 255.
    dst[2] = Encode(c), dst[1] = Encode(m), dst[0] = Encode(y), dst[3] = Encode(k);
}

void CmykToRgb(const BYTE* src, BYTE* dst)
{
    const double c = src[2] * kUnit, m = src[1] * kUnit, y = src[0] * kUnit, k = src[3] * kUnit;
    double r = 0, g = 0, b = 0;
    if (k < 1)
    {
        // Each channel is (1 - ink)(1 - K), and a K byte of 255 gives black.
        r = 1 - (c * (1 - k) + k);
        g = 1 - (m * (1 - k) + k);
        b = 1 - (y * (1 - k) + k);
    }
    dst[2] = Round(r), dst[1] = Round(g), dst[0] = Round(b), dst[3] = 255;
}
} // namespace convert

namespace
{
constexpr COLORREF kRgbColor = 0x483D38;
constexpr COLORREF kOutline = 0x202020;

using convert::PixelSpan;
// HSV and Lab use their own span routines; the other models wrap the per-pixel functions with
// PixelSpan. Nodes keep references to these objects.
const CGraphConversion::Model kHsl{COLORMODEL_HSL, u"RGB : HSL", u"HSL : RGB", u"HSL",
                                   PixelSpan<&convert::RgbToHsl>, PixelSpan<&convert::HslToRgb>};
const CGraphConversion::Model kHsv{COLORMODEL_HSV, u"RGB : HSV", u"HSV : RGB", u"HSV", convert::RgbToHsvSpan,
                                   PixelSpan<&convert::HsvToRgb>};
const CGraphConversion::Model kLab{COLORMODEL_LAB, u"RGB : Lab", u"Lab : RGB", u"Lab", convert::RgbToLabSpan,
                                   PixelSpan<&convert::LabToRgb>};
const CGraphConversion::Model kCmyk{COLORMODEL_CMYK, u"RGB : CMYK", u"CMYK : RGB", u"CMYK",
                                    PixelSpan<&convert::RgbToCmyk>, PixelSpan<&convert::CmykToRgb>};
} // namespace

namespace
{
// The frame of every conversion, in its own box colour.
constexpr NodeFrame ConversionFrame(COLORREF box)
{
    return {.category = CATEGORY_BUILDINGBLOCK,
            .tags = u"conversion space",
            .box = box,
            .flags = NodeFlag::UpdateImmediately};
}

// The rows, in stored order: label, type, default, min, max, special. The direction
// row's label is each conversion's own pair of directions.
constexpr ParamRow kConversionRows[] = {
    {u"Auto-Sense Direction", TYPE_CHECKBOX, 1, 0, 1, -2},
    {u"", TYPE_ONEOFMANY, 0, 0, 1},
};
} // namespace

// m_Model is bound by reference, so the Model passed in must outlive the node. The empty direction
// label from kConversionRows is replaced with the string of both direction names.
CGraphConversion::CGraphConversion(LPCTSTR name, LPCTSTR description, LPCTSTR keyword, COLORREF box,
                                   LPCTSTR directions, const Model& model)
    : CGraphNode(name, description, keyword), m_Model(model)
{
    ApplyFrame(*this, ConversionFrame(box));
    AddRows(*this, kConversionRows);
    m_Params.SetLabel(kRowDirection, directions);
}

void CGraphConversion::ResetParams()
{
    // Not the declared default of the auto-sense row: it goes off.
    if (m_bResetAutoSense)
        ResetRows(*this, {{kRowAutoSense, 0}});
    ResetToDefaults(*this, kConversionRows, {kRowDirection});
}

int CGraphConversion::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    bool forward;
    // With auto-sense on, an RGB-tagged input goes forward and any other tag goes back to RGB. The
    // choice is kept in m_bFromRGB so that Draw, which has no input, shows the same direction.
    if (static_cast<int>(GetParamValue(kRowAutoSense)) != 0)
    {
        forward = input->m_nColorModel == COLORMODEL_RGB;
        m_bFromRGB = forward ? 1 : 0;
    }
    else
        forward = static_cast<int>(GetParamValue(kRowDirection)) == 0;
    // Every conversion writes all four bytes of every pixel.
    BYTE* dst = BeginKernelOutput(*this, input);
    if (!dst)
        return 0;
    // Each span takes a source, a destination and a pixel count; the range [first, end) is offset
    // by 4 bytes per pixel.
    const convert::SpanFn span = forward ? m_Model.forward : m_Model.inverse;
    const BYTE* src = input->GetBits();
    tone::ForPixels(PixelCount(*input),
                    [&](size_t first, size_t end) { span(src + first * 4, dst + first * 4, end - first); });
    // Because of this tag, a downstream conversion with auto-sense on runs the other way. The
    // split-channel tag is cleared.
    m_bmpOutput.m_nColorModel = forward ? m_Model.colorModel : COLORMODEL_RGB;
    m_bmpOutput.m_nChannel = 0;
    return 1;
}

void CGraphConversion::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    bool forward;
    if (static_cast<int>(GetParamValue(kRowAutoSense)) != 0)
        forward = m_bFromRGB == 1;
    else
        forward = static_cast<int>(GetParamValue(kRowDirection)) == 0;
    // The title follows the current direction, so it is rewritten on every draw.
    m_strName = forward ? m_Model.forwardName : m_Model.inverseName;
    const bool selected = selectedId == m_nID;
    if (selected)
    {
        DrawConversionBody(dc, sx, sy, LightenColor(m_clrBox), LightenColor(kRgbColor), LightenColor(m_clrText),
                           forward, z);
        DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    }
    else
        DrawConversionBody(dc, sx, sy, m_clrBox, kRgbColor, m_clrText, forward, z);
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
}

void CGraphConversion::DrawConversionBody(CDC* dc, int sx, int sy, COLORREF box, COLORREF rgb, COLORREF text,
                                          bool forward, float z)
{
    const CRect rect = GetScreenRect(sx, sy, z);
    {
        CBrush brush(box);
        CPen pen(PS_SOLID, Scaled(2.5, z), kOutline);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectObject(&pen);
        dc->RoundRect(rect, CPoint(Scaled(12, z), Scaled(12, z)));
    }
    {
        CRect inner = rect;
        inner.DeflateRect(Scaled(1, z), Scaled(1, z));
        const int mid = inner.left + (inner.right - inner.left) / 2;
        CBrush brush(rgb);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectStockObject(NULL_PEN);
        CRect half = inner, strip = inner;
        // The half on the RGB side (left going forward, right going back) takes the RGB colour.
        // The strip, 10 units wide at zoom z, squares off that half's rounded corners along the
        // middle edge.
        if (forward)
        {
            half.right = mid;
            strip.left = static_cast<int>(mid - 10 * z);
            strip.right = mid;
        }
        else
        {
            half.left = mid;
            strip.left = mid;
            strip.right = static_cast<int>(mid + 10 * z);
        }
        dc->RoundRect(half, CPoint(Scaled(6, z), Scaled(6, z)));
        dc->FillSolidRect(strip, rgb);
    }
    // Without a title only the two-tone box is drawn; with one, "RGB" sits on the RGB side and the
    // model label on the other.
    if (!m_bShowTitle)
        return;
    CFont font;
    flowdraw::MakeMenuFont(font, Scaled(-12, z));
    SavedDC saved(dc);
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    CRect textRect = rect;
    textRect.DeflateRect(Scaled(15, z), Scaled(5, z));
    const UINT flags = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    CString rgbText(u"RGB"), label(m_Model.label);
    dc->SetTextColor(text);
    dc->DrawText(rgbText, &textRect, flags | (forward ? DT_LEFT : DT_RIGHT));
    dc->SetTextColor(kOutline);
    dc->DrawText(label, &textRect, flags | (forward ? DT_RIGHT : DT_LEFT));
}

CGraphHSL::CGraphHSL()
    : CGraphConversion(u"RGB / HSL", u"Color Space conversion between RGB and HSL", u"hsl", 0x28A6A8,
                       u"RGB to HSL Conversion|HSL to RGB Conversion", kHsl)
{
}

CGraphHSV::CGraphHSV()
    : CGraphConversion(u"RGB / HSV", u"Color space conversion between RGB and HSV", u"hsv", 0x6AA828,
                       u"RGB to HSV Conversion|HSV to RGB Conversion", kHsv)
{
}

CGraphXYZ::CGraphXYZ()
    : CGraphConversion(u"RGB / Lab", u"Color space conversion between RGB and Lab", u"lab", 0x945F14,
                       u"RGB to Lab Conversion|Lab to RGB Conversion", kLab)
{
}

CGraphCMYK::CGraphCMYK()
    : CGraphConversion(u"RGB / CMYK", u"Color Space conversion between RGB and CMYK. Alpha channel is used to store K value.",
                       u"cmyk", 0x945FFF, u"RGB to CMYK Conversion|CMYK to RGB Conversion", kCmyk)
{
    // CMYK is the only conversion that sets this flag, so only its reset turns auto-sense off.
    m_bResetAutoSense = true;
}
