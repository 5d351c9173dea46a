/*
 * Gives the Win32 point, size and rectangle structs value methods and operators, and adds the
 * Win32 free functions on RECT. CRect methods work on its four edges directly and never normalise
 * them unless asked, so a rectangle with right below left just reads as empty. Intersection and
 * union follow the Windows rules on empty input.
 */
#pragma once
// CPoint, CSize and CRect with the Windows rules: a rectangle's right and bottom
// edges are exclusive, and an empty rectangle has no width or no height.

#include "platform/base/Types.h"

#include <algorithm>

// Deriving from SIZE lets a CSize go wherever a SIZE is taken.
class CSize : public SIZE
{
public:
    CSize() : SIZE{0, 0} {}
    CSize(int x, int y) : SIZE{x, y} {}
    CSize(SIZE s) : SIZE(s) {}
    friend bool operator==(const CSize& a, const CSize& b) { return a.cx == b.cx && a.cy == b.cy; }
    friend bool operator!=(const CSize& a, const CSize& b) { return !(a == b); }
    CSize operator+(CSize s) const { return CSize(cx + s.cx, cy + s.cy); }
    CSize operator-(CSize s) const { return CSize(cx - s.cx, cy - s.cy); }
};

class CPoint : public POINT
{
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int x_, int y_) : POINT{x_, y_} {}
    CPoint(POINT p) : POINT(p) {}
    // Explicit so that a SIZE is never silently taken as a point.
    explicit CPoint(SIZE s) : POINT{s.cx, s.cy} {}
    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    void Offset(POINT p) { Offset(p.x, p.y); }
    void SetPoint(int x_, int y_)
    {
        x = x_;
        y = y_;
    }
    friend bool operator==(const CPoint& a, const CPoint& b) { return a.x == b.x && a.y == b.y; }
    friend bool operator!=(const CPoint& a, const CPoint& b) { return !(a == b); }
    CPoint operator+(POINT p) const { return CPoint(x + p.x, y + p.y); }
    CPoint operator+(SIZE s) const { return CPoint(x + s.cx, y + s.cy); }
    CPoint operator-(SIZE s) const { return CPoint(x - s.cx, y - s.cy); }
    // The difference of two points is a size: (5,7) - (2,3) gives (3,4).
    CSize operator-(POINT p) const { return CSize(x - p.x, y - p.y); }
    CPoint operator-() const { return CPoint(-x, -y); }
    // The compound operators go through Offset, so += and -= move both coordinates whether given a
    // POINT or a SIZE.
    CPoint& operator+=(POINT p)
    {
        Offset(p.x, p.y);
        return *this;
    }
    CPoint& operator-=(POINT p)
    {
        Offset(-p.x, -p.y);
        return *this;
    }
    CPoint& operator+=(SIZE s)
    {
        Offset(s.cx, s.cy);
        return *this;
    }
    CPoint& operator-=(SIZE s)
    {
        Offset(-s.cx, -s.cy);
        return *this;
    }
};

class CRect : public RECT
{
public:
    CRect() : RECT{0, 0, 0, 0} {}
    CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    CRect(const RECT& r) : RECT(r) {}
    // The size is measured from the point: (2,3) with (4,5) gives {2,3,6,8}.
    CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
    CRect(POINT tl, POINT br) : RECT{tl.x, tl.y, br.x, br.y} {}

    // Negative when the edges are swapped; NormalizeRect makes it non-negative.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division truncates toward zero: {0,0,5,5} centres on (2,2), and {-5,-5,0,0} on
    // (-2,-2).
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    operator LPRECT() { return this; }
    operator LPCRECT() const { return this; }

