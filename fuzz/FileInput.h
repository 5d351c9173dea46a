#pragma once
// Readers that take a path: the fuzzer's input is written to one file of this process
// (memory-backed where there is /dev/shm), which they then open. Readers that go by the
// name's extension get the file under the suffix they need.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

inline std::string InputFile(const uint8_t* data, size_t size, const char* suffix = "")
{
    static const std::string base = (access("/dev/shm", W_OK) == 0 ? "/dev/shm/gf_fuzz_" : "/tmp/gf_fuzz_") +
                                    std::to_string(getpid());
    const std::string path = base + suffix;
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}
