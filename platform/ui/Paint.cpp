// Update regions, WM_PAINT and the device contexts of windows.

#include "platform/ui/Paint.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/UiState.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Window.h"
#include "platform/gdi/SurfaceDC.h"
#include "platform/threads/WaitHub.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <mutex>

using namespace gf::ui;

namespace
{
// Incremented each time a window DC is released and at each EndPaint; DrawSerial reads it, so a
// caller can compare two readings to see whether any drawing finished in between.
std::atomic<uint64_t> g_drawSerial{0};

using Lock = std::lock_guard<std::mutex>;

// Sole owner of one cairo region, destroyed when it leaves scope; copying is deleted so the region
// is never destroyed twice. `r` is sometimes assigned directly, but only while it is still null.
struct RegionPtr
{
    cairo_region_t* r = nullptr;
    RegionPtr() = default;
    explicit RegionPtr(cairo_region_t* p) : r(p) {}
    RegionPtr(const RegionPtr&) = delete;
    RegionPtr& operator=(const RegionPtr&) = delete;
    ~RegionPtr()
    {
        if (r)
            cairo_region_destroy(r);
    }
};

cairo_rectangle_int_t CairoRect(const RECT& r)
{
    // Turns left/top/right/bottom into x/y/width/height and clamps an inverted extent to zero:
    // RECT{10,5,4,20} gives {10,5,0,15}.
    return cairo_rectangle_int_t{r.left, r.top, std::max(0, int(r.right - r.left)),
                                 std::max(0, int(r.bottom - r.top))};
}

RECT ClientRectOf(const WindowData& w)
{
    return w.ClientRect();
}

// The part of the window's client area (with `whole`, of the whole window) that shows, in its client
// coordinates.
cairo_region_t* VisibleRegionLocked(const WindowData& win, bool whole = false)
{
    // With `whole`, the window's full rectangle expressed in client coordinates: client offset
    // (3,20) in a 100-wide window gives left -3 and right 97.
    auto crect = CairoRect(whole ? RECT{-win.client.left, -win.client.top, win.Width() - win.client.left,
                                        win.Height() - win.client.top}
                                 : ClientRectOf(win));
    cairo_region_t* vis = cairo_region_create_rectangle(&crect);
    // Child rectangles are in this window's client coordinates, so they can be subtracted as they
    // are.
    if (win.style & WS_CLIPCHILDREN)
    {
        for (HWND c : win.children)
        {
            auto child = FindWindowLocked(c);
            if (child && (child->style & WS_VISIBLE))
            {
                auto r = CairoRect(child->rect);
                cairo_region_subtract_rectangle(vis, &r);
            }
        }
    }
    // Walk up: dx, dy is the offset from the window's client to the current level's parent client.
    const WindowData* w = &win;
    std::shared_ptr<WindowData> hold;
    int dx = 0, dy = 0;
    while (w->parent)
    {
        hold = FindWindowLocked(w->parent);
        // A parent that cannot be found ends the walk, leaving the region clipped only by the
        // levels already seen.
        if (!hold)
            break;
        dx += w->rect.left + w->client.left;
        dy += w->rect.top + w->client.top;
        if (w->style & WS_CLIPSIBLINGS)
        {
            for (HWND s : hold->children)
            {
                // Only siblings ahead of this window in the parent's list are removed, so the
                // front of the list is treated as the top of the stacking order.
                if (s == w->hwnd)
                    break;
                auto sib = FindWindowLocked(s);
                if (sib && (sib->style & WS_VISIBLE))
                {
                    auto r = CairoRect(sib->rect);
                    r.x -= dx;
                    r.y -= dy;
                    cairo_region_subtract_rectangle(vis, &r);
                }
            }
        }
        // The parent's client area, moved into this window's client coordinates, bounds the
        // region, so anything outside any ancestor's client area drops out.
        auto pr = CairoRect(ClientRectOf(*hold));
        pr.x -= dx;
        pr.y -= dy;
        cairo_region_intersect_rectangle(vis, &pr);
        w = hold.get();
    }
    return vis;
}

void EnsureSurfaceLocked(WindowData& top)
{
    if (top.surface)
        return;
    // The surface is made on first use, at the top-level window's size, and at least 1×1 so a
    // zero-sized window still gets one.
    const int w = std::max(1, int(top.rect.right - top.rect.left));
    const int h = std::max(1, int(top.rect.bottom - top.rect.top));
    top.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
}

// The surface the window draws on, referenced for the caller, and its client origin there.
cairo_surface_t* SurfaceOfLocked(const WindowData& win, POINT* origin)
{
    // Every window in a tree draws on its top-level window's single surface. The extra reference
    // taken here belongs to the caller, which must release it.
    auto top = TopLevelLocked(win);
    EnsureSurfaceLocked(*top);
    *origin = TopOriginLocked(win);
    return cairo_surface_reference(top->surface);
}

HRGN ToHrgn(const cairo_region_t* r)
{
    // The result is the union of the region's rectangles; an empty region gives an empty HRGN. The
    // caller owns and deletes it.
    HRGN out = CreateRectRgn(0, 0, 0, 0);
    const int n = cairo_region_num_rectangles(r);
    for (int i = 0; i < n; ++i)
    {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(r, i, &c);
        HRGN part = CreateRectRgn(c.x, c.y, c.x + c.width, c.y + c.height);
        CombineRgn(out, out, part, RGN_OR);
        DeleteObject(part);
    }
    return out;
}

// The part of an HRGN inside `bounds`, taken row by row: a row that is one span is
// taken whole, others pixel by pixel.
cairo_region_t* RegionFromHrgn(HRGN region, const RECT& bounds)
{
    cairo_region_t* out = cairo_region_create();
    RECT box;
    // An empty HRGN gives an empty cairo region.
    if (GetRgnBox(region, &box) == NULLREGION)
        return out;
    box.left = std::max(box.left, bounds.left);
    box.top = std::max(box.top, bounds.top);
    box.right = std::min(box.right, bounds.right);
    box.bottom = std::min(box.bottom, bounds.bottom);
    HRGN row = CreateRectRgn(0, 0, 0, 0);
    HRGN rest = CreateRectRgn(0, 0, 0, 0);
    for (int y = box.top; y < box.bottom; ++y)
    {
        // Each pass intersects a one-pixel-high strip of the clipped box with the HRGN.
        SetRectRgn(row, box.left, y, box.right, y + 1);
        RECT span;
        if (CombineRgn(row, row, region, RGN_AND) == NULLREGION || GetRgnBox(row, &span) == NULLREGION)
            continue;
        // `rest` is the row's bounding span minus what the row covers. If nothing is left, the row
        // is one solid span and is added whole. Otherwise it is added pixel by pixel: covering x
        // 2–5 and 8–10 yields pixels 2, 3, 4, 8 and 9.
        SetRectRgn(rest, span.left, span.top, span.right, span.bottom);
        if (CombineRgn(rest, rest, row, RGN_DIFF) == NULLREGION)
        {
            auto cr = CairoRect(span);
            cairo_region_union_rectangle(out, &cr);
            continue;
        }
        for (int x = span.left; x < span.right; ++x)
        {
            if (PtInRegion(row, x, y))
            {
                cairo_rectangle_int_t px{x, y, 1, 1};
                cairo_region_union_rectangle(out, &px);
            }
        }
    }
    // Only the two work regions are deleted; the caller's HRGN is not changed.
    DeleteObject(row);
    DeleteObject(rest);
    return out;
}

// The region to act on in client coordinates: rect, region or the whole client area.
cairo_region_t* TargetRegion(const RECT* rect, HRGN region, const RECT& client)
{
    auto c = CairoRect(client);
    cairo_region_t* r;
    // A rectangle takes precedence over a region. Whichever is used, the result is clipped to the
    // client area, and the caller owns it.
    if (rect)
    {
        auto rr = CairoRect(*rect);
        r = cairo_region_create_rectangle(&rr);
    }
    else if (region)
    {
        r = RegionFromHrgn(region, client);
    }
    else
    {
        r = cairo_region_create_rectangle(&c);
    }
    cairo_region_intersect_rectangle(r, &c);
    return r;
}

// Declared ahead because ApplyLocked and ApplyToChildLocked call each other.
void ApplyLocked(WindowData& win, const cairo_region_t* area, UINT flags);

// Applies invalidation or validation of `area` (client coordinates of the child's parent) to the child.
void ApplyToChildLocked(WindowData& child, const cairo_region_t* area, UINT flags)
{
    // Works on a copy, so the caller's area can be passed on to every sibling unchanged.
    RegionPtr part(cairo_region_copy(area));
    if ((flags & RDW_INVALIDATE) && child.HasFrame() && (child.style & WS_VISIBLE))
    {
        // The part over the child's frame makes the frame due.
        RegionPtr frame(cairo_region_copy(part.r));
        // The frame part is the area within the child's window rectangle minus its client
        // rectangle, both in the parent's client coordinates.
        auto wr = CairoRect(child.rect);
        cairo_region_intersect_rectangle(frame.r, &wr);
        auto inner = CairoRect(RECT{child.rect.left + child.client.left, child.rect.top + child.client.top,
                                    child.rect.left + child.client.right, child.rect.top + child.client.bottom});
        cairo_region_subtract_rectangle(frame.r, &inner);
        if (!cairo_region_is_empty(frame.r))
            child.ncDirty = true;
    }
    // Moves into the child's client coordinates: a child at (50,30) with client offset (2,2) maps
    // parent point (60,40) to (8,8).
    cairo_region_translate(part.r, -(child.rect.left + child.client.left), -(child.rect.top + child.client.top));
    auto cr = CairoRect(ClientRectOf(child));
    cairo_region_intersect_rectangle(part.r, &cr);
    ApplyLocked(child, part.r, flags);
}

// Applies invalidation or validation of `area` (client coordinates of win) to each of win's children.
void ApplyToChildrenLocked(WindowData& win, const cairo_region_t* area, UINT flags)
{
    for (HWND c : win.children)
    {
        if (auto child = FindWindowLocked(c))
            ApplyToChildLocked(*child, area, flags);
    }
}

// Applies invalidation or validation of `area` (client coordinates of win) to win and, as the flags
// say, its children.
void ApplyLocked(WindowData& win, const cairo_region_t* area, UINT flags)
{
    // A hidden window neither gains nor loses update area, and its children are not reached
    // through it.
    if (!(win.style & WS_VISIBLE))
        return;
    // The frame flags are handled before the empty-area check, so they apply even when no client
    // area is given.
    if ((flags & RDW_INVALIDATE) && (flags & RDW_FRAME) && win.HasFrame())
        win.ncDirty = true;
    if ((flags & RDW_VALIDATE) && (flags & RDW_NOFRAME))
        win.ncDirty = false;
    if (cairo_region_is_empty(area))
        return;
    if (flags & RDW_INVALIDATE)
    {
        // A null `update` means nothing is due; the region is created on the first invalidation.
        if (!win.update)
            win.update = cairo_region_create();
        cairo_region_union(win.update, area);
        if (flags & RDW_ERASE)
            win.erase = true;
    }
    else if (flags & RDW_VALIDATE)
    {
        if (win.update)
        {
            cairo_region_subtract(win.update, area);
            // An emptied region is freed and `erase` is cleared, so a null `update` stays the only
            // "nothing due" state.
            if (cairo_region_is_empty(win.update))
            {
                cairo_region_destroy(win.update);
                win.update = nullptr;
                win.erase = false;
            }
        }
        if (flags & RDW_NOERASE)
            win.erase = false;
    }
    // Children are reached on request, or by default when this window does not clip them, since
    // its paint then covers them. RDW_NOCHILDREN (as sent by ValidateRect) overrides the default.
    const bool children = (flags & RDW_ALLCHILDREN) ||
                          (!(flags & RDW_NOCHILDREN) && !(win.style & WS_CLIPCHILDREN));
    if (children)
        ApplyToChildrenLocked(win, area, flags);
}

bool WaitsForPaintLocked(const WindowData& w)
{
    return w.update && IsVisibleLocked(w);
}

// Depth-first search in list order, testing each window before its children. A due frame alone
// also counts. Hidden windows skip their whole subtree. The filter limits which window is
// returned, but the search still descends through every visible window.
HWND FirstToPaintLocked(const std::vector<HWND>& list, DWORD threadId, HWND filter)
{
    for (HWND h : list)
    {
        auto w = FindWindowLocked(h);
        if (!w || !(w->style & WS_VISIBLE))
            continue;
        if (w->threadId == threadId && (w->update || w->ncDirty) && (!filter || filter == h))
            return h;
        if (HWND c = FirstToPaintLocked(w->children, threadId, filter))
            return c;
    }
    return nullptr;
}

void PaintTree(HWND hwnd)
{
    bool waits;
    std::vector<HWND> children;
    {
        // State is copied under the lock and the paint is delivered after it is released, because
        // BeginPaint and the handler take the same lock.
        Lock lock(gf::wait::Mutex());
        auto w = FindWindowLocked(hwnd);
        if (!w || !IsVisibleLocked(*w))
            return;
        waits = w->update != nullptr || w->ncDirty;
        children = w->children;
    }
    if (waits)
        DeliverPaint(hwnd, nullptr);
    // Children are painted after their parent and in reverse list order, so the front of the list
    // is drawn last, on top. Each child's due state is checked afresh, since the parent's
    // BeginPaint may have invalidated it.
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        PaintTree(*it);
}

// A device context for the window's client area (with `whole`, the whole window), clipped to `clip`
// (client coordinates), or to its visible region when clip is null.
HDC MakeWindowDC(HWND hwnd, const cairo_region_t* clip, bool whole = false)
{
    cairo_surface_t* surface = nullptr;
    POINT origin{};
    RegionPtr vis;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return nullptr;
        surface = SurfaceOfLocked(*win, &origin);
        vis.r = VisibleRegionLocked(*win, whole);
        // A window that does not show gets an empty clip: the DC is still valid but draws nothing.
        if (!IsVisibleLocked(*win))
            cairo_region_subtract(vis.r, vis.r);
        // For the whole window, the origin moves back from the client corner to the window's
        // corner, and the region moves with it.
        if (whole)
        {
            origin.x -= win->client.left;
            origin.y -= win->client.top;
            cairo_region_translate(vis.r, win->client.left, win->client.top);
        }
    }
    if (clip)
        cairo_region_intersect(vis.r, clip);
    HRGN rgn = ToHrgn(vis.r);
    // Only this function's own HRGN and surface reference are released here.
    HDC dc = gf::CreateSurfaceDC(surface, origin, rgn);
    DeleteObject(rgn);
    cairo_surface_destroy(surface);
    return dc;
}

