/*
 * Free helpers add, reset and map the eight harmonic slider rows, and the Harmonics node is built
 * on them. The constructor adds the sliders before the table rows. OnSizeInfo stores the preview
 * geometry and greys the rows the preview cannot reach. Process turns each slider into a gain,
 * builds up to nine pyramid levels from the input, shifts the gains by the preview's missing
 * levels, and collapses the pyramid into the output.
 */
#include "objects/adjust/filters/GraphHarmonicSharp.h"

#include "imaging/LaplacePyramid.h"

#include <cmath>

GF_REGISTER_NODE(NODE_HARMONICSHARP, CGraphHarmonicSharp)

namespace
{
constexpr int kHarmonics = 8;
// The table rows' enum values start after the sliders, so AddHarmonicRows must run before AddRows
// in the constructor.
static_assert(CGraphHarmonicSharp::kRowResetAll == kHarmonics, "the harmonic rows come first");
constexpr int kMaxLevels = 9;
} // namespace

void AddHarmonicRows(CGraphNode& node, double value, double min)
{
    const char16_t* const labels[kHarmonics] = {u"1st Harmonic", u"2nd Harmonic", u"3rd Harmonic",
                                                u"4th Harmonic", u"5th Harmonic", u"6th Harmonic",
                                                u"7th Harmonic", u"8th Harmonic"};
    for (const char16_t* label : labels)
        node.AddParameter(label, value, min, 100, TYPE_SLIDER, 0);
}

void SetHarmonicRows(CGraphNode& node, double value)
{
    for (int j = 0; j < kHarmonics; ++j)
        node.SetParamValue(j, value);
}

double HarmonicGain(double row)
{
    // Examples: -50 gives 0.5 and 50 gives 2.
    return row < 0 ? 1 + row * 0.01 : 1 + row * 2 * 0.01;
}

int HarmonicLevelShift(double z)
{
    if (z >= 1)
        return 0;
    const double inverse = 1 / z;
    // A z at or very near 0 gives an inverse beyond the int range, and NaN also fails this test.
    // Both return 0 before the cast.
    if (!(inverse < 2147483647.0))
        return 0; // no level of 2^9 reaches it
    const int wanted = static_cast<int>(inverse);
    // Example: z 0.25 gives wanted 4; 2^1 is too small and 2^2 returns 2. z 0.3 gives wanted 3
    // (truncated from 3.33), which also returns 2.
    for (int i = 1; i <= 9; ++i)
        if (static_cast<int>(std::pow(2.0f, static_cast<float>(i))) >= wanted)
            return i;
    return 0;
}

int HarmonicSizeInfo(CGraphNode& node, CSizeInfo& size, int refWidth, int refHeight, int imageWidth,
                     int imageHeight, double r0, double r1, double r2, double r3, double scale)
{
    if (!size.Store(refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3, scale))
        return 0;
    const int shift = HarmonicLevelShift(scale);
    // Row j stays enabled only when shift <= j, so a shift of 2 greys rows 0 and 1. Row 7 is never
    // touched.
    for (int j = 0; j < kHarmonics - 1; ++j)
        node.m_Params.Enable(j, shift <= j);
    return 1;
}

namespace
{
constexpr NodeFrame kHarmonicSharpFrame{.category = CATEGORY_PROCESSING, .width = 80};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHarmonicSharpRows[] = {
    {u"Reset All", TYPE_PUSHBUTTON, 0, -100, 1},
    {u"You have to Zoom In to see and adjust higher harmonics", TYPE_TEXT, 0, 0, 1},
};
} // namespace

CGraphHarmonicSharp::CGraphHarmonicSharp()
    : CGraphNode(u"Harmonics",
                 u"Adjust Image Harmonics. It has Blurring or Sharpening effect on different levels",
                 u"harmonics")
{
    ApplyFrame(*this, kHarmonicSharpFrame);
    AddHarmonicRows(*this, 0, -100);
    AddRows(*this, kHarmonicSharpRows);
}

int CGraphHarmonicSharp::Process(CQuickBitmap* input)
{
    // Every path below fills the output itself, either from the collapsed pyramid or from a copy
    // of the input.
    if (!BeginProcessUncopied(*this, input))
        return 0;
    double gains[kHarmonics];
    for (int j = 0; j < kHarmonics; ++j)
        gains[j] = HarmonicGain(GetParamValue(j));
    const int w = input->GetWidth(), h = input->GetHeight();
    CLaplacePyramid& pyramid = m_pyramid;
    pyramid.Build(input->GetBits(), w, h, kMaxLevels);
    const int levels = pyramid.GetLevelCount();
    if (levels == 0)
    {
        m_bmpOutput.CopyFrom(input); // no pyramid could be had: the copy
        return 1;
    }
    const int shift = HarmonicLevelShift(m_Size.m_dScale);
    double levelGains[kMaxLevels];
    // Pyramid level l takes the gain of harmonic l + shift, and levels past the eighth harmonic
    // keep gain 1. Example: with shift 2 and 9 levels, level 0 uses the 3rd harmonic's gain and
    // levels 6 to 8 use 1.
    for (int l = 0; l < levels && l < kMaxLevels; ++l)
        levelGains[l] = l + shift < kHarmonics ? gains[l + shift] : 1.0;
    pyramid.Collapse(levelGains);
    pyramid.GetResult(m_bmpOutput.GetBits(), w, h);
    return 1;
}

void CGraphHarmonicSharp::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    DrawWithTitle(*this, u"Harmonics", u"Adjust Harmonics", dc, sx, sy, selectedId, z);
}

void CGraphHarmonicSharp::ResetParams()
{
    SetHarmonicRows(*this, 0);
}

int CGraphHarmonicSharp::OnButton(int param, int)
{
    // Any other button is accepted and ignored; the return is 1 either way.
    if (param == kRowResetAll)
        ResetParams();
    return 1;
}

int CGraphHarmonicSharp::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double r0,
                                    double r1, double r2, double r3, double scale)
{
    return HarmonicSizeInfo(*this, m_Size, refWidth, refHeight, imageWidth, imageHeight, r0, r1, r2, r3,
                            scale);
}
