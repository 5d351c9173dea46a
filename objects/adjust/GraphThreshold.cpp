/*
 * Turns each colour channel into black or white at a per-channel threshold, or thresholds by
 * intensity when that checkbox is set. The constructor calls OnParamChanged so the linked-channel
 * rows are shown correctly from the start. Process first moves the linked channels together when
 * row 3 is checked, then reads the three thresholds. It records their average for the histogram
 * display and runs tone::Threshold. The button on row 5 resets all three thresholds to 128.
 */
#include "objects/adjust/GraphThreshold.h"

#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_THRESHOLD, CGraphThreshold);

CGraphThreshold::CGraphThreshold()
    : CGraphNode(
          u"Threshold",
          u"Change the RGB image to use only black and white pixels in the channels and removing all "
          u"midtones. (Note: using blocks that affect curves after threshold will therefore have no effect)",
          u"threshold")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 70;
    SetUpdateImmediately();
    m_bHistogramOfInput = 1;
    AddParameter(u"Threshold R", 128, 0, 255, TYPE_SLIDER, 30);
    AddParameter(u"Threshold G", 128, 0, 255, TYPE_SLIDER);
    AddParameter(u"Threshold B", 128, 0, 255, TYPE_SLIDER);
    AddParameter(u"All Channels Move Together", 1, 0, 1, TYPE_CHECKBOX);
    AddParameter(u"Use Intensity", 0, 0, 1, TYPE_CHECKBOX);
    AddParameter(u"Set to Middle", 0, 0, 1, TYPE_PUSHBUTTON);
    // Sets the initial row visibility and labels for the checked "move together" box.
    OnParamChanged(3);
}

int CGraphThreshold::Process(CQuickBitmap* input)
{
    // This must come before the thresholds are read, so a linked move is applied to all three
    // values.
    MoveLinkedChannels(*this, 3);
    const double tr = GetParamValue(0), tg = GetParamValue(1), tb = GetParamValue(2);
    const bool intensity = GetParamIsTRUE(4);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    // The histogram marker is the average threshold; 100, 128 and 156 give 128.
    m_nLevelLow = static_cast<int>((tr + tg + tb) * 0.3333333333333333);
    tone::Threshold(input->GetBits(), out, PixelCount(*input), tr, tg, tb, intensity);
    return 1;
}

void CGraphThreshold::ResetParams()
{
    ResetRows(*this, {{0, 128}, {1, 128}, {2, 128}});
}

int CGraphThreshold::OnButton(int param, int)
{
    return ResetOnButtonRow(*this, param, 5);
}

int CGraphThreshold::OnParamChanged(int)
{
    // The row labels and visibility follow the link checkbox on row 3.
    ShowLinkedChannelRows(*this, 3, u"Threshold RGB", u"Threshold R");
    return 0;
}
