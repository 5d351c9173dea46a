#pragma once
// Records the largest single operator-new request made on this thread while an
// AllocWatch object lives.

#include <cstddef>

class AllocWatch
{
public:
    AllocWatch();
    ~AllocWatch();
    size_t Largest() const;
};
