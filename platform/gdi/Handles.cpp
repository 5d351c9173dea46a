// The handle table: handles, pins and selections, and deletion.

#include "platform/gdi/DC.h"
#include "platform/gdi/GdiInternal.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace gf::gdi
{
namespace
{
// Handles are multiples of 4, never 0 and never reused. Stock objects have fixed
// handles below kFirstHandle and are found without the table; the others are spread
// over shards by handle, so that threads drawing on device contexts of their own
// seldom meet on one lock.
constexpr uintptr_t kFirstHandle = 4 * 64;
static_assert(4 * (kStockIndexCount + 1) <= kFirstHandle, "stock handles stay below the counted ones");
constexpr size_t kShards = 16;

struct alignas(64) Shard
{
    std::shared_mutex mutex;
    std::unordered_map<uintptr_t, Object*> objects;
};

struct HandleTable
{
    std::atomic<uintptr_t> last{kFirstHandle};
    Shard shards[kShards];
};

HandleTable& Table()
{
    // Never destroyed: objects may outlive every static of the program.
    static HandleTable* t = new HandleTable;
    return *t;
}

Shard& ShardOf(uintptr_t handle)
{
    return Table().shards[(handle >> 2) % kShards];
}

Object* StockByHandle(uintptr_t handle)
{
    return handle % 4 == 0 ? StockAt(int(handle / 4) - 1) : nullptr;
}

// Takes a dying object out of the table and frees it.
void Destroy(Object* o)
{
    {
        Shard& s = ShardOf(o->handle);
        std::unique_lock lock(s.mutex);
        s.objects.erase(o->handle);
    }
    delete o;
}
} // namespace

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
    obj->handle = Table().last.fetch_add(4, std::memory_order_relaxed) + 4;
    Shard& s = ShardOf(obj->handle);
    std::unique_lock lock(s.mutex);
    s.objects.emplace(obj->handle, obj);
    return reinterpret_cast<void*>(obj->handle);
}

void RegisterStock(Object* obj, int index)
{
    obj->stock = true;
    obj->handle = 4 * uintptr_t(index + 1);
}

size_t ObjectCount()
{
    size_t n = 0;
    for (Shard& s : Table().shards)
    {
        std::shared_lock lock(s.mutex);
        n += s.objects.size();
    }
    return n;
}

Ref<Object> Lookup(const void* handle)
{
    const auto h = reinterpret_cast<uintptr_t>(handle);
    if (h == 0)
        return {};
    if (h < kFirstHandle)
        return Ref<Object>(StockByHandle(h));
    Shard& shard = ShardOf(h);
    std::shared_lock lock(shard.mutex);
    auto it = shard.objects.find(h);
    if (it == shard.objects.end())
        return {};
    Object* o = it->second;
    uint32_t s = o->state.load(std::memory_order_relaxed);
    do
    {
        if (s == Object::kPending)
            return {}; // dying
    } while (!o->state.compare_exchange_weak(s, s + 1, std::memory_order_acquire, std::memory_order_relaxed));
    return Ref<Object>(o);
}

void AddRef(Object* o)
{
    if (o && !o->stock)
        o->state.fetch_add(1, std::memory_order_relaxed);
}

void Release(Object* o)
{
    if (!o || o->stock)
        return;
    // Exactly one release sees a pending object's count reach zero.
    if (o->state.fetch_sub(1, std::memory_order_acq_rel) == (Object::kPending | 1))
        Destroy(o);
}

bool DeleteHandle(const void* handle, bool dc)
{
    const auto h = reinterpret_cast<uintptr_t>(handle);
    if (h < kFirstHandle)
        return !dc && StockByHandle(h); // stock objects stay
    Object* doomed = nullptr;
    {
        Shard& shard = ShardOf(h);
        std::unique_lock lock(shard.mutex);
        auto it = shard.objects.find(h);
        if (it == shard.objects.end() || (it->second->kind == Kind::DC) != dc)
            return false;
        Object* o = it->second;
        // Still pinned or selected somewhere: goes when the last holder lets go.
        if (o->state.fetch_or(Object::kPending, std::memory_order_acq_rel) == 0)
        {
            shard.objects.erase(it);
            doomed = o;
        }
    }
    delete doomed;
    return true;
}
} // namespace gf::gdi

using namespace gf::gdi;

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

BOOL DeleteObject(HGDIOBJ h)
{
    return DeleteHandle(h, false) ? TRUE : FALSE;
}
