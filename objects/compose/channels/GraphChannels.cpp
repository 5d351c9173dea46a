/*
 * Three nodes that move byte channels between images. Channel Split writes one channel of its
 * input as opaque grey and tags the result with that channel, 1 to 4, in m_nChannel. Channel Merge
 * copies its top input and overwrites a channel from its bottom input; in auto mode it follows the
 * bottom's tag. Merge Alpha copies its first input and replaces only alpha, taken from the second.
 * Pixel loops run in ranges through tone::ForPixels. Shared drawing helpers build the faces, and
 * the merge nodes place input 1 on the left and input 2 at the bottom centre.
 */
#include "objects/compose/channels/GraphChannels.h"

#include "flow/DrawTools.h"
#include "objects/common/PixelLoop.h"

#include <algorithm>

GF_REGISTER_NODE(NODE_SPLITCHANNELS, CGraphSplitChannels)
GF_REGISTER_NODE(NODE_MERGECHANNELS, CGraphMergeChannels)
GF_REGISTER_NODE(NODE_ALPHAMERGE, CGraphAlphaMerge)

using flowdraw::SavedDC;
using flowdraw::Scaled;

namespace
{
constexpr COLORREF kOutline = 0x202020;
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kLightText = 0xC8C8C8;

// The byte of channel k: R, G, B, then alpha.
constexpr int kChannelByte[4] = {2, 1, 0, 3};

// Out-of-range indices are clamped, so 7 reads the alpha byte; k = 0 (R) reads byte 2, since
// pixels are stored B, G, R, A.
int ChannelByte(int k)
{
    return kChannelByte[std::clamp(k, 0, 3)];
}

size_t PixelCount(const CQuickBitmap& image)
{
    // Widening before multiplying keeps large images from overflowing int.
    return static_cast<size_t>(image.GetWidth()) * image.GetHeight();
}

int ToScreen(double v, float z)
{
    return static_cast<int>(v * z);
}

// An outlined rounded tag without fill, centred on the workspace point (px, py).
void DrawChannelTag(CDC* dc, const CString& text, int px, int py, COLORREF color, int sx, int sy, float z)
{
    CPen pen(PS_SOLID, 1, color);
    CFont font;
    flowdraw::MakeMenuFont(font, Scaled(-11, z), 400);
    SavedDC saved(dc);
    dc->SelectStockObject(NULL_BRUSH);
    dc->SelectObject(&pen);
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(color);
    const int half = dc->GetTextExtent(text).cx / 2;
    // g is half the tag's width: half the text width plus 5 units of padding; the tag spans 8
    // units above and below py.
    const int g = static_cast<int>(5 * z + half);
    const int left = static_cast<int>(px * z - g + sx * z);
    CRect rect(left, static_cast<int>(py * z - 8 * z + sy * z), left + 2 * g, static_cast<int>((py + 8 + sy) * z));
    dc->RoundRect(rect, CPoint(Scaled(15, z), Scaled(15, z)));
    dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// The separator height shared by the merge faces.
int SeparatorY(const CGraphNode& node, int sy, float z)
{
    // The separator sits 1.8 thirds of the height below the top, after integer division: a height
    // of 60 gives 20 * 1.8 = 36 units.
    return static_cast<int>((sy + static_cast<int>(1.8 * (node.m_nHeight / 3) + node.m_nY)) * z);
}

void DrawRoundedBox(CGraphNode& node, CDC* dc, int sx, int sy, COLORREF fill, float z)
{
    CBrush brush(fill);
    CPen pen(PS_SOLID, Scaled(2.5, z), kOutline);
    SavedDC saved(dc);
    dc->SelectObject(&brush);
    dc->SelectObject(&pen);
    dc->RoundRect(node.GetScreenRect(sx, sy, z), CPoint(Scaled(12, z), Scaled(12, z)));
}

void DrawSeparator(CDC* dc, const CRect& box, int sepY, float z)
{
    CPen pen(PS_SOLID, Scaled(2.5, z), kOutline);
    SavedDC saved(dc);
    dc->SelectObject(&pen);
    dc->MoveTo(box.left, sepY);
    dc->LineTo(box.right, sepY);
}

// Centred text in the rectangle 30 units either side of input socket #2 and 25 above it.
void DrawBottomCaption(CGraphNode& node, CDC* dc, const CString& text, COLORREF color, int sx, int sy, float z)
{
    // For the merge nodes MergeInputSocket puts socket 2 at the bottom centre, so the caption lies
    // in the lower panel just above it.
    const CPoint socket = node.GetInputSocketPos(2);
    CRect rect(socket.x - 30, socket.y - 25, socket.x + 30, socket.y);
    CGraphNode::ToScreenRect(rect, sx, sy, z);
    CFont font;
    flowdraw::MakeMenuFont(font, Scaled(-10, z));
    SavedDC saved(dc);
    dc->SelectObject(&font);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(color);
    dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

CPoint MergeOutputSocket(CGraphNode& node)
{
    // Inside a black box, unless the node is a bridge pin, the base class places the sockets.
    if (node.m_bInBlackBox && !node.m_bBridgePin)
        return node.CGraphNode::GetOutputSocketPos();
    return CPoint(node.m_nX + node.m_nWidth, node.m_nY + node.m_nHeight / 3);
}

CPoint MergeInputSocket(CGraphNode& node, int input)
{
    if (node.m_bInBlackBox && !node.m_bBridgePin)
        return CPoint(node.m_nX - 20, node.m_nY + 10);
    // With fewer than two inputs, the one socket sits at mid-left.
    if (node.m_nInputs < 2)
        return CPoint(node.m_nX, node.m_nY + node.m_nHeight / 2);
    if (input == 2)
        return CPoint(node.m_nX + node.m_nWidth / 2, node.m_nY + node.m_nHeight);
    // Input 1, like any input other than 2, sits on the left a third of the way down, level with
    // the output socket.
    return CPoint(node.m_nX, node.m_nY + node.m_nHeight / 3);
}
} // namespace

// Channel Split

namespace
{
// The rows, in stored order: label, type, default, min, max, special.

constexpr NodeFrame kSplitChannelsFrame{
    .category = CATEGORY_BUILDINGBLOCK, .width = 50, .box = 0x6CB2BE, .flags = NodeFlag::UpdateImmediately};

// Row 0 picks the channel; row 1 is a hint text.
constexpr ParamRow kSplitChannelsRows[] = {
    {u"Channel 0 (R)|Channel 1 (G)|Channel 2 (B)|Channel 3 (A)", TYPE_ONEOFMANY, 0, 0, 3},
    {u"The Channel names will be correctly updated once the object auto-sense the incoming data", TYPE_TEXT,
     0, 0, 1},
};
} // namespace

CGraphSplitChannels::CGraphSplitChannels()
    : CGraphNode(u"Channel Split", u"Split Composite signal (RGB, HSL, Lab...) into its componnent", u"split")
{
    ApplyFrame(*this, kSplitChannelsFrame);
    AddRows(*this, kSplitChannelsRows);
}

void CGraphSplitChannels::ResetParams()
{
    ResetToDefaults(*this, kSplitChannelsRows, {kRowSplitChannel});
}

int CGraphSplitChannels::Process(CQuickBitmap* input)
{
    if (!BeginProcess(*this, input))
        return 0;
    const int k = static_cast<int>(GetParamValue(kRowSplitChannel));
    // The channel names follow the input's colour model, so they are refreshed on every run.
    m_Params.SetLabel(kRowSplitChannel, GetChannelList(input->m_nColorModel, FALSE, TRUE));
    // Kept for Draw's caption and box colour.
    m_nInColorSpace = input->m_nColorModel;
    const int from = ChannelByte(k);
    const BYTE* src = input->GetBits();
    BYTE* dst = m_bmpOutput.GetBits();
    tone::ForPixels(PixelCount(*input),
                    [&](size_t first, size_t end)
                    {
                        for (size_t i = first; i < end; ++i)
                        {
                            const BYTE v = src[i * 4 + from];
                            BYTE* p = dst + i * 4;
                            p[0] = p[1] = p[2] = v;
                            // The output is always opaque, whatever channel was read.
                            p[3] = 255;
                        }
                    });
    // The tag is 1 to 4, leaving 0 to mean a full composite; Channel Merge reads it as
    // input2->m_nChannel.
    m_bmpOutput.m_nChannel = k + 1;
    return 1;
}

void CGraphSplitChannels::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool selected = selectedId == m_nID;
    const CString caption = GetChannelCaption(m_nInColorSpace, 0);
    // The box colour follows the last input's colour space, so it is set here on every draw.
    m_clrBox = GetColorSpaceColor(m_nInColorSpace, FALSE);
    m_bShowTitle = 0;
    const COLORREF fill = selected ? LightenColor(m_clrBox) : m_clrBox;
    DrawPlainBox(dc, sx, sy, fill, selected ? LightenColor(m_clrText) : m_clrText, z);
    DrawThumbnail(dc, sx, sy - 8, fill, z);
    if (!caption.IsEmpty())
        DrawChannelTag(dc, caption, m_nX - 18, m_nY + m_nHeight / 2 - 14, kOutline, sx, sy, z);
    if (selected)
        DrawSelectionFrame(dc, sx, sy, kWhite, z);
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
}

// Channel Merge

namespace
{
constexpr NodeFrame kMergeChannelsFrame{
    .category = CATEGORY_BUILDINGBLOCK, .inputs = 2, .width = 50, .flags = NodeFlag::UpdateImmediately};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMergeChannelsRows[] = {
    {u"Auto-Sense", TYPE_CHECKBOXDISABLENEXT, 1, 0, 1, -1},
    {u"Replace Ch. in Top Node", TYPE_LABEL, 0, 0, 3},
    {u"Merge to Channel 1|Merge to Channel 2|Merge to Channel 3|Merge to Alpha", TYPE_ONEOFMANY, 0, 0, 3},
    {u"With Ch.from Bottom Node", TYPE_LABEL, 0, 0, 3},
    {u"Use Channel 1|Use to Channel 2|use to Channel 3|use to Alpha", TYPE_ONEOFMANY, 0, 0, 3},
};
} // namespace

CGraphMergeChannels::CGraphMergeChannels()
    : CGraphNode(u"Channel Merge", u"Merge Channel into a component", u"merge")
{
    ApplyFrame(*this, kMergeChannelsFrame);
    AddRows(*this, kMergeChannelsRows);
}

void CGraphMergeChannels::ResetParams()
{
    ResetToDefaults(*this, kMergeChannelsRows, {kRowAuto});
}

int CGraphMergeChannels::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    // Merge needs both inputs valid and of matching size, unlike Merge Alpha.
    if (!input1 || !input2 || !input1->IsValid() || !input2->IsValid())
    {
        m_strError = kNoValidInput;
        return 0;
    }
    if (!CheckInputSizes(*this, *input1, *input2))
        return 0;
    // The output starts as the top image; only the chosen bytes change.
    m_bmpOutput.CopyFrom(input1);
    const bool automatic = static_cast<int>(GetParamValue(kRowAuto)) != 0;
    const int to = ChannelByte(static_cast<int>(GetParamValue(kRowTarget)));
    const int from = ChannelByte(static_cast<int>(GetParamValue(kRowSource)));
    m_Params.SetLabel(kRowTarget, GetChannelList(input1->m_nColorModel, FALSE, TRUE));
    m_Params.SetLabel(kRowSource, GetChannelList(input2->m_nColorModel, FALSE, TRUE));
    m_nTopColorSpace = input1->m_nColorModel;
    m_nBottomColorSpace = input2->m_nColorModel;
    const int t = m_nBottomChannel = input2->m_nChannel;
    const BYTE* bottom = input2->GetBits();
    BYTE* out = m_bmpOutput.GetBits();
    // The byte for the bottom's tag, e.g. tag 1 (R) gives byte 2; any other tag gives -1, which
    // leaves auto-mode pixels unchanged.
    const int greyTo = t >= 1 && t <= 4 ? kChannelByte[t - 1] : -1;
    tone::ForPixels(PixelCount(*input1),
                    [&](size_t first, size_t end)
                    {
                        for (size_t i = first; i < end; ++i)
                        {
                            const BYTE* b = bottom + i * 4;
                            BYTE* p = out + i * 4;
                            // Manual mode copies one chosen byte. Auto with a composite bottom
                            // copies B, G and R but keeps the top's alpha. Auto with a split
                            // channel writes the truncated mean of B, G and R, e.g. (10 + 11 + 11)
                            // / 3 = 10.
                            if (!automatic)
                                p[to] = b[from];
                            else if (t == 0)
                                p[0] = b[0], p[1] = b[1], p[2] = b[2];
                            else if (greyTo >= 0)
                                p[greyTo] = static_cast<BYTE>((b[0] + b[1] + b[2]) / 3);
                        }
                    });
    // The result is a composite again, so later merges treat it as such.
    m_bmpOutput.m_nChannel = 0;
    return 1;
}

