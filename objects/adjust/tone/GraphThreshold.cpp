/*
 * Registers the Threshold node. tone::Threshold sets each channel to 0 or 255 at that channel's
 * own threshold; when Use Intensity is set, it tests the pixel's grey mean against all three
 * thresholds. The All Channels Move Together checkbox is row 3. That row is handed to
 * MoveLinkedChannels before the thresholds are read, and to ShowLinkedChannelRows along with the
 * labels Threshold RGB and Threshold R.
 */
#include "objects/adjust/tone/GraphThreshold.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_THRESHOLD, CGraphThreshold);

namespace
{
constexpr NodeFrame kThresholdFrame{.category = CATEGORY_PROCESSING,
                                    .width = 70,
                                    .flags = NodeFlag::UpdateImmediately | NodeFlag::HistogramOfInput};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kThresholdRows[] = {
    {u"Threshold R", TYPE_SLIDER, 128, 0, 255, 30}, {u"Threshold G", TYPE_SLIDER, 128, 0, 255},
    {u"Threshold B", TYPE_SLIDER, 128, 0, 255},     {u"All Channels Move Together", TYPE_CHECKBOX, 1, 0, 1},
    {u"Use Intensity", TYPE_CHECKBOX, 0, 0, 1},     {u"Set to Middle", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphThreshold::CGraphThreshold()
    : CGraphNode(
          u"Threshold",
          u"Change the RGB image to use only black and white pixels in the channels and removing all "
          u"midtones. (Note: using blocks that affect curves after threshold will therefore have no effect)",
          u"threshold")
{
    ApplyFrame(*this, kThresholdFrame);
    AddRows(*this, kThresholdRows);
    // Runs the row-display update once at construction, so the rows match the checkbox's default
    // of 1 before any change event arrives.
    OnParamChanged(3);
}

int CGraphThreshold::Process(CQuickBitmap* input)
{
    // Has to come before the three thresholds are read, so Process sees the channel rows after the
    // helper has updated them.
    MoveLinkedChannels(*this, 3);
    const double tr = GetParamValue(kRowThresholdR), tg = GetParamValue(kRowThresholdG),
                 tb = GetParamValue(kRowThresholdB);
    const bool intensity = GetParamIsTRUE(kRowUseIntensity);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // The mean of the three thresholds, truncated, is kept as the low level marker.
    m_nLevelLow = static_cast<int>((tr + tg + tb) * 0.3333333333333333);
    tone::Threshold(input->GetBits(), out, PixelCount(*input), tr, tg, tb, intensity);
    return 1;
}

void CGraphThreshold::ResetParams()
{
    ResetToDefaults(*this, kThresholdRows, {kRowThresholdR, kRowThresholdG, kRowThresholdB});
}

int CGraphThreshold::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, kRowSetToMiddle);
}

int CGraphThreshold::OnParamChanged(int)
{
    ShowLinkedChannelRows(*this, 3, u"Threshold RGB", u"Threshold R");
    return 0;
}
