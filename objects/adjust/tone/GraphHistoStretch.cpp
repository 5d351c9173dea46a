/*
 * Runs the Histogram Auto-Stretch node. Process builds a grey histogram of the input and finds the
 * low and high levels where the shadow and highlight tolerances cut it. It turns those levels into
 * a 256-entry integer table and applies it to the output, keeping the levels for the histogram
 * marks. OnSizeInfo records whether runs are at full size, and Process skips the histogram icon
 * while they are. The constructor sets the histogram channel to 4 before adding the rows.
 */
#include "objects/adjust/tone/GraphHistoStretch.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_HISTOSTRETCH, CGraphHistoStretch);

namespace
{
constexpr NodeFrame kHistoStretchFrame{.category = CATEGORY_PROCESSING,
                                       .width = 80,
                                       .height = 60,
                                       .box = 0x510027,
                                       .flags = NodeFlag::HistogramOfInput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kHistoStretchRows[] = {
    {u"Shadow Tolerance", TYPE_SLIDER, 2.5, 0, 10},
    {u"Highlight Tolerance", TYPE_SLIDER, 2.5, 0, 10},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphHistoStretch::CGraphHistoStretch()
    : CGraphNode(
          u"Histogram Auto-Stretch",
          u"Automatically Stretch Histogram to remove gaps from the left and right side determined by the "
          u"threshold. A simple tool for automatic image correction.",
          u"histostretch")
{
    ApplyFrame(*this, kHistoStretchFrame);
    m_nHistoChannel = 4;
    AddRows(*this, kHistoStretchRows);
}

int CGraphHistoStretch::Process(CQuickBitmap* input)
{
    const double shadow = GetParamValue(kRowShadowTolerance),
                 highlight = GetParamValue(kRowHighlightTolerance);
    if (!CheckInput(*this, input))
        return 0;
    const size_t count = PixelCount(*input);
    long long histogram[256];
    // The histogram is taken from the input before the output is begun, and each bin is a long
    // long so large images cannot overflow a 32-bit count.
    tone::GreyHistogram(input->GetBits(), count, histogram);
    int low, high;
    // The pixel count is passed as the total, so the tolerances are measured against every pixel
    // of the input.
    tone::StretchLevels(histogram, static_cast<long long>(count), shadow, highlight, low, high);
    m_nLevelLow = low;
    m_nLevelHigh = high;
    int table[256];
    tone::StretchTable(low, high, table);
    if (!m_bFullSize)
        ShowHistogramIcon(*this, input);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::StretchApply(input->GetBits(), out, count, table);
    return 1;
}

void CGraphHistoStretch::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    m_strName = u"Auto-Stretch";
    DrawIconFace(*this, dc, sx, sy, selectedId, z);
}

void CGraphHistoStretch::ResetParams()
{
    ResetToDefaults(*this, kHistoStretchRows, {kRowShadowTolerance, kRowHighlightTolerance});
}

int CGraphHistoStretch::OnButton(int param, int)
{
    // The pressed row is passed on, so only the Reset row restores the two tolerances.
    return ResetOnButtonRow(*this, param, kRowReset);
}

int CGraphHistoStretch::OnSizeInfo(int refWidth, int refHeight, int imageWidth, int imageHeight, double,
                                   double, double, double, double)
{
    // Only the four sizes decide whether the run is full size; the region and scale values are
    // ignored.
    m_bFullSize = IsFullSizeBroadcast(refWidth, refHeight, imageWidth, imageHeight);
    return 0;
}