CPoint CGraphMergeChannels::GetOutputSocketPos()
{
    return MergeOutputSocket(*this);
}

CPoint CGraphMergeChannels::GetInputSocketPos(int input)
{
    return MergeInputSocket(*this, input);
}

void CGraphMergeChannels::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool selected = selectedId == m_nID;
    const CString caption = GetChannelCaption(m_nTopColorSpace, 0);
    const COLORREF box = GetColorSpaceColor(m_nTopColorSpace, FALSE);
    const COLORREF bottom = GetColorSpaceColor(m_nBottomColorSpace, FALSE);
    m_bShowTitle = 0;
    CString text;
    // Auto mode names the bottom's tagged channel. Manual mode names source and target, both
    // offset by one to match tag numbering, and joins them with an arrow only when they differ.
    if (static_cast<int>(GetParamValue(kRowAuto)) != 0)
        text = GetChannelCaption(m_nBottomColorSpace, m_nBottomChannel);
    else
    {
        const CString src = GetChannelCaption(m_nBottomColorSpace, static_cast<int>(GetParamValue(kRowSource)) + 1);
        const CString dst = GetChannelCaption(m_nTopColorSpace, static_cast<int>(GetParamValue(kRowTarget)) + 1);
        text = src == dst ? src : src + CString(u"->") + dst;
    }
    DrawMergeBody(dc, sx, sy, selected ? LightenColor(box) : box, selected ? LightenColor(bottom) : bottom, text,
                  m_nBottomColorSpace == 0, z);
    if (!caption.IsEmpty())
        DrawChannelTag(dc, caption, m_nX + m_nWidth / 2, m_nY + m_nHeight / 2 - 10,
                       m_nTopColorSpace == 0 ? kLightText : kOutline, sx, sy, z);
    if (selected)
        DrawSelectionFrame(dc, sx, sy, kWhite, z);
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
    // Flags inputs whose colour spaces differ, drawn above the box.
    if (m_nBottomColorSpace != m_nTopColorSpace)
        DrawTag(dc, u"Mismatch", sx, sy - m_nHeight - 10, 0x26B4CC, 0x404040, z);
}

