#pragma once
// Small helpers of the workspace drawing: scaled lengths, the menu font at a
// height, and a guard that gives a device context back its selected objects.

#include "flow/GraphNode.h"
#include "platform/gdi/Gdi.h"

namespace flowdraw
{
// Frames, dotted marks and group outlines of the workspace.
inline constexpr COLORREF kOutline = 0x202020;

// A length n at drawing scale z, truncated.
inline int Scaled(double n, double z)
{
    return static_cast<int>(n * z);
}

// A workspace rectangle in window coordinates.
inline CRect ScaledRect(CRect r, int sx, int sy, float f)
{
    CGraphNode::ToScreenRect(r, sx, sy, f);
    return r;
}

// A workspace rectangle, shifted by the scroll, meets the visible rectangle.
inline bool MeetsView(CRect r, int sx, int sy, const CRect& visible)
{
    r.OffsetRect(sx, sy);
    return r.left < visible.right && visible.left < r.right && r.top < visible.bottom && visible.top < r.bottom;
}

inline bool StrictlyInside(CPoint p, const CRect& r)
{
    return r.left < p.x && p.x < r.right && r.top < p.y && p.y < r.bottom;
}

inline CRect BoxOf(const CGraphNode* node)
{
    return CRect(node->m_nX, node->m_nY, node->m_nX + node->m_nWidth, node->m_nY + node->m_nHeight);
}

// The system's menu font with its height replaced (negative: character height).
void MakeMenuFont(CFont& font, int height, int weight = FW_NORMAL);

// Restores the device context's selected objects, colours and modes when it
// goes; declare it after the objects it selects, so they outlive their selection.
class SavedDC
{
public:
    explicit SavedDC(CDC* dc) : m_dc(dc), m_level(dc->SaveDC()) {}
    ~SavedDC() { m_dc->RestoreDC(m_level); }
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;

private:
    CDC* m_dc;
    int m_level;
};

// Text in a rectangle, transparent, on one line, centred both ways with an
// ellipsis when too long.
void DrawCentredLine(CDC* dc, const CString& text, CRect rect, COLORREF color);
} // namespace flowdraw