// Installed with ReleaseDCHook by EnsurePaintHooks; the DC covers the visible client area.
HDC GetDCHook(HWND hwnd)
{
    return MakeWindowDC(hwnd, nullptr);
}

// Notes that a rectangle of the window's surface (client coordinates; null: the whole window) has
// been drawn on.
void AddDamage(HWND hwnd, const RECT* clientRect)
{
    // Damage gathers on the top-level window in surface coordinates: a client origin of (10,40) on
    // the surface turns client rectangle {0,0,5,5} into {10,40,5,5}.
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    if (!win)
        return;
    auto top = TopLevelLocked(*win);
    const POINT o = TopOriginLocked(*win);
    RECT r = clientRect ? *clientRect : RECT{-win->client.left, -win->client.top, win->Width() - win->client.left,
                                             win->Height() - win->client.top};
    auto cr = CairoRect(r);
    cr.x += o.x;
    cr.y += o.y;
    if (!top->damage)
        top->damage = cairo_region_create();
    cairo_region_union_rectangle(top->damage, &cr);
}

int ReleaseDCHook(HWND hwnd, HDC dc)
{
    // No drawn extent is known here, so the whole window is counted as damaged. Returns 1 when the
    // DC was deleted.
    AddDamage(hwnd, nullptr);
    ++g_drawSerial;
    return DeleteDC(dc) ? 1 : 0;
}
} // namespace