// Draws the outer box in the top colour, then the lower panel in the bottom colour inset by one
// unit, then the separator over the seam and the caption.
void CGraphMergeChannels::DrawMergeBody(CDC* dc, int sx, int sy, COLORREF box, COLORREF bottom, const CString& text,
                                        bool bottomRGB, float z)
{
    DrawRoundedBox(*this, dc, sx, sy, box, z);
    const CRect rect = GetScreenRect(sx, sy, z);
    const int sepY = SeparatorY(*this, sy, z);
    {
        CBrush brush(bottom);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectStockObject(NULL_PEN);
        CRect panel(rect.left, sepY, rect.right, rect.bottom);
        panel.DeflateRect(Scaled(1, z), Scaled(1, z));
        dc->RoundRect(panel, CPoint(Scaled(8, z), Scaled(8, z)));
        // Squares off the panel's upper corners, so only its lower corners stay rounded against
        // the box outline.
        dc->FillSolidRect(CRect(panel.left, panel.top, panel.right, panel.top + Scaled(10, z)), bottom);
    }
    DrawSeparator(dc, rect, sepY, z);
    DrawBottomCaption(*this, dc, text, bottomRGB ? kLightText : kOutline, sx, sy, z);
}

// Merge Alpha

namespace
{
// The rows, in stored order: label, type, default, min, max, special.

constexpr NodeFrame kAlphaMergeFrame{.category = CATEGORY_BUILDINGBLOCK,
                                     .inputs = 2,
                                     .width = 80,
                                     .height = 60,
                                     .box = 0x818181,
                                     .flags = NodeFlag::UpdateImmediately | NodeFlag::HideTitle};

// The mode row runs from 0 to 4.
constexpr ParamRow kAlphaMergeRows[] = {
    {u"Get Alpha Channel from:", TYPE_LABEL, 0, 0, 3},
    {u"Intensity |Red Channel |Green Channel |Blue Channel |Alpha Channel|Alpha + Alpha", TYPE_ONEOFMANY, 0,
     0, 4},
};
} // namespace

