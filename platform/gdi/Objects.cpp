// Handle registry, object lifetimes, device-context state, coordinates, clipping
// and regions.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiInternal.h"
#include "platform/gdi/SurfaceDC.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace gf::gdi
{
namespace
{
// Handles are multiples of 4, never 0 and never reused.
struct HandleTable
{
    std::shared_mutex mutex;
    // Maps each handle value to its object, stock objects included; a deleted object that still
    // has holders keeps its entry.
    std::unordered_map<uintptr_t, Object*> objects;
    // Last handle given out; Register adds 4 before using it, so the first handle is 4.
    uintptr_t last = 0;
};

HandleTable& Table()
{
    // Never destroyed: stock objects outlive every static of the program.
    static HandleTable* t = new HandleTable;
    return *t;
}

// Takes a dying object out of the table and frees it.
void Destroy(Object* o)
{
    {
        HandleTable& t = Table();
        std::unique_lock lock(t.mutex);
        t.objects.erase(o->handle);
    }
    // Freed after the unlock, so the exclusive section covers only the erase.
    delete o;
}
} // namespace

// Frees the wrapper made by CGdiObject::FromHandle, clearing its m_hObject first so the wrapper no
// longer names the dying handle.
Object::~Object()
{
    if (CGdiObject* w = tempWrapper.load(std::memory_order_acquire))
    {
        w->m_hObject = nullptr;
        delete w;
    }
}

void* Register(Object* obj)
{
    HandleTable& t = Table();
    std::unique_lock lock(t.mutex);
    // Incremented under the exclusive lock, so each object gets a distinct handle.
    t.last += 4;
    obj->handle = t.last;
    t.objects.emplace(t.last, obj);
    return reinterpret_cast<void*>(obj->handle);
}

size_t ObjectCount()
{
    HandleTable& t = Table();
    std::shared_lock lock(t.mutex);
    return t.objects.size();
}

// Pins and returns the object behind a handle. Returns an empty Ref for null, for unknown handles,
// and for deleted objects with no holders. Stock objects come back unpinned, since AddRef and
// Release skip them.
Ref<Object> Lookup(const void* handle)
{
    if (!handle)
        return {};
    HandleTable& t = Table();
    std::shared_lock lock(t.mutex);
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.objects.end())
        return {};
    Object* o = it->second;
    if (o->stock)
        return Ref<Object>(o);
    // state packs the holder count with the kPending flag. The exchange adds one holder only if
    // the value read is still current, and retries with the fresh value when another thread
    // changed it in between.
    uint32_t s = o->state.load(std::memory_order_relaxed);
    do
    {
        // Exactly kPending means deleted with no holders left, so the last Release is already
        // freeing it. A pending object that still has holders can still be pinned.
        if (s == Object::kPending)
            return {}; // dying
    } while (!o->state.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed));
    return Ref<Object>(o);
}

// Stock objects carry no count, so selecting them neither keeps them alive nor frees them.
void AddRef(Object* o)
{
    if (o && !o->stock)
        o->state.fetch_add(1, std::memory_order_relaxed);
}

// fetch_sub returns the value before the drop. Only kPending|1 means this call took a deleted
// object's last hold (kPending with 1 holder becomes kPending with 0), and then Destroy removes
// and frees it.
void Release(Object* o)
{
    if (!o || o->stock)
        return;
    // Exactly one release sees a pending object's count reach zero.
    if (o->state.fetch_sub(1, std::memory_order_acq_rel) == (Object::kPending | 1))
        Destroy(o);
}

// The dc flag must match the object's kind, so the DC path cannot delete a pen and the object path
// cannot delete a DC. Returns true for stock objects without touching them, true for a held object
// that is only marked, and false for unknown handles.
bool DeleteHandle(const void* handle, bool dc)
{
    Object* doomed = nullptr;
    {
        HandleTable& t = Table();
        std::unique_lock lock(t.mutex);
        auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.objects.end() || (it->second->kind == Kind::DC) != dc)
            return false;
        Object* o = it->second;
        if (o->stock)
            return true;
        // Still pinned or selected somewhere: goes when the last holder lets go.
        if (o->state.fetch_or(Object::kPending, std::memory_order_acq_rel) == 0)
        {
            // The prior state was 0, so nobody holds it and nobody can pin it once erased. A
            // repeated DeleteHandle on a still-held object finds it listed and returns true again.
            t.objects.erase(it);
            doomed = o;
        }
    }
    // Null when the object was only marked; the last Release frees it instead.
    delete doomed;
    return true;
}

// The surface is destroyed before externalBits is freed, because a DIB section's surface draws on
// that memory.
Bitmap::~Bitmap()
{
    if (surface)
        cairo_surface_destroy(surface);
    free(externalBits);
}

namespace
{
Bitmap* NewBitmap(int w, int h)
{
    // Rejects non-positive sizes, sides above 32767 * 4 and more than 1 << 28 pixels before cairo
    // allocates. The product is taken in 64 bits so large sides cannot overflow the test.
    if (w <= 0 || h <= 0 || w > 32767 * 4 || h > 32767 * 4 || int64_t(w) * h > (int64_t(1) << 28))
        return nullptr;
    // cairo reports failure through an error surface rather than null, so the status is checked
    // and that surface released.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        return nullptr;
    }
    auto* b = new Bitmap;
    b->surface = s;
    b->width = w;
    b->height = h;
    return b;
}

// New device bitmaps are opaque black, as a display bitmap reads back.
void FillOpaqueBlack(Bitmap* b)
{
    // Flushed before raw writes and marked dirty after, as cairo requires for direct access to
    // image data.
    cairo_surface_flush(b->surface);
    uint8_t* d = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    for (int y = 0; y < b->height; ++y)
    {
        // Rows start at y * stride, which may exceed width * 4; only the first width pixels of
        // each row are filled.
        uint32_t* p = reinterpret_cast<uint32_t*>(d + size_t(y) * stride);
        std::fill(p, p + b->width, 0xFF000000u);
    }
    cairo_surface_mark_dirty(b->surface);
}

