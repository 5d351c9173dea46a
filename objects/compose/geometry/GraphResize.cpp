/*
 * Scales its input to a percentage of the main image's size in this run, taken from OnSizeInfo,
 * rather than to a share of the input's own size. The range row picks one of three ranges for the
 * percentage slider and the value of the preset button. OnParamChanged reapplies the range after
 * each change. Filter 18 runs a two-pass bilinear scaler, and the other filters go through their
 * library resize mode.
 */
#include "objects/compose/geometry/GraphResize.h"

#include "imaging/2PassScale.h"
#include "objects/common/BitmapResize.h"
#include "objects/common/ObjectFrame.h"
#include "objects/compose/geometry/ResizeFilters.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_RESIZE, CGraphResize)

namespace
{
// A slider range, the percentage its preset button sets, and that button's label.
struct Range
{
    double min, max, preset;
    const char16_t* presetLabel;
};
const Range kRanges[] = {{10, 100, 50, u"50% of Main Image"},
                         {100, 200, 200, u"200% of Main Image"},
                         {100, 400, 400, u"400% of Main Image"}};

const Range& RangeOf(const CGraphNode& node)
{
    // A range row outside 0 .. 2 is clamped to the nearest range.
    const int i = std::clamp(static_cast<int>(node.GetParamValue(CGraphResize::kRowRange)), 0, 2);
    return kRanges[i];
}
} // namespace

namespace
{
constexpr NodeFrame kResizeFrame{.category = CATEGORY_PROCESSING, .tags = u"scale resize", .width = 50};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kResizeRows[] = {
    {u"% of Main Image", TYPE_SLIDER, 50, 10, 100},
    {u"100% of Main Image ", TYPE_PUSHBUTTON, 0, 0, 0},
    {u"50% of Main Image ", TYPE_PUSHBUTTON, 0, 0, 0},
    {kResizeFilterList, TYPE_COMBO, 0, 0, 18},
    {u"Range  10%-100%|Range 100%-200%|Range 100%-400%", TYPE_ONEOFMANY, 0, 0, 2},
};
} // namespace

CGraphResize::CGraphResize() : CGraphNode(u"Resize", u"Resize the image by % of the main image.", u"resize")
{
    ApplyFrame(*this, kResizeFrame);
    AddRows(*this, kResizeRows);
    // The percentage's range follows the range row: 10 to 400 over all three.
    m_Params.SetLimits(kRowPercent, 10, 400);
}

void CGraphResize::ResetParams()
{
    ResetToDefaults(*this, kResizeRows, {kRowPercent, kRowFilter});
}

int CGraphResize::Process(CQuickBitmap* input)
{
    // The output is the input resampled; no copy of the input is made first.
    if (!CheckInput(*this, input))
        return 0;
    // The percentage is truncated to a whole number first. 50 on a 1920 x 1080 main image gives
    // 960 x 540, and each side is at least 1.
    const double f = static_cast<int>(GetParamValue(kRowPercent)) * 0.01;
    const int w = std::max(1, static_cast<int>(m_nImageWidth * f));
    const int h = std::max(1, static_cast<int>(m_nImageHeight * f));
    const int filter = static_cast<int>(GetParamValue(kRowFilter));
    if (filter != kFilterTwoPassSmooth)
        return CopyBitmapResizedWithFilter(&m_bmpOutput, input, w, h, ResizeModeOfFilter(filter));
    // The two-pass scaler writes into a bitmap that already has the target size.
    m_bmpOutput.Create(w, h);
    m_bmpOutput.CopyColorTags(input);
    C2PassScale<CBilinearFilter, CDataRGBA_UBYTE> scaler;
    scaler.Scale(input->GetBits(), input->GetWidth(), input->GetHeight(), m_bmpOutput.GetBits(), w, h);
    return 1;
}

void CGraphResize::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    CString title;
    title.Format(u"%d%%", static_cast<int>(GetParamValue(kRowPercent)));
    DrawWithTitle(*this, title, u"Resize", dc, sx, sy, selectedId, z);
}

int CGraphResize::OnButton(int param, int)
{
    // The full button sets 100, and the preset button sets the range's preset: 50, 200 or 400.
    if (param == kRowFull)
        SetParamValue(kRowPercent, 100);
    else if (param == kRowPreset)
        SetParamValue(kRowPercent, RangeOf(*this).preset);
    return 1;
}

int CGraphResize::OnParamChanged(int)
{
    const Range& range = RangeOf(*this);
    // Any row change reapplies the range and label, then writes the percentage back as a whole
    // number under the new range.
    m_Params.SetRange(kRowPercent, range.min, range.max);
    m_Params.SetLabel(kRowPreset, range.presetLabel);
    SetParamValue(kRowPercent, static_cast<int>(GetParamValue(kRowPercent)));
    return 0;
}

int CGraphResize::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double, double,
                             double, double, double scale)
{
    // A zero size is refused and leaves the stored sizes as they were; the ratio arguments are not
    // used.
    if (refWidth == 0 || refHeight == 0 || imageWidth == 0 || imageHeight == 0)
        return 0;
    m_nFullWidth = refWidth;
    m_nFullHeight = refHeight;
    m_nImageWidth = imageWidth;
    m_nImageHeight = imageHeight;
    m_dScale = scale;
    return 1;
}
