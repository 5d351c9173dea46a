#pragma once
// Readers that take a path: the fuzzer's input is written to one file of this process
// (memory-backed where there is /dev/shm), which they then open. Readers that go by the
// name's extension get the file under the suffix they need. The files go at exit.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <unistd.h>

inline std::set<std::string>& InputFiles()
{
    static std::set<std::string> files;
    return files;
}

inline std::string InputFile(const uint8_t* data, size_t size, const char* suffix = "")
{
    static const std::string base = []
    {
        InputFiles(); // made first, so that it is still there when the files go
        std::atexit([]
                    {
                        for (const std::string& f : InputFiles())
                            std::remove(f.c_str());
                    });
        return (access("/dev/shm", W_OK) == 0 ? "/dev/shm/gf_fuzz_" : "/tmp/gf_fuzz_") + std::to_string(getpid());
    }();
    const std::string path = base + suffix;
    InputFiles().insert(path);
    if (FILE* f = std::fopen(path.c_str(), "wb"))
    {
        if (size > 0)
            std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return path;
}
