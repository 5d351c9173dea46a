/*
 * Registers the Exposure node, which has three per-channel rows and a linking checkbox on row 3.
 * Process lets MoveLinkedChannels act on the rows, then builds one exposure table per channel and
 * applies them through tone::ApplyChannelTables to the buffer BeginKernelOutput gives.
 * OnParamChanged relabels the rows on any change.
 */
#include "objects/adjust/GraphExposure.h"

#include "objects/adjust/ObjectFrame.h"
#include "objects/adjust/ToneKernels.h"
#include "objects/adjust/ToneObjectSupport.h"

GF_REGISTER_NODE(NODE_EXPOSURE, CGraphExposure);

CGraphExposure::CGraphExposure()
    : CGraphNode(u"Exposure", u"Change Exposure of the image either all RGB channels or each separately",
                 u"exposure")
{
    SetCategory(CATEGORY_PROCESSING);
    m_nWidth = 70;
    m_clrBox = 0x000080;
    SetUpdateImmediately();
    AddParameter(u"Exposure Red", 0, -4, 4, TYPE_SLIDER, 30);
    AddParameter(u"Exposure Green", 0, -4, 4, TYPE_SLIDER);
    AddParameter(u"Exposure Blue", 0, -4, 4, TYPE_SLIDER);
    AddParameter(u"All Channels Move Together", 1, 0, 1, TYPE_CHECKBOX);
    AddParameter(u"Reset", 0, 0, 1, TYPE_PUSHBUTTON);
    // Runs once here so the rows start with labels that match the checkbox's initial state.
    OnParamChanged(3);
}

int CGraphExposure::Process(CQuickBitmap* input)
{
    // This comes before the rows are read, so any value it changes is used in this pass.
    MoveLinkedChannels(*this, 3);
    tone::ChannelTables t;
    tone::ExposureTable(GetParamValue(0), t.red);
    tone::ExposureTable(GetParamValue(1), t.green);
    tone::ExposureTable(GetParamValue(2), t.blue);
    BYTE* out = BeginKernelOutput(*this, input);
    if (!out)
        return 0;
    tone::ApplyChannelTables(input->GetBits(), out, PixelCount(*input), t);
    return 1;
}

void CGraphExposure::ResetParams()
{
    // ResetParams and OnButton both zero the three exposure rows and leave the checkbox alone.
    ResetRows(*this, {{1, 0}, {2, 0}, {0, 0}});
}

int CGraphExposure::OnButton(int, int)
{
    ResetRows(*this, {{0, 0}, {1, 0}, {2, 0}});
    return 1;
}

int CGraphExposure::OnParamChanged(int)
{
    ShowLinkedChannelRows(*this, 3, u"Exposure RGB", u"Exposure Red");
    return 0;
}