namespace gf::ui
{
// `before` and `after` are in the parent's client coordinates. A null `after` uncovers the whole
// old rectangle. Example: before {0,0,100,100}, after {50,0,150,100} leaves {0,0,50,100} uncovered
// and {50,0,100,100} still covered.
void InvalidateUncovered(HWND parent, const RECT& before, const RECT* after, const std::vector<HWND>& risen)
{
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(parent);
        if (!win || !IsVisibleLocked(*win))
            return;
        const auto was = CairoRect(before);
        RegionPtr uncovered(cairo_region_create_rectangle(&was));
        RegionPtr still(cairo_region_create());
        if (after)
        {
            const auto now = CairoRect(*after);
            cairo_region_subtract_rectangle(uncovered.r, &now);
            cairo_region_union_rectangle(still.r, &was);
            cairo_region_intersect_rectangle(still.r, &now);
        }
        const auto client = CairoRect(ClientRectOf(*win));
        cairo_region_intersect_rectangle(uncovered.r, &client);
        // The parent, and every window inside it, that shows where the child was.
        const UINT flags = RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN;
        ApplyLocked(*win, uncovered.r, flags);
        // Siblings that went above the child show where it still is.
        for (HWND s : risen)
        {
            auto sibling = FindWindowLocked(s);
            if (sibling && sibling->parent == parent && !cairo_region_is_empty(still.r))
                ApplyToChildLocked(*sibling, still.r, flags);
        }
    }
    // Waiters are woken only after the lock is released, so they can read the new update state.
    gf::wait::NotifyAll();
}

