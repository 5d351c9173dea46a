#include "views/WorkspaceSurface.h"

#include "platform/base/Parallel.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

// The calling thread's kept surfaces: the large one drawn on, and the picture
// shrunk from it at the last paint with a key per shrunk row. A shrunk row is a
// function of its source rows alone (an integer factor of area averaging), so a
// row whose source rows are what they were, here or shifted by whole rows as a
// vertical scroll shifts them, is taken from the last picture instead of being
// shrunk again.
struct CWorkspaceSurface::KeptStore
{
    // A 32-bit top-down section selected into a memory device context.
    struct Section
    {
        CDC dc;
        CBitmap bitmap;
        CBitmap* old = nullptr;
        uint32_t* bits = nullptr;
        int width = 0, height = 0;

        ~Section() { Free(); }
        void Free()
        {
            if (dc.m_hDC)
            {
                dc.SelectObject(old);
                dc.DeleteDC();
            }
            bitmap.DeleteObject();
            old = nullptr;
            bits = nullptr;
            width = height = 0;
        }
        bool Make(CDC* target, int w, int h)
        {
            Free();
            if (!dc.CreateCompatibleDC(target))
                return false;
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            info.bmiHeader.biWidth = w;
            info.bmiHeader.biHeight = -h;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            void* pixels = nullptr;
            HBITMAP made = ::CreateDIBSection(dc.m_hDC, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
            if (!made || !pixels)
            {
                if (made)
                    ::DeleteObject(made);
                dc.DeleteDC();
                return false;
            }
            bitmap.Attach(made);
            old = dc.SelectObject(&bitmap);
            bits = static_cast<uint32_t*>(pixels);
            width = w;
            height = h;
            return true;
        }
    };

    Section large;
    Section shrunk;
    int factor = 0;
    std::vector<uint64_t> rowKeys; // per shrunk row of the last paint; empty: none valid

