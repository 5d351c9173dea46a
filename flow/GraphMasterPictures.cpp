// Pictures of the flow for other windows (snapshots, the current view, caption
// tags, preview images) and the small queries the panes ask of the flow.

#include "flow/DrawTools.h"
#include "flow/GraphGroup.h"
#include "flow/GraphMaster.h"
#include "imaging/ISImageEx.h"
#include "platform/gdi/Gdi.h"
#include "platform/imagelib/ImageLibOps.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// Stores a 24-bit image in a picture; false when it has no pixels.
bool StoreImage(const CISImageEx& image, CQuickBitmap* out)
{
    // Rows may be padded beyond w * 3 bytes. Padded rows are repacked so SetFromRGB24 gets tight
    // rows: w = 5 uses 15 bytes of each 16-byte row.
    const int w = image.m_nWidth, h = image.m_nHeight, row = image.GetRowBytes();
    if (image.IsEmpty() || image.m_nBpp != 24)
        return false;
    if (row == w * 3)
    {
        out->SetFromRGB24(image.GetBits(), w, h);
        return out->IsValid();
    }
    std::vector<BYTE> packed(size_t(w) * 3 * h);
    for (int y = 0; y < h; ++y)
        std::copy_n(image.GetBits() + size_t(y) * row, size_t(w) * 3, packed.data() + size_t(y) * w * 3);
    out->SetFromRGB24(packed.data(), w, h);
    return out->IsValid();
}

// Turns a device bitmap into a picture; false when it cannot be read.
bool TakePicture(CBitmap& bitmap, CQuickBitmap* out)
{
    CISImageEx image;
    // FromHBITMAP reports success as 0, and the picture is stored only then.
    return image.FromHBITMAP(static_cast<HBITMAP>(bitmap.m_hObject)) == 0 && StoreImage(image, out);
}

// Restores the selection marks when a picture is done.
class HiddenSelection
{
public:
    // Zeroes the flag for the object's lifetime and puts back the old value in the destructor,
    // which also runs on RenderArea's early returns.
    explicit HiddenSelection(int& flag) : m_flag(flag), m_old(flag) { m_flag = 0; }
    ~HiddenSelection() { m_flag = m_old; }
    HiddenSelection(const HiddenSelection&) = delete;
    HiddenSelection& operator=(const HiddenSelection&) = delete;

private:
    int& m_flag;
    int m_old;
};
} // namespace

namespace
{
constexpr COLORREF kBlack = 0;
constexpr COLORREF kWhiteText = 0xFFFFFF;
constexpr COLORREF kBadgeText = 0xAFE3E3;

// Entry k of a "|"-separated list, empty when there is none.
CString ListEntry(const CString& list, int k)
{
    // Skips k separators and takes the text up to the next one: "a|b|c" with k = 1 gives "b", and
    // k = 3 gives an empty string.
    int start = 0;
    for (int i = 0; i < k; ++i)
    {
        start = list.Find(u'|', start);
        if (start < 0)
            return CString();
        ++start;
    }
    const int end = list.Find(u'|', start);
    return end < 0 ? list.Mid(start) : list.Mid(start, end - start);
}

// Draws an object with its box's bottom-left corner at (x, y).
void DrawAt(CDC* dc, CGraphNode* node, int x, int y, float f)
{
    // Draw takes an offset added to the object's own position, so subtracting m_nX and m_nY +
    // height puts the left edge at x and the bottom edge at y.
    node->Draw(dc, x - node->m_nX, y - node->m_nHeight - node->m_nY, 0, f);
}
} // namespace

