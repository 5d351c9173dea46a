#include "tests/support/AllocWatch.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local bool t_watch = false;
thread_local size_t t_largest = 0;
// Requests of at least this size fail on this thread (0: none).
thread_local size_t t_failAtLeast = 0;
} // namespace

AllocFailure::AllocFailure(size_t atLeast)
{
    t_failAtLeast = atLeast;
}

AllocFailure::~AllocFailure()
{
    t_failAtLeast = 0;
}

AllocWatch::AllocWatch()
{
    t_largest = 0;
    t_watch = true;
}

AllocWatch::~AllocWatch()
{
    t_watch = false;
}

size_t AllocWatch::Largest() const
{
    return t_largest;
}

// The test program's global allocator: malloc with a note of the request size.
void* operator new(size_t n)
{
    if (t_watch && n > t_largest)
        t_largest = n;
    if (t_failAtLeast && n >= t_failAtLeast)
        throw std::bad_alloc();
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}

void* operator new[](size_t n)
{
    return operator new(n);
}

// The nothrow forms too: their blocks are freed by the replaced deletes above.
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    try
    {
        return operator new(n);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    return operator new(n, std::nothrow);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, size_t) noexcept
{
    std::free(p);
}
