/*
 * Runs the Exposure node. Process turns each channel's stop slider (-4..4) into a 256-entry table
 * and applies the three tables in one pass. When the channels move together, MoveLinkedChannels
 * and ShowLinkedChannelRows treat the three rows as one, with row 3 as the linking checkbox. The
 * constructor calls OnParamChanged once so the row labels match the checkbox before any edit.
 */
#include "objects/adjust/tone/GraphExposure.h"

#include "objects/common/ObjectFrame.h"
#include "objects/adjust/tone/ToneKernels.h"
#include "objects/common/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_EXPOSURE, CGraphExposure);

namespace
{
constexpr NodeFrame kExposureFrame{
    .category = CATEGORY_PROCESSING, .width = 70, .box = 0x000080, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kExposureRows[] = {
    {u"Exposure Red", TYPE_SLIDER, 0, -4, 4, 30}, {u"Exposure Green", TYPE_SLIDER, 0, -4, 4},
    {u"Exposure Blue", TYPE_SLIDER, 0, -4, 4},    {u"All Channels Move Together", TYPE_CHECKBOX, 1, 0, 1},
    {u"Reset", TYPE_PUSHBUTTON, 0, 0, 1},
};
} // namespace

CGraphExposure::CGraphExposure()
    : CGraphNode(u"Exposure", u"Change Exposure of the image either all RGB channels or each separately",
                 u"exposure")
{
    ApplyFrame(*this, kExposureFrame);
    AddRows(*this, kExposureRows);
    OnParamChanged(3);
}

int CGraphExposure::Process(CQuickBitmap* input)
{
    // This runs before the tables are read, so linked channels share one value in this pass.
    MoveLinkedChannels(*this, 3);
    tone::ChannelTables t;
    tone::ExposureTable(GetParamValue(kRowExposureRed), t.red);
    tone::ExposureTable(GetParamValue(kRowExposureGreen), t.green);
    tone::ExposureTable(GetParamValue(kRowExposureBlue), t.blue);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::ApplyChannelTables(input->GetBits(), out, PixelCount(*input), t);
    return 1;
}

void CGraphExposure::ResetParams()
{
    // Only the three sliders are reset; the linking checkbox keeps its state.
    ResetToDefaults(*this, kExposureRows, {kRowExposureGreen, kRowExposureBlue, kRowExposureRed});
}

int CGraphExposure::OnButton(int, int)
{
    ResetToDefaults(*this, kExposureRows, {kRowExposureRed, kRowExposureGreen, kRowExposureBlue});
    return 1;
}

int CGraphExposure::OnParamChanged(int)
{
    ShowLinkedChannelRows(*this, 3, u"Exposure RGB", u"Exposure Red");
    return 0;
}