// Builds the stock object for one GetStockObject index, marks it stock and registers it so Lookup
// finds it. An index with no case gives nullptr, leaving that slot empty.
Object* MakeStock(int index)
{
    Object* o = nullptr;
    auto brush = [](COLORREF c, int style = BS_SOLID)
    {
        auto* b = new Brush;
        b->color = c;
        b->style = style;
        return b;
    };
    auto pen = [](COLORREF c, int style = PS_SOLID)
    {
        auto* p = new Pen;
        p->color = c;
        p->style = style;
        return p;
    };
    auto font = [](const char16_t* face, int height, int weight)
    {
        auto* f = new Font;
        f->lf.lfHeight = height;
        f->lf.lfWeight = weight;
        f->lf.lfCharSet = DEFAULT_CHARSET;
        // Copies at most LF_FACESIZE - 1 characters, stopping at the face's terminator.
        for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i)
            f->lf.lfFaceName[i] = face[i];
        return f;
    };
    switch (index)
    {
    case WHITE_BRUSH:
        o = brush(RGB(255, 255, 255));
        break;
    case LTGRAY_BRUSH:
        o = brush(RGB(192, 192, 192));
        break;
    case GRAY_BRUSH:
        o = brush(RGB(128, 128, 128));
        break;
    case DKGRAY_BRUSH:
        o = brush(RGB(64, 64, 64));
        break;
    case BLACK_BRUSH:
        o = brush(RGB(0, 0, 0));
        break;
    case NULL_BRUSH:
        o = brush(0, BS_NULL);
        break;
    case WHITE_PEN:
        o = pen(RGB(255, 255, 255));
        break;
    case BLACK_PEN:
        o = pen(RGB(0, 0, 0));
        break;
    case NULL_PEN:
        o = pen(0, PS_NULL);
        break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
        o = font(u"Courier New", 16, FW_NORMAL);
        break;
    case ANSI_VAR_FONT:
        o = font(u"MS Sans Serif", 13, FW_NORMAL);
        break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
        o = font(u"System", 16, FW_BOLD);
        break;
    case DEFAULT_GUI_FONT:
        o = font(u"MS Shell Dlg", -11, FW_NORMAL);
        break;
    case DC_BRUSH:
        o = brush(RGB(255, 255, 255));
        break;
    case DC_PEN:
        o = pen(RGB(0, 0, 0));
        break;
    default:
        return nullptr;
    }
    // Set before Register, so the object never appears in the table as a counted object.
    o->stock = true;
    Register(o);
    return o;
}
// Slots in the stock table; Stock answers nullptr for indices outside 0..19.
constexpr int kStockCount = 20;
} // namespace

// The lambda runs under C++ thread-safe static initialization, so concurrent first callers build
// the table only once.
Object* Stock(int index)
{
    // Made together on first use; read without a lock afterwards.
    static const std::array<Object*, kStockCount> table = []
    {
        std::array<Object*, kStockCount> t{};
        for (int i = 0; i < kStockCount; ++i)
            t[size_t(i)] = MakeStock(i);
        return t;
    }();
    return index >= 0 && index < kStockCount ? table[size_t(index)] : nullptr;
}

// One 1x1 stock bitmap, recorded as 1 bit per pixel, that every fresh memory DC selects. GetTarget
// refuses to draw on it, and GetObject reports it as 1 bpp.
Bitmap* DefaultBitmap()
{
    static Bitmap* b = []
    {
        Bitmap* bm = NewBitmap(1, 1);
        bm->stock = true;
        bm->bitsPixel = 1;
        FillOpaqueBlack(bm);
        Register(bm);
        return bm;
    }();
    return b;
}

// A copy takes its own hold on each selected object and its own copy of the clip, so the copy and
// its source can be destroyed in either order; SaveDC relies on this.
DCState::DCState(const DCState& o)
    : pen(o.pen), brush(o.brush), font(o.font), bitmap(o.bitmap), textColor(o.textColor), bkColor(o.bkColor),
      bkMode(o.bkMode), rop2(o.rop2), polyFillMode(o.polyFillMode), stretchMode(o.stretchMode),
      textAlign(o.textAlign), charExtra(o.charExtra), curPos(o.curPos), windowOrg(o.windowOrg),
      viewportOrg(o.viewportOrg), clip(o.clip ? cairo_region_copy(o.clip) : nullptr)
{
    AddRef(pen);
    AddRef(brush);
    AddRef(font);
    AddRef(bitmap);
}

// Copy-and-swap: the new values are built first, then the old ones leave through copy's
// destructor, which releases them.
DCState& DCState::operator=(const DCState& o)
{
    if (this != &o)
    {
        DCState copy(o);
        Swap(copy);
    }
    return *this;
}

// Exchanges every field, the clip pointer included, without touching counts; ownership moves with
// the values.
void DCState::Swap(DCState& o) noexcept
{
    std::swap(pen, o.pen);
    std::swap(brush, o.brush);
    std::swap(font, o.font);
    std::swap(bitmap, o.bitmap);
    std::swap(textColor, o.textColor);
    std::swap(bkColor, o.bkColor);
    std::swap(bkMode, o.bkMode);
    std::swap(rop2, o.rop2);
    std::swap(polyFillMode, o.polyFillMode);
    std::swap(stretchMode, o.stretchMode);
    std::swap(textAlign, o.textAlign);
    std::swap(charExtra, o.charExtra);
    std::swap(curPos, o.curPos);
    std::swap(windowOrg, o.windowOrg);
    std::swap(viewportOrg, o.viewportOrg);
    std::swap(clip, o.clip);
}

// Undoes the copy: destroys the owned clip and drops the four holds. For a pending object, the
// last drop frees it.
DCState::~DCState()
{
    if (clip)
        cairo_region_destroy(clip);
    Release(pen);
    Release(brush);
    Release(font);
    Release(bitmap);
}

// Detaches any registered wrapper before deleting it, so the wrapper does not try to delete this
// DC again. Then frees the surface reference and base clip the DC owns.
DC::~DC()
{
    if (CDC* w = wrapper.load(std::memory_order_acquire))
    {
        CDCAccess_Detach(w);
        delete w;
    }
    if (surface)
        cairo_surface_destroy(surface);
    if (baseClip)
        cairo_region_destroy(baseClip);
}