CGraphAlphaMerge::CGraphAlphaMerge()
    : CGraphNode(u"Merge Alpha",
                 u"Merge Input RGB image A with an Alpha Channel that is obtained from the Image B by various "
                 u"methods.",
                 u"alpha")
{
    ApplyFrame(*this, kAlphaMergeFrame);
    AddRows(*this, kAlphaMergeRows);
}

int CGraphAlphaMerge::ProcessTwo(CQuickBitmap* input1, CQuickBitmap* input2)
{
    // Only the first input is required.
    if (!CheckInput(*this, input1))
        return 0;
    m_bmpOutput.CopyFrom(input1);
    const int mode = static_cast<int>(GetParamValue(kRowAlphaSource));
    // With an out-of-range mode or no valid second input, the output is the plain copy of the
    // first input and still counts as success.
    if (mode < 0 || mode > 4 || !input2 || !input2->IsValid())
        return 1;
    const BYTE* b = input2->GetBits();
    BYTE* out = m_bmpOutput.GetBits();
    // Using the smaller pixel count keeps both buffers in range; pixels are paired by index, so
    // images of different widths pair by buffer order, not position.
    const size_t count = std::min(PixelCount(*input1), PixelCount(*input2));
    tone::ForPixels(count,
                    [&](size_t first, size_t end)
                    {
                        for (size_t i = first; i < end; ++i)
                        {
                            const BYTE* p = b + i * 4;
                            BYTE a;
                            if (mode == 0)
                            {
                                // The weights add up to 1, yet for white the products sum to
                                // just below 255: a sum within rounding of 255 is capped, so
                                // white stays opaque; no other pixel comes that close.
                                const double sum = 0.7152 * p[1] + 0.2126 * p[2] + 0.0722 * p[0];
                                a = sum >= 255.0 - 1e-9 ? 255 : static_cast<BYTE>(static_cast<int>(sum));
                            }
                            else
                                a = p[mode == 4 ? 3 : kChannelByte[mode - 1]];
                            // Only alpha is written; colour stays from the first input.
                            out[i * 4 + 3] = a;
                        }
                    });
    return 1;
}

