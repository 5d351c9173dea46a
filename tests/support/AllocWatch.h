#pragma once
// Records the largest single operator-new request made on this thread while an
// AllocWatch object lives. AllocFailure makes this thread's operator-new requests of
// at least a given size fail (std::bad_alloc) while it lives.

#include <cstddef>

class AllocWatch
{
public:
    AllocWatch();
    ~AllocWatch();
    size_t Largest() const;
};

class AllocFailure
{
public:
    explicit AllocFailure(size_t atLeast);
    ~AllocFailure();
    AllocFailure(const AllocFailure&) = delete;
    AllocFailure& operator=(const AllocFailure&) = delete;
};