namespace
{
// Screen size used for screen DCs and as GetDeviceCaps' fallback; SetScreenSize changes it.
std::atomic<int> g_screenW{1920};
std::atomic<int> g_screenH{1080};
// Hooks that let GetDC and ReleaseDC with a window hand the work to outside code; both start null.
std::atomic<WindowDCHook> g_getHook{nullptr};
std::atomic<WindowDCReleaseHook> g_releaseHook{nullptr};

// Starts a DC with a black pen, white brush and system font, plus the default bitmap for memory
// DCs. The holds are taken before Register, so the state is complete once the handle exists.
DC* NewDC(DC::Type type)
{
    auto* dc = new DC;
    dc->type = type;
    DCState& s = dc->st;
    s.pen = static_cast<Pen*>(Stock(BLACK_PEN));
    s.brush = static_cast<Brush*>(Stock(WHITE_BRUSH));
    s.font = static_cast<Font*>(Stock(SYSTEM_FONT));
    s.bitmap = type == DC::Type::Memory ? DefaultBitmap() : nullptr;
    AddRef(s.pen);
    AddRef(s.brush);
    AddRef(s.font);
    AddRef(s.bitmap);
    Register(dc);
    return dc;
}

// Classifies by rectangle count: 0 is NULLREGION, 1 SIMPLEREGION, more COMPLEXREGION.
int RegionType(const cairo_region_t* r)
{
    const int n = cairo_region_num_rectangles(r);
    return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Device-coordinate bounds of what a DC can draw on.
cairo_rectangle_int_t DeviceBounds(DC* dc)
{
    // A memory DC spans its selected bitmap. A surface DC spans its surface shifted by
    // -surfaceOrigin: origin (10, 20) with a 100x50 surface gives x -10..90 and y -20..30.
    // Anything else spans the screen.
    if (dc->type == DC::Type::Memory && dc->st.bitmap)
        return {0, 0, dc->st.bitmap->width, dc->st.bitmap->height};
    if (dc->type == DC::Type::Surface && dc->surface)
        return {-dc->surfaceOrigin.x, -dc->surfaceOrigin.y, cairo_image_surface_get_width(dc->surface),
                cairo_image_surface_get_height(dc->surface)};
    return {0, 0, g_screenW, g_screenH};
}

// The visible region in device coordinates; the caller destroys it.
cairo_region_t* VisibleRegion(DC* dc)
{
    const cairo_rectangle_int_t b = DeviceBounds(dc);
    cairo_region_t* r = cairo_region_create_rectangle(&b);
    // Each optional clip narrows the bounds; with neither, the whole bounds are visible.
    if (dc->baseClip)
        cairo_region_intersect(r, dc->baseClip);
    if (dc->st.clip)
        cairo_region_intersect(r, dc->st.clip);
    return r;
}

// Returns the DC's own clip, first creating it from the current device bounds so intersect and
// subtract have a region to narrow. Once created, the clip stays set until replaced.
cairo_region_t* ClipOrBounds(DC* dc)
{
    if (!dc->st.clip)
    {
        const cairo_rectangle_int_t b = DeviceBounds(dc);
        dc->st.clip = cairo_region_create_rectangle(&b);
    }
    return dc->st.clip;
}
} // namespace

// Finds the surface a DC draws on, flushed and described for direct pixel access. Screen DCs, and
// memory DCs with no bitmap or the default one, get an empty Target. Callers write pixels, then
// call MarkDirty.
Target GetTarget(DC* dc)
{
    Target t;
    cairo_surface_t* s = nullptr;
    // The default bitmap of a fresh memory DC is shared by all of them: not drawn on.
    if (dc->type == DC::Type::Memory && dc->st.bitmap && dc->st.bitmap != DefaultBitmap())
        s = dc->st.bitmap->surface;
    else if (dc->type == DC::Type::Surface)
    {
        s = dc->surface;
        // Device coordinates map to surface pixels by adding this origin.
        t.ox = dc->surfaceOrigin.x;
        t.oy = dc->surfaceOrigin.y;
    }
    if (!s)
        return t;
    cairo_surface_flush(s);
    t.surface = s;
    t.data = cairo_image_surface_get_data(s);
    t.stride = cairo_image_surface_get_stride(s);
    t.width = cairo_image_surface_get_width(s);
    t.height = cairo_image_surface_get_height(s);
    return t;
}

void MarkDirty(const Target& t)
{
    if (t.surface)
        cairo_surface_mark_dirty(t.surface);
}

// Lists the device-coordinate rectangles drawing may touch. With no clip of either kind this is
// just the target's bounds; otherwise it is cairo's rectangles of the visible region. An invalid
// target yields none.
std::vector<RECT> ClipRects(DC* dc, const Target& t)
{
    std::vector<RECT> out;
    if (!t.Valid())
        return out;
    const RECT bounds{-t.ox, -t.oy, t.width - t.ox, t.height - t.oy};
    if (!dc->baseClip && !dc->st.clip)
    {
        out.push_back(bounds);
        return out;
    }
    cairo_region_t* r = VisibleRegion(dc);
    const int n = cairo_region_num_rectangles(r);
    out.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
    {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(r, i, &c);
        out.push_back(RECT{c.x, c.y, c.x + c.width, c.y + c.height});
    }
    cairo_region_destroy(r);
    return out;
}

} // namespace gf::gdi

using namespace gf::gdi;

// ---- device contexts ------------------------------------------------------

HDC GetDC(HWND wnd)
{
    if (wnd)
    {
        const gf::WindowDCHook hook = g_getHook.load();
        return hook ? hook(wnd) : nullptr;
    }
    return HandleOf<HDC>(NewDC(DC::Type::Screen));
}

int ReleaseDC(HWND wnd, HDC hdc)
{
    const gf::WindowDCReleaseHook hook = g_releaseHook.load();
    if (wnd && hook)
        return hook(wnd, hdc);
    return DeleteHandle(hdc, true) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC)
{
    return HandleOf<HDC>(NewDC(DC::Type::Memory));
}

BOOL DeleteDC(HDC hdc)
{
    return DeleteHandle(hdc, true) ? TRUE : FALSE;
}