CPoint CGraphAlphaMerge::GetOutputSocketPos()
{
    return MergeOutputSocket(*this);
}

CPoint CGraphAlphaMerge::GetInputSocketPos(int input)
{
    return MergeInputSocket(*this, input);
}

void CGraphAlphaMerge::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    const bool selected = selectedId == m_nID;
    DrawAlphaBody(dc, sx, sy, selected ? LightenColor(m_clrBox) : m_clrBox, z);
    if (selected)
        DrawSelectionFrame(dc, sx, sy, kWhite, z);
    DrawSockets(dc, sx, sy, z);
    DrawStatus(dc, sx, sy, z);
}

void CGraphAlphaMerge::DrawAlphaBody(CDC* dc, int sx, int sy, COLORREF box, float z)
{
    DrawRoundedBox(*this, dc, sx, sy, box, z);
    const CRect rect = GetScreenRect(sx, sy, z);
    const int sepY = SeparatorY(*this, sy, z);
    DrawSeparator(dc, rect, sepY, z);
    {
        // A dotted line joins input 1 to the output across the upper half.
        const CPoint in = GetInputSocketPos(1), out = GetOutputSocketPos();
        CPen dots(PS_DOT, 1, kOutline);
        SavedDC saved(dc);
        dc->SelectObject(&dots);
        dc->MoveTo(ToScreen(in.x + sx, z), ToScreen(in.y + sy, z));
        dc->LineTo(ToScreen(out.x + sx, z), ToScreen(out.y + sy, z));
    }
    DrawThumbnail(dc, sx, sy - 18, box, z);
    {
        CBrush brush(kOutline);
        SavedDC saved(dc);
        dc->SelectObject(&brush);
        dc->SelectStockObject(NULL_PEN);
        // The lower panel is filled with the outline colour as a dark band under the caption.
        dc->RoundRect(CRect(rect.left, sepY, rect.right, rect.bottom), CPoint(Scaled(12, z), Scaled(12, z)));
    }
    // The separator is drawn again because the filled panel covered the first one.
    DrawSeparator(dc, rect, sepY, z);
    DrawBottomCaption(*this, dc, u"Alpha", 0x969696, sx, sy, z);
}