void InvalidateFrame(HWND hwnd)
{
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win || !win->HasFrame() || !IsVisibleLocked(*win))
            return;
        win->ncDirty = true;
    }
    gf::wait::NotifyAll();
}

bool PaintFrameIfDue(HWND hwnd)
{
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        // The flag is cleared before visibility is checked, so a due frame on a hidden window is
        // dropped rather than kept. WM_NCPAINT is sent outside the lock, with wParam 1 for the
        // whole frame.
        if (!win || !std::exchange(win->ncDirty, false) || !IsVisibleLocked(*win))
            return false;
    }
    SendMessage(hwnd, WM_NCPAINT, 1, 0);
    return true;
}

LRESULT DeliverPaint(HWND hwnd, WNDPROC proc)
{
    bool frameOnly;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return 0;
        // With only the frame due, WM_PAINT is skipped. A given `proc` is called directly;
        // otherwise the message goes through SendMessage.
        frameOnly = win->ncDirty && !win->update;
    }
    LRESULT result = 0;
    if (!frameOnly)
        result = proc ? gf::ui::CallProcGuarded(proc, hwnd, WM_PAINT, 0, 0) : SendMessage(hwnd, WM_PAINT, 0, 0);
    // A frame that the handler did not paint (or that waited alone) is painted now.
    PaintFrameIfDue(hwnd);
    return result;
}