int SaveDC(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return 0;
    // The pushed copy holds its own references. The returned level is the new stack depth,
    // starting at 1.
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    const int n = static_cast<int>(dc->saved.size());
    // Negative values count back from the top: with 3 saved states, -1 is level 3 and -3 is level
    // 1. Level 0 and levels past the depth fail.
    const int level = saved < 0 ? n + saved + 1 : saved;
    if (level < 1 || level > n)
        return FALSE;
    // Copied out before resize destroys that entry and every later one. The copy then becomes the
    // state, and the old state leaves in restored's destructor, dropping its holds.
    DCState restored(dc->saved[size_t(level - 1)]);
    dc->saved.resize(size_t(level - 1));
    dc->st.Swap(restored);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    auto dc = AsDC(hdc);
    switch (index)
    {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case NUMCOLORS:
        return -1;
    case SIZEPALETTE:
        return 0;
    case RASTERCAPS:
        return RC_BITBLT | RC_STRETCHBLT | RC_STRETCHDIB | RC_DI_BITMAP | RC_DIBTODEV;
    case HORZRES:
        // Memory and surface DCs report their own drawable size; screen DCs and a bad handle
        // report the screen.
        return dc && dc->type != DC::Type::Screen ? DeviceBounds(dc).width : g_screenW.load();
    case VERTRES:
        return dc && dc->type != DC::Type::Screen ? DeviceBounds(dc).height : g_screenH.load();
    case HORZSIZE:
        // Millimetres at 96 dpi, pixels * 25.4 / 96: a 1920-pixel screen gives 508.
        return g_screenW * 254 / 960;
    case VERTSIZE:
        return g_screenH * 254 / 960;
    default:
        return 0;
    }
}

// Maps the object's kind to an OBJ_ constant, telling memory DCs apart by type; 0 means no live
// object.
DWORD GetObjectType(HGDIOBJ h)
{
    auto o = Lookup(h);
    if (!o)
        return 0;
    switch (o->kind)
    {
    case Kind::Pen:
        return OBJ_PEN;
    case Kind::Brush:
        return OBJ_BRUSH;
    case Kind::Font:
        return OBJ_FONT;
    case Kind::Bitmap:
        return OBJ_BITMAP;
    case Kind::Region:
        return OBJ_REGION;
    case Kind::DC:
        return static_cast<DC*>(o.get())->type == DC::Type::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    return 0;
}

// ---- objects ----------------------------------------------------------------

HGDIOBJ GetStockObject(int index)
{
    // No pin is taken; stock objects are not counted.
    return HandleOf<HGDIOBJ>(Stock(index));
}

namespace
{
// Takes a hold on the new object before dropping the old one, so reselecting the current object
// cannot let its count reach zero in between. Returns the previous handle.
template <typename T> HGDIOBJ Swap(T*& slot, T* obj)
{
    T* old = slot;
    const auto h = HandleOf<HGDIOBJ>(old); // before the release may free it
    AddRef(obj);
    slot = obj;
    Release(old);
    return h;
}
} // namespace

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    auto dc = AsDC(hdc);
    // Both stay pinned for the call, so a concurrent DeleteObject cannot free the new object
    // before the DC holds it.
    auto o = Lookup(h);
    if (!dc || !o)
        return nullptr;
    switch (o->kind)
    {
    case Kind::Pen:
        return Swap(dc->st.pen, static_cast<Pen*>(o.get()));
    case Kind::Brush:
        return Swap(dc->st.brush, static_cast<Brush*>(o.get()));
    case Kind::Font:
        return Swap(dc->st.font, static_cast<Font*>(o.get()));
    case Kind::Bitmap:
        // Only memory DCs accept bitmaps; other DCs return null and keep their state.
        if (dc->type != DC::Type::Memory)
            return nullptr;
        return Swap(dc->st.bitmap, static_cast<Bitmap*>(o.get()));
    case Kind::Region:
        // The DC does not hold the region: the clip is set from a copy, and the region type is
        // returned in place of a handle.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(hdc, static_cast<HRGN>(h))));
    case Kind::DC:
        return nullptr;
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return nullptr;
    switch (type)
    {
    case OBJ_PEN:
        return HandleOf<HGDIOBJ>(dc->st.pen);
    case OBJ_BRUSH:
        return HandleOf<HGDIOBJ>(dc->st.brush);
    case OBJ_FONT:
        return HandleOf<HGDIOBJ>(dc->st.font);
    case OBJ_BITMAP:
        return HandleOf<HGDIOBJ>(dc->st.bitmap);
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ h)
{
    return DeleteHandle(h, false) ? TRUE : FALSE;
}

// Fills the LOG structure for the object's kind. A null out returns the size needed, and a buffer
// that is too small gives 0. Fonts differ: they copy a prefix of min(bytes, sizeof LOGFONT) bytes.
int GetObject(HGDIOBJ h, int bytes, void* out)
{
    auto o = Lookup(h);
    if (!o)
        return 0;
    switch (o->kind)
    {
    case Kind::Pen:
    {
        auto* p = static_cast<Pen*>(o.get());
        LOGPEN lp{UINT(p->style), POINT{p->width, 0}, p->color};
        if (!out)
            return sizeof(LOGPEN);
        if (bytes < int(sizeof(LOGPEN)))
            return 0;
        std::memcpy(out, &lp, sizeof lp);
        return sizeof(LOGPEN);
    }
    case Kind::Brush:
    {
        auto* b = static_cast<Brush*>(o.get());
        LOGBRUSH lb{UINT(b->style), b->color, 0};
        if (!out)
            return sizeof(LOGBRUSH);
        if (bytes < int(sizeof(LOGBRUSH)))
            return 0;
        std::memcpy(out, &lb, sizeof lb);
        return sizeof(LOGBRUSH);
    }
    case Kind::Font:
    {
        if (!out)
            return sizeof(LOGFONT);
        const int n = std::min<int>(bytes, sizeof(LOGFONT));
        std::memcpy(out, &static_cast<Font*>(o.get())->lf, size_t(std::max(n, 0)));
        return n;
    }
    case Kind::Bitmap:
    {
        auto* b = static_cast<Bitmap*>(o.get());
        // Row bytes are width * 4 at 32 bpp; otherwise rows are padded to 2-byte multiples, e.g.
        // width 10 at 1 bpp gives ((10 + 15) / 16) * 2 = 2.
        BITMAP bm{0, b->width, b->height, b->width * 4, 1, WORD(b->bitsPixel), b->externalBits};
        if (b->bitsPixel != 32)
            bm.bmWidthBytes = ((b->width * b->bitsPixel + 15) / 16) * 2;
        if (!out)
            return sizeof(BITMAP);
        if (bytes < int(sizeof(BITMAP)))
            return 0;
        std::memcpy(out, &bm, sizeof bm);
        return sizeof(BITMAP);
    }
    default:
        return 0;
    }
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    auto* p = new Pen;
    p->style = style;
    // Negative widths become 0.
    p->width = std::max(width, 0);
    // Only the low 24 bits are kept, so anything in the top byte of the COLORREF is dropped.
    p->color = color & 0xFFFFFF;
    return static_cast<HPEN>(Register(p));
}

HPEN CreatePenIndirect(const LOGPEN* lp)
{
    return lp ? CreatePen(int(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor) : nullptr;
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* b = new Brush;
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb)
        return nullptr;
    auto* b = new Brush;
    // Any style other than BS_NULL becomes solid; lbHatch is not read.
    b->style = lb->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
    b->color = lb->lbColor & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(b));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    Bitmap* b = NewBitmap(width, height);
    if (!b)
        return nullptr;
    // Starts opaque black. The DC argument is unused, so every compatible bitmap is ARGB32.
    FillOpaqueBlack(b);
    return static_cast<HBITMAP>(Register(b));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits)
{
    // Accepts one plane at 1 or 32 bits per pixel. Pixels are stored as ARGB32 either way, and
    // bitsPixel only records the requested depth.
    if (planes != 1 || (bpp != 1 && bpp != 32))
        return nullptr;
    Bitmap* b = NewBitmap(width, height);
    if (!b)
        return nullptr;
    b->bitsPixel = int(bpp);
    FillOpaqueBlack(b);
    const auto h = static_cast<HBITMAP>(Register(b));
    if (bits)
        SetBitmapBits(h, 0xFFFFFFFF, bits);
    return h;
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD)
{
    if (bits)
        *bits = nullptr;
    // Accepts only 32-bit, top-down (negative biHeight) DIBs that use BI_RGB or BI_BITFIELDS.
    // *bits was nulled first, so every failure leaves it null.
    if (!info || info->bmiHeader.biBitCount != 32 || info->bmiHeader.biHeight >= 0 ||
        (info->bmiHeader.biCompression != BI_RGB && info->bmiHeader.biCompression != BI_BITFIELDS))
        return nullptr;
    const int w = info->bmiHeader.biWidth;
    const int h = -info->bmiHeader.biHeight;
    if (w <= 0 || h <= 0 || int64_t(w) * h > (int64_t(1) << 28))
        return nullptr;
    // Zeroed memory with stride w * 4, owned by the Bitmap through externalBits. Width 50 with
    // biHeight -100 gives a 50x100 surface over 20000 bytes.
    void* mem = calloc(size_t(w) * h, 4);
    if (!mem)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create_for_data(static_cast<unsigned char*>(mem),
                                                             CAIRO_FORMAT_ARGB32, w, h, w * 4);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(s);
        free(mem);
        return nullptr;
    }
    auto* b = new Bitmap;
    b->surface = s;
    b->width = w;
    b->height = h;
    b->externalBits = mem;
    // The caller writes pixels straight into memory the surface also draws on.
    if (bits)
        *bits = mem;
    return static_cast<HBITMAP>(Register(b));
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                       const BITMAPINFO* info, UINT usage)
{
    if (!header)
        return nullptr;
    // The height's sign is dropped. SetDIBits fills the bitmap only when CBM_INIT, bits and info
    // are all given.
    HBITMAP b = CreateCompatibleBitmap(dc, header->biWidth, std::abs(header->biHeight));
    if (b && (init & CBM_INIT) && bits && info)
        SetDIBits(dc, b, 0, UINT(std::abs(info->bmiHeader.biHeight)), bits, info, usage);
    return b;
}

