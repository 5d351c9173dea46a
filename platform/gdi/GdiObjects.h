/*
 * Typed wrappers that each hold one drawing handle and pass their calls to the flat drawing
 * functions. CGdiObject carries the handle and the delete rules, and each kind adds its creation
 * calls and a typed handle conversion. Creation goes through Attach, which keeps a new handle only
 * when it is not null and deletes the one held before. FromHandle returns a wrapper kept by the
 * object itself rather than by the caller, so the caller must not delete it, and it is only usable
 * while the handle lives.
 */
#pragma once
// Framework wrappers over drawing objects: each owns its handle and deletes it on
// destruction (DeleteObject), unless it was detached.

#include "platform/gdi/Win32Gdi.h"

class CDC;

class CGdiObject
{
public:
    CGdiObject() = default;
    // Copying is deleted because both copies would delete the same handle when destroyed.
    CGdiObject(const CGdiObject&) = delete;
    CGdiObject& operator=(const CGdiObject&) = delete;
    // DeleteObject skips a handle whose temporary wrapper this is, so a wrapper from FromHandle
    // can be destroyed without deleting its object.
    virtual ~CGdiObject() { DeleteObject(); }

    // Read directly by CDC::SelectObject and set directly by FromHandle; null when nothing is
    // held.
    HGDIOBJ m_hObject = nullptr;

    HGDIOBJ GetSafeHandle() const { return m_hObject; }
    operator HGDIOBJ() const { return m_hObject; }
    BOOL Attach(HGDIOBJ obj);
    HGDIOBJ Detach();
    BOOL DeleteObject();
    int GetObject(int bytes, void* out) const { return ::GetObject(m_hObject, bytes, out); }
    UINT GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }
    // A wrapper for a handle this object does not own; valid while the handle lives.
    static CGdiObject* FromHandle(HGDIOBJ obj);
};

class CPen : public CGdiObject
{
public:
    CPen() = default;
    // A failed creation gives Attach a null handle, so the wrapper stays empty and the constructor
    // gives no sign of it; check GetSafeHandle.
    CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
    operator HPEN() const { return static_cast<HPEN>(m_hObject); }
    BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
    BOOL CreatePenIndirect(const LOGPEN* pen) { return Attach(::CreatePenIndirect(pen)); }
    int GetLogPen(LOGPEN* out) const { return ::GetObject(m_hObject, sizeof(LOGPEN), out); }
    // CGdiObject::FromHandle picks the wrapper's class from the object's kind, so the cast matches
    // for a pen handle; the result is null for a handle of no live object.
    static CPen* FromHandle(HPEN pen) { return static_cast<CPen*>(CGdiObject::FromHandle(pen)); }
};

class CBrush : public CGdiObject
{
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
    operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
    BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
    BOOL CreateBrushIndirect(const LOGBRUSH* brush) { return Attach(::CreateBrushIndirect(brush)); }
    int GetLogBrush(LOGBRUSH* out) const { return ::GetObject(m_hObject, sizeof(LOGBRUSH), out); }
    static CBrush* FromHandle(HBRUSH brush) { return static_cast<CBrush*>(CGdiObject::FromHandle(brush)); }
};

// There is no creating constructor, so a CFont stays empty until a Create call succeeds.
class CFont : public CGdiObject
{
public:
    operator HFONT() const { return static_cast<HFONT>(m_hObject); }
    BOOL CreateFontIndirect(const LOGFONT* font) { return Attach(::CreateFontIndirect(font)); }
    BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                    BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision,
                    BYTE quality, BYTE pitchAndFamily, LPCTSTR face)
    {
        return Attach(::CreateFont(height, width, escapement, orientation, weight, italic, underline,
                                   strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily,
                                   face));
    }
    // Height in tenths of a point, converted with the device's vertical resolution
    // (96 dots per inch when no device context is given).
    BOOL CreatePointFont(int pointSize, LPCTSTR face, CDC* dc = nullptr);
    // Reads lfHeight as tenths of a point and replaces it with a negative pixel height before
    // creating the font; the rest of the record is copied unchanged.
    BOOL CreatePointFontIndirect(const LOGFONT* font, CDC* dc = nullptr);
    int GetLogFont(LOGFONT* out) const { return ::GetObject(m_hObject, sizeof(LOGFONT), out); }
    static CFont* FromHandle(HFONT font) { return static_cast<CFont*>(CGdiObject::FromHandle(font)); }
};

class CBitmap : public CGdiObject
{
public:
    operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
    // A null CDC passes a null device context to the flat call.
    BOOL CreateCompatibleBitmap(CDC* dc, int width, int height);
    BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
    {
        return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
    }
    int GetBitmap(BITMAP* out) const { return ::GetObject(m_hObject, sizeof(BITMAP), out); }
    DWORD GetBitmapBits(DWORD bytes, void* bits) const
    {
        return static_cast<DWORD>(
            ::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(bytes), bits));
    }
    DWORD SetBitmapBits(DWORD bytes, const void* bits)
    {
        return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), bytes, bits));
    }
    static CBitmap* FromHandle(HBITMAP bitmap)
    {
        return static_cast<CBitmap*>(CGdiObject::FromHandle(bitmap));
    }
};

class CRgn : public CGdiObject
{
public:
    operator HRGN() const { return static_cast<HRGN>(m_hObject); }
    BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
    BOOL CreateRectRgnIndirect(LPCRECT rect) { return Attach(::CreateRectRgnIndirect(rect)); }
    BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
    BOOL CreateEllipticRgnIndirect(LPCRECT rect) { return Attach(::CreateEllipticRgnIndirect(rect)); }
    BOOL CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
    {
        return Attach(::CreateRoundRectRgn(l, t, r, b, w, h));
    }
    BOOL CreatePolygonRgn(const POINT* pts, int count, int mode)
    {
        return Attach(::CreatePolygonRgn(pts, count, mode));
    }
    // Combines into this region, which must already hold a handle. A null a or b is passed as a
    // null handle; with RGN_COPY the second operand is not used.
    int CombineRgn(const CRgn* a, const CRgn* b, int mode)
    {
        return ::CombineRgn(*this, a ? static_cast<HRGN>(a->m_hObject) : nullptr,
                            b ? static_cast<HRGN>(b->m_hObject) : nullptr, mode);
    }
    int CopyRgn(const CRgn* src) { return CombineRgn(src, nullptr, RGN_COPY); }
    void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(*this, l, t, r, b); }
    // rect must not be null; it is read field by field.
    void SetRectRgn(LPCRECT rect) { ::SetRectRgn(*this, rect->left, rect->top, rect->right, rect->bottom); }
    int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
    int OffsetRgn(POINT p) { return ::OffsetRgn(*this, p.x, p.y); }
    int GetRgnBox(LPRECT rect) const { return ::GetRgnBox(*this, rect); }
    BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
    BOOL PtInRegion(POINT p) const { return ::PtInRegion(*this, p.x, p.y); }
    BOOL RectInRegion(LPCRECT rect) const { return ::RectInRegion(*this, rect); }
    // other must not be null, since its handle is taken through its conversion operator.
    BOOL EqualRgn(const CRgn* other) const { return ::EqualRgn(*this, *other); }
    static CRgn* FromHandle(HRGN rgn) { return static_cast<CRgn*>(CGdiObject::FromHandle(rgn)); }
};
