/*
 * Draws a thumbnail of the input inside the node's own box. Process resamples the input with
 * ResizeInto to the size from ThumbnailSize. It then stores the result in m_bmpThumb: composited
 * on a checkerboard, copied as it is, or reduced to one channel as grey. Draw titles the node by
 * mode and paints the face through DrawFace, which the scope monitor reuses. Double-clicking or
 * the Double Size row switches the box between 120 and 250 units square.
 */
#include "objects/compose/outputs/GraphMonitor.h"

#include "platform/base/Exceptions.h"
#include "platform/gdi/DC.h"
#include "platform/imagelib/ImageLibOps.h"

GF_REGISTER_NODE(NODE_MONITOR, CGraphMonitor)

namespace
{
constexpr int kSmall = 120, kLarge = 250;
} // namespace

namespace
{
constexpr NodeFrame kMonitorFrame{.category = CATEGORY_UIELEMENT,
                                  .outputs = 0,
                                  .width = kSmall,
                                  .height = kSmall,
                                  .box = 0x404040,
                                  .flags = NodeFlag::SkipFinal | NodeFlag::HelperObject};

// The rows, in stored order: label, type, default, min, max, special.
constexpr ParamRow kMonitorRows[] = {
    {u"Monitor", TYPE_EDIT, 0, 0, 0},
    {u"All Channels|RGB Channels |R Channel |G Channel |B Channel|Alpha Channel", TYPE_ONEOFMANY, 0, 0, 5},
    {u"Options", TYPE_LABEL, 0, 0, 0},
    {u"Double Size", TYPE_CHECKBOX, 0, 0, 1},
};
} // namespace

CGraphMonitor::CGraphMonitor()
    : CGraphNode(u"Monitor",
                 u"Displays Thumbnail Image in the Workplace and can be connected to any object. Double-clicking will "
                 u"enlarge the monitor.",
                 u"monitor")
{
    ApplyFrame(*this, kMonitorFrame);
    AddRows(*this, kMonitorRows);
    m_bmpThumb.EnableCache();
}