// ---- attributes -------------------------------------------------------------

#define GF_DC_ATTR(Setter, Getter, Type, field, fallback)                                                    \
    Type Setter(HDC hdc, Type value)                                                                         \
    {                                                                                                        \
        auto dc = AsDC(hdc);                                                                                 \
        if (!dc)                                                                                             \
            return fallback;                                                                                 \
        Type old = dc->st.field;                                                                             \
        dc->st.field = value;                                                                                \
        return old;                                                                                          \
    }                                                                                                        \
    Type Getter(HDC hdc)                                                                                     \
    {                                                                                                        \
        auto dc = AsDC(hdc);                                                                                 \
        return dc ? dc->st.field : fallback;                                                                 \
    }

// Each expansion defines a setter that returns the previous value and a getter; both return the
// fallback for a handle that is not a DC.
GF_DC_ATTR(SetTextColor, GetTextColor, COLORREF, textColor, CLR_INVALID)
GF_DC_ATTR(SetBkColor, GetBkColor, COLORREF, bkColor, CLR_INVALID)
GF_DC_ATTR(SetTextAlign, GetTextAlign, UINT, textAlign, 0)

int SetBkMode(HDC hdc, int mode)
{
    auto dc = AsDC(hdc);
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    // swap leaves the old mode in mode, which is returned. An invalid mode returns 0 and leaves
    // the state unchanged.
    std::swap(dc->st.bkMode, mode);
    return mode;
}
int GetBkMode(HDC hdc)
{
    auto dc = AsDC(hdc);
    return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int rop)
{
    auto dc = AsDC(hdc);
    // Only values from R2_BLACK to R2_WHITE are accepted.
    if (!dc || rop < R2_BLACK || rop > R2_WHITE)
        return 0;
    std::swap(dc->st.rop2, rop);
    return rop;
}
int GetROP2(HDC hdc)
{
    auto dc = AsDC(hdc);
    return dc ? dc->st.rop2 : 0;
}
int SetPolyFillMode(HDC hdc, int mode)
{
    auto dc = AsDC(hdc);
    if (!dc || (mode != ALTERNATE && mode != WINDING))
        return 0;
    std::swap(dc->st.polyFillMode, mode);
    return mode;
}
int GetPolyFillMode(HDC hdc)
{
    auto dc = AsDC(hdc);
    return dc ? dc->st.polyFillMode : 0;
}
int SetStretchBltMode(HDC hdc, int mode)
{
    auto dc = AsDC(hdc);
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    std::swap(dc->st.stretchMode, mode);
    return mode;
}
int GetStretchBltMode(HDC hdc)
{
    auto dc = AsDC(hdc);
    return dc ? dc->st.stretchMode : 0;
}
int SetTextCharacterExtra(HDC hdc, int extra)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return 0x80000000;
    std::swap(dc->st.charExtra, extra);
    return extra;
}