    void Free()
    {
        large.Free();
        shrunk.Free();
        rowKeys.clear();
    }
    bool Fit(CDC* target, int w, int h)
    {
        if (large.dc.m_hDC && w <= large.width && h <= large.height)
            return true;
        rowKeys.clear();
        return large.Make(target, w, h);
    }
};

namespace
{
using KeptStore = CWorkspaceSurface::KeptStore;

KeptStore& Store()
{
    thread_local KeptStore store;
    return store;
}

// Paints of the workspace view under way on this thread.
thread_local int t_keepDepth = 0;

// A 64-bit key of one row of pixels, in four independent lanes so that the
// multiplications overlap.
uint64_t RowKey(const uint32_t* row, int width)
{
    uint64_t a = 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(width), b = 0xC2B2AE3D27D4EB4Full,
             c = 0x165667B19E3779F9ull, d = 0x27D4EB2F165667C5ull;
    constexpr uint64_t kMul = 0xFF51AFD7ED558CCDull;
    int x = 0;
    for (; x + 8 <= width; x += 8)
    {
        uint64_t v[4];
        std::memcpy(v, row + x, 32);
        a = (a ^ v[0]) * kMul;
        b = (b ^ v[1]) * kMul;
        c = (c ^ v[2]) * kMul;
        d = (d ^ v[3]) * kMul;
        a ^= a >> 29;
        b ^= b >> 29;
        c ^= c >> 29;
        d ^= d >> 29;
    }
    for (; x < width; ++x)
        a = ((a ^ row[x]) * kMul) ^ (a >> 31);
    uint64_t h = a ^ (b * 0x9E3779B97F4A7C15ull) ^ (c * 0xC4CEB9FE1A85EC53ull) ^ (d * 0x165667B19E3779F9ull);
    h ^= h >> 33;
    h *= kMul;
    return h ^ (h >> 33);
}

// The integer shrink factor a scale stands for, 0 when it is none.
int ShrinkFactor(double scale)
{
    if (scale <= 0 || scale >= 1)
        return 0;
    const double f = std::round(1.0 / scale);
    return std::fabs(f * scale - 1.0) < 1e-9 ? static_cast<int>(f) : 0;
}
} // namespace

CWorkspaceSurface::KeepScope::KeepScope()
{
    ++t_keepDepth;
}

CWorkspaceSurface::KeepScope::~KeepScope()
{
    --t_keepDepth;
}

CWorkspaceSurface::CWorkspaceSurface(CDC* target, const CRect& rect, double scale, KeptStore* store,
                                     std::unique_ptr<KeptStore> own)
    : m_target(target), m_rect(rect), m_scale(scale), m_store(store), m_own(std::move(own))
{
    CDC& dc = m_store->large.dc;
    m_saved = dc.SaveDC();
    dc.SetWindowOrg(rect.left, rect.top);
}

CWorkspaceSurface::~CWorkspaceSurface()
{
    CDC& dc = m_store->large.dc;
    const int w = m_rect.Width(), h = m_rect.Height();
    dc.SetWindowOrg(m_rect.left, m_rect.top);
    const int factor = ShrinkFactor(m_scale);
    if (m_scale == 1.0)
    {
        m_target->BitBlt(m_rect.left, m_rect.top, w, h, &dc, m_rect.left, m_rect.top, SRCCOPY);
    }
    else if (!m_own && factor && m_rect.left == 0 && m_rect.top == 0 && w % factor == 0 && h % factor == 0)
    {
        ShrinkKept(factor);
    }
    else
    {
        const int old = m_target->SetStretchBltMode(HALFTONE);
        m_target->StretchBlt(int(m_rect.left * m_scale), int(m_rect.top * m_scale), int(w * m_scale),
                             int(h * m_scale), &dc, m_rect.left, m_rect.top, w, h, SRCCOPY);
        m_target->SetStretchBltMode(old);
    }
    dc.RestoreDC(m_saved);
}

void CWorkspaceSurface::ShrinkKept(int factor)
{
    KeptStore& store = *m_store;
    const int w = m_rect.Width(), h = m_rect.Height();
    const int sw = w / factor, sh = h / factor;
    if (store.shrunk.width != sw || store.shrunk.height != sh || store.factor != factor)
    {
        store.rowKeys.clear();
        store.factor = factor;
        if (!store.shrunk.Make(m_target, sw, sh))
        {
            store.factor = 0;
            const int old = m_target->SetStretchBltMode(HALFTONE);
            m_target->StretchBlt(0, 0, sw, sh, &store.large.dc, 0, 0, w, h, SRCCOPY);
            m_target->SetStretchBltMode(old);
            return;
        }
    }

    // The key of each shrunk row: its source rows' keys combined.
    const uint32_t* large = store.large.bits;
    const size_t stride = static_cast<size_t>(store.large.width);
    std::vector<uint64_t> keys(static_cast<size_t>(sh));
    const int threads = gf::BandsFor(sh, 16, double(w) * h, 4e5);
    gf::ParallelFor(sh, threads,
                    [&](long long k0, long long k1)
                    {
                        for (long long k = k0; k < k1; ++k)
                        {
                            uint64_t key = 0xCBF29CE484222325ull;
                            for (int r = 0; r < factor; ++r)
                                key = (key ^ RowKey(large + (size_t(k) * factor + r) * stride, w)) *
                                      0x100000001B3ull;
                            keys[size_t(k)] = key;
                        }
                    });

    // Rows kept in place, rows taken from elsewhere in the last picture, rows to shrink.
    std::vector<int> from(static_cast<size_t>(sh), -1);
    if (store.rowKeys.size() == keys.size())
    {
        std::unordered_map<uint64_t, int> earlier;
        earlier.reserve(keys.size());
        for (int k = 0; k < sh; ++k)
            earlier.emplace(store.rowKeys[size_t(k)], k);
        for (int k = 0; k < sh; ++k)
        {
            if (keys[size_t(k)] == store.rowKeys[size_t(k)])
                from[size_t(k)] = k;
            else if (auto it = earlier.find(keys[size_t(k)]); it != earlier.end())
                from[size_t(k)] = it->second;
        }
    }
    uint32_t* picture = store.shrunk.bits;
    const size_t row = static_cast<size_t>(sw);
    bool moved = false;
    for (int k = 0; k < sh && !moved; ++k)
        moved = from[size_t(k)] >= 0 && from[size_t(k)] != k;
    if (moved)
    {
        const std::vector<uint32_t> last(picture, picture + row * size_t(sh));
        for (int k = 0; k < sh; ++k)
            if (from[size_t(k)] >= 0 && from[size_t(k)] != k)
                std::memcpy(picture + row * size_t(k), last.data() + row * size_t(from[size_t(k)]), row * 4);
    }
    const int old = store.shrunk.dc.SetStretchBltMode(HALFTONE);
    for (int k = 0; k < sh;)
    {
        if (from[size_t(k)] >= 0)
        {
            ++k;
            continue;
        }
        int end = k + 1;
        while (end < sh && from[size_t(end)] < 0)
            ++end;
        store.shrunk.dc.StretchBlt(0, k, sw, end - k, &store.large.dc, 0, k * factor, w, (end - k) * factor,
                                   SRCCOPY);
        k = end;
    }
    store.shrunk.dc.SetStretchBltMode(old);
    store.rowKeys = std::move(keys);
    m_target->BitBlt(0, 0, sw, sh, &store.shrunk.dc, 0, 0, SRCCOPY);
}

CDC* CWorkspaceSurface::GetDC()
{
    return &m_store->large.dc;
}

IOffscreenSurface* CWorkspaceSurface::Make(CDC* target, const CRect& rect, double scale)
{
    if (!target || target->IsPrinting() || rect.Width() <= 0 || rect.Height() <= 0)
        return nullptr;
    if (t_keepDepth > 0)
    {
        if (!Store().Fit(target, rect.Width(), rect.Height()))
            return nullptr;
        return new CWorkspaceSurface(target, rect, scale, &Store(), nullptr);
    }
    // Other pictures (snapshots, small windows) get a surface of their own for this paint.
    auto own = std::make_unique<KeptStore>();
    if (!own->large.Make(target, rect.Width(), rect.Height()))
        return nullptr;
    KeptStore* store = own.get();
    return new CWorkspaceSurface(target, rect, scale, store, std::move(own));
}

long long CWorkspaceSurface::KeptBytes()
{
    const KeptStore& s = Store();
    return (static_cast<long long>(s.large.width) * s.large.height +
            static_cast<long long>(s.shrunk.width) * s.shrunk.height) *
           4;
}

void CWorkspaceSurface::ReleaseKept()
{
    Store().Free();
}