int CGraphMonitor::ResizeInto(CQuickBitmap& bitmap, const CQuickBitmap& source, int w, int h, int mode)
{
    // An invalid source gives success with an empty bitmap, which callers check with IsValid.
    if (!source.IsValid())
        return 1;
    try
    {
        bitmap.Create(w, h);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    if (w <= 0 || h <= 0 || !bitmap.IsValid())
        return 1;
    const int sw = source.GetWidth(), sh = source.GetHeight();
    // Both bitmaps are 4 bytes per pixel with rows packed, so the stride is the width times 4.
    if (!_is5_ResizeImage(source.GetBits(), sw, sh, sw * 4, bitmap.GetBits(), w, h, w * 4, 4, mode, 0))
        return 0;
    // The pixels were written directly, so any cached form of the bitmap is dropped.
    bitmap.DropCache();
    return 1;
}

CSize CGraphMonitor::ThumbnailSize(int w, int h, int boxW, int boxH)
{
    const double A = static_cast<double>(w) / h;
    // The thumbnail fits a box 8 units narrower and 25 units lower than the node. For an input of
    // 400 x 200 in a box of 120 x 120: A is 2, bw is 112 and bh is 95. A height of 95 would need a
    // width of 190, so the width becomes 112 and the height 56.
    const int bw = boxW - 8, bh = boxH - 25;
    int tw = static_cast<int>(bh * A), th = bh;
    if (tw > bw)
    {
        tw = bw;
        th = static_cast<int>(bw / A);
    }
    return CSize(tw, th);
}

int CGraphMonitor::Process(CQuickBitmap* input)
{
    if (!CheckInput(*this, input))
        return 0;
    const CSize size = ThumbnailSize(input->GetWidth(), input->GetHeight(), m_nWidth, m_nHeight);
    const int mode = static_cast<int>(GetParamValue(kRowMode));
    CQuickBitmap resized;
    if (!ResizeInto(resized, *input, size.cx, size.cy))
        return 0;
    // An empty resample, for example a size of zero or less, clears the thumbnail, and the call
    // still succeeds.
    if (!resized.IsValid())
    {
        m_bmpThumb.Free();
        return 1;
    }
    try
    {
        if (mode == 0)
        {
            m_bmpThumb.SetFromBGRAOnCheckerboard(resized.GetBits(), resized.GetWidth(), resized.GetHeight());
            return 1;
        }
        m_bmpThumb.CopyFrom(&resized);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    // Maps each mode to the byte it copies from. Modes 2 to 4 (R, G, B) read bytes 2, 1 and 0, and
    // mode 5 (Alpha) reads byte 3. Entries 0 and 1 are never read.
    static const int kByteOfMode[6] = {0, 0, 2, 1, 0, 3};
    if (mode >= 2 && mode <= 5)
    {
        const int from = kByteOfMode[mode];
        BYTE* p = m_bmpThumb.GetBits();
        for (int i = 0; i < m_bmpThumb.GetWidth() * m_bmpThumb.GetHeight(); ++i, p += 4)
        {
            // The chosen byte goes into all three colour bytes, and alpha is made opaque so the
            // grey shows in full.
            p[0] = p[1] = p[2] = p[from];
            p[3] = 255;
        }
    }
    m_bmpThumb.DropCache();
    return 1;
}

void CGraphMonitor::Draw(CDC* dc, int sx, int sy, int selectedId, float z)
{
    static const char16_t* const kTitles[6] = {u"Monitor",   u"RGB Channels", u"R Channel",
                                               u"G Channel", u"B Channel",    u"Alpha Channel"};
    m_strName = GetParamLabel(kRowTitle);
    // Only the default title is replaced by the channel name. A title the user typed stays as it
    // is.
    if (m_strName == u"Monitor")
    {
        const int mode = static_cast<int>(GetParamValue(kRowMode));
        if (mode >= 1 && mode <= 5)
            m_strName = kTitles[mode];
    }
    DrawFace(*this, dc, sx, sy, selectedId, z, m_bmpThumb, 20, 8, 5);
}

void CGraphMonitor::DrawFace(CGraphNode& node, CDC* dc, int sx, int sy, int selectedId, float z,
                             CQuickBitmap& picture, int top, int marginX, int marginY)
{
    const bool selected = selectedId == node.m_nID;
    node.DrawBox(dc, sx, sy, selected ? LightenColor(node.m_clrBox) : node.m_clrBox,
                 selected ? LightenColor(node.m_clrText) : node.m_clrText, z);
    node.DrawBody(dc, sx, sy, 0, z);
    const int W = static_cast<int>(picture.GetWidth() * z), H = static_cast<int>(picture.GetHeight() * z);
    if (picture.IsValid() && W > 0 && H > 0)
    {
        CRect area = node.GetScreenRect(sx, sy, z);
        area.top += static_cast<int>(top * z);
        // The aspect comes from the zoomed picture size. The picture is first fitted to the body
        // width less marginX, and if that is too tall, to the body height less marginY. It is then
        // centred in the area.
        const double a = static_cast<double>(W) / H;
        int u = static_cast<int>(area.Width() - marginX * z), v = static_cast<int>(u / a);
        if (v > area.Height())
        {
            v = static_cast<int>(area.Height() - marginY * z);
            u = static_cast<int>(v * a);
        }
        picture.Draw(dc, area.left + area.Width() / 2 - u / 2, area.top + area.Height() / 2 - v / 2, u, v);
    }
    if (selected)
        node.DrawSelectionFrame(dc, sx, sy, 0xFFFFFF, z);
    node.DrawSockets(dc, sx, sy, z);
    node.DrawStatus(dc, sx, sy, z);
}

void CGraphMonitor::SetEnlarged(bool enlarged)
{
    m_bEnlarged = enlarged;
    // The box is always square: 120 units normally and 250 when enlarged.
    m_nWidth = m_nHeight = enlarged ? kLarge : kSmall;
}

int CGraphMonitor::OnDoubleClick(CPoint)
{
    // Double-clicking toggles the size but leaves the Double Size row as it is.
    SetEnlarged(!m_bEnlarged);
    return 1;
}

int CGraphMonitor::OnParamChanged(int param)
{
    if (param != kRowDoubleSize)
        return CGraphNode::OnParamChanged(param);
    SetEnlarged(GetParamIsTRUE(kRowDoubleSize) != 0);
    return 1;
}