void CGraphMaster::DrawNodeWithStatus(CDC* dc, int id, int x, int y, float f, BOOL withTime, BOOL withoutSockets)
{
    CGraphNode* node = FindNode(id);
    if (!dc || !node)
        return;
    if (withTime)
    {
        CString time;
        time.Format(u"T:%dms", node->m_nTimeMs);
        CRect line(0, 0, 100, 20);
        dc->DrawText(time, &line, DT_SINGLELINE);
    }
    CGraphNode* pin = nullptr;
    // A bridge pin is drawn as the object it resolves to, while the pin itself is kept to supply
    // the caption tag.
    if (node->m_bBridgePin)
    {
        if (CGraphNode* resolved = ResolveNode(id))
        {
            if (resolved != node)
                pin = node;
            node = resolved;
        }
    }
    const int w = node->m_nWidth, h = node->m_nHeight;
    if (node->m_bBinding)
    {
        CGraphNode* target = node->m_nInput1 ? FindNode(node->m_nInput1) : nullptr;
        if (target)
        {
            DrawAt(dc, target, x, y, f);
            const int tw = target->m_nWidth, th = target->m_nHeight;
            // Parameter 0's value picks the entry from the "|"-separated list in its label, naming
            // the control the binding drives.
            const int k = node->m_Params.GetCount() > 0 ? int(node->m_Params.GetValue(0)) : 0;
            const CString name =
                node->m_Params.GetCount() > 0 ? ListEntry(node->m_Params.GetLabel(0), k) : CString();
            DrawLabelTag(dc, u"Wired To", tw + 10, 0, x, y - 2, 0x7BA77C, kBlack, 1.0f, TRUE);
            DrawLabelTag(dc, name, tw + 70, 0, x, y - 2, 0x7C7C7C, kBlack, 1.0f, TRUE);
            DrawLabelTag(dc, u"Controls", tw / 2, 0, x, y - th - 20, 0x646464, kWhiteText, 1.0f, FALSE);
        }
        else
        {
            DrawLabelTag(dc, u"Not Linked", 50, 0, x, y, 0x7BA77C, kBlack, 1.0f, FALSE);
        }
    }
    else
    {
        const BYTE oldSockets = node->m_bNoSockets;
        if (withoutSockets)
            node->m_bNoSockets = 1;
        DrawAt(dc, node, x, y, f);
        // The socket flag is put back right after drawing, so hiding sockets for this picture does
        // not affect the object's normal drawing.
        node->m_bNoSockets = oldSockets;
        if (pin && pin->m_Params.GetCount() > 1)
            DrawLabelTag(dc, pin->m_Params.GetLabel(0), w / 2, 0, x, y - h - 20,
                         COLORREF(pin->m_Params.GetValue(1)), kWhiteText, 1.0f, FALSE);
        // The use-count badge is shown only for objects with outputs that something actually uses.
        if (node->m_nOutputs > 0 && node->GetUseCount() > 0)
        {
            CString uses;
            uses.Format(u"%d", node->GetUseCount());
            DrawLabelTag(dc, uses, 5, 0, x + w, y - h - 2, 0x7B84B4, kBlack, 1.0f, FALSE);
        }
        if (node->m_nMaskTag == 1 || node->m_nMaskTag == 2)
            DrawLabelTag(dc, node->m_nMaskTag == 1 ? u"Mask" : u"Alpha", 0, 0, x, y, 0x404040, kBadgeText, 1.0f,
                         FALSE);
    }
    CString number;
    number.Format(u"%d", node->m_nID);
    DrawLabelTag(dc, number, 0, 0, x - 6, y - 60, 0x403440, kBadgeText, 1.0f, FALSE);
    if (node->m_bMultiSelected)
        DrawLabelTag(dc, u"Selected", w / 2, 0, x, y - h - 40, 0x00AFE3, kBlack, 1.0f, FALSE);
    // Statuses 1 and 4 both show "In Error"; any other status draws no status tag.
    switch (node->m_nStatus)
    {
    case 2:
        DrawLabelTag(dc, u"Inherited Error", w / 2, 0, x, y - h - 20, 0x2763C9, kWhiteText, 1.0f, FALSE);
        break;
    case 3:
        DrawLabelTag(dc, u"Warning", w / 2, 0, x, y - h - 20, 0x82AEFF, 0x202020, 1.0f, FALSE);
        break;
    case 1:
    case 4:
        DrawLabelTag(dc, u"In Error", w / 2, 0, x, y - h - 20, 0x0000E3, kWhiteText, 1.0f, FALSE);
        break;
    default:
        break;
    }
}

void CGraphMaster::DrawNodeInfo(CDC* dc, int id, int x, int y, float f)
{
    DrawNodeWithStatus(dc, id, x, y, f, TRUE, TRUE);
}

void CGraphMaster::DrawSelectedNodeInfo(CDC* dc, int x, int y, float f)
{
    if (m_nSelectedID && FindNode(m_nSelectedID))
        DrawNodeWithStatus(dc, m_nSelectedID, x, y, f, TRUE, TRUE);
}

