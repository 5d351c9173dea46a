// Banded drawing: calls drawing on a recorded bitmap are kept with their device
// context's state and painted in bands of rows over the worker pool.

#include "platform/gdi/BandedDrawing.h"
#include "platform/gdi/GdiInternal.h"

#include "platform/base/Parallel.h"

#include <algorithm>
#include <climits>
#include <new>

namespace gf::gdi
{
std::atomic<int> g_recordings{0};

struct KeptCall
{
    DCState st;
    RECT bounds; // device pixels the call can touch
    std::function<void(HDC)> paint;
};

struct Recording
{
    int depth = 0;
    bool painting = false;
    std::vector<KeptCall> calls;
};

namespace
{
// Bands hold at least this many rows; there are up to three per thread, so that
// threads whose bands hold little take more of them.
constexpr int kMinBandRows = 48;
constexpr int kBandsPerThread = 3;
constexpr RECT kAnywhere{INT_MIN / 4, INT_MIN / 4, INT_MAX / 4, INT_MAX / 4};

// Device pixels a pen can reach beyond the points it is drawn through.
int PenReach(const Pen* pen)
{
    if (!pen || pen->Style() == PS_NULL)
        return 2;
    const int w = std::max(pen->width, 1);
    const bool miter = (pen->style & PS_JOIN_MASK) == PS_JOIN_MITER;
    return (miter ? 6 : 1) * w + 4;
}

// One band of rows [top, bottom) of the bitmap: a surface DC over those rows in the
// bitmap's device coordinates, replaying every call that reaches it.
void PaintBand(Bitmap* b, const std::vector<KeptCall>& calls, int top, int bottom)
{
    uint8_t* data = cairo_image_surface_get_data(b->surface);
    const int stride = cairo_image_surface_get_stride(b->surface);
    cairo_surface_t* s = cairo_image_surface_create_for_data(data + size_t(top) * stride, CAIRO_FORMAT_ARGB32,
                                                             b->width, bottom - top, stride);
    HDC band = gf::CreateSurfaceDC(s, POINT{0, -top}, nullptr);
    cairo_surface_destroy(s);
    if (!band)
        throw std::bad_alloc();
    {
        Ref<DC> dc = AsDC(band);
        for (const KeptCall& c : calls)
        {
            if (c.bounds.bottom <= top || c.bounds.top >= bottom)
                continue;
            dc->st = c.st;
            c.paint(band);
        }
    }
    DeleteDC(band);
}

void Paint(Bitmap* b, const std::vector<KeptCall>& calls)
{
    cairo_surface_flush(b->surface);
    const int h = b->height;
    const int threads = gf::MaxThreads();
    const int bands = threads > 1 ? std::clamp(h / kMinBandRows, 1, kBandsPerThread * threads) : 1;
    gf::ParallelFor(bands, bands,
                    [&](long long first, long long end)
                    {
                        for (long long k = first; k < end; ++k)
                            PaintBand(b, calls, int(h * k / bands), int(h * (k + 1) / bands));
                    });
    cairo_surface_mark_dirty(b->surface);
}
} // namespace

bool KeepCall(DC* dc, const RECT* bounds, std::function<void(HDC)> paint)
{
    Bitmap* b = dc->type == DC::Type::Memory ? dc->st.bitmap : nullptr;
    if (!b || !b->recording || b->recording->painting || dc->inPath)
        return false;
    RECT r = kAnywhere;
    if (bounds)
    {
        const int reach = PenReach(dc->st.pen);
        r.left = std::min(bounds->left, bounds->right) + OffX(dc) - reach;
        r.right = std::max(bounds->left, bounds->right) + OffX(dc) + reach;
        r.top = std::min(bounds->top, bounds->bottom) + OffY(dc) - reach;
        r.bottom = std::max(bounds->top, bounds->bottom) + OffY(dc) + reach;
    }
    if (dc->st.clip)
    {
        cairo_rectangle_int_t e;
        cairo_region_get_extents(dc->st.clip, &e);
        r.top = std::max<LONG>(r.top, e.y);
        r.bottom = std::min<LONG>(r.bottom, e.y + e.height);
    }
    b->recording->calls.push_back(KeptCall{dc->st, r, std::move(paint)});
    return true;
}

void SettleSlow(Bitmap* b)
{
    Recording* r = b->recording;
    if (r->painting || r->calls.empty())
        return;
    std::vector<KeptCall> calls;
    calls.swap(r->calls);
    r->painting = true;
    try
    {
        Paint(b, calls);
    }
    catch (...)
    {
        r->painting = false;
        throw;
    }
    r->painting = false;
}

void DropRecording(Bitmap* b)
{
    if (!b->recording)
        return;
    delete b->recording;
    b->recording = nullptr;
    g_recordings.fetch_sub(1, std::memory_order_relaxed);
}
} // namespace gf::gdi

using namespace gf::gdi;

namespace gf
{
void BeginBandedDrawing(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc || dc->type != DC::Type::Memory || gf::MaxThreads() <= 1)
        return;
    Bitmap* b = dc->st.bitmap;
    if (!b || b == DefaultBitmap() || b->externalBits || !b->surface)
        return;
    if (!b->recording)
    {
        b->recording = new Recording;
        g_recordings.fetch_add(1, std::memory_order_relaxed);
    }
    ++b->recording->depth;
}

void EndBandedDrawing(HDC hdc)
{
    auto dc = AsDC(hdc);
    if (!dc || dc->type != DC::Type::Memory)
        return;
    Bitmap* b = dc->st.bitmap;
    if (!b || !b->recording)
        return;
    // The recording ends at the outermost call even when painting fails.
    struct Ending
    {
        Bitmap* b;
        ~Ending()
        {
            if (--b->recording->depth <= 0)
                DropRecording(b);
        }
    } ending{b};
    SettleSlow(b);
}
} // namespace gf

#if defined(__SANITIZE_THREAD__)
// Bands run Cairo on several threads at once, and Cairo hands its small objects (clips,
// patterns, contexts) from thread to thread through lock-free pools whose atomics
// ThreadSanitizer cannot see in an uninstrumented library: its copies into a recycled
// object would read as races. Cairo also takes a font's lock and its glyph cache's lock
// in either order; text runs on one thread at a time (gf::LockText), so those cycles
// cannot close.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions()
{
    return "race:libcairo.so\ndeadlock:libcairo.so\n";
}
#endif
