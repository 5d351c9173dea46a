// Device contexts: state, saved states, the pixels they draw on and selected objects.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiInternal.h"

#include <algorithm>

namespace gf::gdi
{
// A copy owns its own clip region and holds one more reference on each selected object, so saved
// states keep their objects alive after the caller deletes them.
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

// Copy-and-swap: the copy is made first, and this state's old region and references leave with it
// when it is destroyed.
DCState& DCState::operator=(const DCState& o)
{
    if (this != &o)
    {
        DCState copy(o);
        Swap(copy);
    }
    return *this;
}

// Exchanges ownership, region and references included, without changing any reference count.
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

DCState::~DCState()
{
    if (clip)
        cairo_region_destroy(clip);
    Release(pen);
    Release(brush);
    Release(font);
    Release(bitmap);
}

DC::~DC()
{
    // The wrapper is detached before it is deleted so that its destructor, which deletes a DC it
    // holds, does not act on this one.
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

DC* NewDC(DC::Type type)
{
    auto* dc = new DC;
    dc->type = type;
    DCState& s = dc->st;
    // A new DC starts with stock objects, one reference each, released again by the state's
    // destructor; memory DCs also get the shared default bitmap.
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

// Device-coordinate bounds of what a DC can draw on.
cairo_rectangle_int_t DeviceBounds(DC* dc)
{
    // Memory DCs use their bitmap's size; surface DCs the surface shifted by its origin, so origin
    // (10, 5) gives x -10, y -5; everything else the screen size.
    if (dc->type == DC::Type::Memory && dc->st.bitmap)
        return {0, 0, dc->st.bitmap->width, dc->st.bitmap->height};
    if (dc->type == DC::Type::Surface && dc->surface)
        return {-dc->surfaceOrigin.x, -dc->surfaceOrigin.y, cairo_image_surface_get_width(dc->surface),
                cairo_image_surface_get_height(dc->surface)};
    return {0, 0, g_screenW, g_screenH};
}

Target GetTarget(DC* dc)
{
    // A Target without a surface means nothing to draw on: screen DCs, memory DCs with no bitmap
    // or the default one, and surface DCs lacking a surface.
    Target t;
    cairo_surface_t* s = nullptr;
    // The default bitmap of a fresh memory DC is shared by all of them: not drawn on.
    if (dc->type == DC::Type::Memory && dc->st.bitmap && dc->st.bitmap != DefaultBitmap())
    {
        Settle(dc->st.bitmap);
        s = dc->st.bitmap->surface;
    }
    else if (dc->type == DC::Type::Surface)
    {
        s = dc->surface;
        t.ox = dc->surfaceOrigin.x;
        t.oy = dc->surfaceOrigin.y;
    }
    if (!s)
        return t;
    // Flushed so pixels written straight through data agree with cairo's drawing; whoever writes
    // them calls MarkDirty afterwards.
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
} // namespace gf::gdi

using namespace gf::gdi;

HDC GetDC(HWND wnd)
{
    // Window DCs come from the window layer's hook, null while none is set; only a null window
    // makes a screen DC here.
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
    // Without a hook, or for a null window, the handle is deleted as a DC of its own.
    if (wnd && hook)
        return hook(wnd, hdc);
    return DeleteHandle(hdc, true) ? 1 : 0;
}

HDC CreateCompatibleDC(HDC)
{
    // The source DC is ignored; every new one is a memory DC.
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
    dc->saved.push_back(dc->st);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    auto dc = AsDC(hdc);
    if (!dc)
        return FALSE;
    const int n = static_cast<int>(dc->saved.size());
    // Negative values count back from the latest save: with 3 saved, -1 gives level 3 and -3 level
    // 1; 0 and -4 fail.
    const int level = saved < 0 ? n + saved + 1 : saved;
    if (level < 1 || level > n)
        return FALSE;
    // Copied out before the resize destroys that level and every later one; the swap then leaves
    // the old current state in restored, released on return.
    DCState restored(dc->saved[size_t(level - 1)]);
    dc->saved.resize(size_t(level - 1));
    dc->st.Swap(restored);
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    auto dc = AsDC(hdc);
    // A printer DC answers first; no answer falls through to the fixed values below.
    if (dc && dc->printer)
        if (const std::optional<int> answer = PrinterCaps(dc.get(), index))
            return *answer;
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
        return dc && dc->type != DC::Type::Screen ? DeviceBounds(dc).width : g_screenW.load();
    case VERTRES:
        return dc && dc->type != DC::Type::Screen ? DeviceBounds(dc).height : g_screenH.load();
    case HORZSIZE:
        // Millimetres at 96 dots per inch: 1920 pixels * 254 / 960 gives 508.
        return g_screenW * 254 / 960;
    case VERTSIZE:
        return g_screenH * 254 / 960;
    default:
        return 0;
    }
}

namespace
{
template <typename T> HGDIOBJ Swap(T*& slot, T* obj)
{
    T* old = slot;
    const auto h = HandleOf<HGDIOBJ>(old); // before the release may free it
    // Referencing the new object before releasing the old keeps a reselected object alive:
    // selecting the pen already selected leaves its count unchanged.
    AddRef(obj);
    slot = obj;
    Release(old);
    return h;
}
} // namespace

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h)
{
    auto dc = AsDC(hdc);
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
        if (dc->type != DC::Type::Memory)
            return nullptr;
        return Swap(dc->st.bitmap, static_cast<Bitmap*>(o.get()));
    case Kind::Region:
        // A region becomes the clip, and its region type comes back cast to a handle.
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
