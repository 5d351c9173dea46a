#pragma once
// The ways a file write can fail that the save tests walk through: a "folder" that is
// a plain file, for real, and the refusals a folder or a disk gives (no permission, a
// read-only file system, no room), planted through the writer's open fault hook.

#include "platform/files/AtomicFileWriter.h"

#include <cerrno>
#include <string>

namespace gf::testing
{
// The plain file a test makes in its folder before it walks the failures.
inline constexpr const char* kNotAFolder = "plain";

template <int Error> int FailWith(const char*)
{
    return Error;
}

struct WriteFailure
{
    // The file goes inside kNotAFolder rather than beside it.
    bool inNotAFolder;
    gf::OpenFaultHook fault;
    // What the system says, as the message to the user quotes it.
    const char* reason;

    // Where a file of that name is written, relative to the test's folder.
    std::string Target(const std::string& name) const
    {
        return inNotAFolder ? std::string(kNotAFolder) + "/" + name : name;
    }
};

inline constexpr WriteFailure kWriteFailures[] = {
    {true, nullptr, "Not a directory"},
    {false, FailWith<EACCES>, "Permission denied"},
    {false, FailWith<EROFS>, "Read-only file system"},
    {false, FailWith<ENOSPC>, "No space left on device"},
};

// The open fault hook set for a scope.
class ScopedOpenFault
{
public:
    explicit ScopedOpenFault(gf::OpenFaultHook hook) { gf::SetOpenFaultHook(hook); }
    ~ScopedOpenFault() { gf::SetOpenFaultHook(nullptr); }
    ScopedOpenFault(const ScopedOpenFault&) = delete;
    ScopedOpenFault& operator=(const ScopedOpenFault&) = delete;
};
} // namespace gf::testing