// ---- coordinates ------------------------------------------------------------

namespace
{
// Shared by the four origin setters. which selects windowOrg or viewportOrg, old receives the
// value before the change, and relative adds the deltas instead of replacing.
BOOL SetOrg(HDC hdc, POINT DCState::*which, int x, int y, bool relative, LPPOINT old)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    POINT& p = dc->st.*which;
    if (old)
        *old = p;
    if (relative)
    {
        p.x += x;
        p.y += y;
    }
    else
        p = POINT{x, y};
    return TRUE;
}
} // namespace

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT old)
{
    return SetOrg(dc, &DCState::windowOrg, x, y, false, old);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT old)
{
    return SetOrg(dc, &DCState::windowOrg, dx, dy, true, old);
}
BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old)
{
    return SetOrg(dc, &DCState::viewportOrg, x, y, false, old);
}
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT old)
{
    return SetOrg(dc, &DCState::viewportOrg, dx, dy, true, old);
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT out)
{
    auto dc = AsDC(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.windowOrg;
    return TRUE;
}
BOOL GetViewportOrgEx(HDC hdc, LPPOINT out)
{
    auto dc = AsDC(hdc);
    if (!dc || !out)
        return FALSE;
    *out = dc->st.viewportOrg;
    return TRUE;
}
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count)
{
    auto dc = AsDC(hdc);
    if (!dc || !pts)
        return FALSE;
    for (int i = 0; i < count; ++i)
    {
        // Adds the DC's offsets to each point; DPtoLP subtracts the same offsets, so the two undo
        // each other. A count below 1 changes nothing.
        pts[i].x += OffX(dc);
        pts[i].y += OffY(dc);
    }
    return TRUE;
}
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count)
{
    auto dc = AsDC(hdc);
    if (!dc || !pts)
        return FALSE;
    for (int i = 0; i < count; ++i)
    {
        pts[i].x -= OffX(dc);
        pts[i].y -= OffY(dc);
    }
    return TRUE;
}

// ---- clipping ---------------------------------------------------------------

int GetClipBox(HDC hdc, LPRECT rect)
{
    auto dc = AsDC(hdc);
    if (!dc || !rect)
        return ERROR;
    // The extents arrive in device coordinates and are shifted back to logical ones. An empty
    // visible region yields an all-zero rectangle and NULLREGION.
    cairo_region_t* r = VisibleRegion(dc);
    cairo_rectangle_int_t e;
    cairo_region_get_extents(r, &e);
    const int type = RegionType(r);
    cairo_region_destroy(r);
    if (type == NULLREGION)
        *rect = RECT{0, 0, 0, 0};
    else
        *rect = RECT{e.x - OffX(dc), e.y - OffY(dc), e.x + e.width - OffX(dc), e.y + e.height - OffY(dc)};
    return type;
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return ERROR;
    cairo_region_t* clip = ClipOrBounds(dc);
    // Converts logical to device coordinates. A reversed rectangle gets width or height 0, which
    // empties the clip (for example l = 10, r = 5).
    const cairo_rectangle_int_t rc{l + OffX(dc), t + OffY(dc), std::max(r - l, 0), std::max(b - t, 0)};
    cairo_region_intersect_rectangle(clip, &rc);
    return RegionType(clip);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return ERROR;
    cairo_region_t* clip = ClipOrBounds(dc);
    // Empty or reversed rectangles subtract nothing, though the clip has still been created.
    if (r > l && b > t)
    {
        const cairo_rectangle_int_t rc{l + OffX(dc), t + OffY(dc), r - l, b - t};
        cairo_region_subtract_rectangle(clip, &rc);
    }
    return RegionType(clip);
}

int SelectClipRgn(HDC hdc, HRGN rgn)
{
    return ExtSelectClipRgn(hdc, rgn, RGN_COPY);
}

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return ERROR;
    auto rgn = AsRegion(hrgn);
    // RGN_COPY with a null region removes the clip entirely. Otherwise the region is copied, so
    // later changes to it do not reach the DC. Region coordinates are used as given, without the
    // DC's offsets.
    if (mode == RGN_COPY)
    {
        if (dc->st.clip)
            cairo_region_destroy(dc->st.clip);
        dc->st.clip = rgn ? cairo_region_copy(rgn->rgn) : nullptr;
    }
    else
    {
        // The other modes need a region; a DC without a clip gets one from its bounds first.
        if (!rgn)
            return ERROR;
        cairo_region_t* clip = ClipOrBounds(dc);
        switch (mode)
        {
        case RGN_AND:
            cairo_region_intersect(clip, rgn->rgn);
            break;
        case RGN_OR:
            cairo_region_union(clip, rgn->rgn);
            break;
        case RGN_XOR:
            cairo_region_xor(clip, rgn->rgn);
            break;
        case RGN_DIFF:
            cairo_region_subtract(clip, rgn->rgn);
            break;
        default:
            return ERROR;
        }
    }
    // The result describes the visible area: the clip after the bounds and base clip are applied,
    // not the clip alone.
    cairo_region_t* v = VisibleRegion(dc);
    const int type = RegionType(v);
    cairo_region_destroy(v);
    return type;
}

// Returns 1 with a copy of the clip placed in hrgn, 0 when the DC has no clip (hrgn unchanged),
// and -1 for bad handles.
int GetClipRgn(HDC hdc, HRGN hrgn)
{
    auto dc = AsDC(hdc);
    auto rgn = AsRegion(hrgn);
    if (!dc || !rgn)
        return -1;
    if (!dc->st.clip)
        return 0;
    cairo_region_destroy(rgn->rgn);
    rgn->rgn = cairo_region_copy(dc->st.clip);
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    cairo_region_t* v = VisibleRegion(dc);
    // The point is tested after logical-to-device conversion.
    const BOOL in = cairo_region_contains_point(v, x + OffX(dc), y + OffY(dc)) ? TRUE : FALSE;
    cairo_region_destroy(v);
    return in;
}

