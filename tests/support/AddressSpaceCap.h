#pragma once
// Test helper: caps this process's address space a little above what it uses now, so that
// any large allocation fails while small ones still succeed. The old limit comes back when
// the cap goes out of scope. AddressSanitizer aborts instead of returning null, so tests
// using this skip themselves under it.

#include <sys/resource.h>
#include <unistd.h>

#include <cstddef>
#include <fstream>

class AddressSpaceCap
{
public:
    explicit AddressSpaceCap(size_t headroom)
    {
        getrlimit(RLIMIT_AS, &m_old);
        size_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        rlimit cap = m_old;
        cap.rlim_cur = (rlim_t)(pages * (size_t)sysconf(_SC_PAGESIZE) + headroom);
        m_ok = pages > 0 && setrlimit(RLIMIT_AS, &cap) == 0;
    }
    ~AddressSpaceCap() { setrlimit(RLIMIT_AS, &m_old); }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    bool Ok() const { return m_ok; }

private:
    rlimit m_old;
    bool m_ok = false;
};
