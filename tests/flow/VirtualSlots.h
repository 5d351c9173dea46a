#pragma once
// The vtable slot of a virtual member function, read from its member-pointer
// representation under the Itanium C++ ABI of x86-64: the pointer field holds
// 1 + the slot's byte offset in the vtable. -1 for anything else.

#include <cstddef>
#include <cstdint>
#include <cstring>

template <typename MemberFn> std::ptrdiff_t VirtualSlot(MemberFn fn)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    struct Representation
    {
        std::uintptr_t ptr;
        std::ptrdiff_t adj;
    };
    static_assert(sizeof(MemberFn) == sizeof(Representation));
    Representation r;
    std::memcpy(&r, &fn, sizeof r);
    if ((r.ptr & 1) == 0)
        return -1;
    return static_cast<std::ptrdiff_t>((r.ptr - 1) / sizeof(void*));
#else
    (void)fn;
    return -1;
#endif
}

constexpr bool kVirtualSlotsReadable =
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    true;
#else
    false;
#endif