BOOL RectVisible(HDC hdc, LPCRECT rect)
{
    auto dc = AsDC(hdc);
    if (!dc || !rect)
        return FALSE;
    cairo_region_t* v = VisibleRegion(dc);
    CRect r(*rect);
    r.NormalizeRect();
    const cairo_rectangle_int_t rc{r.left + OffX(dc), r.top + OffY(dc), r.Width(), r.Height()};
    // Any overlap counts as visible; a rectangle that is empty after normalizing never does.
    const BOOL in = !r.IsRectEmpty() && cairo_region_contains_rectangle(v, &rc) != CAIRO_REGION_OVERLAP_OUT;
    cairo_region_destroy(v);
    return in;
}

// ---- regions ----------------------------------------------------------------

namespace
{
// The new Region takes ownership of r; the region it started with is destroyed first.
HRGN NewRegion(cairo_region_t* r)
{
    auto* rgn = new Region;
    cairo_region_destroy(rgn->rgn);
    rgn->rgn = r;
    return static_cast<HRGN>(Register(rgn));
}
// Normalizes corners, so (10, 10, 0, 0) and (0, 0, 10, 10) give the same 10x10 region.
cairo_region_t* RectRegion(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    const cairo_rectangle_int_t rc{l, t, r - l, b - t};
    return cairo_region_create_rectangle(&rc);
}
} // namespace

HRGN CreateRectRgn(int l, int t, int r, int b)
{
    return NewRegion(RectRegion(l, t, r, b));
}
HRGN CreateRectRgnIndirect(LPCRECT rc)
{
    return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
HRGN CreateEllipticRgn(int l, int t, int r, int b)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    // Centre and radii come from the box: (0, 0, 10, 6) gives centre (5, 3) with radii 5 and 3.
    return NewRegion(
        RegionFromSpans(EllipseSpans((l + r) / 2.0, (t + b) / 2.0, (r - l) / 2.0, (b - t) / 2.0)));
}
HRGN CreateEllipticRgnIndirect(LPCRECT rc)
{
    return rc ? CreateEllipticRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr;
}
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
{
    if (l > r)
        std::swap(l, r);
    if (t > b)
        std::swap(t, b);
    return NewRegion(RegionFromSpans(RoundRectSpans(l, t, r, b, std::abs(w) / 2.0, std::abs(h) / 2.0)));
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int mode)
{
    // Too few points still yield a handle, to an empty region.
    if (!pts || count < 2)
        return NewRegion(cairo_region_create());
    PathFigure f;
    for (int i = 0; i < count; ++i)
    {
        f.xy.push_back(pts[i].x);
        f.xy.push_back(pts[i].y);
    }
    // Closed so the last point joins the first; mode picks the fill rule.
    f.closed = true;
    return NewRegion(RegionFromSpans(FillPolygons({f}, mode, nullptr)));
}

int CombineRgn(HRGN hdest, HRGN ha, HRGN hb, int mode)
{
    auto dest = AsRegion(hdest);
    auto a = AsRegion(ha);
    auto b = AsRegion(hb);
    if (!dest || !a || (mode != RGN_COPY && !b))
        return ERROR;
    // Works on a copy of a and replaces dest only at the end, so dest may be the same region as a
    // or b. An unknown mode leaves dest unchanged.
    cairo_region_t* r = cairo_region_copy(a->rgn);
    switch (mode)
    {
    case RGN_COPY:
        break;
    case RGN_AND:
        cairo_region_intersect(r, b->rgn);
        break;
    case RGN_OR:
        cairo_region_union(r, b->rgn);
        break;
    case RGN_XOR:
        cairo_region_xor(r, b->rgn);
        break;
    case RGN_DIFF:
        cairo_region_subtract(r, b->rgn);
        break;
    default:
        cairo_region_destroy(r);
        return ERROR;
    }
    cairo_region_destroy(dest->rgn);
    dest->rgn = r;
    return RegionType(r);
}

BOOL SetRectRgn(HRGN h, int l, int t, int r, int b)
{
    auto rgn = AsRegion(h);
    if (!rgn)
        return FALSE;
    cairo_region_destroy(rgn->rgn);
    rgn->rgn = RectRegion(l, t, r, b);
    return TRUE;
}

int OffsetRgn(HRGN h, int dx, int dy)
{
    auto rgn = AsRegion(h);
    if (!rgn)
        return ERROR;
    cairo_region_translate(rgn->rgn, dx, dy);
    return RegionType(rgn->rgn);
}

int GetRgnBox(HRGN h, LPRECT rect)
{
    auto rgn = AsRegion(h);
    if (!rgn || !rect)
        return ERROR;
    cairo_rectangle_int_t e;
    cairo_region_get_extents(rgn->rgn, &e);
    *rect = RECT{e.x, e.y, e.x + e.width, e.y + e.height};
    return RegionType(rgn->rgn);
}

BOOL PtInRegion(HRGN h, int x, int y)
{
    auto rgn = AsRegion(h);
    return rgn && cairo_region_contains_point(rgn->rgn, x, y);
}

BOOL RectInRegion(HRGN h, LPCRECT rect)
{
    auto rgn = AsRegion(h);
    if (!rgn || !rect)
        return FALSE;
    CRect r(*rect);
    r.NormalizeRect();
    if (r.IsRectEmpty())
        return FALSE;
    const cairo_rectangle_int_t rc{r.left, r.top, r.Width(), r.Height()};
    return cairo_region_contains_rectangle(rgn->rgn, &rc) != CAIRO_REGION_OVERLAP_OUT;
}

BOOL EqualRgn(HRGN ha, HRGN hb)
{
    auto a = AsRegion(ha);
    auto b = AsRegion(hb);
    return a && b && cairo_region_equal(a->rgn, b->rgn);
}

// ---- surface device contexts --------------------------------------------------

