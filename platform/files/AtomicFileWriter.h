#pragma once
// Replaces a file as a whole, so that a crash or a failed write never leaves a
// damaged file: the new content goes to a new file beside the target (a unique
// hidden name, close-on-exec), and Commit flushes it to disk, renames it over the
// target and syncs the folder. Until the rename the old file stands untouched; a
// writer dropped without Commit removes its new file.
//
// A target that is a symbolic link is written through: the file the link names is
// replaced and the link stays. The new file takes the permission bits of the file
// it replaces; a new target gets newFileMode less the umask. Other hard links to
// the old file keep the old content.

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace gf
{
class AtomicFileWriter
{
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Makes the new file for target (a UTF-8 path). False, with errno set, when it
    // cannot be made: a missing or unwritable folder, a target that is a folder.
    bool Open(const std::string& target, mode_t newFileMode = 0666);
    // The new file, open for reading and writing; null when none is open.
    FILE* Stream() const { return m_file; }
    // Flushes, syncs and closes the new file, renames it over the target and syncs
    // the folder. False when a step up to the rename failed: the old file then
    // stands and the new one is gone.
    bool Commit();
    // Closes and removes the new file; the target stays as it was.
    void Abandon();
    // The file that Commit replaces (the target with its links resolved).
    const std::string& Target() const { return m_target; }

private:
    FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temp; // empty once renamed or removed
};

// Writes data as the whole new content of target through an AtomicFileWriter.
bool SaveFileSafely(const std::string& target, std::string_view data, mode_t newFileMode = 0666);

// For tests: called by Commit between the last write and the rename with the new
// file's path. It may throw or end the process, as a crash at that point would.
using SaveFaultHook = void (*)(const char* tempPath);
void SetSaveFaultHook(SaveFaultHook hook);
// For tests: called by Open with the target as given; a result other than 0 is the
// error number Open fails with before it makes anything, as a folder that refuses
// the new file (no permission, a read-only file system, no room) makes it fail.
using OpenFaultHook = int (*)(const char* target);
void SetOpenFaultHook(OpenFaultHook hook);
} // namespace gf
