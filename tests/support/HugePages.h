#pragma once
// Whether a block lies in a mapping marked for transparent huge pages.

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>

// True when the mapping holding p carries the "hg" flag in /proc/self/smaps; nullopt where
// the kernel does not tell (no smaps, no transparent huge pages).
inline std::optional<bool> MarkedForHugePages(const void* p)
{
    std::ifstream smaps("/proc/self/smaps");
    if (!smaps || !std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        return std::nullopt;
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    bool inside = false, marked = false;
    for (std::string line; std::getline(smaps, line);)
    {
        uintptr_t lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &lo, &hi) == 2 && line.find(':') > 8)
            inside = lo <= at && at < hi;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            marked = line.find(" hg") != std::string::npos;
    }
    return marked;
}
