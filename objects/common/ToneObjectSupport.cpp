/*
 * Helpers that tone and colour objects call on their CGraphNode: starting a per-pixel kernel's
 * output, linking the three channel rows 0 to 2 to a link row, fitting a channel-choice row to the
 * input, and drawing a face whose icon is a picture. ShowLinkedChannelRows changes only how the
 * rows look and MoveLinkedChannels changes only their values, so an object calls each for its own
 * effect, both with the same link row.
 */
#include "objects/common/ToneObjectSupport.h"

#include "objects/common/ObjectFrame.h"

namespace
{
// The channel rows of the objects with linked channels: the first (red, or all three
// while linked), then green and blue.
enum
{
    // The helpers address rows 0, 1 and 2 by these names, so an object using them must put its
    // channel rows first.
    kRowFirstChannel,
    kRowSecondChannel,
    kRowThirdChannel,
};
} // namespace

BYTE* BeginKernelOutput(CGraphNode& node, const CQuickBitmap* input)
{
    return BeginProcessUncopied(node, input) ? node.m_bmpOutput.GetBits() : nullptr;
}

void ShowLinkedChannelRows(CGraphNode& node, int linkRow, LPCTSTR linkedLabel, LPCTSTR singleLabel)
{
    const BOOL linked = node.GetParamIsTRUE(linkRow);
    node.m_Params.SetSpecial(kRowFirstChannel, linked ? 30 : 0);
    node.m_Params.SetLabel(kRowFirstChannel, linked ? linkedLabel : singleLabel);
    node.m_Params.Enable(kRowSecondChannel, !linked);
    node.m_Params.Enable(kRowThirdChannel, !linked);
}

void MoveLinkedChannels(CGraphNode& node, int linkRow)
{
    if (!node.GetParamIsTRUE(linkRow))
        return;
    node.SetParamValue(kRowSecondChannel, node.GetParamValue(kRowFirstChannel));
    node.SetParamValue(kRowThirdChannel, node.GetParamValue(kRowFirstChannel));
}

int AdaptChannelChoice(CGraphNode& node, int row, const CQuickBitmap* input)
{
    const int model = input->m_nColorModel;
    // A channel of 0 or below is taken as a composite input; a positive one names the single
    // channel the input was split into.
    if (input->m_nChannel <= 0)
    {
        node.m_Params.SetLabel(row, CGraphNode::GetChannelList(model, TRUE, FALSE));
        node.m_Params.SetRange(row, 0, 3);
        return static_cast<int>(node.GetParamValue(row));
    }
    node.m_Params.SetLabel(row, CGraphNode::GetChannelCaption(model, input->m_nChannel) + u" Channel");
    node.m_Params.SetRange(row, 0, 0);
    // The value is forced to 0 too, so a choice stored for a composite input cannot stay outside
    // the new range 0..0.
    node.SetParamValue(row, 0);
    return 0;
}

void DrawIconFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool selected = node.m_nID == selectedId;
    node.DrawBox(dc, sx, sy, selected ? CGraphNode::LightenColor(node.m_clrBox) : node.m_clrBox,
                 selected ? CGraphNode::LightenColor(node.m_clrText) : node.m_clrText, z);
    if (selected)
        node.DrawSelectionFrame(dc, sx, sy, RGB(255, 255, 255), z);
    node.DrawIcon(dc, sx, sy, z);
    node.DrawSockets(dc, sx, sy, z);
    node.DrawStatus(dc, sx, sy, z);
}

void ShowHistogramIcon(CGraphNode& node, const CQuickBitmap* image)
{
    node.UpdateHistogramIcon(image, 190, 96);
}
