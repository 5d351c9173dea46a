#pragma once
// Internal objects behind the drawing handles. Not part of the public headers.

#include "platform/gdi/SurfaceDC.h"

#include <optional>
#include "platform/gdi/Win32Gdi.h"

#include <cairo.h>

#include <atomic>
#include <functional>
#include <memory>
#include <utility>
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
struct Recording;
struct PrinterState;

// Every object lives in the handle table under a handle that is a counter, never
// reused, so a stale handle names nothing rather than a newer object. Lookups pin
// the object for the length of a call; selections into device contexts (current and
// saved states) hold it as well. A deleted object that is still pinned or selected
// lives on until the last of these ends, and is refused by new lookups only then.
// Stock objects are shared by every thread and never counted nor deleted.
struct Object
{
    explicit Object(Kind k) : kind(k) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();
    const Kind kind;
    bool stock = false;
    uintptr_t handle = 0; // set once by Register
    // Pins and selections in the low bits; kPending once deletion was asked for. A
    // pending object whose count reached zero is dying: it can no longer be pinned.
    static constexpr uint32_t kPending = 0x80000000u;
    std::atomic<uint32_t> state{0};
    // Framework wrapper handed out by FromHandle, owned here.
    std::atomic<CGdiObject*> tempWrapper{nullptr};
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
    void* ownPixels = nullptr;    // a device bitmap's pixels, which we own
    Recording* recording = nullptr; // calls kept for banded painting (Bands.cpp)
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
    std::atomic<CDC*> wrapper{nullptr}; // handed out by CDC::FromHandle, owned here
    std::shared_ptr<PrinterState> printer; // printer DCs only (PrinterDC.cpp)
};

// What a printer DC answers differently from other DCs for GetDeviceCaps (resolution,
// page and printable area); nothing for the colour and raster answers every DC shares.
std::optional<int> PrinterCaps(const DC* dc, int index);

// Handle table.
void CDCAccess_Detach(CDC* wrapper);
// Enters a new object and returns its handle.
void* Register(Object* obj);
// Marks a stock object and gives it the fixed handle of its index (StockAt).
void RegisterStock(Object* obj, int index);
template <typename H> H HandleOf(const Object* o)
{
    return o ? reinterpret_cast<H>(o->handle) : nullptr;
}
// Counts a selection (or another holder) of an object the caller already holds.
void AddRef(Object* o);
// Ends a pin or selection; the last one of a deleted object destroys it.
void Release(Object* o);
// Deletes the object behind a handle (device contexts when `dc`, other objects
// otherwise): at once when nothing holds it, else when the last holder lets go.
// False for a handle of no live object of that sort.
bool DeleteHandle(const void* handle, bool dc);
// Objects in the handle table (stock objects are not in it).
size_t ObjectCount();

// A pinned object: alive for as long as the Ref is. Empty when the handle names no
// live object (of the kind asked for).
template <typename T> class Ref
{
public:
    Ref() = default;
    // Takes over a pin.
    explicit Ref(T* pinned) noexcept : m_o(pinned) {}
    Ref(Ref&& r) noexcept : m_o(r.m_o) { r.m_o = nullptr; }
    Ref& operator=(Ref&& r) noexcept
    {
        std::swap(m_o, r.m_o);
        return *this;
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { Release(m_o); }
    T* get() const { return m_o; }
    T* operator->() const { return m_o; }
    T& operator*() const { return *m_o; }
    explicit operator bool() const { return m_o != nullptr; }
    // Usable as a plain pointer while it lives; a temporary would drop its pin at once.
    operator T*() const& { return m_o; }
    operator T*() && = delete;
    T* release() noexcept
    {
        T* o = m_o;
        m_o = nullptr;
        return o;
    }

private:
    T* m_o = nullptr;
};

Ref<Object> Lookup(const void* handle);
template <typename T> Ref<T> As(const void* handle, Kind k)
{
    Ref<Object> o = Lookup(handle);
    if (!o || o->kind != k)
        return {};
    return Ref<T>(static_cast<T*>(o.release()));
}
inline Ref<DC> AsDC(HDC h)
{
    return As<DC>(h, Kind::DC);
}
inline Ref<Bitmap> AsBitmap(HBITMAP h)
{
    return As<Bitmap>(h, Kind::Bitmap);
}
inline Ref<Region> AsRegion(HRGN h)
{
    return As<Region>(h, Kind::Region);
}
inline Ref<Pen> AsPen(HPEN h)
{
    return As<Pen>(h, Kind::Pen);
}
inline Ref<Brush> AsBrush(HBRUSH h)
{
    return As<Brush>(h, Kind::Brush);
}
inline Ref<Font> AsFont(HFONT h)
{
    return As<Font>(h, Kind::Font);
}
Object* Stock(int index);
Bitmap* DefaultBitmap();
// Stock objects by index: those of GetStockObject, then the default bitmap of memory
// device contexts; null for an index that names none.
constexpr int kStockIndexCount = 21;
Object* StockAt(int index);

// A new opaque black bitmap of w x h pixels, not yet registered; null for a size out of
// range.
Bitmap* NewBitmap(int w, int h);

// A new registered device context with the default objects selected.
DC* NewDC(DC::Type type);
// Device-coordinate bounds of what a DC can draw on.
cairo_rectangle_int_t DeviceBounds(DC* dc);
// NULLREGION, SIMPLEREGION or COMPLEXREGION.
int RegionType(const cairo_region_t* r);

// The screen's pixel size and the window layer's hooks (SurfaceDC.h).
extern std::atomic<int> g_screenW;
extern std::atomic<int> g_screenH;
extern std::atomic<WindowDCHook> g_getHook;
extern std::atomic<WindowDCReleaseHook> g_releaseHook;

// Banded drawing (BandedDrawing.h). Bitmaps with kept calls exist while this is
// non-zero.
extern std::atomic<int> g_recordings;
// Keeps a drawing call on a memory DC whose bitmap is recorded, with a copy of the
// DC's state: `paint` replays it on a device context in that state. `bounds` holds
// the logical rectangle the call draws in (null: anywhere); the pen's reach is added.
// False when the call is not to be kept (the caller draws at once).
bool KeepCall(DC* dc, const RECT* bounds, std::function<void(HDC)> paint);
// KeepCall for a handle, looked up (and `paint` wrapped) only while some bitmap is
// recorded.
template <typename Paint> bool KeepCall(HDC hdc, const RECT* bounds, Paint&& paint)
{
    if (g_recordings.load(std::memory_order_relaxed) == 0)
        return false;
    Ref<DC> dc = AsDC(hdc);
    return dc && KeepCall(dc.get(), bounds, std::function<void(HDC)>(std::forward<Paint>(paint)));
}
// Paints the calls kept for the bitmap before its pixels are used otherwise.
void SettleSlow(Bitmap* b);
inline void Settle(Bitmap* b)
{
    if (b && b->recording)
        SettleSlow(b);
}
// Ends a bitmap's recording when the bitmap goes.
void DropRecording(Bitmap* b);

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
    Ref<DC> dc;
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
