/*
 * Keeps the registered folder services in a file-local pointer and hands out a built-in fall-back
 * when none is set: its picker always reports cancel, its listing adds nothing, and it makes
 * folders with std::filesystem.
 */
#include "document/dialogs/BatchFolders.h"

#include <filesystem>
#include <system_error>

namespace
{
class DefaultBatchFolders : public IBatchFolders
{
public:
    BOOL PickFolder(const CString&, const CString&, const CString&, CString&) override { return FALSE; }
    void CollectImageFiles(const CString&, CStringArray&) override {}
    int EnsurePathExists(const CString& path) override
    {
        if (path.IsEmpty())
            return 1;
        std::error_code error;
        const std::filesystem::path folder(path.ToUtf8());
        std::filesystem::create_directories(folder, error);
        // The result rests on is_directory, not on create_directories: a folder that already
        // exists yields 0, one that could not be made yields 2.
        return std::filesystem::is_directory(folder, error) ? 0 : 2;
    }
};

DefaultBatchFolders g_defaultBatchFolders;
IBatchFolders* g_batchFolders = nullptr;
} // namespace

void SetBatchFolders(IBatchFolders* folders)
{
    g_batchFolders = folders;
}

IBatchFolders& GetBatchFolders()
{
    return g_batchFolders ? *g_batchFolders : g_defaultBatchFolders;
}

bool HasBatchFolders()
{
    return g_batchFolders != nullptr;
}