// Returns 0 on success and 1 on any failure. It draws rect at scale f with selection marks hidden,
// and a framed object gets a three-pixel frame 10 units outside its box.
int CGraphMaster::RenderArea(CQuickBitmap* bitmap, const CRect& rect, float f, BOOL whiteBackground,
                             const CGraphNode* framed)
{
    const int w = rect.Width(), h = rect.Height();
    if (!bitmap || w <= 0 || h <= 0)
        return 1;
    // The drawing works at f times the size: refuse what cannot even be counted.
    if (double(w) * f > INT32_MAX / 2 || double(h) * f > INT32_MAX / 2)
        return 1;
    HiddenSelection hidden(m_bShowSelection);
    CDC dc;
    if (!dc.CreateCompatibleDC(nullptr))
        return 1;
    CBitmap target;
    if (!target.CreateCompatibleBitmap(&dc, w, h))
        return 1;
    CBitmap* old = dc.SelectObject(&target);
    // The negative offsets move rect's top-left corner to the bitmap origin.
    Draw(&dc, -rect.left, -rect.top, CRect(0, 0, w, h), f, whiteBackground);
    if (framed)
    {
        CRect frame = flowdraw::BoxOf(framed);
        frame.OffsetRect(-rect.left, -rect.top);
        frame.InflateRect(10, 10);
        CBrush red(0x0000FF);
        for (int i = 0; i < 3; ++i)
        {
            dc.FrameRect(frame, &red);
            frame.DeflateRect(1, 1);
        }
    }
    dc.SelectObject(old);
    return TakePicture(target, bitmap) ? 0 : 1;
}

int CGraphMaster::RenderFlowSnapshot(CQuickBitmap* bitmap, BOOL whiteBackground)
{
    // An empty flow returns 0 without touching the bitmap. Otherwise every box plus a 20-unit
    // margin is drawn at three times the size.
    if (m_Nodes.IsEmpty())
        return 0;
    CRect rect = flowdraw::BoxOf(m_Nodes[0]);
    for (CGraphNode* node : m_Nodes)
    {
        const CRect box = flowdraw::BoxOf(node);
        rect.UnionRect(&rect, &box);
    }
    rect.InflateRect(20, 20);
    return RenderArea(bitmap, rect, 3.0f, whiteBackground, nullptr);
}

int CGraphMaster::RenderNodeSnapshot(int id, CQuickBitmap* bitmap, int margin)
{
    CGraphNode* node = m_Nodes.IsEmpty() ? nullptr : FindNode(id);
    if (!node)
        return 0;
    CRect rect = flowdraw::BoxOf(node);
    rect.InflateRect(margin, margin);
    // The area is kept at non-negative coordinates and at most 1000 wide and high: a box (5, 5,
    // 1500, 100) with margin 10 becomes (0, 0, 1000, 110).
    rect.left = std::max<LONG>(rect.left, 0);
    rect.top = std::max<LONG>(rect.top, 0);
    rect.right = rect.left + std::min<LONG>(rect.Width(), 1000);
    rect.bottom = rect.top + std::min<LONG>(rect.Height(), 1000);
    return RenderArea(bitmap, rect, 1.0f, FALSE, node);
}

int CGraphMaster::RenderCurrentView(CQuickBitmap* bitmap)
{
    CGraphGroup* group = GetCurrentGroup();
    const bool blackBox = group && group->m_bMinimized;
    // A minimized group is expanded for the picture so its members have boxes, and it is minimized
    // again afterward.
    if (blackBox)
        ExpandBlackBox();
    CRect rect;
    bool any = false;
    for (CGraphNode* node : m_Nodes)
    {
        // Only objects with m_bMarked set count toward the area.
        if (!node->m_bMarked)
            continue;
        const CRect box = flowdraw::BoxOf(node);
        if (any)
            rect.UnionRect(&rect, &box);
        else
            rect = box;
        any = true;
    }
    rect.InflateRect(20, 20);
    rect.right = rect.left + std::min<LONG>(rect.Width(), 1000);
    rect.bottom = rect.top + std::min<LONG>(rect.Height(), 1000);
    const int r = RenderArea(bitmap, rect, 1.0f, FALSE, nullptr);
    if (blackBox)
        MinimizeToBlackBox();
    return r;
}

