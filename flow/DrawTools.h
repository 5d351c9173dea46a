#pragma once
// Small helpers of the workspace drawing: scaled lengths, the menu font at a
// height, and a guard that gives a device context back its selected objects.

#include "platform/gdi/Gdi.h"

namespace flowdraw
{
// A length n at drawing scale z, truncated.
inline int Scaled(double n, double z)
{
    return static_cast<int>(n * z);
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