    // Empty: no area (width or height 0 or less).
    BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
    // Null is stricter than empty: {3,3,3,3} is empty but not null.
    BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    void SetRect(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void CopyRect(LPCRECT r) { *static_cast<RECT*>(this) = *r; }
    BOOL EqualRect(LPCRECT r) const
    {
        return left == r->left && top == r->top && right == r->right && bottom == r->bottom;
    }
    // Right and bottom are outside the rectangle.
    BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    // Swaps each pair of edges that is out of order, so Width and Height become non-negative.
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    // Moves every edge out by the amounts, or in for negative ones: {10,10,20,20} inflated by
    // (2,3) becomes {8,7,22,23}.
    void InflateRect(int dx, int dy)
    {
        left -= dx;
        top -= dy;
        right += dx;
        bottom += dy;
    }
    void InflateRect(SIZE s) { InflateRect(s.cx, s.cy); }
    // Each side moves by its own amount; DeflateRect passes all four negated.
    void InflateRect(int l, int t, int r, int b)
    {
        left -= l;
        top -= t;
        right += r;
        bottom += b;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    void DeflateRect(SIZE s) { InflateRect(-s.cx, -s.cy); }
    void DeflateRect(int l, int t, int r, int b) { InflateRect(-l, -t, -r, -b); }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void OffsetRect(POINT p) { OffsetRect(p.x, p.y); }
    void OffsetRect(SIZE s) { OffsetRect(s.cx, s.cy); }
    // Keeps the size, because it offsets by the distance from the current top-left.
    void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
    void MoveToX(int x) { OffsetRect(x - left, 0); }
    void MoveToY(int y) { OffsetRect(0, y - top); }
    // Windows: the intersection of two rectangles, or an all-zero rectangle when it is empty.
    BOOL IntersectRect(LPCRECT a, LPCRECT b)
    {
        // The result is built in a local before *this is written, so a or b may be this itself, as
        // operator&= passes. {0,0,10,10} and {5,5,15,15} give {5,5,10,10}. Rectangles that only
        // touch, like {0,0,5,5} and {5,0,10,5}, give zero width, so the result is all zero and the
        // call returns FALSE.
        const CRect r(std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
                      std::min(a->bottom, b->bottom));
        if (r.IsRectEmpty())
        {
            SetRectEmpty();
            return FALSE;
        }
        *this = r;
        return TRUE;
    }
    // Windows: empty rectangles take no part in a union.
    BOOL UnionRect(LPCRECT a, LPCRECT b)
    {
        // Copied first, since operator|= passes this as a.
        const CRect ra(*a), rb(*b);
        if (ra.IsRectEmpty() && rb.IsRectEmpty())
        {
            SetRectEmpty();
            return FALSE;
        }
        // An empty side is ignored rather than stretching the union: {0,0,0,0} with {2,2,4,4}
        // gives {2,2,4,4}, not {0,0,4,4}.
        if (ra.IsRectEmpty())
            *this = rb;
        else if (rb.IsRectEmpty())
            *this = ra;
        else
            SetRect(std::min(ra.left, rb.left), std::min(ra.top, rb.top), std::max(ra.right, rb.right),
                    std::max(ra.bottom, rb.bottom));
        return TRUE;
    }
    friend bool operator==(const CRect& a, const CRect& b) { return a.EqualRect(&b); }
    friend bool operator!=(const CRect& a, const CRect& b) { return !a.EqualRect(&b); }
    CRect& operator+=(POINT p)
    {
        OffsetRect(p);
        return *this;
    }
    CRect& operator-=(POINT p)
    {
        OffsetRect(-p.x, -p.y);
        return *this;
    }
    CRect operator+(POINT p) const
    {
        CRect r(*this);
        r.OffsetRect(p);
        return r;
    }
    CRect operator-(POINT p) const
    {
        CRect r(*this);
        r.OffsetRect(-p.x, -p.y);
        return r;
    }
    // The BOOL result is dropped; test IsRectEmpty afterwards.
    CRect& operator&=(const RECT& r)
    {
        IntersectRect(this, &r);
        return *this;
    }
    CRect& operator|=(const RECT& r)
    {
        UnionRect(this, &r);
        return *this;
    }
};

// The Win32 free functions on RECT.
inline BOOL PtInRect(const RECT* r, POINT p)
{
    return CRect(*r).PtInRect(p);
}
inline BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b)
{
    // out is written even on FALSE, and then holds the all-zero rectangle.
    CRect r;
    const BOOL ok = r.IntersectRect(a, b);
    *out = r;
    return ok;
}
inline BOOL UnionRect(RECT* out, const RECT* a, const RECT* b)
{
    CRect r;
    const BOOL ok = r.UnionRect(a, b);
    *out = r;
    return ok;
}
inline BOOL IsRectEmpty(const RECT* r)
{
    return CRect(*r).IsRectEmpty();
}
inline BOOL SetRect(RECT* r, int l, int t, int rr, int b)
{
    *r = RECT{l, t, rr, b};
    return TRUE;
}
inline BOOL OffsetRect(RECT* r, int dx, int dy)
{
    r->left += dx;
    r->right += dx;
    r->top += dy;
    r->bottom += dy;
    // These free helpers always report TRUE.
    return TRUE;
}
inline BOOL InflateRect(RECT* r, int dx, int dy)
{
    r->left -= dx;
    r->right += dx;
    r->top -= dy;
    r->bottom += dy;
    return TRUE;
}
