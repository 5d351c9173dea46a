#pragma once
// An off-screen surface over a target device context: draw into it as into the
// target (same coordinates), and the result is copied to the target when it
// goes out of scope. Over a printing DC it draws straight into the target.
//
// A window that repaints a large area often can keep the surface: given a bitmap
// of its own, the off-screen DC draws on that bitmap while it has the rectangle's
// size and re-makes it (opaque black, as a new one) when the size differs. The
// kept bitmap holds the last paint's pixels, so it suits a caller that paints
// every pixel of the rectangle.

#include "platform/gdi/DC.h"

class CMemDC2 : public CDC
{
public:
    CMemDC2(CDC* target, const RECT& rect);
    // Draws on `keep` (re-made when its size is not the rectangle's); the caller owns it.
    CMemDC2(CDC* target, const RECT& rect, CBitmap& keep);
    // The target's clip box.
    explicit CMemDC2(CDC* target);
    ~CMemDC2() override;
    CMemDC2(const CMemDC2&) = delete;
    CMemDC2& operator=(const CMemDC2&) = delete;

private:
    void Begin(CDC* target, const RECT& rect, CBitmap* keep);
    CBitmap m_bitmap; // the bitmap made for this paint alone
    HGDIOBJ m_oldBitmap = nullptr;
    CDC* m_target = nullptr;
    RECT m_rect{};
    bool m_offScreen = false;
};

// A solid pen selected into a DC for a scope.
class CSmartPen
{
public:
    CSmartPen(CDC* dc, int style, int width, COLORREF colour);
    ~CSmartPen();
    CSmartPen(const CSmartPen&) = delete;
    CSmartPen& operator=(const CSmartPen&) = delete;

private:
    CPen m_pen;
    CDC* m_dc;
    HGDIOBJ m_old = nullptr;
};