uint64_t DrawSerial()
{
    return g_drawSerial.load();
}

HWND NextPaintWindowLocked(const ThreadQueue& q, HWND hwndFilter)
{
    // A filter of -1 asks only for messages without a window, so no window paint can be due.
    if (hwndFilter == reinterpret_cast<HWND>(-1))
        return nullptr;
    return FirstToPaintLocked(State().topLevel, q.threadId, hwndFilter);
}

void EnsurePaintHooks()
{
    static std::once_flag once;
    // The hooks are installed once per process, even when several threads call this at the same
    // time.
    std::call_once(once, [] { gf::SetWindowDCHooks(GetDCHook, ReleaseDCHook); });
}

LRESULT EraseWithClassBrush(HWND hwnd, HDC dc)
{
    HBRUSH brush = nullptr;
    RECT client{};
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return 0;
        brush = win->cls->background;
        client = ClientRectOf(*win);
    }
    // Returns 0 with no class brush, so BeginPaint leaves fErase TRUE for the handler.
    if (!brush || !dc)
        return 0;
    return FillRect(dc, &client, brush) ? 1 : 0;
}

void ResizeSurface(HWND hwnd)
{
    cairo_surface_t* old = nullptr;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win || win->parent || !win->surface)
            return;
        const int w = std::max(1, int(win->rect.right - win->rect.left));
        const int h = std::max(1, int(win->rect.bottom - win->rect.top));
        // Only an existing top-level surface whose size changed is replaced.
        if (cairo_image_surface_get_width(win->surface) == w && cairo_image_surface_get_height(win->surface) == h)
            return;
        old = win->surface;
        win->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        const cairo_rectangle_int_t all{0, 0, w, h};
        if (!win->damage)
            win->damage = cairo_region_create();
        cairo_region_union_rectangle(win->damage, &all);
        cairo_t* cr = cairo_create(win->surface);
        // SOURCE copies the old pixels, alpha included, rather than blending them. The old image
        // lands at the top-left, and the new area beyond it stays as cairo created it. The whole
        // new surface is marked damaged.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, old, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(old);
}

bool TakeDamage(HWND hwnd, std::vector<RECT>* rects)
{
    cairo_region_t* damage;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win || win->parent)
            return false;
        // Taking the region clears it, so each piece of damage is reported once. The rectangles
        // are in surface coordinates, and `rects` may be null to just test for damage.
        damage = std::exchange(win->damage, nullptr);
    }
    if (!damage)
        return false;
    const int n = cairo_region_num_rectangles(damage);
    for (int i = 0; rects && i < n; ++i)
    {
        cairo_rectangle_int_t c;
        cairo_region_get_rectangle(damage, i, &c);
        rects->push_back(RECT{c.x, c.y, c.x + c.width, c.y + c.height});
    }
    cairo_region_destroy(damage);
    return n > 0;
}

