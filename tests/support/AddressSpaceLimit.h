#pragma once
// Holds the process's address space, while the object lives, to what it maps now plus
// `headroom` bytes, so that a larger allocation fails as it does when memory runs out.
// Other threads of the process must not allocate meanwhile. A sanitizer's allocator
// ends the process where memory runs out instead of failing the allocation: under one
// (found at run time, since the tests' own code may be built without it) nothing is
// limited and Reason() says why.

#include <dlfcn.h>
#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace gf::testing
{
// The figure of /proc/self/status under `key` ("VmSize", "VmRSS", ...) in bytes; 0 when
// unknown.
inline size_t ProcessStatusBytes(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0)
            return static_cast<size_t>(std::stoull(line.substr(key.size() + 1))) * 1024;
    return 0;
}

class AddressSpaceLimit
{
public:
    explicit AddressSpaceLimit(size_t headroom)
    {
        if (UnderSanitizer())
        {
            m_reason = "a sanitizer's allocator ends the process where memory runs out";
            return;
        }
        const size_t mapped = MappedBytes();
        if (mapped == 0 || getrlimit(RLIMIT_AS, &m_old) != 0)
        {
            m_reason = "the process's address space cannot be measured or limited here";
            return;
        }
        rlimit limit = m_old;
        limit.rlim_cur = mapped + headroom;
        if (m_old.rlim_max != RLIM_INFINITY && limit.rlim_cur > m_old.rlim_max)
            limit.rlim_cur = m_old.rlim_max;
        m_active = setrlimit(RLIMIT_AS, &limit) == 0;
        if (!m_active)
            m_reason = "the process's address space cannot be limited here";
    }
    ~AddressSpaceLimit()
    {
        if (m_active)
            setrlimit(RLIMIT_AS, &m_old);
    }
    AddressSpaceLimit(const AddressSpaceLimit&) = delete;
    AddressSpaceLimit& operator=(const AddressSpaceLimit&) = delete;

    bool Active() const { return m_active; }
    // Why nothing is limited (empty when the limit holds).
    const std::string& Reason() const { return m_reason; }

    // Whether a sanitizer's allocator serves the process (found at run time).
    static bool UnderSanitizer()
    {
        for (const char* entry : {"__asan_init", "__tsan_init", "__msan_init", "__hwasan_init"})
            if (dlsym(RTLD_DEFAULT, entry))
                return true;
        return false;
    }

private:
    // The process's mapped address space (VmSize), in bytes; 0 when unknown.
    static size_t MappedBytes() { return ProcessStatusBytes("VmSize"); }

    rlimit m_old{};
    bool m_active = false;
    std::string m_reason;
};
} // namespace gf::testing
