#pragma once
// Internal objects behind the drawing handles. Not part of the public headers.

#include "platform/gdi/Win32Gdi.h"

#include <cairo.h>

#include <atomic>
#include <memory>
#include <vector>

class CGdiObject;
class CDC;

namespace gf::gdi
{

enum class Kind
{
    Pen,
    Brush,
    Font,
    Bitmap,
    Region,
    DC
};

struct FontData;

struct Object
{
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object();
    Kind kind;
    bool stock = false;
    // Selections into device contexts (current and saved states); a deleted object
    // that is still selected lives on until its last selection ends.
    std::atomic<int> refs{0};
    bool deletePending = false;
    // Framework wrapper handed out by FromHandle, owned here.
    CGdiObject* tempWrapper = nullptr;
};

struct Pen : Object
{
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID; // with end cap and join bits
    int width = 1;
    COLORREF color = 0;
    int Style() const { return style & PS_STYLE_MASK; }
};

struct Brush : Object
{
    Brush() : Object(Kind::Brush) {}
    int style = BS_SOLID;
    COLORREF color = 0;
};

struct Font : Object
{
    Font() : Object(Kind::Font) {}
    ~Font() override;
    LOGFONT lf{};
    std::shared_ptr<FontData> data; // realised on first use
};

struct Bitmap : Object
{
    Bitmap() : Object(Kind::Bitmap) {}
    ~Bitmap() override;
    cairo_surface_t* surface = nullptr; // ARGB32, top-down
    int width = 0;
    int height = 0;
    int bitsPixel = 32;
    void* externalBits = nullptr; // DIB section memory we own
};

struct Region : Object
{
    Region() : Object(Kind::Region), rgn(cairo_region_create()) {}
    ~Region() override { cairo_region_destroy(rgn); }
    cairo_region_t* rgn;
};

struct PathFigure
{
    std::vector<double> xy; // device coordinates, x0, y0, x1, y1, ...
    bool closed = false;
};

struct DCState
{
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    Bitmap* bitmap = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int polyFillMode = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    UINT textAlign = 0;
    int charExtra = 0;
    POINT curPos{0, 0};
    POINT windowOrg{0, 0};
    POINT viewportOrg{0, 0};
    cairo_region_t* clip = nullptr; // device coordinates, null = none

    DCState() = default;
    DCState(const DCState& o);
    DCState& operator=(const DCState& o);
    ~DCState();
    void Swap(DCState& o) noexcept;
};

struct DC : Object
{
    enum class Type
    {
        Memory,
        Screen,
        Surface
    };
    DC() : Object(Kind::DC) {}
    ~DC() override;
    Type type = Type::Memory;
    cairo_surface_t* surface = nullptr; // Surface DCs: the target
    POINT surfaceOrigin{0, 0};          // Surface DCs: device (0, 0) on the surface
    cairo_region_t* baseClip = nullptr; // Surface DCs: visible area in device coordinates
    DCState st;
    std::vector<DCState> saved;
    bool inPath = false;
    bool pathDone = false;
    std::vector<PathFigure> path;
    CDC* tempWrapper = nullptr;
};

// Handle registry.
void CDCAccess_Detach(CDC* wrapper);
void Register(Object* obj);
Object* Lookup(const void* handle);
template <typename T> T* As(const void* handle, Kind k)
{
    Object* o = Lookup(handle);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
inline DC* AsDC(HDC h)
{
    return As<DC>(h, Kind::DC);
}
inline Bitmap* AsBitmap(HBITMAP h)
{
    return As<Bitmap>(h, Kind::Bitmap);
}
inline Region* AsRegion(HRGN h)
{
    return As<Region>(h, Kind::Region);
}
inline Pen* AsPen(HPEN h)
{
    return As<Pen>(h, Kind::Pen);
}
inline Brush* AsBrush(HBRUSH h)
{
    return As<Brush>(h, Kind::Brush);
}
inline Font* AsFont(HFONT h)
{
    return As<Font>(h, Kind::Font);
}
void AddRef(Object* o);
void Release(Object* o);
Object* Stock(int index);
Bitmap* DefaultBitmap();

// The pixels a device context draws on, in device coordinates.
struct Target
{
    uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
    int ox = 0; // device (0, 0) on the surface
    int oy = 0;
    cairo_surface_t* surface = nullptr;
    bool Valid() const { return data != nullptr; }
};
Target GetTarget(DC* dc);
// After pixels were written directly.
void MarkDirty(const Target& t);

// Visible rectangles in device coordinates: surface bounds, the base clip and the
// clip region intersected; sorted in bands.
std::vector<RECT> ClipRects(DC* dc, const Target& t);

// What one drawing call works with: the device context, its pixels and its visible
// rectangles. Begin fails only for a handle that is not a device context.
struct DrawContext
{
    DC* dc = nullptr;
    Target t;
    std::vector<RECT> clip;
    bool Begin(HDC hdc)
    {
        dc = AsDC(hdc);
        if (!dc)
            return false;
        t = GetTarget(dc);
        if (t.Valid())
            clip = ClipRects(dc, t);
        return true;
    }
    bool CanDraw() const { return t.Valid() && !clip.empty(); }
};

// Logical to device offset.
inline int OffX(const DC* dc)
{
    return dc->st.viewportOrg.x - dc->st.windowOrg.x;
}
inline int OffY(const DC* dc)
{
    return dc->st.viewportOrg.y - dc->st.windowOrg.y;
}

// Raster primitives over spans.
class Painter
{
public:
    Painter(const Target& t, const std::vector<RECT>& clip, int rop2);
    // Paints device pixels [x0, x1) of row y in colour.
    void Span(int y, int x0, int x1, COLORREF color);
    void Pixel(int x, int y, COLORREF color) { Span(y, x, x + 1, color); }
    bool Empty() const { return m_clip.empty(); }
    RECT Bounds() const { return m_bounds; }

private:
    void Fill(uint32_t* p, int n, uint32_t c);
    const Target& m_t;
    const std::vector<RECT>& m_clip;
    int m_rop;
    RECT m_bounds{0, 0, 0, 0};
};

inline uint32_t ToPixel(COLORREF c)
{
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}
inline COLORREF FromPixel(uint32_t p)
{
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// Span lists of filled shapes: for each row a sorted set of [x0, x1) runs.
struct Spans
{
    int top = 0;
    std::vector<std::vector<std::pair<int, int>>> rows;
    void Add(int y, int x0, int x1);
    bool Contains(int x, int y) const;
};
// Polygon fill at pixel centres, device coordinates.
Spans FillPolygons(const std::vector<PathFigure>& figures, int fillMode, const RECT* limit);
// Rows outside `limit` (when given) are left out.
Spans EllipseSpans(double cx, double cy, double rx, double ry, const RECT* limit = nullptr);
Spans RoundRectSpans(int l, int t, int r, int b, double rx, double ry, const RECT* limit = nullptr);
cairo_region_t* RegionFromSpans(const Spans& s);

} // namespace gf::gdi