cairo_surface_t* WindowSurface(HWND hwnd, POINT* origin)
{
    Lock lock(gf::wait::Mutex());
    auto win = FindWindowLocked(hwnd);
    POINT at{};
    // The surface comes back with a reference the caller must release. When the window is not
    // found, the result is null and the origin is zero.
    cairo_surface_t* surface = win ? SurfaceOfLocked(*win, &at) : nullptr;
    if (origin)
        *origin = at;
    return surface;
}
} // namespace gf::ui

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    if (!ps)
        return nullptr;
    *ps = PAINTSTRUCT{};
    // The frame is painted first, before the client paint that follows.
    PaintFrameIfDue(hwnd);
    RegionPtr update;
    bool erase = false;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return nullptr;
        // Taking the region and the flag means the window is no longer due once painting begins.
        update.r = std::exchange(win->update, nullptr);
        erase = std::exchange(win->erase, false);
        // What this window paints covers its children there unless it clips them: a child
        // that painted itself since this window was invalidated (at once, or before its
        // parent's turn) paints again after it, or it is lost under the parent's paint.
        if (update.r && !(win->style & WS_CLIPCHILDREN))
            ApplyToChildrenLocked(*win, update.r, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
    }
    // With nothing due, an empty region gives an empty rcPaint and a DC that draws nothing.
    if (!update.r)
        update.r = cairo_region_create();
    cairo_rectangle_int_t box;
    cairo_region_get_extents(update.r, &box);
    ps->rcPaint = RECT{box.x, box.y, box.x + box.width, box.y + box.height};
    ps->hdc = MakeWindowDC(hwnd, update.r);
    ps->fErase = erase ? TRUE : FALSE;
    // WM_ERASEBKGND is sent only when there is a DC; a nonzero reply means the background was
    // erased.
    if (erase && ps->hdc && SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(ps->hdc), 0))
        ps->fErase = FALSE;
    return ps->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (ps && ps->hdc)
    {
        // Only the bounding box of the paint, in client coordinates, is recorded as damage.
        AddDamage(hwnd, &ps->rcPaint);
        DeleteDC(ps->hdc);
    }
    // The serial advances even when there was no DC.
    ++g_drawSerial;
    return TRUE;
}

HDC GetWindowDC(HWND hwnd)
{
    return MakeWindowDC(hwnd, nullptr, true);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags)
{
    RECT client;
    // GetClientRect fails for a window that does not exist, and the call then returns FALSE.
    if (!GetClientRect(hwnd, &client))
        return FALSE;
    if (flags & (RDW_INVALIDATE | RDW_VALIDATE))
    {
        // The target region is built before the lock is taken, because RegionFromHrgn makes many
        // GDI calls.
        RegionPtr area(TargetRegion(rect, region, client));
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (win && IsVisibleLocked(*win))
            ApplyLocked(*win, area.r, flags);
    }
    // The owner thread may wait for messages.
    gf::wait::NotifyAll();
    // Painting runs at once on the calling thread through PaintTree; ERASENOW also leads to a full
    // paint, not just an erase.
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW))
        PaintTree(hwnd);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase)
{
    return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rect)
{
    // RDW_NOCHILDREN restricts the change to this window's update region; `erase` is cleared only
    // when the region becomes empty.
    return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL UpdateWindow(HWND hwnd)
{
    if (!IsWindow(hwnd))
        return FALSE;
    // Paints the window and its due descendants right away, on this thread.
    PaintTree(hwnd);
    // A top-level window's paint shows at once, before whatever its caller does next.
    if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD))
        gf::ui::PresentNow();
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase)
{
    bool any;
    {
        Lock lock(gf::wait::Mutex());
        auto win = FindWindowLocked(hwnd);
        if (!win)
            return FALSE;
        any = WaitsForPaintLocked(*win);
        if (rect)
        {
            *rect = RECT{0, 0, 0, 0};
            if (any)
            {
                cairo_rectangle_int_t b;
                cairo_region_get_extents(win->update, &b);
                *rect = RECT{b.x, b.y, b.x + b.width, b.y + b.height};
            }
        }
    }
    // With `erase`, RedrawWindow's RDW_ERASENOW runs PaintTree, which paints the tree in full
    // rather than only erasing it.
    if (any && erase)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASENOW);
    return any ? TRUE : FALSE;
}