int CGraphMaster::RenderCaptionTag(const CString& text, CQuickBitmap* bitmap, COLORREF fill, COLORREF textColor)
{
    CDC dc;
    if (!bitmap || !dc.CreateCompatibleDC(nullptr))
        return 1;
    CBitmap target;
    if (!target.CreateCompatibleBitmap(&dc, 240, 48))
        return 1;
    CBitmap* old = dc.SelectObject(&target);
    // The tag is drawn at three times its size into a 240 by 48 bitmap, then resized to 80 by 16.
    dc.FillSolidRect(0, 0, 240, 48, 0);
    DrawTitleTag(&dc, text, CRect(0, 0, 80, 16), 0, 0, fill, textColor, 3.0f);
    dc.SelectObject(old);
    CISImageEx image;
    if (image.FromHBITMAP(static_cast<HBITMAP>(target.m_hObject)) != 0)
        return 1;
    const SIZE size{80, 16};
    return image.Resize(&size, 20, 0) == 0 && StoreImage(image, bitmap) ? 0 : 1;
}

void CGraphMaster::CopyNodeOutput(CQuickBitmap* bitmap, int id)
{
    if (!bitmap || id == 0 || m_Nodes.IsEmpty())
        return;
    if (CGraphNode* node = FindNode(id))
        bitmap->CopyFrom(node->GetOutput());
}

void CGraphMaster::MakePreviewImage(CQuickBitmap* destination, const CQuickBitmap* source, int width, int height)
{
    if (!destination || !source || !source->IsValid())
        return;
    const int sw = source->GetWidth(), sh = source->GetHeight();
    // Equal sizes copy directly; the size check is skipped only in that case.
    if (sw == width && sh == height)
    {
        destination->CopyFrom(source);
        return;
    }
    if (width <= 0 || height <= 0)
        return;
    // A destination not yet created is sized to fit within width by height while keeping the
    // source's aspect ratio: a 400x200 source into 100x100 gives r = 2 and e = 50, so h becomes 50
    // and the result is 100x50. An existing destination keeps its own size.
    if (!destination->IsValid())
    {
        const double r = double(sw) / sh;
        const int e = int(width / r);
        int w = width, h = height;
        if (height < e)
            w = std::max(1, int(r * height));
        else if (height > e)
            h = std::max(1, e);
        destination->Create(w, h);
        if (!destination->IsValid())
            return;
    }
    const int dw = destination->GetWidth(), dh = destination->GetHeight();
    // Both bitmaps are taken as four bytes per pixel, so each stride is the width times 4.
    _is5_ResizeImage(source->GetBits(), UINT(sw), UINT(sh), UINT(sw) * 4, destination->GetBits(), UINT(dw), UINT(dh),
                     UINT(dw) * 4, 4, 16, 0);
}

COLORREF CGraphMaster::GetNodeColor(int id) const
{
    const CGraphNode* node = FindNode(id);
    return node ? node->m_clrBox : 0;
}

COLORREF CGraphMaster::GetSelectedNodeColor() const
{
    return GetNodeColor(m_nSelectedID);
}

CString CGraphMaster::GetNodeTitle(int id) const
{
    const CGraphNode* node = FindNode(id);
    if (!node)
        return CString();
    for (CGraphGroup* group : m_Groups)
    {
        // An object serving as some group's mask source is titled as that mask.
        if (group && group->GetMaskSource() == id)
            return u"Mask ( " + node->m_strName + u" )";
    }
    return node->m_strName;
}

CString CGraphMaster::GetSelectedNodeTitle() const
{
    return GetNodeTitle(m_nSelectedID);
}

int CGraphMaster::FindFirstError() const
{
    const CGraphNode* first = nullptr;
    for (const CGraphNode* node : m_Nodes)
    {
        // Of the objects in error with an id above 2, the one with the lowest m_nOrder is
        // reported; 0 means none.
        if (node->m_nStatus && node->m_nID > 2 && (!first || node->m_nOrder < first->m_nOrder))
            first = node;
    }
    return first ? first->m_nID : 0;
}

int CGraphMaster::CountNodesInError() const
{
    return int(std::count_if(m_Nodes.begin(), m_Nodes.end(), [](const CGraphNode* n) { return n->m_nStatus != 0; }));
}

int CGraphMaster::HasMultiSelection() const
{
    return std::any_of(m_Nodes.begin(), m_Nodes.end(), [](const CGraphNode* n) { return n->m_bMultiSelected != 0; })
               ? 1
               : 0;
}

int CGraphMaster::StepPointerAnimation(int step)
{
    // Counts down by step and reports 1 while the counter is still at or above zero.
    m_nPointerAnim -= step;
    return m_nPointerAnim >= 0 ? 1 : 0;
}
