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
// Handles are multiples of 4, never 0 and never reused.
struct HandleTable
{
    std::shared_mutex mutex;
    std::unordered_map<uintptr_t, Object*> objects;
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
    HandleTable& t = Table();
    std::unique_lock lock(t.mutex);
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
            t.objects.erase(it);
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
