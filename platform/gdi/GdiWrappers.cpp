// The framework's wrappers: CGdiObject and its kinds, and CDC.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiInternal.h"

#include <cstdlib>

using namespace gf::gdi;

// A null handle is refused before anything changes, so a failed creation keeps the object held
// before; otherwise the old handle is deleted first.
BOOL CGdiObject::Attach(HGDIOBJ obj)
{
    if (!obj)
        return FALSE;
    DeleteObject();
    m_hObject = obj;
    return TRUE;
}

// Gives up ownership without deleting; the caller now owns the returned handle.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    HGDIOBJ h = m_hObject;
    // The field is cleared first, so the wrapper ends empty whichever way this returns.
    m_hObject = nullptr;
    // A temporary wrapper never owns its handle.
    if (auto o = Lookup(h); o && o->tempWrapper.load(std::memory_order_acquire) == this)
        return FALSE;
    // The pin from Lookup lives only within the if statement, so it has ended before the handle is
    // deleted here.
    return ::DeleteObject(h);
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
    // The lookup pins the object for this call only. The wrapper returned is stored in the object,
    // and the caller can use it only while the handle lives.
    auto o = Lookup(h);
    // Device contexts get their wrappers from CDC::FromHandle, so here they yield null.
    if (!o || o->kind == Kind::DC)
        return nullptr;
    CGdiObject* have = o->tempWrapper.load(std::memory_order_acquire);
    if (!have)
    {
        CGdiObject* w = nullptr;
        switch (o->kind)
        {
        case Kind::Pen:
            w = new CPen;
            break;
        case Kind::Brush:
            w = new CBrush;
            break;
        case Kind::Font:
            w = new CFont;
            break;
        case Kind::Bitmap:
            w = new CBitmap;
            break;
        case Kind::Region:
            w = new CRgn;
            break;
        default:
            return nullptr;
        }
        w->m_hObject = h;
        // Threads asking at once for a shared (stock) object agree on one wrapper.
        if (o->tempWrapper.compare_exchange_strong(have, w, std::memory_order_acq_rel))
            have = w;
        else
        {
            // The losing wrapper is emptied first so that its destructor's DeleteObject finds no
            // handle and leaves the object alone.
            w->m_hObject = nullptr;
            delete w;
        }
    }
    return have;
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height)
{
    return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

BOOL CFont::CreatePointFont(int pointSize, LPCTSTR face, CDC* dc)
{
    LOGFONT lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // lfHeight holds tenths of a point here; CreatePointFontIndirect turns it into pixels.
    lf.lfHeight = pointSize;
    // The copy stops one short of LF_FACESIZE, so the value-initialised record keeps a terminating
    // zero and longer names are cut to 31 characters.
    if (face)
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
            lf.lfFaceName[i] = face[i];
    return CreatePointFontIndirect(&lf, dc);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* font, CDC* dc)
{
    if (!font)
        return FALSE;
    LOGFONT lf = *font;
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // Tenths of a point to pixels, rounded; negative = character height.
    lf.lfHeight = -std::abs((lf.lfHeight * dpi + 360) / 720);
    // For example, 120 tenths (12 pt) at 96 dpi gives (11520 + 360) / 720 = 16 after integer
    // division, so lfHeight becomes -16; std::abs makes the input's sign irrelevant.
    return CreateFontIndirect(&lf);
}

// Reaches CDC's m_hDC and m_bTemporary from outside the class.
struct CDCAccess
{
    static void Detach(CDC* w) { w->m_hDC = nullptr; }
    static void MarkTemporary(CDC* w) { w->m_bTemporary = true; }
};

namespace gf::gdi
{
// Lets handle-table code in gf::gdi empty a wrapper without deleting its device context.
void CDCAccess_Detach(CDC* w)
{
    CDCAccess::Detach(w);
}
} // namespace gf::gdi

CDC::~CDC()
{
    if (m_hDC && !m_bTemporary)
    {
        auto dc = AsDC(m_hDC);
        // The wrapper stored in the DC as its temporary one does not own the handle, and a handle
        // that no longer looks up as a DC is not deleted either.
        const bool own = dc && dc->wrapper.load(std::memory_order_acquire) != this;
        // The pin is dropped before DeleteDC so this call no longer holds the device context when
        // its deletion is asked for.
        dc = {};
        if (own)
            ::DeleteDC(m_hDC);
    }
}

CDC* CDC::FromHandle(HDC h)
{
    auto dc = AsDC(h);
    if (!dc)
        return nullptr;
    CDC* have = dc->wrapper.load(std::memory_order_acquire);
    if (!have)
    {
        // At most one wrapper per DC is stored, and competing threads settle on it through
        // compare_exchange; it is marked temporary so neither its destructor nor DeleteDC deletes
        // the handle.
        CDC* w = new CDC;
        w->m_hDC = h;
        w->m_hAttribDC = h;
        CDCAccess::MarkTemporary(w);
        if (dc->wrapper.compare_exchange_strong(have, w, std::memory_order_acq_rel))
            have = w;
        else
            delete w;
    }
    return have;
}

BOOL CDC::Attach(HDC dc)
{
    if (!dc)
        return FALSE;
    // Releases any DC held before (deleting it unless temporary); the new one is owned, hence
    // m_bTemporary is cleared.
    DeleteDC();
    m_hDC = dc;
    m_hAttribDC = dc;
    m_bTemporary = false;
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    m_hDC = nullptr;
    m_hAttribDC = nullptr;
    return h;
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    // Detach empties both handles first, so a temporary wrapper also ends empty but returns FALSE
    // without deleting.
    HDC h = Detach();
    if (m_bTemporary)
        return FALSE;
    return ::DeleteDC(h);
}

// Returns the wrapper of the object that was selected before, taken through FromHandle, so that
// object owns it and the caller must not delete it; a null argument passes a null handle.
CPen* CDC::SelectObject(CPen* pen)
{
    return static_cast<CPen*>(CGdiObject::FromHandle(::SelectObject(m_hDC, pen ? pen->m_hObject : nullptr)));
}
CBrush* CDC::SelectObject(CBrush* brush)
{
    return static_cast<CBrush*>(
        CGdiObject::FromHandle(::SelectObject(m_hDC, brush ? brush->m_hObject : nullptr)));
}
CFont* CDC::SelectObject(CFont* font)
{
    return static_cast<CFont*>(
        CGdiObject::FromHandle(::SelectObject(m_hDC, font ? font->m_hObject : nullptr)));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    return static_cast<CBitmap*>(
        CGdiObject::FromHandle(::SelectObject(m_hDC, bitmap ? bitmap->m_hObject : nullptr)));
}
CGdiObject* CDC::SelectObject(CGdiObject* obj)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, obj ? obj->m_hObject : nullptr));
}
CGdiObject* CDC::SelectStockObject(int index)
{
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPen* CDC::GetCurrentPen() const
{
    return static_cast<CPen*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_PEN)));
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    // old starts at (0, 0) and is returned as is if the flat call does not write it.
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old{0, 0};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::GetViewportOrg() const
{
    POINT p{0, 0};
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
}
CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    POINT old{0, 0};
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
}
CPoint CDC::MoveTo(int x, int y)
{
    POINT old{0, 0};
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::GetCurrentPosition() const
{
    POINT p{0, 0};
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
}

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    if (!rect)
        return;
    // The framework fills through the background colour and leaves it set.
    ::SetBkColor(m_hDC, color);
    CRect r(*rect);
    // Normalising makes a negative width or height fill the same area as its positive counterpart.
    r.NormalizeRect();
    // A brush is made for each call and deleted right after the fill.
    HBRUSH b = ::CreateSolidBrush(color);
    ::FillRect(m_hDC, &r, b);
    ::DeleteObject(b);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    const RECT r{x, y, x + cx, y + cy};
    FillSolidRect(&r, color);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
    // rect must not be null; it is turned into an origin and a size.
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
               bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // Top and left use topLeft and stop one pixel short, while right and bottom use bottomRight at
    // full length. With cx = 10 and cy = 5 this paints the top at x..x+8, the left at rows y..y+3,
    // the right column x+9 at rows y..y+4 and the bottom row y+4 at x..x+9. The background colour
    // is left as bottomRight.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCTSTR text, int length) const
{
    SIZE s{0, 0};
    ::GetTextExtentPoint32(m_hDC, text, length, &s);
    return s;
}
