/*
 * Helpers shared by the tone objects. One prepares a node's output bitmap at the input's size
 * before a kernel writes into it. Two link three channel rows so that row 0 drives rows 1 and 2:
 * ShowLinkedChannelRows sets up their labels and enabled state, and MoveLinkedChannels copies row
 * 0's value into the other two while the link row is on. The last adapts a channel-choice row to
 * whether the input carries one channel or all of them.
 */
#include "objects/adjust/ToneObjectSupport.h"

#include "objects/adjust/ObjectFrame.h"

BYTE* BeginKernelOutput(CGraphNode& node, const CQuickBitmap* input)
{
    if (!CheckInput(node, input))
        return nullptr;
    CQuickBitmap& out = node.m_bmpOutput;
    // An output already of the input's size is reused with only its cache dropped; any other
    // output is created afresh at the input's size.
    if (out.IsValid() && out.GetWidth() == input->GetWidth() && out.GetHeight() == input->GetHeight())
        out.DropCache();
    else
        out.Create(input->GetWidth(), input->GetHeight());
    out.CopyColorTags(input);
    return out.GetBits();
}

void ShowLinkedChannelRows(CGraphNode& node, int linkRow, LPCTSTR linkedLabel, LPCTSTR singleLabel)
{
    const BOOL linked = node.GetParamIsTRUE(linkRow);
    node.m_Params.SetSpecial(0, linked ? 30 : 0);
    node.m_Params.SetLabel(0, linked ? linkedLabel : singleLabel);
    node.m_Params.Enable(1, !linked);
    node.m_Params.Enable(2, !linked);
}

void MoveLinkedChannels(CGraphNode& node, int linkRow)
{
    if (!node.GetParamIsTRUE(linkRow))
        return;
    node.SetParamValue(1, node.GetParamValue(0));
    node.SetParamValue(2, node.GetParamValue(0));
}

int AdaptChannelChoice(CGraphNode& node, int row, const CQuickBitmap* input)
{
    const int model = input->m_nColorModel;
    // A channel of 0 or below means the input holds every channel, so the row offers the model's
    // list with choices 0 to 3. Otherwise the row is labelled with that one channel and pinned to
    // 0.
    if (input->m_nChannel <= 0)
    {
        node.m_Params.SetLabel(row, CGraphNode::GetChannelList(model, TRUE, FALSE));
        node.m_Params.SetRange(row, 0, 3);
        return static_cast<int>(node.GetParamValue(row));
    }
    node.m_Params.SetLabel(row, CGraphNode::GetChannelCaption(model, input->m_nChannel) + u" Channel");
    node.m_Params.SetRange(row, 0, 0);
    node.SetParamValue(row, 0);
    return 0;
}

// Not yet the icon face: the base drawing stands in until CGraphNode draws boxes,
// icons, sockets and badges of its own.
void DrawIconFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z)
{
    node.CGraphNode::Draw(dc, sx, sy, selectedId, z);
}

// Not yet built: the icon stays as it is until CGraphNode renders histograms.
void ShowHistogramIcon(CGraphNode&, const CQuickBitmap*) {}