namespace gf
{
// Wraps an ARGB32 image surface in a surface DC; any other surface gives null. The DC takes its
// own reference, released in DC::~DC. Origin and visible region are then set just as a later
// SetSurfaceDCGeometry would set them.
HDC CreateSurfaceDC(cairo_surface_t* surface, POINT origin, HRGN visible)
{
    if (!surface || cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(surface) != CAIRO_FORMAT_ARGB32)
        return nullptr;
    DC* dc = NewDC(DC::Type::Surface);
    dc->surface = cairo_surface_reference(surface);
    const auto h = HandleOf<HDC>(dc);
    SetSurfaceDCGeometry(h, origin, visible);
    return h;
}

void SetSurfaceDCGeometry(HDC hdc, POINT origin, HRGN visible)
{
    auto dc = AsDC(hdc);
    if (!dc || dc->type != DC::Type::Surface)
        return;
    dc->surfaceOrigin = origin;
    if (dc->baseClip)
        cairo_region_destroy(dc->baseClip);
    auto v = AsRegion(visible);
    // The visible region is copied; a null or unknown handle removes the base clip.
    dc->baseClip = v ? cairo_region_copy(v->rgn) : nullptr;
}

void SetWindowDCHooks(WindowDCHook get, WindowDCReleaseHook release)
{
    // Either hook may be null. GetDC with a window then returns null, and ReleaseDC falls back to
    // deleting the DC.
    g_getHook = get;
    g_releaseHook = release;
}

void SetScreenSize(int width, int height)
{
    // Sizes below 1 are raised to 1.
    g_screenW = std::max(width, 1);
    g_screenH = std::max(height, 1);
}

cairo_surface_t* BitmapSurface(HBITMAP h)
{
    auto b = AsBitmap(h);
    // No cairo reference is added for the caller.
    return b ? b->surface : nullptr;
}
} // namespace gf

// ---- framework wrappers -----------------------------------------------------------

BOOL CGdiObject::Attach(HGDIOBJ obj)
{
    if (!obj)
        return FALSE;
    // Any handle already held goes through CGdiObject::DeleteObject first.
    DeleteObject();
    m_hObject = obj;
    return TRUE;
}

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
    // Cleared first, so the wrapper gives up the handle even when deletion is refused.
    HGDIOBJ h = m_hObject;
    m_hObject = nullptr;
    // A temporary wrapper never owns its handle.
    if (auto o = Lookup(h); o && o->tempWrapper.load(std::memory_order_acquire) == this)
        return FALSE;
    return ::DeleteObject(h);
}

BOOL CGdiObject::CreateStockObject(int index)
{
    return Attach(::GetStockObject(index));
}

// Gives one wrapper per object, stored in tempWrapper and freed by Object's destructor; DCs use
// CDC::FromHandle instead. The caller does not own the wrapper, and its DeleteObject never deletes
// the handle.
CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
    auto o = Lookup(h);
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
            // The losing thread's wrapper is cleared before deletion, so it is discarded without
            // naming the handle.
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
    lf.lfHeight = pointSize;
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
    // A null dc means 96 dpi. For example, 120 tenths (12 pt) at 96 dpi gives (11520 + 360) / 720
    // = 16, stored as -16.
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    // Tenths of a point to pixels, rounded; negative = character height.
    lf.lfHeight = -std::abs((lf.lfHeight * dpi + 360) / 720);
    return CreateFontIndirect(&lf);
}

// Gives this file's wrapper code one place to reach CDC's m_hDC and m_bTemporary.
struct CDCAccess
{
    static void Detach(CDC* w) { w->m_hDC = nullptr; }
    static void MarkTemporary(CDC* w) { w->m_bTemporary = true; }
};

namespace gf::gdi
{
// Lets DC::~DC detach its wrapper, so deleting the wrapper leaves the dying handle alone.
void CDCAccess_Detach(CDC* w)
{
    CDCAccess::Detach(w);
}
} // namespace gf::gdi

// Deletes the DC only for an owning wrapper: not a temporary one, and not the one stored in the
// DC's wrapper slot. The pin is dropped before DeleteDC so the DC can be freed at once rather than
// waiting on this Ref.
CDC::~CDC()
{
    if (m_hDC && !m_bTemporary)
    {
        auto dc = AsDC(m_hDC);
        const bool own = dc && dc->wrapper.load(std::memory_order_acquire) != this;
        dc = {};
        if (own)
            ::DeleteDC(m_hDC);
    }
}

// One temporary CDC per DC, kept in the DC's wrapper slot and deleted by DC::~DC. A thread that
// loses the race deletes its own wrapper, which is temporary and so leaves the DC alone.
CDC* CDC::FromHandle(HDC h)
{
    auto dc = AsDC(h);
    if (!dc)
        return nullptr;
    CDC* have = dc->wrapper.load(std::memory_order_acquire);
    if (!have)
    {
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
    HDC h = Detach();
    // A temporary wrapper never owned the handle, so it is only detached.
    if (m_bTemporary)
        return FALSE;
    return ::DeleteDC(h);
}

CPen* CDC::SelectObject(CPen* pen)
{
    // Returns the wrapper of the pen that was replaced, or null if selection failed; a null pen
    // selects nothing.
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
    // The stock object is selected by handle and its previous occupant returned as a shared
    // wrapper.
    return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}
CPen* CDC::GetCurrentPen() const
{
    return static_cast<CPen*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_PEN)));
}
CBrush* CDC::GetCurrentBrush() const
{
    return static_cast<CBrush*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
}
CFont* CDC::GetCurrentFont() const
{
    return static_cast<CFont*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_FONT)));
}
CBitmap* CDC::GetCurrentBitmap() const
{
    return static_cast<CBitmap*>(CGdiObject::FromHandle(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    // Starts at {0, 0}, so a failed call returns the origin.
    POINT old{0, 0};
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
}
CPoint CDC::GetWindowOrg() const
{
    POINT p{0, 0};
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
}
CPoint CDC::OffsetWindowOrg(int dx, int dy)
{
    POINT old{0, 0};
    ::OffsetWindowOrgEx(m_hDC, dx, dy, &old);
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
    // Normalized, then filled with a temporary brush that is deleted right after.
    CRect r(*rect);
    r.NormalizeRect();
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
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft,
               bottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left edges stop one pixel short so the bottom-right colour owns both far
    // corners. With x 0, y 0, cx 10, cy 5: top covers x 0..8, left y 0..3, right is x 9 for y
    // 0..4, bottom is y 4 for x 0..9.
    FillSolidRect(x, y, cx - 1, 1, topLeft);
    FillSolidRect(x, y, 1, cy - 1, topLeft);
    FillSolidRect(x + cx - 1, y, 1, cy, bottomRight);
    FillSolidRect(x, y + cy - 1, cx, 1, bottomRight);
}

CSize CDC::GetTextExtent(LPCTSTR text, int length) const
{
    // A failed call leaves the size at 0 x 0.
    SIZE s{0, 0};
    ::GetTextExtentPoint32(m_hDC, text, length, &s);
    return s;
}
